// A fake document that runs a compiled tagset's events through the event
// interpreter and keeps what they write, for the interpreter's tests and
// benchmark.
#pragma once
#include <cctype>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/abi/event_record.h"
#include "common/abi/event_template.h"
#include "common/abi/template_part.h"
#include "common/invoke.h"
#include "host/events/interpreter.h"
#include "host/host.h"

namespace qor::testing {

// The events of a compiled tagset, by name in lower case.
inline std::map<std::string, void*> tagset_events(void* tagset) {
  std::map<std::string, void*> out;
  // The template data starts kInstanceDataOffset bytes into the tagset object. The pointer is used
  // unchecked, so the tagset must exist and already be compiled.
  const auto* part =
      reinterpret_cast<const TemplatePart*>(static_cast<uint8_t*>(tagset) + kInstanceDataOffset);
  for (const TemplateNestedEntry* e = part->nested; e != nullptr; e = e->next) {
    const auto* name = static_cast<const HostString*>(e->record.value.ptr);
    // An entry lacking a name or an object is skipped, so a name found in the map comes with an
    // event to run.
    if (name == nullptr || e->object == nullptr) continue;
    std::string n(name->text, name->length);
    // The unsigned char cast is needed because tolower is undefined for negative char values. Two
    // names that differ only in case share one key, and the later entry wins.
    for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    out[n] = e->object;
  }
  return out;
}

// The statements of a DEFINE TAGSET block, after its "DEFINE TAGSET name;",
// up to and with its END.
inline std::string tagset_body(const std::string& source) {
  // The search is case-sensitive. Without the words, the body starts after the first semicolon of
  // the source; without a semicolon it is empty.
  const size_t define = source.find("DEFINE TAGSET");
  const size_t semicolon = source.find(';', define == std::string::npos ? 0 : define);
  return semicolon == std::string::npos ? std::string() : source.substr(semicolon + 1);
}

// Owns the texts put into an event variable record.
class EventRecord {
 public:
  EventRecord() { clear(); }
  void clear() {
    // A zeroed slot is an unset variable. The record is wiped together with the texts because its
    // slots point into them.
    std::memset(&record_, 0, sizeof record_);
    texts_.clear();
  }
  void text(int32_t slot, std::string_view t) {
    // A deque does not move its elements when it grows at the end, so pointers in slots set
    // earlier stay valid. A vector could move short strings and leave those slots dangling.
    texts_.emplace_back(t);
    record_.slot[slot] = arg_text(kEventSlotTable[slot].key, texts_.back().data(),
                                  static_cast<uint32_t>(texts_.back().size()));
  }
  // A text the caller keeps alive.
  void text_view(int32_t slot, std::string_view t) {
    record_.slot[slot] =
        arg_text(kEventSlotTable[slot].key, t.data(), static_cast<uint32_t>(t.size()));
  }
  void integer(int32_t slot, int32_t v) {
    record_.slot[slot] = arg_int(kEventSlotTable[slot].key, v);
  }
  void number(int32_t slot, double v) {
    record_.slot[slot] = arg_double(kEventSlotTable[slot].key, v);
  }
  void byte(int32_t slot, char c) {
    record_.slot[slot] = arg_flag(kEventSlotTable[slot].key, static_cast<uint8_t>(c));
  }
  void yes(int32_t slot, bool v) { record_.slot[slot] = arg_yesno(kEventSlotTable[slot].key, v); }
  EventVariableRecord* get() { return &record_; }

 private:
  EventVariableRecord record_;
  std::deque<std::string> texts_;
};

// Plays the host's part: fire() starts an event, and the interpreter calls back here for output,
// settings, options, macros and styles. A TRIGGER statement comes back through trigger(), which
// nests another fire() on the same runtime.
class FakeEventDocument : public host::EventDocument {
 public:
  explicit FakeEventDocument(void* tagset)
      : tagset_(tagset), events_(tagset_events(tagset)), runtime_(host::event_runtime_create()) {}
  ~FakeEventDocument() override { host::event_runtime_destroy(runtime_); }
  FakeEventDocument(const FakeEventDocument&) = delete;
  FakeEventDocument& operator=(const FakeEventDocument&) = delete;

  // Runs an event of the tagset as hook 5036 would; an event the tagset
  // lacks writes nothing.
  Status fire(std::string_view name, host::EventRunPart part) {
    std::string n(name);
    // The keys of events_ are in lower case, so the name must be folded before the lookup.
    for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto it = events_.find(n);
    if (it == events_.end()) return ST_OK;
    host::EventRunRequest req;
    req.event = it->second;
    req.part = part;
    // The record is passed by pointer, so a triggered event sees the same variables as the event
    // that triggered it.
    req.variables = record.get();
    req.event_name = it->first;
    req.tagset = tagset_;
    return host::event_run(runtime_, *this, req);
  }

  Status write(std::string_view text) override {
    // The text is kept even when write_status is a failure. The code indexes out directly and must
    // stay within 0 to 7.
    out[code] += text;
    if (keep_writes) writes.emplace_back(text);
    return write_status;
  }
  int32_t stream_code() override { return code; }
  Status flush() override {
    // The marker is recorded whatever keep_writes says, which shows where a flush fell between two
    // writes.
    writes.emplace_back("<flush>");
    return ST_OK;
  }
  const host::EventCharMap* char_map() override { return use_map ? &map : nullptr; }
  const host::EventTagsetSettings& settings() override { return tagset_settings; }
  Status trigger(std::string_view name, host::EventRunPart part) override {
    // Recorded before the blocked check, so a blocked event also appears in triggers.
    triggers.push_back(std::string(name) + (part == host::EVENT_RUN_START ? " start" : " finish"));
    if (host::event_runtime_blocked(runtime_, name)) return ST_OK;  // hook 5105
    return fire(name, part);
  }
  bool option(std::string_view name, host::EventScalar* v) override {
    // With duplicate names the first pair wins, and the comparison respects case.
    for (const auto& [k, val] : options) {
      if (k == name) {
        *v = host::EventScalar{host::EventScalar::Kind::Text, 0, val};
        return true;
      }
    }
    return false;
  }
  bool option_at(int32_t i, std::string_view* name, host::EventScalar* v) override {
    // Positions count from 0. A negative one is refused before the cast, which would turn it into
    // a huge index.
    if (i < 0 || static_cast<size_t>(i) >= options.size()) return false;
    *name = options[static_cast<size_t>(i)].first;
    *v =
        host::EventScalar{host::EventScalar::Kind::Text, 0, options[static_cast<size_t>(i)].second};
    return true;
  }
  bool macro_variable(std::string_view name, host::EventScalar* v) override {
    auto it = macros.find(std::string(name));
    if (it == macros.end()) return false;
    *v = host::EventScalar{host::EventScalar::Kind::Text, 0, it->second};
    return true;
  }
  bool style_value(int32_t number, host::EventScalar* v) override {
    auto it = styles.find(number);
    if (it == styles.end()) {
      // A number without its own entry falls back to every_style, except kEventStyleNone, which
      // stays without a value.
      if (!every_style.empty() && number != kEventStyleNone) {
        *v = host::EventScalar{host::EventScalar::Kind::Text, 0, every_style};
        return true;
      }
      return false;
    }
    *v = host::EventScalar{host::EventScalar::Kind::Text, 0, it->second};
    return true;
  }

  void map_char(char c, std::string replacement) {
    use_map = true;
    // The document owns the replacement texts. A deque keeps earlier ones in place as more
    // characters are mapped.
    kept_.push_back(std::move(replacement));
    map.mapped[static_cast<unsigned char>(c)] = true;
    map.replacement[static_cast<unsigned char>(c)] = kept_.back();
  }

  host::EventRuntime* runtime() { return runtime_; }

  EventRecord record;
  // One output text per stream code; with the default code 1, tests read out[1].
  std::string out[8];
  int32_t code = 1;
  std::vector<std::string> writes;  // each write, when keep_writes
  bool keep_writes = true;
  Status write_status = ST_OK;
  bool use_map = false;
  host::EventCharMap map;
  host::EventTagsetSettings tagset_settings;
  std::vector<std::pair<std::string, std::string>> options;
  std::map<std::string, std::string> macros;
  std::map<int32_t, std::string> styles;
  std::string every_style;
  std::vector<std::string> triggers;

 private:
  // Not owned: the tagset must outlive the document, since events_ points at its events.
  void* tagset_;
  std::map<std::string, void*> events_;
  host::EventRuntime* runtime_;
  std::deque<std::string> kept_;
};

}  // namespace qor::testing
