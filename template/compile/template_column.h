// The column template TEMPLATE.COLUMN (a host class).
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::tmpl {

// Completes TEMPLATE.COLUMN.
Status template_column_define_class(ClassRequest* request);

}  // namespace qor::tmpl
