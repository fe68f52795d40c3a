// Font properties: six readers (family, size, the size look-ahead, style,
// variant, weight) shared by the single properties and the "font"
// shorthand. A reader that accepts nothing returns the position it was
// given and does not count the line breaks it looked at.
#include "common/support.h"
#include "template/css/css_reader.h"

namespace qor::css {
namespace {

struct FontWord {
  const char* word;
  int32_t length;
  int32_t number;
  int32_t kind;
};

// Sizes, tried in this order.
constexpr FontWord kSizes[] = {{"larger", 6, 130, VK_PERCENT}, {"smaller", 7, 80, VK_PERCENT},
                               {"xx-small", 8, 1, VK_INTEGER}, {"x-small", 7, 2, VK_INTEGER},
                               {"small", 5, 3, VK_INTEGER},    {"medium", 6, 4, VK_INTEGER},
                               {"large", 5, 5, VK_INTEGER},    {"x-large", 7, 6, VK_INTEGER},
                               {"xx-large", 8, 7, VK_INTEGER}, {"inherit", 7, 0, VK_INHERIT}};

constexpr FontWord kStyles[] = {{"italic", 6, 2, VK_INTEGER},
                                {"oblique", 7, 3, VK_INTEGER},
                                {"normal", 6, 1, VK_INTEGER},
                                {"inherit", 7, 0, VK_INHERIT}};

constexpr const char* kVariants[] = {"small-caps", "normal", "inherit"};

// Weights, tried in this order; `digits` marks a number word, which no
// letter may follow ("100" neither a '%').
struct WeightWord {
  const char* word;
  int32_t length;
  int32_t number;
  bool digits;
};
constexpr WeightWord kWeights[] = {
    {"100", 3, 1, true}, {"200", 3, 2, true}, {"300", 3, 3, true}, {"normal", 6, 4, false},
    {"400", 3, 4, true}, {"500", 3, 5, true}, {"600", 3, 6, true}, {"bold", 4, 7, false},
    {"700", 3, 7, true}, {"800", 3, 8, true}, {"900", 3, 9, true}};

constexpr const char* kSystemFonts[] = {"caption",     "icon",          "menu",
                                        "message-box", "small-caption", "status-bar"};

bool at_end(const char* p) {
  return *p == '\0' || *p == ';';
}

// Runs a reader; when it accepts nothing, the line breaks it counted are
// not counted.
template <typename Read>
char* try_reader(CssReaderContext* c, char* position, Read read) {
  const int32_t line = c->line;
  char* p = read(c, position);
  if (p == position) c->line = line;
  return p;
}

// The family text: the rest of the declaration as written, quotes, commas
// and blanks included, one text for a list of families.
char* family_text(CssReaderContext* c, char* position) {
  char* start = css_skip_blanks(c, position);
  char* end = css_find_declaration_end(c, start);
  // A trailing "!important" marks the declaration: it is no part of the
  // family text.
  char* text_end = css_text_end_before_important(start, end);
  if (c->apply == 1 && text_end != start) {
    const CssCut cut(text_end);
    char* last = text_end;
    while (last > start && css_is_blank(last - 1)) --last;
    const bool inherit = last - start == 7 && css_starts_with(start, "inherit", 7);
    if (!inherit) {
      CssValue v{};
      v.kind = VK_INTEGER;
      v.text = start;
      css_hand_over(c, &v, SA_FONT_FAMILY);
    }
  }
  return css_read_important(c, end);
}

char* read_family(CssReaderContext* c, char* position) {
  if (char* after = css_read_value_form(c, position, SA_FONT_FAMILY)) return after;
  return family_text(c, position);
}

// The font-size reader; `look_ahead` hands nothing over, reports nothing
// and reads no line height.
char* read_size(CssReaderContext* c, char* position, bool look_ahead) {
  const int32_t apply = c->apply;
  if (look_ahead) c->apply = 0;
  char* form = css_read_value_form(c, position, SA_FONT_SIZE);
  c->apply = apply;
  if (form != nullptr) return form;
  char* p = css_skip_blanks(c, position);
  // The line height after a '/' before the end of the declaration is read
  // by its own rules; the size's text stops at the '/'.
  char* slash = nullptr;
  {
    const auto rest = static_cast<int32_t>(std::char_traits<char>::length(p));
    const int32_t at_slash = find_char(p, rest, '/');
    const int32_t at_semicolon = find_char(p, rest, ';');
    if (at_slash >= 0 && (at_semicolon < 0 || at_slash < at_semicolon)) slash = p + at_slash;
  }
  const CssCut cut(slash);
  CssValue v{};
  bool keyword = false;
  for (const FontWord& w : kSizes) {
    if (css_starts_with(p, w.word, w.length)) {
      v.number = w.number;
      v.kind = w.kind;
      p += w.length;
      keyword = true;
      break;
    }
  }
  if (!keyword) {
    if (!((*p >= '0' && *p <= '9') || *p == '.')) {
      if (look_ahead) return position;
      return css_read_important(c, css_report_rest(c, p, "Invalid font-size value"));
    }
    p = css_read_number(c, p, &v);
    if (v.kind != VK_NONE) {
      // A number without a unit ends right after its digits: the blanks
      // after it are not taken, nor their line breaks counted.
      char* after_number = p;
      const int32_t line = c->line;
      p = css_read_unit(c, css_skip_blanks(c, p), &v);
      if (v.number != 0 && v.kind == VK_NUMBER) {
        c->line = line;
        return after_number;
      }
    } else {
      p = css_skip_word(p);
    }
  }
  if (look_ahead) return css_read_important(c, p);
  p = css_read_important(c, p);
  css_hand_over(c, &v, SA_FONT_SIZE);
  if (slash != nullptr) p = css_line_height(c, slash + 1);
  return p;
}

char* read_style(CssReaderContext* c, char* position) {
  if (char* after = css_read_value_form(c, position, SA_FONT_STYLE)) return after;
  char* p = css_skip_blanks(c, position);
  for (const FontWord& w : kStyles) {
    if (css_starts_with(p, w.word, w.length)) {
      CssValue v{};
      v.number = w.number;
      v.kind = w.kind;
      p = css_read_important(c, css_skip_word(p + w.length));
      css_hand_over(c, &v, SA_FONT_STYLE);
      return p;
    }
  }
  return position;
}

char* read_variant(CssReaderContext* c, char* position) {
  char* p = css_skip_blanks(c, position);
  for (const char* w : kVariants) {
    if (css_starts_with(p, w)) return css_skip_word(p + std::char_traits<char>::length(w));
  }
  return position;
}

char* read_weight(CssReaderContext* c, char* position) {
  if (char* after = css_read_value_form(c, position, SA_FONT_WEIGHT)) return after;
  char* p = css_skip_blanks(c, position);
  CssValue v{};
  v.kind = VK_INTEGER;
  bool read = false;
  for (const WeightWord& w : kWeights) {
    if (!css_starts_with(p, w.word, w.length)) continue;
    const char next = p[w.length];
    if (w.digits && (css_is_letter(next) || (w.number == 1 && next == '%'))) continue;
    v.number = w.number;
    p = css_skip_word(p + w.length);
    read = true;
    break;
  }
  if (!read && css_starts_with(p, "inherit", 7)) {
    v.kind = VK_INHERIT;
    p += 7;
    read = true;
  } else if (!read && css_starts_with(p, "lighter", 7)) {
    v.number = 4;
    p += 7;
    read = true;
  }
  if (!read) return position;
  p = css_read_important(c, p);
  css_hand_over(c, &v, SA_FONT_WEIGHT);
  return p;
}

// font-style, font-variant and font-weight: the reader, or the value
// reported when it accepts nothing.
char* word_property(CssReaderContext* c, char* position, char* (*read)(CssReaderContext*, char*),
                    const char* message) {
  char* p = try_reader(c, position, read);
  if (p == position) p = css_report_rest(c, position, message);
  return css_read_important(c, p);
}

}  // namespace

char* css_font_family(CssReaderContext* c, char* position) {
  char* p = css_read_value_form(c, position, SA_FONT_FAMILY);
  if (p == nullptr) return family_text(c, position);
  while (*p != '\0' && *p != ';') ++p;
  return p;
}

char* css_font_size(CssReaderContext* c, char* position) {
  char* p = css_read_important(c, read_size(c, position, false));
  return css_trailing_check(c, position, p, "Invalid font-size value");
}

char* css_font_style(CssReaderContext* c, char* p) {
  return word_property(c, p, read_style, "Invalid font-style value");
}
char* css_font_variant(CssReaderContext* c, char* p) {
  return word_property(c, p, read_variant, "Invalid font-variant value");
}
char* css_font_weight(CssReaderContext* c, char* p) {
  return word_property(c, p, read_weight, "Invalid font-weight value");
}
char* css_font_size_adjust(CssReaderContext* c, char* p) {
  return css_find_declaration_end(c, p);
}

char* css_font(CssReaderContext* c, char* position) {
  char* p = css_skip_blanks(c, position);
  bool tail = false;
  for (const char* w : kSystemFonts) {
    if (css_starts_with(p, w)) {
      p += std::char_traits<char>::length(w);
      tail = true;
      break;
    }
  }
  if (!tail && css_starts_with(p, "inherit", 7)) {
    // Every reader reads "inherit" for itself; the family reader takes the
    // rest of the declaration.
    const int32_t line = c->line;
    read_style(c, p);
    read_variant(c, p);
    read_weight(c, p);
    read_size(c, p, false);
    read_family(c, p);
    c->line = line;
    p += 7;
    tail = true;
  }
  if (!tail) {
    bool style = false, variant = false, weight = false;
    while (!at_end(p)) {
      bool accepted = false;
      const auto pass = [&](bool* done, char* (*read)(CssReaderContext*, char*)) {
        if (*done) return;
        char* q = try_reader(c, p, read);
        if (q != p) *done = accepted = true;
        p = q;
      };
      pass(&style, read_style);
      pass(&variant, read_variant);
      pass(&weight, read_weight);
      p = css_skip_blanks(c, p);
      if (!accepted) break;
      const int32_t line = c->line;
      const bool size_next = read_size(c, p, true) != p;
      c->line = line;
      if (size_next) break;
    }
    if (!at_end(p)) {
      p = read_size(c, p, false);
      if (!at_end(p)) p = read_family(c, p);
    }
  }
  p = css_skip_blanks(c, p);
  if (at_end(p)) return p;
  return css_read_important(c, css_report_rest(c, p, "Invalid font value"));
}

}  // namespace qor::css
