// The host's side of the table family's template classes: instance fields,
// switch rows, list answers (263), loads (184) and destroys.
#pragma once
#include <string>

#include "host/classes.h"

namespace qor::host {

// Binds the host's methods of a class of the family, by its full name
// ("TEMPLATE.TABLE", "RPX.XTITLTEXT", ...); other classes are left alone.
void table_family_class_start(HostClass* cls);

// The lists, column blocks and heading lines of a compiled template of the
// family, one a line, indented by `depth` steps; empty for other classes.
std::string table_family_dump(void* object, int depth);

}  // namespace qor::host
