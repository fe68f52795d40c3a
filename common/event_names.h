// The markup events of the built-in vocabulary: 332 names whose position is
// their event number, a contract between every module that fires events by
// number and the host, which names numbered events in its logs.
#pragma once
#include <cstdint>
#include <string_view>

#include "common/abi/document.h"

namespace qor {

struct EventName {
  const char* text;  // NUL terminated; readers use the length
  uint64_t length;
};

// The names by event number.
extern const EventName kEventNames[kEventNameCount];

// The name of a numbered event; empty outside the list.
std::string_view event_name_of(int32_t number);

}  // namespace qor
