// Two overlaid plot requests (Y1*X and Y2*X) over a row buffer of 1,000,000
// and 2,000,000 rows, converted through the converter table into the
// host's data object, against a hand-written loop that copies the same
// values out of the same buffer into the same column store, in one run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/converter_host.h"
#include "common/abi/graph_procs.h"
#include "common/abi/graph_template.h"
#include "common/abi/graphics.h"
#include "common/graph_options.h"
#include "common/host.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/output/graph_procs.h"

namespace qor {
namespace {

// Compares the converter with a direct copy over identical row bytes. rows_of packs each row as
// adjacent doubles, and the conversion benchmark describes that memory through slots, requests, a
// statement and a row buffer that point at one another. These live inside the callback, so they
// last until the converter entry returns. The row bytes are made before timing starts, whereas the
// output of both sides is created and released within each round.
constexpr int32_t kVariables = 3;  // X, Y1, Y2
constexpr int32_t kRowSize = kVariables * 8;

std::vector<uint8_t> rows_of(int64_t n) {
  std::vector<uint8_t> b(static_cast<size_t>(n) * kRowSize);
  for (int64_t r = 0; r < n; ++r) {
    const double v[kVariables] = {static_cast<double>(r), r * 0.5, r * 0.25 + 1};
    // Row 2 starts at byte 48 and holds 2, 1 and 1.5.
    std::memcpy(b.data() + r * kRowSize, v, sizeof v);
  }
  return b;
}

// Keeps the pointer to the name, not a copy, so the text must outlive the slot; the callers pass
// literals.
void slot(VariableSlot* v, const char* name) {
  *v = VariableSlot{};
  v->type = 1;
  v->name = name;
  v->name_length = static_cast<int32_t>(std::strlen(name));
}

// The base class is constructed first, so the modules are loaded before the graphics set-up runs.
// The cell is static so that its address stays valid after the constructor returns.
struct Host : bench::ConverterHost {
  Host() : ConverterHost("qor_curve_bench") {
    static void* cell[1] = {nullptr};
    host_graphics_init(cell, 15);
    if (graph_library_entry_find(nullptr) == nullptr)
      host::graph_library_install(kGraphLibrarySlot, "", {});
  }
};
Host& host_once() {
  static Host h;
  return h;
}

void BM_CurveConversion(benchmark::State& state) {
  Host& h = host_once();
  const int64_t n = state.range(0);
  std::vector<uint8_t> buffer = rows_of(n);
  bench::convert_each(state, [&](void* output) {
    VariableSlot vars[kVariables];
    slot(&vars[0], "X");
    slot(&vars[1], "Y1");
    slot(&vars[2], "Y2");
    // The order must match the doubles in a row, because the requests refer to variables by their
    // position here.
    VariableSlot* plot[kVariables] = {&vars[0], &vars[1], &vars[2]};
    PlotRequest requests[2] = {};
    for (int i = 0; i < 2; ++i) {
      requests[i].x_index = 0;
      // The first request takes Y1 at position 1 and the second Y2 at position 2; both share X at
      // 0.
      requests[i].y_index = i + 1;
      // Set explicitly because the zero left by the initialiser is the position of X.
      requests[i].z_index = -1;
      requests[i].symbol_index = -1;
      requests[i].x = &vars[0];
      requests[i].y = &vars[i + 1];
      std::memset(requests[i].name, ' ', sizeof requests[i].name);
      std::memset(requests[i].description, ' ', sizeof requests[i].description);
    }
    PlotStatement st{};
    std::memset(st.colour, ' ', sizeof st.colour);
    std::memset(st.wall_colour_name, ' ', sizeof st.wall_colour_name);
    st.overlay_flag = 1;
    st.request_count = 2;
    st.requests = requests;
    const int32_t segment = 0;
    CurveRowBuffer rb{};
    rb.rows = buffer.data();
    rb.row_size = kRowSize;
    // The count is narrowed to 32 bits, so the row arguments must stay below 2^31.
    rb.total_rows = static_cast<int32_t>(n);
    rb.segment_count = 1;
    rb.segments = &segment;
    CurveControl c{};
    c.plot_variable_count = kVariables;
    c.plot_variables = plot;
    c.statement = &st;
    c.first_statement = &st;
    c.row_buffer = &rb;
    c.output_object = output;
    h.table->entries[2](&c, nullptr, nullptr, nullptr);
  });
}

// The same values copied row by row out of the buffer into the same store.
void BM_HandWrittenLoop(benchmark::State& state) {
  host_once();
  const int64_t n = state.range(0);
  std::vector<uint8_t> buffer = rows_of(n);
  for (auto _ : state) {
    // Declared inside the loop so that each round starts empty and also pays for freeing its rows.
    host::GraphData store;
    for (int64_t r = 0; r < n; ++r) {
      double v[kVariables];
      std::memcpy(v, buffer.data() + r * kRowSize, sizeof v);
      std::vector<host::GraphValue>& row = store.rows.emplace_back();
      row.reserve(kVariables);
      for (double x : v) row.push_back({false, x, {}});
    }
    benchmark::DoNotOptimize(store.rows.data());
  }
}

BENCHMARK(BM_CurveConversion)
    ->Arg(1000000)
    ->Arg(2000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
// The sizes and the round count must match those above for the two results to be comparable.
BENCHMARK(BM_HandWrittenLoop)
    ->Arg(1000000)
    ->Arg(2000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
}  // namespace qor

BENCHMARK_MAIN();
