/*
 * Splits a format string into letters, one per call, with the caller's offset as the only state
 * between calls, and maps letters to alignments and element sizes.
 */
#include "host/store/format.h"

namespace qor::host {

bool format_next(std::string_view format, size_t* at, Letter* out) {
  if (*at >= format.size()) return false;
  const std::string_view rest = format.substr(*at);
  struct Spelling {
    std::string_view text;
    Letter letter;
  };
  // No spelling is a prefix of another, so the order is free; a new one that breaks this must put
  // the longer first.
  static constexpr Spelling kSpellings[] = {
      {"*c", Letter::CountedChars}, {"*b", Letter::CountedBytes},
      {"*i", Letter::CountedInts},  {"*d", Letter::CountedDoubles},
      {"16c", Letter::Chars16},     {"s", Letter::Short},
      {"i", Letter::Int},           {"l", Letter::Long},
      {"c", Letter::Char},          {"b", Letter::Byte},
      {"d", Letter::Double},        {" ", Letter::GroupEnd},
  };
  for (const Spelling& s : kSpellings) {
    // substr clamps at the end, so a lone trailing "*" matches nothing and `*at` stays put.
    if (rest.substr(0, s.text.size()) == s.text) {
      *at += s.text.size();
      *out = s.letter;
      return true;
    }
  }
  return false;
}

uint32_t letter_alignment(Letter letter) {
  switch (letter) {
    case Letter::Short:
      return 2;
    case Letter::Double:
      return 8;
    case Letter::Int:
    case Letter::Long:
    case Letter::CountedChars:
    case Letter::CountedBytes:
    case Letter::CountedInts:
    case Letter::CountedDoubles:
      return 4;
    default:
      return 1;
  }
}

uint32_t element_size(Letter letter) {
  switch (letter) {
    // With "*d", a count at offset 0 ends at 4, and padding_to(4, 8) adds 4 bytes before the
    // doubles.
    case Letter::CountedInts:
      return 4;
    case Letter::CountedDoubles:
      return 8;
    default:
      return 1;
  }
}

}  // namespace qor::host
