// Fuzz target for font family lists: the splitter walks a list into items
// (each inside the list, without the blanks around it, the walk always
// moving on) and every item gets a family code in both modes of the alias
// table (-2 to 10).
#include <cstdlib>
#include <string>

#include "script/document/script_font.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qor::fuzz::start(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string list(reinterpret_cast<const char*>(data), size);
  const auto n = static_cast<int32_t>(list.size());
  int32_t at = 0;
  int32_t items = 0;
  while (at < n) {
    const int32_t before = at;
    int32_t start = -1;
    const int32_t length = qor::script::font_family_item(list.data(), n, &at, &start);
    if (at <= before || at > n || start < before || length < 0 || start + length > n) std::abort();
    if (length > 0 && (list[static_cast<size_t>(start)] == ' ' ||
                       list[static_cast<size_t>(start + length - 1)] == ' ')) {
      std::abort();
    }
    for (int32_t mode : {0, 1}) {
      const int32_t code = qor::script::font_family_alias(list.data() + start, length, mode);
      if (code < -2 || code > 10) std::abort();
    }
    if (++items > n + 1) std::abort();
  }
  return 0;
}
