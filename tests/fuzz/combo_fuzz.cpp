// Fuzz target for entries 11 (bar-line charts) and 10 (area bar charts) of
// the converter table. The bytes choose the counts of midpoints, subgroups
// and plots, the statistics, midpoint kinds, pattern and interpolation
// letters, flags, symbol fields and row texts (NUL bytes and all); the
// arrays the records point to are as long as their counts say. Whatever the
// bytes, both calls return, write only inside their records and leave no
// object behind but what the output object keeps.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/abi/graph_procs.h"
#include "common/abi/graph_template.h"
#include "common/abi/module_frame.h"
#include "common/host.h"
#include "common/support.h"
#include "host/host.h"
#include "host/store/store.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Both run functions use the result without a null test, so LLVMFuzzerTestOneInput has to check it
// first.
const qor::GraphConverterTable* table() {
  return qor::fuzz::converter_table();
}

// The input read byte by byte; zeros once it is used up.
struct Bytes {
  // Borrowed from the fuzzer's input: p moves on only while n is above zero, so a record that asks
  // for more than is left never reads past the end.
  const uint8_t* p;
  size_t n;
  uint8_t u8() {
    if (n == 0) return 0;
    --n;
    return *p++;
  }
  // Gives 0 to below - 1 from one byte; below must be positive. A byte of 200 with small(9) gives
  // 2, and callers that write small(9) - 1 get -1 to 7.
  int32_t small(int32_t below) { return u8() % below; }
  template <class T>
  T raw() {
    // Any bit pattern can come out, so a double may be NaN, infinite or negative. T has to be
    // trivially copyable, since its bytes are set by memcpy.
    T v{};
    uint8_t b[sizeof(T)];
    for (auto& x : b) x = u8();
    std::memcpy(&v, b, sizeof v);
    return v;
  }
  // All size bytes are written even when the input runs out, the rest as zeros, so no field is
  // left uninitialised.
  void fill(void* out, size_t size) {
    auto* o = static_cast<uint8_t*>(out);
    for (size_t i = 0; i < size; ++i) o[i] = u8();
  }
};

// Twelve letters and the terminator: draws use sizeof kLetters - 1, which is 12, so the NUL is
// never picked.
constexpr char kLetters[] = "BGMSXHJCKLN ";
// Each text is eight characters because run_combo copies eight bytes without looking for an end.
// The draw there is small(6), so a new entry needs that number raised too.
constexpr const char* kTexts[] = {"BOX10T  ", "STD2MJ  ",         "HILOBJC ",
                                  "JOIN    ", "\0\0\0\0\0\0\0\0", "X       "};

// Owns the texts that descriptors point to, so it must outlive the converter call. When owned
// grows, the inner vectors are moved and keep their buffers, so pointers handed out earlier stay
// valid.
struct Texts {
  std::vector<std::vector<char>> owned;
  // The buffer is width + 1 blanks, of which the first 0 to width are overwritten. The last
  // character therefore stays a blank and no terminator is added. A first byte divisible by 3 puts
  // a NUL inside the text; otherwise a second byte picks a letter, so 1 then 27 gives 'b'.
  char* make(Bytes& b, int32_t width) {
    std::vector<char>& t = owned.emplace_back(static_cast<size_t>(width) + 1, ' ');
    const int32_t n = b.small(width + 1);
    for (int32_t i = 0; i < n; ++i)
      t[static_cast<size_t>(i)] = static_cast<char>(b.u8() % 3 == 0 ? 0 : 'a' + b.u8() % 26);
    return t.data();
  }
};

// Builds the whole record graph for entry 11 in locals, which all live until the call at the end
// returns. The order of the draws is the input format: adding or moving one changes what a saved
// input means.
void run_combo(Bytes& b, void* output) {
  using namespace qor;
  Texts texts;
  // n midpoints run 0 to 5, m subgroups 1 to 4 and plots 0 to 3, so cells is at most 20 and is 0
  // when there are no midpoints.
  const int32_t n = b.small(6), m = b.small(4) + 1, plots = b.small(4);
  const auto cells = static_cast<size_t>(n * m);
  ComboDescription d{};
  std::memset(d.description, b.small(2) == 0 ? ' ' : 'D', sizeof d.description);
  std::memset(d.outline_colour, b.small(2) == 0 ? '-' : ' ', sizeof d.outline_colour);
  std::memset(d.error_bar_colour, ' ', sizeof d.error_bar_colour);
  std::memset(d.default_name, ' ', sizeof d.default_name);
  d.bar_statistic = b.small(9) - 1;
  d.inside_label_statistic = b.small(9) - 1;
  d.outside_label_statistic = b.small(9) - 1;
  d.inside_label_override = b.small(9) - 1;
  d.error_bar_shape = b.small(3);
  // One draw in four gives 99; the others take a second byte for 0, 1 or 2.
  d.midpoint_kind = static_cast<int16_t>(b.small(4) == 3 ? 99 : b.small(3));
  d.value_list_switch = static_cast<int16_t>(b.small(2));
  d.description_switch = static_cast<int16_t>(b.small(2));
  d.outline_width = static_cast<int16_t>(b.small(4));
  b.fill(d.flags, sizeof d.flags);
  d.pattern_letter = kLetters[b.small(sizeof kLetters - 1)];
  d.subgroup_index = m > 1 ? 1 : -1;
  d.url_index = b.small(2) == 0 ? 0 : -1;
  d.subgroup_level_switch = static_cast<int16_t>(b.small(3) - 1);
  d.bar_width = b.raw<double>();
  d.group_space = b.raw<double>();
  // Variables: 0 the subgroup, 1 the bar variable, then the plots.
  const auto count = static_cast<size_t>(2 + plots);
  // These vectors get their full outer size here and are not grown later, so the addresses stored
  // in the records stay good.
  std::vector<ComboVariable> vars(count);
  std::vector<std::vector<double>> numbers(count);
  std::vector<std::vector<CharValueDescriptor>> descriptors(count);
  std::vector<std::vector<int32_t>> counts(count);
  std::vector<std::vector<double>> sums(count);
  // With at most three plots the last index used is 4, "P3". Raising the plot limit above 5 would
  // run past this array.
  static const char* names[] = {"S", "Mid", "P1", "P2", "P3", "P4", "P5"};
  for (size_t k = 0; k < count; ++k) {
    ComboVariable& v = vars[k];
    v.name = names[k];
    v.name_length = static_cast<int32_t>(std::strlen(names[k]));
    v.type = static_cast<int16_t>(b.small(2) + 1);
    v.character_width = 8;
    v.statistic = b.small(9) - 1;
    v.sort_flags = b.u8();
    v.value_source = b.u8();
    v.label_flags_1 = b.u8();
    v.label_flags_2 = b.u8();
    v.url_index = b.small(2) == 0 ? 0 : -1;
    v.analysis_index = b.small(2) == 0 ? 0 : -1;
    v.subgroup_index = -1;
    const size_t values = k == 0 ? static_cast<size_t>(m) : static_cast<size_t>(n);
    v.value_count = static_cast<int32_t>(values);
    // The spare element gives data() a real buffer even when there are no midpoints.
    numbers[k].resize(values + 1);
    descriptors[k].resize(cells + 1);
    for (size_t i = 0; i < values; ++i) numbers[k][i] = b.raw<double>();
    for (size_t i = 0; i <= cells; ++i) {
      descriptors[k][i].width = 8;
      descriptors[k][i].text = texts.make(b, 8);
      // The length, 0 to 8, is drawn apart from the text, so it may cut the text short or take in
      // trailing blanks and NULs.
      descriptors[k][i].length = b.small(9);
    }
    // Type 1 reads the values as doubles, type 2 as descriptors. The cast gives both arms the
    // common type void*.
    v.values = v.type == 1 ? static_cast<void*>(numbers[k].data()) : descriptors[k].data();
    counts[k].resize(cells + 1);
    sums[k].resize(cells + 1);
    for (size_t i = 0; i < cells; ++i) {
      counts[k][i] = b.small(4) - 1;
      sums[k][i] = b.raw<double>();
    }
    v.counts = counts[k].data();
    v.sums = sums[k].data();
    // The standard errors, when given, are the sums array itself, so they too may be negative or
    // NaN.
    v.standard_errors = b.small(2) == 0 ? sums[k].data() : nullptr;
    v.links = descriptors[k].data();
    v.total_count = b.small(5);
  }
  vars[1].subgroup_index = 0;
  AnalysisVariable analysis{};
  analysis.name = "A";
  analysis.name_length = 1;
  std::vector<SymbolDefinition> symbols(static_cast<size_t>(plots) + 1);
  for (SymbolDefinition& s : symbols) {
    // The letter and the longer text are drawn separately and may disagree, such as 'B' beside
    // "JOIN".
    s.interpolation = static_cast<uint8_t>(kLetters[b.small(sizeof kLetters - 1)]);
    std::memcpy(s.interpolation_text, kTexts[b.small(6)], 8);
    s.marker = static_cast<int16_t>(b.small(3) - 1);
    s.line_type = static_cast<int16_t>(b.small(50));
    s.given = b.u8();
    s.given_more = b.u8();
    std::memset(s.colour, b.small(2) == 0 ? ' ' : 'r', sizeof s.colour);
    std::memset(s.line_colour, ' ', sizeof s.line_colour);
    std::memset(s.marker_colour, ' ', sizeof s.marker_colour);
    std::memset(s.value_symbol, b.small(2) == 0 ? ' ' : 'V', sizeof s.value_symbol);
    s.height = b.raw<float>();
    s.bar_width = b.raw<float>();
  }
  // One node more than there are plots, so data() is never null. Three plots chain 0 to 1 to 2 and
  // stop; node 3 stays unlinked. With no plots, node 0 still stands with a symbol count of 0.
  std::vector<ComboPlotNode> nodes(static_cast<size_t>(plots) + 1);
  for (size_t k = 0; k < nodes.size(); ++k) {
    nodes[k].next = k + 1 < static_cast<size_t>(plots) ? &nodes[k + 1] : nullptr;
    nodes[k].flags = b.u8();
    nodes[k].symbol_count = plots;
    nodes[k].symbols = symbols.data();
  }
  // One time in four the plot list is missing although the plot variables are still in vars.
  d.plots = b.small(4) == 0 ? nullptr : nodes.data();
  std::vector<PatternDefinition> patterns(3);
  for (PatternDefinition& p : patterns) {
    std::memset(p.value, ' ', sizeof p.value);
    std::memset(p.colour, ' ', sizeof p.colour);
    p.kind = b.small(4);
  }
  // Both orders share these three values, and their first field is at most 3. The first value is
  // raw, so the list may be unsorted or hold NaN.
  double order_values[3] = {b.raw<double>(), 1, 2};
  ComboAxisOrder orders[2] = {{b.small(4), static_cast<int16_t>(b.small(2) - 1), 0, order_values},
                              {b.small(4), static_cast<int16_t>(b.small(2) - 1), 0, order_values}};
  ComboControl c{};
  // The count never exceeds the three patterns built above, while the index, 0 to 4, may lie
  // beyond the count.
  c.pattern_count = b.small(4);
  c.pattern_index = b.small(5);
  c.bar_index = 1;
  // One past the last variable: with three plots vars holds 0 to 4 and this is 5.
  c.end_index = 2 + plots;
  c.description = &d;
  c.variables = vars.data();
  c.analysis = &analysis;
  c.patterns = patterns.data();
  c.creator = output;
  c.output_object = output;
  c.response_order = &orders[0];
  c.second_response_order = &orders[1];
  c.bar_legend_mode = b.small(2) - 1;
  c.plot_legend_mode = b.small(2) - 1;
  table()->entries[11](&c, nullptr, nullptr, nullptr);
}

// The rows of an area bar chart: each row's texts from the input.
struct Rows {
  // Has to stay the first member: rows_read casts the handle's address back to Rows.
  qor::RowsHandle handle{};
  Bytes* bytes;
  int32_t left;
  char* category;
  char* subgroup;
  double* width;
};

// Hands out one row per call by overwriting the buffers the control record points to, so a row's
// texts last only until the next call. With left at 2, two calls succeed and each later one
// reports not found with a null current row.
qor::Status rows_read(qor::RowsHandle* h, void*) {
  auto* r = reinterpret_cast<Rows*>(h);
  if (r->left-- <= 0) {
    h->current_row = nullptr;
    return qor::ST_NOT_FOUND;
  }
  r->bytes->fill(r->category, 32);
  // Half the time one blank is planted at a position from 0 to 31, within the 32 bytes.
  if (r->bytes->small(2) == 0) std::memset(r->category + r->bytes->small(32), ' ', 1);
  r->bytes->fill(r->subgroup, 32);
  *r->width = r->bytes->raw<double>();
  // The handle only serves as a non-null mark; the row's data is in the buffers.
  h->current_row = h;
  return qor::ST_OK;
}

void run_widecol(Bytes& b, void* output) {
  using namespace qor;
  WidecolControl c{};
  std::memset(c.description, ' ', sizeof c.description);
  std::memset(c.default_name, ' ', sizeof c.default_name);
  std::memset(c.wall_colour, ' ', sizeof c.wall_colour);
  std::memset(c.outline_colour, b.small(2) == 0 ? '-' : ' ', sizeof c.outline_colour);
  std::memset(c.style_name, ' ', sizeof c.style_name);
  c.category_type = b.small(3);
  c.subgroup_type = b.small(3);
  c.subgroup_present = b.small(2);
  c.url_present = b.small(2);
  c.width_statistic = b.small(8);
  c.response_statistic = b.small(3);
  c.orientation = b.small(3);
  c.no_legend = b.small(2);
  c.response_named = b.small(2);
  // Lengths run from -4 to 35 whatever the text holds, so negative ones and ones above 32 reach
  // the converter.
  for (CountedName<32>* name :
       {&c.category_name, &c.subgroup_name, &c.width_name, &c.response_name}) {
    name->length = static_cast<int16_t>(b.small(40) - 4);
    std::memset(name->text, 'n', sizeof name->text);
  }
  char category[32], subgroup[32], url[1024];
  std::memset(url, ' ', sizeof url);
  double width = 0, sub_value = 0;
  c.category_text = category;
  c.subgroup_text = subgroup;
  c.width_value = &width;
  c.subgroup_value = &sub_value;
  c.url_value = url;
  Rows rows;
  rows.handle.read = &rows_read;
  // The cursor is the handle itself, so the cast in rows_read holds whichever of the two is
  // passed.
  rows.handle.cursor = &rows.handle;
  rows.bytes = &b;
  rows.left = b.small(6);
  rows.category = category;
  rows.subgroup = subgroup;
  rows.width = &width;
  c.rows = &rows.handle;
  c.context = output;
  c.output_object = output;
  table()->entries[10](&c, nullptr, nullptr, nullptr);
  // Texts left in these two cells are the caller's to free, through the host's allocator. The
  // record began zeroed, so a cell that was not filled is null and is skipped.
  for (CharValueDescriptor* d : {&c.category_cell, &c.subgroup_cell}) {
    if (d->text != nullptr) qor::pool_free_unsized(qor::g_host->allocator, d->text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qor::fuzz::start(true);
  return 0;
}

// The output object is made before the step begins and destroyed after it ends, so it outlives
// everything the converter does with it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qor::fuzz::start(true);
  if (table() == nullptr) std::abort();
  qor::host::store_set_root(qor::fuzz::fresh_store());
  Bytes b{data, size};
  void* output = nullptr;
  qor::host::object_new("rpx", "graph_output", &output);
  qor::host::context_step_begin(true);
  // The first byte picks the chart: even for bar-line, odd for area bars. An empty input reads as
  // zeros and so runs the bar-line chart with no midpoints.
  if (b.small(2) == 0) {
    run_combo(b, output);
  } else {
    run_widecol(b, output);
  }
  qor::host::context_step_end();
  qor::host::object_destroy(output);
  return 0;
}
