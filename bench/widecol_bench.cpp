// An area bar chart over 1,000,000 and 2,000,000 rows with a character
// category, a numeric width and a height, read through the rows handle and
// converted through entry 10 into the host's data object, against a
// hand-written loop that refreshes the same character cell from the same
// row texts and copies the same values into the same column store, in one
// run. The process's peak resident memory is reported as a counter.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/converter_host.h"
#include "common/abi/graph_procs.h"
#include "common/abi/graphics.h"
#include "common/graph_options.h"
#include "common/host.h"
#include "common/support.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/output/graph_procs.h"

namespace qor {
namespace {

constexpr int32_t kText = 32;

// Row r: a category text of 4 to 20 characters, a width and a height.
struct Source {
  std::vector<char> texts;
  std::vector<double> widths, heights;
  explicit Source(int64_t n) : texts(static_cast<size_t>(n) * kText, ' '), widths(n), heights(n) {
    for (int64_t r = 0; r < n; ++r) {
      char t[kText + 1];
      const int len = std::snprintf(t, sizeof t, "Region %lld", static_cast<long long>(r % 997));
      std::memcpy(texts.data() + r * kText, t, static_cast<size_t>(len));
      widths[static_cast<size_t>(r)] = static_cast<double>(r % 50 + 1);
      heights[static_cast<size_t>(r)] = r * 0.5;
    }
  }
};

struct Rows {
  RowsHandle handle{};
  const Source* source;
  int64_t next = 0, n = 0;
  WidecolControl* c;
  char* text;
};

Status rows_read(RowsHandle* h, void*) {
  auto* r = reinterpret_cast<Rows*>(h);
  if (r->next >= r->n) {
    h->current_row = nullptr;
    return ST_NOT_FOUND;
  }
  const auto i = static_cast<size_t>(r->next++);
  std::memcpy(r->text, r->source->texts.data() + i * kText, kText);
  *r->c->width_value = r->source->widths[i];
  r->c->response_value = r->source->heights[i];
  h->current_row = h;
  return ST_OK;
}

void name(CountedName<32>* out, const char* text) {
  out->length = static_cast<int16_t>(std::strlen(text));
  std::memset(out->text, ' ', sizeof out->text);
  std::memcpy(out->text, text, std::strlen(text));
}

void peak_memory(benchmark::State& state) {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  state.counters["peak_mb"] = static_cast<double>(u.ru_maxrss) / 1024.0;
}

void BM_WidecolConversion(benchmark::State& state) {
  bench::ConverterHost& h = *new bench::ConverterHost("qor_widecol_bench");
  const int64_t n = state.range(0);
  const Source source(n);
  bench::convert_each(state, [&](void* output) {
    WidecolControl c{};
    std::memset(c.description, ' ', sizeof c.description);
    std::memset(c.default_name, ' ', sizeof c.default_name);
    std::memset(c.wall_colour, ' ', sizeof c.wall_colour);
    std::memset(c.outline_colour, ' ', sizeof c.outline_colour);
    std::memset(c.style_name, ' ', sizeof c.style_name);
    c.category_type = 2;
    c.response_named = 1;
    c.width_statistic = c.response_statistic = 1;
    name(&c.category_name, "Region");
    name(&c.width_name, "Width");
    name(&c.response_name, "Height");
    char text[kText];
    double width = 0;
    c.category_text = text;
    c.width_value = &width;
    Rows rows;
    rows.handle.read = &rows_read;
    rows.handle.cursor = &rows.handle;
    rows.source = &source;
    rows.n = n;
    rows.c = &c;
    rows.text = text;
    c.rows = &rows.handle;
    c.context = output;
    c.output_object = output;
    h.table->entries[10](&c, nullptr, nullptr, nullptr);
    if (c.category_cell.text != nullptr) pool_free_unsized(g_host->allocator, c.category_cell.text);
  });
  peak_memory(state);
}

// The same cell refreshed from the same row texts and the same values
// copied into the same store, row by row.
void BM_HandWrittenLoop(benchmark::State& state) {
  const int64_t n = state.range(0);
  const Source source(n);
  for (auto _ : state) {
    host::GraphData store;
    char cell[kText];
    for (int64_t r = 0; r < n; ++r) {
      const char* row = source.texts.data() + r * kText;
      int32_t l = kText;
      while (l > 0 && row[l - 1] == ' ') --l;
      std::memset(cell, ' ', sizeof cell);
      std::memcpy(cell, row, static_cast<size_t>(l));
      std::vector<host::GraphValue>& out = store.rows.emplace_back();
      out.reserve(3);
      out.push_back({true, 0, std::string(cell, static_cast<size_t>(l))});
      out.push_back({false, source.widths[static_cast<size_t>(r)], {}});
      out.push_back({false, source.heights[static_cast<size_t>(r)], {}});
    }
    benchmark::DoNotOptimize(store.rows.data());
  }
  peak_memory(state);
}

BENCHMARK(BM_HandWrittenLoop)
    ->Arg(1000000)
    ->Arg(2000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_WidecolConversion)
    ->Arg(1000000)
    ->Arg(2000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
}  // namespace qor

BENCHMARK_MAIN();
