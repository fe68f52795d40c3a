// The measured cell's line count, height and page fit answers, case by case
// over the page layout state.
#include "measured/table/cell_lines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

namespace qor::measured {
namespace {

// Every byte 100 twips wide.
int32_t hundreds(void*, std::string_view t) {
  return static_cast<int32_t>(t.size()) * 100;
}

PageLayoutState roomy() {
  PageLayoutState l;
  std::memset(&l, 0, sizeof l);
  l.remaining_height = 10000;
  l.table_panel_count = 1;
  l.table_body_rows = 10;
  l.fresh_page = 1;
  return l;
}

CellLineInput cell(std::string_view text, int32_t span_width) {
  CellLineInput in;
  in.text = text;
  in.span_width = span_width;
  in.natural_width = static_cast<int32_t>(text.size()) * 100;
  in.line_height = 200;
  in.inset_top = in.inset_bottom = 25;
  in.inset_left = in.inset_right = 50;
  return in;
}

TEST(CellLines, WrapsAtTheCellsOwnWidth) {
  struct Case {
    const char* text;
    int32_t span_width;
    int32_t wraps;
  };
  const Case cases[] = {
      {"short", 1000, 0},
      // Pieces at the cell's inner width (900): "one two " is 800.
      {"one two three four", 1000, 2},
      // A word 2.5 inner widths wide is cut over three lines.
      {"abcdefghijklmnopqrstuvw", 1000, 2},
      {"a{\\line}b", 1000, 1},
      // Leading and trailing blanks are not measured.
      {"   eightchr   ", 1000, 0},
  };
  for (const Case& c : cases) {
    PageLayoutState l = roomy();
    CellLineOutput out;
    EXPECT_EQ(cell_line_measure(cell(c.text, c.span_width), &l, hundreds, nullptr, &out), ST_OK);
    EXPECT_EQ(out.text_lines, c.wraps) << c.text;
    const int32_t text_height = c.wraps == 0 ? 200 : 200 * (c.wraps + 1);
    EXPECT_EQ(out.row_height, 50 + text_height) << c.text;
    EXPECT_EQ(l.row_wrap_lines, 0);
  }
}

TEST(CellLines, RaisedTextIsEstimatedAndSpacingRaisesTheRow) {
  PageLayoutState l = roomy();
  CellLineOutput out;
  // "{\super " is not wrapped exactly: natural 2000 over 900 gives 2 + 0.
  CellLineInput in = cell("x{\\super 2} and more text", 1000);
  in.natural_width = 2000;
  EXPECT_EQ(cell_line_measure(in, &l, hundreds, nullptr, &out), ST_OK);
  EXPECT_EQ(out.text_lines, 2);
  // Spacing 20 over a cell height of 250.
  l = roomy();
  l.row_spacing_percent = 20;
  in = cell("a", 1000);
  EXPECT_EQ(cell_line_measure(in, &l, hundreds, nullptr, &out), ST_OK);
  EXPECT_EQ(out.row_height, 300);
  EXPECT_EQ(l.row_height_max, 300);
}

TEST(CellLines, ImagesSetTheLineHeight) {
  PageLayoutState l = roomy();
  CellLineOutput out;
  CellLineInput in = cell("one two three", 500);  // 2 wraps at 400
  in.natural_width = 300;
  in.inset_top = in.inset_bottom = in.inset_left = in.inset_right = 0;
  in.pre = CellImage{100, 300, true};
  ASSERT_EQ(cell_line_measure(in, &l, hundreds, nullptr, &out), ST_OK);
  EXPECT_EQ(out.line_height, -300);
  EXPECT_EQ(out.row_height, (2 + 1) * 300);
}

// Settings of the page layout state for one page fit case.
struct Fit {
  const char* what;
  int32_t panels, group, panel, index, fresh, flags, fixed, heads;
  int32_t remaining, used, panel_used, break_row, tallest, row;
  Status answer;
};

TEST(CellLines, PageFitAnswers) {
  const Fit cases[] = {
      // what                      pan grp pnl idx fr  flg  fix hd  P     U    Q    brk  max   R
      // answer
      {"exactly the room left", 1, 0, 0, 3, 1, 0, 0, 0, 1000, 700, 0, 0, 0, 300, ST_OK},
      {"one twip over", 1, 0, 0, 3, 1, 0, 0, 0, 1000, 701, 5, 0, 0, 300, ST_ROW_BREAK_BEFORE},
      {"taller than the page", 1, 0, 0, 3, 1, 0, 0, 0, 1000, 900, 0, 0, 1200, 1200, ST_OK},
      {"first row keeps the next", 1, 0, 0, 0, 0, 0, 0, 0, 1000, 500, 0, 0, 0, 300,
       ST_ROW_BREAK_BEFORE},
      {"first row, fresh page", 1, 0, 0, 0, 1, 0, 0, 0, 1000, 500, 0, 0, 0, 300, ST_OK},
      {"repeat row", 1, 0, 0, 0, 1, 0x10, 0, 0, 1000, 500, 0, 0, 0, 300, ST_ROW_BREAK_BEFORE},
      {"one panel per page", 2, 2, 0, 0, 1, 0, 0, 0, 1000, 0, 0, 0, 0, 600, ST_PAGE_COMPLETE},
      {"slot full", 2, 2, 0, 4, 1, 0, 0, 0, 1000, 0, 400, 0, 0, 200, ST_PANEL_SLOT_FULL},
      {"later panel, up to the break", 2, 0, 1, 4, 1, 0, 0, 0, 1000, 500, 0, 6, 0, 200, ST_OK},
      {"later panel, no room", 2, 0, 1, 4, 1, 0, 0, 0, 1000, 850, 0, 6, 0, 200,
       ST_ROW_BREAK_BEFORE},
      // A later panel's body row needs only itself: the rest of the chunk
      // goes on below the repeated heads of the next page.
      {"later panel, the row fits, its chunk not", 2, 0, 1, 1, 1, 0, 0, 0, 1000, 700, 0, 6, 0, 200,
       ST_OK},
      {"fixed rows, room", 3, 0, 0, 0, 1, 0, 5, 1, 1000, 0, 0, 0, 0, 250, ST_OK},
      {"fixed rows, short", 3, 0, 0, 0, 1, 0, 5, 1, 1000, 1, 0, 0, 0, 250, ST_ROW_BREAK_BEFORE},
      // No division by a zero group size or row height.
      {"zero everything", 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, ST_OK},
  };
  for (const Fit& c : cases) {
    PageLayoutState l = roomy();
    l.table_panel_count = c.panels;
    l.panel_group_size = c.group;
    l.current_panel = c.panel;
    l.current_row_index = c.index;
    l.fresh_page = c.fresh;
    l.row_state_flags = c.flags;
    l.fixed_rows_per_page = c.fixed;
    l.table_head_rows = c.heads;
    l.remaining_height = c.remaining;
    l.body_used = c.used;
    l.panel_used = c.panel_used;
    l.panel_break_row = c.break_row;
    l.row_height_max = c.tallest;
    EXPECT_EQ(cell_page_fit(&l, c.row, 1, 0), c.answer) << c.what;
    if (c.answer == ST_ROW_BREAK_BEFORE) {
      EXPECT_EQ(l.body_used, 0) << c.what;
      EXPECT_EQ(l.panel_used, 0) << c.what;
    }
    if (c.answer == ST_PAGE_COMPLETE) EXPECT_EQ(l.panel_group_size, 1) << c.what;
    if (c.answer == ST_PANEL_SLOT_FULL) {
      EXPECT_EQ(l.panel_break_row, c.index) << c.what;
      EXPECT_EQ(l.panel_used_at_break, c.panel_used) << c.what;
    }
  }
  // A later panel's head row keeps one body row with it, unless it is the
  // first row after a break.
  for (const auto& [flags, answer] :
       {std::pair{0, ST_ROW_BREAK_BEFORE}, std::pair{ROW_STATE_FIRST_ROW, ST_OK}}) {
    PageLayoutState h = roomy();
    h.table_panel_count = 2;
    h.current_panel = 1;
    h.panel_break_row = 6;
    h.row_state_flags = flags;
    h.remaining_height = 1000;
    h.body_used = 700;
    EXPECT_EQ(cell_page_fit(&h, 200, 0, 0), answer) << flags;
  }
  // Furniture is measured without a page fit.
  PageLayoutState l = roomy();
  l.furniture_kind = 1;
  l.remaining_height = 0;
  CellLineOutput out;
  EXPECT_EQ(cell_line_measure(cell("a", 1000), &l, hundreds, nullptr, &out), ST_OK);
}

}  // namespace
}  // namespace qor::measured
