// The stylesheet reader on a generated 6 MB sheet (every property family,
// every colour notation, @media blocks), imported through 4251 into a fresh
// style template; in the same run lightningcss parses and prints the same
// file with error recovery, timed inside node. lightningcss is looked for in
// LIGHTNINGCSS_DIR (a folder holding node_modules/lightningcss); without it
// only the reader runs.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/css_sheet.h"
#include "common/abi/style_template.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/host.h"

extern char** environ;

namespace {

const std::filesystem::path& sheet_path() {
  static const std::filesystem::path p = [] {
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("qor_css_bench_" + std::to_string(::getpid()) + ".css");
    std::ofstream(path, std::ios::binary) << qor::bench::css_sheet(6u << 20);
    return path;
  }();
  return p;
}

void BM_CssImport(benchmark::State& state) {
  static const bool started = [] {
    qor::host::host_start();
    return qor::host::modules_load_default() >= 0;
  }();
  if (!started) {
    state.SkipWithError("modules not loaded");
    return;
  }
  const std::string path = sheet_path().string();
  for (auto _ : state) {
    void* style = nullptr;
    qor::host::object_new("template", "style", &style);
    qor::ArgRecord name = qor::arg_text(0, path.c_str());
    const qor::Status s = qor::invoke_method(style, nullptr, qor::MID_STYLE_IMPORT, 1, &name);
    if (s != 0) state.SkipWithError("import failed");
    qor::host::object_destroy(style);
    qor::host::host_records_clear();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(std::filesystem::file_size(sheet_path())));
}
BENCHMARK(BM_CssImport)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// lightningcss through node: the best of five runs, timed inside node.
void BM_LightningCss(benchmark::State& state) {
  const char* dir = std::getenv("LIGHTNINGCSS_DIR");
  if (dir == nullptr) {
    state.SkipWithError("LIGHTNINGCSS_DIR is not set");
    return;
  }
  const std::string script = std::string(QOR_BENCH_DIR) + "/lightningcss_time.js";
  const std::string out = sheet_path().string() + ".ms";
  const std::string modules = std::string(dir) + "/node_modules";
  for (auto _ : state) {
    const std::string sheet = sheet_path().string();
    char* argv[] = {const_cast<char*>("node"), const_cast<char*>(script.c_str()),
                    const_cast<char*>(sheet.c_str()), const_cast<char*>(out.c_str()), nullptr};
    setenv("NODE_PATH", modules.c_str(), 1);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "node", nullptr, nullptr, argv, environ) != 0) {
      state.SkipWithError("node cannot be run");
      return;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("lightningcss failed");
      return;
    }
    double ms = 0;
    std::ifstream(out) >> ms;
    state.SetIterationTime(ms / 1000.0);
  }
}
BENCHMARK(BM_LightningCss)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove(sheet_path());
  std::filesystem::remove(sheet_path().string() + ".ms");
  return 0;
}
