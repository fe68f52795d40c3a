// The host's side of TEMPLATE.EVENT: the load (184) that reads back the
// event frame the template compiler's store wrote (statements, operands,
// conditions, compiled expressions as their text), and the attachment of an
// event to the tagset that loaded it (878).
#include "host/template/event_template.h"

#include <string>

#include "common/abi/event_template.h"
#include "common/abi/vocabulary.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/expr/expr.h"
#include "host/internal.h"
#include "host/store/store.h"

namespace qor::host {
namespace {

// A stored part or operand list holds no more than this: a damaged count
// must not make the load allocate without end.
constexpr int32_t kMaxStoredCount = 1 << 20;

// Last number handed out by event_attach, shared by all event instances in the process. It only
// grows, so comparing two events' attach_order tells which was attached later.
int32_t g_attach_order = 0;

// Takes one record from the host allocator, or gives null when there is no memory. The loaders set
// only the fields they read and count on the others, such as next, call and condition, being zero.
template <class T>
T* record_new() {
  HostAllocator* a = host_allocator();
  return static_cast<T*>(a->allocate(a, sizeof(T), 0, 0));
}

// Accepts null, so callers can pass optional fields such as an operand's call without testing
// them. It frees the one block and follows no pointers in it.
void record_free(void* block) {
  if (block != nullptr) host_allocator()->free(host_allocator(), block, 0, FREE_UNSIZED);
}

// Reading position and string table for one load, passed by reference through all the load
// functions. The item is used only as text in the damage message.
struct Loader {
  StoreReader* r;
  const LoadContext* strings;
  std::string item;

  // Posts the damage message with the reader's present position and gives the status to return. A
  // value that was read and then refused already lies behind that position; a key that was only
  // peeked at still lies ahead of it.
  Status damaged() const {
    host_message(990, 52, {item, "_def_", std::to_string(r->position)});
    return ST_STORE_DAMAGED;
  }
  // Consumes a key and demands that it is the given one. A failed read passes on the reader's own
  // status without a message; only a wrong key is reported as damage.
  Status expect(int16_t key) {
    int16_t got = 0;
    const Status s = reader_get_i16(r, &got);
    if (s < 0) return s;
    return got == key ? ST_OK : damaged();
  }
  // The next record key, without reading it.
  int16_t peek() {
    // Both position and failure are put back, so looking ahead at the end of the data gives 0 and
    // leaves no failed state behind for the real read.
    const int32_t at = r->position;
    int16_t key = 0;
    if (reader_get_i16(r, &key) < 0) key = 0;
    r->position = at;
    r->failure = 0;
    return key;
  }
  // Reads a count and refuses a negative one or one above the limit: 1048576 still passes, 1048577
  // is damage. On refusal the bad value stays in *out, so callers must test the status before
  // using it.
  Status count(int32_t* out) {
    const Status s = reader_get_i32(r, out);
    if (s < 0) return s;
    return *out >= 0 && *out <= kMaxStoredCount ? ST_OK : damaged();
  }
  // Strings are stored as indexes; the load context turns the index into the string.
  Status string(HostString** out) {
    int32_t index = 0;
    const Status s = reader_get_i32(r, &index);
    return s < 0 ? s : load_context_value(*strings, index, out);
  }
  // An expression is stored as its text and compiled again here, so text that no longer compiles
  // counts as damage. The resulting tree belongs to the statement or condition that holds it and
  // goes in event_statements_free.
  Status expression(ExprNode** out) {
    Status s = expect(kEventExpressionRecord);
    std::string text;
    if (s >= 0) s = reader_get_text(r, &text);
    if (s < 0) return s;
    std::string error;
    if (expr_compile(text, out, &error) < 0) return damaged();
    return ST_OK;
  }
};

// Appends count operands to the list held by first and last; a count of 0 leaves both as they are.
// Each record is linked before its fields are read, so after a failure the partly read operand is
// still reached when the statement is freed.
Status load_operands(Loader& l, int32_t count, EventOperand** first, EventOperand** last) {
  for (int32_t i = 0; i < count; ++i) {
    auto* op = record_new<EventOperand>();
    if (op == nullptr) return ST_NO_MEMORY;
    if (*last != nullptr) {
      (*last)->next = op;
    } else {
      *first = op;
    }
    *last = op;
    Status s = reader_get_i32(l.r, &op->kind);
    if (s >= 0) s = l.string(&op->text);
    if (s < 0) return s;
    // Every operand the compile makes has a kind of the list and a text.
    if (op->kind < 0 || op->kind > EOK_STREAM_NAME || op->text == nullptr) return l.damaged();
    // What follows the text depends on the kind: a number for a style or event variable, an
    // argument count for a function, and nothing for the rest, whose value is the text itself.
    if (op->kind == EOK_STYLE || op->kind == EOK_EVENT_VAR) {
      s = reader_get_i32(l.r, &op->value.number);
    } else if (op->kind == EOK_FUNCTION) {
      // The call record hangs on the operand before its count is read, so that free_operands finds
      // it even if that read fails.
      op->call = record_new<EventCallRecord>();
      if (op->call == nullptr) return ST_NO_MEMORY;
      s = reader_get_i32(l.r, &op->call->argument_count);
    } else {
      op->value.string = op->text;
    }
    if (s < 0) return s;
  }
  return ST_OK;
}

// Reads kind, negation, operand count and the simple flag, then an optional expression, then the
// operands. The condition is attached to its statement first, so a failure at any later step
// leaves it to be freed with the statement.
Status load_condition(Loader& l, EventStatement* st) {
  auto* c = record_new<EventCondition>();
  if (c == nullptr) return ST_NO_MEMORY;
  st->condition = c;
  Status s = l.expect(ER_CONDITION);
  if (s >= 0) s = reader_get_i32(l.r, &c->kind);
  if (s >= 0) s = reader_get_i32(l.r, &c->negated);
  if (s >= 0) s = l.count(&c->operand_count);
  if (s >= 0) s = reader_get_i32(l.r, &c->simple);
  // Only a condition that is not simple can have an expression, and even then it may be absent.
  // The peek decides, since the next record is otherwise the operand list.
  if (s >= 0 && c->simple == 0 && l.peek() == kEventExpressionRecord) {
    s = l.expression(&c->expression);
  }
  if (s >= 0) s = l.expect(ER_OPERANDS);
  if (s < 0) return s;
  return load_operands(l, c->operand_count, &c->operands, &c->last_operand);
}

Status load_operand_list(Loader& l, EventStatement* st, int32_t count) {
  st->operand_count = static_cast<uint16_t>(count);
  const Status s = l.expect(ER_OPERANDS);
  return s < 0 ? s : load_operands(l, count, &st->operands, &st->last_operand);
}

// Chooses the body's layout by the next key, which the peek leaves in place; each case therefore
// consumes it again through expect. load_part has already checked that this key suits the
// statement's type.
Status load_statement_body(Loader& l, EventStatement* st) {
  int32_t n = 0;
  Status s = ST_OK;
  switch (l.peek()) {
    case ER_NAMED: {
      int32_t part = 0;
      s = l.expect(ER_NAMED);
      if (s >= 0) s = l.string(&st->name);
      if (s >= 0) s = reader_get_i32(l.r, &part);
      st->part = static_cast<uint8_t>(part);
      return s;
    }
    case ER_BARE:
      return l.expect(ER_BARE);
    case ER_DOVARS:
      s = l.expect(ER_DOVARS);
      if (s >= 0) s = reader_get_i32(l.r, &st->vars_kind);
      return s < 0 ? s : l.string(&st->name);
    case ER_PUTVARS:
      s = l.expect(ER_PUTVARS);
      if (s >= 0) s = reader_get_i32(l.r, &st->vars_kind);
      if (s >= 0) s = l.count(&n);
      return s < 0 ? s : load_operand_list(l, st, n);
    case kEventExpressionRecord:
      // An expression stands in front of the ordinary counted body, so after reading it the code
      // goes on to the count and operands.
      if ((s = l.expression(&st->expression)) < 0) return s;
      [[fallthrough]];
    case ER_COUNT:
      s = l.expect(ER_COUNT);
      if (s >= 0) s = l.count(&n);
      return s < 0 ? s : load_operand_list(l, st, n);
    default:
      return l.damaged();
  }
}

// Reads one labelled part: its key, statement count and flag, then that many statements appended
// at the tail. If it stops early, *count still holds the stored number although fewer statements
// are linked.
Status load_part(Loader& l, int16_t key, EventStatement** head, EventStatement** tail,
                 int32_t* count, int32_t* flag) {
  Status s = l.expect(key);
  if (s >= 0) s = l.count(count);
  if (s >= 0) s = reader_get_i32(l.r, flag);
  for (int32_t i = 0; s >= 0 && i < *count; ++i) {
    auto* st = record_new<EventStatement>();
    if (st == nullptr) return ST_NO_MEMORY;
    // Linking comes before reading, so a statement that turns out damaged still belongs to the
    // list and is released with the instance.
    if (*tail != nullptr) {
      (*tail)->next = st;
    } else {
      *head = st;
    }
    *tail = st;
    s = l.expect(ER_STATEMENT);
    if (s >= 0) s = reader_get_i32(l.r, &st->type);
    // The body must be the one the type is stored with: a named statement
    // keeps its name where others keep their operands.
    if (s >= 0 && (st->type < 0 || st->type > EST_CONTINUE)) s = l.damaged();
    if (s >= 0) {
      const int16_t body = l.peek();
      // EST_EVAL is the one type allowed a second form of body, one that opens with its
      // expression.
      const bool eval_expression = st->type == EST_EVAL && body == kEventExpressionRecord;
      if (body != event_statement_body_record(st->type) && !eval_expression) s = l.damaged();
    }
    if (s >= 0) s = load_statement_body(l, st);
    // A condition is optional and has no flag of its own; its key directly after the body
    // announces it.
    if (s >= 0 && l.peek() == ER_CONDITION) s = load_condition(l, st);
  }
  return s;
}

// Frees operands and their call records but not the texts, which came from the load context. The
// next pointer is taken before the record goes.
void free_operands(EventOperand* op) {
  while (op != nullptr) {
    EventOperand* next = op->next;
    record_free(op->call);
    record_free(op);
    op = next;
  }
}

// Lets the parent read its frame first, then reads this class's own in fixed order: begin key,
// version, start part, finish part, end key. Each step runs only if the one before succeeded.
// Statements read before a failure stay on the instance until event_destroy.
Status event_load(void* object, const BindingData* data, int32_t, int32_t count, ArgRecord* args) {
  if (count < 2) return ST_ARG_REJECTED;
  Status s = invoke_method(object, data->parent, MID_LOAD, count, args);
  // A parent without a load method is no error; reading goes on with this class's frame.
  if (s < 0 && s != ST_NO_METHOD) return s;
  Loader l{store_handle_reader(args[0].as_ptr()), static_cast<const LoadContext*>(args[1].as_ptr()),
           "event"};
  if (l.r == nullptr || l.strings == nullptr) return ST_ARG_REJECTED;
  EventPart* e = event_part(object, data);
  int32_t version = 0;
  s = l.expect(ER_FRAME_BEGIN);
  if (s >= 0) s = reader_get_i32(l.r, &version);
  if (s >= 0 && version != kEventSaveVersion) s = l.damaged();
  if (s >= 0) {
    s = load_part(l, ER_START, &e->start_list, &e->start_tail, &e->start_count, &e->has_start);
  }
  if (s >= 0) {
    s = load_part(l, ER_FINISH, &e->finish_list, &e->finish_tail, &e->finish_count, &e->has_finish);
  }
  if (s >= 0) s = l.expect(ER_FRAME_END);
  // Any failure inside this frame, lack of memory included, reaches the caller as ST_LOAD_FAILED.
  return s < 0 ? ST_LOAD_FAILED : ST_OK;
}

// Records the tagset and a fresh order number, the first being 1. Attaching again replaces both.
// The tagset is not owned: event_destroy does not release it.
Status event_attach(void* object, const BindingData* data, int32_t, int32_t count,
                    ArgRecord* args) {
  if (count < 1) return ST_ARG_REJECTED;
  EventPart* e = event_part(object, data);
  e->tagset = args[0].as_ptr();
  e->attach_order = ++g_attach_order;
  return ST_OK;
}

// The statements belong to the instance: they go with it, as does the
// state of a compile that was never discarded.
Status event_destroy(void* object, const BindingData* data, int32_t, int32_t count,
                     ArgRecord* args) {
  EventPart* e = event_part(object, data);
  event_statements_free(e->start_list);
  event_statements_free(e->finish_list);
  // Cleared so that nothing run by the parent's destroy can meet pointers to freed statements.
  e->start_list = e->finish_list = e->start_tail = e->finish_tail = nullptr;
  auto* part = instance_part<TemplatePart>(object, data);
  // Every definition's scratch record is large enough for the compile state
  // and zeroed when made, so a loaded event's reads as a state without a
  // builder.
  auto* st = reinterpret_cast<EventCompileState*>(part->scratch);
  if (st != nullptr) {
    if (st->expression_builder != nullptr) destroy_object(st->expression_builder);
    st->expression_builder = nullptr;
  }
  // The parent's destroy comes last because the steps above still need the object's parts.
  return destroy_through_parent(object, data, count, args);
}

// Gives the kind, the quoted text and any extra for the kind: a function FOO of two arguments ends
// in "FOO" (2 arguments).
std::string operand_text(const EventOperand* op) {
  std::string t = std::to_string(op->kind) + " \"";
  if (op->text != nullptr) t.append(op->text->text, op->text->length);
  t += "\"";
  if (op->kind == EOK_STYLE || op->kind == EOK_EVENT_VAR) {
    t += " [" + std::to_string(op->value.number) + "]";
  }
  if (op->kind == EOK_FUNCTION && op->call != nullptr) {
    t += " (" + std::to_string(op->call->argument_count) + " arguments)";
  }
  return t;
}

// Joins the operands with ", ". The empty test works as a first-item test because operand_text
// gives at least the kind and quotes.
std::string operands_text(const EventOperand* op) {
  std::string t;
  for (; op != nullptr; op = op->next) t += (t.empty() ? "" : ", ") + operand_text(op);
  return t;
}

constexpr const char* kConditionWords[] = {"/", "/when", "/if", "/where", "/breakif", "/while"};

// Builds one dump line. The type decides whether name or operands may be looked at, and the
// remaining fields are added only when set.
std::string statement_text(const EventStatement* st) {
  std::string t = "statement " + std::to_string(st->type);
  if (event_statement_has_name(st->type)) {
    if (st->name != nullptr) t += " name \"" + std::string(st->name->text, st->name->length) + "\"";
    if (st->part != 0) t += " part " + std::to_string(st->part);
  } else if (st->operands != nullptr) {
    t += ": " + operands_text(st->operands);
  }
  if (st->vars_kind != 0) t += " vars " + std::to_string(st->vars_kind);
  if (st->expression != nullptr) t += " eval " + expr_to_text(st->expression);
  if (const EventCondition* c = st->condition) {
    // Bounds the kind before it becomes an index: 3 gives the word at index 2, "/if", while 0 or a
    // kind above the maximum is shown as plain "/".
    const int32_t kind = c->kind >= 1 && c->kind <= kEventConditionKindMax ? c->kind : 1;
    t += std::string("; ") + kConditionWords[kind - 1] + (c->negated != 0 ? " not" : "") +
         " simple " + std::to_string(c->simple);
    if (c->expression != nullptr) t += " expr " + expr_to_text(c->expression);
    if (c->operands != nullptr) t += ": " + operands_text(c->operands);
  }
  return t;
}

void dump_part(const char* word, const EventStatement* st, int32_t count, int32_t flag,
               const std::string& indent, std::string* out) {
  *out += indent + word + " (" + std::to_string(count) + " statements" +
          (flag != 0 ? ", labelled" : "") + ")\n";
  // Stops at the count or the list's end, whichever comes first, since a load that failed part way
  // can leave a count of 5 with two statements linked.
  for (int32_t i = 0; i < count && st != nullptr; ++i, st = st->next) {
    *out += indent + "  " + statement_text(st) + "\n";
  }
}

}  // namespace

// The event's fields lie directly behind the TemplatePart in the class's private data. A depth of
// 2 indents the part lines by four blanks and their statements by six.
std::string event_dump(void* object, int depth) {
  const ClassNode* node = object_class(object);
  const auto* e = reinterpret_cast<const EventPart*>(static_cast<uint8_t*>(object) +
                                                     node->private_offset + sizeof(TemplatePart));
  const std::string indent(static_cast<size_t>(depth) * 2, ' ');
  std::string out;
  dump_part("start", e->start_list, e->start_count, e->has_start, indent, &out);
  dump_part("finish", e->finish_list, e->finish_count, e->has_finish, indent, &out);
  return out;
}

// Accepts null for an empty list. The caller must clear its own head and tail pointers afterwards,
// as event_destroy does.
void event_statements_free(EventStatement* st) {
  while (st != nullptr) {
    EventStatement* next = st->next;
    if (st->condition != nullptr) {
      free_operands(st->condition->operands);
      if (st->condition->expression != nullptr) expr_free(st->condition->expression);
      record_free(st->condition);
    }
    // For a named statement this would walk its name as if it were an operand list.
    if (!event_statement_has_name(st->type)) free_operands(st->operands);
    if (st->expression != nullptr) expr_free(st->expression);
    record_free(st);
    st = next;
  }
}

// Dump and release both ask here, so they agree on which field of a statement is valid.
bool event_statement_has_name(int32_t type) {
  return event_statement_keeps_name(type);
}

// Puts this file's load, destroy and attach functions behind the method ids through which the
// class is called.
void event_class_start(HostClass* cls) {
  host_bind(cls, MID_LOAD, &event_load);
  host_bind(cls, MID_DESTROY, &event_destroy);
  host_bind(cls, MID_ATTACH_EVENT, &event_attach);
}

}  // namespace qor::host
