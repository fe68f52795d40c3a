// Base64 (RFC 4648, section 4): the standard alphabet, "=" padding, and
// optionally lines of 76 characters.
#pragma once
#include <cstdint>

namespace qor::tagset {

// The capacity that base64_encode needs for `length` input bytes.
int64_t base64_capacity(int64_t length, bool line_breaks);

// Encodes `length` bytes into `out`. With line breaks a line feed follows
// every 76 characters and a line feed and a 0 byte end the text (the length
// counts the line feed, not the 0); without, nothing is appended. Returns 0,
// or -1 (writing nothing) when an area or the length cell is missing or the
// capacity is short.
int32_t base64_encode(const uint8_t* input, int64_t length, char* out, int64_t capacity,
                      int64_t* out_length, bool line_breaks);

}  // namespace qor::tagset
