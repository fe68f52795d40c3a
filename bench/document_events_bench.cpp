// The example tagset's events for a table of 100,000 rows of 10 cells, run
// on a real tagset document through hooks 5100 (resolve) and 5036 (the
// statements into the document's body file), against a hand-written C++ loop
// that writes the same HTML. Both outputs must be equal byte for byte; the
// run prints the best processor time of each, their ratio and the
// allocations per event.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/example_document.h"
#include "common/abi/document.h"
#include "common/abi/event_record.h"
#include "common/abi/parse.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/store/store.h"
#include "tests/modules/document_fire.h"

namespace qor {
namespace {

// With these sizes a run fires 1,200,016 events: 14 up to the end of the header row (doc, table
// and row start, ten headers, row finish), 12 for each of the 100,000 rows, and 2 to close table
// and doc.
constexpr int kRows = 100000;
constexpr int kColumns = 10;

// Row r, column c of the values sits at index r * 10 + c, so both writers can walk them with a
// single pointer; headers and numeric hold one entry per column.
struct Table {
  std::vector<std::string> headers;
  std::vector<std::string> values;  // row by row
  std::vector<bool> numeric;        // by column
};

// State shared by prepare, both benchmarks and main. A best_ms still at 0 means that side was not
// measured, and ready turns true only once the folder, the stored tagset and the table exist.
struct Setup {
  std::string dir;
  Table table;
  bench::Measured document, loop;
  uint64_t events = 0;
  bool ready = false;
};
Setup g;

Table make_table() {
  Table t;
  for (int c = 0; c < kColumns; ++c) {
    t.headers.push_back(c == 0 ? "Name" : "Measure " + std::to_string(c));
    t.numeric.push_back(c != 0);
  }
  t.values.reserve(static_cast<size_t>(kRows) * kColumns);
  for (int r = 0; r < kRows; ++r) {
    // Every tenth row carries all four characters that put_mapped rewrites: row 10 reads Row 10
    // <b> & "co", row 11 just Row 11.
    t.values.push_back(r % 10 == 0 ? "Row " + std::to_string(r) + " <b> & \"co\""
                                   : "Row " + std::to_string(r));
    for (int c = 1; c < kColumns; ++c) {
      // At most one cell of a row is a lone dot, somewhere in columns 1 to 6. Row 8 has 8 % 7 = 1,
      // so column 1 holds the dot and column 2 holds 248 + 34 = 282. Rows divisible by 7 have
      // none, because c starts at 1.
      t.values.push_back(r % 7 == c ? "." : std::to_string((r * 31 + c * 17) % 100000));
    }
  }
  return t;
}

// Whichever benchmark runs first does the work here, before its timed iterations; the other
// returns at the ready check and so writes the same table.
bool prepare() {
  if (g.ready) return true;
  if (!bench::example_document_setup(QOR_EXAMPLES_DIR, &g.dir)) return false;
  g.table = make_table();
  g.ready = true;
  return true;
}

// The whole table through the document.
uint64_t run_document() {
  void* d = nullptr;
  ArgRecord name = arg_text(ARG_TAGSET_NAME, "tagsets.html_table");
  // Creating and destroying the document both count towards the measured time. If creation fails
  // the run reports 0 events, for which per() gives 0 instead of dividing.
  if (host::object_new("tagset", "document", &d, 1, &name) < 0) return 0;
  testing::EventFiring e(d);
  uint64_t events = 0;
  // A finish of 0 fires the start part and 1 the finish part. Headers and data cells pass
  // one_call, so they get no separate finish. The counter goes up with each call, whatever the
  // firing does.
  auto fire = [&](int32_t number, int32_t finish, bool one_call) {
    e.fire(arg_int(0, number), finish, one_call);
    ++events;
  };
  fire(testing::kEventDoc, 0, false);
  fire(testing::kEventTable, 0, false);
  fire(testing::kEventRow, 0, false);
  for (const std::string& h : g.table.headers) {
    e.text(ES_VALUE, h);
    fire(testing::kEventHeader, 0, true);
  }
  fire(testing::kEventRow, 1, false);
  const std::string* value = g.table.values.data();
  for (int r = 0; r < kRows; ++r) {
    fire(testing::kEventRow, 0, false);
    for (int c = 0; c < kColumns; ++c, ++value) {
      e.text(ES_VALUE, *value);
      e.text(ES_TYPE, g.table.numeric[static_cast<size_t>(c)] ? "num" : "char");
      fire(testing::kEventData, 0, true);
    }
    fire(testing::kEventRow, 1, false);
  }
  e.clear();
  fire(testing::kEventTable, 1, false);
  fire(testing::kEventDoc, 1, false);
  host::object_destroy(d);
  return events;
}

// The same HTML written by hand.
void run_loop(const std::string& path) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return;
  // The buffer size has to be set before the first write to the stream; 64 KiB keeps the number of
  // system writes low.
  std::setvbuf(out, nullptr, _IOFBF, 1 << 16);
  std::fputs(bench::kExampleHead, out);
  std::fputs("  <table>\n    <tr>\n", out);
  for (const std::string& h : g.table.headers) {
    std::fputs("      <th>", out);
    bench::put_mapped(out, h);
    std::fputs("</th>\n", out);
  }
  std::fputs("    </tr>\n", out);
  const std::string* value = g.table.values.data();
  for (int r = 0; r < kRows; ++r) {
    std::fputs("    <tr>\n", out);
    for (int c = 0; c < kColumns; ++c, ++value) {
      std::fputs(g.table.numeric[static_cast<size_t>(c)] ? "      <td style=\"text-align: right\">"
                                                         : "      <td>",
                 out);
      // A value that is exactly a dot becomes an empty cell, and the document has to do the same
      // for the files to match: row 8, column 1 is a right-aligned td with nothing in it.
      if (*value != ".") bench::put_mapped(out, *value);
      std::fputs("</td>\n", out);
    }
    std::fputs("    </tr>\n", out);
  }
  std::fputs("  </table>\n", out);
  std::fputs(bench::kExampleTail, out);
  std::fclose(out);
}

void BM_DocumentEvents(benchmark::State& state) {
  // A failed set-up leaves no run to describe, so the counters are skipped. Otherwise they come
  // from the last iteration, while best_ms is the lowest of all.
  if (!bench::measure(
          state, prepare, [] { g.events = run_document(); }, &g.document))
    return;
  state.counters["events"] = static_cast<double>(g.events);
  state.counters["allocations_per_event"] = g.document.per(g.events);
}
BENCHMARK(BM_DocumentEvents)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_HandWrittenLoop(benchmark::State& state) {
  bench::measure(
      state, prepare, [] { run_loop(g.dir + "/loop.html"); }, &g.loop);
}
BENCHMARK(BM_HandWrittenLoop)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace qor

int main(int argc, char** argv) {
  qor::bench::run_benchmarks(&argc, argv);
  using qor::g;
  // A benchmark filter can leave one side out; without both times there is no ratio and no pair of
  // files to compare, so the program ends with 0.
  if (!g.ready || g.document.best_ms == 0 || g.loop.best_ms == 0) return 0;
  const bool equal = qor::bench::outputs_equal(g.dir);
  std::printf(
      "best processor time of five runs: document through hooks 5100 and 5036 %.1f ms, "
      "hand-written loop %.1f ms, ratio %.2f\n",
      g.document.best_ms, g.loop.best_ms, g.document.best_ms / g.loop.best_ms);
  std::printf("%llu events; %.5f allocations per event (%llu host blocks, %llu operator new)\n",
              static_cast<unsigned long long>(g.events), g.document.per(g.events),
              static_cast<unsigned long long>(g.document.host_blocks),
              static_cast<unsigned long long>(g.document.news));
  std::filesystem::remove_all(g.dir);
  // Only a difference between the two files gives exit code 1; the ratio has no influence on it.
  return equal ? 0 : 1;
}
