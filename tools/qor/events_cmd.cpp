// qor events TAGSET --store DIR --describe [--generic]: makes a free-standing
// tagset document for a stored tagset and prints what it holds: its
// attributes ("attr N VALUE"; objects as their class name, none as "-"),
// its event table ("event N NAME") and its character map with the blank
// entry ("map XX TEXT", XX the byte in lower-case hex); then destroys it.
//
// qor events TAGSET --store DIR --script FILE --out DIR [--generic]
// [--trace-hooks] [--mvar NAME=VALUE]... [--option NAME=VALUE]...: makes a
// free-standing body document writing DIR/body.EXT, runs the script's calls
// and events on it (docs/events.md, "Event scripts"), then destroys it,
// closing its files. A bad line or a failing call stops the script with a
// message naming the line; what was written so far is kept.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/abi/document.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/document/document.h"
#include "host/document/event_script.h"
#include "host/document/event_trace.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/store/store.h"
#include "tools/qor/commands.h"

namespace qor::cli {

namespace {

std::string object_text(void* object) {
  if (object == nullptr) return "-";
  const char *family = nullptr, *name = nullptr;
  int32_t family_length = 0, name_length = 0;
  if (host_object_class_name(object, &family, &family_length, &name, &name_length) < 0) return "?";
  return std::string(family, static_cast<size_t>(family_length)) + "." +
         std::string(name, static_cast<size_t>(name_length));
}

std::string value_text(const ArgRecord& r) {
  switch (r.type) {
    case AT_INT:
      return std::to_string(r.as_int());
    case AT_TEXT:
      return r.text_length() == 0 ? "-" : std::string(r.text(), r.text_length());
    case AT_OBJECT:
      return object_text(r.as_ptr());
    case AT_HANDLE:
      return r.as_ptr() == nullptr ? "-" : "handle";
    default:
      return "-";
  }
}

int describe(void* document) {
  const ClassNode* node = object_class(document);
  for (const AttrRow& row : host::class_of(node)->attributes) {
    ArgRecord r = arg_empty(static_cast<int16_t>(row.number), static_cast<uint8_t>(row.type));
    if (object_get_attributes(document, 1, &r) < 0) return 1;
    std::printf("attr %d %s\n", row.number, value_text(r).c_str());
  }
  const TagsetDocumentPart* tp = tagset_document_part(document);
  for (int32_t i = 0; tp->event_table != nullptr && i < tp->event_count; ++i) {
    const DocumentEventEntry& e = tp->event_table[i];
    if (e.length > 0) std::printf("event %d %.*s\n", i, e.length, e.name);
  }
  CharacterMap map{};
  ArgRecord args[2] = {arg_pointer(0, &map), arg_int(ARG_BLANK_TEXT, 1)};
  const Status s = invoke_method(document, nullptr, MID_CHARACTER_MAP, 2, args);
  if (s < 0) {
    std::fprintf(stderr, "%s\n", host::status_text(s).c_str());
    return 1;
  }
  for (int32_t i = 0; i < map.count; ++i) {
    std::printf("map %02x %.*s\n", map.characters[i], map.entries[i].length, map.entries[i].text);
  }
  return 0;
}

struct TraceLine {
  int line = 0;
};

void print_trace(void* context, void*, std::string_view event_name, int32_t part,
                 const std::vector<int32_t>& methods) {
  const auto* t = static_cast<const TraceLine*>(context);
  std::printf("%d %.*s %s:", t->line, static_cast<int>(event_name.size()), event_name.data(),
              part != 0 ? "finish" : "start");
  for (int32_t m : methods) std::printf(" %d", m);
  std::printf("\n");
}

std::string line_text(int line) {
  return std::to_string(line);
}

// Runs the script's lines in order; 0, or 1 after the message of the first
// line that is wrong or fails.
int run_script(void* document, const std::string& file, const std::string& text, TraceLine* trace) {
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    trace->line = number;
    host::ScriptCall call;
    std::string error;
    if (!host::event_script_line(line, &call, &error)) {
      host::host_message(990, 243, {file, line_text(number), error});
      return 1;
    }
    if (call.kind == host::ScriptCall::Kind::None) continue;
    std::vector<ArgRecord> records = host::event_script_records(call);
    const int32_t method = call.kind == host::ScriptCall::Kind::Event ? MID_EVENT : call.number;
    const Status s = invoke_method(document, nullptr, method, static_cast<int32_t>(records.size()),
                                   records.empty() ? nullptr : records.data());
    if (s < 0) {
      const std::string what = (call.kind == host::ScriptCall::Kind::Event ? "event " : "call ") +
                               (call.by_number && call.kind == host::ScriptCall::Kind::Event
                                    ? std::to_string(call.number)
                                : call.kind == host::ScriptCall::Kind::Event ? call.name
                                : call.name.empty() ? std::to_string(call.number)
                                                    : call.name);
      host::host_message(990, 244, {file, line_text(number), what});
      std::fprintf(stderr, "%s\n", host::status_text(s).c_str());
      return 1;
    }
  }
  return 0;
}

bool split_setting(std::string_view text, std::string_view* name, std::string_view* value) {
  const size_t eq = text.find('=');
  if (eq == std::string_view::npos || eq == 0) return false;
  *name = text.substr(0, eq);
  *value = text.substr(eq + 1);
  return true;
}

Status set_option(void* document, std::string_view name, std::string_view value) {
  void* options = tagset_document_part(document)->options_array;
  if (options == nullptr) return ST_NOT_FOUND;
  ArgRecord put[2] = {arg_text(0, name.data(), static_cast<uint32_t>(name.size())),
                      arg_text(ARG_VALUE, value.data(), static_cast<uint32_t>(value.size()))};
  return invoke_method(options, nullptr, MID_PUT, 2, put);
}

constexpr char kUsage[] =
    "usage: qor events TAGSET --store DIR --describe [--generic]\n"
    "       qor events TAGSET --store DIR --script FILE --out DIR [--generic] [--trace-hooks]\n"
    "                  [--mvar NAME=VALUE]... [--option NAME=VALUE]...\n";

}  // namespace

int run_events(const Args& args) {
  std::string_view name, store, script, out;
  std::vector<std::string_view> mvars, options;
  bool describe_it = false, generic = false, trace_hooks = false, usage_error = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const bool more = i + 1 < args.size();
    if (args[i] == "--store" && more) {
      store = args[++i];
    } else if (args[i] == "--describe") {
      describe_it = true;
    } else if (args[i] == "--generic") {
      generic = true;
    } else if (args[i] == "--script" && more) {
      script = args[++i];
    } else if (args[i] == "--out" && more) {
      out = args[++i];
    } else if (args[i] == "--trace-hooks") {
      trace_hooks = true;
    } else if (args[i] == "--mvar" && more) {
      mvars.push_back(args[++i]);
    } else if (args[i] == "--option" && more) {
      options.push_back(args[++i]);
    } else if (name.empty() && args[i].substr(0, 2) != "--") {
      name = args[i];
    } else {
      usage_error = true;
    }
  }
  const bool scripted = !script.empty() && !out.empty();
  std::string_view setting_name, setting_value;
  for (std::string_view m : mvars) usage_error |= !split_setting(m, &setting_name, &setting_value);
  for (std::string_view o : options)
    usage_error |= !split_setting(o, &setting_name, &setting_value);
  if (usage_error || name.empty() || store.empty() || describe_it == scripted ||
      (describe_it && (!script.empty() || !out.empty()))) {
    std::fprintf(stderr, "%s", kUsage);
    return 2;
  }
  std::string script_text;
  if (scripted) {
    std::ifstream in{std::string(script), std::ios::binary};
    if (!in) {
      std::fprintf(stderr, "qor: the script %.*s cannot be read\n", static_cast<int>(script.size()),
                   script.data());
      return 1;
    }
    std::ostringstream all;
    all << in.rdbuf();
    script_text = all.str();
    std::error_code ec;
    std::filesystem::create_directories(std::string(out), ec);
    if (ec || !std::filesystem::is_directory(std::string(out))) {
      std::fprintf(stderr, "qor: the output folder %.*s cannot be made\n",
                   static_cast<int>(out.size()), out.data());
      return 1;
    }
    host::document_output_folder_set(out);
  }
  if (host::modules_load_default() < 0) return 1;
  host::store_set_root(std::string(store));
  if (generic) host::option_set(OPT_GENERIC, "1");
  for (std::string_view m : mvars) {
    split_setting(m, &setting_name, &setting_value);
    host::macro_variable_set(setting_name, setting_value);
  }
  void* document = nullptr;
  ArgRecord extra = arg_text(ARG_TAGSET_NAME, name.data(), static_cast<uint32_t>(name.size()));
  Status s = host::object_new("tagset", "document", &document, 1, &extra);
  if (s < 0) {
    std::fprintf(stderr, "%s\n", host::status_text(s).c_str());
    return 1;
  }
  int rc = 0;
  if (describe_it) {
    rc = describe(document);
  } else {
    for (std::string_view o : options) {
      split_setting(o, &setting_name, &setting_value);
      if ((s = set_option(document, setting_name, setting_value)) < 0) {
        std::fprintf(stderr, "%s\n", host::status_text(s).c_str());
        rc = 1;
      }
    }
    TraceLine trace;
    if (trace_hooks) host::event_trace_set(&print_trace, &trace);
    if (rc == 0) rc = run_script(document, std::string(script), script_text, &trace);
    host::event_trace_set(nullptr, nullptr);
  }
  host::object_destroy(document);
  return rc;
}

}  // namespace qor::cli
