// The host of the graph conversion benchmarks: modules loaded, the graph
// module's converter table and a store under the temporary directory.
#pragma once
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "common/abi/module_frame.h"
#include "host/host.h"
#include "host/output/graph_procs.h"
#include "host/store/store.h"

namespace qor::bench {

struct ConverterHost {
  const GraphConverterTable* table = nullptr;
  explicit ConverterHost(const char* store_name) {
    host::host_start();
    host::modules_load_default();
    const void* t = nullptr;
    void* data = nullptr;
    host::function_vector(kConverterVectorId, &t, &data);
    table = static_cast<const GraphConverterTable*>(t);
    const auto dir = std::filesystem::temp_directory_path() / store_name;
    std::filesystem::create_directories(dir);
    host::store_set_root(dir);
  }
};

// The rows of the last graph handed to the output object.
inline size_t g_rows_seen = 0;
inline void count_rows(void*, void*, void* data, const std::string&, Status) {
  if (const host::GraphData* d = host::graph_data_of(data)) g_rows_seen = d->rows.size();
}

// Each iteration converts into a fresh output object within a host step;
// the rows of the last graph become the "rows" counter.
template <class Convert>
void convert_each(benchmark::State& state, Convert convert) {
  host::graph_proc_sink_set(&count_rows, nullptr);
  for (auto _ : state) {
    void* output = nullptr;
    host::object_new("rpx", "graph_output", &output);
    host::context_step_begin(true);
    convert(output);
    host::context_step_end();
    host::object_destroy(output);
  }
  host::graph_proc_sink_set(nullptr, nullptr);
  state.counters["rows"] = static_cast<double>(g_rows_seen);
}

}  // namespace qor::bench
