// The cell line rule: pieces, forced breaks, markup that is never measured,
// words wider than the cell cut between characters, nothing lost.
#include "common/cell_wrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor {
namespace {

// Every byte is 10 units wide.
int32_t tens(std::string_view t) {
  return static_cast<int32_t>(t.size()) * 10;
}

std::vector<std::string> texts(const std::vector<CellLine>& lines) {
  std::vector<std::string> out;
  for (const CellLine& line : lines) {
    std::string s;
    for (const CellRun& r : line) s += r.text;
    out.push_back(s);
  }
  return out;
}

TEST(CellWrap, LinesByCase) {
  struct Case {
    const char* text;
    int32_t width;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", 100, {""}},
      {"one two three", 1000, {"one two three"}},
      // A word and its blank are one piece; the blank may overhang.
      {"one two three", 70, {"one two ", "three"}},
      {"one two three", 80, {"one two ", "three"}},
      // A word 2.5 cell widths wide: cut between characters over 3 lines.
      {"abcdefghijklmnopqrstuvwxy", 100, {"abcdefghij", "klmnopqrst", "uvwxy"}},
      {"ab abcdefghijklm", 100, {"ab ", "abcdefghij", "klm"}},
      // Forced breaks, also with no blank before them.
      {"first{\\line}second", 1000, {"first", "second"}},
      {"a{\\line}{\\line}b", 1000, {"a", "", "b"}},
      // Control words and their closing brace are never measured or drawn.
      {"x{\\super 2} y", 1000, {"x2 y"}},
      {"{\\sub low} high", 40, {"low ", "high"}},
      // A lone "{\" is text; the 0x03 mark is dropped; control bytes blank.
      {"a{\\ b", 1000, {"a{\\ b"}},
      {"a{\\", 1000, {"a{\\"}},
      {"mark\x03here", 1000, {"markhere"}},
      {"tab\there", 1000, {"tab here"}},
      // A zero or negative width still makes progress, a character a line.
      {"abc", 0, {"a", "b", "c"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(texts(cell_wrap(c.text, c.width, tens)), c.lines) << c.text << " at " << c.width;
  }
}

TEST(CellWrap, RaisedAndLoweredRuns) {
  const auto lines = cell_wrap("H{\\sub 2}O x{\\super 3}", 1000, tens);
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_EQ(lines[0].size(), 4u);
  EXPECT_EQ(lines[0][0].text, "H");
  EXPECT_EQ(lines[0][1].shift, -1);
  EXPECT_EQ(lines[0][1].text, "2");
  EXPECT_EQ(lines[0][2].text, "O x");
  EXPECT_EQ(lines[0][3].shift, 1);
  EXPECT_EQ(cell_plain_text("H{\\sub 2}O{\\line}x"), "H2O x");
}

}  // namespace
}  // namespace qor
