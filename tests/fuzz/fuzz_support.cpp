/*
 * Prepares the host for a fuzz process and runs stored items through it, aborting when setup or a
 * failure report falls short. Function statics hold the start flag, the store path and the
 * converter table for the life of the process, while the store's contents are renewed on request.
 */
#include "tests/fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "common/abi/module_frame.h"
#include "common/host.h"
#include "host/host.h"
#include "host/store/store.h"

namespace qor::fuzz {

// Only the first call counts: after start(false), a later start(true) returns at once and loads no
// modules.
void start(bool modules) {
  static bool started = false;
  if (started) return;
  started = true;
  host::host_start();
  if (modules && host::modules_load_default() < 0) {
    std::fprintf(stderr, "fuzz: the modules did not load from %s\n", host::module_path().c_str());
    std::abort();
  }
}

const std::filesystem::path& fresh_store() {
  static const std::filesystem::path root = [] {
    std::error_code ec;
    const std::filesystem::path shm = "/dev/shm";
    const std::filesystem::path base =
        std::filesystem::is_directory(shm, ec) ? shm : std::filesystem::temp_directory_path();
    // The process id keeps fuzz processes running side by side from emptying each other's store.
    return base / ("qor-fuzz-store-" + std::to_string(getpid()));
  }();
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  std::filesystem::create_directories(root, ec);
  host::store_set_root(root);
  return root;
}

// Records from an earlier input would satisfy this too, so clear them before each input.
void require_message(const char* what) {
  for (const host::Recorded& r : host::host_records()) {
    if (r.kind == host::RecordKind::Message) return;
  }
  std::fprintf(stderr, "fuzz: %s failed without a message\n", what);
  std::abort();
}

void load_and_write_source(const std::string& name) {
  void* object = nullptr;
  if (host::store_load_object(name, &object) < 0) {
    require_message("a load");
    return;
  }
  const char *family = nullptr, *kind = nullptr;
  int32_t family_length = 0, kind_length = 0;
  host_object_class_name(object, &family, &family_length, &kind, &kind_length);
  std::string text;
  const std::string_view k(kind, static_cast<size_t>(kind_length));
  if (k == "SCRIPT") {
    // A script lists its stored runs as lines, read twice: the end of the
    // runs starts them again.
    host::script_source(object, &text);
    host::script_source(object, &text);
  } else {
    host::template_source(object, k, name, &text);
  }
  host::object_destroy(object);
}

// The first lookup is kept, even a null one, so call this only after the modules are loaded.
const GraphConverterTable* converter_table() {
  static const GraphConverterTable* t = [] {
    const void* p = nullptr;
    void* data = nullptr;
    host::function_vector(kConverterVectorId, &p, &data);
    return static_cast<const GraphConverterTable*>(p);
  }();
  return t;
}

}  // namespace qor::fuzz
