// The package template TEMPLATE.PACKAGE (a host class).
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::tmpl {

// Completes TEMPLATE.PACKAGE.
Status template_package_define_class(ClassRequest* request);

}  // namespace qor::tmpl
