#include "measured/table/measured_table.h"

#include <cstddef>

#include "common/abi/measured.h"
#include "common/class_define.h"
#include "measured/measured_classes.h"

namespace qor::measured {
namespace {

#define MT(field) static_cast<int32_t>(kMeasuredTableOffset + offsetof(MeasuredTablePart, field))
constexpr AttrSpec kAttributes[] = {
    {ARG_PENDING_PRESENT, MT(pending_present), ATTR_PLAIN, AT_INT},
};
#undef MT

}  // namespace

Status measured_table_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "MEASURED",
                                      .class_name = "TABLE",
                                      .parent = "GENDOC.TABLE",
                                      .module_text = kModuleText,
                                      .attributes = kAttributes,
                                      .attribute_count = row_count(kAttributes),
                                      .instance_size = kMeasuredTableChainSize};
  return class_define(request, kSpec);
}

}  // namespace qor::measured
