/*
 * Reads a request's text line by line into sections of keys with typed values. graph_request_parse
 * cuts off the comment, takes the rest as a heading or as KEY = VALUE, and hands what follows the
 * '=' to values_of, which splits it at commas and asks number_of whether a bare word is a number.
 * Each entry joins the section opened last, so the order of the lines decides where a key belongs.
 * Reading stops at the first fault, and the sections read up to then stay in the output.
 */
#include "host/output/graph_request.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace qor::host {
namespace {

// Sections a request may hold; those of the second group carry a name.
constexpr std::string_view kPlainSections[] = {"options",    "chart", "pattern", "symbol",
                                               "pointlabel", "right", "annotate"};
constexpr std::string_view kNamedSections[] = {"axis", "legend", "variable", "levels"};

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) {
    s.remove_prefix(1);
  }
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// A bare word that reads whole as a number: decimal with an optional
// exponent, or 0x hexadecimal.
bool number_of(std::string_view word, double* out) {
  // A word of more than 64 characters is not tried as a number, so values_of keeps it as a text.
  if (word.empty() || word.size() > 64) return false;
  const std::string w(word);
  const char* begin = w.c_str();
  char* end = nullptr;
  errno = 0;
  const bool hex = w.size() > 2 && w[0] == '0' && (w[1] == 'x' || w[1] == 'X');
  const bool negative_hex =
      w.size() > 3 && w[0] == '-' && w[1] == '0' && (w[2] == 'x' || w[2] == 'X');
  if (hex || negative_hex) {
    const long long v = std::strtoll(begin, &end, 16);
    // strtoll clamps a value beyond its range and reports that only through errno, which is why
    // errno is cleared above.
    if (end == nullptr || *end != '\0' || errno != 0) return false;
    *out = static_cast<double>(v);
    return true;
  }
  // Without this look at the first character strtod would also accept words such as "nan" or
  // "infinity". Signed forms like "-inf" get past it and fail the finiteness test below.
  if (!(std::isdigit(static_cast<unsigned char>(w[0])) != 0 || w[0] == '-' || w[0] == '+' ||
        w[0] == '.')) {
    return false;
  }
  const double v = std::strtod(begin, &end);
  if (end == nullptr || *end != '\0' || end == begin) return false;
  if (std::isnan(v) || std::isinf(v)) return false;
  *out = v;
  return true;
}

// Splits a value at commas outside quotes into its items.
bool values_of(std::string_view text, std::vector<RequestValue>* out, std::string* error) {
  size_t i = 0;
  for (;;) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    RequestValue v;
    if (i < text.size() && text[i] == '"') {
      v.is_text = true;
      ++i;
      bool closed = false;
      while (i < text.size()) {
        if (text[i] == '"') {
          // A doubled quote stands for one quote and does not end the text: "a""b" in quotes reads
          // as a"b.
          if (i + 1 < text.size() && text[i + 1] == '"') {
            v.text += '"';
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        v.text += text[i++];
      }
      if (!closed) {
        *error = "a quoted text is not closed";
        return false;
      }
      while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
      if (i < text.size() && text[i] != ',') {
        *error = "text after a closing quote";
        return false;
      }
    } else {
      const size_t comma = text.find(',', i);
      const std::string_view word = trim(
          text.substr(i, comma == std::string_view::npos ? std::string_view::npos : comma - i));
      i = comma == std::string_view::npos ? text.size() : comma;
      if (word == ".") {
        v.missing = true;
        v.number = std::nan("");
      } else if (!number_of(word, &v.number)) {
        // An empty item ends up here as well: 1,,2 gives the number 1, an empty text and the
        // number 2, and a key with nothing after its '=' gets one empty text.
        v.is_text = true;
        v.text = std::string(word);
      }
    }
    out->push_back(std::move(v));
    // Here i is at a comma or at the end. After a trailing comma the loop runs once more and adds
    // an empty text.
    if (i >= text.size()) return true;
    ++i;  // the comma
  }
}

template <size_t N>
bool one_of(const std::string_view (&names)[N], std::string_view s) {
  for (std::string_view n : names) {
    if (n == s) return true;
  }
  return false;
}

}  // namespace

bool graph_request_parse(std::string_view text, GraphRequest* out, std::string* error,
                         int32_t* line) {
  out->sections.clear();
  // The unnamed first section takes the keys that come before any heading, and it keeps back()
  // valid below.
  out->sections.emplace_back();
  int32_t number = 0;
  size_t at = 0;
  while (at <= text.size()) {
    const size_t eol = text.find('\n', at);
    std::string_view raw =
        text.substr(at, eol == std::string_view::npos ? std::string_view::npos : eol - at);
    // The last line has no newline after it, so the position is set past the size to end the loop.
    at = eol == std::string_view::npos ? text.size() + 1 : eol + 1;
    ++number;
    *line = number;
    // A comment starts at a '#' outside quotes.
    bool quoted = false;
    for (size_t i = 0; i < raw.size(); ++i) {
      // A doubled quote flips the state twice and so leaves it as it was.
      if (raw[i] == '"') quoted = !quoted;
      if (raw[i] == '#' && !quoted) {
        raw = raw.substr(0, i);
        break;
      }
    }
    const std::string_view s = trim(raw);
    if (s.empty()) continue;
    if (s.front() == '[') {
      if (s.back() != ']') {
        *error = "a section heading ends with ']'";
        return false;
      }
      // The first character is '[' and the last is ']', so there are at least two and the
      // subtraction cannot wrap.
      const std::string_view inner = trim(s.substr(1, s.size() - 2));
      // "[Axis Left Side]" gives the kind "axis" and the name "Left Side": only the kind is put in
      // lower case.
      const size_t blank = inner.find_first_of(" \t");
      RequestSection section;
      section.kind = lower(inner.substr(0, blank));
      section.name =
          blank == std::string_view::npos ? std::string() : std::string(trim(inner.substr(blank)));
      section.line = number;
      const bool named = one_of(kNamedSections, section.kind);
      if (!named && !one_of(kPlainSections, section.kind)) {
        *error = "unknown section [" + std::string(inner) + "]";
        return false;
      }
      if (named && section.name.empty() && section.kind == "variable") {
        *error = "a [variable] section names its column";
        return false;
      }
      if (!named && !section.name.empty()) {
        *error = "the section [" + section.kind + "] takes no name";
        return false;
      }
      out->sections.push_back(std::move(section));
      continue;
    }
    const size_t eq = s.find('=');
    if (eq == std::string_view::npos) {
      *error = "a line is KEY = VALUE";
      return false;
    }
    RequestEntry entry;
    entry.key = lower(trim(s.substr(0, eq)));
    entry.line = number;
    if (entry.key.empty()) {
      *error = "a key is missing before '='";
      return false;
    }
    for (char c : entry.key) {
      if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) {
        *error = "a key is letters, digits and '_'";
        return false;
      }
    }
    // Only the first '=' divides the line, so a value may contain others.
    if (!values_of(trim(s.substr(eq + 1)), &entry.values, error)) return false;
    out->sections.back().entries.push_back(std::move(entry));
  }
  *line = 0;
  return true;
}

}  // namespace qor::host
