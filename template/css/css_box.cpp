// Box size, margin and padding properties: width, height, the eight sides
// and the four-side forms "margin" and "padding", all read by one side
// reading.
#include "template/css/css_reader.h"

namespace qor::css {
namespace {

// Reads the value of a width, height, margin or padding declaration and hands it to the reader
// under the attribute paired with the property. A property is a row of attribute and message; its
// public method passes that row to read_side, straight for width and height, through one_side for
// a single side and through css_four_values for the shorthands. Each layer returns the position it
// reached, where reading goes on. A number other than zero without a unit is reported with the
// row's message and not handed over.
struct BoxSide {
  int32_t attribute;
  const char* message;
};

// The margin attributes do not follow the side order (top 3908, right 3906, bottom 3909, left
// 3907), so a side's attribute has to come from its row and cannot be counted up from the first.
constexpr BoxSide kMarginTop{3908, "Invalid margin-top value"};
constexpr BoxSide kMarginRight{3906, "Invalid margin-right value"};
constexpr BoxSide kMarginBottom{3909, "Invalid margin-bottom value"};
constexpr BoxSide kMarginLeft{3907, "Invalid margin-left value"};
constexpr BoxSide kPaddingTop{3947, "Invalid padding-top value"};
constexpr BoxSide kPaddingRight{3948, "Invalid padding-right value"};
constexpr BoxSide kPaddingBottom{3949, "Invalid padding-bottom value"};
constexpr BoxSide kPaddingLeft{3950, "Invalid padding-left value"};
constexpr BoxSide kWidth{675, "Invalid width value"};
constexpr BoxSide kHeight{690, "Invalid height value"};

// Top, right, bottom, left.
constexpr BoxSide kMarginSides[4] = {kMarginTop, kMarginRight, kMarginBottom, kMarginLeft};
constexpr BoxSide kPaddingSides[4] = {kPaddingTop, kPaddingRight, kPaddingBottom, kPaddingLeft};

// The end of the text counts as a stop, and that is what ends the loop in next_stop.
bool is_stop(const char* p) {
  const char c = *p;
  return c == '\0' || c == ' ' || c == '/' || c == ';' || c == '\n' || c == '\t' || c == '\r';
}

char* next_stop(char* p) {
  while (!is_stop(p)) ++p;
  return p;
}

// Reads one value for a side: a value form, "auto", "inherit" or a number
// with its unit. `box` gives width and height their own checks.
char* read_side(CssReaderContext* c, char* position, const BoxSide& side, bool box) {
  if (char* after = css_read_value_form(c, position, side.attribute)) return after;
  char* p = css_skip_blanks(c, position);
  char* start = p;
  CssValue v{};
  if (css_starts_with(p, "auto", 4) || css_starts_with(p, "inherit", 7)) {
    const bool is_auto = css_starts_with(p, "auto", 4);
    v.kind = is_auto ? VK_AUTO : VK_INHERIT;
    p += is_auto ? 4 : 7;
    p = css_read_important(c, p);
    // Text left after the keyword is reported, yet the keyword is still handed over below. A
    // single margin or padding side gets this check in one_side instead.
    if (box && !is_stop(p)) {
      p = next_stop(p);
      css_report_span(c, side.message, start, p);
    }
    css_hand_over(c, &v, side.attribute);
    return p;
  }
  p = css_read_number(c, p, &v);
  if (v.kind != VK_NONE) {
    p = css_read_unit(c, p, &v);
  } else {
    p = css_skip_word(p);
  }
  // A bare 0 needs no unit and is handed over; a bare 12 is dropped after the message.
  const bool unitless = v.number != 0 && v.kind == VK_NUMBER;
  // Reported before "!important" is read, so the span ends with the number; the other properties
  // report later and take "!important" into the span.
  if (box && unitless) css_report_span(c, side.message, start, p);
  p = css_read_important(c, p);
  if (unitless) {
    if (!box) css_report_span(c, side.message, start, p);
    return p;
  }
  css_hand_over(c, &v, side.attribute);
  return p;
}

// A per-side property: the value, and nothing but a stop character after it.
char* one_side(CssReaderContext* c, char* position, const BoxSide& side) {
  char* p = read_side(c, position, side, false);
  if (is_stop(p)) return p;
  // Whatever read_side handed over stands; only the message and the skip to the stop are added.
  char* stop = next_stop(p);
  css_report_span(c, side.message, position, stop);
  return stop;
}

char* four_sides(CssReaderContext* c, char* position, const BoxSide (&sides)[4]) {
  return css_four_values(c, position, [&sides](CssReaderContext* context, char* value, int32_t i) {
    return read_side(context, value, sides[i], false);
  });
}

}  // namespace

char* css_width(CssReaderContext* c, char* p) {
  return read_side(c, p, kWidth, true);
}
char* css_height(CssReaderContext* c, char* p) {
  return read_side(c, p, kHeight, true);
}
char* css_margin_top(CssReaderContext* c, char* p) {
  return one_side(c, p, kMarginTop);
}
char* css_margin_right(CssReaderContext* c, char* p) {
  return one_side(c, p, kMarginRight);
}
char* css_margin_bottom(CssReaderContext* c, char* p) {
  return one_side(c, p, kMarginBottom);
}
char* css_margin_left(CssReaderContext* c, char* p) {
  return one_side(c, p, kMarginLeft);
}
char* css_padding_top(CssReaderContext* c, char* p) {
  return one_side(c, p, kPaddingTop);
}
char* css_padding_right(CssReaderContext* c, char* p) {
  return one_side(c, p, kPaddingRight);
}
char* css_padding_bottom(CssReaderContext* c, char* p) {
  return one_side(c, p, kPaddingBottom);
}
char* css_padding_left(CssReaderContext* c, char* p) {
  return one_side(c, p, kPaddingLeft);
}
char* css_margin(CssReaderContext* c, char* p) {
  return four_sides(c, p, kMarginSides);
}
char* css_padding(CssReaderContext* c, char* p) {
  return four_sides(c, p, kPaddingSides);
}

}  // namespace qor::css
