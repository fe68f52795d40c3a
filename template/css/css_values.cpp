// The readers every property handler shares: value forms, parenthesised
// arguments, url() locations, numbers (thousandths for decimals, saturated
// at 32 bits), units, "!important" and the end of a declaration.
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

const char* css_unit_name(int32_t kind) {
  for (const CssUnitRow& u : CssUnitTable) {
    if (u.kind == kind) return u.name;
  }
  return nullptr;
}

void css_report_span(CssReaderContext* context, const char* message, char* from, char* to) {
  const CssCut cut(to);
  css_report(context, message, from);
}

void css_hand_over(CssReaderContext* context, CssValue* value, int32_t attribute) {
  if (context->apply != 1) return;
  value->attribute = attribute;
  css_set_style_attribute(context, value);
}

char* css_read_value_form(CssReaderContext* context, char* position, int32_t attribute) {
  char* p = css_skip_blanks(context, position);
  // Most values begin with no form's first letter.
  const uint8_t* upper = g_host->upper_table;
  const uint8_t first = upper[static_cast<uint8_t>(*p)];
  bool may = false;
  for (const ValueForm& f : kValueForms)
    may = may || first == upper[static_cast<uint8_t>(f.name[0])];
  if (!may) return nullptr;
  const ValueForm* form = nullptr;
  for (const ValueForm& f : kValueForms) {
    if (css_starts_with(p, f.name, f.length)) {
      form = &f;
      break;
    }
  }
  if (form == nullptr) return nullptr;
  char* argument = nullptr;
  int32_t length = 0;
  char* after = css_read_argument(context, p + form->length, &argument, &length);
  char* end = css_read_important(context, after);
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
    if (integer > kIntMax) integer = kIntMax + 1;  // saturates below
  }
  if (*p == '.') {
    ++p;
    int64_t fraction = 0;
    int32_t scale = 100;
    bool fraction_digits = false;
    while (is_digit(*p)) {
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

char* css_read_important(CssReaderContext* context, char* position) {
  char* p = css_skip_blanks(context, position);
  if (*p != '!') return p;
  p = css_skip_blanks(context, p + 1);
  if (css_starts_with(p, "important", 9)) p += 9;
  return p;
}

char* css_find_declaration_end(CssReaderContext*, char* position) {
  char* p = position;
  while (*p != '\0' && *p != ';' && *p != '}') {
    if (*p == '"' && (p == position || p[-1] != '\\')) {
      ++p;
      while (*p != '\0' && !(*p == '"' && p[-1] != '\\')) ++p;
      if (*p == '\0') return p;
    }
    ++p;
  }
  return p;
}

}  // namespace qor::css
