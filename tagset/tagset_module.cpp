/*
 * Passes class requests for the tagset family, with one constant table, to the shared family
 * dispatcher, and exports the frame that names this handler as the module's dispatcher. The table
 * joins two lists from different places, the class part names and the define functions, and their
 * order is what ties a name to its function.
 */
#include "tagset/tagset_module.h"

#include "common/module_frame.h"
#include "tagset/document/tagset_document.h"
#include "tagset/driver/tagset_oda.h"
#include "tagset/driver/tagset_table.h"
#include "tagset/driver/tagset_table_parts.h"
#include "tagset/driver/tagset_table_view.h"
#include "tagset/driver/tagset_views.h"
#include "tagset/tagset_classes.h"

namespace qor::tagset {

namespace {

// In step with kClassParts.
constexpr ClassConstructor kConstructors[] = {
    &tagset_document_define_class,   &tagset_oda_define_class,
    &tagset_table_define_class,      &tagset_trow_define_class,
    &tagset_tcell_define_class,      &tagset_color_define_class,
    &tagset_env_mgr_define_class,    &tagset_table_view_define_class,
    &tagset_batch_view_define_class, &tagset_report_view_define_class,
    &tagset_print_view_define_class};
// Compares lengths and not order, so two swapped constructors would still build. A new class needs
// the same index in both lists, as "oda" has index 1 in each.
static_assert(std::size(kConstructors) == std::size(kClassParts),
              "tagset constructors must stay in step with their class parts");

// The size drops the closing zero byte, so "TAGSET  " goes out as 8 characters with its two
// trailing blanks.
constexpr FamilyDispatch kDispatch = {kFamily,        kClassParts,
                                      kConstructors,  std::size(kClassParts),
                                      kUnknownInsert, sizeof kUnknownInsert - 1};

// The version record's coded text of this module (25 characters, opaque).
constexpr char kCodedText[] = "QORMKUP-CODED-TEXT-000001";
static_assert(sizeof kCodedText - 1 == 25);

}  // namespace

Status tagset_handle_class_request(int32_t flag, ClassRequest** request_cell) {
  return family_dispatch(flag, request_cell, kDispatch);
}

namespace {
constexpr ModuleFrameSpec kFrame = {
    .name = "qormkup ",
    .component_area = "base",
    .module_value = 0x4D4B5550,
    .dispatcher = &tagset_handle_class_request,
    .notice = "qormkup: tagset documents, the tagset output driver and its views.",
    .coded_text = kCodedText,
    .second_value = 0};
}  // namespace

}  // namespace qor::tagset

QOR_MODULE_EXPORTS(::qor::tagset::kFrame)
