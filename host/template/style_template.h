// The host's side of TEMPLATE.STYLE: the style element's settings (868),
// their release with the element, and their text for the compile dump.
#pragma once
#include <string>

#include "host/classes.h"

namespace qor::host {

// Binds the style template's host methods and its yes/no attributes.
void style_class_start(HostClass* cls);

// Whether the object is a style template or element.
bool is_style(const void* object);

// The settings of a style object and, for a style template, its elements,
// one item a line indented by `depth` steps.
std::string style_dump(void* object, int depth);

}  // namespace qor::host
