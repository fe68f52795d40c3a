// MEASURED.TROW's render through the host: spacer rows, the keyed records
// each cell gets, the "row" events, cells of earlier rows that span into the
// row, the page-full answer and the pending records released.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/abi/document.h"
#include "common/abi/measured.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/host.h"
#include "host/internal.h"
#include "measured/table/pending_cell.h"
#include "tests/modules/module_test_support.h"

namespace qor::testing {
namespace {

using measured::PendingCell;

// What the document saw of the row's style record with each pending cell.
std::vector<std::string> g_pending_styles;
// Stays null except in the test that gives the row a style, so doc_event copies style values only
// there and leaves g_pending_styles empty elsewhere.
ArgRecord* g_row_style = nullptr;

std::vector<std::string> g_events;  // the document's events, one a line
std::vector<std::string> g_cells;   // "cell N: records" for each cell render
std::vector<Status> g_results;      // what each cell answers, by cell index
Status g_event_failure = ST_OK;     // answered by the document's events

// Stands in for the document: logs each event's records before answering, so a refused event still
// shows in g_events. With g_row_style set it also copies the style on a data cell event. The copy
// has to be made during the call, because the row puts the style's old values back before render
// returns.
Status doc_event(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  g_events.push_back(records_line(count, args));
  if (g_row_style != nullptr && count > 1 && args[0].as_int() == EVENT_DATA_CELL) {
    const ArgRecord* st = g_row_style;
    std::string_view colour(st[kSlotBorderColours[2].position].text(),
                            st[kSlotBorderColours[2].position].text_length());
    // Joins right edge, height, first border width, border code, third border colour and valign
    // with spaces, cutting doubles to whole numbers, for example "5000 400 20 3 blue b".
    g_pending_styles.push_back(
        std::to_string(static_cast<int>(st[kSlotRightEdge.position].as_double())) + " " +
        std::to_string(static_cast<int>(st[kSlotHeight.position].as_double())) + " " +
        std::to_string(static_cast<int>(st[kSlotBorderWidths[0].position].as_double())) + " " +
        std::to_string(st[kSlotBorderCode.position].as_int()) + " " + std::string(colour) + " " +
        std::string(1, static_cast<char>(st[kSlotValign.position].value.flag)));
  }
  return g_event_failure;
}

// Finds out which cell it is from the int32 that cells() wrote at the start of the instance data.
// An index past the end of g_results answers ST_OK, so a test that leaves the vector empty has
// every cell emit. An answer of 1 stands for a cell that emitted nothing.
Status cell_render(void* cell, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  const int32_t index =
      *reinterpret_cast<int32_t*>(static_cast<uint8_t*>(cell) + kInstanceDataOffset);
  g_cells.push_back("cell " + std::to_string(index) + ": " + records_line(count, args));
  return index < static_cast<int32_t>(g_results.size()) ? g_results[index] : ST_OK;
}

// Each SetUp calls this, and the static flag lets the classes be defined once per process.
void define_fakes() {
  static bool defined = false;
  if (defined) return;
  static const host::HostMethod kDoc[] = {{MID_EVENT, &doc_event}};
  host::host_class_define({"MEASTEST", "ROWDOC", "RPX.RPX", 8, kDoc, 1});
  static const host::HostMethod kCell[] = {{MID_RENDER, &cell_render}};
  // The cell's index, then its style record (attribute 852).
  static const AttrRow kCellAttributes[] = {
      host::host_attr_row(ARG_CELL_STYLE, 8, ATTR_PLAIN, AT_POINTER)};
  // The 16 bytes of instance data hold the int32 index at offset 0 and the style pointer at offset
  // 8. Both cell_render and cells() rely on the index coming first.
  host::host_class_define({"MEASTEST", "ROWCELL", "RPX.RPX", 16, kCell, 1, kCellAttributes, 1});
  // A row style object: its style record (attribute 5676).
  static const AttrRow kStyleAttributes[] = {
      host::host_attr_row(ARG_ROW_STYLE_RECORD, 0, ATTR_PLAIN, AT_POINTER)};
  host::host_class_define({"MEASTEST", "ROWSTYLE", "RPX.RPX", 8, nullptr, 0, kStyleAttributes, 1});
  defined = true;
}

// Builds a row with a table, a recording document and page state owned by the fixture. A test
// changes layout_, slots_ or the row's parts, calls render, then reads what the fakes logged.
class MeasuredRowTest : public ModulesTest {
 protected:
  void SetUp() override {
    ModulesTest::SetUp();
    define_fakes();
    // The logs and answers are globals that outlive a test, so they are emptied before each one.
    g_events.clear();
    g_cells.clear();
    g_results.clear();
    g_pending_styles.clear();
    g_event_failure = ST_OK;
    ASSERT_EQ(host::object_new("MEASTEST", "ROWDOC", &doc_), ST_OK);
    ASSERT_EQ(host::object_new("MEASURED", "table", &table_), ST_OK);
    ASSERT_EQ(host::object_new("MEASURED", "trow", &row_), ST_OK);
    state_.document = doc_;
    state_.spacing_height = 300.0;  // a unit of 10
    state_.layout = &layout_;
    // Leaves enough room that a row does not fill the page unless a test sets the heights itself.
    layout_.remaining_height = 1000;
    // The row reaches layout_ through state_, so a test can set page values directly in layout_
    // and read back what render left there.
    measured_row_part(row_)->doc_state = &state_;
    measured_row_part(row_)->column_count = 3;
  }
  void TearDown() override {
    // Slots still holding a pending cell are released here. The row may already have released some
    // and set them to null, and most tests never fill them.
    for (PendingCell*& p : slots_) measured::pending_cell_release(&p);
    for (void* c : cells_) host::object_destroy(c);
    host::object_destroy(row_);
    host::object_destroy(table_);
    host::object_destroy(doc_);
  }

  // Creates n cells numbered from 0 and hands them to the row. The row is given cells_.data(), so
  // growing the vector afterwards could leave it pointing at freed storage.
  void cells(int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
      void* c = nullptr;
      ASSERT_EQ(host::object_new("MEASTEST", "ROWCELL", &c), ST_OK);
      *reinterpret_cast<int32_t*>(static_cast<uint8_t*>(c) + kInstanceDataOffset) = i;
      cells_.push_back(c);
    }
    zodir_row_part(row_)->cells = cells_.data();
    zodir_row_part(row_)->cell_count = n;
  }

  // Invokes the row's render with its seven arguments. The slots go in by reference with a count
  // of 3, matching the column_count from SetUp, so the row can count them down and clear them in
  // place.
  Status render(int32_t section, int32_t marked = 0, int32_t offset = 0) {
    ArgRecord args[] = {arg_int(0, section),   arg_int(0, 0),      arg_ref(0, nullptr),
                        arg_ref(0, slots_, 3), arg_int(0, marked), arg_int(0, offset),
                        arg_object(0, table_)};
    return invoke_method(row_, nullptr, MID_RENDER, 7, args);
  }

  int32_t pending_present() {
    // Starts at -1 so that an attribute left unanswered cannot pass for 0 or 1.
    ArgRecord r = arg_int(ARG_PENDING_PRESENT, -1);
    EXPECT_EQ(object_get_attributes(table_, 1, &r), ST_OK);
    return r.as_int();
  }

  void* doc_ = nullptr;
  void* table_ = nullptr;
  void* row_ = nullptr;
  std::vector<void*> cells_;
  PendingCell* slots_[3] = {};
  MeasuredDocState state_{};
  PageLayoutState layout_{};
};

TEST_F(MeasuredRowTest, ThreeEmittingCellsGetPositionsOneTwoMinusThreeAndTheirKeys) {
  // g_results is empty, so all three cells emit and get positions 1, 2 and -3; the minus sign
  // marks the last cell.
  cells(3);
  EXPECT_EQ(render(RENDER_SECTION_BODY), ST_OK);
  ASSERT_EQ(g_cells.size(), 3u);
  EXPECT_EQ(g_cells[0],
            "cell 0: 858=1 2537=1 232=* 2236=* 3515=0 662=* 1371=* 256=0 1589=0 799=0 3804=0");
  EXPECT_NE(g_cells[1].find("2537=2 "), std::string::npos);
  EXPECT_NE(g_cells[2].find("2537=-3 "), std::string::npos);
  const std::vector<std::string> expected = {"0=66 858=\"BODY\" 3354=\"\"",
                                             "0=66 858=\"BODY\" 458=1"};
  EXPECT_EQ(g_events, expected);
}

TEST_F(MeasuredRowTest, PositionsCountOnlyCellsThatEmitted) {
  cells(3);
  // Cell 0 answers 1 and is not counted, so cell 1 is offered position 1 again. Cell 2 is then
  // second and last, which gives -2.
  g_results = {1, ST_OK, ST_OK};
  EXPECT_EQ(render(RENDER_SECTION_HEAD), ST_OK);
  EXPECT_NE(g_cells[0].find("2537=1 "), std::string::npos);
  EXPECT_NE(g_cells[1].find("2537=1 "), std::string::npos);
  EXPECT_NE(g_cells[2].find("2537=-2 "), std::string::npos);
  EXPECT_EQ(g_events.front(), "0=66 858=\"HEAD\" 3354=\"\"");
}

TEST_F(MeasuredRowTest, SpacerRowsByType) {
  struct Case {
    char type;
    int32_t first_row_flags;
    std::string spacer_start;  // empty: no spacer row
    std::string cell_keys;     // 256, 1589, 799, 3804 of the first cell render
  };
  // With the fixture's unit of 10, 'B' gives a spacer of 10 and '3' one of 3 * 10 = 30. '0' and
  // '-' give none, though '-' sets 256 for the cells. The first-row flags can suppress a spacer or
  // force one named FAKE with height 0.
  const Case cases[] = {
      {'B', 0, "0=66 577=\"B\" 858=\"BODY\" 3354=\"\" 690=10", "256=0 1589=0 799=1 3804=0"},
      {'3', 0, "0=66 577=\"3\" 858=\"BODY\" 3354=\"\" 690=30", "256=0 1589=1 799=3 3804=0"},
      {'3', FIRST_ROW_NO_SPACER, "", "256=0 1589=0 799=0 3804=0"},
      {'0', 0, "", "256=0 1589=0 799=0 3804=0"},
      {'-', 0, "", "256=1 1589=0 799=0 3804=0"},
      {'x', FIRST_ROW_FAKE_SPACER, "0=66 577=\"x\" 858=\"FAKE\" 3354=\"\" 690=0",
       "256=0 1589=0 799=0 3804=1"},
  };
  cells(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.type));
    g_events.clear();
    g_cells.clear();
    // Render changes the layout, and the same row serves every case, so each case starts from a
    // cleared one.
    layout_ = {};
    layout_.remaining_height = 1000;
    layout_.first_row_flags = c.first_row_flags;
    measured_row_part(row_)->row_type = c.type;
    EXPECT_EQ(render(RENDER_SECTION_BODY), ST_OK);
    if (c.spacer_start.empty()) {
      EXPECT_EQ(g_cells.size(), 1u);
      EXPECT_EQ(g_events.front(), "0=66 858=\"BODY\" 3354=\"\"");
    } else {
      // A spacer renders the row's cells once for itself and once for the row proper, so one cell
      // gives two entries and g_cells[0] belongs to the spacer.
      ASSERT_EQ(g_cells.size(), 2u);
      EXPECT_EQ(g_events.front(), c.spacer_start);
      EXPECT_NE(g_cells[0].find("858=1 "), std::string::npos);
    }
    EXPECT_NE(g_cells[0].find(c.cell_keys), std::string::npos) << g_cells[0];
  }
}

TEST_F(MeasuredRowTest, ABlankSpacerGoesIntoThePageBudgetBeforeTheRow) {
  cells(1);
  measured_row_part(row_)->row_type = 'B';
  layout_.furniture_kind = 0;
  EXPECT_EQ(render(RENDER_SECTION_BODY), ST_OK);
  EXPECT_EQ(layout_.row_height_max, 0);  // committed
  // Start and end of the spacer, then start and end of the row. Index 1 is the spacer's end, which
  // still carries its type in 577.
  ASSERT_EQ(g_events.size(), 4u);
  EXPECT_EQ(g_events[1], "0=66 858=\"BODY\" 577=\"B\" 458=1");
}

TEST_F(MeasuredRowTest, AnOffsetIsSentAsDecimalTextAndNocenterOnTheSpacer) {
  cells(1);
  measured_row_part(row_)->row_type = 'B';
  EXPECT_EQ(render(RENDER_SECTION_BODY, 0, 720), ST_OK);
  EXPECT_EQ(g_events[0], "0=66 577=\"B\" 858=\"BODY\" 3354=\"NOCENTER\" 690=10");
  // Events 0 and 1 belong to the spacer, so the row's own start is at index 2. The cell gets the
  // same offset as an integer, already in the spacer's render.
  EXPECT_EQ(g_events[2], "0=66 858=\"BODY\" 3354=\"720\"");
  EXPECT_NE(g_cells[0].find("3515=720 "), std::string::npos);
}

TEST_F(MeasuredRowTest, TheFirstCellStyleThatFixesAHeightGivesTheRowHeight) {
  cells(3);
  std::vector<ArgRecord> unset(kStyleRecordEntries), fixed(kStyleRecordEntries),
      other(kStyleRecordEntries);
  // Cell 0's style has no height, so the search goes on to cell 1, whose 480.7 is cut to 480. Cell
  // 2's 900 is not used.
  fixed[kCellStyleRowHeight] = arg_dimension(ARG_ROW_HEIGHT, 480.7, 0);
  other[kCellStyleRowHeight] = arg_dimension(ARG_ROW_HEIGHT, 900.0, 0);
  void* styles[] = {unset.data(), fixed.data(), other.data()};
  for (int i = 0; i < 3; ++i) {
    ArgRecord r = arg_pointer(ARG_CELL_STYLE, styles[i]);
    ASSERT_EQ(object_set_attributes(cells_[i], 1, &r), ST_OK);
  }
  EXPECT_EQ(render(RENDER_SECTION_BODY), ST_OK);
  EXPECT_EQ(g_events.front(), "0=66 858=\"BODY\" 3354=\"\" 690=480");
}

TEST_F(MeasuredRowTest, MarkedRowsAndContinuingSpansNegateTheSection) {
  cells(1);
  EXPECT_EQ(render(RENDER_SECTION_FOOT, 1), ST_OK);
  // Only the section number given to the cells turns negative, here 2 to -2; the row event still
  // names FOOT.
  EXPECT_NE(g_cells[0].find("858=-2 "), std::string::npos);
  EXPECT_EQ(g_events.front(), "0=66 858=\"FOOT\" 3354=\"\"");
  g_cells.clear();
  zodir_row_part(row_)->span_value = 2;
  EXPECT_EQ(render(RENDER_SECTION_BODY), ST_OK);
  EXPECT_NE(g_cells[0].find("858=-1 "), std::string::npos);
}

TEST_F(MeasuredRowTest, PageFullOnlyWhenTheRowRunsPastTheRemainingHeight) {
  cells(1);
  struct Case {
    int32_t height;
    Status answer;
  };
  // remaining 1000, continued 100: 900 fits exactly, one twip more does not.
  for (const Case& c : {Case{900, ST_OK}, Case{901, ST_PAGE_COMPLETE}}) {
    // Render clears row_height_max even when it answers page complete, so the heights are set
    // again for each case.
    layout_.continued_height = 100;
    layout_.remaining_height = 1000;
    layout_.row_height_max = c.height;
    EXPECT_EQ(render(RENDER_SECTION_BODY), c.answer) << c.height;
    EXPECT_EQ(layout_.row_height_max, 0);
  }
}

TEST_F(MeasuredRowTest, ASpanOfThreeRowsIsEmittedOnTheTwoFollowingRowsThenReleased) {
  cells(2);
  // Neither cell emits, which is the condition for sending pending cells.
  g_results = {1, 1};
  slots_[1] = measured::pending_cell_new();
  slots_[1]->spanned_rows = 3;
  slots_[1]->rows_remaining = 2;
  slots_[1]->row_height = 250;
  measured_row_part(row_)->row_type = 'B';  // no spacer between spanned rows
  EXPECT_EQ(render(RENDER_SECTION_BODY), ST_OK);
  EXPECT_EQ(pending_present(), 1);
  // Row start, pending cell, row end. The cell in slot 1 is sent with 840=2, and its three spanned
  // rows appear as 843=3.
  ASSERT_EQ(g_events.size(), 3u);
  EXPECT_EQ(g_events[1], "0=32 2712=1 2196=50 840=2 843=3 2479=*");
  ASSERT_NE(slots_[1], nullptr);
  EXPECT_EQ(slots_[1]->rows_remaining, 1);
  // The second render adds events 3 to 5, so the pending cell is at index 4. Its count falls from
  // 1 to 0 and the row clears the slot.
  EXPECT_EQ(render(RENDER_SECTION_BODY), ST_OK);
  EXPECT_EQ(g_events[4], "0=32 2712=1 2196=50 840=2 843=3 2479=*");
  EXPECT_EQ(slots_[1], nullptr);  // done and released
}

TEST_F(MeasuredRowTest, APendingCellIsSentWithItsGeometryInTheRowStyleAndTheStyleIsPutBack) {
  cells(1);
  g_results = {1};
  std::vector<ArgRecord> style(kStyleRecordEntries);
  // A border code of 9 differs from the pending cell's 3, so the event must see 3 and the check
  // after render must find 9 again. The right edge starts unset and has to return to AT_NONE.
  style[kSlotBorderCode.position] = arg_int(kSlotBorderCode.key, 9);
  g_row_style = style.data();
  void* style_object = nullptr;
  ASSERT_EQ(host::object_new("MEASTEST", "ROWSTYLE", &style_object), ST_OK);
  ArgRecord r = arg_pointer(ARG_ROW_STYLE_RECORD, style.data());
  ASSERT_EQ(object_set_attributes(style_object, 1, &r), ST_OK);
  zodir_row_part(row_)->style = style_object;
  slots_[2] = measured::pending_cell_new();
  slots_[2]->right_edge = 5000;
  slots_[2]->height_answer = 400;
  slots_[2]->border_widths[0] = 20;
  slots_[2]->border_code = 3;
  slots_[2]->valign = 'b';
  static const char kBlue[] = "blue";
  slots_[2]->border_colour_texts[2] = kBlue;
  slots_[2]->border_colour_lengths[3] = 4;  // side 3's length is kept fourth
  slots_[2]->rows_remaining = 2;
  EXPECT_EQ(render(RENDER_SECTION_BODY), ST_OK);
  const std::vector<std::string> expected = {"5000 400 20 3 blue b"};
  EXPECT_EQ(g_pending_styles, expected);
  EXPECT_EQ(style[kSlotBorderCode.position].as_int(), 9);
  EXPECT_EQ(style[kSlotRightEdge.position].type, AT_NONE);
  // The row outlives this test body, so the style is detached before it is destroyed, and
  // g_row_style is cleared before the vector behind it goes away.
  zodir_row_part(row_)->style = nullptr;
  g_row_style = nullptr;
  host::object_destroy(style_object);
}

TEST_F(MeasuredRowTest, PendingCellsWaitWhileACellEmits) {
  cells(1);
  slots_[0] = measured::pending_cell_new();
  slots_[0]->rows_remaining = 1;
  EXPECT_EQ(render(RENDER_SECTION_BODY), ST_OK);
  // The cell emits, so only the row's start and end are sent, and the pending cell keeps its count
  // of 1 for a later row.
  EXPECT_EQ(g_events.size(), 2u);
  ASSERT_NE(slots_[0], nullptr);
  EXPECT_EQ(slots_[0]->rows_remaining, 1);
}

TEST_F(MeasuredRowTest, AFailingCellAbandonsTheRowAndKeepsItsStatus) {
  cells(3);
  // Cell 1 stops the row, so cell 2 is never rendered. The closing event carries 287="NULL", and
  // the rendering flag is cleared despite the failure.
  g_results = {ST_OK, ST_ROW_BREAK_BEFORE};
  EXPECT_EQ(render(RENDER_SECTION_BODY), ST_ROW_BREAK_BEFORE);
  EXPECT_EQ(g_cells.size(), 2u);
  EXPECT_EQ(g_events.back(), "0=66 458=1 287=\"NULL\"");
  EXPECT_EQ(layout_.row_state_flags & ROW_STATE_RENDERING, 0);
}

TEST_F(MeasuredRowTest, AFailingAbandonEventReplacesTheStatus) {
  cells(1);
  // Every event now fails, beginning with the row's start, so no cell is rendered, yet the abandon
  // event is still sent.
  g_event_failure = ST_NO_MEMORY;
  EXPECT_EQ(render(RENDER_SECTION_BODY), ST_NO_MEMORY);
  EXPECT_TRUE(g_cells.empty());
  EXPECT_EQ(g_events.back(), "0=66 458=1 287=\"NULL\"");
}

TEST_F(MeasuredRowTest, TooFewArgumentsAreRefused) {
  EXPECT_EQ(invoke_method(row_, nullptr, MID_RENDER, 0, nullptr), ST_ARG_REJECTED);
}

}  // namespace
}  // namespace qor::testing
