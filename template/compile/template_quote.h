// Quoting a text for definition source.
#pragma once
#include <cstdint>

namespace qor::tmpl {

inline constexpr int32_t QUOTE_DOUBLE = 1;        // "text", %nrstr("...") around & and %
inline constexpr int32_t QUOTE_SINGLE = 2;        // 'text'
inline constexpr int32_t QUOTE_NAME_LITERAL = 3;  // 'text'n

// The room a quoted text of `length` characters may need.
constexpr int32_t template_quote_room(int32_t length) {
  return 2 * length + 10;
}

// Quotes the text in `buffer` in place and returns the new length; the
// buffer must hold template_quote_room(length) characters. A non-zero `end`
// other than `length` quotes only the first `end` characters and moves the
// rest behind the closing quote.
int32_t template_quote_text(char* buffer, int32_t length, int32_t mode, int32_t end);

}  // namespace qor::tmpl
