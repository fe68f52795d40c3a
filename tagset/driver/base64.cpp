/*
 * Turns bytes into Base64 text three at a time: each group of three becomes a 24-bit number that
 * is cut into four 6-bit indexes into the alphabet. base64_encode checks the caller's buffer
 * against base64_capacity before its first write, so neither the loop nor the tail tests for room.
 */
#include "tagset/driver/base64.h"

namespace qor::tagset {
namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int64_t kLineCharacters = 76;
}  // namespace

int64_t base64_capacity(int64_t length, bool line_breaks) {
  const int64_t characters = 4 * ((length + 2) / 3);
  // With line breaks 57 bytes need 76 + 1 + 2 = 79: one full line, its feed, the closing feed and
  // the 0 byte.
  return line_breaks ? characters + characters / kLineCharacters + 2 : characters;
}

int32_t base64_encode(const uint8_t* input, int64_t length, char* out, int64_t capacity,
                      int64_t* out_length, bool line_breaks) {
  if ((input == nullptr && length > 0) || length < 0 || out == nullptr || out_length == nullptr ||
      capacity < base64_capacity(length, line_breaks)) {
    return -1;
  }
  int64_t at = 0;
  int64_t i = 0;
  for (; i + 3 <= length; i += 3) {
    const uint32_t group = (static_cast<uint32_t>(input[i]) << 16) |
                           (static_cast<uint32_t>(input[i + 1]) << 8) | input[i + 2];
    out[at++] = kAlphabet[(group >> 18) & 63];
    out[at++] = kAlphabet[(group >> 12) & 63];
    out[at++] = kAlphabet[(group >> 6) & 63];
    out[at++] = kAlphabet[group & 63];
    // A line and its feed span 77 positions, so feeds land at 76, 153 and so on.
    if (line_breaks && (at + 1) % (kLineCharacters + 1) == 0) out[at++] = '\n';
  }
  const int64_t left = length - i;
  if (left > 0) {
    const uint32_t group = (static_cast<uint32_t>(input[i]) << 16) |
                           (left == 2 ? static_cast<uint32_t>(input[i + 1]) << 8 : 0);
    out[at++] = kAlphabet[(group >> 18) & 63];
    out[at++] = kAlphabet[(group >> 12) & 63];
    out[at++] = left == 2 ? kAlphabet[(group >> 6) & 63] : '=';
    out[at++] = '=';
  }
  if (line_breaks) {
    out[at++] = '\n';
    out[at] = '\0';
  }
  *out_length = at;
  return 0;
}

}  // namespace qor::tagset
