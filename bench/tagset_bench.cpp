// The cost of compiling a large tagset: a generated definition of 500 event
// definitions of 20 statements each (every kind of statement, conditions
// that compile to expressions and plain ones, EVAL), compiled by
// TEMPLATE.TAGSET through the template compiler module. The closing counters
// give the time per statement and the host allocations per statement.
#include <benchmark/benchmark.h>

#include <string>

#include "common/abi/parse.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/host.h"
#include "host/internal.h"

namespace qor {
namespace {

// Builds one large tagset source as text and times a fresh tagset object compiling it through
// MID_COMPILE. Each iteration makes its own tagset, name table and token track, fills the track,
// calls the method and destroys all three with the clock paused. Allocations are summed over the
// iterations, so the closing counters divide by iterations times statements.
constexpr int kStatementsPerEvent = 20;

std::string tagset_definition(int events) {
  static const char* const kStatements[] = {
      "put '<td class=\"' CLASS '\">' NL;",
      "put VALUE /if exists(VALUE);",
      "putq TEXT /when $mode = 'html' and who ^= '';",
      "set $count 'one';",
      "eval $n $n + 1;",
      "trigger cell_start start /if cmp(TEXT, 'x');",
      "block row;",
      "unblock row;",
      "ndent;",
      "xdent /breakif $n > 3;",
      "open body;",
      "putstream $s;",
      "close;",
      "putlog 'row ' $n;",
      "do /while $n < 10;",
      "put $list[1] NL;",
      "else;",
      "done;",
      "unset $count;",
      "put '</td>' NL /if any($a, $b);",
  };
  // Ties the divisor of the per-statement figures to the table: adding a row without raising the
  // constant stops the build.
  static_assert(sizeof kStatements / sizeof kStatements[0] == kStatementsPerEvent);
  // The third statement of each event tests who, which is declared here once for all of them.
  std::string text = "MVAR who;\nINDENT = 2;\n";
  for (int e = 0; e < events; ++e) {
    text += "DEFINE EVENT event" + std::to_string(e) + ";\n";
    for (const char* s : kStatements) {
      text += "  ";
      text += s;
      text += '\n';
    }
    text += "END;\n";
  }
  return text + "END;\n";
}

void BM_CompileTagset(benchmark::State& state) {
  host::host_start();
  if (host::modules_load_default() < 0) {
    state.SkipWithError("the modules could not be loaded");
    return;
  }
  const int events = static_cast<int>(state.range(0));
  const std::string text = tagset_definition(events);
  // Only the table's statements count: 500 events give 500 * 20 = 10,000, without the MVAR,
  // INDENT, DEFINE and END lines.
  const uint64_t statements = static_cast<uint64_t>(events) * kStatementsPerEvent;
  uint64_t allocations = 0;
  for (auto _ : state) {
    void* tagset = nullptr;
    void* table = nullptr;
    host::object_new("template", "tagset", &tagset);
    host::object_new("collection", "associativeArray", &table);
    void* track = nullptr;
    host_tokens_create(nullptr, &track);
    host_tokens_set_text(track, text.data(), static_cast<int32_t>(text.size()));
    ParseModeRecord mode{};
    // The definition goes in both as the token track and as plain text. Both come from the same
    // string, which outlives the loop.
    ArgRecord args[4] = {
        arg_pointer(0, &mode), arg_handle(ARG_TOKEN_TRACK, track),
        arg_object(ARG_NAME_TABLE, table),
        arg_text(ARG_DEFINITION_TEXT, text.data(), static_cast<uint32_t>(text.size()))};
    // The count brackets the compile call alone, whereas the timed part also covers creating the
    // objects and filling the track.
    const uint64_t before = host::allocation_count();
    const Status s = invoke_method(tagset, nullptr, MID_COMPILE, 4, args);
    allocations += host::allocation_count() - before;
    // Teardown is kept out of the time, and it comes after the call because the arguments refer to
    // the track and the table.
    state.PauseTiming();
    if (s < 0) state.SkipWithError("the tagset did not compile");
    host_tokens_destroy(track);
    host::object_destroy(table);
    host::object_destroy(tagset);
    state.ResumeTiming();
  }
  // Three iterations of 10,000 statements would report 30,000 items, from which the library
  // derives the rate.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * statements));
  state.counters["statements"] = static_cast<double>(statements);
  state.counters["allocs/statement"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations() * statements);
}
BENCHMARK(BM_CompileTagset)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qor
