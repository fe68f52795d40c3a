// The readers every property handler shares: value forms, parenthesised
// arguments, url() locations, numbers (thousandths for decimals, saturated
// at 32 bits), units, "!important" and the end of a declaration.
#include <algorithm>
#include <array>
#include <cstring>

#include "common/host.h"
#include "template/css/css_reader.h"

namespace qor::css {
namespace {

struct ValueForm {
  const char* name;
  int32_t length;
  int32_t kind;
};
// The names are tried in this order, and none begins another, so the order does not affect the
// match. A form whose name starts with a new letter also needs that letter in the first-letter
// test of css_read_value_form, or it is never tried.
constexpr ValueForm kValueForms[] = {{"format", 6, VK_FORMAT},
                                     {"symget", 6, VK_SYMGET},
                                     {"resolve", 7, VK_RESOLVE},
                                     {"expression", 10, VK_EXPRESSION},
                                     {"dynamic", 7, VK_DYNAMIC}};

constexpr int64_t kIntMax = 2147483647;

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

// Null comes back for a kind outside the enum's range and for one inside it that has no row in
// CssUnitTable, so a caller can use the result to ask whether a kind is a unit.
const char* css_unit_name(int32_t kind) {
  // The unit table by value kind: every length the setter writes asks.
  static constexpr auto kByKind = [] {
    std::array<const char*, VK_COUNT> names{};
    for (const CssUnitRow& u : CssUnitTable) names[static_cast<size_t>(u.kind)] = u.name;
    return names;
  }();
  return kind >= 0 && kind < VK_COUNT ? kByKind[static_cast<size_t>(kind)] : nullptr;
}

void css_report_span(CssReaderContext* context, const char* message, char* from, char* to) {
  const CssCut cut(to);
  css_report(context, message, from);
}

// The end of the declaration is returned whether or not a message is made. An empty value and one
// starting with a comma are passed over silently.
char* css_report_rest(CssReaderContext* context, char* from, const char* message) {
  char* end = css_find_declaration_end(context, from);
  if (end != from && *from != ',') css_report_span(context, message, from, end);
  return end;
}

bool css_is_stop(const char* position) {
  const char c = *position;
  return c == '\0' || c == ' ' || c == '/' || c == ';' || c == '\n' || c == '\t' || c == '\r';
}

char* css_quoted_end(char* open) {
  const char quote = *open;
  char* p = open + 1;
  while (*p != '\0' && *p != quote) {
    if (*p == '\\' && p[1] != '\0') ++p;
    ++p;
  }
  return p;
}

// Keywords are matched as prefixes, so text may be left after a value already handed over:
// "leftover" for text-align sets left, stops at the "o", and is then reported whole from `start`.
// The position returned is past the leftover word.
char* css_trailing_check(CssReaderContext* context, char* start, char* position,
                         const char* message) {
  if (css_is_stop(position)) return position;
  char* stop = position;
  while (!css_is_stop(stop)) ++stop;
  css_report_span(context, message, start, stop);
  return stop;
}

// Works backwards from `end`: for "red !important" it drops the word, then the "!", then the
// blank, and returns the end of "red". If the word or its "!" is absent, `end` comes back
// unchanged, trailing blanks included.
char* css_text_end_before_important(const char* start, char* end) {
  char* e = end;
  while (e > start && css_is_blank(e - 1)) --e;
  if (e - start < 9 || !css_starts_with(e - 9, "important", 9)) return end;
  e -= 9;
  while (e > start && css_is_blank(e - 1)) --e;
  if (e == start || e[-1] != '!') return end;
  --e;
  while (e > start && css_is_blank(e - 1)) --e;
  return e;
}

// Text longer than the buffer is cut: with a size of 8, "Helvetica" is stored as "Helveti". The
// size must be at least 1 to leave room for the terminator. The return value is the declaration's
// end even after a cut, so parsing goes on at the right place.
char* css_read_free_text(CssReaderContext* context, char* start, char* buffer, int32_t size,
                         int32_t* out_length) {
  char* end = css_find_declaration_end(context, start);
  const char* text_end = css_text_end_before_important(start, end);
  const auto length = std::min<ptrdiff_t>(text_end - start, size - 1);
  std::memcpy(buffer, start, static_cast<size_t>(length));
  buffer[length] = '\0';
  *out_length = static_cast<int32_t>(length);
  return end;
}

// Null means that neither url nor fileref stands here and the caller may try another reading. Any
// other result is the position after the reference, even when no location was found and no
// attribute was set. The flag matters to the url form only; fileref reads "!important" in either
// case.
char* css_read_image_reference(CssReaderContext* context, char* position, int32_t attribute,
                               bool important_after_url) {
  CssValue v{};
  v.kind = VK_INTEGER;
  if (css_starts_with(position, "url", 3)) {
    CssResolved resolved(context);
    char* p = css_read_url(context, position + 3, &resolved.text);
    if (important_after_url) p = css_read_important(context, p);
    if (resolved.text != nullptr) {
      v.text = resolved.text;
      css_hand_over(context, &v, attribute);
    }
    return p;
  }
  if (!css_starts_with(position, "fileref", 7)) return nullptr;
  char* name = nullptr;
  int32_t length = 0;
  char* p = css_read_important(context, css_read_argument(context, position + 7, &name, &length));
  if (name != nullptr) {
    // The name lies inside the declaration text with no terminator of its own, so the cut must
    // stay in scope until the value has been handed over.
    const CssCut cut(name + length);
    v.kind = VK_FILEREF;
    v.text = name;
    css_hand_over(context, &v, attribute);
  }
  return p;
}

// With `apply` other than 1 the value is dropped here, while the readers still move through the
// text as usual.
void css_hand_over(CssReaderContext* context, CssValue* value, int32_t attribute) {
  if (context->apply != 1) return;
  value->attribute = attribute;
  css_set_style_attribute(context, value);
}

char* css_read_value_form(CssReaderContext* context, char* position, int32_t attribute) {
  // Without a value form nothing is consumed: the line breaks of the blanks
  // looked at are counted by the handler's own reading.
  const int32_t line = context->line;
  char* p = css_skip_blanks(context, position);
  // Every handler asks first: most values begin with no form's letter.
  const char first = static_cast<char>(*p | 0x20);
  const ValueForm* form = nullptr;
  // Setting bit 0x20 has turned a capital letter into its small one, so "F" and "f" both pass this
  // test.
  if (first == 'f' || first == 's' || first == 'r' || first == 'e' || first == 'd') {
    for (const ValueForm& f : kValueForms) {
      if (css_starts_with(p, f.name, f.length)) {
        form = &f;
        break;
      }
    }
  }
  if (form == nullptr) {
    context->line = line;
    return nullptr;
  }
  char* argument = nullptr;
  int32_t length = 0;
  char* after = css_read_argument(context, p + form->length, &argument, &length);
  char* end = css_read_important(context, after);
  // The argument stays null when no "(" followed the name. Nothing is set then, but the position
  // returned is not null, so the handler still takes the value as read.
  if (argument != nullptr) {
    CssValue value{};
    value.attribute = attribute;
    value.kind = form->kind;
    value.text = argument;
    const CssCut cut(argument + length);
    if (context->apply == 1) css_set_style_attribute(context, &value);
  }
  return end;
}

// The argument is returned as a start and a length inside the text, unterminated. Without a "("
// both outputs are left untouched, so callers set them to null and 0 first, and one character is
// passed unless the text has ended.
char* css_read_argument(CssReaderContext* context, char* position, char** out_argument,
                        int32_t* out_length) {
  char* p = css_skip_blanks(context, position);
  if (*p != '(') return *p == '\0' ? p : p + 1;
  p = css_skip_blanks(context, p + 1);
  if (*p == '"' || *p == '\'') {
    const char q = *p++;
    char* start = p;
    while (*p != '\0' && *p != q) {
      if (*p == '\\' && p[1] != '\0') ++p;
      ++p;
    }
    *out_argument = start;
    *out_length = static_cast<int32_t>(p - start);
    if (*p == q) ++p;
    p = css_skip_blanks(context, p);
    if (*p != '\0') ++p;  // taken to be the ')'
    return p;
  }
  // Only leading blanks are dropped from an unquoted argument: "( a.gif )" gives "a.gif " with a
  // length of 6.
  char* start = p;
  while (*p != '\0' && *p != ')') ++p;
  *out_argument = start;
  *out_length = static_cast<int32_t>(p - start);
  return *p == ')' ? p + 1 : p;
}

char* css_read_url(CssReaderContext* context, char* position, char** out_resolved) {
  char* argument = nullptr;
  int32_t length = 0;
  char* after = css_read_argument(context, position, &argument, &length);
  if (argument != nullptr) {
    const CssCut cut(argument + length);
    host_url_resolve(context->sheet_location, -1, argument, -1, out_resolved, context->allocator);
  }
  return after;
}

// A whole number is stored as it is, a decimal in thousandths with `is_decimal` set: "-1.25" gives
// 1 * 1000 + 250, stored as -1250. Without any digit the kind is VK_NONE and the number 0, though
// a sign or point may already have been passed.
char* css_read_number(CssReaderContext* context, char* position, CssValue* value) {
  value->kind = VK_INTEGER;
  value->is_decimal = 0;
  char* p = css_skip_blanks(context, position);
  bool negative = false;
  if (*p == '-') {
    negative = true;
    p = css_skip_blanks(context, p + 1);
  }
  if (*p == '+') p = css_skip_blanks(context, p + 1);
  int64_t integer = 0;
  bool digits = false;
  while (is_digit(*p)) {
    digits = true;
    integer = integer * 10 + (*p++ - '0');
    // Holding the value one above the limit keeps the next multiplication by ten, and the later
    // one by 1000, well within 64 bits however many digits follow.
    if (integer > kIntMax) integer = kIntMax + 1;  // saturates below
  }
  if (*p == '.') {
    ++p;
    int64_t fraction = 0;
    int32_t scale = 100;
    bool fraction_digits = false;
    while (is_digit(*p)) {
      // The scale runs 100, 10, 1, 0, so digits after the third are read but not counted: "0.1239"
      // gives 123, cut rather than rounded.
      if (scale > 0) fraction += (*p - '0') * scale;
      scale /= 10;
      fraction_digits = true;
      ++p;
    }
    if (!digits && !fraction_digits) {
      value->kind = VK_NONE;
      value->number = 0;
      return p;
    }
    value->is_decimal = 1;
    int64_t thousandths = integer * 1000 + fraction;
    if (thousandths > kIntMax) thousandths = kIntMax;
    value->number = static_cast<int32_t>(negative ? -thousandths : thousandths);
    return p;
  }
  if (!digits) {
    value->kind = VK_NONE;
    value->number = 0;
    return p;
  }
  if (integer > kIntMax) integer = kIntMax;
  value->number = static_cast<int32_t>(negative ? -integer : integer);
  return p;
}

// The kind is overwritten in both outcomes, VK_NUMBER standing for no unit, so a VK_NONE from
// css_read_number has to be tested before this call. The first matching row wins, so a unit that
// begins another must come after it in the table.
char* css_read_unit(CssReaderContext* context, char* position, CssValue* value) {
  char* p = css_skip_blanks(context, position);
  for (const CssUnitRow& u : CssUnitTable) {
    if (css_starts_with(p, u.name, u.length)) {
      value->kind = u.kind;
      return p + u.length;
    }
  }
  value->kind = VK_NUMBER;
  return p;
}

char* css_skip_word(char* position) {
  while (css_is_alnum(*position) || *position == '#' || *position == '%' || *position == '-') {
    ++position;
  }
  return position;
}

// The mark is consumed but not recorded anywhere. After a "!" with another word behind it, the
// position stays at that word, where css_trailing_check can report it.
char* css_read_important(CssReaderContext* context, char* position) {
  char* p = css_skip_blanks(context, position);
  if (*p != '!') return p;
  p = css_skip_blanks(context, p + 1);
  if (css_starts_with(p, "important", 9)) p += 9;
  return p;
}

// Stops at the ";" or "}" itself, not after it. One inside double quotes does not count, so "a;b"
// in such quotes stays in one declaration.
char* css_find_declaration_end(CssReaderContext*, char* position) {
  char* p = position;
  while (*p != '\0' && *p != ';' && *p != '}') {
    if (*p == '"' && (p == position || p[-1] != '\\')) {
      ++p;
      while (*p != '\0' && !(*p == '"' && p[-1] != '\\')) ++p;
      // An unclosed quote runs to the terminator; returning here keeps the step below from moving
      // past it.
      if (*p == '\0') return p;
    }
    ++p;
  }
  return p;
}

}  // namespace qor::css
