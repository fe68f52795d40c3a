// The text block family: TEMPLATE.TEXTBLOCK and its elements, TEMPLATE.LIST,
// ITEM, PARAGRAPH (also "p") and HEADING, which the host registers as text
// blocks themselves. A text statement (LIST, P, ITEM, H, H1 to H6) makes an
// element nested in the template; an element's text is an expression
// (attribute 283), a heading has a level (231). The text block's methods
// store and write back every element.
#include "template/compile/template_text_blocks.h"

#include <cstring>
#include <string>

#include "common/abi/parse.h"
#include "common/abi/store.h"
#include "common/abi/table_template.h"
#include "common/abi/template_part.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "heading_grammar.h"
#include "item_grammar.h"
#include "list_grammar.h"
#include "paragraph_grammar.h"
#include "template/compile/template_completion.h"
#include "template/compile/template_family.h"
#include "template/compile/template_shared.h"
#include "template/compile/template_template_store.h"
#include "textblock_grammar.h"

namespace qor::tmpl {

namespace {

// Text statements: op 13 LIST, 14 P, 15 ITEM, 16 H, 17 to 22 H1 to H6, 23 LEVEL =.
constexpr int16_t OP_LIST = 13;
constexpr int16_t OP_PARAGRAPH = 14;
constexpr int16_t OP_ITEM = 15;
constexpr int16_t OP_HEADING = 16;
constexpr int16_t OP_HEADING6 = 22;
constexpr int16_t OP_LEVEL = 23;
constexpr int32_t kLowestLevel = 1;
constexpr int32_t kHighestLevel = 6;

using GrammarBuilderFn = GrammarDescriptor* (*)();

// The class's grammar, unless a subclass has put its own in the cell.
Status compile_with(void* instance, const BindingData* data, int32_t count, ArgRecord* args,
                    GrammarBuilderFn builder) {
  auto* part = instance_part<TemplatePart>(instance, data);
  const TemplateTraceScope scope(instance);
  if (part->grammar_builder == nullptr) {
    const Status s = host_callback_make(reinterpret_cast<void*>(builder), &part->grammar_builder,
                                        part->memory_context, g_module_data);
    if (s < 0) return s;
  }
  return invoke_method(instance, data->parent, MID_COMPILE, count, args);
}

Status template_textblock_compile(void* instance, const BindingData* data, int32_t, int32_t count,
                                  ArgRecord* args) {
  return compile_with(instance, data, count, args, &template_textblock_grammar);
}
Status template_list_compile(void* instance, const BindingData* data, int32_t, int32_t count,
                             ArgRecord* args) {
  return compile_with(instance, data, count, args, &template_list_grammar);
}
Status template_item_compile(void* instance, const BindingData* data, int32_t, int32_t count,
                             ArgRecord* args) {
  return compile_with(instance, data, count, args, &template_item_grammar);
}
Status template_paragraph_compile(void* instance, const BindingData* data, int32_t, int32_t count,
                                  ArgRecord* args) {
  return compile_with(instance, data, count, args, &template_paragraph_grammar);
}
Status template_heading_compile(void* instance, const BindingData* data, int32_t, int32_t count,
                                ArgRecord* args) {
  return compile_with(instance, data, count, args, &template_heading_grammar);
}

// 4794: the kind word under which an item's or a list's element is known;
// "p" is a paragraph.
Status template_kind_word(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  if (args == nullptr || count < 2) return ST_ARG_REJECTED;
  auto* word = static_cast<HostString*>(args[0].as_ptr());
  HostString* p = host_string_intern(nullptr, "p", 1);
  if (word != nullptr && p != nullptr && word->number == p->number) {
    word = host_string_intern(nullptr, "paragraph", 9);
  }
  args[1] = arg_string(0, word);
  return ST_OK;
}

bool is_text(const Token* t, char c) {
  return t != nullptr && t->kind != TK_QUOTED && t->raw_length == 1 && t->raw[0] == c;
}

}  // namespace

// A "/" outside parentheses ends an element's text expression.
Token* template_compute_classify(ParseContext* context, uint8_t* state) {
  Token* t = host_tokens_next(context->track, 0, context, 0);
  if (t == nullptr) return nullptr;
  int16_t depth;
  std::memcpy(&depth, state, sizeof depth);
  if (is_text(t, '(')) ++depth;
  if (is_text(t, ')')) --depth;
  std::memcpy(state, &depth, sizeof depth);
  if (depth == 0 && is_text(t, '/')) {
    t->kind = TK_END;
    t->subclass = TS_END_MARK;
    return t;
  }
  return host_tokens_classify_default(context, 1, t);
}

namespace {

// --- the text statements

struct Element {
  const char* class_name;
  const char* kind_word;  // the word it is written back under, or none
};

Element element_of(int16_t op) {
  if (op == OP_LIST) return {"list", nullptr};
  if (op == OP_PARAGRAPH) return {"paragraph", "p"};
  if (op == OP_ITEM) return {"item", nullptr};
  return {"heading", "h"};
}

// Reads an element's text expression from the track, up to a "/" outside
// parentheses, the statement's ";" or the end of the text.
Status read_text(const GrammarCall& a, ExprNode** out) {
  void* classifier = nullptr;
  Status s = host_callback_make(reinterpret_cast<void*>(&template_compute_classify), &classifier,
                                a.part->memory_context, g_module_data);
  if (s < 0 || classifier == nullptr) return ST_NO_MEMORY;
  ExprNode* text = nullptr;
  s = host_expr_compile_block(a.part->memory_context, a.context->track, classifier, &text);
  if (s < 0) return ST_EXPR_SYNTAX;
  s = resolve_value_refs(a.instance, text, a.part->string_pool, a.name_table, "COMPUTE", 0, 0);
  if (s < 0) {
    host_expr_free(text);
    return s;
  }
  if (debug_list_match("textcompute") != 0) host_expr_dump(text);
  *out = text;
  return ST_OK;
}

// Makes the element (4796, without its body).
Status make_element(const GrammarCall& a, ParseModeRecord* mode, int16_t op, void** out) {
  const Element e = element_of(op);
  HostString* class_name =
      host_string_new(a.part->string_pool, e.class_name, std::strlen(e.class_name));
  if (class_name == nullptr) return ST_NO_MEMORY;
  // Elements nest in elements that share one compile name table: each
  // takes the first unnamed definition's name that none of them has.
  HostString* name = nullptr;
  for (int32_t k = a.part->anonymous_count;; ++k) {
    const Status named = host_string_printf(a.part->string_pool, &name, 10 + 10, "^^tmpl^^%d", k);
    if (named < 0) return named;
    if (template_name_kind(a.name_table, name, true) == 0) break;
  }
  ArgRecord args[9] = {arg_string(0, class_name), arg_string(0, name), arg_pointer(0, a.context),
                       arg_object(0, a.name_table), arg_pointer(0, mode)};
  int32_t n = 5;
  if (e.kind_word != nullptr) {
    args[n++] = arg_string(
        ARG_KIND_TEXT, host_string_new(a.part->string_pool, e.kind_word, std::strlen(e.kind_word)));
  }
  args[n++] = arg_int(ARG_NO_BODY, 1);
  args[n++] = arg_object(ARG_DEFINE_OUT, nullptr);
  const Status s = invoke_method(a.instance, nullptr, MID_DEFINE_NESTED, n, args);
  *out = args[n - 1].as_ptr();
  if (s >= 0 && *out == nullptr) return a.context->error != 0 ? ST_OK : ST_CREATE_FAILED;
  return s;
}

// Compiles what follows of an element: with a text, only the rest of its
// own statement (its options; the nested flag ends the parse there);
// without one, a list's or item's body up to its END. The ";" that ended
// it ends the text statement too.
Status compile_element(const GrammarCall& a, ParseModeRecord* mode, void* element, const char* what,
                       bool one_statement) {
  ArgRecord args[3] = {arg_pointer(0, mode), arg_handle(ARG_TOKEN_TRACK, a.context->track),
                       arg_object(ARG_NAME_TABLE, a.name_table)};
  const int32_t saved = mode != nullptr ? mode->nested : 0;
  if (mode != nullptr) mode->nested = one_statement ? 1 : 0;
  const Status s = invoke_method(element, nullptr, MID_COMPILE, 3, args);
  if (mode != nullptr) mode->nested = saved;
  host_tokens_unget(a.context->track, 1);
  if (s < 0) {
    host_tokens_message_at(a.context->track);
    message_issue(580, 31, {{what, static_cast<uint32_t>(std::strlen(what))}});
    a.context->error = 1;
  }
  return ST_OK;
}

Status text_statement(const GrammarCall& a, ParseModeRecord* mode) {
  void* track = a.context->track;
  const Token* next = host_tokens_peek(track);
  bool one_statement = false;
  bool no_body = false;
  ExprNode* text = nullptr;
  if (a.op == OP_LIST || (a.op == OP_ITEM && (is_text(next, ';') || is_text(next, '/')))) {
    // A list, or an item without a text: its options, then its body.
    if (is_text(next, '/')) host_tokens_next(track, 0, a.context, 0);
  } else if (a.op == OP_PARAGRAPH && is_text(next, ';')) {
    no_body = true;
  } else {
    Status s = read_text(a, &text);
    if (s < 0) return s;
    one_statement = true;
    // The token that ended the text: "/" with options after it, or the
    // statement's ";" (or the end of the text), which stays for this statement.
    host_tokens_unget(track, 1);
    if (is_text(host_tokens_peek(track), '/')) {
      host_tokens_next(track, 0, a.context, 0);
      no_body = is_text(host_tokens_peek(track), ';');
    } else {
      no_body = true;
    }
  }
  void* element = nullptr;
  Status s = make_element(a, mode, a.op, &element);
  if (s >= 0 && element != nullptr && a.op >= OP_HEADING && a.op <= OP_HEADING6) {
    ArgRecord level = arg_int(ATTR_LEVEL, a.op == OP_HEADING ? 1 : a.op - OP_HEADING);
    s = object_set_attributes(element, 1, &level);
  }
  if (s >= 0 && element != nullptr && text != nullptr) {
    ArgRecord rec = arg_handle(static_cast<int16_t>(-ATTR_COMPUTE), text);
    s = object_set_attributes(element, 1, &rec);
    if (s >= 0) text = nullptr;
  }
  if (text != nullptr) host_expr_free(text);
  if (s >= 0 && element != nullptr && !no_body) {
    s = compile_element(a, mode, element, element_of(a.op).class_name, one_statement);
  }
  return s;
}

Status template_textblock_grammar_action(void* instance, const BindingData* data, int32_t,
                                         int32_t count, ArgRecord* args) {
  GrammarCall a;
  Status s = grammar_call_read(instance, data, count, args, &a);
  if (s < 0) return s;
  if (a.mode == PARSE_MODE_NONE) return ST_OK;
  if (a.mode == PARSE_MODE_NESTED_ONLY && a.op != 9) return ST_OK;
  const TemplateTraceScope scope(instance);
  if (template_scratch(a.part) == nullptr) return action_failed(a, ST_NO_MEMORY);
  if (a.op < OP_LIST || a.op > OP_HEADING6) {
    return invoke_method(instance, data->parent, MID_GRAMMAR_ACTION, count, args);
  }
  if (a.context->error != 0) {
    host_tokens_skip_statement(a.context->track, -1, 0);
    return ST_OK;
  }
  auto* mode = static_cast<ParseModeRecord*>(args[kActionArgMode].as_ptr());
  s = text_statement(a, mode);
  return s < 0 ? action_failed(a, s) : ST_OK;
}

// LEVEL = n (the current token is the number).
Status template_heading_grammar_action(void* instance, const BindingData* data, int32_t,
                                       int32_t count, ArgRecord* args) {
  GrammarCall a;
  Status s = grammar_call_read(instance, data, count, args, &a);
  if (s < 0) return s;
  if (a.op != OP_LEVEL) {
    return invoke_method(instance, data->parent, MID_GRAMMAR_ACTION, count, args);
  }
  if (a.mode != PARSE_MODE_ALL) return ST_OK;
  const TemplateTraceScope scope(instance);
  double number = 0;
  if (host_token_number(a.token, &number) < 0) {
    a.context->error = 1;
    return ST_OK;
  }
  if (!(number >= kLowestLevel && number <= kHighestLevel)) {
    host_tokens_message_at(a.context->track);
    const std::string shown(a.token->raw, static_cast<size_t>(a.token->raw_length));
    message_issue(580, 798,
                  {{"LEVEL", 5},
                   {shown.data(), static_cast<uint32_t>(shown.size())},
                   {"1.0", 3},
                   {"6.0", 3}});
    return ST_OK;
  }
  ArgRecord level = arg_int(ATTR_LEVEL, static_cast<int32_t>(number));
  s = object_set_attributes(instance, 1, &level);
  if (s < 0) a.context->error = 1;
  return s;
}

// --- store and source

const TemplateAttrEntry* text_entry(const TemplatePart* part) {
  for (const TemplateAttrEntry* e = part->attributes; e != nullptr; e = e->next) {
    if (e->record.key == ATTR_COMPUTE && e->record.as_ptr() != nullptr) return e;
  }
  return nullptr;
}

Status template_textblock_save(void* instance, const BindingData* data, int32_t, int32_t count,
                               ArgRecord* args) {
  const TemplateTraceScope scope(instance);
  void* writer = nullptr;
  void* objects = nullptr;
  // The text block's frame carries the store version itself.
  Status s = save_frame_begin(instance, data, count, args, host_store_version(), &writer, &objects);
  auto* part = instance_part<TemplatePart>(instance, data);
  if (const TemplateAttrEntry* e = text_entry(part); s >= 0 && e != nullptr) {
    s = store_expression(part->allocator, part->memory_context, writer, objects,
                         static_cast<ExprNode*>(e->record.as_ptr()), ATTR_COMPUTE);
    if (s < 0) host_status_report(part->memory_context, s);
  }
  if (s >= 0) s = host_store_write(writer, "s", TAG_FRAME_END);
  return s < 0 ? ST_STORE_FAILED : ST_OK;
}

// The item at an index of a token list, as a marker (0 when it is a word).
int32_t marker_at(void* list, int32_t index) {
  ArgRecord get[2] = {arg_int(ARG_INDEX, index), arg_empty(ARG_ITEM)};
  if (invoke_method(list, nullptr, MID_GET, 2, get) < 0 || get[1].type != AT_INT) return 0;
  return get[1].as_int();
}

Status template_textblock_write_source(void* instance, const BindingData* data, int32_t,
                                       int32_t count, ArgRecord* args) {
  const TemplateTraceScope scope(instance);
  SourceArgs a;
  bool done = false;
  Status s = source_begin(instance, data, count, args, &a, &done);
  if (done) return s;
  auto* part = instance_part<TemplatePart>(instance, data);
  const TemplateAttrEntry* text = text_entry(part);
  // The text block itself, a list and an item without a text write their
  // statements and elements as every template does, up to their END.
  if (!text_element(instance) || (text == nullptr && !element_has_no_body(instance))) {
    return invoke_method(instance, data->parent, MID_WRITE_SOURCE, count, args);
  }
  // Any other element is one statement: its keyword (written by the
  // owner), its text, its options after "/", and no END.
  ArgRecord n = arg_int(0, 0);
  s = invoke_method(a.list, nullptr, MID_COUNT, 1, &n);
  const int32_t last = n.as_int();
  if (s >= 0 && last >= 2 && marker_at(a.list, last - 1) == MARK_END_STATEMENT &&
      marker_at(a.list, last) == MARK_HEADER_END) {
    ArgRecord remove[2] = {arg_int(ARG_INDEX, last - 1), arg_int(ARG_REMOVE_COUNT, 2)};
    s = invoke_method(a.list, nullptr, MID_REMOVE, 2, remove);
  }
  if (s >= 0 && text != nullptr) {
    void* pool = host_heap_pool_create(0, 1024, 0);
    if (pool == nullptr) return ST_NO_MEMORY;
    ExprSourceLine* lines = nullptr;
    Status line_status = ST_OK;
    s = host_expr_source(part->memory_context, pool, static_cast<ExprNode*>(text->record.as_ptr()),
                         a.indentation, a.indentation, &line_status, &lines, 2, 0, 0);
    for (const ExprSourceLine* l = lines; s >= 0 && l != nullptr; l = l->next) {
      s = put_word(a.list, l->text, static_cast<size_t>(l->length));
    }
    host_heap_pool_destroy(pool);
  }
  if (s >= 0) {
    ArgRecord options[5] = {arg_object(0, a.list), arg_int(0, a.indentation),
                            arg_ref(ARG_LEAVE_OUT, count > 3 ? &args[3] : nullptr,
                                    count > 3 ? static_cast<uint64_t>(count - 3) : 0),
                            arg_int(ARG_NESTED_FLAG, 1), arg_text(ARG_INLINE_LEAD, "/", 1)};
    s = invoke_method(instance, nullptr, MID_WRITE_ATTRIBUTES, 5, options);
  }
  if (s >= 0) s = put_mark(a.list, MARK_NO_END);
  return s;
}

constexpr MethodSpec kTextBlockMethods[] = {
    {MID_COMPILE, &template_textblock_compile},
    {MID_GRAMMAR_ACTION, &template_textblock_grammar_action},
    {MID_WRITE_SOURCE, &template_textblock_write_source},
    {MID_SAVE, &template_textblock_save},
};
constexpr MethodSpec kListMethods[] = {
    {MID_COMPILE, &template_list_compile},
    {MID_KIND_WORD, &template_kind_word},
};
constexpr MethodSpec kItemMethods[] = {
    {MID_COMPILE, &template_item_compile},
    {MID_KIND_WORD, &template_kind_word},
};
constexpr MethodSpec kParagraphMethods[] = {{MID_COMPILE, &template_paragraph_compile}};
constexpr MethodSpec kHeadingMethods[] = {
    {MID_COMPILE, &template_heading_compile},
    {MID_GRAMMAR_ACTION, &template_heading_grammar_action},
};

}  // namespace

bool text_element(void* object) {
  static constexpr const char* kElements[] = {"LIST", "ITEM", "PARAGRAPH", "P", "HEADING"};
  const char *family = nullptr, *name = nullptr;
  int32_t family_length = 0, name_length = 0;
  if (object == nullptr ||
      host_object_class_name(object, &family, &family_length, &name, &name_length) < 0) {
    return false;
  }
  bool element = false;
  for (const char* e : kElements) {
    element = element || (static_cast<size_t>(name_length) == std::strlen(e) &&
                          std::memcmp(name, e, static_cast<size_t>(name_length)) == 0);
  }
  if (!element) return false;
  // Only the elements that text statements made: a named one is a DEFINE block.
  ArgRecord r = arg_empty(ARG_NAME);
  object_get_attributes(object, 1, &r);
  const auto* n = r.type == AT_STRING ? static_cast<const HostString*>(r.as_ptr()) : nullptr;
  return n == nullptr || is_anonymous_name(n->text, n->length);
}

bool element_has_no_body(void* object) {
  const char *family = nullptr, *name = nullptr;
  int32_t family_length = 0, name_length = 0;
  if (host_object_class_name(object, &family, &family_length, &name, &name_length) < 0) {
    return false;
  }
  const std::string n(name, static_cast<size_t>(name_length));
  return n == "PARAGRAPH" || n == "P" || n == "HEADING";
}

Status template_list_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = host_template_completion(kListMethods);
  return class_define(request, kSpec);
}

Status template_item_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = host_template_completion(kItemMethods);
  return class_define(request, kSpec);
}

Status template_paragraph_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = host_template_completion(kParagraphMethods);
  return class_define(request, kSpec);
}

Status template_textblock_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = host_template_completion(kTextBlockMethods);
  return class_define(request, kSpec);
}

Status template_heading_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = host_template_completion(kHeadingMethods);
  return class_define(request, kSpec);
}

}  // namespace qor::tmpl
