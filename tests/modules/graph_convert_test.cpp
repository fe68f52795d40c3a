// The converters of the graph procedures through the published converter
// table: template names of a step, the options written into the root, the
// AXIS and LEGEND statements, KPI and tile charts handed to the graph
// procedures' output object with their data.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/abi/graph_procs.h"
#include "common/abi/graph_template.h"
#include "common/abi/module_frame.h"
#include "common/graph_options.h"
#include "common/invoke.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/output/graph_procs.h"
#include "host/store/store.h"
#include "tests/modules/converter_fixture.h"
#include "tests/modules/module_test_support.h"

namespace qor::testing {
namespace {

// What the sink keeps of one converted graph. Everything is copied out of the root and the data,
// so a test can look at it after the conversion has finished with both.
struct Seen {
  std::string name;
  std::vector<std::string> calls;
  size_t columns = 0, rows = 0;
  std::vector<std::string> first_row;
};

// Has the signature ConverterTest expects and appends one Seen per graph handed over, in order, so
// the size of seen_ is the number of graphs sent. Data that is not graph data leaves the counts at
// zero and the lists empty instead of failing here; a null root is recorded under a name of its
// own so that a test shows it.
void sink(void* context, void* root, void* data, const std::string&, Status) {
  auto* seen = static_cast<std::vector<Seen>*>(context);
  Seen s;
  s.name = host::object_name_text(root);
  if (root == nullptr) s.name = "(null root)";
  if (host::GraphData* d = host::graph_data_of(data)) {
    s.calls = d->call_texts();
    s.columns = d->columns.size();
    s.rows = d->rows.size();
    if (!d->rows.empty()) {
      for (const host::GraphValue& v : d->rows[0]) {
        // Numbers are cut to whole ones, so a midpoint of 2.0 is compared as "2" and 2.9 would
        // look the same.
        s.first_row.push_back(v.is_text ? v.text : std::to_string(static_cast<int>(v.number)));
      }
    }
  }
  seen->push_back(std::move(s));
}

// A tile control block over `rows` observations of one character
// identification variable and a size variable.
struct Tile {
  // The control block points at the members below it, and at itself through the rows handle. A
  // Tile must therefore stay where it was built and outlive the conversion; a copy would still
  // point into the first one.
  MosaicControl m{};
  int32_t types[1] = {2};
  // Seven characters with blanks on both sides, matching the cell width of 7; the tile test
  // expects "east", so both the leading and the trailing blanks have to go.
  char field[8] = "  east ";
  CharValueDescriptor cell{};
  CountedName<32> ids[1] = {{6, "REGION"}};
  void* legends = nullptr;
  int remaining = 0;
  RowsHandle rows{};

  // The fixed text fields are filled with blanks because the block starts as zero bytes, and a
  // name field counts as not given when it is blank: the default name then becomes GRAPH.
  Tile(void* output, int row_count) : remaining(row_count) {
    std::memset(m.description, ' ', sizeof m.description);
    std::memset(m.default_name, ' ', sizeof m.default_name);
    std::memset(m.text_for_4925, ' ', 16);
    std::memset(m.text_for_1469, ' ', 16);
    cell.width = 7;
    cell.text = field;
    m.identification_count = 1;
    m.identification_types = types;
    m.character_cells = &cell;
    m.identification_names = ids;
    m.size_name = {5, "SALES"};
    m.lower_limit = DBL_MIN;
    m.upper_limit = 5;
    m.layout_code = 7;
    m.legend_list = &legends;
    m.creator = output;
    m.output_object = output;
    // The handle serves as its own cursor, and the row count travels through its host pointer,
    // since a function without captures can reach nothing else.
    rows.cursor = &rows;
    rows.host = &remaining;
    // Delivers a row as long as the count is above zero. With two rows the first two calls return
    // ST_OK and a current row, and the third clears the row and returns ST_NOT_FOUND. The count is
    // used up, so a Tile serves one conversion only.
    rows.read = [](RowsHandle* h, void*) -> Status {
      int& left = *static_cast<int*>(h->host);
      h->current_row = left-- > 0 ? h : nullptr;
      return h->current_row != nullptr ? ST_OK : ST_NOT_FOUND;
    };
    m.procedure = &rows;
  }
};

// The fixture supplies the converter table, the output object and the list of Seen records that
// the sink fills; the helpers here add only what the KPI tests share.
class GraphConvertTest : public ConverterTest<Seen, &sink> {
 protected:
  // The status of the converter is dropped, so tests that use this judge a conversion by what
  // reached the sink or the store.
  void meter(MeterControl* m) { table_->entries[12](m, nullptr, nullptr, nullptr); }

  // Builds the smallest control block for a KPI: blank texts, the variable SALES and the test's
  // output object. Tests change single fields of the returned copy, for example the default name.
  MeterControl kpi() {
    MeterControl m{};
    std::memset(m.description, ' ', sizeof m.description);
    std::memset(m.default_name, ' ', sizeof m.default_name);
    std::memset(m.unit_letters, ' ', sizeof m.unit_letters);
    m.alignment_letter = ' ';
    m.variable_name.length = 5;
    std::memcpy(m.variable_name.text, "SALES", 5);
    m.output_object = output_;
    return m;
  }
  // Returns the integer without saying whether the attribute was held at all. Where unset and zero
  // must be told apart, ask arg_not_held on the record, as the axis test does.
  int32_t int_attr(void* object, int16_t id) {
    ArgRecord r = arg_empty(id, AT_INT);
    object_get_attributes(object, 1, &r);
    return r.as_int();
  }
};

// The numbering runs per base name: the first use carries no number, the second a 1. A pending
// name replaces the name of one conversion and takes no number from the base name, so GRAPH2
// follows GRAPH1 although MINE came between them.
TEST_F(GraphConvertTest, TemplateNamesOfOneStepAreCountedAndThePendingNameIsUsedOnce) {
  MeterControl m = kpi();
  meter(&m);
  meter(&m);
  host::context_pending_name_set("MINE");
  meter(&m);
  meter(&m);
  // The eighth character is only padding; the name in use is MYCHART, and it starts a count of its
  // own.
  std::memcpy(m.default_name, "MYCHART ", 8);
  meter(&m);
  meter(&m);
  std::vector<std::string> names;
  for (const Seen& s : seen_) names.push_back(s.name);
  EXPECT_EQ(names,
            (std::vector<std::string>{"GRAPH", "GRAPH1", "MINE", "GRAPH2", "MYCHART", "MYCHART1"}));
  EXPECT_EQ(host::context_pending_name_length(), 0);
}

TEST_F(GraphConvertTest, KpiHasOneColumnNoRowsAndNoEnd) {
  MeterControl m = kpi();
  meter(&m);
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].columns, 1u);
  EXPECT_EQ(seen_[0].rows, 0u);
  // The tile conversion ends in 299 and 428; here 299 is missing, which is the absent end that the
  // test is named after.
  EXPECT_EQ(seen_[0].calls, (std::vector<std::string>{"338", "298", "435", "422", "428"}));
  void* root = nullptr;
  // The attributes are read from the stored copy, so this also shows that the root was written
  // under its name. The loaded object belongs to the test and is destroyed by it.
  ASSERT_EQ(host::store_load_object("GRAPH", &root), ST_OK);
  EXPECT_EQ(int_attr(root, GA_CHART_KIND), 13);
  EXPECT_EQ(int_attr(root, GA_CHART_COUNT), 1);
  host::object_destroy(root);
}

// In the expected values -1 means that the attribute is not held. Flag 4 announces the first
// offset and flag 6 both. A lone first offset applies to both ends: 10 gives 10 and 10, while 60
// adds up to 120 and is refused with message 203/63. The pair 60 and 40 reaches 100 and is refused
// too, and a refused pair leaves neither offset on the axis.
TEST_F(GraphConvertTest, AxisStatementCases) {
  struct Case {
    const char* what;
    double ticks[3];
    int32_t tick_count;
    uint8_t offset_flags;
    double first, second;
    int32_t reversed, offset1, offset2;
    bool message;
  } cases[] = {
      {"descending ticks", {10, 5, 0}, 3, 0, 0, 0, 1, -1, -1, false},
      {"offsets 60 and 40", {0, 0, 0}, 0, 6, 60, 40, -1, -1, -1, true},
      {"first offset 10", {0, 0, 0}, 0, 4, 10, 0, -1, 10, 10, false},
      {"first offset 60 counts twice", {0, 0, 0}, 0, 4, 60, 0, -1, -1, -1, true},
  };
  for (const Case& c : cases) {
    // Without this a message of an earlier case would still be found by the search below, and the
    // third case, which expects none, would fail after the second.
    host::host_records_clear();
    AxisStatement a{};
    a.value_type = 'F';
    a.values = c.ticks;
    a.tick_count = c.tick_count;
    a.offset_flags = c.offset_flags;
    a.first_offset = c.first;
    a.second_offset = c.second;
    a.reference_line_count = 3;
    double lines[3] = {1, 2, 3};
    a.reference_line_values = lines;
    void* axis = nullptr;
    table_->entries[4](output_, &a, &axis, reinterpret_cast<void*>(intptr_t{1}));
    ASSERT_NE(axis, nullptr) << c.what;
    EXPECT_EQ(int_attr(axis, GA_REFLINE_COUNT), 3) << c.what;
    EXPECT_EQ(int_attr(axis, 2121), 1) << c.what;
    ArgRecord r[3] = {arg_empty(1530, AT_INT), arg_empty(2957, AT_DOUBLE),
                      arg_empty(2958, AT_DOUBLE)};
    object_get_attributes(axis, 3, r);
    // Each attribute is checked for being held before its value is used, because an empty record
    // has no meaningful value.
    EXPECT_EQ(arg_not_held(r[0]) != 0 ? -1 : r[0].as_int(), c.reversed) << c.what;
    EXPECT_EQ(arg_not_held(r[1]) != 0 ? -1 : static_cast<int>(r[1].value.dbl), c.offset1) << c.what;
    EXPECT_EQ(arg_not_held(r[2]) != 0 ? -1 : static_cast<int>(r[2].value.dbl), c.offset2) << c.what;
    bool message = false;
    for (const host::Recorded& rec : host::host_records()) {
      message |= rec.group == 203 && rec.number == 63;
    }
    EXPECT_EQ(message, c.message) << c.what;
    host::object_destroy(axis);
  }
}

// Each call of the LEGEND converter appends one legend object and updates both the count and the
// list, which start as zero and null.
TEST_F(GraphConvertTest, LegendPositionCodesAndGrowingList) {
  const uint8_t codes[] = {'X', 'R', 'Y', 'T'};
  LegendStatement s{};
  s.number_for_2104 = 1;
  s.position_codes = codes;
  s.position_codes_length = 4;
  int32_t count = 0;
  void** list = nullptr;
  table_->entries[5](output_, &s, &count, &list);
  // The statement is otherwise unchanged, so the difference in attribute 1748, 2 for the first
  // legend and 127 for the second, comes from this flag alone.
  s.flags_1 = 0x10;
  table_->entries[5](output_, &s, &count, &list);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(int_attr(list[0], 1748), 2);
  EXPECT_EQ(int_attr(list[0], 1749), 0);
  EXPECT_EQ(int_attr(list[1], 1535), 0);
  EXPECT_EQ(int_attr(list[1], 1748), 127);
  host::object_destroy(list[0]);
  host::object_destroy(list[1]);
}

// Two observations with one identification variable and the size variable make two rows of two
// columns.
TEST_F(GraphConvertTest, TileChartSendsItsRowsWithInlineData) {
  Tile t(output_, 2);
  MosaicControl& m = t.m;
  table_->entries[13](&m, nullptr, nullptr, nullptr);
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].rows, 2u);
  EXPECT_EQ(seen_[0].columns, 2u);
  ASSERT_EQ(seen_[0].first_row.size(), 2u);
  EXPECT_EQ(seen_[0].first_row[0], "east");
  EXPECT_EQ(seen_[0].calls.back(), "428");
  EXPECT_EQ(seen_[0].calls[seen_[0].calls.size() - 2], "299");
  // The caller gave no legend and its list stays null, yet the root loaded below counts one
  // legend.
  EXPECT_EQ(t.legends, nullptr);
  void* root = nullptr;
  ASSERT_EQ(host::store_load_object("GRAPH", &root), ST_OK);
  EXPECT_EQ(int_attr(root, GA_LEGEND_COUNT), 1);
  host::object_destroy(root);
}

// Everything a conversion leaves behind goes with its owner: after a
// thousand tile conversions and the output object's end, no object and no
// block of the host is left.
TEST_F(GraphConvertTest, AThousandConversionsLeaveNothingBehind) {
  // A step of `n` tile conversions on a fresh output object.
  auto step = [this](int n) {
    // The output object is replaced at both ends of a step. Whatever the old one owned goes with
    // it, and each count is taken with exactly one unused output object alive, so the counts of
    // the two steps can be compared.
    host::object_destroy(output_);
    ASSERT_EQ(host::object_new("rpx", "graph_output", &output_), ST_OK);
    // Starting a step also restarts the numbering of names. The single conversion of the first
    // step used the name Tile, and still the last of the following thousand is Tile999 and not
    // Tile1000.
    host::context_step_begin(true);
    for (int i = 0; i < n; ++i) {
      // A new Tile for each round, since the rows of the previous one have been read to their end.
      Tile t(output_, 3);
      t.m.tile_count = 2;
      const char texts[2][16] = {"Blue", "Red"};
      const double values[2] = {0, 1};
      t.m.tile_texts = texts;
      t.m.tile_values = values;
      t.m.chart_name = {4, "Tile"};
      table_->entries[13](&t.m, nullptr, nullptr, nullptr);
    }
    host::context_step_end();
    host::object_destroy(output_);
    ASSERT_EQ(host::object_new("rpx", "graph_output", &output_), ST_OK);
  };
  // The task's own records (its context object, the options block) are
  // made by the first step and kept; every later step leaves nothing.
  // Without a store directory the roots are not written (990/41 each), so
  // that the thousand graphs cost no file system time.
  host::store_set_root("");
  step(1);
  // The counts are taken after one complete step, so that records made once and kept do not look
  // like leftovers of the thousand.
  const uint64_t objects = host::live_object_count();
  const uint64_t blocks = host::live_block_count();
  step(1000);
  EXPECT_EQ(seen_.back().name, "Tile999");
  EXPECT_EQ(host::live_object_count(), objects);
  EXPECT_EQ(host::live_block_count(), blocks);
  // The store directory is put back for whatever the fixture still does with it.
  host::store_set_root(dir_);
}

// The graph options written into the root, one case per block setting.
TEST_F(GraphConvertTest, OptionsIntoRootAttributes) {
  // The converters look for the options through a library entry. The check below that the entry
  // leads to the same block is what makes writing into b take effect in the conversions.
  GraphLibraryEntry* entry = host::graph_library_install(kGraphLibrarySlot, "", {});
  ASSERT_NE(entry, nullptr);
  GraphOptionsBlock* b = graph_options_block_open(0);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(graph_options_block_get(entry, nullptr), b);
  // Every case starts again from this copy, so no setting reaches the next case; the block itself
  // outlives the test, which is why it is also restored at the end.
  const GraphOptionsBlock fresh = *b;
  struct Case {
    const char* what;
    void (*set)(GraphOptionsBlock*);
    int16_t id;
    double want;  // NaN: not set
  };
  const double none = std::nan("");
  // Heights given in picas are stored in points: one pica is 12 points, so 2.5 becomes 30. A width
  // in inches becomes pixels at 96 to the inch with the fraction dropped: 6.4 * 96 = 614.4 gives
  // 614. A width given in pixels wins over one in inches, hence 800.
  const Case cases[] = {
      {"height 2.5 in picas",
       [](GraphOptionsBlock* o) { o->text_height = 2.5, o->text_height_unit = 7; }, 2152, 30},
      {"its unit", [](GraphOptionsBlock* o) { o->text_height = 2.5, o->text_height_unit = 7; },
       2511, 6},
      {"height in cells",
       [](GraphOptionsBlock* o) { o->text_height = 2.5, o->text_height_unit = 4; }, 2152,
       2.5 * 2.3255813953},
      {"cells unit", [](GraphOptionsBlock* o) { o->text_height = 2.5, o->text_height_unit = 4; },
       2511, 4},
      {"6.4 inches", [](GraphOptionsBlock* o) { o->width_inches = 6.4; }, 278, 614},
      {"800 pixels", [](GraphOptionsBlock* o) { o->width_inches = 6.4, o->width_pixels = 800; },
       278, 800},
      {"graph unit 2", [](GraphOptionsBlock* o) { o->unit_612 = 2; }, 2510, 3},
      {"graph unit 5", [](GraphOptionsBlock* o) { o->unit_612 = 5; }, 2510, 4},
      {"graph unit 9", [](GraphOptionsBlock* o) { o->unit_612 = 9; }, 2510, 1},
      {"border bit", [](GraphOptionsBlock* o) { o->flags_758 = 0x20; }, 1445, 32},
  };
  for (const Case& c : cases) {
    *b = fresh;
    c.set(b);
    seen_.clear();
    MeterControl m = kpi();
    meter(&m);
    ASSERT_EQ(seen_.size(), 1u) << c.what;
    void* root = nullptr;
    // The name must come from the sink, because the numbering goes on from case to case: the first
    // root is GRAPH, the next GRAPH1.
    ASSERT_EQ(host::store_load_object(seen_[0].name, &root), ST_OK) << c.what;
    // Of the attributes in the table only 2152 is a double. The type asked for and the member read
    // from the record must agree, so a new case with another double attribute needs both this line
    // and the one that reads the value changed.
    ArgRecord r = arg_empty(c.id, c.id == 2152 ? AT_DOUBLE : AT_INT);
    object_get_attributes(root, 1, &r);
    const double got = arg_not_held(r) != 0 ? none : c.id == 2152 ? r.value.dbl : r.as_int();
    if (std::isnan(c.want)) {
      EXPECT_TRUE(std::isnan(got)) << c.what;
    } else {
      EXPECT_NEAR(got, c.want, 1e-9) << c.what;
    }
    host::object_destroy(root);
  }
  // The font: the long name with "HWSYS"; none with another short name
  // while a library entry exists; none without a short name.
  struct Font {
    const char* short_name;
    const char* want;
  } fonts[] = {{"HWSYS   ", "Albany AMT"}, {"ARIAL   ", nullptr}, {"        ", nullptr}};
  // The long name is set in all three cases, so the short name alone decides. Short names are
  // padded to eight characters and copied without a terminator.
  for (const Font& f : fonts) {
    *b = fresh;
    std::memcpy(b->font_name, f.short_name, 8);
    b->long_font_length = 10;
    std::memcpy(b->long_font_name, "Albany AMT", 10);
    seen_.clear();
    MeterControl m = kpi();
    meter(&m);
    void* root = nullptr;
    ASSERT_EQ(host::store_load_object(seen_[0].name, &root), ST_OK);
    ArgRecord r = arg_empty(1752, AT_STRING);
    object_get_attributes(root, 1, &r);
    std::string_view text;
    // The text is fetched only from a record that is held; otherwise the view stays empty and the
    // case counts as having no font.
    const bool held = arg_not_held(r) == 0 && host::record_text(&r, &text);
    if (f.want == nullptr) {
      EXPECT_FALSE(held) << f.short_name;
    } else {
      EXPECT_EQ(text, f.want);
    }
    host::object_destroy(root);
  }
  *b = fresh;
  host::name_tables_restart();
}

// MOSAIC needs the step's context: without it the step ends with 139/4.
TEST_F(GraphConvertTest, TileWithoutAStepContextEndsTheStep) {
  host::context_step_begin(false);
  Tile t(output_, 1);
  // The conversion ends the process, so it runs in the child that the death test starts. The
  // messages are echoed to stderr there because that is the output the pattern is matched against.
  EXPECT_DEATH(
      {
        host::host_set_echo(stderr);
        table_->entries[13](&t.m, nullptr, nullptr, nullptr);
      },
      "139-4(.|\n)*ABORT 1012");
  // What the child did has no effect on this process, whose step is still the one begun without a
  // context; a normal one is begun again before the fixture is torn down.
  host::context_step_begin(true);
}

}  // namespace
}  // namespace qor::testing

namespace qor::testing {
namespace {

// A bar chart control block over numeric midpoint and detail variables.
struct TallyCase {
  // The control block, the description and the variables point at one another and into the
  // vectors, so the case must neither be copied nor have its vectors resized after construction.
  TallyControl c{};
  TallyDescription d{};
  ChartVariable vars[2] = {};
  std::vector<double> mids{1, 2}, details{10, 20};
  // Must stay declared before the sums: members are initialised in this order, and the constructor
  // takes the size of the sums from the counts already moved in.
  std::vector<int32_t> counts;
  std::vector<double> sums;

  TallyCase(void* output, std::vector<int32_t> cell_counts)
      : counts(std::move(cell_counts)), sums(counts.size(), 1.0) {
    tally_description_blank(&d);
    d.statement_name[0] = 'V';
    d.chart_statistic = 1;
    d.subgroup_index = 1;  // with the detail switch: the detail variable
    d.detail_switch = 1;
    const char* names[2] = {"MID", "DETAIL"};
    std::vector<double>* values[2] = {&mids, &details};
    for (int v = 0; v < 2; ++v) {
      vars[v].name = names[v];
      vars[v].name_length = static_cast<int32_t>(std::strlen(names[v]));
      vars[v].type = 1;
      vars[v].group_index = vars[v].subgroup_index = -1;
      vars[v].values = values[v]->data();
      vars[v].value_count = 2;
    }
    // Only the midpoint variable carries the cells. They lie midpoint by midpoint with the detail
    // running fastest: of four counts the first two belong to midpoint 1 and the last two to
    // midpoint 2.
    vars[0].counts = counts.data();
    vars[0].sums = sums.data();
    c.description = &d;
    c.variables = vars;
    c.creator = output;
    c.output_object = output;
  }
};

TEST_F(GraphConvertTest, TallyDetailOverflowZeroesTheMidpointsCounts) {
  // Midpoint 0's detail counts add up past the 32-bit range: no rows for it.
  TallyCase t(output_, {2000000000, 2000000000, 3, 4});
  // The two counts add up to 4000000000, above the limit of 2147483647. The converter clears both
  // cells in the caller's own array, and only the cells 3 and 4 become rows, so the first row sent
  // starts with midpoint value 2.
  table_->entries[1](&t.c, nullptr, nullptr, nullptr);
  ASSERT_FALSE(seen_.empty());
  EXPECT_EQ(seen_.back().rows, 2u);
  EXPECT_EQ(t.counts, (std::vector<int32_t>{0, 0, 3, 4}));
  EXPECT_EQ(seen_.back().first_row.front(), "2");
}

TEST_F(GraphConvertTest, TallyAttachesTheFirstLegendAndDestroysTheOthers) {
  // Converts one chart with the given legends. The converter takes over the list and leaves the
  // control block with neither list nor count, so the caller must not destroy the legends. The
  // cell with count 0 gives no row, which leaves three of the four.
  auto convert = [this](void** list, int32_t count) {
    TallyCase t(output_, {1, 0, 2, 5});
    t.c.legends = list;
    t.c.legend_count = count;
    table_->entries[1](&t.c, nullptr, nullptr, nullptr);
    EXPECT_EQ(t.c.legend_count, 0);
    EXPECT_EQ(t.c.legends, nullptr);
    EXPECT_EQ(seen_.back().rows, 3u);
  };
  // A first conversion without legends, so that anything made only once already exists when the
  // counting starts.
  convert(nullptr, 0);
  // Taken before the legends are made, so that a legend left alive would show up in the difference
  // below.
  const uint64_t start = host::live_object_count();
  LegendStatement s{};
  int32_t count = 0;
  void** list = nullptr;
  for (int i = 0; i < 3; ++i) table_->entries[5](output_, &s, &count, &list);
  ASSERT_EQ(count, 3);
  convert(list, count);
  const uint64_t with_legends = host::live_object_count();
  convert(nullptr, 0);
  // A conversion with three legends leaves what one without any leaves.
  EXPECT_EQ(with_legends - start, host::live_object_count() - with_legends);
}

// The refusal comes before anything is handed on: the status reports it and the sink sees no
// graph. The other tally tests pass with the letter V.
TEST_F(GraphConvertTest, TallyRefusesAStatementOutsideItsLetters) {
  TallyCase t(output_, {1, 1, 1, 1});
  t.d.statement_name[0] = 'X';
  EXPECT_EQ(table_->entries[1](&t.c, nullptr, nullptr, nullptr), ST_ARG_REJECTED);
  EXPECT_TRUE(seen_.empty());
}

// An annotate observation of function `code` with blank texts.
AnnotateObservation observation(int32_t code) {
  AnnotateObservation o;
  annotate_observation_blank(&o);
  o.function_code = code;
  return o;
}

// The value an annotate entry holds under `name` (a double), NaN when none.
double entry_number(void* collection, int32_t index, const char* name) {
  // The index counts from 1, as the callers use it. A failing lookup, a missing name and a value
  // that is not a double all give NaN, so a caller cannot tell these from a stored NaN.
  ArgRecord g[2] = {arg_int(ARG_INDEX, index), arg_empty(ARG_ITEM, AT_OBJECT)};
  if (invoke_method(collection, nullptr, MID_GET, 2, g) < 0) return std::nan("");
  for (const auto& [n, r] : host::collection_named_items(g[1].as_ptr())) {
    if (n == name && r.type == AT_DOUBLE) return r.value.dbl;
  }
  return std::nan("");
}

// For function 1 angles are brought into 0 to 360: -30 gives 330 and 725 gives 5, while 720 stays
// at 360 and -720 becomes 0. For function 35 the period is 180, so 200 gives 20 and -30 gives 150.
// At 1e300 subtracting 360 does not change a double, so a loop of subtractions would never end. An
// expected -1 only asks for a result within the range.
TEST_F(GraphConvertTest, AnnotateAnglesAreReducedWithoutALoop) {
  AnnotateContext ctx{};
  ctx.creator = output_;
  struct Case {
    int32_t code;
    double angle;
    int32_t fixed;
    double expected;  // NaN: stays NaN; infinity: the missing value
  };
  const Case cases[] = {{1, -30, 0, 330},
                        {1, 725, 0, 5},
                        {1, 720, 0, 360},
                        {1, 360, 0, 360},
                        {1, -720, 0, 0},
                        {9, 0, 0, 0},
                        {35, 200, 0, 20},
                        {35, -30, 0, 150},
                        {35, 200, 1, 30},
                        {1, 1e300, 0, -1},
                        {1, -1e300, 0, -1},
                        {1, HUGE_VAL, 0, HUGE_VAL},
                        {1, std::nan(""), 0, std::nan("")}};
  int32_t index = 0;
  for (const Case& c : cases) {
    AnnotateObservation o = observation(c.code);
    o.angle = c.angle;
    o.fixed_angle = c.fixed;
    ASSERT_EQ(table_->entries[8](&o, &ctx, nullptr, nullptr), ST_OK);
    // Each observation adds one entry to the same collection, so the index moves on with every
    // case, and leaving out a case's call would shift all later lookups.
    const double got = entry_number(ctx.collection, ++index, "ANGLE");
    // The test for NaN has to come first, since every comparison with NaN is false and the case
    // would otherwise fall through to the last branch.
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(std::isnan(got)) << c.angle;
    } else if (std::isinf(c.expected)) {
      EXPECT_FALSE(std::isfinite(got)) << "an infinite angle is the missing value";
    } else if (c.expected < 0) {
      EXPECT_TRUE(got >= 0 && got <= 360) << c.angle << " gave " << got;
    } else {
      EXPECT_DOUBLE_EQ(got, c.expected) << c.angle;
    }
  }
  AnnotateObservation end{};
  // A call with the end flag adds no entry; it ends the collection and clears the pointer in the
  // context.
  end.end_flag = 1;
  EXPECT_EQ(table_->entries[8](&end, &ctx, nullptr, nullptr), ST_OK);
  EXPECT_EQ(ctx.collection, nullptr);
  // A second end call finds no collection.
  EXPECT_EQ(table_->entries[8](&end, &ctx, nullptr, nullptr), ST_OK);
}

TEST_F(GraphConvertTest, AnnotateOnLowResourcesReleasesTheCollection) {
  AnnotateContext ctx{};
  ctx.creator = output_;
  AnnotateObservation o = observation(1);
  ASSERT_EQ(table_->entries[8](&o, &ctx, nullptr, nullptr), ST_OK);
  ASSERT_NE(ctx.collection, nullptr);
  // Only records issued from here on are searched, so an earlier message with the same number
  // cannot satisfy the check.
  const size_t before = host::host_records().size();
  host::resource_level_set(2999999);
  // The call that meets the low level returns 1 and also gives up the collection that the first,
  // successful call had begun.
  EXPECT_EQ(table_->entries[8](&o, &ctx, nullptr, nullptr), 1);
  // Raised again at once, because the level is a setting of the host and would otherwise stay low
  // for everything that follows.
  host::resource_level_set(int64_t{1} << 40);
  EXPECT_EQ(ctx.collection, nullptr);
  bool issued = false;
  for (size_t k = before; k < host::host_records().size(); ++k) {
    const auto& r = host::host_records()[k];
    issued = issued || (r.kind == host::RecordKind::Message && r.group == 250 && r.number == 5);
  }
  EXPECT_TRUE(issued);
}

TEST_F(GraphConvertTest, AnnotateStyleAliasStaysInsideItsField) {
  GraphLibraryEntry* entry = graph_library_entry_find(nullptr);
  if (entry == nullptr) entry = host::graph_library_install(kGraphLibrarySlot, "", {});
  ASSERT_NE(entry, nullptr);
  ASSERT_NE(entry->graph_record, nullptr);
  FontAliasNode node{};
  std::memcpy(node.alias, "HWSYS001", 8);
  node.length = 300;  // longer than the style field
  std::memset(node.replacement, 'r', sizeof node.replacement);
  FontAliasNode* head = &node;
  FontAliasNode* saved = nullptr;
  // The record is a plain run of bytes with a pointer stored at an offset, so the pointer is read
  // and written with memcpy. The old head is kept to be put back.
  std::memcpy(&saved, entry->graph_record + kSessionFontAliases, sizeof saved);
  std::memcpy(entry->graph_record + kSessionFontAliases, &head, sizeof head);
  AnnotateContext ctx{};
  ctx.creator = output_;
  // The guard bytes follow the observation directly, so a replacement copied past its end would
  // change them.
  struct Guarded {
    AnnotateObservation o;
    char after[8];
  } g{observation(1), {'g', 'u', 'a', 'r', 'd', '!', '!', '!'}};
  std::memcpy(g.o.style, "HWSYS001", 8);
  g.o.style_given = 1;
  EXPECT_EQ(table_->entries[8](&g.o, &ctx, nullptr, nullptr), ST_OK);
  // The node lives on this stack, so the list must let go of it before the test returns. Between
  // hooking it in and this line only EXPECT checks may stand: a failing ASSERT would return early
  // and leave the session pointing at a dead node.
  std::memcpy(entry->graph_record + kSessionFontAliases, &saved, sizeof saved);
  EXPECT_EQ(std::string(g.o.style, 3), "rrr");
  EXPECT_EQ(std::string(g.after, 8), "guard!!!");
  // Ends the collection, which would otherwise stay behind when the context goes out of scope.
  AnnotateObservation end{};
  end.end_flag = 1;
  table_->entries[8](&end, &ctx, nullptr, nullptr);
}
}  // namespace
}  // namespace qor::testing
