// The host's character classes for breaking text into lines: one bit set
// per character, asked of the host a character at a time, and the walk by
// characters in the session encoding. docs/line-breaks.md says which
// characters carry which bit.
#pragma once
#include <cstdint>

namespace qor {

// A break may fall between two characters that both carry this bit
// (ideographs, kana, Hangul syllables).
inline constexpr int32_t TEXT_CHAR_BREAK_BETWEEN = 0x01;
// A word character: letters, digits, marks and "_".
inline constexpr int32_t TEXT_CHAR_WORD = 0x02;
// Never begins a line (closing punctuation, "!", "?", glue, combining marks).
inline constexpr int32_t TEXT_CHAR_NO_LINE_START = 0x04;
// May begin a line.
inline constexpr int32_t TEXT_CHAR_MAY_BEGIN = 0x08;
// May end a line.
inline constexpr int32_t TEXT_CHAR_MAY_END = 0x10;

// Encoding ids of the text-conversion services.
inline constexpr int32_t ENCODING_UTF8 = 20;
inline constexpr int32_t ENCODING_LATIN1 = 21;  // ISO 8859-1

}  // namespace qor
