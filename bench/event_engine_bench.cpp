// The event engine (method 2535) on a document of the example tagset: doc
// and table start, 100,000 rows (start and finish) of 10 data cells, each
// cell one call with VALUE and TYPE texts (every tenth value holding < and
// &), table and doc finish: 1,200,004 events. In the same run a hand-written
// C++ loop writes the same HTML; the two files must be equal byte for byte.
// Prints events per second, both processor times, their ratio and the
// allocations per event (host blocks and operator new).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/example_document.h"
#include "common/abi/document.h"
#include "common/abi/output.h"
#include "common/abi/vocabulary.h"
#include "common/invoke.h"
#include "host/host.h"
#include "host/internal.h"
#include "tests/modules/document_fire.h"

namespace qor {
namespace {

constexpr int kRows = 100000;
constexpr int kColumns = 10;
constexpr uint64_t kEvents = 2 + 2ull * kRows + 1ull * kRows * kColumns + 2;

struct Run {
  std::string dir;
  std::vector<std::string> values;  // row by row
  bench::Measured engine, loop;
  uint64_t events = 0;
  bool ready = false;
};
Run g;

bool numeric(int column) {
  return column != 0;
}

bool prepare() {
  if (g.ready) return true;
  if (!bench::example_document_setup(QOR_EXAMPLES_DIR, &g.dir)) return false;
  g.values.reserve(static_cast<size_t>(kRows) * kColumns);
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      std::string v =
          c == 0 ? "Row " + std::to_string(r) : std::to_string((r * 31 + c * 17) % 99991);
      if ((r + c) % 10 == 0) v += " <b> & co";
      g.values.push_back(std::move(v));
    }
  }
  g.ready = true;
  return true;
}

// Every event through 2535, its records made once and refilled.
uint64_t run_engine() {
  void* d = nullptr;
  ArgRecord name = arg_text(ARG_TAGSET_NAME, "tagsets.html_table");
  if (host::object_new("tagset", "document", &d, 1, &name) < 0) return 0;
  uint64_t events = 0;
  ArgRecord part[2] = {arg_int(0, 0), arg_int(ARG_FINISH, 1)};
  auto fire = [&](int32_t number, bool finish) {
    part[0].value.i32 = number;
    if (invoke_method(d, nullptr, MID_EVENT, finish ? 2 : 1, part) >= 0) ++events;
  };
  ArgRecord cell[4] = {arg_int(0, testing::kEventData), arg_int(ARG_ONE_CALL, 1),
                       arg_text(ARG_VALUE, ""), arg_text(ARG_TYPE, "")};
  fire(testing::kEventDoc, false);
  fire(testing::kEventTable, false);
  const std::string* value = g.values.data();
  for (int r = 0; r < kRows; ++r) {
    fire(testing::kEventRow, false);
    for (int c = 0; c < kColumns; ++c, ++value) {
      // The texts change, the records stay.
      cell[2].length = value->size();
      cell[2].address = const_cast<char*>(value->data());
      const char* type = numeric(c) ? "num" : "char";
      cell[3].length = std::strlen(type);
      cell[3].address = const_cast<char*>(type);
      if (invoke_method(d, nullptr, MID_EVENT, 4, cell) >= 0) ++events;
    }
    fire(testing::kEventRow, true);
  }
  fire(testing::kEventTable, true);
  fire(testing::kEventDoc, true);
  host::object_destroy(d);
  return events;
}

// The same HTML written by hand.
void run_loop(const std::string& path) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return;
  std::setvbuf(out, nullptr, _IOFBF, 1 << 16);
  std::fputs(bench::kExampleHead, out);
  std::fputs("  <table>\n", out);
  const std::string* value = g.values.data();
  for (int r = 0; r < kRows; ++r) {
    std::fputs("    <tr>\n", out);
    for (int c = 0; c < kColumns; ++c, ++value) {
      std::fputs(numeric(c) ? "      <td style=\"text-align: right\">" : "      <td>", out);
      bench::put_mapped(out, *value);
      std::fputs("</td>\n", out);
    }
    std::fputs("    </tr>\n", out);
  }
  std::fputs("  </table>\n", out);
  std::fputs(bench::kExampleTail, out);
  std::fclose(out);
}

void BM_EngineEvents(benchmark::State& state) {
  if (!bench::measure(
          state, prepare, [] { g.events = run_engine(); }, &g.engine))
    return;
  state.counters["events"] = static_cast<double>(g.events);
}
BENCHMARK(BM_EngineEvents)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HandWrittenLoop(benchmark::State& state) {
  bench::measure(
      state, prepare, [] { run_loop(g.dir + "/loop.html"); }, &g.loop);
}
BENCHMARK(BM_HandWrittenLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace qor

int main(int argc, char** argv) {
  qor::bench::run_benchmarks(&argc, argv);
  using qor::g;
  if (!g.ready || g.engine.best_ms == 0 || g.loop.best_ms == 0) return 0;
  const bool equal = qor::bench::outputs_equal(g.dir);
  std::printf("%llu events of %llu through method 2535\n",
              static_cast<unsigned long long>(g.events),
              static_cast<unsigned long long>(qor::kEvents));
  std::printf(
      "best processor time of three runs: engine %.1f ms (%.0f events per second), "
      "hand-written loop %.1f ms, ratio %.2f\n",
      g.engine.best_ms, static_cast<double>(g.events) / g.engine.best_ms * 1e3, g.loop.best_ms,
      g.engine.best_ms / g.loop.best_ms);
  std::printf("%.5f allocations per event (%llu host blocks, %llu operator new)\n",
              g.engine.per(g.events), static_cast<unsigned long long>(g.engine.host_blocks),
              static_cast<unsigned long long>(g.engine.news));
  std::filesystem::remove_all(g.dir);
  return equal && g.events == qor::kEvents ? 0 : 1;
}
