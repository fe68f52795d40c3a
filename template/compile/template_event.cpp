// TEMPLATE.EVENT: the host's event template class, completed here with its
// compile (522) and grammar action (262). The actions build the statement,
// operand and condition records of an event definition and translate each
// condition and EVAL expression into the host's expression language (the
// names e_n, s_n, M_, N_, d_, m_, S_, c_..._Ii_, k_, n_ and the l prefix are
// the contract with the host's event interpreter). Store, source and
// statement text are in template_event_store.cpp.
#include "template/compile/template_event.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "common/abi/event_template.h"
#include "common/abi/parse.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "event_grammar.h"
#include "template/compile/style_attributes.h"
#include "template/compile/template_completion.h"
#include "template/compile/template_event_store.h"
#include "template/compile/template_pool.h"
#include "template/compile/template_shared.h"

namespace qor::tmpl {

namespace {

constexpr int32_t kStatementEnd = 999;
constexpr int32_t kCallClosed = 899;
constexpr Status ST_ACTION_FAILED = static_cast<Status>(0x80000000);
// operand_build: the operand has no place in its statement (not a failure).
constexpr Status ST_NOT_LINKED = 1;
constexpr int32_t kDeclaredMvar = 544;
constexpr int32_t kDeclaredNmvar = 625;
constexpr int32_t kDeclaredDynamic = 596;
constexpr int32_t kEventVariableMax = 142;

// --- the compile state

Status builder_create(TemplatePart* part, void** out) {
  ArgRecord args[4] = {arg_text(ARG_FAMILY, "Rpx"), arg_text(ARG_CLASS, "Genstr"),
                       arg_object(ARG_OUT_OBJECT, nullptr),
                       arg_handle(ARG_MEMORY_CONTEXT, part->memory_context)};
  const Status s = invoke_method(host_class_manager(), nullptr, MID_NEW_OBJECT, 4, args);
  if (s < 0) return s;
  *out = args[2].as_ptr();
  return *out != nullptr ? ST_OK : ST_CREATE_FAILED;
}

// The state of the compile running on the instance, made by its first action
// (a state whose event fields were discarded gets a new expression builder).
// A plain scratch record already there (made by a load or by a base action)
// has the size of every definition's scratch record and serves as it is.
Status compile_state(TemplatePart* part, EventPart* event, EventCompileState** out) {
  auto* st = reinterpret_cast<EventCompileState*>(part->scratch);
  if (st == nullptr) {
    st =
        static_cast<EventCompileState*>(template_alloc(part, kDefinitionScratchBytes, ALLOC_STATE));
    if (st == nullptr) return ST_NO_MEMORY;
    event->cleared_word = 0;
    event->cleared_address = nullptr;
    event->cleared_byte = 0;
    part->scratch = &st->base;
  }
  if (st->expression_builder == nullptr) {
    const Status s = builder_create(part, &st->expression_builder);
    if (s < 0) return s;
  }
  *out = st;
  return ST_OK;
}

// Starts the event fields of the compile state anew (a nested definition
// compiled again). The base template's part of the state, with the
// declarations, stays: the base template releases it with the instance.
void compile_state_discard(TemplatePart* part) {
  auto* st = reinterpret_cast<EventCompileState*>(part->scratch);
  if (st == nullptr) return;
  if (st->expression_builder != nullptr) destroy_object(st->expression_builder);
  std::memset(reinterpret_cast<uint8_t*>(st) + sizeof(DefinitionScratch), 0,
              sizeof(EventCompileState) - sizeof(DefinitionScratch));
}

// --- one action

struct Action {
  void* instance;
  const BindingData* data;
  TemplatePart* part;
  EventPart* event;
  EventCompileState* st;
  ParseContext* context;
  Token* token;
  const ActionRecord* record;
  void* name_table;
};

int32_t operand(const Action& a, int i) {
  return a.record->count > i ? a.record->operands[i] : 0;
}

Status builder_append(const Action& a, const char* text, int32_t length) {
  ArgRecord r = arg_text(0, text, static_cast<uint32_t>(length));
  return invoke_method(a.st->expression_builder, nullptr, MID_STRING_APPEND, 1, &r);
}
Status builder_append(const Action& a, const char* text) {
  return builder_append(a, text, static_cast<int32_t>(std::strlen(text)));
}
Status builder_append(const Action& a, const HostString* s) {
  return builder_append(a, s->text, static_cast<int32_t>(s->length));
}
Status builder_clear(const Action& a) {
  return invoke_method(a.st->expression_builder, nullptr, MID_TEXT_CLEAR, 0, nullptr);
}
Status builder_text(const Action& a, const char** text, uint32_t* length) {
  ArgRecord r = arg_empty(ATTR_TEXT_GET);
  const Status s = object_get_attributes(a.st->expression_builder, 1, &r);
  if (s < 0) return s;
  *text = r.text();
  *length = r.text_length();
  return ST_OK;
}

EventStatement* last_statement(const Action& a) {
  return a.st->last_statement;
}

Status compile_expression(const Action& a, const char* text, uint32_t length, ExprNode** out) {
  const bool listing = debug_list_match("tagset_where") != 0;
  if (listing) {
    host_log_printf(a.st->statement_operands == 1 ? "Eval: %.*s" : "If: %.*s",
                    static_cast<int>(length), text);
  }
  const Status s = host_expr_compile(part_pool(a.part), text, static_cast<int32_t>(length), out);
  if (s < 0) {
    message_issue(580, 692, {{"Unknown", 7}, {text, length}});
    host_status_report(part_context(a.part), s);
    *out = nullptr;
    return ST_OK;
  }
  if (listing) {
    host_log_printf("%.*s", static_cast<int>(length), text);
    host_expr_dump(*out);
  }
  return ST_OK;
}

// Runs before every operation once a statement exists: drops a pending text
// after a syntax error, and finishes the expression at a statement's end.
Status expression_check(const Action& a) {
  EventStatement* stmt = last_statement(a);
  if (stmt == nullptr) return ST_OK;
  const char* text = nullptr;
  uint32_t length = 0;
  Status s = builder_text(a, &text, &length);
  if (s < 0) return s;
  if (a.context->error != 0 && length > 0) {
    if ((s = builder_clear(a)) < 0) return s;
    a.st->simple = 0;
    length = 0;
  }
  const bool ends = operand(a, 0) == kStatementEnd && length > 0 &&
                    ((a.record->operation == 33 && stmt->type == EST_EVAL) ||
                     stmt->type == EST_DO || a.st->statement_operands == 0);
  if (!ends) return ST_OK;
  ExprNode* expression = nullptr;
  if (a.st->simple == 0) {
    if ((s = compile_expression(a, text, length, &expression)) < 0) return s;
  } else if (debug_list_match("tagset_where") != 0) {
    host_log_printf("If: %.*s", static_cast<int>(length), text);
  }
  if (a.st->statement_operands == 1) {
    stmt->expression = expression;
  } else if (stmt->condition != nullptr) {
    stmt->condition->expression = expression;
    stmt->condition->simple = a.st->simple;
  }
  if ((s = builder_clear(a)) < 0) return s;
  a.st->simple = 0;
  return ST_OK;
}

// --- statements

Status new_statement(const Action& a, int32_t type, int32_t statement_operands) {
  auto* stmt =
      static_cast<EventStatement*>(template_alloc(a.part, sizeof(EventStatement), ALLOC_RECORD));
  if (stmt == nullptr) return ST_NO_MEMORY;
  stmt->type = type;
  // Statements always append to the list they count in: after FINISH: the
  // finish list, else the start list. A second FINISH: label therefore adds
  // to the finish list instead of starting it again.
  EventPart* e = a.event;
  const bool finish = a.st->in_finish == 1;
  EventStatement*& head = finish ? e->finish_list : e->start_list;
  EventStatement*& tail = finish ? e->finish_tail : e->start_tail;
  if (tail != nullptr) {
    tail->next = stmt;
  } else {
    head = stmt;
  }
  tail = stmt;
  ++(finish ? e->finish_count : e->start_count);
  a.st->last_statement = stmt;
  a.st->statement_operands = statement_operands;
  if (a.record->operation != 32 && a.record->operation != 38) {
    a.st->eval_target_done = 0;
    return builder_clear(a);
  }
  return ST_OK;
}

Status statement_name(const Action& a) {
  EventStatement* stmt = last_statement(a);
  if (stmt == nullptr) return ST_OK;
  const char* text = nullptr;
  int32_t length = 0;
  Status s = host_token_text(a.token, &text, &length);
  if (s < 0) return s;
  stmt->name = host_string_intern(part_pool(a.part), text, static_cast<uint32_t>(length));
  return stmt->name != nullptr ? ST_OK : ST_NO_MEMORY;
}

Status operation_32(const Action& a) {
  switch (operand(a, 0)) {
    case 1:
      return new_statement(a, operand(a, 1), 1);
    case 2:
      return statement_name(a);
    case 3:
      if (last_statement(a) != nullptr)
        last_statement(a)->part = static_cast<uint8_t>(operand(a, 1));
      return ST_OK;
    default:
      return ST_OK;
  }
}

// --- conditions

Status new_condition(const Action& a) {
  EventStatement* stmt = last_statement(a);
  if (stmt == nullptr) return ST_OK;
  auto* c =
      static_cast<EventCondition*>(template_alloc(a.part, sizeof(EventCondition), ALLOC_RECORD));
  if (c == nullptr) return ST_NO_MEMORY;
  c->kind = 1;
  stmt->condition = c;
  a.st->simple = 1;
  a.st->statement_operands = 0;
  a.st->condition_word = 0;
  return ST_OK;
}

Status operation_40(const Action& a) {
  const int32_t k = operand(a, 0);
  if (k == 1) return new_condition(a);
  EventStatement* stmt = last_statement(a);
  if (k >= 2 && k <= kEventConditionKindMax && stmt != nullptr && stmt->condition != nullptr) {
    stmt->condition->kind = k;
  }
  return ST_OK;
}

Status operation_41(const Action& a) {
  EventStatement* stmt = last_statement(a);
  if (stmt == nullptr || stmt->condition == nullptr) return ST_OK;
  stmt->condition->negated = 1;
  return builder_append(a, "^");
}

// --- operands

// The event style number of a style attribute keyword.
int32_t style_number(const char* text, int32_t length) {
  return event_style_number(style_attribute_of_keyword(text, length));
}

Status resolve_name_kind(const Action& a, EventOperand* op) {
  const int32_t declared = template_name_kind(a.name_table, op->text, true);
  if (op->kind == EOK_AT_NAME) {
    if (declared == kDeclaredNmvar) op->kind = EOK_NMVAR;
    if (declared == kDeclaredDynamic) op->kind = EOK_DYNAMIC;
    return ST_OK;
  }
  switch (declared) {
    case kDeclaredMvar:
      return ST_OK;
    case kDeclaredNmvar:
      op->kind = EOK_NMVAR;
      return ST_OK;
    case kDeclaredDynamic:
      op->kind = EOK_DYNAMIC;
      return ST_OK;
    default:
      message_issue(580, 32, {{op->text->text, op->text->length}});
      return ST_ACTION_FAILED;
  }
}

bool next_token_is(const Action& a, std::string_view text) {
  const Token* next = host_tokens_peek(a.context->track);
  return next != nullptr && next->kind == TK_SPECIAL &&
         std::string_view(next->raw, static_cast<size_t>(next->raw_length)) == text;
}

bool is_value_kind(int32_t k) {
  return (k >= EOK_STRING && k <= EOK_MEMORY) || k == EOK_NUMBER || k == EOK_ELEMENT;
}

bool in_connector_call(const Action& a) {
  return (a.st->function_kind == EOK_ANY || a.st->function_kind == EOK_EXISTS) &&
         a.st->open_call == nullptr;
}

// The expression text that an operand adds, by kind.
Status translate(const Action& a, EventOperand* op) {
  EventCompileState* st = a.st;
  char number[16];
  const bool prefixed = in_connector_call(a) &&
                        (is_value_kind(op->kind) || op->kind == EOK_STREAM_VAR) &&
                        op->kind != EOK_STRING && op->kind != EOK_NUMBER;
  Status s = prefixed ? builder_append(a, "l") : ST_OK;
  if (s < 0) return s;
  switch (op->kind) {
    case EOK_STRING:
      if (st->bracket_depth > 0 && (s = builder_append(a, "k_")) < 0) return s;
      if ((s = builder_append(a, "'")) < 0 || (s = builder_append(a, op->text)) < 0) return s;
      return builder_append(a, "'");
    case EOK_STYLE:
      std::snprintf(number, sizeof number, "s_%d", op->value.number);
      return builder_append(a, number);
    case EOK_EVENT_VAR:
      std::snprintf(number, sizeof number, "e_%d", op->value.number);
      return builder_append(a, number);
    case EOK_MVAR:
    case EOK_NMVAR:
    case EOK_DYNAMIC:
    case EOK_AT_NAME:
      s = builder_append(a, op->kind == EOK_MVAR ? "M_" : op->kind == EOK_NMVAR ? "N_" : "d_");
      return s < 0 ? s : builder_append(a, op->text);
    case EOK_MEMORY:
      return (s = builder_append(a, "m_")) < 0 ? s : builder_append(a, op->text);
    case EOK_STREAM_VAR:
      return (s = builder_append(a, "S_")) < 0 ? s : builder_append(a, op->text);
    case EOK_NUMBER:
      if (st->bracket_depth > 0 && (s = builder_append(a, "n_")) < 0) return s;
      return builder_append(a, op->text);
    case EOK_FUNCTION:
    case EOK_OPEN_PAREN:
    case EOK_CLOSE_PAREN:
    case EOK_FORMAT:
      return builder_append(a, op->text);
    case EOK_CALL_END:
      return builder_append(a, ")");
    case EOK_OPERATOR:
      if ((s = builder_append(a, " ")) < 0 || (s = builder_append(a, op->text)) < 0) return s;
      return builder_append(a, " ");
    case EOK_SEPARATOR:
      if (st->open_call == nullptr && st->function_kind == EOK_ANY) return builder_append(a, " | ");
      if (st->open_call == nullptr && st->function_kind == EOK_EXISTS) {
        return builder_append(a, " & ");
      }
      return builder_append(a, ",");
    case EOK_CMP:
      return builder_append(a, "(compare(");
    case EOK_ANY:
    case EOK_EXISTS:
      return builder_append(a, "(");
    case EOK_CONTAINS:
      return builder_append(a, "index(");
    case EOK_SPECIAL_END:
      if (st->function_kind == EOK_CMP && st->open_call == nullptr &&
          (s = builder_append(a, ",'i') = 0")) < 0) {
        return s;
      }
      return builder_append(a, ") ");
    case EOK_ELEMENT:
      if ((s = builder_append(a, "c_")) < 0 || (s = builder_append(a, op->text)) < 0) return s;
      return builder_append(a, "_Ii_");
    default:
      return ST_OK;
  }
}

// Kind-specific state changes of a new operand, before its translation.
Status operand_state(const Action& a, EventOperand* op) {
  EventCompileState* st = a.st;
  EventStatement* stmt = last_statement(a);
  switch (op->kind) {
    case EOK_STRING:
    case EOK_NUMBER:
    case EOK_OPERATOR:
    case EOK_FORMAT:
    case EOK_OPEN_PAREN:
    case EOK_CLOSE_PAREN:
    case EOK_INDEX_END:
      op->value.string = op->text;
      break;
    case EOK_MVAR:
    case EOK_AT_NAME:
      op->value.string = op->text;
      return resolve_name_kind(a, op);
    default:
      break;
  }
  switch (op->kind) {
    case EOK_OPERATOR:
    case EOK_FORMAT:
      st->simple = 0;
      break;
    case EOK_MEMORY:
      if (stmt->type == EST_PUTVARS || stmt->type == EST_DOVARS) stmt->vars_kind = 6;
      break;
    case EOK_CALL_END:
      if (st->open_call != nullptr) --st->open_call->argument_count;
      st->open_call = nullptr;
      break;
    case EOK_ELEMENT:
      ++st->bracket_depth;
      break;
    case EOK_INDEX_END:
      --st->bracket_depth;
      break;
    default:
      break;
  }
  return ST_OK;
}

// Whether the operand adds to the expression text: in a condition, and in
// an EVAL statement (its values only once the target has been read).
bool translated(const Action& a, const EventOperand* op, bool target) {
  if (a.st->statement_operands == 0) return true;
  if (last_statement(a)->type != EST_EVAL || target) return false;
  if (is_value_kind(op->kind)) return a.st->eval_target_done == 1;
  return op->kind != EOK_LINE_BREAK && op->kind != EOK_ALL && op->kind != EOK_STREAM_NAME;
}

// Links the operand to its statement or condition; false when it has no
// place there: the $variable of DOVARS $name, whose statement keeps its name
// where the operands would go (the variable is not kept).
bool link_operand(const Action& a, EventOperand* op) {
  EventStatement* stmt = last_statement(a);
  if (a.st->statement_operands == 1 && event_statement_keeps_name(stmt->type)) return false;
  if (a.st->statement_operands == 1) {
    if (stmt->last_operand != nullptr) {
      stmt->last_operand->next = op;
    } else {
      stmt->operands = op;
    }
    stmt->last_operand = op;
    ++stmt->operand_count;
    return true;
  }
  EventCondition* c = stmt->condition;
  if (c->last_operand != nullptr) {
    c->last_operand->next = op;
  } else {
    c->operands = op;
  }
  c->last_operand = op;
  ++c->operand_count;
  return true;
}

Status new_call(const Action& a, EventOperand* op) {
  a.st->simple = 0;
  auto* call =
      static_cast<EventCallRecord*>(template_alloc(a.part, sizeof(EventCallRecord), ALLOC_RECORD));
  if (call == nullptr) return ST_NO_MEMORY;
  op->call = call;
  a.st->open_call = call;
  return ST_OK;
}

// Builds the new operand `op` from the current token and links it; on
// failure the caller releases it.
Status operand_build(const Action& a, EventStatement* stmt, EventOperand* op) {
  EventCompileState* st = a.st;
  const char* text = nullptr;
  int32_t length = 0;
  Status s = host_token_text(a.token, &text, &length);
  if (s < 0) return s;
  // NL, CR and LF are one line break, kept in the one spelling the source
  // writes it in, so that a definition and its written source store alike.
  if (operand(a, 0) == EOK_LINE_BREAK) {
    text = kLineBreakWord;
    length = sizeof kLineBreakWord - 1;
  }
  op->text = host_string_intern(part_pool(a.part), text, static_cast<uint32_t>(length));
  if (op->text == nullptr) return ST_NO_MEMORY;
  op->kind = operand(a, 0);
  if (st->open_call != nullptr && op->kind != EOK_SEPARATOR && op->kind != EOK_OPEN_PAREN &&
      st->bracket_depth == 0) {
    ++st->open_call->argument_count;
  }
  const int32_t k = op->kind;
  if ((k == EOK_STYLE || k == EOK_EVENT_VAR || k == EOK_MVAR || k == EOK_AT_NAME) &&
      next_token_is(a, "(")) {
    op->kind = EOK_FUNCTION;
  } else if (k == EOK_MEMORY && next_token_is(a, "[")) {
    op->kind = EOK_ELEMENT;
  } else if (k == EOK_EVENT_VAR && operand(a, 1) == kEventVariableMax && next_token_is(a, "||")) {
    // MAX || is the one operator MAX.
    op->kind = EOK_OPERATOR;
  }
  if (k == EOK_STYLE) op->value.number = style_number(text, length);
  if (k == EOK_EVENT_VAR) op->value.number = operand(a, 1);
  if (op->kind == EOK_FUNCTION && (s = new_call(a, op)) < 0) return s;
  if ((s = operand_state(a, op)) < 0) return s;
  // The first $variable of an EVAL statement is its target.
  const bool target = stmt->type == EST_EVAL && st->eval_target_done == 0 &&
                      st->statement_operands == 1 && op->kind == EOK_MEMORY;
  if (translated(a, op, target) && (s = translate(a, op)) < 0) return s;
  if (target) st->eval_target_done = 1;
  switch (op->kind) {
    case EOK_CMP:
    case EOK_ANY:
    case EOK_EXISTS:
    case EOK_CONTAINS:
      st->function_kind = op->kind;
      if (st->simple != 0) st->simple = op->kind;
      break;
    case EOK_SPECIAL_END:
      st->function_kind = 0;
      break;
    case EOK_INDEX_END:
      if (stmt->type == EST_EVAL && st->eval_target_done == 0 && st->bracket_depth == 0 &&
          st->statement_operands == 1) {
        st->eval_target_done = 1;
      }
      break;
    default:
      break;
  }
  return link_operand(a, op) ? ST_OK : ST_NOT_LINKED;
}

Status operation_34(const Action& a) {
  EventStatement* stmt = last_statement(a);
  if (stmt == nullptr) return ST_OK;
  auto* op = static_cast<EventOperand*>(template_alloc(a.part, sizeof(EventOperand), ALLOC_RECORD));
  if (op == nullptr) return ST_NO_MEMORY;
  const Status s = operand_build(a, stmt, op);
  if (s == ST_NOT_LINKED) {
    template_free(a.part, op);
    return ST_OK;
  }
  if (s < 0) {
    // An operand that failed is never linked: the statement is given up.
    if (op->call != nullptr && a.st->open_call == op->call) a.st->open_call = nullptr;
    template_free(a.part, op->call);
    template_free(a.part, op);
  }
  return s;
}

Status operation_37(const Action& a) {
  if (last_statement(a) != nullptr) last_statement(a)->vars_kind = operand(a, 0);
  return ST_OK;
}

Status run_operation(const Action& a) {
  switch (a.record->operation) {
    case 30:
      a.st->current_part = 0;
      a.event->has_start = 1;
      return ST_OK;
    case 31:
      a.st->current_part = 1;
      a.st->last_statement = nullptr;
      a.st->in_finish = 1;
      a.event->has_finish = 1;
      return ST_OK;
    case 32:
      return operation_32(a);
    case 33:
    case 35:
    case 36:
    case 38:
      if (operand(a, 0) != 1) return ST_OK;
      return new_statement(a, operand(a, 1), a.record->operation == 36 ? 0 : 1);
    case 34:
      return operation_34(a);
    case 37:
      return operation_37(a);
    case 40:
      return operation_40(a);
    case 41:
      return operation_41(a);
    default:
      return ST_OK;
  }
}

// A failed operation gives up the rest of the statement and fails the compile.
Status action_failed(const Action& a, Status s) {
  host_tokens_skip_statement(a.context->track, -1, 0);
  if (status_is(s, ST_EXPR_SYNTAX)) {
    message_issue(580, 165, {});
  } else if (s != ST_ACTION_FAILED) {
    host_status_report(part_context(a.part), s);
  }
  a.context->error = 1;
  return s;
}

bool event_operation(int16_t op) {
  return (op >= 30 && op <= 38) || op == 40 || op == 41;
}

Status template_event_grammar_action(void* instance, const BindingData* data, int32_t id,
                                     int32_t count, ArgRecord* args) {
  if (count < kActionArgMode + 1) return ST_ARG_REJECTED;
  Action a{};
  a.instance = instance;
  a.data = data;
  a.part = instance_part<TemplatePart>(instance, data);
  a.event = event_part(instance, data);
  a.context = static_cast<ParseContext*>(args[kActionArgContext].as_ptr());
  a.token = static_cast<Token*>(args[kActionArgToken].as_ptr());
  a.record = static_cast<const ActionRecord*>(args[kActionArgAction].as_ptr());
  a.name_table = args[kActionArgNameTable].as_ptr();
  Status s = compile_state(a.part, a.event, &a.st);
  if (s < 0) return action_failed(a, s);
  const auto* mode = static_cast<const ParseModeRecord*>(args[kActionArgMode].as_ptr());
  const int32_t parse_mode = mode != nullptr ? mode->mode : PARSE_MODE_ALL;
  if (parse_mode == PARSE_MODE_NONE) return ST_OK;
  if (parse_mode == PARSE_MODE_NESTED_ONLY && a.record->operation != 9) return ST_OK;
  if (!event_operation(a.record->operation)) {
    return invoke_method(instance, data->parent, MID_GRAMMAR_ACTION, count, args);
  }
  if ((s = expression_check(a)) < 0) return action_failed(a, s);
  if ((s = run_operation(a)) < 0) return action_failed(a, s);
  (void)id;
  return ST_OK;
}

// --- compile

Status template_event_compile(void* instance, const BindingData* data, int32_t, int32_t count,
                              ArgRecord* args) {
  auto* part = instance_part<TemplatePart>(instance, data);
  const TemplateTraceScope scope(instance);
  host_callback_make(reinterpret_cast<void*>(&template_event_grammar), &part->grammar_builder,
                     part->memory_context, g_module_data);
  const ArgRecord* again = nullptr;
  ArgScan scan(count, args, 1);
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
    if (r->key == ARG_RECOMPILE) again = r;
  }
  if (again != nullptr && again->as_int() != 0) compile_state_discard(part);
  Status s = pool_setting_2441(part, 0);
  if (s >= 0) {
    ArgRecord forwarded[3] = {count > 0 ? args[0] : arg_empty(0), arg_int(ARG_COMPILE_FLAG, -1),
                              arg_ref(ARG_MORE, count > 1 ? args + 1 : nullptr,
                                      static_cast<uint64_t>(count > 1 ? count - 1 : 0))};
    s = invoke_method(instance, data->parent, MID_COMPILE, 3, forwarded);
  }
  const Status restored = pool_setting_2441(part, 1);
  // The parse's own failure counts too: a compile with errors must fail.
  return restored < 0 ? restored : s;
}

constexpr MethodSpec kMethods[] = {
    {MID_COMPILE, &template_event_compile},
    {MID_GRAMMAR_ACTION, &template_event_grammar_action},
    {MID_SAVE, &template_event_save},
    {MID_STATEMENT_TEXT, &template_event_statement_text},
    {MID_WRITE_SOURCE, &template_event_write_source},
};

}  // namespace

Status template_event_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = host_template_completion(kMethods);
  return class_define(request, kSpec);
}

}  // namespace qor::tmpl
