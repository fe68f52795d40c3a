// A measured cell's border widths, styles and colours from its style, the
// table's style and the table's rules.
#include "measured/table/cell_borders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/abi/document.h"
#include "common/abi/measured.h"
#include "measured/table/style_values.h"

namespace qor::testing {
namespace {

using measured::CellBorderInput;
using measured::CellBorders;

// Sets up a cell style and a table style as record arrays, runs measured::cell_borders_resolve
// over them and checks the width, style, colour and code it answers. Styles owns both arrays and
// puts their addresses into the input at each resolve, so a test can change an entry and simply
// resolve again. The general width of 10 set in the constructor is the fallback behind many of the
// expected numbers. Sides are counted from 1 in names and comments but from 0 in the result
// arrays.
struct Styles {
  std::vector<ArgRecord> cell = std::vector<ArgRecord>(kStyleRecordEntries);
  std::vector<ArgRecord> table = std::vector<ArgRecord>(kStyleRecordEntries);
  Styles() { table[65] = arg_dimension(0, 10.0, 0); }  // the general width
  CellBorders resolve(CellBorderInput in = {}) {
    in.cell_style = cell.data();
    in.table_style = table.data();
    return measured::cell_borders_resolve(in);
  }
};

TEST(CellBordersTest, WithNothingSetNoSideIsDrawn) {
  Styles s;
  const CellBorders b = s.resolve();
  for (int side = 0; side < 4; ++side) EXPECT_EQ(b.widths[side], 0) << side;
  EXPECT_EQ(b.code, 0);
}

TEST(CellBordersTest, AColourWithoutWidthTakesTheDefaultPlusTwoAStyleTheDefault) {
  Styles s;
  s.cell[9] = arg_text(0, "red");         // side 2's colour
  s.cell[107] = arg_int(0, 3);            // side 3's style
  s.cell[69] = arg_dimension(0, 7.0, 0);  // side 4's own width
  const CellBorders b = s.resolve();
  EXPECT_EQ(b.widths[0], 0);
  // The colour alone brings the side to life: general width 10 plus 2.
  EXPECT_EQ(b.widths[1], 12);
  EXPECT_EQ(b.colours[1], "red");
  EXPECT_EQ(b.widths[2], 10);
  EXPECT_EQ(b.styles[2], 3);
  EXPECT_EQ(b.widths[3], 7);
}

TEST(CellBordersTest, ATableWidthIsTheDefaultButNotSent) {
  Styles s;
  s.table[66] = arg_dimension(0, 4.0, 0);
  s.cell[109] = arg_int(0, 1);
  const CellBorders b = s.resolve();
  EXPECT_EQ(b.widths[0], 4);
  s.cell[109] = {};
  // With the cell's style cleared the table's 4 is still set, yet it draws nothing: it can supply
  // a width for a side but not cause one.
  EXPECT_EQ(s.resolve().widths[0], 0);
}

TEST(CellBordersTest, ARowThatStartsAPageDrawsSideOneAtTheGeneralWidth) {
  Styles s;
  s.table[66] = arg_dimension(0, 4.0, 0);
  const CellBorders b = s.resolve({.row_state_flags = ROW_STATE_PAGE_START});
  // The general 10 wins over the table's own 4 for this side.
  EXPECT_EQ(b.widths[0], 10);
  EXPECT_EQ(b.widths[1], 0);
}

TEST(CellBordersTest, TableRulesByKind) {
  struct Case {
    const char* name;
    int32_t rule_bits, cell_flags;
    int32_t width, style;  // side 1
  };
  const Case cases[] = {
      {"frame bit and rule bit: the default width", 0x04, 0x04, 10, 0},
      {"rule bit alone: the rule width", 0x04, 0, 2, 0},
      {"second rule bit: the rule width in the table's code", 0x40, 0, 2, 5},
      {"second rule bit with the table's rules off", 0x40 | 0x20000, 0, 0, 0},
      {"no rule bit", 0, 0x04, 0, 0},
  };
  for (const Case& c : cases) {
    Styles s;
    s.table[71] = arg_dimension(0, 2.0, 0);  // rule width
    s.table[104] = arg_int(0, 1);            // default style, not the border code
    s.table[102] = arg_int(0, 5);            // the table's code, without key 427
    const CellBorders b = s.resolve({.rule_bits = c.rule_bits, .cell_flags = c.cell_flags});
    EXPECT_EQ(b.widths[0], c.width) << c.name;
    // A 0 in the style column stands for the default style 1 from entry 104. Undrawn sides are not
    // asked for their style.
    if (c.width != 0) EXPECT_EQ(b.styles[0], c.style == 0 ? 1 : c.style) << c.name;
    // Entry 102 was stored with key 0, so the second rule bit may draw with its 5 while the
    // resolved code stays 0.
    EXPECT_EQ(b.code, 0) << c.name;
  }
}

TEST(CellBordersTest, TheTablesCodeCountsOnlyUnderItsKey) {
  Styles s;
  s.table[102] = arg_int(427, 6);
  EXPECT_EQ(s.resolve().code, 6);
  s.cell[102] = arg_int(0, 2);
  // The cell's entry counts even with key 0 and goes before the table's 6.
  EXPECT_EQ(s.resolve().code, 2);
}

TEST(CellBordersTest, RuleRowsAndSpacerRows) {
  Styles s;
  s.cell[66] = arg_dimension(0, 4.0, 0);
  s.cell[68] = arg_dimension(0, 4.0, 0);
  s.cell[102] = arg_int(0, 2);
  CellBorders b = s.resolve({.draw_rule = 1});
  EXPECT_EQ(b.widths[0], 30);  // three times the larger of 4 and 10
  b = s.resolve({.spacer_units = 1});
  EXPECT_EQ(b.code, 0);
  // A spacer row keeps the cell's own 4 on side 1 but drops side 3, although a width of 4 was set
  // there as well.
  EXPECT_EQ(b.widths[0], 4);
  EXPECT_EQ(b.widths[2], 0);
  b = s.resolve({.spacer_digits = 1});
  EXPECT_EQ(b.widths[0], 10);
  EXPECT_EQ(b.code, 0);
}

TEST(CellBordersTest, DefaultMarkedEntriesAreUnsetAndLengthsMayBeHeldBehindAPointer) {
  Styles s;
  s.cell[66] = arg_dimension(0, 4.0, 0);
  // The length is stored first and then marked, so a width of 0 shows that the marker outweighs
  // what the entry held.
  arg_set_not_held(&s.cell[66], kDefaultMarker);
  EXPECT_EQ(s.resolve().widths[0], 0);
  measured::StyleMeasurement width{6.9, 0};
  s.cell[66] = arg_pointer(0, &width);
  // Lengths are cut to whole units, not rounded: 6.9 gives 6.
  EXPECT_EQ(s.resolve().widths[0], 6);
  measured::StyleMeasurement missing{std::nan(""), 0};
  s.cell[66] = arg_pointer(0, &missing);
  // A style without a width would take the general 10. The entry that is set but holds NaN blocks
  // that fallback.
  s.cell[109] = arg_int(0, 1);
  EXPECT_EQ(s.resolve().widths[0], 0);  // set, but no usable length
}

}  // namespace
}  // namespace qor::testing
