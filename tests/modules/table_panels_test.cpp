// The measured table's decisions: the strategy a table gets, when a row end
// lays the collected rows out, the page-break event before a row, what a
// row's answer means, and the messages a table issues once.
#include "measured/table/table_panels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/abi/document.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/host.h"
#include "host/output/output.h"
#include "tests/modules/module_test_support.h"

namespace qor::testing {
namespace {

using measured::BreakEvent;
using measured::PanelStrategy;
using measured::RowOutcome;

// Each case gives the chooser a freshly zeroed layout and checks the strategy together with the
// two layout fields it writes. The pairs pin the borders: with 4 panels, 19 body rows still give
// PanelFlow and 20 give RowChunk, while 3 panels with only 5 rows already give RowChunk.
TEST(TablePanels, StrategyChoice) {
  struct Case {
    const char* what;
    int32_t flags, panels, body_rows;
    bool defer;
    int32_t marker, fixed;  // continuing_marker and fixed rows per page before
    PanelStrategy strategy;
    // A marker_after of -1 beside a marker of 0 means the choice itself wrote the marker, as it
    // does for the short and wide table and for deferred rows. Zero or one panel also gives
    // PanelFlow but leaves the marker at 0.
    int32_t marker_after, across;
  };
  const Case cases[] = {
      {"no panels", 0, 0, 50, false, 0, 0, PanelStrategy::PanelFlow, 0, 0},
      {"one panel", 0, 1, 50, false, 0, 0, PanelStrategy::PanelFlow, 0, 0},
      {"4 panels, 19 rows: short and wide", 0, 4, 19, false, 0, 0, PanelStrategy::PanelFlow, -1, 0},
      {"4 panels, 20 rows", 0, 4, 20, false, 0, 0, PanelStrategy::RowChunk, 0, 0},
      {"3 panels, 5 rows", 0, 3, 5, false, 0, 0, PanelStrategy::RowChunk, 0, 0},
      {"marker -1 with fixed rows", 0, 4, 50, false, -1, 5, PanelStrategy::RowChunk, -1, 0},
      {"marker -1 alone", 0, 4, 50, false, -1, 0, PanelStrategy::PanelFlow, -1, 0},
      {"deferred rows", 0, 2, 50, true, 0, 0, PanelStrategy::PanelFlow, -1, 0},
      {"across, 2 panels", 0x80, 2, 50, false, 0, 0, PanelStrategy::AcrossPages, 0, 1},
      {"across, 1 panel", 0x80, 1, 50, false, 0, 0, PanelStrategy::PanelFlow, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PageLayoutState l{};
    l.continuing_marker = c.marker;
    l.fixed_rows_per_page = c.fixed;
    // No case expects 7, so an expected 0 proves that the chooser cleared the field and did not
    // merely leave it alone.
    l.panels_across_pages = 7;
    EXPECT_EQ(measured::panel_strategy_choose({c.flags, c.panels, c.body_rows, c.defer}, &l),
              c.strategy);
    EXPECT_EQ(l.continuing_marker, c.marker_after);
    EXPECT_EQ(l.panels_across_pages, c.across);
  }
}

// A pass is due once the rows exceed capacity times multiple: 41 is over 40 * 1, but 40 is not,
// and 41 is under 40 * 2. A marked last row brings the pass forward with 2 rows, though not with
// 1. Flags of exactly 0x10 hold it back even at 100 rows, while 0x14 does not, so the whole word
// counts and not just that bit.
TEST(TablePanels, RowEndPass) {
  struct Case {
    const char* what;
    int32_t flush, flags, rows, capacity, multiple, last_flag;
    bool due;
  };
  const Case cases[] = {
      {"a page's worth and one", 1, 0, 41, 40, 1, 0, true},
      {"exactly a page", 1, 0, 40, 40, 1, 0, false},
      {"two pages asked", 1, 0, 41, 40, 2, 0, false},
      {"flags exactly 0x10", 1, 0x10, 100, 40, 1, 0, false},
      {"flags 0x14", 1, 0x14, 100, 40, 1, 0, true},
      {"not flushing", 0, 0, 100, 40, 1, 0, false},
      {"last row marked", 1, 0, 2, 40, 1, 1, true},
      {"last row marked, one row", 1, 0, 1, 40, 1, 1, false},
      {"no capacity", 1, 0, 1, 0, 1, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(
        measured::row_end_pass_due({c.flush, c.flags, c.rows, c.capacity, c.multiple, c.last_flag}),
        c.due);
  }
  // A first argument of 5 gives 6, one more than itself, and the 40 plays no part. A first
  // argument of 0 hands the 40 back without the extra one.
  EXPECT_EQ(measured::row_end_capacity(5, 40), 6);
  EXPECT_EQ(measured::row_end_capacity(0, 40), 40);
}

// Folds an event into one string so that a single comparison covers both fields. An event sent
// with an empty value prints as "break -", which keeps it apart from "none", where nothing is
// sent.
std::string shown(const BreakEvent& e) {
  return e.send ? "break " + std::string(e.value.empty() ? "-" : e.value) : "none";
}

// Runs the same row position through the rules of all three strategies, so each case line shows
// where they part. For body row 0 in panel 2 the chunk and across rules say CONTINUING, while the
// flow rule still says FLUSH.
TEST(TablePanels, BreakEvents) {
  struct Case {
    const char* what;
    int32_t body_index;  // -1 a head row
    int32_t panel;
    bool fresh;
    std::string chunk, flow, across;
  };
  const Case cases[] = {
      {"head row, panel 0", -1, 0, false, "break FLUSH", "break FLUSH", "break FLUSH"},
      {"head row, panel 0, fresh page", -1, 0, true, "break FLUSH", "none", "none"},
      {"head row, panel 1, fresh page", -1, 1, true, "break FLUSH", "break FLUSH", "none"},
      {"body row 0, panel 0", 0, 0, false, "break FLUSH", "break FLUSH", "break CONTINUING"},
      {"body row 0, panel 2", 0, 2, false, "break CONTINUING", "break FLUSH", "break CONTINUING"},
      {"body row 7", 7, 1, false, "break -", "break -", "break CONTINUING"},
      {"body row 7, fresh page", 7, 1, true, "break -", "break -", "break -"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The chunk rule is not told whether the page is fresh, so the first two cases must give the
    // same FLUSH. The flow rule does know, and drops the event for the head row of panel 0 on a
    // fresh page, though not for panel 1.
    EXPECT_EQ(shown(measured::chunk_break_event(c.body_index, c.panel)), c.chunk);
    EXPECT_EQ(shown(measured::flow_break_event(c.fresh, c.body_index, c.panel)), c.flow);
    // The across rule is not told the panel. A fresh page changes its answer for body row 7 from
    // CONTINUING to a break with an empty value, and for a head row from FLUSH to no event.
    EXPECT_EQ(shown(measured::across_break_event(c.fresh, c.body_index)), c.across);
  }
}

// The same status can mean different things by context. A full slot ends the section under
// RowChunk but is a failure under PanelFlow, and a row that does not fit counts as emitted when
// the furniture kind is not 0. The status 0x80400001 also reads as BreakBefore, so comparing the
// whole word with one constant would miss it.
TEST(TablePanels, RowAnswers) {
  struct Case {
    const char* what;
    Status answer;
    bool last;
    int32_t furniture;
    PanelStrategy strategy;
    RowOutcome outcome;
    // Only a completed page asks for a break after the row, and not when that row is the last of
    // its section.
    bool break_after;
  };
  const Case cases[] = {
      {"emitted", ST_OK, false, 0, PanelStrategy::PanelFlow, RowOutcome::Emitted, false},
      {"does not fit", ST_ROW_BREAK_BEFORE, false, 0, PanelStrategy::PanelFlow,
       RowOutcome::BreakBefore, false},
      {"does not fit, high bits set", static_cast<Status>(0x80400001u), false, 0,
       PanelStrategy::RowChunk, RowOutcome::BreakBefore, false},
      {"does not fit in furniture", ST_ROW_BREAK_BEFORE, false, 4, PanelStrategy::PanelFlow,
       RowOutcome::Emitted, false},
      {"slot full, row chunks", ST_PANEL_SLOT_FULL, false, 0, PanelStrategy::RowChunk,
       RowOutcome::SectionEnds, false},
      {"slot full, panel flow", ST_PANEL_SLOT_FULL, false, 0, PanelStrategy::PanelFlow,
       RowOutcome::Failed, false},
      {"page complete", ST_PAGE_COMPLETE, false, 0, PanelStrategy::RowChunk,
       RowOutcome::PageComplete, true},
      {"page complete on the section's last row", ST_PAGE_COMPLETE, true, 0,
       PanelStrategy::RowChunk, RowOutcome::PageComplete, false},
      {"failure", ST_NO_MEMORY, false, 0, PanelStrategy::AcrossPages, RowOutcome::Failed, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const measured::RowAnswer a = measured::row_answer(c.answer, c.last, c.furniture, c.strategy);
    EXPECT_EQ(a.outcome, c.outcome);
    EXPECT_EQ(a.break_after, c.break_after);
  }
}

// With no bits a head row shows in the middle panel too. Bit 0x01 limits it to panel 0 and bit
// 0x02 to the last panel, which is panel 2 of 3. A single panel is both first and last, so 0x03
// shows there. With 0 panels the row shows whatever the bits and panel number say, even for panel
// 5.
TEST(TablePanels, HeadRowsForTheFirstOrLastPanelOnly) {
  struct Case {
    int32_t bits, panel, panels;
    bool shown;
  };
  const Case cases[] = {
      {0, 1, 3, true},     {0x01, 0, 3, true}, {0x01, 1, 3, false}, {0x02, 2, 3, true},
      {0x02, 0, 3, false}, {0x03, 0, 1, true}, {0x01, 0, 0, true},  {0x02, 5, 0, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(measured::head_row_shown(c.bits, c.panel, c.panels), c.shown)
        << c.bits << " in panel " << c.panel << " of " << c.panels;
  }
}

TEST(TablePanels, FirstRowFlagsAndMarkedRows) {
  EXPECT_EQ(measured::first_row_flags_for(0, 0, 5, 0), FIRST_ROW_NO_SPACER);
  // The fake spacer needs the 0x04 bit and a third argument above 10: 11 adds it and 10 does not.
  // If either of the first two arguments is 1, no flag is set, even with 50.
  EXPECT_EQ(measured::first_row_flags_for(0, 0, 11, 0x04),
            FIRST_ROW_NO_SPACER | FIRST_ROW_FAKE_SPACER);
  EXPECT_EQ(measured::first_row_flags_for(0, 0, 10, 0x04), FIRST_ROW_NO_SPACER);
  EXPECT_EQ(measured::first_row_flags_for(0, 1, 50, 0x04), 0);
  EXPECT_EQ(measured::first_row_flags_for(1, 0, 50, 0x04), 0);
  int32_t left = 2;
  std::string args;
  // The counter is passed by address and used up by the calls: with 2 left, the first two rows get
  // 1 and the next two get 0.
  for (int i = 0; i < 4; ++i) args += std::to_string(measured::row_marked_argument(0, &left));
  EXPECT_EQ(args, "1100");
  // An argument that is already set comes back unchanged, even though the counter has run out by
  // now.
  EXPECT_EQ(measured::row_marked_argument(7, &left), 7);
}

// Checks the rule that keeps the chunk loop from spinning. Completion is judged by the row counts,
// so 0 of 0 is complete without any progress. Otherwise a cycle that advanced goes on to the next
// chunk, one that only broke the page is repeated, and one that did neither must force a row, or
// the same state would come round again.
TEST(TablePanels, EveryRowChunkCycleShowsARowOrBreaksThePage) {
  using measured::ChunkStep;
  struct Case {
    const char* what;
    int32_t done, rows;
    bool advanced, broken;
    ChunkStep step;
  };
  const Case cases[] = {
      {"all rows shown", 40, 40, true, false, ChunkStep::Complete},
      {"no body rows", 0, 0, false, false, ChunkStep::Complete},
      {"a chunk shown", 20, 40, true, true, ChunkStep::NextChunk},
      {"nothing shown, the page broke", 0, 40, false, true, ChunkStep::RepeatCycle},
      {"nothing shown, no break", 0, 40, false, false, ChunkStep::ForceRow},
      {"no progress after a chunk", 20, 40, false, false, ChunkStep::ForceRow},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(measured::chunk_after_cycle(c.done, c.rows, c.advanced, c.broken), c.step) << c.what;
  }
}

class TableMessagesTest : public ModulesTest {
 protected:
  // Counts over all the messages recorded so far and clears nothing, so the expected numbers
  // within one test add up: 858 goes from 1 to 2 when a second table fails.
  static int count(int32_t group, int32_t number) {
    int n = 0;
    for (const host::Recorded& r : host::host_records()) {
      if (r.group == group && r.number == number) ++n;
    }
    return n;
  }
};

// The caller's flags word remembers which messages the table has issued. The second failure with
// the same word adds nothing, and table_message_end sets the word back to 0, which lets the next
// table speak again. As no page was completed, the end issues no 1330.
TEST_F(TableMessagesTest, FailedRowMessagesComeOnceATable) {
  int32_t flags = 0;
  measured::table_message_row_failed(&flags, PanelStrategy::RowChunk);
  measured::table_message_row_failed(&flags, PanelStrategy::RowChunk);
  EXPECT_EQ(count(580, 858), 1);
  EXPECT_EQ(count(580, 859), 1);
  measured::table_message_end(&flags);
  EXPECT_EQ(flags, 0);
  EXPECT_EQ(count(580, 1330), 0);
  // The next table issues it again; panel flow has no 859.
  measured::table_message_row_failed(&flags, PanelStrategy::PanelFlow);
  EXPECT_EQ(count(580, 858), 2);
  EXPECT_EQ(count(580, 859), 1);
}

// The page-completed bit makes the end message 1330 appear. Ending also clears the word, so the
// second call finds no bit and the count stays at 1.
TEST_F(TableMessagesTest, ACompletedPageGivesTheEndMessage) {
  int32_t flags = measured::TABLE_PAGE_COMPLETED;
  measured::table_message_render_failed();
  EXPECT_EQ(count(580, 793), 1);
  measured::table_message_end(&flags);
  EXPECT_EQ(count(580, 1330), 1);
  measured::table_message_end(&flags);
  EXPECT_EQ(count(580, 1330), 1);
}

std::vector<std::string> g_panel_events;  // the document's events and the driver's skips

// Leaves out the method number, so an event's line starts with its arguments, the event name under
// key 0 coming first.
Status panel_doc_event(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  g_panel_events.push_back(records_line(count, args, true));
  return ST_OK;
}
// Puts the method number in front because five methods share this handler. A call without
// arguments leaves just the number and a space, which is why some expected strings end in a space.
Status panel_doc_call(void*, const BindingData*, int32_t number, int32_t count, ArgRecord* args) {
  g_panel_events.push_back(std::to_string(number) + " " + records_line(count, args));
  return ST_OK;
}
int32_t g_mark_answer = 0;  // what a row answers under 2361
// The line is recorded before the answer is written, so the expected calls show the 2361 value
// that was passed in, not g_mark_answer. A call without that key gets no answer.
Status panel_row_mark(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  g_panel_events.push_back(records_line(count, args));
  if (ArgRecord* r = arg_find(count, args, ARG_MARK_ANSWER); r != nullptr) {
    *r = arg_int(ARG_MARK_ANSWER, g_mark_answer);
  }
  return ST_OK;
}
Status panel_oda_skip(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  g_panel_events.push_back("parskip " + records_line(count, args));
  return ST_OK;
}

// Replaces the document, the driver and the row by small classes that only write what they are
// sent to g_panel_events, while the table is the real MEASURED one. Comparing that single list
// checks the order of calls across several objects.
class PanelEventsTest : public ModulesTest {
 protected:
  void SetUp() override {
    ModulesTest::SetUp();
    // SetUp runs before each test, but the classes are defined once for the process. The method
    // tables are static too, so pointers to them stay valid after this call.
    static bool defined = false;
    if (!defined) {
      static const host::HostMethod kDoc[] = {
          {MID_EVENT, &panel_doc_event},    {MID_TABLE_START, &panel_doc_call},
          {MID_ROW_START, &panel_doc_call}, {MID_TEXT_ITEM, &panel_doc_call},
          {MID_ROW_END, &panel_doc_call},   {MID_TABLE_END, &panel_doc_call}};
      // The closing 6 is the length of kDoc, written by hand, as are the 1s for the other classes.
      // It must change together with the table.
      host::host_class_define({"MEASTEST", "PANELDOC", "RPX.RPX", 8, kDoc, 6});
      static const host::HostMethod kOda[] = {{MID_PARSKIP, &panel_oda_skip}};
      host::host_class_define({"MEASTEST", "PANELODA", "RPX.RPX", 8, kOda, 1});
      static const host::HostMethod kRow[] = {{MID_ROW_MARK_PANEL, &panel_row_mark}};
      static const AttrRow kRowAttributes[] = {
          host::host_attr_row(ARG_ROW_PANEL_SPACE, 0, ATTR_PLAIN, AT_INT)};
      host::host_class_define({"MEASTEST", "PANELROW", "RPX.RPX", 8, kRow, 1, kRowAttributes, 1});
      defined = true;
    }
    g_panel_events.clear();
    ASSERT_EQ(host::object_new("MEASTEST", "PANELDOC", &doc_), ST_OK);
    ASSERT_EQ(host::object_new("MEASTEST", "PANELODA", &oda_), ST_OK);
    ASSERT_EQ(host::object_new("MEASURED", "table", &table_), ST_OK);
  }
  void TearDown() override {
    host::object_destroy(table_);
    host::object_destroy(oda_);
    host::object_destroy(doc_);
  }
  void* doc_ = nullptr;
  void* oda_ = nullptr;
  void* table_ = nullptr;
  PageLayoutState layout_{};
};

// Three columns of 300 do not fit a width of 600, so A and B fill panel 0 and C falls to panel 1.
// Opening panel 1 therefore announces one column entry, with C's width of 300 and its alignment C.
// The paragraph skip goes to the driver before the document hears of the panel.
TEST_F(PanelEventsTest, ALaterPanelSkipsAParagraphAndAnnouncesItsColumns) {
  host::table_column_add(table_, "A", 300, 'L', 1, 0);
  host::table_column_add(table_, "B", 300, 'R', 2, 0);
  host::table_column_add(table_, "C", 300, 'C', 1, 0);
  ArgRecord width = arg_int(675, 600);
  // The panels must be computed before one is opened by number, since this step shares out the
  // columns.
  ASSERT_EQ(invoke_method(table_, nullptr, MID_PANELS_COMPUTE, 1, &width), ST_OK);
  ASSERT_EQ(measured::panel_open({table_, doc_, oda_, 1, true, true}, &layout_), ST_OK);
  ASSERT_EQ(measured::panel_close(doc_), ST_OK);
  const std::vector<std::string> expected = {
      "parskip 280=1 573=1",
      "0=\"panel_start\" 2712=1",
      "0=\"colspecs\" 2542=3 2541=1",
      "0=\"colspec_entry\" 2712=1 2541=1 840=3 3772=300 103=1 273=C",
      "0=\"colspecs\" 2541=1 458=1",
      "0=\"panel_end\" 2712=1",
  };
  EXPECT_EQ(g_panel_events, expected);
  EXPECT_EQ(layout_.current_panel, 1);
}

TEST_F(PanelEventsTest, TheFirstPanelAndATableWithoutPanels) {
  host::table_column_add(table_, "A", 300, 'L', 1, 0);
  host::table_column_add(table_, "B", 300, 'R', 2, 0);
  // Without panels the table is opened once, without a selection.
  ASSERT_EQ(measured::panel_open({table_, doc_, oda_, 0, false, false}, &layout_), ST_OK);
  // One panel start, the opening colspecs, an entry for each of the two columns and the closing
  // colspecs make 5 events.
  EXPECT_EQ(g_panel_events.size(), 5u);
  EXPECT_EQ(g_panel_events[0], "0=\"panel_start\" 2712=1");
  g_panel_events.clear();
  // Both columns, 600 together, fit a width of 1000, so the single panel announces the same 5
  // events as the table without panels.
  ArgRecord width = arg_int(675, 1000);
  ASSERT_EQ(invoke_method(table_, nullptr, MID_PANELS_COMPUTE, 1, &width), ST_OK);
  ASSERT_EQ(measured::panel_open({table_, doc_, oda_, 0, true, true}, &layout_), ST_OK);
  // Panel 0 takes no paragraph skip.
  EXPECT_EQ(g_panel_events.front(), "0=\"panel_start\" 2712=1");
  EXPECT_EQ(g_panel_events.size(), 5u);
}

TEST_F(PanelEventsTest, ATableWithoutColumnsSendsOnlyThePanelStart) {
  ASSERT_EQ(measured::panel_open({table_, doc_, nullptr, 0, false, false}, &layout_), ST_OK);
  EXPECT_EQ(g_panel_events, std::vector<std::string>{"0=\"panel_start\" 2712=1"});
}

// Notes become a small table of their own, with one row for each picture or text and the picture
// first. A picture without a text also gets a paragraph skip on the side facing the main table:
// after the note table above it, before the one below it. The list is cleared between the two
// calls so that each side is compared alone.
TEST_F(PanelEventsTest, NoteTablesBeforeAndAfterTheTable) {
  struct Case {
    const char* what;
    const char* image_before;  // entries 5, 55, 53 and 4; null: not set
    const char* text_before;
    const char* text_after;
    const char* image_after;
    std::vector<std::string> before, after;
  };
  const std::string start = "823 280=5", row = "835 ", end_row = "837 ", end = "825 ";
  const Case cases[] = {
      {"nothing", nullptr, nullptr, nullptr, nullptr, {}, {}},
      {"texts on both sides",
       nullptr,
       "Before",
       "After",
       nullptr,
       {start, row, "839 153=\"Before\" 675=* 380=\"Note\"", end_row, end},
       {start, row, "839 153=\"After\" 675=* 380=\"Note\"", end_row, end}},
      {"only pictures",
       "logo",
       nullptr,
       nullptr,
       "seal",
       {start, row, "839 696=\"logo\" 675=* 380=\"Note\"", end_row, end, "parskip 280=1"},
       {"parskip 280=1", start, row, "839 697=\"seal\" 675=* 380=\"Note\"", end_row, end}},
      {"picture and text before",
       "logo",
       "Before",
       nullptr,
       nullptr,
       {start, row, "839 696=\"logo\" 675=* 380=\"Note\"", end_row, row,
        "839 153=\"Before\" 675=* 380=\"Note\"", end_row, end},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<ArgRecord> style(kStyleRecordEntries);
    // Each entry carries its own position as its key, and the entries a case sets keep that rule:
    // position 55 is both the index and the key.
    for (size_t i = 0; i < style.size(); ++i) style[i] = arg_empty(static_cast<int16_t>(i));
    const std::pair<int32_t, const char*> entries[] = {
        {5, c.image_before}, {55, c.text_before}, {53, c.text_after}, {4, c.image_after}};
    for (const auto& [position, text] : entries) {
      if (text != nullptr) {
        style[static_cast<size_t>(position)] =
            arg_text(static_cast<int16_t>(position), text, std::strlen(text));
      }
    }
    g_panel_events.clear();
    ASSERT_EQ(measured::table_notes_before(doc_, oda_, style.data()), ST_OK);
    EXPECT_EQ(g_panel_events, c.before);
    g_panel_events.clear();
    ASSERT_EQ(measured::table_notes_after(doc_, oda_, style.data()), ST_OK);
    EXPECT_EQ(g_panel_events, c.after);
  }
}

TEST_F(PanelEventsTest, RowsAreMarkedForTheirPanelAcrossPages) {
  void* row = nullptr;
  ASSERT_EQ(host::object_new("MEASTEST", "PANELROW", &row), ST_OK);
  struct Case {
    int32_t flags, panel, panels, answer;
    std::vector<std::string> calls;
    int32_t space;  // attribute 836 after
  };
  const std::string all = "0=520093696 862=1", place = "0=268435456 2360=1";
  // Without the 0x80 flag a row gets no marks at all. With it, the space of 30 goes together with
  // the 134217728 mark, and the last panel has neither. The last case differs from the one before
  // it in both panel and answer, so it does not show which of the two drops the 1028 call.
  const Case cases[] = {
      {0, 0, 3, 0, {}, 0},
      {0x80, 0, 3, 0, {all, "0=134217728", place, "0=268435456 2360=84 862=1"}, 30},
      {0x80,
       1,
       3,
       0,
       {all, "0=67108864 2360=1 2361=0", "0=1028 862=1", "0=134217728", place,
        "0=268435456 2360=67 862=1", "0=4 2360=67 862=0"},
       30},
      {0x80, 2, 3, 1, {all, "0=67108864 2360=1 2361=0", place, "0=268435456 2360=66 862=1"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.panel);
    g_panel_events.clear();
    g_mark_answer = c.answer;
    // One row object serves all the cases. Without this reset the 30 left by panel 1 would still
    // be there for the last case, which expects 0.
    ArgRecord cleared = arg_int(ARG_ROW_PANEL_SPACE, 0);
    ASSERT_EQ(object_set_attributes(row, 1, &cleared), ST_OK);
    ASSERT_EQ(measured::row_mark_panel(row, c.flags, c.panel, c.panels), ST_OK);
    EXPECT_EQ(g_panel_events, c.calls);
    // Starts at -1, a value no case expects, so a read that fills in nothing cannot pass for a 0.
    ArgRecord space = arg_int(ARG_ROW_PANEL_SPACE, -1);
    ASSERT_EQ(object_get_attributes(row, 1, &space), ST_OK);
    EXPECT_EQ(space.as_int(), c.space);
  }
  host::object_destroy(row);
}

// The skips are sent only when the count asked for is positive, the page body has not moved since
// the last table ended (500 and 500, not 700), that position is not 0, and the table is not in
// page furniture. Each of the next four cases breaks one of these conditions. Fixed rows per page
// add the 287 argument to the start event.
TEST_F(PanelEventsTest, TheTableStartsAfterTheSkipsItAsksFor) {
  struct Case {
    const char* what;
    int32_t skips, at_end, used, furniture, fixed;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"371 = 2 right after a table", 2, 500, 500, 0, 0, {"parskip 280=2", "0=\"table\""}},
      {"no skips asked", -1, 500, 500, 0, 0, {"0=\"table\""}},
      {"text between the tables", 2, 500, 700, 0, 0, {"0=\"table\""}},
      {"first table of the page", 2, 0, 0, 0, 0, {"0=\"table\""}},
      {"in the page furniture", 2, 500, 500, 1, 0, {"0=\"table\""}},
      {"rows per page fixed", 0, 0, 0, 0, 5, {"0=\"table\" 287=\"TABLE_ROWS\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_panel_events.clear();
    layout_ = {};
    layout_.body_used_at_table_end = c.at_end;
    layout_.body_used = c.used;
    layout_.furniture_kind = c.furniture;
    layout_.fixed_rows_per_page = c.fixed;
    // Starts away from 0 so that the check after the call proves table_announce resets the field.
    layout_.measured_rows_per_page = 9;
    ASSERT_EQ(measured::table_announce(doc_, oda_, c.skips, &layout_), ST_OK);
    EXPECT_EQ(g_panel_events, c.calls);
    EXPECT_EQ(layout_.measured_rows_per_page, 0);
  }
}

// A failed table hands its status back and sends no end event, but its body position is still
// kept, because table_announce compares against it for the next table. In page furniture the
// position is left alone: it stays 700 although body_used is 10.
TEST_F(PanelEventsTest, TheTableEndKeepsItsBodyUsedEvenWhenItFailed) {
  layout_.body_used = 640;
  EXPECT_EQ(measured::table_finish(doc_, ST_NO_MEMORY, &layout_), ST_NO_MEMORY);
  EXPECT_TRUE(g_panel_events.empty());
  EXPECT_EQ(layout_.body_used_at_table_end, 640);
  layout_.body_used = 700;
  EXPECT_EQ(measured::table_finish(doc_, ST_OK, &layout_), ST_OK);
  EXPECT_EQ(g_panel_events, std::vector<std::string>{"0=\"table\" 458=1"});
  EXPECT_EQ(layout_.body_used_at_table_end, 700);
  layout_.furniture_kind = 2;
  layout_.body_used = 10;
  EXPECT_EQ(measured::table_finish(doc_, ST_OK, &layout_), ST_OK);
  EXPECT_EQ(layout_.body_used_at_table_end, 700);
}

}  // namespace
}  // namespace qor::testing
