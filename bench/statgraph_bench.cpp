// Statistical graphs against tree definitions, in the same run: a generated
// statistical graph of N plot statements over 30 variables (line, scatter,
// step and vector plots with roles, an expression, options, INSET=YES and
// LABELS) compiled by TEMPLATE.STATGRAPH and written back through 1810, and
// a tree definition of 5,000 attribute statements compiled by TEMPLATE.TREE.
// The counters give plot statements and tree statements per second and
// their ratio; the scaling benchmark gives how much longer 10,000 plot
// statements take than 5,000.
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

constexpr int kVariables = 28;  // and two expressions: 30 distinct role values
constexpr int kTreeStatements = 5000;

std::string v(int i) {
  return "v" + std::to_string(i % kVariables);
}

std::string statgraph_definition(int statements) {
  std::string text;
  for (int i = 0; i < statements; ++i) {
    switch (i % 5) {
      case 0:
        text += "LINEPLOT X=" + v(i) + " Y=" + v(i + 1) + " / CLINE=red SMOOTH=20;\n";
        break;
      case 1:
        text += "SCATTERPLOT Y=" + v(i) + " CLASS=" + v(i + 3) + " / LABELS=" + v(i + 5) +
                " NEEDLESIZE=2 CNEEDLES=blue;\n";
        break;
      case 2:
        text += "STEPPLOT X=(" + v(1) + " + 1) Y=" + v(i) + " / JUSTIFY=CENTER JOIN=OFF;\n";
        break;
      case 3:
        text += "VECTORPLOT Y=(" + v(2) + " * 2) / INSET=YES LSTYLE=3;\n";
        break;
      default:
        text += "LINEPLOT Y=" + v(i) + ";\n";
        break;
    }
  }
  return text + "END;\n";
}

// Compiles `text` with a new template of the kind and, with `source`,
// writes it back through 1810 into a token list; the seconds it took.
bool compile(const char* kind, const std::string& text, bool source, double* seconds) {
  void* object = nullptr;
  void* table = nullptr;
  void* sink = nullptr;
  host::object_new("template", kind, &object);
  host::object_new("collection", "associativeArray", &table);
  host::object_new("collection", "list", &sink);
  const auto start = std::chrono::steady_clock::now();
  Status s = host::template_compile_text(object, table, text);
  if (s >= 0 && source) {
    ArgRecord args[3] = {arg_object(0, sink), arg_int(0, 0), arg_int(0, 0)};
    s = invoke_method(object, nullptr, MID_WRITE_SOURCE, 3, args);
  }
  *seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  host::object_destroy(sink);
  host::object_destroy(table);
  host::object_destroy(object);
  return s >= 0;
}

bool start(benchmark::State& state) {
  host::host_start();
  if (host::modules_load_default() < 0) {
    state.SkipWithError("the modules could not be loaded");
    return false;
  }
  return true;
}

// Compiles the two definitions once per iteration; the seconds of each.
bool run_pair(benchmark::State& state, const char* first_kind, const std::string& first,
              bool first_source, const char* second_kind, const std::string& second,
              bool second_source, double* first_seconds, double* second_seconds) {
  if (!start(state)) return false;
  for (auto _ : state) {
    double a = 0, b = 0;
    bool ok = compile(first_kind, first, first_source, &a);
    ok = compile(second_kind, second, second_source, &b) && ok;
    *first_seconds += a;
    *second_seconds += b;
    state.SetIterationTime(a + b);
    if (!ok) state.SkipWithError("a definition did not compile");
  }
  return true;
}

void BM_PlotStatementAgainstTreeStatement(benchmark::State& state) {
  const int plots = static_cast<int>(state.range(0));
  double plot_seconds = 0, tree_seconds = 0;
  if (!run_pair(state, "statgraph", statgraph_definition(plots), true, "tree",
                tree_definition(kTreeStatements), false, &plot_seconds, &tree_seconds)) {
    return;
  }
  const auto runs = static_cast<double>(state.iterations());
  const double plot_rate = runs * plots / plot_seconds;
  const double tree_rate = runs * kTreeStatements / tree_seconds;
  state.counters["plot statements/s"] = plot_rate;
  state.counters["tree statements/s"] = tree_rate;
  state.counters["plot/tree time"] = tree_rate / plot_rate;
}
BENCHMARK(BM_PlotStatementAgainstTreeStatement)
    ->Arg(5000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// 10,000 plot statements against 5,000, each compiled and written back.
void BM_PlotStatementScaling(benchmark::State& state) {
  double five_seconds = 0, ten_seconds = 0;
  if (!run_pair(state, "statgraph", statgraph_definition(5000), true, "statgraph",
                statgraph_definition(10000), true, &five_seconds, &ten_seconds)) {
    return;
  }
  state.counters["10000/5000 time"] = ten_seconds / five_seconds;
}
BENCHMARK(BM_PlotStatementScaling)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qor
