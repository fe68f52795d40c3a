// Method 5106 of the tagset document: an event's variables that come from
// the output driver that owns the document (its companion files' names,
// addresses and titles, its counts and style). Without an owner it does
// nothing.
#include <cstring>

#include "common/abi/event_record.h"
#include "common/host.h"
#include "common/invoke.h"
#include "tagset/document/tagset_document.h"

namespace qor::tagset {

namespace {

// The owner's attribute, the slot it fills and the type read.
struct OwnerValue {
  int16_t key;
  int16_t slot;
  uint8_t type;
};

constexpr OwnerValue kOwnerValues[] = {
    {945, 53, AT_INT},   {2962, 54, AT_INT},   {435, 55, AT_INT},    {2965, 56, AT_INT},
    {951, 57, AT_INT},   {4950, 173, AT_TEXT}, {4958, 174, AT_TEXT}, {3671, 161, AT_TEXT},
    {3075, 95, AT_TEXT}, {3040, 67, AT_TEXT},  {3041, 68, AT_TEXT},  {3074, 96, AT_TEXT},
    {3038, 69, AT_TEXT}, {3039, 70, AT_TEXT},  {2047, 71, AT_TEXT},  {2048, 72, AT_TEXT},
    {3070, 98, AT_TEXT}, {2139, 73, AT_TEXT},  {2651, 74, AT_TEXT},  {3072, 99, AT_TEXT},
    {268, 75, AT_TEXT},  {3037, 76, AT_TEXT},  {3076, 97, AT_TEXT},  {971, 77, AT_TEXT},
    {3042, 78, AT_TEXT}, {380, 105, AT_TEXT},  {3068, 94, AT_TEXT},  {1008, 65, AT_TEXT},
    {4849, 66, AT_TEXT}, {479, 79, AT_TEXT},   {6770, 317, AT_TEXT}, {1881, 80, AT_TEXT},
    {552, 81, AT_TEXT},  {1014, 82, AT_TEXT},  {1023, 22, AT_TEXT},
};
constexpr int32_t kOwnerValueCount = sizeof(kOwnerValues) / sizeof(kOwnerValues[0]);

// Filled only while the record holds nothing for them.
constexpr OwnerValue kOwnerDefaults[] = {
    {EVK_ANCHOR, ES_ANCHOR, AT_TEXT}, {EVK_AUTHOR, 31, AT_TEXT}, {EVK_OPERATOR, 32, AT_TEXT}};

constexpr bool slots_match() {
  for (const OwnerValue& v : kOwnerValues) {
    const EventSlotInfo& info = kEventSlotTable[v.slot];
    if (info.key != v.key && info.second_key != v.key) return false;
  }
  return true;
}
static_assert(slots_match(), "each owner value fills the slot that the slot table gives its key");

constexpr bool defaults_apart() {
  for (const OwnerValue& d : kOwnerDefaults) {
    if (d.slot == 100 || d.slot == 128) return false;
    for (const OwnerValue& v : kOwnerValues) {
      if (v.slot == d.slot) return false;
    }
  }
  return true;
}
static_assert(defaults_apart(), "a default's slot is written apart from the owner's values");

bool held(const ArgRecord& r, uint8_t type) {
  return r.type == type && arg_not_held(r) == 0;
}

}  // namespace

namespace {

// The slot records an event takes from its owner, made from what the owner
// answered and read again only when the host's attribute epoch says one of
// them may have changed: every event reads them all, and a document's owner
// changes them rarely. A record of type AT_NONE: the owner holds no value.
struct OwnerCache {
  void* owner;
  uint64_t epoch;  // 0: nothing kept
  ArgRecord values[kOwnerValueCount];
  ArgRecord defaults[3];
  ArgRecord stylesheet_title;
  ArgRecord suppress_charset;
  ArgRecord texts[kOwnerTextCount];
  uint64_t written[kEventSlotWords];   // a bit per slot the method writes
  uint64_t resident[kEventSlotWords];  // the same without the defaults
};
OwnerCache g_owner_cache;

ArgRecord slot_record(int16_t key, uint8_t type, const ArgRecord& answer) {
  if (!held(answer, type)) return ArgRecord{};
  return type == AT_INT ? arg_int(key, answer.as_int())
                        : arg_text(key, answer.text(), answer.text_length());
}

const OwnerCache& owner_cache(void* owner) {
  OwnerCache& c = g_owner_cache;
  const uint64_t epoch = host_attribute_epoch(owner);
  if (epoch != 0 && c.owner == owner && c.epoch == epoch) return c;
  constexpr int32_t n = kOwnerValueCount + 3 + 2 + kOwnerTextCount;
  ArgRecord recs[n];
  for (int32_t i = 0; i < kOwnerValueCount; ++i) {
    recs[i] = arg_empty(kOwnerValues[i].key, kOwnerValues[i].type);
  }
  for (int32_t i = 0; i < 3; ++i) {
    recs[kOwnerValueCount + i] = arg_empty(kOwnerDefaults[i].key, AT_TEXT);
  }
  const int32_t sheet = kOwnerValueCount + 3, charset = sheet + 1, texts = charset + 1;
  recs[sheet] = arg_empty(EVK_STYLESHEET_NAME, AT_TEXT);
  recs[charset] = arg_empty(EVK_SUPPRESS_CHARSET, AT_INT);
  for (int32_t i = 0; i < kOwnerTextCount; ++i) {
    recs[texts + i] = arg_text(kOwnerTextKeys[i], nullptr, 0);
  }
  // One attribute a call: an owner that lacks one still gives the others.
  for (ArgRecord& r : recs) object_get_attributes(owner, 1, &r);
  for (int32_t i = 0; i < kOwnerValueCount; ++i) {
    c.values[i] = slot_record(kOwnerValues[i].key, kOwnerValues[i].type, recs[i]);
  }
  for (int32_t i = 0; i < 3; ++i) {
    c.defaults[i] = slot_record(kOwnerDefaults[i].key, AT_TEXT, recs[kOwnerValueCount + i]);
  }
  c.stylesheet_title = slot_record(EVK_STYLESHEET_TITLE, AT_TEXT, recs[sheet]);
  c.suppress_charset = held(recs[charset], AT_INT) && recs[charset].as_int() != 0
                           ? arg_int(EVK_SUPPRESS_CHARSET, 1)
                           : ArgRecord{};
  // Each owner text fills its slot, with the empty text when not held.
  for (int32_t i = 0; i < kOwnerTextCount; ++i) {
    const ArgRecord& r = recs[texts + i];
    const bool text = r.type == AT_TEXT && arg_not_held(r) == 0;
    c.texts[i] = arg_text(kOwnerTextKeys[i], text ? r.text() : nullptr, text ? r.text_length() : 0);
  }
  std::memset(c.written, 0, sizeof c.written);
  auto mark = [&](int32_t slot, const ArgRecord& r) {
    if (r.type != AT_NONE) c.written[slot >> 6] |= uint64_t{1} << (slot & 63);
  };
  for (int32_t i = 0; i < kOwnerValueCount; ++i) mark(kOwnerValues[i].slot, c.values[i]);
  mark(100, c.stylesheet_title);
  mark(128, c.suppress_charset);
  std::memcpy(c.resident, c.written, sizeof c.resident);
  for (int32_t i = 0; i < 3; ++i) mark(kOwnerDefaults[i].slot, c.defaults[i]);
  c.owner = owner;
  c.epoch = epoch;
  return c;
}

}  // namespace

Status tagset_document_contribute(void* object, const BindingData*, int32_t, int32_t count,
                                  ArgRecord* args) {
  void* owner = doc_generic(object)->owner;
  if (owner == nullptr || args == nullptr || count < 1 || args[0].as_ptr() == nullptr) return ST_OK;
  auto* record = static_cast<EventVariableRecord*>(args[0].as_ptr());
  const OwnerCache& c = owner_cache(owner);
  for (int32_t i = 0; i < kOwnerValueCount; ++i) {
    if (c.values[i].type != AT_NONE) record->slot[kOwnerValues[i].slot] = c.values[i];
  }
  for (int32_t i = 0; i < 3; ++i) {
    ArgRecord& slot = record->slot[kOwnerDefaults[i].slot];
    if (slot.type == AT_NONE && c.defaults[i].type != AT_NONE) slot = c.defaults[i];
  }
  if (c.stylesheet_title.type != AT_NONE) record->slot[100] = c.stylesheet_title;
  if (c.suppress_charset.type != AT_NONE) record->slot[128] = c.suppress_charset;
  return ST_OK;
}

const uint64_t* tagset_document_contributed_slots(void* owner) {
  return owner_cache(owner).written;
}

void owner_residence_clear(EventVariableRecord* record, OwnerResidence* residence,
                           const uint64_t* written) {
  for (int32_t w = 0; w < kEventSlotWords; ++w) {
    const uint64_t keep = written != nullptr ? written[w] : 0;
    for (uint64_t bits = residence->slots[w] & ~keep; bits != 0; bits &= bits - 1) {
      std::memset(&record->slot[w * 64 + __builtin_ctzll(bits)], 0, sizeof(ArgRecord));
    }
    residence->slots[w] = 0;
  }
  residence->owner = nullptr;
  residence->epoch = 0;
}

const ArgRecord* owner_values_place(void* owner, EventVariableRecord* record,
                                    OwnerResidence* residence, uint64_t* written,
                                    const uint64_t* stale) {
  const OwnerCache& c = owner_cache(owner);
  const bool same = c.epoch != 0 && residence->owner == owner && residence->epoch == c.epoch;
  if (!same) owner_residence_clear(record, residence, written);
  // The values not in place: those not resident, and those that something
  // else wrote over in this event.
  uint64_t missing[kEventSlotWords];
  uint64_t any = 0;
  for (int32_t w = 0; w < kEventSlotWords; ++w) {
    missing[w] = c.resident[w] & (~residence->slots[w] | written[w]);
    any |= missing[w];
  }
  if (any != 0) {
    auto place = [&](int32_t slot, const ArgRecord& r) {
      if ((missing[slot >> 6] >> (slot & 63) & 1) != 0) record->slot[slot] = r;
    };
    for (int32_t i = 0; i < kOwnerValueCount; ++i) place(kOwnerValues[i].slot, c.values[i]);
    place(100, c.stylesheet_title);
    place(128, c.suppress_charset);
  }
  std::memcpy(residence->slots, c.resident, sizeof residence->slots);
  residence->owner = owner;
  residence->epoch = c.epoch;
  // The defaults fill only an empty slot: written again at every event.
  for (int32_t i = 0; i < 3; ++i) {
    const int32_t slot = kOwnerDefaults[i].slot;
    ArgRecord& r = record->slot[slot];
    const uint64_t bit = uint64_t{1} << (slot & 63);
    const bool left = ((stale[slot >> 6] & ~written[slot >> 6]) & bit) != 0;
    if ((left || r.type == AT_NONE) && c.defaults[i].type != AT_NONE) {
      r = c.defaults[i];
      written[slot >> 6] |= uint64_t{1} << (slot & 63);
    }
  }
  return c.texts;
}

const ArgRecord* owner_text_slots(void* owner) {
  return owner_cache(owner).texts;
}

}  // namespace qor::tagset
