// The script table SCRIPT.TABLE.
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::script {

Status script_table_define_class(ClassRequest* request);

}  // namespace qor::script
