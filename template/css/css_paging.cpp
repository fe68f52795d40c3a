// Paging, positioning and generated content: border-collapse, orphans,
// widows and content are stored; the page breaks are read and dropped;
// position, the offsets and z-index are only checked.
#include <initializer_list>

#include "template/css/css_reader.h"

namespace qor::css {
namespace {

constexpr const char* kPositions[] = {"static", "relative", "absolute", "fixed", "inherit"};
constexpr int32_t kZIndex = 4;
constexpr const char* kOffsetMessages[5] = {"top value", "right value", "bottom value",
                                            "left value", "z-index value"};

bool starts_any(const char* p, std::initializer_list<const char*> words) {
  for (const char* w : words) {
    if (css_starts_with(p, w)) return true;
  }
  return false;
}

// A number with its unit (or none): the kind after it, VK_NONE when no
// number was there; the word passed over then.
char* read_number_and_unit(CssReaderContext* c, char* start, CssValue* v) {
  char* p = css_read_number(c, start, v);
  return v->kind != VK_NONE ? css_read_unit(c, p, v) : css_skip_word(p);
}

}  // namespace

char* css_border_collapse(CssReaderContext* c, char* position) {
  if (char* after = css_read_value_form(c, position, SA_BORDER_COLLAPSE)) return after;
  char* start = css_skip_blanks(c, position);
  CssValue v{};
  if (css_starts_with(start, "collapse", 8)) {
    v.kind = VK_INTEGER;
    v.number = 1;
  } else if (css_starts_with(start, "separate", 8)) {
    v.kind = VK_INTEGER;
    v.number = 2;
  } else if (css_starts_with(start, "inherit", 7)) {
    v.kind = VK_INHERIT;
  }
  char* p = css_read_important(c, css_skip_word(start));
  if (v.kind != VK_NONE) css_hand_over(c, &v, SA_BORDER_COLLAPSE);
  return p;
}

char* css_page_break(CssReaderContext* c, char* position, int32_t attribute) {
  if (char* after = css_read_value_form(c, position, attribute)) return after;
  return css_read_important(c, css_skip_word(css_skip_blanks(c, position)));
}

char* css_position(CssReaderContext* c, char* position) {
  char* start = css_skip_blanks(c, position);
  char* p = start;
  bool known = false;
  for (const char* w : kPositions) known = known || css_starts_with(start, w);
  if (known) {
    p = css_skip_word(start);
  } else {
    p = css_report_rest(c, start, "Invalid Position value");
  }
  return css_read_important(c, p);
}

char* css_offset(CssReaderContext* c, char* position, int32_t which) {
  char* start = css_skip_blanks(c, position);
  char* p = start;
  if (starts_any(start, {"auto", "inherit"})) {
    p = css_skip_word(start);
  } else {
    CssValue v{};
    p = read_number_and_unit(c, start, &v);
    // An offset needs the unit of a length (a bare zero and a word are let
    // be); z-index takes a number and nothing else.
    const bool bad = which == kZIndex ? v.kind != VK_NUMBER : v.number != 0 && v.kind == VK_NUMBER;
    if (bad) p = css_report_rest(c, start, kOffsetMessages[which]);
  }
  return css_read_important(c, p);
}

char* css_line_count(CssReaderContext* c, char* position, int32_t attribute) {
  if (char* after = css_read_value_form(c, position, attribute)) return after;
  CssValue v{};
  char* p = css_read_important(c, css_read_number(c, css_skip_blanks(c, position), &v));
  // Stored also without a number: 0.
  v.kind = VK_COUNT;
  css_hand_over(c, &v, attribute);
  return p;
}

char* css_content(CssReaderContext* c, char* position) {
  if (char* after = css_read_value_form(c, position, SA_PRE_TEXT)) return after;
  char* p = css_skip_blanks(c, position);
  while (*p != ';' && *p != '\0') {
    CssValue v{};
    v.kind = VK_INTEGER;
    if (char* after = css_read_image_reference(c, p, SA_PRE_IMAGE, false)) {
      p = after;
    } else if (*p == '"' || *p == '\'') {
      char* end = css_quoted_end(p);
      {
        const CssCut cut(end);
        v.text = p + 1;
        css_hand_over(c, &v, SA_CONTENT);
      }
      p = *end != '\0' ? end + 1 : end;
    } else {
      // "normal", "none", counters and anything else end the list; so does
      // a '}', where no item can begin.
      p = css_find_declaration_end(c, p);
      break;
    }
    p = css_skip_blanks(c, p);
  }
  return css_read_important(c, p);
}

}  // namespace qor::css
