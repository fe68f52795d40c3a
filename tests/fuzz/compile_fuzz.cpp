// Fuzz target for a whole compile through the loaded modules: a definition
// text in (DEFINE tree/tagset/event ... END; as `qor compile` reads it), the
// tree, tagset and event grammars and the template classes compile it, every
// definition that compiles is stored, loaded back and written as source.
// Whatever the text, nothing crashes, reads out of bounds or leaks an object.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/abi/vocabulary.h"
#include "host/host.h"
#include "tests/fuzz/fuzz_support.h"
#include "tools/qor/commands.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qor::fuzz::start(true);
  qor::host::option_set(qor::OPT_GENERIC, "1");
  // The driver's compile reports each definition on standard output.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qor::fuzz::fresh_store();
  qor::host::host_records_clear();
  const uint64_t objects = qor::host::live_object_count();
  const std::string text(reinterpret_cast<const char*>(data), size);
  int compiled = 0;
  std::vector<std::string> stored;
  const int failed = qor::cli::compile_text(text, &compiled, &stored);
  if (failed > 0) qor::fuzz::require_message("a compile");
  for (const std::string& name : stored) qor::fuzz::load_and_write_source(name);
  if (qor::host::live_object_count() != objects) {
    std::fprintf(stderr, "fuzz: %llu objects left behind\n",
                 static_cast<unsigned long long>(qor::host::live_object_count() - objects));
    std::abort();
  }
  return 0;
}
