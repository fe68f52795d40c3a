// Line layout of scripted text through a script document's element manager
// and its real easel (FreeType metrics), with an easel in front of it that
// counts what is measured:
// - a text run of 2,000 and one of 20,000 characters, an opening bracket
//   every 5 characters, laid out at a width of 20 characters in the same
//   run: the easel measurements per output line of the two (the long one's
//   within 1.5x of the short one's) and the time per line;
// - the put, the layout and the render of a 10 KB paragraph of words at
//   widths of 20, 80 and 400 characters.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/example_document.h"
#include "common/abi/document.h"
#include "common/abi/easel.h"
#include "common/abi/inline_element.h"
#include "common/abi/script_table.h"
#include "common/object_list.h"
#include "host/classes.h"

namespace qor {
namespace {

std::string dir;
void* document = nullptr;
void* real_easel = nullptr;
void* counting_easel = nullptr;
host::DefaultFontStyle default_font;
ArgRecord* style = nullptr;
int64_t measures = 0;

// The counting easel: every measure handed on to the document's easel.
Status count_and_forward(void*, const BindingData*, int32_t number, int32_t count,
                         ArgRecord* args) {
  if (number == MID_MEASURE_TEXT) ++measures;
  return invoke_method(real_easel, nullptr, number, count, args);
}
constexpr host::HostMethod kCountingMethods[] = {{MID_MEASURE_TEXT, &count_and_forward},
                                                 {MID_LINE_EXTENT, &count_and_forward},
                                                 {MID_BLANK_EXTENT, &count_and_forward},
                                                 {MID_DIGIT_ZERO_WIDTH, &count_and_forward}};

bool prepare() {
  if (document != nullptr) return true;
  if (!bench::example_document_setup(QOR_EXAMPLES_DIR, &dir)) return false;
  const std::string lua = dir + "/layout.lua";
  std::ofstream(lua) << "return {settings = {[4314] = 300}, events = {}}\n";
  ArgRecord name = arg_text(ARG_TAGSET_NAME, lua.data(), static_cast<uint32_t>(lua.size()));
  host::inline_escape_set('^');
  if (host::object_new("script", "document", &document, 1, &name) < 0) return false;
  ArgRecord r[2] = {arg_object(ARG_EASEL, nullptr), arg_pointer(ARG_STYLE_RECORD, nullptr)};
  if (object_get_attributes(document, 2, r) < 0 || r[0].as_ptr() == nullptr) return false;
  real_easel = r[0].as_ptr();
  if (host::script_document_default_font(document, &default_font) < 0) return false;
  style = default_font.style.data();
  host::host_class_define({"BENCH", "COUNTING_EASEL", "BASE.OBJECT", 0, kCountingMethods,
                           static_cast<uint32_t>(std::size(kCountingMethods))});
  return host::object_new("bench", "counting_easel", &counting_easel) >= 0;
}

void* manager_with(std::string_view text) {
  void* manager = nullptr;
  ArgRecord create[2] = {arg_object(ARG_FOR_DOCUMENT, document),
                         arg_object(ARG_EL_EASEL, counting_easel)};
  host::object_new("script", "elementmgr", &manager, 2, create);
  ArgRecord put = arg_text(ARG_PUT_TEXT, text.data(), static_cast<uint32_t>(text.size()));
  invoke_method(manager, nullptr, MID_PUT, 1, &put);
  return manager;
}

// Lays out at a width of `chars` widths of "0"; the lines made (one more
// than the wrap breaks).
int32_t lay_out(void* manager, int32_t chars) {
  ArgRecord r[2] = {arg_int(ARG_WIDTH_CHARS, chars), arg_pointer(ARG_STYLE_RECORD, style)};
  if (invoke_method(manager, nullptr, MID_CELL_LAYOUT, 2, r) < 0) return 0;
  ArgRecord list = arg_object(ATTR_EL_CHILDREN, nullptr);
  object_get_attributes(manager, 1, &list);
  int32_t lines = 1;
  for (void* element : object_list_items(list.as_ptr())) {
    ArgRecord kind = arg_int(ATTR_EL_KIND, 0);
    object_get_attributes(element, 1, &kind);
    lines += kind.as_int() == ELK_WRAP ? 1 : 0;
  }
  return lines;
}

std::string bracketed(size_t length);

// The measurements a search walking each line's text from its end would
// make for the same cuts: every opening bracket from the end of the rest
// back to the cut is a candidate measured (a run of ASCII has no other
// candidates before the bracket pass finds its cut).
double walk_from_end_per_line(void* manager) {
  ArgRecord list = arg_object(ATTR_EL_CHILDREN, nullptr);
  object_get_attributes(manager, 1, &list);
  std::vector<size_t> kept;
  size_t total = 0;
  for (void* element : object_list_items(list.as_ptr())) {
    ArgRecord r[2] = {arg_int(ATTR_EL_KIND, 0), arg_text(ATTR_EL_TEXT, nullptr, 0)};
    object_get_attributes(element, 2, r);
    if (r[0].as_int() != ELK_TEXT) continue;
    kept.push_back(r[1].text_length());
    total += r[1].text_length();
  }
  if (kept.empty()) return 0;
  const std::string text = bracketed(total);
  int64_t walked = 0;
  size_t start = 0;
  for (size_t line = 0; line + 1 < kept.size(); ++line) {
    const size_t rest = total - start;
    for (size_t l = rest - 2; l >= kept[line] && l > 0; --l) {
      if (text[start + l] == '(') ++walked;
    }
    start += kept[line];
  }
  return static_cast<double>(walked) / static_cast<double>(kept.size());
}

std::string bracketed(size_t length) {
  std::string text;
  while (text.size() < length) text += "(abcd";
  text.resize(length);
  return text;
}

struct RunFigures {
  bench::Measured time;
  double measures_per_line = 0;
  double walk_from_end = 0;
  int32_t lines = 0;
};
RunFigures runs[2];

void BM_LongRun(benchmark::State& state) {
  const auto length = static_cast<size_t>(state.range(0));
  RunFigures& f = runs[length > 2000 ? 1 : 0];
  const std::string text = bracketed(length);
  bench::measure(
      state, prepare,
      [&] {
        void* manager = manager_with(text);
        const int64_t before = measures;
        f.lines = lay_out(manager, 20);
        f.measures_per_line = f.lines > 0 ? static_cast<double>(measures - before) / f.lines : 0;
        host::object_destroy(manager);
      },
      &f.time);
  // Outside the timing: what a walk from the end would have measured.
  void* manager = manager_with(text);
  lay_out(manager, 20);
  f.walk_from_end = walk_from_end_per_line(manager);
  host::object_destroy(manager);
}
BENCHMARK(BM_LongRun)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

std::string paragraph() {
  std::mt19937 random(36);
  std::string text;
  while (text.size() < 10240) {
    const size_t length = 1 + random() % 10;
    for (size_t i = 0; i < length; ++i) text += static_cast<char>('a' + random() % 26);
    text += ' ';
  }
  return text;
}

struct ParagraphFigures {
  double put = 0, layout = 0, render = 0;  // best milliseconds
  int32_t lines = 0;
};
ParagraphFigures paragraphs[3];
constexpr int32_t kWidths[3] = {20, 80, 400};

void keep_best(double* best, double ms) {
  if (*best == 0 || ms < *best) *best = ms;
}

void BM_Paragraph(benchmark::State& state) {
  const auto which = static_cast<size_t>(state.range(0));
  ParagraphFigures& f = paragraphs[which];
  static const std::string text = paragraph();
  bench::Measured whole;
  bench::measure(
      state, prepare,
      [&] {
        double t0 = bench::cpu_ms();
        void* manager = manager_with(text);
        double t1 = bench::cpu_ms();
        keep_best(&f.put, t1 - t0);
        f.lines = lay_out(manager, kWidths[which]);
        t0 = bench::cpu_ms();
        keep_best(&f.layout, t0 - t1);
        ArgRecord event = arg_int(0, 32);
        invoke_method(manager, nullptr, MID_ELEMENT_RENDER, 1, &event);
        t1 = bench::cpu_ms();
        keep_best(&f.render, t1 - t0);
        host::object_destroy(manager);
      },
      &whole);
}
BENCHMARK(BM_Paragraph)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace qor

int main(int argc, char** argv) {
  qor::bench::run_benchmarks(&argc, argv);
  using namespace qor;
  for (int k = 0; k < 2; ++k) {
    const RunFigures& f = runs[k];
    if (f.lines == 0) continue;
    std::printf(
        "run of %d characters at 20: %d lines, %.2f measurements a line, %.1f us a line; a walk "
        "from the end: %.1f measurements a line\n",
        k == 0 ? 2000 : 20000, f.lines, f.measures_per_line, f.time.best_ms * 1000.0 / f.lines,
        f.walk_from_end);
  }
  if (runs[0].measures_per_line > 0 && runs[0].walk_from_end > 0) {
    std::printf("measurements a line, 20,000 against 2,000: %.2fx (a walk from the end: %.2fx)\n",
                runs[1].measures_per_line / runs[0].measures_per_line,
                runs[1].walk_from_end / runs[0].walk_from_end);
  }
  for (int k = 0; k < 3; ++k) {
    const ParagraphFigures& f = paragraphs[k];
    if (f.lines == 0) continue;
    std::printf("10 KB paragraph at %d: %d lines; put %.2f ms, layout %.2f ms, render %.2f ms\n",
                kWidths[k], f.lines, f.put, f.layout, f.render);
  }
  if (counting_easel != nullptr) host::object_destroy(counting_easel);
  if (document != nullptr) host::object_destroy(document);
  host::default_font_style_clear(&default_font);
  if (!dir.empty()) std::filesystem::remove_all(dir);
  return 0;
}
