// Outside components the documents load by name at run time (the image
// module), found only in the build's module folder; the conversion of a
// text for such a component; lengths as numbers of dots.
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "common/abi/image_module.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/services.h"

namespace qor::host {
namespace {

struct LoadedComponent {
  void* library = nullptr;
  int32_t loads = 0;
};

struct Components {
  std::mutex mutex;
  std::map<std::string, LoadedComponent> by_name;  // by the library's file
};
Components& components() {
  static Components c;
  return c;
}

int32_t loader_context_kind = 1;

// The component's name: the 8 characters trailing blanks off, lower case;
// empty when it is not a plain name of letters and digits.
std::string component_name(const char* name) {
  std::string out;
  for (int32_t i = 0; i < kFilerefNameLength && name[i] != '\0'; ++i) out.push_back(name[i]);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!ok) return {};
  }
  return out;
}

// What a loaded image module asks of the host: the path of a reference.
int32_t fileref_path(const char* name, char* out_path, int32_t size) {
  if (name == nullptr || out_path == nullptr || size <= 0) return -1;
  const size_t n = std::strlen(name);
  if (n == 0 || n > static_cast<size_t>(kFilerefNameLength)) return -1;
  std::string path;
  if (!fileref_get(std::string_view(name, n), &path) || path.empty()) return -1;
  const int32_t length = static_cast<int32_t>(std::min<size_t>(path.size(), size - 1));
  std::memcpy(out_path, path.data(), static_cast<size_t>(length));
  out_path[length] = '\0';
  return length;
}
constexpr ImageModuleHost kImageModuleHost{&fileref_path};

}  // namespace
}  // namespace qor::host

namespace qor::hostimpl {

Status host_loader_context(int32_t kind, void** out_context) {
  if (out_context == nullptr) return ST_ARG_REJECTED;
  *out_context = &host::loader_context_kind;
  return kind == 1 ? ST_OK : ST_ARG_REJECTED;
}

Status host_module_load(void*, const char* name, int32_t, int32_t, void** out_handle) {
  if (name == nullptr || out_handle == nullptr) return ST_ARG_REJECTED;
  *out_handle = nullptr;
  const std::string plain = host::component_name(name);
  if (plain.empty()) {
    host::host_message(990, 730, {std::string_view(name, strnlen(name, kFilerefNameLength))});
    return ST_ARG_REJECTED;
  }
  host::Components& all = host::components();
  std::lock_guard lock(all.mutex);
  // Kept by file: a component is looked for in the module folder in force.
  const std::string file = host::module_path() + "/" + plain + ".so";
  host::LoadedComponent& c = all.by_name[file];
  if (c.library == nullptr) {
    c.library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (c.library == nullptr) {
      const char* why = dlerror();
      host::host_message(990, 731, {plain, file, why != nullptr ? why : "unknown reason"});
      all.by_name.erase(file);
      return ST_NOT_FOUND;
    }
    if (auto bind = reinterpret_cast<ImageModuleHostBindFn>(dlsym(c.library, "module_host_bind"))) {
      bind(&host::kImageModuleHost);
    }
  }
  ++c.loads;
  *out_handle = c.library;
  return ST_OK;
}

Status host_module_entry(void* handle, void** out_entry) {
  if (handle == nullptr || out_entry == nullptr) return ST_ARG_REJECTED;
  *out_entry = dlsym(handle, "module_entry");
  if (*out_entry == nullptr) {
    host::host_message(990, 732, {});
    return ST_NOT_FOUND;
  }
  return ST_OK;
}

// The library stays mapped while any load of it is open; the last unload
// closes it.
Status host_module_unload(void* handle) {
  if (handle == nullptr) return ST_ARG_REJECTED;
  host::Components& all = host::components();
  std::lock_guard lock(all.mutex);
  for (auto it = all.by_name.begin(); it != all.by_name.end(); ++it) {
    if (it->second.library != handle) continue;
    if (--it->second.loads <= 0) {
      dlclose(handle);
      all.by_name.erase(it);
    }
    return ST_OK;
  }
  return ST_NOT_FOUND;
}

// The session encoding is UTF-8 here: the conversion is a terminated copy.
Status host_text_encode(const char* text, int32_t length, HostAllocator* allocator, char** out_text,
                        int32_t* out_length) {
  if (out_text == nullptr || allocator == nullptr || length < 0 ||
      (text == nullptr && length > 0)) {
    return ST_ARG_REJECTED;
  }
  auto* copy = static_cast<char*>(
      allocator->allocate(allocator, static_cast<uint64_t>(length) + 1, ALLOC_BYTES, 0));
  if (copy == nullptr) return ST_NO_MEMORY;
  if (length > 0) std::memcpy(copy, text, static_cast<size_t>(length));
  copy[length] = '\0';
  *out_text = copy;
  if (out_length != nullptr) *out_length = length;
  return ST_OK;
}

}  // namespace qor::hostimpl
