// TEMPLATE.TITLE, TEMPLATE.HEADER and TEMPLATE.FOOTER: the text statements
// TEXT, TEXT2 and TEXT3, which build a title text from quoted literals and
// variable references, with its source and store; and RPX.XTITLTEXT, one
// text line of a crosstab heading with its condition.
#include "template/compile/template_title.h"

#include <cstring>

#include "common/abi/store.h"
#include "common/abi/table_template.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "template/compile/template_completion.h"
#include "template/compile/template_family.h"
#include "template/compile/template_shared.h"
#include "title_grammar.h"

namespace qor::tmpl {

namespace {

// The index in this table is the text slot: 0 for TEXT, 1 for TEXT2 and 2 for TEXT3. title_end
// uses it to choose the attribute to set, and the source writer matches it with its own word
// table, so both tables must keep the same order.
constexpr int16_t kTextKeys[3] = {ATTR_TITLE_TEXT, ATTR_TITLE_TEXT2, ATTR_TITLE_TEXT3};

// The grammar's builder must be in the part's cell before the parent's compile is invoked, because
// the parent does the rest of the compile with the same arguments.
Status template_title_compile(void* instance, const BindingData* data, int32_t, int32_t count,
                              ArgRecord* args) {
  auto* part = instance_part<TemplatePart>(instance, data);
  const TemplateTraceScope scope(instance);
  host_callback_make(reinterpret_cast<void*>(&template_title_grammar), &part->grammar_builder,
                     part->memory_context, g_module_data);
  return invoke_method(instance, data->parent, MID_COMPILE, count, args);
}

bool variable_kind(int32_t kind) {
  return kind == KIND_DYNAMIC || kind == KIND_MVAR || kind == KIND_NMVAR;
}

// Appends a variable reference to the text under construction. A name that is neither a reserved
// value name nor of a variable kind gets message 580 and sets the context's error flag. The status
// is still ST_OK, so the caller does not report the same mistake a second time.
Status title_name(const GrammarCall& a, TitleBuildState* st) {
  HostString* name = token_value(a);
  if (name == nullptr) return ST_NO_MEMORY;
  const int32_t kind = template_name_kind(a.name_table, name, true);
  if (template_is_reserved_value_name(name) == 0 && !variable_kind(kind)) {
    host_tokens_message_at(a.context->track);
    message_issue(580, 33, {{name->text, name->length}, {"DYNAMIC/MVAR/NMVAR", 18}});
    a.context->error = 1;
    return ST_OK;
  }
  // Taken before the insertion, while the length still marks where the reference will begin.
  // Action 3 passes this position on with the literal that follows.
  st->var_position = st->buffer.length;
  const Status s = template_text_insert(a.part, &st->buffer, name->text,
                                        static_cast<int32_t>(name->length), -1, '(', kind);
  return s < 0 ? s : ST_OK;
}

// Turns the collected pieces into one interned string and sets it as the attribute of the current
// slot. The buffer is emptied only on success; after a failure the next statement's action 0
// clears it.
Status title_end(const GrammarCall& a, TitleBuildState* st) {
  HostString* text =
      intern(a.part, st->buffer.text != nullptr ? st->buffer.text : "", st->buffer.length);
  if (text == nullptr) return ST_NO_MEMORY;
  // Keeps the index inside kTextKeys: a slot outside 0 to 2 is treated as TEXT.
  const int32_t slot = st->slot >= 0 && st->slot < 3 ? st->slot : 0;
  // The key goes in negated and the record after it gives the value's form as quoted, so the two
  // records belong together in one call. Slot 1, for example, sends -ATTR_TITLE_TEXT2 followed by
  // VALUE_FORM_QUOTED.
  ArgRecord recs[2] = {arg_string(static_cast<int16_t>(-kTextKeys[slot]), text),
                       arg_int(ARG_VALUE_FORM, VALUE_FORM_QUOTED)};
  const Status s = object_set_attributes(a.instance, 2, recs);
  if (s >= 0) st->buffer.length = 0;
  return s;
}

// Runs one step of a text statement, chosen by a1: 0 starts it, 1 adds a literal, 2 adds a
// variable, 3 adds a literal with the last variable's position, and 4 stores the result. The state
// lives in the part's scratch area between calls, so step 0 has to come first; other codes do
// nothing.
Status title_text_action(const GrammarCall& a, TitleBuildState* st) {
  switch (a.a1) {
    case 0:
      // The state is reused from one statement to the next, so the position and length left by the
      // previous one must be cleared before any piece is added.
      st->var_position = 0;
      st->slot = a.a2;
      st->buffer.length = 0;
      return ST_OK;
    case 1:
      return text_piece(a, &st->buffer, false, 0);
    case 2:
      return title_name(a, st);
    case 3:
      return text_piece(a, &st->buffer, true, st->var_position);
    case 4:
      return title_end(a, st);
    default:
      return ST_OK;
  }
}

// Handles operation 13, the text statements, and passes other operations to the parent with the
// arguments unchanged.
Status template_title_grammar_action(void* instance, const BindingData* data, int32_t,
                                     int32_t count, ArgRecord* args) {
  GrammarCall a;
  Status s = grammar_call_read(instance, data, count, args, &a);
  if (s < 0) return s;
  // In modes beyond this one the action is skipped entirely, and the parent is not called either.
  if (a.mode > PARSE_MODE_NESTED_ONLY) return ST_OK;
  const TemplateTraceScope scope(instance);
  auto* st = static_cast<TitleBuildState*>(template_scratch(a.part));
  if (st == nullptr) return ST_NO_MEMORY;
  // Once an error is flagged, later actions, including those meant for the parent, succeed without
  // doing anything, so a broken statement is not stored.
  if (a.context->error != 0) return ST_OK;
  if (a.op != 13) return invoke_method(instance, data->parent, MID_GRAMMAR_ACTION, count, args);
  s = title_text_action(a, st);
  if (s < 0) {
    host_status_report(nullptr, s);
    a.context->error = 1;
  }
  return s;
}

// Looks for the TEXT attribute only; a title that has just TEXT2 or TEXT3 yields null.
const TemplateAttrEntry* first_text(const TemplatePart* part) {
  for (const TemplateAttrEntry* e = part->attributes; e != nullptr; e = e->next) {
    if (e->record.key == ATTR_TITLE_TEXT) return e;
  }
  return nullptr;
}

// Accepts the flag as a yes/no value or as a nonzero integer. A failed read or another type counts
// as not set.
bool label_flag(void* instance) {
  ArgRecord r = arg_empty(ATTR_HEADER_LABEL);
  return object_get_attributes(instance, 1, &r) >= 0 &&
         ((r.type == AT_YESNO && r.as_yes()) || (r.type == AT_INT && r.as_int() != 0));
}

// Writes the title back as source. A request for the text part gets the first text alone, without
// keyword or end mark; otherwise each text becomes a full statement and the parent writes what
// remains.
Status template_title_write_source(void* instance, const BindingData* data, int32_t, int32_t count,
                                   ArgRecord* args) {
  const TemplateTraceScope scope(instance);
  SourceArgs a;
  bool done = false;
  Status s = source_begin(instance, data, count, args, &a, &done);
  if (done) return s;
  const auto* part = instance_part<TemplatePart>(instance, data);
  if (a.part == SOURCE_PART_TEXT) {
    const TemplateAttrEntry* e = first_text(part);
    if (e != nullptr && e->record.as_ptr() != nullptr) {
      return template_text_write_source(part->string_pool,
                                        static_cast<const HostString*>(e->record.as_ptr()), a.list);
    }
    // Reached when there is no TEXT attribute or when its value is null.
    return put_word(a.list, "_label_", 7);
  }
  static constexpr const char* kWords[3] = {"text", "text2", "text3"};
  // Statements come out in the order of the attribute list, not in slot order. An entry keyed
  // ATTR_TITLE_TEXT2 matches at i = 1 and is written with the keyword text2.
  for (const TemplateAttrEntry* e = part->attributes; s >= 0 && e != nullptr; e = e->next) {
    for (int i = 0; i < 3; ++i) {
      if (e->record.key != kTextKeys[i]) continue;
      s = put_word(a.list, kWords[i], std::strlen(kWords[i]));
      if (s >= 0 && e->record.as_ptr() != nullptr) {
        s = template_text_write_source(part->string_pool,
                                       static_cast<const HostString*>(e->record.as_ptr()), a.list);
      } else if (s >= 0) {
        s = put_word(a.list, "_label_", 7);
      }
      if (s >= 0) s = put_mark(a.list, MARK_END_STATEMENT);
    }
  }
  if (s >= 0 && label_flag(instance)) {
    s = put_word(a.list, "text", 4);
    if (s >= 0) s = put_word(a.list, "_label_", 7);
    if (s >= 0) s = put_mark(a.list, MARK_END_STATEMENT);
  }
  if (s < 0) return s;
  // These keys are dealt with here and are named to the parent's writer so that it can leave them
  // out. A key added above must be added here too, and the count of 5 changed with it.
  static constexpr int32_t kWritten[] = {ARG_KIND_TEXT, ATTR_TITLE_TEXT, ATTR_TITLE_TEXT2,
                                         ATTR_TITLE_TEXT3, ATTR_HEADER_LABEL};
  return parent_source(instance, data, a, kWritten, 5);
}

// Writes one key and index pair per text inside a frame that the end tag closes. Whatever goes
// wrong, the caller sees only ST_STORE_FAILED.
Status template_title_save(void* instance, const BindingData* data, int32_t, int32_t count,
                           ArgRecord* args) {
  const TemplateTraceScope scope(instance);
  void* writer = nullptr;
  void* table = nullptr;
  Status s =
      save_frame_begin(instance, data, count, args, host_store_version() + 1, &writer, &table);
  const auto* part = instance_part<TemplatePart>(instance, data);
  for (const TemplateAttrEntry* e = part->attributes; s >= 0 && e != nullptr; e = e->next) {
    const int16_t key = e->record.key;
    if (key != ATTR_TITLE_TEXT && key != ATTR_TITLE_TEXT2 && key != ATTR_TITLE_TEXT3) continue;
    int32_t index = 0;
    // The string itself is not written here, only its index in the object table.
    s = host_store_object_index(table, e->record.as_ptr(), &index, 0);
    if (s >= 0) s = host_store_write(writer, "si", key, index);
  }
  if (s >= 0) s = host_store_write(writer, "s", TAG_FRAME_END);
  return s < 0 ? ST_STORE_FAILED : ST_OK;
}

constexpr MethodSpec kTitleMethods[] = {
    {MID_COMPILE, &template_title_compile},
    {MID_GRAMMAR_ACTION, &template_title_grammar_action},
    {MID_WRITE_SOURCE, &template_title_write_source},
    {MID_SAVE, &template_title_save},
};

// --- RPX.XTITLTEXT

XtitltextPart* xtitltext_part(void* instance, const BindingData* data) {
  return instance_part<XtitltextPart>(instance, data);
}

// Writes the keyword, the text and, after a slash, the condition. The arguments are the list, the
// level and an optional string pool, which is null when only two are given.
Status template_xtitltext_write_source(void* instance, const BindingData* data, int32_t,
                                       int32_t count, ArgRecord* args) {
  if (args == nullptr || count < 2) return ST_ARG_REJECTED;
  void* list = args[0].as_ptr();
  const int32_t level = args[1].as_int();
  void* string_pool = count > 2 ? args[2].as_ptr() : nullptr;
  const XtitltextPart* x = xtitltext_part(instance, data);
  void* pool = nullptr;
  // Holds the expression's source lines. From here on errors travel in s instead of returning
  // early, so the single destroy at the end is reached on every path.
  pool = host_heap_pool_create(0, 1024, 0);
    if (pool == nullptr) return ST_NO_MEMORY;
  Status s = put_word(list, "text", 4);
  if (s >= 0) s = template_text_write_source(string_pool, x->text, list);
  if (s >= 0 && x->default_condition == 0 && x->condition != nullptr) {
    s = put_word(list, "/", 1);
    ExprSourceLine* lines = nullptr;
    Status line_status = ST_OK;
    if (s >= 0) {
      s = host_expr_source(x->expression_context, pool, x->condition, level, level, &line_status,
                           &lines, 2, 0, 0);
    }
    // The expression may come back as several lines; they are appended one after another to the
    // same statement.
    for (const ExprSourceLine* l = lines; s >= 0 && l != nullptr; l = l->next) {
      s = put_word(list, l->text, static_cast<size_t>(l->length));
    }
  }
  if (s >= 0) s = put_mark(list, MARK_END_STATEMENT);
  host_heap_pool_destroy(pool);
  return s;
}

// The parent's part is saved first, then the text index with the default flag, then the condition
// if there is one, and the end tag last.
Status template_xtitltext_save(void* instance, const BindingData* data, int32_t, int32_t count,
                               ArgRecord* args) {
  Status s = invoke_method(instance, data->parent, MID_SAVE, count, args);
  if (s < 0) return s;
  if (args == nullptr || count < 2) return ST_ARG_REJECTED;
  void* writer = args[0].as_ptr();
  void* table = args[1].as_ptr();
  XtitltextPart* x = xtitltext_part(instance, data);
  int32_t index = 0;
  s = host_store_object_index(table, x->text, &index, 0);
  if (s >= 0) {
    s = host_store_write(writer, "sii", kXtitltextText, index, x->default_condition);
  }
  // Unlike the source writer, this saves an existing condition even when default_condition is set.
  if (s >= 0 && x->condition != nullptr) {
    s = store_expression(host_pool_current(), x->expression_context, writer, table, x->condition,
                         kStoredExpression);
  }
  if (s >= 0) s = host_store_write(writer, "s", TAG_FRAME_END);
  return s;
}

constexpr MethodSpec kXtitltextMethods[] = {
    {MID_WRITE_SOURCE, &template_xtitltext_write_source},
    {MID_SAVE, &template_xtitltext_save},
};

}  // namespace

// The same method table serves titles, headers and footers, so a change to it affects all three.
Status template_title_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = host_template_completion(kTitleMethods);
  return class_define(request, kSpec);
}

Status template_xtitltext_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = host_template_completion(kXtitltextMethods);
  return class_define(request, kSpec);
}

}  // namespace qor::tmpl
