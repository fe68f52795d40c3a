// A 4 MB PNG inserted into a measured document (the image module's query,
// the file sent as hexadecimal "image_write" events, the page writer's
// decoding of them back into bytes) against a plain loop that reads the same
// file in records of 256 bytes, hex-encodes and decodes it. Both must give
// back the file's bytes exactly; the run prints the best time of each and
// their ratio.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "common/abi/image_module.h"
#include "common/abi/measured.h"
#include "common/abi/media.h"
#include "common/abi/script_template.h"
#include "common/invoke.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/measured/markup_document.h"
#include "host/measured/page_images.h"

namespace qor {
namespace {

// State shared by both benchmarks and main: each benchmark leaves its decoded bytes and best time
// here, and main compares them after the run.
struct Setup {
  std::string dir, png;
  std::string bytes;
  std::vector<uint8_t> inserted, looped;
  // The huge start values let the first measured time win the std::min.
  double insert_ms = 1e300, loop_ms = 1e300;
  bool ready = false;
};
Setup g;

// Appends one PNG chunk: big-endian length, four-letter type, data, CRC. The length counts the
// data alone, while the CRC covers type and data, so the empty IEND has length 0 but still a CRC
// over its four letters.
void chunk(std::string* out, const char* kind, const std::string& data) {
  const uint32_t n = static_cast<uint32_t>(data.size());
  const unsigned char length[4] = {
      static_cast<unsigned char>(n >> 24), static_cast<unsigned char>(n >> 16),
      static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n)};
  out->append(reinterpret_cast<const char*>(length), 4);
  std::string body = std::string(kind, 4) + data;
  out->append(body);
  const uint32_t crc =
      static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size()));
  const unsigned char c[4] = {
      static_cast<unsigned char>(crc >> 24), static_cast<unsigned char>(crc >> 16),
      static_cast<unsigned char>(crc >> 8), static_cast<unsigned char>(crc)};
  out->append(reinterpret_cast<const char*>(c), 4);
}

// An RGB PNG of noise, which does not compress: about 4 MB.
std::string noise_png(uint32_t w, uint32_t h) {
  // The fixed seed makes the same picture on every run.
  std::mt19937 random(7);
  std::string raw;
  raw.reserve(static_cast<size_t>(h) * (w * 3 + 1));
  for (uint32_t y = 0; y < h; ++y) {
    // Every PNG scanline starts with a filter byte, and 0 means unfiltered. That is the + 1 in the
    // reserve: 1180 rows of 3541 bytes make 4,178,380.
    raw.push_back('\0');
    for (uint32_t x = 0; x < w * 3; ++x) raw.push_back(static_cast<char>(random() & 0xFF));
  }
  // size goes in as the room available and comes back as the length written, so the buffer is cut
  // to it before it becomes the IDAT data.
  uLongf size = compressBound(raw.size());
  std::string packed(size, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
            reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 1);
  packed.resize(size);
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string ihdr(13, '\0');
  // Width and height are stored high byte first: 1180 is 0x049C, giving 00 00 04 9C.
  for (int i = 0; i < 4; ++i) {
    ihdr[i] = static_cast<char>(w >> (24 - 8 * i));
    ihdr[4 + i] = static_cast<char>(h >> (24 - 8 * i));
  }
  // Eight bits per sample and colour type 2, which is RGB. The three bytes left at zero choose the
  // standard compression and filtering and no interlacing.
  ihdr[8] = 8;
  ihdr[9] = 2;
  chunk(&png, "IHDR", ihdr);
  chunk(&png, "IDAT", packed);
  chunk(&png, "IEND", "");
  return png;
}

// Both benchmarks call this, and the work is done once. ready is set last, so main can tell from
// it whether there are results to compare and a directory to remove.
bool prepare() {
  if (g.ready) return true;
  host::host_start();
  if (status_failed(host::modules_load_default())) return false;
  g.dir = (std::filesystem::temp_directory_path() / ("qor-image-bench-" + std::to_string(getpid())))
              .string();
  std::filesystem::create_directories(g.dir);
  g.png = g.dir + "/noise.png";
  g.bytes = noise_png(1180, 1180);
  // The temporary stream closes at the end of this statement, so the file is complete before its
  // name is registered.
  std::ofstream(g.png, std::ios::binary) << g.bytes;
  host::fileref_set("NOISE", g.png);
  g.ready = true;
  return true;
}

// A steady clock, so a change of the system time cannot distort a difference.
double now_ms() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// One insertion into a fresh measured document whose events the page
// writer's decoding takes.
void insert_once() {
  void* driver = nullptr;
  void* doc = nullptr;
  host::object_new("MEASURED", "oda", &driver);
  ArgRecord owner = arg_object(ARG_OWNER, driver);
  host::object_new("MEASURED", "document", &doc, 1, &owner);
  // The sink appends, so without the clear a second insertion would follow the first one's bytes.
  // Clearing keeps the capacity, and the reserve spares the decoding any regrowth.
  g.inserted.clear();
  g.inserted.reserve(g.bytes.size());
  // Set before the document starts, so the sink is in place for the insertion. Events other than
  // image_write are accepted and dropped.
  host::measured::markup_document_sink_set(doc, [](const host::measured::PageEvent& e) {
    if (e.name == "image_write") host::measured::hex_decode_append(e.text(296), &g.inserted);
    return ST_OK;
  });
  ArgRecord mode = arg_int(ARG_MEASURE_MODE, 1);
  invoke_method(doc, nullptr, MID_DOC_START, 1, &mode);
  ArgRecord insert[] = {arg_text(ARG_GRAPH_NAME, "noise"), arg_text(ARG_FILE_REF, "NOISE   "),
                        arg_int(ARG_IMAGE_WRITE_FLAG, 1)};
  invoke_method(doc, nullptr, MID_IMAGE_INSERT, 3, insert);
  // The document was created with the driver as its owner, so it is destroyed first.
  host::object_destroy(doc);
  host::object_destroy(driver);
}

// The same bytes read in records of 256, hex-encoded and decoded in a loop.
void loop_once() {
  static const char digits[] = "0123456789ABCDEF";
  std::ifstream in(g.png, std::ios::binary);
  g.looped.clear();
  g.looped.reserve(g.bytes.size());
  char record[256];
  char hex[512];
  // A short last record makes read fail but leaves gcount above zero, so it is still handled. A
  // file of 600 bytes gives records of 256, 256 and 88, and an exact multiple of 256 ends on a
  // count of zero.
  while (in.read(record, sizeof record) || in.gcount() > 0) {
    const std::streamsize n = in.gcount();
    for (std::streamsize i = 0; i < n; ++i) {
      const auto b = static_cast<unsigned char>(record[i]);
      // High half first: byte 0xAF becomes "AF". Two digits per byte is why hex holds 512.
      hex[2 * i] = digits[b >> 4];
      hex[2 * i + 1] = digits[b & 15];
    }
    // The same decoder as in the insertion's sink, so the two times differ by the work around it.
    host::measured::hex_decode_append(std::string_view(hex, static_cast<size_t>(2 * n)), &g.looped);
    if (n < static_cast<std::streamsize>(sizeof record)) break;
  }
}

void BM_InsertPicture(benchmark::State& state) {
  if (!prepare()) {
    state.SkipWithError("set-up failed");
    return;
  }
  for (auto _ : state) {
    const double t = now_ms();
    insert_once();
    // Keeps the fastest pass, since the library's own figure averages the five iterations.
    g.insert_ms = std::min(g.insert_ms, now_ms() - t);
  }
}
BENCHMARK(BM_InsertPicture)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PlainLoop(benchmark::State& state) {
  if (!prepare()) {
    state.SkipWithError("set-up failed");
    return;
  }
  for (auto _ : state) {
    const double t = now_ms();
    loop_once();
    g.loop_ms = std::min(g.loop_ms, now_ms() - t);
  }
}
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace qor

// Written out instead of BENCHMARK_MAIN because the comparison needs both benchmarks finished. A
// difference in the bytes makes the exit status 1.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  using qor::g;
  if (!g.ready) return 0;
  const std::vector<uint8_t> file(g.bytes.begin(), g.bytes.end());
  const bool equal = g.inserted == file && g.looped == file;
  std::printf("a %.2f MB PNG, best of five: inserted %.1f ms, plain loop %.1f ms, ratio %.2f%s\n",
              g.bytes.size() / 1e6, g.insert_ms, g.loop_ms, g.insert_ms / g.loop_ms,
              equal ? "" : " (the bytes differ)");
  std::filesystem::remove_all(g.dir);
  return equal ? 0 : 1;
}
