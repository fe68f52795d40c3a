/*
 * Joins the script classes to the module's entry point. A class request reaches the exported
 * frame's dispatcher, which hands it on with one constant table holding the family, the class
 * parts, the constructors and the module text. The class part and the constructor are matched by
 * index alone, so the two lists have to agree in length and in order. Everything here is constant
 * data fixed at compile time; the module keeps no state of its own between requests.
 */
#include "script/script_module.h"

#include "common/module_frame.h"
#include "script/document/easel.h"
#include "script/document/script_color_env.h"
#include "script/document/script_document.h"
#include "script/document/script_font.h"
#include "script/document/script_views.h"
#include "script/document/spreadsheet/script_oda.h"
#include "script/document/viewport.h"
#include "script/inline/element.h"
#include "script/inline/element_manager.h"
#include "script/script_classes.h"
#include "script/table/data_columns.h"
#include "script/table/script_table.h"
#include "script/table/script_tcell.h"
#include "script/table/script_trow.h"

namespace qor::script {

namespace {

// In step with kClassParts.
constexpr ClassConstructor kConstructors[] = {&script_text_view_define_class,
                                              &script_tree_view_define_class,
                                              &script_by_view_define_class,
                                              &script_report_view_define_class,
                                              &script_oda_define_class,
                                              &script_viewport_define_class,
                                              &script_viewportinstance_define_class,
                                              &script_elementmgr_define_class,
                                              &script_element_define_class,
                                              &script_easel_define_class,
                                              &script_document_define_class,
                                              &script_batch_view_define_class,
                                              &script_gen_batch_view_define_class,
                                              &script_xml_batch_view_define_class,
                                              &script_null_view_define_class,
                                              &script_grseg_view_define_class,
                                              &script_gen_grseg_view_define_class,
                                              &script_xml_grseg_view_define_class,
                                              &script_table_define_class,
                                              &script_trow_define_class,
                                              &script_tcell_define_class,
                                              &script_font_define_class,
                                              &script_color_define_class,
                                              &script_env_mgr_define_class,
                                              &script_rep_view_define_class,
                                              &script_freq_view_define_class,
                                              &script_cfreq_view_define_class,
                                              &script_tfreq_view_define_class,
                                              &script_xml_freq_view_define_class,
                                              &script_gen_freq_view_define_class,
                                              &script_print_view_define_class,
                                              &script_table_view_define_class,
                                              &script_gen_table_view_define_class,
                                              &script_xml_table_view_define_class,
                                              &script_bi_report_view_define_class,
                                              &script_bi_rolap_report_view_define_class,
                                              &script_dcol_define_class,
                                              &script_dcell_define_class};
// Just the lengths are compared. Two constructors swapped by mistake still compile, and each of
// the two class names would then be served by the other's constructor, so check the order by eye
// whenever either list changes.
static_assert(std::size(kConstructors) == std::size(kClassParts),
              "script constructors must stay in step with their class parts");

// One count serves both lists, which is sound because the assertion above has proved them equally
// long. The text length is 9 - 1 = 8: the array's size without its terminating zero.
constexpr FamilyDispatch kDispatch = {kFamily,       kClassParts,
                                      kConstructors, std::size(kClassParts),
                                      kModuleText,   sizeof kModuleText - 1};

}  // namespace

// Defined between the two unnamed namespaces, not inside one, so that it keeps external linkage
// and can be called from outside this source file as well as through the frame below.
Status script_handle_class_request(int32_t flag, ClassRequest** request_cell) {
  // Nothing is checked or changed here. The flag and the request cell go through as they came, and
  // the status of the family dispatch is the answer, for a name that matches no class part too.
  return family_dispatch(flag, request_cell, kDispatch);
}

namespace {
// The script module's record carries a second entry, without name or
// dispatcher, before its tail.
constexpr ModuleFrameSpec kFrame = {
    .name = "qordc   ",
    .component_area = "base",
    .module_value = 0x44430001,
    .dispatcher = &script_handle_class_request,
    .notice = "qordc: script documents, script tables and inline formatting.",
    .coded_text = "",
    .second_value = 0x44430002};
}  // namespace

}  // namespace qor::script

// Stands outside the namespaces, hence the full name from the global scope. The unnamed namespace
// around kFrame needs no mention, since its members are visible in the namespace that encloses it,
// though just within this source file.
QOR_MODULE_EXPORTS(::qor::script::kFrame)
