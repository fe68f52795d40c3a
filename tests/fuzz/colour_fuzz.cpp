// Fuzz target for the colour specification parser: the first byte picks the
// colour model asked for, the rest is the colour text; a text of up to 16
// characters is also resolved as a style colour name. User colour names come
// from the test settings file.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/colour.h"
#include "common/support.h"
#include "host/host.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qor::fuzz::start(false);
  std::string error;
  if (!qor::host::settings_load_file(QOR_TEST_DATA "/colour/settings.txt", &error)) {
    std::fprintf(stderr, "fuzz: settings: %s\n", error.c_str());
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const auto* text = reinterpret_cast<const char*>(data + 1);
  const auto length = static_cast<int32_t>(size - 1);
  qor::ColourValue value{};
  value.model = data[0] % (qor::CM_RGBA + 1);
  const int32_t kind = qor::colour_spec_parse(text, length, &value, 0);
  if (kind < 0 || kind > 12) std::abort();
  if (length <= 16) {
    char name[16];
    qor::blank_pad_copy(text, length, name, 16);
    qor::ResolvedColour out{};
    qor::graph_colour_resolve(name, &out, length);
  }
  return 0;
}
