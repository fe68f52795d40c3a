// 1,000 page set-ups of the measured driver (three titles, two footnotes,
// the date and the page number, each page ended by a line of body text)
// drawn into a PDF by the page writer, against drawing the same texts
// straight with cairo into a PDF of 1,000 pages, in one run.
#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/abi/measured.h"
#include "common/invoke.h"
#include "host/host.h"
#include "host/measured/furniture.h"
#include "host/measured/title_brackets.h"
#include "host/output/output.h"

namespace {

// Pages per iteration on both sides; the two benchmarks must share it for their times to be
// comparable.
constexpr int kPages = 1000;
// The second title holds two pieces, one left and one right, which is why the cairo benchmark
// lists Region report and Confidential as separate strings.
const std::vector<std::string> kTitles = {"Quarterly sales", "[j=l]Region report[j=r]Confidential",
                                          "All figures in dollars"};
const std::vector<std::string> kFootnotes = {"Prepared by the sales office",
                                             "[italic]Figures are not audited"};

// The folder is made on the first call and the path kept, so both benchmarks write to the same
// place. mkdtemp replaces the X characters in the array itself, hence the local char array and not
// a literal.
std::string folder() {
  static const std::string f = [] {
    char name[] = "/tmp/qor-furniture-bench-XXXXXX";
    return std::string(mkdtemp(name) != nullptr ? name : "/tmp");
  }();
  return f;
}

void store_lines() {
  // Starts from an empty store, so that nothing but these five lines can appear on the pages.
  qor::host::title_store_clear();
  // Numbering restarts for each letter, giving T 1 to 3 and F 1 to 2. The pairs hold pointers, so
  // the vectors are not copied.
  for (const auto& [letter, texts] : {std::pair{'T', &kTitles}, std::pair{'F', &kFootnotes}}) {
    int32_t n = 0;
    for (const std::string& t : *texts) {
      qor::host::TitleStoreLine line;
      qor::host::TitleBracketError error;
      qor::host::title_brackets_parse(t, &line, &error);
      line.number = ++n;
      qor::host::title_store_set(letter, line);
    }
  }
}

void BM_PageSetups(benchmark::State& state) {
  using namespace qor;
  // Host start, module loading and the title store come before the state loop and are therefore
  // not timed; creating, closing and destroying the driver are inside it.
  host::host_start();
  if (host::modules_load_default() != ST_OK) {
    state.SkipWithError("modules");
    return;
  }
  host::option_set_by_name("GENERIC", "1");
  store_lines();
  for (auto _ : state) {
    void* driver = nullptr;
    host::object_new("MEASURED", "oda", &driver);
    const std::string pdf = folder() + "/setups.pdf";
    std::vector<ArgRecord> options = {
        arg_text(ARG_BODY_FILE, pdf.data(), static_cast<uint32_t>(pdf.size())),
        arg_int(ARG_START_ON, 1)};
    // The count of 2 has to match the number of entries in options.
    invoke_method(driver, nullptr, MID_DESTINATION_OPTIONS, 2, options.data());
    void* doc = host::driver_part(driver)->document;
    for (int page = 0; page < kPages; ++page) {
      // The benchmark advances the job's page number itself, before the set-up call, so each
      // set-up finds a new number.
      ++static_cast<MarkupJobRecord*>(markup_oda_part(driver)->job)->page_number;
      invoke_method(driver, nullptr, MID_PAGE_SETUP, 0, nullptr);
      ArgRecord body[] = {arg_text(ARG_MAIN, "bodytbl"), arg_int(ARG_ONE_CALL, 1),
                          arg_text(ARG_VALUE, "Body")};
      invoke_method(doc, nullptr, MID_EVENT, 3, body);
    }
    // The output is closed inside the iteration and before the driver is destroyed, so finishing
    // the PDF counts towards the time.
    invoke_method(driver, nullptr, MID_OUTPUT_CLOSE, 0, nullptr);
    host::object_destroy(driver);
  }
  // Three iterations of 1,000 pages make 3,000 items, so the reported items per second are pages
  // per second.
  state.SetItemsProcessed(state.iterations() * kPages);
}
BENCHMARK(BM_PageSetups)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same texts at the same places, drawn with cairo's own text calls.
void BM_CairoStraight(benchmark::State& state) {
  // These are the finished texts with the bracket settings already taken out. The date and page
  // number are one constant string, so nothing is parsed or formatted per page on this side.
  const std::vector<std::string> header = {"Saturday, January 1, 2000 12:00:00 AM  1",
                                           "Quarterly sales", "Region report", "Confidential",
                                           "All figures in dollars"};
  const std::vector<std::string> footer = {"Prepared by the sales office",
                                           "Figures are not audited"};
  for (auto _ : state) {
    const std::string pdf = folder() + "/cairo.pdf";
    // The size is in points: 612 by 792 is 8.5 by 11 inches at 72 points to the inch.
    cairo_surface_t* surface = cairo_pdf_surface_create(pdf.c_str(), 612, 792);
    cairo_t* cr = cairo_create(surface);
    for (int page = 0; page < kPages; ++page) {
      cairo_select_font_face(cr, "Liberation Serif", CAIRO_FONT_SLANT_NORMAL,
                             CAIRO_FONT_WEIGHT_BOLD);
      cairo_set_font_size(cr, 13);
      double y = 54;
      for (const std::string& t : header) {
        // y grows before it is used, so the five header lines land at 70, 86, 102, 118 and 134;
        // the footer lines below land at 712 and 724 in the same way.
        cairo_move_to(cr, 54, y += 16);
        cairo_show_text(cr, t.c_str());
      }
      cairo_select_font_face(cr, "Liberation Serif", CAIRO_FONT_SLANT_ITALIC,
                             CAIRO_FONT_WEIGHT_NORMAL);
      cairo_set_font_size(cr, 9);
      y = 700;
      for (const std::string& t : footer) {
        cairo_move_to(cr, 54, y += 12);
        cairo_show_text(cr, t.c_str());
      }
      // No new font is selected here, so the body text uses the footer's italic face at size 9.
      cairo_move_to(cr, 54, 200);
      cairo_show_text(cr, "Body");
      // Emits the page and starts a blank one; without it all the texts would pile up on a single
      // page.
      cairo_show_page(cr);
    }
    cairo_destroy(cr);
    // Finishing the surface completes the PDF file, so that work is timed here too, as it is for
    // the driver.
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
  }
  state.SetItemsProcessed(state.iterations() * kPages);
}
BENCHMARK(BM_CairoStraight)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(folder());
  return 0;
}
