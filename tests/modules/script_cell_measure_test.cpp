// Script cells measure themselves through their real element manager: a
// test document with a test easel of fixed advances (10 a character, 5 a
// blank, 12 a line), a gutter, a viewport width and a tagset setting that
// switches paddings off; the cells sit in a real script table whose
// columns collect what the cells raise.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/abi/document.h"
#include "common/abi/easel.h"
#include "common/abi/host_vector.h"
#include "common/abi/measured.h"
#include "common/abi/script_table.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/host.h"
#include "host/output/output.h"
#include "tests/modules/module_test_support.h"

namespace qor {
namespace {

std::string_view text_of(const ArgRecord& r) {
  return r.type == AT_TEXT && r.address != nullptr ? std::string_view(r.text(), r.text_length())
                                                   : std::string_view();
}

// A region a table places around it: 3636 answers its height.
int32_t& region_height() {
  static int32_t height = 0;
  return height;
}
Status region_size(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  for (int32_t i = 0; i < count; ++i) {
    if (args[i].key == ARG_HEIGHT) args[i] = arg_int(ARG_HEIGHT, region_height());
  }
  return ST_OK;
}

struct DocPart {
  void* style;           // 2479
  void* easel;           // 5213
  void* table;           // 662
  void* viewport;        // 5143
  void* pagination;      // 2842
  int32_t gutter;        // 3225
  int32_t no_padding;    // answered as 6177
  int32_t raw_mode;      // 5205
  int32_t render_mode;   // 5268
  int32_t page_content;  // 4852
  void* region;          // 377
};
struct ViewportPart {
  int32_t width;   // 278
  int32_t left;    // 5149
  int32_t gap;     // 280
  int32_t height;  // 924
};

int32_t parent_size(const char* name) {
  host::ClassInfo info;
  host::class_info(name, &info);
  return static_cast<int32_t>(info.instance_size);
}
DocPart* doc_part(void* d) {
  return reinterpret_cast<DocPart*>(static_cast<uint8_t*>(d) + kInstanceDataOffset +
                                    parent_size("ZODIR.DOCUMENT"));
}

Status document_call(void* document, const BindingData*, int32_t number, int32_t count,
                     ArgRecord* args) {
  if (number == MID_IS_RAW_MARKUP && count > 1) args[1] = arg_int(0, 0);
  if (number == MID_TAGSET_SETTING && count > 0 && args[0].key == ARG_NO_PADDING) {
    args[0] = arg_flag(ARG_NO_PADDING, doc_part(document)->no_padding != 0 ? 1 : 0);
  }
  return ST_OK;
}

void define_classes() {
  host::ClassInfo info;
  if (host::class_info("TSCM.DOCUMENT", &info)) return;
  void* probe = nullptr;
  ASSERT_EQ(host::object_new("script", "table", &probe), ST_OK);
  host::object_destroy(probe);
  static constexpr host::HostMethod kRegion[] = {{MID_GET_SIZE, &region_size}};
  host::host_class_define({"TSCM", "REGION", "BASE.OBJECT", 0, kRegion, 1});
  static const AttrRow kViewport[] = {
      host::host_attr_row(ARG_WIDTH, offsetof(ViewportPart, width), ATTR_PLAIN, AT_INT),
      host::host_attr_row(ATTR_VP_HEIGHT_LEFT, offsetof(ViewportPart, left), ATTR_PLAIN, AT_INT),
      host::host_attr_row(ATTR_VP_ROW_GAP, offsetof(ViewportPart, gap), ATTR_PLAIN, AT_INT),
      host::host_attr_row(ATTR_VP_HEIGHT, offsetof(ViewportPart, height), ATTR_PLAIN, AT_INT)};
  host::host_class_define(
      {"TSCM", "VIEWPORT", "BASE.OBJECT", sizeof(ViewportPart), nullptr, 0, kViewport, 4});
  static constexpr host::HostMethod kDocument[] = {
      {MID_EVENT, &document_call},           {MID_TRANSLATE_TEXT, &document_call},
      {MID_LINE_BREAK_TEXT, &document_call}, {MID_NBSP_TEXT, &document_call},
      {MID_IS_RAW_MARKUP, &document_call},   {MID_TAGSET_SETTING, &document_call}};
  const int32_t d = parent_size("ZODIR.DOCUMENT");
  auto row = [d](int16_t key, size_t offset, uint8_t type) {
    return host::host_attr_row(key, d + static_cast<int32_t>(offset), ATTR_PLAIN, type);
  };
  static const AttrRow kDocAttrs[] = {
      row(ARG_STYLE_RECORD, offsetof(DocPart, style), AT_POINTER),
      row(ARG_EASEL, offsetof(DocPart, easel), AT_OBJECT),
      row(ATTR_DOC_CURRENT_TABLE, offsetof(DocPart, table), AT_OBJECT),
      row(ATTR_DOC_VIEWPORT, offsetof(DocPart, viewport), AT_OBJECT),
      row(ARG_LAYOUT_RECORD, offsetof(DocPart, pagination), AT_POINTER),
      row(ATTR_DOC_GUTTER, offsetof(DocPart, gutter), AT_INT),
      row(ATTR_DOC_RAW_MODE, offsetof(DocPart, raw_mode), AT_INT),
      row(ATTR_DOC_RENDER_MODE, offsetof(DocPart, render_mode), AT_INT),
      row(ATTR_DOC_PAGE_CONTENT, offsetof(DocPart, page_content), AT_INT),
      row(ATTR_DOC_REGION, offsetof(DocPart, region), AT_OBJECT)};
  host::host_class_define(
      {"TSCM", "DOCUMENT", "ZODIR.DOCUMENT", sizeof(DocPart), kDocument, 6, kDocAttrs, 10});
}

ScriptCellRecord* cell_rec(void* cell) {
  return reinterpret_cast<ScriptCellRecord*>(static_cast<uint8_t*>(cell) + kInstanceDataOffset);
}

struct Size {
  int32_t height = -1, width = -1;
  bool operator==(const Size&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Size& s) {
  return o << s.height << "x" << s.width;
}

// A style record: numbers by entry.
struct Style {
  std::vector<ArgRecord> records = std::vector<ArgRecord>(160);
  std::vector<double> values = std::vector<double>(160);
  Style& set(int32_t entry, double v) {
    values[entry] = v;
    records[entry] = arg_pointer(0, &values[entry]);
    return *this;
  }
};

class CellMeasureTest : public testing::ModulesTest {
 protected:
  void SetUp() override {
    ModulesTest::SetUp();
    define_classes();
    easel_ = testing::fixed_easel();
    ASSERT_NE(easel_, nullptr);
    ASSERT_EQ(host::object_new("TSCM", "VIEWPORT", &viewport_), ST_OK);
    ASSERT_EQ(host::object_new("TSCM", "DOCUMENT", &document_), ST_OK);
    reinterpret_cast<ViewportPart*>(static_cast<uint8_t*>(viewport_) + kInstanceDataOffset)->width =
        400;
    doc_part(document_)->easel = easel_;
    doc_part(document_)->viewport = viewport_;
    doc_part(document_)->style = document_style_.records.data();
    std::vector<ArgRecord> create = {arg_object(ARG_DOCUMENT, document_),
                                     arg_int(ARG_TABLE_KIND, 1)};
    ASSERT_EQ(host::object_new("script", "table", &table_, 2, create.data()), ST_OK);
    for (const char* name : {"a", "b", "c"}) {
      columns_.push_back(host::table_column_add(table_, name, 0, 'L', 1, 0));
    }
    for (size_t i = 0; i + 1 < columns_.size(); ++i) columns_[i]->grid_next = columns_[i + 1];
    for (size_t i = 0; i + 1 < columns_.size(); ++i) columns_[i]->span_next = columns_[i + 1];
    row_ = host::table_row_add(table_, SECTION_BODY);
  }
  void TearDown() override {
    host::host_vector()->double_byte = nullptr;
    host::object_destroy(table_);
    host::object_destroy(document_);
    host::object_destroy(viewport_);
    host::object_destroy(easel_);
  }
  // A body cell at a column with its text, spanning `span` columns.
  void* cell(int32_t column, const char* text, int32_t span = 1, Style* style = nullptr,
             void* row = nullptr, const std::vector<TableColumnRecord*>* columns = nullptr) {
    void* c = host::table_cell_add(row != nullptr ? row : row_, host::CellContent{});
    EXPECT_NE(c, nullptr);
    ScriptCellRecord* r = cell_rec(c);
    r->generic.column = (columns != nullptr ? *columns : columns_)[column - 1];
    r->generic.document = document_;
    EXPECT_EQ(invoke_method(c, nullptr, MID_CELL_START, 0, nullptr), ST_OK);
    // What the cell start leaves as the test wants it.
    r->generic.span_columns = span;
    r->generic.style = style != nullptr ? style->records.data() : nullptr;
    r->own.column_span = span;
    r->own.section = 1;
    r->own.kind = 1;
    std::vector<ArgRecord> put = {arg_int(ARG_COLLECT, 1), arg_text(ARG_TEXT, text)};
    EXPECT_EQ(invoke_method(c, nullptr, MID_WRITE_TEXT, 2, put.data()), ST_OK);
    return c;
  }
  // 1054's answers: the size record's pointer, the height and width.
  Size measure(void* c, const CellSizeRecord** record = nullptr) {
    std::vector<ArgRecord> r = {arg_pointer(ARG_SIZE_RECORD, nullptr), arg_int(ATTR_ROW_HEIGHT, -1),
                                arg_int(ARG_NATURAL_WIDTH, -1), arg_int(ARG_SIZE_3116, -1)};
    EXPECT_EQ(invoke_method(c, nullptr, MID_TABLE_EXTENT, 4, r.data()), ST_OK);
    if (record != nullptr) *record = static_cast<const CellSizeRecord*>(r[0].as_ptr());
    return {r[1].as_int(), r[2].as_int()};
  }
  Size sizes(void* c, int32_t number, std::vector<ArgRecord> r) {
    r.push_back(arg_int(ARG_HEIGHT, -1));
    r.push_back(arg_int(ARG_WIDTH, -1));
    EXPECT_EQ(invoke_method(c, nullptr, number, static_cast<int32_t>(r.size()), r.data()), ST_OK);
    return {r[r.size() - 2].as_int(), r.back().as_int()};
  }

  void* easel_ = nullptr;
  void* viewport_ = nullptr;
  void* document_ = nullptr;
  void* table_ = nullptr;
  void* row_ = nullptr;
  Style document_style_;
  std::vector<TableColumnRecord*> columns_;
};

TEST_F(CellMeasureTest, NaturalSizesMinimumsAndWhatTheColumnsTake) {
  struct Case {
    const char* name;
    const char* text;
    int32_t span = 1;
    int32_t gutter = 0;
    std::vector<std::pair<int32_t, double>> style;
    bool no_padding = false;
    Size size;
    int32_t minimum;
    std::vector<int32_t> preferred, min_widths;  // of the spanned columns
    int32_t left_pad = 0, right_pad = 0;
  };
  const Case cases[] = {
      {"one line; the minimum is the widest word",
       "hello world",
       1,
       0,
       {},
       false,
       {12, 105},
       50,
       {105},
       {50}},
      {"the gutter is added to every measured width",
       "hello world",
       1,
       3,
       {},
       false,
       {12, 108},
       53,
       {108},
       {53}},
      {"101 over two columns: the rounded share, then the truncated one",
       "aaaaaaaaaa",
       2,
       1,
       {},
       false,
       {12, 101},
       101,
       {51, 50},
       {51, 50}},
      {"paddings: height and width grow, the column keeps the largest",
       "hello",
       1,
       0,
       {{SE_PADDING_TOP, 2}, {SE_PADDING_BOTTOM, 3}, {SE_PADDING_LEFT, 4}, {SE_PADDING_RIGHT, 6}},
       false,
       {17, 60},
       60,
       {50},
       {50},
       4,
       6},
      {"a tagset that asks for no paddings",
       "hello",
       1,
       0,
       {{SE_PADDING_TOP, 2}, {SE_PADDING_LEFT, 4}, {SE_PADDING_RIGHT, 6}},
       true,
       {12, 50},
       50,
       {50},
       {50}},
      {"an explicit width wraps the text and declares the column",
       "hello world",
       1,
       0,
       {{SE_CELL_WIDTH, 60}},
       false,
       {24, 50},
       50,
       {50},
       {50}},
      {"an explicit height stands without paddings",
       "hello",
       1,
       0,
       {{SE_CELL_HEIGHT, 40}, {SE_PADDING_TOP, 5}},
       false,
       {40, 50},
       50,
       {50},
       {50}},
      {"a span of 0 counts as 1", "hello", 0, 0, {}, false, {12, 50}, 50, {50}, {50}},
  };
  for (const Case& c : cases) {
    for (TableColumnRecord* col : columns_) {
      col->preferred_width = col->min_width = col->left_pad = col->right_pad = 0;
      col->declared_width = 0;
    }
    doc_part(document_)->gutter = c.gutter;
    doc_part(document_)->no_padding = c.no_padding ? 1 : 0;
    Style style;
    for (const auto& [entry, value] : c.style) style.set(entry, value);
    void* x = cell(1, c.text, c.span, &style);
    const CellSizeRecord* record = nullptr;
    EXPECT_EQ(measure(x, &record), c.size) << c.name;
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->minimum_width, c.minimum) << c.name;
    for (size_t k = 0; k < c.preferred.size(); ++k) {
      EXPECT_EQ(columns_[k]->preferred_width, c.preferred[k]) << c.name << " column " << k;
      EXPECT_EQ(columns_[k]->min_width, c.min_widths[k]) << c.name << " column " << k;
    }
    EXPECT_EQ(columns_[0]->left_pad, c.left_pad) << c.name;
    EXPECT_EQ(columns_[0]->right_pad, c.right_pad) << c.name;
  }
  EXPECT_EQ(columns_[0]->declared_width, 0);
}

TEST_F(CellMeasureTest, ASecondMeasureChangesNothingAndAnExplicitWidthIsDeclared) {
  Style style;
  style.set(SE_CELL_WIDTH, 60);
  void* x = cell(1, "hello world", 1, &style);
  const CellSizeRecord* first = nullptr;
  const Size once = measure(x, &first);
  EXPECT_EQ(columns_[0]->declared_width, 60);
  std::vector<ArgRecord> more = {arg_int(ARG_COLLECT, 1),
                                 arg_text(ARG_TEXT, " and a much longer tail")};
  ASSERT_EQ(invoke_method(x, nullptr, MID_WRITE_TEXT, 2, more.data()), ST_OK);
  const CellSizeRecord* second = nullptr;
  EXPECT_EQ(measure(x, &second), once);
  EXPECT_EQ(second, first);
}

TEST_F(CellMeasureTest, TheDoubleByteClampKeepsAColumnsMinimumWithinItsPreferredWidth) {
  for (const bool double_byte : {false, true}) {
    DoubleByteRecord record{};
    record.double_byte = 1;
    host::host_vector()->double_byte = double_byte ? &record : nullptr;
    columns_[0]->preferred_width = 0;
    columns_[0]->min_width = 500;
    void* x = cell(1, "hello");
    measure(x);
    EXPECT_EQ(columns_[0]->min_width, double_byte ? 50 : 500) << double_byte;
    host::host_vector()->double_byte = nullptr;
  }
}

TEST_F(CellMeasureTest, LayoutsForTheColumnsForAWidthAndForAGroup) {
  // 5436 for the column's width: the text wraps, the column learns its
  // smallest and largest laid-out widths.
  void* x = cell(1, "hello world");
  measure(x);
  columns_[0]->width = 70;
  columns_[0]->min_width = 0;
  EXPECT_EQ(sizes(x, MID_CELL_LAYOUT, {}), (Size{24, 50}));
  EXPECT_EQ(columns_[0]->min_width, 50);
  EXPECT_EQ(columns_[0]->largest_width, 50);
  // An explicit height with a declared width changes nothing.
  Style tall;
  tall.set(SE_CELL_HEIGHT, 40);
  void* y = cell(2, "hello world", 1, &tall);
  measure(y);
  columns_[1]->declared_width = 60;
  columns_[1]->width = 60;
  EXPECT_EQ(sizes(y, MID_CELL_LAYOUT, {}), (Size{40, 105}));
  // 5798 under the gutter and paddings lays out with limit 1: a word a line.
  doc_part(document_)->gutter = 4;
  EXPECT_EQ(sizes(x, MID_MEASURE_AT_WIDTH, {arg_int(ARG_WIDTH_LIMIT, 3)}), (Size{24, 54}));
  // 5798 for a roomy width keeps the width asked for.
  EXPECT_EQ(sizes(x, MID_MEASURE_AT_WIDTH, {arg_int(ARG_WIDTH_LIMIT, 300)}), (Size{12, 300}));
  // With paddings (top 2, bottom 3, left 4, right 6, kept by its column) the
  // width left is the limit less the gutter and both side paddings, at least
  // 1; the height gains the top and bottom paddings, the width the gutter
  // and side paddings around what was laid out.
  Style padded;
  padded.set(SE_PADDING_TOP, 2)
      .set(SE_PADDING_BOTTOM, 3)
      .set(SE_PADDING_LEFT, 4)
      .set(SE_PADDING_RIGHT, 6);
  void* p = cell(3, "hello world", 1, &padded);
  measure(p);
  ASSERT_EQ(columns_[2]->left_pad + columns_[2]->right_pad, 10);
  struct AtWidth {
    int32_t limit;
    Size size;
  };
  for (const AtWidth& w : {AtWidth{1, {29, 64}},      // 1 - 4 - 10 < 1: limit 1, a word a line
                           AtWidth{14, {29, 64}},     // exactly 0 left: limit 1 all the same
                           AtWidth{68, {29, 68}},     // 54 left: one word a line
                           AtWidth{119, {17, 119}}})  // 105 left: one line
  {
    EXPECT_EQ(sizes(p, MID_MEASURE_AT_WIDTH, {arg_int(ARG_WIDTH_LIMIT, w.limit)}), w.size)
        << w.limit;
  }
  // 5925: a cell not wider than its group answers 0; one wider answers the
  // height narrowed to the group and keeps its own height as narrow_height.
  doc_part(document_)->gutter = 0;
  void* wide = cell(1, "aaa bbb ccc ddd", 3);
  measure(wide);
  for (TableColumnRecord* col : columns_) col->width = 80;
  columns_[0]->column_group = 0;
  columns_[1]->column_group = 1;
  columns_[2]->column_group = 1;
  cell_rec(wide)->own.narrow_height = -7;
  std::vector<ArgRecord> fit = {arg_int(ARG_COLUMN_GROUP, 1), arg_int(ARG_GROUP_FIT_MODE, 1),
                                arg_int(ARG_HEIGHT, -1)};
  ASSERT_EQ(invoke_method(wide, nullptr, MID_CELL_GROUP_FIT, 3, fit.data()), ST_OK);
  EXPECT_EQ(fit[2].as_int(), 0);  // 160 is not below its width of 135
  EXPECT_EQ(cell_rec(wide)->own.narrow_height, -7);
  fit = {arg_int(ARG_COLUMN_GROUP, 0), arg_int(ARG_GROUP_FIT_MODE, 1), arg_int(ARG_HEIGHT, -1)};
  ASSERT_EQ(invoke_method(wide, nullptr, MID_CELL_GROUP_FIT, 3, fit.data()), ST_OK);
  EXPECT_EQ(fit[2].as_int(), 24);  // two words a line in 80
  EXPECT_EQ(cell_rec(wide)->own.narrow_height, 12);
  // 3636 answers what the cell holds.
  EXPECT_EQ(sizes(wide, MID_GET_SIZE, {}), (Size{12, 135}));
}

// A collecting table sizes its columns from what its cells measured, for
// the viewport's width: preferred widths when they fit, else minimums and
// shares of the rest, else panels; its rows then lay out for the columns.
TEST_F(CellMeasureTest, ACollectingTableSizesItsColumnsAndCutsPanelsForTheWidth) {
  struct Case {
    const char* name;
    int32_t width;
    std::vector<const char*> texts;
    std::vector<int32_t> widths, panels, x;
    int32_t height;  // of the table: its one row
  };
  const Case cases[] = {
      {"everything fits",
       400,
       {"hello world", "ab", "x"},
       {105, 20, 10},
       {-1, -1, -1},
       {0, 105, 125},
       12},
      {"minimums and a share of the rest",
       100,
       {"hello world", "ab", "x"},
       {70, 20, 10},
       {-1, -1, -1},
       {0, 70, 90},
       24},
      {"minimums that do not fit make panels",
       60,
       {"hello world", "ab", "x"},
       {50, 20, 10},
       {0, 1, 1},
       {0, 0, 20},
       24},
      {"a word wider than the page stands alone at the page width",
       60,
       {"abcdefghijkl", "ab", "x"},
       {60, 20, 10},
       {0, 1, 1},
       {0, 0, 20},
       24},
      {"an empty table", 60, {}, {}, {}, {}, 0},
  };
  for (const Case& c : cases) {
    reinterpret_cast<ViewportPart*>(static_cast<uint8_t*>(viewport_) + kInstanceDataOffset)->width =
        c.width;
    std::vector<ArgRecord> create = {arg_object(ARG_DOCUMENT, document_),
                                     arg_int(ARG_TABLE_KIND, 1), arg_int(ARG_GENERIC_FLAVOUR, 1)};
    void* t = nullptr;
    ASSERT_EQ(host::object_new("script", "table", &t, 3, create.data()), ST_OK);
    std::vector<TableColumnRecord*> columns;
    for (size_t i = 0; i < c.texts.size(); ++i) {
      columns.push_back(host::table_column_add(t, "c", 0, 'L', 1, 0));
    }
    void* row = host::table_row_add(t, SECTION_BODY);
    for (size_t i = 0; i < c.texts.size(); ++i) {
      cell(static_cast<int32_t>(i) + 1, c.texts[i], 1, nullptr, row, &columns);
    }
    ASSERT_EQ(invoke_method(t, nullptr, MID_TABLE_PREPARE, 0, nullptr), ST_OK) << c.name;
    for (size_t i = 0; i < columns.size(); ++i) {
      EXPECT_EQ(columns[i]->width, c.widths[i]) << c.name << " column " << i;
      EXPECT_EQ(columns[i]->panel, c.panels[i]) << c.name << " column " << i;
      EXPECT_EQ(columns[i]->x_position, c.x[i]) << c.name << " column " << i;
    }
    std::vector<ArgRecord> size = {arg_int(ARG_HEIGHT, -1)};
    ASSERT_EQ(invoke_method(t, nullptr, MID_GET_SIZE, 1, size.data()), ST_OK);
    EXPECT_EQ(size[0].as_int(), c.height) << c.name;
    const ScriptTableRecord* r =
        reinterpret_cast<ScriptTableRecord*>(static_cast<uint8_t*>(t) + kInstanceDataOffset);
    EXPECT_EQ(r->own.prepared, 1) << c.name;
    EXPECT_EQ(r->own.column_cells_count, static_cast<int32_t>(c.texts.size())) << c.name;
    EXPECT_EQ(r->own.panel_count, c.panels.empty() || c.panels[0] == -1 ? 0 : 2) << c.name;
    // The table answers its column groups (6001), which a spanning cell's
    // layout reads: the panels, or 1 for a table of one.
    ArgRecord groups = arg_int(ATTR_TABLE_GROUPS, 0);
    ASSERT_EQ(object_get_attributes(t, 1, &groups), ST_OK) << c.name;
    EXPECT_EQ(groups.as_int(), std::max(1, r->own.panel_count)) << c.name;
    // The panels are selected in turn; one past the last is refused.
    if (r->own.panel_count == 2) {
      std::vector<ArgRecord> select = {arg_int(0, 1), arg_int(0, 0), arg_pointer(0, nullptr)};
      ASSERT_EQ(invoke_method(t, nullptr, MID_PANEL_SELECT, 3, select.data()), ST_OK);
      EXPECT_EQ(select[2].as_ptr(), columns[1]);
      select = {arg_int(0, 2), arg_int(0, 0), arg_pointer(0, nullptr)};
      EXPECT_EQ(invoke_method(t, nullptr, MID_PANEL_SELECT, 3, select.data()), ST_ARG_REJECTED);
    }
    host::object_destroy(t);
  }
}

// The page fit of a collecting table whose rows are one line (12) each:
// rows while they fit, no page that starts with the body's lone last row,
// head and foot rows left out (one row placed) when they leave no room, the
// space a head row asks for below it, furniture that does not fit, a
// region given back on a fresh page that takes no row, slot 1 of code 2
// reserved only when the table runs on.
TEST_F(CellMeasureTest, ThePageFitPlacesRowsWhileTheyFitAndNeverLeavesALoneLastRow) {
  struct Case {
    const char* name;
    int32_t body_rows, head_rows, foot_rows;
    int32_t available;
    int32_t role = 0;
    int32_t head_group_fit = 0;  // the head row's 5923
    int32_t placed, block, trailing, dropped, stop, overflow;
    int32_t message = 0;
    int32_t region = 0;  // a region before the table of this height
    int32_t slot1 = 0;   // slot 1 of code 2 of this height
  };
  const Case cases[] = {
      {"10 rows of which 8 fit", 10, 0, 0, 100, 0, 0, 8, 96, 0, 0, 0, 1},
      {"10 rows of which 9 fit: 8, and 2 for the next page", 10, 0, 0, 108, 0, 0, 8, 96, 0, 0, 0,
       1},
      {"all fit", 3, 0, 0, 500, 0, 0, 3, 36, 0, 0, 0, 0},
      {"a head row asking for more space below it", 4, 1, 0, 500, 0, 20, 4, 68, 8, 0, 0, 0},
      {"head and foot leave no room: left out, one row placed", 5, 1, 1, 20, 0, 0, 1, 12, 0, 1, 0,
       1, 1047},
      {"a row taller than the page on a fresh page is placed alone", 5, 0, 0, 5, 0, 0, 1, 12, 0, 0,
       0, 1},
      {"a page number that does not fit stops", 1, 0, 0, 10, 3, 0, 0, 0, 0, 0, 1, 1, 1044},
      {"a table of no rows", 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0},
      {"a region before the table that leaves no row on a fresh page is given back", 3, 0, 0, 40, 0,
       0, 3, 36, 0, 0, 0, 0, 1260, 30},
      {"a region that leaves room stays", 3, 0, 0, 70, 0, 0, 3, 36, 0, 0, 0, 0, 0, 30},
      {"slot 1 of code 2 is reserved when the table runs on", 10, 0, 0, 100, 0, 0, 6, 72, 0, 0, 0,
       1, 0, 0, 20},
      {"slot 1 of code 2 is not reserved when the table ends on the page", 3, 0, 0, 100, 0, 0, 3,
       36, 0, 0, 0, 0, 0, 0, 20},
  };
  for (const Case& c : cases) {
    host::host_records_clear();
    auto* vp =
        reinterpret_cast<ViewportPart*>(static_cast<uint8_t*>(viewport_) + kInstanceDataOffset);
    vp->width = 400;
    vp->left = c.available;
    vp->height = c.available;
    std::vector<ArgRecord> create = {arg_object(ARG_DOCUMENT, document_),
                                     arg_int(ARG_TABLE_KIND, 1), arg_int(ARG_GENERIC_FLAVOUR, 1)};
    void* t = nullptr;
    ASSERT_EQ(host::object_new("script", "table", &t, 3, create.data()), ST_OK);
    std::vector<TableColumnRecord*> columns = {host::table_column_add(t, "c", 0, 'L', 1, 0)};
    auto add_rows = [&](int32_t section, int32_t n) {
      std::vector<void*> rows;
      for (int32_t i = 0; i < n; ++i) {
        void* row = host::table_row_add(t, section);
        cell(1, "x", 1, nullptr, row, &columns);
        rows.push_back(row);
      }
      return rows;
    };
    const std::vector<void*> heads = add_rows(SECTION_HEAD, c.head_rows);
    add_rows(SECTION_BODY, c.body_rows);
    add_rows(SECTION_FOOT, c.foot_rows);
    ASSERT_EQ(invoke_method(t, nullptr, MID_TABLE_PREPARE, 0, nullptr), ST_OK) << c.name;
    if (!heads.empty() && c.head_group_fit != 0) {
      ArgRecord fit = arg_int(ATTR_GROUP_FIT_HEIGHT, c.head_group_fit);
      ASSERT_EQ(object_set_attributes(heads[0], 1, &fit), ST_OK);
    }
    auto* r = reinterpret_cast<ScriptTableRecord*>(static_cast<uint8_t*>(t) + kInstanceDataOffset);
    r->own.furniture_role = c.role;
    void* region = nullptr;
    if (c.region != 0 || c.slot1 != 0) {
      ASSERT_EQ(host::object_new("TSCM", "REGION", &region), ST_OK);
      region_height() = c.region != 0 ? c.region : c.slot1;
    }
    if (c.region != 0) r->own.first_region = region;
    if (c.slot1 != 0) {
      std::vector<ArgRecord> slot = {arg_int(ARG_MAIN, 1), arg_object(ARG_SLOT_OBJECT, region),
                                     arg_int(ARG_SLOT_CODE, 2)};
      ASSERT_EQ(invoke_method(t, nullptr, MID_TABLE_SLOT_SET, 3, slot.data()), ST_OK);
    }
    std::vector<ArgRecord> out = {arg_int(ARG_FIT_HEADS_DROPPED, -1),
                                  arg_int(ARG_FIT_FURNITURE_STOP, -1),
                                  arg_int(ARG_FIT_OVERFLOW, -1)};
    ASSERT_EQ(invoke_method(t, nullptr, MID_PAGE_FIT, 3, out.data()), ST_OK) << c.name;
    EXPECT_EQ(r->own.rows_on_page, c.placed) << c.name;
    EXPECT_EQ(r->own.block_height, c.block) << c.name;
    EXPECT_EQ(r->own.trailing_space, c.trailing) << c.name;
    EXPECT_EQ(out[0].as_int(), c.dropped) << c.name;
    EXPECT_EQ(out[1].as_int(), c.stop) << c.name;
    EXPECT_EQ(out[2].as_int(), c.overflow) << c.name;
    int32_t message = 0;
    for (const host::Recorded& m : host::host_records()) {
      if (m.group == 580) message = m.number;
    }
    EXPECT_EQ(message, c.message) << c.name;
    // A region given back is the table's no longer.
    if (c.region != 0) EXPECT_EQ(r->own.first_region == nullptr, c.message == 1260) << c.name;
    // A table owns its regions and what its slots hold: the case keeps its
    // own region.
    r->own.first_region = nullptr;
    if (c.slot1 != 0) {
      std::vector<ArgRecord> empty = {arg_int(ARG_MAIN, 1), arg_object(ARG_SLOT_OBJECT, nullptr)};
      ASSERT_EQ(invoke_method(t, nullptr, MID_TABLE_SLOT_SET, 2, empty.data()), ST_OK);
    }
    host::object_destroy(t);
    if (region != nullptr) host::object_destroy(region);
  }
}

// A layout shares a width over the regions of each row (one: all of it,
// two: halves; a region is as wide as its share) and measures its grid:
// each column as wide as its widest region, the grid as high as its rows;
// an unbounded extent measures the table as it was sized instead.
TEST_F(CellMeasureTest, ALayoutSharesAWidthOverItsRegionsAndMeasuresItsGrid) {
  struct Case {
    const char* name;
    int32_t extent_mode;
    int32_t columns;
    std::vector<std::vector<const char*>> rows;  // the regions of each row
    int32_t width;                               // shared
    std::vector<int32_t> widths;
    int32_t grid_height, grid_width;
  };
  // clang-format off
  const Case cases[] = {
      {"one column: a region takes the whole width", 0, 1, {{"hello world"}}, 60, {60}, 24, 60},
      {"two columns: two regions take a half each, one region spans both", 0, 2,
       {{"ab cd", "x"}, {"abc"}}, 60, {30, 30}, 36, 60},
      {"the unbounded extent measures the table as it was sized", 1, 1, {{"hello world"}}, 60,
       {105}, 12, 105},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::vector<ArgRecord> create = {arg_object(ARG_DOCUMENT, document_),
                                     arg_int(ARG_TABLE_KIND, 3)};
    void* t = nullptr;
    ASSERT_EQ(host::object_new("script", "table", &t, 2, create.data()), ST_OK);
    auto* r = reinterpret_cast<ScriptTableRecord*>(static_cast<uint8_t*>(t) + kInstanceDataOffset);
    r->own.extent_mode = c.extent_mode;
    std::vector<TableColumnRecord*> columns;
    for (int32_t i = 0; i < c.columns; ++i) {
      columns.push_back(host::table_column_add(t, "c", 0, 'L', 1, 0));
    }
    for (size_t i = 0; i + 1 < columns.size(); ++i) columns[i]->grid_next = columns[i + 1];
    r->generic.column_count = c.columns;
    for (const auto& regions : c.rows) {
      void* row = host::table_row_add(t, SECTION_BODY);
      for (size_t k = 0; k < regions.size(); ++k) {
        cell(static_cast<int32_t>(std::min<size_t>(k, columns.size() - 1)) + 1, regions[k], 1,
             nullptr, row, &columns);
      }
    }
    if (c.extent_mode != 0) {
      ASSERT_EQ(invoke_method(t, nullptr, MID_TABLE_PREPARE, 0, nullptr), ST_OK) << c.name;
    }
    std::vector<ArgRecord> ask = {arg_int(ARG_WIDTH_LIMIT, c.width), arg_int(ARG_HEIGHT, -1),
                                  arg_int(ARG_WIDTH, -1)};
    ASSERT_EQ(invoke_method(t, nullptr, MID_MEASURE_AT_WIDTH, 3, ask.data()), ST_OK) << c.name;
    EXPECT_EQ(ask[1].as_int(), c.grid_height) << c.name;
    EXPECT_EQ(ask[2].as_int(), c.grid_width) << c.name;
    for (size_t i = 0; i < columns.size(); ++i) {
      EXPECT_EQ(columns[i]->width, c.widths[i]) << c.name << " column " << i;
    }
    host::object_destroy(t);
  }
}

}  // namespace
}  // namespace qor
