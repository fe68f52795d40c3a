// Border widths, styles and colours, the border shorthands and the corner
// radii of a stylesheet.
#include "template/css/css_reader.h"

namespace qor::css {
namespace {

bool starts_number(char c) {
  return (c >= '0' && c <= '9') || c == '.';
}

// A length that must carry a unit other than "%"; zero is always px. The
// value is cleared and `message` reported when it is none.
char* read_unit_length(CssReaderContext* c, char* start, CssValue* v, const char* message) {
  if (!starts_number(*start)) return start;
  char* p = css_read_number(c, start, v);
  const bool digit = v->kind != VK_NONE;
  if (digit) {
    p = css_read_unit(c, p, v);
    if (v->number == 0) {
      v->kind = VK_PX;
      return p;
    }
  } else {
    p = css_skip_word(p);
  }
  if (!digit || v->kind == VK_PERCENT || v->kind == VK_NUMBER) {
    v->kind = VK_NONE;
    v->number = 0;
    css_report_span(c, message, start, p);
  }
  return p;
}

// A per-side reading: value form, then `read`, "!important" and the setter.
template <typename Read>
char* side_handler(CssReaderContext* c, char* position, int32_t attribute, Read read) {
  if (char* after = css_read_value_form(c, position, attribute)) return after;
  CssValue v{};
  char* p = css_read_important(c, read(css_skip_blanks(c, position), &v));
  if (v.kind != VK_NONE) css_hand_over(c, &v, attribute);
  return p;
}

// The attributes of a side, in the order top, right, bottom, left.
struct BorderSide {
  int32_t colour;
  int32_t style;
  int32_t width;
};
constexpr BorderSide kSides[4] = {
    {SA_BORDER_TOP_COLOR, SA_BORDER_TOP_STYLE, SA_BORDER_TOP_WIDTH},
    {SA_BORDER_RIGHT_COLOR, SA_BORDER_RIGHT_STYLE, SA_BORDER_RIGHT_WIDTH},
    {SA_BORDER_BOTTOM_COLOR, SA_BORDER_BOTTOM_STYLE, SA_BORDER_BOTTOM_WIDTH},
    {SA_BORDER_LEFT_COLOR, SA_BORDER_LEFT_STYLE, SA_BORDER_LEFT_WIDTH},
};
constexpr int32_t kCorners[4] = {SA_BORDER_TOP_LEFT_RADIUS, SA_BORDER_TOP_RIGHT_RADIUS,
                                 SA_BORDER_BOTTOM_RIGHT_RADIUS, SA_BORDER_BOTTOM_LEFT_RADIUS};

// The attributes of a shorthand whose parts (style, width, colour) come in
// any order, and the message for a word that no part takes.
struct Shorthand {
  int32_t style;
  int32_t width;
  int32_t colour;
  const char* message;
};

// Passes in which the word at the position is offered to the style, the
// width and the colour not yet taken; a part counts as taken once its
// reading moved over a word, whether it set anything or not.
char* read_shorthand(CssReaderContext* c, char* position, const Shorthand& parts) {
  char* p = css_skip_blanks(c, position);
  if (*p == ';') return p;
  bool style = false, width = false, colour = false;
  while (*p != '\0' && *p != ',') {
    char* start = p;
    if (!style) {
      p = css_border_style_side(c, p, parts.style);
      style = p != start;
    }
    if (!width && p == start) {
      p = css_border_width_side(c, p, parts.width);
      width = p != start;
    }
    if (!colour && p == start) {
      p = css_border_colour_side(c, p, parts.colour);
      colour = p != start;
    }
    if (p == start) {
      char* end = css_find_declaration_end(c, p);
      if (end != p) css_report_span(c, parts.message, p, end);
      return css_read_important(c, end);
    }
    p = css_skip_blanks(c, p);
    if (*p == ';' || *p == '}') break;
  }
  return p;
}

Shorthand side_parts(int32_t side) {
  return {kSides[side].style, kSides[side].width, kSides[side].colour, "Invalid border value"};
}

// The top side's values handed over under the side's attributes; false
// (nothing handed over) when the log cannot stand for a reading.
bool hand_over_again(CssReaderContext* c, const CssValueLog& log, int32_t side) {
  const auto attribute_of = [side](int32_t top) {
    if (top == kSides[0].colour) return kSides[side].colour;
    if (top == kSides[0].style) return kSides[side].style;
    if (top == kSides[0].width) return kSides[side].width;
    return 0;
  };
  for (const CssValueLog::Entry& e : log.entries) {
    if (attribute_of(e.value.attribute) == 0) return false;
  }
  for (const CssValueLog::Entry& e : log.entries) {
    CssValue value = log.value_of(e);
    value.attribute = attribute_of(value.attribute);
    css_set_style_attribute(c, &value);
  }
  return true;
}

}  // namespace

char* css_read_border_width(CssReaderContext* c, char* position, CssValue* v) {
  v->number = 0;
  v->kind = VK_NONE;
  v->is_decimal = 0;
  static constexpr struct {
    const char* word;
    int32_t length;
    int32_t number;
  } kWidths[3] = {{"thin", 4, 1}, {"medium", 6, 3}, {"thick", 5, 5}};
  for (const auto& w : kWidths) {
    if (css_starts_with(position, w.word, w.length)) {
      v->number = w.number;
      v->kind = VK_PX;
      return position + w.length;
    }
  }
  return read_unit_length(c, position, v, "Invalid border-width value");
}

char* css_read_border_style(CssReaderContext*, char* position, CssValue* v) {
  v->kind = VK_NONE;
  for (int32_t i = 0; i < kBorderStyleCount; ++i) {
    const char* word = BorderStyleCode[i];
    if (css_starts_with(position, word)) {
      v->number = i + 1;
      v->kind = VK_PX;
      v->is_decimal = 0;
      return position + std::char_traits<char>::length(word);
    }
  }
  return position;
}

char* css_border_width_side(CssReaderContext* c, char* p, int32_t attribute) {
  return side_handler(c, p, attribute,
                      [c](char* at, CssValue* v) { return css_read_border_width(c, at, v); });
}
char* css_border_style_side(CssReaderContext* c, char* p, int32_t attribute) {
  return side_handler(c, p, attribute,
                      [c](char* at, CssValue* v) { return css_read_border_style(c, at, v); });
}
char* css_border_colour_side(CssReaderContext* c, char* position, int32_t attribute) {
  if (char* after = css_read_value_form(c, position, attribute)) return after;
  CssValue v{};
  char* p = css_read_important(c, css_read_colour_or_transparent(c, position, &v));
  if (v.kind != VK_NONE) css_hand_over(c, &v, attribute);
  return p;
}
char* css_border_corner(CssReaderContext* c, char* p, int32_t attribute) {
  return side_handler(c, p, attribute, [c](char* at, CssValue* v) {
    return read_unit_length(c, at, v, "Invalid border-radius value");
  });
}
char* css_border_side(CssReaderContext* c, char* p, int32_t side) {
  return read_shorthand(c, p, side_parts(side));
}
char* css_outline(CssReaderContext* c, char* p) {
  return read_shorthand(
      c, p, {SA_OUTLINE_STYLE, SA_OUTLINE_WIDTH, SA_OUTLINE_COLOR, "Invalid outline value"});
}

char* css_border_width(CssReaderContext* c, char* p) {
  return css_four_values(c, p, [](CssReaderContext* context, char* value, int32_t side) {
    return css_border_width_side(context, value, kSides[side].width);
  });
}
char* css_border_style(CssReaderContext* c, char* p) {
  return css_four_values(c, p, [](CssReaderContext* context, char* value, int32_t side) {
    return css_border_style_side(context, value, kSides[side].style);
  });
}
char* css_border_color(CssReaderContext* c, char* p) {
  return css_four_values(c, p, [](CssReaderContext* context, char* value, int32_t side) {
    return css_border_colour_side(context, value, kSides[side].colour);
  });
}
char* css_border_radius(CssReaderContext* c, char* p) {
  return css_four_values(c, p, [](CssReaderContext* context, char* value, int32_t corner) {
    return css_border_corner(context, value, kCorners[corner]);
  });
}

char* css_border(CssReaderContext* c, char* position) {
  char* v = css_skip_blanks(c, position);
  // Reading the same text for another side gives the same values and, with
  // no diagnostics to write, nothing else: the top side's values are kept
  // and handed over again under each further side's attributes.
  CssValueLog log;
  const bool keep = c->diagnostics == 0;
  if (keep) {
    log.outer = c->value_log;
    c->value_log = &log;
  }
  char* q = css_skip_blanks(c, read_shorthand(c, v, side_parts(0)));
  if (keep) c->value_log = log.outer;
  if (*q != '\0' && *q != ';' && *q != ',') return position;
  const int32_t line = c->line;
  for (int32_t side = 1; side < 4; ++side) {
    if (!keep || !hand_over_again(c, log, side)) read_shorthand(c, v, side_parts(side));
    c->line = line;
  }
  return q;
}

}  // namespace qor::css
