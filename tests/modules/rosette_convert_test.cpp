// Entry 9 on control blocks built by hand: what the CSV procedure never
// hands it (the largest double as a category, missing and infinite
// frequencies, order entries outside the record, class slots whose buffer
// must grow, spoke labels with the label height), and a thousand
// conversions that leave nothing behind.
#include <cfloat>
#include <cmath>
#include <cstdlib>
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

// Runs the converter over hand-filled Radar blocks and reads the outcome from Seen snapshots, or
// from the host's live counts in the leak test. The control block points into the Radar's own
// arrays, so a test changes an array or repoints a field before it calls convert. The sink copies
// call texts, rows and axis names out of the graph and appends one snapshot per call, so the
// newest is at the back. The Pool inside the Radar frees the text memory drawn from it when the
// Radar goes out of scope.
struct Seen {
  std::vector<std::string> calls;
  std::vector<std::vector<host::GraphValue>> rows;
  std::vector<std::string> axes;
};

void sink(void* context, void* root, void* data, const std::string&, Status) {
  auto* seen = static_cast<std::vector<Seen>*>(context);
  Seen s;
  if (host::GraphData* d = host::graph_data_of(data)) {
    s.calls = d->call_texts();
    s.rows = d->rows;
  }
  ArgRecord l = arg_empty(GA_AXIS_LIST, AT_OBJECT);
  // The axis list is read only if there is a root, the request succeeds and the list is held;
  // otherwise axes stays empty.
  if (root != nullptr && object_get_attributes(root, 1, &l) >= 0 && arg_not_held(l) == 0) {
    ArgRecord n = arg_empty(ATTR_ITEM_COUNT, AT_INT);
    object_get_attributes(l.as_ptr(), 1, &n);
    // List items are numbered from 1, and an item that cannot be fetched is skipped.
    for (int32_t i = 1; i <= n.as_int(); ++i) {
      ArgRecord g[2] = {arg_int(ARG_INDEX, i), arg_empty(ARG_ITEM, AT_OBJECT)};
      if (invoke_method(l.as_ptr(), nullptr, MID_GET, 2, g) >= 0)
        s.axes.push_back(host::object_name_text(g[1].as_ptr()));
    }
  }
  seen->push_back(std::move(s));
}

// The procedure's text pool: what the converter takes from it is freed
// with the pool.
struct Pool {
  // Must stay the first member: allocate and release cast the HostAllocator pointer straight back
  // to Pool.
  HostAllocator base{&allocate, &release};
  std::vector<void*> blocks;
  static void* allocate(HostAllocator* self, uint64_t size, uint32_t, uint64_t) {
    // Memory is zeroed, and a size of 0 still asks for one byte, so a null result means failure.
    void* p = std::calloc(1, size > 0 ? size : 1);
    if (p != nullptr) reinterpret_cast<Pool*>(self)->blocks.push_back(p);
    return p;
  }
  static Status release(HostAllocator* self, void* block, uint64_t, uint32_t) {
    auto& b = reinterpret_cast<Pool*>(self)->blocks;
    for (void*& p : b) {
      if (p == block) {
        std::free(p);
        // The slot is cleared, not erased, so the destructor's free of it does nothing. A block
        // the pool does not know is ignored and still answers ST_OK.
        p = nullptr;
      }
    }
    return ST_OK;
  }
  Pool() = default;
  // A copy would hold the same block pointers and free them a second time.
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;
  ~Pool() {
    for (void* p : blocks) std::free(p);
  }
};

// A radar control block over one statistics record of four positions.
struct Radar {
  Pool pool;
  RosetteControl c{};
  RadarStyle style{};
  SpokeStatistics stats{};
  char texts[4][32];
  double frequencies[4] = {1, 2, 3, 4};
  double sums[4] = {0, 0, 0, 0};
  double values[4] = {1, 2, 3, 4};
  // Zero-based positions into the arrays above, here in their natural order.
  int32_t order[4] = {0, 1, 2, 3};
  int32_t kinds[1] = {1};
  int32_t spokes[1] = {4};
  CountedName<32> names[1]{};
  ClassValueNode nodes[2]{};
  SpokeStatistics node_stats[2]{};
  AxisStatement spoke_axes[4]{};
  char fill_kinds[2] = {' ', ' '};
  explicit Radar(void* output) {
    // Text fields are padded with blanks, not ended by a zero byte.
    std::memset(c.description, ' ', sizeof c.description);
    std::memset(c.default_name, ' ', sizeof c.default_name);
    std::memset(c.font_name, ' ', sizeof c.font_name);
    std::memset(c.wall_colour, ' ', sizeof c.wall_colour);
    std::memset(c.top_colour, ' ', sizeof c.top_colour);
    std::memset(c.side_colour, ' ', sizeof c.side_colour);
    std::memset(style.style_name, ' ', sizeof style.style_name);
    std::memcpy(style.label_height, "3       ", 8);
    style.star_fill_kinds = fill_kinds;
    for (auto& t : texts) std::memset(t, ' ', 32);
    // The record keeps pointers to this object's arrays, so later writes to them are seen by the
    // converter.
    stats = {4, 0, texts, frequencies, sums, values, order, {}};
    names[0].length = 5;
    std::memcpy(names[0].text, "Score", 5);
    c.creator = output;
    c.output_object = output;
    c.category_kinds = kinds;
    c.spoke_counts = spokes;
    c.category_names = names;
    c.statistics = &stats;
    c.style = &style;
    c.spoke_axes = spoke_axes;
    c.chart_name = {5, "Radar"};
    c.text_pool = &pool.base;
  }
  // Class levels 1 over two nodes whose character slot texts are `a` and `b`.
  void classed(const char* a, const char* b) {
    c.class_levels = 1;
    c.group_present = 1;
    c.group_count = 2;
    c.slot_kinds[0] = 2;
    c.slot_names[0].length = 5;
    std::memcpy(c.slot_names[0].text, "Group", 5);
    const char* t[2] = {a, b};
    for (int i = 0; i < 2; ++i) {
      std::memset(nodes[i].list_text, ' ', 32);
      std::memset(nodes[i].slot_text, ' ', 32);
      std::memset(nodes[i].cell_colour, ' ', 16);
      std::memcpy(nodes[i].slot_text, t[i], std::strlen(t[i]));
      // Copies the record but not its arrays: both nodes share the same data until a test repoints
      // one of them.
      node_stats[i] = stats;
      nodes[i].statistics = &node_stats[i];
      nodes[i].next = i == 0 ? &nodes[1] : nullptr;
    }
    c.classes = nodes;
  }
};

class RosetteConvertTest : public ConverterTest<Seen, &sink> {
 protected:
  // The reference points into seen_, so it holds only until the next convert or a clear.
  const Seen& convert(Radar* r) {
    table_->entries[9](&r->c, nullptr, nullptr, nullptr);
    return seen_.back();
  }
  std::vector<double> categories(const Seen& s) {
    std::vector<double> v;
    for (const auto& row : s.rows) v.push_back(row[0].number);
    return v;
  }
};

TEST_F(RosetteConvertTest, MissingInfiniteAndOutOfRangePositionsSendNoRow) {
  Radar r(output_);
  r.frequencies[1] = std::nan("");
  r.frequencies[2] = HUGE_VAL;
  r.order[3] = 7;  // names no position of the record
  const Seen& s = convert(&r);
  // Position 0 alone survives: 1 has a missing frequency, 2 an infinite one, and the last order
  // entry, 7, lies outside 0 to 3.
  EXPECT_EQ(categories(s), std::vector<double>({1}));
  EXPECT_EQ(s.calls.back(), "428");
}

TEST_F(RosetteConvertTest, TheLargestDoubleIsASpokeOnlyWithoutClassLists) {
  Radar plain(output_);
  plain.values[2] = DBL_MAX;
  EXPECT_EQ(categories(convert(&plain)), std::vector<double>({1, 2, DBL_MAX, 4}));
  Radar classed(output_);
  classed.classed("a", "b");
  classed.values[2] = DBL_MAX;
  classed.node_stats[0].values = classed.values;
  classed.node_stats[1].values = classed.values;
  const Seen& s = convert(&classed);
  // Each of the two nodes drops its third position, so rows 0 to 2 belong to "a" and rows 3 to 5
  // to "b".
  EXPECT_EQ(categories(s), std::vector<double>({1, 2, 4, 1, 2, 4}));
  EXPECT_EQ(s.rows[0][1].text, "a");
  EXPECT_EQ(s.rows[3][1].text, "b");
}

TEST_F(RosetteConvertTest, ACharacterSlotGrowsToTheLongestClassValue) {
  Radar r(output_);
  r.classed("ab", "a much longer group value");
  const Seen& s = convert(&r);
  // Two nodes of four positions give 8 rows, and row 4 is the first of the second node. The short
  // value comes first, so a buffer sized from it would cut the longer one.
  ASSERT_EQ(s.rows.size(), 8u);
  EXPECT_EQ(s.rows[0][1].text, "ab");
  EXPECT_EQ(s.rows[4][1].text, "a much longer group value");
}

TEST_F(RosetteConvertTest, SpokeLabelsTakeTheLabelHeightAndMissingAxesKeepTheirNumbers) {
  Radar r(output_);
  r.c.label_height_flag = 1;
  const uint8_t label[3] = {'J', ' ', 'L'};
  r.spoke_axes[0].first_block_mark = 1;
  r.spoke_axes[0].first_block = label;
  r.spoke_axes[0].first_block_length = 3;
  const char names[4][16] = {"               ", "none", "", "               "};
  r.style.spoke_axis_names = names;
  const Seen& s = convert(&r);
  // Spoke 1 is named "none" and gets no axis, but the later ones are not renumbered: names follow
  // the position, not a running count.
  EXPECT_EQ(s.axes, std::vector<std::string>({"000", "002", "003"}));
  // The 3 bytes given are followed by "H " and the 8-byte label height: 3 + 2 + 8 = 13.
  ASSERT_EQ(r.spoke_axes[0].first_block_length, 13);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.spoke_axes[0].first_block), 13),
            "J LH 3       ");
  // With no text of its own, a spoke gets just the 10 added bytes, even spoke 1, which has no
  // axis.
  EXPECT_EQ(r.spoke_axes[1].first_block_length, 10);
  EXPECT_EQ(r.spoke_axes[1].second_block_length, 10);
}

TEST_F(RosetteConvertTest, AThousandConversionsLeaveNothingBehind) {
  host::store_set_root("");
  // A step of `n` conversions on a fresh output object.
  auto run = [this](int n) {
    host::object_destroy(output_);
    // A failed ASSERT here leaves only the lambda, not the test.
    ASSERT_EQ(host::object_new("rpx", "graph_output", &output_), ST_OK);
    host::context_step_begin(true);
    for (int i = 0; i < n; ++i) {
      Radar r(output_);
      r.classed("a", "a group value");
      r.c.legend_flag = 1;
      static const RadarLegendLabel kLabel{"Groups", 6};
      r.c.legend_label = &kLabel;
      r.c.label_height_flag = 1;
      convert(&r);
      // Drops the snapshot, so a run of 1000 does not pile them up.
      seen_.clear();
    }
    host::context_step_end();
    host::object_destroy(output_);
    // Replacing the output object lets go of what the old one held, so each count is taken with
    // one fresh output.
    ASSERT_EQ(host::object_new("rpx", "graph_output", &output_), ST_OK);
  };
  // A first run gets one-time allocations out of the way before the baseline is taken; after that,
  // a single object left per conversion would show up as 1000.
  run(1);
  const uint64_t objects = host::live_object_count();
  const uint64_t blocks = host::live_block_count();
  run(1000);
  EXPECT_EQ(host::live_object_count(), objects);
  EXPECT_EQ(host::live_block_count(), blocks);
  host::store_set_root(dir_);
}

}  // namespace
}  // namespace qor::testing
