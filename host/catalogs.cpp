// Catalogs: libraries of members holding typed entries. The stand-in keeps
// them as files of ours, <root>/<library>/<member>/<entry>.<type> in lower
// case; an entry of type DEV is a device description, read as "key = value"
// lines (class, description) into a DeviceRecord.
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <utility>

#include "host/host.h"
#include "host/internal.h"
#include "host/services.h"

namespace qor::host {
namespace {

namespace fs = std::filesystem;

// The mutex guards both the root and the log. It is not recursive, so code holding it must not
// call catalog_root or another function that locks it.
struct CatalogState {
  std::mutex mutex;
  std::string root;  // empty: the data folder's catalogs
  std::vector<std::string> open_log;
};
CatalogState& catalog_state() {
  static CatalogState s;
  return s;
}

// A deque keeps its elements in place when more are appended, which matters because
// host_catalog_entry_open hands out their addresses as entry handles.
struct Catalog {
  fs::path folder;
  std::deque<DeviceRecord> entries;  // opened entries, released with the catalog
};

// Names reach file paths, so only letters, digits and "_" are accepted; a
// name with anything else names no entry.
bool name_component(const char* text, int32_t length, std::string* out) {
  // The result is lower case without padding: "Dev_1   " gives "dev_1", while "A B" fails because
  // text follows the blank. A dot or a slash fails too, so a name cannot step out of its folder.
  out->clear();
  if (text == nullptr || length <= 0) return false;
  for (int32_t i = 0; i < length; ++i) {
    // The character functions take values in the unsigned char range; a negative char would be
    // undefined behavior there.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == ' ') {
      // Blank padding ends the name; anything after it must be blank too.
      for (int32_t j = i; j < length; ++j) {
        if (text[j] != ' ') return false;
      }
      break;
    }
    if (!std::isalnum(c) && c != '_') return false;
    out->push_back(static_cast<char>(std::tolower(c)));
  }
  return !out->empty();
}

bool entry_path(const Catalog* catalog, const char* entry, int32_t length, const char* type,
                fs::path* out) {
  std::string name, kind;
  // The type is read as exactly 8 characters, so "DEV     " becomes the extension "dev". A null
  // type is passed with length 0, which name_component refuses.
  if (!name_component(entry, length, &name) ||
      !name_component(type, type != nullptr ? 8 : 0, &kind)) {
    return false;
  }
  *out = catalog->folder / (name + "." + kind);
  return true;
}

std::string trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// The parse is strict: a line without "=", an unknown key or a bad class number fails the whole
// record. Blank lines and lines starting with "#" are skipped. Text fields are blank padded and
// cut at their width, without a terminator.
Status device_record_read(const fs::path& path, const std::string& name, DeviceRecord* out) {
  std::ifstream in(path);
  if (!in) return ST_LOAD_FAILED;
  std::memset(out, 0, sizeof *out);
  std::memset(out->name, ' ', sizeof out->name);
  std::memset(out->description, ' ', sizeof out->description);
  std::memcpy(out->name, name.data(), std::min(name.size(), sizeof out->name));
  bool has_class = false;
  std::string line;
  while (std::getline(in, line)) {
    line = trim(line);
    if (line.empty() || line[0] == '#') continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return ST_LOAD_FAILED;
    const std::string key = trim(line.substr(0, eq));
    const std::string value = trim(line.substr(eq + 1));
    if (key == "class") {
      char* end = nullptr;
      const unsigned long v = std::strtoul(value.c_str(), &end, 10);
      // An empty value needs its own test because strtoul leaves `end` at the terminator for it as
      // well. "12x" stops at "x" and fails, and so does 4294967296, one above the 32-bit range.
      if (value.empty() || *end != '\0' || v > 0xFFFFFFFFul) return ST_LOAD_FAILED;
      out->device_class = static_cast<uint32_t>(v);
      has_class = true;
    } else if (key == "description") {
      std::memcpy(out->description, value.data(), std::min(value.size(), sizeof out->description));
    } else {
      return ST_LOAD_FAILED;
    }
  }
  // The class is required, while a missing description just leaves the field blank.
  return has_class ? ST_OK : ST_LOAD_FAILED;
}

}  // namespace

void catalog_root_set(const std::string& path) {
  std::lock_guard lock(catalog_state().mutex);
  catalog_state().root = path;
}

std::string catalog_root() {
  std::lock_guard lock(catalog_state().mutex);
  if (!catalog_state().root.empty()) return catalog_state().root;
  return data_folder() + "/catalogs";
}

// Taking the log also empties it, so a second call returns just the opens made since the first.
std::vector<std::string> catalog_take_open_log() {
  std::lock_guard lock(catalog_state().mutex);
  return std::exchange(catalog_state().open_log, {});
}

// A non-empty environment variable wins over the folder compiled in under the same name.
std::string data_folder() {
  const char* env = std::getenv("QOR_DATA_DIR");
  if (env != nullptr && *env != '\0') return env;
  return QOR_DATA_DIR;
}

}  // namespace qor::host

namespace qor::hostimpl {

using host::Catalog;

Status host_catalog_open(const char* library, const char* member, int32_t member_length,
                         void** out_catalog) {
  if (out_catalog == nullptr) return ST_ARG_REJECTED;
  *out_catalog = nullptr;
  std::string lib, mem;
  if (library != nullptr) {
    // The lock ends with this block, before catalog_root takes the same mutex below. The library
    // is logged as 8 raw characters ahead of the checks, so opens that fail are listed too.
    std::lock_guard lock(host::catalog_state().mutex);
    host::catalog_state().open_log.emplace_back(library, 8);
  }
  if (!host::name_component(library, library != nullptr ? 8 : 0, &lib) ||
      !host::name_component(member, member_length, &mem)) {
    return ST_NOT_FOUND;
  }
  const host::fs::path folder = host::fs::path(host::catalog_root()) / lib / mem;
  // With an error code the file system test reports trouble as false instead of throwing.
  std::error_code ec;
  if (!host::fs::is_directory(folder, ec)) return ST_NOT_FOUND;
  *out_catalog = new Catalog{folder, {}};
  return ST_OK;
}

Status host_catalog_entry_check(void* catalog, const char* entry, int32_t entry_length,
                                const char* type) {
  if (catalog == nullptr) return ST_ARG_REJECTED;
  host::fs::path path;
  if (!host::entry_path(static_cast<Catalog*>(catalog), entry, entry_length, type, &path)) {
    return ST_NOT_FOUND;
  }
  std::error_code ec;
  return host::fs::is_regular_file(path, ec) ? ST_OK : ST_NOT_FOUND;
}

Status host_catalog_entry_open(void* catalog, const char* entry, int32_t entry_length,
                               const char* type, void** out_entry) {
  if (catalog == nullptr || out_entry == nullptr) return ST_ARG_REJECTED;
  *out_entry = nullptr;
  auto* c = static_cast<Catalog*>(catalog);
  host::fs::path path;
  // This has to come before the comparison below, since it turns away a null type that memcmp
  // would read.
  if (!host::entry_path(c, entry, entry_length, type, &path)) return ST_NOT_FOUND;
  // The comparison is case sensitive although the path is not: "dev     " leads to the same file
  // but ends here with ST_LOAD_FAILED.
  if (std::memcmp(type, "DEV     ", 8) != 0) return ST_LOAD_FAILED;
  DeviceRecord record;
  std::string name;
  host::name_component(entry, entry_length, &name);
  // The record carries the name in upper case, while the file name was built from the lower case
  // form.
  Status s = host::device_record_read(path, host::upper(name), &record);
  if (s < 0) {
    hostimpl::host_error_set_inserts(
        1, std::array<TextInsert, 1>{TextInsert{path.c_str(),
                                                static_cast<uint32_t>(path.native().size()), 0}}
               .data());
    return s;
  }
  *out_entry = &c->entries.emplace_back(record);
  return ST_OK;
}

Status host_catalog_entry_read(void* entry, void* buffer, int32_t size, int32_t* out_length) {
  if (out_length != nullptr) *out_length = 0;
  if (entry == nullptr || buffer == nullptr || size < 0) return ST_ARG_REJECTED;
  // The copy stops at the smaller of the buffer and the record, so a caller with a shorter buffer
  // gets the leading fields and learns their size from `out_length`.
  const int32_t n = std::min<int32_t>(size, static_cast<int32_t>(sizeof(DeviceRecord)));
  std::memcpy(buffer, entry, static_cast<size_t>(n));
  if (out_length != nullptr) *out_length = n;
  return ST_OK;
}

// Entries opened from the catalog are stored inside it, so their handles end here too. A null
// catalog is accepted, as deleting null does nothing.
Status host_catalog_close(void* catalog) {
  delete static_cast<Catalog*>(catalog);
  return ST_OK;
}

}  // namespace qor::hostimpl
