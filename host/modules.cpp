// The module loader: a module is a shared library found by its plain name in
// the module folder. The host calls rur_main with its vector and a data
// pointer of its own, follows the image information record to the module
// record and its dispatcher, makes the dispatcher's load-time call and then
// offers the module class requests, in load order.
#include <dlfcn.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

#include "host/host.h"
#include "host/internal.h"

#ifndef QOR_MODULE_DIR
#define QOR_MODULE_DIR "modules"
#endif

namespace qor::host {
namespace {

constexpr size_t kMaxModuleName = 32;

struct Modules {
  std::recursive_mutex mutex;
  std::deque<ModuleInfo> loaded;  // stable addresses: each is its module's data pointer
  std::string path_override;
};
Modules& modules() {
  static Modules m;
  return m;
}

bool plain_name(std::string_view name) {
  if (name.empty() || name.size() > kMaxModuleName) return false;
  for (char c : name) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

Status module_provider(void* context, int32_t flag, ClassRequest** request_cell) {
  const auto* module = static_cast<const ModuleInfo*>(context);
  return module->dispatcher(flag, request_cell);
}

// The module's name as its record holds it: lower case, blank padded to 8.
std::string padded_record_name(std::string_view name) {
  std::string out(8, ' ');
  for (size_t i = 0; i < name.size() && i < out.size(); ++i) {
    const char c = name[i];
    out[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return out;
}

// Whether a second entry follows the first. Only the first 20 bytes are
// read: a one-entry record has its 32-byte tail there.
bool is_second_entry(const uint8_t* at) {
  ModuleEntry e{};
  std::memcpy(&e, at, offsetof(ModuleEntry, zero20));
  return e.zero0 == 0 && e.kind == kModuleEntrySecond && e.word8 == 0x1000 &&
         std::memcmp(e.name, "        ", sizeof e.name) == 0;
}

// Checks what rur_main returned and finds the module record's parts.
Status read_records(ModuleInfo* m, const ImageInfoRecord* image) {
  if (image == nullptr || std::memcmp(image->marker, kImageMarker, sizeof kImageMarker) != 0 ||
      image->magic != kImageMagic || image->module_list == nullptr ||
      image->module_list[0] == nullptr) {
    host_message(990, 13, {m->name, "no image information record"});
    return ST_ARG_REJECTED;
  }
  const auto* record = static_cast<const uint8_t*>(image->module_list[0]);
  const auto* entry = reinterpret_cast<const ModuleEntry*>(record);
  if (entry->kind != kModuleEntryOwn || entry->dispatcher == nullptr) {
    host_message(990, 13, {m->name, "no class dispatcher in its module record"});
    return ST_ARG_REJECTED;
  }
  const std::string expected = padded_record_name(m->name);
  if (std::string_view(entry->name, sizeof entry->name) != expected) {
    host_message(990, 13, {m->name, "another name in its module record"});
    return ST_ARG_REJECTED;
  }
  m->image = image;
  m->entry = entry;
  m->entry_count = is_second_entry(record + sizeof(ModuleEntry)) ? 2 : 1;
  m->tail = reinterpret_cast<const ModuleTail*>(record + m->entry_count * sizeof(ModuleEntry));
  m->dispatcher = entry->dispatcher;
  return ST_OK;
}

Status open_library(ModuleInfo* m, void** handle, RurMainFn* rur_main, VersionCopyFn* version) {
  *handle = dlopen(m->file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (*handle == nullptr) {
    const char* why = dlerror();
    host_message(990, 11, {m->name, m->file, why != nullptr ? why : "unknown reason"});
    return ST_NOT_FOUND;
  }
  *rur_main = reinterpret_cast<RurMainFn>(dlsym(*handle, "rur_main"));
  *version = reinterpret_cast<VersionCopyFn>(dlsym(*handle, "zqvercn1"));
  if (*rur_main == nullptr || *version == nullptr) {
    host_message(990, 12, {m->name, *rur_main == nullptr ? "rur_main" : "zqvercn1"});
    dlclose(*handle);
    return ST_NOT_FOUND;
  }
  return ST_OK;
}

const ModuleInfo* find_loaded(std::string_view name) {
  for (const ModuleInfo& m : modules().loaded) {
    if (m.name == name) return &m;
  }
  return nullptr;
}

}  // namespace

std::string module_path() {
  std::lock_guard lock(modules().mutex);
  if (!modules().path_override.empty()) return modules().path_override;
  const char* env = std::getenv("QOR_MODULE_PATH");
  return env != nullptr && *env != '\0' ? env : QOR_MODULE_DIR;
}

void module_path_set(std::string_view folder) {
  std::lock_guard lock(modules().mutex);
  modules().path_override = std::string(folder);
}

Status module_load(std::string_view name, const ModuleInfo** out) {
  host_start();
  if (out != nullptr) *out = nullptr;
  if (!plain_name(name)) {
    host_message(990, 10, {name});
    return ST_ARG_REJECTED;
  }
  Modules& all = modules();
  std::lock_guard lock(all.mutex);
  if (const ModuleInfo* m = find_loaded(name)) {
    if (out != nullptr) *out = m;
    return ST_OK;
  }
  ModuleInfo candidate;
  candidate.name = std::string(name);
  candidate.file = module_path() + "/" + candidate.name + ".so";
  void* handle = nullptr;
  RurMainFn rur_main = nullptr;
  VersionCopyFn version = nullptr;
  Status s = open_library(&candidate, &handle, &rur_main, &version);
  if (s < 0) return s;
  // The module keeps its data pointer for the whole process: it is this
  // module's entry in the list of loaded modules.
  ModuleInfo& m = all.loaded.emplace_back(std::move(candidate));
  s = read_records(&m, rur_main(host_vector(), &m));
  if (s < 0) {
    all.loaded.pop_back();
    dlclose(handle);
    return s;
  }
  m.version_result = version(m.version);
  m.load_call_status = m.dispatcher(0, nullptr);
  class_provider_add(&module_provider, &m, m.name.c_str());
  if (out != nullptr) *out = &m;
  return ST_OK;
}

Status modules_load_default() {
  for (const char* name : kModuleNames) {
    Status s = module_load(name);
    if (s < 0) return s;
  }
  return ST_OK;
}

std::vector<const ModuleInfo*> loaded_modules() {
  std::lock_guard lock(modules().mutex);
  std::vector<const ModuleInfo*> out;
  for (const ModuleInfo& m : modules().loaded) out.push_back(&m);
  return out;
}

const ModuleInfo* module_find(std::string_view name) {
  std::lock_guard lock(modules().mutex);
  return find_loaded(name);
}

Status module_dispatch(const ModuleInfo& module, int32_t flag, ClassRequest* request) {
  ClassRequest* cell = request;
  return module.dispatcher(flag, request != nullptr ? &cell : nullptr);
}

}  // namespace qor::host
