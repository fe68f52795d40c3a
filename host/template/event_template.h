// The host's side of TEMPLATE.EVENT: load, attachment to a tagset, destroy.
#pragma once
#include <cstdint>
#include <string>

#include "common/abi/event_template.h"
#include "host/classes.h"

namespace qor::host {

// Binds the host's methods of the event template class.
void event_class_start(HostClass* cls);

// The compiled statements of an event template, one a line, indented by
// `depth` steps (for the dump of a compiled template).
std::string event_dump(void* object, int depth);

// Releases a list of statements with their operands and conditions.
void event_statements_free(EventStatement* st);
// Whether a statement of the type keeps a name instead of operands.
bool event_statement_has_name(int32_t type);

}  // namespace qor::host
