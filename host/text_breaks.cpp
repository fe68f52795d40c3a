// The text service's walk by characters and its line-break classes, read
// from the Unicode line-break property (UAX #14) and general category as
// ICU knows them. docs/line-breaks.md lists the classes behind each bit.
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstring>

#include "common/abi/status.h"
#include "common/abi/text_service.h"
#include "host/services.h"

namespace qor::hostimpl {

namespace {

// Line-break property values whose characters never begin a line: a break
// before them is prohibited by the pair rules.
bool never_begins(int32_t lb) {
  switch (lb) {
    case U_LB_CLOSE_PUNCTUATION:
    case U_LB_CLOSE_PARENTHESIS:
    case U_LB_EXCLAMATION:
    case U_LB_INFIX_NUMERIC:
    case U_LB_BREAK_SYMBOLS:
    case U_LB_GLUE:
    case U_LB_WORD_JOINER:
    case U_LB_ZWSPACE:
    case U_LB_COMBINING_MARK:
    case U_LB_ZWJ:
    case U_LB_NONSTARTER:
    case U_LB_CONDITIONAL_JAPANESE_STARTER:
    case U_LB_BREAK_AFTER:
    case U_LB_HYPHEN:
    case U_LB_INSEPARABLE:
      return true;
    default:
      return false;
  }
}

// Values whose characters hold on to what follows them.
bool never_ends(int32_t lb) {
  return lb == U_LB_OPEN_PUNCTUATION || lb == U_LB_GLUE || lb == U_LB_WORD_JOINER ||
         lb == U_LB_ZWJ || lb == U_LB_BREAK_BEFORE;
}

bool break_between(int32_t lb) {
  return lb == U_LB_IDEOGRAPHIC || lb == U_LB_H2 || lb == U_LB_H3 ||
         lb == U_LB_CONDITIONAL_JAPANESE_STARTER;
}

bool word_character(UChar32 c) {
  if (c == '_') return true;
  const int32_t mask = U_GET_GC_MASK(c);
  return (mask & (U_GC_L_MASK | U_GC_M_MASK | U_GC_ND_MASK)) != 0;
}

}  // namespace

Status host_text_seek(const char* text, int32_t length, int32_t position, int32_t count,
                      int32_t* out_position) {
  if (text == nullptr || length < 0 || position < 0 || position > length ||
      out_position == nullptr) {
    return ST_ARG_REJECTED;
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  int32_t at = position;
  for (; count > 0; --count) {
    if (at >= length) return ST_NOT_FOUND;
    U8_FWD_1(bytes, at, length);
  }
  for (; count < 0; ++count) {
    if (at <= 0) return ST_NOT_FOUND;
    U8_BACK_1(bytes, 0, at);
  }
  *out_position = at;
  return ST_OK;
}

Status host_text_copy(const char* text, int32_t length, int32_t from, int32_t to, char* out,
                      int32_t size, int32_t* out_length) {
  if (text == nullptr || out == nullptr || out_length == nullptr || length < 0 || from < 0 ||
      from > to || to > length) {
    return ST_ARG_REJECTED;
  }
  // Both ends must fall between characters: a position is a character's
  // start when stepping back one character and forward again lands on it.
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  for (const int32_t at : {from, to}) {
    if (at == 0 || at == length) continue;
    int32_t back = at;
    U8_BACK_1(bytes, 0, back);
    U8_FWD_1(bytes, back, length);
    if (back != at) return ST_ARG_REJECTED;
  }
  const int32_t n = to - from;
  if (size < 1 || n > size - 1) return ST_FIELD_OVERFLOW;
  if (n > 0) std::memcpy(out, text + from, static_cast<size_t>(n));
  out[n] = '\0';
  *out_length = n;
  return ST_OK;
}

int32_t host_text_char_classes(const char* text, int32_t length, int32_t position) {
  if (text == nullptr || position < 0 || position >= length) return 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  int32_t at = position;
  UChar32 c = 0;
  U8_NEXT(bytes, at, length, c);
  if (c < 0) return 0;
  const int32_t lb = u_getIntPropertyValue(c, UCHAR_LINE_BREAK);
  int32_t bits = 0;
  if (break_between(lb)) bits |= TEXT_CHAR_BREAK_BETWEEN;
  if (word_character(c)) bits |= TEXT_CHAR_WORD;
  bits |= never_begins(lb) ? TEXT_CHAR_NO_LINE_START : TEXT_CHAR_MAY_BEGIN;
  if (!never_ends(lb)) bits |= TEXT_CHAR_MAY_END;
  return bits;
}

}  // namespace qor::hostimpl
