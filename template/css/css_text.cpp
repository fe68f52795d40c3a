// Text properties: alignment, justification, decoration, white space and
// vertical alignment (stored as keywords), the indent (a length), the
// properties only checked (text-anchor, direction, unicode-bidi,
// line-height) and the ones passed over.
#include <iterator>

#include "template/css/css_reader.h"

namespace qor::css {
namespace {

struct TextKeyword {
  const char* word;
  int32_t length;
  int32_t code;
};

// A keyword property: its attribute (0 for the ones checked only), its
// keywords in the order they are tried and its message.
struct KeywordProperty {
  int32_t attribute;
  const TextKeyword* keywords;
  int32_t count;
  const char* message;
};

template <size_t N>
constexpr KeywordProperty property(int32_t attribute, const TextKeyword (&keywords)[N],
                                   const char* message) {
  return {attribute, keywords, static_cast<int32_t>(N), message};
}

constexpr TextKeyword kTextAlign[] = {
    {"left", 4, 1}, {"right", 5, 2}, {"center", 6, 3}, {"justify", 7, 4}};
constexpr TextKeyword kTextJustify[] = {
    {"auto", 4, 1}, {"inter-word", 10, 1}, {"inter-character", 15, 2}};
constexpr TextKeyword kTextAnchor[] = {{"start", 5, 0}, {"middle", 6, 0}, {"end", 3, 0}};
constexpr TextKeyword kDirection[] = {{"ltr", 3, 0}, {"rtl", 3, 0}};
constexpr TextKeyword kUnicodeBidi[] = {
    {"normal", 6, 0}, {"embed", 5, 0}, {"bidi-override", 13, 0}};
// "blink" is accepted with a code the setter stores nothing for.
constexpr TextKeyword kTextDecoration[] = {{"none", 4, 1},
                                           {"underline", 9, 2},
                                           {"overline", 8, 3},
                                           {"line-through", 12, 4},
                                           {"blink", 5, 0}};
// "pre" after the two words it begins.
constexpr TextKeyword kWhiteSpace[] = {
    {"normal", 6, 0}, {"nowrap", 6, 2}, {"pre-wrap", 8, 3}, {"pre-line", 8, 4}, {"pre", 3, 1}};
constexpr TextKeyword kVerticalAlign[] = {
    {"baseline", 8, 1}, {"sub", 3, 2},    {"super", 5, 3},  {"top", 3, 4},
    {"text-top", 8, 5}, {"middle", 6, 6}, {"bottom", 6, 7}, {"text-bottom", 11, 8}};

// The keyword properties by their CssTextKeyword number.
constexpr KeywordProperty kKeywordProperties[] = {
    property(SA_TEXT_ALIGN, kTextAlign, "Invalid text-align value"),
    property(SA_TEXT_JUSTIFY, kTextJustify, "Invalid text-justify value"),
    property(0, kTextAnchor, "Invalid text-anchor value"),
    property(0, kDirection, "Invalid direction value"),
    property(0, kUnicodeBidi, "Invalid unicode-bidi value"),
    property(SA_TEXT_DECORATION, kTextDecoration, "Invalid text-decoration value"),
    property(SA_WHITE_SPACE, kWhiteSpace, "Invalid white-space value"),
    property(SA_VERTICAL_ALIGN, kVerticalAlign, "Invalid vertical-align value"),
};
static_assert(std::size(kKeywordProperties) == CTK_COUNT);

// One keyword of the property, then "inherit"; false when none matched.
bool read_keyword(const KeywordProperty& k, char** position, CssValue* v) {
  for (int32_t i = 0; i < k.count; ++i) {
    if (css_starts_with(*position, k.keywords[i].word, k.keywords[i].length)) {
      v->number = k.keywords[i].code;
      *position += k.keywords[i].length;
      return true;
    }
  }
  if (!css_starts_with(*position, "inherit", 7)) return false;
  v->kind = VK_INHERIT;
  *position += 7;
  return true;
}

}  // namespace

char* css_text_keyword(CssReaderContext* c, char* position, int32_t which) {
  const KeywordProperty& k = kKeywordProperties[which];
  const bool numbers = which == CTK_VERTICAL_ALIGN;
  if (char* after = css_read_value_form(c, position, k.attribute)) return after;
  CssValue v{};
  v.kind = VK_INTEGER;
  char* start = css_skip_blanks(c, position);
  char* p = start;
  if (!read_keyword(k, &p, &v)) {
    if (!numbers) return css_read_important(c, css_report_rest(c, start, k.message));
    // vertical-align takes a number with or without a unit, and keeps none.
    CssValue n{};
    p = css_read_number(c, start, &n);
    if (n.kind == VK_NONE) {
      p = css_skip_word(p);
      css_report_span(c, k.message, start, p);
      return css_read_important(c, p);
    }
    p = css_read_unit(c, css_skip_blanks(c, p), &n);
    return css_trailing_check(c, position, css_read_important(c, p), k.message);
  }
  p = css_read_important(c, p);
  if (k.attribute > 0) css_hand_over(c, &v, k.attribute);
  return css_trailing_check(c, position, p, k.message);
}

char* css_unit_length(CssReaderContext* c, char* position, int32_t attribute, const char* message,
                      bool inherit) {
  if (char* after = css_read_value_form(c, position, attribute)) return after;
  char* start = css_skip_blanks(c, position);
  if (inherit && css_starts_with(start, "inherit", 7)) return css_read_important(c, start + 7);
  CssValue v{};
  char* p = css_read_number(c, start, &v);
  if (v.kind == VK_NONE) {
    p = css_skip_word(p);
  } else {
    p = css_read_unit(c, p, &v);
  }
  if (v.kind == VK_NONE || v.kind == VK_NUMBER) {
    css_report_span(c, message, start, p);
    return css_read_important(c, p);
  }
  if (v.number == 0) v.kind = VK_PX;
  p = css_read_important(c, p);
  css_hand_over(c, &v, attribute);
  return p;
}

char* css_text_indent(CssReaderContext* c, char* p) {
  return css_unit_length(c, p, SA_TEXT_INDENT, "Invalid text-indent value", false);
}

char* css_line_height(CssReaderContext* c, char* position) {
  // A value form is read and dropped: line-height has no attribute.
  if (char* after = css_read_value_form(c, position, 0)) return after;
  char* p = position;
  bool read = true;
  if (css_starts_with(p, "normal", 6)) {
    p += 6;
  } else if (css_starts_with(p, "inherit", 7)) {
    p += 7;
  } else {
    CssValue v{};
    p = css_read_number(c, p, &v);
    if (v.kind == VK_NONE) {
      p = css_skip_word(p);
      read = false;
    } else {
      p = css_read_unit(c, css_skip_blanks(c, p), &v);
    }
  }
  p = css_read_important(c, p);
  if (!read) css_report_span(c, "Invalid line-height value", position, p);
  return p;
}

char* css_pass_over(CssReaderContext* c, char* position) {
  return css_skip_blanks(c, css_find_declaration_end(c, position));
}

}  // namespace qor::css
