// The interpreter's own form of an event template: its statements with every
// name bound once (event variable slots, memory variables and streams by
// number, declarations found, DO blocks matched, calls compiled), and the
// per-document runtime state those numbers refer to.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/abi/event_template.h"
#include "common/abi/template_part.h"
#include "host/events/interpreter.h"

namespace qor::host::events {

enum class OpKind : uint8_t {
  LineBreak,  // NL, CR, LF
  Literal,    // a quoted string, a number, a format: its text
  Slot,       // event variable: id is the slot
  Style,      // event style attribute: id is its number
  Macro,      // MVAR name (numeric: NMVAR)
  Dynamic,    // DYNAMIC name or @name
  Memory,     // $name: id is the memory variable
  Stream,     // $$name: id is the memory stream
  Element,    // $name[index]: id the variable, child the index (-1: none)
  Call,       // name(...): id is the bound expression
  Test,       // an expression name with the "l" prefix: child is tested for a value
  Unknown,    // a name nothing binds: unset
};

struct BoundOp {
  OpKind kind = OpKind::Unknown;
  bool variable = false;  // a variable's value: mapped, and quoted by PUTQ
  bool numeric = false;   // NMVAR; Element: the index is a position
  int32_t id = -1;
  int32_t child = -1;
  double number = 0;      // Element by position: the position
  std::string_view text;  // Literal: the text; Macro/Dynamic: the name
  const DeclarationEntry* declared = nullptr;
};

// A compiled expression with its name nodes bound to operands.
struct BoundExpr {
  const ExprNode* root = nullptr;
  ExprNode* owned = nullptr;  // compiled here (a call among a statement's operands)
  std::vector<std::pair<const ExprNode*, int32_t>> names;
  // Only comparisons, AND, OR and NOT over names and constants: the
  // interpreter evaluates it itself, without copying values.
  bool direct = false;
  // The texts of number constants compared with texts, made on first use.
  mutable std::vector<std::pair<const ExprNode*, std::string>> number_texts;
};

struct BoundCondition {
  int32_t kind = 0;
  bool negated = false;
  int32_t simple = 0;
  int32_t first = 0, count = 0;  // argument operands (roots)
  int32_t expr = -1;
};

struct BoundStatement {
  int32_t type = 0;
  const EventStatement* source = nullptr;
  bool has_condition = false;
  BoundCondition condition;
  int32_t first = 0, count = 0;  // operands (roots), after the target
  // PUT, PUTL, PUTQ of strings, numbers and line breaks only: the text.
  bool literal_only = false;
  bool literal_newline = false;  // the literal holds a line break
  std::string_view literal;
  int32_t target = -1;       // the $variable, element or stream the statement acts on
  int32_t expr = -1;         // EVAL
  std::string name;          // TRIGGER, BLOCK, UNBLOCK, DOVARS: the event (lower case)
  int32_t part = 0;          // TRIGGER: 0 the current part, 1 START, 2 FINISH
  int32_t vars_kind = 0;     // PUTVARS, DOVARS
  bool is_while = false;     // DO /while
  int32_t next_branch = -1;  // DO, ELSE: the next ELSE or the DONE
  int32_t done = -1;         // DO, ELSE: the block's DONE (or the part's end)
  int32_t loop = -1;         // DONE of a while, CONTINUE: the loop's DO
};

struct BoundTemplate {
  // What the binding was made from, to see that the template is still the same.
  const EventStatement* start_list = nullptr;
  const EventStatement* finish_list = nullptr;
  int32_t start_count = 0, finish_count = 0;

  std::vector<BoundStatement> parts[2];
  std::vector<BoundOp> ops;
  std::vector<int32_t> roots;  // operand lists: indexes into ops
  std::vector<BoundExpr> exprs;
  std::vector<std::unique_ptr<std::string>> texts;  // texts made while binding

  BoundTemplate() = default;
  BoundTemplate(const BoundTemplate&) = delete;
  BoundTemplate& operator=(const BoundTemplate&) = delete;
  ~BoundTemplate();
};

// A value as the interpreter keeps it.
struct StoredValue {
  EventScalar::Kind kind = EventScalar::Kind::Unset;
  double number = 0;
  std::string text;
  void set(const EventScalar& v) {
    kind = v.kind;
    number = v.number;
    text.assign(v.text);
  }
  EventScalar view() const { return EventScalar{kind, number, text}; }
};

struct MemEntry {
  std::string key;
  bool keyed = false;
  StoredValue value;
};

struct MemVar {
  std::string name;  // lower case
  StoredValue value;
  std::vector<MemEntry> entries;
  std::unordered_map<std::string, size_t> keys;  // keyed entries by key
  size_t cursor = 0;                             // ITERATE/NEXT
  uint64_t made = 0;                             // when its value was first set (0: unset)
};

struct MemStream {
  std::string name;  // lower case
  std::string contents;
  bool exists = false;
  uint64_t made = 0;
};

// Working storage of one nesting depth of runs, kept for reuse.
struct Frame {
  std::deque<std::string> scratch;  // texts made while a statement runs (stay in place)
  size_t scratch_used = 0;
  std::vector<int32_t> rounds;  // DO /while rounds, by statement
  std::string text;             // a statement's text being assembled
  std::string mapped;           // a value through the character map
};

std::string lower(std::string_view text);
// Names compare without regard to case.
bool same_name(std::string_view a, std::string_view b);

}  // namespace qor::host::events

namespace qor::host {

struct EventRuntime {
  std::vector<events::MemVar> vars;
  std::unordered_map<std::string, int32_t> var_ids;
  std::vector<events::MemStream> streams;
  std::unordered_map<std::string, int32_t> stream_ids;
  std::vector<int32_t> output;       // open memory streams, innermost last
  std::vector<std::string> blocked;  // lower case
  int32_t indent_level = 0;
  bool line_start[8] = {true, true, true, true, true, true, true, true};
  int32_t depth = 0;  // runs in progress (TRIGGER nests them)
  bool stop = false;  // a STOP ends every run in progress
  uint64_t clock = 0;
  events::StoredValue iter_name, iter_value;  // _NAME_, _VALUE_
  std::unordered_map<const void*, std::unique_ptr<events::BoundTemplate>> templates;
  // The templates run last and where the map keeps them (its nodes stay put
  // until it is cleared): a table's events take turns among a few.
  struct RecentTemplate {
    const void* event = nullptr;
    std::unique_ptr<events::BoundTemplate>* slot = nullptr;
  };
  static constexpr int32_t kRecentTemplates = 4;
  RecentTemplate recent[kRecentTemplates];
  int32_t recent_next = 0;
  std::vector<std::unique_ptr<events::Frame>> frames;
  std::string pending;  // text for the document not yet written

  // The number of a memory variable or stream, made on first use.
  int32_t var_id(std::string_view name) { return name_id(name, &vars, &var_ids); }
  int32_t stream_id(std::string_view name) { return name_id(name, &streams, &stream_ids); }

 private:
  template <class T>
  static int32_t name_id(std::string_view name, std::vector<T>* list,
                         std::unordered_map<std::string, int32_t>* ids) {
    std::string key = events::lower(name);
    if (auto it = ids->find(key); it != ids->end()) return it->second;
    const auto id = static_cast<int32_t>(list->size());
    list->emplace_back();
    list->back().name = key;
    ids->emplace(std::move(key), id);
    return id;
  }
};

namespace events {

// Binds an event template's statements (`part` is the template's EventPart;
// `tagset`, when not none, is searched for declarations after the event).
std::unique_ptr<BoundTemplate> bind_template(EventRuntime* runtime, const EventPart* part,
                                             void* tagset);

}  // namespace events
}  // namespace qor::host
