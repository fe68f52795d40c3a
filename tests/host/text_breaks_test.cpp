// The text service's walk by characters and its line-break classes (ICU's
// line-break property and general category), as docs/line-breaks.md lists
// them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/abi/status.h"
#include "common/abi/text_service.h"
#include "host/services.h"

namespace qor::testing {
namespace {

TEST(TextBreaks, SeekWalksWholeCharacters) {
  // "a", a two-byte, a three-byte and a four-byte character.
  const std::string text = "a\xc3\xa9\xe6\xbc\xa2\xf0\x9f\x98\x80";
  const auto n = static_cast<int32_t>(text.size());
  struct Case {
    int32_t from, count;
    Status status;
    int32_t to;
  };
  const Case cases[] = {{0, 1, ST_OK, 1},        {0, 2, ST_OK, 3},         {0, 4, ST_OK, 10},
                        {0, 5, ST_NOT_FOUND, 0}, {10, -1, ST_OK, 6},       {10, -4, ST_OK, 0},
                        {3, -1, ST_OK, 1},       {1, -2, ST_NOT_FOUND, 0}, {6, 0, ST_OK, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " " + std::to_string(c.count));
    int32_t to = 0;
    EXPECT_EQ(hostimpl::host_text_seek(text.data(), n, c.from, c.count, &to), c.status);
    if (c.status == ST_OK) EXPECT_EQ(to, c.to);
  }
  int32_t to = 0;
  EXPECT_EQ(hostimpl::host_text_seek(text.data(), n, n + 1, 1, &to), ST_ARG_REJECTED);
}

TEST(TextBreaks, CopyTakesTheCharactersBetweenTwoPositions) {
  // "a", a two-byte, a three-byte and a four-byte character.
  const std::string text = "a\xc3\xa9\xe6\xbc\xa2\xf0\x9f\x98\x80";
  const auto n = static_cast<int32_t>(text.size());
  struct Case {
    int32_t from, to, size;
    Status status;
    const char* copied;
  };
  const Case cases[] = {
      {0, 10, 11, ST_OK, "a\xc3\xa9\xe6\xbc\xa2\xf0\x9f\x98\x80"},
      {1, 6, 6, ST_OK, "\xc3\xa9\xe6\xbc\xa2"},
      {3, 3, 1, ST_OK, ""},
      {6, 10, 5, ST_OK, "\xf0\x9f\x98\x80"},
      // Room for the characters but not the zero after them.
      {1, 6, 5, ST_FIELD_OVERFLOW, nullptr},
      {0, 0, 0, ST_FIELD_OVERFLOW, nullptr},
      // Inside a character, out of order, past the end.
      {2, 6, 20, ST_ARG_REJECTED, nullptr},
      {1, 8, 20, ST_ARG_REJECTED, nullptr},
      {6, 3, 20, ST_ARG_REJECTED, nullptr},
      {0, 11, 20, ST_ARG_REJECTED, nullptr},
      {-1, 3, 20, ST_ARG_REJECTED, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " " + std::to_string(c.to));
    char out[20];
    std::memset(out, '#', sizeof out);
    int32_t length = -1;
    EXPECT_EQ(hostimpl::host_text_copy(text.data(), n, c.from, c.to, out, c.size, &length),
              c.status);
    if (c.copied == nullptr) continue;
    EXPECT_EQ(std::string(out, static_cast<size_t>(length)), c.copied);
    EXPECT_EQ(out[length], '\0');
  }
}

TEST(TextBreaks, ClassesOfCharacters) {
  constexpr int32_t B = TEXT_CHAR_BREAK_BETWEEN, W = TEXT_CHAR_WORD, N = TEXT_CHAR_NO_LINE_START,
                    S = TEXT_CHAR_MAY_BEGIN, E = TEXT_CHAR_MAY_END;
  const struct {
    const char* character;
    int32_t bits;
  } cases[] = {
      {"a", W | S | E},
      {"5", W | S | E},
      {"_", W | S | E},
      {"+", S | E},
      {"(", S},
      {")", N | E},
      {"!", N | E},
      {".", N | E},
      {"-", N | E},
      {"\xe6\xbc\xa2", B | W | S | E},  // an ideograph
      {"\xea\xb0\x80", B | W | S | E},  // a Hangul syllable
      {"\xe3\x81\x82", B | W | S | E},  // hiragana
      {"\xcc\x81", W | N | E},          // a combining accent
      {"\xc2\xa0", N},                  // a no-break space: glue
      {"\xff", 0},                      // no character
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.character);
    const std::string text = c.character;
    EXPECT_EQ(hostimpl::host_text_char_classes(text.data(), static_cast<int32_t>(text.size()), 0),
              c.bits);
  }
  EXPECT_EQ(hostimpl::host_text_char_classes("ab", 2, 2), 0);
}

}  // namespace
}  // namespace qor::testing
