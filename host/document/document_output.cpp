// Hook 5036: the statements of an event's template run into the document
// through the event interpreter. The document answers what the interpreter
// asks of it: writing to the current stream, the character map that method
// 925 builds, the tagset's settings, TRIGGER, the options array, the host's
// macro variables and the current style attributes. The interpreter's state
// (memory variables, streams, blocked events, indentation) lives as long as
// the document.
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/abi/event_record.h"
#include "common/abi/media.h"
#include "common/abi/template_part.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/document/document.h"
#include "host/events/interpreter.h"
#include "host/host.h"
#include "host/internal.h"

namespace qor::host {
namespace {

// What the document keeps for its events beside the interpreter's runtime:
// the character map and settings, read once.
struct DocumentEventState {
  EventRuntime* runtime = nullptr;
  EventCharMap map;
  bool map_read = false;
  bool has_map = false;
  EventTagsetSettings settings;
  bool settings_read = false;
  // Names of the event objects hook 5105 was asked about; the last one
  // first, since events of one kind come in runs.
  std::unordered_map<const void*, std::string_view> names;
  const void* last_event = nullptr;
  std::string_view last_name;
};

void state_release(void* state) {
  auto* s = static_cast<DocumentEventState*>(state);
  event_runtime_destroy(s->runtime);
  delete s;
}

DocumentEventState* state_of(void* document) {
  GenericDocumentPart* part = document_part(document);
  if (part->event_state == nullptr) {
    auto* s = new DocumentEventState();
    s->runtime = event_runtime_create();
    part->event_state = s;
    part->event_state_release = &state_release;
  }
  return static_cast<DocumentEventState*>(part->event_state);
}

std::string_view slot_text(const EventVariableRecord* record, int32_t slot) {
  std::string_view text;
  if (record == nullptr || !record_text(&record->slot[slot], &text)) return {};
  return text;
}

bool scalar_of(const ArgRecord& r, EventScalar* out) {
  std::string_view text;
  switch (r.type) {
    case AT_INT:
      *out = EventScalar{EventScalar::Kind::Number, static_cast<double>(r.as_int()), {}};
      return true;
    case AT_DOUBLE:
      *out = EventScalar{EventScalar::Kind::Number, r.as_double(), {}};
      return true;
    default:
      if (!record_text(&r, &text)) return false;
      *out = EventScalar{EventScalar::Kind::Text, 0, text};
      return true;
  }
}

}  // namespace

bool document_character_map(void* document, EventCharMap* out) {
  CharacterMap map{};
  ArgRecord args[2] = {arg_pointer(0, &map), arg_int(ARG_BLANK_TEXT, 0)};
  // A tagset without MAP still maps the control bytes of its trademark texts.
  if (invoke_method(document, nullptr, MID_CHARACTER_MAP, 2, args) < 0) return false;
  bool any = false;
  const int32_t control_from = map.count - 3;
  for (int32_t i = 0; i < map.count; ++i) {
    const CharacterMapEntry& e = map.entries[i];
    if (i >= control_from && e.length == 0) continue;
    const uint8_t c = map.characters[i];
    out->mapped[c] = true;
    out->replacement[c] = std::string_view(e.text, static_cast<size_t>(e.length));
    any = true;
  }
  return any;
}

namespace {

class DocumentEvents final : public EventDocument {
 public:
  DocumentEvents(void* document, DocumentEventState* state, EventVariableRecord* record,
                 ArgRecord* caller_args, int32_t caller_count)
      : document_(document),
        state_(state),
        record_(record),
        caller_args_(caller_args),
        caller_count_(caller_count) {}

  Status write(std::string_view text) override {
    return document_write(document_, text.data(), text.size());
  }
  int32_t stream_code() override { return document_part(document_)->current_stream; }
  Status flush() override { return document_streams_flush(document_); }

  const EventCharMap* char_map() override {
    if (!state_->map_read) read_map();
    return state_->has_map ? &state_->map : nullptr;
  }

  const EventTagsetSettings& settings() override {
    if (!state_->settings_read) read_settings();
    return state_->settings;
  }

  Status trigger(std::string_view name, EventRunPart part) override;

  bool option(std::string_view name, EventScalar* out) override {
    TagsetDocumentPart* tp = document_tagset_part(document_);
    if (tp == nullptr) return false;
    if (tp->options_array != nullptr) {
      ArgRecord get[2] = {arg_text(0, name.data(), static_cast<uint32_t>(name.size())),
                          arg_ref(0, nullptr)};
      if (invoke_method(tp->options_array, nullptr, MID_GET, 2, get) >= 0 &&
          get[1].address != nullptr) {
        return scalar_of(*static_cast<const ArgRecord*>(get[1].address), out);
      }
    }
    return event_pair(tp, name, out);
  }

  bool option_at(int32_t index, std::string_view* name, EventScalar* out) override {
    TagsetDocumentPart* tp = document_tagset_part(document_);
    if (tp == nullptr || tp->options_array == nullptr || index < 0) return false;
    ArgRecord make = arg_object(0, nullptr);
    if (invoke_method(tp->options_array, nullptr, MID_ITERATOR, 1, &make) < 0) return false;
    void* it = make.as_ptr();
    for (int32_t i = 0; i < index; ++i) invoke_method(it, nullptr, MID_ITERATOR_NEXT, 0, nullptr);
    ArgRecord n = arg_text(0, nullptr, 0);
    ArgRecord item = arg_empty(0);
    const bool found = invoke_method(it, nullptr, MID_ITER_NAME, 1, &n) >= 0 &&
                       invoke_method(it, nullptr, MID_ITER_ITEM, 1, &item) >= 0;
    destroy_object(it);
    // The names and texts stay in the collection after the iterator goes.
    if (!found || !record_text(&n, name)) return false;
    if (!scalar_of(item, out)) *out = EventScalar{};
    return true;
  }

  bool macro_variable(std::string_view name, EventScalar* out) override {
    std::string_view value;
    if (!macro_variable_get(name, &value)) return false;
    *out = EventScalar{EventScalar::Kind::Text, 0, value};
    return true;
  }

  bool style_value(int32_t number, EventScalar* out) override {
    for (size_t i = 0; i < std::size(kEventStyleAnswers); ++i) {
      if (kEventStyleAnswers[i].style_number == number) {
        // The texts made for answers are kept until the event ends; most
        // events ask for none.
        if (answers_ == nullptr) answers_ = std::make_unique<Answers>();
        if (event_answer(kEventStyleAnswers[i], &(*answers_)[i], out)) return true;
        break;
      }
    }
    const ArgRecord* style = document_part(document_)->style_record;
    if (style == nullptr || number < 1 || number >= kStyleRecordEntries) return false;
    return style[number].type != AT_NONE && scalar_of(style[number], out);
  }

 private:
  // The event's own record of a style keyword that events answer: a text, a
  // whole number, a length record or a colour record.
  bool event_answer(const EventStyleAnswer& a, std::string* buffer, EventScalar* out) {
    const ArgRecord* found = nullptr;
    for (int16_t key : {a.key, a.second_key}) {
      if (key == 0 || found != nullptr) continue;
      ArgScan scan(caller_count_, caller_args_, 1);
      for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
        if (r->key == key) found = r;
      }
    }
    if (found == nullptr) return false;
    if (found->type != AT_POINTER) return scalar_of(*found, out);
    if (found->as_ptr() == nullptr) return false;
    if (a.key == ARG_BORDER_COLOUR) {
      const auto* colour = static_cast<const MarkupColour*>(found->as_ptr());
      buffer->assign(colour->hash, sizeof colour->hash);
    } else {
      const auto* length = static_cast<const LengthRecord*>(found->as_ptr());
      char text[64];
      std::snprintf(text, sizeof text, "%.15g", length->value);
      buffer->assign(text);
      for (const LengthUnitName& u : kLengthUnitNames) {
        if (u.unit == length->unit) buffer->append(u.suffix);
      }
    }
    *out = EventScalar{EventScalar::Kind::Text, 0, *buffer};
    return true;
  }

  // A pair the event's caller lends through its variable lookup (a graph
  // view's attribute list); an empty value is no value.
  static bool event_pair(const TagsetDocumentPart* tp, std::string_view name, EventScalar* out) {
    if (name.empty()) return false;
    // An event that hands the list over as an object (3027) lends its pairs
    // by name the same way.
    if (tp->variable_lookup_fn == nullptr && tp->variable_dictionary != nullptr &&
        is_associative_array(tp->variable_dictionary)) {
      ArgRecord get[2] = {arg_text(0, name.data(), static_cast<uint32_t>(name.size())),
                          arg_empty(0, AT_TEXT)};
      if (invoke_method(tp->variable_dictionary, nullptr, MID_GET, 2, get) < 0 ||
          get[1].type != AT_TEXT || get[1].text() == nullptr || get[1].text_length() == 0) {
        return false;
      }
      *out = EventScalar{EventScalar::Kind::Text, 0,
                         std::string_view(get[1].text(), get[1].text_length())};
      return true;
    }
    if (tp->variable_lookup_fn == nullptr) return false;
    using Lookup = Status (*)(void* context, const char* name, int32_t length,
                              const char** out_text, int32_t* out_length);
    const char* text = nullptr;
    int32_t length = 0;
    if (reinterpret_cast<Lookup>(tp->variable_lookup_fn)(tp->variable_lookup_context, name.data(),
                                                         static_cast<int32_t>(name.size()), &text,
                                                         &length) < 0 ||
        text == nullptr || length <= 0) {
      return false;
    }
    *out = EventScalar{EventScalar::Kind::Text, 0,
                       std::string_view(text, static_cast<size_t>(length))};
    return true;
  }

  void read_map() {
    state_->map_read = true;
    state_->has_map = document_character_map(document_, &state_->map);
  }

  void read_settings() {
    state_->settings_read = true;
    GenericDocumentPart* part = document_part(document_);
    TagsetDocumentPart* tp = document_tagset_part(document_);
    EventTagsetSettings& s = state_->settings;
    s.breaktext_width = part->setting_3684;
    s.breaktext_length = part->setting_3685;
    s.breaktext_ratio = part->setting_3686;
    if (tp == nullptr || tp->tagset == nullptr) return;
    s.split = std::string_view(tp->split_text.address != nullptr ? tp->split_text.address : "",
                               tp->split_text.length);
    ArgRecord indent = arg_int(ARG_INDENT, 0);
    if (invoke_method(tp->tagset, nullptr, MID_TAGSET_GET, 1, &indent) >= 0) {
      s.indent = indent.as_int();
    }
  }

  void* document_;
  DocumentEventState* state_;
  EventVariableRecord* record_;
  ArgRecord* caller_args_;
  int32_t caller_count_;
  using Answers = std::array<std::string, std::size(kEventStyleAnswers)>;
  std::unique_ptr<Answers> answers_;
};

Status run_event(void* document, void* event, std::string_view name, EventRunPart part,
                 EventVariableRecord* record, ArgRecord* caller_args, int32_t caller_count) {
  DocumentEventState* state = state_of(document);
  TagsetDocumentPart* tp = document_tagset_part(document);
  DocumentEvents events(document, state, record, caller_args, caller_count);
  EventRunRequest request;
  request.event = event;
  request.part = part;
  request.variables = record;
  request.event_name = name;
  request.tagset = tp != nullptr ? tp->tagset : nullptr;
  return event_run(state->runtime, events, request);
}

Status DocumentEvents::trigger(std::string_view name, EventRunPart part) {
  // The current event's arguments, then the part asked for: a later
  // argument replaces an earlier one, so the trigger's part wins over the
  // caller's 458 and 2712. A usual event's arguments fit on the stack.
  constexpr int32_t kOnStack = 64;
  ArgRecord on_stack[kOnStack];
  std::vector<ArgRecord> on_heap;
  int32_t count = 0;
  ArgScan counting(caller_count_, caller_args_, 1);
  for (ArgRecord* r = counting.next(); r != nullptr; r = counting.next()) ++count;
  ArgRecord* args = on_stack;
  if (count + 3 > kOnStack) {
    on_heap.resize(static_cast<size_t>(count) + 3);
    args = on_heap.data();
  }
  int32_t n = 0;
  args[n++] = arg_text(0, name.data(), static_cast<uint32_t>(name.size()));
  ArgScan scan(caller_count_, caller_args_, 1);
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
    if (r->key != ARG_FINISH && r->key != ARG_ONE_CALL) args[n++] = *r;
  }
  args[n++] = arg_int(ARG_FINISH, part == EVENT_RUN_FINISH ? 1 : 0);
  args[n++] = arg_int(ARG_ONE_CALL, 0);
  const Status s = invoke_method(document_, nullptr, MID_EVENT, n, args);
  if (!status_is(s, ST_NO_METHOD)) return s;
  // Until a document class runs events itself, the named event runs here
  // with the current event's variables, as its hooks would run it; the
  // interpreter bounds how deep triggers nest.
  TagsetDocumentPart* tp = document_tagset_part(document_);
  void* event = tp != nullptr ? tagset_event_find(tp->tagset, name) : nullptr;
  if (event == nullptr || event_runtime_blocked(state_->runtime, name)) return ST_OK;
  return run_event(document_, event, name, part, record_, caller_args_, caller_count_);
}

// The name under which a tagset (or its parents) holds an event object.
std::string_view event_name_of(void* tagset, const void* event, int depth) {
  constexpr int kMaxParents = 64;
  if (tagset == nullptr || depth > kMaxParents) return {};
  const auto* part = reinterpret_cast<const TemplatePart*>(static_cast<uint8_t*>(tagset) +
                                                           object_class(tagset)->private_offset);
  for (const TemplateNestedEntry* e = part->nested; e != nullptr; e = e->next) {
    std::string_view name;
    if (e->object == event && record_text(&e->record, &name)) return name;
  }
  return event_name_of(part->parent_template, event, depth + 1);
}

}  // namespace

bool document_event_blocked(void* document, void* event) {
  GenericDocumentPart* part = document_part(document);
  if (part->event_state == nullptr || event == nullptr) return false;
  auto* state = static_cast<DocumentEventState*>(part->event_state);
  // Nothing blocked (the usual case): no need to know the event's name.
  if (!event_runtime_any_blocked(state->runtime)) return false;
  if (event != state->last_event) {
    auto known = state->names.find(event);
    if (known == state->names.end()) {
      TagsetDocumentPart* tp = document_tagset_part(document);
      if (tp == nullptr) return false;
      known = state->names.emplace(event, event_name_of(tp->tagset, event, 0)).first;
    }
    state->last_event = event;
    state->last_name = known->second;
  }
  return !state->last_name.empty() && event_runtime_blocked(state->runtime, state->last_name);
}

// 5036: {0, 28, 319, record}, {1830, 28, extras}, {543, 12, event}, {0, 28,
// the caller's arguments}, N1, N2, finish mode, 2712 value, 4924, 690, 675,
// P1, P2, same-style flag.
Status document_hook_output(void* object, const BindingData*, int32_t, int32_t count,
                            ArgRecord* args) {
  if (args == nullptr || count < 1) return ST_ARG_REJECTED;
  auto* record = static_cast<EventVariableRecord*>(args[0].address);
  if (count < 8) {
    // {record}, {extra list}, {one call}: the event the record names, both
    // parts.
    TagsetDocumentPart* tp = document_tagset_part(object);
    if (record == nullptr || tp == nullptr || tp->tagset == nullptr) return ST_OK;
    const std::string_view name = slot_text(record, ES_EVENT_NAME);
    void* named = tagset_event_find(tp->tagset, name);
    if (named == nullptr) return ST_OK;
    return run_event(object, named, name, event_run_part(0, 1), record, nullptr, 0);
  }
  void* event = args[2].as_ptr();
  if (record == nullptr || event == nullptr) return ST_OK;
  const EventRunPart part = event_run_part(args[6].as_int(), args[7].as_int());
  // HREF and TARGET, slots that no key fills, give the link (551) and the
  // target (1860) of the extra arguments for this run only.
  constexpr struct {
    int32_t slot;
    int16_t key;
  } kLinks[] = {{8, 551}, {9, 1860}};
  ArgRecord saved[2];
  bool lent[2] = {false, false};
  const auto* extras = static_cast<const ArgRecord*>(args[1].address);
  for (int32_t i = 0; i < 2; ++i) {
    for (uint64_t j = 0; extras != nullptr && j < args[1].length; ++j) {
      if (extras[j].key != kLinks[i].key || extras[j].type != AT_TEXT) continue;
      if (!lent[i]) saved[i] = record->slot[kLinks[i].slot];
      lent[i] = true;
      record->slot[kLinks[i].slot] = extras[j];
    }
  }
  const Status s =
      run_event(object, event, slot_text(record, ES_EVENT_NAME), part, record,
                static_cast<ArgRecord*>(args[3].address), static_cast<int32_t>(args[3].length));
  for (int32_t i = 0; i < 2; ++i) {
    if (lent[i]) record->slot[kLinks[i].slot] = saved[i];
  }
  return s;
}

}  // namespace qor::host
