// The measured module's frame and class dispatcher.
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::measured {

// Flag 0 does nothing; any other flag serves the family "measured".
Status measured_handle_class_request(int32_t flag, ClassRequest** request_cell);

}  // namespace qor::measured
