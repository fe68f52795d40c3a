// The event engine: method 2535 of the tagset document. It resolves the
// event through the document's hooks, reads the caller's arguments into the
// event variable record, completes the record from the document and its
// owner, hands the event to the hooks that run it and closes its style scope.
//
// The record is working storage of the call: each nesting depth (TRIGGER
// fires 2535 again from inside hook 5036) has a frame of its own that lives
// as long as the module. A frame reads as cleared at every event because the
// engine clears exactly the slots the previous event of that depth wrote.
#include <cstring>

#include "common/abi/event_record.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "tagset/document/tagset_document.h"
#include "tagset/document/tagset_document_event_keys.h"

namespace qor::tagset {

namespace {

constexpr int32_t kExtraMax = 25;
constexpr int32_t kNameMax = 256;
constexpr int32_t kMaxDepth = 64;
// Numbers converted to texts: a buffer per slot (a later argument for a slot
// replaces the earlier one) and one per extra.
constexpr int32_t kExtraBuffers = kEventRecordSlots;
constexpr int32_t kTextBuffers = kExtraBuffers + 25;
constexpr int32_t kBuilderSlots = 9;  // one builder per text slot
constexpr int32_t kContinuationMax = 64;
constexpr int32_t kWrittenWords = kEventSlotWords;

// Post-pass bits of the text keys, lowest first in the order the pass runs.
struct PostPassKey {
  int16_t key;
  int16_t slot;
};
constexpr PostPassKey kPostPassOrder[kBuilderSlots] = {{296, 4},   {310, 5},    {287, 45},
                                                       {577, 0},   {3481, 150}, {3475, 139},
                                                       {2658, 92}, {2983, 91},  {138, 2}};

int32_t post_pass_index(int16_t slot) {
  for (int32_t i = 0; i < kBuilderSlots; ++i) {
    if (kPostPassOrder[i].slot == slot) return i;
  }
  return -1;
}

constexpr const char* kSectionNames[3] = {"head", "body", "foot"};

std::string_view document_stream_text(int32_t code) {
  return code >= 1 && code <= kStreamCount ? kStreamNames[code] : std::string_view();
}

// The slots that every event reaching its hooks writes afresh once its
// hook resolved it or while it completes its record (its name and no-wrap
// flag, the document's variables and defaults, the owner's texts and
// defaults, the state and empty flags, the stream, the procedure name, the
// output's name and label): the clear leaves them in place and the
// completion empties those it did not write again. Until then the engine
// reads them only through slot_vacant (`stale`). Keep in step with
// run_event, complete_record and fill_document_variables.
// clang-format off
constexpr int16_t kRewrittenSlots[] = {
    ES_EVENT_NAME, ES_NO_WRAP, ES_EMPTY, ES_STATE, ES_DEST_FILE, ES_ANCHOR, ES_COLCOUNT,
    ES_METHOD_TEXT, 26, 28, 29, 30, 31, 32, 33, 34, 35, 37, 43, 44, 50, 51, 58, 101, 102, 103,
    108, 129, 156, 157, 158, 159, 205, 206, 207, 208};
// clang-format on

struct SlotMask {
  uint64_t words[kWrittenWords];
};
constexpr SlotMask rewritten_mask() {
  SlotMask m{};
  for (const int16_t slot : kRewrittenSlots) m.words[slot >> 6] |= uint64_t{1} << (slot & 63);
  return m;
}
constexpr SlotMask kRewritten = rewritten_mask();

// The slots whose contents the reading of the arguments uses cannot be
// left in place.
constexpr bool rewritten_apart() {
  for (const int16_t slot : kRewrittenSlots) {
    switch (slot) {
      case ES_TEXT:
      case ES_NAME:
      case ES_SECTION:
        return false;
      default:
        break;
    }
  }
  return true;
}
static_assert(rewritten_apart(), "a slot left in place is never tested before it is written");

struct EventFrame {
  // Zero outside the slots marked in `written`, the owner's values that
  // stay from one event to the next (`owner`) and the rewritten slots the
  // last clear left in place (`stale`).
  EventVariableRecord record;
  uint64_t written[kWrittenWords];  // a bit per slot
  uint64_t stale[kWrittenWords];
  OwnerResidence owner;
  ArgRecord extras[kExtraMax];
  void* builders[kBuilderSlots];  // by post-pass index
  uint32_t builders_made;         // a bit per builder the event made
  char name[kNameMax];
  char text_buffers[kTextBuffers][16];
  char position_char;
};

// Frames by depth, made on first use and kept (module state stays trivial).
EventFrame* g_frames[kMaxDepth];
int32_t g_depth;
bool g_gone_logged;

void slot_mark(EventFrame* f, int32_t slot) {
  f->written[slot >> 6] |= uint64_t{1} << (slot & 63);
}

void slot_put(EventFrame* f, int32_t slot, const ArgRecord& r) {
  slot_mark(f, slot);
  f->record.slot[slot] = r;
}

// Records are written in place, field by field: a record built on the
// stack and copied would be read back whole right after its narrow fields
// were stored, which stalls on each of the event's sixty-odd records.
// Four whole words: the key and type code with the unused bytes, the value,
// the length and the address.
void rec_set(ArgRecord& r, int16_t key, uint8_t type, uint64_t bits, uint64_t length = 0,
             void* address = nullptr) {
  const uint64_t head = uint64_t{static_cast<uint16_t>(key)} | uint64_t{type} << 16;
  std::memcpy(&r, &head, sizeof head);
  r.value.bits = bits;
  r.length = length;
  r.address = address;
}
void rec_empty(ArgRecord& r) {
  rec_set(r, 0, AT_NONE, 0);
}
void rec_int(ArgRecord& r, int16_t key, int32_t v) {
  rec_set(r, key, AT_INT, static_cast<uint32_t>(v));
}
void rec_yesno(ArgRecord& r, int16_t key, bool yes) {
  rec_set(r, key, AT_YESNO, uint64_t{yes ? 1u : 0u} << 32);
}
void rec_object(ArgRecord& r, int16_t key, void* object) {
  rec_set(r, key, AT_OBJECT, reinterpret_cast<uintptr_t>(object));
}
void rec_pointer(ArgRecord& r, int16_t key, void* p) {
  rec_set(r, key, AT_POINTER, reinterpret_cast<uintptr_t>(p));
}
void rec_text(ArgRecord& r, int16_t key, std::string_view text) {
  rec_set(r, key, AT_TEXT, 0, text.size(), const_cast<char*>(text.data()));
}
void rec_ref(ArgRecord& r, int16_t key, void* target, uint64_t count) {
  rec_set(r, key, AT_REF, 0, count, target);
}

void slot_text(EventFrame* f, int32_t slot, int16_t key, std::string_view text) {
  slot_mark(f, slot);
  rec_text(f->record.slot[slot], key, text);
}

void slot_int(EventFrame* f, int32_t slot, int16_t key, int32_t value) {
  slot_mark(f, slot);
  rec_int(f->record.slot[slot], key, value);
}

// Clears what the last event of this depth wrote. The owner's values stay
// where nothing else wrote over them: the next event's owner values find
// them in place or clear them.
void frame_clear(EventFrame* f) {
  for (int32_t w = 0; w < kWrittenWords; ++w) {
    const uint64_t written = f->written[w];
    for (uint64_t bits = written & ~kRewritten.words[w]; bits != 0; bits &= bits - 1) {
      std::memset(&f->record.slot[w * 64 + __builtin_ctzll(bits)], 0, sizeof(ArgRecord));
    }
    f->stale[w] |= written & kRewritten.words[w];
    f->owner.slots[w] &= ~written;
    f->written[w] = 0;
  }
}

// Whether a slot holds nothing in this event: it is empty, or the clear
// left it in place and nothing wrote it since.
bool slot_vacant(const EventFrame* f, int32_t slot) {
  const uint64_t left = f->stale[slot >> 6] & ~f->written[slot >> 6];
  return ((left >> (slot & 63)) & 1) != 0 || f->record.slot[slot].type == AT_NONE;
}

// Empties the slots left in place that this event did not write again.
void frame_settle(EventFrame* f) {
  for (int32_t w = 0; w < kWrittenWords; ++w) {
    for (uint64_t bits = f->stale[w] & ~f->written[w]; bits != 0; bits &= bits - 1) {
      std::memset(&f->record.slot[w * 64 + __builtin_ctzll(bits)], 0, sizeof(ArgRecord));
    }
    f->stale[w] = 0;
  }
}

// Clears the whole record, the owner's values too.
void frame_clear_all(EventFrame* f) {
  frame_clear(f);
  frame_settle(f);
  owner_residence_clear(&f->record, &f->owner, nullptr);
}

// Registers the slots that a hook wrote without telling the engine.
void frame_scan(EventFrame* f) {
  for (int32_t slot = 0; slot < kEventRecordSlots; ++slot) {
    if (f->record.slot[slot].type != AT_NONE || f->record.slot[slot].key != 0) slot_mark(f, slot);
  }
}

EventFrame* frame_at(int32_t depth) {
  if (g_frames[depth] == nullptr) {
    auto* f = static_cast<EventFrame*>(pool_alloc(g_host->allocator, sizeof(EventFrame), 0));
    if (f == nullptr) return nullptr;
    std::memset(f, 0, sizeof *f);
    g_frames[depth] = f;
  }
  return g_frames[depth];
}

char* text_buffer(EventFrame* f, int32_t which) {
  return which >= 0 && which < kTextBuffers ? f->text_buffers[which] : nullptr;
}

std::string_view owned_view(const OwnedText& t) {
  return t.address != nullptr ? std::string_view(t.address, t.length) : std::string_view();
}

ArgRecord text_record(int16_t key, std::string_view text) {
  return arg_text(key, text.data(), static_cast<uint32_t>(text.size()));
}

bool same_nocase(std::string_view a, const char* lower) {
  const size_t n = std::strlen(lower);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

// The event's settings (kept for one call, not in the record).
struct EventSettings {
  int32_t finish_mode = 0;
  int32_t section_code = -1;
  int32_t pop_mode = -1;
  std::string_view style_text;
  void* style_object = nullptr;
  const HostString* style_string = nullptr;
  bool style_reset = false;
  int32_t v2712 = 0, v2724 = 0, v2761 = 0, v2541 = 0, v4924 = 0;
  int32_t v396 = 0;
  bool seen_396 = false;
  int32_t v3772 = 0, v917 = 0, v1779 = 0;
  int32_t post_pass_off = 1;
  int32_t v675 = 0, v690 = 0;
  uint32_t post_pass[2] = {0, 0};  // [0]: after key 396, [1]: otherwise
  bool replaced_style = false;
  ArgRecord* saved_style = nullptr;
  std::string_view event_text;  // slot 0's text, for hook 5107
  int32_t extra_count = 0;
  int32_t extras_dropped = 0;
};

// The methods the engine invokes on a document, found once per class of
// document: every event invokes most of them, and a class keeps its
// bindings for the whole run.
constexpr int32_t kHookNumbers[] = {MID_HOOK_RESOLVE,    MID_HOOK_PREPARE, MID_HOOK_FILTER,
                                    MID_HOOK_CONTRIBUTE, MID_HOOK_START,   MID_HOOK_POST_PASS,
                                    MID_HOOK_OUTPUT,     MID_HOOK_END,     MID_HOOK_NUMBER,
                                    MID_HOOK_YESNO,      MID_FLUSH};
constexpr int32_t kHookCount = sizeof(kHookNumbers) / sizeof(kHookNumbers[0]);
constexpr int32_t kHookClasses = 8;

struct HookEntries {
  const ClassNode* cls;
  const MethodEntry* entry[kHookCount];
  uint32_t found;  // a bit per hook looked up
};
HookEntries g_hook_entries[kHookClasses];
int32_t g_hook_next;

HookEntries* hook_entries(const ClassNode* cls) {
  for (HookEntries& h : g_hook_entries) {
    if (h.cls == cls) return &h;
  }
  HookEntries& h = g_hook_entries[g_hook_next];
  g_hook_next = (g_hook_next + 1) % kHookClasses;
  h.cls = cls;
  h.found = 0;
  return &h;
}

constexpr int32_t hook_index(int32_t method) {
  for (int32_t i = 0; i < kHookCount; ++i) {
    if (kHookNumbers[i] == method) return i;
  }
  return -1;
}

// One event in progress.
struct Event {
  void* document;
  const BindingData* data;
  GenericDocumentPart* g;
  TagsetDocumentPart* tp;
  EventFrame* f;
  EventSettings s;
  std::string_view name;
  void* event_object = nullptr;
  int32_t n1 = 1, n2 = 1, v = 0;
  void* p1 = nullptr;
  void* p2 = nullptr;
  int32_t caller_count;
  ArgRecord* caller_args;

  bool tracing;  // the host keeps a trace of the methods invoked
  HookEntries* hooks;

  void trace(int32_t method) const {
    if (tracing) host_event_trace_method(document, method);
  }
  Status invoke(int32_t method, int32_t count, ArgRecord* args) {
    trace(method);
    const int32_t i = hook_index(method);
    if (i < 0) return invoke_method(document, nullptr, method, count, args);
    return call_hook(i, method, count, args);
  }
  // A hook whose index is found while compiling.
  template <int32_t Method>
  Status invoke(int32_t count, ArgRecord* args) {
    static constexpr int32_t kIndex = hook_index(Method);
    static_assert(kIndex >= 0);
    trace(Method);
    return call_hook(kIndex, Method, count, args);
  }
  template <int32_t Method>
  const MethodEntry* hook_entry() {
    static constexpr int32_t kIndex = hook_index(Method);
    static_assert(kIndex >= 0);
    if ((hooks->found & (1u << kIndex)) == 0) {
      hooks->entry[kIndex] = method_find(hooks->cls, Method);
      hooks->found |= 1u << kIndex;
    }
    return hooks->entry[kIndex];
  }
  Status call_hook(int32_t i, int32_t method, int32_t count, ArgRecord* args) {
    if ((hooks->found & (1u << i)) == 0) {
      hooks->entry[i] = method_find(hooks->cls, method);
      hooks->found |= 1u << i;
    }
    return method_call(hooks->entry[i], document, method, count, args);
  }
};

// --- conversions of a record into a slot

// The text of a value: an integer in decimal, a double as the host writes
// it in 16 places (leading blanks removed), a byte as one character, a
// counted text as itself; any other type (or a failed conversion) the empty
// text. `buffer` (16 bytes) holds the digits.
std::string_view event_value_as_text(const ArgRecord& r, char* buffer) {
  if (r.type == AT_TEXT) {
    const auto length = static_cast<int32_t>(r.text_length());
    if (length <= 0 || r.address == nullptr) return {};
    return std::string_view(r.text(), static_cast<size_t>(length));
  }
  if (buffer == nullptr) return {};
  switch (r.type) {
    case AT_INT:
      return std::string_view(buffer, static_cast<size_t>(int_to_text(r.as_int(), buffer)));
    case AT_DOUBLE: {
      if (host_value_to_text(r.as_double(), nullptr, buffer, 16) < 0) return {};
      int32_t start = 0;
      while (start < 16 && buffer[start] == ' ') ++start;
      return std::string_view(buffer + start, static_cast<size_t>(16 - start));
    }
    case AT_FLAG:
      buffer[0] = static_cast<char>(r.value.flag);
      return std::string_view(buffer, 1);
    default:
      return {};
  }
}

// The text a text key takes from its record: a counted text as it is, a
// number as its text, anything else the empty text.
// `which` names the buffer that holds a number's digits.
std::string_view text_of_record(const ArgRecord& r, EventFrame* f, int32_t which) {
  if (r.type == AT_TEXT) return event_value_as_text(r, nullptr);
  if (r.type != AT_INT && r.type != AT_DOUBLE) return {};
  return event_value_as_text(r, text_buffer(f, which));
}

const char* event_type_name_text(const ArgRecord& r) {
  if (r.type != AT_INT) return "string";
  switch (r.as_int()) {
    case 1:
      return "char";
    case 2:
    case 3:
    case 4:
      return "int";
    case 5:
      return "double";
    case 13:
      return "bool";
    default:
      return "string";
  }
}

// The whole number a record holds in any numeric form (a double cut toward
// zero and held within the 32-bit range); other types read their first
// value word, as an integer argument does.
int32_t whole_value(const ArgRecord& r) {
  switch (r.type) {
    case AT_FLAG:
      return r.value.flag;
    case AT_INT16: {
      int16_t v;
      std::memcpy(&v, &r.value, sizeof v);
      return v;
    }
    case AT_YESNO:
      return r.as_yes() ? 1 : 0;
    case AT_DOUBLE: {
      const double d = r.as_double();
      if (!(d > -2147483648.0)) return d < 0 ? INT32_MIN : 0;  // NaN gives 0
      if (!(d < 2147483648.0)) return INT32_MAX;
      return static_cast<int32_t>(d);
    }
    default:
      return r.as_int();
  }
}

// --- text builders

Status builder_text(Event& e, int16_t key, int16_t slot, std::string_view text,
                    std::string_view* out) {
  const int32_t index = post_pass_index(slot);
  void*& builder = e.f->builders[index];
  Status s;
  if (builder == nullptr) {
    void* prototype = e.tp->text_builder;
    if (prototype == nullptr) return ST_CREATE_FAILED;
    const DirectEntry& create = object_class(prototype)->create;
    if (create.fn == nullptr) return ST_CREATE_FAILED;
    ArgRecord recs[2] = {arg_object(0, nullptr), arg_handle(EVK_POOL, e.g->allocator)};
    if ((s = create.fn(prototype, create.data, OP_CREATE, 2, recs)) < 0) return s;
    builder = recs[0].as_ptr();
    if (builder == nullptr) return ST_CREATE_FAILED;
    e.f->builders_made |= 1u << index;
  }
  ArgRecord set;
  rec_text(set, EVK_TEXT_SET, text);
  if ((s = object_set_attributes(builder, 1, &set)) < 0) return s;
  if (e.s.post_pass_off == 0) e.s.post_pass[e.s.seen_396 ? 0 : 1] |= 1u << index;
  ArgRecord get;
  rec_text(get, EVK_TEXT_GET, {});
  if ((s = object_get_attributes(builder, 1, &get)) < 0) return s;
  *out =
      get.address != nullptr ? std::string_view(get.text(), get.text_length()) : std::string_view();
  (void)key;
  return ST_OK;
}

void builders_destroy(EventFrame* f) {
  for (uint32_t bits = f->builders_made; bits != 0; bits &= bits - 1) {
    void*& b = f->builders[__builtin_ctz(bits)];
    if (b != nullptr) destroy_object(b);
    b = nullptr;
  }
  f->builders_made = 0;
}

// --- reading the arguments

template <int32_t Method>
[[gnu::always_inline]] inline Status hook_slot(Event& e, ArgRecord* r, int32_t slot) {
  slot_mark(e.f, slot);
  ArgRecord refs[2];
  rec_ref(refs[0], 0, r, 1);
  rec_ref(refs[1], 0, &e.f->record.slot[slot], 1);
  return e.invoke<Method>(2, refs);
}

void extra_add(Event& e, const ArgRecord& r) {
  if (e.s.extra_count < kExtraMax) {
    e.f->extras[e.s.extra_count++] = r;
  } else {
    ++e.s.extras_dropped;
  }
}

Status read_text_key(Event& e, ArgRecord* r, int16_t key, int16_t slot) {
  if (key == EVK_TEXT || key == EVK_TEXT_SLOT || key == EVK_VALUE) {
    if (e.s.finish_mode == -1) e.s.finish_mode = 1;
  }
  const int16_t slot_key = key == EVK_TEXT ? static_cast<int16_t>(EVK_TEXT_SLOT) : key;
  const std::string_view given = text_of_record(*r, e.f, slot);
  std::string_view text = given;
  if (given.empty()) {
    slot_text(e.f, slot, slot_key, "");
  } else {
    const Status s = builder_text(e, key, slot, given, &text);
    if (s < 0) return s;
    slot_text(e.f, slot, slot_key, text);
  }
  if (slot == ES_TEXT) e.s.event_text = e.f->record.slot[ES_TEXT].address != nullptr ? text : "";
  if ((key == EVK_NAME || key == EVK_LABEL) && same_nocase(e.name, "output")) {
    const Status s =
        attr_set_text(e.document, key == EVK_NAME ? EVK_OUTPUT_NAME : EVK_OUTPUT_LABEL, text);
    if (s < 0) return s;
  }
  return ST_OK;
}

Status read_argument(Event& e, ArgRecord* r, bool nested) {
  const int16_t key = r->key;
  const KeyEntry entry =
      key >= 0 && key < kKeyTableSize ? kKeyTable[key] : KeyEntry{KeyRule::Extra, -1};
  const int16_t slot = entry.slot;
  EventSettings& s = e.s;
  EventFrame* f = e.f;
  switch (entry.rule) {
    case KeyRule::Extra:
      extra_add(e, *r);
      return ST_OK;
    case KeyRule::Ignore:
      return ST_OK;
    case KeyRule::CopyText:
      if (key == EVK_UNFORMATTED_VALUE && s.finish_mode == -1) s.finish_mode = 1;
      slot_text(f, slot, key, text_of_record(*r, f, slot));
      return ST_OK;
    case KeyRule::CopyInt:
      slot_int(f, slot, key, whole_value(*r));
      return ST_OK;
    case KeyRule::CopyIntNotM1:
      if (whole_value(*r) != -1) slot_int(f, slot, key, whole_value(*r));
      return ST_OK;
    case KeyRule::CopyIntAbove0:
      if (whole_value(*r) > 0) slot_int(f, slot, key, whole_value(*r));
      return ST_OK;
    case KeyRule::CopyIntNot0:
      if (whole_value(*r) != 0) slot_int(f, slot, key, whole_value(*r));
      return ST_OK;
    case KeyRule::CopyDouble: {
      // A whole number is the same number as a double; a double's eight
      // bytes are copied as they are.
      ArgRecord d = arg_double(key, 0.0);
      if (r->type == AT_INT || r->type == AT_INT16 || r->type == AT_FLAG) {
        d.value.dbl = whole_value(*r);
      } else {
        d.value.bits = r->value.bits;
      }
      slot_put(f, slot, d);
      return ST_OK;
    }
    case KeyRule::CopyObject:
      // Only an object: the words of another type are no address.
      if (r->type == AT_OBJECT) slot_put(f, slot, arg_object(key, r->as_ptr()));
      return ST_OK;
    case KeyRule::CopyByte:
      slot_put(f, slot, arg_flag(key, r->value.flag));
      return ST_OK;
    case KeyRule::Builder:
      return read_text_key(e, r, key, slot);
    case KeyRule::HookNumber:
      return hook_slot<MID_HOOK_NUMBER>(e, r, slot);
    case KeyRule::HookNumberOr:
      if (key == 811 && whole_value(*r) == 0) return ST_OK;
      if (key == 1989 && (r->type == AT_DOUBLE ? r->as_double() == -1.0 : r->as_int() == -1)) {
        return ST_OK;
      }
      if (key == 2713 && r->type == AT_INT && r->as_int() == -1) return ST_OK;
      return hook_slot<MID_HOOK_NUMBER>(e, r, slot);
    case KeyRule::HookYesNo:
      return hook_slot<MID_HOOK_YESNO>(e, r, slot);
    case KeyRule::TypeName:
      if (r->type == AT_TEXT) {
        slot_text(f, slot, key, text_of_record(*r, f, slot));
      } else {
        slot_text(f, slot, key, event_type_name_text(*r));
      }
      return ST_OK;
    case KeyRule::ValueText:
      slot_text(f, slot, EVK_COLCOUNT, event_value_as_text(*r, text_buffer(f, slot)));
      // Hooks that read the caller's array later see the key the slot has.
      if (key == EVK_COLCOUNT_ALIAS) r->key = EVK_COLCOUNT;
      return ST_OK;
    case KeyRule::ColumnWidth:
      if (r->type == AT_INT) {
        s.v3772 = r->as_int();
        if (r->as_int() == -1) return ST_OK;
      }
      slot_text(f, slot, key, event_value_as_text(*r, text_buffer(f, slot)));
      return ST_OK;
    case KeyRule::RawValue:
      if (r->type == AT_TEXT) slot_text(f, slot, key, text_of_record(*r, f, slot));
      return ST_OK;
    case KeyRule::Level:
      if (r->type == AT_TEXT) {
        slot_text(f, slot, key, text_of_record(*r, f, slot));
      } else {
        slot_int(f, slot, key, whole_value(*r));
      }
      return ST_OK;
    case KeyRule::PositionChar:
      f->position_char = static_cast<char>(r->value.flag);
      slot_text(f, slot, key, std::string_view(&f->position_char, 1));
      return ST_OK;
    case KeyRule::Height:
      if (r->type == AT_DOUBLE) {
        slot_put(f, slot, arg_double(key, r->as_double()));
        return ST_OK;
      }
      return hook_slot<MID_HOOK_NUMBER>(e, r, slot);
    case KeyRule::Section:
      if (r->type == AT_TEXT) {
        slot_text(f, slot, key, text_of_record(*r, f, slot));
      } else {
        s.section_code = whole_value(*r);
      }
      return ST_OK;
    case KeyRule::Finish:
      s.finish_mode = whole_value(*r);
      return ST_OK;
    case KeyRule::PopMode:
      s.pop_mode = whole_value(*r);
      return ST_OK;
    case KeyRule::Style:
      if (r->type == AT_TEXT) {
        s.style_text = event_value_as_text(*r, nullptr);
      } else if (r->type == AT_OBJECT) {
        s.style_object = r->as_ptr();
      } else if (r->type == AT_STRING) {
        s.style_string = static_cast<const HostString*>(r->as_ptr());
      }
      return ST_OK;
    case KeyRule::StyleReset:
      s.style_reset = r->type == AT_YESNO ? r->as_yes() : whole_value(*r) != 0;
      return ST_OK;
    case KeyRule::OneCall:
      s.v2712 = whole_value(*r);
      return ST_OK;
    case KeyRule::Value2724:
      s.v2724 = whole_value(*r);
      return ST_OK;
    case KeyRule::Value2761:
      s.v2761 = whole_value(*r);
      return ST_OK;
    case KeyRule::Value2541:
      s.v2541 = whole_value(*r);
      return ST_OK;
    case KeyRule::Value4924:
      s.v4924 = whole_value(*r);
      return ST_OK;
    case KeyRule::Split:
      s.v396 = whole_value(*r);
      s.seen_396 = true;
      return ST_OK;
    case KeyRule::Value917:
      s.v917 = whole_value(*r);
      return ST_OK;
    case KeyRule::Value1779:
      s.v1779 = whole_value(*r);
      extra_add(e, *r);
      return ST_OK;
    case KeyRule::PostPassOff:
      s.post_pass_off = whole_value(*r);
      return ST_OK;
    case KeyRule::Width675:
      if (!nested && r->type == AT_INT) s.v675 = r->as_int();
      extra_add(e, *r);
      return ST_OK;
    case KeyRule::Height690:
      if (!nested && r->type == AT_INT) s.v690 = r->as_int();
      extra_add(e, *r);
      return ST_OK;
    case KeyRule::ExtraAsText:
      extra_add(e, text_record(key, text_of_record(*r, f, kExtraBuffers + s.extra_count)));
      return ST_OK;
    case KeyRule::StyleRecord:
      if (r->type != AT_POINTER) return ST_OK;  // an address or nothing
      if (!s.replaced_style) {
        s.saved_style = e.g->style_record;
        s.replaced_style = true;
      }
      e.g->style_record = static_cast<ArgRecord*>(r->as_ptr());
      s.v2541 = 1;
      return ST_OK;
    case KeyRule::LookupFn:
      // A plain function address, or a host callback (a graph view's
      // attribute lookup) whose function the host gives back.
      if (r->type == AT_POINTER) e.tp->variable_lookup_fn = r->as_ptr();
      if (r->type == AT_CALLBACK) e.tp->variable_lookup_fn = host_callback_function(r->as_ptr());
      return ST_OK;
    case KeyRule::LookupContext:
      e.tp->variable_lookup_context = r->as_ptr();
      return ST_OK;
    case KeyRule::Dictionary:
      if (r->type == AT_OBJECT) e.tp->variable_dictionary = r->as_ptr();
      return ST_OK;
    case KeyRule::Options: {
      void* target = r->type == AT_OBJECT ? r->as_ptr() : nullptr;
      if (target == nullptr) return ST_ARG_REJECTED;
      ArgRecord options = arg_object(0, e.tp->options_array);
      return invoke_method(target, nullptr, MID_SET_CONTEXT, 1, &options);
    }
  }
  return ST_OK;
}

Status read_arguments(Event& e) {
  ArgRecord* array = e.caller_args;
  int32_t count = e.caller_count;
  int32_t index = 1;
  bool nested = false;
  int32_t continuations = 0;
  while (array != nullptr && index < count) {
    ArgRecord* r = &array[index++];
    if (r->key == ARG_MORE && r->type == AT_REF) {
      if (++continuations > kContinuationMax) break;
      array = static_cast<ArgRecord*>(r->address);
      count = static_cast<int32_t>(r->length);
      index = 0;
      nested = true;
      continue;
    }
    const Status s = read_argument(e, r, nested);
    if (s < 0) return s;
  }
  EventSettings& s = e.s;
  if (s.extras_dropped > 0) {
    const std::string_view n = e.name;
    char dropped[16];
    const int32_t length = int_to_text(s.extras_dropped, dropped);
    message_issue(990, 241,
                  {{n.data(), static_cast<uint32_t>(n.size()), 0},
                   {dropped, static_cast<uint32_t>(length), 0}});
  }
  if (s.style_reset) {
    s.style_text = {};
    s.style_object = nullptr;
    s.style_string = nullptr;
    s.v2761 = 1;
  }
  const ArgRecord& count_slot = e.f->record.slot[ES_COLCOUNT];
  Status st;
  if (!slot_vacant(e.f, ES_COLCOUNT)) {
    st = attr_set_text(e.document, EVK_COLCOUNT,
                       std::string_view(count_slot.text() != nullptr ? count_slot.text() : "",
                                        count_slot.text_length()));
    if (st < 0) return st;
  }
  const ArgRecord& name_slot = e.f->record.slot[ES_NAME];
  if (same_nocase(e.name, "proc") && name_slot.type != AT_NONE) {
    st = attr_set_text(e.document, EVK_PROC_NAME,
                       std::string_view(name_slot.text() != nullptr ? name_slot.text() : "",
                                        name_slot.text_length()));
    if (st < 0) return st;
  }
  return ST_OK;
}

// --- the document's and the owner's variables

// Method 5106 as the class binds it, then the slots it wrote marked.
void fill_owner_variables_through_hook(Event& e) {
  // The hook sees no slot left in place, and what it writes is told apart
  // from what the last event left.
  frame_settle(e.f);
  ArgRecord rec;
  rec_pointer(rec, 0, &e.f->record);
  e.invoke<MID_HOOK_CONTRIBUTE>(1, &rec);
  // A derived class's 5106 may write any slot (unless it says it writes
  // none); this class's writes the owner's values into slots of its own list.
  if (object_class(e.document) != e.data->bound_class && e.tp->hook_writes_no_slots == 0) {
    frame_scan(e.f);
  } else if (e.g->owner != nullptr) {
    const uint64_t* written = tagset_document_contributed_slots(e.g->owner);
    for (int32_t w = 0; w < kWrittenWords; ++w) e.f->written[w] |= written[w];
  }
}

void fill_owner_variables(Event& e) {
  const ArgRecord* texts = nullptr;  // the owner's texts, when placing them found them
  // This class's own 5106 on a document of this class: its values are
  // placed where they are not already (the engine keeps them between
  // events; nothing but the engine writes this class's record).
  if (object_class(e.document) == e.data->bound_class && e.g->owner != nullptr) {
    const MethodEntry* hook = e.hook_entry<MID_HOOK_CONTRIBUTE>();
    if (hook != nullptr && hook->closure->fn == &tagset_document_contribute) {
      e.trace(MID_HOOK_CONTRIBUTE);
      texts = owner_values_place(e.g->owner, &e.f->record, &e.f->owner, e.f->written, e.f->stale);
    } else {
      owner_residence_clear(&e.f->record, &e.f->owner, e.f->written);
      fill_owner_variables_through_hook(e);
    }
  } else {
    owner_residence_clear(&e.f->record, &e.f->owner, e.f->written);
    fill_owner_variables_through_hook(e);
  }
  if (e.g->owner == nullptr) return;
  if (texts == nullptr) texts = owner_text_slots(e.g->owner);
  for (int32_t i = 0; i < kOwnerTextCount; ++i) slot_put(e.f, 205 + i, texts[i]);
}

void put_owned(Event& e, int32_t slot, int16_t key, const OwnedText& t) {
  slot_text(e.f, slot, key, owned_view(t));
}

void fill_document_variables(Event& e) {
  GenericDocumentPart* g = e.g;
  TagsetDocumentPart* tp = e.tp;
  if (slot_vacant(e.f, ES_ANCHOR)) put_owned(e, ES_ANCHOR, EVK_ANCHOR, g->default_text_555);
  if (slot_vacant(e.f, ES_COLCOUNT)) put_owned(e, ES_COLCOUNT, EVK_COLCOUNT, tp->text_2542);
  put_owned(e, 26, 2578, g->text_2578);
  put_owned(e, 28, 653, tp->language);
  put_owned(e, 29, 280, tp->blank_text);
  put_owned(e, 30, EVK_SPLIT, tp->split_text);
  put_owned(e, 33, 1338, tp->run_date);
  put_owned(e, 34, 613, tp->host_id);
  put_owned(e, 35, 2739, tp->release);
  put_owned(e, 37, 2738, tp->run_time);
  put_owned(e, 43, 2768, tp->creation_2768);
  put_owned(e, 44, 2774, tp->creation_2774);
  slot_int(e.f, 101, 5109, tp->attr_5109);
  slot_int(e.f, 102, EVK_NAME, g->association_flag);
  put_owned(e, 103, 3136, tp->tagset_name);
  put_owned(e, 108, 3244, tp->creation_3244);
  put_owned(e, 129, 2751, g->output_type);
  put_owned(e, 156, 3637, tp->stamp_date);
  put_owned(e, 157, 3638, tp->stamp_time);
  slot_int(e.f, 158, 556, g->no_top_matter);
  slot_int(e.f, 159, 557, g->no_bottom_matter);
}

// --- the end of an event

struct EndState {
  Status event_status = ST_OK;
  bool failed = false;
  void note(Status s) {
    if (s < 0 && !failed) {
      failed = true;
      event_status = s;
    } else if (s >= 0 && !failed) {
      event_status = s;
    }
  }
};

// The style pop: at most one entry per event; a failing close or flush is
// tried once more, and the first failure is what the event returns.
void style_pop(Event& e, bool start_part, EndState& end) {
  const EventSettings& s = e.s;
  if (s.pop_mode == 0) return;
  const bool due = s.pop_mode > 0 || s.v2712 != 0 || (s.v2541 != 0 && start_part) ||
                   (s.v2541 == 0 && !start_part && e.n1 != 0) || e.n2 == 0;
  if (!due) return;
  TagsetDocumentPart* tp = e.tp;
  const int32_t n = tp->value_count;
  if (n > 0 && n <= kValueStackSize && tp->value_stack[n - 1] != 0) {
    tp->value_count = n - 1;
    // A second try repeats only the call that failed: the scope that 804
    // closed is never closed twice.
    bool ended = false, popped = false;
    for (int32_t attempt = 0; attempt < 2 && !(ended && popped); ++attempt) {
      if (!ended) {
        const Status a = e.invoke<MID_HOOK_END>(0, nullptr);
        ended = a >= 0;
        if (!ended) end.note(a);
      }
      if (!popped) {
        ArgRecord context = arg_int(EVK_CONTEXT_METHOD, MID_EVENT);
        e.trace(MID_STYLE_POP);
        const Status b = invoke_method(e.document, e.data->parent, MID_STYLE_POP, 1, &context);
        popped = b >= 0;
        end.note(b);
      }
    }
    return;
  }
  tp->value_count = n - 1;
  if (n - 1 >= 0) return;
  tp->value_count = 0;
  for (int32_t attempt = 0; attempt < 2; ++attempt) {
    const Status flushed = e.invoke<MID_FLUSH>(0, nullptr);
    if (flushed >= 0) {
      message_issue(580, 524);
      end.note(flushed);
      return;
    }
    end.note(flushed);
  }
}

void event_end(Event& e, bool pop, bool start_part, EndState& end) {
  if (pop) style_pop(e, start_part, end);
  Status s = e.invoke<MID_HOOK_END>(0, nullptr);
  if (s < 0) {
    end.note(s);
    e.invoke<MID_HOOK_END>(0, nullptr);
  }
  builders_destroy(e.f);
  // The record the caller lent with key 2479 is the caller's: the one it
  // replaced goes back, also when the document had none.
  if (e.s.replaced_style) e.g->style_record = e.s.saved_style;
}

std::string_view event_label(const Event& e, char* buffer) {
  if (!e.name.empty()) return e.name;
  if (e.caller_args != nullptr && e.caller_args[0].type == AT_TEXT) {
    return std::string_view(e.caller_args[0].text(), e.caller_args[0].text_length());
  }
  if (e.caller_args != nullptr && e.caller_args[0].type == AT_INT) {
    return std::string_view(buffer,
                            static_cast<size_t>(int_to_text(e.caller_args[0].as_int(), buffer)));
  }
  return {};
}

// Steps 9 to 13: the section, part, default and stream slots, the owner's
// and the document's variables and the style text of a host string.
void complete_record(Event& e) {
  EventFrame* f = e.f;
  EventSettings& s = e.s;
  TagsetDocumentPart* tp = e.tp;
  slot_mark(f, ES_EMPTY);
  rec_yesno(f->record.slot[ES_EMPTY], EVK_EMPTY, s.v2712 != 0);
  if (f->record.slot[ES_SECTION].type == AT_NONE && s.section_code >= 0 && s.section_code <= 2) {
    slot_text(f, ES_SECTION, EVK_SECTION, kSectionNames[s.section_code]);
  }
  slot_text(f, ES_STATE, EVK_STATE, s.finish_mode != 0 ? "finish" : "start");
  if (slot_vacant(f, ES_METHOD_TEXT) || f->record.slot[ES_METHOD_TEXT].key == 0) {
    slot_text(f, ES_METHOD_TEXT, EVK_METHOD_TEXT, "internal");
  }
  const std::string_view stream = document_stream_text(e.g->current_stream);
  if (!stream.empty()) slot_text(f, ES_DEST_FILE, EVK_DEST_FILE, stream);
  fill_owner_variables(e);
  if (tp->setting_6766 != 1) fill_document_variables(e);
  put_owned(e, 58, EVK_PROC_NAME, tp->text_946);
  if (tp->setting_6766 != 1) {
    if (slot_vacant(f, 50)) put_owned(e, 50, EVK_OUTPUT_NAME, tp->association_a);
    if (slot_vacant(f, 51)) put_owned(e, 51, EVK_OUTPUT_LABEL, tp->association_b);
  }
  if (s.style_string != nullptr) {
    const char* text = nullptr;
    uint32_t length = 0;
    if (host_string_text_pooled(tp->string_pool, s.style_string, &text, &length) >= 0) {
      s.style_text = std::string_view(text != nullptr ? text : "", length);
    }
  }
}

// Step 15: the style element slots and the same-style flag.
bool style_slots(Event& e) {
  EventFrame* f = e.f;
  const EventSettings& s = e.s;
  TagsetDocumentPart* tp = e.tp;
  slot_text(f, 162, EVK_STYLE_ELEMENT, owned_view(e.g->style_element_text));
  const ArgRecord* style = e.g->style_record;
  if (s.style_object != nullptr || !s.style_text.empty() ||
      f->record.slot[ES_STYLE_ELEMENT_TEXT].text_length() == 0) {
    if (style != nullptr && style[kStyleEntryElementText].type > 0) {
      const ArgRecord& entry = style[kStyleEntryElementText];
      slot_text(f, ES_STYLE_ELEMENT_TEXT, EVK_STYLE_ELEMENT_TEXT,
                std::string_view(entry.text(), entry.text_length()));
    }
  }
  if (tp->setting_6766 != 1 || style == nullptr) return false;
  const int32_t value = style[kStyleEntrySameStyle].as_int();
  const bool same_style = value == tp->same_style_value;
  if (!same_style) tp->same_style_value = value;
  slot_mark(f, ES_SAME_STYLE);
  rec_yesno(f->record.slot[ES_SAME_STYLE], EVK_SAME_STYLE, same_style);
  return same_style;
}

// Step 16: hook 5602 for each marked text, lowest bit first, and the text
// its builder then holds into the text's slot.
Status post_pass(Event& e, EndState& end) {
  EventFrame* f = e.f;
  EventSettings& s = e.s;
  Status st = ST_OK;
  while (st >= 0 && (s.post_pass[0] | s.post_pass[1]) != 0) {
    const int32_t bit = __builtin_ctz(s.post_pass[0] | s.post_pass[1]);
    const PostPassKey& pk = kPostPassOrder[bit];
    void* builder = f->builders[bit];
    ArgRecord pass[7];
    rec_object(pass[0], 0, builder);
    rec_int(pass[1], EVK_POST_PASS_NONE, 0);
    rec_int(pass[2], EVK_SPLIT, (s.post_pass[0] >> bit) & 1u ? 1 << bit : 0);
    rec_int(pass[3], EVK_SPLIT_VALUE, s.v396);
    rec_int(pass[4], EVK_WIDTH, s.v3772);
    rec_int(pass[5], EVK_917, s.v917);
    rec_int(pass[6], EVK_1779, s.v1779);
    st = e.invoke<MID_HOOK_POST_PASS>(7, pass);
    end.note(st);
    if (st >= 0 && builder != nullptr) {
      ArgRecord get;
      rec_text(get, EVK_TEXT_GET, {});
      st = object_get_attributes(builder, 1, &get);
      end.note(st);
      if (st >= 0) {
        slot_text(f, pk.slot, f->record.slot[pk.slot].key,
                  std::string_view(get.text(), get.text_length()));
      }
    }
    s.post_pass[0] &= ~(1u << bit);
    s.post_pass[1] &= ~(1u << bit);
  }
  return st;
}

// Steps 7 to 17 for an event the tagset has, once its arguments are read.
// Returns whether the style pop may run; the output status goes to `output`.
bool run_hooks(Event& e, EndState& end, Status* output) {
  EventFrame* f = e.f;
  EventSettings& s = e.s;
  ArgRecord prepare[8];
  rec_object(prepare[0], 0, e.event_object);
  rec_int(prepare[1], 0, s.finish_mode);
  rec_yesno(prepare[2], 0, false);
  rec_int(prepare[3], 0, 0);
  rec_int(prepare[4], 0, 0);
  rec_pointer(prepare[5], 0, nullptr);
  rec_pointer(prepare[6], 0, nullptr);
  rec_int(prepare[7], 0, 0);
  Status st = e.invoke<MID_HOOK_PREPARE>(8, prepare);
  end.note(st);
  if (st < 0) return true;
  if (prepare[2].as_yes()) return false;
  e.n1 = prepare[3].as_int();
  e.n2 = prepare[4].as_int();
  e.p1 = prepare[5].as_ptr();
  e.p2 = prepare[6].as_ptr();
  e.v = prepare[7].as_int();

  ArgRecord filter[4];
  rec_object(filter[0], 0, e.event_object);
  rec_int(filter[1], 0, e.v);
  rec_ref(filter[2], 0, e.caller_args, static_cast<uint64_t>(e.caller_count));
  rec_yesno(filter[3], 0, false);
  const Status filtered = e.invoke<MID_HOOK_FILTER>(4, filter);
  if (filter[3].as_yes()) {
    end.note(filtered);
    return false;
  }

  complete_record(e);
  frame_settle(f);
  ArgRecord start[10];
  rec_int(start[0], 0, s.finish_mode == 0 ? 1 : 0);
  rec_yesno(start[1], 0, s.replaced_style && s.saved_style != nullptr);
  rec_object(start[2], EVK_EVENT_OBJECT, e.event_object);
  rec_object(start[3], EVK_STYLE_OBJECT, s.style_object);
  rec_text(start[4], EVK_STYLE, s.style_text);
  rec_int(start[5], EVK_2724, s.v2724);
  rec_int(start[6], EVK_2761, s.v2761);
  rec_int(start[7], EVK_2541, s.v2541);
  rec_text(start[8], EVK_TEXT, s.event_text);
  rec_ref(start[9], 0, f->extras, static_cast<uint64_t>(s.extra_count));
  st = e.invoke<MID_HOOK_START>(10, start);
  end.note(st);
  if (st < 0) return false;

  const bool same_style = style_slots(e);
  if (post_pass(e, end) < 0) return true;
  put_owned(e, 50, EVK_OUTPUT_NAME, e.tp->association_a);
  put_owned(e, 51, EVK_OUTPUT_LABEL, e.tp->association_b);
  ArgRecord out[14];
  rec_ref(out[0], 0, &f->record, kEventRecordSlots);
  rec_ref(out[1], EVK_EXTRA_LIST, f->extras, static_cast<uint64_t>(s.extra_count));
  rec_object(out[2], EVK_EVENT_OBJECT, e.event_object);
  rec_ref(out[3], 0, e.caller_args, static_cast<uint64_t>(e.caller_count));
  rec_int(out[4], 0, e.n1);
  rec_int(out[5], 0, e.n2);
  rec_int(out[6], 0, s.finish_mode);
  rec_int(out[7], 0, s.v2712);
  rec_int(out[8], 0, s.v4924);
  rec_int(out[9], 0, s.v690);
  rec_int(out[10], 0, s.v675);
  rec_pointer(out[11], 0, e.p1);
  rec_pointer(out[12], 0, e.p2);
  rec_yesno(out[13], 0, same_style);
  *output = e.invoke<MID_HOOK_OUTPUT>(14, out);
  return true;
}

Status run_event(Event& e) {
  EventFrame* f = e.f;
  EndState end;
  Status output_status = ST_OK;

  // Resolve the event.
  ArgRecord resolve[4];
  resolve[0] = e.caller_args[0];
  for (int32_t i = 1; i < 4; ++i) rec_empty(resolve[i]);
  Status st = e.invoke<MID_HOOK_RESOLVE>(4, resolve);
  end.note(st);
  if (st < 0) {
    event_end(e, false, e.s.finish_mode == 0, end);
    return end.event_status;
  }
  e.event_object = resolve[1].as_ptr();
  int32_t length = resolve[2].type == AT_TEXT ? static_cast<int32_t>(resolve[2].text_length()) : 0;
  if (resolve[2].address == nullptr || length < 0) length = 0;
  if (length > kNameMax) length = kNameMax;
  if (length > 0) std::memcpy(f->name, resolve[2].address, static_cast<size_t>(length));
  e.name = std::string_view(f->name, static_cast<size_t>(length));
  slot_text(f, ES_EVENT_NAME, EVK_EVENT_NAME, e.name);
  slot_int(f, ES_NO_WRAP, 0, 0);

  st = read_arguments(e);
  end.note(st);
  const bool start_part = e.s.finish_mode == 0;
  bool pop = true;
  if (st >= 0) pop = e.event_object != nullptr && run_hooks(e, end, &output_status);
  event_end(e, pop, start_part, end);
  if (output_status < 0) {
    if (end.failed) {
      host_status_report(nullptr, output_status);
      return end.event_status;
    }
    return output_status;
  }
  return end.event_status;
}

}  // namespace

void event_record_document_fill(void* document, const BindingData* data, EventVariableRecord* out) {
  EventFrame* f = frame_at(g_depth);
  if (f == nullptr) return;
  frame_clear_all(f);
  Event e{document,
          data,
          doc_generic(document),
          doc_part(document),
          f,
          {},
          {},
          nullptr,
          1,
          1,
          0,
          nullptr,
          nullptr,
          0,
          nullptr,
          false,
          nullptr};
  fill_document_variables(e);
  put_owned(e, 58, EVK_PROC_NAME, e.tp->text_946);
  std::memcpy(out, &f->record, sizeof *out);
  frame_clear_all(f);
}

Status tagset_document_event(void* object, const BindingData* data, int32_t, int32_t count,
                             ArgRecord* args) {
  if (args == nullptr || count < 1) return ST_ARG_REJECTED;
  TagsetDocumentPart* tp = doc_part(object);
  if (host_weakref_resolve(&tp->tagset_item_ref) == nullptr) {
    if (!g_gone_logged) {
      g_gone_logged = true;
      message_issue(990, 240);
    }
    return ST_OK;
  }
  if (g_depth >= kMaxDepth) {
    message_issue(990, 242);
    return ST_ARG_REJECTED;
  }
  EventFrame* f = frame_at(g_depth);
  if (f == nullptr) return ST_NO_MEMORY;
  frame_clear(f);
  // An event that a TRIGGER fires clears the variable-lookup fields for
  // itself; the event that fired it gets its own back afterwards.
  void* const outer_lookup[3] = {tp->variable_lookup_fn, tp->variable_lookup_context,
                                 tp->variable_dictionary};
  tp->variable_lookup_fn = nullptr;
  tp->variable_lookup_context = nullptr;
  tp->variable_dictionary = nullptr;
  const bool tracing = host_event_trace_begin(object) != 0;
  Event e{object,
          data,
          doc_generic(object),
          tp,
          f,
          {},
          {},
          nullptr,
          1,
          1,
          0,
          nullptr,
          nullptr,
          count,
          args,
          tracing,
          hook_entries(object_class(object))};
  ++g_depth;
  const Status s = run_event(e);
  --g_depth;
  if (g_depth > 0) {
    tp->variable_lookup_fn = outer_lookup[0];
    tp->variable_lookup_context = outer_lookup[1];
    tp->variable_dictionary = outer_lookup[2];
  }
  if (tracing) {
    char number[16];
    const std::string_view label = event_label(e, number);
    host_event_trace_end(object, label.data(), static_cast<uint32_t>(label.size()),
                         e.s.finish_mode != 0 ? 1 : 0);
  }
  return s;
}

}  // namespace qor::tagset
