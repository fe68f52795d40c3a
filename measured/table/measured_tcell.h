// The measured cell MEASURED.TCELL: cell measurement and line breaking.
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::measured {

Status measured_tcell_define_class(ClassRequest* request);

}  // namespace qor::measured
