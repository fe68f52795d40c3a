// Measuring on a script document's easel against the measured
// destination's extent service called directly, in the same run: 1,000,000
// words (fixed seed) through the easel's 1054 in a DC.FONT of Helvetica at
// 10 points, and through host_gfx_text_extent on the same face; then
// 100,000 widest-digit calls (6755, kept per font record) against as many
// 1054 calls. Prints the times and ratios (1054 within 1.5x of the direct
// service; 6755 within 2x of 1054).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/example_document.h"
#include "bench/word_list.h"
#include "common/abi/easel.h"
#include "common/abi/output.h"
#include "common/abi/script_document.h"
#include "common/abi/style_template.h"
#include "host/fonts/fonts.h"
#include "host/services.h"

namespace qor {
namespace {

// With a million words, 1 ms of run time equals 1 ns per word; with 100,000 digit calls, 1 ms
// equals 10 ns per call.
constexpr int kWords = 1000000;
constexpr int kDigitCalls = 100000;

// Built once by prepare and used by the four benchmarks, then torn down by main. The records in
// measure point at the style array, so it has to stay in this one global object.
struct Run {
  std::string dir;
  void* document = nullptr;
  void* font = nullptr;
  ArgRecord style[kStyleRecordEntries];
  bench::Measured easel, direct, digits, measures;
  int64_t easel_total = 0, direct_total = 0;
  bool ready = false;
};
Run g;

// The list is generated on the first call and then reused, so the easel and the direct service
// measure identical words.
const std::vector<std::string>& words() {
  static const std::vector<std::string> list = qor::bench::random_words(kWords, 34);
  return list;
}

// Reads the easel out of the script document, so it may be called only after prepare has created
// g.document.
void* easel() {
  return script_document_part(g.document)->easel;
}

bool prepare() {
  if (g.ready) return true;
  if (!bench::example_document_setup(QOR_EXAMPLES_DIR, &g.dir)) return false;
  const std::string lua = g.dir + "/easel.lua";
  // The temporary stream is closed at the end of this statement, so the whole script is on disk
  // before object_new gets its path.
  std::ofstream(lua) << "return {settings = {[4314] = 300}, events = {}}\n";
  ArgRecord name = arg_text(ARG_TAGSET_NAME, lua.data(), static_cast<uint32_t>(lua.size()));
  if (host::object_new("script", "document", &g.document, 1, &name) < 0) return false;
  // Both structures are static because the font is given their addresses; they stay valid after
  // prepare returns.
  static LengthValue size{10, SU_PT, 0, 0};
  static FontAttributes attributes{};
  attributes.family_set = 1;
  attributes.family = "Helvetica";
  // This is the character count of "Helvetica" and has to change together with the family name.
  attributes.family_length = 9;
  attributes.size_set = 1;
  attributes.size = &size;
  ArgRecord make[2] = {arg_pointer(ARG_FONT_ATTRIBUTES, &attributes),
                       arg_object(ARG_EASEL, easel())};
  if (host::object_new("script", "font", &g.font, 2, make) < 0) return false;
  // The font is asked for its record, which comes back in this argument. It goes into the style
  // record's font slot, while the other slots stay empty.
  ArgRecord record = arg_pointer(ARG_FONT_RECORD, nullptr);
  invoke_method(g.font, nullptr, MID_FONT_RECORD_GET, 1, &record);
  for (ArgRecord& e : g.style) e = arg_empty(0);
  g.style[kStyleSlotFontRecord] = arg_pointer(ARG_FONT_RECORD, record.as_ptr());
  // Generates the word list now, so that its cost does not fall into the first timed iteration.
  words();
  g.ready = true;
  return true;
}

// The records of a measure, made once; each call sets the text (the easel
// resets the out records itself).
int32_t measure(const char* text, size_t length) {
  static ArgRecord m[4] = {arg_pointer(ARG_STYLE_RECORD, g.style),
                           arg_text(ARG_MEASURED_TEXT, nullptr, 0), arg_int(ARG_LINE_HEIGHT, 0),
                           arg_int(ARG_TEXT_WIDTH, 0)};
  static void* const target = easel();
  m[1].address = const_cast<char*>(text);
  m[1].length = length;
  invoke_method(target, nullptr, MID_MEASURE_TEXT, 4, m);
  return m[3].as_int();
}

void BM_EaselMeasure(benchmark::State& state) {
  bench::measure(
      state, prepare,
      [] {
        // The sum is 64 bits wide: over a million words an int32_t would overflow once the mean
        // width passed 2,147.
        int64_t total = 0;
        for (const std::string& w : words()) total += measure(w.data(), w.size());
        g.easel_total = total;
      },
      &g.easel);
}
BENCHMARK(BM_EaselMeasure)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DirectExtent(benchmark::State& state) {
  bench::measure(
      state, prepare,
      [] {
        // The face is looked up once per iteration, outside the word loop, so the lookup hardly
        // weighs on the time per word.
        host::fonts::MeasuringFont* font =
            host::fonts::font_at(host::fonts::face_find("Helvetica", false, false, nullptr), 100);
        int64_t total = 0;
        for (const std::string& w : words()) {
          int32_t width = 0;
          hostimpl::host_gfx_text_extent(nullptr, font, w.data(), static_cast<int32_t>(w.size()),
                                         &width);
          total += width;
        }
        g.direct_total = total;
      },
      &g.direct);
}
BENCHMARK(BM_DirectExtent)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WidestDigit(benchmark::State& state) {
  bench::measure(
      state, prepare,
      [] {
        int64_t total = 0;
        for (int i = 0; i < kDigitCalls; ++i) {
          // Unlike measure, this loop builds its two records and fetches the easel anew for each
          // call, so that small cost is part of the 6755 time.
          ArgRecord r[2] = {arg_pointer(0, g.style), arg_int(0, 0)};
          invoke_method(easel(), nullptr, MID_EASEL_DIGIT_WIDTH, 2, r);
          total += r[1].as_int();
        }
        benchmark::DoNotOptimize(total);
      },
      &g.digits);
}
BENCHMARK(BM_WidestDigit)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MeasureCalls(benchmark::State& state) {
  bench::measure(
      state, prepare,
      [] {
        int64_t total = 0;
        // Uses the first 100,000 words. The index is not checked, so kDigitCalls must not exceed
        // kWords.
        const auto& list = words();
        for (int i = 0; i < kDigitCalls; ++i) {
          total +=
              measure(list[static_cast<size_t>(i)].data(), list[static_cast<size_t>(i)].size());
        }
        benchmark::DoNotOptimize(total);
      },
      &g.measures);
}
BENCHMARK(BM_MeasureCalls)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace qor

int main(int argc, char** argv) {
  qor::bench::run_benchmarks(&argc, argv);
  using qor::g;
  // Both times of the main comparison are needed. The digit pair is tested separately below, so a
  // filter that leaves it out still gets the first ratio.
  if (!g.ready || g.easel.best_ms == 0 || g.direct.best_ms == 0) return 0;
  std::printf("%d words: easel 1054 %.1f ms, extent service %.1f ms, ratio %.2f\n", qor::kWords,
              g.easel.best_ms, g.direct.best_ms, g.easel.best_ms / g.direct.best_ms);
  if (g.digits.best_ms > 0 && g.measures.best_ms > 0) {
    std::printf("%d calls: 6755 %.2f ms, 1054 %.2f ms, ratio %.2f\n", qor::kDigitCalls,
                g.digits.best_ms, g.measures.best_ms, g.digits.best_ms / g.measures.best_ms);
  }
  // The font was made with the document's easel, so it is destroyed before the document.
  qor::host::object_destroy(g.font);
  qor::host::object_destroy(g.document);
  std::filesystem::remove_all(g.dir);
  return 0;
}
