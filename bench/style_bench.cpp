// The cost of a style setting against a base statement, in the same run: a
// generated style definition of 1,000 elements with 10 settings each
// (colours, a font, lengths, a justification, keyword and quoted texts)
// compiled by TEMPLATE.STYLE, and a tree definition of 10,000 attribute
// statements compiled by TEMPLATE.TREE, both through the template compiler
// module. The counters give the time per setting and per tree statement,
// their ratio, and the host allocations per setting.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench/tree_definition.h"
#include "common/abi/parse.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/host.h"
#include "host/internal.h"

namespace qor {
namespace {

constexpr int kElements = 1000;
constexpr int kSettingsPerElement = 10;
constexpr int kTreeStatements = 10000;

std::string style_definition() {
  std::string text;
  for (int e = 0; e < kElements; ++e) {
    text += "STYLE e" + std::to_string(e) +
            " FROM base / COLOR = red BACKGROUNDCOLOR = light gray"
            " FONT = (\"Arial\", 10pt, bold) MARGINLEFT = 2px PADDING = 4 pt JUST = c"
            " BORDERSTYLE = solid PRETEXT = 'x' FONTWEIGHT = bold BORDERWIDTH = 1px;\n";
  }
  return text + "END;\n";
}

// Compiles `text` with a new template of the kind; the seconds it took and
// the host allocations it made.
bool compile(const char* kind, const std::string& text, double* seconds, uint64_t* allocations) {
  void* object = nullptr;
  void* table = nullptr;
  host::object_new("template", kind, &object);
  host::object_new("collection", "associativeArray", &table);
  const uint64_t before = host::allocation_count();
  const auto start = std::chrono::steady_clock::now();
  const Status s = host::template_compile_text(object, table, text);
  *seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  *allocations += host::allocation_count() - before;
  host::object_destroy(table);
  host::object_destroy(object);
  return s >= 0;
}

void BM_StyleSettingAgainstTreeStatement(benchmark::State& state) {
  host::host_start();
  if (host::modules_load_default() < 0) {
    state.SkipWithError("the modules could not be loaded");
    return;
  }
  const std::string style = style_definition();
  const std::string tree = tree_definition(kTreeStatements);
  double style_seconds = 0, tree_seconds = 0;
  uint64_t style_allocations = 0, tree_allocations = 0;
  for (auto _ : state) {
    double iteration = 0;
    bool ok = compile("style", style, &iteration, &style_allocations);
    style_seconds += iteration;
    double tree_iteration = 0;
    ok = compile("tree", tree, &tree_iteration, &tree_allocations) && ok;
    tree_seconds += tree_iteration;
    state.SetIterationTime(iteration + tree_iteration);
    if (!ok) state.SkipWithError("a definition did not compile");
  }
  const auto runs = static_cast<double>(state.iterations());
  const double settings = runs * kElements * kSettingsPerElement;
  const double statements = runs * kTreeStatements;
  const double per_setting = style_seconds / settings * 1e9;
  const double per_statement = tree_seconds / statements * 1e9;
  state.counters["ns/setting"] = per_setting;
  state.counters["ns/tree statement"] = per_statement;
  state.counters["setting/statement"] = per_setting / per_statement;
  state.counters["allocs/setting"] = static_cast<double>(style_allocations) / settings;
  state.counters["allocs/tree statement"] = static_cast<double>(tree_allocations) / statements;
}
BENCHMARK(BM_StyleSettingAgainstTreeStatement)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qor
