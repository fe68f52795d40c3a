// The automation helper of the printer graph: an operation of an
// automation object called with 32-byte argument records.
#pragma once
#include <cstdint>

#include "common/abi/status.h"

namespace qor::graph {

// Calls an operation of an automation object: `count` arguments follow,
// each a type code and its value(s): 1 a length and a text, 5 a double, 9
// an integer (sent as a double), 15 a pointer receiving the result of
// operation 18, 22 a terminated text; other codes go without a value. A
// failed call is reported through host_status_report. Always 0.
Status automation_call(void* object, int32_t operation, const char* member, int32_t count, ...);

}  // namespace qor::graph
