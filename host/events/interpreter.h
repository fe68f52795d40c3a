// The tagset event interpreter: runs the compiled statements of an event
// template (the start or the finish part) against the event variable record
// of one event, writing into a document through the EventDocument interface.
// Its semantics are written down in docs/events.md.
//
// A document keeps one EventRuntime for its whole life (memory variables,
// memory streams, blocked events, the indent level, the output stack and the
// names bound for each event template it has run). The hook that runs an
// event's statements calls event_run with the document's runtime.
#pragma once
#include <cstdint>
#include <string_view>

#include "common/abi/arg_record.h"
#include "common/abi/event_record.h"
#include "common/abi/status.h"

namespace qor::host {

// A value the document hands to the interpreter. The text must stay valid
// until the statement that asked for it has finished.
struct EventScalar {
  enum class Kind : uint8_t { Unset, Text, Number } kind = Kind::Unset;
  double number = 0;
  std::string_view text;
};

// The tagset settings the interpreter reads, asked for once per run.
struct EventTagsetSettings {
  int32_t indent = 0;            // INDENT: blanks per level at a document line's start
  int32_t breaktext_width = 0;   // BREAKTEXT_WIDTH: 0 or less, no breaking
  int32_t breaktext_length = 0;  // BREAKTEXT_LENGTH: only longer values are broken
  double breaktext_ratio = 0;    // BREAKTEXT_RATIO: earliest break as a share of the width
  std::string_view split;        // SPLIT: written at each break ("\n" when empty)
};

// The document's character map (MAP/MAPSUB through method 925): the text that
// replaces each byte of a variable's value; a byte whose entry is empty and
// not marked in `mapped` is written as itself.
struct EventCharMap {
  std::string_view replacement[256];
  bool mapped[256] = {};
};

// Parts of an event template.
enum EventRunPart : int32_t {
  EVENT_RUN_START = 0,
  EVENT_RUN_FINISH = 1,
  EVENT_RUN_BOTH = 2,  // an event fired in one call: the start part, then the finish part
};

// The part to run for the engine's finish mode and the event's 2712 value:
// one call runs both parts, finish mode 0 the start part, any other the finish part.
inline EventRunPart event_run_part(int32_t finish_mode, int32_t one_call) {
  if (one_call != 0) return EVENT_RUN_BOTH;
  return finish_mode == 0 ? EVENT_RUN_START : EVENT_RUN_FINISH;
}

// What the interpreter asks of the document. One object per document; the
// interpreter never keeps a pointer past the call it was given in.
class EventDocument {
 public:
  virtual ~EventDocument() = default;

  // Writes text to the document's current output stream, as given.
  virtual Status write(std::string_view text) = 0;
  // The code (1 to 7) of the current output stream; each keeps its own
  // line state for the indentation.
  virtual int32_t stream_code() = 0;
  // Flushes the current output stream (FLUSH).
  virtual Status flush() = 0;
  // The character map for variables' values, or none (values written as they are).
  virtual const EventCharMap* char_map() = 0;
  // INDENT, SPLIT and BREAKTEXT_* of the document's tagset; they stay valid
  // for the run that asked for them.
  virtual const EventTagsetSettings& settings() = 0;
  // Fires event `name` on the document (method 2535) with the current
  // event's arguments, in the part given (EVENT_RUN_START or EVENT_RUN_FINISH).
  virtual Status trigger(std::string_view name, EventRunPart part) = 0;
  // The document's options array entry by name (DYNAMIC and @name variables);
  // false when it has none.
  virtual bool option(std::string_view name, EventScalar* out) = 0;
  // Entry `index` (from 0) of the options array, for PUTVARS/DOVARS DYNAMIC;
  // false past the end.
  virtual bool option_at(int32_t index, std::string_view* name, EventScalar* out) = 0;
  // The host's macro variable (MVAR, NMVAR); false when it is not set.
  virtual bool macro_variable(std::string_view name, EventScalar* out) = 0;
  // The value of event style attribute `number` (s_N, 1 to 153) for the
  // current event; false when it has none.
  virtual bool style_value(int32_t number, EventScalar* out) = 0;
};

struct EventRuntime;

EventRuntime* event_runtime_create();
void event_runtime_destroy(EventRuntime* runtime);
// Drops the names bound for event templates (call when the document's
// tagset is detached or replaced; the templates may be freed afterwards).
void event_runtime_forget_templates(EventRuntime* runtime);

// One run of an event template's statements.
struct EventRunRequest {
  void* event = nullptr;                     // the TEMPLATE.EVENT object
  EventRunPart part = EVENT_RUN_START;       // see event_run_part
  EventVariableRecord* variables = nullptr;  // the event's 319 slots
  std::string_view event_name;               // for messages
  // The document's tagset: where declared values (MVAR, NMVAR, DYNAMIC) are
  // looked up after the event's own, when the event is not attached to one.
  void* tagset = nullptr;
};

// Runs the part(s) asked for. Bad statements (a TRIGGER nested too deep, a
// DO /while past its round limit, an EVAL or condition that fails) issue a
// message naming the event and the statement and end the part; the run still
// returns ST_OK. A failing write or flush of the document is returned.
Status event_run(EventRuntime* runtime, EventDocument& document, const EventRunRequest& request);

// Blocked events (BLOCK/UNBLOCK): the document's event hook skips an event
// whose name is blocked (names compare without regard to case).
bool event_runtime_blocked(const EventRuntime* runtime, std::string_view event_name);
// Whether any event is blocked at all.
bool event_runtime_any_blocked(const EventRuntime* runtime);

}  // namespace qor::host
