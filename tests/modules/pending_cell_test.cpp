// The records cells spanning rows leave in the per-column array.
#include "measured/table/pending_cell.h"

#include <gtest/gtest.h>

namespace qor::testing {
namespace {

using measured::PendingCell;
using measured::PendingCells;

struct Slots {
  PendingCell* slots[4] = {};
  PendingCells view() { return {slots, 4}; }
  ~Slots() {
    for (PendingCell*& p : slots) measured::pending_cell_release(&p);
  }
};

TEST(PendingCellTest, ASpanOfThreeRowsLeavesTwoAndCountsDownToDone) {
  Slots s;
  PendingCell* p = measured::pending_cell_open(s.view(), 3, 3, 1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(s.slots[3], p);
  EXPECT_EQ(p->rows_remaining, 2);
  EXPECT_EQ(p->spanned_rows, 3);
  // Later rows' first cells start at column 1 of the slots after it: not
  // counted; a first cell past it counts it.
  measured::pending_cells_step_before(s.view(), 3, 1);
  EXPECT_EQ(p->rows_remaining, 2);
  measured::pending_cells_step_before(s.view(), 4, 1);
  EXPECT_EQ(p->rows_remaining, 1);
  EXPECT_EQ(p->event_flag, 1);
  EXPECT_FALSE(p->done);
  measured::pending_cells_step_before(s.view(), 4, 0);
  EXPECT_EQ(p->rows_remaining, 0);
  EXPECT_TRUE(p->done);
  measured::pending_cells_step_before(s.view(), 4, 0);
  EXPECT_EQ(p->rows_remaining, 0);  // not below 0
}

TEST(PendingCellTest, TheStepSkipsTheColumnsARecordSpans) {
  Slots s;
  PendingCell* wide = measured::pending_cell_open(s.view(), 0, 2, 2);
  // A record inside the columns the wide one covers is stepped over.
  PendingCell* inner = measured::pending_cell_open(s.view(), 1, 3, 1);
  measured::pending_cells_step_before(s.view(), 3, 0);
  EXPECT_EQ(wide->rows_remaining, 0);
  EXPECT_EQ(inner->rows_remaining, 2);
}

TEST(PendingCellTest, SlotsOutsideTheArrayOpenNothing) {
  Slots s;
  EXPECT_EQ(measured::pending_cell_open(s.view(), 4, 2, 1), nullptr);
  EXPECT_EQ(measured::pending_cell_open(s.view(), -1, 2, 1), nullptr);
  measured::pending_cells_step_before(s.view(), 9, 0);  // no slot past the array is read
}

}  // namespace
}  // namespace qor::testing
