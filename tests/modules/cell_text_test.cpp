// The measured cell's text preparation: which texts are measured as they
// stand and which go through inline formatting, and the line-break loop
// that must end even when a pass converts nothing.
#include "measured/table/cell_text.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace qor::testing {
namespace {

using measured::FastPathInput;

// Checks two steps of text preparation. cell_text_fast decides from the bytes and the settings
// whether a text can be measured as it stands. cell_text_convert_line_breaks calls a pass again
// and again until no line-break sequence is left, a pass changes nothing or a pass fails. The
// passes here are stand-alone functions that report back through a context pointer.
TEST(CellTextTest, FastPathCases) {
  std::array<uint8_t, 256> special{};
  // The table is indexed by byte value, so a nonzero entry flags that byte. The blank is flagged
  // too, to show that it counts only together with blank_sensitive.
  special[' '] = 1;
  special['<'] = 1;
  struct Case {
    const char* name;
    std::string text;
    FastPathInput in;
    bool fast;
  };
  const FastPathInput plain{.split_char = 0};
  const Case cases[] = {
      {"plain text", "Total 12.5", plain, true},
      {"50% without percent codes", "50%", plain, true},
      {"50% with percent codes", "50%", {.split_char = 0, .percent_codes = true}, false},
      {"escape word as the last seven bytes", "a (*ESC*)", plain, true},
      {"escape word with more after it", "(*ESC*){b}", plain, false},
      {"the escape word alone", "(*ESC*)", plain, true},
      {"the escape character", "a^{b}", {.split_char = 0, .escape_char = '^'}, false},
      {"control mark", std::string("a\x03n b"), plain, false},
      {"NUL", std::string("a\0b", 3), plain, false},
      {"split character", "a|b", {.split_char = '|'}, false},
      {"split character above the limit", "ab", {.split_char = 0x20000}, false},
      {"negative split character", "ab", {.split_char = -1}, false},
      {"flagged blank, not blank sensitive",
       "a b",
       {.split_char = 0, .special = special.data()},
       true},
      {"flagged blank, blank sensitive",
       "a b",
       {.split_char = 0, .special = special.data(), .blank_sensitive = true},
       false},
      {"flagged byte", "a<b", {.split_char = 0, .special = special.data()}, false},
      {"empty", "", plain, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(measured::cell_text_fast(c.text, c.in), c.fast) << c.name;
  }
}

TEST(CellTextTest, ASplitCharacterInsideADoubleByteCharacterStaysOnTheFastPath) {
  const FastPathInput in{.split_char = '|',
                         .split_char_whole = [](std::string_view, size_t position) {
                           // Position 1 is reported as the second half of a character, so a split
                           // character found there must not count.
                           return position != 1;  // byte 1 trails byte 0
                         }};
  EXPECT_TRUE(measured::cell_text_fast("\x81|x", in));
  // Here '|' stands at position 3, which the callback calls a whole character, and the text leaves
  // the fast path.
  EXPECT_FALSE(measured::cell_text_fast("a\x81x|", in));
}

// A pass that converts the first line-break sequence into a blank, or
// (when told to) converts nothing.
struct Passes {
  // Counts the passes, which is how the tests tell a loop that ended in time from one that ran
  // once too often.
  int calls = 0;
  bool stuck = false;
};
Status one_pass(void* context, const std::string& text, std::string* out) {
  auto* p = static_cast<Passes*>(context);
  ++p->calls;
  *out = text;
  if (p->stuck) return ST_OK;
  const size_t at = out->find("\x03n");
  // The sequence is two bytes, the control mark and 'n', and one blank takes the place of both.
  if (at != std::string::npos) out->replace(at, 2, " ");
  return ST_OK;
}

TEST(CellTextTest, LineBreakPassesRunUntilNoneIsLeft) {
  std::string text = "a\x03nb\x03nc";
  Passes passes;
  EXPECT_EQ(measured::cell_text_convert_line_breaks(&text, &one_pass, &passes), ST_OK);
  EXPECT_EQ(text, "a b c");
  // Two sequences take two passes. No third call is made to find out that nothing is left.
  EXPECT_EQ(passes.calls, 2);
}

TEST(CellTextTest, APassThatChangesNothingEndsTheLoop) {
  std::string text = "a\x03nb";
  Passes passes{.stuck = true};
  EXPECT_EQ(measured::cell_text_convert_line_breaks(&text, &one_pass, &passes), ST_OK);
  EXPECT_EQ(passes.calls, 1);
  // The sequence stays in the text and the answer is still ST_OK, so callers can't take success to
  // mean that no line break remains.
  EXPECT_EQ(text, "a\x03nb");
}

TEST(CellTextTest, AFailingPassIsAnswered) {
  std::string text = "a\x03nb";
  const auto failing = [](void*, const std::string&, std::string*) -> Status {
    // The status of the pass must come back unchanged.
    return ST_NO_MEMORY;
  };
  EXPECT_EQ(measured::cell_text_convert_line_breaks(&text, failing, nullptr), ST_NO_MEMORY);
}

}  // namespace
}  // namespace qor::testing
