// Fuzz target for the measured document's text conversion (methods 915 and
// 918) and the inline style function's argument splitter: the first byte
// picks the escape character, the rest is the text. The conversion never
// lets a byte 0x03 of the text through (but in the page-number field), and
// the splitter stays inside it.
#include <array>
#include <cctype>
#include <cstdlib>
#include <string>

#include "common/abi/measured.h"
#include "common/measured_support.h"
#include "host/measured/escape_convert.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qor::fuzz::start(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  qor::host::measured::EscapeSyntax syntax;
  syntax.escape = data[0] % 2 == 0 ? '^' : '~';
  std::array<uint8_t, 256> special{};
  const std::string out = qor::host::measured::escape_convert(text, syntax, &special);
  // Every 0x03 of the result is one of the marks the conversion makes (it
  // is followed by "n" or "_") or begins the page-number field, kept as the
  // text held it.
  bool marks = false;
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] != 0x03) continue;
    if (out.compare(i, qor::kPageNumberField.size(), qor::kPageNumberField) == 0) continue;
    if (i + 1 >= out.size() || (out[i + 1] != 'n' && out[i + 1] != '_')) std::abort();
    marks = true;
  }
  // Without an escape ("(*ESC*)" in any case) the text makes no mark.
  std::string folded(text);
  for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (marks && text.find(syntax.escape) == std::string_view::npos &&
      folded.find("(*esc*)") == std::string::npos) {
    std::abort();
  }
  const int32_t n = qor::style_argument_split(text.data(), static_cast<int32_t>(text.size()));
  if (n < 0 || n > static_cast<int32_t>(text.size())) std::abort();
  return 0;
}
