// Set-up shared by the document benchmarks: the host and modules started, a
// fresh template store and output folder under a temporary directory, and
// the example tagset compiled and stored there as tagsets.html_table.
#pragma once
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

namespace qor::bench {

// The temporary directory (DIR/store, DIR/out), or empty on failure.
inline std::string store_example_tagset(const char* examples_dir) {
  host::host_start();
  if (host::modules_load_default() < 0) return {};
  std::string dir = (std::filesystem::temp_directory_path() / "qor-bench-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) return {};
  std::filesystem::create_directories(dir + "/store");
  std::filesystem::create_directories(dir + "/out");
  host::store_set_root(dir + "/store");
  host::document_output_folder_set(dir + "/out");
  host::option_set(OPT_GENERIC, "1");
  std::ifstream in(std::string(examples_dir) + "/html_table.tpl", std::ios::binary);
  std::stringstream source;
  source << in.rdbuf();
  std::string body = source.str();
  body = body.substr(body.find(';', body.find("DEFINE TAGSET")) + 1);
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
  if (s >= 0) s = host::store_save_object("tagsets.html_table", tagset);
  host::object_destroy(names);
  host::object_destroy(tagset);
  return s < 0 ? std::string() : dir;
}

// Processor time of the process (user and system), in milliseconds: the
// machine's other work does not count against either side of a comparison.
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

// Prints whether the two files hold the same bytes; true when they do and
// are not empty.
inline bool outputs_equal(const std::string& a, const std::string& b) {
  const std::string first = read_file(a);
  const bool equal = first == read_file(b) && !first.empty();
  std::printf("outputs %s (%zu bytes)\n", equal ? "equal byte for byte" : "DIFFER", first.size());
  return equal;
}

}  // namespace qor::bench
