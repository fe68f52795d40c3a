// The table template TEMPLATE.TABLE (a host class).
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::tmpl {

// Completes TEMPLATE.TABLE.
Status template_table_define_class(ClassRequest* request);

}  // namespace qor::tmpl
