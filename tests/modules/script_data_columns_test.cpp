// Data columns and data cells of collecting script tables: the fills a cell
// that reaches over later rows gives those rows, its repetition after a
// mark, the cursors of its data column, and the recording at a collecting
// table's cell start with the fills the columns before a starting cell get.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/abi/document.h"
#include "common/abi/script_table.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/host.h"
#include "host/output/output.h"
#include "host/output/trace.h"
#include "tests/modules/module_test_support.h"

namespace qor {
namespace {

std::vector<std::string>& log() {
  static std::vector<std::string> kept;
  return kept;
}

std::string records_of(const void* receiver, int32_t number, int32_t count, ArgRecord* args) {
  const std::string l = host::call_log_line(receiver, number, count, args);
  const size_t brace = l.find(" {");
  return brace == std::string::npos ? std::string() : l.substr(brace + 1);
}

int32_t parent_size(const char* name) {
  host::ClassInfo info;
  host::class_info(name, &info);
  return static_cast<int32_t>(info.instance_size);
}

struct DocPart {
  int32_t broadcast;  // 6112
  int32_t unused;
  void* current_table;  // 662
};
struct PanelPart {
  int32_t panel;  // 6153
};
struct CellPart {
  int32_t section;  // 858
  int32_t fits;     // 5994
  int32_t span;     // 5970
  int32_t unused;
  void* column;  // 859
};

Status doc_event(void* document, const BindingData*, int32_t number, int32_t count,
                 ArgRecord* args) {
  log().push_back("E" + records_of(document, number, count, args));
  return ST_OK;
}

Status cell_call(void* cell, const BindingData*, int32_t number, int32_t count, ArgRecord* args) {
  const std::string r = records_of(cell, number, count, args);
  log().push_back(std::to_string(number) + (r.empty() ? "" : " " + r));
  return ST_OK;
}

AttrRow attr(int16_t key, int32_t offset, uint8_t type) {
  return host::host_attr_row(key, offset, ATTR_PLAIN, type);
}

void define_classes() {
  host::ClassInfo info;
  if (host::class_info("TSDC.DOCUMENT", &info)) return;
  for (const char* name : {"dcol", "dcell", "table"}) {
    void* probe = nullptr;
    ASSERT_EQ(host::object_new("script", name, &probe), ST_OK) << name;
    host::object_destroy(probe);
  }
  const int32_t d = parent_size("ZODIR.DOCUMENT");
  static constexpr host::HostMethod kDocument[] = {{MID_EVENT, &doc_event}};
  static const AttrRow kDocAttrs[] = {
      attr(ATTR_DOC_BROADCAST, d + offsetof(DocPart, broadcast), AT_INT),
      attr(ATTR_DOC_CURRENT_TABLE, d + offsetof(DocPart, current_table), AT_OBJECT)};
  host::host_class_define(
      {"TSDC", "DOCUMENT", "ZODIR.DOCUMENT", sizeof(DocPart), kDocument, 1, kDocAttrs, 2});
  static const AttrRow kPanelAttrs[] = {
      attr(ATTR_PANEL_NUMBER, offsetof(PanelPart, panel), AT_INT)};
  host::host_class_define(
      {"TSDC", "PANEL", "BASE.OBJECT", sizeof(PanelPart), nullptr, 0, kPanelAttrs, 1});
  static constexpr host::HostMethod kCell[] = {
      {MID_CELL_OPEN, &cell_call}, {MID_CELL_CLOSE, &cell_call}, {MID_CELL_START, &cell_call}};
  static const AttrRow kCellAttrs[] = {
      attr(ARG_SECTION, offsetof(CellPart, section), AT_INT),
      attr(ATTR_CELL_FITS, offsetof(CellPart, fits), AT_INT),
      attr(ATTR_CELL_SPAN_5970, offsetof(CellPart, span), AT_INT),
      attr(ATTR_CELL_COLUMN, offsetof(CellPart, column), AT_POINTER)};
  host::host_class_define(
      {"TSDC", "CELL", "BASE.OBJECT", sizeof(CellPart), kCell, 3, kCellAttrs, 4});
}

template <class T>
T* own_part(void* object, const char* parent) {
  return reinterpret_cast<T*>(static_cast<uint8_t*>(object) + kInstanceDataOffset +
                              parent_size(parent));
}
DataCellRecord* dcell(void* o) {
  return reinterpret_cast<DataCellRecord*>(static_cast<uint8_t*>(o) + kInstanceDataOffset);
}
DataColumnRecord* dcol(void* o) {
  return reinterpret_cast<DataColumnRecord*>(static_cast<uint8_t*>(o) + kInstanceDataOffset);
}
ScriptTableRecord* table_rec(void* t) {
  return reinterpret_cast<ScriptTableRecord*>(static_cast<uint8_t*>(t) + kInstanceDataOffset);
}

Status call(void* object, int32_t number, std::vector<ArgRecord> records = {}) {
  return invoke_method(object, nullptr, number, static_cast<int32_t>(records.size()),
                       records.data());
}

// The log as one line, and cleared.
std::string taken() {
  std::string out;
  for (const std::string& e : log()) out += (out.empty() ? "" : " | ") + e;
  log().clear();
  return out;
}

class DataColumnsTest : public testing::ModulesTest {
 protected:
  void SetUp() override {
    ModulesTest::SetUp();
    define_classes();
    document_ = make("TSDC", "DOCUMENT");
    log().clear();
  }
  void TearDown() override {
    for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) host::object_destroy(*it);
  }
  void* make(const char* family, const char* name, std::vector<ArgRecord> records = {}) {
    void* o = nullptr;
    EXPECT_EQ(
        host::object_new(family, name, &o, static_cast<int32_t>(records.size()), records.data()),
        ST_OK);
    if (o != nullptr) objects_.push_back(o);
    return o;
  }
  // A data cell the test owns (a data column destroys the cells put in it).
  void* data_cell(void* cell, int32_t col_span, int32_t row_span, TableColumnRecord* column) {
    void* o = nullptr;
    std::vector<ArgRecord> r = {
        arg_object(ARG_FILL_CELL, cell), arg_int(ARG_SPAN_COLUMNS, col_span),
        arg_int(ARG_ROW_SPAN, row_span), arg_pointer(ARG_COLUMN_RECORD, column)};
    EXPECT_EQ(host::object_new("script", "dcell", &o, 4, r.data()), ST_OK);
    return o;
  }
  // One rendering of a data cell for the column being filled; its answer.
  bool render(void* d, TableColumnRecord* filled, void* other = nullptr) {
    std::vector<ArgRecord> r = {arg_object(0, document_), arg_pointer(0, filled),
                                arg_yesno(0, false),      arg_object(ARG_FILL_CELL, other),
                                arg_int(ARG_COLLECT, 1),  arg_int(ARG_ROW_LIMIT, 9)};
    EXPECT_EQ(invoke_method(d, nullptr, MID_RENDER, 6, r.data()), ST_OK);
    return arg_whole_number(&r[2], 0) != 0;
  }
  CellPart* cell_of(void* c) { return own_part<CellPart>(c, "BASE.OBJECT"); }
  DocPart* doc() { return own_part<DocPart>(document_, "ZODIR.DOCUMENT"); }

  void* document_ = nullptr;
  std::vector<void*> objects_;
};

TEST_F(DataColumnsTest, ADataCellFillsItsRowsAndFinishesAfterItsSpan) {
  TableColumnRecord columns[4] = {};
  for (int i = 0; i < 4; ++i) {
    columns[i].number = i + 1;
    columns[i].next = i < 3 ? &columns[i + 1] : nullptr;
  }
  void* cell = make("TSDC", "CELL");
  void* fitting = make("TSDC", "CELL");
  cell_of(fitting)->section = 1;
  cell_of(fitting)->fits = 1;
  struct Case {
    const char* name;
    int32_t col_span, row_span;
    TableColumnRecord* filled;
    void* other;
    std::vector<bool> answers;  // per rendering
    std::string events;         // of the first rendering
  };
  const Case cases[] = {
      {"row span 3: two fills, finished at the second",
       1,
       3,
       &columns[1],
       nullptr,
       {false, true, false, true},
       "E{0:67} {842:1} {2712:1}"},
      {"three columns, two before the one filled",
       3,
       2,
       &columns[2],
       nullptr,
       {true, true},
       "E{0:67} {842:2} {2712:1} | E{0:93} {2712:1}"},
      {"three columns, the filled one past them",
       3,
       2,
       nullptr,
       nullptr,
       {true},
       "E{0:67} {842:3} {2712:1} | E{0:93} {2712:1} | E{0:93} {2712:1}"},
      {"a body cell that fits takes one column",
       3,
       2,
       &columns[2],
       fitting,
       {true},
       "E{0:67} {842:1} {2712:1}"},
      {"spans of 0 count as 1",
       0,
       0,
       &columns[1],
       nullptr,
       {true, true},
       "E{0:67} {842:1} {2712:1}"},
  };
  for (const Case& c : cases) {
    void* d = data_cell(cell, c.col_span, c.row_span, &columns[0]);
    ASSERT_NE(d, nullptr);
    for (size_t i = 0; i < c.answers.size(); ++i) {
      EXPECT_EQ(render(d, c.filled, c.other), c.answers[i]) << c.name << " rendering " << i;
      if (i == 0) EXPECT_EQ(taken(), c.events) << c.name;
      log().clear();
    }
    host::object_destroy(d);
  }
}

TEST_F(DataColumnsTest, TheRowSpanAttributeStartsTheRowsAgainAndZeroFinishesAtOnce) {
  void* cell = make("TSDC", "CELL");
  TableColumnRecord column{};
  column.number = 1;
  void* d = data_cell(cell, 1, 4, &column);
  ASSERT_EQ(dcell(d)->rows_left, 3);
  ArgRecord span = arg_int(ARG_ROW_SPAN, 0);
  ASSERT_EQ(object_set_attributes(d, 1, &span), ST_OK);
  span = arg_int(ARG_ROW_SPAN, -5);
  ASSERT_EQ(object_get_attributes(d, 1, &span), ST_OK);
  EXPECT_EQ(span.as_int(), 1);
  EXPECT_EQ(dcell(d)->rows_left, 0);
  // No rows left to fill: the first rendering finishes, and so does every
  // later one (the cell never hangs on an endless fill).
  EXPECT_TRUE(render(d, nullptr));
  EXPECT_TRUE(render(d, nullptr));
  // Who the data cell stands for.
  std::vector<ArgRecord> ask = {arg_object(0, cell)};
  ASSERT_EQ(call(d, MID_DCELL_STANDS_FOR, ask), ST_OK);
  ASSERT_EQ(invoke_method(d, nullptr, MID_DCELL_STANDS_FOR, 1, ask.data()), ST_OK);
  EXPECT_EQ(ask[0].as_int(), 1);
  ask[0] = arg_object(0, document_);
  ASSERT_EQ(invoke_method(d, nullptr, MID_DCELL_STANDS_FOR, 1, ask.data()), ST_OK);
  EXPECT_EQ(ask[0].as_int(), 0);
  host::object_destroy(d);
}

TEST_F(DataColumnsTest, AMarkedCellIsShownAgainWithItsRowsLeftAndKeepsItsSpanValue) {
  void* cell = make("TSDC", "CELL");
  cell_of(cell)->span = 7;
  TableColumnRecord column{};
  column.number = 1;
  void* d = data_cell(cell, 1, 4, &column);
  EXPECT_FALSE(render(d, nullptr));  // 3 rows left, now 2
  log().clear();
  ASSERT_EQ(call(d, MID_DCOL_BROADCAST_1), ST_OK);
  EXPECT_EQ(dcell(d)->repeat, 1);
  EXPECT_EQ(dcell(d)->rows_left_saved, 2);
  EXPECT_FALSE(render(d, nullptr));
  EXPECT_EQ(taken(), "5121 {843:2} {1147:9} {854:1} | 5122");
  EXPECT_EQ(cell_of(cell)->span, 7);
  EXPECT_EQ(dcell(d)->repeat, 0);
  // The next rendering fills again; 5866 takes the kept rows back.
  EXPECT_TRUE(render(d, nullptr));
  EXPECT_EQ(taken(), "E{0:67} {842:1} {2712:1}");
  ASSERT_EQ(call(d, MID_DCOL_BROADCAST_2), ST_OK);
  EXPECT_EQ(dcell(d)->rows_left, 2);
  host::object_destroy(d);
}

TEST_F(DataColumnsTest, ADataColumnServesItsCellsInOrderAndMarksAndRestoresItsCursor) {
  void* cell_a = make("TSDC", "CELL");
  void* cell_b = make("TSDC", "CELL");
  TableColumnRecord columns[2] = {};
  columns[0].number = 1;
  columns[0].next = &columns[1];
  columns[1].number = 2;
  void* column = make("script", "dcol");
  ArgRecord number = arg_int(ATTR_DCOL_NUMBER, 1);
  ASSERT_EQ(object_set_attributes(column, 1, &number), ST_OK);
  ASSERT_EQ(
      call(column, MID_PUT, {arg_int(0, 1), arg_object(0, data_cell(cell_a, 1, 3, &columns[0]))}),
      ST_OK);
  ASSERT_EQ(
      call(column, MID_PUT, {arg_int(0, 1), arg_object(0, data_cell(cell_b, 1, 2, &columns[0]))}),
      ST_OK);
  EXPECT_EQ(call(column, MID_PUT, {arg_int(0, 3), arg_object(0, nullptr)}), ST_ARG_REJECTED);
  // The section's last data cell, when it stands for the object asked.
  std::vector<ArgRecord> ask = {arg_int(0, 1), arg_object(0, cell_b), arg_object(0, nullptr)};
  ASSERT_EQ(invoke_method(column, nullptr, MID_DCOL_LAST_FOR, 3, ask.data()), ST_OK);
  EXPECT_NE(ask[2].as_ptr(), nullptr);
  ask = {arg_int(0, 1), arg_object(0, cell_a), arg_object(0, nullptr)};
  ASSERT_EQ(invoke_method(column, nullptr, MID_DCOL_LAST_FOR, 3, ask.data()), ST_OK);
  EXPECT_EQ(ask[2].as_ptr(), nullptr);
  ask = {arg_int(0, 0), arg_object(0, cell_b), arg_object(0, nullptr)};
  ASSERT_EQ(invoke_method(column, nullptr, MID_DCOL_LAST_FOR, 3, ask.data()), ST_OK);
  EXPECT_EQ(ask[2].as_ptr(), nullptr);

  auto render_column = [&](int32_t section) {
    return call(column, MID_RENDER,
                {arg_int(0, section), arg_object(0, document_), arg_pointer(0, &columns[1]),
                 arg_int(ARG_COLLECT, 1), arg_int(ARG_ROW_LIMIT, 5)});
  };
  // The first cell fills two rows, then the cursor moves to the second.
  ASSERT_EQ(render_column(1), ST_OK);
  EXPECT_EQ(dcol(column)->cursor[1], 1);
  // A mark between the two: the body cursor is kept, the cell will repeat.
  ArgRecord doc_record = arg_object(ARG_FOR_DOCUMENT, document_);
  doc()->broadcast = 1;
  ASSERT_EQ(invoke_method(column, nullptr, MID_DCOL_BROADCAST_1, 1, &doc_record), ST_OK);
  EXPECT_EQ(doc()->broadcast, 0);  // the first data column of a broadcast clears it
  EXPECT_EQ(dcol(column)->cursor_saved[1], 1);
  ASSERT_EQ(render_column(1), ST_OK);
  EXPECT_EQ(dcol(column)->cursor[1], 2);
  log().clear();
  ASSERT_EQ(render_column(1), ST_OK);
  EXPECT_EQ(taken(), "E{0:67} {842:1} {2712:1}");
  EXPECT_EQ(dcol(column)->cursor[1], 3);
  // Past the last cell: nothing, no failure.
  ASSERT_EQ(render_column(1), ST_OK);
  ASSERT_EQ(render_column(0), ST_OK);
  EXPECT_EQ(taken(), "");
  // The restore walks back to the kept position.
  ASSERT_EQ(invoke_method(column, nullptr, MID_DCOL_BROADCAST_2, 1, &doc_record), ST_OK);
  EXPECT_EQ(dcol(column)->cursor[1], 1);
  // 5867 and 5868 set and clear the repeat mark of the body cell at the cursor.
  ASSERT_EQ(call(column, MID_DCOL_BROADCAST_3), ST_OK);
  void* first = nullptr;
  {
    std::vector<ArgRecord> last = {arg_int(0, 1), arg_object(0, cell_a), arg_object(0, nullptr)};
    // The first data cell is not the last one; read it through its repeat flag instead.
    ASSERT_EQ(invoke_method(column, nullptr, MID_DCOL_LAST_FOR, 3, last.data()), ST_OK);
    first = last[2].as_ptr();
  }
  EXPECT_EQ(first, nullptr);
  log().clear();
  ASSERT_EQ(render_column(1), ST_OK);
  EXPECT_EQ(taken(), "5121 {843:1} {1147:5} {854:1} | 5122");
  ASSERT_EQ(call(column, MID_DCOL_BROADCAST_4), ST_OK);
  // Destroying the column destroys its data cells and lists (ASan checks
  // that nothing is left).
}

// Through the script table: a collecting table records a cell of row span 3
// in the data column of its column, and a cell starting after that column
// in each of the next two rows gets the fill; a row span of 1 records none.
TEST_F(DataColumnsTest, ACollectingTableRecordsSpanningCellsAndFillsTheColumnsBeforeACell) {
  std::vector<ArgRecord> create = {arg_object(ARG_DOCUMENT, document_), arg_int(ARG_TABLE_KIND, 1),
                                   arg_int(ARG_GENERIC_FLAVOUR, 1)};
  void* t = make("script", "table", create);
  ASSERT_NE(t, nullptr);
  TableColumnRecord* a = host::table_column_add(t, "a", 1, 'L', 1, 0);
  TableColumnRecord* b = host::table_column_add(t, "b", 1, 'L', 1, 0);
  ASSERT_EQ(call(t, MID_BODY_START), ST_OK);
  void* single = make("TSDC", "CELL");
  cell_of(single)->column = a;
  table_rec(t)->generic.current_cell = single;
  ASSERT_EQ(call(t, MID_CELL_START, {arg_object(ARG_MAIN, single), arg_int(ARG_ROW_SPAN, 1)}),
            ST_OK);
  EXPECT_EQ(table_rec(t)->own.data_columns, nullptr);

  void* tall = make("TSDC", "CELL");
  cell_of(tall)->column = a;
  table_rec(t)->generic.current_cell = tall;
  ASSERT_EQ(call(t, MID_CELL_START, {arg_object(ARG_MAIN, tall), arg_int(ARG_ROW_SPAN, 3)}), ST_OK);
  ASSERT_NE(table_rec(t)->own.data_columns, nullptr);
  void* next = make("TSDC", "CELL");
  auto fill = [&]() {
    return call(t, MID_FILL_BEFORE_CELL,
                {arg_object(0, document_), arg_int(0, 1), arg_pointer(0, a), arg_pointer(0, b),
                 arg_object(0, next), arg_int(0, 0)});
  };
  log().clear();
  ASSERT_EQ(fill(), ST_OK);
  ASSERT_EQ(fill(), ST_OK);
  EXPECT_EQ(taken(), "E{0:67} {842:1} {2712:1} | E{0:67} {842:1} {2712:1}");
  // The span is covered: the third row gets no fill.
  ASSERT_EQ(fill(), ST_OK);
  EXPECT_EQ(taken(), "");
  // A mark and restore reach the data columns through the table's broadcast.
  ASSERT_EQ(call(t, MID_DCOL_BROADCAST_1), ST_OK);
  ASSERT_EQ(call(t, MID_DCOL_BROADCAST_2), ST_OK);
  // The table's destroy takes the data columns and cells with it.
}

}  // namespace
}  // namespace qor
