#include "script/inline/element_manager.h"

#include "common/class_define.h"
#include "script/script_classes.h"

namespace qor::script {

Status script_elementmgr_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "SCRIPT",
                                      .class_name = "ELEMENTMGR",
                                      .parent = "BASE.OBJECT",
                                      .module_text = kModuleText};
  return class_define(request, kSpec);
}

}  // namespace qor::script
