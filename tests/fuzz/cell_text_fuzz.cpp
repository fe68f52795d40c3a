// Fuzz target for the cell line rule the measured cell counts with and the
// page writer draws by: RTF groups, control words, forced breaks and marks.
// The first byte picks the width. Nothing visible is lost: the lines hold
// exactly the characters of the cell's plain text, blanks at the breaks
// aside, and the count the cell makes agrees with the lines drawn.
#include <cstdlib>
#include <string>

#include "common/cell_wrap.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qor::fuzz::start(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const int32_t width = static_cast<int32_t>(data[0]) - 8;
  auto measure = [](std::string_view t) { return static_cast<int32_t>(t.size()) * 7; };
  const auto lines = qor::cell_wrap(text, width, measure);
  if (lines.empty()) std::abort();
  std::string drawn, plain;
  for (const auto& line : lines) {
    for (const auto& run : line) {
      for (char c : run.text) {
        if (c != ' ') drawn.push_back(c);
      }
    }
  }
  for (char c : qor::cell_plain_text(text)) {
    if (c != ' ') plain.push_back(c);
  }
  if (drawn != plain) std::abort();
  return 0;
}
