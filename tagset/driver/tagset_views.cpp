#include "tagset/driver/tagset_views.h"

#include "common/class_define.h"
#include "tagset/tagset_classes.h"

namespace qor::tagset {

Status tagset_batch_view_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "TAGSET",
                                      .class_name = "BATCH_VIEW",
                                      .parent = "GENDOC.BATCH_VIEW",
                                      .module_text = kModuleText};
  return class_define(request, kSpec);
}

Status tagset_report_view_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "TAGSET",
                                      .class_name = "REPORT_VIEW",
                                      .parent = "GENDOC.REPORT_VIEW",
                                      .module_text = kModuleText};
  return class_define(request, kSpec);
}

Status tagset_print_view_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "TAGSET",
                                      .class_name = "PRINT_VIEW",
                                      .parent = "GENDOC.PRINT_VIEW",
                                      .module_text = kModuleText};
  return class_define(request, kSpec);
}

}  // namespace qor::tagset
