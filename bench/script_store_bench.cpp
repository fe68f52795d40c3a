// A script template stores a script of N MB (read from its file into runs of
// 256 bytes in the template store) and lists it again line by line after a
// load, beside a plain C++ read of the same file split into lines, in the
// same run. Argument: the script's size in MB.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/host.h"
#include "host/store/store.h"

namespace qor {
namespace {

const std::filesystem::path& directory() {
  static const std::filesystem::path dir = [] {
    host::host_start();
    host::modules_load_default();
    host::option_set(OPT_GENERIC, "1");
    std::string t = (std::filesystem::temp_directory_path() / "qor-script-bench-XXXXXX").string();
    mkdtemp(t.data());
    host::store_set_root(t);
    return std::filesystem::path(t);
  }();
  return dir;
}

// A Lua-like script of about `megabytes` MB, lines of varied length.
std::string script_file(int64_t megabytes) {
  const std::filesystem::path path = directory() / ("s" + std::to_string(megabytes) + ".lua");
  if (!std::filesystem::exists(path)) {
    std::string text;
    const size_t size = static_cast<size_t>(megabytes) << 20;
    for (int i = 0; text.size() < size; ++i) {
      text += "local value_" + std::to_string(i) + " = compute(" + std::to_string(i % 97) + ", \"" +
              std::string(static_cast<size_t>(i % 61), 'x') + "\")\n";
    }
    std::ofstream(path, std::ios::binary) << text;
  }
  return path.string();
}

void StoreAndListScript(benchmark::State& state) {
  const std::string path = script_file(state.range(0));
  size_t lines = 0;
  for (auto _ : state) {
    void* object = nullptr;
    host::object_new("template", "script", &object);
    ArgRecord name = arg_string(ARG_NAME, host_string_intern(nullptr, "big", 3));
    object_set_attributes(object, 1, &name);
    void* table = nullptr;
    host::object_new("collection", "associativeArray", &table);
    host::template_compile_text(object, table, "IMPORT_FILENAME = '" + path + "'; END;");
    if (host::store_save_object("big", object) < 0) state.SkipWithError("store failed");
    host::object_destroy(table);
    host::object_destroy(object);
    void* loaded = nullptr;
    if (host::store_load_object("big", &loaded) < 0) state.SkipWithError("load failed");
    std::string listed;
    host::script_source(loaded, &listed);
    lines = static_cast<size_t>(std::count(listed.begin(), listed.end(), '\n'));
    host::object_destroy(loaded);
    benchmark::DoNotOptimize(listed.data());
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.SetBytesProcessed(state.iterations() * (state.range(0) << 20));
}
BENCHMARK(StoreAndListScript)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

// The same file read whole and split into lines by hand.
void ReadAndSplit(benchmark::State& state) {
  const std::string path = script_file(state.range(0));
  size_t count = 0;
  for (auto _ : state) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '\n') continue;
      lines.emplace_back(text, start, i - start);
      start = i + 1;
    }
    if (start < text.size()) lines.emplace_back(text, start);
    count = lines.size();
    benchmark::DoNotOptimize(lines.data());
  }
  state.counters["lines"] = static_cast<double>(count);
  state.SetBytesProcessed(state.iterations() * (state.range(0) << 20));
}
BENCHMARK(ReadAndSplit)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qor

BENCHMARK_MAIN();
