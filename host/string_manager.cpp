// The string manager ("rpx", "string_manager"): the string pool object of a
// template. Its attribute 2441 says whether a tagset, event, package or
// script definition is being parsed (0) or not (1); the template compiler
// switches it around such a parse. String values themselves come from the
// host's string services.
#include <iterator>

#include "common/abi/class_register.h"
#include "common/abi/vocabulary.h"
#include "host/classes.h"
#include "host/internal.h"

namespace qor::host {
namespace {

struct StringManagerPart {
  int32_t parse_setting;  // 1 outside a parse of those definitions
  int32_t unused;
};

}  // namespace

void string_manager_start() {
  static const AttrRow kRows[] = {host_attr_row(ATTR_PARSE_SETTING, 0, ATTR_PLAIN, AT_INT)};
  host_class_define({"RPX", "STRING_MANAGER", "RPX.RPX", sizeof(StringManagerPart), nullptr, 0,
                     kRows, static_cast<uint32_t>(std::size(kRows))});
}

}  // namespace qor::host
