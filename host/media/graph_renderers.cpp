// Running graph renderers: no registry, no program run, no outside runtime.
// The settings store names a helper folder and two application classes;
// when a graph image object asks to run the helper program of that folder,
// or one of those classes, the host draws the description itself with its
// one renderer, from the arguments handed over as a vector. Anything else
// is refused with a message.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/abi/graph_image.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/media/chart_draw.h"
#include "host/services.h"

namespace qor::host {
namespace {

// The renderer's values the host answers when the settings store holds
// none of its own.
struct RendererDefault {
  const char* name;
  const char* text;  // null: the module folder
};
// The last resort of renderer_value, matched by exact name. The helper folder has no fixed text
// because module_path() is asked anew at each lookup.
constexpr RendererDefault kRendererDefaults[] = {
    {kHelperFolderValue, nullptr},
    {kGraphClassValue, "qor.graph.GraphImage"},
    {kReportViewClassValue, "qor.graph.ReportView"},
};

// Puts the view in front of the key as its top branch. Any view other than kRegistryView32 falls
// to the 64-bit branch.
std::string view_key(int32_t view, std::string_view key) {
  return std::string(view == kRegistryView32 ? "MACHINE32\\" : "MACHINE64\\") + std::string(key);
}

// A value of the renderer's key, from the store or the defaults; false
// when the store holds an empty one (none configured).
bool renderer_value(std::string_view name, std::string* out) {
  void* key = nullptr;
  const std::string path = view_key(kRegistryView64, kGraphRendererKey);
  if (hostimpl::host_registry_open(nullptr, path.data(), static_cast<int32_t>(path.size()), &key) >=
      0) {
    char buffer[kRunArgumentLimit];
    int32_t length = sizeof buffer;
    int32_t type = 0;
    const Status s = hostimpl::host_registry_get_value(
        key, name.data(), static_cast<int32_t>(name.size()), buffer, &length, &type);
    // Closed before the result is judged, so neither the return below nor the fall to the defaults
    // leaves the key open.
    hostimpl::host_registry_close(key);
    // A stored text ends the search even when it is empty, which switches the default off. A
    // failed read or a value of another type goes on to the table.
    if (s >= 0 && type == SETTING_TEXT) {
      out->assign(buffer, static_cast<size_t>(length));
      return !out->empty();
    }
  }
  for (const RendererDefault& d : kRendererDefaults) {
    if (name == d.name) {
      *out = d.text != nullptr ? d.text : module_path();
      return true;
    }
  }
  return false;
}

// True when the path has no double quote, control character or DEL. The cast matters where char is
// signed: bytes of UTF-8 letters would be negative there and count as below 0x20. An empty path
// passes.
bool safe_path(std::string_view path) {
  return std::none_of(path.begin(), path.end(), [](char c) {
    return c == '"' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
  });
}

// A size as the arguments carry it ("   640", "****"): -1 when it is none.
int32_t size_argument(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  // Six digits at most keep the value at 999999 or less, so the sum below cannot overflow. Blanks
  // are dropped in front only: "   640" runs through 6, 64 and 640, while "640 " gives -1.
  if (text.empty() || text.size() > 6) return -1;
  int32_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

bool file_exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

// What one run asks of the renderer.
struct RenderRequest {
  std::string description, out, map;
  std::string width, height;  // empty: the description's own
  int32_t kind = 0;
};

// Draws the description into the drawing form at `out` and the map; on
// failure a message naming the file, and no file left behind.
Status render_request(const RenderRequest& r) {
  // Checked before a file is opened or written. An empty path passes here; for the map it means
  // that none is wanted.
  for (const std::string* path : {&r.description, &r.out, &r.map}) {
    if (!safe_path(*path)) {
      host_message(990, 1281, {*path});
      return ST_ARG_REJECTED;
    }
  }
  if (r.description.empty() || r.out.empty()) {
    host_message(990, 1285, {});
    return ST_ARG_REJECTED;
  }
  ChartModel model;
  std::string error;
  if (!chart_description_read_file(r.description, r.kind, &model, &error)) {
    host_message(990, 1280, {r.description, error});
    return ST_STORE_IO;
  }
  // One size given makes both required, since the missing one reads as -1 and the run is refused.
  // With neither given, the model keeps the size that reading the description left in it.
  if (!r.width.empty() || !r.height.empty()) {
    const int32_t w = size_argument(r.width), h = size_argument(r.height);
    if (w < 1 || h < 1 || w > 10000 || h > 10000) {
      host_message(990, 1282, {r.description, r.width, r.height});
      return ST_ARG_REJECTED;
    }
    model.width = w;
    model.height = h;
  }
  const Drawing drawing = chart_draw(model);
  // Must be asked before the writes, which may create the map: on failure a map that was there
  // before is not removed, a new one is.
  const bool map_there = !r.map.empty() && file_exists(r.map);
  // The map is written only once the drawing has been, so a failed drawing leaves the map file
  // untouched.
  if (!file_write_all(r.out, drawing_form_write(drawing), &error) ||
      (!r.map.empty() && !file_write_all(r.map, drawing_map(drawing), &error))) {
    std::remove(r.out.c_str());
    if (!r.map.empty() && !map_there) std::remove(r.map.c_str());
    host_message(990, 1280, {r.description, error});
    return ST_STORE_IO;
  }
  return ST_OK;
}

// Text that is no number and a number outside the known kinds both become 0, which leaves the
// choice to the description reader instead of failing the run.
int32_t kind_argument(std::string_view text) {
  const int32_t k = size_argument(text);
  return k >= 0 && k < kChartTypeCount ? k : 0;
}

// Lets a path written with backslashes compare equal to the same path written with forward
// slashes.
std::string slashes(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

// The vector as texts, bounded (count and lengths).
bool arguments_of(int32_t count, const char* const* arguments, const int32_t* lengths,
                  std::vector<std::string>* out) {
  if (count < 1 || count > kRunArgumentCount || arguments == nullptr) return false;
  for (int32_t i = 0; i < count; ++i) {
    if (arguments[i] == nullptr) return false;
    // A negative length counts as an empty text. Without lengths the scan goes one past the limit,
    // so that an overlong argument is seen as too long and refused, not silently cut.
    const size_t n = lengths != nullptr ? static_cast<size_t>(std::max(lengths[i], 0))
                                        : strnlen(arguments[i], kRunArgumentLimit + 1);
    if (n > static_cast<size_t>(kRunArgumentLimit)) return false;
    out->emplace_back(arguments[i], n);
  }
  return true;
}

}  // namespace
}  // namespace qor::host

namespace qor::hostimpl {

// Answers from the settings store first and, for the renderer's key in the 64-bit view, from the
// defaults. The text is copied without a terminating null, so the caller has to go by out_length,
// which stays 0 on failure once the arguments are accepted.
Status host_registry_text_read(int32_t view, const char* key, int32_t key_length, const char* name,
                               int32_t name_length, char* out, int32_t size, int32_t* out_length) {
  if (key == nullptr || key_length < 0 || name == nullptr || name_length < 0 || out == nullptr ||
      size < 0 || out_length == nullptr) {
    return ST_ARG_REJECTED;
  }
  *out_length = 0;
  const std::string_view k(key, static_cast<size_t>(key_length));
  const std::string_view n(name, static_cast<size_t>(name_length));
  std::string text;
  const std::string path = host::view_key(view, k);
  void* handle = nullptr;
  bool found = false;
  if (host_registry_open(nullptr, path.data(), static_cast<int32_t>(path.size()), &handle) >= 0) {
    // One byte more than the caller has room for, so there is a buffer even for size 0. With size
    // 8, a text of 9 bytes still fits here and is then refused by the size check before the copy.
    std::vector<char> buffer(static_cast<size_t>(size) + 1);
    int32_t length = static_cast<int32_t>(buffer.size());
    int32_t type = 0;
    const Status s =
        host_registry_get_value(handle, name, name_length, buffer.data(), &length, &type);
    host_registry_close(handle);
    if (s == ST_FIELD_OVERFLOW) return ST_FIELD_OVERFLOW;
    if (s >= 0) {
      // A stored value that is empty or not text ends the lookup here, without trying the
      // defaults.
      if (type != host::SETTING_TEXT || length == 0) return ST_NOT_FOUND;
      text.assign(buffer.data(), static_cast<size_t>(length));
      found = true;
    }
  }
  // The renderer's own values have defaults in the machine-wide 64-bit view.
  if (!found && view == kRegistryView64 && k == kGraphRendererKey &&
      !host::renderer_value(n, &text)) {
    return ST_NOT_FOUND;
  }
  if (!found && text.empty()) return ST_NOT_FOUND;
  if (static_cast<int32_t>(text.size()) > size) return ST_FIELD_OVERFLOW;
  std::memcpy(out, text.data(), text.size());
  *out_length = static_cast<int32_t>(text.size());
  return ST_OK;
}

// A session key, value or text that is not there is no error: the answer is ST_OK with length 0.
// An unknown kind is rejected, and a text too long for the caller's buffer is reported as an
// overflow.
Status host_setting_text_get(int32_t kind, char* out, int32_t size, int32_t* out_length) {
  if (out == nullptr || out_length == nullptr || size < 0) return ST_ARG_REJECTED;
  *out_length = 0;
  if (kind != kSettingLanguageId && kind != kSettingLocaleId) return ST_ARG_REJECTED;
  void* key = nullptr;
  static constexpr char kSession[] = "Session";
  if (host_registry_open(nullptr, kSession, sizeof kSession - 1, &key) < 0) return ST_OK;
  const char* name = kind == kSettingLanguageId ? "LanguageId" : "LocaleId";
  int32_t length = size;
  int32_t type = 0;
  const Status s = host_registry_get_value(key, name, static_cast<int32_t>(std::strlen(name)), out,
                                           &length, &type);
  host_registry_close(key);
  if (s == ST_FIELD_OVERFLOW) return s;
  if (s >= 0 && type == host::SETTING_TEXT) *out_length = length;
  return ST_OK;
}

// Starts no process: the arguments are turned into a RenderRequest and drawn in the host. The
// result stays -1 when the call is refused before drawing, and is then 0 for success or 1 for
// failure, like a program's exit code.
Status host_command_run(int32_t count, const char* const* arguments, const int32_t* lengths,
                        const int32_t*, int32_t* out_result) {
  if (out_result != nullptr) *out_result = -1;
  std::vector<std::string> args;
  if (!host::arguments_of(count, arguments, lengths, &args)) {
    host::host_message(990, 1285, {});
    return ST_ARG_REJECTED;
  }
  std::string folder;
  const std::string helper = host::renderer_value(kHelperFolderValue, &folder)
                                 ? host::slashes(folder + kHelperProgram)
                                 : "";
  // The helper is empty when the store holds an empty folder, and then no program is accepted.
  // Both sides go through slashes, so the style of separator does not decide the match.
  if (helper.empty() || host::slashes(args[0]) != helper) {
    host::host_message(990, 1283, {args[0]});
    return ST_ARG_REJECTED;
  }
  // "/in" D "/out" O "/w" W "/h" H "/map" M ["/kind" K]
  host::RenderRequest r;
  // Names sit at the odd places with their values after them. An unknown name is skipped together
  // with its value, a name at the end without a value is ignored, and a repeated name takes the
  // last value.
  for (size_t i = 1; i + 1 < args.size(); i += 2) {
    const std::string& s = args[i];
    const std::string& v = args[i + 1];
    if (s == "/in") {
      r.description = v;
    } else if (s == "/out") {
      r.out = v;
    } else if (s == "/w") {
      r.width = v;
    } else if (s == "/h") {
      r.height = v;
    } else if (s == "/map") {
      r.map = v;
    } else if (s == "/kind") {
      r.kind = host::kind_argument(v);
    }
  }
  // An empty size would let render_request use the description's own. "0" makes it refuse the run
  // instead, so this way of calling needs both /w and /h.
  if (r.width.empty()) r.width = "0";
  if (r.height.empty()) r.height = "0";
  const Status s = host::render_request(r);
  if (out_result != nullptr) *out_result = s < 0 ? 1 : 0;
  return s;
}

Status host_java_run(const char* class_list, const char* main_class, int32_t count,
                     const char* const* arguments, const int32_t* lengths, int32_t* out_result) {
  if (out_result != nullptr) *out_result = -1;
  std::vector<std::string> args;
  if (class_list == nullptr || main_class == nullptr ||
      !host::arguments_of(count, arguments, lengths, &args) || args.size() < 2) {
    host::host_message(990, 1285, {});
    return ST_ARG_REJECTED;
  }
  std::string graph_class, report_class;
  host::renderer_value(kGraphClassValue, &graph_class);
  host::renderer_value(kReportViewClassValue, &report_class);
  const std::string asked = main_class;
  // The class list has to match exactly, and the main class must be one of the two names in force,
  // from the store or the defaults.
  if (std::strcmp(class_list, kGraphClassList) != 0 ||
      (asked != graph_class && asked != report_class)) {
    host::host_message(990, 1284, {asked});
    return ST_ARG_REJECTED;
  }
  host::RenderRequest r;
  r.description = args[0];
  r.out = args[1];
  size_t at = 2;
  if (asked == graph_class) {
    // Width, height and the graph type follow the two files.
    if (args.size() < 5) {
      host::host_message(990, 1285, {});
      return ST_ARG_REJECTED;
    }
    r.width = args[2];
    r.height = args[3];
    // Options start after the graph type at place 4, which is stepped over unread; the kind comes
    // from "-chartkind". For the report class they start at 2, and the size is left to the
    // description.
    at = 5;
  }
  // Unlike the pairs of host_command_run, an unknown argument is passed over alone, so the one
  // after it is still looked at as an option. An option at the end without its value is ignored.
  for (; at < args.size(); ++at) {
    if (args[at] == "-mapfile" && at + 1 < args.size()) {
      r.map = args[++at];
    } else if (args[at] == "-chartkind" && at + 1 < args.size())
      r.kind = host::kind_argument(args[++at]);
  }
  const Status s = host::render_request(r);
  if (out_result != nullptr) *out_result = s < 0 ? 1 : 0;
  return s;
}

}  // namespace qor::hostimpl

namespace qor::hostimpl {

// No automation object is ever called: well-formed arguments get ST_NOT_FOUND, and a null list is
// rejected even with a count of 0.
Status host_automation_invoke(void*, int32_t, int32_t, AutomationArgument* arguments, int32_t count,
                              int32_t) {
  if (arguments == nullptr || count < 0) return ST_ARG_REJECTED;
  return ST_NOT_FOUND;
}

}  // namespace qor::hostimpl
