// The inline formatting reader over 10 MB of text (fixed seed: words and
// blanks, an escape of some kind about every 100 bytes) with a sink copying
// its runs into one buffer, against a memchr-based copy of the same text's
// words into one buffer, in the same run; then the elements per second of
// a 1 MB put through a script document's element manager. Prints both times
// and their ratio (the reader within 3x of the copy).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bench/example_document.h"
#include "common/abi/document.h"
#include "common/abi/inline_element.h"
#include "common/inline_reader.h"
#include "common/object_list.h"

namespace qor {
namespace {

namespace in = inline_syntax;

constexpr size_t kBytes = 10u << 20;
// The put takes only this many bytes from the front of the same 10 MB text.
constexpr size_t kPutBytes = 1u << 20;

// Words and blanks, with one of the escapes every 100 bytes or so.
std::string make_text(size_t bytes) {
  static constexpr const char* kEscapes[] = {
      "^{super 2}", "^{sub i}", "^{unicode 03B1}", "^{style [color=red]w}", "^n",
      "^3_",        "^R'raw'",  "^{dest [X]d}",    "(*ESC*){dagger}",       "^{raw r}"};
  // The standard fixes this generator's output for a given seed, and the draws are reduced with %
  // instead of a library distribution, whose results may differ between implementations.
  std::mt19937 random(35);
  std::string text;
  // The 64 spare bytes cover the overshoot: the last pass starts below the limit and adds at most
  // 10 letters, 2 blanks, a 21-byte escape and a blank, 34 bytes in all.
  text.reserve(bytes + 64);
  size_t next_escape = 100;
  while (text.size() < bytes) {
    const size_t length = 2 + random() % 9;
    for (size_t i = 0; i < length; ++i) text += static_cast<char>('a' + random() % 26);
    // About one word in seven is followed by two blanks, so runs of blanks occur as well as single
    // ones.
    text += random() % 7 == 0 ? "  " : " ";
    if (text.size() >= next_escape) {
      text += kEscapes[random() % std::size(kEscapes)];
      text += ' ';
      // Counted from the end of the escape just added: the next one follows the first word that
      // ends at least 80 to 119 bytes later.
      next_escape = text.size() + 80 + random() % 40;
    }
  }
  return text;
}

// Built on the first call and then kept, so the reader, the copy and the put all work on the same
// bytes.
const std::string& text() {
  static const std::string t = make_text(kBytes);
  return t;
}

// Only text, blanks and raw text reach the buffer. The other events are accepted and dropped, so
// the output is shorter than the input and is no full rendering of it.
class CopySink : public in::Sink {
 public:
  std::string out;
  Status text(std::string_view run) override {
    out.append(run);
    return ST_OK;
  }
  Status blanks(int32_t count, bool) override {
    out.append(static_cast<size_t>(count), ' ');
    return ST_OK;
  }
  Status line_break() override { return ST_OK; }
  Status function(std::string_view, std::string_view) override { return ST_OK; }
  Status nbsp(int32_t) override { return ST_OK; }
  Status raw_text(std::string_view, std::string_view raw) override { return text(raw); }
  Status message(int32_t) override { return ST_OK; }
  Status span_open(const in::Span&) override { return ST_OK; }
  Status span_close(const in::Span&, Status) override { return ST_OK; }
};

// Filled by the benchmarks and read by main after the run. A figure that is not above zero makes
// main leave out the line that needs it.
bench::Measured reader_time, copy_time, put_time;
size_t elements_made = 0;

void BM_Reader(benchmark::State& state) {
  bench::measure(
      state, [] { return !text().empty(); },
      [] {
        CopySink sink;
        sink.out.reserve(kBytes);
        in::inline_read(in::Syntax{.escape = '^'}, text(), in::kAll, sink);
        benchmark::DoNotOptimize(sink.out.data());
      },
      &reader_time);
}
BENCHMARK(BM_Reader)->Unit(benchmark::kMillisecond)->Iterations(5);

// The words between blanks found with memchr, copied into one buffer.
void BM_MemchrCopy(benchmark::State& state) {
  bench::measure(
      state, [] { return !text().empty(); },
      [] {
        std::string out;
        out.reserve(kBytes);
        const std::string& t = text();
        const char* p = t.data();
        const char* end = p + t.size();
        while (p < end) {
          const char* blank = static_cast<const char*>(std::memchr(p, ' ', end - p));
          if (blank == nullptr) blank = end;
          // With two blanks in a row the second search finds its blank at once and appends an
          // empty word, so the output equals the input byte for byte.
          out.append(p, blank);
          if (blank < end) out.push_back(' ');
          p = blank + 1;
        }
        benchmark::DoNotOptimize(out.data());
      },
      &copy_time);
}
BENCHMARK(BM_MemchrCopy)->Unit(benchmark::kMillisecond)->Iterations(5);

std::string dir;
void* document = nullptr;

bool prepare_document() {
  // The document is made once and shared by later calls; main destroys it.
  if (document != nullptr) return true;
  if (!bench::example_document_setup(QOR_EXAMPLES_DIR, &dir)) return false;
  const std::string lua = dir + "/inline.lua";
  // The temporary stream closes at the end of this statement, so the script is completely written
  // before the document is created from its path.
  std::ofstream(lua) << "return {settings = {[4314] = 300}, events = {}}\n";
  ArgRecord name = arg_text(ARG_TAGSET_NAME, lua.data(), static_cast<uint32_t>(lua.size()));
  host::inline_escape_set('^');
  return host::object_new("script", "document", &document, 1, &name) >= 0;
}

void BM_ElementPut(benchmark::State& state) {
  bench::measure(
      state, prepare_document,
      [] {
        // A fresh manager for each run keeps elements from adding up, so elements_made is the
        // count of a single put. Creating and destroying it are part of the measured body.
        void* manager = nullptr;
        ArgRecord create = arg_object(ARG_FOR_DOCUMENT, document);
        host::object_new("script", "elementmgr", &manager, 1, &create);
        // The cut is made by bytes and may fall inside a word or an escape.
        const std::string_view t(text().data(), kPutBytes);
        ArgRecord put[2] = {arg_int(ARG_EL_NO_MEASURE, 1),
                            arg_text(ARG_PUT_TEXT, t.data(), static_cast<uint32_t>(t.size()))};
        invoke_method(manager, nullptr, MID_PUT, 2, put);
        ArgRecord list = arg_object(ATTR_EL_CHILDREN, nullptr);
        object_get_attributes(manager, 1, &list);
        int32_t made = 0;
        object_list_count(list.as_ptr(), &made);
        elements_made = static_cast<size_t>(made);
        host::object_destroy(manager);
      },
      &put_time);
}
BENCHMARK(BM_ElementPut)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace qor

int main(int argc, char** argv) {
  qor::bench::run_benchmarks(&argc, argv);
  using namespace qor;
  if (reader_time.best_ms > 0 && copy_time.best_ms > 0) {
    std::printf("10 MB: reader %.1f ms, memchr copy %.1f ms, ratio %.2f\n", reader_time.best_ms,
                copy_time.best_ms, reader_time.best_ms / copy_time.best_ms);
  }
  // The rate divides by seconds: 50,000 elements in 20 ms would print as 2,500,000 a second.
  if (put_time.best_ms > 0) {
    std::printf("1 MB put: %zu top-level elements in %.1f ms, %.0f elements a second\n",
                elements_made, put_time.best_ms,
                static_cast<double>(elements_made) / (put_time.best_ms / 1000.0));
  }
  // The document goes first, then the directory that holds its script. Both tests cover a run in
  // which the setup was not called or failed early.
  if (document != nullptr) host::object_destroy(document);
  if (!dir.empty()) std::filesystem::remove_all(dir);
  return 0;
}
