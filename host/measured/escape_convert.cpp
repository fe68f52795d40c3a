#include "host/measured/escape_convert.h"

#include <cctype>

namespace qor::host::measured {
namespace {

constexpr std::string_view kEscapeWord = "(*ESC*)";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr int kNewlineLimit = 255;
constexpr int kDepthLimit = 32;

bool starts_nocase(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) !=
        std::tolower(static_cast<unsigned char>(word[i]))) {
      return false;
    }
  }
  return true;
}

struct Converter {
  const EscapeSyntax& syntax;
  std::array<uint8_t, 256>* special;
  std::string out;
  int depth = 0;  // nested super and sub groups

  void literal(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\\' || c == '{' || c == '}') {
      out += '\\';
      out += c;
      if (special != nullptr) (*special)[u] = 1;
    } else if (c == 0x03) {
      out += kReplacement;
    } else {
      out += c;
    }
  }

  // The length of the escape at the text's head (the escape character or
  // "(*ESC*)"), 0 when none.
  size_t escape_at(std::string_view rest) const {
    if (!rest.empty() && rest[0] == syntax.escape) return 1;
    if (starts_nocase(rest, kEscapeWord)) return kEscapeWord.size();
    return 0;
  }

  // A brace function: "{name args}"; returns the bytes used, 0 when the
  // text is not one (a group without its closing brace ends at the text's end).
  size_t function(std::string_view rest) {
    size_t depth = 0, i = 0;
    for (; i < rest.size(); ++i) {
      if (rest[i] == syntax.open) ++depth;
      if (rest[i] == syntax.close && --depth == 0) break;
    }
    const size_t end = i < rest.size() ? i : rest.size();
    std::string_view body = rest.substr(1, end > 0 ? end - 1 : 0);
    while (!body.empty() && body.front() == ' ') body.remove_prefix(1);
    size_t name_end = 0;
    while (name_end < body.size() && std::isalpha(static_cast<unsigned char>(body[name_end])))
      ++name_end;
    std::string name(body.substr(0, name_end));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string_view args = body.substr(name_end);
    if (!args.empty() && args.front() == ' ') args.remove_prefix(1);
    if ((name == "super" || name == "sub") && depth < kDepthLimit) {
      out += name == "super" ? "{\\super " : "{\\sub ";
      ++depth;
      convert(args);
      --depth;
      out += '}';
    } else if (name == "newline") {
      int n = 0;
      for (char c : args) {
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        n = std::min(kNewlineLimit, n * 10 + (c - '0'));
      }
      if (n == 0) n = 1;
      for (int k = 0; k < n; ++k) out += "{\\line}";
    } else if (name == "nbspace") {
      out += '\x03';
      out += '_';
    } else {
      // Other functions ("style", "dest", "raw", ...) reach the document's
      // inline functions as they were written, with the escape character.
      out += syntax.escape;
      for (size_t k = 0; k < end + (i < rest.size() ? 1 : 0) && k < rest.size(); ++k) {
        if (rest[k] == 0x03) {
          out += kReplacement;
        } else {
          out += rest[k];
        }
      }
    }
    return end + (i < rest.size() ? 1 : 0);
  }

  void convert(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
      const size_t esc = escape_at(text.substr(i));
      if (esc == 0 || i + esc >= text.size()) {
        literal(text[i]);
        ++i;
        continue;
      }
      const char code = text[i + esc];
      if (code == syntax.open) {
        const size_t used = function(text.substr(i + esc));
        i += esc + (used > 0 ? used : 1);
      } else if (code == 'n' || code == 'N') {
        out += '\x03';
        out += 'n';
        i += esc + 1;
      } else if (code == '_') {
        out += '\x03';
        out += '_';
        i += esc + 1;
      } else if (code == syntax.escape && esc == 1) {
        literal(code);
        i += 2;
      } else {
        literal(text[i]);
        ++i;
      }
    }
  }
};

}  // namespace

std::string escape_convert(std::string_view text, const EscapeSyntax& syntax,
                           std::array<uint8_t, 256>* special) {
  Converter c{syntax, special, {}};
  c.out.reserve(text.size() + 8);
  c.convert(text);
  return c.out;
}

}  // namespace qor::host::measured
