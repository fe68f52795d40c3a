// The event interpreter alone on the example tagset's cell event: the
// "data" event of examples/html_table.tpl fired in one call (start and
// finish part) with VALUE and TYPE texts, every tenth value holding < and &,
// into a document that keeps the text in memory. The counters give the
// events per second and the heap allocations per event once warm.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>
#include <string>

#include "common/abi/parse.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/host.h"
#include "tests/host/events/counting_new.h"
#include "tests/host/events/event_doc.h"

namespace qor {
namespace {

// The example tagset compiled through the template compiler module.
void* compile_example() {
  std::ifstream in(QOR_EXAMPLES_DIR "/html_table.tpl", std::ios::binary);
  std::ostringstream source;
  source << in.rdbuf();
  const std::string text = testing::tagset_body(source.str());
  void* tagset = nullptr;
  void* table = nullptr;
  host::object_new("template", "tagset", &tagset);
  host::object_new("collection", "associativeArray", &table);
  void* track = nullptr;
  host_tokens_create(nullptr, &track);
  host_tokens_set_text(track, text.data(), static_cast<int32_t>(text.size()));
  ParseModeRecord mode{};
  ArgRecord args[4] = {
      arg_pointer(0, &mode), arg_handle(ARG_TOKEN_TRACK, track), arg_object(ARG_NAME_TABLE, table),
      arg_text(ARG_DEFINITION_TEXT, text.data(), static_cast<uint32_t>(text.size()))};
  const Status s = invoke_method(tagset, nullptr, MID_COMPILE, 4, args);
  host_tokens_destroy(track);
  host::object_destroy(table);
  if (s < 0) {
    host::object_destroy(tagset);
    return nullptr;
  }
  return tagset;
}

void BM_ExampleCellEvent(benchmark::State& state) {
  host::host_start();
  if (host::modules_load_default() < 0) {
    state.SkipWithError("the modules could not be loaded");
    return;
  }
  void* tagset = compile_example();
  if (tagset == nullptr) {
    state.SkipWithError("the example tagset did not compile");
    return;
  }
  {
    testing::FakeEventDocument doc(tagset);
    doc.keep_writes = false;
    doc.map_char('<', "&lt;");
    doc.map_char('>', "&gt;");
    doc.map_char('&', "&amp;");
    doc.map_char('"', "&quot;");
    doc.tagset_settings.indent = 2;
    doc.fire("doc", host::EVENT_RUN_START);
    doc.fire("row", host::EVENT_RUN_START);
    static const char* const kValues[10] = {"1.5",   "22", "a<b&c", "4000", "5.25",
                                            "North", "7",  "8.125", "90",   "10"};
    // The request hook 5036 would make, made once.
    host::EventRunRequest request;
    request.event = testing::tagset_events(tagset)["data"];
    request.part = host::EVENT_RUN_BOTH;
    request.variables = doc.record.get();
    request.event_name = "data";
    request.tagset = tagset;
    uint64_t events = 0;
    uint64_t allocations = 0;
    testing::g_count_allocations = true;
    for (auto _ : state) {
      const int i = static_cast<int>(events % 10);
      doc.record.text_view(ES_VALUE, kValues[i]);
      doc.record.text_view(ES_TYPE, i == 2 || i == 5 ? "char" : "num");
      const uint64_t before = testing::g_allocations;
      host::event_run(doc.runtime(), doc, request);
      if (events > 100) allocations += testing::g_allocations - before;
      if (++events % 1024 == 0) doc.out[1].clear();
    }
    testing::g_count_allocations = false;
    state.SetItemsProcessed(static_cast<int64_t>(events));
    state.counters["allocs/event"] =
        events > 101 ? static_cast<double>(allocations) / static_cast<double>(events - 101) : 0;
  }
  host::object_destroy(tagset);
}
BENCHMARK(BM_ExampleCellEvent);

}  // namespace
}  // namespace qor

BENCHMARK_MAIN();
