// Properties whose whole value is one colour or one opacity number: color,
// the alternate colours, background-color, the gradient end colours and the
// opacities.
#include "template/css/css_reader.h"

namespace qor::css {
namespace {

// color and the alternate colours: one colour and nothing after it.
char* colour(CssReaderContext* c, char* position, int32_t attribute) {
  if (char* after = css_read_value_form(c, position, attribute)) return after;
  CssValue v{};
  char* p = css_skip_blanks(c, css_read_important(c, css_read_colour(c, position, &v)));
  if (v.kind == VK_NONE || c->apply == 0) return p;
  if (*p != '\0' && *p != ';') {
    char* end = css_find_declaration_end(c, p);
    css_report_span(c, "Invalid value", css_skip_blanks(c, position), end);
    return end;
  }
  css_hand_over(c, &v, attribute);
  return p;
}

// start-color and stop-color: "transparent" sets full transparency instead.
char* gradient_colour(CssReaderContext* c, char* position, int32_t attribute) {
  if (char* after = css_read_value_form(c, position, attribute)) return after;
  CssValue v{};
  char* p = css_read_important(c, css_read_colour_or_transparent(c, position, &v));
  if (v.kind == VK_NONE || c->apply == 0) return p;
  if (v.number == COLOUR_INDEX_TRANSPARENT) {
    CssValue full{};
    full.kind = VK_INTEGER;
    full.number = 1000;
    full.is_decimal = 1;
    css_hand_over(c, &full, SA_TRANSPARENCY);
  } else {
    css_hand_over(c, &v, attribute);
  }
  return p;
}

// An opacity number, handed over as read or (`limit`) kept within 0..1.
char* read_opacity(CssReaderContext* c, char* position, bool limit) {
  if (char* after = css_read_value_form(c, position, SA_TRANSPARENCY)) return after;
  CssValue v{};
  char* p = css_read_number(c, css_skip_blanks(c, position), &v);
  p = css_read_important(c, css_skip_blanks(c, p));
  if (v.kind == VK_NONE) return p;
  if (limit) {
    const int32_t one = v.is_decimal == 1 ? 1000 : 1;
    if (v.number < 0) v.number = 0;
    if (v.number > one) v.number = one;
  }
  css_hand_over(c, &v, SA_TRANSPARENCY);
  return p;
}

}  // namespace

char* css_opacity(CssReaderContext* c, char* p) {
  return read_opacity(c, p, false);
}
char* css_transparency(CssReaderContext* c, char* p) {
  return read_opacity(c, p, true);
}
char* css_colour_property(CssReaderContext* c, char* p, int32_t attribute) {
  return colour(c, p, attribute);
}
char* css_gradient_colour(CssReaderContext* c, char* p, int32_t attribute) {
  return gradient_colour(c, p, attribute);
}
char* css_background_color(CssReaderContext* c, char* position) {
  if (char* after = css_read_value_form(c, position, SA_BACKGROUND_COLOR)) return after;
  CssValue v{};
  char* p = css_read_important(c, css_read_colour_or_transparent(c, position, &v));
  if (v.kind != VK_NONE) css_hand_over(c, &v, SA_BACKGROUND_COLOR);
  return p;
}

}  // namespace qor::css
