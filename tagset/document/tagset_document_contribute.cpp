// Method 5106 of the tagset document: an event's variables that come from
// the output driver that owns the document (its companion files' names,
// addresses and titles, its counts and style). Without an owner it does
// nothing.
#include <array>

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

// Every slot the method writes: the owner's values, the defaults, the
// style sheet title and the charset flag.
constexpr std::array<int16_t, kOwnerValueCount + 5> contributed_slots() {
  std::array<int16_t, kOwnerValueCount + 5> slots{};
  int32_t n = 0;
  for (const OwnerValue& v : kOwnerValues) slots[n++] = v.slot;
  for (const OwnerValue& v : kOwnerDefaults) slots[n++] = v.slot;
  slots[n++] = 100;
  slots[n++] = 128;
  return slots;
}
constexpr auto kContributedSlots = contributed_slots();

bool held(const ArgRecord& r, uint8_t type) {
  return r.type == type && arg_not_held(r) == 0;
}

}  // namespace

void tagset_document_contributed_slots(const int16_t** slots, int32_t* count) {
  *slots = kContributedSlots.data();
  *count = static_cast<int32_t>(kContributedSlots.size());
}

Status tagset_document_contribute(void* object, const BindingData*, int32_t, int32_t count,
                                  ArgRecord* args) {
  void* owner = doc_generic(object)->owner;
  if (owner == nullptr || args == nullptr || count < 1 || args[0].as_ptr() == nullptr) return ST_OK;
  auto* record = static_cast<EventVariableRecord*>(args[0].as_ptr());
  constexpr int32_t n = kOwnerValueCount + 3 + 2;
  ArgRecord recs[n];
  for (int32_t i = 0; i < kOwnerValueCount; ++i) {
    recs[i] = arg_empty(kOwnerValues[i].key, kOwnerValues[i].type);
  }
  for (int32_t i = 0; i < 3; ++i)
    recs[kOwnerValueCount + i] = arg_empty(kOwnerDefaults[i].key, AT_TEXT);
  recs[n - 2] = arg_empty(EVK_STYLESHEET_NAME, AT_TEXT);
  recs[n - 1] = arg_empty(EVK_SUPPRESS_CHARSET, AT_INT);
  // One attribute a call: an owner that lacks one still gives the others.
  for (ArgRecord& r : recs) object_get_attributes(owner, 1, &r);
  for (int32_t i = 0; i < kOwnerValueCount; ++i) {
    const OwnerValue& v = kOwnerValues[i];
    if (!held(recs[i], v.type)) continue;
    record->slot[v.slot] = v.type == AT_INT
                               ? arg_int(v.key, recs[i].as_int())
                               : arg_text(v.key, recs[i].text(), recs[i].text_length());
  }
  for (int32_t i = 0; i < 3; ++i) {
    const OwnerValue& v = kOwnerDefaults[i];
    const ArgRecord& r = recs[kOwnerValueCount + i];
    if (record->slot[v.slot].type != AT_NONE || !held(r, AT_TEXT)) continue;
    record->slot[v.slot] = arg_text(v.key, r.text(), r.text_length());
  }
  if (held(recs[n - 2], AT_TEXT)) {
    record->slot[100] =
        arg_text(EVK_STYLESHEET_TITLE, recs[n - 2].text(), recs[n - 2].text_length());
  }
  if (held(recs[n - 1], AT_INT) && recs[n - 1].as_int() != 0) {
    record->slot[128] = arg_int(EVK_SUPPRESS_CHARSET, 1);
  }
  return ST_OK;
}

}  // namespace qor::tagset
