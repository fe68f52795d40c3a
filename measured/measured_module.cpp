/*
 * Routes class requests for one family to the function that defines the requested class. A request
 * enters through measured_handle_class_request, which passes it on to the shared family_dispatch
 * with the constant table kDispatch. kFrame holds the address of that same function, and the macro
 * at the end exports the frame. The tables are all constexpr, so this code keeps no state between
 * requests.
 */
#include "measured/measured_module.h"

#include "common/module_frame.h"
#include "measured/document/measured_doc.h"
#include "measured/document/measured_views.h"
#include "measured/driver/measured_oda.h"
#include "measured/fonts/measured_fonts.h"
#include "measured/measured_classes.h"
#include "measured/table/measured_table.h"
#include "measured/table/measured_tcell.h"
#include "measured/table/measured_trow.h"

namespace qor::measured {

namespace {

// In step with kClassParts.
constexpr ClassConstructor kConstructors[] = {
    &measured_table_view_define_class,  &measured_text_view_define_class,
    &measured_tree_view_define_class,   &measured_by_view_define_class,
    &measured_report_view_define_class, &measured_oda_define_class,
    &measured_doc_define_class,         &measured_batch_view_define_class,
    &measured_null_view_define_class,   &measured_grseg_view_define_class,
    &measured_table_define_class,       &measured_trow_define_class,
    &measured_tcell_define_class,       &measured_font_define_class,
    &measured_color_define_class,       &measured_env_mgr_define_class,
    &measured_rep_view_define_class,    &measured_freq_view_define_class,
    &measured_print_view_define_class};
// Only the lengths are compared. Two swapped constructors would still compile and pair a class
// part with the wrong constructor, so add or move a class at the same index in both lists.
static_assert(std::size(kConstructors) == std::size(kClassParts),
              "measured constructors must stay in step with their class parts");

// The text length drops the terminating NUL, so "QORPAGD " counts as 8 characters with its
// trailing space.
constexpr FamilyDispatch kDispatch = {kFamily,       kClassParts,
                                      kConstructors, std::size(kClassParts),
                                      kModuleText,   sizeof kModuleText - 1};

}  // namespace

Status measured_handle_class_request(int32_t flag, ClassRequest** request_cell) {
  return family_dispatch(flag, request_cell, kDispatch);
}

namespace {
constexpr ModuleFrameSpec kFrame = {.name = "qorpagd ",
                                    .component_area = "base",
                                    .module_value = 0x50414744,
                                    .dispatcher = &measured_handle_class_request,
                                    .notice = "qorpagd: measured, paginated documents.",
                                    .coded_text = "",
                                    .second_value = 0};
}  // namespace

}  // namespace qor::measured

// Sits outside the namespace, hence the fully qualified name.
QOR_MODULE_EXPORTS(::qor::measured::kFrame)
