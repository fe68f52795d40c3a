#include "script/document/script_font.h"

#include "common/class_define.h"
#include "script/script_classes.h"

namespace qor::script {

Status script_font_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {
      .family = "DC", .class_name = "FONT", .parent = "RPX.RPX", .module_text = kModuleText};
  return class_define(request, kSpec);
}

}  // namespace qor::script
