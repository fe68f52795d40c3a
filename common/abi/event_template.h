// The compiled form of an event definition: the event template's fields
// after the base template's part, and the statement, operand, condition and
// call records that the template compiler builds, the store writes and the
// host's load and event interpreter read.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/abi/class_node.h"
#include "common/abi/expr_node.h"
#include "common/abi/host_types.h"
#include "common/abi/template_part.h"

namespace qor {

// Statement types: the statement keyword as written (22 and 23 are unused).
enum EventStatementType : int32_t {
  EST_PUT = 0,
  EST_PUTQ = 1,
  EST_TRIGGER = 2,
  EST_BLOCK = 3,
  EST_UNBLOCK = 4,
  EST_BREAK = 5,
  EST_NDENT = 6,
  EST_XDENT = 7,
  EST_PUTL = 8,
  EST_SET = 9,
  EST_UNSET = 10,
  EST_OPEN = 11,
  EST_CLOSE = 12,
  EST_PUTSTREAM = 13,
  EST_DELSTREAM = 14,
  EST_FLUSH = 15,
  EST_PUTVARS = 16,
  EST_PUTLOG = 17,
  EST_EVAL = 18,
  EST_DOVARS = 19,
  EST_DO = 20,
  EST_ELSE = 21,
  EST_DONE = 24,
  EST_ITERATE = 25,
  EST_NEXT = 26,
  EST_STOP = 27,
  EST_CONTINUE = 28,
};

// Operand kinds (19 and 26 are unused).
enum EventOperandKind : int32_t {
  EOK_LINE_BREAK = 0,
  EOK_STRING = 1,
  EOK_STYLE = 2,
  EOK_EVENT_VAR = 3,
  EOK_MVAR = 4,
  EOK_NMVAR = 5,
  EOK_DYNAMIC = 6,
  EOK_AT_NAME = 7,
  EOK_MEMORY = 8,
  EOK_ALL = 9,
  EOK_STREAM_VAR = 10,
  EOK_NUMBER = 11,
  EOK_FUNCTION = 12,
  EOK_CALL_END = 13,
  EOK_OPERATOR = 14,
  EOK_OPEN_PAREN = 15,
  EOK_CLOSE_PAREN = 16,
  EOK_SEPARATOR = 17,
  EOK_FORMAT = 18,
  EOK_SPECIAL_END = 20,
  EOK_CMP = 21,
  EOK_ANY = 22,
  EOK_EXISTS = 23,
  EOK_CONTAINS = 24,
  EOK_ELEMENT = 25,
  EOK_INDEX_END = 27,
  EOK_STREAM_NAME = 28,
};

// The spelling a line-break operand is kept and written in.
inline constexpr char kLineBreakWord[] = "NL";

// Condition kinds: a bare "/", WHEN, IF, WHERE, BREAKIF, WHILE.
inline constexpr int32_t kEventConditionKindMax = 6;
// The number of event variables (slots of the event variable record).
inline constexpr int32_t kEventVariableCount = 203;
// The record that host_condition_store writes for a compiled expression:
// "s*c" this key, the expression's text.
inline constexpr int16_t kEventExpressionRecord = 283;

// The event store frame: its version and the keys of its records, written by
// the template compiler's store and read by the host's load.
inline constexpr int32_t kEventSaveVersion = 3;
enum EventRecordKey : int16_t {
  ER_FRAME_BEGIN = 613,  // "sl" 613, version
  ER_FRAME_END = 614,    // "s" 614
  ER_START = 440,        // "sii" 440, start_count, has_start
  ER_FINISH = 458,       // "sii" 458, finish_count, has_finish
  ER_STATEMENT = 1603,   // "si" 1603, type
  ER_NAMED = 543,        // "sii" 543, name index, part
  ER_BARE = 845,         // "s" 845
  ER_DOVARS = 387,       // "sii" 387, vars_kind, name index
  ER_PUTVARS = 3226,     // "sii" 3226, vars_kind, operand_count
  ER_OPERANDS = 2689,    // "s" 2689, then the operands
  ER_COUNT = 505,        // "si" 505, operand_count
  ER_CONDITION = 120,    // "siiii" 120, kind, negated, operand_count, simple
};

// The record that holds a statement's body in the stored form, by its type
// (an EVAL's compiled expression comes before its ER_COUNT record).
inline constexpr int16_t event_statement_body_record(int32_t type) {
  switch (type) {
    case EST_TRIGGER:
    case EST_BLOCK:
    case EST_UNBLOCK:
    case EST_ITERATE:
    case EST_NEXT:
      return ER_NAMED;
    case EST_BREAK:
    case EST_NDENT:
    case EST_XDENT:
    case EST_CLOSE:
    case EST_FLUSH:
    case EST_DO:
    case EST_ELSE:
    case EST_DONE:
    case EST_STOP:
    case EST_CONTINUE:
      return ER_BARE;
    case EST_DOVARS:
      return ER_DOVARS;
    case EST_PUTVARS:
      return ER_PUTVARS;
    default:
      return ER_COUNT;
  }
}
// The event style number of a style attribute that has none.
inline constexpr int32_t kEventStyleNone = 9999;

struct EventCallRecord {
  int32_t argument_count;
  int32_t unused[3];
};
static_assert(sizeof(EventCallRecord) == 16);

struct EventOperand {
  EventOperand* next;
  int32_t kind;
  int32_t unused;
  HostString* text;
  union {
    HostString* string;
    int32_t number;  // kinds 2 and 3: the event style or event variable number
  } value;
  EventCallRecord* call;  // kind 12
};
static_assert(sizeof(EventOperand) == 40);
static_assert(offsetof(EventOperand, text) == 16);
static_assert(offsetof(EventOperand, call) == 32);

struct EventCondition {
  int32_t kind;
  int32_t negated;
  int32_t operand_count;
  int32_t simple;  // 0 compiled, 1 a plain list, 21 to 24 one CMP/ANY/EXISTS/CONTAINS
  EventOperand* operands;
  EventOperand* last_operand;
  ExprNode* expression;
};
static_assert(sizeof(EventCondition) == 40);

struct EventStatement {
  EventStatement* next;
  EventCondition* condition;
  int32_t type;
  int32_t unused;
  // The first operand; TRIGGER, BLOCK, UNBLOCK, ITERATE, NEXT and DOVARS keep
  // their name here instead.
  union {
    EventOperand* operands;
    HostString* name;
  };
  ExprNode* expression;  // EVAL
  EventOperand* last_operand;
  uint16_t operand_count;
  uint16_t unused2;
  int32_t vars_kind;  // PUTVARS, DOVARS: 1 event ... 5 stream, 6 a $variable
  uint8_t part;       // TRIGGER: 0 none, 1 START, 2 FINISH
  uint8_t unused3[7];
};
static_assert(sizeof(EventStatement) == 64);
static_assert(offsetof(EventStatement, operands) == 24);
static_assert(offsetof(EventStatement, operand_count) == 48);

// The statement types that keep their name where others keep their first
// operand.
inline constexpr bool event_statement_keeps_name(int32_t type) {
  return type == EST_TRIGGER || type == EST_BLOCK || type == EST_UNBLOCK || type == EST_ITERATE ||
         type == EST_NEXT || type == EST_DOVARS;
}

// The event template's fields after the base template's part.
struct EventPart {
  int32_t has_start;
  int32_t has_finish;
  EventStatement* start_list;
  int32_t start_count;
  int32_t unused0;
  EventStatement* finish_list;
  int32_t finish_count;
  int32_t cleared_word;  // cleared by the first action of a compile
  void* cleared_address;
  uint8_t cleared_byte;
  uint8_t unused1[7];
  // The last statement of each list, so that statements always append (a
  // second FINISH: label must not start the finish list anew).
  EventStatement* start_tail;
  EventStatement* finish_tail;
  // Set by the host when a loaded tagset attaches the event (method 878):
  // the tagset, and the order in which the host's events were attached.
  void* tagset;
  int32_t attach_order;
  int32_t unused2;
};
static_assert(sizeof(EventPart) == 88);

// The event part of an instance, as seen by a method of a class of its chain.
inline EventPart* event_part(void* object, const BindingData* data) {
  return reinterpret_cast<EventPart*>(instance_part<uint8_t>(object, data) + sizeof(TemplatePart));
}

// The compile state of an event definition: the base scratch record, then
// the event grammar's own fields.
struct EventCompileState {
  DefinitionScratch base;
  int32_t current_part;  // 0 start list, 1 finish list
  int32_t unused0;
  EventStatement* last_statement;
  EventCallRecord* open_call;
  int32_t statement_operands;  // 1 while operands go to the statement
  int32_t condition_word;      // set to 0 when a condition starts
  int32_t in_finish;
  int32_t unused1;
  void* expression_builder;  // text builder ("Rpx"."Genstr")
  int32_t function_kind;     // 0, or 21 to 24 inside CMP, ANY, EXISTS, CONTAINS
  int32_t eval_target_done;
  int32_t simple;
  int32_t bracket_depth;
};
static_assert(offsetof(EventCompileState, current_part) == sizeof(DefinitionScratch));
static_assert(sizeof(EventCompileState) <= kDefinitionScratchBytes);

}  // namespace qor
