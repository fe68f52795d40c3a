// The tagset event interpreter: runs a bound event template's statements
// against one event's variable record, writing into the document (or into
// the memory stream opened last). docs/events.md says what each statement,
// operand and condition does.
#include "host/events/interpreter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/events/bound.h"
#include "host/expr/expr.h"
#include "host/host.h"
#include "host/template/template_instance.h"

namespace qor::host {

using events::BoundExpr;
using events::BoundOp;
using events::BoundStatement;
using events::BoundTemplate;
using events::Frame;
using events::MemEntry;
using events::MemStream;
using events::MemVar;
using events::OpKind;
using events::StoredValue;
using Kind = EventScalar::Kind;

namespace {

// Bounds on what a tagset can make the interpreter do.
constexpr int32_t kMaxTriggerDepth = 50;
// A loop body may run 100000 times; if the condition holds once more, the part ends with a
// message. DO /while and the WHILE condition share this bound but count their rounds separately.
constexpr int32_t kMaxRounds = 100000;
// Bounds the DYNAMIC walk in vars(), which otherwise ends only when the document's option_at()
// returns false.
constexpr int32_t kMaxOptions = 100000;
constexpr int32_t kStyleNumbers = 153;

// Messages of the interpreter.
constexpr int32_t kMessageGroup = 990;
constexpr int32_t kMessageTooDeep = 150;
constexpr int32_t kMessageTooManyRounds = 151;
constexpr int32_t kMessageFailed = 152;

// Wraps a view without copying: the characters must outlive the returned value.
EventScalar text_value(std::string_view t) {
  return EventScalar{Kind::Text, 0, t};
}
EventScalar number_value(double d) {
  return EventScalar{Kind::Number, d, {}};
}

// Set, and not empty or all blanks (a missing number has no value).
bool has_value(const EventScalar& v) {
  switch (v.kind) {
    case Kind::Unset:
      return false;
    case Kind::Number:
      return !std::isnan(v.number);
    case Kind::Text:
      return v.text.find_first_not_of(' ') != std::string_view::npos;
  }
  return false;
}

// The result may point into `buffer`, so a caller that holds two texts at once needs two buffers,
// as holds() has with a_buf and b_buf. An unset value reads as empty text.
std::string_view as_text(const EventScalar& v, char (&buffer)[32]) {
  switch (v.kind) {
    case Kind::Text:
      return v.text;
    case Kind::Number:
      return expr_number_text(v.number, buffer);
    case Kind::Unset:
      break;
  }
  return {};
}

// Cuts blanks alone; tabs and line breaks at the end stay.
std::string_view trim_right(std::string_view t) {
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  return t;
}

// Trailing blanks and case don't count, so "Data  " equals "data"; leading blanks still make a
// difference.
bool equal_without_case(std::string_view a, std::string_view b) {
  return events::same_name(trim_right(a), trim_right(b));
}

// A text that reads wholly as a number (blanks around it allowed).
bool read_number(std::string_view t, double* out) {
  t = trim_right(t);
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  // The length test keeps the copy within buf, 64 characters and the terminator. It comes after
  // trimming, so surrounding blanks don't use up the limit.
  if (t.empty() || t.size() > 64) return false;
  char buf[65];
  // strtod needs a terminated string, which a view doesn't promise, hence the copy.
  std::memcpy(buf, t.data(), t.size());
  buf[t.size()] = '\0';
  char* end = nullptr;
  *out = std::strtod(buf, &end);
  // The whole text must have been consumed: " 12 " gives 12, while "12px" stops at the p and is
  // refused. `*out` has been written even then, so callers must look at the result first.
  return end == buf + t.size();
}

// Turns an operand's value into what the expression evaluator takes. NaN becomes a missing value,
// the reverse of eval(), which stores a missing result as NaN. An unset operand becomes empty
// text, not missing.
ExprValue to_expr(const EventScalar& v) {
  switch (v.kind) {
    case Kind::Number:
      return std::isnan(v.number) ? ExprValue::missing() : ExprValue::of(v.number);
    case Kind::Text:
      return ExprValue::of(std::string(v.text));
    case Kind::Unset:
      break;
  }
  return ExprValue::of(std::string());
}

// Empties the variable but leaves it, and its name, in the runtime's list, since bound operands
// refer to variables by position there. With `made` at 0, the next store gives it a new place in
// the order of the MEM walk.
void reset(MemVar& var) {
  var.value = StoredValue{};
  var.entries.clear();
  var.keys.clear();
  var.cursor = 0;
  var.made = 0;
}

// How a statement ended. Next goes on to the following statement and End leaves the part quietly.
// Failed means the statement itself went wrong: it is reported and the part ends with ST_OK. Error
// means the document returned a bad status, kept in status_, which goes back to the caller.
enum class Flow { Next, End, Failed, Error };

// One run of a bound template for one event. event_run() makes it, calls part() for the START
// list, the FINISH list or both, then flush_pending(). It keeps references to the runtime,
// document, request, template and frame, which must all outlive it. Variables, streams,
// indentation and pending text live in the runtime and so carry over between runs, while the frame
// belongs to one nesting depth. An operand that fails leaves its reason in error_, and the
// statement using it must test that before it writes or stores anything.
class Run {
 public:
  Run(EventRuntime* rt, EventDocument& doc, const EventRunRequest& req, BoundTemplate* bound,
      Frame* frame)
      : rt_(*rt), doc_(doc), req_(req), bound_(*bound), frame_(*frame) {
    map_ = doc_.char_map();
    settings_ = &doc_.settings();
    // The mask keeps the code within 0 to 7, the range of the runtime's line_start array.
    stream_code_ = doc_.stream_code() & 7;
  }

  // Walks the list with a program counter. Block statements (DO, ELSE, DONE, CONTINUE) just move
  // the counter along the links made at binding; the rest test their condition and go to
  // execute(). A failed condition or statement is reported and ends this part with ST_OK, so
  // event_run() still goes on to the FINISH part when both were asked for.
  Status part(const std::vector<BoundStatement>& list, EventRunPart which) {
    current_ = which;
    // Rounds are kept by statement index. The vector grows but isn't cleared, as a DO /while sets
    // its own count to zero on entry.
    if (frame_.rounds.size() < list.size()) frame_.rounds.resize(list.size());
    const size_t end = list.size();
    size_t pc = 0;
    bool back = false;  // arriving at a DO /while from its DONE or a CONTINUE
    while (pc < end && !rt_.stop) {
      const BoundStatement& st = list[pc];
      switch (st.type) {
        case EST_DO: {
          const int h = st.has_condition ? holds(st) : 1;
          if (h < 0) return failed(st);
          if (st.is_while) {
            // Entering from above starts a new count; coming back from the DONE or a CONTINUE
            // keeps the old one. Without this, an inner loop would carry its rounds over from one
            // round of the outer loop to the next.
            if (!back) frame_.rounds[pc] = 0;
            back = false;
            if (h == 0) {
              pc = static_cast<size_t>(st.done) + 1;
            } else if (++frame_.rounds[pc] > kMaxRounds) {
              return too_many_rounds(st);
            } else {
              ++pc;
            }
          } else {
            back = false;
            if (h != 0) {
              ++pc;
            } else {
              // The DO failed its test, so the first later branch that holds is looked for. A
              // negative answer holds the index of the ELSE whose condition failed: -5 is
              // statement 4, and that statement is the one reported.
              const int64_t next = enter_branch(list, st.next_branch);
              if (next < 0) return failed(list[static_cast<size_t>(-next - 1)]);
              pc = static_cast<size_t>(next);
            }
          }
          continue;
        }
        case EST_ELSE:  // the branch before it ran: skip to the block's end
          pc = st.done >= 0 ? static_cast<size_t>(st.done) + 1 : pc + 1;
          continue;
        case EST_DONE:
          // The DONE of a /while jumps back to its DO, where the condition is tested again. For a
          // plain block `loop` is -1 and the run moves on.
          if (st.loop >= 0) {
            pc = static_cast<size_t>(st.loop);
            back = true;
          } else {
            ++pc;
          }
          continue;
        case EST_CONTINUE: {
          const int h = st.has_condition ? holds(st) : 1;
          if (h < 0) return failed(st);
          // A CONTINUE without an enclosing loop has no `loop` and does nothing.
          if (h != 0 && st.loop >= 0) {
            pc = static_cast<size_t>(st.loop);
            back = true;
          } else {
            ++pc;
          }
          continue;
        }
        default:
          break;
      }
      const int32_t kind = st.has_condition ? st.condition.kind : 0;
      int h = st.has_condition ? holds(st) : 1;
      if (h < 0) return failed(st);
      if (kind == 6) {  // WHILE: the statement again while the condition holds
        int32_t rounds = 0;
        while (h != 0 && !rt_.stop) {
          if (++rounds > kMaxRounds) return too_many_rounds(st);
          // The statement runs before the condition is tested again, so it can change what the
          // condition reads. Both calls restart the scratch texts, so nothing kept there passes
          // from one to the other.
          const Flow f = execute(st);
          if (f != Flow::Next) return finish(f, st);
          h = holds(st);
          if (h < 0) return failed(st);
        }
        ++pc;
        continue;
      }
      if (h == 0) {
        ++pc;
        continue;
      }
      const Flow f = execute(st);
      if (f != Flow::Next) return finish(f, st);
      if (kind == 5) return ST_OK;  // BREAKIF: the part ends after the statement
      ++pc;
    }
    return ST_OK;
  }

  // Hands the collected text to the document in one write. It must come before anything else that
  // makes the document produce output, or the order would change. The text is dropped even when
  // the write fails, so it can't be written twice.
  Status flush_pending() {
    if (rt_.pending.empty()) return ST_OK;
    const Status s = doc_.write(rt_.pending);
    rt_.pending.clear();
    return s;
  }

 private:
  // Enters the first branch from `i` on (ELSE statements) whose condition
  // holds: the statement after it, or after the block's DONE when none does;
  // -(index + 1) when a condition failed.
  int64_t enter_branch(const std::vector<BoundStatement>& list, int32_t i) {
    // Follows the chain of ELSE statements and stops at the DONE. With ELSE statements at 6 and 8
    // and the DONE at 11, a true condition at 6 gives 7; if neither holds, `i` reaches 11 and the
    // result is 12, just past the block. A link of -1 gives the end of the list.
    while (i >= 0 && static_cast<size_t>(i) < list.size() &&
           list[static_cast<size_t>(i)].type == EST_ELSE) {
      const BoundStatement& e = list[static_cast<size_t>(i)];
      const int h = e.has_condition ? holds(e) : 1;
      // The extra -1 keeps a failure at index 0 apart from the valid position 0.
      if (h < 0) return -static_cast<int64_t>(i) - 1;
      if (h != 0) return i + 1;
      i = e.next_branch;
    }
    return i < 0 ? static_cast<int64_t>(list.size()) : static_cast<int64_t>(i) + 1;
  }

  Status finish(Flow f, const BoundStatement& st) {
    switch (f) {
      case Flow::Failed:
        return failed(st);
      case Flow::Error:
        return status_;
      default:
        return ST_OK;
    }
  }

  // --- messages

  std::string statement_text(const BoundStatement& st) {
    // Asks the template for the statement's source text. The method hands back an object in the
    // second argument; its text is copied before the object is destroyed, and it is destroyed even
    // when the method or the attribute read fails.
    ArgRecord args[2] = {arg_pointer(0, const_cast<EventStatement*>(st.source)), arg_empty(0)};
    std::string text;
    const Status s = invoke_method(req_.event, nullptr, MID_STATEMENT_TEXT, 2, args);
    void* builder = args[1].type == AT_OBJECT ? args[1].as_ptr() : nullptr;
    if (s >= 0 && builder != nullptr) {
      ArgRecord t = arg_empty(646);
      if (object_get_attributes(builder, 1, &t) >= 0 && t.type == AT_TEXT && t.text() != nullptr) {
        text.assign(t.text(), t.text_length());
      }
    }
    if (builder != nullptr) object_destroy(builder);
    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
    // A message always names something, if only the type number.
    if (text.empty()) text = "statement of type " + std::to_string(st.type);
    return text;
  }

  void report(int32_t number, const BoundStatement& st, std::string_view detail) {
    const std::string text = statement_text(st);
    message_issue(
        kMessageGroup, number,
        {TextInsert{req_.event_name.data(), static_cast<uint32_t>(req_.event_name.size())},
         TextInsert{text.data(), static_cast<uint32_t>(text.size())},
         TextInsert{detail.data(), static_cast<uint32_t>(detail.size())}});
  }

  // Reports the failure and puts the error state back to its resting values. Clearing error_
  // matters because later statements of this Run, such as those of the FINISH part, take a text
  // left there as their own failure.
  Status failed(const BoundStatement& st) {
    report(failure_message_, st, error_.empty() ? std::string_view("it failed") : error_);
    error_.clear();
    failure_message_ = kMessageFailed;
    return ST_OK;
  }

  Status too_many_rounds(const BoundStatement& st) {
    report(kMessageTooManyRounds, st, std::to_string(kMaxRounds));
    return ST_OK;
  }

  // --- values

  std::string& scratch() {
    // Hands out an empty string for text that must outlive the call that made it. Strings are
    // reused from statement to statement; holds() and execute() set the count back to 0, which
    // ends the life of the earlier texts. The deque grows at its end without moving strings that
    // are already viewed.
    if (frame_.scratch_used == frame_.scratch.size()) frame_.scratch.emplace_back();
    std::string& s = frame_.scratch[frame_.scratch_used++];
    s.clear();
    return s;
  }

  // The value from a declaration, the fallback when the document has none for the name. A declared
  // string without text gives an empty text, which counts as set although has_value() refuses it;
  // kinds not listed give unset.
  static EventScalar declared(const DeclarationEntry* d) {
    if (d == nullptr) return {};
    switch (d->value_kind) {
      case 4:
        return number_value(d->value.i32);
      case 5:
        return number_value(d->value.dbl);
      case 66:
        if (d->value.string != nullptr && d->value.string->text != nullptr) {
          return text_value(std::string_view(d->value.string->text, d->value.string->length));
        }
        return text_value({});
      default:
        return {};
    }
  }

  // Reads an event variable from the request's record. Texts are views into that record, not
  // copies. A number out of range, or a request without variables, gives unset.
  EventScalar slot(int32_t n) {
    if (n < 0 || n >= kEventRecordSlots || req_.variables == nullptr) return {};
    const ArgRecord& r = req_.variables->slot[n];
    switch (r.type) {
      case AT_TEXT:
        return text_value(r.text() == nullptr ? std::string_view()
                                              : std::string_view(r.text(), r.text_length()));
      case AT_INT:
        return number_value(r.value.i32);
      case AT_DOUBLE:
        return number_value(r.value.dbl);
      case AT_FLAG:
        // The flag is a single character inside the record, so the view points at its bytes there
        // and not at a local copy.
        return text_value(std::string_view(reinterpret_cast<const char*>(&r.value.flag), 1));
      case AT_YESNO:
        // Yes reads as 1 and no as unset, so a plain condition on the variable fails for no; a 0
        // would have counted as a value.
        return r.as_yes() ? number_value(1) : EventScalar{};
      case AT_NONE:
        // _VALUE_ and _NAME_ come from the runtime's current iteration, but only where the record
        // leaves those slots empty.
        if (n == ES_ITER_VALUE) return rt_.iter_value.view();
        if (n == ES_ITER_NAME) return rt_.iter_name.view();
        return {};
      default:
        return {};
    }
  }

  // The entry an element names; when `create`, made if missing (an element
  // without an index appends one).
  MemEntry* element(const BoundOp& op, bool create) {
    // The pointer returned goes into var.entries and holds only until that vector next grows.
    MemVar& var = rt_.vars[static_cast<size_t>(op.id)];
    if (op.numeric) {
      const double p = op.number;
      // Positions count from 1. The negated comparison also refuses NaN, and 2.5 or anything above
      // 1e9 names no entry.
      if (!(p >= 1) || p != std::floor(p) || p > 1e9) return nullptr;
      const auto pos = static_cast<size_t>(p);
      if (pos > var.entries.size()) {
        if (!create) return nullptr;
        // Storing at position 5 of a variable with 2 entries makes 3, 4 and 5; the first two of
        // these stay unset and without a key.
        var.entries.resize(pos);
      }
      return &var.entries[pos - 1];
    }
    if (op.child < 0) {
      if (!create) return nullptr;
      // No index means append, so reading such an element finds nothing and storing makes a new
      // entry.
      var.entries.emplace_back();
      return &var.entries.back();
    }
    char buf[32];
    // The key is copied to scratch because the index's text may sit in the local buffer. Keys are
    // compared exactly, case and blanks included, unlike the texts of a comparison.
    std::string& key = scratch();
    key.assign(as_text(get(op.child), buf));
    if (auto it = var.keys.find(key); it != var.keys.end()) return &var.entries[it->second];
    if (!create) return nullptr;
    var.entries.emplace_back();
    var.entries.back().key = key;
    var.entries.back().keyed = true;
    // `keys` holds positions in `entries`, which stay right because entries are added at the end
    // and are removed only all together, by reset().
    var.keys.emplace(key, var.entries.size() - 1);
    return &var.entries.back();
  }

  // Reads an operand by its index in the bound template. Texts come back as views into the
  // template, record, runtime or scratch, so callers copy them before changing what they were read
  // from.
  EventScalar get(int32_t index) {
    const BoundOp& op = bound_.ops[static_cast<size_t>(index)];
    switch (op.kind) {
      case OpKind::LineBreak:
        return text_value("\n");
      case OpKind::Literal:
        return text_value(op.text);
      case OpKind::Slot:
        return slot(op.id);
      case OpKind::Memory:
        return rt_.vars[static_cast<size_t>(op.id)].value.view();
      default:
        return get_other(op);
    }
  }

  // The operands that ask the document, walk an element or evaluate: kept
  // out of get(), which every operand of every statement goes through.
  [[gnu::noinline]] EventScalar get_other(const BoundOp& op) {
    EventScalar v;
    switch (op.kind) {
      case OpKind::Style:
        if (!doc_.style_value(op.id, &v)) v = {};
        return v;
      case OpKind::Macro: {
        // The document's macro variable goes before the declaration. For a numeric operand, a text
        // that reads wholly as a number becomes one; "12px" stays the text it is.
        if (!doc_.macro_variable(op.text, &v)) v = declared(op.declared);
        double d;
        if (op.numeric && v.kind == Kind::Text && read_number(v.text, &d)) v = number_value(d);
        return v;
      }
      case OpKind::Dynamic:
        // An option the document doesn't have falls back on its declaration.
        if (!doc_.option(op.text, &v)) v = declared(op.declared);
        return v;
      case OpKind::Stream: {
        const MemStream& s = rt_.streams[static_cast<size_t>(op.id)];
        return s.exists ? text_value(s.contents) : EventScalar{};
      }
      case OpKind::Element: {
        const MemEntry* e = element(op, false);
        return e != nullptr ? e->value.view() : EventScalar{};
      }
      case OpKind::Call: {
        ExprValue r;
        // A failed call reads as unset, with the reason left in error_. That is why put(),
        // joined() and holds() test error_ after reading their operands.
        if (!evaluate(op.id, &r)) return {};
        if (r.type == ExprValue::Type::Number) return number_value(r.number);
        if (r.type == ExprValue::Type::Missing) return number_value(NAN);
        // The result is a local, so its text is moved to scratch, where it lasts until the next
        // statement or condition begins.
        std::string& s = scratch();
        s = std::move(r.text);
        return text_value(s);
      }
      case OpKind::Test:
        return number_value(op.child >= 0 && has_value(get(op.child)) ? 1 : 0);
      default:
        break;
    }
    return {};
  }

  // A leaf of a directly evaluated expression; the text stays valid for the
  // statement.
  ExprValueView leaf(const BoundExpr& e, const ExprNode* n) {
    using T = ExprValue::Type;
    // Names are found by the address of their node. An unset one becomes empty text, as in
    // to_expr(), so both ways of evaluating treat it alike.
    switch (n->kind) {
      case EK_NUMBER:
        return ExprValueView{T::Number, n->number, {}};
      case EK_TEXT:
        return ExprValueView{T::Text, 0, std::string_view(n->text, n->text_length)};
      case EK_NAME:
        for (const auto& [node, op] : e.names) {
          if (node != n) continue;
          const EventScalar v = get(op);
          switch (v.kind) {
            case Kind::Number:
              return std::isnan(v.number) ? ExprValueView{}
                                          : ExprValueView{T::Number, v.number, {}};
            case Kind::Text:
              return ExprValueView{T::Text, 0, v.text};
            case Kind::Unset:
              return ExprValueView{T::Text, 0, {}};
          }
        }
        return ExprValueView{};
      default:
        return ExprValueView{};
    }
  }

  std::string_view number_text(const BoundExpr& e, const ExprNode* n) {
    // Kept for the life of the bound template. A new entry may move the ones before it, so the
    // view must be used before another number text is made; a comparison makes at most one.
    for (const auto& [node, text] : e.number_texts) {
      if (node == n) return text;
    }
    char buf[32];
    auto& texts = e.number_texts;
    texts.emplace_back(n, std::string(expr_number_text(n->number, buf)));
    return texts.back().second;
  }

  // An operand of a node of a direct expression: its binding checked that
  // each node has the operands it needs, all held in the node itself.
  static const ExprNode* operand(const ExprNode* n, int32_t index) {
    static_assert(kExprInlineOperands >= 2);
    return n->u.operands[index];
  }

  // The truth of an expression of comparisons, AND, OR and NOT, as the
  // expression evaluator would give it.
  bool direct_truth(const BoundExpr& e, const ExprNode* n) {
    switch (n->kind) {
      case EK_AND:
        // The right side isn't read when the left side decides, here and for OR.
        return direct_truth(e, operand(n, 0)) && direct_truth(e, operand(n, 1));
      case EK_OR:
        return direct_truth(e, operand(n, 0)) || direct_truth(e, operand(n, 1));
      case EK_NOT:
        return !direct_truth(e, operand(n, 0));
      case EK_EQ:
      case EK_NE:
      case EK_GT:
      case EK_GE:
      case EK_LT:
      case EK_LE: {
        const ExprNode* an = operand(n, 0);
        const ExprNode* bn = operand(n, 1);
        ExprValueView a = leaf(e, an);
        ExprValueView b = leaf(e, bn);
        // A number constant against a text compares as its text: made once.
        if (a.type == ExprValue::Type::Text && bn->kind == EK_NUMBER) {
          b = ExprValueView{ExprValue::Type::Text, 0, number_text(e, bn)};
        } else if (b.type == ExprValue::Type::Text && an->kind == EK_NUMBER) {
          a = ExprValueView{ExprValue::Type::Text, 0, number_text(e, an)};
        }
        const int c = expr_compare(a, b, (n->flags & EXPR_FLAG_PREFIX_COMPARE) != 0, false);
        switch (n->kind) {
          case EK_EQ:
            return c == 0;
          case EK_NE:
            return c != 0;
          case EK_GT:
            return c > 0;
          case EK_GE:
            return c >= 0;
          case EK_LT:
            return c < 0;
          default:
            return c <= 0;
        }
      }
      default: {
        // An operand standing alone: a number is true unless it is 0 or NaN, a text unless it is
        // empty or blank. This differs from has_value(), where 0 counts as a value.
        const ExprValueView v = leaf(e, n);
        switch (v.type) {
          case ExprValue::Type::Number:
            return !std::isnan(v.number) && v.number != 0;
          case ExprValue::Type::Text:
            return v.text.find_first_not_of(' ') != std::string_view::npos;
          case ExprValue::Type::Missing:
            break;
        }
        return false;
      }
    }
  }

  // Evaluates a bound expression; false when it failed (error_ says why).
  bool evaluate(int32_t index, ExprValue* out) {
    const BoundExpr& e = bound_.exprs[static_cast<size_t>(index)];
    // The evaluator calls this for name nodes. Returning false says that the name has no binding.
    const ExprNodeResolver resolver = [this, &e](const ExprNode* n, ExprValue* v) {
      for (const auto& [node, op] : e.names) {
        if (node == n) {
          *v = to_expr(get(op));
          return true;
        }
      }
      return false;
    };
    std::string error;
    if (expr_evaluate_by_node(e.root, resolver, out, &error) < 0) {
      // The first reason is kept: when a nested call has failed already, its text says more than
      // that of the expression around it.
      if (error_.empty()) error_ = error.empty() ? "the expression could not be evaluated" : error;
      return false;
    }
    return true;
  }

  // 1 when the statement's condition holds, 0 when not, -1 when it failed.
  int holds(const BoundStatement& st) {
    // Starts the scratch texts anew, so a view obtained before this call must not be used after
    // it.
    frame_.scratch_used = 0;
    const events::BoundCondition& c = st.condition;
    if (c.simple == 0) {
      if (c.expr < 0) return 0;  // its expression did not compile
      const BoundExpr& e = bound_.exprs[static_cast<size_t>(c.expr)];
      // A direct expression is tested without building ExprValues or copying texts.
      if (e.direct) return direct_truth(e, e.root) ? 1 : 0;
      ExprValue v;
      if (!evaluate(c.expr, &v)) return -1;
      return expr_true(v) ? 1 : 0;  // a negation is part of the expression
    }
    const int32_t* args = bound_.roots.data() + c.first;
    bool r = true;
    char a_buf[32], b_buf[32];
    switch (c.simple) {
      // The first operand against each of the others until one matches: "DATA" against "header"
      // and "data " holds at the second. `at` stays valid meanwhile, as it has its own buffer and
      // scratch strings don't move.
      case EOK_CMP: {
        r = false;
        if (c.count < 2) break;
        const EventScalar a = get(args[0]);
        const std::string_view at = as_text(a, a_buf);
        for (int32_t i = 1; i < c.count && !r; ++i) {
          r = equal_without_case(at, as_text(get(args[i]), b_buf));
        }
        break;
      }
      case EOK_ANY:
        r = false;
        for (int32_t i = 0; i < c.count && !r; ++i) r = has_value(get(args[i]));
        break;
      // A plain search that heeds case: "Data" isn't found in "mydata". An empty second operand is
      // found in any text.
      case EOK_CONTAINS: {
        r = false;
        if (c.count < 2) break;
        const EventScalar a = get(args[0]);
        const std::string_view at = as_text(a, a_buf);
        r = at.find(as_text(get(args[1]), b_buf)) != std::string_view::npos;
        break;
      }
      default:  // a plain list, EXISTS: every operand has a value
        // Stops at the first operand without a value; an empty list holds.
        for (int32_t i = 0; i < c.count && r; ++i) r = has_value(get(args[i]));
        break;
    }
    if (!error_.empty()) return -1;  // a call among the operands failed
    // Flips the result when the condition was negated. The compiled form returned above and never
    // gets here, so it can't be negated twice.
    return (r != c.negated) ? 1 : 0;
  }

  // --- output

  // The open memory stream's contents, or none when the output is the document.
  std::string* memory_output() {
    return rt_.output.empty() ? nullptr
                              : &rt_.streams[static_cast<size_t>(rt_.output.back())].contents;
  }

  // The blanks a document line's first text gets.
  size_t line_blanks() const {
    // Level 2 with an indent setting of 3 gives 6 blanks. A negative setting counts as 0, which
    // keeps the size_t product from becoming huge.
    return static_cast<size_t>(std::max(0, rt_.indent_level)) *
           static_cast<size_t>(std::max(0, settings_->indent));
  }

  // emit() for a text known to hold no line break (a literal checked when
  // it was bound): no search for one.
  [[gnu::always_inline]] void emit_plain(std::string_view t) {
    // Leaving on empty text before the line start is looked at keeps blank lines free of
    // indentation, and the line still counts as not begun.
    if (t.empty()) return;
    if (std::string* memory = memory_output()) {
      memory->append(t);
      return;
    }
    bool& start = rt_.line_start[stream_code_];
    if (start) {
      // The indentation is added when a line's first text arrives, not at the line break, so NDENT
      // and XDENT between the two still count for the new line.
      rt_.pending.append(line_blanks(), ' ');
      start = false;
    }
    rt_.pending.append(t);
  }

  // Text for the current output as it is: a memory stream's contents, or the
  // document, where a line's first character gets the indentation.
  void emit(std::string_view t) {
    while (!t.empty()) {
      // Goes line by line. In the document at 6 blanks, "a\n\nb" becomes 6 blanks and a, an empty
      // line, then 6 blanks and b. A memory stream takes the text without indentation and leaves
      // the document's line state alone.
      const size_t nl = t.find('\n');
      if (nl == std::string_view::npos) {
        emit_plain(t);
        return;
      }
      emit_plain(t.substr(0, nl));
      if (std::string* memory = memory_output()) {
        memory->push_back('\n');
      } else {
        rt_.pending.push_back('\n');
        rt_.line_start[stream_code_] = true;
      }
      t.remove_prefix(nl + 1);
    }
  }

  void append_mapped(std::string& out, std::string_view t) {
    if (map_ == nullptr) {
      out.append(t);
      return;
    }
    // Runs of characters the map leaves alone are appended whole.
    size_t run = 0;
    for (size_t i = 0; i < t.size(); ++i) {
      const auto b = static_cast<unsigned char>(t[i]);
      if (!map_->mapped[b]) continue;
      // With "<" mapped to "&lt;", the text "a<b" adds the run "a", then "&lt;", and sets the
      // run's start to 2; the append after the loop adds "b".
      out.append(t.data() + run, i - run);
      out.append(map_->replacement[b]);
      run = i + 1;
    }
    out.append(t.data() + run, t.size() - run);
  }

  // A variable's value into `out`: broken into pieces by BREAKTEXT_*, each
  // piece through the character map.
  void append_value(std::string& out, std::string_view t, bool map) {
    // Unmapped text, such as literals and stream contents, isn't broken into pieces either.
    if (!map) {
      out.append(t);
      return;
    }
    const int32_t width = settings_->breaktext_width;
    // Broken only when longer than both the length setting and the width. Sizes are those of the
    // text before mapping, so a replacement is never cut in two, though a mapped piece may come
    // out longer than the width.
    if (width <= 0 || t.size() <= static_cast<size_t>(std::max(0, settings_->breaktext_length)) ||
        t.size() <= static_cast<size_t>(width)) {
      append_mapped(out, t);
      return;
    }
    const auto w = static_cast<size_t>(width);
    const double ratio = std::clamp(settings_->breaktext_ratio, 0.0, 1.0);
    // The nearest place to the piece's start where a blank may end it: width 10 and ratio 0.5 give
    // 5. At least 1, since the size_t loop below could not end at 0 and a cut at 0 could leave an
    // empty piece.
    const size_t earliest =
        std::max<size_t>(1, static_cast<size_t>(ratio * static_cast<double>(w)));
    const std::string_view split =
        settings_->split.empty() ? std::string_view("\n") : settings_->split;
    bool first = true;
    while (!t.empty()) {
      // The separator goes between pieces and is not mapped, so it can hold markup.
      if (!first) out.append(split);
      first = false;
      if (t.size() <= w) {
        append_mapped(out, t);
        break;
      }
      // Searches back from the width for a blank, which is dropped. At width 10 with `earliest` 5,
      // "the quick brown fox" has its blank at 9 and gives "the quick" and "brown fox". With no
      // blank in reach the piece is cut at the width and nothing is dropped. t[w] exists because
      // the text is longer than w here.
      size_t cut = w, skip = 0;
      for (size_t p = w; p >= earliest; --p) {
        if (t[p] == ' ') {
          cut = p;
          skip = 1;
          break;
        }
      }
      append_mapped(out, t.substr(0, cut));
      t.remove_prefix(cut + skip);
    }
  }

  // The text of PUT-like operands into `out`; false (nothing to write) when
  // `quote` and a variable has no value.
  bool assemble(std::string& out, int32_t first, int32_t count, bool quote) {
    char buf[32];
    for (int32_t i = 0; i < count; ++i) {
      const int32_t index = bound_.roots[static_cast<size_t>(first + i)];
      const BoundOp& op = bound_.ops[static_cast<size_t>(index)];
      // Handled before the quoting, so a line break is neither quoted nor mapped.
      if (op.kind == OpKind::LineBreak) {
        out.push_back('\n');
        continue;
      }
      const EventScalar v = get(index);
      const std::string_view t = as_text(v, buf);
      if (quote && op.variable) {
        // One empty variable drops the whole PUTQ, literals included. `out` may be partly filled
        // by then, which is why put() assembles quoted text in the frame and not in the pending
        // text.
        if (t.empty()) return false;
        out.push_back('"');
      }
      // A stream's contents go in as they are, since the text was mapped, where it had to be, when
      // it was put into the stream.
      append_value(out, t, op.variable && op.kind != OpKind::Stream);
      if (quote && op.variable) out.push_back('"');
    }
    return true;
  }

  Flow put(const BoundStatement& st, bool quote, bool line) {
    if (st.literal_only) {
      if (st.literal_newline) {
        emit(st.literal);
      } else {
        emit_plain(st.literal);
      }
      return Flow::Next;
    }
    if (!quote && rt_.output.empty() && !rt_.line_start[stream_code_])
      return put_in_place(st, line);
    // Assembled apart from the output, because an operand may be the very stream being written to,
    // and so that a failure halfway writes nothing.
    std::string& out = frame_.text;
    out.clear();
    const bool whole = assemble(out, st.first, st.count, quote);
    if (!error_.empty()) return Flow::Failed;
    if (!whole) return Flow::Next;
    if (line) out.push_back('\n');
    emit(out);
    return Flow::Next;
  }

  // put() in the middle of a document line: the operands go straight after
  // the pending text. Only a line break followed by more text needs what
  // emit() does (the indentation of the new line): that tail is moved
  // through it.
  Flow put_in_place(const BoundStatement& st, bool line) {
    std::string& out = rt_.pending;
    // Marks where this statement's text begins, so that it can be taken out again. The result of
    // assemble() isn't needed: without quoting it is true in all cases.
    const size_t from = out.size();
    assemble(out, st.first, st.count, false);
    if (!error_.empty()) {
      out.resize(from);
      return Flow::Failed;
    }
    if (line) out.push_back('\n');
    if (out.size() == from || out.find('\n', from) == std::string::npos) return Flow::Next;
    if (line_blanks() == 0) {
      // Without indentation the text is right as it stands; just the line state has to follow its
      // last character.
      rt_.line_start[stream_code_] = out.back() == '\n';
      return Flow::Next;
    }
    std::string& tail = frame_.text;
    // With `start` still false, emit() adds no blanks before the tail's first line and indents the
    // lines after it. The tail must be copied out first, as emit() appends to the same pending
    // string.
    tail.assign(out, from, std::string::npos);
    out.resize(from);
    emit(tail);
    return Flow::Next;
  }

  // --- memory

  void store_value(MemVar& var, StoredValue* target, Kind kind, double number,
                   std::string_view text) {
    target->kind = kind;
    target->number = number;
    // A statement that sets the same text at every event leaves it in place.
    if (target->text.size() != text.size() ||
        (!text.empty() && std::memcmp(target->text.data(), text.data(), text.size()) != 0)) {
      target->text.assign(text);
    }
    // Records the first store after creation or reset; later ones keep the place in the order.
    // Storing an element marks its variable too.
    if (var.made == 0) var.made = ++rt_.clock;
  }

  // Stores into a $variable or an element of one.
  void store(int32_t target, Kind kind, double number, std::string_view text) {
    if (target < 0) return;
    const BoundOp& op = bound_.ops[static_cast<size_t>(target)];
    if (op.kind == OpKind::Memory) {
      MemVar& var = rt_.vars[static_cast<size_t>(op.id)];
      store_value(var, &var.value, kind, number, text);
    } else if (op.kind == OpKind::Element) {
      // Storing creates the entry when it is missing. A position that isn't a whole number of 1 or
      // more gives no entry, and the value is dropped.
      MemEntry* e = element(op, true);
      if (e != nullptr) {
        MemVar& var = rt_.vars[static_cast<size_t>(op.id)];
        store_value(var, &e->value, kind, number, text);
      }
    } else if (op.kind == OpKind::Stream) {
      MemStream& s = rt_.streams[static_cast<size_t>(op.id)];
      s.contents.assign(text);
      if (!s.exists) s.made = ++rt_.clock;
      s.exists = true;
    }
  }

  // The operands' values back to back, unmapped (SET, PUTLOG); false when
  // one failed.
  bool joined(const BoundStatement& st, std::string* text) {
    text->clear();
    char buf[32];
    for (int32_t i = 0; i < st.count; ++i) {
      text->append(as_text(get(bound_.roots[static_cast<size_t>(st.first + i)]), buf));
    }
    return error_.empty();
  }

  Flow set(const BoundStatement& st) {
    // Joined in the frame before anything is stored, so a variable can be part of its own new
    // value: with $x at "ab", setting $x to $x and "c" gives "abc".
    if (!joined(st, &frame_.text)) return Flow::Failed;
    store(st.target, Kind::Text, 0, frame_.text);
    return Flow::Next;
  }

  Flow eval(const BoundStatement& st) {
    if (st.expr < 0) return Flow::Next;  // its expression did not compile
    ExprValue r;
    if (!evaluate(st.expr, &r)) return Flow::Failed;
    switch (r.type) {
      case ExprValue::Type::Number:
        store(st.target, Kind::Number, r.number, {});
        break;
      case ExprValue::Type::Missing:
        // NaN keeps the result a number without a value: has_value() refuses it and to_expr()
        // gives a missing value again.
        store(st.target, Kind::Number, NAN, {});
        break;
      case ExprValue::Type::Text:
        store(st.target, Kind::Text, 0, r.text);
        break;
    }
    return Flow::Next;
  }

  void unset(const BoundStatement& st) {
    if (st.target < 0) {
      // Without a target, every variable is emptied.
      for (MemVar& v : rt_.vars) reset(v);
      return;
    }
    const BoundOp& op = bound_.ops[static_cast<size_t>(st.target)];
    if (op.kind == OpKind::Memory) {
      reset(rt_.vars[static_cast<size_t>(op.id)]);
    } else if (op.kind == OpKind::Element) {
      // The entry and its key stay and only the value goes, so later positions and the key index
      // don't shift. The entry isn't created if it doesn't exist.
      if (MemEntry* e = element(op, false); e != nullptr) e->value = StoredValue{};
    }
  }

  // The memory stream a statement names (a stream name, or a $variable whose
  // value names it); -1 for none.
  int32_t stream_of(const BoundStatement& st) {
    if (st.target < 0) return -1;
    const BoundOp& op = bound_.ops[static_cast<size_t>(st.target)];
    if (op.kind == OpKind::Stream) return op.id;
    char buf[32];
    const std::string_view name = trim_right(as_text(get(st.target), buf));
    if (name.empty()) return -1;
    // May add a stream to the runtime's list and so move the others: take references to a stream
    // after this call, not before.
    return rt_.stream_id(name);
  }

  void iterate(const BoundStatement& st, bool first) {
    MemVar& var = rt_.vars[static_cast<size_t>(bound_.ops[static_cast<size_t>(st.target)].id)];
    // ITERATE goes to the first entry and NEXT to the one after the cursor. Past the end the
    // cursor is held at the entry count and _NAME_ and _VALUE_ become unset, which a loop can test
    // to stop.
    var.cursor = first ? 0 : var.cursor + 1;
    if (var.cursor >= var.entries.size()) {
      var.cursor = var.entries.size();
      rt_.iter_name = StoredValue{};
      rt_.iter_value = StoredValue{};
      return;
    }
    const MemEntry& e = var.entries[var.cursor];
    if (e.keyed) {
      rt_.iter_name.set(text_value(e.key));
    } else {
      // An entry without a key is named by its position from 1, the same number element() takes.
      rt_.iter_name.set(number_value(static_cast<double>(var.cursor + 1)));
    }
    rt_.iter_value.set(e.value.view());
  }

  // --- events

  Flow trigger(std::string_view name, int32_t part) {
    // Depth counts the runs in progress, this one included, so the 51st nested run is refused. The
    // limit itself is passed as the message's detail.
    if (rt_.depth >= kMaxTriggerDepth) {
      error_ = std::to_string(kMaxTriggerDepth);
      failure_message_ = kMessageTooDeep;
      return Flow::Failed;
    }
    // The triggered event may write to the document at once, so the text collected so far has to
    // go first.
    if (Status s = flush_pending(); s < 0) {
      status_ = s;
      return Flow::Error;
    }
    const EventRunPart which =
        part == 1 ? EVENT_RUN_START : (part == 2 ? EVENT_RUN_FINISH : current_);
    const Status s = doc_.trigger(name, which);
    // Read again after the event, so that the line state used from here on is that of the
    // document's current stream.
    stream_code_ = doc_.stream_code() & 7;
    if (s < 0) {
      status_ = s;
      return Flow::Error;
    }
    // A STOP inside the triggered event ends this run too, and through it the runs further out.
    return rt_.stop ? Flow::End : Flow::Next;
  }

  // PUTVARS and DOVARS: each variable of the kind as _NAME_ and _VALUE_.
  Flow vars(const BoundStatement& st) {
    // Copied and put back at the end, so a walk started by an event inside another walk doesn't
    // disturb the outer one's _NAME_ and _VALUE_.
    const StoredValue saved_name = rt_.iter_name, saved_value = rt_.iter_value;
    Flow f = Flow::Next;
    auto each = [&](const EventScalar& name, const EventScalar& value) {
      // Once an event has ended the run or failed, the remaining items are passed over without
      // effect and the first outcome is returned.
      if (f != Flow::Next) return;
      rt_.iter_name.set(name);
      rt_.iter_value.set(value);
      if (st.type == EST_PUTVARS) {
        f = put(st, false, false);
      } else {
        f = trigger(st.name, 0);
      }
    };
    switch (st.vars_kind) {
      case 1:  // EVENT
        for (int32_t n = 0; n < kEventNamedSlots; ++n) {
          // These two show the iteration itself, which this walk is changing, so they are left
          // out.
          if (n == ES_ITER_VALUE || n == ES_ITER_NAME) continue;
          const EventScalar v = slot(n);
          if (v.kind != Kind::Unset) each(text_value(kEventSlotTable[n].variable), v);
        }
        break;
      case 2: {  // MEM
        // By index: an event the walk fires may add variables.
        std::vector<size_t> made;
        for (size_t i = 0; i < rt_.vars.size(); ++i) {
          if (rt_.vars[i].made != 0 && rt_.vars[i].value.kind != Kind::Unset) made.push_back(i);
        }
        // In the order of first setting, not of number: numbers are given when a name is first
        // bound, which may be long before it has a value.
        std::sort(made.begin(), made.end(),
                  [this](size_t a, size_t b) { return rt_.vars[a].made < rt_.vars[b].made; });
        for (size_t i : made) {
          // Copies, because the triggered event may change this variable or make the list grow and
          // move.
          const std::string name = rt_.vars[i].name;
          const StoredValue value = rt_.vars[i].value;
          each(text_value(name), value.view());
        }
        break;
      }
      case 3:  // STYLE
        for (int32_t n = 1; n <= kStyleNumbers; ++n) {
          EventScalar v;
          if (doc_.style_value(n, &v) && v.kind != Kind::Unset) each(number_value(n), v);
        }
        break;
      case 4:  // DYNAMIC
        for (int32_t i = 0; i < kMaxOptions; ++i) {
          std::string_view name;
          EventScalar v;
          if (!doc_.option_at(i, &name, &v)) break;
          each(text_value(name), v);
        }
        break;
      case 5: {  // STREAM
        std::vector<int32_t> made;
        for (size_t i = 0; i < rt_.streams.size(); ++i) {
          if (rt_.streams[i].exists) made.push_back(static_cast<int32_t>(i));
        }
        std::sort(made.begin(), made.end(), [this](int32_t a, int32_t b) {
          return rt_.streams[static_cast<size_t>(a)].made <
                 rt_.streams[static_cast<size_t>(b)].made;
        });
        for (int32_t i : made) {
          const MemStream s = rt_.streams[static_cast<size_t>(i)];
          each(text_value(s.name), text_value(s.contents));
        }
        break;
      }
      case 6: {  // $x: its entries
        if (st.target < 0) break;
        // The whole variable is copied, so the walk covers the entries present at its start,
        // whatever the events do to them.
        const MemVar var =
            rt_.vars[static_cast<size_t>(bound_.ops[static_cast<size_t>(st.target)].id)];
        for (size_t i = 0; i < var.entries.size(); ++i) {
          const MemEntry& e = var.entries[i];
          each(e.keyed ? text_value(e.key) : number_value(static_cast<double>(i + 1)),
               e.value.view());
        }
        break;
      }
      default:
        break;
    }
    rt_.iter_name = saved_name;
    rt_.iter_value = saved_value;
    return f;
  }

  Flow execute(const BoundStatement& st) {
    frame_.scratch_used = 0;
    switch (st.type) {
      case EST_PUT:
        return put(st, false, false);
      case EST_PUTQ:
        return put(st, true, false);
      case EST_PUTL:
        return put(st, false, true);
      case EST_PUTLOG:
        if (!joined(st, &frame_.text)) return Flow::Failed;
        host_log_printf("%.*s", static_cast<int>(frame_.text.size()), frame_.text.data());
        return Flow::Next;
      case EST_SET:
        return set(st);
      case EST_EVAL:
        return eval(st);
      case EST_UNSET:
        unset(st);
        return Flow::Next;
      case EST_TRIGGER:
        return trigger(st.name, st.part);
      case EST_BLOCK:
        // A name is listed once, so one UNBLOCK undoes any number of BLOCKs.
        if (std::find(rt_.blocked.begin(), rt_.blocked.end(), st.name) == rt_.blocked.end()) {
          rt_.blocked.push_back(st.name);
        }
        return Flow::Next;
      case EST_UNBLOCK:
        rt_.blocked.erase(std::remove(rt_.blocked.begin(), rt_.blocked.end(), st.name),
                          rt_.blocked.end());
        return Flow::Next;
      case EST_BREAK:
        return Flow::End;
      case EST_STOP:
        rt_.stop = true;
        return Flow::End;
      case EST_NDENT:
        ++rt_.indent_level;
        return Flow::Next;
      case EST_XDENT:
        // Stops at 0: an XDENT too many is forgotten, and the next NDENT gives level 1 again.
        rt_.indent_level = std::max(0, rt_.indent_level - 1);
        return Flow::Next;
      case EST_OPEN: {
        const int32_t id = stream_of(st);
        if (id < 0) return Flow::Next;
        MemStream& s = rt_.streams[static_cast<size_t>(id)];
        if (!s.exists) s.made = ++rt_.clock;
        s.exists = true;
        // Opening doesn't empty the stream: new text goes after what it holds. A stream opened
        // twice is on the stack twice and needs two CLOSEs.
        rt_.output.push_back(id);
        return Flow::Next;
      }
      case EST_CLOSE:
        // Output returns to the stream opened before, or to the document when none is left.
        if (!rt_.output.empty()) rt_.output.pop_back();
        return Flow::Next;
      case EST_PUTSTREAM: {
        const int32_t id = stream_of(st);
        if (id < 0 || !rt_.streams[static_cast<size_t>(id)].exists) return Flow::Next;
        std::string& copy = frame_.text;  // the stream may be the output itself
        copy = rt_.streams[static_cast<size_t>(id)].contents;
        emit(copy);
        return Flow::Next;
      }
      case EST_DELSTREAM: {
        const int32_t id = stream_of(st);
        if (id < 0) return Flow::Next;
        MemStream& s = rt_.streams[static_cast<size_t>(id)];
        s.contents.clear();
        // A stream that is still open is emptied but goes on existing, as more text may follow;
        // otherwise it reads as unset and leaves the STREAM walk.
        if (std::find(rt_.output.begin(), rt_.output.end(), id) == rt_.output.end()) {
          s.exists = false;
          s.made = 0;
        }
        return Flow::Next;
      }
      case EST_FLUSH: {
        // The interpreter's own text goes first; flushing the document alone would leave it
        // behind.
        Status s = flush_pending();
        if (s >= 0) s = doc_.flush();
        if (s < 0) {
          status_ = s;
          return Flow::Error;
        }
        return Flow::Next;
      }
      case EST_PUTVARS:
      case EST_DOVARS:
        return vars(st);
      case EST_ITERATE:
      case EST_NEXT:
        iterate(st, st.type == EST_ITERATE);
        return Flow::Next;
      default:
        return Flow::Next;
    }
  }

  EventRuntime& rt_;
  EventDocument& doc_;
  const EventRunRequest& req_;
  BoundTemplate& bound_;
  Frame& frame_;
  // Null when the document has no character map; values then go out unchanged.
  const EventCharMap* map_ = nullptr;
  const EventTagsetSettings* settings_ = nullptr;
  int32_t stream_code_ = 0;
  // The part now running, which a TRIGGER without a part of its own passes on.
  EventRunPart current_ = EVENT_RUN_START;
  std::string error_;  // why the statement failed
  // trigger() changes this for runs nested too deep, and failed() sets it back after the report.
  int32_t failure_message_ = kMessageFailed;
  Status status_ = ST_OK;
};

}  // namespace

EventRuntime* event_runtime_create() {
  return new EventRuntime();
}

void event_runtime_destroy(EventRuntime* runtime) {
  delete runtime;
}

void event_runtime_forget_templates(EventRuntime* runtime) {
  if (runtime == nullptr) return;
  runtime->templates.clear();
  // These point into the map just cleared and must go with it.
  for (EventRuntime::RecentTemplate& r : runtime->recent) r = {};
}

bool event_runtime_any_blocked(const EventRuntime* runtime) {
  return runtime != nullptr && !runtime->blocked.empty();
}

bool event_runtime_blocked(const EventRuntime* runtime, std::string_view event_name) {
  if (runtime == nullptr || runtime->blocked.empty()) return false;
  for (const std::string& b : runtime->blocked) {
    // The list is in lower case but the event's name may come in any case, hence the comparison
    // without case.
    if (events::same_name(b, event_name)) return true;
  }
  return false;
}

Status event_run(EventRuntime* runtime, EventDocument& document, const EventRunRequest& request) {
  if (runtime == nullptr || request.event == nullptr) return ST_ARG_REJECTED;
  // Known templates skip the class check: it costs more than the whole run.
  std::unique_ptr<BoundTemplate>* known = nullptr;
  for (const EventRuntime::RecentTemplate& r : runtime->recent) {
    // Points at the map's own slot, so a template bound again below is seen here without updating
    // this table.
    if (r.event == request.event) known = r.slot;
  }
  if (known == nullptr) {
    if (auto it = runtime->templates.find(request.event); it != runtime->templates.end()) {
      known = &it->second;
    } else if (!is_template(request.event)) {
      return ST_ARG_REJECTED;
    } else {
      // Makes an empty slot, which the test below fills. An object that isn't a template was
      // turned away before this and leaves no entry.
      known = &runtime->templates[request.event];
    }
    // The oldest of the four entries is replaced in turn; using an entry doesn't make it younger.
    runtime->recent[runtime->recent_next] = {request.event, known};
    runtime->recent_next = (runtime->recent_next + 1) % EventRuntime::kRecentTemplates;
  }
  const auto* part = reinterpret_cast<const EventPart*>(
      reinterpret_cast<const uint8_t*>(template_part(request.event)) + sizeof(TemplatePart));
  std::unique_ptr<BoundTemplate>& slot = *known;
  // Binds on first use, and again when the template's statement lists have been replaced or
  // changed in length.
  if (slot == nullptr || slot->start_list != part->start_list ||
      slot->finish_list != part->finish_list || slot->start_count != part->start_count ||
      slot->finish_count != part->finish_count) {
    slot = events::bind_template(runtime, part, request.tagset);
  }
  BoundTemplate* bound = slot.get();

  // Cleared only for an outermost run: a triggered run must leave the flag alone, or it could undo
  // a STOP meant for all of them.
  if (runtime->depth == 0) runtime->stop = false;
  ++runtime->depth;
  if (runtime->frames.size() < static_cast<size_t>(runtime->depth)) {
    // Frames are held by pointer so that adding one for a deeper run doesn't move those the outer
    // runs refer to.
    runtime->frames.push_back(std::make_unique<Frame>());
  }
  Frame* frame = runtime->frames[static_cast<size_t>(runtime->depth - 1)].get();
  Status s = ST_OK;
  {
    Run run(runtime, document, request, bound, frame);
    if (request.part != EVENT_RUN_FINISH) s = run.part(bound->parts[0], EVENT_RUN_START);
    // A STOP or a document error in the START part skips the FINISH part; a BREAK there ends just
    // its own part.
    if (s >= 0 && !runtime->stop && request.part != EVENT_RUN_START) {
      s = run.part(bound->parts[1], EVENT_RUN_FINISH);
    }
    // Written even after an error, so no text is left for the next event. The earlier error is the
    // one returned; the status of this write counts only when all went well before.
    const Status w = run.flush_pending();
    if (s >= 0) s = w;
  }
  --runtime->depth;
  if (runtime->depth == 0) runtime->stop = false;
  return s;
}

}  // namespace qor::host
