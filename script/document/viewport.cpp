#include "script/document/viewport.h"

#include "common/class_define.h"
#include "script/script_classes.h"

namespace qor::script {

Status script_viewport_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "SCRIPT",
                                      .class_name = "VIEWPORT",
                                      .parent = "BASE.OBJECT",
                                      .module_text = kModuleText};
  return class_define(request, kSpec);
}

Status script_viewportinstance_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "SCRIPT",
                                      .class_name = "VIEWPORTINSTANCE",
                                      .parent = "BASE.OBJECT",
                                      .module_text = kModuleText};
  return class_define(request, kSpec);
}

}  // namespace qor::script
