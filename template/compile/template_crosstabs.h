// The crosstabulation template TEMPLATE.CROSSTABS (a host class).
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::tmpl {

// Completes TEMPLATE.CROSSTABS.
Status template_crosstabs_define_class(ClassRequest* request);

}  // namespace qor::tmpl
