/*
 * Writes text as JSON strings that stay valid whatever bytes come in. json_append_string walks the
 * text once and asks utf8_valid_length at each byte from 0x80 up whether a whole sequence starts
 * there, which it then copies unchanged.
 */
#include "host/output/json.h"

#include <cstdint>
#include <cstdio>

namespace qor::host {
size_t utf8_valid_length(const unsigned char* p, const unsigned char* end) {
  const unsigned char b = p[0];
  size_t n;
  uint32_t min;
  uint32_t cp;
  // 0xC0 and 0xC1 could only start overlong forms, and lead bytes above 0xF4 only values beyond
  // U+10FFFF.
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2, min = 0x80, cp = b & 0x1Fu;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3, min = 0x800, cp = b & 0x0Fu;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4, min = 0x10000, cp = b & 0x07u;
  } else {
    return 0;
  }
  if (static_cast<size_t>(end - p) < n) return 0;
  for (size_t i = 1; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[i] & 0x3Fu);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

void json_append_string(std::string& out, std::string_view text) {
  out.push_back('"');
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const auto* at = reinterpret_cast<const unsigned char*>(text.data()) + i;
      const size_t n = utf8_valid_length(at, at + (text.size() - i));
      if (n > 0) {
        out.append(text.substr(i, n));
        i += n;
        continue;
      }
    }
    char escape[8];
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c >= 0x80) {
          std::snprintf(escape, sizeof escape, "\\u%04x", c);
          out += escape;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
    ++i;
  }
  out.push_back('"');
}

}  // namespace qor::host
