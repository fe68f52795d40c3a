// The column template TEMPLATE.COLUMN (a host class).
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::tmpl {

// Completes TEMPLATE.COLUMN.
Status template_column_define_class(ClassRequest* request);

}  // namespace qor::tmpl

#include "common/abi/class_node.h"
#include "template/compile/template_family.h"

namespace qor::tmpl {

// Writes "header = ..." for a column or a cell value: its anonymous header's
// text, the label (when `with_label`), or its quoted header text; `written`
// tells whether a statement was written.
Status header_write_source(void* instance, const BindingData* data, const SourceArgs& a,
                           bool with_label, bool* written);

}  // namespace qor::tmpl
