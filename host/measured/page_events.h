// The events a measured document sends, as the host's page writer and event
// log read them: the name (numbered events by their name in the fixed
// list), the part and the further arguments, continuations followed.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/abi/arg_record.h"

namespace qor::host::measured {

enum class EventPart { Start, Finish, One };

struct EventArg {
  int16_t key;
  char kind;            // 'i' integer, 't' text, 'd' double, 'u' dimension, 'o' object, '?' other
  int64_t integer = 0;  // an object's or pointer's address too
  double number = 0;
  int32_t unit = 0;
  std::string text;
};

struct PageEvent {
  std::string name;
  int32_t number = -1;  // the fixed list's number, -1 for an event sent by name
  EventPart part = EventPart::Start;
  std::vector<EventArg> args;

  const EventArg* find(int16_t key) const;
  std::string_view text(int16_t key) const;
  int64_t integer(int16_t key, int64_t fallback) const;
};

// Reads an event method's records: record 0 names the event; 458 = 1 the
// finish part, 2712 = 1 a one-part event; records after the first whose key
// is 0 are passed over; continuations (174) are followed.
bool page_event_read(int32_t count, const ArgRecord* args, PageEvent* out);

// One line of the event log: name, part, then key=value per argument
// (integers decimal, texts double-quoted with C escapes, dimensions
// value/unit).
std::string page_event_line(const PageEvent& event);

// Appends `text` double-quoted, with C escapes for quotes, backslashes and
// control bytes; other bytes (UTF-8 included) are kept.
void append_quoted(std::string* out, std::string_view text);

}  // namespace qor::host::measured
