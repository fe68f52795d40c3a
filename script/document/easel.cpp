#include "script/document/easel.h"

#include "common/class_define.h"
#include "script/script_classes.h"

namespace qor::script {

Status script_easel_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "SCRIPT",
                                      .class_name = "EASEL",
                                      .parent = "BASE.OBJECT",
                                      .module_text = kViewerModuleText};
  return class_define(request, kSpec);
}

}  // namespace qor::script
