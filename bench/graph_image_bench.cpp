// Method 5729 with a renderer that only reports 10,000 four-point areas
// through the map-area collector, against methods 992, 994 (10,000 times,
// with the same points) and 993 called directly, on documents of the
// example tagset in the same run. The run prints the best processor time of
// each, their ratio and the areas per second of 5729.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/example_document.h"
#include "common/abi/document.h"
#include "common/abi/media.h"
#include "common/invoke.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/media/graph_render.h"

namespace qor {
namespace {

constexpr int kAreas = 10000;
constexpr char kAreaText[] = "Bar";

// Shared state of the run: prepare fills the directory and sets ready, the two benchmarks fill
// their own measurement, and main reads them all at the end.
struct Setup {
  std::string dir;
  bench::Measured graph, direct;
  bool ready = false;
};
Setup g;

// Places area i on a grid 100 wide. Both divisions are on integers, so i = 257 gives x = 57 and y
// = 2, with corners from (57, 2) to (57.5, 2.5). Sides of one half keep neighbours apart. The
// target must hold eight doubles.
void area_points(int i, double* points) {
  const double x = i % 100, y = i / 100;
  const double corners[8] = {x, y, x + 0.5, y, x + 0.5, y + 0.5, x, y + 0.5};
  std::memcpy(points, corners, sizeof corners);
}

// The stand-in renderer: the base name, the type and the areas, no file.
int32_t report_only(void*, int32_t count, void* records) {
  auto* args = static_cast<ArgRecord*>(records);
  // Answers through the caller's own buffer: the text is cut to the length offered, and the record
  // then gets the length used. An argument that is missing or has no address is passed over.
  auto answer = [&](int16_t key, const char* text) {
    ArgRecord* r = arg_find(count, args, key);
    if (r == nullptr || r->address == nullptr) return;
    const size_t n = std::min<size_t>(std::strlen(text), r->text_length());
    std::memcpy(const_cast<char*>(r->text()), text, n);
    *r = arg_text(key, r->text(), static_cast<uint32_t>(n));
  };
  answer(ARG_MEDIA_SOURCE, "bench");
  answer(ARG_OUTPUT_MEMBER, "png     ");
  ArgRecord* c = arg_find(count, args, ARG_IMAGE_EXTRA);
  auto* collector = static_cast<MapCollector*>(c->as_ptr());
  // The collector carries its callback as a host handle, which has to be turned into a plain
  // function pointer before it can be called.
  auto fn = reinterpret_cast<MapAreaCollect>(host::callback_function(collector->callback));
  MapAreaRecord area{};
  area.point_count = 4;
  area.text_length = sizeof kAreaText - 1;
  area.text = kAreaText;
  std::memcpy(area.shape, "POLY", 4);
  area.collector = collector;
  // One record serves all areas and just its points change, so the callback must be done with them
  // when it returns.
  for (int i = 0; i < kAreas; ++i) {
    area_points(i, area.points);
    if (fn(&area) < 0) return ST_NO_MEMORY;
  }
  return ST_OK;
}

// Both benchmarks call this, and the set-up is done once. If it fails, ready stays false and main
// prints no result.
bool prepare() {
  if (g.ready) return true;
  if (!bench::example_document_setup(QOR_EXAMPLES_DIR, &g.dir)) return false;
  host::graph_renderer_override(&report_only);
  g.ready = true;
  return true;
}

void* new_document() {
  void* d = nullptr;
  ArgRecord name = arg_text(ARG_TAGSET_NAME, "tagsets.html_table");
  host::object_new("tagset", "document", &d, 1, &name);
  return d;
}

void run_graph() {
  void* d = new_document();
  // The pending mark is set before method 5729 is invoked on the fresh document.
  generic_document_part(d)->graph_pending = 1;
  invoke_method(d, nullptr, MID_GRAPH_IMAGE, 0, nullptr);
  host::object_destroy(d);
}

void run_direct() {
  void* d = new_document();
  ArgRecord start = arg_text(ARG_NAME, "bench_map");
  invoke_method(d, nullptr, MID_MAP_START, 1, &start);
  double points[8];
  // Areas go in from the last to the first, the reverse of the order in which report_only hands
  // them over.
  for (int i = kAreas - 1; i >= 0; --i) {
    area_points(i, points);
    ArgRecord area[4] = {arg_text(ARG_MAP_SHAPE, "POLY", 4), arg_pointer(ARG_MAP_COORDS, points),
                         arg_int(ARG_MAP_POINTS, 4), arg_text(ARG_MAP_TEXT, kAreaText, 3)};
    invoke_method(d, nullptr, MID_MAP_AREA, 4, area);
  }
  invoke_method(d, nullptr, MID_MAP_END, 0, nullptr);
  host::object_destroy(d);
}

void BM_GraphImage(benchmark::State& state) {
  bench::measure(state, prepare, run_graph, &g.graph);
}
// The fixed count of five, used for both benchmarks, is what the printed text calls five runs.
BENCHMARK(BM_GraphImage)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MapAreasDirect(benchmark::State& state) {
  bench::measure(state, prepare, run_direct, &g.direct);
}
BENCHMARK(BM_MapAreasDirect)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace qor

int main(int argc, char** argv) {
  qor::bench::run_benchmarks(&argc, argv);
  using qor::g;
  // A benchmark that was filtered out or failed leaves a time of zero, and the ratio and rate
  // below would divide by it.
  if (!g.ready || g.graph.best_ms == 0 || g.direct.best_ms == 0) return 0;
  std::printf(
      "best processor time of five runs: 5729 with %d areas %.2f ms, 992/994/993 directly "
      "%.2f ms, ratio %.2f; %.0f areas per second through 5729\n",
      qor::kAreas, g.graph.best_ms, g.direct.best_ms, g.graph.best_ms / g.direct.best_ms,
      qor::kAreas / (g.graph.best_ms / 1000.0));
  std::filesystem::remove_all(g.dir);
  return 0;
}
