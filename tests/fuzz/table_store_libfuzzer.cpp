// libFuzzer entry point of the table family's load target (clang,
// -fsanitize=fuzzer).
#include "tests/fuzz/table_store_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (qor::table_store_fuzz_start(), true);
  (void)started;
  return qor::table_store_fuzz_one(data, size);
}
