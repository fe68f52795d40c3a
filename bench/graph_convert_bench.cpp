// A tile conversion of rows held in memory (two identification columns, one
// of them character; a colour; a size) through the converter table, the
// frame's row transfer and the host's data object, against a hand-written
// loop that reads the same rows into the same cells and copies them into the
// same column store. 1,000,000 and 2,000,000 rows, in one run.
#include <benchmark/benchmark.h>

#include <cfloat>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/converter_host.h"
#include "common/abi/graph_procs.h"
#include "common/abi/module_frame.h"
#include "common/support.h"
#include "host/host.h"
#include "host/output/graph_procs.h"
#include "host/store/store.h"

namespace qor {
namespace {

// The rows: a number, a region text, a colour value and a size per row.
struct Source {
  std::vector<double> ids, colours, sizes;
  std::vector<std::string> regions;
  explicit Source(size_t n) {
    const char* names[] = {"East", "West", "North", "South", "Centre"};
    for (size_t i = 0; i < n; ++i) {
      ids.push_back(static_cast<double>(i % 97));
      regions.emplace_back(names[i % 5]);
      colours.push_back(static_cast<double>(i % 11));
      sizes.push_back(static_cast<double>(i % 1000) / 10.0);
    }
  }
};

// The cells that each row is read into: the control block's.
struct Cells {
  RowsHandle handle{};
  const Source* source = nullptr;
  size_t next = 0;
  double* id = nullptr;
  double* colour = nullptr;
  double* size = nullptr;
  CharValueDescriptor* region = nullptr;
};

Status read_row(RowsHandle* h, void*) {
  auto* c = reinterpret_cast<Cells*>(h);
  if (c->next >= c->source->ids.size()) {
    h->current_row = nullptr;
    return ST_NOT_FOUND;
  }
  const size_t i = c->next++;
  *c->id = c->source->ids[i];
  const std::string& r = c->source->regions[i];
  std::memset(c->region->text, ' ', static_cast<size_t>(c->region->width));
  std::memcpy(c->region->text, r.data(), r.size());
  c->region->length = static_cast<int64_t>(r.size());
  *c->colour = c->source->colours[i];
  *c->size = c->source->sizes[i];
  h->current_row = h;
  return ST_OK;
}

using Host = bench::ConverterHost;
Host& host_once() {
  static Host h("qor_graph_convert_bench");
  return h;
}

void BM_TileConversion(benchmark::State& state) {
  Host& h = host_once();
  const Source source(static_cast<size_t>(state.range(0)));
  bench::convert_each(state, [&](void* output) {
    MosaicControl m{};
    std::memset(m.description, ' ', sizeof m.description);
    std::memset(m.default_name, ' ', sizeof m.default_name);
    std::memset(m.text_for_4925, ' ', 16);
    std::memset(m.text_for_1469, ' ', 16);
    const int32_t types[2] = {1, 2};
    double numbers[2] = {0, 0};
    char field[8] = {};
    CharValueDescriptor descriptors[2] = {{}, {}};
    descriptors[1].width = 8;
    descriptors[1].text = field;
    const CountedName<32> names[2] = {{2, "ID"}, {6, "REGION"}};
    m.identification_count = 2;
    m.identification_types = types;
    m.numeric_cells = numbers;
    m.character_cells = descriptors;
    m.identification_names = names;
    m.colour_name = {6, "COLOUR"};
    m.colour_type = 1;
    m.size_name = {4, "SIZE"};
    m.lower_limit = DBL_MIN;
    m.upper_limit = DBL_MAX;
    void* legends = nullptr;
    m.legend_list = &legends;
    m.creator = output;
    m.output_object = output;
    Cells cells;
    cells.source = &source;
    cells.handle.read = &read_row;
    cells.handle.cursor = &cells.handle;
    cells.id = &numbers[0];
    cells.region = &descriptors[1];
    cells.colour = &m.colour_cell;
    cells.size = &m.size_cell;
    m.procedure = &cells.handle;
    h.table->entries[13](&m, nullptr, nullptr, nullptr);
  });
}

// The same rows read into the same cells and copied into the same column
// store by a plain loop.
void BM_HandWrittenLoop(benchmark::State& state) {
  host_once();
  const Source source(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    host::GraphData store;
    double id = 0, colour = 0, size = 0;
    char field[8] = {};
    CharValueDescriptor region{};
    region.width = 8;
    region.text = field;
    Cells cells;
    cells.source = &source;
    cells.id = &id;
    cells.colour = &colour;
    cells.size = &size;
    cells.region = &region;
    while (read_row(&cells.handle, nullptr) == ST_OK) {
      const auto width = static_cast<int32_t>(region.width);
      aligned_length(region.text, width, 'l');
      region.length = trimmed_length(region.text, width);
      std::vector<host::GraphValue>& row = store.rows.emplace_back();
      row.reserve(4);
      row.push_back({false, id, {}});
      row.push_back({true, 0, std::string(region.text, static_cast<size_t>(region.length))});
      row.push_back({false, colour, {}});
      row.push_back({false, size, {}});
    }
    benchmark::DoNotOptimize(store.rows.data());
  }
}

BENCHMARK(BM_TileConversion)->Arg(1000000)->Arg(2000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandWrittenLoop)->Arg(1000000)->Arg(2000000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qor

BENCHMARK_MAIN();
