// The cost of a table template against a tree template, in the same run:
// a generated table of 20,000 columns (one COLUMN statement naming them,
// groups joined by "*" among them) with 2,000 nested column definitions
// (headers of every form, formats, widths, COMPUTE blocks) is compiled by
// TEMPLATE.TABLE, stored, loaded and written back as source; a tree
// definition of 20,000 attribute statements takes the same steps. The
// counters give each step per column and per tree statement, and how much
// longer each step takes for the table (and the tree) of twice the size of
// half of it: 10,000 columns and 1,000 nested definitions against the full
// table. A table's list counts are 16-bit, so the largest list holds 32,767
// names; the full table is the twice-as-large one of the pair.
//
// Each step's time is the best processor time of the iterations, so that a
// busy machine does not make one size look slower than the other.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "bench/tree_definition.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/host.h"
#include "host/store/store.h"

namespace qor {
namespace {

constexpr int kColumns = 20000;
constexpr int kNestedEvery = 10;  // one nested column definition per ten columns
constexpr int kTreeStatements = 20000;

std::string table_definition(int columns) {
  std::string text = "DYNAMIC region; MVAR month; NMVAR limit;\nCOLUMN";
  for (int i = 0; i < columns; ++i) {
    // Every hundredth pair of columns is a group joined by "*" to the next.
    if (i % 100 == 0 && i + 4 <= columns) {
      text += " (c" + std::to_string(i) + " c" + std::to_string(i + 1) + ") * (c" +
              std::to_string(i + 2) + " c" + std::to_string(i + 3) + ")";
      i += 3;
      continue;
    }
    text += " c" + std::to_string(i);
    if (i % 16 == 15) text += '\n';
  }
  text += ";\nHEADER 'Sales & costs, 100%' _LABEL_ region;\nPANELS = 2;\n";
  for (int i = 0; i < columns; i += kNestedEvery) {
    const std::string n = std::to_string(i);
    text += "DEFINE COLUMN c" + n + ";\n";
    switch ((i / kNestedEvery) % 4) {
      case 0:
        text += "  HEADER = 'Column " + n + "';\n";
        break;
      case 1:
        text += "  HEADER = region;\n";
        break;
      case 2:
        text += "  HEADER = month;\n  COMPUTE AS c" + std::to_string(i + 1) + " + c" +
                std::to_string(i + 2) + " * 2;\n";
        break;
      default:
        text += "  HEADER = _LABEL_;\n  CHOOSE_FORMAT = MAX_ABS;\n";
        break;
    }
    text += "  FORMAT = 12.2;\n  WIDTH = 12;\nEND;\n";
  }
  return text + "END;\n";
}

// The processor time of this thread: other work on a busy machine does not
// count against a step.
struct Clock {
  using time_point = double;
  static double now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
  }
};
double seconds_since(double start) {
  return Clock::now() - start;
}

// The best time of each step over the iterations.
struct Steps {
  double compile = 1e30, store = 1e30, load = 1e30, source = 1e30;
};

// Compiles, stores, loads and writes back one definition; false when a step
// failed.
bool run_steps(const char* kind, const std::string& text, Steps* best) {
  void* object = nullptr;
  void* table = nullptr;
  host::object_new("template", kind, &object);
  host::object_new("collection", "associativeArray", &table);
  Clock::time_point start = Clock::now();
  bool ok = host::template_compile_text(object, table, text) >= 0;
  best->compile = std::min(best->compile, seconds_since(start));
  host::object_destroy(table);
  start = Clock::now();
  ok = ok && host::store_save_object("bench", object) >= 0;
  best->store = std::min(best->store, seconds_since(start));
  host::object_destroy(object);
  void* loaded = nullptr;
  start = Clock::now();
  ok = ok && host::store_load_object("bench", &loaded) >= 0;
  best->load = std::min(best->load, seconds_since(start));
  std::string source;
  start = Clock::now();
  ok = ok && host::template_source(loaded, kind, "bench", &source) >= 0 && !source.empty();
  best->source = std::min(best->source, seconds_since(start));
  if (loaded != nullptr) host::object_destroy(loaded);
  return ok;
}

void BM_TableColumnAgainstTreeStatement(benchmark::State& state) {
  host::host_start();
  if (host::modules_load_default() < 0) {
    state.SkipWithError("the modules could not be loaded");
    return;
  }
  std::string dir = (std::filesystem::temp_directory_path() / "qor-table-bench-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) {
    state.SkipWithError("no scratch store");
    return;
  }
  host::store_set_root(dir);
  const std::string half_table = table_definition(kColumns / 2);
  const std::string table = table_definition(kColumns);
  const std::string half_tree = tree_definition(kTreeStatements / 2);
  const std::string tree = tree_definition(kTreeStatements);
  Steps half_table_best, table_best, half_tree_best, tree_best;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    bool ok = run_steps("table", half_table, &half_table_best);
    ok = run_steps("table", table, &table_best) && ok;
    ok = run_steps("tree", half_tree, &half_tree_best) && ok;
    ok = run_steps("tree", tree, &tree_best) && ok;
    state.SetIterationTime(seconds_since(start));
    if (!ok) state.SkipWithError("a step failed");
  }
  std::filesystem::remove_all(dir);
  struct Step {
    const char* name;
    double Steps::*field;
  };
  const Step steps[] = {{"compile", &Steps::compile},
                        {"store", &Steps::store},
                        {"load", &Steps::load},
                        {"source", &Steps::source}};
  for (const Step& s : steps) {
    const double column = table_best.*s.field / kColumns * 1e9;
    const double statement = tree_best.*s.field / kTreeStatements * 1e9;
    const std::string n = s.name;
    state.counters["ns/column " + n] = column;
    state.counters["ns/tree statement " + n] = statement;
    state.counters["column/statement " + n] = column / statement;
    state.counters["2x table " + n] = table_best.*s.field / (half_table_best.*s.field);
    state.counters["2x tree " + n] = tree_best.*s.field / (half_tree_best.*s.field);
  }
}
BENCHMARK(BM_TableColumnAgainstTreeStatement)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qor
