// A streaming script table through the real script document, its Lua
// runner and the host's generic table: the document hands each call to the
// table as it comes, cells are placed by the row spans above them and the
// columns they name, body rows go once they ended, the source record of a
// `source` line reaches the next table only, and a table end without
// rendering closes nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/abi/document.h"
#include "common/abi/script_table.h"
#include "common/invoke.h"
#include "host/output/output.h"
#include "tests/modules/document_fixture.h"

namespace qor::testing {
namespace {

// Tables as [T ... T], rows as ( ... ), cells as <first,last,columns,rows:
// texts> with ~ for the empty-cell event and + for each column span fill.
constexpr char kTagset[] =
    "local function n(x) if x == nil then return '' end return tostring(math.tointeger(x) or x) "
    "end\n"
    "return {settings = {output_type = 'txt'}, events = {\n"
    "  table = {start = function(e) qor.put('[T') end, finish = function(e) qor.put('T]') end},\n"
    "  row = {start = function(e) qor.put('(') end, finish = function(e) qor.put(')') end},\n"
    "  data = {start = function(e) qor.put('<', n(e[840]), ',', n(e[841]), ',', n(e.COLSPAN),\n"
    "                                       ',', n(e.ROWSPAN), ':', e.VALUE or '') end,\n"
    "          finish = function(e) qor.put('>') end},\n"
    "  put_value = function(e) qor.put(e.VALUE) end,\n"
    "  cell_is_empty = function(e) qor.put('~') end,\n"
    "  colspanfill = function(e) qor.put('+') end}}\n";

// A cell of a row: the records of its start and its text (none: no text).
struct Cell {
  std::vector<ArgRecord> start;
  const char* text = nullptr;
};
using Row = std::vector<Cell>;

class ScriptTableStreamTest : public DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    const std::string lua = dir_ + "/t.lua";
    std::ofstream(lua) << kTagset;
    document_ = document({arg_text(ARG_TAGSET_NAME, lua.data(), static_cast<uint32_t>(lua.size()))},
                         nullptr, "script");
    ASSERT_NE(document_, nullptr);
  }
  Status call(int32_t number, std::vector<ArgRecord> records = {}) {
    return invoke_method(document_, nullptr, number, static_cast<int32_t>(records.size()),
                         records.data());
  }
  // A kind-1 table of `columns` columns, its body open.
  void table_begin(int32_t columns) {
    ASSERT_EQ(call(MID_TABLE_START, {arg_int(ARG_TABLE_KIND, 1)}), ST_OK);
    for (int32_t i = 0; i < columns; ++i) {
      ASSERT_EQ(call(MID_TABLE_COLUMN, {arg_int(ARG_COLUMN_WIDTH, 10)}), ST_OK);
    }
    ASSERT_EQ(call(MID_COLSPECS_END), ST_OK);
    ASSERT_EQ(call(MID_BODY_START), ST_OK);
  }
  void row(const Row& cells) {
    ASSERT_EQ(call(MID_ROW_START), ST_OK);
    for (const Cell& c : cells) {
      ASSERT_EQ(call(MID_CELL_START, c.start), ST_OK);
      if (c.text != nullptr) ASSERT_EQ(call(MID_WRITE_TEXT, {arg_text(0, c.text)}), ST_OK);
      ASSERT_EQ(call(MID_CELL_END), ST_OK);
    }
    ASSERT_EQ(call(MID_ROW_END), ST_OK);
  }
  void table_end(std::vector<ArgRecord> records = {}) {
    ASSERT_EQ(call(MID_BODY_END), ST_OK);
    ASSERT_EQ(call(MID_TABLE_END, std::move(records)), ST_OK);
  }
  void* current_table() { return generic_document_part(document_)->current_table; }
  // What the document wrote so far.
  std::string body() {
    EXPECT_EQ(call(MID_FLUSH), ST_OK);
    return file(dir_ + "/out/body.txt");
  }

  void* document_ = nullptr;
};

TEST_F(ScriptTableStreamTest, CellsArePlacedByTheRowSpansAboveAndTheColumnsTheyName) {
  struct Case {
    const char* name;
    std::vector<Row> rows;
    const char* written;
  };
  const Cell a{{}, "a"};
  const Case cases[] = {
      {"a row span covers its column in the rows below",
       {{{{arg_int(ARG_SPAN_ROWS, 2)}, "x"}, a, a}, {a, a}, {a, a, a}},
       "[T(<1,,,2:x><2,,,:a><3,,,:a>)(<2,,,:a><3,,,:a>)(<1,,,:a><2,,,:a><3,,,:a>)T]"},
      {"a row span in the middle skips that column twice",
       {{a, {{arg_int(ARG_SPAN_ROWS, 3)}, "y"}, a}, {a, a}, {a, a}, {a}},
       "[T(<1,,,:a><2,,,3:y><3,,,:a>)(<1,,,:a><3,,,:a>)(<1,,,:a><3,,,:a>)(<1,,,:a>)T]"},
      {"a column span moves the next cell on and fills its columns",
       {{{{arg_int(ARG_SPAN_COLUMNS, 2)}, "w"}, a}},
       "[T(<1,2,2,:w>+<3,,,:a>)T]"},
      {"the first and last column named",
       {{{{arg_int(ARG_COLUMN_NUMBER, 2), arg_int(ARG_LAST_COLUMN, 3)}, "z"}}},
       "[T(<2,3,2,:z>+)T]"},
      {"a span past the last column ends at it",
       {{a, a, {{arg_int(ARG_SPAN_COLUMNS, 5)}, "v"}}},
       "[T(<1,,,:a><2,,,:a><3,,,:v>)T]"},
      {"a span as wide as can be ends at the last column",
       {{{{arg_int(ARG_COLUMN_NUMBER, 3), arg_int(ARG_SPAN_COLUMNS, 2147483647)}, "p"}}},
       "[T(<3,,,:p>)T]"},
      {"an empty cell and a cell of blanks fire the empty-cell event",
       {{{{}, nullptr}, {{}, "   "}, a}},
       "[T(<1,,,:~><2,,,:   ~><3,,,:a>)T]"},
  };
  std::string before;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    table_begin(3);
    for (const Row& r : c.rows) row(r);
    table_end();
    const std::string all = body();
    EXPECT_EQ(all.substr(before.size()), c.written);
    before = all;
  }
}

// Rows go once they ended: a long table holds no more objects at its end
// than after its first rows, and every text is written once.
TEST_F(ScriptTableStreamTest, BodyRowsAreReleasedAfterTheirEnd) {
  table_begin(2);
  uint64_t objects = 0;
  for (int i = 0; i < 2000; ++i) {
    const std::string text = "r" + std::to_string(i);
    row({{{}, text.c_str()}, {{}, "c"}});
    if (i == 9) objects = host::live_object_count();
  }
  EXPECT_EQ(host::live_object_count(), objects);
  table_end();
  const std::string written = body();
  EXPECT_EQ(written.rfind("[T(<1,,,:r0><2,,,:c>)(<1,,,:r1>", 0), 0u) << written.substr(0, 80);
  EXPECT_EQ(written.find("r1999"), written.rfind("r1999"));
  EXPECT_NE(written.find("(<1,,,:r1999><2,,,:c>)T]"), std::string::npos);
}

TEST_F(ScriptTableStreamTest, SourceRecordGoesToTheNextTableOnly) {
  host::TableSource source;
  source.label = "Stock";
  source.notes[0] = "before";
  source.notes[3] = "after";
  source.just = 'C';
  source.band = 'T';
  source.has_width = true;
  source.width = 40.75;
  host::document_table_source_set(document_, source);
  table_begin(1);
  void* table = current_table();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(text_attr(table, ARG_SOURCE_LABEL), "Stock");
  const auto* t =
      reinterpret_cast<const ZodirTablePart*>(static_cast<uint8_t*>(table) + kInstanceDataOffset);
  EXPECT_EQ(std::string(t->notes[0].text, t->notes[0].length), "before");
  EXPECT_EQ(t->notes[1].length, 0u);
  EXPECT_EQ(std::string(t->notes[3].text, t->notes[3].length), "after");
  EXPECT_EQ(t->just_code, 'C');
  EXPECT_EQ(t->band_code, 'T');
  ArgRecord value = arg_int(0, 0);
  ASSERT_EQ(invoke_method(table, nullptr, MID_SOURCE_VALUE, 1, &value), ST_OK);
  EXPECT_EQ(value.as_int(), 40);
  table_end();
  table_begin(1);
  EXPECT_EQ(text_attr(current_table(), ARG_SOURCE_LABEL), "");
  table_end();
}

// A text with no open cell and a cell with no open row are refused, and
// write nothing; the table goes on.
TEST_F(ScriptTableStreamTest, TextsAndCellsOutsideTheirRowOrCellAreRefused) {
  table_begin(2);
  const std::string before = body();
  EXPECT_EQ(call(MID_CELL_START), ST_ARG_REJECTED);
  EXPECT_EQ(call(MID_WRITE_TEXT, {arg_text(0, "lost")}), ST_ARG_REJECTED);
  ASSERT_EQ(call(MID_ROW_START), ST_OK);
  EXPECT_EQ(call(MID_WRITE_TEXT, {arg_text(0, "lost")}), ST_ARG_REJECTED);
  ASSERT_EQ(call(MID_CELL_START), ST_OK);
  ASSERT_EQ(call(MID_WRITE_TEXT, {arg_text(0, "kept")}), ST_OK);
  ASSERT_EQ(call(MID_CELL_END), ST_OK);
  EXPECT_EQ(call(MID_WRITE_TEXT, {arg_text(0, "lost")}), ST_ARG_REJECTED);
  ASSERT_EQ(call(MID_ROW_END), ST_OK);
  EXPECT_EQ(call(MID_CELL_START), ST_ARG_REJECTED);
  // A cell past the last column.
  ASSERT_EQ(call(MID_ROW_START), ST_OK);
  EXPECT_EQ(call(MID_CELL_START, {arg_int(ARG_COLUMN_NUMBER, 3)}), ST_ARG_REJECTED);
  EXPECT_EQ(call(MID_CELL_START, {arg_int(ARG_COLUMN_NUMBER, 2147483647)}), ST_ARG_REJECTED);
  ASSERT_EQ(call(MID_ROW_END), ST_OK);
  table_end();
  EXPECT_EQ(body().substr(before.size()), "(<1,,,:kept>)()T]");
}

// A collecting document's table writes nothing while its calls come; its
// cells gather their texts and the table is written at its end.
TEST_F(ScriptTableStreamTest, CollectingTableWritesNothingBeforeItsEnd) {
  generic_document_part(document_)->setting_5083 = 1;
  table_begin(2);
  row({{{}, "a"}, {{}, "b"}});
  row({{{}, nullptr}, {{}, "d"}});
  EXPECT_EQ(body(), "");
  table_end();
  // The host writes the collected table until its renderer takes over; the
  // texts are the ones the cells gathered.
  const std::string written = body();
  EXPECT_EQ(written.rfind("[T(<1,,,:a><2,,,:b>)(<1,,,:", 0), 0u) << written;
  EXPECT_NE(written.find("<2,,,:d>)T]"), std::string::npos) << written;
}

// A table end that does not render, or that says the table ended already,
// reaches only the parent: the table's finish event is not written.
TEST_F(ScriptTableStreamTest, TableEndWithoutRenderingClosesNothing) {
  struct Case {
    std::vector<ArgRecord> end;
    const char* written;
  };
  const Case cases[] = {
      {{}, "[T(<1,,,:a>)T]"},
      {{arg_int(MID_RENDER, 0)}, "[T(<1,,,:a>)"},
      {{arg_int(ARG_TABLE_ENDED, 1)}, "[T(<1,,,:a>)"},
  };
  std::string before;
  for (const Case& c : cases) {
    table_begin(1);
    row({{{}, "a"}});
    table_end(c.end);
    EXPECT_EQ(current_table(), nullptr);
    const std::string all = body();
    EXPECT_EQ(all.substr(before.size()), c.written) << c.end.size();
    before = all;
  }
}

}  // namespace
}  // namespace qor::testing
