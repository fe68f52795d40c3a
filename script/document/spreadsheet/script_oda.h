// The spreadsheet output driver SCRIPT.ODA.
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::script {

Status script_oda_define_class(ClassRequest* request);

}  // namespace qor::script
