// The measured document's text conversion: escapes become groups and marks,
// literal braces and backslashes are escaped and noted, data never forms a
// mark.
#include "host/measured/escape_convert.h"

#include <gtest/gtest.h>

#include <string>

namespace qor::host::measured {
namespace {

TEST(EscapeConvert, EscapesBecomeGroupsAndMarks) {
  struct Case {
    std::string text;
    std::string out;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"x^{super 2}", "x{\\super 2}"},
      {"H^{sub 2}O", "H{\\sub 2}O"},
      {"a^{SUPER ^{sub i}}", "a{\\super {\\sub i}}"},
      {"one^ntwo", std::string("one\x03ntwo", 8)},
      {"a^_b", std::string("a\x03_b", 4)},
      {"(*ESC*){newline 2}", "{\\line}{\\line}"},
      {"(*esc*)n", std::string("\x03n", 2)},
      {"^{newline 9999}",
       [] {
         std::string s;
         for (int i = 0; i < 255; ++i) s += "{\\line}";
         return s;
       }()},
      {"^^", "^"},
      {"end^", "end^"},
      {"^{style [color=red] x}", "^{style [color=red] x}"},
      {"^{super open", "{\\super open}"},
      {"a\\b{c}", "a\\\\b\\{c\\}"},
      {std::string("data\x03S:H0000000DEADBEEF", 23), "data\xEF\xBF\xBDS:H0000000DEADBEEF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(escape_convert(c.text, EscapeSyntax{}, nullptr), c.out);
  }
}

// A unicode function writes its character; an argument naming none (not
// hex, 0, above 10FFFF, a surrogate, more than six digits) is written as the
// function's text, as the script elements write it.
TEST(EscapeConvert, UnicodeCharactersAndArgumentsThatNameNone) {
  const struct {
    const char* text;
    const char* out;
  } cases[] = {{"a^{unicode 03B1}b",
                "a\xCE\xB1"
                "b"},
               {"^{UNICODE 1F600}", "\xF0\x9F\x98\x80"},
               {"^{dagger}", "\xE2\x80\xA0"},
               {"^{unicode xyz}", "unicode xyz"},
               {"^{unicode D800}", "unicode D800"},
               {"^{unicode 110000}", "unicode 110000"},
               {"^{unicode 0}", "unicode 0"},
               {"^{unicode}", "unicode"},
               // One-byte characters follow the text's own rules: the mark
               // byte is replaced and group characters are escaped.
               {"^{unicode 3}x", "\xEF\xBF\xBDx"},
               {"^{unicode 7B}^{unicode 5C}", "\\{\\\\"},
               {"^{unicode 41}", "A"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(escape_convert(c.text, EscapeSyntax{}, nullptr), c.out);
  }
}

TEST(EscapeConvert, LiteralSpecialCharactersAreNoted) {
  std::array<uint8_t, 256> special{};
  escape_convert("no specials here", EscapeSyntax{}, &special);
  EXPECT_EQ(special['{'] + special['}'] + special['\\'], 0);
  escape_convert("a{b", EscapeSyntax{}, &special);
  EXPECT_EQ(special['{'], 1);
  EXPECT_EQ(special['\\'], 0);
}

TEST(EscapeConvert, DeepNestingStaysBounded) {
  std::string text;
  for (int i = 0; i < 10000; ++i) text += "^{super ";
  const std::string out = escape_convert(text, EscapeSyntax{}, nullptr);
  EXPECT_FALSE(out.empty());
}

}  // namespace
}  // namespace qor::host::measured
