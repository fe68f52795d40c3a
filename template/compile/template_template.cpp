// The base template's methods: the grammar actions that every definition
// language shares (attribute statements, declarations, NOTES, DEFINE and
// EDIT nesting, TRANSLATE and CELLSTYLE rules) and the state they keep.
#include "template/compile/template_template.h"

#include <cmath>
#include <cstring>

#include "common/abi/parse.h"
#include "common/abi/template_part.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "template/compile/template_completion.h"
#include "template/compile/template_shared.h"
#include "template/compile/template_template_store.h"

namespace qor::tmpl {
namespace {

// Carries out the parser's grammar actions one at a time and collects what a statement needs until
// it is complete. The grammar action method unpacks its arguments into an Action, fetches the
// template's scratch record and dispatches on the operation number. Statements spread over several
// actions leave their partial results in that scratch (attribute id, names, style, expressions),
// so a later step depends on the earlier ones having run. Finished values go to the instance as
// attributes, to nested definitions or to the lists on the template's part. A failure sets the
// context's error flag, which several later steps check before they do their work.
constexpr int32_t kIgnoreDeclaration = -999;

// What one grammar action works with.
struct Action {
  void* instance;
  TemplatePart* part;
  DefinitionScratch* scratch;
  ParseContext* context;
  Token* token;
  const ActionRecord* record;
  void* name_table;
  // May be null, which counts as PARSE_MODE_ALL; code that uses it has to check first.
  ParseModeRecord* mode;
  // The record's first three operands, each -1 when the record has fewer.
  int16_t a1, a2, a3;
};

// Uses the fixed offset at which the base part starts, so it needs no binding data.
TemplatePart* part_of(void* instance) {
  return reinterpret_cast<TemplatePart*>(static_cast<uint8_t*>(instance) + kInstanceDataOffset);
}

// The scratch is made on first use and then stays on the part, which is how one action passes
// results to the next. It is zeroed, so its pointers start null and its flags off.
Status scratch_of(TemplatePart* part, DefinitionScratch** out) {
  if (part->scratch == nullptr) {
    auto* d =
        static_cast<DefinitionScratch*>(pool_alloc(part->allocator, kDefinitionScratchBytes, 6));
    if (d == nullptr) return ST_NO_MEMORY;
    std::memset(d, 0, kDefinitionScratchBytes);
    part->scratch = d;
  }
  *out = part->scratch;
  return ST_OK;
}

// Drops the object of the style block or EDIT being read: a style block
// that no one took over is destroyed, an EDIT's object belongs to its owner.
void release_style(DefinitionScratch* d) {
  if (d->style_owned != 0 && d->style_or_edit_object != nullptr) {
    destroy_object(d->style_or_edit_object);
  }
  d->style_or_edit_object = nullptr;
  d->style_owned = 0;
}

HostString* intern(const TemplatePart* part, const char* text, int32_t length) {
  return template_intern(part, text, length);
}

HostString* value_text(const Action& a) {
  return template_token_value(a.part, a.token);
}

// Keeps the token as written in the source; value_text goes through template_token_value instead.
HostString* raw_text(const Action& a) {
  return intern(a.part, a.token->raw, a.token->raw_length);
}

void set_error(const Action& a) {
  a.context->error = 1;
}

void message_here(const Action& a) {
  host_tokens_message_at(a.context->track);
}

Status store(const Action& a, ArgRecord* records, int32_t count) {
  return object_set_attributes(a.instance, count, records);
}

// The value and its form travel in one call, so that the form is stored along with the value it
// describes.
Status store_with_form(const Action& a, ArgRecord value, int32_t form) {
  ArgRecord recs[2] = {value, arg_int(ARG_VALUE_FORM, form)};
  return store(a, recs, 2);
}

bool is_variable_kind(int32_t kind) {
  return kind == KIND_MVAR || kind == KIND_DYNAMIC || kind == KIND_NMVAR;
}

// --- operation 4: attribute values

// A reference to a declared variable (or, for the undefine words, an empty
// reference): into the reference list for a3 = 0 or 98, else as the attribute.
Status store_reference(const Action& a, int32_t kind, HostString* name) {
  // The variable's kind becomes the key of the inner record, and the attribute id becomes the key
  // of the reference around it. The inner record lives on this stack frame;
  // template_base_set_references copies it into its own entry before returning.
  ArgRecord inner = arg_string(static_cast<int16_t>(kind), name);
  const auto id = static_cast<int16_t>(a.scratch->attribute_id);
  ArgRecord ref = arg_ref(id, &inner, 1);
  if (a.a3 == 0 || a.a3 == 98) {
    return invoke_method(a.instance, nullptr, MID_SET_REFERENCES, 1, &ref);
  }
  return store(a, &ref, 1);
}

Status value_reference(const Action& a) {
  // Both operands store an empty reference, kind 0 with no name: 98 sends it to the reference
  // list, 99 stores it as the attribute.
  if (a.a3 == 98 || a.a3 == 99) return store_reference(a, 0, nullptr);
  HostString* name = value_text(a);
  if (name == nullptr) return ST_NO_MEMORY;
  const int32_t kind = template_name_kind(a.name_table, name, true);
  // A name not declared as a variable is the user's mistake: it gets its own message and the error
  // flag, and ST_OK keeps the caller from reporting a second one.
  if (!is_variable_kind(kind)) {
    message_here(a);
    // 18 is the length of the literal before it and must change with that text.
    message_issue(580, 33, {{name->text, name->length}, {"DYNAMIC/MVAR/NMVAR", 18}});
    set_error(a);
    return ST_OK;
  }
  return store_reference(a, kind, name);
}

Status value_number(const Action& a) {
  double v = 0;
  host_token_number(a.token, &v);
  const int32_t id = a.scratch->attribute_id;
  // Written as a negated range so that a NaN is refused too; 0 and 32 pass, 33 does not.
  if (id == ATTR_DIGITS && !(v >= 0 && v <= 32)) return ST_VALUE_RANGE;
  if (id == ATTR_POSITIVE && !(v > 0)) return ST_VALUE_NOT_POSITIVE;
  ArgRecord rec;
  // Operand 3 = 1 keeps the number as a double; otherwise it becomes an integer and loses its
  // fraction, so 2.7 is stored as 2.
  if (a.a3 == 1) {
    rec = arg_double(static_cast<int16_t>(id), v);
  } else if (!(std::fabs(v) <= 2147483647.0)) {
    const char* name = nullptr;
    int32_t length = 0;
    host_id_name(id, &name, &length);
    message_here(a);
    message_issue(580, 905, {{name != nullptr ? name : "", static_cast<uint32_t>(length)}});
    set_error(a);
    return ST_OK;
  } else {
    rec = arg_int(static_cast<int16_t>(id), static_cast<int32_t>(v));
  }
  return store(a, &rec, 1);
}

Status value_text_attr(const Action& a) {
  const auto id = static_cast<int16_t>(a.scratch->attribute_id);
  // The value is a single character here: just the first one of the raw token is stored.
  if (a.a3 == 1) {
    ArgRecord rec = arg_flag(id, static_cast<uint8_t>(a.token->raw[0]));
    return store(a, &rec, 1);
  }
  HostString* text = value_text(a);
  if (text == nullptr) return ST_NO_MEMORY;
  return store_with_form(a, arg_string(id, text), VALUE_FORM_QUOTED);
}

// A format: its decimals must be 0 to 32 (or not given), a width given must
// be at least 1 and not smaller than the decimals.
Status value_format(const Action& a) {
  // -1 stands for a part that was not given. Width 8 with 2 decimals passes, and width 2 with 4
  // decimals is below its decimals. Width 0 without decimals gets past that test, as 0 is not less
  // than -1, and is then refused as not positive.
  int32_t width = -1;
  int32_t decimals = -1;
  host_format_spec_parse(a.part->memory_context, a.token->raw, a.token->raw_length, &width,
                         &decimals);
  if (decimals < -1 || decimals > 32) return ST_VALUE_RANGE;
  if (width != -1 && width < decimals) return ST_WIDTH_BELOW_DECIMALS;
  if (width != -1 && width < 1) return ST_VALUE_NOT_POSITIVE;
  ArgRecord rec = arg_string(static_cast<int16_t>(a.scratch->attribute_id), raw_text(a));
  return store(a, &rec, 1);
}

// The comparison is exact in length and letters, so ONE does not pass for ON. A word not in the
// list counts as off, whether it is OFF or something unknown.
bool switch_word_on(const Token* t) {
  static constexpr const char* kOn[] = {"ON", "YES", "TRUE", "_ON_", "_YES_"};
  for (const char* w : kOn) {
    const auto n = static_cast<int16_t>(std::strlen(w));
    if (t->length == n && std::memcmp(t->text, w, static_cast<size_t>(n)) == 0) return true;
  }
  return false;
}

Status value_switch(const Action& a) {
  int32_t on;
  // -1 means that the token holds the value: a number is on unless it is 0, and a word is looked
  // up. Other operands are the value themselves, for a switch named without one.
  if (a.a3 == -1) {
    if (a.token->kind == TK_INTEGER || a.token->kind == TK_NUMBER) {
      double v = 0;
      host_token_number(a.token, &v);
      on = v != 0 ? 1 : 0;
    } else {
      on = switch_word_on(a.token) ? 1 : 0;
    }
  } else {
    if (a.token->raw_length == 1 && a.token->raw[0] == '=') return ST_OK;  // the value follows
    on = a.a3;
  }
  ArgRecord rec = arg_yesno(static_cast<int16_t>(a.scratch->attribute_id), on != 0);
  return store(a, &rec, 1);
}

// Unlike value_reference, a name that is not a declared variable is no error here: it is stored as
// plain text.
Status value_name_or_reference(const Action& a) {
  HostString* text = value_text(a);
  if (text == nullptr) return ST_NO_MEMORY;
  if (a.a2 == 13) {
    // Only this operand limits the name, to 1 to 32 characters as counted by trimmed_length, so
    // text that trims to nothing is refused.
    const int32_t n = trimmed_length(text->text, static_cast<int32_t>(text->length));
    if (n < 1 || n > 32) {
      // Kept in a local so that the characters passed to message_issue stay valid during the call.
      const std::string length = std::to_string(n);
      message_here(a);
      message_issue(
          580, 528,
          {{length.c_str(), static_cast<uint32_t>(length.size())}, {text->text, text->length}});
      set_error(a);
      return ST_OK;
    }
  }
  const int32_t kind = template_name_kind(a.name_table, text, true);
  if (is_variable_kind(kind)) return store_reference(a, kind, text);
  ArgRecord rec = arg_string(static_cast<int16_t>(a.scratch->attribute_id), text);
  return store(a, &rec, 1);
}

Status value_plain(const Action& a) {
  HostString* text = value_text(a);
  if (text == nullptr) return ST_NO_MEMORY;
  const auto id = static_cast<int16_t>(a.scratch->attribute_id);
  // Operands 7 and 8 record how the value was written; 9 and 14 come through here too and store
  // the text without a form.
  if (a.a2 == 7) return store_with_form(a, arg_string(id, text), VALUE_FORM_KEYWORD);
  if (a.a2 == 8) return store_with_form(a, arg_string(id, text), VALUE_FORM_PARENT);
  ArgRecord rec = arg_string(id, text);
  return store(a, &rec, 1);
}

// Operand 2 selects how the token is read; the id comes from the scratch, where the attribute's
// name step left it.
Status attribute_value(const Action& a) {
  switch (a.a2) {
    case 1:
      return value_reference(a);
    case 2:
      return value_number(a);
    case 3:
      return value_text_attr(a);
    case 4:
      return value_format(a);
    case 5:
      return value_switch(a);
    case 6:
    case 13:
      return value_name_or_reference(a);
    case 7:
    case 8:
    case 9:
    case 14:
      return value_plain(a);
    // The value comes from the grammar record itself and the token is not read.
    case 12: {
      ArgRecord rec = arg_int(static_cast<int16_t>(a.scratch->attribute_id), a.a3);
      return store(a, &rec, 1);
    }
    default:
      return ST_OK;
  }
}

Status operation_attribute(const Action& a) {
  // Step 1 looks up the attribute's name and remembers its id; step 2 stores a value under that
  // id, so the name has to come first.
  if (a.a1 == 1) {
    a.scratch->attribute_id = host_id_lookup(a.token->text, a.token->length);
    return ST_OK;
  }
  if (a.a1 != 2) return ST_OK;
  Status s = attribute_value(a);
  if (s == ST_VALUE_RANGE || s == ST_VALUE_NOT_POSITIVE || s == ST_WIDTH_BELOW_DECIMALS) {
    return s;  // reported by the caller, which ends the action
  }
  // Other failures are reported here and answered with ST_OK, since the caller would report the
  // status again. This also hides a positive status, which the caller would count as an error.
  if (s < 0) {
    host_status_report(nullptr, s);
    set_error(a);
  }
  return ST_OK;
}

// --- operation 5: style blocks

Status style_block_open(const Action& a) {
  // The bracket is the parse's lookahead, already taken from the track: the
  // attribute list starts with the track's next token.
  const bool brace = a.token->raw_length == 1 && a.token->raw[0] == '{';
  ArgRecord create[7] = {arg_text(ARG_FAMILY, "template"),
                         arg_text(ARG_CLASS, "style"),
                         arg_object(ARG_OUT_OBJECT, nullptr),
                         arg_handle(ARG_MEMORY_CONTEXT, a.part->memory_context),
                         arg_object(ARG_STRING_POOL, a.part->string_pool),
                         arg_int(148, -1),
                         arg_yesno(ARG_STYLE_NESTED, true)};
  Status s = invoke_method(host_class_manager(), nullptr, MID_NEW_OBJECT, 7, create);
  if (s < 0) return s;
  void* style = create[2].as_ptr();
  // Done after the new style exists, so a failed creation leaves the earlier one in place. The
  // slot is shared with EDIT, and release_style destroys its object only when the scratch owns it.
  release_style(a.scratch);
  a.scratch->style_or_edit_object = style;
  // Ownership is recorded before the block is read, so a style whose reading fails is still
  // released later.
  a.scratch->style_owned = 1;
  // The closing bracket has to match the one that opened the block. Records 2 and 3 are also read
  // back after the call.
  ArgRecord read[5] = {arg_handle(0, a.context->track), arg_text(0, brace ? "}" : "]"),
                       arg_yesno(0, true), arg_yesno(0, false), arg_object(0, a.name_table)};
  s = invoke_method(style, nullptr, MID_STYLE_READ_BLOCK, 5, read);
  if (s < 0) return s;
  if (read[2].as_yes() || read[3].as_yes()) {
    ArgRecord mark = arg_int(ARG_STYLE_BRACKETS, 1);
    object_set_attributes(style, 1, &mark);
  }
  return ST_OK;
}

Status operation_style(const Action& a) {
  if (a.a1 == 1) return style_block_open(a);
  if (a.a1 != 2) return ST_OK;
  Status s = ST_OK;
  // A block read for a CELLSTYLE rule stays in the scratch, where rule_complete picks it up.
  // Otherwise it becomes the template's style override.
  if (a.scratch->style_for_cellstyle == 0 && a.scratch->style_or_edit_object != nullptr) {
    ArgRecord rec = arg_object(ARG_STYLE_OVERRIDE, a.scratch->style_or_edit_object);
    s = store(a, &rec, 1);
    // When the store fails no one has taken the style over, so it is destroyed here; after a
    // success just the pointer is dropped.
    if (s < 0) release_style(a.scratch);
    a.scratch->style_or_edit_object = nullptr;
    a.scratch->style_owned = 0;
  }
  // The mark covers one style block; the next one is an override again unless it is marked anew.
  a.scratch->style_for_cellstyle = 0;
  return s;
}

// --- operation 8: declarations

DeclarationEntry** declaration_list(DefinitionScratch* d, int32_t which) {
  switch (which) {
    case 1:
      return &d->dynamic_list;
    case 2:
      return &d->mvar_list;
    case 3:
      return &d->nmvar_list;
    default:
      return nullptr;
  }
}

// Indexed by list number minus one, so the order must match the cases of declaration_list and the
// array in template_base_declare_names.
constexpr int16_t kDeclarationKinds[] = {KIND_DYNAMIC, KIND_MVAR, KIND_NMVAR};

Status declare_name(const Action& a) {
  HostString* name = value_text(a);
  if (name == nullptr) return ST_NO_MEMORY;
  // Relies on operation_declare, which lets only 1 to 3 through to this method.
  const int16_t kind = kDeclarationKinds[a.a2 - 1];
  const int32_t found = template_name_kind(a.name_table, name, false);
  // Only a name the table does not know yet is added. It goes both into the name table, so that
  // later references find it, and into the scratch's list, which template_base_declare_names
  // reads.
  if (found == 0) {
    ArgRecord rec = arg_object(kind, nullptr);
    Status s = template_name_table_put(a.name_table, name, &rec, 1);
    if (s < 0) return s;
    auto* e =
        static_cast<DeclarationEntry*>(pool_alloc(a.part->allocator, sizeof(DeclarationEntry), 0));
    if (e == nullptr) return ST_NO_MEMORY;
    std::memset(e, 0, sizeof *e);
    e->name = name;
    DeclarationEntry** list = declaration_list(a.scratch, a.a2);
    // New entries go to the front, so declare_detail finds the latest declaration at the head. The
    // list therefore runs opposite to the source order.
    e->next = *list;
    *list = e;
    // For declarations this field holds the list number (1 to 3) rather than an attribute id;
    // declare_detail uses it to find the entry.
    a.scratch->attribute_id = a.a2;
  } else if (found != kind) {
    message_here(a);
    message_issue(580, 29, {{name->text, name->length}});
    // The name exists with another kind. The marker makes declare_detail pass over the label and
    // value that follow, and the parse goes on without the error flag.
    a.scratch->attribute_id = kIgnoreDeclaration;
  }
  return ST_OK;
}

Status declare_detail(const Action& a) {
  if (a.context->error != 0 || a.scratch->attribute_id == kIgnoreDeclaration) return ST_OK;
  DeclarationEntry** list = declaration_list(a.scratch, a.scratch->attribute_id);
  if (list == nullptr || *list == nullptr) return ST_OK;
  DeclarationEntry* e = *list;
  if (a.a2 == 4) {
    e->label = raw_text(a);
    return e->label != nullptr ? ST_OK : ST_NO_MEMORY;
  }
  if (a.token->kind == TK_INTEGER || a.token->kind == TK_NUMBER) {
    double v = 0;
    host_token_number(a.token, &v);
    // An integer token within range is kept as kind 4, so 42 stays an integer. 3000000000 or a
    // number with a fraction becomes kind 5, a double.
    if (a.token->kind == TK_INTEGER && std::fabs(v) <= 2147483647.0) {
      e->value_kind = 4;
      e->value.i32 = static_cast<int32_t>(v);
    } else {
      e->value_kind = 5;
      e->value.dbl = v;
    }
    return ST_OK;
  }
  e->value_kind = AT_STRING;
  e->value.string = value_text(a);
  return e->value.string != nullptr ? ST_OK : ST_NO_MEMORY;
}

Status operation_declare(const Action& a) {
  if (a.a1 != 1) return ST_OK;
  if (a.a2 >= 1 && a.a2 <= 3) return declare_name(a);
  if (a.a2 == 4 || a.a2 == 5) return declare_detail(a);
  return ST_OK;
}

// --- operation 9: DEFINE

Status define_end(const Action& a) {
  DefinitionScratch* d = a.scratch;
  // A DEFINE with a single word delivers it as the kind, although it is the name. In DEFINE
  // HEADER; the word HEADER moves to nested_name and the kind becomes null. This has to happen
  // before the arguments are built.
  if (d->nested_name == nullptr && d->kind_word != nullptr) {
    d->nested_name = d->kind_word;
    d->kind_word = nullptr;
  }
  ArgRecord args[6] = {arg_string(0, d->kind_word), arg_string(0, d->nested_name),
                       arg_pointer(0, a.context),   arg_object(0, a.name_table),
                       arg_pointer(0, a.mode),      arg_string(ARG_KIND_TEXT, d->kind_word)};
  return invoke_method(a.instance, nullptr, MID_DEFINE_NESTED, 6, args);
}

Status operation_define(const Action& a) {
  DefinitionScratch* d = a.scratch;
  switch (a.a1) {
    case 0:
      // DEFINE is refused while this field is 0. The names are reset below in either case, so
      // nothing from an earlier DEFINE carries over.
      if (a.part->no_nodefine == 0) {
        message_here(a);
        message_issue(580, 46);
        set_error(a);
      }
      d->nested_name = nullptr;
      d->kind_word = nullptr;
      d->nolist = 0;
      return ST_OK;
    case 2: {
      if (a.context->error != 0) return ST_OK;
      ArgRecord args[2] = {arg_string(0, raw_text(a)), arg_empty(0)};
      // The class may answer with another word than the one written; template_base_kind_word hands
      // it back unchanged. An answer that is not a string leaves the kind empty.
      Status s = invoke_method(a.instance, nullptr, MID_KIND_WORD, 2, args);
      if (s < 0) return s;
      d->kind_word =
          args[1].type == AT_STRING ? static_cast<HostString*>(args[1].as_ptr()) : nullptr;
      return ST_OK;
    }
    case 1:
      if (a.context->error == 0) d->nested_name = value_text(a);
      return ST_OK;
    case 4:
      d->nolist = 1;
      return ST_OK;
    case 3:
      // Reads what steps 1 and 2 stored, so it has to be the last step of the statement.
      return define_end(a);
    default:
      return ST_OK;
  }
}

// --- operation 10: EDIT

void edit_not_found(const Action& a) {
  message_here(a);
  message_issue(580, 187, {{a.token->raw, static_cast<uint32_t>(a.token->raw_length)}});
  set_error(a);
}

Status edit_name(const Action& a) {
  DefinitionScratch* d = a.scratch;
  d->nested_name = value_text(a);
  d->edit_dotted = 0;
  // The slot is shared with style blocks, so an unclaimed style is dropped first. This also clears
  // style_owned, which keeps the object found below from being destroyed by the scratch.
  release_style(d);
  if (d->nested_name == nullptr) return ST_NO_MEMORY;
  Status s;
  void* found = nullptr;
  // A compound token is a dotted path, searched through the mode's finder. A plain name is
  // searched among this template's nested definitions.
  if (a.token->kind == TK_COMPOUND) {
    d->edit_dotted = 1;
    void* finder = a.mode != nullptr ? a.mode->finder : nullptr;
    ArgRecord args[4] = {arg_string(0, d->nested_name), arg_object(0, a.part->string_pool),
                         arg_object(0, nullptr), arg_object(0, nullptr)};
    // Without a finder the path counts as not found and ends in the same message as a failed
    // search.
    s = finder != nullptr ? invoke_method(finder, nullptr, MID_FIND_DOTTED, 4, args) : ST_NOT_FOUND;
    found = args[3].as_ptr();
  } else {
    ArgRecord args[2] = {arg_string(0, d->nested_name), arg_object(0, nullptr)};
    s = invoke_method(a.instance, nullptr, MID_FIND_NESTED, 2, args);
    found = args[1].as_ptr();
  }
  if (s < 0 || found == nullptr) {
    edit_not_found(a);
    return ST_OK;
  }
  d->style_or_edit_object = found;
  return ST_OK;
}

Status edit_end(const Action& a) {
  DefinitionScratch* d = a.scratch;
  void* object = d->style_or_edit_object;
  // Emptied first, so that each way out below leaves the slot clear for the next statement.
  d->style_or_edit_object = nullptr;
  // Nothing was found by edit_name, which has already given its message.
  if (object == nullptr || d->nested_name == nullptr) return ST_OK;
  // A definition reached by a dotted path is found but not edited; the statement ends with a
  // message and the error flag.
  if (d->edit_dotted != 0) {
    message_here(a);
    message_issue(580, 188);
    set_error(a);
    return ST_OK;
  }
  ArgRecord add[2] = {arg_string(0, d->nested_name), arg_object(0, object)};
  // The object is entered under the name in this template and given that name before it compiles
  // its statements.
  Status s = invoke_method(a.instance, nullptr, MID_ADD_NESTED, 2, add);
  if (s < 0) return s;
  ArgRecord attrs[2] = {arg_string(ARG_NAME, d->nested_name), arg_int(ARG_VALUE_FORM, 3)};
  object_set_attributes(object, 2, attrs);
  // The object reads from the same token track, so it continues where this parse stands, and it
  // shares the name table and the mode.
  ArgRecord compile[3] = {arg_pointer(0, a.mode), arg_handle(ARG_TOKEN_TRACK, a.context->track),
                          arg_object(ARG_NAME_TABLE, a.name_table)};
  s = invoke_method(object, nullptr, MID_COMPILE, 3, compile);
  // An error inside the nested definition is also marked on the outer parse.
  if (s < 0) {
    host_status_report(nullptr, s);
    set_error(a);
  }
  return ST_OK;
}

Status operation_edit(const Action& a) {
  switch (a.a1) {
    case 1:
      return edit_name(a);
    case 2:
      // Gives a message but leaves the error flag alone.
      message_issue(580, 335);
      return ST_OK;
    case 3:
      return edit_end(a);
    default:
      return ST_OK;
  }
}

// --- operation 12: TRANSLATE and CELLSTYLE rules

void rules_clear(DefinitionScratch* d) {
  host_expr_free(d->condition);
  host_expr_free(d->value);
  d->condition = nullptr;
  d->value = nullptr;
  // Interned text, so the pointer is dropped without freeing anything.
  d->cellstyle_element = nullptr;
  release_style(d);
}

bool rule_debug(const Action& a, bool translate) {
  return a.scratch->expression_listing != 0 ||
         debug_list_match(translate ? "translate" : "cellstyle") != 0;
}

Status rule_expression(const Action& a) {
  DefinitionScratch* d = a.scratch;
  // The callback for classifying names is made once and kept in the scratch for later expressions.
  if (d->classifier_cell == nullptr) {
    if (host_callback_make(reinterpret_cast<void*>(&template_rule_expression_classifier),
                           &d->classifier_cell, a.part->memory_context, g_module_data) < 0 ||
        d->classifier_cell == nullptr) {
      return ST_NO_MEMORY;
    }
  }
  void* track = a.context->track;
  ExprNode* expression = nullptr;
  Status s =
      host_expr_compile_block(a.part->memory_context, track, d->classifier_cell, &expression);
  // Hands the token at which the expression ended back to the track for the grammar. It comes
  // before the status check, so it also happens when the compile failed.
  host_tokens_unget(track, 0);
  if (status_is(s, ST_EXPR_SYNTAX)) s = ST_RULE_EXPRESSION;
  if (s < 0) return s;
  // Step 2, the value expression, counts as TRANSLATE; for the condition in step 1, operand 2 = 1
  // says so. The answer selects the statement's name for resolving references and for the debug
  // list.
  const bool translate = a.a1 == 2 || (a.a1 == 1 && a.a2 == 1);
  s = resolve_value_refs(a.part->memory_context, expression, a.part->string_pool, a.name_table,
                         translate ? "TRANSLATE" : "CELLSTYLE", 0, 0);
  if (s < 0) {
    // The expression is not in the scratch yet, so it has to be freed here.
    host_expr_free(expression);
    return s;
  }
  if (rule_debug(a, translate)) host_expr_dump(expression);
  ExprNode** slot = a.a1 == 1 ? &d->condition : &d->value;
  // An earlier expression that no rule took over is freed before its slot is reused.
  host_expr_free(*slot);
  *slot = expression;
  return ST_OK;
}

Status rule_complete(const Action& a) {
  DefinitionScratch* d = a.scratch;
  if (a.context->error != 0) return ST_OK;
  // Only a style that the scratch owns can go into a rule; an object left there by EDIT belongs to
  // someone else.
  void* style = d->style_owned != 0 ? d->style_or_edit_object : nullptr;
  // A condition alone makes no rule: there must also be a value, an element or a style.
  if (d->value == nullptr && d->cellstyle_element == nullptr && style == nullptr) return ST_OK;
  // In this step operand 2 = 2 means TRANSLATE, whereas in steps 0 and 1 it is 1.
  void** list = a.a2 == 2 ? &a.part->translate_rules : &a.part->cellstyle_rules;
  Status s = host_rule_list_add(list, a.part->memory_context, d->condition, d->value,
                                d->cellstyle_element, style);
  if (s < 0) {
    // Nothing that the rule would have owned is kept.
    host_expr_free(d->condition);
    if (a.a2 == 2) host_expr_free(d->value);
    release_style(d);
  }
  // After a success the rule list owns these objects, and after a failure they were dealt with
  // above. Clearing the slots in both cases keeps a later rules_clear from freeing them again.
  d->condition = nullptr;
  d->value = nullptr;
  d->cellstyle_element = nullptr;
  d->style_or_edit_object = nullptr;
  d->style_owned = 0;
  return s;
}

Status operation_rule(const Action& a) {
  DefinitionScratch* d = a.scratch;
  switch (a.a1) {
    case 0:
      // A new statement replaces the earlier rules of its kind instead of adding to them, and
      // leftovers of an unfinished rule go with them.
      host_rule_list_free(a.a2 == 1 ? &a.part->translate_rules : &a.part->cellstyle_rules);
      rules_clear(d);
      return ST_OK;
    case 1:
    case 2:
      return rule_expression(a);
    case 3:
      return rule_complete(a);
    case 4:
      d->cellstyle_element = raw_text(a);
      return ST_OK;
    case 5:
      // Must run before step 2 of the style operation, which otherwise stores the block as the
      // template's style override.
      d->style_for_cellstyle = 1;
      return ST_OK;
    default:
      return ST_OK;
  }
}

// --- the methods

Status run_operation(const Action& a) {
  switch (a.record->operation) {
    case 1:
      // One operand holds both the option and its state: 7 turns option 7 on, and 107 turns it off
      // (107 % 100 = 7).
      return host_tokens_set_option(a.context->track, a.a1 % 100, a.a1 < 100 ? 1 : 0);
    case 4:
      return operation_attribute(a);
    case 5:
      return operation_style(a);
    case 6:
      if (a.a1 == 1) a.scratch->expression_listing = 1;
      return ST_OK;
    case 7: {
      HostString* text = value_text(a);
      if (text == nullptr) return ST_NO_MEMORY;
      return store_with_form(a, arg_string(-ARG_NOTES, text), VALUE_FORM_QUOTED);
    }
    case 8:
      return operation_declare(a);
    case 9:
      return operation_define(a);
    case 10:
      return operation_edit(a);
    case 12:
      return operation_rule(a);
    default:
      return ST_OK;
  }
}

// A missing operand reads as -1, which value_switch, for instance, takes as the sign to read the
// value from the token.
int16_t operand(const ActionRecord* r, int i) {
  return i < r->count ? r->operands[i] : static_cast<int16_t>(-1);
}

Status template_base_grammar_action(void* instance, const BindingData*, int32_t, int32_t count,
                                    ArgRecord* args) {
  if (count < kActionArgCount) return ST_ARG_REJECTED;
  Action a{};
  a.instance = instance;
  a.part = part_of(instance);
  a.context = static_cast<ParseContext*>(args[kActionArgContext].as_ptr());
  a.token = static_cast<Token*>(args[kActionArgToken].as_ptr());
  a.record = static_cast<const ActionRecord*>(args[kActionArgAction].as_ptr());
  a.name_table = args[kActionArgNameTable].as_ptr();
  a.mode = static_cast<ParseModeRecord*>(args[kActionArgMode].as_ptr());
  if (a.context == nullptr || a.token == nullptr || a.record == nullptr) return ST_ARG_REJECTED;
  const int32_t mode = a.mode != nullptr ? a.mode->mode : PARSE_MODE_ALL;
  if (mode == PARSE_MODE_NONE) return ST_OK;
  const int16_t op = a.record->operation;
  // In this mode only DEFINE (9) and EDIT (10) take effect; attributes, declarations and rules are
  // passed over.
  if (mode == PARSE_MODE_NESTED_ONLY && op != 9 && op != 10) return ST_OK;
  const TemplateTraceScope scope(instance);
  Status s = scratch_of(a.part, &a.scratch);
  if (s >= 0) {
    a.a1 = operand(a.record, 0);
    a.a2 = operand(a.record, 1);
    a.a3 = operand(a.record, 2);
    s = run_operation(a);
  }
  // A positive status counts as an error here too. The method itself still answers ST_OK, so the
  // parser learns of the failure through the context's flag.
  if (s != ST_OK) {
    host_status_report(nullptr, s);
    a.context->error = 1;
  }
  return ST_OK;
}

Status template_base_set_attribute_id(void* instance, const BindingData*, int32_t, int32_t count,
                                      ArgRecord* args) {
  const TemplateTraceScope scope(instance);
  if (count < 1) return ST_ARG_REJECTED;
  DefinitionScratch* d = nullptr;
  Status s = scratch_of(part_of(instance), &d);
  if (s < 0) return s;
  d->attribute_id = args[0].as_int();
  return ST_OK;
}

Status template_base_get_attribute_id(void* instance, const BindingData*, int32_t, int32_t count,
                                      ArgRecord* args) {
  const TemplateTraceScope scope(instance);
  if (count < 1) return ST_ARG_REJECTED;
  const DefinitionScratch* d = part_of(instance)->scratch;
  // Asking does not create the scratch; before the first action or set call the answer is -1. The
  // id is returned both as the record's key and as its value.
  const int32_t id = d != nullptr ? d->attribute_id : -1;
  args[0] = arg_int(static_cast<int16_t>(id), id);
  return ST_OK;
}

// Keeps one entry per attribute id. A new entry is zeroed and linked in at the front, and its key
// stays 0 until the caller fills in the record.
TemplateRefEntry* reference_entry(TemplatePart* part, int32_t id) {
  for (TemplateRefEntry* e = part->references; e != nullptr; e = e->next) {
    if (e->record.key == id) return e;
  }
  auto* e =
      static_cast<TemplateRefEntry*>(pool_alloc(part->allocator, sizeof(TemplateRefEntry), 2));
  if (e == nullptr) return nullptr;
  std::memset(e, 0, sizeof *e);
  e->next = part->references;
  part->references = e;
  return e;
}

Status template_base_set_references(void* instance, const BindingData*, int32_t, int32_t count,
                                    ArgRecord* args) {
  const TemplateTraceScope scope(instance);
  TemplatePart* part = part_of(instance);
  for (int32_t i = 0; i < count; ++i) {
    const ArgRecord& r = args[i];
    // A record that is not a reference to exactly one inner record is passed over without an
    // error.
    if (r.type != AT_REF || r.length != 1 || r.address == nullptr) continue;
    // A negative key marks the reference as hidden: -148 gives id 148 with hidden = 1. Both signs
    // share one entry, so a later record replaces the earlier one and its mark.
    const int32_t id = r.key < 0 ? -r.key : r.key;
    TemplateRefEntry* e = reference_entry(part, id);
    if (e == nullptr) return ST_NO_MEMORY;
    e->hidden = r.key < 0 ? 1 : 0;
    std::memcpy(&e->inner, r.address, sizeof e->inner);
    // The record has to point at the entry's own copy, because the caller's inner record may be
    // gone after the call, as with store_reference.
    e->record = arg_ref(static_cast<int16_t>(id), &e->inner, 1);
  }
  return ST_OK;
}

Status template_base_kind_word(void* instance, const BindingData*, int32_t, int32_t count,
                               ArgRecord* args) {
  const TemplateTraceScope scope(instance);
  if (count < 2) return ST_ARG_REJECTED;
  args[1] = arg_string(0, args[0].as_ptr());
  return ST_OK;
}

Status template_base_declare_names(void* instance, const BindingData*, int32_t, int32_t count,
                                   ArgRecord* args) {
  const TemplateTraceScope scope(instance);
  const DefinitionScratch* d = part_of(instance)->scratch;
  // Without a scratch no action has declared anything, so there is nothing to add.
  if (d == nullptr || count < 1) return ST_OK;
  void* table = args[0].as_ptr();
  const DeclarationEntry* lists[] = {d->dynamic_list, d->mvar_list, d->nmvar_list};
  for (int i = 0; i < 3; ++i) {
    for (const DeclarationEntry* e = lists[i]; e != nullptr; e = e->next) {
      // Index i selects both the list and its kind, so the two arrays must keep the same order.
      ArgRecord rec = arg_object(kDeclarationKinds[i], nullptr);
      Status s = template_name_table_put(table, e->name, &rec, 0);
      if (s < 0) return s;
    }
  }
  return ST_OK;
}

}  // namespace

// Defined in template_template_nested.cpp.
Status template_base_define_nested(void* instance, const BindingData* data, int32_t op,
                                   int32_t count, ArgRecord* args);

namespace {

// The compile (522) is the host's; the store and source methods are in
// template_template_store.cpp.
constexpr MethodSpec kMethods[] = {
    {MID_SET_ATTRIBUTE_ID, &template_base_set_attribute_id},
    {MID_GET_ATTRIBUTE_ID, &template_base_get_attribute_id},
    {MID_SET_REFERENCES, &template_base_set_references},
    {MID_PLAIN_TEXT, &template_base_plain_text},
    {MID_SAVE_TO_STORE, &template_base_save_to_store},
    {MID_SAVE, &template_base_save},
    {MID_WRITE_SOURCE, &template_base_write_source},
    {MID_GRAMMAR_ACTION, &template_base_grammar_action},
    {MID_DEFINE_NESTED, &template_base_define_nested},
    {MID_KIND_WORD, &template_base_kind_word},
    {MID_DECLARE_NAMES, &template_base_declare_names},
    {MID_WRITE_ATTRIBUTES, &template_base_write_attributes},
};

}  // namespace

Status template_template_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = host_template_completion(kMethods);
  return class_define(request, kSpec);
}

}  // namespace qor::tmpl
