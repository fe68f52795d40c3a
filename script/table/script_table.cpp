#include "script/table/script_table.h"

#include "common/class_define.h"
#include "script/script_classes.h"

namespace qor::script {

Status script_table_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "SCRIPT",
                                      .class_name = "TABLE",
                                      .parent = "TAGSET.TABLE",
                                      .module_text = kModuleText};
  return class_define(request, kSpec);
}

}  // namespace qor::script
