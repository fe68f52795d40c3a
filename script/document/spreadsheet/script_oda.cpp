#include "script/document/spreadsheet/script_oda.h"

#include "common/class_define.h"
#include "script/script_classes.h"

namespace qor::script {

Status script_oda_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {
      .family = "SCRIPT", .class_name = "ODA", .parent = "TAGSET.ODA", .module_text = kModuleText};
  return class_define(request, kSpec);
}

}  // namespace qor::script
