#include "script/document/script_color_env.h"

#include "common/class_define.h"
#include "script/script_classes.h"

namespace qor::script {

Status script_color_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {
      .family = "DC", .class_name = "COLOR", .parent = "TAGSET.COLOR"};
  return class_define(request, kSpec);
}

Status script_env_mgr_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "SCRIPT",
                                      .class_name = "ENV_MGR",
                                      .parent = "TAGSET.ENV_MGR",
                                      .module_text = kModuleText};
  return class_define(request, kSpec);
}

Status script_null_view_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {
      .family = "SCRIPT", .class_name = "NULL_VIEW", .parent = "GENDOC.NULL_VIEW"};
  return class_define(request, kSpec);
}

}  // namespace qor::script
