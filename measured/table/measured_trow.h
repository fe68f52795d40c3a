// The measured row MEASURED.TROW.
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::measured {

Status measured_trow_define_class(ClassRequest* request);

}  // namespace qor::measured
