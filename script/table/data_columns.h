// Data columns SCRIPT.DCOL and data cells SCRIPT.DCELL of collecting tables.
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::script {

Status script_dcol_define_class(ClassRequest* request);
Status script_dcell_define_class(ClassRequest* request);

}  // namespace qor::script
