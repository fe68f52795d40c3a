// Collecting script tables cut into pages at their end, through the real
// script document, its Lua runner and the host's table: the body file shows
// each page's table with its head, body and foot rows, a page break as "/",
// and the last row of every part marked. The document's page break stands
// in for the host's page set-up: it gives the viewport a fresh page. The test
// document is of the script family, so that its tables are script tables.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/abi/document.h"
#include "common/abi/easel.h"
#include "common/abi/script_document.h"
#include "common/abi/script_table.h"
#include "common/abi/viewport.h"
#include "common/event_names.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/output/output.h"
#include "tests/modules/document_fixture.h"

namespace qor::testing {
namespace {

int32_t event_number(std::string_view name) {
  for (int32_t i = 0; i < 400; ++i) {
    if (event_name_of(i) == name) return i;
  }
  return -1;
}

// The height of a fresh page, in the viewport's units.
int32_t& page_height() {
  static int32_t height = 0;
  return height;
}
// The body row events the document lets through before it fails one
// (negative: none fails).
int32_t& rows_before_failure() {
  static int32_t rows = -1;
  return rows;
}

Status page_break(void* object, const BindingData* data, int32_t number, int32_t count,
                  ArgRecord* args) {
  const Status s = invoke_method(object, data->parent, number, count, args);
  if (s < 0) return s;
  void* stack = script_document_part(object)->viewport_stack;
  ArgRecord page[] = {arg_int(ATTR_VP_HEIGHT_LEFT, page_height()), arg_int(ATTR_VP_Y, 0)};
  if (Status w = object_set_attributes(stack, 2, page); w < 0) return w;
  ArgRecord event = arg_int(ARG_MAIN, event_number("pagebreak"));
  return invoke_method(object, nullptr, MID_EVENT, 1, &event);
}

Status failing_event(void* object, const BindingData* data, int32_t number, int32_t count,
                     ArgRecord* args) {
  if (count > 0 && args[0].as_int() == table_kind_event_row(1).events[TEC_ROW] &&
      arg_find(count, args, ARG_FINISH) == nullptr && rows_before_failure() >= 0 &&
      rows_before_failure()-- == 0) {
    return ST_OUTPUT_FAILED;
  }
  return invoke_method(object, data->parent, number, count, args);
}

constexpr host::HostMethod kPaging[] = {{MID_PAGE_BREAK, &page_break}, {MID_EVENT, &failing_event}};

std::string tagset_text() {
  const TableEventRow& row = table_kind_event_row(1);
  auto part = [&](int32_t role, const char* open) {
    return "  " + std::string(event_name_of(row.events[role])) +
           " = {start = function(e) qor.put('" + open +
           "') end, finish = function(e) qor.put('}') end},\n";
  };
  return "local function cell_end(e) if e[209] == 'GROUP_BOTTOM' then qor.put('.') end "
         "qor.put('>') end\n"
         "return {settings = {output_type = 'txt'}, events = {\n"
         "  table = {start = function(e) qor.put('[') end, finish = function(e) qor.put(']') "
         "end},\n" +
         part(TEC_HEAD, "H{") + part(TEC_BODY, "B{") + part(TEC_FOOT, "F{") +
         "  row = {start = function(e) qor.put('(') end, finish = function(e) qor.put(')') end},\n"
         "  data = {start = function(e) qor.put('<', e.VALUE or '') end, finish = cell_end},\n"
         "  header = {start = function(e) qor.put('<', e.VALUE or '') end, finish = cell_end},\n"
         "  put_value = function(e) qor.put(e.VALUE) end,\n"
         "  pagebreak = function(e) qor.put('/') end}}\n";
}

class ScriptTableRenderTest : public DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    lua_ = dir_ + "/t.lua";
    std::ofstream(lua_) << tagset_text();
    static bool defined = false;
    if (!defined) {
      const ClassNode* parent = nullptr;
      ASSERT_EQ(host::class_find("SCRIPT", "DOCUMENT", &parent), ST_OK);
      host::host_class_define({"SCRIPT", "TEST_PAGING", "SCRIPT.DOCUMENT", 0, kPaging, 2});
      defined = true;
    }
    rows_before_failure() = -1;
  }
  void TearDown() override {
    drop_document();
    DocumentFixture::TearDown();
  }
  Status call(int32_t number, std::vector<ArgRecord> records = {}) {
    return invoke_method(document_, nullptr, number, static_cast<int32_t>(records.size()),
                         records.data());
  }
  // A new started document whose tables collect their rows.
  void drop_document() {
    if (document_ == nullptr) return;
    ArgRecord easel = arg_object(ARG_EASEL, real_easel_);
    EXPECT_EQ(object_set_attributes(document_, 1, &easel), ST_OK);
    host::object_destroy(document_);
    host::object_destroy(easel_);
    document_ = easel_ = nullptr;
  }
  void fresh_document() {
    drop_document();
    std::filesystem::remove_all(dir_ + "/out");
    std::filesystem::create_directories(dir_ + "/out");
    std::vector<ArgRecord> extra = {
        arg_text(ARG_TAGSET_NAME, lua_.data(), static_cast<uint32_t>(lua_.size()))};
    ASSERT_EQ(host::object_new("script", "test_paging", &document_,
                               static_cast<int32_t>(extra.size()), extra.data()),
              ST_OK);
    ASSERT_EQ(call(MID_DOC_START), ST_OK);
    ArgRecord collect = arg_int(ARG_GENERIC_FLAVOUR, 1);
    ASSERT_EQ(object_set_attributes(document_, 1, &collect), ST_OK);
    viewport_ = script_document_part(document_)->viewport_stack;
    ASSERT_NE(viewport_, nullptr);
    // The document measures with an easel of fixed advances (a line is 12
    // high); its own easel is put back before it goes.
    real_easel_ = script_document_part(document_)->easel;
    easel_ = fixed_easel();
    ASSERT_NE(easel_, nullptr);
    ArgRecord easel = arg_object(ARG_EASEL, easel_);
    ASSERT_EQ(object_set_attributes(document_, 1, &easel), ST_OK);
    // No spacing between rows and regions: heights add up exactly.
    ArgRecord gap = arg_int(ATTR_VP_ROW_GAP, 0);
    ASSERT_EQ(object_set_attributes(viewport_, 1, &gap), ST_OK);
  }
  void row(const std::string& text) {
    ASSERT_EQ(call(MID_ROW_START), ST_OK);
    ASSERT_EQ(call(MID_CELL_START), ST_OK);
    ASSERT_EQ(call(MID_WRITE_TEXT, {arg_text(0, text.data(), static_cast<uint32_t>(text.size()))}),
              ST_OK);
    ASSERT_EQ(call(MID_CELL_END), ST_OK);
    ASSERT_EQ(call(MID_ROW_END), ST_OK);
  }
  // A one-column table of `heads` head rows (h1, ...), `bodies` body rows
  // (a, b, ...) and `feet` foot rows (f1, ...), collected and not ended.
  void* collect(int32_t heads, int32_t bodies, int32_t feet) {
    EXPECT_EQ(call(MID_TABLE_START, {arg_int(ARG_TABLE_KIND, 1)}), ST_OK);
    EXPECT_EQ(call(MID_TABLE_COLUMN, {arg_int(ARG_COLUMN_WIDTH, 10)}), ST_OK);
    EXPECT_EQ(call(MID_COLSPECS_END), ST_OK);
    struct Part {
      int32_t start, end, rows;
    };
    const Part parts[] = {{MID_HEAD_START, MID_HEAD_END, heads},
                          {MID_BODY_START, MID_BODY_END, bodies},
                          {MID_FOOT_START, MID_FOOT_END, feet}};
    for (int32_t section = 0; section < 3; ++section) {
      const Part& p = parts[section];
      if (p.rows == 0) continue;
      EXPECT_EQ(call(p.start), ST_OK);
      for (int32_t i = 0; i < p.rows; ++i) {
        row(section == 1 ? std::string(1, static_cast<char>('a' + i))
                         : (section == 0 ? "h" : "f") + std::to_string(i + 1));
      }
      EXPECT_EQ(call(p.end), ST_OK);
    }
    void* table = generic_document_part(document_)->current_table;
    return table;
  }
  // The height of one row of a prepared table whose rows are one line each.
  int32_t row_height(void* table, int32_t rows) {
    EXPECT_EQ(invoke_method(table, nullptr, MID_TABLE_PREPARE, 0, nullptr), ST_OK);
    EXPECT_EQ(invoke_method(table, nullptr, MID_SIZE_UPDATE, 0, nullptr), ST_OK);
    ArgRecord size = arg_int(ARG_HEIGHT, 0);
    EXPECT_EQ(invoke_method(table, nullptr, MID_GET_SIZE, 1, &size), ST_OK);
    return rows > 0 ? size.as_int() / rows : 0;
  }
  void page(int32_t height) {
    page_height() = height;
    ArgRecord page[] = {arg_int(ATTR_VP_HEIGHT_LEFT, height), arg_int(ATTR_VP_Y, 0)};
    ASSERT_EQ(object_set_attributes(viewport_, 2, page), ST_OK);
  }
  std::string body() {
    EXPECT_EQ(call(MID_FLUSH), ST_OK);
    return file(dir_ + "/out/body.txt");
  }
  std::vector<int32_t> table_messages() {
    std::vector<int32_t> numbers;
    for (const host::Recorded& m : messages()) {
      if (m.group == MSG_GROUP_TABLES) numbers.push_back(m.number);
    }
    return numbers;
  }

  std::string lua_;
  void* document_ = nullptr;
  void* viewport_ = nullptr;
  void* easel_ = nullptr;
  void* real_easel_ = nullptr;
};

TEST_F(ScriptTableRenderTest, RowsAreCutIntoPagesWithTheirHeadsAndFeetRepeated) {
  struct Case {
    const char* what;
    int32_t heads, bodies, feet;
    double page_rows;  // the page's height in rows
    const char* written;
    std::vector<int32_t> messages;
  };
  // clang-format off
  const Case cases[] = {
      {"10 rows of which 8 fit: 8, then 2", 0, 10, 0, 8.5,
       "[B{(<a>)(<b>)(<c>)(<d>)(<e>)(<f>)(<g>)(<h.>)}]/[B{(<i>)(<j.>)}]", {}},
      {"10 rows of which 9 fit: 8, and 2 so that no page starts with the lone last row",
       0, 10, 0, 9.5,
       "[B{(<a>)(<b>)(<c>)(<d>)(<e>)(<f>)(<g>)(<h.>)}]/[B{(<i>)(<j.>)}]", {}},
      {"head and foot rows on every page", 1, 5, 1, 4.5,
       "[H{(<h1.>)}B{(<a>)(<b.>)}F{(<f1.>)}]/[H{(<h1.>)}B{(<c>)(<d.>)}F{(<f1.>)}]/"
       "[H{(<h1.>)}B{(<e.>)}F{(<f1.>)}]", {}},
      {"head and foot leave no room: left out, one row a page", 1, 3, 1, 1.5,
       "[B{(<a.>)}]/[B{(<b.>)}]/[B{(<c.>)}]", {1047, 1047, 1047}},
      {"a page smaller than a row takes one row", 0, 2, 0, 0.5,
       "[B{(<a.>)}]/[B{(<b.>)}]", {}},
      {"everything fits", 2, 2, 0, 10, "[H{(<h1>)(<h2.>)}B{(<a>)(<b.>)}]", {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_document();
    host::host_records_clear();
    void* table = collect(c.heads, c.bodies, c.feet);
    ASSERT_NE(table, nullptr);
    const int32_t h = row_height(table, c.heads + c.bodies + c.feet);
    ASSERT_GT(h, 0);
    page(static_cast<int32_t>(c.page_rows * h));
    ASSERT_EQ(invoke_method(table, nullptr, MID_COLLECTED_RENDER, 0, nullptr), ST_OK);
    EXPECT_EQ(body(), c.written);
    EXPECT_EQ(table_messages(), c.messages);
    ASSERT_EQ(call(MID_TABLE_END, {arg_int(MID_RENDER, 0)}), ST_OK);
  }
}

// A document whose page-layout record cuts tables into pages cannot break
// a page for them: the table stops with its resume record set, or, when the
// record allows no continuation, stops every later paginated table.
TEST_F(ScriptTableRenderTest, APaginatedTableStopsWithItsResumeRecord) {
  struct Case {
    const char* what;
    uint32_t option;
    const char* written;
    int32_t pending, resume_row, page_full;
    std::vector<int32_t> messages;
  };
  const Case cases[] = {
      {"continues later from its ninth row",
       0,
       "[B{(<a>)(<b>)(<c>)(<d>)(<e>)(<f>)(<g>)(<h.>)}]",
       1,
       8,
       0,
       {}},
      {"no continuation: stopped with a message",
       kLayoutNoContinuation,
       "[B{(<a>)(<b>)(<c>)(<d>)(<e>)(<f>)(<g>)(<h.>)}]",
       0,
       0,
       1,
       {1104}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_document();
    host::host_records_clear();
    PageLayoutRecord layout{};
    layout.flags = kLayoutPaginates;
    layout.options[1] = c.option;
    script_document_part(document_)->pagination = &layout;
    void* table = collect(0, 10, 0);
    ASSERT_NE(table, nullptr);
    page(static_cast<int32_t>(8.5 * row_height(table, 10)));
    ASSERT_EQ(invoke_method(table, nullptr, MID_COLLECTED_RENDER, 0, nullptr), ST_OK);
    EXPECT_EQ(body(), c.written);
    const auto* t =
        reinterpret_cast<ScriptTableRecord*>(static_cast<uint8_t*>(table) + kInstanceDataOffset);
    EXPECT_EQ(int_attr(table, ARG_PENDING_OUTPUT), c.pending);
    EXPECT_EQ(t->generic.resume_row, c.resume_row);
    EXPECT_EQ(int_attr(document_, ATTR_DOC_PAGE_FULL), c.page_full);
    EXPECT_EQ(table_messages(), c.messages);
    // A later paginated table of a stopped document writes nothing.
    if (c.page_full != 0) {
      ASSERT_EQ(invoke_method(table, nullptr, MID_COLLECTED_RENDER, 0, nullptr), ST_OK);
      EXPECT_EQ(body(), c.written);
    }
    script_document_part(document_)->pagination = nullptr;
    ASSERT_EQ(call(MID_TABLE_END, {arg_int(MID_RENDER, 0)}), ST_OK);
  }
}

// A failure inside the page loop finishes the parts the page opened, so
// that what was written stays balanced, and is returned.
TEST_F(ScriptTableRenderTest, AFailureInThePageLoopFinishesWhatItOpened) {
  fresh_document();
  void* table = collect(1, 4, 1);
  ASSERT_NE(table, nullptr);
  page(100 * row_height(table, 6));
  rows_before_failure() = 3;  // the head row and two body rows
  EXPECT_EQ(invoke_method(table, nullptr, MID_COLLECTED_RENDER, 0, nullptr), ST_OUTPUT_FAILED);
  EXPECT_EQ(body(), "[H{(<h1.>)}B{(<a>)(<b>)}]");
  rows_before_failure() = -1;
  ASSERT_EQ(call(MID_TABLE_END, {arg_int(MID_RENDER, 0)}), ST_OK);
}

// A table too wide for the page is cut into panels: every page shows the
// same rows on each panel, the later panels taking as many rows as the
// first; a panel shows the cells of its own columns (the host hides the
// other panels' columns when it selects one).
TEST_F(ScriptTableRenderTest, EveryPanelOfAPageShowsTheSameRows) {
  fresh_document();
  ArgRecord width = arg_int(ATTR_VP_WIDTH, 60);
  ASSERT_EQ(object_set_attributes(viewport_, 1, &width), ST_OK);
  ASSERT_EQ(call(MID_TABLE_START, {arg_int(ARG_TABLE_KIND, 1)}), ST_OK);
  for (int32_t i = 0; i < 2; ++i) {
    ASSERT_EQ(call(MID_TABLE_COLUMN, {arg_int(ARG_COLUMN_WIDTH, 10)}), ST_OK);
  }
  ASSERT_EQ(call(MID_COLSPECS_END), ST_OK);
  ASSERT_EQ(call(MID_BODY_START), ST_OK);
  for (const char* text : {"abcde", "fghij", "klmno"}) {
    ASSERT_EQ(call(MID_ROW_START), ST_OK);
    for (std::string cell : {std::string(text), std::string(1, text[0]) + "2"}) {
      ASSERT_EQ(call(MID_CELL_START), ST_OK);
      ASSERT_EQ(
          call(MID_WRITE_TEXT, {arg_text(0, cell.data(), static_cast<uint32_t>(cell.size()))}),
          ST_OK);
      ASSERT_EQ(call(MID_CELL_END), ST_OK);
    }
    ASSERT_EQ(call(MID_ROW_END), ST_OK);
  }
  ASSERT_EQ(call(MID_BODY_END), ST_OK);
  void* table = generic_document_part(document_)->current_table;
  ASSERT_NE(table, nullptr);
  const int32_t h = row_height(table, 3);
  ASSERT_GT(h, 0);
  page(static_cast<int32_t>(2.5 * h));
  ASSERT_EQ(invoke_method(table, nullptr, MID_COLLECTED_RENDER, 0, nullptr), ST_OK);
  const auto* t =
      reinterpret_cast<ScriptTableRecord*>(static_cast<uint8_t*>(table) + kInstanceDataOffset);
  EXPECT_EQ(t->own.panel_count, 2);
  EXPECT_EQ(t->own.first_pass_rows, 1);
  // Two rows fill a page: the second panel goes to the next page with the
  // same rows; the last row's panels share the third page.
  EXPECT_EQ(body(),
            "[B{(<abcde>)(<fghij.>)}]/[B{(<a2>)(<f2.>)}]/"
            "[B{(<klmno.>)}][B{(<k2.>)}]");
  ASSERT_EQ(call(MID_TABLE_END, {arg_int(MID_RENDER, 0)}), ST_OK);
}

}  // namespace
}  // namespace qor::testing
