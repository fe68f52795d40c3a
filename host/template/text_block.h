// The host's side of the text block family: the load (184) of an element's
// text expression, its release, and the dump of an element.
#pragma once
#include <string>

#include "host/classes.h"

namespace qor::host {

// Binds the host's methods when `cls` is TEMPLATE.TEXTBLOCK (its elements
// inherit them).
void text_block_class_start(HostClass* cls);

// The text of an element, one line; empty for other templates.
std::string text_block_dump(void* object, int depth);

}  // namespace qor::host
