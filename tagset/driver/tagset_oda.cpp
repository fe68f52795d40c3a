#include "tagset/driver/tagset_oda.h"

#include "common/class_define.h"
#include "tagset/tagset_classes.h"

namespace qor::tagset {

Status tagset_oda_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {
      .family = "TAGSET", .class_name = "ODA", .parent = "GENDOC.ODA", .module_text = kModuleText};
  return class_define(request, kSpec);
}

}  // namespace qor::tagset
