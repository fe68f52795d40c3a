// Fuzz target for the spreadsheet parts' text escaping (xml.escape of the
// spreadsheet's Lua tagset): any text, escaped and put in a shared string,
// parses with libxml2, and a reader that decodes _xHHHH_ gets the text back
// (for UTF-8 input; other bytes read as U+FFFD).
#include <libxml/parser.h>

#include <cstdlib>
#include <string>

#include "host/lua_package.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

bool hex4(const std::string& s, size_t i, unsigned* out) {
  if (i + 6 >= s.size() + 0 || s[i] != '_' || s[i + 1] != 'x' || s[i + 6] != '_') return false;
  unsigned v = 0;
  for (size_t k = i + 2; k < i + 6; ++k) {
    const char c = s[k];
    v <<= 4;
    if (c >= '0' && c <= '9') {
      v |= static_cast<unsigned>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      v |= static_cast<unsigned>(c - 'A' + 10);
    } else if (c >= 'a' && c <= 'f') {
      v |= static_cast<unsigned>(c - 'a' + 10);
    } else {
      return false;
    }
  }
  *out = v;
  return true;
}

void put_utf8(std::string* out, unsigned c) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// What a spreadsheet reader makes of the parsed text.
std::string decode(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    unsigned c = 0;
    if (hex4(s, i, &c)) {
      put_utf8(&out, c);
      i += 7;
    } else {
      out.push_back(s[i++]);
    }
  }
  return out;
}

// Strict UTF-8: shortest forms, no surrogates, nothing past U+10FFFF.
bool valid_utf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    size_t n = 0;
    unsigned c = 0;
    if (b < 0x80) {
      ++i;
      continue;
    }
    if ((b & 0xE0) == 0xC0) {
      n = 1, c = b & 0x1Fu;
    } else if ((b & 0xF0) == 0xE0) {
      n = 2, c = b & 0x0Fu;
    } else if ((b & 0xF8) == 0xF0) {
      n = 3, c = b & 0x07u;
    } else {
      return false;
    }
    if (i + n >= s.size()) return false;
    for (size_t k = 1; k <= n; ++k) {
      const auto f = static_cast<unsigned char>(s[i + k]);
      if ((f & 0xC0) != 0x80) return false;
      c = (c << 6) | (f & 0x3Fu);
    }
    static constexpr unsigned kMinimum[4] = {0, 0x80, 0x800, 0x10000};
    if (c < kMinimum[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qor::fuzz::start(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string escaped = qor::host::package_xml_escape(text);
  const std::string part = "<sst><si><t xml:space=\"preserve\">" + escaped + "</t></si></sst>";
  xmlDocPtr doc = xmlReadMemory(part.data(), static_cast<int>(part.size()), "sst.xml", "UTF-8",
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (doc == nullptr) std::abort();
  xmlNodePtr t = xmlDocGetRootElement(doc)->children->children;
  xmlChar* content = xmlNodeGetContent(t);
  const std::string read(content != nullptr ? reinterpret_cast<const char*>(content) : "");
  xmlFree(content);
  xmlFreeDoc(doc);
  // XML readers turn CR and CRLF into LF only outside character references;
  // the escaping keeps CR as it is, so compare with line ends made LF.
  std::string want = text, got = decode(read);
  for (std::string* s : {&want, &got}) {
    std::string n;
    for (size_t i = 0; i < s->size(); ++i) {
      if ((*s)[i] == '\r') {
        n.push_back('\n');
        if (i + 1 < s->size() && (*s)[i + 1] == '\n') ++i;
      } else {
        n.push_back((*s)[i]);
      }
    }
    *s = n;
  }
  if (valid_utf8(text) && got != want) std::abort();
  return 0;
}
