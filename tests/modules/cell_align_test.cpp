// A measured cell's alignment, decimal offset and insets.
#include "measured/table/cell_align.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/abi/document.h"

namespace qor::testing {
namespace {

using measured::DecimalColumn;

// Builds style records by hand, passes them to measured::cell_alignment and measured::cell_insets
// and checks the letters and numbers that come back. Every test starts from a vector of
// kStyleRecordEntries default records and fills in just the entries it is about, so the others
// count as unset. The column measures go in beside the style, because a decimal offset depends on
// both.
TEST(CellAlignTest, JustificationAndVerticalAlignment) {
  struct Case {
    const char* name;
    const char* justify;  // entry 124, null: unset
    const char* valign;   // entry 125, null: unset
    char default_valign;
    int32_t section, span;
    char want_justify, want_valign;
    int32_t want_offset;
  };
  const DecimalColumn wide{
      .position = 100, .inner_width = 900, .decimal_left = 300, .decimal_right = 200};
  // A decimal offset is expected just where section is nonzero and the span is 1. Over two columns
  // or in section 0 the same "d" falls back to 'r' with offset 0.
  const Case cases[] = {
      {"decimal in a body cell of one column", "D", "T", 0, 1, 1, 'l', 't', 700},
      {"decimal over two columns", "d", nullptr, 'B', 1, 2, 'r', 'b', 0},
      {"decimal in a head cell", "d", nullptr, 0, 0, 1, 'r', 'c', 0},
      {"decimal in a marked body row", "d", nullptr, 0, -1, 1, 'l', 'c', 700},
      {"centred", "C", "m", 0, 1, 1, 'c', 'm', 0},
      {"nothing set", nullptr, nullptr, 0, 1, 1, 0, 'c', 0},
  };
  for (const Case& c : cases) {
    std::vector<ArgRecord> style(kStyleRecordEntries);
    if (c.justify != nullptr) style[124] = arg_text(0, c.justify);
    if (c.valign != nullptr) style[125] = arg_text(0, c.valign);
    const auto a =
        measured::cell_alignment(style.data(), c.default_valign, c.section, c.span, wide);
    EXPECT_EQ(a.justify, c.want_justify) << c.name;
    EXPECT_EQ(a.valign, c.want_valign) << c.name;
    EXPECT_EQ(a.decimal_offset, c.want_offset) << c.name;
  }
}

TEST(CellAlignTest, ANarrowColumnPlacesTheDecimalPointFromItsPosition) {
  std::vector<ArgRecord> style(kStyleRecordEntries);
  style[124] = arg_text(0, "d");
  // Here 300 + 200 = 500 is more than the inner width of 400, and the point is expected at 100 +
  // 300 = 400.
  const DecimalColumn narrow{
      .position = 100, .inner_width = 400, .decimal_left = 300, .decimal_right = 200};
  EXPECT_EQ(measured::cell_alignment(style.data(), 0, 1, 1, narrow).decimal_offset, 400);
}

TEST(CellAlignTest, InsetsAddSpacingAndMarginsAndIgnoreUnsetMargins) {
  std::vector<ArgRecord> style(kStyleRecordEntries);
  style[94] = arg_dimension(0, 20.0, 0);
  style[88] = arg_dimension(0, 5.0, 0);
  style[91] = arg_dimension(0, 20.0, 0);
  // This value marks a margin as unset. No expected inset includes it, while the top shows a real
  // sum, 20 + 5 = 25.
  style[85] = arg_int(0, -2147483647);
  style[92] = arg_int(0, 60);
  style[87] = arg_int(0, 15);
  const auto in = measured::cell_insets(style.data());
  EXPECT_EQ(in.top, 25);
  EXPECT_EQ(in.bottom, 20);
  EXPECT_EQ(in.left, 60);
  EXPECT_EQ(in.right, 15);
}

}  // namespace
}  // namespace qor::testing
