// The base template TEMPLATE.TEMPLATE, a host class that every template class derives from.
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::tmpl {

// Completes TEMPLATE.TEMPLATE.
Status template_template_define_class(ClassRequest* request);

}  // namespace qor::tmpl
