// The records of a measured cell's "data" events, in their order.
#include "measured/table/cell_events.h"

#include <gtest/gtest.h>

#include <string>

#include "common/abi/measured.h"

namespace qor::testing {
namespace {

// Checks which records the cell event builders write, and in what order, by joining the record
// keys into one line that a test can compare at a glance. The caller supplies the record array,
// sized by a constant of the module. The cell's data event has a fixed length, while the pending
// one answers its count, which is then passed to keys() so that unwritten records are not read.
std::string keys(const ArgRecord* records, int32_t n) {
  std::string line;
  for (int32_t i = 0; i < n; ++i) line += (i ? " " : "") + std::to_string(records[i].key);
  return line;
}

TEST(CellEventsTest, TheCellsDataEventHasTwelveRecordsInOrder) {
  int style = 0;
  ArgRecord r[measured::kCellDataRecords];
  measured::cell_data_records({.span_start = true,
                               .decimal_offset = 700,
                               .font_number = 3,
                               .text = "12.50",
                               .column_id = 4,
                               .column_span = 2,
                               .row_span = 3,
                               .name = "Amount",
                               .style = &style},
                              r);
  EXPECT_EQ(keys(r, 12), "0 2712 2196 3890 2507 3889 287 840 842 843 1786 2479");
  EXPECT_EQ(r[0].as_int(), 32);
  EXPECT_EQ(r[2].type, AT_FLAG);
  EXPECT_EQ(r[2].value.flag, '1');
  EXPECT_EQ(r[3].as_int(), 700);
  EXPECT_EQ(r[4].as_int(), 0);
  // The text is rebuilt from pointer and length, so the check does not lean on a terminator.
  EXPECT_EQ(std::string(r[6].text(), r[6].text_length()), "12.50");
  EXPECT_EQ(r[11].type, AT_POINTER);
  EXPECT_EQ(r[11].as_ptr(), &style);
}

TEST(CellEventsTest, OnlyPlainBodyRowsLeaveTheMarkOff) {
  struct Case {
    int32_t section, units, marked;
  };
  // Section 1 without spacer units is the single unmarked case. Spacer units of 3 mark the row
  // even in section 1.
  for (const Case c :
       {Case{1, 0, 0}, Case{-1, 0, 1}, Case{0, 0, 1}, Case{2, 0, 1}, Case{1, 3, 1}}) {
    ArgRecord r[measured::kCellDataRecords];
    measured::cell_data_records({.section = c.section, .spacer_units = c.units}, r);
    EXPECT_EQ(r[4].as_int(), c.marked) << c.section << " " << c.units;
    // span_start is not given here, and the flag is then a zero byte, not the character '0'.
    EXPECT_EQ(r[2].value.flag, 0);
  }
}

TEST(CellEventsTest, PendingCellEventsHaveSixOrEightRecords) {
  ArgRecord r[measured::kPendingDataRecordsMax];
  int32_t n = measured::pending_data_records({.slot = 2, .spanned_rows = 3}, r);
  EXPECT_EQ(keys(r, n), "0 2712 2196 840 843 2479");
  // The flag is the slot as a digit character, 2 becoming '2'.
  EXPECT_EQ(r[2].value.flag, '2');
  EXPECT_EQ(r[3].as_int(), 3);
  n = measured::pending_data_records({.start_row = true,
                                      .slot = 0,
                                      .spanned_rows = 2,
                                      .with_text = true,
                                      .font_number = 5,
                                      .text = "kept"},
                                     r);
  EXPECT_EQ(keys(r, n), "0 2712 2196 840 843 3889 287 2479");
  // start_row gives '1' although the slot is 0. The two text records sit before the closing 2479,
  // which moves from index 5 to index 7.
  EXPECT_EQ(r[2].value.flag, '1');
  EXPECT_EQ(std::string(r[6].text(), r[6].text_length()), "kept");
}

}  // namespace
}  // namespace qor::testing
