/*
 * Registers the script view classes with the host's class system. Each function holds one constant
 * ClassSpec and hands it with the caller's request to class_define, whose status it returns
 * unchanged. The functions share no state and call none of each other, so this code sets no order
 * between them. What tells the classes apart is the data alone: family and name, the parent whose
 * behaviour they build on, the module text and, in two cases, the flags. A member left out of a
 * spec keeps the default that ClassSpec gives it.
 */
#include "script/document/script_views.h"

#include "common/class_define.h"
#include "script/script_classes.h"

namespace qor::script {

Status script_text_view_define_class(ClassRequest* request) {
  // Static storage keeps the spec at one address for the whole run, so a pointer to it stays valid
  // after this function returns. The same holds for the specs below.
  static constexpr ClassSpec kSpec = {.family = "SCRIPT",
                                      .class_name = "TEXT_VIEW",
                                      .parent = "MARKUP.TEXT_VIEW",
                                      .module_text = kModuleText};
  return class_define(request, kSpec);
}

Status script_tree_view_define_class(ClassRequest* request) {
  // The one spec here that names kViewerModuleText; the others use kModuleText or leave the module
  // text at its default.
  static constexpr ClassSpec kSpec = {.family = "SCRIPT",
                                      .class_name = "TREE_VIEW",
                                      .parent = "MARKUP.TREE_VIEW",
                                      .module_text = kViewerModuleText};
  return class_define(request, kSpec);
}

Status script_by_view_define_class(ClassRequest* request) {
  // Sets no module text, so the ClassSpec default applies.
  static constexpr ClassSpec kSpec = {
      .family = "SCRIPT", .class_name = "BY_VIEW", .parent = "GENDOC.BY_VIEW"};
  return class_define(request, kSpec);
}

Status script_report_view_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "SCRIPT",
                                      .class_name = "REPORT_VIEW",
                                      .parent = "TAGSET.REPORT_VIEW",
                                      .module_text = kModuleText};
  return class_define(request, kSpec);
}

Status script_batch_view_define_class(ClassRequest* request) {
  // Same parent and module text as GEN_BATCH_VIEW below. Only the class name separates the two, so
  // a change to what they have in common must be made in both specs.
  static constexpr ClassSpec kSpec = {.family = "SCRIPT",
                                      .class_name = "BATCH_VIEW",
                                      .parent = "GENDOC.BATCH_VIEW",
                                      .module_text = kModuleText};
  return class_define(request, kSpec);
}

Status script_gen_batch_view_define_class(ClassRequest* request) {
  // Must keep a class name different from BATCH_VIEW, since nothing else in the spec tells the two
  // apart.
  static constexpr ClassSpec kSpec = {.family = "SCRIPT",
                                      .class_name = "GEN_BATCH_VIEW",
                                      .parent = "GENDOC.BATCH_VIEW",
                                      .module_text = kModuleText};
  return class_define(request, kSpec);
}

Status script_xml_batch_view_define_class(ClassRequest* request) {
  // Builds on the TAGSET batch view, while the other two batch views build on the GENDOC one.
  static constexpr ClassSpec kSpec = {
      .family = "SCRIPT", .class_name = "XML_BATCH_VIEW", .parent = "TAGSET.BATCH_VIEW"};
  return class_define(request, kSpec);
}

Status script_grseg_view_define_class(ClassRequest* request) {
  // The three GRSEG specs, this one and the two that follow, agree in parent and module text and
  // differ only in class name.
  static constexpr ClassSpec kSpec = {.family = "SCRIPT",
                                      .class_name = "GRSEG_VIEW",
                                      .parent = "RPX.GRSEG_VIEW",
                                      .module_text = kModuleText};
  return class_define(request, kSpec);
}

Status script_gen_grseg_view_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "SCRIPT",
                                      .class_name = "GEN_GRSEG_VIEW",
                                      .parent = "RPX.GRSEG_VIEW",
                                      .module_text = kModuleText};
  return class_define(request, kSpec);
}

Status script_xml_grseg_view_define_class(ClassRequest* request) {
  // Keeps the RPX parent although it is the XML variant; the XML batch and table views take a
  // TAGSET parent instead.
  static constexpr ClassSpec kSpec = {.family = "SCRIPT",
                                      .class_name = "XML_GRSEG_VIEW",
                                      .parent = "RPX.GRSEG_VIEW",
                                      .module_text = kModuleText};
  return class_define(request, kSpec);
}

Status script_rep_view_define_class(ClassRequest* request) {
  // Registered under the family DC, not SCRIPT. Parents are named as family, dot, class, so the
  // full name of this class is DC.REP_VIEW.
  static constexpr ClassSpec kSpec = {
      .family = "DC", .class_name = "REP_VIEW", .parent = "MARKUP.REP_VIEW"};
  return class_define(request, kSpec);
}

Status script_freq_view_define_class(ClassRequest* request) {
  // Differs from GEN_FREQ_VIEW further down only in its class name.
  static constexpr ClassSpec kSpec = {.family = "SCRIPT",
                                      .class_name = "FREQ_VIEW",
                                      .parent = "GENDOC.FREQ_VIEW",
                                      .module_text = kModuleText};
  return class_define(request, kSpec);
}

// The two frequency views below register with instance size and flags 0.
Status script_cfreq_view_define_class(ClassRequest* request) {
  // The flags are written out because leaving them out would take the ClassSpec default, not
  // necessarily 0.
  static constexpr ClassSpec kSpec = {
      .family = "SCRIPT", .class_name = "CFREQ_VIEW", .parent = "MARKUP.FREQ_VIEW", .flags = 0};
  return class_define(request, kSpec);
}

Status script_tfreq_view_define_class(ClassRequest* request) {
  // The same spec as CFREQ_VIEW but for the name, with the MARKUP parent where the other frequency
  // views have the GENDOC one.
  static constexpr ClassSpec kSpec = {
      .family = "SCRIPT", .class_name = "TFREQ_VIEW", .parent = "MARKUP.FREQ_VIEW", .flags = 0};
  return class_define(request, kSpec);
}

Status script_xml_freq_view_define_class(ClassRequest* request) {
  // Shares the GENDOC parent with FREQ_VIEW and GEN_FREQ_VIEW but sets no module text, so it is
  // not interchangeable with them.
  static constexpr ClassSpec kSpec = {
      .family = "SCRIPT", .class_name = "XML_FREQ_VIEW", .parent = "GENDOC.FREQ_VIEW"};
  return class_define(request, kSpec);
}

Status script_gen_freq_view_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "SCRIPT",
                                      .class_name = "GEN_FREQ_VIEW",
                                      .parent = "GENDOC.FREQ_VIEW",
                                      .module_text = kModuleText};
  return class_define(request, kSpec);
}

Status script_print_view_define_class(ClassRequest* request) {
  // Parent family TAGSET together with kModuleText, a pairing otherwise found only in REPORT_VIEW.
  static constexpr ClassSpec kSpec = {.family = "SCRIPT",
                                      .class_name = "PRINT_VIEW",
                                      .parent = "TAGSET.PRINT_VIEW",
                                      .module_text = kModuleText};
  return class_define(request, kSpec);
}

Status script_table_view_define_class(ClassRequest* request) {
  // This is the dispatching view. It has the same parent as GEN_TABLE_VIEW but carries the module
  // text, which the inner view leaves out.
  static constexpr ClassSpec kSpec = {.family = "SCRIPT",
                                      .class_name = "TABLE_VIEW",
                                      .parent = "GENDOC.TABLE_VIEW",
                                      .module_text = kModuleText};
  return class_define(request, kSpec);
}

// The generic-document inner table view gets a name of its own: under
// SCRIPT.TABLE_VIEW, the name of the dispatching view, the dispatching view
// would create itself as its inner view without end.
Status script_gen_table_view_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {
      .family = "SCRIPT", .class_name = "GEN_TABLE_VIEW", .parent = "GENDOC.TABLE_VIEW"};
  return class_define(request, kSpec);
}

Status script_xml_table_view_define_class(ClassRequest* request) {
  // Takes the TAGSET table view as parent, so it inherits from another class than the two table
  // views above.
  static constexpr ClassSpec kSpec = {
      .family = "SCRIPT", .class_name = "XML_TABLE_VIEW", .parent = "TAGSET.TABLE_VIEW"};
  return class_define(request, kSpec);
}

Status script_bi_report_view_define_class(ClassRequest* request) {
  // Shares the parent MARKUP.CELL_VIEW with the ROLAP view below; the two differ in family and
  // class name.
  static constexpr ClassSpec kSpec = {
      .family = "SCRIPT", .class_name = "BI_REPORT_VIEW", .parent = "MARKUP.CELL_VIEW"};
  return class_define(request, kSpec);
}

Status script_bi_rolap_report_view_define_class(ClassRequest* request) {
  // Family DC again, as for REP_VIEW, so a lookup under SCRIPT would not name this class.
  static constexpr ClassSpec kSpec = {
      .family = "DC", .class_name = "BI_ROLAP_REPORT_VIEW", .parent = "MARKUP.CELL_VIEW"};
  return class_define(request, kSpec);
}

}  // namespace qor::script
