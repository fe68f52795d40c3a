// The script table row SCRIPT.TROW.
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::script {

Status script_trow_define_class(ClassRequest* request);

}  // namespace qor::script
