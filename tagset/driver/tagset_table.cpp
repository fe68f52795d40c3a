#include "tagset/driver/tagset_table.h"

#include "common/class_define.h"
#include "tagset/tagset_classes.h"

namespace qor::tagset {

Status tagset_table_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "TAGSET",
                                      .class_name = "TABLE",
                                      .parent = "ZODIR.TABLE",
                                      .module_text = kModuleText};
  return class_define(request, kSpec);
}

}  // namespace qor::tagset
