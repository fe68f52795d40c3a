// Image references built from picture records and read back, 1,000,000
// times, against snprintf and sscanf of the same fields, in one run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "common/abi/script_oda.h"
#include "host/host.h"
#include "script/document/spreadsheet/image_reference.h"

namespace {

constexpr int kRounds = 1000000;

void BM_ReferenceBuildAndParse(benchmark::State& state) {
  qor::ArgRecord records[5] = {qor::arg_text(qor::ARG_PICTURE_FILEREF, "IMG00001"),
                               qor::arg_text(qor::ARG_PICTURE_BASE, "dir/picture.png"),
                               qor::arg_int(qor::ARG_PICTURE_KIND, 7),
                               qor::arg_double(qor::ARG_PICTURE_WIDTH, 300),
                               qor::arg_double(qor::ARG_PICTURE_HEIGHT, 200)};
  for (auto _ : state) {
    for (int i = 0; i < kRounds; ++i) {
      // The width runs from 100 to 599 and starts again every 500 rounds, so the reference is not
      // the same text each time.
      records[3] = qor::arg_double(qor::ARG_PICTURE_WIDTH, 100 + i % 500);
      char* text = nullptr;
      int32_t length = 0;
      qor::script::image_reference_build(nullptr, 5, records, 300, "PNG", 3, &text, &length);
      // Eight characters padded with blanks and no terminator, unlike the nine bytes the sscanf
      // side needs.
      char fileref[8];
      std::memset(fileref, ' ', sizeof fileref);
      double width = 0, height = 0;
      int32_t kind = 0, label_length = 0;
      const char* label = nullptr;
      qor::script::image_reference_parse(text, &length, fileref, &width, &height, &kind, &label,
                                         &label_length);
      benchmark::DoNotOptimize(width);
      // Freed in each round, so a million texts do not pile up.
      qor::script::image_reference_free(text, length);
    }
  }
  state.SetItemsProcessed(state.iterations() * kRounds);
}

void BM_SnprintfAndSscanf(benchmark::State& state) {
  for (auto _ : state) {
    for (int i = 0; i < kRounds; ++i) {
      char text[128];
      // The pixel sizes are twice the record values of the other benchmark: i = 0 gives 200 for a
      // width of 100, and the height is 400 for 200.
      std::snprintf(text, sizeof text, "%s?fileref=%.8s&width=%dpx&height=%dpx&type=%d",
                    "dir/picture.png", "IMG00001", (100 + i % 500) * 2, 400, 7);
      char fileref[9] = {};
      int width = 0, height = 0, kind = 0;
      // Scanning starts at the question mark, so the path is not parsed. %8[^&] stores at most
      // eight characters and the terminator, which just fits fileref.
      std::sscanf(std::strchr(text, '?'), "?fileref=%8[^&]&width=%dpx&height=%dpx&type=%d", fileref,
                  &width, &height, &kind);
      benchmark::DoNotOptimize(width);
    }
  }
  state.SetItemsProcessed(state.iterations() * kRounds);
}

// One iteration is already a million rounds, so a millisecond reported equals a nanosecond per
// reference.
BENCHMARK(BM_ReferenceBuildAndParse)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnprintfAndSscanf)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qor::host::host_start();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
