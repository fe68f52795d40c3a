// The cell value template and the three crosstab heading templates (host classes;
// one constructor for the three headings).
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::tmpl {

// Completes TEMPLATE.CELLVALUE.
Status template_cellvalue_define_class(ClassRequest* request);
// Completes TEMPLATE.XTABTITLE, TEMPLATE.XTABHEADER or TEMPLATE.XTABFOOTER.
Status template_xtab_heading_define_class(ClassRequest* request);

}  // namespace qor::tmpl
