// The host's base template class TEMPLATE.TEMPLATE: every template class's
// instance data begins with its base block, so a template class of a module
// registers the block's size plus its own fields.
#pragma once
#include <cstdint>

namespace qor {

inline constexpr uint32_t kTemplateBaseBlockSize = 248;

}  // namespace qor
