// The script of `qor events --script`: one call a line of a document's
// methods or events (docs/events.md, "Event scripts"). The reader turns a
// line into a call; the runner makes the argument records and invokes it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/abi/arg_record.h"
#include "common/abi/status.h"

namespace qor::host {

struct ScriptValue {
  enum class Kind : uint8_t { Text, Integer, Double, YesNo } kind = Kind::Text;
  std::string text;
  int32_t integer = 0;
  double number = 0;
};

struct ScriptArgument {
  int16_t key = 0;
  ScriptValue value;
};

struct ScriptCall {
  enum class Kind : uint8_t { None, Event, Call } kind = Kind::None;  // None: a blank line
  // The event or method: a name (events; methods by their name) or a number.
  std::string name;
  int32_t number = 0;
  bool by_number = false;
  int32_t part = -1;  // events: -1 fired in one call, 0 start, 1 finish
  std::vector<ScriptArgument> arguments;
};

// Reads one line (without its end). False with a description of what is
// wrong in `error` (an unknown word, key or variable name, an unclosed
// quote, a bad number).
bool event_script_line(std::string_view line, ScriptCall* out, std::string* error);

// The document method a name stands for (lower case, without the MID_
// prefix: "doc_start" is 805); 0 when none.
int32_t event_script_method(std::string_view name);

// The argument records of a call; the texts point into `call`, which must
// outlive them.
std::vector<ArgRecord> event_script_records(const ScriptCall& call);

}  // namespace qor::host
