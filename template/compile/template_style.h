// The style template TEMPLATE.STYLE (a host class).
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::tmpl {

// Completes TEMPLATE.STYLE.
Status template_style_define_class(ClassRequest* request);

}  // namespace qor::tmpl
