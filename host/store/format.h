// The format letters of the record writer and reader, shared by both and by
// the record printer.
//
//   s  16-bit integer, at a multiple of 2     i, l  32-bit integer, at a multiple of 4
//   c  one character                           b     one byte
//   d  double, at a multiple of 8              16c   sixteen characters
//   *c, *b  count (at a multiple of 4), then that many bytes, unaligned
//   *i, *d  count, then that many 32-bit integers or doubles, each aligned
// A blank ends a group of letters and writes nothing.
#pragma once
#include <cstdint>
#include <string_view>

namespace qor::host {

enum class Letter : uint8_t {
  Short,
  Int,
  Long,
  Char,
  Byte,
  Double,
  Chars16,
  CountedChars,
  CountedBytes,
  CountedInts,
  CountedDoubles,
  GroupEnd,  // a blank
};

// Reads the letter at `*at` and moves past it. False at the end of the
// format or for a letter that is not in the list above (`*at` is then left
// where the bad letter starts).
bool format_next(std::string_view format, size_t* at, Letter* out);

// Alignment of a single value, or of the count of a counted letter.
uint32_t letter_alignment(Letter letter);
// Size and alignment of one element of a counted letter.
uint32_t element_size(Letter letter);

inline bool letter_counted(Letter l) {
  return l == Letter::CountedChars || l == Letter::CountedBytes || l == Letter::CountedInts ||
         l == Letter::CountedDoubles;
}

// Bytes of padding that bring `offset` to a multiple of `alignment`.
inline uint32_t padding_to(uint64_t offset, uint32_t alignment) {
  return static_cast<uint32_t>((alignment - offset % alignment) % alignment);
}

}  // namespace qor::host
