// The script row on a recording document: its start event, the emission of
// its cells with marks and collapsed borders, its sizes and its placement in
// a layout's viewport, with test cells that answer what the row asks.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "common/abi/css.h"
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

// One list serves the whole test program: the document's and the cells' handlers append to it in
// call order. It outlives each test, so SetUp empties it, and a test that makes a second call to
// compare clears it again first.
std::vector<std::string>& log() {
  static std::vector<std::string> kept;
  return kept;
}

// Cuts the host's log line at the first " {" and keeps the text from the brace on, so expected
// strings hold the records but neither the receiver nor the method number. A line without records
// gives an empty string.
std::string records_of(const void* receiver, int32_t number, int32_t count, ArgRecord* args) {
  const std::string l = host::call_log_line(receiver, number, count, args);
  const size_t brace = l.find(" {");
  return brace == std::string::npos ? std::string() : l.substr(brace + 1);
}

// The number of bytes a parent class takes up in each instance, which is where a class derived
// from it starts its own fields.
int32_t parent_size(const char* name) {
  host::ClassInfo info;
  host::class_info(name, &info);
  return static_cast<int32_t>(info.instance_size);
}

// An object's own fields follow kInstanceDataOffset and then the parent's data. The name must be
// the parent the class was defined with; another one moves the pointer by the difference in size.
template <class T>
T* own_part(void* object, const char* parent) {
  return reinterpret_cast<T*>(static_cast<uint8_t*>(object) + kInstanceDataOffset +
                              parent_size(parent));
}

// The numbers are the attribute keys under which the row reads these fields. The order of the
// fields is free, because define_classes takes each place from offsetof.
struct DocPart {
  void* viewport;     // 5143
  void* style;        // 2479
  void* tagset;       // 3136
  int32_t row_start;  // 5792
  int32_t page_full;  // 6091
};
struct ViewportPart {
  int32_t y;       // 2174
  int32_t left;    // 5149
  int32_t gap;     // 280
  int32_t offset;  // 5731
};
// A test cell: its column, style, gap and span attributes, its size, its
// left and top borders, and how far down a placement takes the viewport.
struct CellPart {
  void* column;    // 859
  void* style;     // 852
  void* gap;       // 1698
  int32_t mark;    // 1700
  int32_t span_a;  // 5970
  int32_t span_b;  // 5971
  int32_t unused;
  void* gap_copy;  // 5870
  int32_t height, width;
  int32_t border;  // width of the border it answers; its colour is "c<width>"
  int32_t reach;   // a placement moves the viewport down by this much
  void* viewport;
  // Kept in the cell so that the text answered to a border query still exists after the handler
  // returns. Eight bytes hold the "c", up to six digits and the terminator.
  char colour[8];
};
struct TagsetPart {
  int32_t setting;  // answered as 3789
};

CellPart* cell_part(void* cell) {
  return own_part<CellPart>(cell, "BASE.OBJECT");
}

// The "E" tells document events apart from the cells' lines in the shared log.
Status doc_event(void* document, const BindingData*, int32_t number, int32_t count,
                 ArgRecord* args) {
  log().push_back("E" + records_of(document, number, count, args));
  return ST_OK;
}

// One handler for all the cell's methods. Size queries are answered without a log line, border
// queries log their first record, and the methods without a case of their own log their number and
// records, which is what the tests search for.
Status cell_call(void* cell, const BindingData*, int32_t number, int32_t count, ArgRecord* args) {
  CellPart* c = cell_part(cell);
  switch (number) {
    case MID_GET_SIZE:
      for (int32_t i = 0; i < count; ++i) {
        // Each record is matched by key, so the order and number of size records don't matter, and
        // records with other keys stay as the caller gave them.
        if (args[i].key == ARG_HEIGHT) args[i] = arg_int(ARG_HEIGHT, c->height);
        if (args[i].key == ARG_WIDTH) args[i] = arg_int(ARG_WIDTH, c->width);
      }
      return ST_OK;
    case MID_BORDER_QUERY:
      std::snprintf(c->colour, sizeof c->colour, "c%d", c->border);
      // Text goes into the second record and width into the fourth, each under the key the caller
      // chose. The query must therefore come with at least four records.
      args[1] = arg_text(args[1].key, c->colour);
      args[3] = arg_int(args[3].key, c->border);
      log().push_back("border " + std::to_string(args[0].as_int()));
      return ST_OK;
    case MID_PLACE: {
      // Moves the viewport the way real content would: reads its position through the attribute,
      // adds the reach and writes it back. A cell placed at 107 with a reach of 40 leaves the
      // viewport at 147.
      ArgRecord y = arg_int(ATTR_VP_Y, 0);
      object_get_attributes(c->viewport, 1, &y);
      y = arg_int(ATTR_VP_Y, y.as_int() + c->reach);
      object_set_attributes(c->viewport, 1, &y);
      log().push_back("place " + records_of(cell, number, count, args));
      return ST_OK;
    }
    default:
      log().push_back(std::to_string(number) + " " + records_of(cell, number, count, args));
      return ST_OK;
  }
}

// Answers the first record, whatever its key, with the setting as yes or no; the number of the
// method is not looked at.
Status tagset_get(void* tagset, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  if (count > 0)
    args[0] = arg_yesno(args[0].key, own_part<TagsetPart>(tagset, "BASE.OBJECT")->setting != 0);
  return ST_OK;
}

// The base is the size of the parent's data. The classes derived from BASE.OBJECT pass 0, which
// agrees with own_part as long as that parent has no data of its own.
AttrRow attr(int16_t key, int32_t base, int32_t offset, uint8_t type) {
  return host::host_attr_row(key, base + offset, ATTR_PLAIN, type);
}

// Registers the test classes with the host. The fixture calls it before each test, so it has to be
// harmless when repeated.
void define_classes() {
  host::ClassInfo info;
  // The document class stands for the whole set: once it is known, the others have been defined
  // too.
  if (host::class_info("TSTR.DOCUMENT", &info)) return;
  void* probe = nullptr;
  ASSERT_EQ(host::object_new("script", "trow", &probe), ST_OK);
  host::object_destroy(probe);
  static constexpr host::HostMethod kDocument[] = {{MID_EVENT, &doc_event}};
  // Read after the probe row has been made and dropped. The document's attribute offsets start
  // behind the parent's data, so a wrong size here would shift all five.
  const int32_t d = parent_size("ZODIR.DOCUMENT");
  static const AttrRow kDocAttrs[] = {
      attr(ATTR_DOC_VIEWPORT, d, offsetof(DocPart, viewport), AT_POINTER),
      attr(ARG_STYLE_RECORD, d, offsetof(DocPart, style), AT_POINTER),
      attr(ATTR_DOC_TAGSET, d, offsetof(DocPart, tagset), AT_POINTER),
      attr(ATTR_DOC_ROW_START, d, offsetof(DocPart, row_start), AT_INT),
      attr(ATTR_DOC_PAGE_FULL, d, offsetof(DocPart, page_full), AT_INT)};
  // The counts are written by hand beside the tables, here 1 method and 5 attributes, and must
  // change together with the rows above.
  host::host_class_define(
      {"TSTR", "DOCUMENT", "ZODIR.DOCUMENT", sizeof(DocPart), kDocument, 1, kDocAttrs, 5});
  static const AttrRow kViewportAttrs[] = {
      attr(ATTR_VP_Y, 0, offsetof(ViewportPart, y), AT_INT),
      attr(ATTR_VP_HEIGHT_LEFT, 0, offsetof(ViewportPart, left), AT_INT),
      attr(ATTR_VP_ROW_GAP, 0, offsetof(ViewportPart, gap), AT_INT),
      attr(ATTR_VP_OFFSET, 0, offsetof(ViewportPart, offset), AT_INT)};
  host::host_class_define(
      {"TSTR", "VIEWPORT", "BASE.OBJECT", sizeof(ViewportPart), nullptr, 0, kViewportAttrs, 4});
  // A method the row calls on a cell needs an entry here as well as a branch, or the default, in
  // cell_call.
  static constexpr host::HostMethod kCell[] = {
      {MID_GET_SIZE, &cell_call},       {MID_BORDER_QUERY, &cell_call},
      {MID_PLACE, &cell_call},          {MID_CELL_OPEN, &cell_call},
      {MID_CELL_CLOSE, &cell_call},     {MID_CELL_LAYOUT, &cell_call},
      {MID_CELL_GROUP_FIT, &cell_call}, {MID_CONTENT_SIZE, &cell_call}};
  static const AttrRow kCellAttrs[] = {
      attr(ATTR_CELL_COLUMN, 0, offsetof(CellPart, column), AT_POINTER),
      attr(ATTR_CELL_STYLE, 0, offsetof(CellPart, style), AT_POINTER),
      attr(ATTR_CELL_GAP, 0, offsetof(CellPart, gap), AT_POINTER),
      attr(ATTR_CELL_1700, 0, offsetof(CellPart, mark), AT_INT),
      attr(ATTR_CELL_SPAN_5970, 0, offsetof(CellPart, span_a), AT_INT),
      attr(ATTR_CELL_SPAN_5971, 0, offsetof(CellPart, span_b), AT_INT),
      attr(ATTR_CELL_GAP_COPY, 0, offsetof(CellPart, gap_copy), AT_POINTER)};
  host::host_class_define(
      {"TSTR", "CELL", "BASE.OBJECT", sizeof(CellPart), kCell, 8, kCellAttrs, 7});
  static constexpr host::HostMethod kTagset[] = {{MID_TAGSET_GET, &tagset_get}};
  host::host_class_define(
      {"TSTR", "TAGSET", "BASE.OBJECT", sizeof(TagsetPart), kTagset, 1, nullptr, 0});
  // The next row's cells, as an object list.
  static const AttrRow kRowAttrs[] = {attr(ATTR_NEXT_ROW_CELLS, 0, 0, AT_POINTER)};
  // The whole instance is one 8-byte pointer at offset 0, which the collapse test sets to its
  // object list.
  host::host_class_define({"TSTR", "NEXTROW", "BASE.OBJECT", 8, nullptr, 0, kRowAttrs, 1});
}

// The row's record starts right at the instance data, so no parent size is added as own_part does.
ScriptRowRecord* rec(void* row) {
  return reinterpret_cast<ScriptRowRecord*>(static_cast<uint8_t*>(row) + kInstanceDataOffset);
}

// Builds a document with a viewport, a table of kind 1 and a body row. The tests then write
// straight into the row's, table's and viewport's data instead of going through the calls that
// would normally fill them.
class ScriptRowTest : public testing::ModulesTest {
 protected:
  void SetUp() override {
    ModulesTest::SetUp();
    define_classes();
    document_ = make("TSTR", "DOCUMENT");
    viewport_ = make("TSTR", "VIEWPORT");
    // The row finds the viewport through the document's attribute, so this link is needed before a
    // placement.
    doc()->viewport = viewport_;
    std::vector<ArgRecord> records = {arg_object(ARG_DOCUMENT, document_),
                                      arg_int(ARG_TABLE_KIND, 1)};
    ASSERT_EQ(host::object_new("script", "table", &table_, 2, records.data()), ST_OK);
    objects_.push_back(table_);
    row_ = make("script", "trow");
    rec(row_)->generic.table = table_;
    rec(row_)->generic.document = document_;
    rec(row_)->generic.section = SECTION_BODY;
    // Shows up as the first record, {0:66}, of each start event.
    rec(row_)->tagset.row_event = 66;
    log().clear();
  }
  void TearDown() override {
    // Last made, first destroyed: cells and next rows go before the row, table and document they
    // were made for.
    for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) host::object_destroy(*it);
  }
  // The fixture owns what it returns and destroys it in TearDown. EXPECT is used because ASSERT
  // can't stand in a function that returns a value.
  void* make(const char* family, const char* name) {
    void* o = nullptr;
    EXPECT_EQ(host::object_new(family, name, &o), ST_OK);
    objects_.push_back(o);
    return o;
  }
  DocPart* doc() { return own_part<DocPart>(document_, "ZODIR.DOCUMENT"); }
  ViewportPart* viewport() { return own_part<ViewportPart>(viewport_, "BASE.OBJECT"); }
  ZodirTablePart* table() {
    return reinterpret_cast<ZodirTablePart*>(static_cast<uint8_t*>(table_) + kInstanceDataOffset);
  }
  // Cells of the row over fresh columns.
  void cells(int32_t n) {
    // All columns are appended before a cell takes the address of one. The deque also keeps
    // earlier addresses valid when it grows at the end, so a second call doesn't break the cells
    // already made.
    for (int32_t i = 0; i < n; ++i) {
      columns_.push_back(TableColumnRecord{});
    }
    for (int32_t i = 0; i < n; ++i) {
      // Picks the newest n columns: with 2 present and 3 added, the indexes are 2, 3 and 4.
      // Numbering starts at 1 again on each call.
      TableColumnRecord& c = columns_[columns_.size() - n + i];
      c.number = i + 1;
      c.column_group = -1;
      void* cell = make("TSTR", "CELL");
      cell_part(cell)->column = &c;
      cell_part(cell)->viewport = viewport_;
      cells_.push_back(cell);
    }
    // The row borrows the vector's storage, which may have moved while cells were added, so
    // pointer and count are set after the loop.
    rec(row_)->generic.cells = cells_.data();
    rec(row_)->generic.cell_count = static_cast<int32_t>(cells_.size());
  }
  // The records are passed by value, so whatever the method answers in them is lost here. Tests
  // that read answers use invoke_method on their own vector.
  Status call(void* o, int32_t number, std::vector<ArgRecord> records = {}) {
    return invoke_method(o, nullptr, number, static_cast<int32_t>(records.size()), records.data());
  }

  void* document_ = nullptr;
  void* viewport_ = nullptr;
  void* table_ = nullptr;
  void* row_ = nullptr;
  std::vector<void*> objects_;
  std::vector<void*> cells_;
  std::deque<TableColumnRecord> columns_;
};

TEST_F(ScriptRowTest, ListRowsCarryTheirStyleIndentAndMarkerIntoTheStartEvent) {
  cells(1);
  double indent = 24.7;
  ArgRecord list_style[120] = {};
  // Measures in a style are pointers to doubles, so the variable must outlive the calls. The 24.7
  // arrives in the event as the whole number 24.
  list_style[SE_LIST_INDENT] = arg_pointer(0, &indent);
  ArgRecord cell_style[120] = {};
  cell_style[SE_MARKER_TEXT] = arg_text(0, "*");
  cell_part(cells_[0])->style = cell_style;
  // The marker "*" is taken from the style of the row's current cell, not from the list style
  // passed in the call.
  rec(row_)->generic.current_cell = cells_[0];
  // The style text is copied: the caller's buffer may change at once.
  char text[] = "disc";
  ASSERT_EQ(call(row_, MID_CELL_START,
                 {arg_text(ARG_LIST_STYLE_TEXT, text), arg_int(ARG_TABLE_KIND, 9),
                  arg_pointer(ARG_LIST_STYLE, list_style)}),
            ST_OK);
  std::strcpy(text, "xxxx");
  // The first call has only stored the list's details; this one sends the single event that
  // carries them along with its own flags. Swapping the two would leave style text and indent out.
  ASSERT_EQ(call(row_, MID_ROW_OPEN, {arg_int(ARG_LIST_FLAGS, 3)}), ST_OK);
  ASSERT_EQ(log().size(), 1u);
  EXPECT_EQ(log()[0],
            "E{0:66} {858:2} {785:0} {309:0} {6274:\"\"} {3916:\"disc\"} {3889:24} {5085:\"*\"} "
            "{4885:3}");
}

TEST_F(ScriptRowTest, SpanValueReplacesTheCallersOrIsDroppedByTheTagsetsSetting) {
  void* tagset = make("TSTR", "TAGSET");
  doc()->tagset = tagset;
  struct Case {
    int32_t span_value;
    int32_t setting;
    const char* tail;
  };
  // A span value of 0 means the row has none of its own, and only then does the tagset's setting
  // matter. Each tail includes the record that follows, which proves that the caller's other
  // record keeps its place.
  const Case cases[] = {
      {2, 0, "{5225:2} {380:\"s\"}"},  // the row's own value in the caller's place
      {2, 1, "{5225:2} {380:\"s\"}"},
      {0, 0, "{5225:9} {380:\"s\"}"},  // the caller's, as given
      {0, 1, "{0:9} {380:\"s\"}"},     // dropped: the engine skips key 0
  };
  for (const Case& c : cases) {
    rec(row_)->generic.span_value = c.span_value;
    own_part<TagsetPart>(tagset, "BASE.OBJECT")->setting = c.setting;
    log().clear();
    ASSERT_EQ(call(row_, MID_ROW_OPEN,
                   {arg_int(ARG_ROW_SPAN_VALUE, 9), arg_text(ARG_STYLE_ELEMENT, "s")}),
              ST_OK);
    ASSERT_EQ(log().size(), 1u);
    EXPECT_NE(log()[0].find(c.tail), std::string::npos) << log()[0];
  }
  // No caller's record: the row's value is appended.
  rec(row_)->generic.span_value = 4;
  log().clear();
  ASSERT_EQ(call(row_, MID_ROW_OPEN), ST_OK);
  EXPECT_NE(log()[0].find("{5225:4}"), std::string::npos) << log()[0];
}

TEST_F(ScriptRowTest, EmissionMarksFirstAndLastAndCollapsesBorders) {
  cells(3);
  for (int32_t i = 0; i < 3; ++i) cell_part(cells_[i])->border = 10 + i;
  // The next row: one cell under column 1 that spans three columns.
  void* below = make("TSTR", "CELL");
  cell_part(below)->column = &columns_[0];
  cell_part(below)->border = 7;
  // Together with column 1 as its start, this makes the cell below reach columns 1 to 3, so one
  // top border has to serve three cells.
  columns_[0].span_count = 3;
  void* items[] = {below};
  ObjectList list{items, 1, 0};
  void* next = make("TSTR", "NEXTROW");
  *own_part<void*>(next, "BASE.OBJECT") = &list;
  ASSERT_EQ(call(row_, MID_ROW_CELLS,
                 {arg_object(ARG_NEXT_ROW, next), arg_int(ATTR_ODA_BORDER_COLLAPSE, 1)}),
            ST_OK);
  std::vector<std::string> ends;
  for (const std::string& l : log()) {
    // Keeps the cells' closing calls and drops the opening, layout and border lines. "5122 " is
    // five characters long, and the text is cut before the record with key 195, leaving the
    // borders and the two marks.
    if (l.rfind("5122", 0) == 0) ends.push_back(l.substr(5, l.find("{195") - 5));
  }
  ASSERT_EQ(ends.size(), 3u);
  // The neighbour's left border is the cell's right one; the cell below gives
  // its top border to all three cells; no group asked: no last mark.
  EXPECT_EQ(ends[0],
            "{3588:11} {3580:\"c11\"} {3584:\"\"} {3578:\"c7\"} {3586:7} {3582:\"\"} {234:\"Y\"} "
            "{235:\" \"} ");
  EXPECT_EQ(ends[1],
            "{3588:12} {3580:\"c12\"} {3584:\"\"} {3578:\"c7\"} {3586:7} {3582:\"\"} {234:\" \"} "
            "{235:\" \"} ");
  // The last cell has no neighbour to its right, so its right border stays empty with width 0,
  // although its own left border is 12 wide.
  EXPECT_EQ(ends[2],
            "{3588:0} {3580:\"\"} {3584:\"\"} {3578:\"c7\"} {3586:7} {3582:\"\"} {234:\" \"} "
            "{235:\" \"} ");
}

TEST_F(ScriptRowTest, LastMarkFollowsTheGroupAndASpanningLastCell) {
  cells(3);
  // The fixture gives columns group -1; all three must join group 1 for the row to find its last
  // cell in it.
  for (TableColumnRecord& c : columns_) c.column_group = 1;
  ASSERT_EQ(call(row_, MID_ROW_CELLS, {arg_int(ARG_COLUMN_GROUP, 1)}), ST_OK);
  std::string marks;
  for (const std::string& l : log()) {
    if (l.rfind("5122", 0) == 0) {
      // "{234:" and the quote take six characters, so the offset lands on the mark itself. Each
      // cell adds its first mark, its last mark and a comma.
      marks += l.substr(l.find("{234:") + 6, 1) + l.substr(l.find("{235:") + 6, 1) + ",";
    }
  }
  EXPECT_EQ(marks, "Y ,  , Y,");
  // The last cell spans on: not marked last.
  cell_part(cells_[2])->span_a = 1;
  cell_part(cells_[2])->span_b = 2;
  log().clear();
  ASSERT_EQ(call(row_, MID_ROW_CELLS, {arg_int(ARG_COLUMN_GROUP, 1)}), ST_OK);
  EXPECT_NE(log().back().find("{235:\" \"}"), std::string::npos) << log().back();
  // No cell of the group: the second-to-last is marked last instead.
  log().clear();
  ASSERT_EQ(call(row_, MID_ROW_CELLS, {arg_int(ARG_COLUMN_GROUP, 5)}), ST_OK);
  marks.clear();
  for (const std::string& l : log()) {
    if (l.rfind("5122", 0) == 0) marks += l.substr(l.find("{235:") + 6, 1);
  }
  EXPECT_EQ(marks, " Y ");
}

TEST_F(ScriptRowTest, SizesComeFromTheCellsAndBadIndexesAnswerNothing) {
  // No cells: zero heights, recomputed on every call, and two zero contents.
  std::vector<ArgRecord> size = {arg_int(ARG_HEIGHT, -1), arg_int(ARG_WIDTH, -1)};
  ASSERT_EQ(invoke_method(row_, nullptr, MID_GET_SIZE, 2, size.data()), ST_OK);
  EXPECT_EQ(size[0].as_int(), 0);
  std::vector<ArgRecord> content = {arg_int(5, 5), arg_int(6, 6)};
  ASSERT_EQ(invoke_method(row_, nullptr, MID_CONTENT_SIZE, 2, content.data()), ST_OK);
  // The key was 5 before the call, so the records have been replaced as a whole, not just given
  // new values.
  EXPECT_EQ(content[0].key, 0);
  EXPECT_EQ(content[1].as_int(), 0);
  cells(2);
  cell_part(cells_[0])->height = 30;
  cell_part(cells_[0])->width = 100;
  cell_part(cells_[1])->height = 50;
  cell_part(cells_[1])->width = 40;
  ASSERT_EQ(invoke_method(row_, nullptr, MID_GET_SIZE, 2, size.data()), ST_OK);
  // The height is that of the tallest cell, the larger of 30 and 50; the widths add up, 100 + 40.
  EXPECT_EQ(size[0].as_int(), 50);
  EXPECT_EQ(size[1].as_int(), 140);
  // Indexes start at 0, so with two cells 2 is the first one past the end. The size query still
  // succeeds and overwrites both 8s with 0, while measuring refuses the same index.
  for (int32_t index : {2, 99, -1}) {
    std::vector<ArgRecord> one = {arg_int(0, index), arg_int(ARG_HEIGHT, 8), arg_int(ARG_WIDTH, 8)};
    ASSERT_EQ(invoke_method(row_, nullptr, MID_CELL_SIZE, 3, one.data()), ST_OK);
    EXPECT_EQ(one[1].as_int(), 0) << index;
    EXPECT_EQ(one[2].as_int(), 0) << index;
    EXPECT_EQ(invoke_method(row_, nullptr, MID_MEASURE_AT_WIDTH, 3, one.data()), ST_ARG_REJECTED)
        << index;
  }
  std::vector<ArgRecord> one = {arg_int(0, 1), arg_int(ARG_HEIGHT, 8), arg_int(ARG_WIDTH, 8)};
  ASSERT_EQ(invoke_method(row_, nullptr, MID_CELL_SIZE, 3, one.data()), ST_OK);
  EXPECT_EQ(one[1].as_int(), 50);
  EXPECT_EQ(one[2].as_int(), 40);
}

TEST_F(ScriptRowTest, LayoutRowPlacesEachCellAtTheRowsTopAndEndsAtTheLowest) {
  // Kind 3 makes this a layout table, whose row places its cells in the viewport itself.
  table()->kind = 3;
  cells(2);
  cell_part(cells_[0])->reach = 40;
  cell_part(cells_[1])->reach = 90;
  double padding_top = 5;
  double padding_bottom = 3;
  double border = 2;
  ArgRecord style[120] = {};
  style[SE_PADDING_TOP] = arg_pointer(0, &padding_top);
  style[SE_PADDING_BOTTOM] = arg_pointer(0, &padding_bottom);
  style[SE_BORDER_WIDTH] = arg_pointer(0, &border);
  rec(row_)->generic.style = style;
  // The row is both top and bottom row, and the table's flags ask for both edges, so padding and
  // border count above and below.
  rec(row_)->generic.flags = ROW_FLAG_TOP | ROW_FLAG_BOTTOM;
  rec(row_)->generic.table_flags = ROW_FLAG_TOP | ROW_FLAG_BOTTOM;
  viewport()->y = 100;
  viewport()->left = 500;
  // The second record tells a first attempt, 0, from a retry, 1. The cells receive the opposite: 1
  // here and 0 on the retry below.
  ASSERT_EQ(call(row_, MID_PLACE, {arg_int(0, 12), arg_int(0, 0)}), ST_OK);
  // Top: 5 + 2; each cell from 107; the lowest 197, then 3 + 2 below.
  EXPECT_EQ(viewport()->y, 202);
  // Position and remaining height always add up to the starting 600: 107 + 493 after the top
  // spacing, 202 + 398 at the end.
  EXPECT_EQ(viewport()->left, 107 + 493 - 202);
  std::string seen;
  for (const std::string& l : log())
    seen += l.substr(0, l.find(' ') == std::string::npos ? l.size() : l.find(' ')) + ";";
  EXPECT_EQ(seen, "E{0:205};place;place;E{0:205};");
  EXPECT_NE(log()[1].find("{0:12} {0:1}"), std::string::npos) << log()[1];
  // A retry: the page advance first (none here), no spacing at all.
  viewport()->y = 0;
  viewport()->left = 300;
  log().clear();
  ASSERT_EQ(call(row_, MID_PLACE, {arg_int(0, 12), arg_int(0, 1)}), ST_OK);
  // Without the 5 + 2 above and the 3 + 2 below, the row ends at the larger reach, 90, and the 300
  // shrink by the same amount.
  EXPECT_EQ(viewport()->y, 90);
  EXPECT_EQ(viewport()->left, 210);
  EXPECT_NE(log()[1].find("{0:12} {0:0}"), std::string::npos) << log()[1];
}

}  // namespace
}  // namespace qor
