/*
 * Turns a class request into a call of the one constructor that serves the requested class part.
 * The dispatcher looks the part up in the name list and uses the resulting index in a parallel
 * constructor table, so the position of an entry is what binds a name to its constructor. The
 * module frame carries the dispatcher's address and is exported at the end.
 */
#include "template/template_module.h"

#include "common/module_frame.h"
#include "template/compile/template_cellvalue.h"
#include "template/compile/template_column.h"
#include "template/compile/template_crosstabs.h"
#include "template/compile/template_event.h"
#include "template/compile/template_package.h"
#include "template/compile/template_script.h"
#include "template/compile/template_style.h"
#include "template/compile/template_table.h"
#include "template/compile/template_tagset.h"
#include "template/compile/template_template.h"
#include "template/compile/template_text_blocks.h"
#include "template/compile/template_title.h"
#include "template/compile/template_tree.h"
#include "template/template_classes.h"

namespace qor::tmpl {

namespace {

// In step with kClassParts: "p" shares the paragraph constructor, the title
// family and the crosstab headings share theirs.
constexpr ClassConstructor kConstructors[] = {
    &template_template_define_class,     &template_table_define_class,
    &template_column_define_class,       &template_tree_define_class,
    &template_list_define_class,         &template_item_define_class,
    &template_paragraph_define_class,    &template_paragraph_define_class,
    &template_textblock_define_class,    &template_style_define_class,
    &template_title_define_class,        &template_title_define_class,
    &template_title_define_class,        &template_event_define_class,
    &template_tagset_define_class,       &template_crosstabs_define_class,
    &template_cellvalue_define_class,    &template_xtab_heading_define_class,
    &template_xtab_heading_define_class, &template_xtab_heading_define_class,
    &template_xtitltext_define_class,    &template_package_define_class,
    &template_script_define_class,       &template_heading_define_class};
// This compares lengths and not order: two swapped entries still compile and send requests to the
// wrong constructor.
static_assert(std::size(kConstructors) == std::size(kClassParts),
              "template constructors must stay in step with their class parts");

}  // namespace

Status template_handle_class_request(int32_t flag, ClassRequest** request_cell) {
  // The flag is tested first, so with flag 0 even a null request cell gives ST_OK.
  if (flag == 0) return ST_OK;
  if (request_cell == nullptr || *request_cell == nullptr) return ST_ARG_REJECTED;
  ClassRequest* request = *request_cell;
  // For example, "p" is at index 7, and kConstructors[7] is the second paragraph entry.
  const int32_t i = class_part_index(kClassParts, std::size(kClassParts), request->class_text,
                                     request->class_length);
  if (i >= 0) return kConstructors[i](request);
  // The minus one drops the closing NUL, so the insert is 7 bytes long.
  return class_request_unknown(request, kUnknownInsert, sizeof kUnknownInsert - 1);
}

namespace {
constexpr ModuleFrameSpec kFrame = {.name = "qortmpc ",
                                    .component_area = "cbase",
                                    .module_value = 0x544D5043,
                                    .dispatcher = &template_handle_class_request,
                                    .notice = "qortmpc: template compiler and stylesheet import.",
                                    .coded_text = "",
                                    .second_value = 0};
}  // namespace

}  // namespace qor::tmpl

// Stands outside the namespaces, so the frame is named in full from the global scope.
QOR_MODULE_EXPORTS(::qor::tmpl::kFrame)
