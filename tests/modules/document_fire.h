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
    ArgRecord r[4] = {which, arg_empty(0), arg_empty(0), arg_empty(0)};
    Status s = invoke_method(document_, nullptr, MID_HOOK_RESOLVE, 4, r);
    if (s < 0 || r[1].as_ptr() == nullptr) return s;
    void* event = r[1].as_ptr();
    record_.slot[ES_EVENT_NAME] = arg_text(3164, r[2].text(), r[2].text_length());
    ArgRecord f[4] = {arg_object(0, event), arg_int(0, 0), arg_ref(0, nullptr),
                      arg_yesno(0, false)};
    if ((s = invoke_method(document_, nullptr, MID_HOOK_FILTER, 4, f)) < 0) return s;
    if (f[3].as_yes()) return ST_OK;
    ArgRecord o[14] = {arg_ref(0, &record_, kEventRecordSlots),
                       arg_ref(1830, nullptr, 0),
                       arg_object(543, event),
                       arg_ref(0, nullptr, 0),
                       arg_int(0, 1),
                       arg_int(0, 1),
                       arg_int(0, finish),
                       arg_int(0, one_call ? 1 : 0),
                       arg_int(0, 0),
                       arg_int(0, 0),
                       arg_int(0, 0),
                       arg_pointer(0, nullptr),
                       arg_pointer(0, nullptr),
                       arg_yesno(0, false)};
    return invoke_method(document_, nullptr, MID_HOOK_OUTPUT, 14, o);
  }
  Status start(int32_t number) { return fire(arg_int(0, number), 0); }
  Status finish(int32_t number) { return fire(arg_int(0, number), 1); }

 private:
  void* document_;
  EventVariableRecord record_;
};

// Numbers of the built-in events the example tagset defines.
inline constexpr int32_t kEventDoc = 33, kEventData = 32, kEventHeader = 48, kEventRow = 66,
                         kEventTable = 79;

}  // namespace qor::testing
