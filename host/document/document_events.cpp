// The generic document's side of a tagset's events: loading the tagset from
// the template store (5101) and the hooks the event engine invokes, in its
// order: 5100 resolve, 5104 prepare, 5105 filter, 5107 start, 5114 and 5164
// argument forms, 5602 post-pass, 5036 output, 5108 end.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/abi/template_part.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/document/document.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/store/store.h"

namespace qor::host {
namespace {

constexpr char kDefaultTagset[] = "tagsets.default";

bool same_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (std::tolower(x) != std::tolower(y)) return false;
  }
  return true;
}

const ClassNode* event_class() {
  static const ClassNode* node = nullptr;
  if (node == nullptr) class_find("TEMPLATE", "EVENT", &node);
  return node;
}

const ClassNode* tagset_class() {
  static const ClassNode* node = nullptr;
  if (node == nullptr) class_find("TEMPLATE", "TAGSET", &node);
  return node;
}

bool is_a(const void* object, const ClassNode* cls) {
  for (const ClassNode* n = object != nullptr ? object_class(object) : nullptr; n != nullptr;
       n = n->parent) {
    if (n == cls) return true;
  }
  return false;
}

void* event_find(void* tagset, std::string_view name, int depth) {
  // Parent chains are short; the bound stops a tagset that names itself.
  constexpr int kMaxParents = 64;
  if (tagset == nullptr || depth > kMaxParents) return nullptr;
  const auto* part = reinterpret_cast<const TemplatePart*>(static_cast<uint8_t*>(tagset) +
                                                           object_class(tagset)->private_offset);
  for (const TemplateNestedEntry* e = part->nested; e != nullptr; e = e->next) {
    if (e->object == nullptr || e->object == part->parent_template) continue;
    std::string_view entry_name;
    if (!record_text(&e->record, &entry_name) || !same_nocase(entry_name, name)) continue;
    if (is_a(e->object, event_class())) return e->object;
  }
  return event_find(part->parent_template, name, depth + 1);
}

}  // namespace

void* tagset_event_find(void* tagset, std::string_view name) {
  return event_find(tagset, name, 0);
}

// 5101 {0: name}, {0: handle of the item}, {0: object out}: the tagset of
// that name from the template store; "tagsets.default" when nameless.
Status document_load_tagset(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  if (args == nullptr || count < 3) {
    host_message(990, 4, {std::to_string(MID_HOOK_LOAD_TAGSET)});
    return ST_ARG_REJECTED;
  }
  std::string_view name;
  if (!record_text(&args[0], &name) || name.empty()) name = kDefaultTagset;
  void* object = nullptr;
  Status s = store_load_object(name, &object);
  if (s >= 0 && !is_a(object, tagset_class())) {
    destroy_object(object);
    object = nullptr;
    s = ST_LOAD_FAILED;
  }
  if (s < 0) {
    host_message(990, 132, {name});
    return s;
  }
  args[2] = arg_object(args[2].key, object);
  return ST_OK;
}

// 4845: the tagset a document was given by name. Nothing to record here.
Status document_tagset_named(void*, const BindingData*, int32_t, int32_t, ArgRecord*) {
  return ST_OK;
}

namespace {
// The resolver's answers, written field by field: it runs for every event.
void answer_object(ArgRecord& r, void* object) {
  r.key = 0;
  r.type = AT_OBJECT;
  r.value.ptr = object;
}
void answer_int(ArgRecord& r, int32_t value) {
  r.key = 0;
  r.type = AT_INT;
  r.value.bits = 0;
  r.value.i32 = value;
}
void answer_yesno(ArgRecord& r, bool yes) {
  r.key = 0;
  r.type = AT_YESNO;
  r.value.bits = 0;
  r.value.yesno.yes = yes ? 1 : 0;
}
void answer_text(ArgRecord& r, const char* text, size_t length) {
  r.key = 0;
  r.type = AT_TEXT;
  r.value.bits = 0;
  r.length = length;
  r.address = const_cast<char*>(text);
}
}  // namespace

// 5100: {copy of the caller's record 0}, {out event object}, {out name}, {}.
// A number goes through the document's event table and its cached
// references; a name is found in the tagset, its own events first.
Status document_hook_resolve(void* object, const BindingData*, int32_t, int32_t count,
                             ArgRecord* args) {
  if (args == nullptr || count < 3) return ST_ARG_REJECTED;
  answer_object(args[1], nullptr);
  answer_text(args[2], nullptr, 0);
  TagsetDocumentPart* tp = document_tagset_part(object);
  void* tagset = tp != nullptr ? tp->tagset : nullptr;
  if (args[0].type == AT_INT) {
    const int32_t n = args[0].as_int();
    if (tp == nullptr || tp->event_table == nullptr || n < 0 || n >= tp->event_count) {
      return ST_OK;
    }
    DocumentEventEntry& e = tp->event_table[n];
    if (e.length <= 0) return ST_OK;
    answer_text(args[2], e.name, static_cast<size_t>(e.length));
    if (e.event == nullptr) e.event = tagset_event_find(tagset, std::string_view(e.name, e.length));
    args[1].value.ptr = e.event;
    return ST_OK;
  }
  std::string_view name;
  if (!record_text(&args[0], &name)) return ST_OK;
  answer_text(args[2], name.data(), name.size());
  args[1].value.ptr = tagset_event_find(tagset, name);
  return ST_OK;
}

// 5104: {event}, {finish mode}, out {skip}, {N1}, {N2}, {P1}, {P2}, {V}:
// every event runs, both counts 1.
Status document_hook_prepare(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  if (args == nullptr || count < 8) return ST_ARG_REJECTED;
  answer_yesno(args[2], false);
  answer_int(args[3], 1);
  answer_int(args[4], 1);
  return ST_OK;
}

// 5105: {event}, {V}, {caller's arguments}, out {skip}: an event that a
// statement blocked is skipped.
Status document_hook_filter(void* object, const BindingData*, int32_t, int32_t count,
                            ArgRecord* args) {
  if (args == nullptr || count < 4) return ST_ARG_REJECTED;
  answer_yesno(args[3], document_event_blocked(object, args[0].as_ptr()));
  return ST_OK;
}

// 5107 at an event's start: a style named by key 380 opens a scope (803);
// one value goes onto the style value stack through 5110, 1 when a scope
// opened, else 0. The finish part does nothing here.
Status document_hook_start(void* object, const BindingData*, int32_t, int32_t count,
                           ArgRecord* args) {
  if (args == nullptr || count < 5) return ST_ARG_REJECTED;
  if (args[0].as_int() != 1) return ST_OK;
  std::string_view style;
  int32_t opened = 0;
  if (record_text(&args[4], &style) && !style.empty()) {
    ArgRecord scope[] = {
        arg_int(ARG_CONTEXT_METHOD, MID_EVENT),
        arg_text(ARG_SCOPE_ELEMENT, style.data(), static_cast<uint32_t>(style.size()))};
    const Status s = invoke_method(object, nullptr, MID_STYLE_PUSH, 2, scope);
    if (s < 0) return s;
    opened = 1;
  }
  ArgRecord push = arg_int(0, opened);
  return invoke_method(object, nullptr, MID_PUSH_VALUE, 1, &push);
}

namespace {

// The number form of anything but an integer or a double; out of line, so
// that the number hook's usual path (an integer) keeps no text on its stack.
[[gnu::noinline]] void number_form_other(const ArgRecord& in, ArgRecord& slot) {
  std::string_view text;
  if (record_text(&in, &text)) {
    const std::string copy(text);
    char* end = nullptr;
    const double v = std::strtod(copy.c_str(), &end);
    if (!copy.empty() && end != nullptr && *end == '\0' && std::isfinite(v)) {
      slot = arg_double(in.key, v);
    } else {
      slot = arg_text(in.key, text.data(), static_cast<uint32_t>(text.size()));
    }
    return;
  }
  slot = arg_double(in.key, 0.0);
}

}  // namespace

// 5114 {ref to the caller's record}, {ref to the slot}: a number form. An
// integer or a text that reads as a number becomes a double; a text that
// does not stays a text; any other type gives 0.
Status document_hook_number(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  if (args == nullptr || count < 2 || args[0].address == nullptr || args[1].address == nullptr) {
    return ST_ARG_REJECTED;
  }
  const ArgRecord& in = *static_cast<const ArgRecord*>(args[0].address);
  ArgRecord& slot = *static_cast<ArgRecord*>(args[1].address);
  switch (in.type) {
    case AT_INT:
      slot = arg_double(in.key, in.as_int());
      return ST_OK;
    case AT_DOUBLE:
      slot = arg_double(in.key, in.as_double());
      return ST_OK;
    default:
      number_form_other(in, slot);
      return ST_OK;
  }
}

// 5164: the same references; a yes/no form: the argument's yes/no, or yes
// for a nonzero integer.
Status document_hook_yesno(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  if (args == nullptr || count < 2 || args[0].address == nullptr || args[1].address == nullptr) {
    return ST_ARG_REJECTED;
  }
  const ArgRecord& in = *static_cast<const ArgRecord*>(args[0].address);
  ArgRecord& slot = *static_cast<ArgRecord*>(args[1].address);
  bool yes = false;
  if (in.type == AT_YESNO) yes = in.as_yes();
  if (in.type == AT_INT || in.type == AT_FLAG)
    yes = (in.type == AT_INT ? in.as_int() : in.value.flag) != 0;
  slot = arg_yesno(in.key, yes);
  return ST_OK;
}

// 5602: texts are used as the engine made them.
Status document_hook_post_pass(void*, const BindingData*, int32_t, int32_t, ArgRecord*) {
  return ST_OK;
}

// 5108: nothing is left to do at an event's end.
Status document_hook_end(void*, const BindingData*, int32_t, int32_t, ArgRecord*) {
  return ST_OK;
}

}  // namespace qor::host
