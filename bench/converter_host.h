// The host of the graph conversion benchmarks: modules loaded, the graph
// module's converter table and a store under the temporary directory.
#pragma once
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

}  // namespace qor::bench
