#include "measured/fonts/measured_fonts.h"

#include "common/class_define.h"
#include "measured/measured_classes.h"

namespace qor::measured {

Status measured_font_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "MEASURED",
                                      .class_name = "FONT",
                                      .parent = "ZODIR.FONT",
                                      .module_text = kModuleText,
                                      .stop_without_bindings = true};
  return class_define(request, kSpec);
}

Status measured_color_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "MEASURED",
                                      .class_name = "COLOR",
                                      .parent = "ZODIR.COLOR",
                                      .module_text = kModuleText,
                                      .stop_without_bindings = true};
  return class_define(request, kSpec);
}

Status measured_env_mgr_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "MEASURED",
                                      .class_name = "ENV_MGR",
                                      .parent = "ZODIR.ENV_MGR",
                                      .module_text = kModuleText,
                                      .stop_without_bindings = true};
  return class_define(request, kSpec);
}

}  // namespace qor::measured
