// The measured output driver MEASURED.ODA with its page furniture.
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::measured {

Status measured_oda_define_class(ClassRequest* request);

}  // namespace qor::measured
