#include "script/table/data_columns.h"

#include "common/class_define.h"
#include "script/script_classes.h"

namespace qor::script {

Status script_dcol_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "SCRIPT",
                                      .class_name = "DCOL",
                                      .parent = "BASE.OBJECT",
                                      .module_text = kModuleText};
  return class_define(request, kSpec);
}

Status script_dcell_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "SCRIPT",
                                      .class_name = "DCELL",
                                      .parent = "BASE.OBJECT",
                                      .module_text = kModuleText};
  return class_define(request, kSpec);
}

}  // namespace qor::script
