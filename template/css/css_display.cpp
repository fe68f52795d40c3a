// Display, float, clear, cursor, overflow and the list properties. Float,
// clear and list-style-position are read and checked under attribute
// numbers the setter keeps nothing for.
#include <algorithm>

#include "template/css/css_reader.h"

namespace qor::css {
namespace {

// Turns the text of a keyword property into a CssValue and hands it to the setter under an
// attribute number. The exported functions mostly pick a table or reader and pass it to a shared
// routine, which tries css_read_value_form first and reads keywords only when that returns null.
// Readers move the caller's position past a matched word and leave it alone otherwise. The
// "list-style" shorthand runs the image reader and the position and type readers in a loop, so the
// latter two go through list_part, which leaves the text after each word for the next round.
struct Keyword {
  const char* word;
  int32_t length;
  int32_t code;  // kInherit: the keyword "inherit"
};
// Negative so that it cannot collide with a table code; those start at 0. read_keyword turns it
// into a value kind and never stores it as a number.
constexpr int32_t kInherit = -1;

// DisplayCode: a longer keyword before a shorter one it begins with.
constexpr Keyword kDisplay[] = {{"none", 4, 2},
                                {"block", 5, 4},
                                {"inline-block", 12, 5},
                                {"inline-table", 12, 10},
                                {"inline", 6, 3},
                                {"list-item", 9, 6},
                                {"run-in", 6, 7},
                                {"inherit", 7, kInherit},
                                {"table-row-group", 15, 11},
                                {"table-column-group", 18, 15},
                                {"table-header-group", 18, 12},
                                {"table-footer-group", 18, 13},
                                {"table-row", 9, 14},
                                {"table-column", 12, 16},
                                {"table-cell", 10, 18},
                                {"table-caption", 13, 17},
                                {"table", 5, 9}};
// No "inherit" entry here or in kClear: css_float and css_clear test for that word themselves.
constexpr Keyword kFloat[] = {{"none", 4, 1}, {"left", 4, 2}, {"right", 5, 3}};
constexpr Keyword kClear[] = {{"none", 4, 1}, {"left", 4, 2}, {"right", 5, 3}, {"both", 4, 4}};
constexpr Keyword kListPosition[] = {{"inside", 6, 1}, {"outside", 7, 2}, {"inherit", 7, kInherit}};
// CursorCode.
constexpr Keyword kCursor[] = {
    {"auto", 4, 1},      {"crosshair", 9, 2},     {"default", 7, 3},    {"pointer", 7, 4},
    {"move", 4, 5},      {"e-resize", 8, 6},      {"ne-resize", 9, 7},  {"nw-resize", 9, 8},
    {"n-resize", 8, 9},  {"se-resize", 9, 10},    {"sw-resize", 9, 11}, {"s-resize", 8, 12},
    {"w-resize", 8, 13}, {"text", 4, 14},         {"wait", 4, 15},      {"progress", 8, 16},
    {"help", 4, 17},     {"inherit", 7, kInherit}};
// OverflowCode; 0 is never handed over.
constexpr Keyword kOverflow[] = {
    {"auto", 4, 0},        {"visible", 7, 1},     {"hidden", 6, 2},        {"scroll", 6, 3},
    {"no-content", 10, 4}, {"no-display", 10, 5}, {"inherit", 7, kInherit}};

// The first entry that matches wins, so table order decides between words that share a beginning:
// "inline-block" gives 5 only because it stands before "inline", which would give 3 and leave
// "-block" unread. "inherit" changes only the kind, so v->number keeps what the caller put there.
// Without a match both *position and *v stay untouched.
template <size_t N>
bool read_keyword(const Keyword (&keywords)[N], char** position, CssValue* v) {
  for (const Keyword& k : keywords) {
    if (!css_starts_with(*position, k.word, k.length)) continue;
    if (k.code == kInherit) {
      v->kind = VK_INHERIT;
    } else {
      v->number = k.code;
    }
    *position += k.length;
    return true;
  }
  return false;
}

// The longest name of CssListStyleTypeTable at the position, or "inherit".
bool read_list_type(char** position, CssValue* v) {
  // Starts at -1 because index 0 is a valid result.
  int32_t best = -1;
  size_t best_length = 0;
  // Setting bit 0x20 lower-cases an ASCII letter, so 'D' (0x44) becomes 'd' (0x64) and a capital
  // first letter still gets past the quick test below.
  const char first = static_cast<char>(**position | 0x20);
  for (int32_t i = 0; i < 102; ++i) {
    const char* name = CssListStyleTypeTable[i];
    if (name[0] != first) continue;  // the names are lower case
    const size_t n = std::char_traits<char>::length(name);
    // Only a strictly longer name replaces the best one, so a name that begins another one cannot
    // win over it, whatever their order in the table.
    if (n > best_length && css_starts_with(*position, name, static_cast<int32_t>(n))) {
      best = i;
      best_length = n;
    }
  }
  if (best >= 0) {
    // The code handed over is the table index itself, so reordering CssListStyleTypeTable changes
    // the value of every name that moves.
    v->number = best;
    *position += best_length;
    return true;
  }
  if (!css_starts_with(*position, "inherit", 7)) return false;
  v->kind = VK_INHERIT;
  *position += 7;
  return true;
}

// A keyword property as "display" reads it: value form, keyword, then
// "!important", the hand-over and the trailing check. `bad_value` ends a
// value without a keyword with the bad-value ending; without it the value
// is handed over with code 0.
template <typename Read>
char* keyword_property(CssReaderContext* c, char* position, int32_t attribute, Read read,
                       bool bad_value, const char* message) {
  if (char* after = css_read_value_form(c, position, attribute)) return after;
  CssValue v{};
  v.kind = VK_INTEGER;
  char* start = css_skip_blanks(c, position);
  char* p = start;
  // read must stay on the left of the &&: it has to run even when bad_value is false, as it does
  // for "display". In that case an unknown word leaves p at start and v.number at 0, and the steps
  // below go on from there.
  if (!read(&p, &v) && bad_value) return css_report_rest(c, start, message);
  p = css_read_important(c, p);
  css_hand_over(c, &v, attribute);
  return css_trailing_check(c, position, p, message);
}

// overflow, overflow-x, overflow-y: code 0 ("auto", "inherit") sets
// nothing; "overflow" sets both attributes.
char* overflow(CssReaderContext* c, char* position, int32_t first, int32_t second,
               const char* message) {
  // For "overflow" the same value form is read twice, once per attribute. The line counter is put
  // back before the second pass and then set to the count of the first, so line breaks inside the
  // form are counted once.
  const int32_t line = c->line;
  if (char* after = css_read_value_form(c, position, first)) {
    if (second == 0) return after;
    const int32_t counted = c->line;
    c->line = line;
    after = css_read_value_form(c, position, second);
    c->line = counted;
    return after;
  }
  CssValue v{};
  v.kind = VK_INTEGER;
  char* start = css_skip_blanks(c, position);
  char* p = start;
  if (!read_keyword(kOverflow, &p, &v)) return css_report_rest(c, start, message);
  p = css_read_important(c, p);
  // "hidden" gives 2, which goes to first and, for "overflow", to second as well. "inherit" sets
  // only the kind and leaves the number at 0, so this one test covers it together with "auto";
  // both are still read past and checked for trailing text.
  if (v.number != 0) {
    css_hand_over(c, &v, first);
    if (second != 0) css_hand_over(c, &v, second);
  }
  return css_trailing_check(c, position, p, message);
}

// list-style-position and list-style-type as parts of "list-style": no
// trailing check.
template <typename Read>
char* list_part(CssReaderContext* c, char* position, int32_t attribute, Read read) {
  if (char* after = css_read_value_form(c, position, attribute)) return after;
  CssValue v{};
  v.kind = VK_INTEGER;
  char* p = position;
  // The result is not looked at, because css_list_style comes here only after seeing a matching
  // word at this position. It has also skipped the blanks, which this function does not do.
  read(&p, &v);
  p = css_read_important(c, p);
  css_hand_over(c, &v, attribute);
  return p;
}

// Named because both css_list_style_position and the shorthand pass it on as their reader.
const auto kReadListPosition = [](char** p, CssValue* v) {
  return read_keyword(kListPosition, p, v);
};

}  // namespace

char* css_display(CssReaderContext* c, char* p) {
  // With bad_value false, an unknown word does not stop the hand-over: code 0 goes out as a
  // VK_INTEGER.
  return keyword_property(
      c, p, SA_DISPLAY, [](char** at, CssValue* v) { return read_keyword(kDisplay, at, v); }, false,
      "Invalid display value");
}

char* css_float(CssReaderContext* c, char* position) {
  static constexpr const char* kMessage = "Invalid float value";
  if (char* after = css_read_value_form(c, position, SA_FLOAT)) return after;
  CssValue v{};
  v.kind = VK_NUMBER;
  // Words are compared right at position; unlike keyword_property, no blanks are skipped first.
  char* p = position;
  bool read = false;
  if (css_starts_with(p, "inherit", 7)) {
    v.kind = VK_INHERIT;
    p += 7;
    read = true;
  }
  // The table read comes first so that it runs in either case. After a plain "inherit" it finds
  // nothing, and the || keeps the earlier success.
  read = read_keyword(kFloat, &p, &v) || read;
  if (!read) return css_report_rest(c, position, kMessage);
  p = css_read_important(c, p);
  css_hand_over(c, &v, SA_FLOAT);
  return css_trailing_check(c, position, p, kMessage);
}

char* css_clear(CssReaderContext* c, char* position) {
  if (char* after = css_read_value_form(c, position, SA_CLEAR)) return after;
  CssValue v{};
  v.kind = VK_NUMBER;
  // p is not moved past "inherit", so the table is tried on the same word and fails; the flag then
  // keeps that from being reported as a bad value. The position read_keyword leaves in p is not
  // used, since the end is searched from the start of the value.
  const bool inherit = css_starts_with(position, "inherit", 7);
  if (inherit) v.kind = VK_INHERIT;
  char* p = position;
  if (!read_keyword(kClear, &p, &v) && !inherit) {
    return css_report_rest(c, position, "Invalid clear value");
  }
  // What follows the keyword is passed over without a message.
  p = css_find_declaration_end(c, position);
  css_hand_over(c, &v, SA_CLEAR);
  return p;
}

char* css_list_style_type(CssReaderContext* c, char* p) {
  return keyword_property(c, p, SA_LIST_STYLE_TYPE, read_list_type, true,
                          "Invalid list-style-type value");
}

char* css_list_style_position(CssReaderContext* c, char* p) {
  return keyword_property(c, p, SA_LIST_STYLE_POSITION, kReadListPosition, true,
                          "Invalid list-style-position value");
}

char* css_cursor(CssReaderContext* c, char* p) {
  return keyword_property(
      c, p, SA_CURSOR, [](char** at, CssValue* v) { return read_keyword(kCursor, at, v); }, true,
      "Invalid cursor value");
}

char* css_overflow(CssReaderContext* c, char* p) {
  return overflow(c, p, SA_OVERFLOW_X, SA_OVERFLOW_Y, "Invalid overflow value");
}
char* css_overflow_x(CssReaderContext* c, char* p) {
  return overflow(c, p, SA_OVERFLOW_X, 0, "Invalid overflow-x value");
}
char* css_overflow_y(CssReaderContext* c, char* p) {
  return overflow(c, p, SA_OVERFLOW_Y, 0, "Invalid overflow-y value");
}

char* css_list_style_image(CssReaderContext* c, char* position) {
  static constexpr const char* kMessage = "Invalid list-style-image value";
  char* p = css_skip_blanks(c, position);
  CssValue v{};
  v.kind = VK_INTEGER;
  // "none" is read past together with "!important", but nothing is handed over for it.
  if (css_starts_with(p, "none", 4)) return css_read_important(c, p + 4);
  if (char* after = css_read_image_reference(c, p, SA_LIST_STYLE_IMAGE, true)) return after;
  if (css_starts_with(p, "inherit", 7)) {
    p = css_read_important(c, p + 7);
    v.kind = VK_INHERIT;
    css_hand_over(c, &v, SA_LIST_STYLE_IMAGE);
    return css_trailing_check(c, position, p, kMessage);
  }
  return css_report_rest(c, p, kMessage);
}

char* css_list_style_marker(CssReaderContext* c, char* position) {
  // The marker is always handed over, an empty one as an empty text.
  return css_text_value(c, position, SA_LIST_STYLE_MARKER, true);
}

// Reads the parts in any order, one per round, each handed over as soon as it is read. For "inside
// url(a.gif)" the first round hands over position code 1 and the second goes to the image reader.
// A ';', a ',' or the end of the text stops the loop.
char* css_list_style(CssReaderContext* c, char* position) {
  char* p = css_skip_blanks(c, position);
  if (*p == ';') return p;
  while (*p != '\0' && *p != ',') {
    char* start = p;
    const int32_t line = c->line;
    CssValue probe{};
    char* probe_at = p;
    // The image reader is entered only for these two words, so its own "none" and "inherit" cases
    // are not reached from the shorthand.
    if (css_starts_with(p, "url", 3) || css_starts_with(p, "fileref", 7)) {
      p = css_list_style_image(c, p);
    } else if (css_starts_with(p, "inside", 6) || css_starts_with(p, "outside", 7)) {
      // Tested before the list types, so these two words are taken as a position.
      p = list_part(c, p, SA_LIST_STYLE_POSITION, kReadListPosition);
    } else if (read_list_type(&probe_at, &probe) && probe.kind != VK_INHERIT) {
      p = list_part(c, p, SA_LIST_STYLE_TYPE, read_list_type);
    } else {
      // "inherit", value forms and words of no part end the value quietly.
      c->line = line;
      p = css_find_declaration_end(c, p);
    }
    p = css_skip_blanks(c, p);
    // A round that moved nothing has to end the loop, or the same text would be tried forever.
    if (*p == ';' || p == start) return p;
  }
  return p;
}

}  // namespace qor::css
