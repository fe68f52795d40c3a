// Host options by number and by name.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "common/abi/easel.h"
#include "common/abi/measured.h"
#include "common/abi/vocabulary.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/services.h"

namespace qor::host {
namespace {

// Keeps option values as text under their numbers and turns names into numbers through a fixed
// table, which also supplies the starting values. Setters store text, and readers interpret it on
// each call as raw bytes, a flag or a number. Where a caller can give both a name and a number,
// the name wins. One mutex, held in the options state, guards the values, the macro variables and
// the task texts alike. It is not recursive, so code that holds it must not call another function
// here that locks it; the setters therefore resolve names first and leave the locking to
// option_set.
struct OptionDef {
  int32_t number;
  const char* name;
  const char* initial;
};

// The options the host knows; their numbers are the ones the modules ask for.
constexpr OptionDef kOptions[] = {
    {OPT_DEBUG_LIST, "DEBUGLIST", ""},
    {OPT_DEVICE, "DEVICE", ""},
    {OPT_TEXTURELOC, "TEXTURELOC", ""},
    {OPT_GENERIC, "GENERIC", ""},
    {OPT_COMPILED_SCRIPTS, "COMPILED_SCRIPTS", ""},
    {OPT_GSTYLE, "GSTYLE", ""},
    {OPT_APPLETLOC, "APPLETLOC", ""},
    {OPT_GRAPH_MARKUP, "GRAPHMARKUP", "default"},
    {OPT_BYLINE, "BYLINE", "1"},
    {OPT_LABEL, "LABEL", ""},
    {OPT_ACCESSIBLE_CAPTION, "ACCESSIBLE_CAPTION", ""},
    // Page furniture of paginated destinations.
    {OPT_ORIENTATION, "ORIENTATION", "PORTRAIT"},
    {OPT_DATE, "DATE", "1"},
    {OPT_NUMBER, "NUMBER", "1"},
    {OPT_LANGUAGE_CHANGE, kOptionLanguageChange, "0"},
    {OPT_URL_IMPORT, "URL_IMPORT", ""},
    {OPT_LUA_STEPS, "LUASTEPS", ""},
    {OPT_LUA_MEMORY, "LUAMEMORY", ""},
    // The page of the measuring device: LETTER (empty) or A4.
    {OPT_PAPER_SIZE, "PAPERSIZE", ""},
    {OPT_TABLE_PAGES, "TABLEPAGES", ""},
    {OPT_NEST_TABLES, "NESTTABLES", ""},
    {OPT_AFTER_CAPTIONS, "AFTERCAPTIONS", ""},
    {OPT_SIDE_BLOCKS, "SIDEBLOCKS", ""},
    {OPT_ENCODING, "ENCODING", ""},
};

struct Options {
  std::mutex mutex;
  std::map<int32_t, std::string> values;
  // Seeds an entry for every table option, even those that start empty, so a text lookup of a
  // known option succeeds before anything has set it.
  Options() {
    for (const OptionDef& d : kOptions) values[d.number] = d.initial;
  }
};
Options& options() {
  static Options o;
  return o;
}

}  // namespace

// Only the caller's name goes through upper, so a table name must already be in that form to
// match. An unknown name gives -1, which the setters treat as an error.
int32_t option_number(std::string_view name) {
  const std::string key = upper(name);
  for (const OptionDef& d : kOptions) {
    if (key == d.name) return d.number;
  }
  return -1;
}

// Takes a number outside kOptions as well and simply adds an entry for it; refusing negative
// numbers is left to the callers.
Status option_set(int32_t number, std::string_view text) {
  std::lock_guard lock(options().mutex);
  options().values[number] = std::string(text);
  return ST_OK;
}

// A table option returns to its initial text, so BYLINE becomes "1" again. Another number loses
// its entry, and later reads find nothing.
Status option_reset(int32_t number) {
  std::lock_guard lock(options().mutex);
  for (const OptionDef& d : kOptions) {
    if (d.number == number) {
      options().values[number] = d.initial;
      return ST_OK;
    }
  }
  options().values.erase(number);
  return ST_OK;
}

namespace {
bool flag_on(int32_t number) {
  std::lock_guard lock(options().mutex);
  auto it = options().values.find(number);
  if (it == options().values.end()) return false;
  const std::string v = upper(it->second);
  // The last test is a prefix match, so "none" and "Normal" both count as off. Other texts are on,
  // including "00" and "false".
  return !v.empty() && v != "0" && v != "NO" && v != "OFF" && v.rfind("NO", 0) != 0;
}
}  // namespace

namespace {
std::map<std::string, std::string>& macro_variables() {
  static std::map<std::string, std::string> vars;
  return vars;
}
}  // namespace

void macro_variable_set(std::string_view name, std::string_view value) {
  std::lock_guard lock(options().mutex);
  macro_variables()[upper(name)] = std::string(value);
}

void macro_variables_clear() {
  std::lock_guard lock(options().mutex);
  macro_variables().clear();
}

// The view points into the stored string, not a copy, so it holds only until the same name is set
// again or the variables are cleared. When the name is missing, out is left untouched.
bool macro_variable_get(std::string_view name, std::string_view* out) {
  std::lock_guard lock(options().mutex);
  auto it = macro_variables().find(upper(name));
  if (it == macro_variables().end()) return false;
  *out = it->second;
  return true;
}

namespace {
std::vector<std::string>& task_texts() {
  static std::vector<std::string> texts;
  return texts;
}
}  // namespace

// Replaces the whole list, which ends the life of the text pointers host_task_text gave out
// before.
void task_texts_set(std::vector<std::string> texts) {
  std::lock_guard lock(options().mutex);
  task_texts() = std::move(texts);
}

bool generic_option_on() {
  return flag_on(OPT_GENERIC);
}

bool option_flag_on(int32_t number) {
  return flag_on(number);
}

bool table_pages_on() {
  return flag_on(OPT_TABLE_PAGES);
}

bool compiled_scripts_on() {
  return flag_on(OPT_COMPILED_SCRIPTS);
}

bool url_import_on() {
  return flag_on(OPT_URL_IMPORT);
}

Status option_set_by_name(std::string_view name, std::string_view text) {
  const int32_t number = option_number(name);
  if (number < 0) return ST_NOT_FOUND;
  return option_set(number, text);
}

}  // namespace qor::host

namespace qor::hostimpl {

Status host_option_get_text(const char* name, int32_t number, char* buffer, int32_t* length_cell,
                            void*) {
  if (length_cell == nullptr || *length_cell < 0 || (buffer == nullptr && *length_cell > 0)) {
    return ST_ARG_REJECTED;
  }
  if (name != nullptr) number = host::option_number(name);
  std::lock_guard lock(host::options().mutex);
  auto it = host::options().values.find(number);
  if (it == host::options().values.end()) {
    *length_cell = 0;
    return ST_NOT_FOUND;
  }
  // The cell holds the buffer's capacity on entry and the bytes copied on return. "PORTRAIT" with
  // a capacity of 4 gives "PORT", length 4 and ST_OK, so a cut is not reported; no terminating
  // zero is written.
  const int32_t n = std::min<int32_t>(*length_cell, static_cast<int32_t>(it->second.size()));
  if (n > 0) std::memcpy(buffer, it->second.data(), static_cast<size_t>(n));
  *length_cell = n;
  return ST_OK;
}

Status host_option_set_text(const char* name, int32_t number, const char* text, int32_t length,
                            uint32_t) {
  if (name != nullptr) number = host::option_number(name);
  // An unknown name has become -1 by now and is rejected here. A null text with length 0 passes
  // and stores an empty value.
  if (number < 0 || (text == nullptr && length > 0) || length < 0) return ST_ARG_REJECTED;
  return host::option_set(
      number, std::string_view(text != nullptr ? text : "", static_cast<size_t>(length)));
}

// Indexes count from 0. The count is filled in even when the index is out of range, so a caller
// can learn it from a call that returns ST_NOT_FOUND. The text is lent, not copied.
Status host_task_text(void*, int32_t index, const char** out_text, int32_t* out_length,
                      int32_t* out_count) {
  if (out_text == nullptr || out_length == nullptr || out_count == nullptr) return ST_ARG_REJECTED;
  std::lock_guard lock(host::options().mutex);
  const std::vector<std::string>& texts = host::task_texts();
  *out_count = static_cast<int32_t>(texts.size());
  *out_text = nullptr;
  *out_length = 0;
  if (index < 0 || static_cast<size_t>(index) >= texts.size()) return ST_NOT_FOUND;
  *out_text = texts[static_cast<size_t>(index)].data();
  *out_length = static_cast<int32_t>(texts[static_cast<size_t>(index)].size());
  return ST_OK;
}

// The value of a named option as a NUL-terminated text that stays valid until
// the option is set again; null for an option the host does not know.
const char* host_option_get_string(const char* name, Status* out_status) {
  const int32_t number = name != nullptr ? host::option_number(name) : -1;
  std::lock_guard lock(host::options().mutex);
  auto it = host::options().values.find(number);
  if (number < 0 || it == host::options().values.end()) {
    if (out_status != nullptr) *out_status = ST_NOT_FOUND;
    return nullptr;
  }
  if (out_status != nullptr) *out_status = ST_OK;
  return it->second.c_str();
}

// A flag option by name (when given) or number: on unless empty, 0, NO,
// OFF or a NO... word.
int32_t host_option_get_flag(const char* name, int32_t number) {
  if (name != nullptr) number = host::option_number(name);
  return host::flag_on(number) ? 1 : 0;
}

// A numeric option: its whole text read as a number.
Status host_option_get_number(const char* name, int32_t number, double* out_value) {
  if (out_value == nullptr) return ST_ARG_REJECTED;
  if (name != nullptr) number = host::option_number(name);
  std::lock_guard lock(host::options().mutex);
  auto it = host::options().values.find(number);
  // A known option that is still empty answers like a missing one, and out_value keeps what the
  // caller put there.
  if (it == host::options().values.end() || it->second.empty()) return ST_NOT_FOUND;
  char* end = nullptr;
  const double v = std::strtod(it->second.c_str(), &end);
  // strtod stops at the first character it cannot use, so "64k" leaves end at the k and is refused
  // instead of being read as 64.
  if (end == nullptr || *end != '\0') return ST_NOT_FOUND;
  *out_value = v;
  return ST_OK;
}

}  // namespace qor::hostimpl

namespace qor::hostimpl {

Status host_option_set_number(const char* name, int32_t number, double value) {
  if (name != nullptr) number = host::option_number(name);
  if (number < 0) return ST_NOT_FOUND;
  char text[32];
  // 17 significant digits let host_option_get_number read back the same double: 0.1 is stored as
  // "0.10000000000000001" and 2 as "2". The longest finite result, 24 characters, fits the buffer.
  std::snprintf(text, sizeof text, "%.17g", value);
  return host::option_set(number, text);
}

}  // namespace qor::hostimpl
