// The scanner-and-engine fuzz target, shared by the libFuzzer entry and the
// bounded random-input driver.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qor {

void parse_fuzz_start();
void parse_fuzz_finish();
// Parses one input; aborts when an invariant of the parse does not hold.
int parse_fuzz_one(const uint8_t* data, size_t size);

}  // namespace qor
