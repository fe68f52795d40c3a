#include "measured/document/measured_views.h"

#include "common/class_define.h"
#include "measured/measured_classes.h"

namespace qor::measured {

Status measured_table_view_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "MEASURED",
                                      .class_name = "TABLE_VIEW",
                                      .parent = "GENDOC.TABLE_VIEW",
                                      .module_text = kModuleText,
                                      .stop_without_bindings = true};
  return class_define(request, kSpec);
}

Status measured_text_view_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "MARKUP",
                                      .class_name = "TEXT_VIEW",
                                      .parent = "GENDOC.TEXT_VIEW",
                                      .stop_without_bindings = true};
  return class_define(request, kSpec);
}

Status measured_tree_view_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "MEASURED",
                                      .class_name = "TREE_VIEW",
                                      .parent = "MARKUP.TREE_VIEW",
                                      .module_text = kModuleText,
                                      .stop_without_bindings = true};
  return class_define(request, kSpec);
}

Status measured_by_view_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "MEASURED",
                                      .class_name = "BY_VIEW",
                                      .parent = "GENDOC.BY_VIEW",
                                      .stop_without_bindings = true};
  return class_define(request, kSpec);
}

Status measured_report_view_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "MEASURED",
                                      .class_name = "REPORT_VIEW",
                                      .parent = "GENDOC.REPORT_VIEW",
                                      .module_text = kModuleText,
                                      .stop_without_bindings = true};
  return class_define(request, kSpec);
}

Status measured_batch_view_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "MEASURED",
                                      .class_name = "BATCH_VIEW",
                                      .parent = "GENDOC.BATCH_VIEW",
                                      .module_text = kModuleText,
                                      .stop_without_bindings = true};
  return class_define(request, kSpec);
}

Status measured_null_view_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "MEASURED",
                                      .class_name = "NULL_VIEW",
                                      .parent = "GENDOC.NULL_VIEW",
                                      .stop_without_bindings = true};
  return class_define(request, kSpec);
}

Status measured_grseg_view_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "MEASURED",
                                      .class_name = "GRSEG_VIEW",
                                      .parent = "MARKUP.GRSEG_VIEW",
                                      .module_text = kModuleText,
                                      .stop_without_bindings = true};
  return class_define(request, kSpec);
}

Status measured_rep_view_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "MEASURED",
                                      .class_name = "REP_VIEW",
                                      .parent = "GENDOC.REP_VIEW",
                                      .stop_without_bindings = true};
  return class_define(request, kSpec);
}

Status measured_freq_view_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "MEASURED",
                                      .class_name = "FREQ_VIEW",
                                      .parent = "GENDOC.FREQ_VIEW",
                                      .module_text = kRtfModuleText,
                                      .stop_without_bindings = true};
  return class_define(request, kSpec);
}

Status measured_print_view_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "MEASURED",
                                      .class_name = "PRINT_VIEW",
                                      .parent = "GENDOC.PRINT_VIEW",
                                      .stop_without_bindings = true};
  return class_define(request, kSpec);
}

}  // namespace qor::measured
