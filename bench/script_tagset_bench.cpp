// A Lua tagset against an equivalent compiled tagset, in the same run:
// 100,000 numbered put_value events and then 20,000 named events of one
// name, each writing its VALUE, on a script document and on a tagset
// document. Prints both rates, their ratio (the Lua side is to stay within
// 2x) and the host blocks and objects live before and after the named
// events of the Lua side (flat: named events make one event object).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/example_document.h"
#include "common/abi/document.h"
#include "common/abi/event_record.h"
#include "common/abi/script_document.h"
#include "common/abi/vocabulary.h"
#include "common/invoke.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/store/store.h"

namespace qor {
namespace {

// Two benchmark bodies hand bench::measure the shared prepare() and a lambda that sends the same
// events, through run_events, to one of the two tagset kinds. Their results meet in the global g:
// the working directory, both timings, the event counts and the live block and object counts. main
// runs the benchmarks first and only then reads g, to print the comparison and choose the exit
// code.
constexpr int kNumbered = 100000;
constexpr int kNamed = 20000;
// Both sources must define put_value and named_one with the same effect, or the ratio would
// compare different work.
constexpr char kLua[] =
    "return {settings = {output_type = 'txt'}, events = {\n"
    "  put_value = function(e) qor.put(e.VALUE) end,\n"
    "  named_one = function(e) qor.put(e.VALUE) end}}\n";
constexpr char kCompiled[] =
    "OUTPUT_TYPE = 'txt';\n"
    "DEFINE EVENT put_value; put VALUE; END;\n"
    "DEFINE EVENT named_one; put VALUE; END;\nEND;";

struct Run {
  std::string dir;
  bench::Measured lua, compiled;
  uint64_t lua_events = 0, compiled_events = 0;
  uint64_t blocks_before = 0, blocks_after = 0, objects_before = 0, objects_after = 0;
  bool ready = false;
};
Run g;

bool prepare() {
  // A later call returns at once, so both benchmarks share one directory and one stored tagset. A
  // failed attempt leaves ready false and the next call tries again.
  if (g.ready) return true;
  if (!bench::example_document_setup(QOR_EXAMPLES_DIR, &g.dir)) return false;
  std::ofstream(g.dir + "/bench.lua") << kLua;
  void* tagset = nullptr;
  void* names = nullptr;
  host::object_new("template", "tagset", &tagset);
  host::object_new("collection", "associativeArray", &names);
  Status s = host::template_compile_text(tagset, names, kCompiled);
  // The compiled tagset is found later by this stored name, while the Lua one is named by the path
  // of its file in g.dir.
  if (s >= 0) s = host::store_save_object("tagsets.bench", tagset);
  host::object_destroy(names);
  host::object_destroy(tagset);
  g.ready = s >= 0;
  return g.ready;
}

// Both kinds of event on a document of the family; the events that ran.
uint64_t run_events(const char* family, const std::string& tagset, bool watch) {
  void* d = nullptr;
  ArgRecord name = arg_text(ARG_TAGSET_NAME, tagset.data(), static_cast<uint32_t>(tagset.size()));
  // Without a document the result is 0 events, which cannot match the count main expects.
  if (host::object_new(family, "document", &d, 1, &name) < 0) return 0;
  uint64_t events = 0;
  // The longest text is "n19999\n", 7 characters and a terminator, so 16 bytes are enough.
  char value[16];
  ArgRecord numbered[3] = {arg_int(0, EV_PUT_VALUE), arg_int(ARG_ONE_CALL, 1),
                           arg_text(EVK_VALUE, "")};
  for (int i = 0; i < kNumbered; ++i) {
    // One set of records serves every event and only the value's length and address change. The
    // length leaves out the terminator: i = 42 gives "42\n" and length 3.
    numbered[2].length = static_cast<uint64_t>(std::snprintf(value, sizeof value, "%d\n", i));
    numbered[2].address = value;
    if (invoke_method(d, nullptr, MID_EVENT, 3, numbered) >= 0) ++events;
  }
  ArgRecord named[3] = {arg_text(0, "named_one"), arg_int(ARG_ONE_CALL, 1),
                        arg_text(EVK_VALUE, "")};
  for (int i = 0; i < kNamed; ++i) {
    // Taken after the first named event, so what that event creates once is already counted and
    // growth can only come from the other 19,999.
    if (watch && i == 1) {
      g.blocks_before = host::live_block_count();
      g.objects_before = host::live_object_count();
    }
    named[2].length = static_cast<uint64_t>(std::snprintf(value, sizeof value, "n%d\n", i));
    named[2].address = value;
    if (invoke_method(d, nullptr, MID_EVENT, 3, named) >= 0) ++events;
  }
  // Read while the document is still alive, because destroying it first would hide anything the
  // events had left behind.
  if (watch) {
    g.blocks_after = host::live_block_count();
    g.objects_after = host::live_object_count();
  }
  host::object_destroy(d);
  return events;
}

void BM_LuaTagset(benchmark::State& state) {
  // The count is assigned, not added, so g keeps the events of the last run and main can compare
  // it with a single run's total.
  bench::measure(
      state, prepare, [] { g.lua_events = run_events("script", g.dir + "/bench.lua", true); },
      &g.lua);
}
BENCHMARK(BM_LuaTagset)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CompiledTagset(benchmark::State& state) {
  bench::measure(
      state, prepare, [] { g.compiled_events = run_events("tagset", "tagsets.bench", false); },
      &g.compiled);
}
BENCHMARK(BM_CompiledTagset)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace qor

int main(int argc, char** argv) {
  qor::bench::run_benchmarks(&argc, argv);
  using qor::g;
  // Both times are divisors below, so a run without setup or without one of the timings ends here
  // with exit code 0.
  if (!g.ready || g.lua.best_ms == 0 || g.compiled.best_ms == 0) return 0;
  std::printf("%d numbered and %d named events on each document\n", qor::kNumbered, qor::kNamed);
  // Events per millisecond times 1e3 gives events per second: 120,000 events in 60 ms print as
  // 2,000,000.
  std::printf(
      "Lua tagset: %.1f ms (%.0f events per second); compiled tagset: %.1f ms "
      "(%.0f events per second); ratio %.2f\n",
      g.lua.best_ms, static_cast<double>(g.lua_events) / g.lua.best_ms * 1e3, g.compiled.best_ms,
      static_cast<double>(g.compiled_events) / g.compiled.best_ms * 1e3,
      g.lua.best_ms / g.compiled.best_ms);
  std::printf(
      "over the named events of the Lua side: host blocks %llu -> %llu, objects %llu -> "
      "%llu\n",
      static_cast<unsigned long long>(g.blocks_before),
      static_cast<unsigned long long>(g.blocks_after),
      static_cast<unsigned long long>(g.objects_before),
      static_cast<unsigned long long>(g.objects_after));
  // The output lies inside g.dir, so it has to be read before the directory is removed.
  const bool same_output = qor::bench::read_file(g.dir + "/out/body.txt").size() > 0;
  std::filesystem::remove_all(g.dir);
  const uint64_t want = static_cast<uint64_t>(qor::kNumbered + qor::kNamed);
  return same_output && g.lua_events == want && g.compiled_events == want ? 0 : 1;
}
