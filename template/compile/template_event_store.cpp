#include "template/compile/template_event_store.h"

#include <cstring>
#include <iterator>
#include <string>

#include "common/abi/template_part.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "template/compile/template_pool.h"
#include "template/compile/template_shared.h"

namespace qor::tmpl {

namespace {

constexpr int32_t kHeadPart = 596;

bool has_name(int32_t type) {
  return event_statement_body_record(type) == ER_NAMED;
}
bool is_bare(int32_t type) {
  return event_statement_body_record(type) == ER_BARE;
}

// --- store

struct Saver {
  void* writer;
  void* table;
  void* context;
};

Status string_index(const Saver& v, const HostString* s, int32_t* index) {
  return host_store_object_index(v.table, s, index, 0);
}

Status save_operands(const Saver& v, const EventOperand* op, int32_t count) {
  for (int32_t i = 0; i < count && op != nullptr; ++i, op = op->next) {
    int32_t index = 0;
    Status s = string_index(v, op->text, &index);
    if (s < 0 || (s = host_store_write(v.writer, "ii", op->kind, index)) < 0) return s;
    if (op->kind == EOK_STYLE || op->kind == EOK_EVENT_VAR) {
      s = host_store_write(v.writer, "i", op->value.number);
    } else if (op->kind == EOK_FUNCTION) {
      s = host_store_write(v.writer, "i", op->call != nullptr ? op->call->argument_count : 0);
    }
    if (s < 0) return s;
  }
  return ST_OK;
}

Status save_condition(const Saver& v, const EventCondition* c) {
  Status s = host_store_write(v.writer, "siiii", ER_CONDITION, c->kind, c->negated,
                              c->operand_count, c->simple);
  if (s < 0) return s;
  if (c->simple == 0 && c->expression != nullptr &&
      (s = host_condition_store(c->expression, v.context, v.writer, v.table, 1)) < 0) {
    return s;
  }
  if ((s = host_store_write(v.writer, "s", ER_OPERANDS)) < 0) return s;
  return save_operands(v, c->operands, c->operand_count);
}

Status save_operand_list(const Saver& v, const EventStatement* st) {
  Status s = host_store_write(v.writer, "s", ER_OPERANDS);
  return s < 0 ? s : save_operands(v, st->operands, st->operand_count);
}

Status save_statement(const Saver& v, const EventStatement* st) {
  Status s = host_store_write(v.writer, "si", ER_STATEMENT, st->type);
  if (s < 0) return s;
  int32_t index = 0;
  if (has_name(st->type)) {
    if ((s = string_index(v, st->name, &index)) < 0) return s;
    s = host_store_write(v.writer, "sii", ER_NAMED, index, static_cast<int32_t>(st->part));
  } else if (is_bare(st->type)) {
    s = host_store_write(v.writer, "s", ER_BARE);
  } else if (st->type == EST_DOVARS) {
    if ((s = string_index(v, st->name, &index)) < 0) return s;
    s = host_store_write(v.writer, "sii", ER_DOVARS, st->vars_kind, index);
  } else if (st->type == EST_PUTVARS) {
    s = host_store_write(v.writer, "sii", ER_PUTVARS, st->vars_kind,
                         static_cast<int32_t>(st->operand_count));
    if (s >= 0) s = save_operand_list(v, st);
  } else {
    if (st->type == EST_EVAL && st->expression != nullptr) {
      s = host_condition_store(st->expression, v.context, v.writer, v.table, 1);
    }
    if (s >= 0) {
      s = host_store_write(v.writer, "si", ER_COUNT, static_cast<int32_t>(st->operand_count));
    }
    if (s >= 0) s = save_operand_list(v, st);
  }
  if (s < 0) return s;
  const EventCondition* c = st->condition;
  if (c != nullptr && (c->simple != 0 || c->expression != nullptr)) return save_condition(v, c);
  return ST_OK;
}

Status save_part(const Saver& v, int16_t key, const EventStatement* first, int32_t count,
                 int32_t flag) {
  Status s = host_store_write(v.writer, "sii", key, count, flag);
  const EventStatement* st = first;
  for (int32_t i = 0; s >= 0 && i < count && st != nullptr; ++i, st = st->next) {
    s = save_statement(v, st);
  }
  return s;
}

// --- source tokens

Status put_word(void* list, const char* text, size_t length) {
  ArgRecord r = arg_text(0, text, static_cast<uint32_t>(length));
  return invoke_method(list, nullptr, MID_PUT, 1, &r);
}
Status put_word(void* list, const char* text) {
  return put_word(list, text, std::char_traits<char>::length(text));
}
Status put_word(void* list, const HostString* s) {
  return s != nullptr ? put_word(list, s->text, s->length) : put_word(list, "");
}
Status put_marker(void* list, int32_t marker) {
  ArgRecord r = arg_int(0, marker);
  return invoke_method(list, nullptr, MID_PUT, 1, &r);
}

// A quoted string as the source writes it: in double quotes, in a %nrstr
// call when it holds & or %.
std::string quoted(const HostString* s) {
  const auto length = static_cast<int32_t>(s->length);
  std::string buffer(static_cast<size_t>(template_quote_room(length)), '\0');
  if (length > 0) std::memcpy(buffer.data(), s->text, s->length);
  buffer.resize(static_cast<size_t>(template_quote_text(buffer.data(), length, QUOTE_DOUBLE, 0)));
  return buffer;
}

// Runs a sequence of puts, stopping at the first failure.
class Puts {
 public:
  explicit Puts(void* list) : list_(list) {}
  Puts& word(const char* t) { return step(put_word(list_, t)); }
  Puts& word(const HostString* t) { return step(put_word(list_, t)); }
  Puts& text(const std::string& t) { return step(put_word(list_, t.data(), t.size())); }
  Puts& mark(int32_t m) { return m == 0 ? *this : step(put_marker(list_, m)); }
  Status status() const { return status_; }

 private:
  Puts& step(Status s) {
    if (status_ >= 0 && s < 0) status_ = s;
    return *this;
  }
  // Once failed, later puts are still attempted by the caller's chain but
  // the first failure is what is returned.
  void* list_;
  Status status_ = ST_OK;
};

// How an operand is written: an optional prefix word joined to what
// follows, the body, the marker after it, an optional suffix word, and how
// the running joining marker changes. A statement's operands and a
// condition's operands follow two tables of these.
enum class Body : uint8_t { None, Text, Quoted, NewLine, Close };
enum class After : uint8_t { None, Joiner, Join };
enum class Joiner : uint8_t { Keep, ToJoin, ToZero };

struct OperandForm {
  const char* prefix;  // followed by a join marker
  Body body;
  After after;
  const char* suffix = nullptr;
  bool suffix_joined = false;
  Joiner joiner = Joiner::Keep;
};

constexpr OperandForm kNothing{nullptr, Body::None, After::None};
constexpr OperandForm kText{nullptr, Body::Text, After::Joiner};
constexpr OperandForm kTextJoined{nullptr, Body::Text, After::Join};
constexpr OperandForm kTextAlone{nullptr, Body::Text, After::None};
constexpr OperandForm kElement{"$", Body::Text, After::Join, "[", true};
constexpr OperandForm kFunction{nullptr, Body::Text, After::Join, nullptr, false, Joiner::ToJoin};

// A DYNAMIC or NMVAR name is written as @name: a plain name could read back
// as a keyword of the same spelling, while @name finds the same declaration.
constexpr OperandForm kDeclaredName{"@", Body::Text, After::None};
constexpr OperandForm kClose{nullptr, Body::Close, After::None, nullptr, false, Joiner::ToZero};
constexpr OperandForm kCloseJoined{nullptr, Body::Close, After::Join,
                                   nullptr, false,       Joiner::ToZero};
constexpr OperandForm kCallHead{nullptr, Body::Text, After::Joiner, "("};

// By operand kind 0 to 28; the two tables must stay in step with
// EventOperandKind.
constexpr OperandForm kStatementForms[] = {
    {nullptr, Body::NewLine, After::None},   // 0 line break
    {nullptr, Body::Quoted, After::Joiner},  // 1 string
    kText,                                   // 2 style attribute
    kText,                                   // 3 event variable
    kTextAlone,                              // 4 MVAR
    kDeclaredName,                           // 5 NMVAR
    kDeclaredName,                           // 6 DYNAMIC
    {"@", Body::Text, After::Joiner},        // 7 other @name
    {"$", Body::Text, After::Joiner},        // 8 $name
    kTextAlone,                              // 9 ALL
    {"$$", Body::Text, After::Joiner},       // 10 $$name
    kText,                                   // 11 number
    kFunction,                               // 12 function name
    kClose,                                  // 13 end of call
    kText,                                   // 14 operator
    kText,                                   // 15 (
    kText,                                   // 16 )
    kText,                                   // 17 ,
    kText,                                   // 18 format
    kNothing,                                // 19
    kClose,                                  // 20 end of CMP, ANY, EXISTS, CONTAINS
    kNothing,                                // 21 CMP
    kNothing,                                // 22 ANY
    kNothing,                                // 23 EXISTS
    kNothing,                                // 24 CONTAINS
    kElement,                                // 25 $name[
    kNothing,                                // 26
    kText,                                   // 27 ]
    kText,                                   // 28 stream name
};
constexpr OperandForm kConditionForms[] = {
    {nullptr, Body::NewLine, After::None},  // 0 line break
    {nullptr, Body::Quoted, After::Join},   // 1 string
    kTextJoined,                            // 2 style attribute
    kTextJoined,                            // 3 event variable
    kTextAlone,                             // 4 MVAR
    kDeclaredName,                          // 5 NMVAR
    kDeclaredName,                          // 6 DYNAMIC
    {"@", Body::Text, After::Join},         // 7 other @name
    {"$", Body::Text, After::Joiner},       // 8 $name
    kTextAlone,                             // 9 ALL
    {"$$", Body::Text, After::Join},        // 10 $$name
    kTextJoined,                            // 11 number
    kFunction,                              // 12 function name
    kCloseJoined,                           // 13 end of call
    {" ", Body::Text, After::None},         // 14 operator
    kTextJoined,                            // 15 (
    kTextJoined,                            // 16 )
    kTextAlone,                             // 17 ,
    kTextJoined,                            // 18 format
    kNothing,                               // 19
    kCloseJoined,                           // 20 end of CMP, ANY, EXISTS, CONTAINS
    kCallHead,                              // 21 CMP
    kCallHead,                              // 22 ANY
    kCallHead,                              // 23 EXISTS
    kCallHead,                              // 24 CONTAINS
    kElement,                               // 25 $name[
    kNothing,                               // 26
    kTextJoined,                            // 27 ]
    kTextAlone,                             // 28 stream name
};
static_assert(std::size(kStatementForms) == EOK_STREAM_NAME + 1);
static_assert(std::size(kConditionForms) == std::size(kStatementForms));

// Puts one operand; `joiner` is the running joining marker.
void put_operand(Puts& p, const EventOperand* op, const OperandForm* forms, int32_t* joiner) {
  if (op->kind < 0 || op->kind > EOK_STREAM_NAME) return;
  const OperandForm& f = forms[op->kind];
  if (f.prefix != nullptr) p.word(f.prefix).mark(MARK_JOIN);
  switch (f.body) {
    case Body::Text:
      p.word(op->text);
      break;
    case Body::Quoted:
      p.text(quoted(op->text));
      break;
    case Body::NewLine:
      p.word(kLineBreakWord);
      break;
    case Body::Close:
      p.word(")");
      break;
    case Body::None:
      return;
  }
  // The operator MAX is written MAX ||, so that the source reads back as the
  // operator and not as the event variable MAX.
  if (op->kind == EOK_OPERATOR && op->text != nullptr && op->text->length == 3 &&
      host_text_equal_nocase(op->text->text, 3, "MAX", 3) != 0) {
    p.word("||");
  }
  if (f.after == After::Joiner) p.mark(*joiner);
  if (f.after == After::Join) p.mark(MARK_JOIN);
  if (f.suffix != nullptr) p.word(f.suffix).mark(f.suffix_joined ? MARK_JOIN : 0);
  if (f.joiner == Joiner::ToJoin) *joiner = MARK_JOIN;
  if (f.joiner == Joiner::ToZero) *joiner = 0;
}

Status statement_operands(Puts& p, const EventOperand* op) {
  int32_t m = 0;
  for (; op != nullptr && p.status() >= 0; op = op->next) put_operand(p, op, kStatementForms, &m);
  return p.status();
}

constexpr const char* kConditionWords[] = {"/", "/when", "/if", "/where", "/breakif", "/while"};
constexpr const char* kCallHeaders[] = {"cmp(", "any(", "exists(", "contains("};

Status condition_tokens(Puts& p, const EventCondition* c) {
  const int32_t kind = c->kind >= 1 && c->kind <= kEventConditionKindMax ? c->kind : 1;
  p.word(kConditionWords[kind - 1]);
  int32_t g = MARK_JOIN;
  if (c->negated != 0) p.word("^").mark(MARK_JOIN);
  const bool header = c->simple >= EOK_CMP && c->simple <= EOK_CONTAINS &&
                      (c->operands == nullptr || c->operands->kind != c->simple);
  if (header) p.word(kCallHeaders[c->simple - EOK_CMP]).mark(g);
  for (const EventOperand* op = c->operands; op != nullptr && p.status() >= 0; op = op->next) {
    put_operand(p, op, kConditionForms, &g);
    if (header) p.word(op->next != nullptr ? "," : ")").mark(MARK_JOIN);
  }
  return p.status();
}

constexpr const char* kVarsWords[] = {"event", "mem", "style", "dynamic", "stream"};

void vars_word(Puts& p, int32_t kind) {
  if (kind >= 1 && kind <= 5) p.word(kVarsWords[kind - 1]);
}

const char* plain_keyword(int32_t type) {
  switch (type) {
    case EST_PUT:
      return "put";
    case EST_PUTQ:
      return "putq";
    case EST_PUTL:
      return "putl";
    case EST_SET:
      return "set";
    case EST_UNSET:
      return "unset";
    case EST_PUTSTREAM:
      return "putstream";
    case EST_DELSTREAM:
      return "delstream";
    case EST_PUTLOG:
      return "putlog";
    case EST_EVAL:
      return "eval";
    case EST_BREAK:
      return "break";
    case EST_NDENT:
      return "ndent";
    case EST_XDENT:
      return "xdent";
    case EST_CLOSE:
      return "close";
    case EST_FLUSH:
      return "flush";
    case EST_STOP:
      return "stop";
    case EST_CONTINUE:
      return "continue";
    default:
      return nullptr;
  }
}

// The keyword and what stands before the operands; false when no operands
// are written for the type.
bool statement_head(Puts& p, const EventStatement* st) {
  switch (st->type) {
    case EST_OPEN:
      p.mark(MARK_BLOCK).word("open").mark(MARK_HEADER_END);
      return true;
    case EST_PUTVARS:
      p.word("putvars").mark(MARK_HEADER_END);
      vars_word(p, st->vars_kind);
      return true;
    case EST_DOVARS:
      p.word("dovars").mark(MARK_HEADER_END);
      vars_word(p, st->vars_kind);
      p.word(st->name);
      return false;
    case EST_TRIGGER:
      p.mark(MARK_BLOCK).word("trigger").word(st->name).mark(MARK_HEADER_END);
      return false;
    case EST_BLOCK:
    case EST_UNBLOCK:
      p.word(st->type == EST_BLOCK ? "block" : "unblock").word(st->name).mark(MARK_HEADER_END);
      return false;
    case EST_ITERATE:
    case EST_NEXT:
      p.word(st->type == EST_ITERATE ? "iterate" : "next").word("$").mark(MARK_JOIN);
      p.word(st->name).mark(MARK_HEADER_END);
      return false;
    case EST_DO:
      p.mark(MARK_BLOCK).word("do").mark(MARK_HEADER_END).mark(MARK_HEADER_END);
      return false;
    case EST_ELSE:
      p.mark(MARK_BLOCK)
          .mark(MARK_BEFORE_END)
          .word("else")
          .mark(MARK_HEADER_END)
          .mark(MARK_HEADER_END);
      return false;
    case EST_DONE:
      p.mark(MARK_BEFORE_END).word("done").mark(MARK_HEADER_END);
      return false;
    default:
      break;
  }
  const char* keyword = plain_keyword(st->type);
  if (keyword == nullptr) return false;
  p.word(keyword).mark(MARK_HEADER_END);
  return !is_bare(st->type);
}

// Writes a part's statements. Each statement's head marker (-3) is taken
// back after it (-4); a DO opens one more level for the statements up to its
// DONE, counted in `open_blocks`.
Status write_part(void* pool, void* list, const EventStatement* first, int32_t count,
                  int32_t* open_blocks) {
  const EventStatement* st = first;
  for (int32_t i = 0; i < count && st != nullptr; ++i, st = st->next) {
    Status s = template_event_write_statement(pool, st, list);
    if (s < 0) return s;
    if ((s = put_marker(list, MARK_END_STATEMENT)) < 0 ||
        (s = put_marker(list, MARK_BEFORE_END)) < 0) {
      return s;
    }
    if (st->type == EST_DO) ++*open_blocks;
    if (st->type == EST_DONE && *open_blocks > 0) --*open_blocks;
    if (st->type == EST_DONE && (s = put_marker(list, MARK_BLOCK)) < 0) return s;
  }
  return ST_OK;
}

Status create_object(const char* family, const char* name, int16_t key, void* value, uint8_t type,
                     void** out) {
  ArgRecord args[4] = {arg_text(ARG_FAMILY, family), arg_text(ARG_CLASS, name),
                       arg_object(ARG_OUT_OBJECT, nullptr), arg_empty(key, type)};
  args[3].value.ptr = value;
  const Status s = invoke_method(host_class_manager(), nullptr, MID_NEW_OBJECT, 4, args);
  if (s < 0) return s;
  *out = args[2].as_ptr();
  return *out != nullptr ? ST_OK : ST_CREATE_FAILED;
}

// Appends the list's words to the builder, one blank before each word but
// after a join marker. The list is read item by item until an index finds
// nothing; the type of each answer tells a word from a marker.
Status list_to_text(void* list, void* builder) {
  bool joined = false;
  for (int32_t i = 1;; ++i) {
    ArgRecord item[2] = {arg_int(ARG_INDEX, i), arg_empty(ARG_ITEM)};
    Status s = invoke_method(list, nullptr, MID_GET, 2, item);
    if (status_is(s, ST_NOT_FOUND)) return ST_OK;
    if (s < 0) return s;
    if (item[1].type == AT_INT) {
      joined = item[1].as_int() == MARK_JOIN;
      continue;
    }
    if (item[1].type != AT_TEXT) continue;
    ArgRecord pieces[2] = {arg_text(0, joined ? "" : " "),
                           arg_text(0, item[1].text(), item[1].text_length())};
    if ((s = invoke_method(builder, nullptr, MID_STRING_APPEND, 2, pieces)) < 0) return s;
    joined = false;
  }
}

}  // namespace

Status template_event_write_statement(void* pool, const EventStatement* st, void* list) {
  (void)pool;
  if (st == nullptr) return ST_OK;
  Puts p(list);
  const bool operands = statement_head(p, st);
  if (operands) statement_operands(p, st->operands);
  if (st->type == EST_TRIGGER && st->part == 1) p.word("start");
  if (st->type == EST_TRIGGER && st->part == 2) p.word("finish");
  if (st->condition != nullptr) condition_tokens(p, st->condition);
  return p.status();
}

Status template_event_save(void* instance, const BindingData* data, int32_t, int32_t count,
                           ArgRecord* args) {
  auto* part = instance_part<TemplatePart>(instance, data);
  if (count < 2) return ST_STORE_FAILED;
  const TemplateTraceScope scope(instance);
  Status s = invoke_method(instance, data->parent, MID_SAVE, count, args);
  // The base template's frame is optional while no class before this one
  // stores anything.
  if (s == ST_NO_METHOD) s = ST_OK;
  const EventPart* e = event_part(instance, data);
  const Saver v{args[0].as_ptr(), args[1].as_ptr(), part_context(part)};
  if (s >= 0) s = host_store_write(v.writer, "sl", ER_FRAME_BEGIN, kEventSaveVersion);
  if (s >= 0) s = save_part(v, ER_START, e->start_list, e->start_count, e->has_start);
  if (s >= 0) s = save_part(v, ER_FINISH, e->finish_list, e->finish_count, e->has_finish);
  if (s >= 0) s = host_store_write(v.writer, "s", ER_FRAME_END);
  return s < 0 ? ST_STORE_FAILED : ST_OK;
}

Status template_event_write_source(void* instance, const BindingData* data, int32_t, int32_t count,
                                   ArgRecord* args) {
  if (count >= 3 && args[2].as_int() == kHeadPart) {
    return invoke_method(instance, data->parent, MID_WRITE_SOURCE, count, args);
  }
  if (count < 1) return ST_ARG_REJECTED;
  auto* part = instance_part<TemplatePart>(instance, data);
  const EventPart* e = event_part(instance, data);
  void* list = args[0].as_ptr();
  // The labels and the statements stand one level in from the definition;
  // a DO left open at the end is closed in the layout, so that what follows
  // the event keeps its own level.
  int32_t open_blocks = 0;
  Status s = ST_OK;
  // A label whose part holds no statement is written with the empty
  // statement ("start:;"), which reads back as the label alone.
  if (e->has_start != 0) {
    if ((s = put_word(list, "start:")) < 0 ||
        (s = put_marker(list, e->start_count > 0 ? MARK_BLOCK : MARK_END_STATEMENT)) < 0) {
      return s;
    }
  }
  if ((s = write_part(part_pool(part), list, e->start_list, e->start_count, &open_blocks)) < 0) {
    return s;
  }
  if (e->has_finish != 0) {
    if ((s = put_marker(list, MARK_BLOCK)) < 0 || (s = put_word(list, "finish:")) < 0 ||
        (s = put_marker(list, e->finish_count > 0 ? MARK_BLOCK : MARK_END_STATEMENT)) < 0) {
      return s;
    }
  }
  if ((s = write_part(part_pool(part), list, e->finish_list, e->finish_count, &open_blocks)) < 0) {
    return s;
  }
  for (; open_blocks > 0; --open_blocks) {
    if ((s = put_marker(list, MARK_BEFORE_END)) < 0) return s;
  }
  s = invoke_method(instance, data->parent, MID_WRITE_SOURCE, count, args);
  return s == ST_NO_METHOD ? ST_OK : s;
}

Status template_event_statement_text(void* instance, const BindingData* data, int32_t,
                                     int32_t count, ArgRecord* args) {
  if (count < 2) return ST_ARG_REJECTED;
  auto* part = instance_part<TemplatePart>(instance, data);
  void* builder = nullptr;
  Status s =
      create_object("Rpx", "Genstr", ARG_MEMORY_CONTEXT, part_context(part), AT_HANDLE, &builder);
  if (s < 0) return s;
  args[1] = arg_object(0, builder);
  void* list = nullptr;
  if ((s = create_object("collection", "list", ARG_POOL, part_pool(part), AT_HANDLE, &list)) < 0) {
    return s;
  }
  const auto* st = static_cast<const EventStatement*>(args[0].as_ptr());
  s = template_event_write_statement(part_pool(part), st, list);
  if (s >= 0) s = list_to_text(list, builder);
  destroy_object(list);
  return s;
}

}  // namespace qor::tmpl
