// Fires a tagset's event on a document through the generic document's hooks
// in the order the event engine calls them (5100 resolve, 5105 filter, 5036
// output), with an event variable record the caller fills: what the tests
// and the benchmark use until documents run events themselves.
#pragma once
#include <cstring>
#include <string_view>

#include "common/abi/document.h"
#include "common/abi/event_record.h"
#include "common/invoke.h"

namespace qor::testing {

class EventFiring {
 public:
  explicit EventFiring(void* document) : document_(document) { clear(); }
  void clear() { std::memset(&record_, 0, sizeof record_); }
  // A text slot; the text must outlive the event.
  void text(int32_t slot, std::string_view t) {
    record_.slot[slot] =
        arg_text(kEventSlotTable[slot].key, t.data(), static_cast<uint32_t>(t.size()));
  }
  void number(int32_t slot, double v) {
    record_.slot[slot] = arg_double(kEventSlotTable[slot].key, v);
  }
  EventVariableRecord* record() { return &record_; }
  void* document() const { return document_; }

  // Event `which` (a number or a name record) in the start part (finish 0),
  // the finish part (1), or both in one call (one_call).
  Status fire(ArgRecord which, int32_t finish, bool one_call = false) {
    resolve_[0] = which;
    Status s = invoke_method(document_, nullptr, MID_HOOK_RESOLVE, 4, resolve_);
    void* event = resolve_[1].value.ptr;
    if (s < 0 || event == nullptr) return s;
    ArgRecord& name = record_.slot[ES_EVENT_NAME];
    name.key = 3164;
    name.type = AT_TEXT;
    name.length = resolve_[2].length;
    name.address = resolve_[2].address;
    filter_[0].value.ptr = event;
    if ((s = invoke_method(document_, nullptr, MID_HOOK_FILTER, 4, filter_)) < 0) return s;
    if (filter_[3].as_yes()) return ST_OK;
    output_[2].value.ptr = event;
    output_[6].value.i32 = finish;
    output_[7].value.i32 = one_call ? 1 : 0;
    return invoke_method(document_, nullptr, MID_HOOK_OUTPUT, 14, output_);
  }
  Status start(int32_t number) { return fire(arg_int(0, number), 0); }
  Status finish(int32_t number) { return fire(arg_int(0, number), 1); }

 private:
  void* document_;
  EventVariableRecord record_;
  // The hooks' records, made once: an engine fills the same records for
  // every event.
  ArgRecord resolve_[4] = {arg_empty(0), arg_empty(0), arg_empty(0), arg_empty(0)};
  ArgRecord filter_[4] = {arg_object(0, nullptr), arg_int(0, 0), arg_ref(0, nullptr),
                          arg_yesno(0, false)};
  ArgRecord output_[14] = {arg_ref(0, &record_, kEventRecordSlots),
                           arg_ref(1830, nullptr, 0),
                           arg_object(543, nullptr),
                           arg_ref(0, nullptr, 0),
                           arg_int(0, 1),
                           arg_int(0, 1),
                           arg_int(0, 0),
                           arg_int(0, 0),
                           arg_int(0, 0),
                           arg_int(0, 0),
                           arg_int(0, 0),
                           arg_pointer(0, nullptr),
                           arg_pointer(0, nullptr),
                           arg_yesno(0, false)};
};

// Numbers of the built-in events the example tagset defines.
inline constexpr int32_t kEventDoc = 33, kEventData = 32, kEventHeader = 48, kEventRow = 66,
                         kEventTable = 79;

}  // namespace qor::testing
