#include "tagset/driver/tagset_table_parts.h"

#include "common/class_define.h"
#include "tagset/tagset_classes.h"

namespace qor::tagset {

Status tagset_trow_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {
      .family = "TAGSET", .class_name = "TROW", .parent = "ZODIR.TROW", .module_text = kModuleText};
  return class_define(request, kSpec);
}

Status tagset_tcell_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "TAGSET",
                                      .class_name = "TCELL",
                                      .parent = "ZODIR.TCELL",
                                      .module_text = kModuleText};
  return class_define(request, kSpec);
}

Status tagset_color_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "TAGSET",
                                      .class_name = "COLOR",
                                      .parent = "ZODIR.COLOR",
                                      .stop_without_bindings = true};
  return class_define(request, kSpec);
}

Status tagset_env_mgr_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "TAGSET",
                                      .class_name = "ENV_MGR",
                                      .parent = "ZODIR.ENV_MGR",
                                      .module_text = kModuleText};
  return class_define(request, kSpec);
}

}  // namespace qor::tagset
