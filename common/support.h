// The support library every module carries: names and comparison.
// Comparisons follow the host's tables so that they agree with the host.
#pragma once
#include <cstdint>

namespace qor {

// Nonzero when the two counted names have the same length and are equal
// under the host's case folding (the host decides in a double-byte session).
int32_t name_equal_nocase(const char* a, int32_t a_length, const char* b, int32_t b_length);

}  // namespace qor
