// The settings store: a registry-like tree of keys, each holding typed
// values and sub-keys. Key names compare without regard to case, value names
// exactly. Kept in memory; loadable from a small text file.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <vector>

#include "host/host.h"
#include "host/internal.h"
#include "host/services.h"

namespace qor::host {
namespace {

// One tree, held in a single shared object behind a mutex, serves both a writing side and a
// reading side. Text from a file is split into lines and parsed, and each value then goes through
// settings_set, which makes the keys it needs. Readers open a key to get a handle, fetch values or
// counts through it and close it. Both sides find keys with key_walk, which takes no lock itself,
// so its callers hold the mutex.
struct SettingValue {
  int32_t type;
  std::string bytes;
};

struct SettingKey {
  // Each key owns its sub-keys, so erasing an entry destroys the whole subtree below it.
  std::map<std::string, std::unique_ptr<SettingKey>> keys;  // by upper-case name
  std::map<std::string, SettingValue> values;
};

struct Settings {
  std::mutex mutex;
  SettingKey root;
  // Atomic because host_registry_close and settings_open_handles touch it without taking the
  // mutex.
  std::atomic<int32_t> open_handles{0};
};
Settings& settings() {
  static Settings s;
  return s;
}

// An open key: the handle the services pass around.
struct KeyHandle {
  // Borrowed from the tree, not owned. Adding other keys or values does not move the node, since
  // it sits behind a unique_ptr.
  SettingKey* key;
};

// Walks "A\B\C" below `from`; creates missing keys when asked.
SettingKey* key_walk(SettingKey* from, std::string_view path, bool create) {
  SettingKey* k = from;
  while (k != nullptr && !path.empty()) {
    // For "a\B" the cut is 1: the part becomes "A" and "B" is left for the next round. Without a
    // backslash the whole rest is the last part.
    const size_t cut = path.find('\\');
    const std::string part = upper(path.substr(0, cut));
    path = cut == std::string_view::npos ? std::string_view() : path.substr(cut + 1);
    // Leading, doubled and trailing backslashes are skipped, so "\A\\B" reaches the same key as
    // "A\B", and an empty path gives the starting key.
    if (part.empty()) continue;
    auto it = k->keys.find(part);
    if (it == k->keys.end()) {
      if (!create) return nullptr;
      it = k->keys.emplace(part, std::make_unique<SettingKey>()).first;
    }
    k = it->second.get();
  }
  return k;
}

std::string trim(std::string_view s) {
  // The carriage return is in the set so that lines ending in CR LF parse like those ending in LF.
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string_view::npos) return "";
  return std::string(s.substr(a, s.find_last_not_of(" \t\r") - a + 1));
}

bool hex_bytes(const std::string& hex, std::string* out) {
  if (hex.empty() || hex.size() % 2 != 0) return false;
  out->clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    const std::string pair = hex.substr(i, 2);
    // Both digits are checked first because std::stoi would accept a sign or a space, as in "+1",
    // and throws where it finds no number.
    if (!std::isxdigit(static_cast<unsigned char>(pair[0])) ||
        !std::isxdigit(static_cast<unsigned char>(pair[1]))) {
      return false;
    }
    out->push_back(static_cast<char>(std::stoi(pair, nullptr, 16)));
  }
  return true;
}

// One "name = value" line: a quoted text or hex:BYTES.
bool parse_value_line(const std::string& line, std::string* name, SettingValue* value) {
  // The first equals sign splits the line, so a value may contain more of them but a name cannot.
  const size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  *name = trim(std::string_view(line).substr(0, eq));
  const std::string v = trim(std::string_view(line).substr(eq + 1));
  if (name->empty()) return false;
  // The length test keeps a lone quote from counting as both opening and closing. Inner quotes and
  // backslashes are kept as they stand; "" gives an empty text.
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') {
    *value = {SETTING_TEXT, v.substr(1, v.size() - 2)};
    return true;
  }
  if (v.rfind("hex:", 0) == 0) {
    value->type = SETTING_BINARY;
    return hex_bytes(v.substr(4), &value->bytes);
  }
  return false;
}

}  // namespace

void settings_clear() {
  std::lock_guard lock(settings().mutex);
  settings().root.keys.clear();
  settings().root.values.clear();
}

void settings_set(std::string_view key_path, std::string_view name, int32_t type,
                  std::string_view bytes) {
  std::lock_guard lock(settings().mutex);
  SettingKey* k = key_walk(&settings().root, key_path, true);
  // An existing value of the same name is replaced, type and bytes together.
  k->values[std::string(name)] = SettingValue{type, std::string(bytes)};
}

std::vector<std::string> settings_texts(std::string_view key_path) {
  std::lock_guard lock(settings().mutex);
  std::vector<std::string> out;
  SettingKey* k = key_walk(&settings().root, key_path, false);
  if (k == nullptr) return out;
  // The map is ordered by value name, so the texts come out in that order; sub-keys are not
  // searched.
  for (const auto& [name, value] : k->values) {
    if (value.type == SETTING_TEXT) out.push_back(value.bytes);
  }
  return out;
}

bool settings_load_text(std::string_view text, std::string* error) {
  std::istringstream in{std::string(text)};
  std::string line, section;
  bool in_section = false;
  for (int line_number = 1; std::getline(in, line); ++line_number) {
    line = trim(line);
    if (line.empty() || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      section = line.substr(1, line.size() - 2);
      // A blank section name clears in_section, so the line falls through to the error below.
      in_section = !trim(section).empty();
      if (in_section) continue;
    }
    std::string name;
    SettingValue value;
    if (!in_section || !parse_value_line(line, &name, &value)) {
      if (error != nullptr) *error = "line " + std::to_string(line_number) + ": " + line;
      return false;
    }
    // Values are stored as they are read, so those before a bad line stay in the tree when the
    // load fails. settings_set locks for each value; holding the mutex here would deadlock.
    settings_set(section, name, value.type, value.bytes);
  }
  return true;
}

bool settings_load_file(const std::string& path, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    if (error != nullptr) *error = "cannot read " + path;
    return false;
  }
  std::stringstream text;
  // An empty file sets the fail state on this stream, but str() still gives an empty text, which
  // loads successfully.
  text << in.rdbuf();
  return settings_load_text(text.str(), error);
}

int32_t settings_open_handles() {
  return settings().open_handles.load();
}

}  // namespace qor::host

namespace qor::hostimpl {

using host::KeyHandle;

Status host_registry_open(void* parent, const char* key, int32_t key_length, void** out_key) {
  if (out_key == nullptr) return ST_ARG_REJECTED;
  *out_key = nullptr;
  if (key == nullptr || key_length <= 0) return ST_ARG_REJECTED;
  std::lock_guard lock(host::settings().mutex);
  host::SettingKey* from =
      parent != nullptr ? static_cast<KeyHandle*>(parent)->key : &host::settings().root;
  // The path is relative to the parent key, or to the root without one. Opening does not create
  // keys.
  host::SettingKey* k =
      host::key_walk(from, std::string_view(key, static_cast<size_t>(key_length)), false);
  if (k == nullptr) return ST_NOT_FOUND;
  *out_key = new KeyHandle{k};
  ++host::settings().open_handles;
  return ST_OK;
}

// Copies at most *length_cell bytes; *length_cell becomes the value's full
// length, and a value longer than the buffer answers ST_FIELD_OVERFLOW.
Status host_registry_get_value(void* key, const char* name, int32_t name_length, void* buffer,
                               int32_t* length_cell, int32_t* out_type) {
  if (out_type != nullptr) *out_type = 0;
  if (key == nullptr || name == nullptr || name_length < 0 || length_cell == nullptr ||
      *length_cell < 0 || (buffer == nullptr && *length_cell > 0)) {
    return ST_ARG_REJECTED;
  }
  std::lock_guard lock(host::settings().mutex);
  const auto& values = static_cast<KeyHandle*>(key)->key->values;
  auto it = values.find(std::string(name, static_cast<size_t>(name_length)));
  if (it == values.end()) {
    *length_cell = 0;
    return ST_NOT_FOUND;
  }
  const int32_t full = static_cast<int32_t>(it->second.bytes.size());
  // With a 4-byte buffer and a 10-byte value, 4 bytes are copied, the cell becomes 10 and the
  // answer is ST_FIELD_OVERFLOW. A null buffer with length 0 thus asks for the size. No terminator
  // is added.
  const int32_t n = std::min(*length_cell, full);
  if (n > 0) std::memcpy(buffer, it->second.bytes.data(), static_cast<size_t>(n));
  *length_cell = full;
  if (out_type != nullptr) *out_type = it->second.type;
  return full > n ? ST_FIELD_OVERFLOW : ST_OK;
}

Status host_registry_close(void* key) {
  // Closing null succeeds without changing the count; any other handle must come from
  // host_registry_open and be closed once.
  if (key == nullptr) return ST_OK;
  delete static_cast<KeyHandle*>(key);
  --host::settings().open_handles;
  return ST_OK;
}

}  // namespace qor::hostimpl

namespace qor::hostimpl {

Status host_registry_key_info(void* key, int32_t* out_counts) {
  if (key == nullptr || out_counts == nullptr) return ST_ARG_REJECTED;
  std::lock_guard lock(host::settings().mutex);
  const host::SettingKey* k = static_cast<host::KeyHandle*>(key)->key;
  size_t longest = 0;
  // Measured in bytes, without a terminator; it stays 0 for a key that has no values.
  for (const auto& [name, value] : k->values) longest = std::max(longest, name.size());
  out_counts[0] = static_cast<int32_t>(k->keys.size());
  out_counts[1] = static_cast<int32_t>(longest);
  out_counts[2] = static_cast<int32_t>(k->values.size());
  return ST_OK;
}

}  // namespace qor::hostimpl
