// TEMPLATE.COLUMN: HEADER = value (a reference, a quoted text or an
// anonymous header of the column's own), CHOOSE_FORMAT and COMPUTE AS, with
// the column's source and store. The cell value template's header shares
// the header's source writer.
#include "template/compile/template_column.h"

#include <cstring>
#include <string>

#include "column_grammar.h"
#include "common/abi/store.h"
#include "common/abi/table_template.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "template/compile/template_completion.h"
#include "template/compile/template_family.h"
#include "template/compile/template_shared.h"

namespace qor::tmpl {

namespace {

constexpr char kAnonymousHeader[] = "^def^ttl^";

// The column's fields follow the TemplatePart in the instance data, and the uint8_t pointer makes
// that offset a count of bytes. A change to the layout of either part must keep them adjacent.
ColumnPart* column_part(void* instance, const BindingData* data) {
  return reinterpret_cast<ColumnPart*>(instance_part<uint8_t>(instance, data) +
                                       sizeof(TemplatePart));
}

Status template_column_compile(void* instance, const BindingData* data, int32_t, int32_t count,
                               ArgRecord* args) {
  auto* part = instance_part<TemplatePart>(instance, data);
  const TemplateTraceScope scope(instance);
  // Puts the column grammar in the part before the parent's compile runs with the caller's
  // arguments.
  host_callback_make(reinterpret_cast<void*>(&template_column_grammar), &part->grammar_builder,
                     part->memory_context, g_module_data);
  return invoke_method(instance, data->parent, MID_COMPILE, count, args);
}

// Sets the reference and clears the header text in one call, the reverse of what header_action
// does for a quoted text, so a column holds one or the other. After a recorded error nothing is
// set, and the result is still ST_OK.
Status set_header_reference(const GrammarCall& a, HostString* name) {
  if (a.context->error != 0) return ST_OK;
  ArgRecord recs[2] = {arg_string(ATTR_HEADER_REF, name),
                       arg_string(static_cast<int16_t>(-ATTR_HEADER_TEXT), nullptr)};
  return object_set_attributes(a.instance, 2, recs);
}

// The column's own anonymous header: a nested header template named
// "^def^ttl^" that replaces the column's earlier one (and only its own).
Status anonymous_header(const GrammarCall& a, int16_t text_key, const std::string& text) {
  HostString* name = intern(a.part, kAnonymousHeader, sizeof kAnonymousHeader - 1);
  HostString* value = intern(a.part, text.data(), static_cast<int32_t>(text.size()));
  if (name == nullptr || value == nullptr) return ST_NO_MEMORY;
  // The object is created with the column's own memory context and string pool. After that come
  // the name table entry, the nesting in the column and the attributes; the column's reference is
  // set last, when the header is complete.
  ArgRecord create[8] = {
      arg_text(ARG_FAMILY, "template"),    arg_text(ARG_CLASS, "header"),
      arg_object(ARG_OUT_OBJECT, nullptr), arg_handle(ARG_MEMORY_CONTEXT, a.part->memory_context),
      arg_text(ARG_KIND_TEXT, "header"),   arg_int(148, -1),
      arg_string(ARG_NAME, name),          arg_object(ARG_STRING_POOL, a.part->string_pool)};
  Status s = invoke_method(host_class_manager(), nullptr, MID_NEW_OBJECT, 8, create);
  if (s < 0) return s;
  void* object = create[2].as_ptr();
  ArgRecord kind = arg_object(LIST_KIND_HEADER, object);
  s = template_name_table_put(a.name_table, name, &kind, 1);
  ArgRecord add[3] = {arg_string(0, name), arg_object(0, object), arg_yesno(ARG_IN_PLACE, true)};
  if (s >= 0) s = invoke_method(a.instance, nullptr, MID_ADD_NESTED, 3, add);
  if (s < 0) {
    destroy_object(object);
    return s;
  }
  // Text taken from a dotted name gets the parent form, and title text gets the quoted form. The
  // form record comes right after the text it belongs with, so the order of this array matters.
  const int32_t form = text_key == ATTR_PLAIN_TEXT ? VALUE_FORM_PARENT : VALUE_FORM_QUOTED;
  ArgRecord attrs[4] = {arg_string(ARG_NAME, name), arg_int(ARG_VALUE_FORM, VALUE_FORM_QUOTED),
                        arg_string(text_key, value), arg_int(ARG_VALUE_FORM, form)};
  object_set_attributes(object, 4, attrs);
  return set_header_reference(a, name);
}

// Chooses by token kind. Plain names become references or variable headers, a quoted text is set
// on the column itself, and compound names and other tokens get an anonymous header.
Status header_action(const GrammarCall& a) {
  const int16_t kind = a.token->kind;
  if (kind == TK_NAME || kind == TK_NAME_LITERAL) {
    HostString* name = token_value(a);
    if (name == nullptr) return ST_NO_MEMORY;
    const std::string text = string_text(name);
    // Variables cannot be header references, so they are wrapped as text with a mark for their
    // kind. For a name v, a DYNAMIC variable gives "%(v)", an MVAR "%(&v)" and an NMVAR "%(#v)";
    // other names are taken as references.
    switch (template_name_kind(a.name_table, name, true)) {
      case KIND_DYNAMIC:
        return anonymous_header(a, ATTR_TITLE_TEXT, "%(" + text + ")");
      case KIND_MVAR:
        return anonymous_header(a, ATTR_TITLE_TEXT, "%(&" + text + ")");
      case KIND_NMVAR:
        return anonymous_header(a, ATTR_TITLE_TEXT, "%(#" + text + ")");
      default:
        return set_header_reference(a, name);
    }
  }
  if (kind == TK_QUOTED) {
    HostString* text = token_value(a);
    if (text == nullptr) return ST_NO_MEMORY;
    if (a.context->error != 0) return ST_OK;
    // Clears the reference along with setting the text, because header_write_source prefers a
    // reference that is present.
    ArgRecord recs[3] = {arg_string(static_cast<int16_t>(-ATTR_HEADER_TEXT), text),
                         arg_int(ARG_VALUE_FORM, VALUE_FORM_QUOTED),
                         arg_string(ATTR_HEADER_REF, nullptr)};
    return object_set_attributes(a.instance, 3, recs);
  }
  if (kind == TK_COMPOUND) {
    // Uses the raw spelling of the token, and the plain text key later tells header_write_source
    // to write it back without quotes.
    return anonymous_header(a, ATTR_PLAIN_TEXT,
                            std::string(a.token->raw, static_cast<size_t>(a.token->raw_length)));
  }
  return anonymous_header(
      a, ATTR_TITLE_TEXT,
      "%(" + std::string(a.token->text, static_cast<size_t>(a.token->length)) + ")");
}

Status compute_action(const GrammarCall& a, ColumnPart* column) {
  // The attribute is cleared before the block is freed, since both hold the same pointer and the
  // attribute list must not keep a freed one. If the new block then fails to compile, the column
  // is left without a block.
  if (column->block != nullptr) {
    ArgRecord none = arg_handle(static_cast<int16_t>(-ATTR_COMPUTE), nullptr);
    object_set_attributes(a.instance, 1, &none);
    host_expr_free(column->block);
    column->block = nullptr;
  }
  void* track = a.context->track;
  ExprNode* block = nullptr;
  Status s = host_expr_compile_block(a.part->memory_context, track, nullptr, &block);
  // The ";" that ended the block is the statement's.
  host_tokens_unget(track, 0);
  // Every failure of the block compile is reported as a syntax error, whatever status the host
  // gave.
  if (s < 0) return ST_EXPR_SYNTAX;
  // Until the references are resolved, the block belongs to this function alone, so a failure here
  // must free it.
  s = resolve_value_refs(a.instance, block, a.part->string_pool, a.name_table, "COMPUTE", 0, 0);
  if (s < 0) {
    host_expr_free(block);
    return s;
  }
  const auto* d = a.part->scratch;
  // The listing comes after the references are resolved, so it shows the block in the form that is
  // kept.
  if (d != nullptr && d->expression_listing != 0) host_expr_dump(block);
  // The column and the attribute get the same pointer, not two copies. Code that replaces the
  // block has to update both, as the start of this function does.
  column->block = block;
  ArgRecord rec = arg_handle(static_cast<int16_t>(-ATTR_COMPUTE), block);
  return object_set_attributes(a.instance, 1, &rec);
}

Status template_column_grammar_action(void* instance, const BindingData* data, int32_t,
                                      int32_t count, ArgRecord* args) {
  GrammarCall a;
  Status s = grammar_call_read(instance, data, count, args, &a);
  if (s < 0) return s;
  if (a.mode == PARSE_MODE_NONE) return ST_OK;
  // In this mode operation 9 alone goes to the parent; the column's own statements are passed over
  // without an error.
  if (a.mode == PARSE_MODE_NESTED_ONLY) {
    return a.op == 9 ? invoke_method(instance, data->parent, MID_GRAMMAR_ACTION, count, args)
                     : ST_OK;
  }
  const TemplateTraceScope scope(instance);
  // The scratch area is obtained before the switch, so running out of memory is reported before an
  // action has changed the column.
  if (template_scratch(a.part) == nullptr) return action_failed(a, ST_NO_MEMORY);
  switch (a.op) {
    case 13:
      s = compute_action(a, column_part(instance, data));
      break;
    case 14: {
      // A name token returns at once and stores nothing. The text of other tokens is interned and
      // becomes the CHOOSE_FORMAT value, unless an error has been recorded.
      if (a.token->kind == TK_NAME || a.token->kind == TK_NAME_LITERAL) return ST_OK;
      HostString* word = intern(a.part, a.token->text, a.token->length);
      if (word == nullptr) {
        s = ST_NO_MEMORY;
      } else if (a.context->error == 0) {
        ArgRecord rec = arg_string(ATTR_CHOOSE_FORMAT, word);
        s = object_set_attributes(instance, 1, &rec);
      }
      break;
    }
    case 15:
      s = header_action(a);
      break;
    default:
      // Returns the parent's status directly, so action_failed is applied to the column's own
      // operations and not to the parent's.
      return invoke_method(instance, data->parent, MID_GRAMMAR_ACTION, count, args);
  }
  return s < 0 ? action_failed(a, s) : s;
}

// Returns the first entry with this key, or null when there is none. An entry may exist with a
// null value, so callers test its pointer as well.
const TemplateAttrEntry* attribute_entry(const TemplatePart* part, int16_t key) {
  for (const TemplateAttrEntry* e = part->attributes; e != nullptr; e = e->next) {
    if (e->record.key == key) return e;
  }
  return nullptr;
}

}  // namespace

// Writes at most one header statement, trying the reference first, then the label if the caller
// allows it, then the text. The written flag becomes true after the whole statement has gone out,
// so ST_OK with a false flag means that no header was written and the caller must leave the
// reference to the parent.
Status header_write_source(void* instance, const BindingData* data, const SourceArgs& a,
                           bool with_label, bool* written) {
  *written = false;
  const auto* part = instance_part<TemplatePart>(instance, data);
  const TemplateAttrEntry* ref = attribute_entry(part, ATTR_HEADER_REF);
  const TemplateAttrEntry* text = attribute_entry(part, ATTR_HEADER_TEXT);
  Status s = ST_OK;
  if (ref != nullptr && ref->record.as_ptr() != nullptr) {
    void* object = in_place_nested(part, static_cast<const HostString*>(ref->record.as_ptr()));
    // The reference names a template that is not nested in place, so there is no anonymous header
    // to write out here.
    if (object == nullptr) return ST_OK;
    s = put_word(a.list, "header", 6);
    if (s >= 0) s = put_word(a.list, "=", 1);
    ArgRecord plain = arg_empty(ATTR_PLAIN_TEXT);
    object_get_attributes(object, 1, &plain);
    if (s >= 0 && plain.type == AT_STRING && plain.as_ptr() != nullptr) {
      // A header made from a dotted name stands bare: as a name literal it
      // would read back as a reference.
      s = put_word(a.list, string_text(static_cast<const HostString*>(plain.as_ptr())));
    } else if (s >= 0) {
      s = write_object_source(object, a.list, a.indentation, SOURCE_PART_TEXT);
    }
    if (s >= 0) s = put_mark(a.list, MARK_END_STATEMENT);
    *written = s >= 0;
    return s;
  }
  ArgRecord label = arg_empty(ATTR_HEADER_LABEL);
  object_get_attributes(instance, 1, &label);
  if (with_label && label.type == AT_YESNO && label.as_yes()) {
    s = put_word(a.list, "header", 6);
    if (s >= 0) s = put_word(a.list, "=", 1);
    if (s >= 0) s = put_word(a.list, "_label_", 7);
    if (s >= 0) s = put_mark(a.list, MARK_END_STATEMENT);
    *written = s >= 0;
    return s;
  }
  // A null text still produces a header statement if its form is quoted; a null text in another
  // form writes nothing.
  if (text != nullptr &&
      (text->record.as_ptr() != nullptr || text->value_form == VALUE_FORM_QUOTED)) {
    s = put_word(a.list, "header", 6);
    if (s >= 0) s = put_word(a.list, "=", 1);
    if (s >= 0) {
      s = put_word(a.list,
                   quoted_text(string_text(static_cast<const HostString*>(text->record.as_ptr())),
                               QUOTE_DOUBLE));
    }
    if (s >= 0) s = put_mark(a.list, MARK_END_STATEMENT);
    *written = s >= 0;
  }
  return s;
}

namespace {

Status template_column_write_source(void* instance, const BindingData* data, int32_t, int32_t count,
                                    ArgRecord* args) {
  const TemplateTraceScope scope(instance);
  SourceArgs a;
  bool done = false;
  Status s = source_begin(instance, data, count, args, &a, &done);
  if (done) return s;
  bool written = false;
  s = header_write_source(instance, data, a, true, &written);
  if (s < 0) return s;
  ColumnPart* column = column_part(instance, data);
  if (column->block != nullptr) {
    auto* part = instance_part<TemplatePart>(instance, data);
    void* pool = nullptr;
    // The pool holds the source lines that the host builds from the block, so it may be destroyed
    // only after the loop has put them in the list. Later failures fall through to the destroy
    // call, and the status is tested after it.
    pool = host_heap_pool_create(0, 1024, 0);
    if (pool == nullptr) return ST_NO_MEMORY;
    s = put_word(a.list, "compute", 7);
    if (s >= 0) s = put_word(a.list, "as", 2);
    ExprSourceLine* lines = nullptr;
    Status line_status = ST_OK;
    if (s >= 0) {
      s = host_expr_source(part->memory_context, pool, column->block, a.indentation, a.indentation,
                           &line_status, &lines, 2, 0, 0);
    }
    for (const ExprSourceLine* l = lines; s >= 0 && l != nullptr; l = l->next) {
      s = put_word(a.list, l->text, static_cast<size_t>(l->length));
    }
    if (s >= 0) s = put_mark(a.list, MARK_END_STATEMENT);
    host_heap_pool_destroy(pool);
    if (s < 0) return s;
  }
  // The reference is last, so a count of 2 drops it. A column whose reference was not written
  // above thus leaves it to parent_source.
  const int32_t ids[] = {ATTR_HEADER_TEXT, ATTR_HEADER_LABEL, ATTR_HEADER_REF};
  return parent_source(instance, data, a, ids, written ? 3 : 2);
}

Status template_column_save(void* instance, const BindingData* data, int32_t, int32_t count,
                            ArgRecord* args) {
  const TemplateTraceScope scope(instance);
  void* writer = nullptr;
  void* objects = nullptr;
  Status s =
      save_frame_begin(instance, data, count, args, host_store_version() + 1, &writer, &objects);
  auto* part = instance_part<TemplatePart>(instance, data);
  if (const TemplateAttrEntry* e = attribute_entry(part, ATTR_HEADER_TEXT);
      s >= 0 && e != nullptr) {
    int32_t index = 0;
    // Stores the header text as an index into the object table, like the cell value. The test of s
    // in the condition skips this step after a failed frame start.
    s = host_store_object_index(objects, e->record.as_ptr(), &index, 0);
    if (s >= 0) s = host_store_write(writer, "si", ATTR_HEADER_TEXT, index);
  }
  ColumnPart* column = column_part(instance, data);
  if (s >= 0 && column->block != nullptr) {
    // The block is stored from the column's pointer after the header text, and a column without
    // COMPUTE writes nothing for it.
    s = store_expression(part->allocator, part->memory_context, writer, objects, column->block,
                         ATTR_COMPUTE);
  }
  // The end tag closes the frame even if neither record was written. Earlier failures skip it, and
  // they reach the caller as ST_STORE_FAILED.
  if (s >= 0) s = host_store_write(writer, "s", TAG_FRAME_END);
  return s < 0 ? ST_STORE_FAILED : ST_OK;
}

constexpr MethodSpec kMethods[] = {
    {MID_COMPILE, &template_column_compile},
    {MID_GRAMMAR_ACTION, &template_column_grammar_action},
    {MID_SAVE, &template_column_save},
    {MID_WRITE_SOURCE, &template_column_write_source},
};

}  // namespace

Status template_column_define_class(ClassRequest* request) {
  // Static, so the spec and the method table it was built from outlive this call.
  static constexpr ClassSpec kSpec = host_template_completion(kMethods);
  return class_define(request, kSpec);
}

}  // namespace qor::tmpl
