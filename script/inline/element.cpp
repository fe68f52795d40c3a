#include "script/inline/element.h"

#include "common/class_define.h"
#include "script/script_classes.h"

namespace qor::script {

Status script_element_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "SCRIPT",
                                      .class_name = "ELEMENT",
                                      .parent = "BASE.OBJECT",
                                      .module_text = kModuleText};
  return class_define(request, kSpec);
}

}  // namespace qor::script
