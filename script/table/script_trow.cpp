#include "script/table/script_trow.h"

#include "common/class_define.h"
#include "script/script_classes.h"

namespace qor::script {

Status script_trow_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "SCRIPT",
                                      .class_name = "TROW",
                                      .parent = "TAGSET.TROW",
                                      .module_text = kModuleText};
  return class_define(request, kSpec);
}

}  // namespace qor::script
