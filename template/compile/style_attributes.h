// The style attributes of the definition languages: which attribute a
// keyword sets (aliases included), under which keyword an attribute is
// written back, and the numbers by which event statements name them. Shared
// by the style and event templates.
#pragma once
#include <cstdint>

#include "common/abi/event_template.h"

namespace qor::tmpl {

// The id range the tables cover.
inline constexpr int32_t kStyleIdFirst = 104;
inline constexpr int32_t kStyleIdLast = 6077;
inline constexpr int32_t kStyleIdCount = kStyleIdLast - kStyleIdFirst + 1;

// The attribute a keyword with host-wide id `id` sets, 0 when it sets none.
int32_t style_attribute_of(int32_t id);
// The same for a keyword's upper-case text.
int32_t style_attribute_of_keyword(const char* text, int32_t length);
// The id whose name is written back for an attribute (0 for no attribute).
int32_t style_attribute_name_id(int32_t attribute);
// The event style number of an attribute (1 to 153), or kEventStyleNone.
int32_t event_style_number(int32_t attribute);

}  // namespace qor::tmpl
