// Text conversion from UTF-8 into the host's current encoding: UTF-8 itself
// (copied) or Latin-1 (ISO 8859-1), named by the ENCODING option.
#include <cstring>
#include <new>
#include <string>

#include "common/abi/status.h"
#include "common/abi/text_service.h"
#include "common/abi/vocabulary.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/services.h"

namespace qor::hostimpl {
namespace {

// The encoding pair fixed when a converter is opened. host_converter_open allocates it,
// host_convert only reads it, and host_converter_close frees it.
struct Converter {
  int32_t from;
  int32_t to;
};

struct EncodingName {
  const char* name;
  int32_t id;
};
// Names are held in upper case because the lookup compares them with the upper-cased option; an
// entry with a lower-case letter would never match.
constexpr EncodingName kEncodingNames[] = {
    {"UTF-8", ENCODING_UTF8},       {"UTF8", ENCODING_UTF8},
    {"LATIN1", ENCODING_LATIN1},    {"ISO-8859-1", ENCODING_LATIN1},
    {"ISO8859-1", ENCODING_LATIN1}, {"ISO_8859-1", ENCODING_LATIN1},
};

// Both opening and measuring pass through this check, so host_convert needs to tell apart just two
// targets. Another pair needs its own branch there and in the measuring.
bool pair_known(int32_t from, int32_t to) {
  return from == ENCODING_UTF8 && (to == ENCODING_UTF8 || to == ENCODING_LATIN1);
}

// The character at `text[at]`: its code point and byte length; a byte that
// begins no well-formed character is one byte of code point -1.
int32_t utf8_next(const unsigned char* text, int32_t length, int32_t at, int32_t* out_bytes) {
  const unsigned char lead = text[at];
  *out_bytes = 1;
  if (lead < 0x80) return lead;
  int32_t n = 0;
  int32_t cp = 0;
  int32_t least = 0;
  // 0xC0 and 0xC1 could only begin overlong forms, so two-byte leads start at 0xC2. The lead gives
  // the length, the top bits and the least code point allowed for that length.
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2, cp = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3, cp = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4, cp = lead & 0x07, least = 0x10000;
  } else {
    return -1;
  }
  // A sequence cut off by the end of the text is refused before its missing bytes are read.
  if (at + n > length) return -1;
  for (int32_t i = 1; i < n; ++i) {
    const unsigned char c = text[at + i];
    if ((c & 0xC0) != 0x80) return -1;
    // Each continuation byte adds six bits: E2 82 AC goes 0x02, 0x82, 0x20AC.
    cp = (cp << 6) | (c & 0x3F);
  }
  // Refuses what the lead byte alone cannot rule out: overlong forms such as E0 80 80, surrogates,
  // and values past 0x10FFFF such as F4 90 80 80.
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
  *out_bytes = n;
  return cp;
}

// Converts (out null: measures) `text`; the bytes it makes.
int32_t utf8_to_latin1(const char* text, int32_t length, char* out) {
  const auto* t = reinterpret_cast<const unsigned char*>(text);
  int32_t made = 0;
  for (int32_t at = 0; at < length;) {
    // A run of ASCII goes across as it stands.
    int32_t run = at;
    while (run < length && t[run] < 0x80) ++run;
    if (run > at) {
      if (out != nullptr) std::memcpy(out + made, t + at, static_cast<size_t>(run - at));
      made += run - at;
      at = run;
      continue;
    }
    int32_t bytes = 1;
    const int32_t cp = utf8_next(t, length, at, &bytes);
    // C3 A9 becomes the single byte E9, while E2 82 AC, being above 0xFF, becomes one '?'. A
    // malformed byte also gives one '?' and advances by one, so the result is never longer than
    // the input.
    if (out != nullptr) out[made] = cp >= 0 && cp <= 0xFF ? static_cast<char>(cp) : '?';
    ++made;
    at += bytes;
  }
  return made;
}

}  // namespace

// An unset, empty or unknown ENCODING still succeeds and leaves the UTF-8 default in place.
Status host_encoding_current_get(int32_t* out_encoding) {
  if (out_encoding == nullptr) return ST_ARG_REJECTED;
  *out_encoding = ENCODING_UTF8;
  const char* name = host_option_get_string("ENCODING", nullptr);
  if (name == nullptr || *name == '\0') return ST_OK;
  const std::string key = host::upper(name);
  for (const EncodingName& e : kEncodingNames) {
    if (key == e.name) {
      *out_encoding = e.id;
      return ST_OK;
    }
  }
  return ST_OK;
}

Status host_converter_open(int32_t from, int32_t to, void** out_converter) {
  if (out_converter == nullptr) return ST_ARG_REJECTED;
  *out_converter = nullptr;
  if (!pair_known(from, to)) return ST_NOT_FOUND;
  auto* c = new (std::nothrow) Converter{from, to};
  if (c == nullptr) return ST_NO_MEMORY;
  *out_converter = c;
  return ST_OK;
}

Status host_convert_measure(int32_t from, const char* text, int32_t length, int32_t to,
                            int32_t* out_size) {
  if (out_size == nullptr || length < 0 || (text == nullptr && length > 0)) {
    return ST_ARG_REJECTED;
  }
  if (!pair_known(from, to)) return ST_NOT_FOUND;
  *out_size = to == ENCODING_UTF8 ? length : utf8_to_latin1(text, length, nullptr);
  return ST_OK;
}

Status host_convert(void* converter, const char* text, int32_t length, char* out, int32_t size,
                    int32_t* out_length) {
  auto* c = static_cast<Converter*>(converter);
  if (c == nullptr || out_length == nullptr || length < 0 || size < 0 ||
      (text == nullptr && length > 0) || (out == nullptr && size > 0)) {
    return ST_ARG_REJECTED;
  }
  *out_length = 0;
  int32_t need = 0;
  // Measuring first means that a result too large for the buffer writes no text and leaves the
  // reported length at 0. No terminating zero is added or counted.
  Status s = host_convert_measure(c->from, text, length, c->to, &need);
  if (s < 0) return s;
  if (need > size) return ST_FIELD_OVERFLOW;
  if (c->to == ENCODING_UTF8) {
    if (length > 0) std::memcpy(out, text, static_cast<size_t>(length));
  } else {
    utf8_to_latin1(text, length, out);
  }
  *out_length = need;
  return ST_OK;
}

Status host_converter_close(void* converter) {
  // A null converter is accepted, since deleting null does nothing.
  delete static_cast<Converter*>(converter);
  return ST_OK;
}

}  // namespace qor::hostimpl
