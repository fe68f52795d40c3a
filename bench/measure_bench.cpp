// Text extents of 1,000,000 words (fixed seed; words of 2 to 12 letters,
// some with accented letters) through the host's measuring font, against
// an uncached FreeType loop over the same words (glyph index and unhinted
// advance of each character, summed and scaled), in one run.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <random>
#include <string>
#include <vector>

#include "bench/word_list.h"
#include "host/fonts/fonts.h"

namespace {

// The static list is built on the first call and shared by both benchmarks, so they measure
// identical words. Each calls this before its timed loop, which keeps the generation out of the
// results.
const std::vector<std::string>& words() {
  static const std::vector<std::string> list = qor::bench::random_words(1000000, 21);
  return list;
}

qor::host::fonts::MeasuringFont* font() {
  static qor::host::fonts::MeasuringFont* f = qor::host::fonts::font_at(
      qor::host::fonts::face_find("Helvetica", false, false, nullptr), 100);
  return f;
}

void BM_ExtentsCached(benchmark::State& state) {
  const auto& list = words();
  for (auto _ : state) {
    int64_t total = 0;
    for (const std::string& w : list)
      total += qor::host::fonts::text_width(font(), w.data(), w.size());
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(list.size()));
}
BENCHMARK(BM_ExtentsCached)->Unit(benchmark::kMillisecond);

// Reads one UTF-8 character at *i and moves *i past it. For the bytes C3 A9 the lead gives extra =
// 1 and 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 = 0xE9, and *i grows by 2.
uint32_t decode(const std::string& w, size_t* i) {
  const auto c = static_cast<unsigned char>(w[*i]);
  if (c < 0x80) return w[(*i)++];
  const int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : 3;
  // Lead bytes of two, three and four byte sequences carry 5, 4 and 3 payload bits, hence the
  // masks 0x1F, 0x0F and 0x07.
  uint32_t cp = c & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(w[*i + k]) & 0x3F);
  *i += static_cast<size_t>(extra) + 1;
  return cp;
}

void BM_ExtentsFreeTypeUncached(benchmark::State& state) {
  const auto& list = words();
  FT_Library lib = nullptr;
  FT_Init_FreeType(&lib);
  FT_Face face = nullptr;
  // Opens the file behind the cached font's face, so both benchmarks take their advances from the
  // same font.
  FT_New_Face(lib, qor::host::fonts::face_file(font()->face).c_str(), 0, &face);
  for (auto _ : state) {
    int64_t total = 0;
    for (const std::string& w : list) {
      int64_t units = 0;
      for (size_t i = 0; i < w.size();) {
        FT_Fixed advance = 0;
        // No size is set on the face, so the advances must be asked for in font units. They add up
        // exactly, and rounding happens once per word.
        FT_Get_Advance(face, FT_Get_Char_Index(face, decode(w, &i)),
                       FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING, &advance);
        units += advance;
      }
      // Adding half an em rounds to nearest. With 2048 units per em, 1000 units give (200000 +
      // 1024) / 2048 = 98.
      total += (units * 100 * 2 + face->units_per_EM / 2) / face->units_per_EM;
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(list.size()));
  // The face goes first, because closing the library also destroys the faces still open in it.
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
}
BENCHMARK(BM_ExtentsFreeTypeUncached)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
