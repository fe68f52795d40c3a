// What the document benchmarks share: the example tagset compiled into a
// template store of a temporary folder, the HTML character map written by
// hand, the best processor time of a benchmark's runs with their allocations,
// and the comparison of the document's file with the loop's. Include it in
// one source file of a program: it counts allocations by replacing operator
// new.
#pragma once
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/abi/parse.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/store/store.h"
#include "tests/host/events/counting_new.h"

namespace qor::bench {

// Compiles a tagset's statements (what follows its DEFINE TAGSET line) and
// stores it under `name` in the host's store.
inline bool tagset_store(const std::string& name, const std::string& body) {
  void* tagset = nullptr;
  void* names = nullptr;
  host::object_new("template", "tagset", &tagset);
  host::object_new("collection", "associativeArray", &names);
  void* track = nullptr;
  host_tokens_create(nullptr, &track);
  host_tokens_set_text(track, body.data(), static_cast<int32_t>(body.size()));
  ParseModeRecord mode{};
  ArgRecord args[4] = {
      arg_pointer(0, &mode), arg_handle(ARG_TOKEN_TRACK, track), arg_object(ARG_NAME_TABLE, names),
      arg_text(ARG_DEFINITION_TEXT, body.data(), static_cast<uint32_t>(body.size()))};
  Status s = invoke_method(tagset, nullptr, MID_COMPILE, 4, args);
  host_tokens_destroy(track);
  if (s >= 0) s = host::store_save_object(name, tagset);
  host::object_destroy(names);
  host::object_destroy(tagset);
  return s >= 0;
}

// Starts the host, makes DIR/store and DIR/out in a new temporary folder
// (returned in `dir`) and stores the example tagset as tagsets.html_table.
inline bool example_document_setup(const char* examples_dir, std::string* dir) {
  host::host_start();
  if (host::modules_load_default() < 0) return false;
  *dir = (std::filesystem::temp_directory_path() / "qor-docbench-XXXXXX").string();
  if (mkdtemp(dir->data()) == nullptr) return false;
  std::filesystem::create_directories(*dir + "/store");
  std::filesystem::create_directories(*dir + "/out");
  host::store_set_root(*dir + "/store");
  host::document_output_folder_set(*dir + "/out");
  host::option_set(OPT_GENERIC, "1");
  std::ifstream in(std::string(examples_dir) + "/html_table.tpl", std::ios::binary);
  std::stringstream source;
  source << in.rdbuf();
  std::string body = source.str();
  body = body.substr(body.find(';', body.find("DEFINE TAGSET")) + 1);
  return tagset_store("tagsets.html_table", body);
}

// A text through the example tagset's character map, written by hand.
inline void put_mapped(std::FILE* out, const std::string& text) {
  for (char c : text) {
    switch (c) {
      case '<':
        std::fputs("&lt;", out);
        break;
      case '>':
        std::fputs("&gt;", out);
        break;
      case '&':
        std::fputs("&amp;", out);
        break;
      case '"':
        std::fputs("&quot;", out);
        break;
      default:
        std::fputc(c, out);
    }
  }
}

// The example tagset's doc start, written by hand.
inline constexpr char kExampleHead[] =
    "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Tables</title>\n"
    "</head>\n<body>\n";
inline constexpr char kExampleTail[] = "</body>\n</html>\n";

// Processor time of the process (user and system): the machine's other work
// does not count against either side.
inline double cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The best processor time of a benchmark's runs, and the host blocks and
// operator new calls of the last run.
struct Measured {
  double best_ms = 0;
  uint64_t host_blocks = 0, news = 0;
  double per(uint64_t events) const {
    return events == 0 ? 0 : static_cast<double>(host_blocks + news) / static_cast<double>(events);
  }
};

// Runs `run` once per iteration of the benchmark once `prepare` succeeded.
template <class Prepare, class Run>
bool measure(benchmark::State& state, Prepare&& prepare, Run&& run, Measured* m) {
  if (!prepare()) {
    state.SkipWithError("set-up failed");
    return false;
  }
  for (auto _ : state) {
    const uint64_t blocks = host::allocation_count();
    const uint64_t news = testing::g_allocations;
    testing::g_count_allocations = true;
    const double t0 = cpu_ms();
    run();
    const double ms = cpu_ms() - t0;
    testing::g_count_allocations = false;
    if (m->best_ms == 0 || ms < m->best_ms) m->best_ms = ms;
    m->host_blocks = host::allocation_count() - blocks;
    m->news = testing::g_allocations - news;
  }
  return true;
}

// Runs the program's benchmarks.
inline void run_benchmarks(int* argc, char** argv) {
  benchmark::Initialize(argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}

// Compares DIR/out/body.html with DIR/loop.html and says whether they are
// equal byte for byte.
inline bool outputs_equal(const std::string& dir) {
  const std::string document = read_file(dir + "/out/body.html");
  const std::string loop = read_file(dir + "/loop.html");
  const bool equal = document == loop;
  std::printf("outputs %s (%zu bytes)\n", equal ? "equal byte for byte" : "DIFFER",
              document.size());
  return equal;
}

}  // namespace qor::bench
