/*
 * Builds the quoted form of a text in a separate string and then copies it over the caller's
 * buffer, so the input is still whole while it is read. No terminator is written; the returned
 * length is the only end mark.
 */
#include "template/compile/template_quote.h"

#include <cstring>
#include <string>

namespace qor::tmpl {

namespace {

bool needs_nrstr(const char* text, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    if (text[i] == '&' || text[i] == '%') return true;
  }
  return false;
}

// Mode 1: double quotes doubled; with "&" or "%" in the text the quoted text
// goes inside %nrstr( ), and "%", "(" and ")" are escaped with "%".
std::string quote_double(const char* text, int32_t n) {
  const bool nrstr = needs_nrstr(text, n);
  std::string out = nrstr ? "%nrstr(\"" : "\"";
  for (int32_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (c == '"') out += '"';
    // A character grows to two at most, and the %nrstr frame adds ten, which is exactly
    // template_quote_room. For example a%b becomes %nrstr("a%%b").
    if (nrstr && (c == '%' || c == '(' || c == ')')) out += '%';
    out += c;
  }
  out += nrstr ? "\")" : "\"";
  return out;
}

std::string quote_single(const char* text, int32_t n, bool name_literal) {
  std::string out = "'";
  for (int32_t i = 0; i < n; ++i) {
    // With name_literal set, it's becomes 'it''s'n.
    if (text[i] == '\'') out += '\'';
    out += text[i];
  }
  out += name_literal ? "'n" : "'";
  return out;
}

}  // namespace

int32_t template_quote_text(char* buffer, int32_t length, int32_t mode, int32_t end) {
  if (buffer == nullptr || length < 0) return 0;
  // An end of 0, or one at or past the length, quotes the whole text.
  const int32_t quoted_length = end != 0 && end < length ? end : length;
  std::string out = mode == QUOTE_DOUBLE
                        ? quote_double(buffer, quoted_length)
                        : quote_single(buffer, quoted_length, mode == QUOTE_NAME_LITERAL);
  out.append(buffer + quoted_length, static_cast<size_t>(length - quoted_length));
  std::memcpy(buffer, out.data(), out.size());
  return static_cast<int32_t>(out.size());
}

}  // namespace qor::tmpl
