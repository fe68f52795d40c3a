// MEASURED.TABLE through the host's generic table: the strategies that lay
// the collected rows out in panels and pages, the page breaks and repeated
// heads they announce, the passes at row ends that release emitted rows,
// the once-a-table messages, and the table's start and end. The rows are a
// recording row class whose pages hold a fixed number of rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/abi/document.h"
#include "common/abi/measured.h"
#include "common/abi/script_document.h"
#include "common/event_names.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/output/output.h"
#include "measured/table/cell_lines.h"
#include "tests/modules/module_test_support.h"

namespace qor::testing {
namespace {

// The fake row's own fields after ZODIR.TROW's part; the attribute order
// is the measured row's.
struct FakeRowPart {
  int32_t id;  // section letter and index, e.g. 'B' * 1000 + 3
  int32_t measure_state;
  int32_t emitted;
  int32_t panel_bits;
  int32_t repeat_kind;
  int32_t last_row_flag;
  int32_t panel_space;
  int32_t unused;
};
constexpr uint32_t kFakeOffset = sizeof(ZodirRowPart);

struct World {
  std::vector<std::string> log;
  PageLayoutState* layout = nullptr;
  int32_t capacity = 0;  // rows a page holds (0: any number)
  int32_t on_page = 0;
  bool complete_pages = false;  // the row that fills a page says so
  int32_t panels = 0;           // the table's, for the labels
  // Answers given instead of the page model, by row label, in order.
  std::map<std::string, std::deque<Status>> scripted;
  int released = 0;
  int max_body_rows = 0;
  void* table = nullptr;
};
World w;

FakeRowPart* fake(void* row) {
  return instance_part_at<FakeRowPart>(row, kFakeOffset);
}

// Row chunks of several panels share a page: each panel has a slot of
// `capacity` rows on it.
bool chunked() {
  const PageLayoutState* l = w.layout;
  return l->table_panel_count > 1 && l->panels_across_pages == 0 &&
         (l->continuing_marker != -1 || l->fixed_rows_per_page != 0);
}

std::string label_of(void* row) {
  const int32_t id = fake(row)->id;
  std::string s(1, static_cast<char>(id / 1000));
  s += std::to_string(id % 1000);
  if (w.panels > 1) s += "." + std::to_string(w.layout->current_panel);
  return s;
}

Status fake_render(void* row, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  if (count != 7) return ST_ARG_REJECTED;
  const std::string label = label_of(row);
  if (auto it = w.scripted.find(label); it != w.scripted.end() && !it->second.empty()) {
    const Status s = it->second.front();
    it->second.pop_front();
    w.log.push_back((s == ST_OK || s == ST_PAGE_COMPLETE ? "" : "x") + label);
    if (s == ST_OK || s == ST_PAGE_COMPLETE) ++w.on_page;
    return s;
  }
  const bool first_row = (w.layout->row_state_flags & ROW_STATE_FIRST_ROW) != 0;
  if (w.capacity > 0 && w.on_page >= w.capacity && !first_row) {
    w.log.push_back("x" + label);
    return chunked() ? ST_PANEL_SLOT_FULL : ST_ROW_BREAK_BEFORE;
  }
  ++w.on_page;
  w.log.push_back(label);
  return w.complete_pages && w.on_page == w.capacity ? ST_PAGE_COMPLETE : ST_OK;
}

Status fake_release(void* row, const BindingData* data, int32_t number, int32_t count,
                    ArgRecord* args) {
  ++w.released;
  return invoke_method(row, data->parent, number, count, args);
}

Status doc_event(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  std::string_view name;
  if (count < 1 || !host::record_text(&args[0], &name)) return ST_OK;
  std::string_view value;
  host::record_text(arg_find(count, args, ARG_VALUE), &value);
  const bool finish = arg_find(count, args, ARG_FINISH) != nullptr;
  if (name == "implicit_pagebreak") {
    w.on_page = 0;
    w.log.push_back(value.empty() ? "break" : "break=" + std::string(value));
  } else if (name == "publish") {
    w.log.push_back("publish");
  } else if (name == "panel_start") {
    w.log.push_back("panel");
    if (chunked()) w.on_page = 0;
  } else if (name == "end_head_section") {
    w.log.push_back("eoh");
  } else if (name == "table") {
    w.log.push_back(std::string(finish ? "/table" : "table") +
                    (value.empty() ? "" : "=" + std::string(value)));
  }
  return ST_OK;
}

Status doc_call(void*, const BindingData*, int32_t number, int32_t count, ArgRecord* args) {
  w.log.push_back(std::to_string(number) + " " + records_line(count, args));
  return ST_OK;
}

Status oda_skip(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  w.log.push_back("parskip " + records_line(count, args));
  return ST_OK;
}

Status nothing(void*, const BindingData*, int32_t, int32_t, ArgRecord*) {
  return ST_OK;
}

void define_fakes() {
  static bool defined = false;
  if (defined) return;
  static const host::HostMethod kDoc[] = {{MID_EVENT, &doc_event},    {MID_TABLE_START, &doc_call},
                                          {MID_ROW_START, &doc_call}, {MID_TEXT_ITEM, &doc_call},
                                          {MID_ROW_END, &doc_call},   {MID_TABLE_END, &doc_call}};
  // The document's 2232 and 5713 in the first words of its data.
  static const AttrRow kDocAttributes[] = {
      host::host_attr_row(ARG_DOC_2232, 0, ATTR_PLAIN, AT_INT),
      host::host_attr_row(ARG_ROWS_ESTIMATE, 4, ATTR_PLAIN, AT_INT)};
  host::host_class_define({"MEASTEST", "TABLEDOC", "RPX.RPX",
                           kMarkupDocumentOffset + sizeof(MarkupDocumentPart), kDoc, 6,
                           kDocAttributes, 2});
  static const host::HostMethod kOda[] = {{MID_PARSKIP, &oda_skip}, {MID_ROWS_PER_PAGE, &nothing}};
  static const AttrRow kOdaAttributes[] = {
      host::host_attr_row(ARG_ROW_PANEL_SPACE, 0, ATTR_PLAIN, AT_INT),
      host::host_attr_row(ARG_BREAK_HINT, 4, ATTR_PLAIN, AT_INT),
      host::host_attr_row(ARG_SKIP_371, 8, ATTR_PLAIN, AT_INT)};
  host::host_class_define({"MEASTEST", "TABLEODA", "RPX.RPX", 16, kOda, 2, kOdaAttributes, 3});
  static const host::HostMethod kRow[] = {{MID_RENDER, &fake_render},
                                          {MID_ITEM_RELEASE, &fake_release}};
#define FR(field) static_cast<int32_t>(kFakeOffset + offsetof(FakeRowPart, field))
  static const AttrRow kRowAttributes[] = {
      host::host_attr_row(ARG_ROW_MEASURE_STATE, FR(measure_state), ATTR_PLAIN, AT_INT),
      host::host_attr_row(ARG_ROW_EMITTED, FR(emitted), ATTR_PLAIN, AT_INT),
      host::host_attr_row(ARG_ROW_PANEL_BITS, FR(panel_bits), ATTR_PLAIN, AT_INT),
      host::host_attr_row(ARG_ROW_REPEAT_KIND, FR(repeat_kind), ATTR_PLAIN, AT_INT),
      host::host_attr_row(ARG_ROW_LAST_FLAG, FR(last_row_flag), ATTR_PLAIN, AT_INT),
      host::host_attr_row(ARG_ROW_PANEL_SPACE, FR(panel_space), ATTR_PLAIN, AT_INT)};
#undef FR
  host::host_class_define(
      {"MEASTEST", "TABLEROW", "ZODIR.TROW", sizeof(FakeRowPart), kRow, 2, kRowAttributes, 6});
  defined = true;
}

struct TableShape {
  int32_t columns = 2;
  int32_t column_width = 1000;
  int32_t body_width = 5000;  // the panels fit it
  int32_t head_rows = 1;
  int32_t body_rows = 5;
  int32_t layout_flags = 0;
  bool row_ends = false;  // a row end after each body row
  std::vector<ArgRecord> create;
};

class MeasuredTableTest : public ModulesTest {
 protected:
  void SetUp() override {
    ModulesTest::SetUp();
    define_fakes();
    w = World{};
    layout_ = PageLayoutState{};
    state_ = MeasuredDocState{};
    w.layout = &layout_;
    ASSERT_EQ(host::object_new("MEASTEST", "TABLEDOC", &doc_), ST_OK);
    ASSERT_EQ(host::object_new("MEASTEST", "TABLEODA", &oda_), ST_OK);
    state_.document = doc_;
    state_.layout = &layout_;
    markup_document_part(doc_)->doc_state = &state_;
  }
  void TearDown() override {
    if (table_ != nullptr) host::object_destroy(table_);
    host::object_destroy(oda_);
    host::object_destroy(doc_);
  }
  Status create(TableShape shape) {
    std::vector<ArgRecord> records = {arg_object(ARG_DOCUMENT, doc_), arg_object(ARG_OWNER, oda_)};
    for (const ArgRecord& r : shape.create) records.push_back(r);
    state_.body_width = shape.body_width;
    const Status s = host::object_new("MEASURED", "table", &table_,
                                      static_cast<int32_t>(records.size()), records.data());
    if (status_failed(s)) return s;
    w.table = table_;
    instance_part_at<GendocTablePart>(table_, sizeof(ZodirTablePart))->layout_flags =
        shape.layout_flags;
    for (int32_t c = 0; c < shape.columns; ++c) {
      host::table_column_add(table_, "C" + std::to_string(c), shape.column_width, 'L', 1, 0);
    }
    w.panels = std::max(1, (shape.columns * shape.column_width + shape.body_width - 1) /
                               std::max(1, shape.body_width));
    if (shape.columns * shape.column_width > shape.body_width) {
      const int32_t per = std::max(1, shape.body_width / shape.column_width);
      w.panels = (shape.columns + per - 1) / per;
    }
    for (int32_t i = 0; i < shape.head_rows; ++i) add_row(SECTION_HEAD, 'H', i);
    for (int32_t i = 0; i < shape.body_rows; ++i) {
      add_row(SECTION_BODY, 'B', i);
      if (shape.row_ends) {
        const Status e = invoke_method(table_, nullptr, MID_ROW_END, 0, nullptr);
        if (status_failed(e)) return e;
        w.max_body_rows = std::max(w.max_body_rows, body_count());
      }
    }
    return ST_OK;
  }
  void* add_row(int32_t section, char letter, int32_t index) {
    void* row = nullptr;
    EXPECT_EQ(host::object_new("MEASTEST", "TABLEROW", &row), ST_OK);
    fake(row)->id = letter * 1000 + index;
    EXPECT_EQ(host::table_row_adopt(table_, section, row), ST_OK);
    return row;
  }
  int32_t body_count() {
    auto* g = instance_part_at<GendocTablePart>(table_, sizeof(ZodirTablePart));
    return static_cast<PtrArray*>(g->body_rows)->count;
  }
  Status end() {
    ArgRecord none = arg_int(ARG_MAIN, 0);
    return invoke_method(table_, nullptr, MID_TABLE_END, 1, &none);
  }
  // The rendered rows only, in order.
  static std::vector<std::string> renders() {
    std::vector<std::string> out;
    for (const std::string& e : w.log) {
      if (!e.empty() && (e[0] == 'H' || e[0] == 'B' || e[0] == 'X' || e[0] == 'x')) {
        out.push_back(e);
      }
    }
    return out;
  }
  // The log cut into pages at each break.
  static std::vector<std::vector<std::string>> pages() {
    std::vector<std::vector<std::string>> out(1);
    for (const std::string& e : w.log) {
      if (e.rfind("break", 0) == 0) {
        out.emplace_back();
      } else if (!e.empty() && (e[0] == 'H' || e[0] == 'B')) {
        out.back().push_back(e);
      }
    }
    return out;
  }
  static int messages(int32_t number) {
    int n = 0;
    for (const host::Recorded& r : host::host_records()) {
      if (r.group == 580 && r.number == number) ++n;
    }
    return n;
  }
  void* doc_ = nullptr;
  void* oda_ = nullptr;
  void* table_ = nullptr;
  MeasuredDocState state_{};
  PageLayoutState layout_{};
};

TEST_F(MeasuredTableTest, ThePartEventListNamesTheTablesEvents) {
  ASSERT_EQ(create({.body_rows = 0}), ST_OK);
  ArgRecord list = arg_pointer(ARG_EVENT_ROW, nullptr);
  ASSERT_EQ(object_get_attributes(table_, 1, &list), ST_OK);
  const auto* numbers = static_cast<const int32_t*>(list.as_ptr());
  ASSERT_NE(numbers, nullptr);
  const char* names[] = {"table",        "colspecs",       "colgroup",    "colspec_entry",
                         "rowspec",      "colspecsep",     "cellspec",    "cellspecsep",
                         "cellspecspan", "rowspanfillsep", "rowspanfill", "rowspancolspanfill",
                         "table_head",   "table_body",     "table_foot",  "row",
                         "data",         "header",         "format"};
  for (size_t i = 0; i < std::size(names); ++i) {
    EXPECT_EQ(event_name_of(numbers[i]), names[i]) << i;
  }
  for (size_t i = std::size(names); i < 24; ++i) EXPECT_EQ(numbers[i], 0);
}

// One panel: the rows flow over the pages, the head row begins every page.
TEST_F(MeasuredTableTest, OnePanelFlowsOverPagesWithItsHeadRepeated) {
  w.capacity = 3;
  layout_.body_used = 0;
  ASSERT_EQ(create({.body_rows = 5}), ST_OK);
  ASSERT_EQ(end(), ST_OK);
  const std::vector<std::string> expected = {"table", "panel", "H0", "eoh",   "B0", "B1",
                                             "xB2",   "break", "H0", "B2",    "B3", "xB4",
                                             "break", "H0",    "B4", "/table"};
  EXPECT_EQ(w.log, expected);
  EXPECT_EQ(layout_.panels_across_pages, 0);
}

// The strategies by shape: every body row shows once in every panel, every
// page begins with the head row of the panel it shows, and the order tells
// the strategy (row chunks: a page of rows in each panel in turn; panel
// flow: each panel whole; across pages: each row in every panel).
TEST_F(MeasuredTableTest, EveryStrategyShowsEveryRowOncePerPanelUnderItsHead) {
  struct Case {
    const char* what;
    int32_t columns, body_rows, flags, fixed_rows, marker, capacity;
    const char* first_renders;  // the renders that open the table
    int32_t panels;
  };
  const Case cases[] = {
      {"no columns: sections once, no panel", 0, 4, 0, 0, 0, 3, "H0 B0 B1 xB2 H0 B2", 1},
      {"one panel", 2, 4, 0, 0, 0, 3, "H0 B0 B1 xB2 H0 B2", 1},
      {"3 panels, 5 rows: row chunks", 6, 5, 0, 0, 0, 3, "H0.0 B0.0 B1.0 xB2.0 H0.1 B0.1 B1.1", 3},
      {"4 panels, 19 rows: panel flow", 8, 19, 0, 0, 0, 3, "H0.0 B0.0 B1.0 xB2.0 H0.0 B2.0", 4},
      {"4 panels, 20 rows: row chunks", 8, 20, 0, 0, 0, 3, "H0.0 B0.0 B1.0 xB2.0 H0.1 B0.1", 4},
      {"marker -1, fixed rows: row chunks", 8, 6, 0, 2, -1, 3, "H0.0 B0.0 B1.0 H0.1 B0.1 B1.1", 4},
      {"across pages", 4, 3, 0x80, 0, 0, 4, "H0.0 H0.1 B0.0 B0.1 xB1.0 H0.0 H0.1 B1.0", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    w.capacity = c.capacity;
    layout_.fixed_rows_per_page = c.fixed_rows;
    layout_.continuing_marker = c.marker;
    ASSERT_EQ(create({.columns = c.columns,
                      .column_width = 1000,
                      .body_width = 2000,
                      .body_rows = c.body_rows,
                      .layout_flags = c.flags}),
              ST_OK);
    EXPECT_EQ(w.panels, c.columns > 2 ? c.panels : 1);
    ASSERT_EQ(end(), ST_OK);
    std::string first;
    const std::vector<std::string> r = renders();
    for (size_t i = 0; i < r.size() && first.size() < std::string(c.first_renders).size(); ++i) {
      first += (first.empty() ? "" : " ") + r[i];
    }
    EXPECT_EQ(first, c.first_renders) << ::testing::PrintToString(w.log);
    // Every body row exactly once per panel.
    for (int32_t b = 0; b < c.body_rows; ++b) {
      for (int32_t p = 0; p < w.panels; ++p) {
        const std::string label =
            "B" + std::to_string(b) + (w.panels > 1 ? "." + std::to_string(p) : "");
        EXPECT_EQ(std::count(r.begin(), r.end(), label), 1) << label;
      }
    }
    // Every page that shows a body row of a panel shows that panel's head
    // row before it.
    for (const auto& page : pages()) {
      for (size_t i = 0; i < page.size(); ++i) {
        if (page[i][0] != 'B') continue;
        const std::string panel = page[i].substr(
            page[i].find('.') == std::string::npos ? page[i].size() : page[i].find('.'));
        const std::string head = "H0" + panel;
        const bool head_before = std::find(page.begin(), page.begin() + static_cast<long>(i),
                                           head) != page.begin() + static_cast<long>(i);
        // Across pages only the first page's body rows all sit under heads
        // of every panel.
        EXPECT_TRUE(head_before) << page[i];
      }
    }
  }
}

// Long tables: a pass at a row end lays a page of rows out and releases
// them, so that the table never holds much more than a page of rows.
TEST_F(MeasuredTableTest, RowEndPassesReleaseEmittedRowsAndKeepTheTableSmall) {
  struct Case {
    const char* what;
    int32_t flags, columns;
  };
  const Case cases[] = {{"one panel", 0, 2}, {"flag 0x14", 0x14, 2}, {"three panels", 0, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    w.capacity = 6;
    layout_.fixed_rows_per_page = 4;
    ASSERT_EQ(create({.columns = c.columns,
                      .body_width = 2000,
                      .body_rows = 200,
                      .layout_flags = c.flags,
                      .row_ends = true}),
              ST_OK);
    EXPECT_LE(w.max_body_rows, 6);
    EXPECT_GT(w.released, 150);
    ASSERT_EQ(end(), ST_OK);
    const std::vector<std::string> r = renders();
    for (int32_t b = 0; b < 200; ++b) {
      for (int32_t p = 0; p < w.panels; ++p) {
        const std::string label =
            "B" + std::to_string(b) + (w.panels > 1 ? "." + std::to_string(p) : "");
        ASSERT_EQ(std::count(r.begin(), r.end(), label), 1) << label;
      }
    }
    EXPECT_EQ(body_count(), 0 + (200 - w.released));
  }
}

// Panels flowing whole cannot release a row before the last panel showed
// it: their rows wait for the table end, and each shows once a panel.
TEST_F(MeasuredTableTest, FlowingPanelsKeepTheirRowsForTheTableEnd) {
  w.capacity = 5;
  layout_.continuing_marker = -1;
  *instance_part_at<int32_t>(doc_, 4) = 4;  // the document's rows a page
  ASSERT_EQ(create({.columns = 8, .body_width = 2000, .body_rows = 30, .row_ends = true}), ST_OK);
  EXPECT_EQ(w.released, 0);
  EXPECT_TRUE(renders().empty());
  ASSERT_EQ(end(), ST_OK);
  const std::vector<std::string> r = renders();
  for (int32_t b = 0; b < 30; ++b) {
    for (int32_t p = 0; p < 4; ++p) {
      const std::string label = "B" + std::to_string(b) + "." + std::to_string(p);
      EXPECT_EQ(std::count(r.begin(), r.end(), label), 1) << label;
    }
  }
}

// A released row takes its cells and their texts with it, and the next row
// the table makes reuses what it held: a table that releases its rows as
// it goes holds about a page of them.
TEST_F(MeasuredTableTest, AReleasedRowsStoreServesTheNextRow) {
  ASSERT_EQ(create({.body_rows = 0}), ST_OK);
  void* row = host::table_row_add(table_, SECTION_BODY);
  ASSERT_NE(row, nullptr);
  const std::string text(100, 'x');
  ASSERT_NE(host::table_cell_add(row, {.text = text}), nullptr);
  ASSERT_NE(host::table_cell_add(row, {.text = "second"}), nullptr);
  void* store = zodir_row_part(row)->state;
  // The table drops the row from its section before it releases it.
  auto* body = static_cast<PtrArray*>(
      instance_part_at<GendocTablePart>(table_, sizeof(ZodirTablePart))->body_rows);
  ASSERT_EQ(body->count, 1);
  body->count = 0;
  ASSERT_EQ(invoke_method(row, nullptr, MID_ITEM_RELEASE, 0, nullptr), ST_OK);
  void* next = host::table_row_add(table_, SECTION_BODY);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(zodir_row_part(next)->state, store);
  void* cell = host::table_cell_add(next, {.text = "again"});
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(zodir_row_part(next)->cell_count, 1);
  const CountedText& kept = zodir_cell_part(cell)->text;
  EXPECT_EQ(std::string(kept.text, kept.length), "again");
}

TEST_F(MeasuredTableTest, FlagTenAloneKeepsEveryRowUntilTheEnd) {
  w.capacity = 6;
  layout_.fixed_rows_per_page = 4;
  ASSERT_EQ(create({.body_rows = 40, .layout_flags = 0x10, .row_ends = true}), ST_OK);
  EXPECT_EQ(w.max_body_rows, 40);
  EXPECT_EQ(w.released, 0);
  EXPECT_TRUE(renders().empty());
  ASSERT_EQ(end(), ST_OK);
  EXPECT_EQ(std::count(w.log.begin(), w.log.end(), "B39"), 1);
}

// A completed page: "publish", and a break unless the row ends its section;
// the table end then says so once.
TEST_F(MeasuredTableTest, ACompletedPagePublishesAndTheEndSaysSoOnce) {
  w.capacity = 3;
  w.complete_pages = true;
  ASSERT_EQ(create({.body_rows = 4}), ST_OK);
  ASSERT_EQ(end(), ST_OK);
  const auto it = std::find(w.log.begin(), w.log.end(), "B1");
  ASSERT_NE(it, w.log.end());
  EXPECT_EQ(*(it + 1), "publish");
  EXPECT_EQ(*(it + 2), "break");
  EXPECT_EQ(messages(1330), 1);
  // The last body row completing the page: "publish" without a break.
  TearDown();
  SetUp();
  host::host_records_clear();
  w.capacity = 3;
  w.complete_pages = true;
  ASSERT_EQ(create({.body_rows = 2}), ST_OK);
  ASSERT_EQ(end(), ST_OK);
  const std::vector<std::string> last = {"table", "panel", "H0",      "eoh",
                                         "B0",    "B1",    "publish", "/table"};
  EXPECT_EQ(w.log, last);
  EXPECT_EQ(messages(1330), 1);
}

// Rows that cannot go on a page even after the break: 858 (and 859 for row
// chunks) once a table, the page published and broken, the row tried
// again; when that fails too, 793 and the table goes on.
TEST_F(MeasuredTableTest, RowsThatDoNotFitAfterABreakGiveTheirMessages) {
  struct Case {
    const char* what;
    int32_t columns;
    std::vector<Status> answers;  // B2's answers in order
    int m858, m859, m793;
  };
  const Case cases[] = {
      {"fits on the second try", 2, {ST_ROW_BREAK_BEFORE, ST_ROW_BREAK_BEFORE, ST_OK}, 1, 0, 0},
      {"never fits", 2, {ST_ROW_BREAK_BEFORE, ST_ROW_BREAK_BEFORE, ST_ROW_BREAK_BEFORE}, 1, 0, 1},
      {"row chunks", 6, {ST_ROW_BREAK_BEFORE, ST_ROW_BREAK_BEFORE, ST_OK}, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    host::host_records_clear();
    layout_.fixed_rows_per_page = c.columns > 2 ? 3 : 0;
    const std::string label = c.columns > 2 ? "B1.0" : "B2";
    w.scripted[label] = std::deque<Status>(c.answers.begin(), c.answers.end());
    ASSERT_EQ(create({.columns = c.columns, .body_width = 2000, .body_rows = 4}), ST_OK);
    ASSERT_EQ(end(), ST_OK);
    EXPECT_EQ(messages(858), c.m858);
    EXPECT_EQ(messages(859), c.m859);
    EXPECT_EQ(messages(793), c.m793);
    EXPECT_NE(std::find(w.log.begin(), w.log.end(), "publish"), w.log.end());
  }
}

// A row that fails ends the table's layout with its status: the table's
// finish is not sent, but the body used at its end is kept for the next
// table. In furniture a row that does not fit counts as emitted.
TEST_F(MeasuredTableTest, AFailingRowEndsTheTableAndFurnitureRowsNeverBreak) {
  struct Case {
    const char* what;
    int32_t furniture_kind;
    Status answer;  // B1's first answer
    Status end;
    const char* log;
  };
  const Case cases[] = {
      {"a row fails", 0, ST_ARG_REJECTED, ST_ARG_REJECTED, "table panel H0 eoh B0 xB1"},
      {"no room in furniture", 4, ST_ROW_BREAK_BEFORE, ST_OK,
       "table panel H0 eoh B0 xB1 B2 /table"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    layout_.furniture_kind = c.furniture_kind;
    layout_.body_used = 300;
    w.scripted["B1"] = {c.answer};
    ASSERT_EQ(create({.body_rows = 3}), ST_OK);
    EXPECT_EQ(end(), c.end);
    std::string log;
    for (const std::string& e : w.log) log += (log.empty() ? "" : " ") + e;
    EXPECT_EQ(log, c.log);
    EXPECT_EQ(layout_.body_used_at_table_end, c.furniture_kind == 0 ? 300 : 0);
  }
}

TEST_F(MeasuredTableTest, TheTableStartsAfterItsSkipsAndSaysWhenRowsAreFixed) {
  layout_.body_used = 700;
  layout_.body_used_at_table_end = 700;
  layout_.fixed_rows_per_page = 5;
  ASSERT_EQ(create({.body_rows = 0, .create = {arg_int(ARG_SKIP_371, 2)}}), ST_OK);
  const std::vector<std::string> expected = {"parskip 280=2", "table=TABLE_ROWS"};
  EXPECT_EQ(w.log, expected);
  ASSERT_EQ(end(), ST_OK);
  EXPECT_EQ(w.log.back(), "/table");
  EXPECT_EQ(layout_.body_used_at_table_end, layout_.body_used);
}

TEST_F(MeasuredTableTest, AcrossPagesMarksEachRowForItsPanelAndSkipsBetweenRows) {
  ASSERT_EQ(create({.columns = 4, .body_width = 2000, .body_rows = 2, .layout_flags = 0x80}),
            ST_OK);
  ASSERT_EQ(end(), ST_OK);
  const std::vector<std::string> expected = {"table", "panel", "H0.0", "H0.1",          "eoh",
                                             "panel", "B0.0",  "B0.1", "parskip 280=1", "eoh",
                                             "panel", "B1.0",  "B1.1", "/table"};
  EXPECT_EQ(w.log, expected);
  EXPECT_EQ(layout_.panels_across_pages, 1);
}

// Head rows of the first or the last panel only are tested against each
// panel they would show in, across pages as in the other strategies.
TEST_F(MeasuredTableTest, AcrossPagesHeadRowsOfOnePanelShowInThatPanelOnly) {
  ASSERT_EQ(
      create(
          {.columns = 4, .body_width = 2000, .head_rows = 0, .body_rows = 1, .layout_flags = 0x80}),
      ST_OK);
  fake(add_row(SECTION_HEAD, 'H', 0))->panel_bits = 0x01;
  fake(add_row(SECTION_HEAD, 'H', 1))->panel_bits = 0x02;
  ASSERT_EQ(end(), ST_OK);
  const std::vector<std::string> expected = {"H0.0", "H1.1", "B0.0", "B0.1"};
  EXPECT_EQ(renders(), expected);
}

// --- the road of a long one-panel table through real rows

// A cell that measures its text by the real line rule and page fit (with
// stand-in extents of 100 twips a character) and sends a short "data"
// event when it goes on the page.
struct RoadCellPart {
  int32_t column;
  int32_t unused;
  const char* text;
};
std::vector<std::string> g_road;
PageLayoutState* g_road_layout = nullptr;

int32_t stand_in_width(void*, std::string_view text) {
  return static_cast<int32_t>(text.size()) * 100;
}

Status road_cell_render(void* cell, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  auto* c = instance_part_at<RoadCellPart>(cell, sizeof(ZodirCellPart));
  const ArgRecord* section = arg_find(count, args, ARG_SECTION);
  const int32_t s = section != nullptr ? section->as_int() : 1;
  measured::CellLineInput in;
  in.text = c->text;
  in.span_width = 1200;
  in.line_height = 240;
  in.section = s < 0 ? -s : s;
  measured::CellLineOutput out;
  const Status fit = measured::cell_line_measure(in, g_road_layout, &stand_in_width, nullptr, &out);
  if (status_failed(fit)) return fit;
  void* doc = zodir_cell_part(cell)->document;
  ArgRecord records[] = {arg_int(ARG_MAIN, EVENT_DATA_CELL), arg_int(ARG_ONE_CALL, 1),
                         arg_text(ARG_VALUE, c->text), arg_int(ARG_COLUMN_NUMBER, c->column)};
  return invoke_method(doc, nullptr, MID_EVENT, 4, records);
}

Status road_event(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  std::string line = records_line(count, args, true);
  // Colspec entries and the like carry no state worth a golden line each.
  g_road.push_back(line);
  return ST_OK;
}

class MeasuredTableRoadTest : public ModulesTest {
 protected:
  void SetUp() override {
    ModulesTest::SetUp();
    static bool defined = false;
    if (!defined) {
      static const host::HostMethod kDoc[] = {{MID_EVENT, &road_event}};
      static const AttrRow kDocAttributes[] = {
          host::host_attr_row(ARG_DOC_2232, 0, ATTR_PLAIN, AT_INT),
          host::host_attr_row(ARG_ROWS_ESTIMATE, 4, ATTR_PLAIN, AT_INT)};
      host::host_class_define({"MEASTEST", "ROADDOC", "RPX.RPX",
                               kMarkupDocumentOffset + sizeof(MarkupDocumentPart), kDoc, 1,
                               kDocAttributes, 2});
      static const host::HostMethod kCell[] = {{MID_RENDER, &road_cell_render}};
      host::host_class_define(
          {"MEASTEST", "ROADCELL", "ZODIR.TCELL", sizeof(RoadCellPart), kCell, 1});
      defined = true;
    }
    g_road.clear();
    g_road_layout = &layout_;
    ASSERT_EQ(host::object_new("MEASTEST", "ROADDOC", &doc_), ST_OK);
    state_.document = doc_;
    state_.layout = &layout_;
    state_.body_width = 9000;
    markup_document_part(doc_)->doc_state = &state_;
    layout_.remaining_height = 40 * 240;
  }
  void TearDown() override {
    if (table_ != nullptr) host::object_destroy(table_);
    host::object_destroy(doc_);
  }
  void* row(int32_t section, const std::vector<std::string>& texts) {
    void* r = nullptr;
    EXPECT_EQ(host::object_new("MEASURED", "trow", &r), ST_OK);
    measured_row_part(r)->doc_state = &state_;
    measured_row_part(r)->column_count = static_cast<int32_t>(texts.size());
    auto& cells = cells_.emplace_back();
    for (size_t i = 0; i < texts.size(); ++i) {
      void* c = nullptr;
      EXPECT_EQ(host::object_new("MEASTEST", "ROADCELL", &c), ST_OK);
      zodir_cell_part(c)->document = doc_;
      const std::string& kept = texts_.emplace_back(texts[i]);
      *instance_part_at<RoadCellPart>(c, sizeof(ZodirCellPart)) = {static_cast<int32_t>(i + 1), 0,
                                                                   kept.c_str()};
      cells.push_back(c);
    }
    zodir_row_part(r)->cells = cells.data();
    zodir_row_part(r)->cell_count = static_cast<int32_t>(cells.size());
    EXPECT_EQ(host::table_row_adopt(table_, section, r), ST_OK);
    return r;
  }
  void* doc_ = nullptr;
  void* table_ = nullptr;
  MeasuredDocState state_{};
  PageLayoutState layout_{};
  std::deque<std::vector<void*>> cells_;
  std::deque<std::string> texts_;
};

// Two head rows and a hundred body rows on pages of forty rows: the table,
// its panel and colspecs, the head rows and the end of the head section,
// body rows until one does not fit (its row dropped with "NULL"), the break
// and the head rows again, and at the end the panel's and the table's
// finish. Rows are laid out and released at row ends as pages fill.
TEST_F(MeasuredTableRoadTest, AHundredRowsOverPagesMatchTheGoldenLog) {
  ArgRecord create[] = {arg_object(ARG_DOCUMENT, doc_)};
  ASSERT_EQ(host::object_new("MEASURED", "table", &table_, 1, create), ST_OK);
  host::table_column_add(table_, "Name", 1200, 'L', 1, 0);
  host::table_column_add(table_, "Amount", 1200, 'R', 2, 0);
  row(SECTION_HEAD, {"Name", "Amount"});
  row(SECTION_HEAD, {"", "(USD)"});
  int32_t largest = 0;
  for (int32_t i = 1; i <= 100; ++i) {
    row(SECTION_BODY, {"Item " + std::to_string(i), std::to_string(i * 7)});
    *instance_part_at<int32_t>(doc_, 4) = 40;  // the document's rows-a-page estimate
    ASSERT_EQ(invoke_method(table_, nullptr, MID_ROW_END, 0, nullptr), ST_OK);
    largest = std::max(
        largest, static_cast<PtrArray*>(
                     instance_part_at<GendocTablePart>(table_, sizeof(ZodirTablePart))->body_rows)
                     ->count);
  }
  ArgRecord none = arg_int(ARG_MAIN, 0);
  ASSERT_EQ(invoke_method(table_, nullptr, MID_TABLE_END, 1, &none), ST_OK);
  EXPECT_LE(largest, 41);
  std::string got;
  for (const std::string& l : g_road) got += l + "\n";
  const std::string path = std::string(QOR_SOURCE_DIR) + "/tests/data/measured/road_table.log";
  std::ifstream in(path, std::ios::binary);
  std::stringstream golden;
  golden << in.rdbuf();
  if (std::getenv("QOR_UPDATE_GOLDEN") != nullptr) std::ofstream(path, std::ios::binary) << got;
  EXPECT_EQ(got, golden.str());
  // Every body row's name exactly once; the head row on every page.
  for (int32_t i = 1; i <= 100; ++i) {
    const std::string name = "287=\"Item " + std::to_string(i) + "\"";
    EXPECT_EQ(std::count_if(
                  g_road.begin(), g_road.end(),
                  [&](const std::string& l) { return l.find(name + " ") != std::string::npos; }),
              1)
        << name;
  }
  int pages = 1, heads = 0;
  for (const std::string& l : g_road) {
    if (l.find("implicit_pagebreak") != std::string::npos) ++pages;
    if (l.find("287=\"Name\"") != std::string::npos) ++heads;
  }
  EXPECT_EQ(heads, pages);
  EXPECT_GE(pages, 3);
}

}  // namespace
}  // namespace qor::testing
