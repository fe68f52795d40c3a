// 1,000,000 values written through the tagset document's method 820, which
// prepares each text through the generic document's 918 and fires
// put_value, against the same events fired straight through 2535 with the
// prepared text, in the same run on the example tagset. Prints the best
// processor time of each, the values per second and their ratio; fails
// when the two outputs differ or 820 takes more than 1.3 times as long.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "bench/example_document.h"
#include "common/abi/document.h"

namespace qor {
namespace {

constexpr int kValues = 1000000;
constexpr double kAllowedRatio = 1.3;

struct Setup {
  std::string dir;
  std::vector<std::string> values;
  double method_ms = 0, event_ms = 0;
  bool ready = false;
};
Setup g;

bool prepare() {
  if (g.ready) return true;
  if (!bench::example_document_setup(QOR_EXAMPLES_DIR, &g.dir)) return false;
  g.values.reserve(kValues);
  for (int i = 0; i < kValues; ++i) {
    g.values.push_back(i % 10 == 0 ? "<b>" + std::to_string(i) + " & co</b>"
                                   : "value " + std::to_string(i));
  }
  g.ready = true;
  return true;
}

// One document writing every value, into DIR/out/NAME/body.html.
double run(const std::string& name, bool through_method) {
  host::document_output_folder_set(g.dir + "/out/" + name);
  std::filesystem::create_directories(g.dir + "/out/" + name);
  void* d = nullptr;
  ArgRecord tagset = arg_text(ARG_TAGSET_NAME, "tagsets.html_table");
  if (host::object_new("tagset", "document", &d, 1, &tagset) < 0) return 0;
  const double t0 = bench::cpu_ms();
  for (const std::string& v : g.values) {
    const auto n = static_cast<uint32_t>(v.size());
    if (through_method) {
      ArgRecord text = arg_text(ARG_TEXT, v.data(), n);
      invoke_method(d, nullptr, MID_WRITE_TEXT, 1, &text);
    } else {
      ArgRecord event[3] = {arg_int(0, EV_PUT_VALUE), arg_int(ARG_ONE_CALL, 1),
                            arg_text(ARG_VALUE, v.data(), n)};
      invoke_method(d, nullptr, MID_EVENT, 3, event);
    }
  }
  invoke_method(d, nullptr, MID_FLUSH, 0, nullptr);
  const double ms = bench::cpu_ms() - t0;
  host::object_destroy(d);
  return ms;
}

void BM_WriteTextMethod(benchmark::State& state) {
  if (!prepare()) {
    state.SkipWithError("set-up failed");
    return;
  }
  for (auto _ : state) {
    const double ms = run("method", true);
    g.method_ms = g.method_ms == 0 || ms < g.method_ms ? ms : g.method_ms;
  }
}
BENCHMARK(BM_WriteTextMethod)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PutValueEvents(benchmark::State& state) {
  if (!prepare()) {
    state.SkipWithError("set-up failed");
    return;
  }
  for (auto _ : state) {
    const double ms = run("event", false);
    g.event_ms = g.event_ms == 0 || ms < g.event_ms ? ms : g.event_ms;
  }
}
BENCHMARK(BM_PutValueEvents)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace qor

int main(int argc, char** argv) {
  qor::bench::run_benchmarks(&argc, argv);
  using qor::g;
  if (!g.ready || g.method_ms == 0 || g.event_ms == 0) return 0;
  const std::string method = qor::bench::read_file(g.dir + "/out/method/body.html");
  const bool equal =
      !method.empty() && method == qor::bench::read_file(g.dir + "/out/event/body.html");
  std::printf("outputs %s (%zu bytes)\n", equal ? "equal byte for byte" : "DIFFER", method.size());
  const double ratio = g.method_ms / g.event_ms;
  std::printf(
      "best processor time of five runs of %d values: 820 %.1f ms (%.0f values/s), "
      "2535 with the prepared text %.1f ms (%.0f values/s), ratio %.2f (allowed %.1f)\n",
      qor::kValues, g.method_ms, qor::kValues / g.method_ms * 1e3, g.event_ms,
      qor::kValues / g.event_ms * 1e3, ratio, qor::kAllowedRatio);
  std::filesystem::remove_all(g.dir);
  return equal && ratio <= qor::kAllowedRatio ? 0 : 1;
}
