// A 5 MB image map file (area lines with accented names) copied into a
// tagset document through the transcoding copy of the graph views (a
// flat-file stream read in records of 8,192 bytes, pieces cut between UTF-8
// characters, each written as a put_value event and flushed), against a plain
// loop of read and write calls with the same record size, in one run. Both
// outputs must be equal byte for byte; the run prints the best processor
// time of each and their ratio, and the copy's time into a Latin-1 host.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/example_document.h"
#include "common/abi/script_template.h"
#include "graph/views/transcoding_copy.h"

namespace qor {
namespace {

constexpr size_t kFileBytes = 5u << 20;
constexpr int32_t kRecordSize = 8192;

struct Setup {
  std::string dir;
  std::string map_file;
  double copy_ms = 0, loop_ms = 0;  // the best processor time of ten runs
  bool ready = false;
  bool tried = false;
};
Setup g;

// Area lines until the file holds 5 MB: names with two- and three-byte
// characters fall on every position of the records.
std::string map_text() {
  std::string text;
  text.reserve(kFileBytes + 256);
  text += "<map name=\"graph0\">\n";
  for (int i = 0; text.size() < kFileBytes; ++i) {
    char line[256];
    std::snprintf(line, sizeof line,
                  "<area shape=\"rect\" coords=\"%d,%d,%d,%d\" "
                  "href=\"r%d.html\" alt=\"R\xC3\xA9gion %d: %d \xE2\x82\xAC\">\n",
                  i % 640, i % 480, i % 640 + 20, i % 480 + 40, i, i, i * 7);
    text += line;
  }
  text += "</map>\n";
  return text;
}

bool prepare() {
  if (g.tried) return g.ready;
  g.tried = true;
  if (!bench::example_document_setup(QOR_EXAMPLES_DIR, &g.dir)) return false;
  if (!bench::tagset_store(
          "tagsets.pieces",
          "OUTPUT_TYPE = 'txt';\nDEFINE EVENT put_value; put VALUE; END;\nEND;\n")) {
    return false;
  }
  g.map_file = g.dir + "/graph0.map";
  std::ofstream(g.map_file, std::ios::binary) << map_text();
  g.ready = true;
  return true;
}

// The copy of the map file into a fresh document writing DIR/out/body.txt;
// the processor time from the copy's start to the document's file closed
// (the document's making, which loads its tagset, is not counted).
double run_copy(const char* encoding) {
  host::option_set(OPT_ENCODING, encoding);
  void* stream = nullptr;
  ArgRecord create = arg_text(ARG_FILE_PATH, g.map_file.c_str());
  host::object_new("rpx", "stream_flatfile", &stream, 1, &create);
  ArgRecord size = arg_int(ARG_RECORD_SIZE, kRecordSize);
  object_set_attributes(stream, 1, &size);
  void* document = nullptr;
  ArgRecord named = arg_text(ARG_TAGSET_NAME, "tagsets.pieces");
  host::object_new("tagset", "document", &document, 1, &named);
  const double t0 = bench::cpu_ms();
  ArgRecord mode = arg_flag(0, static_cast<uint8_t>(kStreamInput));
  invoke_method(stream, nullptr, MID_STREAM_OPEN, 1, &mode);
  const int32_t copied = graph::transcoding_stream_copy(stream, document, host::host_allocator());
  host::object_destroy(document);
  host::object_destroy(stream);
  const double ms = bench::cpu_ms() - t0;
  host::option_set(OPT_ENCODING, "");
  if (copied != 1) std::fprintf(stderr, "the copy failed\n");
  return ms;
}

// read and write calls of the same record size, a write per record.
void run_loop() {
  const int in = open(g.map_file.c_str(), O_RDONLY);
  const int out = open((g.dir + "/loop.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char> buffer(kRecordSize);
  for (;;) {
    const ssize_t n = read(in, buffer.data(), buffer.size());
    if (n <= 0) break;
    if (write(out, buffer.data(), static_cast<size_t>(n)) != n) break;
  }
  close(out);
  close(in);
}

void BM_TranscodingCopy(benchmark::State& state) {
  if (!prepare()) {
    state.SkipWithError("set-up failed");
    return;
  }
  for (auto _ : state) {
    const double ms = run_copy("utf-8");
    if (g.copy_ms == 0 || ms < g.copy_ms) g.copy_ms = ms;
  }
}
BENCHMARK(BM_TranscodingCopy)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_PlainReadWriteLoop(benchmark::State& state) {
  if (!prepare()) {
    state.SkipWithError("set-up failed");
    return;
  }
  for (auto _ : state) {
    const double t0 = bench::cpu_ms();
    run_loop();
    const double ms = bench::cpu_ms() - t0;
    if (g.loop_ms == 0 || ms < g.loop_ms) g.loop_ms = ms;
  }
}
BENCHMARK(BM_PlainReadWriteLoop)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace qor

int main(int argc, char** argv) {
  qor::bench::run_benchmarks(&argc, argv);
  using qor::g;
  if (!g.ready || g.copy_ms == 0 || g.loop_ms == 0) return 0;
  const std::string copied = qor::bench::read_file(g.dir + "/out/body.txt");
  const std::string looped = qor::bench::read_file(g.dir + "/loop.txt");
  const bool equal = copied == looped && copied == qor::bench::read_file(g.map_file);
  std::printf("outputs %s (%zu bytes)\n", equal ? "equal byte for byte" : "DIFFER", copied.size());
  std::printf(
      "best processor time of ten runs: transcoding copy %.1f ms, read and write loop %.1f ms, "
      "ratio %.2f\n",
      g.copy_ms, g.loop_ms, g.copy_ms / g.loop_ms);
  // The copy into a Latin-1 host, once, after the compared files are read.
  std::printf("the copy into a Latin-1 host once: %.1f ms\n", qor::run_copy("latin1"));
  std::filesystem::remove_all(g.dir);
  return equal ? 0 : 1;
}
