// libFuzzer entry point (built with clang and -fsanitize=fuzzer).
#include "tests/fuzz/parse_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (qor::parse_fuzz_start(), true);
  (void)started;
  return qor::parse_fuzz_one(data, size);
}
