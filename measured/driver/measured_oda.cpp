#include "measured/driver/measured_oda.h"

#include "common/class_define.h"
#include "measured/measured_classes.h"

namespace qor::measured {

Status measured_oda_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "MEASURED",
                                      .class_name = "ODA",
                                      .parent = "MARKUP.ODA",
                                      .module_text = kModuleText,
                                      .stop_without_bindings = true};
  return class_define(request, kSpec);
}

}  // namespace qor::measured
