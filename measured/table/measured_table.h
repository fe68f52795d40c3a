// The measured table MEASURED.TABLE: paneling and page breaking.
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::measured {

Status measured_table_define_class(ClassRequest* request);

}  // namespace qor::measured
