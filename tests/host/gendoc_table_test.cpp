// The generic table of measuring destinations (GENDOC.TABLE): its record
// at creation, the panels of columns that fit the body width (1753), the
// selection of a panel (5671) and the table's left offset (2635).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/abi/output.h"
#include "common/abi/vocabulary.h"
#include "common/invoke.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/output/output.h"

namespace qor {
namespace {

// Computes and selects a table's panels through its methods, then checks what they left in the
// table's records. gendoc() finds the generic part by stepping sizeof(ZodirTablePart) bytes past
// the ZODIR part, so it relies on the two lying next to each other. A test adds its columns,
// computes the panels for a body width and then reads panels by number, counted from 0. The order
// matters: a computation sees the columns present when it runs. chains() selects every panel in
// turn, so it leaves the last one selected.
GendocTablePart* gendoc(void* table) {
  return reinterpret_cast<GendocTablePart*>(
      reinterpret_cast<uint8_t*>(host::part_of<ZodirTablePart>(table)) + sizeof(ZodirTablePart));
}

class GendocTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::host_start();
    ASSERT_EQ(host::object_new("GENDOC", "TABLE", &table_), ST_OK);
  }
  void TearDown() override { host::object_destroy(table_); }

  std::vector<TableColumnRecord*> columns(const std::vector<int32_t>& widths) {
    std::vector<TableColumnRecord*> out;
    for (size_t i = 0; i < widths.size(); ++i) {
      out.push_back(host::table_column_add(table_, "C" + std::to_string(i), widths[i], 'L', 1, 0));
    }
    return out;
  }
  Status compute(int32_t body_width) {
    ArgRecord width = arg_int(675, body_width);
    return invoke_method(table_, nullptr, MID_PANELS_COMPUTE, 1, &width);
  }
  // Each panel as its column numbers along its panel chain, "1 2|3".
  std::string chains() {
    std::string text;
    for (int32_t p = 0; p < gendoc(table_)->panel_count; ++p) {
      ArgRecord args[] = {arg_int(0, p), arg_int(0, 0), arg_pointer(0, nullptr)};
      EXPECT_EQ(invoke_method(table_, nullptr, MID_PANEL_SELECT, 3, args), ST_OK);
      // Selecting a panel also moves the table's first_column to that panel's first column, so a
      // walk from there sees one panel.
      EXPECT_EQ(args[2].as_ptr(), host::part_of<ZodirTablePart>(table_)->first_column);
      EXPECT_EQ(gendoc(table_)->current_panel, p);
      std::string panel;
      for (auto* c = static_cast<TableColumnRecord*>(args[2].as_ptr()); c != nullptr;
           c = c->panel_next) {
        panel += (panel.empty() ? "" : " ") + std::to_string(c->number);
      }
      text += (p > 0 ? "|" : "") + panel;
    }
    return text;
  }

  void* table_ = nullptr;
};

TEST_F(GendocTableTest, CreationSetsFlushModeAndPageMultiple) {
  EXPECT_EQ(gendoc(table_)->flush_mode, 1);
  EXPECT_EQ(gendoc(table_)->page_multiple, 1);
}

TEST_F(GendocTableTest, PanelsOfColumnsThatFitTheBodyWidth) {
  struct Case {
    const char* what;
    std::vector<int32_t> widths;
    int32_t body_width;
    std::string panels;
  };
  // Widths add up until the next column would pass the body width; an exact fit stays. With 300,
  // 300, 300 and 600 the first two fill panel one and the third, at 900, opens panel two. The 900
  // column never fits, so it stands alone and the last 100 starts afresh.
  const Case cases[] = {
      {"all fit", {100, 200, 300}, 600, "1 2 3"},
      {"two panels", {300, 300, 300}, 600, "1 2|3"},
      {"a column wider than the page has a panel of its own", {100, 900, 100}, 600, "1|2|3"},
      {"one column a panel", {600, 600}, 600, "1|2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Columns stay with their table, so a case on the old table would also count the previous
    // case's columns.
    host::object_destroy(table_);
    ASSERT_EQ(host::object_new("GENDOC", "TABLE", &table_), ST_OK);
    columns(c.widths);
    ASSERT_EQ(compute(c.body_width), ST_OK);
    EXPECT_EQ(chains(), c.panels);
  }
}

TEST_F(GendocTableTest, ColumnsArePlacedFromTheirPanelsLeftEdge) {
  const auto cols = columns({300, 200, 400, 100});
  ASSERT_EQ(compute(600), ST_OK);
  ASSERT_EQ(gendoc(table_)->panel_count, 2);
  // 300 + 200 = 500 fits in 600, but 400 more does not, so the third column starts again at 0 and
  // the fourth follows at 400.
  const int32_t expected[] = {0, 300, 0, 400};
  for (size_t i = 0; i < cols.size(); ++i) EXPECT_EQ(cols[i]->x_position, expected[i]) << i;
  // Columns of another panel are not in the selected one.
  EXPECT_EQ(cols[0]->panel & cols[2]->panel, 0);
  EXPECT_EQ(cols[2]->panel, cols[3]->panel);
}

TEST_F(GendocTableTest, SelectingAPanelThatIsNotThereIsRefused) {
  columns({300, 300});
  ASSERT_EQ(compute(400), ST_OK);
  ArgRecord args[] = {arg_int(0, 2), arg_int(0, 0), arg_pointer(0, nullptr)};
  EXPECT_EQ(invoke_method(table_, nullptr, MID_PANEL_SELECT, 3, args), ST_ARG_REJECTED);
  args[0] = arg_int(0, -1);
  EXPECT_EQ(invoke_method(table_, nullptr, MID_PANEL_SELECT, 3, args), ST_ARG_REJECTED);
  EXPECT_EQ(gendoc(table_)->current_panel, 0);
}

TEST_F(GendocTableTest, ATableWithoutColumnsHasNoPanels) {
  ASSERT_EQ(compute(600), ST_OK);
  EXPECT_EQ(gendoc(table_)->panel_count, 0);
  ArgRecord args[] = {arg_int(0, 0), arg_int(0, 0), arg_pointer(0, nullptr)};
  // Panel 0 is accepted even when there are no panels, and the null column tells the caller that
  // there is nothing to walk.
  EXPECT_EQ(invoke_method(table_, nullptr, MID_PANEL_SELECT, 3, args), ST_OK);
  EXPECT_EQ(args[2].as_ptr(), nullptr);
}

TEST_F(GendocTableTest, WithoutABodyWidthEveryColumnIsInOnePanel) {
  columns({5000, 5000, 5000});
  ASSERT_EQ(invoke_method(table_, nullptr, MID_PANELS_COMPUTE, 0, nullptr), ST_OK);
  EXPECT_EQ(gendoc(table_)->panel_count, 1);
  // The 7 is a marker: it shows that the measuring writes 0 itself.
  gendoc(table_)->measure_value = 7;
  ASSERT_EQ(invoke_method(table_, nullptr, MID_TABLE_MEASURE, 0, nullptr), ST_OK);
  EXPECT_EQ(gendoc(table_)->measure_value, 0);
}

}  // namespace
}  // namespace qor
