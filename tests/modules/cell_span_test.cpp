// The width a measured cell covers in the current panel.
#include "measured/table/cell_span.h"

#include <gtest/gtest.h>

#include <array>

namespace qor::testing {
namespace {

using measured::SpanColumn;

// Five columns of 1000 with gaps of 100; columns 3 and 4 (index 2, 3) lie in
// another panel, so the panel chain runs 0, 1, 4 with column 4 placed after 1.
struct Table {
  std::array<SpanColumn, 5> c{};
  Table() {
    const int32_t positions[] = {0, 1100, 0, 1100, 2200};
    for (size_t i = 0; i < c.size(); ++i) {
      c[i].position = positions[i];
      c[i].width = 1000;
      c[i].outside_panel = i == 2 || i == 3;
      if (i + 1 < c.size()) c[i].next_column = &c[i + 1];
    }
    c[0].panel_next = &c[1];
    c[1].panel_next = &c[4];
  }
};

TEST(CellSpanTest, Cases) {
  struct Case {
    const char* name;
    int first, span, offset;
    bool visible;
    int32_t width, right_edge;
  };
  const Case cases[] = {
      {"one column", 0, 1, 0, true, 1000, 1000},
      {"two columns with their gap", 0, 2, 0, true, 2100, 2100},
      {"the row's offset moves the right edge", 1, 1, 720, true, 1000, 720 + 2100},
      {"columns all outside the panel", 2, 2, 0, false, 0, 0},
      {"a span that runs out of the panel stops at its last visible column", 1, 3, 0, true, 1000,
       2100},
      {"the panel's columns past a hidden run", 1, 4, 0, true, 2100, 3200},
  };
  for (const Case& k : cases) {
    Table t;
    const auto s = measured::cell_span(&t.c[k.first], k.span, k.offset);
    EXPECT_EQ(s.visible, k.visible) << k.name;
    EXPECT_EQ(s.width, k.width) << k.name;
    EXPECT_EQ(s.right_edge, k.right_edge) << k.name;
  }
}

TEST(CellSpanTest, AColumnEndingAtPositionZeroIsNotVisible) {
  SpanColumn zero{.position = 0, .width = 0};
  EXPECT_FALSE(measured::cell_span(&zero, 1, 0).visible);
  EXPECT_FALSE(measured::cell_span(nullptr, 1, 0).visible);
}

}  // namespace
}  // namespace qor::testing
