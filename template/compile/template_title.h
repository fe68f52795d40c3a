// Title, header and footer templates (host classes, one constructor for the three)
// and the crosstab title text RPX.XTITLTEXT.
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::tmpl {

// Completes TEMPLATE.TITLE, TEMPLATE.HEADER or TEMPLATE.FOOTER.
Status template_title_define_class(ClassRequest* request);
// Completes RPX.XTITLTEXT.
Status template_xtitltext_define_class(ClassRequest* request);

}  // namespace qor::tmpl
