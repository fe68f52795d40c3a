// Host services of the template compile: TRANSLATE and CELLSTYLE rule lists,
// expressions read from a token track up to a classifier-marked end, format
// specifications, number texts and formatted string values.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/abi/parse.h"
#include "common/invoke.h"
#include "host/expr/expr.h"
#include "host/internal.h"
#include "host/parse/track.h"
#include "host/services.h"
#include "host/template/template_rules.h"

namespace qor::host {
namespace {

void rule_list_release(RuleList* list) {
  for (Rule& r : list->rules) {
    expr_free(r.condition);
    expr_free(r.value);
    if (r.style != nullptr) destroy_object(r.style);
  }
  delete list;
}

}  // namespace
}  // namespace qor::host

namespace qor::hostimpl {

using host::Rule;
using host::RuleList;

// The list takes over the condition, value and style object; it is made on
// the first rule.
Status host_rule_list_add(void** list, void*, ExprNode* condition, ExprNode* value,
                          HostString* element, void* style) {
  if (list == nullptr) return ST_ARG_REJECTED;
  if (*list == nullptr) *list = new RuleList();
  static_cast<RuleList*>(*list)->rules.push_back({condition, value, element, style});
  return ST_OK;
}

Status host_rule_list_free(void** list) {
  if (list == nullptr || *list == nullptr) return ST_OK;
  host::rule_list_release(static_cast<RuleList*>(*list));
  *list = nullptr;
  return ST_OK;
}

// Reads tokens up to the end of an expression and compiles what it read.
// With a classifier, the classifier takes each token from the track and
// marks the one that ends the expression as an end; without one, the
// expression runs to the ";" that ends the statement. A ";" or the end of
// the text ends it either way. The ending token stays the track's current
// token, for the caller to put back. Tokens that touch in the text are
// joined as written, so that operators the running grammar does not know
// (">=", "||") come through whole; others are joined by a blank. An empty
// expression is a syntax error.
Status host_expr_compile_block(void*, void* track, void* classifier, ExprNode** out_expression) {
  if (out_expression == nullptr) return ST_ARG_REJECTED;
  *out_expression = nullptr;
  auto fn = reinterpret_cast<TokenClassifier>(host::callback_function(classifier));
  if ((classifier != nullptr && fn == nullptr) || host::track_of(track) == nullptr) {
    return ST_ARG_REJECTED;
  }
  ParseContext context{};
  context.track = track;
  uint8_t state[32] = {};
  std::string text;
  host::TokenTrack* tt = host::track_of(track);
  Token next{};
  uint32_t end_of_last = 0;
  for (;;) {
    // The classifier marks the ending token in place; the track keeps it
    // as it was read, so that the caller puts back the real token.
    const Token* peeked = host_tokens_peek(track);
    if (peeked != nullptr) host::token_copy(&next, *peeked);
    Token* t = fn != nullptr ? fn(&context, state) : host_tokens_next(track, 0, nullptr, 0);
    if (t == nullptr || t->kind == TK_END || host::token_is_semicolon(*t)) {
      if (t != nullptr && t->subclass == TS_END_MARK && peeked != nullptr && tt->have_current) {
        host::token_copy(&tt->current, next);
      }
      break;
    }
    if (!text.empty() && t->offset != end_of_last) text += ' ';
    text.append(t->raw, static_cast<size_t>(t->raw_length));
    end_of_last = t->offset + static_cast<uint32_t>(t->raw_length);
  }
  if (text.empty()) return ST_EXPR_SYNTAX;
  return host_expr_compile(nullptr, text.data(), static_cast<int32_t>(text.size()), out_expression);
}

// Points the message issued next at the token the track delivered last.
Status host_tokens_message_at(void* track) {
  host::TokenTrack* t = host::track_of(track);
  if (t == nullptr || !t->have_current) return ST_ARG_REJECTED;
  host::message_location_set(t->current.line, t->current.column);
  return ST_OK;
}

// A format as written in a definition: an optional "$", a name, the width
// and, after a point, the decimals ("comma10.2", "8.", "best12", "$5.").
// Width and decimals are -1 where not given.
Status host_format_spec_parse(void*, const char* text, int32_t length, int32_t* out_width,
                              int32_t* out_decimals) {
  if (text == nullptr || length < 0 || out_width == nullptr || out_decimals == nullptr) {
    return ST_ARG_REJECTED;
  }
  *out_width = -1;
  *out_decimals = -1;
  int32_t i = 0;
  if (i < length && text[i] == '$') ++i;
  while (i < length && (std::isalpha(static_cast<unsigned char>(text[i])) || text[i] == '_')) ++i;
  auto digits = [&](int32_t* out) {
    int64_t v = -1;
    while (i < length && std::isdigit(static_cast<unsigned char>(text[i]))) {
      v = (v < 0 ? 0 : v) * 10 + (text[i] - '0');
      if (v > 1000000) v = 1000000;
      ++i;
    }
    *out = static_cast<int32_t>(v);
  };
  digits(out_width);
  if (i < length && text[i] == '.') {
    ++i;
    digits(out_decimals);
  }
  return i == length ? ST_OK : ST_ARG_REJECTED;
}

// The number in a field of `width` characters, right-aligned: whole numbers
// as their digits, others with as many significant digits as fit (at most 15).
Status host_value_to_text(double value, void*, char* field, int32_t width) {
  if (field == nullptr || width < 1) return ST_ARG_REJECTED;
  char text[64];
  if (std::isnan(value)) {
    std::snprintf(text, sizeof text, ".");
  } else {
    int precision = 15;
    do {
      std::snprintf(text, sizeof text, "%.*G", precision, value);
    } while (static_cast<int32_t>(std::strlen(text)) > width && --precision > 0);
  }
  return host::field_right_align(text, static_cast<int32_t>(std::strlen(text)), field, width);
}

// Formats at most `size` characters and interns the result.
Status host_string_vprintf(void* pool, HostString** out, int32_t size, const char* format,
                           va_list args) {
  if (out == nullptr || format == nullptr || size < 0) return ST_ARG_REJECTED;
  std::vector<char> buffer(static_cast<size_t>(size) + 1);
  const int n = std::vsnprintf(buffer.data(), buffer.size(), format, args);
  if (n < 0) return ST_ARG_REJECTED;
  const auto length = static_cast<uint32_t>(n < size ? n : size);
  *out = host_string_intern(pool, buffer.data(), length);
  return *out != nullptr ? ST_OK : ST_NO_MEMORY;
}

}  // namespace qor::hostimpl
