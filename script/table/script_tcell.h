// The script table cell SCRIPT.TCELL.
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::script {

Status script_tcell_define_class(ClassRequest* request);

}  // namespace qor::script
