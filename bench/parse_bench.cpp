// The cost of compiling template definitions: a generated tree definition of
// 100,000 statements (attribute clauses, switches, declarations and notes)
// parsed with the tree grammar, every action reaching method 262 of a class
// that does nothing with it. Reports statements per second.
#include <benchmark/benchmark.h>

#include <string>

#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "host/classes.h"
#include "host/host.h"
#include "tree_grammar.h"

namespace qor {
namespace {

Status ignore_action(void*, const BindingData*, int32_t, int32_t, ArgRecord*) {
  return ST_OK;
}

// Repeats the eight lines until enough statements are counted. One round holds ten, as the REPEAT
// line has three, so 100,000 takes 10,000 rounds exactly. Other counts can overshoot by up to two,
// because lines are added whole.
std::string tree_definition(int statements) {
  static const char* const kStatements[] = {
      "LHS = 'left side' CONNECTOR = 'connector';",
      "PARENT = base.trees.default;",
      "CONTENTS = off;",
      "REPEAT = 12; JUST = right; VJUST = top;",
      "DYNAMIC width = 10 'Width' depth;",
      "NOTES 'a note about the tree';",
      "TYPE = function FORMAT = best12.;",
      "COMPRESS_BLANKS;",
  };
  std::string text;
  int n = 0;
  for (int i = 0; n < statements; ++i) {
    const char* s = kStatements[i % 8];
    text += s;
    text += '\n';
    // Semicolons stand for statements here, which holds as long as no quoted text in the list
    // contains one.
    for (const char* p = s; *p != '\0'; ++p) n += *p == ';';
  }
  return text;
}

void BM_ParseTreeDefinition(benchmark::State& state) {
  host::host_start();
  // The library may call this function several times while it settles the iteration count, but the
  // class is to be defined once per process.
  static bool defined = false;
  if (!defined) {
    static constexpr host::HostMethod kMethods[] = {{MID_GRAMMAR_ACTION, &ignore_action}};
    host::host_class_define({"BENCH", "TREEPARSER", "RPX.RPX", 0, kMethods, 1});
    defined = true;
  }
  void* instance = nullptr;
  host::object_new("BENCH", "TREEPARSER", &instance);
  const int statements = static_cast<int>(state.range(0));
  // Built before the loop, so generating the text is not timed. It must outlive the tracks that
  // are given its address.
  const std::string text = tree_definition(statements);
  for (auto _ : state) {
    void* track = nullptr;
    host_tokens_create(nullptr, &track);
    host_tokens_set_text(track, text.data(), static_cast<int32_t>(text.size()));
    // A fresh descriptor is obtained for every parse and released below, so its cost is part of
    // the time.
    GrammarDescriptor* d = template_tree_grammar();
    const Status s = host_parse_run(instance, track, d, 0, nullptr, nullptr, nullptr, 0, nullptr, 0,
                                    0, 1, nullptr, 0);
    // SkipWithError does not leave the loop body, so the descriptor and the track are still
    // released after a failed parse.
    if (s != ST_OK) state.SkipWithError("the definition did not parse");
    // The descriptor goes back to the host's allocator with its exact size.
    g_host->allocator->free(g_host->allocator, d, sizeof *d, 0);
    host_tokens_destroy(track);
  }
  // kIsRate divides the total by the measured time: 20 passes over 100,000 statements in 2 seconds
  // show as 1,000,000 per second.
  state.counters["statements/s"] =
      benchmark::Counter(static_cast<double>(statements) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  state.counters["bytes/s"] =
      benchmark::Counter(static_cast<double>(text.size()) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  host::object_destroy(instance);
}
BENCHMARK(BM_ParseTreeDefinition)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qor
