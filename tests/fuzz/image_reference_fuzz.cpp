// Fuzz target for image and graph references: any text is read as both,
// and whatever is read lies inside the text.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "script/document/spreadsheet/image_reference.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qor::fuzz::start(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 100000) return 0;
  // A copy of exactly the input's size, so that a read past it is caught.
  std::vector<char> text(data, data + size);
  const int32_t n = static_cast<int32_t>(size);
  int32_t length = n;
  char fileref[8];
  std::memset(fileref, ' ', sizeof fileref);
  double width = 0, height = 0;
  int32_t kind = 0;
  const char* label = nullptr;
  int32_t label_length = 0;
  const qor::Status s = qor::script::image_reference_parse(text.data(), &length, fileref, &width,
                                                           &height, &kind, &label, &label_length);
  if (length < 0 || length > n) std::abort();
  if (s < 0 && length != n) std::abort();
  if (label != nullptr &&
      (label < text.data() || label_length < 0 || label + label_length != text.data() + n)) {
    std::abort();
  }
  qor::script::GraphReference g{};
  if (qor::script::graph_reference_parse(text.data(), n, &g) >= 0) {
    const char* end = text.data() + n;
    if (g.library < text.data() || g.library + g.library_length > end || g.member < text.data() ||
        g.member + g.member_length > end || g.base_length > n) {
      std::abort();
    }
  }
  return 0;
}
