// Services of numbers, characters and the session encoding
// that the destinations' table classes and views ask of the host.
#include <algorithm>
#include <cstring>

#include "host/host.h"
#include "host/services.h"

namespace qor::hostimpl {

Status host_number_widen(const void* bytes, int32_t count, double* out_value) {
  if (bytes == nullptr || out_value == nullptr || count < 1 || count > 8) return ST_ARG_REJECTED;
  uint64_t bits = 0;
  const auto* b = static_cast<const uint8_t*>(bytes);
  for (int32_t i = 0; i < count; ++i) bits |= static_cast<uint64_t>(b[i]) << (56 - 8 * i);
  std::memcpy(out_value, &bits, sizeof bits);
  return ST_OK;
}

Status host_number_to_bytes(double value, uint8_t* out_eight) {
  if (out_eight == nullptr) return ST_ARG_REJECTED;
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 8; ++i) out_eight[i] = static_cast<uint8_t>(bits >> (8 * i));
  return ST_OK;
}

// Texts are UTF-8: a lead byte gives the length of its sequence, which is
// cut at the text's end; a stray continuation byte stands alone.
Status host_text_char_length(const char* text, int32_t length, int32_t position,
                             int32_t* out_length) {
  if (out_length == nullptr || (text == nullptr && length > 0) || position < 0) {
    return ST_ARG_REJECTED;
  }
  *out_length = 0;
  if (position >= length) return ST_OK;
  const auto lead = static_cast<uint8_t>(text[position]);
  int32_t n = 1;
  if (lead >= 0xF0 && lead < 0xF8) {
    n = 4;
  } else if (lead >= 0xE0) {
    n = lead < 0xF0 ? 3 : 1;
  } else if (lead >= 0xC0) {
    n = 2;
  }
  int32_t taken = 1;
  while (taken < n && position + taken < length &&
         (static_cast<uint8_t>(text[position + taken]) & 0xC0) == 0x80) {
    ++taken;
  }
  *out_length = taken;
  return ST_OK;
}

Status host_context_encoding_get(void*, const EncodingRecord** out_record) {
  if (out_record == nullptr) return ST_ARG_REJECTED;
  static constexpr EncodingRecord kSession = {20, 0, "utf-8", "Unicode (UTF-8)"};
  *out_record = &kSession;
  return ST_OK;
}

}  // namespace qor::hostimpl
