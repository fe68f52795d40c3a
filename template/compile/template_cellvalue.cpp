// TEMPLATE.CELLVALUE (HEADER = 'text') and the crosstab headings
// TEMPLATE.XTABTITLE, XTABHEADER and XTABFOOTER, whose TEXT statements make
// one conditional text line (RPX.XTITLTEXT) each.
#include "template/compile/template_cellvalue.h"

#include <cstring>
#include <string>

#include "cellvalue_grammar.h"
#include "common/abi/store.h"
#include "common/abi/table_template.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "template/compile/template_column.h"
#include "template/compile/template_completion.h"
#include "template/compile/template_family.h"
#include "template/compile/template_shared.h"
#include "xtab_heading_grammar.h"

namespace qor::tmpl {

namespace {

// --- the cell value

Status template_cellvalue_compile(void* instance, const BindingData* data, int32_t, int32_t count,
                                  ArgRecord* args) {
  auto* part = instance_part<TemplatePart>(instance, data);
  // The grammar callback must be in the part before the parent's compile is called, since that
  // call is the last step here and receives the caller's arguments unchanged.
  host_callback_make(reinterpret_cast<void*>(&template_cellvalue_grammar), &part->grammar_builder,
                     part->memory_context, g_module_data);
  return invoke_method(instance, data->parent, MID_COMPILE, count, args);
}

// Handles operation 13, the header text, and passes other operations to the parent. In
// PARSE_MODE_NONE it returns before it touches the instance.
Status template_cellvalue_grammar_action(void* instance, const BindingData* data, int32_t,
                                         int32_t count, ArgRecord* args) {
  GrammarCall a;
  Status s = grammar_call_read(instance, data, count, args, &a);
  if (s < 0) return s;
  if (a.mode == PARSE_MODE_NONE) return ST_OK;
  if (a.op != 13) return invoke_method(instance, data->parent, MID_GRAMMAR_ACTION, count, args);
  const TemplateTraceScope scope(instance);
  HostString* text = token_value(a);
  if (text == nullptr) return action_failed(a, ST_NO_MEMORY);
  // Sets the quoted text and clears the header reference in one call. header_write_source looks at
  // the reference first, so an old one left in place would be written instead of this text.
  ArgRecord recs[3] = {arg_string(static_cast<int16_t>(-ATTR_HEADER_TEXT), text),
                       arg_int(ARG_VALUE_FORM, VALUE_FORM_QUOTED),
                       arg_string(ATTR_HEADER_REF, nullptr)};
  s = object_set_attributes(instance, 3, recs);
  return s < 0 ? action_failed(a, s) : s;
}

Status template_cellvalue_write_source(void* instance, const BindingData* data, int32_t,
                                       int32_t count, ArgRecord* args) {
  SourceArgs a;
  bool done = false;
  Status s = source_begin(instance, data, count, args, &a, &done);
  if (done) return s;
  bool written = false;
  s = header_write_source(instance, data, a, false, &written);
  if (s < 0) return s;
  // ATTR_HEADER_REF stands last so that the shorter count drops just that id. When no header was
  // written, for example because the reference names a template that is not nested in place, the
  // reference is left to parent_source.
  const int32_t ids[] = {ATTR_HEADER_TEXT, ATTR_HEADER_REF};
  return parent_source(instance, data, a, ids, written ? 2 : 1);
}

Status template_cellvalue_save(void* instance, const BindingData* data, int32_t, int32_t count,
                               ArgRecord* args) {
  void* writer = nullptr;
  void* objects = nullptr;
  Status s =
      save_frame_begin(instance, data, count, args, host_store_version() + 1, &writer, &objects);
  const auto* part = instance_part<TemplatePart>(instance, data);
  // Looks for the first header text entry and stops there. The status is part of the loop
  // condition, so a failed frame start skips the whole search.
  for (const TemplateAttrEntry* e = part->attributes; s >= 0 && e != nullptr; e = e->next) {
    if (e->record.key != ATTR_HEADER_TEXT) continue;
    int32_t index = 0;
    // The text is stored as its index in the object table, not as characters, so the index has to
    // be obtained before the record is written.
    s = host_store_object_index(objects, e->record.as_ptr(), &index, 0);
    if (s >= 0) s = host_store_write(writer, "si", ATTR_HEADER_TEXT, index);
    break;
  }
  // The end tag is written even when there is no header text, which keeps an empty frame complete.
  // Whatever went wrong earlier, the caller sees ST_STORE_FAILED.
  if (s >= 0) s = host_store_write(writer, "s", TAG_FRAME_END);
  return s < 0 ? ST_STORE_FAILED : ST_OK;
}

constexpr MethodSpec kCellValueMethods[] = {
    {MID_COMPILE, &template_cellvalue_compile},
    {MID_GRAMMAR_ACTION, &template_cellvalue_grammar_action},
    {MID_SAVE, &template_cellvalue_save},
    {MID_WRITE_SOURCE, &template_cellvalue_write_source},
};

// --- the crosstab headings

XtabHeadingPart* heading_part(void* instance, const BindingData* data) {
  // The heading's own fields lie directly behind the TemplatePart in the instance data. The
  // uint8_t pointer makes the offset count in bytes; a typed pointer would scale it by the size of
  // its type.
  return reinterpret_cast<XtabHeadingPart*>(instance_part<uint8_t>(instance, data) +
                                            sizeof(TemplatePart));
}

Status template_xtab_heading_compile(void* instance, const BindingData* data, int32_t,
                                     int32_t count, ArgRecord* args) {
  auto* part = instance_part<TemplatePart>(instance, data);
  const TemplateTraceScope scope(instance);
  host_callback_make(reinterpret_cast<void*>(&template_xtab_heading_grammar),
                     &part->grammar_builder, part->memory_context, g_module_data);
  return invoke_method(instance, data->parent, MID_COMPILE, count, args);
}

// Compares without regard to case, so _row_name_ is accepted as well as _ROW_NAME_.
bool special_name(const char* text, int32_t length) {
  static constexpr const char* kNames[] = {"_ROW_NAME_", "_COL_NAME_", "_ROW_LABEL_",
                                           "_COL_LABEL_"};
  for (const char* n : kNames) {
    if (name_equal_nocase(text, length, n, static_cast<int32_t>(std::strlen(n))) != 0) return true;
  }
  return false;
}

bool dynamic_name(void* table, const char* text, int32_t length, void* pool) {
  HostString* name = host_string_intern(pool, text, static_cast<uint32_t>(length));
  return template_name_kind(table, name, true) == KIND_DYNAMIC;
}

// Names in a condition must be special names or DYNAMIC variables; others
// are reported only.
Status template_xtab_heading_check_refs(ExprNode* node, void* table, void* pool) {
  // Walks the expression tree from the top down. An unknown name is reported but still returns
  // ST_OK, so one walk can report several bad names and the condition is kept.
  if (node == nullptr) return ST_OK;
  if (node->kind == EK_NAME) {
    const auto length = static_cast<int32_t>(node->text_length);
    if (special_name(node->text, length) || dynamic_name(table, node->text, length, pool)) {
      // The node itself is changed: an accepted name is marked as dynamic in the tree that
      // heading_condition then stores.
      node->u.name.result_kind = KIND_DYNAMIC;
    } else {
      message_issue(580, 32, {{node->text, node->text_length}});
    }
    return ST_OK;
  }
  // Relies on the order of the node kinds: those below EK_FIRST_OPERATOR are treated as leaves
  // without operands to visit.
  if (node->kind < EK_FIRST_OPERATOR) return ST_OK;
  for (int32_t i = 0; i < node->operand_count; ++i) {
    // The first kExprInlineOperands operands sit in the node itself; later ones must be fetched
    // through the host, as reading them from the inline array would run past its end.
    ExprNode* operand = i < kExprInlineOperands ? node->u.operands[i] : host_expr_node_get(node, i);
    // The function's own name is no reference.
    if (node->kind == EK_CALL && i == 0) continue;
    const Status s = template_xtab_heading_check_refs(operand, table, pool);
    if (s < 0) return s;
  }
  return ST_OK;
}

Status heading_condition(const GrammarCall& a, HeadingBuildState* st) {
  void* track = a.context->track;
  ExprNode* condition = nullptr;
  Status s = host_expr_compile_block(a.part->memory_context, track, nullptr, &condition);
  // The token that ended the block is given back before the status is tested, so the token stream
  // is left in the same position on success and on failure.
  host_tokens_unget(track, 0);
  // A syntax error from the block is turned into ST_EMPTY_CONDITION; other failures keep their own
  // status.
  if (s < 0) return status_is(s, ST_EXPR_SYNTAX) ? ST_EMPTY_CONDITION : s;
  s = template_xtab_heading_check_refs(condition, a.name_table, a.part->string_pool);
  if (s < 0) {
    host_expr_free(condition);
    return s;
  }
  // The earlier condition is freed after the new one has passed its checks, so a failure above
  // leaves the state as it was. A second condition for the same line replaces the first.
  host_expr_free(st->condition);
  st->condition = condition;
  return ST_OK;
}

// Turns the gathered text and condition into one xtitltext object and puts it in the heading's
// line list. An empty buffer is valid and gives a line with empty text.
Status heading_line(const GrammarCall& a, HeadingBuildState* st) {
  HostString* text =
      intern(a.part, st->buffer.text != nullptr ? st->buffer.text : "", st->buffer.length);
  if (text == nullptr) return ST_NO_MEMORY;
  int32_t by_default = 0;
  // A line without a condition gets an expression made from "1", and by_default records that it
  // was supplied here rather than taken from the source.
  if (st->condition == nullptr) {
    const Status s = host_expr_symbol_add(a.part->memory_context, "1", 1, &st->condition);
    if (s < 0) return s;
    by_default = 1;
  }
  ArgRecord create[8] = {arg_text(ARG_FAMILY, "rpx"),
                         arg_text(ARG_CLASS, "xtitltext"),
                         arg_object(ARG_OUT_OBJECT, nullptr),
                         arg_handle(ARG_POOL, a.part->memory_context),
                         arg_int(148, -1),
                         arg_string(ATTR_TITLE_TEXT, text),
                         arg_handle(ATTR_CONDITION, st->condition),
                         arg_int(ATTR_DEFAULT_CONDITION, by_default)};
  Status s = invoke_method(host_class_manager(), nullptr, MID_NEW_OBJECT, 8, create);
  // On failure the condition stays in the build state, where the next step 0 frees it.
  if (s < 0) return s;
  // Without this reset, the next step 0 would free a condition that the line still holds.
  st->condition = nullptr;  // the line's now
  void* line = create[2].as_ptr();
  ArgRecord lines = arg_empty(ATTR_LINES);
  object_get_attributes(a.instance, 1, &lines);
  ArgRecord put = arg_object(0, line);
  s = lines.as_ptr() != nullptr ? invoke_method(lines.as_ptr(), nullptr, MID_PUT, 1, &put)
                                : ST_NOT_FOUND;
  // The new line is in no list at this point, so it has to be destroyed here. Its condition goes
  // unmentioned because the build state has already let go of it.
  if (s < 0) {
    destroy_object(line);
    return s;
  }
  // Sets just the length to zero, so the buffer's storage can be used again for the next line.
  st->buffer.length = 0;
  return ST_OK;
}

Status heading_name(const GrammarCall& a, HeadingBuildState* st) {
  HostString* name = token_value(a);
  if (name == nullptr) return ST_NO_MEMORY;
  const auto length = static_cast<int32_t>(name->length);
  if (!special_name(name->text, length) &&
      template_name_kind(a.name_table, name, true) != KIND_DYNAMIC) {
    host_tokens_message_at(a.context->track);
    message_issue(580, 33, {{name->text, name->length}, {"DYNAMIC", 7}});
    // The message has been issued already, so the failure is carried by the error flag. A failing
    // status would make the grammar action report it a second time.
    a.context->error = 1;
    return ST_OK;
  }
  // Must be read before the name is inserted, so it is the length of the text gathered so far:
  // with "Total " in the buffer it is 6. Step 3 passes it to text_piece.
  st->var_position = st->buffer.length;
  const Status s = template_text_insert(a.part, &st->buffer, name->text, length, -1, '(', 0);
  return s < 0 ? s : ST_OK;
}

// Runs one step of a TEXT statement, chosen by a1. Step 0 clears the state, steps 1 to 3 gather
// text, step 4 takes the condition and step 5 builds the line from both. The state lives in the
// part's scratch area between calls, so step 0 has to come first.
Status heading_action(const GrammarCall& a, HeadingBuildState* st) {
  switch (a.a1) {
    case 0:
      st->var_position = 0;
      st->buffer.length = 0;
      // Frees a condition left behind by a statement that failed before a line took it over.
      host_expr_free(st->condition);
      st->condition = nullptr;
      return ST_OK;
    case 1:
      return text_piece(a, &st->buffer, false, 0);
    case 2:
      return heading_name(a, st);
    case 3:
      return text_piece(a, &st->buffer, true, st->var_position);
    case 4:
      return heading_condition(a, st);
    case 5:
      return heading_line(a, st);
    default:
      return ST_OK;
  }
}

Status template_xtab_heading_grammar_action(void* instance, const BindingData* data, int32_t,
                                            int32_t count, ArgRecord* args) {
  GrammarCall a;
  Status s = grammar_call_read(instance, data, count, args, &a);
  if (s < 0) return s;
  // Once an error is recorded, later actions do nothing, so no line is built from half a
  // statement.
  if (a.mode > PARSE_MODE_NESTED_ONLY || a.context->error != 0) return ST_OK;
  const TemplateTraceScope scope(instance);
  auto* st = static_cast<HeadingBuildState*>(template_scratch(a.part));
  if (st == nullptr) return action_failed(a, ST_NO_MEMORY);
  s = a.op == 13 ? heading_action(a, st)
                 : invoke_method(instance, data->parent, MID_GRAMMAR_ACTION, count, args);
  // A failure skips the rest of the statement, is reported once and sets the error flag. The
  // method still returns ST_OK, so callers must look at the flag and not at the status.
  if (s < 0) {
    host_tokens_skip_statement(a.context->track, -1, 0);
    host_status_report(nullptr, s);
    a.context->error = 1;
  }
  return ST_OK;
}

// The lines of a heading, in order.
Status each_line(void* instance, const BindingData* data, Status (*fn)(void* line, void* arg),
                 void* arg) {
  void* lines = heading_part(instance, data)->lines;
  // A heading without a line list counts as one with no lines: the function is not called and the
  // result is ST_OK.
  if (lines == nullptr) return ST_OK;
  ArgRecord count = arg_int(0, 0);
  Status s = invoke_method(lines, nullptr, MID_COUNT, 1, &count);
  // Items are numbered from 1, so three lines are fetched as 1, 2 and 3. The first failing status,
  // from the fetch or from the function, ends the walk and is returned.
  for (int32_t i = 1; s >= 0 && i <= count.as_int(); ++i) {
    ArgRecord get[2] = {arg_int(ARG_INDEX, i), arg_empty(ARG_ITEM)};
    s = invoke_method(lines, nullptr, MID_GET, 2, get);
    if (s >= 0) s = fn(get[1].as_ptr(), arg);
  }
  return s;
}

// Carries what line_source needs through the untyped argument of each_line. It lives on the
// caller's stack, which is enough because the walk ends before the caller returns.
struct LineSource {
  SourceArgs a;
  void* pool;
};

Status line_source(void* line, void* arg) {
  const auto* ls = static_cast<const LineSource*>(arg);
  ArgRecord args[3] = {arg_object(0, ls->a.list), arg_int(0, ls->a.indentation),
                       arg_object(0, ls->pool)};
  return invoke_method(line, nullptr, MID_WRITE_SOURCE, 3, args);
}

Status template_xtab_heading_write_source(void* instance, const BindingData* data, int32_t,
                                          int32_t count, ArgRecord* args) {
  const TemplateTraceScope scope(instance);
  LineSource ls{};
  bool done = false;
  Status s = source_begin(instance, data, count, args, &ls.a, &done);
  if (done) return s;
  const auto* part = instance_part<TemplatePart>(instance, data);
  if (ls.a.part == SOURCE_PART_TEXT) {
    // An anonymous heading stands in its owner's list as its text.
    ArgRecord text = arg_empty(ATTR_TITLE_TEXT);
    object_get_attributes(instance, 1, &text);
    if (text.type == AT_STRING && text.as_ptr() != nullptr) {
      return template_text_write_source(part->string_pool,
                                        static_cast<const HostString*>(text.as_ptr()), ls.a.list);
    }
    // Stands in for a heading that has no title text. This branch returns before the lines are
    // written, so an owner's list gets a single value.
    return put_word(ls.a.list, "_label_", 7);
  }
  ls.pool = part->string_pool;
  // The TEXT lines go out before the parent's part of the source; a failure in one of them stops
  // the rest.
  s = each_line(instance, data, &line_source, &ls);
  if (s < 0) return s;
  static constexpr int32_t kWritten[] = {ARG_KIND_TEXT,        ATTR_TITLE_TEXT,
                                         LIST_KIND_XTABHEADER, LIST_KIND_XTABFOOTER,
                                         ARG_KIND_WORD,        ATTR_LINES};
  return parent_source(instance, data, ls.a, kWritten, 6);
}

struct LineSave {
  void* writer;
  void* objects;
};

Status line_save(void* line, void* arg) {
  const auto* ls = static_cast<const LineSave*>(arg);
  return host_store_write_object(ls->writer, line, ls->objects);
}

Status template_xtab_heading_save(void* instance, const BindingData* data, int32_t, int32_t count,
                                  ArgRecord* args) {
  const TemplateTraceScope scope(instance);
  LineSave ls{};
  Status s =
      save_frame_begin(instance, data, count, args, host_store_version(), &ls.writer, &ls.objects);
  void* lines = heading_part(instance, data)->lines;
  // Starts at 0, so a heading without a list still stores a line count of 0 and its end tag.
  ArgRecord n = arg_int(0, 0);
  if (lines != nullptr) invoke_method(lines, nullptr, MID_COUNT, 1, &n);
  // The count goes before the lines, so that it is known before the first stored line object.
  if (s >= 0) s = host_store_write(ls.writer, "si", ATTR_LINES, n.as_int());
  if (s >= 0) s = each_line(instance, data, &line_save, &ls);
  if (s >= 0) s = host_store_write(ls.writer, "s", TAG_FRAME_END);
  return s < 0 ? ST_STORE_FAILED : ST_OK;
}

constexpr MethodSpec kHeadingMethods[] = {
    {MID_COMPILE, &template_xtab_heading_compile},
    {MID_GRAMMAR_ACTION, &template_xtab_heading_grammar_action},
    {MID_WRITE_SOURCE, &template_xtab_heading_write_source},
    {MID_SAVE, &template_xtab_heading_save},
};

}  // namespace

Status template_cellvalue_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = host_template_completion(kCellValueMethods);
  return class_define(request, kSpec);
}

Status template_xtab_heading_define_class(ClassRequest* request) {
  // The spec is static, so its address stays valid after the call returns. The three headings
  // share it, and nothing here depends on which of them was requested.
  static constexpr ClassSpec kSpec = host_template_completion(kHeadingMethods);
  return class_define(request, kSpec);
}

}  // namespace qor::tmpl
