#include "script/table/script_tcell.h"

#include "common/class_define.h"
#include "script/script_classes.h"

namespace qor::script {

Status script_tcell_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "SCRIPT",
                                      .class_name = "TCELL",
                                      .parent = "TAGSET.TCELL",
                                      .module_text = kModuleText};
  return class_define(request, kSpec);
}

}  // namespace qor::script
