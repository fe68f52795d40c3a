// Unique identifiers: random (version 4) UUIDs and their 36-character text.
#include <algorithm>
#include <random>

#include "common/abi/store.h"
#include "host/internal.h"
#include "host/services.h"

namespace qor::hostimpl {

// Fills 16 bytes from the system's random source, marked as a random UUID.
// Under the GENERIC option every identifier is the same fixed one, so that a
// template saved twice gives the same bytes.
Status host_uuid_generate(uint8_t* out_uuid) {
  if (out_uuid == nullptr) return ST_ARG_REJECTED;
  if (host::generic_option_on()) {
    std::fill(out_uuid, out_uuid + 16, 0);
    out_uuid[6] = 0x40;
    out_uuid[8] = 0x80;
    return ST_OK;
  }
  std::random_device source;
  for (int i = 0; i < 16; i += 4) {
    const uint32_t word = source();
    for (int k = 0; k < 4; ++k) out_uuid[i + k] = static_cast<uint8_t>(word >> (8 * k));
  }
  out_uuid[6] = static_cast<uint8_t>((out_uuid[6] & 0x0F) | 0x40);  // version 4
  out_uuid[8] = static_cast<uint8_t>((out_uuid[8] & 0x3F) | 0x80);  // the standard variant
  return ST_OK;
}

// Writes the 36-character text (8-4-4-4-12 lower-case hexadecimal digits);
// a terminating zero follows when the room allows it.
Status host_uuid_format(const uint8_t* uuid, char* text, uint32_t capacity) {
  if (uuid == nullptr || text == nullptr || capacity < kUuidTextLength) return ST_ARG_REJECTED;
  static constexpr char kDigits[] = "0123456789abcdef";
  uint32_t at = 0;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text[at++] = '-';
    text[at++] = kDigits[uuid[i] >> 4];
    text[at++] = kDigits[uuid[i] & 0x0F];
  }
  if (capacity > kUuidTextLength) text[kUuidTextLength] = '\0';
  return ST_OK;
}

}  // namespace qor::hostimpl
