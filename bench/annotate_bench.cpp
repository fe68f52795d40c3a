// 100,000 annotate observations of mixed functions (labels, lines, bars,
// pies, arrows, pushes) through entry 8 into the annotate collection,
// against a hand-written loop that puts the same values into the same
// associative arrays, in one run; and a bar chart holding those entries as
// its property sets saved and loaded through the template store.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "bench/converter_host.h"
#include "common/abi/graph_procs.h"
#include "common/abi/graph_template.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/store/store.h"

namespace qor {
namespace {

// Times three uses of one repeatable batch that cycles through six functions. The first sends the
// batch through the converter entry, where a context gathers the results until an end observation
// closes it. The second builds the same kind of list with direct method calls and then takes it
// apart. The third fills a collection once, hands it to a chart, and times only the saving and
// loading. Each calls host_once first, because the modules must be loaded before any object is
// created.
constexpr int32_t kObservations = 100000;
// Paired by position with kNames, so 9 goes with PIE and 35 with ARROW. BM_HandWrittenLoop tests
// these numbers directly, so a change here is needed there too.
constexpr int32_t kCodes[6] = {1, 3, 6, 9, 35, 11};
constexpr const char* kNames[6] = {"LABEL", "DRAW", "BAR", "PIE", "ARROW", "PUSH"};

std::vector<AnnotateObservation> observations() {
  std::vector<AnnotateObservation> v(kObservations);
  for (int32_t i = 0; i < kObservations; ++i) {
    AnnotateObservation& o = v[static_cast<size_t>(i)];
    annotate_observation_blank(&o);
    const int32_t k = i % 6;
    // Copies the letters without a terminator; the rest of the field keeps what the blanking call
    // left in it.
    std::memcpy(o.function, kNames[k], std::strlen(kNames[k]));
    o.function_code = kCodes[k];
    o.x = i;
    o.y = i * 0.5;
    o.x_system = o.y_system = '2';
    o.z_system = ' ';
    o.h_system = '3';
    o.when = 'A';
    o.position = '5';
    // Runs from -360 to 359, so that both negative and positive angles have to be normalised.
    o.angle = (i % 720) - 360;
    o.rotate = 0;
    o.size = 2;
    o.line = 2;
    o.width = -1;
    std::memcpy(o.colour, "blue", 4);
    std::memcpy(o.text, "Peak", 4);
    o.mode = 1;
  }
  return v;
}

struct Host : bench::ConverterHost {
  Host() : ConverterHost("qor_annotate_bench") {}
};
Host& host_once() {
  static Host h;
  return h;
}

// The third record is an output argument: the new object is read from it after the call.
void* new_collection(void* creator, const char* cls) {
  ArgRecord r[3] = {arg_text(ARG_FAMILY, "collection"), arg_text(ARG_CLASS, cls),
                    arg_empty(ARG_OUT_OBJECT, AT_OBJECT)};
  invoke_method(creator, nullptr, MID_NEW_OBJECT, 3, r);
  return r[2].as_ptr();
}

void end_call(const GraphConverterTable* t, AnnotateContext* ctx) {
  AnnotateObservation end{};
  end.end_flag = 1;
  t->entries[8](&end, ctx, nullptr, nullptr);
}

void BM_AnnotateEntries(benchmark::State& state) {
  Host& h = host_once();
  std::vector<AnnotateObservation> obs = observations();
  void* creator = nullptr;
  host::object_new("rpx", "graph_output", &creator);
  for (auto _ : state) {
    // A fresh context for each round keeps one round's entries from adding to the next; only the
    // creator is shared.
    AnnotateContext ctx{};
    ctx.creator = creator;
    for (AnnotateObservation& o : obs) h.table->entries[8](&o, &ctx, nullptr, nullptr);
    end_call(h.table, &ctx);
  }
  host::object_destroy(creator);
}

// The same entries put by hand: the same names, values and types.
void BM_HandWrittenLoop(benchmark::State& state) {
  host_once();
  std::vector<AnnotateObservation> obs = observations();
  void* creator = nullptr;
  host::object_new("rpx", "graph_output", &creator);
  auto put = [](void* a, const char* name, ArgRecord v) {
    ArgRecord r[2] = {arg_text(0, name), v};
    r[1].key = 0;
    invoke_method(a, nullptr, MID_PUT, 2, r);
  };
  for (auto _ : state) {
    void* list = new_collection(creator, "List");
    for (const AnnotateObservation& o : obs) {
      void* e = new_collection(creator, "Associativearray");
      ArgRecord item = arg_object(ARG_MAIN, e);
      invoke_method(list, nullptr, MID_PUT, 1, &item);
      const int32_t f = o.function_code;
      // Finds the length without trailing blanks: BAR followed by five blanks goes from 8 to 3.
      uint32_t fl = 8;
      while (fl > 0 && o.function[fl - 1] == ' ') --fl;
      put(e, "FUNCTION", arg_text(0, o.function, fl));
      put(e, "NFUNCTION", arg_int(0, f));
      // A push carries only its name and code, so one entry in six stops here.
      if (f == 11) continue;
      put(e, "WHEN", arg_flag(0, 'A'));
      put(e, "XSYS", arg_flag(0, '2'));
      put(e, "YSYS", arg_flag(0, '2'));
      put(e, "ZSYS", arg_flag(0, '1'));
      if (f == 1 || f == 3 || f == 9 || f == 35) put(e, "HSYS", arg_flag(0, '3'));
      put(e, "X", arg_double(0, o.x));
      put(e, "Y", arg_double(0, o.y));
      put(e, "Z", arg_double(0, o.z));
      if (f == 1) put(e, "TEXT", arg_text(0, o.text, 4));
      if (f == 1 || f == 9 || f == 35) {
        // fmod keeps the sign of the angle, hence the added 360. An arrow is then folded into half
        // a turn: for observation 196 the angle -164 becomes 196 and then 16.
        double a = std::fmod(o.angle, 360.0);
        if (a < 0) a += 360;
        if (f == 35) a = std::fmod(std::fabs(a), 180.0);
        put(e, "ANGLE", arg_double(0, a));
      }
      if (f == 3 || f == 6 || f == 9 || f == 35) put(e, "LINE", arg_double(0, o.line));
      put(e, "COLOR", arg_text(0, o.colour, 4));
      put(e, "SIZE", arg_double(0, o.size));
      if (f == 35) put(e, "STYLE", arg_text(0, o.style, 0));
    }
    const int32_t n = static_cast<int32_t>(obs.size());
    // Items are numbered from 1. The entries are destroyed before the list is cleared because by
    // now only the list leads to them.
    for (int32_t i = 1; i <= n; ++i) {
      ArgRecord g[2] = {arg_int(ARG_INDEX, i), arg_empty(ARG_ITEM, AT_OBJECT)};
      invoke_method(list, nullptr, MID_GET, 2, g);
      destroy_object(g[1].as_ptr());
    }
    invoke_method(list, nullptr, MID_CLEAR, 0, nullptr);
    destroy_object(list);
  }
  host::object_destroy(creator);
}

// A chart holding the entries as its property sets, saved and loaded.
void BM_SaveAndLoad(benchmark::State& state) {
  Host& h = host_once();
  std::vector<AnnotateObservation> obs = observations();
  void* creator = nullptr;
  host::object_new("rpx", "graph_output", &creator);
  AnnotateContext ctx{};
  ctx.creator = creator;
  // The collection is filled outside the timed loop, so the conversion does not count towards
  // saving and loading.
  for (AnnotateObservation& o : obs) h.table->entries[8](&o, &ctx, nullptr, nullptr);
  void* chart = nullptr;
  host::object_new("template", "BarChart", &chart);
  ArgRecord name = arg_string(ARG_NAME, host_string_new(nullptr, "NOTES", 5));
  object_set_attributes(chart, 1, &name);
  ArgRecord sets = arg_object(static_cast<int16_t>(-GA_PROPERTY_SETS), ctx.collection);
  object_set_attributes(chart, 1, &sets);
  // Overwritten in each round, so the counter at the end reports the entries found in the last
  // chart loaded.
  size_t loaded = 0;
  for (auto _ : state) {
    host::store_save_object("NOTES", chart);
    void* back = nullptr;
    host::store_load_object("NOTES", &back);
    ArgRecord l = arg_empty(GA_PROPERTY_SETS, AT_OBJECT);
    if (back != nullptr) object_get_attributes(back, 1, &l);
    ArgRecord n = arg_empty(ATTR_ITEM_COUNT, AT_INT);
    if (l.as_ptr() != nullptr) object_get_attributes(l.as_ptr(), 1, &n);
    loaded = static_cast<size_t>(n.as_int());
    if (back != nullptr) destroy_object(back);
  }
  // The chart was given ctx.collection, so it goes before the end call closes that context. The
  // creator, which the context points to, goes last.
  destroy_object(chart);
  end_call(h.table, &ctx);
  host::object_destroy(creator);
  state.counters["entries"] = static_cast<double>(loaded);
}

// All three run a fixed three rounds, so the library does not choose a different count for each.
BENCHMARK(BM_AnnotateEntries)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HandWrittenLoop)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SaveAndLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace qor

BENCHMARK_MAIN();
