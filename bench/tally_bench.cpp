// A bar chart of 1,000 midpoints x 100 groups x 10 subgroups (1,000,000
// cells, every count positive) with a percent text column and links,
// converted through the converter table into the host's data object,
// against a hand-written loop that computes and formats the same percent
// texts and fills the same rows, in one run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/converter_host.h"
#include "common/abi/graph_procs.h"
#include "common/abi/graph_template.h"
#include "common/abi/graphics.h"
#include "common/abi/module_frame.h"
#include "common/graph_options.h"
#include "common/host.h"
#include "common/support.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/output/graph_procs.h"
#include "host/store/store.h"

namespace qor {
namespace {

constexpr int32_t kMidpoints = 1000, kGroups = 100, kSubgroups = 10;
constexpr int32_t kCells = kMidpoints * kGroups * kSubgroups;

// The procedure's records: three numeric class variables and the cells.
struct Procedure {
  std::vector<double> mids, groups, subs;
  std::vector<int32_t> counts;
  std::vector<double> sums;
  std::vector<std::string> link_texts;
  std::vector<CharValueDescriptor> links;
  int32_t total = 0;
  Procedure() {
    for (int32_t i = 0; i < kMidpoints; ++i) mids.push_back(i);
    for (int32_t i = 0; i < kGroups; ++i) groups.push_back(i);
    for (int32_t i = 0; i < kSubgroups; ++i) subs.push_back(i);
    counts.resize(kCells);
    sums.resize(kCells);
    link_texts.resize(kCells);
    links.resize(kCells);
    for (int32_t q = 0; q < kCells; ++q) {
      counts[q] = 1 + q % 7;
      sums[q] = counts[q] * 2.5;
      total += counts[q];
      link_texts[q] = "https://example.com/cell/" + std::to_string(q);
    }
    for (int32_t q = 0; q < kCells; ++q) {
      links[q].width = static_cast<int64_t>(link_texts[q].size());
      links[q].length = links[q].width;
      links[q].text = link_texts[q].data();
    }
  }
};

void variable(ChartVariable* v, const char* name, std::vector<double>* values) {
  v->name = name;
  v->name_length = static_cast<int32_t>(std::strlen(name));
  v->type = 1;
  v->group_index = v->subgroup_index = -1;
  v->values = values->data();
  v->value_count = static_cast<int32_t>(values->size());
}

// The converter host with the statistic-columns flag of the options block set.
struct Host : bench::ConverterHost {
  Host() : ConverterHost("qor_tally_bench") {
    static void* cell[1] = {nullptr};
    host_graphics_init(cell, 15);
    if (graph_library_entry_find(nullptr) == nullptr)
      host::graph_library_install(kGraphLibrarySlot, "", {});
    GraphLibraryEntry* entry = graph_library_entry_find(nullptr);
    if (GraphOptionsBlock* b = entry != nullptr ? graph_options_block_get(entry, nullptr) : nullptr)
      b->statistic_columns = 1;
  }
};
Host& host_once() {
  static Host h;
  return h;
}

void BM_TallyConversion(benchmark::State& state) {
  Host& h = host_once();
  Procedure p;
  bench::convert_each(state, [&](void* output) {
    ChartVariable vars[3] = {};
    variable(&vars[0], "MID", &p.mids);
    variable(&vars[1], "GROUP", &p.groups);
    variable(&vars[2], "SUB", &p.subs);
    vars[0].group_index = 1;
    vars[0].subgroup_index = 2;
    vars[0].counts = p.counts.data();
    vars[0].sums = p.sums.data();
    vars[0].links = p.links.data();
    vars[0].total_count = p.total;
    TallyDescription d{};
    tally_description_blank(&d);
    d.statement_name[0] = 'V';
    d.chart_statistic = 3;
    d.group_index = 1;
    d.subgroup_index = 2;
    d.url_index = 0;
    d.pattern_letter = 'S';
    TallyControl c{};
    c.description = &d;
    c.variables = vars;
    c.creator = output;
    c.output_object = output;
    h.table->entries[1](&c, nullptr, nullptr, nullptr);
  });
}

// The same percentages formatted as the shortest texts that read back and
// the same rows filled into the same column store by a plain loop.
void BM_HandWrittenLoop(benchmark::State& state) {
  host_once();
  Procedure p;
  for (auto _ : state) {
    std::vector<std::string> texts(kCells);
    for (int32_t q = 0; q < kCells; ++q) {
      const double v = p.counts[q] / static_cast<double>(p.total) * 100;
      char buffer[64];
      bool done = false;
      for (int decimals = 0; decimals <= 20 && !done; ++decimals) {
        std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
        done = std::strtod(buffer, nullptr) == v;
      }
      texts[q] = buffer;
    }
    host::GraphData store;
    store.rows.reserve(kCells);
    int32_t q = 0;
    for (int32_t j = 0; j < kGroups; ++j) {
      for (int32_t i = 0; i < kMidpoints; ++i) {
        for (int32_t k = 0; k < kSubgroups; ++k, ++q) {
          std::vector<host::GraphValue>& row = store.rows.emplace_back();
          row.reserve(6);
          row.push_back({false, p.mids[i], {}});
          row.push_back({false, p.groups[j], {}});
          row.push_back({false, p.subs[k], {}});
          row.push_back({false, static_cast<double>(p.counts[q]), {}});
          row.push_back({true, 0, p.link_texts[q]});
          row.push_back({true, 0, texts[q]});
        }
      }
    }
    benchmark::DoNotOptimize(store.rows.data());
  }
}

BENCHMARK(BM_TallyConversion)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HandWrittenLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace qor

BENCHMARK_MAIN();
