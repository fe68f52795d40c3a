// The measured document's text conversion (methods 915 and 918): inline
// formatting escapes become the page writer's groups ("{\super ",
// "{\sub ", "{\line}") and the measured marks (0x03 "n" line break,
// 0x03 "_" non-breaking space); literal "\", "{" and "}" are escaped and
// noted in the special-character table; a byte 0x03 in the text never
// forms a mark (it becomes U+FFFD).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qor::host::measured {

struct EscapeSyntax {
  char escape = '^';
  char open = '{';
  char close = '}';
};

// Converts `text`; `special` (when given) gets a 1 at each byte value that
// needed escaping.
std::string escape_convert(std::string_view text, const EscapeSyntax& syntax,
                           std::array<uint8_t, 256>* special);

}  // namespace qor::host::measured
