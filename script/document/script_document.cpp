// SCRIPT.DOCUMENT: a tagset document whose events a scripted tagset runs.
// Its registration, its life (create, destroy, body style, measuring set-up,
// viewport stack, depth counter) and the hooks through which the tagset
// document's event engine resolves and runs every event.
#include "script/document/script_document.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <new>
#include <string>

#include "common/abi/easel.h"
#include "common/abi/event_record.h"
#include "common/abi/measured.h"
#include "common/abi/output.h"
#include "common/abi/script_document.h"
#include "common/abi/script_table.h"
#include "common/abi/tagset_oda.h"
#include "common/abi/template_part.h"
#include "common/abi/vocabulary.h"
#include "common/class_define.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "script/document/script_image.h"
#include "script/document/script_layout.h"
#include "script/document/script_tables.h"
#include "script/document/script_text_blocks.h"
#include "script/script_classes.h"

namespace qor::script {

namespace {

// Implements the document as a table of methods over three parts of one instance, reached through
// gen, tag and own. An event passes through hooks: script_document_resolve turns its identifier
// into an event object, further hooks settle its variables and style scope, and
// script_document_event_run hands the result to the tagset's runner. Text and containers take
// another road while a layout is open, where they go to the current table. Page geometry is shared
// through the viewport stack, which the start, line advance, page region and page break methods
// read or change. Set-up builds the event cache before anything can ask for an event, and destroy
// releases what this part owns before the parent's part goes.
constexpr char kTagsetPrefix[] = "tagsets.";
// Without the terminating zero: 9 bytes of array give a length of 8.
constexpr int32_t kTagsetPrefixLength = sizeof kTagsetPrefix - 1;

// Event objects made for names (and for numbers when the event table is
// not the document's own), by name, for the document's life.
using EventCache = std::map<std::string, void*>;

GenericDocumentPart* gen(void* d) {
  return generic_document_part(d);
}
TagsetDocumentPart* tag(void* d) {
  return tagset_document_part(d);
}
ScriptDocumentPart* own(void* d) {
  return script_document_part(d);
}

ArgRecord text_rec(int16_t key, std::string_view t) {
  return arg_text(key, t.data(), static_cast<uint32_t>(t.size()));
}

Status new_object(const char* family, const char* cls, ArgRecord* extra, int32_t extra_count,
                  void** out) {
  // Room for the three fixed records and nine more, so a caller may pass at most nine extras. The
  // longest list in use is the measuring easel's with eight, which makes eleven.
  ArgRecord recs[12];
  recs[0] = arg_text(ARG_FAMILY, family);
  recs[1] = arg_text(ARG_CLASS, cls);
  recs[2] = arg_object(ARG_OUT_OBJECT, nullptr);
  for (int32_t i = 0; i < extra_count && i < 9; ++i) recs[3 + i] = extra[i];
  // The new object comes back in record 2. On failure *out becomes null, so a field given as `out`
  // never keeps an earlier address.
  const Status s =
      invoke_method(host_class_manager(), nullptr, MID_NEW_OBJECT, 3 + extra_count, recs);
  *out = s >= 0 ? recs[2].as_ptr() : nullptr;
  return s;
}

// Takes the pointer by reference and clears it, so a second call on the same field does nothing.
// The destroy method and a repeated measuring set-up both lean on this.
void destroy_if(void*& object) {
  if (object != nullptr) destroy_object(object);
  object = nullptr;
}

void character_map_fill(void* document);

// --- life

// The script document's own set-up once the tagset document exists.
Status set_up(void* document, int32_t count, ArgRecord* args) {
  ScriptDocumentPart* p = own(document);
  TagsetDocumentPart* tp = tag(document);
  // This holds only as long as script_document_standard_variables does nothing but empty slots. If
  // that hook ever starts to fill one, the setting has to go with it.
  tp->hook_writes_no_slots = 1;
  // Made before the tagset is told of the document, so that an event resolved during that call
  // already finds the cache.
  p->named_events = new (std::nothrow) EventCache();
  if (p->named_events == nullptr) return ST_NO_MEMORY;
  const ArgRecord* tell = arg_find(count, args, ARG_TELL_TAGSET, 1);
  // The tagset is told unless a record says otherwise: a missing record counts as yes, and only
  // one with a zero flag holds the call back.
  const bool tell_tagset = tell == nullptr || tell->value.flag != 0;
  Status s;
  if (tell_tagset && tp->tagset != nullptr) {
    ArgRecord attach[2] = {arg_int(0, gen(document)->file_kind), arg_object(0, document)};
    if ((s = invoke_method(tp->tagset, nullptr, MID_TAGSET_ATTACH_DOC, 2, attach)) < 0) return s;
  }
  // The document's pool handle: the item its tagset came with.
  void* handle = tp->tagset_item;
  ArgRecord em[3] = {arg_object(ARG_FOR_DOCUMENT, document),
                     arg_object(ARG_ELEMENT_CONTEXT, nullptr),
                     arg_handle(ARG_MEMORY_CONTEXT, handle)};
  if ((s = new_object("script", "elementmgr", em, 3, &p->element_manager)) < 0) return s;
  // Its result is not checked: a document whose character map cannot be read is still created, and
  // its text then goes through script_document_translate unchanged.
  character_map_fill(document);
  ArgRecord stack = arg_handle(ARG_MEMORY_CONTEXT, handle);
  return new_object("collection", "stack", &stack, 1, &p->container_stack);
}

Status script_document_create(void* first, const BindingData* data, int32_t, int32_t count,
                              ArgRecord* args) {
  return create_then_set_up(first, data, count, args, &set_up);
}

// Event objects this document made go with it: those cached by name and,
// when the event table is the document's own, those in its entries.
void release_events(void* document) {
  ScriptDocumentPart* p = own(document);
  TagsetDocumentPart* tp = tag(document);
  // Entries of a table that belongs to someone else are left alone. script_document_resolve never
  // stores an event in such a table; it puts them in the name cache, which is emptied below.
  if (tp->owns_event_table != 0 && tp->event_table != nullptr) {
    for (int32_t i = 0; i < tp->event_count; ++i) destroy_if(tp->event_table[i].event);
  }
  auto* cache = static_cast<EventCache*>(p->named_events);
  if (cache != nullptr) {
    // The loop variable is a reference, as destroy_if needs one to clear the cached pointer. The
    // map itself is deleted only after its objects.
    for (auto& [name, event] : *cache) destroy_if(event);
    delete cache;
  }
  p->named_events = nullptr;
}

Status script_document_destroy(void* object, const BindingData* data, int32_t, int32_t count,
                               ArgRecord* args) {
  ScriptDocumentPart* p = own(object);
  // The easel goes before the measuring font, since its default font record may be a plain copy of
  // that font's record and share the handle and face name with it.
  destroy_if(p->easel);
  destroy_if(p->element_manager);
  destroy_if(p->text_value);
  // The tables the container stack saved are the host's open tables, which
  // go with the generic document; captions and side blocks held back go
  // here. The measuring fonts go with their list.
  script_document_held_release(object);
  destroy_if(p->container_stack);
  // The buffer comes from realloc in script_document_translate, so it is given back with free. A
  // capacity of 0 means that none was ever allocated.
  if (p->translate_capacity > 0) std::free(p->translate_buffer);
  p->translate_buffer = nullptr;
  p->translate_capacity = p->translate_length = 0;
  destroy_if(p->viewport_stack);
  destroy_if(p->font_list);
  destroy_if(p->measuring_font);
  // Must run while the tagset part is still there, because it reads the event table, its count and
  // its ownership from it.
  release_events(object);
  // The parent comes last, since every step above reaches its fields through the same instance.
  // The method reports success whatever the parent answers.
  destroy_through_parent(object, data, count, args);
  return ST_OK;
}

// 2358: the parent's preparation, then the body style once.
Status script_document_output_prepare(void* object, const BindingData* data, int32_t, int32_t count,
                                      ArgRecord* args) {
  GenericDocumentPart* g = gen(object);
  // The pending bit guards the parent's preparation as well as the body style. It is cleared only
  // at the end, so a call that failed on the way is tried again in full the next time.
  if ((g->flags & kBodyStylePending) == 0) return ST_OK;
  ArgRecord pass[2] = {arg_int(EVK_POST_PASS_NONE, 0), arg_ref(ARG_MORE, args, count)};
  Status s = invoke_method(object, data->parent, MID_OUTPUT_PREPARE, 2, pass);
  if (s < 0) return s;
  // The fourth record is an empty reference that the push may turn into a pointer to the style it
  // opened. When it does not, the document keeps the style record it had.
  ArgRecord push[4] = {arg_int(ARG_SCOPE_FLAG, 1), arg_int(ARG_CONTEXT_METHOD, MID_DOC_START),
                       arg_text(ARG_SCOPE_ELEMENT, "Body"), arg_ref(852, nullptr, 0)};
  s = invoke_method(object, nullptr, MID_STYLE_PUSH, 4, push);
  if (s < 0) return s;
  if (push[3].type == AT_POINTER && push[3].as_ptr() != nullptr) {
    g->style_record = static_cast<ArgRecord*>(push[3].as_ptr());
  }
  g->flags &= ~kBodyStylePending;
  return s;
}

// The easel's default font record, which measures every text given no
// style of its own, is the measuring font's: a record the easel was set up
// with is kept, one it made itself starts empty and is filled here.
Status easel_default_font_take(void* easel, void* font) {
  ArgRecord own = arg_pointer(ARG_DEFAULT_FONT_RECORD, nullptr);
  ArgRecord made = arg_pointer(0, nullptr);
  Status s;
  if ((s = object_get_attributes(easel, 1, &own)) < 0) return s;
  if ((s = invoke_method(font, nullptr, MID_FONT_RECORD_GET, 1, &made)) < 0) return s;
  auto* target = static_cast<ScriptFontRecord*>(own.as_ptr());
  const auto* source = static_cast<const ScriptFontRecord*>(made.as_ptr());
  // A target that already has a handle is one the easel was set up with, and it is kept. Otherwise
  // the whole record is copied, pointers included, so the measuring font has to outlive the
  // easel's use of it.
  if (target != nullptr && source != nullptr && target->handle == nullptr) *target = *source;
  return ST_OK;
}

// 5099: the measuring easel and its font, from the tagset's settings.
Status script_document_measure_setup(void* object, const BindingData*, int32_t, int32_t,
                                     ArgRecord*) {
  ScriptDocumentPart* p = own(object);
  TagsetDocumentPart* tp = tag(object);
  GenericDocumentPart* g = gen(object);
  if (tp->tagset == nullptr) return ST_OK;
  constexpr int32_t kFontText = 32;
  // Both buffers are one byte longer than the 32 that are copied at most, and start as zeros, so
  // they stay terminated: a setting of 40 bytes keeps its first 32. The strlen calls further down
  // depend on that.
  char font[kFontText + 1] = {}, second[kFontText + 1] = {};
  // The setting texts are the tagset's; the options themselves only say
  // whether to ask for them.
  const auto ask_text = [&](int16_t key, char* out) {
    ArgRecord r = arg_text(key, nullptr, 0);
    const Status s = invoke_method(tp->tagset, nullptr, MID_TAGSET_GET, 1, &r);
    // A call that succeeds without giving a text leaves the buffer empty and is not an error.
    if (s >= 0 && r.type == AT_TEXT && r.address != nullptr) {
      const uint32_t n = r.text_length() < kFontText ? r.text_length() : kFontText;
      std::memcpy(out, r.text(), n);
    }
    return s;
  };
  Status s;
  if ((s = ask_text(1320, font)) < 0) return s;
  if ((s = ask_text(5791, second)) < 0) return s;
  ArgRecord measure = arg_int(3225, 0);
  if ((s = invoke_method(tp->tagset, nullptr, MID_TAGSET_GET, 1, &measure)) < 0) return s;
  p->measure_setting = measure.as_int();
  double resolution = 0, scale = 0;
  // With an output driver both the resolution and the scale are the driver's. Without one only the
  // resolution is asked of the tagset, and the scale stays 0 for the default below.
  if (g->owner != nullptr) {
    ArgRecord two[2] = {arg_double(ARG_UPI, 0), arg_double(3351, 0)};
    if ((s = object_get_attributes(g->owner, 2, two)) < 0) return s;
    resolution = two[0].as_double();
    scale = two[1].as_double();
  } else {
    ArgRecord upi = arg_int(ARG_UPI, 0);
    if ((s = invoke_method(tp->tagset, nullptr, MID_TAGSET_GET, 1, &upi)) < 0) return s;
    resolution = upi.as_int();
  }
  // A resolution of exactly 1 is taken as 72 and a scale of 0 as 100. A document without a driver
  // whose tagset answers 1 therefore measures at 72 and 100.
  if (resolution == 1.0) resolution = 72.0;
  if (scale == 0) scale = 100.0;
  void* handle = tp->tagset_item;
  ArgRecord easel[8] = {arg_object(ARG_FOR_DOCUMENT, object),
                        arg_int(4957, 1),
                        arg_text(2328, "RTF Measurement"),
                        arg_double(ARG_UPI, resolution),
                        arg_double(3351, scale),
                        arg_text(5791, second, static_cast<uint32_t>(std::strlen(second))),
                        arg_text(1320, font, static_cast<uint32_t>(std::strlen(font))),
                        arg_handle(ARG_CONTEXT_HANDLE, handle)};
  // A repeated set-up replaces the easel. Clearing the field first means that a failed creation
  // leaves null and not the address of the destroyed one.
  destroy_if(p->easel);
  if ((s = new_object("script", "easel", easel, 8, &p->easel)) < 0) return s;
  ArgRecord fonts[2] = {arg_handle(ARG_CONTEXT_HANDLE, handle), arg_object(5213, p->easel)};
  destroy_if(p->measuring_font);
  if ((s = new_object("script", "font", fonts, 2, &p->measuring_font)) < 0) return s;
  if ((s = easel_default_font_take(p->easel, p->measuring_font)) < 0) return s;
  // Unlike the easel and the font, the list is made once and kept over later set-ups; the new font
  // is then put into it.
  if (p->font_list == nullptr &&
      (s = new_object("collection", "list", nullptr, 0, &p->font_list)) < 0) {
    return s;
  }
  ArgRecord put[2] = {arg_text(0, "", 0), arg_object(0, p->measuring_font)};
  return invoke_method(p->font_list, nullptr, MID_PUT, 2, put);
}

// 5144: the viewport stack of the body document, handed to the driver.
Status script_document_viewport_create(void* object, const BindingData*, int32_t, int32_t count,
                                       ArgRecord* args) {
  ScriptDocumentPart* p = own(object);
  GenericDocumentPart* g = gen(object);
  Status s = ST_OK;
  // Only the body file's document makes a stack, and only when it has none, so further calls keep
  // the frames already on it.
  if (g->file_kind == STREAM_BODY && p->viewport_stack == nullptr) {
    ArgRecord recs[3] = {arg_object(ARG_FOR_DOCUMENT, object),
                         arg_handle(ARG_MEMORY_CONTEXT, tag(object)->tagset_item),
                         arg_ref(ARG_MORE, args, count)};
    if ((s = new_object("Script", "Viewport", recs, 3, &p->viewport_stack)) < 0) return s;
  }
  // The driver is given the stack on each call, also when it was made earlier. A document without
  // a driver keeps it for itself.
  if (g->owner != nullptr && p->viewport_stack != nullptr) {
    ArgRecord v = arg_object(5143, p->viewport_stack);
    s = object_set_attributes(g->owner, 1, &v);
  }
  return s;
}

Status script_document_easel_select(void* object, const BindingData*, int32_t, int32_t count,
                                    ArgRecord* args) {
  // Without a measuring easel the selection counts as done, so callers need not know whether the
  // set-up ran.
  void* easel = own(object)->easel;
  return easel != nullptr ? invoke_method(easel, nullptr, MID_EASEL_SELECT, count, args) : ST_OK;
}

Status script_document_depth(void* object, const BindingData*, int32_t method, int32_t,
                             ArgRecord*) {
  // One function serves both methods: the number for entering adds 1, the other one takes 1 away.
  // The counter is not held at zero, so calls have to come in pairs.
  own(object)->depth_counter += method == MID_DEPTH_ENTER ? 1 : -1;
  return ST_OK;
}

// Bound as the end hook, it takes the place of the parent's method of that number, which therefore
// does not run for this class.
Status script_document_return_zero(void*, const BindingData*, int32_t, int32_t, ArgRecord*) {
  return ST_OK;
}

// --- hooks

// 5101 {0: name}, {0: handle}, {0: object out}: the runner, loaded.
Status script_document_load_tagset(void* object, const BindingData*, int32_t, int32_t count,
                                   ArgRecord* args) {
  if (args == nullptr || count < 3) return ST_ARG_REJECTED;
  uint8_t trace = 0, tagset = 0, profile = 0;
  // The first match decides. "luaprofl" turns on the profile alone, "tagsetl" the trace alone, and
  // "tagset" both the trace and the tagset flag.
  if (debug_list_match("luaprofl") != 0) {
    profile = 1;
  } else if (debug_list_match("tagsetl") != 0) {
    trace = 1;
  } else if (debug_list_match("tagset") != 0) {
    trace = tagset = 1;
  }
  GenericDocumentPart* g = gen(object);
  HostContext* context = host_context_get(object);
  ArgRecord make[4] = {
      arg_object(0, g->owner), arg_object(0, context != nullptr ? context->object : nullptr),
      arg_object(ARG_IMAGE_OPTIONS, nullptr), arg_handle(ARG_CONTEXT_HANDLE, args[1].as_ptr())};
  void* runner = nullptr;
  Status s = new_object("rpx", "lua", make, 4, &runner);
  // The object record is set to null on each failing path from here on, so the caller cannot pick
  // up a runner that was not made or has been destroyed again.
  if (s < 0) {
    args[2] = arg_object(0, nullptr);
    return s;
  }
  std::string_view name;
  if (args[0].type == AT_TEXT && args[0].address != nullptr) {
    name = std::string_view(args[0].text(), args[0].text_length());
  }
  // A leading "tagsets." is dropped in any case of letters: "Tagsets.Abc" loads "Abc". The name
  // must be longer than the prefix, so the bare text "tagsets." stays as it is and no empty name
  // arises.
  if (name.size() > static_cast<size_t>(kTagsetPrefixLength) &&
      host_text_equal_nocase(name.data(), kTagsetPrefixLength, kTagsetPrefix,
                             kTagsetPrefixLength) != 0) {
    name.remove_prefix(kTagsetPrefixLength);
  }
  ArgRecord load[4] = {text_rec(0, name), arg_flag(ARG_RUNNER_TRACE, trace),
                       arg_flag(ARG_RUNNER_TAGSET, tagset), arg_flag(ARG_RUNNER_PROFILE, profile)};
  s = invoke_method(runner, nullptr, MID_RUNNER_LOAD, 4, load);
  if (s < 0) {
    // The exact status is reported here because the caller gets the general ST_SCRIPT_FAILED in
    // its place.
    host_status_report(nullptr, s);
    destroy_object(runner);
    args[2] = arg_object(0, nullptr);
    return ST_SCRIPT_FAILED;
  }
  args[2] = arg_object(0, runner);
  return s;
}

Status make_event(void* document, std::string_view name, void** out) {
  TagsetDocumentPart* tp = tag(document);
  // The event receives its name twice, as plain text and as a string of the document's pool, so
  // the pool has to be in place before the first event is made.
  HostString* pooled =
      host_string_intern(tp->string_pool, name.data(), static_cast<uint32_t>(name.size()));
  ArgRecord recs[4] = {
      text_rec(ARG_EVENT_NAME_KEY, name), arg_string(ARG_EVENT_POOLED_NAME, pooled),
      arg_object(ARG_TAGSET, tp->tagset), arg_handle(ARG_CONTEXT_HANDLE, tp->tagset_item)};
  return new_object("script", "event", recs, 4, out);
}

// The event object of a name, made once per document.
Status cached_event(void* document, std::string_view name, void** out) {
  auto* cache = static_cast<EventCache*>(own(document)->named_events);
  if (cache == nullptr) return make_event(document, name, out);  // not yet created
  // The key is the name in lower case, so "Doc" and "doc" share one event object. The object
  // itself carries the spelling that was asked for first.
  std::string key(name);
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto it = cache->find(key);
  if (it != cache->end()) {
    *out = it->second;
    return ST_OK;
  }
  // A failed creation is not cached, so the next request for the name tries again. What does go
  // into the map is destroyed by release_events.
  const Status s = make_event(document, name, out);
  if (s < 0) return s;
  (*cache)[key] = *out;
  return s;
}

// 5100: the identifier in record 0; answers {object}, {name}, {string}.
Status script_document_resolve(void* object, const BindingData*, int32_t, int32_t count,
                               ArgRecord* args) {
  if (args == nullptr || count < 4) return ST_ARG_REJECTED;
  const ArgRecord id = args[0];
  // All three answers start empty. A return of ST_OK with a null object therefore means that there
  // is no such event, which is how a number outside the table, an empty name or an unknown record
  // type is answered.
  arg_write(args[1], 0, AT_OBJECT, 0);
  arg_write(args[2], 0, AT_TEXT, 0);
  arg_write(args[3], 0, AT_STRING, 0);
  TagsetDocumentPart* tp = tag(object);
  std::string_view name;
  switch (id.type) {
    case AT_INT: {
      const int32_t n = id.as_int();
      if (tp->event_table == nullptr || n < 0 || n >= tp->event_count) return ST_OK;
      DocumentEventEntry& e = tp->event_table[n];
      if (e.length <= 0) return ST_OK;
      const std::string_view entry(e.name, static_cast<size_t>(e.length));
      void* event = e.event;
      if (event == nullptr) {
        // Where the new object is kept decides who destroys it. A table of the document's own
        // stores it in its entry. A borrowed table is left unwritten and the object goes into the
        // name cache; release_events makes the same distinction.
        const Status s = tp->owns_event_table != 0 ? make_event(object, entry, &event)
                                                   : cached_event(object, entry, &event);
        if (s < 0) return s;
        if (tp->owns_event_table != 0) e.event = event;
      }
      args[1].value.bits = arg_bits(event);
      // Only the address and length are filled in, as the type was set above. The text is the
      // table's own, not a copy.
      args[2].length = entry.size();
      args[2].address = const_cast<char*>(entry.data());
      return ST_OK;
    }
    case AT_POINTER: {
      // An event description: name length, name text, event object.
      struct Description {
        // This struct is laid over memory that someone else filled, so the order and sizes matter:
        // the unused word brings the text pointer to an offset of 8 bytes.
        int32_t length;
        int32_t unused;
        const char* text;
        void* event;
      };
      const auto* d = static_cast<const Description*>(id.as_ptr());
      if (d == nullptr) return ST_OK;
      args[1] = arg_object(0, d->event);
      args[2] = arg_text(0, d->text, static_cast<uint32_t>(d->length));
      return ST_OK;
    }
    case AT_OBJECT: {
      if (id.as_ptr() == nullptr) return ST_OK;
      // Given an event object, the method only asks for its name and hands the same object back.
      // The cache is not touched.
      ArgRecord n = arg_text(ARG_EVENT_NAME_KEY, nullptr, 0);
      const Status s = object_get_attributes(id.as_ptr(), 1, &n);
      if (s < 0) return s;
      args[1] = arg_object(0, id.as_ptr());
      args[2] = arg_text(0, n.text(), n.text_length());
      return ST_OK;
    }
    case AT_TEXT:
      // The two text forms, plain and pooled, leave the switch with `name` set and share the cache
      // lookup below. The other forms have returned by then.
      if (id.address == nullptr || id.text_length() == 0) return ST_OK;
      name = std::string_view(id.text(), id.text_length());
      break;
    case AT_STRING: {
      const char* text = nullptr;
      uint32_t length = 0;
      // A pooled string is read through the document's own pool, and an empty one counts as no
      // event.
      const Status s = host_string_text_pooled(
          tp->string_pool, static_cast<const HostString*>(id.as_ptr()), &text, &length);
      if (s < 0) return s;
      if (text == nullptr || length == 0) return ST_OK;
      name = std::string_view(text, length);
      break;
    }
    default:
      return ST_OK;
  }
  void* event = nullptr;
  const Status s = cached_event(object, name, &event);
  if (s < 0) return s;
  args[1].value.bits = arg_bits(event);
  args[2].length = name.size();
  // The answer borrows the name from the caller's record or from the pool, so it is good only as
  // long as that text is.
  args[2].address = const_cast<char*>(name.data());
  return ST_OK;
}

// 5104: never skipped; the fixed answers.
Status script_document_event_filter(void*, const BindingData*, int32_t, int32_t count,
                                    ArgRecord* args) {
  if (args == nullptr || count < 8) return ST_ARG_REJECTED;
  // The answers are constants and do not depend on the event in question. Eight records are needed
  // because the last one written is args[7].
  arg_write(args[2], 0, AT_FLAG, 0);
  arg_write(args[3], 0, AT_INT, 1);
  arg_write(args[4], 0, AT_INT, 1);
  arg_write(args[5], 0, AT_POINTER, 0);
  arg_write(args[6], 0, AT_POINTER, 0);
  arg_write(args[7], 0, AT_INT, 8);
  return ST_OK;
}

// 5105: never skipped.
Status script_document_arguments_filter(void*, const BindingData*, int32_t, int32_t count,
                                        ArgRecord* args) {
  if (args == nullptr || count < 4) return ST_ARG_REJECTED;
  arg_write(args[3], 0, AT_FLAG, 0);
  return ST_OK;
}

// 5114: an argument as a number (a numeric text, an integer, a double);
// another text stays text, an empty text an empty record, anything else
// the missing value.
Status script_document_number(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  if (args == nullptr || count < 2 || args[0].address == nullptr || args[1].address == nullptr) {
    return ST_ARG_REJECTED;
  }
  // The input is copied before the output is touched, so both references may point to the same
  // record.
  const ArgRecord in = *static_cast<const ArgRecord*>(args[0].address);
  ArgRecord& out = *static_cast<ArgRecord*>(args[1].address);
  switch (in.type) {
    case AT_TEXT: {
      if (in.text_length() < 1 || in.address == nullptr) {
        out = arg_text(0, nullptr, 0);
        return ST_OK;
      }
      const std::string copy(in.text(), in.text_length());
      char* end = nullptr;
      const double v = std::strtod(copy.c_str(), &end);
      // The whole text must be the number: "12.5" becomes 12.5, but "12abc" stays text because
      // strtod stops early. The extra search for blanks and tabs is needed since strtod skips
      // leading ones and would otherwise accept " 12".
      if (end != copy.c_str() && *end == '\0' && copy.find_first_of(" \t") == std::string::npos) {
        out = arg_double(in.key, v);
      } else {
        out = arg_text(in.key, in.text(), in.text_length());
      }
      return ST_OK;
    }
    case AT_INT:
      out = arg_double(in.key, in.as_int());
      return ST_OK;
    case AT_DOUBLE:
      out = arg_double(in.key, in.as_double());
      return ST_OK;
    default: {
      out = arg_double(in.key, 0);
      // The missing value is put in by its bit pattern, over the 0 that only served to give the
      // record its type and key.
      out.value.bits = kMissingValueBits;
      return ST_OK;
    }
  }
}

// 5164: an argument as a flag byte.
Status script_document_flag(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  if (args == nullptr || count < 2 || args[0].address == nullptr || args[1].address == nullptr) {
    return ST_ARG_REJECTED;
  }
  const ArgRecord in = *static_cast<const ArgRecord*>(args[0].address);
  ArgRecord& out = *static_cast<ArgRecord*>(args[1].address);
  uint8_t value = 0;
  // Each type keeps its truth value in a different place, so it is read by type. Whatever is
  // neither a flag nor a yes/no goes by its integer: 0 gives 0, and -3 or 7 give 1.
  if (in.type == AT_FLAG) {
    value = in.value.flag;
  } else if (in.type == AT_YESNO) {
    value = in.as_yes() ? 1 : 0;
  } else {
    value = in.as_int() != 0 ? 1 : 0;
  }
  out = arg_flag(in.key, value);
  return ST_OK;
}

// The slots holding the keys that 5106 empties; found once in the slot table.
// They are standard variables: the event's own name (138 in the NAME slot)
// is an argument of the event and stays.
constexpr int16_t kClearedKeys[] = {280,  396, 2768, 2774, 5109, 138, 3244,
                                    2751, 556, 557,  945,  2962, 951};
struct SlotList {
  // Filled while compiling, with room for 32 slots. If more keys are added, their slots have to
  // fit in this number, as the search stops adding when it is reached.
  int32_t slots[32];
  int32_t count;
};
template <size_t N>
constexpr SlotList slots_of(const int16_t (&keys)[N]) {
  SlotList out{};
  for (size_t k = 0; k < N; ++k) {
    // A key may occur in several slots of the table, so the search goes on after a hit and takes
    // them all, except the NAME slot.
    for (int32_t i = 0; i < kEventRecordSlots && out.count < 32; ++i) {
      if (kEventSlotTable[i].key == keys[k] && i != ES_NAME) out.slots[out.count++] = i;
    }
  }
  return out;
}
constexpr SlotList kClearedSlots = slots_of(kClearedKeys);

// 5106: the tagset document's variables without those the script document
// does not give. The owner's texts 2610, 4020, 5209 and 2834 are written
// into their slots by the engine itself after this hook; the hook writes no
// other slot, so the engine need not scan the record after it.
Status script_document_standard_variables(void* object, const BindingData* data, int32_t,
                                          int32_t count, ArgRecord* args) {
  // The parent has to run first: it fills the record, and the loop then takes out what this class
  // does not give. In the other order the parent would put the values back.
  Status s = invoke_method(object, data->parent, MID_HOOK_CONTRIBUTE, count, args);
  if (s < 0) return s;
  if (args == nullptr || count < 1 || args[0].as_ptr() == nullptr) return s;
  auto* record = static_cast<EventVariableRecord*>(args[0].as_ptr());
  for (int32_t i = 0; i < kClearedSlots.count; ++i) {
    ArgRecord& r = record->slot[kClearedSlots.slots[i]];
    if (r.type != AT_NONE) r = arg_empty(0);
  }
  return s;
}

Status push_value(void* object, int32_t value) {
  // The style hook leaves 1 here when it opened a scope and 0 where it decided against one. The
  // two calls that return without a push are a wrong argument count and the case of args[0] being
  // 0.
  ArgRecord v = arg_int(0, value);
  return invoke_method(object, nullptr, MID_PUSH_VALUE, 1, &v);
}

// 5107: the event's style scope at its start part.
Status script_document_event_style(void* object, const BindingData* data, int32_t, int32_t count,
                                   ArgRecord* args) {
  if (args == nullptr || count < 10) return ST_ARG_REJECTED;
  if (args[1].value.flag != 0 || args[1].as_yes()) return push_value(object, 0);
  if (args[0].as_int() == 0) return ST_OK;
  void* event = args[2].as_ptr();
  // These defaults stand when there is no event object: the no-style flag off and no style name of
  // the event's own.
  ArgRecord settings[2] = {arg_flag(ARG_NO_STYLE, 0), arg_text(ARG_SCOPE_ELEMENT, nullptr, 0)};
  if (event != nullptr) {
    const Status s = invoke_method(event, nullptr, MID_TAGSET_GET, 2, settings);
    if (s < 0) return s;
  }
  const bool own_name = settings[1].type == AT_TEXT && settings[1].text_length() > 0;
  const bool given_name = args[4].type == AT_TEXT && args[4].text_length() > 0;
  std::string_view style;
  // The event's own style name wins unless args[5] is set and a name was given. With "Header" as
  // its own and "Data" given, args[5] = 0 chooses "Header" and args[5] = 1 chooses "Data". An
  // event with no name of its own takes the given one.
  if ((args[5].as_int() == 0 || !given_name) && own_name) {
    style = std::string_view(settings[1].text(), settings[1].text_length());
  } else if (given_name) {
    style = std::string_view(args[4].text(), args[4].text_length());
  }
  // With args[6] set, only an event that has a style name of its own opens a scope. A name that
  // merely came with the call is not enough.
  if (args[6].as_int() != 0 && !own_name) return push_value(object, 0);
  ArgRecord push[4];
  push[1] = arg_flag(ARG_NO_STYLE, settings[0].value.flag);
  push[2] = arg_int(ARG_CONTEXT_METHOD, MID_EVENT);
  // The arguments kept for the event go along as a nested list. A missing list is passed as an
  // empty reference, so the push gets four records in the same places either way.
  push[3] = args[9].type == AT_REF ? arg_ref(ARG_MORE, args[9].address, args[9].length)
                                   : arg_ref(ARG_MORE, nullptr, 0);
  const bool kept = args[9].type == AT_REF && args[9].length > 0;
  // The element is chosen in a fixed order: the style name found above, the object in args[3], an
  // empty element if args[7] is set, and at last an empty record when there are kept arguments to
  // carry. With none of these no scope is opened.
  if (!style.empty()) {
    push[0] = text_rec(ARG_SCOPE_ELEMENT, style);
  } else if (args[3].as_ptr() != nullptr) {
    push[0] = arg_object(ARG_SCOPE_ELEMENT, args[3].as_ptr());
  } else if (args[7].as_int() != 0) {
    // The document keeps no style context object of its own: no element.
    push[0] = arg_object(ARG_SCOPE_ELEMENT, nullptr);
    push[1] = arg_flag(ARG_NO_STYLE, 0);
  } else if (!kept) {
    return push_value(object, 0);
  } else {
    push[0] = arg_object(0, nullptr);
  }
  host_event_trace_method(object, MID_STYLE_PUSH);
  const Status s = invoke_method(object, data->parent, MID_STYLE_PUSH, 4, push);
  if (s < 0) return s;
  // The 1 is pushed only after the scope was really opened. A failing push of the style returns
  // first and leaves no value behind.
  const Status pushed = push_value(object, 1);
  return pushed < 0 ? pushed : s;
}

// The element manager's formatted text of `text`; the text stays the
// manager's until it is cleared.
Status format_through_manager(void* object, std::string_view text, const ArgRecord* options,
                              int32_t option_count, ArgRecord* answer) {
  ScriptDocumentPart* p = own(object);
  // Without a manager the text comes back as it is, and the answer points to the caller's own
  // text.
  if (p->element_manager == nullptr) {
    *answer = text_rec(0, text);
    return ST_OK;
  }
  // Clearing ends the life of the text that the previous call returned, so a caller must have
  // copied or used that before formatting again.
  Status s = invoke_method(p->element_manager, nullptr, MID_ELEMENTS_CLEAR, 0, nullptr);
  if (s < 0) return s;
  // Eight places are the style record, the options and three fixed records, so at most four
  // options fit: 1 + 4 + 3 = 8. The two callers pass four and none.
  ArgRecord put[8];
  int32_t n = 0;
  put[n++] = arg_pointer(ARG_STYLE_RECORD, gen(object)->style_record);
  for (int32_t i = 0; i < option_count; ++i) put[n++] = options[i];
  put[n++] = arg_int(ARG_BLANK_TEXT, 0);
  put[n++] = arg_int(ARG_ELEMENT_WHOLE, 1);
  put[n++] = text_rec(EVK_TEXT, text);
  if ((s = invoke_method(p->element_manager, nullptr, MID_PUT, n, put)) < 0) return s;
  ArgRecord get[2] = {arg_text(0, nullptr, 0), arg_int(0, 0)};
  if ((s = invoke_method(p->element_manager, nullptr, MID_ELEMENTS_TEXT, 2, get)) < 0) return s;
  *answer = get[0];
  return s;
}

// 5602 {0: object} [396, 3769, 917, 1779]: the object's text, formatted.
Status script_document_object_text(void* object, const BindingData*, int32_t, int32_t count,
                                   ArgRecord* args) {
  if (args == nullptr || count < 1) return ST_ARG_REJECTED;
  void* target = args[0].as_ptr();
  if (args[0].type != AT_OBJECT || target == nullptr) return ST_OK;
  ArgRecord options[4] = {arg_int(EVK_SPLIT, 0), arg_int(EVK_SPLIT_VALUE, 0), arg_int(EVK_917, 0),
                          arg_int(EVK_1779, 0)};
  // Each option is 0 unless the caller gave a record with its key. It is built anew from the
  // integer value, so the manager gets integers whatever type the caller used.
  for (ArgRecord& o : options) {
    const ArgRecord* given = arg_find(count, args, o.key, 1);
    if (given != nullptr) o = arg_int(o.key, given->as_int());
  }
  ArgRecord text = arg_text(EVK_TEXT_GET, nullptr, 0);
  Status s = object_get_attributes(target, 1, &text);
  if (s < 0) return s;
  ArgRecord formatted;
  s = format_through_manager(object,
                             text.address != nullptr
                                 ? std::string_view(text.text(), text.text_length())
                                 : std::string_view(),
                             options, 4, &formatted);
  if (s < 0) return s;
  // The builder's own text cannot be its new value while it is replaced.
  const std::string copy(formatted.address != nullptr ? formatted.text() : "",
                         formatted.address != nullptr ? formatted.text_length() : 0);
  ArgRecord set = text_rec(0, copy);
  return object_set_attributes(target, 1, &set);
}

// 5606 {0: text}, {out}: the text, formatted.
Status script_document_format_text(void* object, const BindingData*, int32_t, int32_t count,
                                   ArgRecord* args) {
  if (args == nullptr || count < 2) return ST_ARG_REJECTED;
  const std::string_view text = args[0].type == AT_TEXT && args[0].address != nullptr
                                    ? std::string_view(args[0].text(), args[0].text_length())
                                    : std::string_view();
  ArgRecord formatted;
  const Status s = format_through_manager(object, text, nullptr, 0, &formatted);
  if (s < 0) return s;
  // The answer points at the manager's text, or at the caller's when there is no manager. It is
  // valid until the next formatting on this document.
  args[1] = arg_text(0, formatted.text(), formatted.text_length());
  return s;
}

// 5036: the event to the runner with the record, the style, the kept
// arguments and the document.
Status script_document_event_run(void* object, const BindingData*, int32_t, int32_t count,
                                 ArgRecord* args) {
  if (args == nullptr || count < 1) return ST_ARG_REJECTED;
  void* runner = tag(object)->tagset;
  if (runner == nullptr) return ST_OK;
  // The place of the no-style flag depends on the length of the call: with 3 records it is
  // args[2], with 14 or more it is args[13], otherwise the last. A call of 5 records is thus read
  // at args[4].
  const ArgRecord& flag = count == 3 ? args[2] : count > 13 ? args[13] : args[count - 1];
  const bool without_style = flag.type == AT_YESNO ? flag.as_yes() : flag.value.flag != 0;
  ArgRecord out[4];
  int32_t n = 0;
  arg_write(out[n++], 0, AT_REF, 0, args[0].length, args[0].address);
  ArgRecord* style = gen(object)->style_record;
  // An event that brings its own style record (2479) runs with it.
  if (count > 1 && args[1].type == AT_REF && args[1].address != nullptr) {
    // The event's arguments are themselves a list of records, carried by reference in args[1], so
    // the search goes through that inner list and not through this call's own records.
    const ArgRecord* given = arg_find(static_cast<int32_t>(args[1].length),
                                      static_cast<ArgRecord*>(args[1].address), ARG_STYLE_RECORD);
    if (given != nullptr && given->type == AT_POINTER && given->as_ptr() != nullptr) {
      style = static_cast<ArgRecord*>(given->as_ptr());
    }
  }
  if (without_style || style == nullptr) {
    // An empty reference keeps the second place filled, so the records behind it do not move up
    // when there is no style.
    arg_write(out[n++], 0, AT_REF, 0);
  } else {
    arg_write(out[n++], 0, AT_REF, 0, kStyleRecordEntries, style);
  }
  // The kept arguments are left out when the event runs without style. The runner then gets three
  // records in place of four.
  if (!without_style && count > 1) {
    arg_write(out[n++], EVK_EXTRA_LIST, AT_REF, 0, args[1].length, args[1].address);
  }
  arg_write(out[n++], ARG_FOR_DOCUMENT, AT_OBJECT, arg_bits(object));
  return invoke_method(runner, nullptr, MID_HOOK_OUTPUT, n, out);
}

// 5605: the event "dest_close".
Status script_document_dest_close(void* object, const BindingData*, int32_t, int32_t, ArgRecord*) {
  ArgRecord recs[2] = {arg_int(0, EV_DEST_CLOSE), arg_int(ARG_ONE_CALL, 1)};
  return invoke_method(object, nullptr, MID_EVENT, 2, recs);
}

// --- document start, style words, redirection

// An integer attribute of the output driver; a free-standing document has
// none and reads 0.
Status driver_int(void* document, int16_t key, int32_t* out) {
  *out = 0;
  void* owner = gen(document)->owner;
  if (owner == nullptr) return ST_OK;
  ArgRecord r = arg_int(key, 0);
  const Status s = object_get_attributes(owner, 1, &r);
  // A failed read leaves the 0 that was set at the start, so the value can be used even where the
  // status is ignored.
  if (s >= 0) *out = r.as_int();
  return s;
}

namespace {

// A new body file of a document that goes on (a workbook's next sheet)
// starts the body again without the document having ended: the scopes and
// style values the last body start opened, when they are still the
// innermost, are closed first, so that they do not pile up sheet by sheet.
Status body_restart(void* object) {
  ScriptDocumentPart* p = own(object);
  GenericDocumentPart* g = gen(object);
  TagsetDocumentPart* tp = tag(object);
  // Closing is right only while the depth and the value count stand exactly where the last start
  // left them. If something was opened or closed since, the innermost scopes are no longer the
  // body's, and popping would take someone else's.
  if (g->started == 0 || p->body_scopes_added <= 0 || g->style_scope_depth != p->body_depth ||
      tp->value_count != p->body_values || p->body_values_added < 0 ||
      p->body_values_added > tp->value_count) {
    return ST_OK;
  }
  constexpr int32_t kScopeClose = 4;
  for (int32_t i = 0; i < p->body_scopes_added; ++i) {
    ArgRecord context = arg_int(ARG_CONTEXT_METHOD, kScopeClose);
    const Status s = invoke_method(object, nullptr, MID_STYLE_POP, 1, &context);
    if (s < 0) return s;
  }
  // Suppose the last start took the depth from 2 to 3 and the values from 5 to 7. One scope is
  // popped above, and the count here goes from 7 back to 5.
  tp->value_count -= p->body_values_added;
  // Zero scopes make the test at the top fail, so a second restart without a new start in between
  // closes nothing.
  p->body_scopes_added = p->body_values_added = 0;
  return ST_OK;
}

}  // namespace

// 805: the runner hears that output starts, the tagset document starts,
// the style's fonts and colours go out as theme elements, and the top
// viewport takes the page's geometry.
Status script_document_start(void* object, const BindingData* data, int32_t number, int32_t count,
                             ArgRecord* args) {
  ScriptDocumentPart* p = own(object);
  void* runner = tag(object)->tagset;
  Status s;
  if (runner != nullptr) {
    // The runner is told first, because the steps that follow can already raise events, which it
    // has to run.
    ArgRecord one = arg_int(0, 1);
    if ((s = invoke_method(runner, nullptr, MID_TAGSET_START, 1, &one)) < 0) return s;
  }
  // Has to come before the depth and count are noted below. Otherwise the scopes of the previous
  // body would be part of the starting point and would never be closed.
  if ((s = body_restart(object)) < 0) return s;
  GenericDocumentPart* g = gen(object);
  TagsetDocumentPart* tp = tag(object);
  const int32_t depth = g->style_scope_depth, values = tp->value_count;
  if ((s = invoke_method(object, data->parent, number, count, args)) < 0) return s;
  // The differences around the parent's start are exactly what it opened, and body_restart relies
  // on them. Nothing that opens a scope may be put between the two readings without being counted
  // here as well.
  p->body_depth = g->style_scope_depth;
  p->body_values = tp->value_count;
  p->body_scopes_added = g->style_scope_depth - depth;
  p->body_values_added = tp->value_count - values;
  // The walk is given the number of the method to call for each font and colour, which leads to
  // script_document_style_words.
  ArgRecord walk = arg_int(0, MID_STYLE_WORDS);
  if ((s = invoke_method(object, data->parent, MID_STYLE_WALK, 1, &walk)) < 0) return s;
  int32_t mode = 0;
  if ((s = driver_int(object, ARG_EXTENT_MODE, &mode)) < 0) return s;
  // In this extent mode, or without a viewport stack, the geometry of the frame is left as it is.
  if (mode == EXTENT_PANELPRINTABLE || p->viewport_stack == nullptr) return ST_OK;
  ArgRecord six[6] = {arg_int(VP_TOP_INSET, 0),   arg_int(VP_BOTTOM_INSET, 0),
                      arg_int(VP_LEFT_INSET, 0),  arg_int(VP_RIGHT_INSET, 0),
                      arg_int(VP_OUTER_WIDTH, 0), arg_int(VP_OUTER_HEIGHT, 0)};
  if ((s = object_get_attributes(p->viewport_stack, 6, six)) < 0) return s;
  const int32_t top = six[0].as_int(), bottom = six[1].as_int(), left = six[2].as_int(),
                right = six[3].as_int(), width = six[4].as_int(), height = six[5].as_int();
  ArgRecord full = arg_flag(ARG_FULL_PAGE, 0);
  // The status is ignored on purpose of the default: if the setting cannot be read, the flag stays
  // 0 and the margins apply.
  invoke_method(object, nullptr, MID_TAGSET_SETTING, 1, &full);
  const bool whole = full.type == AT_FLAG ? full.value.flag != 0 : full.as_int() != 0;
  // With an outer height of 1000, a top inset of 50 and a bottom inset of 70, the usable height is
  // 880. For a full page the margins become 0 and the height stays 1000; the width follows the
  // same rule with the left and right insets.
  ArgRecord seven[7] = {arg_int(VP_MARGIN_TOP, whole ? 0 : top),
                        arg_int(VP_MARGIN_BOTTOM, whole ? 0 : bottom),
                        arg_int(VP_MARGIN_LEFT, whole ? 0 : left),
                        arg_int(VP_MARGIN_RIGHT, whole ? 0 : right),
                        arg_int(ARG_LINE_HEIGHT, whole ? height : height - top - bottom),
                        arg_int(ARG_TEXT_WIDTH, whole ? width : width - left - right),
                        arg_int(VP_HEIGHT_LIMIT, whole ? height : height - top - bottom)};
  return object_set_attributes(p->viewport_stack, 7, seven);
}

// A style word by code; a code outside its column gives the empty word.
template <size_t N>
std::string_view style_word(const char* const (&words)[N], int32_t code) {
  return code >= 0 && static_cast<size_t>(code) < N ? std::string_view(words[code])
                                                    : std::string_view();
}

// 5641 {0: kind}, {attribute id: the attribute's value}: one font or
// colour of the style as the event "theme_element".
Status script_document_style_words(void* object, const BindingData*, int32_t, int32_t count,
                                   ArgRecord* args) {
  if (args == nullptr || count < 2) return ST_ARG_REJECTED;
  const int32_t kind = args[0].as_int();
  // Other kinds of the walk are passed over with success, so the walk is not broken off by them.
  if (kind != STYLE_WALK_COLOUR && kind != STYLE_WALK_FONT) return ST_OK;
  TagsetDocumentPart* tp = tag(object);
  ArgRecord manager = arg_object(ARG_ENV_MANAGER, nullptr);
  Status s = object_get_attributes(object, 1, &manager);
  if (s < 0) return s;
  // Both names are copied into zeroed buffers of 257 bytes. Longer ones are cut to 256, which
  // leaves the last byte as the terminator.
  char element[257] = {};
  uint32_t element_length = 0;
  if (manager.as_ptr() != nullptr) {
    ArgRecord name = arg_string(ARG_STYLE_ELEMENT_NAME, nullptr);
    if ((s = object_get_attributes(manager.as_ptr(), 1, &name)) < 0) return s;
    const char* text = nullptr;
    // The manager gives the element's name as a pooled string, so it has to be read through the
    // document's pool. With no manager or no name the element stays empty and the event is raised
    // all the same.
    if (name.as_ptr() != nullptr &&
        (s = host_string_text_pooled(tp->string_pool, static_cast<const HostString*>(name.as_ptr()),
                                     &text, &element_length)) < 0) {
      return s;
    }
    if (element_length > 256) element_length = 256;
    if (element_length > 0) std::memcpy(element, text, element_length);
  }
  char attribute[257] = {};
  int32_t attribute_length = 0;
  {
    const char* text = nullptr;
    // The attribute's name comes from the numeric key of the record. A key without a name gives an
    // empty attribute and not an error.
    if (host_id_name(args[1].key, &text, &attribute_length) < 0 || text == nullptr) {
      attribute_length = 0;
    }
    if (attribute_length > 256) attribute_length = 256;
    if (attribute_length > 0) std::memcpy(attribute, text, static_cast<size_t>(attribute_length));
    host_text_lower(attribute, attribute_length);
  }
  // A scratch record on the stack. The event gets its address, so it may be used only while `fire`
  // is running.
  ArgRecord style[kStyleRecordEntries];
  for (ArgRecord& r : style) r = arg_empty(0);
  // The record names its element too: the event's own 138 is one of the
  // variables a script document does not give.
  const auto name_element = [&]() {
    style[kStyleEntryElementText] = arg_text(ARG_EVENT_NAME_KEY, element, element_length);
  };
  const auto fire = [&](const char* what) {
    // Done at the moment of firing, because resolving the font writes into the same record and
    // could replace the entry if it were set earlier.
    name_element();
    ArgRecord event[6] = {
        arg_int(0, EV_THEME_ELEMENT_NUMBER),
        arg_text(ARG_EVENT_NAME_KEY, element, element_length),
        arg_text(ARG_GENERIC_ATTRIBUTE, attribute, static_cast<uint32_t>(attribute_length)),
        arg_text(ARG_GENERIC_ATTRIBUTE_VALUE, what),
        arg_pointer(ARG_STYLE_RECORD, style),
        arg_int(ARG_ONE_CALL, 1)};
    return invoke_method(object, nullptr, MID_EVENT, 6, event);
  };
  if (kind == STYLE_WALK_COLOUR) {
    const auto* colour = static_cast<const StyleColourValue*>(args[1].as_ptr());
    if (colour == nullptr) return ST_ARG_REJECTED;
    style[kStyleSlotForeground] = arg_text(ARG_COLOUR, colour->colour, 7);
    return fire("color");
  }
  auto* font = static_cast<StyleFontValue*>(args[1].as_ptr());
  if (font == nullptr) return ST_ARG_REJECTED;
  const char* family_text = nullptr;
  uint32_t family_length = 0;
  if ((s = host_string_text_pooled(tp->string_pool, font->family, &family_text, &family_length)) <
      0) {
    return s;
  }
  const std::string family(family_text != nullptr ? family_text : "", family_length);
  // Only the font slots are filled; the rest stay empty, so the manager resolves a font and
  // nothing else. The size slot points at the walk's own value and not at a copy.
  ArgRecord request[kStyleRecordEntries];
  for (ArgRecord& r : request) r = arg_empty(0);
  request[kStyleSlotFontFamily] =
      arg_text(ARG_FONT_FACE, family.data(), static_cast<uint32_t>(family.size()));
  request[kStyleSlotFontSize] = arg_pointer(ARG_FONT_HEIGHT, &font->size);
  request[kStyleSlotFontRecord] = arg_pointer(ARG_FONT_RECORD, nullptr);
  request[kStyleSlotFontWeight] = arg_int(ARG_FONT_WEIGHT, font->weight);
  request[kStyleSlotFontStyle] = arg_int(ARG_FONT_STYLE, font->style);
  request[kStyleSlotFontWidth] = arg_int(ARG_FONT_WIDTH_KEY, font->width);
  // Without an environment manager nothing is resolved: the style stays empty apart from the
  // element's name, and the event is raised with that.
  if (manager.as_ptr() != nullptr) {
    ArgRecord resolve[3] = {arg_object(ARG_ELEMENT_CONTEXT, tp->string_pool),
                            arg_pointer(ARG_SOURCE_FONT, request),
                            arg_pointer(ARG_TARGET_FONT, style)};
    if ((s = invoke_method(manager.as_ptr(), nullptr, MID_ENV_RESOLVE, 3, resolve)) < 0) return s;
  }
  // The size record when the manager gave none: it lives while the event runs.
  LengthValue size{0, 0, 0, 0};
  // Copied first, because the slot itself is emptied next: the event receives the font as words
  // and a size, not as the record.
  const ArgRecord resolved = style[kStyleSlotFontRecord];
  if (resolved.type == AT_POINTER && resolved.as_ptr() != nullptr) {
    const auto* record = static_cast<const ScriptFontRecord*>(resolved.as_ptr());
    style[kStyleSlotFontRecord] = arg_empty(0);
    const std::string_view face = record->face_name != nullptr ? [&]() {
      ArgRecord t = arg_text(ATTR_TEXT_GET, nullptr, 0);
      // A face name that cannot be read becomes an empty text, so a missing name does not stop the
      // event.
      return object_get_attributes(record->face_name, 1, &t) >= 0 && t.address != nullptr
                 ? std::string_view(t.text(), t.text_length())
                 : std::string_view();
    }()
                                                                : std::string_view();
    style[kStyleSlotFontFamily] =
        arg_text(ARG_FONT_FACE, face.data(), static_cast<uint32_t>(face.size()));
    // Weight, slant and width come from the style's own codes and not from the resolved font. A
    // code outside its table gives an empty word.
    const std::string_view weight = style_word(kFontWeightWords, font->weight);
    const std::string_view slant = style_word(kFontStyleWords, font->style);
    const std::string_view width = style_word(kFontWidthWords, font->width);
    style[kStyleSlotFontStyle] =
        arg_text(ARG_FONT_STYLE, slant.data(), static_cast<uint32_t>(slant.size()));
    style[kStyleSlotFontWeight] =
        arg_text(ARG_FONT_WEIGHT, weight.data(), static_cast<uint32_t>(weight.size()));
    style[kStyleSlotFontWidth] =
        arg_text(ARG_FONT_WIDTH_KEY, width.data(), static_cast<uint32_t>(width.size()));
    ArgRecord& size_slot = style[kStyleSlotFontSize];
    // The size found by the manager is preferred. Only when there is none does the font's device
    // size take its place, held in the local `size`, which lasts until the event has returned.
    if (size_slot.type != AT_POINTER || size_slot.as_ptr() == nullptr) {
      size.value = static_cast<double>(record->device_size);
      size_slot = arg_pointer(ARG_FONT_HEIGHT, &size);
    }
  }
  return fire("font");
}

// 2696 {112: event name}, {2697: value}, {2698 out}...: the text the event
// writes, captured.
Status script_document_event_to_text(void* object, const BindingData*, int32_t, int32_t count,
                                     ArgRecord* args) {
  ScriptDocumentPart* p = own(object);
  void* runner = tag(object)->tagset;
  std::string_view name, value;
  {
    // The first pass collects the name and value and also empties each result record, so the
    // caller reads an empty text, and not an old one, on any early return below.
    ArgScan scan(count, args);
    for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
      if (r->key == ARG_FUNCTION_NAME && r->type == AT_TEXT && r->address != nullptr) {
        name = std::string_view(r->text(), r->text_length());
      } else if (r->key == ARG_FUNCTION_ARGS && r->type == AT_TEXT && r->address != nullptr) {
        value = std::string_view(r->text(), r->text_length());
      } else if (r->key == ARG_FUNCTION_RESULT) {
        *r = arg_text(ARG_FUNCTION_RESULT, nullptr, 0);
      }
    }
  }
  if (runner == nullptr) return ST_OK;
  char lower[33] = {};
  // The name is cut to 32 bytes and put in lower case; the buffer's 33rd byte stays zero.
  const size_t n = name.size() < 32 ? name.size() : 32;
  std::memcpy(lower, name.data(), n);
  host_text_lower(lower, static_cast<int32_t>(n));
  // The mark covers the whole capture and is taken back on both ways out, the failed start just
  // below and the end of the redirection.
  p->redirecting = 1;
  ArgRecord start = arg_text(0, "start_redirect");
  Status s = invoke_method(runner, nullptr, MID_TAGSET_REDIRECT, 1, &start);
  if (s < 0) {
    p->redirecting = 0;
    return s;
  }
  ArgRecord event[4] = {arg_text(0, lower, static_cast<uint32_t>(n)), arg_int(ARG_ONE_CALL, 1),
                        arg_text(ARG_EVENT_KIND, "inline"),
                        arg_text(ARG_VALUE, value.data(), static_cast<uint32_t>(value.size()))};
  // The status is kept and not returned at once, because the redirection has to be ended first.
  const Status fired = invoke_method(object, nullptr, MID_EVENT, 4, event);
  // The capture ends on every path, so that a failing event leaves no
  // redirection behind.
  ArgRecord end[2] = {arg_text(0, "end_redirect"), arg_ref(ARG_REDIRECT_OUT, nullptr, 0)};
  s = invoke_method(runner, nullptr, MID_TAGSET_REDIRECT, 2, end);
  p->redirecting = 0;
  // The event's own failure is reported before one of ending the capture, since it is the earlier
  // cause.
  if (fired < 0) return fired;
  if (s < 0) return s;
  // The runner answers with a pointer to a text record. If the reference comes back unchanged,
  // nothing was captured and the result stays empty.
  const auto* captured =
      end[1].type == AT_POINTER ? static_cast<const ArgRecord*>(end[1].as_ptr()) : nullptr;
  if (captured == nullptr) return s;
  ArgScan out(count, args);
  for (ArgRecord* r = out.next(); r != nullptr; r = out.next()) {
    // Each result record in the call gets the same text. It is the runner's own text and not a
    // copy.
    if (r->key == ARG_FUNCTION_RESULT) {
      *r = arg_text(ARG_FUNCTION_RESULT, captured->text(), captured->text_length());
    }
  }
  return s;
}

// The character map of the tagset (925), as an index per byte.
void character_map_fill(void* document) {
  ScriptDocumentPart* p = own(document);
  CharacterMap map{};
  ArgRecord request = arg_pointer(0, &map);
  // On failure the part keeps its map as it was. script_document_translate leaves text alone while
  // the entries are null.
  if (invoke_method(document, nullptr, MID_CHARACTER_MAP, 1, &request) < 0) return;
  std::memset(p->char_map, 0, sizeof p->char_map);
  // Goes from the last entry to the first, so that the first one wins when a character is listed
  // twice: listed at 2 and 5, it is stored as 6 and then overwritten with 3.
  for (int32_t i = map.count - 1; i >= 0; --i) {
    // The index is stored plus one, so that 0 can mean "not mapped". A byte reaches 255, so entry
    // 254 is the last that can be stored; an entry beyond it is written as 0 and leaves its
    // character unmapped.
    p->char_map[map.characters[i]] = static_cast<uint8_t>(i + 1 <= 255 ? i + 1 : 0);
  }
  p->char_map_count = map.count;
  p->char_map_entries = map.entries;
}

// 2691 {key: text}: the text with the map's replacements, when it maps
// anything; the text stays valid until the next translation.
Status script_document_translate(void* object, const BindingData*, int32_t, int32_t count,
                                 ArgRecord* args) {
  if (args == nullptr || count < 1 || args[0].type != AT_TEXT) return ST_ARG_REJECTED;
  ScriptDocumentPart* p = own(object);
  const char* text = args[0].text();
  const uint32_t length = args[0].text_length();
  if (text == nullptr || p->char_map_entries == nullptr) return ST_OK;
  // A first pass only looks for a mapped byte. Text without one goes back as the caller's own,
  // without touching the buffer.
  uint32_t i = 0;
  while (i < length && p->char_map[static_cast<uint8_t>(text[i])] == 0) ++i;
  if (i == length) return ST_OK;
  // Only the length starts over; the buffer and its capacity are reused from call to call. This is
  // what ends the life of the previous result.
  p->translate_length = 0;
  for (i = 0; i < length; ++i) {
    const uint8_t index = p->char_map[static_cast<uint8_t>(text[i])];
    const char* piece = &text[i];
    uint64_t n = 1;
    if (index != 0 && host_mbcs_is_trail_byte(text, static_cast<int32_t>(i)) == 1) {
      const CharacterMapEntry& e = p->char_map_entries[index - 1];
      piece = e.text;
      n = static_cast<uint64_t>(e.length);
    }
    if (p->translate_length + n > p->translate_capacity) {
      // Rounded up to a multiple of 32: with 30 bytes written and 5 to add, 35 becomes 64. Short
      // pieces then do not each cost a reallocation.
      const uint64_t want = (p->translate_length + n + 31) / 32 * 32;
      auto* grown = static_cast<char*>(std::realloc(p->translate_buffer, want));
      // When realloc fails the old buffer is still valid and still stands in the part with its
      // capacity, so the destroy method frees it.
      if (grown == nullptr) return ST_NO_MEMORY;
      p->translate_buffer = grown;
      p->translate_capacity = want;
    }
    if (n > 0) std::memcpy(p->translate_buffer + p->translate_length, piece, n);
    p->translate_length += n;
  }
  args[0] = arg_text(0, p->translate_buffer, static_cast<uint32_t>(p->translate_length));
  return ST_OK;
}

// 5042 {0: name}, {out}: a named variable's number; the missing value for
// a document without variables or a text that is empty.
Status script_document_variable_number(void* object, const BindingData* data, int32_t number,
                                       int32_t count, ArgRecord* args) {
  if (args == nullptr || count < 2) return ST_ARG_REJECTED;
  constexpr uint64_t kMissingBits = 0xFFFFD10000000000ull;
  double missing;
  // The pattern is a NaN, which matters by its bits, so it is copied as bytes. A NaN compares
  // unequal to everything, so the result cannot be found with ==.
  std::memcpy(&missing, &kMissingBits, sizeof missing);
  TagsetDocumentPart* tp = tag(object);
  // With neither a dictionary nor a lookup function there is nothing to ask, so the parent is not
  // called.
  if (tp->variable_dictionary == nullptr && tp->variable_lookup_fn == nullptr) {
    args[1] = arg_double(0, missing);
    return ST_OK;
  }
  const Status s = invoke_method(object, data->parent, number, count, args);
  // Failures and answers that are not text go back unchanged. So does a text with content: it is
  // not turned into a number here.
  if (s < 0 || args[1].type != AT_TEXT) return s;
  if (args[1].text_length() == 0 || args[1].address == nullptr || args[1].text()[0] == '\0') {
    args[1] = arg_double(0, missing);
  }
  return s;
}

// 5045: the document's role to the runner.
Status script_document_role(void* object, const BindingData*, int32_t, int32_t, ArgRecord*) {
  void* runner = tag(object)->tagset;
  if (runner == nullptr) return ST_OK;
  ArgRecord role = arg_int(0, gen(object)->file_kind);
  return invoke_method(runner, nullptr, MID_TAGSET_ROLE, 1, &role);
}

// --- text, containers and pages

// Whether the document writes into a layout container now.
bool layout_mode(void* document) {
  return document_layout_mode(gen(document));
}

// 820 {0: text} [821, 396, 3769, 1779, 917, 1780]: the text to the current
// table in layout regions, else a "put_value" (or "put_value_cr") event of
// the text through inline formatting.
Status script_document_write_text(void* object, const BindingData*, int32_t, int32_t count,
                                  ArgRecord* args) {
  if (args == nullptr || count < 1) return ST_ARG_REJECTED;
  GenericDocumentPart* g = gen(object);
  ScriptDocumentPart* p = own(object);
  const std::string_view text = args[0].type == AT_TEXT && args[0].address != nullptr
                                    ? std::string_view(args[0].text(), args[0].text_length())
                                    : std::string_view();
  int32_t cr = 0, split = 0, split_value = 0, raw = 0, o917 = 0;
  // The style record's entry 138 gives the default for blank text, and 0 stands in when there is
  // no style. A record in the call replaces it in the scan below.
  int32_t blank = g->style_record != nullptr ? g->style_record[138].as_int() : 0;
  {
    // The scan begins behind record 0, which is the text itself.
    ArgScan scan(count - 1, args + 1);
    for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
      switch (r->key) {
        case ARG_NEW_LINE_FIRST:
          cr = r->as_int();
          break;
        case EVK_SPLIT:
          split = r->as_int();
          break;
        case EVK_SPLIT_VALUE:
          split_value = r->as_int();
          break;
        case EVK_1779:
          raw = r->as_int();
          break;
        case EVK_917:
          o917 = r->as_int();
          break;
        case ARG_BLANK_TEXT:
          blank = r->as_int();
          break;
        default:
          break;
      }
    }
  }
  // With a current table, a layout region of -1 is enough to send the text there, even outside
  // layout mode. The table gets the unformatted text together with the options.
  if (g->current_table != nullptr && (g->layout_region == -1 || layout_mode(object))) {
    ArgRecord pass[6] = {arg_text(EVK_TEXT, text.data(), static_cast<uint32_t>(text.size())),
                         arg_int(EVK_917, o917),
                         arg_int(EVK_1779, raw),
                         arg_int(EVK_SPLIT, split),
                         arg_int(ARG_NEW_LINE_FIRST, cr),
                         arg_int(ARG_BLANK_TEXT, blank)};
    return invoke_method(g->current_table, nullptr, MID_WRITE_TEXT, 6, pass);
  }
  std::string formatted;
  std::string_view value = text;
  // A non-zero 1779 skips the formatting, and the event then gets the caller's text as it came.
  if (raw == 0) {
    Status s;
    // The text object is made at first need and kept for the document's life, so each later write
    // uses the same one.
    if (p->text_value == nullptr) {
      ArgRecord handle = arg_handle(ARG_MEMORY_CONTEXT, tag(object)->tagset_item);
      if ((s = new_object("rpx", "Genstr", &handle, 1, &p->text_value)) < 0) return s;
    }
    ArgRecord set = arg_text(0, text.data(), static_cast<uint32_t>(text.size()));
    if ((s = object_set_attributes(p->text_value, 1, &set)) < 0) return s;
    ArgRecord hook[5] = {arg_object(0, p->text_value), arg_int(EVK_SPLIT, split),
                         arg_int(EVK_SPLIT_VALUE, split_value), arg_int(EVK_917, o917),
                         arg_int(EVK_1779, raw)};
    // This reaches script_document_object_text through the object's own method table. It formats
    // the text and puts the result back into the same object, from which it is read next.
    if ((s = invoke_method(object, nullptr, MID_HOOK_POST_PASS, 5, hook)) < 0) return s;
    ArgRecord got = arg_text(ATTR_TEXT_GET, nullptr, 0);
    if ((s = object_get_attributes(p->text_value, 1, &got)) < 0) return s;
    // A copy is needed: the event below may write text itself, which would come back here and
    // overwrite the shared text object while `value` still points into it.
    formatted.assign(got.address != nullptr ? got.text() : "", got.text_length());
    value = formatted;
  }
  ArgRecord event[3] = {arg_int(0, cr != 0 ? EV_PUT_VALUE_CR : EV_PUT_VALUE),
                        arg_int(ARG_ONE_CALL, 1),
                        arg_text(ARG_VALUE, value.data(), static_cast<uint32_t>(value.size()))};
  return invoke_method(object, nullptr, MID_EVENT, 3, event);
}

// 807: a line break in the current table, if any.
Status script_document_line_break(void* object, const BindingData*, int32_t, int32_t, ArgRecord*) {
  void* table = gen(object)->current_table;
  return table != nullptr ? invoke_method(table, nullptr, MID_LINE_BREAK, 0, nullptr) : ST_OK;
}

// A call's records between a style push and pop of `method` (layout mode).
Status within_style(void* object, int32_t method, int32_t count, ArgRecord* args,
                    const std::function<Status()>& body) {
  // Push and pop get the same method number and the same records, so the scope that is closed is
  // described just as it was when opened.
  ArgRecord push[2] = {arg_int(ARG_CONTEXT_METHOD, method), arg_ref(ARG_MORE, args, count)};
  Status s = invoke_method(object, nullptr, MID_STYLE_PUSH, 2, push);
  if (s < 0) return s;
  if ((s = body()) < 0) return s;
  ArgRecord pop[2] = {arg_int(ARG_CONTEXT_METHOD, method), arg_ref(ARG_MORE, args, count)};
  return invoke_method(object, nullptr, MID_STYLE_POP, 2, pop);
}

Status cell_content(void* object, int32_t count, ArgRecord* args) {
  void* table = gen(object)->current_table;
  if (table == nullptr) return ST_OK;
  // The style record is read at this moment, inside the scope opened by within_style, so a style
  // that the push put in place is the one the cell gets.
  ArgRecord content[3] = {arg_int(ARG_CELL_CONTENT_KIND, 1),
                          arg_pointer(ARG_STYLE_RECORD, gen(object)->style_record),
                          arg_ref(ARG_MORE, args, count)};
  return invoke_method(table, nullptr, MID_CELL_CONTENT, 3, content);
}

// 838: in layout mode, the records as cell content of the table.
Status script_document_table_text(void* object, const BindingData* data, int32_t number,
                                  int32_t count, ArgRecord* args) {
  if (!layout_mode(object)) return invoke_method(object, data->parent, number, count, args);
  return within_style(object, number, count, args,
                      [&] { return cell_content(object, count, args); });
}

// 839: in layout mode the text item's 5384 records read 0.
Status script_document_text_item(void* object, const BindingData* data, int32_t number,
                                 int32_t count, ArgRecord* args) {
  if (layout_mode(object) && args != nullptr && count > 0) {
    ArgScan scan(count, args);
    for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
      // The records changed are the caller's own, not copies, so the caller finds the zeros in
      // them afterwards. Outside layout mode they pass through untouched.
      if (r->key == ARG_TEXT_ITEM_5384) *r = arg_int(ARG_TEXT_ITEM_5384, 0);
    }
  }
  return invoke_method(object, data->parent, number, count, args);
}

// 4115, 4116: nothing in layout mode.
Status script_document_container(void* object, const BindingData* data, int32_t number,
                                 int32_t count, ArgRecord* args) {
  if (layout_mode(object)) return ST_OK;
  return invoke_method(object, data->parent, number, count, args);
}

// 4117 [3260]: in layout mode cell content or a cell of the table.
Status script_document_container_cell_start(void* object, const BindingData* data, int32_t number,
                                            int32_t count, ArgRecord* args) {
  if (!layout_mode(object)) return invoke_method(object, data->parent, number, count, args);
  const ArgRecord* bottom = arg_find(count, args, ARG_FRAME_BOTTOM);
  // Absent counts as 0 and means cell content. Any other value opens a real cell through the
  // parent's method, inside the same style scope.
  const int32_t cell = bottom != nullptr ? bottom->as_int() : 0;
  if (gen(object)->current_table == nullptr) return ST_OK;
  return within_style(object, number, count, args, [&] {
    return cell == 0 ? cell_content(object, count, args)
                     : invoke_method(object, data->parent, MID_CELL_START, count, args);
  });
}

// 4118 [3262]: in layout mode a cell's end or a line break.
Status script_document_container_cell_end(void* object, const BindingData* data, int32_t number,
                                          int32_t count, ArgRecord* args) {
  if (!layout_mode(object)) return invoke_method(object, data->parent, number, count, args);
  const ArgRecord* end = arg_find(count, args, ARG_CELL_END_3262);
  // Only a non-zero 3262 ends the cell. Without it the cell goes on and its table gets a line
  // break, or nothing happens when there is no table.
  if (end != nullptr && end->as_int() != 0) {
    return invoke_method(object, data->parent, MID_CELL_END, count, args);
  }
  void* table = gen(object)->current_table;
  return table != nullptr ? invoke_method(table, nullptr, MID_LINE_BREAK, 0, nullptr) : ST_OK;
}

// 2164 [5793, 618]: the top frame moves down a line (the once-only form
// runs once per document).
Status script_document_line_advance(void* object, const BindingData*, int32_t, int32_t count,
                                    ArgRecord* args) {
  ScriptDocumentPart* p = own(object);
  void* stack = p->viewport_stack;
  if (stack == nullptr) return ST_OK;
  const ArgRecord* once = arg_find(count, args, ARG_ADVANCE_ONCE);
  Status s;
  if (count > 0 && once != nullptr && once->as_int() != 0) {
    if (p->advance_done != 0) return ST_OK;
    const ArgRecord* lines = arg_find(count, args, ARG_ADVANCE_LINES);
    // Only tested against 0 further down. It is not a factor: a value of 3 moves the frame no
    // further than 1.
    const int32_t advance_lines = lines != nullptr ? lines->as_int() : 1;
    ArgRecord r[6] = {arg_int(VP_HEIGHT_LIMIT, 0), arg_int(VP_USED, 0),
                      arg_int(VP_ONCE_LIMIT, 0),   arg_int(VP_ONCE_COUNT, 0),
                      arg_int(VP_AVAILABLE, 0),    arg_int(VP_LINE_STEP, 0)};
    if ((s = object_get_attributes(stack, 6, r)) < 0) return s;
    int32_t limit = r[0].as_int(), used = r[1].as_int(), available = r[4].as_int();
    const int32_t step = r[5].as_int();
    // The values are held within the frame. With a limit of 600, 100 used, 500 available and a
    // step of 12, this gives 112 used and 488 available.
    if (r[2].as_int() > 0) {
      used = std::min(used + step, limit);
      available = std::max(available - step, 0);
      ArgRecord w[2] = {arg_int(VP_USED, used), arg_int(VP_AVAILABLE, available)};
      if ((s = object_set_attributes(stack, 2, w)) < 0) return s;
    }
    if (advance_lines == 0 || r[3].as_int() < 1) {
      // The mark is set only where the method succeeds, so a call that failed can be repeated. It
      // is also open to others as attribute 5792.
      p->advance_done = 1;
      return ST_OK;
    }
    // Here the limit itself shrinks, but not below the once-only limit. Going on from 600 and 488
    // with a step of 12, the limit becomes 588 and the available height 476.
    ArgRecord w[2] = {arg_int(VP_HEIGHT_LIMIT, std::max(limit - step, r[2].as_int())),
                      arg_int(VP_AVAILABLE, std::max(available - step, 0))};
    if ((s = object_set_attributes(stack, 2, w)) < 0) return s;
    p->advance_done = 1;
    return ST_OK;
  }
  ArgRecord r[4] = {arg_int(VP_USED, 0), arg_int(VP_HEIGHT_LIMIT, 0), arg_int(VP_AVAILABLE, 0),
                    arg_int(VP_LINE_STEP, 0)};
  if ((s = object_get_attributes(stack, 4, r)) < 0) return s;
  const int32_t step = r[3].as_int();
  // Near the end of the frame both values stop at its edge: 595 used with a step of 12 and a limit
  // of 600 gives 600, and 5 available gives 0.
  ArgRecord w[2] = {arg_int(VP_USED, std::min(r[0].as_int() + step, r[1].as_int())),
                    arg_int(VP_AVAILABLE, std::max(r[2].as_int() - step, 0))};
  return object_set_attributes(stack, 2, w);
}

// 5286: the parent's page regions from the top frame's geometry.
Status script_document_page_regions(void* object, const BindingData* data, int32_t number, int32_t,
                                    ArgRecord*) {
  void* stack = own(object)->viewport_stack;
  ArgRecord r[7] = {arg_int(VP_OUTER_WIDTH, 0), arg_int(VP_OUTER_HEIGHT, 0),
                    arg_int(VP_TOP_INSET, 0),   arg_int(VP_BOTTOM_INSET, 0),
                    arg_int(VP_LEFT_INSET, 0),  arg_int(VP_RIGHT_INSET, 0),
                    arg_int(VP_LINE_STEP, 0)};
  Status s;
  // A document without a viewport stack passes zeros for the geometry. The caller's own records
  // are not used in either case.
  if (stack != nullptr && (s = object_get_attributes(stack, 7, r)) < 0) return s;
  int32_t font_value = 0;
  const ArgRecord* style = gen(object)->style_record;
  // The font's digit width is passed only in layout mode with a font record in the current style;
  // otherwise the parent reads 0.
  if (layout_mode(object) && style != nullptr && style[kStyleSlotFontRecord].type == AT_POINTER &&
      style[kStyleSlotFontRecord].as_ptr() != nullptr) {
    font_value =
        static_cast<const ScriptFontRecord*>(style[kStyleSlotFontRecord].as_ptr())->digit_width;
  }
  ArgRecord pass[8] = {arg_int(VP_OUTER_WIDTH, r[0].as_int()),
                       arg_int(VP_OUTER_HEIGHT, r[1].as_int()),
                       arg_int(5266, r[2].as_int()),
                       arg_int(5267, r[3].as_int()),
                       arg_int(5264, r[4].as_int()),
                       arg_int(5265, r[5].as_int()),
                       arg_int(MID_LINE_ADVANCE, r[6].as_int()),
                       arg_int(ARG_FONT_VALUE_6291, font_value)};
  return invoke_method(object, data->parent, number, 8, pass);
}

// 5499: a new page: a new viewport when the driver lays out in frames,
// else the driver's page set-up (none for a free-standing document).
Status script_document_page_break(void* object, const BindingData*, int32_t, int32_t, ArgRecord*) {
  ScriptDocumentPart* p = own(object);
  GenericDocumentPart* g = gen(object);
  // Stays up during the whole change of page. There is no return between here and the line that
  // takes it down, and a new early exit would have to clear it too.
  p->page_break_guard = 1;
  int32_t mode = 0;
  Status s = driver_int(object, ARG_EXTENT_MODE, &mode);
  // A non-zero extent mode means frames: a new viewport is pushed with -1 in its four places. If
  // the mode is set but there is no stack, neither branch runs.
  if (s >= 0 && mode != 0 && p->viewport_stack != nullptr) {
    ArgRecord push[5] = {arg_int(0, -1), arg_int(0, -1), arg_int(0, -1), arg_int(0, -1),
                         arg_flag(ARG_FRAME_REUSE, 1)};
    s = invoke_method(p->viewport_stack, nullptr, MID_VIEWPORT_PUSH, 5, push);
  } else if (s >= 0 && mode == 0 && g->owner != nullptr) {
    ArgRecord setup[3] = {arg_int(ARG_REGION_VALUE, 1), arg_int(ARG_NEW_PAGE, 1),
                          arg_int(ARG_WRITE_FOOTNOTES, 1)};
    s = invoke_method(g->owner, nullptr, MID_PAGE_SETUP, 3, setup);
    if (s >= 0 && g->current_table != nullptr) {
      // A table that is open across the break is told of it. Its failure becomes the method's
      // result, but the page has already been set up by then.
      ArgRecord mark = arg_int(ARG_TABLE_BROKEN, 1);
      const Status t = object_set_attributes(g->current_table, 1, &mark);
      if (t < 0) s = t;
    }
    int32_t attr_372 = 0;
    // The driver's page-started mark is cleared only when this attribute could be read and is 0.
    // The result of clearing it does not affect the status.
    if (s >= 0 && driver_int(object, ARG_START_ON, &attr_372) >= 0 && attr_372 == 0) {
      ArgRecord clear = arg_int(ARG_PAGE_STARTED, 0);
      object_set_attributes(g->owner, 1, &clear);
    }
  }
  p->page_break_guard = 0;
  // Nothing was written on the new page yet: tables that would place no
  // row on it place one all the same.
  if (s >= 0) p->attr_4852 = 0;
  return s;
}

// 2747 and 2748: the driver counts the layouts in progress (6050).
Status script_document_layout(void* object, const BindingData* data, int32_t number, int32_t count,
                              ArgRecord* args) {
  void* owner = gen(object)->owner;
  // Without a driver there is no count to keep. A parent that lacks the method is then no error,
  // as it is none further down.
  if (owner == nullptr) {
    const Status s = invoke_method(object, data->parent, number, count, args);
    return s == ST_NO_METHOD ? ST_OK : s;
  }
  ArgRecord read[2] = {arg_int(ARG_LAYOUTS_OPEN, 0), arg_int(ARG_LAYOUT_SAVED, 0)};
  // The start reads only the count; the end also reads the saved value, which it has to write back
  // later.
  Status s = object_get_attributes(owner, number == MID_LAYOUT_START ? 1 : 2, read);
  if (s < 0) return s;
  // Written before the parent runs, so the parent already works under the new count: a first start
  // takes it from 0 to 1, and its end back to 0.
  ArgRecord write =
      arg_int(ARG_LAYOUTS_OPEN, read[0].as_int() + (number == MID_LAYOUT_START ? 1 : -1));
  if ((s = object_set_attributes(owner, 1, &write)) < 0) return s;
  s = invoke_method(object, data->parent, number, count, args);
  if (s == ST_NO_METHOD) s = ST_OK;  // a parent with no layouts to open
  if (number == MID_LAYOUT_END && s >= 0) {
    // Written after the parent's end, so the driver keeps the value it had before that call, even
    // if the parent changed it.
    ArgRecord restore = arg_int(ARG_LAYOUT_SAVED, read[1].as_int());
    const Status r = object_set_attributes(owner, 1, &restore);
    if (r < 0) return r;
  }
  return s;
}

// 2920: passed to the parent class unchanged.
Status script_document_pass_on(void* object, const BindingData* data, int32_t number, int32_t count,
                               ArgRecord* args) {
  return invoke_method(object, data->parent, number, count, args);
}

// Rows whose bodies come with later work are declared only: the tagset
// document's (or the generic document's) method of the same number serves.
constexpr MethodKind D = MethodKind::DeclaredOnly;

// In slot order: 67 rows, then 6717 bound without a row.
constexpr MethodSpec kMethods[] = {
    {MID_CREATE, &script_document_create},
    {MID_OUTPUT_PREPARE, &script_document_output_prepare},
    {MID_TEXT_ITEM, &script_document_text_item},
    {MID_EASEL_SELECT, &script_document_easel_select},
    {MID_DOC_EVENT, &script_document_page_regions},
    {MID_IMAGE, &script_document_image},
    {MID_DERIVED_SETUP, &script_document_measure_setup},
    {MID_VIEWPORT_CREATE, &script_document_viewport_create},
    {MID_EVENT, nullptr, D},
    {MID_HOOK_RESOLVE, &script_document_resolve},
    {MID_HOOK_LOAD_TAGSET, &script_document_load_tagset},
    {MID_HOOK_PREPARE, &script_document_event_filter},
    {MID_HOOK_FILTER, &script_document_arguments_filter},
    {MID_HOOK_CONTRIBUTE, &script_document_standard_variables},
    {MID_HOOK_START, &script_document_event_style},
    {MID_HOOK_OUTPUT, &script_document_event_run},
    {MID_STYLE_WORDS, &script_document_style_words},
    {MID_DOC_START, &script_document_start},
    {MID_EVENT_TO_TEXT, &script_document_event_to_text},
    {MID_FORMAT_SECTION, &script_document_table_text},
    {MID_HOOK_END, &script_document_return_zero},
    {MID_HOOK_NUMBER, &script_document_number},
    {MID_HOOK_YESNO, &script_document_flag},
    {MID_TRANSLATE_TEXT, &script_document_translate},
    {MID_HOOK_POST_PASS, &script_document_object_text},
    {MID_FORMAT_TEXT, &script_document_format_text},
    {MID_DEST_CLOSE, &script_document_dest_close},
    {MID_PAGE_BREAK, &script_document_page_break},
    {MID_DEPTH_ENTER, &script_document_depth},
    {MID_DEPTH_LEAVE, &script_document_depth},
    {MID_LAYOUT_START, &script_document_layout},
    {MID_LAYOUT_END, &script_document_layout},
    {MID_PAGE_BOUNDARY, &script_document_pass_on},
    {MID_DESTROY, &script_document_destroy},
    {MID_LINE_ADVANCE, &script_document_line_advance},
    {MID_CONTAINER_START, &script_document_container},
    {MID_CONTAINER_END, &script_document_container},
    {MID_CONTAINER_ROW_START, &script_document_container_cell_start},
    {MID_CONTAINER_ROW_END, &script_document_container_cell_end},
    {MID_WRITE_TEXT, &script_document_write_text},
    {MID_LINE_BREAK, &script_document_line_break},
    {MID_VARIABLE_VALUE, &script_document_variable_number},
    {MID_TAGSET_ROLE, &script_document_role},
    {MID_TABLE_START, &script_document_table_start},
    {MID_TABLE_END, &script_document_table_end},
    {MID_SIDE_BLOCK_WRITE, &script_document_side_block_write},
    {MID_SIDE_BLOCK_START, &script_document_side_block_start},
    {MID_SIDE_BLOCK_END, &script_document_side_block_end},
    {MID_PENDING_CAPTION_WRITE, &script_document_pending_caption_write},
    {MID_AFTER_CAPTION_WRITE, &script_document_caption_write},
    {MID_BEFORE_CAPTION_WRITE, &script_document_caption_write},
    {MID_TABLE_HOLD, &script_document_table_hold},
    {MID_SIDE_BLOCK_KEEP, &script_document_side_block_keep},
    {MID_SIDE_BLOCK_LAYOUT, &script_document_held_layout},
    {MID_PENDING_CAPTION_LAYOUT, &script_document_held_layout},
    {MID_BEFORE_CAPTION_LAYOUT, &script_document_held_layout},
    {MID_AFTER_CAPTION_LAYOUT, &script_document_held_layout},
    {MID_PARAGRAPH, &script_document_text_block},
    {MID_PARAGRAPH_START, &script_document_block_start},
    {MID_PARAGRAPH_END, &script_document_block_end},
    {MID_LAYOUT_EVENT, &script_document_layout_event},
    {MID_LAYOUT_TERM, &script_document_layout_term},
    {MID_SCRIPT_IMAGE_SIZE, &script_document_image_size},
    {MID_EASEL_DIGIT_WIDTH, &script_document_easel_measure},
    {MID_EASEL_FONT_METRIC, &script_document_easel_measure},
    {MID_EASEL_EM_WIDTH, &script_document_easel_measure},
    {MID_HEADING_START, &script_document_block_start},
    // Bound after the rows: the heading's end has no row of its own.
    {MID_HEADING_END, &script_document_block_end, MethodKind::BoundNoRow},
};
constexpr uint32_t method_rows(const MethodSpec* specs, uint32_t n) {
  uint32_t rows = 0;
  // Entries that are bound without a row do not count. Entries that are only declared do, although
  // they have no function here.
  for (uint32_t i = 0; i < n; ++i) rows += specs[i].kind != MethodKind::BoundNoRow ? 1 : 0;
  return rows;
}
// Adding or removing a row breaks the build here, so that the number is changed deliberately along
// with the table.
static_assert(method_rows(kMethods, row_count(kMethods)) == 67, "67 method rows");

// Offsets count from the start of the instance, so the position of this class's part is added to
// the field's. SDX goes on from there by 4 bytes for each element: index 1 of values_5769 lies 4
// bytes behind index 0.
#define SD(field) static_cast<int32_t>(kScriptDocumentOffset + offsetof(ScriptDocumentPart, field))
#define SDX(field, i) static_cast<int32_t>(SD(field) + (i) * sizeof(int32_t))
// In registration order: the four groups as 5767-5790, while the record
// keeps 5773-5778 first.
constexpr AttrSpec kAttributes[] = {
    {ARG_DEPTH_COUNTER, SD(depth_counter), ATTR_PLAIN, AT_INT},
    {5611, SD(attr_5611), ATTR_PLAIN, AT_INT},
    {5213, SD(easel), ATTR_PLAIN, AT_OBJECT},
    {5767, SDX(group_5767, 0), ATTR_PLAIN, AT_FLAG},
    {5768, SDX(group_5767, 1), ATTR_PLAIN, AT_FLAG},
    {5769, SDX(values_5769, 0), ATTR_PLAIN, AT_INT},
    {5770, SDX(values_5769, 1), ATTR_PLAIN, AT_INT},
    {5771, SDX(values_5769, 2), ATTR_PLAIN, AT_INT},
    {5772, SDX(values_5769, 3), ATTR_PLAIN, AT_INT},
    {5773, SDX(group_5773, 0), ATTR_PLAIN, AT_FLAG},
    {5774, SDX(group_5773, 1), ATTR_PLAIN, AT_FLAG},
    {5775, SDX(values_5775, 0), ATTR_PLAIN, AT_INT},
    {5776, SDX(values_5775, 1), ATTR_PLAIN, AT_INT},
    {5777, SDX(values_5775, 2), ATTR_PLAIN, AT_INT},
    {5778, SDX(values_5775, 3), ATTR_PLAIN, AT_INT},
    {5779, SDX(group_5779, 0), ATTR_PLAIN, AT_FLAG},
    {5780, SDX(group_5779, 1), ATTR_PLAIN, AT_FLAG},
    {5781, SDX(values_5781, 0), ATTR_PLAIN, AT_INT},
    {5782, SDX(values_5781, 1), ATTR_PLAIN, AT_INT},
    {5783, SDX(values_5781, 2), ATTR_PLAIN, AT_INT},
    {5784, SDX(values_5781, 3), ATTR_PLAIN, AT_INT},
    {5785, SDX(group_5785, 0), ATTR_PLAIN, AT_FLAG},
    {5786, SDX(group_5785, 1), ATTR_PLAIN, AT_FLAG},
    {5787, SDX(values_5787, 0), ATTR_PLAIN, AT_INT},
    {5788, SDX(values_5787, 1), ATTR_PLAIN, AT_INT},
    {5789, SDX(values_5787, 2), ATTR_PLAIN, AT_INT},
    {5790, SDX(values_5787, 3), ATTR_PLAIN, AT_INT},
    {5810, SD(attr_5810), ATTR_PLAIN, AT_INT},
    {3225, SD(measure_setting), ATTR_PLAIN, AT_INT},
    {5792, SD(advance_done), ATTR_PLAIN, AT_INT},
    {4852, SD(attr_4852), ATTR_PLAIN, AT_INT},
    {ATTR_DOC_REGION, SD(pending_caption), ATTR_PLAIN, AT_OBJECT},
    {6091, SD(attr_6091), ATTR_PLAIN, AT_INT},
    {6112, SD(attr_6112), ATTR_PLAIN, AT_INT},
    {6210, SD(attr_6210), ATTR_PLAIN, AT_INT},
    {ATTR_DOC_5444, SD(attr_5444), ATTR_PLAIN, AT_INT},
    {ATTR_DOC_887, SD(attr_887), ATTR_PLAIN, AT_INT},
    {ATTR_DOC_LAYOUT_STEP, SD(attr_4990), ATTR_PLAIN, AT_INT},
    // What the tables and cells read of their document.
    {ATTR_DOC_RENDER_MODE, SD(render_mode), ATTR_PLAIN, AT_INT},
    {ATTR_DOC_RAW_MODE, SD(raw_mode), ATTR_PLAIN, AT_INT},
    {ATTR_DOC_VALUE_POOL, SD(value_pool), ATTR_PLAIN, AT_OBJECT},
    {ARG_LAYOUT_RECORD, SD(pagination), ATTR_PLAIN, AT_POINTER},
    {ARG_NO_FITTING, SD(no_fitting), ATTR_PLAIN, AT_INT},
    {ATTR_DOC_VIEWPORT, SD(viewport_stack), ATTR_PLAIN, AT_OBJECT},
    {ARG_STYLE_RECORD,
     static_cast<int32_t>(kGenericDocumentOffset + offsetof(GenericDocumentPart, style_record)),
     ATTR_PLAIN, AT_POINTER},
    {ATTR_DOC_CURRENT_TABLE,
     static_cast<int32_t>(kGenericDocumentOffset + offsetof(GenericDocumentPart, current_table)),
     ATTR_PLAIN, AT_OBJECT},
};
#undef SD
#undef SDX
// The two rows at the end of the table point into the generic document's part and are counted here
// like the others.
static_assert(row_count(kAttributes) == 46, "46 attribute rows");

}  // namespace

Status script_document_define_class(ClassRequest* request) {
  // Static, so that the spec and the tables it points to stay valid after this call returns,
  // whatever the registration keeps of them.
  static constexpr ClassSpec kSpec = {.family = "SCRIPT",
                                      .class_name = "DOCUMENT",
                                      .parent = "TAGSET.DOCUMENT",
                                      .module_text = kModuleText,
                                      .methods = kMethods,
                                      .method_count = row_count(kMethods),
                                      .attributes = kAttributes,
                                      .attribute_count = row_count(kAttributes),
                                      .instance_size = kScriptDocumentSize,
                                      .flags = 1};
  return class_define(request, kSpec);
}

}  // namespace qor::script
