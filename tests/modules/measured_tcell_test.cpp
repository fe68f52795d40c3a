// MEASURED.TCELL through the host: the text a cell collects, how it is
// prepared (as it stands or through the document's inline formatting), the
// width over the panel's columns, the "data" and "fake_render" events, the
// record a row-spanning cell leaves, and the style put back on every way out.
#include <gtest/gtest.h>

#include <array>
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

// Recorder shared by the fake document and the tests. Assigning a fresh Seen clears the logs and
// counters and also puts event_answer and convert_stuck back to their defaults, so a test that
// changes those two must do so after the reset.
struct Seen {
  std::vector<std::string> events;  // key=value lines
  std::vector<std::string> texts;   // the "data" event's text
  std::string justify;              // style entry 124 at each "data" event
  int prepare_calls = 0;            // 918
  int convert_calls = 0;            // 915
  Status event_answer = ST_OK;
  bool convert_stuck = false;  // 915 leaves the text as it was
};
Seen g;

// Logs each event as one line before looking at it. The first record then decides the rest: an
// integer EVENT_DATA_CELL marks a data event, while "fake_render" arrives as text and stops there.
// A data event without a readable value adds a line to events but nothing to texts, so the two
// lists can differ in length.
Status doc_event(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  g.events.push_back(records_line(count, args, true));
  if (count > 0 && args[0].type == AT_INT && args[0].as_int() == EVENT_DATA_CELL) {
    const ArgRecord* value = arg_find(count, args, ARG_VALUE);
    std::string_view text;
    if (value != nullptr && host::record_text(value, &text)) g.texts.emplace_back(text);
    // The style is sampled here, during the event, because the render may swap entries for the
    // call and restore them afterwards; a look at the style after the render would show the
    // restored letter.
    const ArgRecord* style = arg_find(count, args, ARG_STYLE_RECORD);
    if (style != nullptr && style->as_ptr() != nullptr) {
      g.justify += static_cast<char>(
          static_cast<const ArgRecord*>(style->as_ptr())[kStyleJustify].value.flag);
    }
  }
  return g.event_answer;
}

MarkupDocumentPart* markup_of(void* doc) {
  return markup_document_part(doc);
}

// Backing buffer for the text the fakes hand back. The document part keeps a bare length and
// pointer into it, so it must outlive the call, and each conversion replaces the result of the one
// before.
std::string& converted_store() {
  static std::string s;
  return s;
}

// The store is filled first and the pointer taken second, since the move may change the buffer's
// address. The callers build their result in a string of their own, so an input that views the
// store has been fully read by the time it is overwritten.
void converted_set(void* doc, std::string text) {
  converted_store() = std::move(text);
  markup_of(doc)->converted_text = {converted_store().size(), converted_store().data()};
}

// 918: "%" codes become "<pct>", the split character "|" a line break.
Status doc_prepare(void* doc, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  // Counted before any work, so a test can tell the fast path from a preparation that happens to
  // change nothing, as with "abc".
  ++g.prepare_calls;
  std::string_view in;
  host::record_text(&args[0], &in);
  std::string out;
  for (char c : in) {
    if (c == '%') {
      out += "<pct>";
    } else if (c == '|') {
      // Two bytes, 0x03 and the letter n: n is no hex digit, so the escape ends before it. "a|b"
      // becomes five bytes here, and the conversion below looks for exactly this pair.
      out += "\x03n";
    } else {
      out += c;
    }
  }
  (void)count;
  converted_set(doc, out);
  return ST_OK;
}

// 915: one line-break sequence a call becomes "{\line}".
Status doc_convert(void* doc, const BindingData*, int32_t, int32_t, ArgRecord* args) {
  ++g.convert_calls;
  std::string_view in;
  host::record_text(&args[0], &in);
  std::string out(in);
  if (!g.convert_stuck) {
    // Replaces just the first pair it finds, which forces the caller to loop: two breaks need two
    // calls. Without a pair the text is stored unchanged.
    if (const size_t at = out.find("\x03n"); at != std::string::npos) {
      out.replace(at, 2, "{\\line}");
    }
  }
  converted_set(doc, out);
  return ST_OK;
}

void define_fakes() {
  // SetUp runs for every test, but the class is registered with the host once per process.
  static bool defined = false;
  if (defined) return;
  static const host::HostMethod kDoc[] = {
      {MID_EVENT, &doc_event}, {MID_PREPARE_TEXT, &doc_prepare}, {MID_CONVERT_TEXT, &doc_convert}};
  static const AttrRow kDocAttributes[] = {
      host::host_attr_row(ARG_STYLE_CELLS, 0, ATTR_PLAIN, AT_OBJECT)};
  // The instance size must reach past the markup part, because converted_set writes into that part
  // of the object. The 3 and the 1 are the lengths of the two tables above and have to change with
  // them.
  host::host_class_define({"MEASTEST", "CELLDOC", "RPX.RPX",
                           kMarkupDocumentOffset + sizeof(MarkupDocumentPart), kDoc, 3,
                           kDocAttributes, 1});
  defined = true;
}

// Gives each test a fake document, a row to render into and three adjoining columns. All cells of
// a test share style_, the columns and the layout, so a change made for one cell stays in force
// for the next until the test undoes it.
class MeasuredCellTest : public ModulesTest {
 protected:
  void SetUp() override {
    ModulesTest::SetUp();
    define_fakes();
    g = Seen{};
    ASSERT_EQ(host::object_new("MEASTEST", "CELLDOC", &doc_), ST_OK);
    ASSERT_EQ(host::object_new("MEASURED", "trow", &row_), ST_OK);
    state_.document = doc_;
    state_.layout = &layout_;
    // Ample room, so that rows fit unless a test sets up a tighter layout.
    layout_.remaining_height = 100000;
    measured_row_part(row_)->doc_state = &state_;
    // The columns start at 0, 1000 and 2000 and end at 1000, 2000 and 3000. A panel value of -1
    // has every bit set, so each column shows in whichever panel is current.
    for (int i = 0; i < 3; ++i) {
      columns_[i].number = i + 1;
      columns_[i].x_position = 1000 * i;
      columns_[i].width = 1000;
      columns_[i].panel = -1;
      columns_[i].next = i < 2 ? &columns_[i + 1] : nullptr;
      columns_[i].panel_next = columns_[i].next;
    }
    for (size_t i = 0; i < style_.size(); ++i) style_[i] = arg_empty(static_cast<int16_t>(i));
    for (size_t i = 0; i < table_style_.size(); ++i) {
      table_style_[i] = arg_empty(static_cast<int16_t>(i));
    }
  }
  void TearDown() override {
    // Slots the test never filled are still null and go through the release as well.
    for (PendingCell*& p : slots_) measured::pending_cell_release(&p);
    // Cells go before the row and the document, since each one holds a pointer to the document.
    for (void* c : cells_) host::object_destroy(c);
    host::object_destroy(row_);
    host::object_destroy(doc_);
  }

  // Builds a started cell owned by the fixture; column is a zero-based index although the column
  // numbers begin at 1. The fields are set before MID_CELL_START runs. The cell points at style_
  // itself, so entries changed before the render take effect. EXPECT is used because gtest's fatal
  // assertions need a function returning void.
  void* cell(std::string_view text, int32_t column = 0, int32_t span_columns = 1,
             int32_t span_rows = 1) {
    void* c = nullptr;
    EXPECT_EQ(host::object_new("MEASURED", "tcell", &c), ST_OK);
    cells_.push_back(c);
    ZodirCellPart* b = zodir_cell_part(c);
    b->document = doc_;
    b->column = &columns_[column];
    b->span_columns = span_columns;
    b->span_rows = span_rows;
    b->style = style_.data();
    ArgRecord start = arg_text(ARG_TEXT, text.data(), static_cast<uint32_t>(text.size()));
    EXPECT_EQ(invoke_method(c, nullptr, MID_CELL_START, 1, &start), ST_OK);
    return c;
  }

  // Hands back the status unchecked, so tests can expect refusals as well as success. The count
  // passed to invoke_method must match the number of records in the array.
  Status render(void* c, int32_t section = RENDER_SECTION_BODY, int32_t position = 1,
                int32_t fake = 0) {
    ArgRecord args[] = {arg_int(ARG_SECTION, section),
                        arg_int(ARG_CELL_POSITION, position),
                        arg_ref(ARG_TABLE_ATTRIBUTES, table_style_.data(), table_style_.size()),
                        arg_ref(ARG_PENDING_CELLS, slots_, 3),
                        arg_int(ARG_ROW_OFFSET, 0),
                        arg_object(ARG_OWNING_TABLE, nullptr),
                        arg_object(ARG_RENDERED_ROW, row_),
                        arg_int(ARG_DRAW_RULE, 0),
                        arg_int(ARG_SPACER_DIGITS, 0),
                        arg_int(ARG_SPACER_UNITS, 0),
                        arg_int(ARG_FAKE_SPACER, fake)};
    return invoke_method(c, nullptr, MID_RENDER, 11, args);
  }

  // Reads the cell's own builder, not the text that was sent. The cell must have a builder, so
  // this can't be called while content is still null. The result is a copy, as the view points
  // into storage the caller doesn't own.
  static std::string content_of(void* c) {
    ArgRecord r = arg_empty(ARG_NAME_TEXT, AT_TEXT);
    EXPECT_EQ(object_get_attributes(measured_cell_part(c)->content, 1, &r), ST_OK);
    std::string_view text;
    host::record_text(&r, &text);
    return std::string(text);
  }

  void* doc_ = nullptr;
  void* row_ = nullptr;
  std::vector<void*> cells_;
  std::array<TableColumnRecord, 3> columns_{};
  std::array<ArgRecord, kStyleRecordEntries> style_{};
  std::array<ArgRecord, kStyleRecordEntries> table_style_{};
  PendingCell* slots_[3] = {};
  MeasuredDocState state_{};
  PageLayoutState layout_{};
};

// The start text and the later write are joined into one value, and plain words skip the
// preparation.
TEST_F(MeasuredCellTest, CollectedTextIsSentAsOneDataEventWithItsTwelveRecords) {
  void* c = cell("alpha");
  ArgRecord more = arg_text(ARG_MAIN, " beta", 5);
  ASSERT_EQ(invoke_method(c, nullptr, MID_WRITE_TEXT, 1, &more), ST_OK);
  ArgRecord end = arg_int(ARG_CELL_END_VALUE, 0);
  ASSERT_EQ(invoke_method(c, nullptr, MID_CELL_END, 1, &end), ST_OK);
  EXPECT_EQ(render(c), ST_OK);
  ASSERT_EQ(g.events.size(), 1u);
  EXPECT_EQ(g.events[0],
            "0=32 2712=1 2196=0 3890=0 2507=0 3889=0 287=\"alpha beta\" 840=1 842=1 843=1 "
            "1786=\"\" 2479=*");
  EXPECT_EQ(g.prepare_calls, 0);
}

TEST_F(MeasuredCellTest, ACellGivenOnlyItsTableTextKeepsNoBuilder) {
  void* c = cell("");
  const std::string text = "from the table";
  // The cell refers to the local string, which therefore has to stay alive through the render and
  // the write below.
  zodir_cell_part(c)->text = {text.size(), text.data()};
  ArgRecord start = arg_int(ARG_CELL_EVENT, EVENT_DATA_CELL);
  ASSERT_EQ(invoke_method(c, nullptr, MID_CELL_START, 1, &start), ST_OK);
  EXPECT_EQ(measured_cell_part(c)->content, nullptr);
  ASSERT_EQ(render(c), ST_OK);
  ASSERT_EQ(g.texts.size(), 1u);
  EXPECT_EQ(g.texts[0], text);
  // More text starts from the table's.
  ArgRecord more = arg_text(ARG_MAIN, "!", 1);
  // This write creates the builder, seeded with the table's text; content_of can be used from here
  // on.
  ASSERT_EQ(invoke_method(c, nullptr, MID_WRITE_TEXT, 1, &more), ST_OK);
  EXPECT_EQ(content_of(c), text + "!");
}

TEST_F(MeasuredCellTest, FastPathOrInlineFormatting) {
  struct Case {
    std::string text;
    int32_t percent_codes;
    int32_t split_char;
    int prepare_calls;  // 918 runs only off the fast path
    std::string sent;
  };
  // For "a|b|c" the preparation yields two break pairs, and two conversion calls turn them into
  // {\line} one at a time. The last row joins two literals because b is a hex digit: written in
  // one piece, the escape would swallow it.
  const Case cases[] = {
      {"plain words", 0, 0, 0, "plain words"},
      {"50%", 0, 0, 0, "50%"},
      {"50%", 1, 0, 1, "50<pct>"},
      {"(*ESC*)", 0, 0, 0, "(*ESC*)"},              // the last seven bytes: not an escape
      {"(*ESC*)x", 0, 0, 1, "(*ESC*)x"},            // with more after it: formatted
      {"a|b", 0, '|', 1, "a{\\line}b"},             // the split character
      {"a|b|c", 0, '|', 1, "a{\\line}b{\\line}c"},  // every line break converted
      {"abc", 0, 0x20000, 1, "abc"},                // beyond the split-character range
      {std::string("a\x03") + "b", 0, 0, 1, std::string("a\x03") + "b"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    // Reset per case; otherwise the counts and texts of earlier cases would add up.
    g = Seen{};
    void* c = cell(k.text);
    measured_cell_part(c)->percent_codes = k.percent_codes;
    measured_cell_part(c)->split_char = k.split_char;
    ASSERT_EQ(render(c), ST_OK);
    EXPECT_EQ(g.prepare_calls, k.prepare_calls);
    ASSERT_EQ(g.texts.size(), 1u);
    EXPECT_EQ(g.texts[0], k.sent);
    // The render measures a converted copy: the cell keeps its own text.
    EXPECT_EQ(content_of(c), k.text);
    EXPECT_EQ(layout_.font_mode, 0);
  }
}

TEST_F(MeasuredCellTest, ALineBreakTheDocumentCannotConvertEndsTheLoop) {
  g.convert_stuck = true;
  void* c = cell("a|b");
  measured_cell_part(c)->split_char = '|';
  ASSERT_EQ(render(c), ST_OK);
  // A single call shows that the loop gives up once a conversion leaves the text unchanged, rather
  // than spinning on the same break. The unconverted text is still sent.
  EXPECT_EQ(g.convert_calls, 1);
  ASSERT_EQ(g.texts.size(), 1u);
  EXPECT_EQ(g.texts[0], "a\x03nb");
}

TEST_F(MeasuredCellTest, PreAndPostTextsAreSentAroundTheTextWhichStaysAsItWas) {
  style_[kStylePreText] = arg_text(kStylePreText, "[", 1);
  style_[kStylePostText] = arg_text(kStylePostText, "]", 1);
  void* c = cell("mid");
  ASSERT_EQ(render(c), ST_OK);
  ASSERT_EQ(g.texts.size(), 1u);
  EXPECT_EQ(g.texts[0], "[mid]");
  EXPECT_EQ(g.prepare_calls, 0);
  // The brackets go into the event alone. Had they been added to the cell's builder, a second
  // render would send them twice.
  EXPECT_EQ(content_of(c), "mid");
}

TEST_F(MeasuredCellTest, CellsTheCurrentPanelDoesNotShowSendNothing) {
  struct Case {
    const char* what;
    int32_t panel_bits;  // of every column
    int32_t hidden;
    int32_t x0, width0;  // the first column
    Status answer;
    size_t events;
  };
  // With current_panel 0, the mask 0x2 has bit 0 clear, so the cell is not shown. In the last row
  // the right edge is 0 + 0 = 0. A cell that isn't shown answers 1, not ST_OK.
  const Case cases[] = {
      {"shown", -1, 0, 0, 1000, ST_OK, 1},
      {"in another panel", 0x2, 0, 0, 1000, 1, 0},
      {"hidden", -1, 1, 0, 1000, 1, 0},
      {"ends at position 0", -1, 0, 0, 0, 1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    g = Seen{};
    for (TableColumnRecord& col : columns_) {
      col.panel = k.panel_bits;
      col.hidden = k.hidden;
    }
    columns_[0].x_position = k.x0;
    columns_[0].width = k.width0;
    layout_.current_panel = 0;
    void* c = cell("t");
    EXPECT_EQ(render(c), k.answer);
    EXPECT_EQ(g.events.size(), k.events);
  }
}

TEST_F(MeasuredCellTest, RightEdgeCoversTheSpannedColumnsAndIsPutBack) {
  void* c = cell("wide", 0, 2);
  // Copied before the render so the whole record can be compared, key and type included. The
  // expected span is 1000 + 1000 = 2000.
  const ArgRecord before = style_[kSlotRightEdge.position];
  ASSERT_EQ(render(c), ST_OK);
  EXPECT_EQ(measured_cell_part(c)->span_width, 2000);
  EXPECT_EQ(std::memcmp(&before, &style_[kSlotRightEdge.position], sizeof before), 0);
}

TEST_F(MeasuredCellTest, DecimalJustification) {
  struct Case {
    int32_t span;
    int32_t section;
    char sent;
  };
  // A decimal cell goes out as 'l' in the body when it covers one column, and as 'r' when it spans
  // two or stands in the head.
  const Case cases[] = {
      {1, RENDER_SECTION_BODY, 'l'}, {2, RENDER_SECTION_BODY, 'r'}, {1, RENDER_SECTION_HEAD, 'r'}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.span);
    g = Seen{};
    style_[kStyleJustify] = arg_flag(ARG_JUST, 'D');
    void* c = cell("12.5", 0, k.span);
    ASSERT_EQ(render(c, k.section), ST_OK);
    EXPECT_EQ(g.justify, std::string(1, k.sent));
    // The style's own letter is back after the render.
    EXPECT_EQ(style_[kStyleJustify].value.flag, 'D');
  }
}

TEST_F(MeasuredCellTest, AFakeSpacerRowSendsFakeRenderAndNoData) {
  void* c = cell("text");
  ASSERT_EQ(render(c, RENDER_SECTION_BODY, 1, 1), ST_OK);
  ASSERT_EQ(g.events.size(), 1u);
  EXPECT_EQ(g.events[0], "0=\"fake_render\" 2712=1 2479=*");
}

TEST_F(MeasuredCellTest, ASkippedCellAnswersAtOnce) {
  void* c = cell("text");
  // Or-ed in, to keep the flags the start has already set. A skipped cell answers ST_OK, unlike a
  // cell outside the panel, which answers 1.
  measured_cell_part(c)->cell_flags |= CELL_FLAG_SKIPPED;
  EXPECT_EQ(render(c), ST_OK);
  EXPECT_TRUE(g.events.empty());
}

TEST_F(MeasuredCellTest, ARowSpanLeavesARecordTheRowsBelowSend) {
  void* c = cell("tall", 0, 1, 3);
  ASSERT_EQ(render(c), ST_OK);
  ASSERT_EQ(g.events.size(), 1u);
  // The trailing space makes the match exact, so 2196=1 can't match a longer number. The spanning
  // cell itself sends 1 here; the rows below send 2.
  EXPECT_NE(g.events[0].find("2196=1 "), std::string::npos);
  EXPECT_NE(g.events[0].find("843=3 "), std::string::npos);
  PendingCell* p = slots_[0];
  ASSERT_NE(p, nullptr);
  // The row just rendered counts as the first of the three, which leaves 2.
  EXPECT_EQ(p->rows_remaining, 2);
  EXPECT_EQ(p->spanned_rows, 3);
  EXPECT_EQ(p->right_edge, 1000);
  ASSERT_NE(p->text_holder, nullptr);

  // The next row's first cell, in the second column, sends the record
  // first, with the spanned row count and the kept text.
  g = Seen{};
  void* next = cell("beside", 1);
  ASSERT_EQ(render(next), ST_OK);
  ASSERT_EQ(g.events.size(), 2u);
  EXPECT_EQ(g.events[0], "0=32 2712=1 2196=2 840=1 843=3 3889=0 287=\"tall\" 2479=*");
  EXPECT_NE(g.events[1].find("287=\"beside\""), std::string::npos);
}

TEST_F(MeasuredCellTest, ARecordAfterTheCellIsSentAndCountedDown) {
  // Opened by hand in the second slot, to the right of the cell, and given no text; hence its
  // event below has no 287 record.
  PendingCell* p = measured::pending_cell_open({slots_, 3}, 1, 3, 1);
  ASSERT_NE(p, nullptr);
  p->right_edge = 2000;
  void* c = cell("left", 0);
  ASSERT_EQ(render(c, RENDER_SECTION_BODY, -1), ST_OK);
  ASSERT_EQ(g.events.size(), 2u);
  EXPECT_EQ(g.events[1], "0=32 2712=1 2196=2 840=2 843=3 2479=*");
  // Each rendered row takes one off: 1 after the first render, then 0, which also marks the record
  // done.
  EXPECT_EQ(p->rows_remaining, 1);
  ASSERT_EQ(render(c, RENDER_SECTION_BODY, -1), ST_OK);
  EXPECT_EQ(p->rows_remaining, 0);
  EXPECT_TRUE(p->done);
}

TEST_F(MeasuredCellTest, ARowThatDoesNotFitAnswersTheMeasurementAndSendsNothing) {
  struct Case {
    int32_t section;
    int32_t asis;
  };
  for (const Case& k : {Case{RENDER_SECTION_BODY, 99}, Case{RENDER_SECTION_HEAD, 0}}) {
    SCOPED_TRACE(k.section);
    g = Seen{};
    // Cleared in place, because state_ keeps pointing at this object. What remains is 1000 - 900 =
    // 100.
    layout_ = {};
    layout_.remaining_height = 1000;
    layout_.body_used = 900;  // room for less than one line
    CellFontRecord font{nullptr, 240, 0, 100, 1};
    style_[kStyleFontRecord] = arg_pointer(kStyleFontRecord, &font);
    void* c = cell("row");
    EXPECT_EQ(render(c, k.section), ST_ROW_BREAK_BEFORE);
    EXPECT_TRUE(g.events.empty());
    // Both sections refuse the row, but asis_mode is left at 99 for a body row and at 0 for a head
    // row.
    EXPECT_EQ(measured_cell_part(c)->asis_mode, k.asis);
    // The entry points at font, which dies at the end of this pass, so it is emptied first. The
    // checks above are EXPECTs, so a failure still reaches this line.
    style_[kStyleFontRecord] = arg_empty(kStyleFontRecord);
  }
}

TEST_F(MeasuredCellTest, AFailedEventLeavesTheStyleAsItWas) {
  style_[kStyleJustify] = arg_flag(ARG_JUST, 'd');
  style_[kSlotBorderWidths[0].position] = arg_dimension(kSlotBorderWidths[0].key, 20, 0);
  style_[kStylePreText] = arg_text(kStylePreText, "<", 1);
  // Taken after the entries are set, so the comparison covers a justification, a border width and
  // a pre-text that the render has to leave as they were even though the event fails.
  const auto before = style_;
  g.event_answer = ST_ARG_REJECTED;
  void* c = cell("x");
  measured_cell_part(c)->suppress_text = 1;
  EXPECT_EQ(render(c), ST_ARG_REJECTED);
  EXPECT_EQ(std::memcmp(before.data(), style_.data(), sizeof(ArgRecord) * before.size()), 0);
  EXPECT_EQ(content_of(c), "x");
}

}  // namespace
}  // namespace qor::testing
