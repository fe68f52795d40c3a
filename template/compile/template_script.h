// The script template TEMPLATE.SCRIPT, registered by this module.
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::tmpl {

// Registers TEMPLATE.SCRIPT and binds its methods.
Status template_script_define_class(ClassRequest* request);

}  // namespace qor::tmpl
