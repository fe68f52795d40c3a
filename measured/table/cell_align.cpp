/*
 * Turns a cell's style record into alignment letters, a decimal offset and four insets. Both
 * functions only read the record and return plain values, so they can be called in either order.
 */
#include "measured/table/cell_align.h"

#include <cstdlib>

#include "common/abi/measured.h"
#include "measured/table/style_values.h"

namespace qor::measured {
namespace {

constexpr int32_t kJustifyPos = 124;
constexpr int32_t kValignPos = kSlotValign.position;
// Inner spacing positions: top, bottom, left, right (margins: kSlotInsets).
constexpr int32_t kSpacingPos[4] = {94, 91, 92, 93};
constexpr int32_t kUnsetMargin = -2147483647;

// Text yields its first character and a flag or integer its low byte, with A to Z folded to lower
// case. Empty text and other record types yield 0, which callers take as unset.
char letter_of(const ArgRecord& r) {
  char c = 0;
  if (r.type == AT_TEXT && r.address != nullptr && (r.length & 0xffffffffu) > 0) {
    c = *static_cast<const char*>(r.address);
  } else if (r.type == AT_FLAG || r.type == AT_INT) {
    c = static_cast<char>(r.as_int());
  }
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

CellAlignment cell_alignment(const ArgRecord* style, char default_valign, int32_t section,
                             int32_t column_span, const DecimalColumn& last_column) {
  CellAlignment a;
  a.valign = letter_of(style[kValignPos]);
  // The default is wrapped in an integer record so that it gets the same case folding.
  if (a.valign == 0) a.valign = letter_of(arg_int(0, static_cast<uint8_t>(default_valign)));
  if (a.valign == 0) a.valign = 'c';
  a.justify = letter_of(style[kJustifyPos]);
  if (a.justify == 'd') {
    // Only an unspanned body cell, marked or not, aligns on the decimal point. With decimal_left
    // 30 and decimal_right 20, an inner width of 100 gives offset 80; a width of 40 is too narrow,
    // so the offset is position + 30.
    if (std::abs(section) == 1 && column_span == 1) {
      a.justify = 'l';
      const DecimalColumn& c = last_column;
      a.decimal_offset = c.inner_width < c.decimal_left + c.decimal_right
                             ? c.position + c.decimal_left
                             : c.inner_width - c.decimal_right;
    } else {
      a.justify = 'r';
    }
  }
  return a;
}

CellInsets cell_insets(const ArgRecord* style) {
  int32_t sides[4];
  for (int i = 0; i < 4; ++i) {
    const int32_t margin = style_length(style[kSlotInsets[i].position]);
    // The unset marker must be tested before adding, or it would turn the sum hugely negative.
    sides[i] = style_length(style[kSpacingPos[i]]) + (margin == kUnsetMargin ? 0 : margin);
  }
  return {sides[0], sides[1], sides[2], sides[3]};
}

}  // namespace qor::measured
