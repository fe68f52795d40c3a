// A streaming table of 100,000 rows of 5 cells on a script document through
// the example report tagset (examples/report.lua): each row, cell and text
// is a call of the document, as a driver makes them. Prints the rate in
// cells per second and the host objects and blocks live after the first
// 1,000 rows and after the last (flat: body rows go once they ended); the
// exit status says whether they stayed flat and every row was written.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/example_document.h"
#include "common/abi/document.h"
#include "common/abi/output.h"
#include "common/abi/tagset_table.h"
#include "common/abi/vocabulary.h"
#include "common/invoke.h"
#include "host/host.h"

namespace qor {
namespace {

constexpr int kRows = 100000;
constexpr int kColumns = 5;
constexpr int kWatchedRow = 1000;

struct Run {
  std::string dir;
  bench::Measured streaming;
  uint64_t cells = 0;
  uint64_t blocks_before = 0, blocks_after = 0, objects_before = 0, objects_after = 0;
  bool ready = false;
};
Run g;

bool prepare() {
  if (g.ready) return true;
  g.ready = bench::example_document_setup(QOR_EXAMPLES_DIR, &g.dir);
  return g.ready;
}

Status call(void* d, int32_t number, std::vector<ArgRecord> records = {}) {
  return invoke_method(d, nullptr, number, static_cast<int32_t>(records.size()), records.data());
}

// The table on a new document of the report tagset; the cells written.
uint64_t run_table() {
  const std::string lua = std::string(QOR_EXAMPLES_DIR) + "/report.lua";
  void* d = nullptr;
  ArgRecord name = arg_text(ARG_TAGSET_NAME, lua.data(), static_cast<uint32_t>(lua.size()));
  if (host::object_new("script", "document", &d, 1, &name) < 0) return 0;
  uint64_t cells = 0;
  Status s = call(d, MID_TABLE_START, {arg_int(ARG_TABLE_KIND, 1)});
  for (int c = 0; c < kColumns && s >= 0; ++c) s = call(d, MID_TABLE_COLUMN);
  if (s >= 0) s = call(d, MID_COLSPECS_END);
  if (s >= 0) s = call(d, MID_BODY_START);
  char text[32];
  for (int r = 0; r < kRows && s >= 0; ++r) {
    if (r == kWatchedRow) {
      g.blocks_before = host::live_block_count();
      g.objects_before = host::live_object_count();
    }
    s = call(d, MID_ROW_START);
    for (int c = 0; c < kColumns && s >= 0; ++c) {
      s = call(d, MID_CELL_START);
      const int n = std::snprintf(text, sizeof text, "r%dc%d", r, c);
      if (s >= 0) s = call(d, MID_WRITE_TEXT, {arg_text(0, text, static_cast<uint32_t>(n))});
      if (s >= 0) s = call(d, MID_CELL_END);
      if (s >= 0) ++cells;
    }
    if (s >= 0) s = call(d, MID_ROW_END);
  }
  g.blocks_after = host::live_block_count();
  g.objects_after = host::live_object_count();
  if (s >= 0) s = call(d, MID_SECTION_END);
  if (s >= 0) s = call(d, MID_TABLE_END);
  host::object_destroy(d);
  return s >= 0 ? cells : 0;
}

void BM_StreamingScriptTable(benchmark::State& state) {
  bench::measure(
      state, prepare, [] { g.cells = run_table(); }, &g.streaming);
}
BENCHMARK(BM_StreamingScriptTable)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace qor

int main(int argc, char** argv) {
  qor::bench::run_benchmarks(&argc, argv);
  using qor::g;
  if (!g.ready || g.streaming.best_ms == 0) return 0;
  std::printf("a streaming table of %d rows of %d cells on a script document\n", qor::kRows,
              qor::kColumns);
  std::printf("%.1f ms (%.0f cells per second)\n", g.streaming.best_ms,
              static_cast<double>(g.cells) / g.streaming.best_ms * 1e3);
  std::printf("from row %d to the last: host blocks %llu -> %llu, objects %llu -> %llu\n",
              qor::kWatchedRow, static_cast<unsigned long long>(g.blocks_before),
              static_cast<unsigned long long>(g.blocks_after),
              static_cast<unsigned long long>(g.objects_before),
              static_cast<unsigned long long>(g.objects_after));
  const std::string body = qor::bench::read_file(g.dir + "/out/body.html");
  const bool all_rows = body.find("r99999c4") != std::string::npos;
  std::filesystem::remove_all(g.dir);
  const bool flat = g.objects_after == g.objects_before && g.blocks_after == g.blocks_before;
  return all_rows && flat && g.cells == static_cast<uint64_t>(qor::kRows) * qor::kColumns ? 0 : 1;
}
