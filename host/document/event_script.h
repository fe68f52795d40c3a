// The script of `qor events --script`: one call a line of a document's
// methods or events (docs/events.md, "Event scripts"). The reader turns a
// line into a call; the runner makes the argument records and invokes it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/abi/arg_record.h"
#include "common/abi/media.h"
#include "common/abi/status.h"

namespace qor::host {

struct ScriptArgument;
struct ScriptValue {
  // Doubles: `[x,y,...]`, a pointer to the numbers (the record's length
  // holds their count). Length: `12pt`, `2.5cm`, `50%`, ..., a pointer to a
  // length record. List: `{KEY=VALUE ...}`, a counted list of records (the
  // record's length holds their count, its address the records).
  enum class Kind : uint8_t {
    Text,
    Integer,
    Double,
    YesNo,
    Doubles,
    Length,
    List
  } kind = Kind::Text;
  std::string text;
  int32_t integer = 0;
  double number = 0;
  std::vector<double> numbers;
  LengthRecord length{};
  std::vector<ScriptArgument> list;
  // The list's records, made when the value's record is.
  mutable std::vector<ArgRecord> list_records;
};

// The fields a script sets on its target document (`set FIELD=VALUE`).
enum class ScriptField : int16_t {
  NoTop = 1,
  NoBottom,
  Dynamic,
  StreamNotice,
  Association,
  Layouts,       // the number of open layout levels
  TableFormat,   // entry 18 of the current table's row
  Mode,          // the step's mode text
  Region,        // the current layout region's usable size, WxH in pixels
  ImageRecords,  // image file records are posted (and printed)
  Generic,       // 5083: the document's tables collect (1) or stream (0)
};

// The fields of a `source` line: the source record of the next table.
enum class SourceField : int16_t {
  Label = 1,
  NoteBefore,
  TextBefore,
  TextAfter,
  NoteAfter,
  Just,   // L, C, R or D
  Band,   // T or B
  Width,  // a whole number
};
struct ScriptArgument {
  int16_t key = 0;
  ScriptValue value;
};

struct ScriptCall {
  // None: a blank line. Owner: attributes of the owner; Document: the
  // document of a file kind; Set: fields of the target document (keys are
  // ScriptField values); Style: the entries of a style element (keys are
  // style attribute numbers).
  // Graph: a graph for the document to write (5729), or a stored one.
  // Setting: tagset settings for the run, by key.
  // Source: the next table's source record (keys are SourceField values).
  // Fileref: a file reference `name` to the path in `text`. Object: an
  // options object (or client) `name` with the attributes given; a call's
  // text value `@name` stands for it.
  enum class Kind : uint8_t {
    None,
    Event,
    Call,
    Owner,
    Document,
    Set,
    Style,
    Fileref,
    Object,
    Graph,
    Setting,
    Source
  } kind = Kind::None;
  // The event or method: a name (events; methods by their name) or a number.
  std::string name;
  int32_t number = 0;
  bool by_number = false;
  int32_t part = -1;      // events: -1 fired in one call, 0 start, 1 finish
  int32_t file_kind = 0;  // Document: 1 body ... 7 data
  std::string text;       // Fileref: the path; Graph: the title
  // Graph: the bars, LABEL=VALUE in order, and whether a border is drawn;
  // `name` is the stored graph's LIB.CATALOG.ENTRY, empty for the pending one.
  std::vector<std::pair<std::string, double>> bars;
  bool border = false;
  std::vector<ScriptArgument> arguments;
  bool ask = false;  // Call written `ask`: the driver prints what the call left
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
// The record of one value under a key; it points into `value`.
ArgRecord event_script_value_record(int16_t key, const ScriptValue& value);

}  // namespace qor::host
