// The style template TEMPLATE.STYLE (a host class that this module
// completes): the compile of a style definition (522), the attribute-list
// parse that other templates use for their bracketed style blocks (1825),
// the two token classifiers and the grammar actions 13 to 30 (262), which
// read each attribute setting into a StyleAttributeSetting and hand it to
// the style elements the statement names (868).
#include "template/compile/template_style.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/abi/parse.h"
#include "common/abi/style_template.h"
#include "common/abi/template_part.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "style_attribute_grammar.h"
#include "style_grammar.h"
#include "template/compile/style_attributes.h"
#include "template/compile/template_completion.h"
#include "template/compile/template_pool.h"
#include "template/compile/template_shared.h"
#include "template/compile/template_style_store.h"
#include "template/css/css_import.h"

namespace qor::tmpl {

namespace {

// Element kinds by the statement that names the element.
constexpr int32_t kStyleElementKindTable[] = {380, ATTR_STYLE_CLASS, ATTR_STYLE_CONTEXT,
                                              ATTR_STYLE_SCHEME};
// The table is indexed by the second operand of op 29 when its first operand is 6. Entries 2 and 3
// get names of their own here because name_element also tests them to choose a name prefix.
constexpr int32_t kKindContext = kStyleElementKindTable[2];
constexpr int32_t kKindScheme = kStyleElementKindTable[3];

// The subclass the classifiers give a number written with the unit "ex".
constexpr int16_t kSubclassEx = 99;
// The scanner option that reads hexadecimal digits after "#" as one word.
constexpr int32_t kOptionHexWords = 45;
// Operand of ops 17, 25, 26 and 27: the name buffer, or the value kind.
constexpr int16_t kOperandWhole = 999;
// The failure an attribute-list parse returns when it reported errors.
constexpr Status ST_STYLE_LIST_FAILED = static_cast<Status>(0x80000000u);

// Functions whose reference is not read as a plain name before "(".
constexpr std::string_view kReferenceFunctions[] = {"SYMGET", "RESOLVE", "DYNAMIC", "REGISTRY",
                                                    "EXPRESSION"};
// Reference kinds by function name; others are plain references.
struct ReferenceKindRow {
  std::string_view name;
  int32_t kind;
};
// op_reference compares these without regard to case, and only when the argument is a quoted
// string. A function that is not listed keeps the plain kind set before the search.
constexpr ReferenceKindRow kReferenceKinds[] = {{"SYMGET", SRK_SYMGET},
                                                {"RESOLVE", SRK_RESOLVE},
                                                {"EXPRESSION", SRK_EXPRESSION},
                                                {"DYNAMIC", SRK_DYNAMIC},
                                                {"REGISTRY", SRK_REGISTRY}};
// Switch words; any other word (AUTO) gives -1.
constexpr std::string_view kSwitchOn[] = {"1", "ON", "YES", "TRUE", "_ON_", "_YES_", "_TRUE_"};
constexpr std::string_view kSwitchOff[] = {"0", "OFF", "NO", "FALSE", "_OFF_", "_NO_", "_FALSE_"};

// The sizes are compared first, so a word never matches a longer one that merely begins with it:
// "ON" does not match "ONE".
bool equal_nocase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         host_text_equal_nocase(a.data(), static_cast<int32_t>(a.size()), b.data(),
                                static_cast<int32_t>(b.size())) != 0;
}

// The view points at the token's source text, quotes included, and is only good while that text
// stays where it is. A negative length gives an empty view, not a huge one.
std::string_view raw_of(const Token* t) {
  return {t->raw, static_cast<size_t>(t->raw_length > 0 ? t->raw_length : 0)};
}

std::string_view upper_of(const Token* t) {
  return {t->text, static_cast<size_t>(t->length > 0 ? t->length : 0)};
}

// The token's text with the quotes of a quoted string resolved.
std::string_view unquoted_of(Token* t) {
  t->value = t->raw;
  const char* text = nullptr;
  int32_t length = 0;
  // If the host cannot resolve the token, the caller gets the text as written, with its quotes
  // still on, and no error is raised here.
  if (host_token_text(t, &text, &length) < 0) return raw_of(t);
  return {text, static_cast<size_t>(length)};
}

// --- the parse state

void setting_clear(StyleAttributeSetting* s) {
  // Only an EXPRESSION reference owns a compiled expression. For other values the unit member
  // holds a length unit, so both kinds must match before anything is freed, and this has to happen
  // before the record is zeroed and the pointer lost.
  if (s->value_kind == SVK_REFERENCE && s->reference_kind == SRK_EXPRESSION &&
      s->unit.compiled != nullptr) {
    host_expr_free(s->unit.compiled);
  }
  std::memset(s, 0, sizeof *s);
}

void name_clear(StyleParseState* st) {
  st->name_length = 0;
  st->name_parts = 0;
  st->name[0] = '\0';
}

// The state is made on first use and hangs on the part's scratch pointer, so it outlives a single
// action and a single parse. That is how a name, a setting or a list of elements builds up over
// many grammar actions.
Status parse_state(TemplatePart* part, StyleParseState** out) {
  if (part->scratch == nullptr) {
    auto* st =
        static_cast<StyleParseState*>(template_alloc(part, sizeof(StyleParseState), ALLOC_STATE));
    if (st == nullptr) return ST_NO_MEMORY;
    std::memset(st, 0, sizeof *st);
    // The size is the type mark of the record. The check below compares it before the cast, and
    // parse_state_restart does the same, so a change to how it is set must keep all three in step.
    st->base.record_size = sizeof *st;
    part->scratch = &st->base;
  }
  // A plain record that another made first (a load's) has no room for the
  // style's state.
  if (part->scratch->record_size != sizeof(StyleParseState)) return ST_ARG_REJECTED;
  *out = reinterpret_cast<StyleParseState*>(part->scratch);
  return ST_OK;
}

// A parse starts with no element current and no setting or value begun;
// what the template keeps across parses (its scheme element) stays. The
// media list belongs to one IMPORT statement.
void parse_state_restart(TemplatePart* part) {
  // With no state yet there is nothing to restart: the first grammar action makes a zeroed one
  // through parse_state.
  if (part->scratch == nullptr || part->scratch->record_size != sizeof(StyleParseState)) return;
  auto* st = reinterpret_cast<StyleParseState*>(part->scratch);
  setting_clear(&st->setting);
  name_clear(st);
  std::memset(st->elements, 0, sizeof st->elements);
}

// Everything one grammar action needs, built afresh for each call of
// template_style_grammar_action. The lasting data is behind st; the rest describes the current
// token and operation.
struct Action {
  void* instance;
  TemplatePart* part;
  StyleParseState* st;
  ParseContext* context;
  Token* token;
  void* name_table;
  // Null while a style definition is compiled and set while an attribute list is parsed. The
  // handlers below use this to tell the two apart, so a null here means that formats, references
  // and gradient conversion are all allowed.
  const StyleOptionRecord* options;
  int16_t a1;
  int16_t a2;
};

HostString* intern(const Action& a, std::string_view text) {
  return host_string_intern(part_pool(a.part), text.data(), static_cast<uint32_t>(text.size()));
}

// Once the flag is set, template_style_grammar_action returns before it runs an operation, so the
// tokens that follow are still parsed but change nothing.
void set_error(const Action& a) {
  a.context->error = 1;
}

// An attribute-list parse reads up to its terminator: skipping to the ";"
// would run past it into the statement around the block, so there the rest
// of the list is only parsed, with the error flag set.
void give_up_statement(const Action& a) {
  if (a.options == nullptr) host_tokens_skip_statement(a.context->track, -1, 0);
  set_error(a);
}

void message_text(int32_t number, std::string_view text) {
  message_issue(580, number, {{text.data(), static_cast<uint32_t>(text.size())}});
}

bool references_allowed(const Action& a) {
  return a.options == nullptr || a.options->references_allowed != 0;
}

// Appends a word to the name buffer, joined to what it holds by "_".
Status name_append(const Action& a, std::string_view word) {
  // The raw spelling is kept. For "light" and then "gray" the buffer goes from 5 characters to 5 +
  // 1 + 4 = 10, "light_gray", and name_parts from 1 to 2. The function takes any word, so a caller
  // that wants a fresh name must clear the buffer first.
  StyleParseState* st = a.st;
  const int32_t join = st->name_length > 0 ? 1 : 0;
  // Using >= keeps one byte for the terminator, so the longest name is kStyleNameBuffer - 1, the
  // figure the message shows. The result is still ST_OK because the failure has been reported and
  // travels in the error flag; a negative status would be reported a second time.
  if (st->name_length + join + static_cast<int32_t>(word.size()) >= kStyleNameBuffer) {
    const std::string limit = std::to_string(kStyleNameBuffer - 1);
    message_issue(990, 185, {{limit.c_str(), static_cast<uint32_t>(limit.size())}});
    give_up_statement(a);
    return ST_OK;
  }
  if (join != 0) st->name[st->name_length++] = '_';
  std::memcpy(st->name + st->name_length, word.data(), word.size());
  st->name_length += static_cast<int32_t>(word.size());
  st->name[st->name_length] = '\0';
  st->name_parts = st->name_parts > 0 ? st->name_parts + 1 : 1;
  return ST_OK;
}

std::string_view name_of(const StyleParseState* st) {
  return {st->name, static_cast<size_t>(st->name_length)};
}

// --- op 15: references

// Compiles an EXPRESSION reference's argument into the setting.
void compile_expression(const Action& a, std::string_view text) {
  // Without a name table the value references cannot be resolved, so nothing is compiled. The
  // setting then keeps only the expression's text, with no compiled form.
  if (a.context->name_table == nullptr) return;
  ExprNode* expr = nullptr;
  Status s =
      host_expr_compile(part_pool(a.part), text.data(), static_cast<int32_t>(text.size()), &expr);
  if (s < 0) {
    give_up_statement(a);
    host_status_report(part_context(a.part), s);
    return;
  }
  // Up to the last line of this function the expression belongs to it, so a failed resolve must
  // free it here. Once stored in the setting it is setting_clear that frees it.
  s = resolve_value_refs(a.instance, expr, part_pool(a.part), a.context->name_table, "EXPRESSION",
                         0, 1);
  if (s < 0) {
    host_status_report(part_context(a.part), s);
    set_error(a);
    host_expr_free(expr);
    return;
  }
  if (a.st->base.expression_listing != 0 || debug_list_match("rpxm_where") != 0) {
    host_expr_dump(expr);
  }
  a.st->setting.unit.compiled = expr;
}

Status op_reference(const Action& a) {
  StyleAttributeSetting& s = a.st->setting;
  // Refused references are dropped by setting the kind to SVK_NONE, reported, and the name buffer
  // is emptied so that the function's name cannot run into a later name.
  if (!references_allowed(a)) {
    s.value_kind = SVK_NONE;
    message_text(216, "");
    give_up_statement(a);
    name_clear(a.st);
    return ST_OK;
  }
  s.value_kind = SVK_REFERENCE;
  // This is a view into the name buffer, not a copy. The buffer may therefore be cleared only at
  // the end, after the last comparison with the function name.
  const std::string_view function = name_of(a.st);
  s.value.string = intern(a, function);
  if (a.token->kind == TK_QUOTED) {
    const std::string_view argument = unquoted_of(a.token);
    s.argument.string = intern(a, argument);
    // The default goes in first and a matching row then overrides it. A plain reference is marked
    // differently in an attribute list than in a statement.
    s.reference_kind = a.options != nullptr ? SRK_PLAIN_OPTIONS : SRK_PLAIN;
    for (const ReferenceKindRow& row : kReferenceKinds) {
      if (equal_nocase(function, row.name)) s.reference_kind = row.kind;
    }
    if (s.reference_kind == SRK_EXPRESSION) compile_expression(a, argument);
  } else {
    // An argument without quotes is the keyword of an attribute, not a text. It is looked up by
    // its upper-case form and stored as an attribute number, with no argument string.
    const std::string_view keyword = upper_of(a.token);
    s.referenced_attribute =
        style_attribute_of_keyword(keyword.data(), static_cast<int32_t>(keyword.size()));
  }
  name_clear(a.st);
  return ST_OK;
}

// --- op 16: colour and word values

Status op_colour(const Action& a) {
  StyleParseState* st = a.st;
  StyleAttributeSetting& s = st->setting;
  // The first operand picks the step: 1 begins a new name with the current token, 3 takes the
  // collected name as a literal and flags it in the literal field, and other operands decide below
  // what the finished name means.
  if (a.a1 == 1) {
    name_clear(st);
    const Status s = name_append(a, raw_of(a.token));
    // The value -1 fails the name_parts == 1 test below. A name begun this way and left at one
    // word is thus never looked up as a declared name in the name table, even if one is spelled
    // the same.
    st->name_parts = -1;
    return s;
  }
  if (a.a1 == 3) {
    s.value_kind = SVK_LITERAL;
    s.literal = 1;
    s.value.string = host_string_from_literal(part_pool(a.part), st->name, st->name_length);
    name_clear(st);
    return ST_OK;
  }
  if (s.argument.colour[4] != 0) {
    s.value_kind = SVK_LITERAL;
    return ST_OK;
  }
  HostString* v = intern(a, name_of(st));
  int32_t declared = 0;
  // The order of the cases matters: a reserved value name is taken first and compiled as an
  // expression, then a declared name is tried, and what remains is a literal. Where references are
  // not allowed, both of the first two are passed over and the word becomes a literal without a
  // message.
  if (template_is_reserved_value_name(v) != 0 && references_allowed(a)) {
    s.value_kind = SVK_REFERENCE;
    s.reference_kind = SRK_EXPRESSION;
    s.value.string = intern(a, "expression");
    s.argument.string = v;
    compile_expression(a, name_of(st));
  } else if (st->name_parts == 1 && a.context->name_table != nullptr && references_allowed(a) &&
             (declared = template_name_kind(a.context->name_table, v, true)) != 0 &&
             (declared == KIND_DYNAMIC || declared == KIND_MVAR || declared == KIND_NMVAR)) {
    // A single word such as x that is declared as KIND_DYNAMIC is stored as if dynamic("x") had
    // been written; the two other kinds become symget("x"). A joined name such as light_gray has
    // two parts and is never looked up here.
    const bool dynamic = declared == KIND_DYNAMIC;
    s.value_kind = SVK_REFERENCE;
    s.reference_kind = dynamic ? SRK_DYNAMIC : SRK_SYMGET;
    s.value.string = intern(a, dynamic ? "dynamic" : "symget");
    s.argument.string = v;
  } else {
    s.value_kind = SVK_LITERAL;
    s.value.string = host_string_from_literal(part_pool(a.part), st->name, st->name_length);
  }
  name_clear(st);
  return ST_OK;
}

// --- op 17: texts

constexpr std::string_view kGradientNotations[] = {"linear-gradient", "repeating-linear-gradient",
                                                   "radial-gradient", "repeating-radial-gradient"};

bool is_gradient_notation(std::string_view text) {
  for (std::string_view n : kGradientNotations) {
    // Only the start of the text has to match. "linear-gradient(red, blue)" is recognised by its
    // first 15 characters; a text shorter than the notation is ruled out before the substring is
    // taken.
    if (text.size() >= n.size() && equal_nocase(text.substr(0, n.size()), n)) return true;
  }
  return false;
}

Status op_text(const Action& a) {
  StyleAttributeSetting& s = a.st->setting;
  s.value_kind = SVK_TEXT;
  std::string_view text;
  bool unquoted = true;
  // The text comes from one of three places: the collected name buffer for operand 999, the
  // resolved content of a quoted string, or the token as written. Only the second counts as
  // quoted.
  if (a.a1 == kOperandWhole) {
    text = name_of(a.st);
  } else if (a.token->kind == TK_QUOTED) {
    text = unquoted_of(a.token);
    unquoted = false;
  } else {
    text = raw_of(a.token);
  }
  // For a text value the low byte of reference_kind says whether the text was unquoted, and the
  // higher bits are left alone. A value of 0x200 becomes 0x201 for an unquoted text and stays
  // 0x200 for a quoted one.
  s.reference_kind = (s.reference_kind & ~0xFF) | (unquoted ? 1 : 0);
  // A gradient notation of a background image becomes the gradient text
  // when the reader reads it, in statements and in attribute lists that ask
  // for it; a text it cannot read is kept as written, not lost.
  char converted[css::kCssGradientBuffer] = {};
  if ((a.options == nullptr || a.options->gradient_conversion != 0) &&
      s.attribute == ATTR_STYLE_BACKGROUND_IMAGE && is_gradient_notation(text)) {
    // The reader takes a C string, while the view may end in the middle of the source text, so a
    // terminated copy is needed.
    const std::string terminated(text);
    if (css::css_parse_gradient(terminated.c_str(), converted) != nullptr && converted[0] != '\0') {
      converted[sizeof converted - 1] = '\0';
      text = converted;
    }
  }
  // The text may still be a view of the name buffer, the token or the local gradient buffer.
  // Interning it here, before the name is cleared and the function returns, is what makes it last.
  s.value.string = intern(a, text);
  if (a.a1 == kOperandWhole) name_clear(a.st);
  return ST_OK;
}

// --- ops 22, 24: lengths and switches

Status op_length(const Action& a) {
  StyleAttributeSetting& s = a.st->setting;
  s.value_kind = SVK_LENGTH;
  // The number is kept twice, as written and as a value. For margintop = -1.25cm the text is
  // "-1.25", since the classifier has already taken the unit off.
  s.number_text = intern(a, unquoted_of(a.token));
  if (a.a1 == 2) {
    // Operand 2 stands for a length without a usable number: the written text is kept and the
    // number is set to a missing value, so code that reads it must be ready for a NaN.
    s.number = missing_value_nan();
  } else {
    double v = 0;
    host_token_number(a.token, &v);
    s.number = v;
  }
  // Other units come as tokens of their own and are set by op 19. An "ex" is never split off, so
  // its subclass on the number is the only trace of it and has to be turned into a unit here.
  if (a.token->subclass == kSubclassEx) s.unit.unit = SU_EX;
  return ST_OK;
}

Status op_switch(const Action& a) {
  StyleAttributeSetting& s = a.st->setting;
  s.value_kind = SVK_SWITCH;
  if (a.token->kind == TK_INTEGER || a.token->kind == TK_NUMBER) {
    // The number is cut to an integer before the test, so 2 switches on while 0.5 becomes 0 and
    // switches off.
    s.value.number = static_cast<int32_t>(a.token->number) != 0 ? 1 : 0;
    return ST_OK;
  }
  const std::string_view word = raw_of(a.token);
  s.value.number = -1;
  for (std::string_view on : kSwitchOn) {
    if (equal_nocase(word, on)) s.value.number = 1;
  }
  for (std::string_view off : kSwitchOff) {
    if (equal_nocase(word, off)) s.value.number = 0;
  }
  return ST_OK;
}

Status op_font_word(const Action& a, int32_t kind, int32_t* field) {
  // Ops 25 to 27 have two uses. An ordinary operand is stored in the given field and leaves the
  // value kind alone, so weight, style and width can be gathered for one font; operand 999 stores
  // nothing and declares that this property is the whole value.
  if (a.a1 == kOperandWhole) {
    a.st->setting.value_kind = kind;
  } else {
    *field = a.a1;
  }
  return ST_OK;
}

Status op_font(const Action& a) {
  StyleAttributeSetting& s = a.st->setting;
  // The three operands are steps of one font value: the name, a flag for a literal name, and
  // finally the kind. They arrive in separate actions and add to the same setting, which is why
  // nothing is cleared in between.
  if (a.a1 == 1) s.value.string = intern(a, unquoted_of(a.token));
  if (a.a1 == 2) s.literal = 1;
  if (a.a1 == 3) s.value_kind = SVK_FONT;
  return ST_OK;
}

Status op_format(const Action& a) {
  StyleAttributeSetting& s = a.st->setting;
  if (a.options == nullptr || a.options->formats_allowed != 0) {
    s.value_kind = SVK_FORMAT;
    s.value.string = intern(a, raw_of(a.token));
    return ST_OK;
  }
  // A refused format leaves the setting without a value, so apply_setting would have nothing to
  // hand on. The message names the format as it was written.
  s.value_kind = SVK_NONE;
  message_text(215, raw_of(a.token));
  give_up_statement(a);
  return ST_OK;
}

// --- op 29: elements and settings

Status start_setting(const Action& a) {
  StyleAttributeSetting& s = a.st->setting;
  // apply_setting leaves a setting without a value or with the rejected flag uncleared, so each
  // new setting has to clear the record itself. Otherwise an old unit, flag or expression would
  // carry over.
  setting_clear(&s);
  name_clear(a.st);
  if (a.a2 == 2) {
    // An attribute named by the user is identified by its text, and the attribute number stays 0
    // from the clear above. Operand 3 takes a number from the host's id lookup, and other operands
    // one from the style keywords.
    s.attribute_name = intern(a, unquoted_of(a.token));
    return ST_OK;
  }
  const std::string_view keyword = upper_of(a.token);
  const auto length = static_cast<int32_t>(keyword.size());
  if (a.a2 == 3) {
    s.attribute = host_id_lookup(keyword.data(), length);
    return ST_OK;
  }
  s.attribute = style_attribute_of_keyword(keyword.data(), length);
  if (a.options == nullptr) return ST_OK;
  for (int32_t i = 0; i < a.options->not_allowed_count; ++i) {
    // The refused id is first mapped to its style attribute, so that both sides of the comparison
    // are the same sort of number.
    if (style_attribute_of(a.options->not_allowed[i].value.i32) == s.attribute) {
      message_text(223, keyword);
      // A refused attribute does not set the error flag: its value is still parsed, apply_setting
      // then drops it, and the rest of the list is read as usual.
      s.rejected = 1;
      break;
    }
  }
  return ST_OK;
}

Status apply_setting(const Action& a) {
  StyleAttributeSetting& s = a.st->setting;
  if (s.value_kind == SVK_NONE || s.rejected != 0) return ST_OK;
  ArgRecord record = arg_pointer(0, &s);
  // With no element current, the setting belongs to the template itself. This is the case before
  // any element is named, after op 29 with operand 5, and in a parse that has just been restarted.
  if (a.st->elements[0] == nullptr) {
    const Status st = invoke_method(a.instance, nullptr, MID_STYLE_SET_SETTING, 1, &record);
    if (st < 0) {
      host_status_report(part_context(a.part), st);
      set_error(a);
    }
  }
  // Slots are filled from 0 upwards without gaps, so the first null ends the list. A statement
  // that names three elements hands the same setting to all three, and the first failure stops the
  // rest.
  for (int32_t i = 0; i < kStyleElementsMax && a.st->elements[i] != nullptr; ++i) {
    record = arg_pointer(0, &s);
    const Status st = invoke_method(a.st->elements[i], nullptr, MID_STYLE_SET_SETTING, 1, &record);
    if (st < 0) {
      host_status_report(part_context(a.part), st);
      set_error(a);
      break;
    }
  }
  // The elements keep copies: what the setting owns goes with it.
  setting_clear(&s);
  return ST_OK;
}

HostString* element_name(void* element) {
  ArgRecord r = arg_empty(ARG_NAME);
  object_get_attributes(element, 1, &r);
  return r.type == AT_STRING ? static_cast<HostString*>(r.value.ptr) : nullptr;
}

Status create_element(const Action& a, HostString* name, void** out) {
  // The order of the records counts: the class manager returns the new object in the third one,
  // and create[2] is read by that position after the call.
  ArgRecord create[5] = {arg_text(ARG_FAMILY, "template"), arg_text(ARG_CLASS, "style"),
                         arg_object(ARG_OUT_OBJECT, nullptr),
                         arg_handle(ARG_MEMORY_CONTEXT, part_context(a.part)),
                         arg_object(ARG_STRING_POOL, part_pool(a.part))};
  Status s = invoke_method(host_class_manager(), nullptr, MID_NEW_OBJECT, 5, create);
  if (s < 0) return s;
  void* element = create[2].as_ptr();
  ArgRecord names[2] = {arg_string(ARG_NAME, name), arg_int(ARG_VALUE_FORM, 3)};
  s = object_set_attributes(element, 2, names);
  ArgRecord add[2] = {arg_string(0, name), arg_object(0, element)};
  // The element is added to the template only once it has its name. If either step fails the
  // element is destroyed here, and out is written only on success, so the caller never sees a
  // half-made element.
  if (s >= 0) s = invoke_method(a.instance, nullptr, MID_ADD_NESTED, 2, add);
  if (s < 0) {
    destroy_object(element);
    return s;
  }
  *out = element;
  return ST_OK;
}

Status mark_element(void* element, HostString* name, int16_t attribute) {
  // By default the element inherits under its own name, the same result as naming _SELF_ as its
  // source. A later op 29 with operand 2 replaces this.
  style_part_of_object(element)->from_name = name;
  ArgRecord mark = arg_yesno(attribute, true);
  return object_set_attributes(element, 1, &mark);
}

Status name_element(const Action& a) {
  StyleParseState* st = a.st;
  // Elements named one after another take the next free slot and stay current together until
  // operand 5 of op 29 empties the list.
  int32_t slot = 0;
  while (slot < kStyleElementsMax && st->elements[slot] != nullptr) ++slot;
  if (slot == kStyleElementsMax) {
    const std::string limit = std::to_string(kStyleElementsMax);
    message_issue(990, 186, {{limit.c_str(), static_cast<uint32_t>(limit.size())}});
    give_up_statement(a);
    return ST_OK;
  }
  const std::string_view written = unquoted_of(a.token);
  const bool must_exist = a.a2 == 1;
  HostString* name = nullptr;
  // EDIT names an element as written: the kind of the statement before it
  // does not prefix the name.
  if (!must_exist && (st->element_kind == kKindContext || st->element_kind == kKindScheme)) {
    const Status s = host_string_printf(part_pool(a.part), &name, kStyleNameBuffer,
                                        st->element_kind == kKindContext ? "!%.*s" : "@%.*s",
                                        static_cast<int>(written.size()), written.data());
    if (s < 0) return s;
  } else {
    name = intern(a, written);
  }
  if (name == nullptr) return ST_NO_MEMORY;
  ArgRecord find[2] = {arg_string(0, name), arg_object(0, nullptr)};
  // The status is not looked at; the object in the second record decides. An element that already
  // exists is made current as it is, so a second statement with the same name adds to it and
  // neither creates nor marks anything.
  invoke_method(a.instance, nullptr, MID_FIND_NESTED, 2, find);
  if (void* found = find[1].as_ptr(); found != nullptr) {
    st->elements[slot] = found;
    return ST_OK;
  }
  if (must_exist) {
    // EDIT does not create elements. The slot stays empty and the error flag is set, so the
    // settings that follow are not handed to the template by mistake.
    message_text(206, written);
    set_error(a);
    return ST_OK;
  }
  StylePart* template_style = style_part_of(a.part);
  // A template keeps a single scheme element. If "@a" exists and b is then named, the lookup of
  // "@b" finds nothing, so the same object is renamed to "@b" and made current instead of a second
  // one being created.
  if (st->element_kind == kKindScheme && st->scheme_element != nullptr) {
    ArgRecord rename[2] = {arg_string(ARG_NAME, name), arg_int(ARG_VALUE_FORM, 3)};
    const Status s = object_set_attributes(st->scheme_element, 2, rename);
    if (s < 0) {
      host_status_report(part_context(a.part), s);
      set_error(a);
      return ST_OK;
    }
    // The template's list knows the element by its name too.
    for (TemplateNestedEntry* e = a.part->nested; e != nullptr; e = e->next) {
      // Only the value of the record is replaced; its key is carried over from the old record.
      if (e->object == st->scheme_element) e->record = arg_string(e->record.key, name);
    }
    st->elements[slot] = st->scheme_element;
    return ST_OK;
  }
  void* element = nullptr;
  Status s = create_element(a, name, &element);
  if (s >= 0) {
    st->elements[slot] = element;
    if (st->element_kind == ATTR_STYLE_CLASS) s = mark_element(element, name, ATTR_STYLE_CLASS);
    if (st->element_kind == kKindContext) s = mark_element(element, name, ATTR_STYLE_CONTEXT);
    if (st->element_kind == kKindScheme) {
      // The pointer is kept in two places: in the parse state, where the next scheme name finds
      // the element to rename, and in the template's own style part. Unlike classes and contexts,
      // a scheme gets no from_name here.
      st->scheme_element = element;
      template_style->scheme_element = element;
      ArgRecord mark = arg_yesno(ATTR_STYLE_SCHEME, true);
      s = object_set_attributes(element, 1, &mark);
    }
  }
  if (s < 0) {
    host_status_report(part_context(a.part), s);
    set_error(a);
  }
  return ST_OK;
}

Status element_text(const Action& a) {
  HostString* v = intern(a, unquoted_of(a.token));
  for (int32_t i = 0; i < kStyleElementsMax && a.st->elements[i] != nullptr; ++i) {
    ArgRecord records[2] = {arg_string(ARG_NOTES, v), arg_int(ARG_VALUE_FORM, 3)};
    object_set_attributes(a.st->elements[i], 2, records);
  }
  return ST_OK;
}

Status element_from(const Action& a) {
  const std::string_view written = raw_of(a.token);
  HostString* v = intern(a, written);
  // The comparison ignores case. With _SELF_ each current element gets its own name as its source,
  // so several elements named together do not end up sharing one; any other word is shared by all
  // of them.
  const bool self = equal_nocase(written, "_SELF_");
  for (int32_t i = 0; i < kStyleElementsMax && a.st->elements[i] != nullptr; ++i) {
    void* element = a.st->elements[i];
    style_part_of_object(element)->from_name = self ? element_name(element) : v;
  }
  return ST_OK;
}

Status op_elements(const Action& a) {
  switch (a.a1) {
    case 0:
      return name_element(a);
    case 1:
      return element_text(a);
    case 2:
      return element_from(a);
    case 3:
      return start_setting(a);
    case 4:
      return apply_setting(a);
    case 5:
      // This only empties the list of current elements. The objects stay in the template, and
      // settings that follow go to the template itself.
      std::memset(a.st->elements, 0, sizeof a.st->elements);
      return ST_OK;
    case 6:
      // The range is tested before the table is read; an operand outside 0 to 3 leaves the kind of
      // the statement before it in force.
      if (a.a2 >= 0 && a.a2 < 4) a.st->element_kind = kStyleElementKindTable[a.a2];
      return ST_OK;
    default:
      return ST_OK;
  }
}

// --- op 30: IMPORT

Status media_append(const Action& a) {
  StyleParseState* st = a.st;
  const std::string_view medium = unquoted_of(a.token);
  // The list keeps a comma after every medium. From empty, "screen" gives 0 + 6 + 1 = 7
  // characters, "screen,", and "print" then 7 + 5 + 1 = 13. The block is one byte larger for the
  // terminator, which the length does not count.
  const int32_t length = st->media_length + static_cast<int32_t>(medium.size()) + 1;
  auto* grown = static_cast<char*>(template_alloc(a.part, static_cast<uint64_t>(length) + 1, 0));
  if (grown == nullptr) return ST_NO_MEMORY;
  if (st->media != nullptr) std::memcpy(grown, st->media, static_cast<size_t>(st->media_length));
  std::memcpy(grown + st->media_length, medium.data(), medium.size());
  grown[length - 1] = ',';
  grown[length] = '\0';
  // The old block is released only after its content has been copied. If the allocation above
  // fails, the list is still the old one and still valid.
  template_free(a.part, st->media);
  st->media = grown;
  st->media_length = length;
  return ST_OK;
}

void media_clear(const Action& a) {
  template_free(a.part, a.st->media);
  a.st->media = nullptr;
  a.st->media_length = 0;
}

// Each medium goes to the import as a record of its own; every IMPORT
// statement starts with no media.
Status op_import(const Action& a) {
  StyleParseState* st = a.st;
  if (a.a1 == 0) return media_append(a);
  if (a.a1 == 1) {
    // An IMPORT that was given up after an error never reaches the clear in its last step, and the
    // parse state outlives the parse. Clearing here keeps its media out of this statement.
    media_clear(a);
    message_text(788, raw_of(a.token));
    HostString* name = intern(a, unquoted_of(a.token));
    if (name == nullptr) return ST_NO_MEMORY;
    // The name is not copied: it points into the interned string, so it can wait for the last
    // step, which may come several tokens later. A quoted name is a file, an unquoted one a
    // fileref.
    st->import_name = name->text;
    st->import_length = static_cast<int32_t>(name->length);
    st->import_fileref = a.token->kind == TK_QUOTED ? 0 : 1;
    return ST_OK;
  }
  if (a.a1 != 2) return ST_OK;
  // The sheet's name has to be the first record, because template_style_import takes it by
  // position and the others by key.
  std::vector<ArgRecord> args = {arg_text(0, st->import_name != nullptr ? st->import_name : "",
                                          static_cast<uint32_t>(st->import_length)),
                                 arg_int(ARG_IMPORT_FILEREF, st->import_fileref)};
  const std::string_view media(st->media != nullptr ? st->media : "",
                               static_cast<size_t>(st->media_length));
  for (size_t at = 0; at < media.size();) {
    // For "screen,print," the commas are found at 6 and 12, which gives two records; the next
    // start is then 13, the end, so the last comma makes no empty medium.
    const size_t comma = std::min(media.find(',', at), media.size());
    args.push_back(
        arg_text(ARG_IMPORT_MEDIA, media.data() + at, static_cast<uint32_t>(comma - at)));
    at = comma + 1;
  }
  const Status s = invoke_method(a.instance, nullptr, MID_STYLE_IMPORT,
                                 static_cast<int32_t>(args.size()), args.data());
  // The records were built from pointers into the media list, so it may be released only after the
  // call has returned.
  media_clear(a);
  // A sheet that was not read fails the definition: it is not stored
  // without the sheet.
  if (s != 0) {
    host_status_report(part_context(a.part), s);
    set_error(a);
  }
  return ST_OK;
}

// --- 4251: the stylesheet import

Status template_style_import(void* instance, const BindingData* data, int32_t, int32_t count,
                             ArgRecord* args) {
  const TemplateTraceScope scope(instance);
  if (args == nullptr || count < 1 || args[0].text() == nullptr) return ST_ARG_REJECTED;
  auto* part = instance_part<TemplatePart>(instance, data);
  std::string media;
  bool fileref = false;
  for (int32_t i = 1; i < count; ++i) {
    if (args[i].key == ARG_IMPORT_MEDIA && args[i].text() != nullptr && args[i].text_length() > 0) {
      // The media come as separate records and are joined again into one comma-ended list, then
      // lowered as a whole, so "Screen" is passed on as "screen".
      media.append(args[i].text(), args[i].text_length());
      media += ',';
    }
    if (args[i].key == ARG_IMPORT_FILEREF) fileref = args[i].as_int() == 1;
  }
  host_text_lower(media.data(), static_cast<int32_t>(media.size()));
  css::CssImportTarget target{instance, nullptr, data, nullptr};
  css::CssReadOptions options{};
  options.allocator = part->allocator;
  options.name_pool = part_pool(part);
  // Without any medium the import gets a null pointer, not an empty text.
  const char* media_text = media.empty() ? nullptr : media.c_str();
  const auto media_length = static_cast<int32_t>(media.size());
  if (fileref) {
    char name[css::kCssFilerefLength];
    // A fileref is passed as a field of fixed length, padded with blanks and without a terminator.
    // A longer name is cut to that length.
    std::memset(name, ' ', sizeof name);
    std::memcpy(name, args[0].text(),
                std::min<size_t>(args[0].text_length(), css::kCssFilerefLength));
    return css::css_import_fileref(name, media_text, media_length, &options, &target, nullptr);
  }
  return css::css_import_file(args[0].text(), static_cast<int32_t>(args[0].text_length()),
                              media_text, media_length, &options, &target, nullptr);
}

// A handler that has already reported its problem returns ST_OK and leaves the error flag set. A
// negative result is for failures nobody has reported yet; the caller reports those and sets the
// flag.
Status run_operation(const Action& a, int16_t op) {
  StyleAttributeSetting& s = a.st->setting;
  switch (op) {
    case 13:
      s.value_kind = SVK_UNDEFINED;
      return ST_OK;
    case 14:
      return name_append(a, raw_of(a.token));
    case 15:
      return op_reference(a);
    case 16:
      return op_colour(a);
    case 17:
      return op_text(a);
    case 18:
      s.value_kind = SVK_LITERAL;
      s.value.string =
          host_string_from_literal(part_pool(a.part), a.token->raw, a.token->raw_length);
      return ST_OK;
    case 19:
      s.unit.unit = a.a1;
      return ST_OK;
    case 20:
      return op_format(a);
    case 21:
      s.marked = 1;
      return ST_OK;
    case 22:
      return op_length(a);
    case 23:
      s.value_kind = SVK_JUST;
      // A justification is kept as the capital of its first letter, so "center" and "C" both give
      // 'C'.
      s.value.number = std::toupper(static_cast<unsigned char>(a.token->raw[0]));
      return ST_OK;
    case 24:
      return op_switch(a);
    case 25:
      return op_font_word(a, SVK_WEIGHT, &s.weight);
    case 26:
      return op_font_word(a, SVK_STYLE, &s.style);
    case 27:
      return op_font_word(a, SVK_WIDTH, &s.width);
    case 28:
      return op_font(a);
    case 29:
      return op_elements(a);
    case 30:
      return op_import(a);
    default:
      return ST_OK;
  }
}

Status template_style_grammar_action(void* instance, const BindingData* data, int32_t,
                                     int32_t count, ArgRecord* args) {
  const TemplateTraceScope scope(instance);
  if (count < kActionArgMode + 1) return ST_ARG_REJECTED;
  const auto* mode = static_cast<const ParseModeRecord*>(args[kActionArgMode].as_ptr());
  // In modes beyond PARSE_MODE_NESTED_ONLY the text is parsed but nothing is built, so the action
  // succeeds at once. A missing mode record means that actions run.
  if (mode != nullptr && mode->mode > PARSE_MODE_NESTED_ONLY) return ST_OK;
  Action a{};
  a.instance = instance;
  a.part = instance_part<TemplatePart>(instance, data);
  Status s = parse_state(a.part, &a.st);
  if (s < 0) return s;
  a.context = static_cast<ParseContext*>(args[kActionArgContext].as_ptr());
  a.token = static_cast<Token*>(args[kActionArgToken].as_ptr());
  const auto* record = static_cast<const ActionRecord*>(args[kActionArgAction].as_ptr());
  a.name_table = args[kActionArgNameTable].as_ptr();
  a.options = static_cast<const StyleOptionRecord*>(args[kActionArgOptions].as_ptr());
  if (a.context == nullptr || a.token == nullptr || record == nullptr) return ST_ARG_REJECTED;
  // An operand the grammar did not give reads as 0, which is a valid step for ops 29 and 30, so
  // those cannot tell a missing operand from a written 0.
  a.a1 = record->count > 0 ? record->operands[0] : 0;
  a.a2 = record->count > 1 ? record->operands[1] : 0;
  // This test comes before the parent's turn too: after an error, neither the operations here nor
  // the parent's run for the rest of the parse.
  if (a.context->error != 0) return ST_OK;
  // Operations outside 13 to 30 are passed to the parent class with the arguments unchanged.
  if (record->operation < 13 || record->operation > 30) {
    return invoke_method(instance, data->parent, MID_GRAMMAR_ACTION, count, args);
  }
  s = run_operation(a, record->operation);
  if (s < 0) {
    host_status_report(part_context(a.part), s);
    set_error(a);
  }
  return ST_OK;
}

// --- the classifiers

bool is_special(const Token* t, char c) {
  return t != nullptr && t->kind == TK_SPECIAL && t->raw_length == 1 && t->raw[0] == c;
}

void set_text_upper(Token* t) {
  // The text is cut to what fits in the token with its terminator; the raw text keeps its full
  // length. As text points into the token itself, a token copied byte by byte still refers to the
  // original's buffer until this is called on the copy.
  const int32_t n = t->raw_length < kTokenInlineText - 1 ? t->raw_length : kTokenInlineText - 1;
  for (int32_t i = 0; i < n; ++i) {
    t->inline_text[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(t->raw[i])));
  }
  t->inline_text[n] = '\0';
  t->text = t->inline_text;
  t->length = static_cast<int16_t>(n);
  t->value = nullptr;
}

// "#" and the hexadecimal words written straight after it make one name.
Token* glue_hex(ParseContext* c, Token* hash) {
  void* track = c->track;
  // The position is copied before more tokens are read, because every joined piece is made to
  // begin at the "#".
  const char* raw = hash->raw;
  const uint32_t offset = hash->offset;
  const int32_t line = hash->line;
  const int32_t column = hash->column;
  uint32_t end = offset + static_cast<uint32_t>(hash->raw_length);
  Token* result = hash;
  host_tokens_set_option(track, kOptionHexWords, 1);
  for (;;) {
    const Token* next = host_tokens_peek(track);
    // Only words that touch are joined. With "#" at offset 10, end is 11; "12AB" at 11 is taken
    // and gives a length of 15 - 10 = 5. After "# 12AB" the next offset is 12, so the "#" is
    // returned alone.
    if (next == nullptr || next->offset != end ||
        (next->kind != TK_NAME && next->kind != TK_INTEGER && next->kind != TK_NUMBER)) {
      break;
    }
    Token* piece = host_tokens_next(track, 0, c, 0);
    end = piece->offset + static_cast<uint32_t>(piece->raw_length);
    piece->raw = raw;
    piece->offset = offset;
    piece->line = line;
    piece->column = column;
    piece->raw_length = static_cast<int32_t>(end - offset);
    host_tokens_classify_finish(track, piece, piece);
    result = piece;
  }
  // The loop has no other way out, so the option is always switched off again and the words after
  // the colour are scanned normally.
  host_tokens_set_option(track, kOptionHexWords, 0);
  if (result == hash) return hash;
  result->kind = TK_NAME;
  result->subclass = TS_NONE;
  return result;
}

// The length of the number at the start of a number token's text.
int32_t number_length(std::string_view raw) {
  size_t p = 0;
  auto digits = [&] {
    while (p < raw.size() && std::isdigit(static_cast<unsigned char>(raw[p])) != 0) ++p;
  };
  digits();
  if (p < raw.size() && raw[p] == '.') {
    ++p;
    digits();
  }
  if (p < raw.size() && (raw[p] == 'e' || raw[p] == 'E')) {
    size_t q = p + 1;
    if (q < raw.size() && (raw[q] == '+' || raw[q] == '-')) ++q;
    // An exponent counts only if a digit follows it. "2.5ex" therefore stops after 2.5 with length
    // 3, the "e" being left to the unit, while "1e3cm" also gives 3 but with the exponent
    // included.
    if (q < raw.size() && std::isdigit(static_cast<unsigned char>(raw[q])) != 0) {
      p = q;
      digits();
    }
  }
  return static_cast<int32_t>(p);
}

// A number written with its unit (12pt, 2.5ex) is read as the number and
// then the unit; "ex" stays with the number as its subclass.
void split_unit(ParseContext* c, Token* t) {
  const int32_t n = number_length(raw_of(t));
  // Nothing is split when the text does not begin with a number or is a number to its end.
  if (n <= 0 || n >= t->raw_length) return;
  const std::string_view unit = raw_of(t).substr(static_cast<size_t>(n));
  if (equal_nocase(unit, "EX")) {
    t->raw_length = n;
    set_text_upper(t);
    t->subclass = kSubclassEx;
    return;
  }
  Token piece;
  // The piece starts as a copy so that it keeps the line and the other fields of the number. For
  // "12pt" n is 2: the piece becomes the name "pt", 2 columns further on, and is pushed back to be
  // the next token, while the number is cut to "12".
  std::memcpy(static_cast<void*>(&piece), t, sizeof piece);
  piece.raw = t->raw + n;
  piece.raw_length = t->raw_length - n;
  piece.offset = t->offset + static_cast<uint32_t>(n);
  piece.column = t->column + n;
  piece.kind = TK_NAME;
  piece.subclass = TS_NONE;
  piece.symbol = 0;
  piece.number = 0;
  set_text_upper(&piece);
  host_tokens_push(c->track, &piece);
  t->raw_length = n;
  t->subclass = TS_NONE;
  set_text_upper(t);
}

// A minus written straight before a number makes a negative number
// (margintop = -1.25cm), as the source writer writes negative lengths.
Token* glue_minus(ParseContext* c, Token* minus) {
  const Token* next = host_tokens_peek(c->track);
  // The raw pointers show whether the two touch: in "-1" the digit is the very next character,
  // while in "- 1" it is not and the minus stays a token of its own.
  if (next == nullptr || (next->kind != TK_INTEGER && next->kind != TK_NUMBER) ||
      next->raw != minus->raw + 1) {
    return minus;
  }
  const char* raw = minus->raw;
  const uint32_t offset = minus->offset;
  const int32_t column = minus->column;
  Token* number = host_tokens_next(c->track, 0, c, 0);
  // The unit has to come off while the text still begins with a digit, since number_length finds
  // no number after a minus. For "-1.25cm", "cm" is pushed back first, then the text is widened
  // from 4 to 5 characters, "-1.25", and the value negated.
  if (number->subclass == TS_UNIT) split_unit(c, number);
  const int16_t subclass = number->subclass;
  number->raw = raw;
  number->raw_length += 1;
  number->offset = offset;
  number->column = column;
  number->number = -number->number;
  set_text_upper(number);
  number->subclass = subclass;
  return number;
}

bool word_is(const Token* t, std::string_view word) {
  return equal_nocase(upper_of(t), word);
}

Token* classify_token(ParseContext* c, Token* t) {
  if (t == nullptr) return t;
  // A colour is returned before the default classification, so a name made from "#" never becomes
  // a keyword.
  if (is_special(t, '#')) return glue_hex(c, t);
  if (is_special(t, '-')) t = glue_minus(c, t);
  if ((t->kind == TK_INTEGER || t->kind == TK_NUMBER) && t->subclass == TS_UNIT) {
    split_unit(c, t);
  }
  host_tokens_classify_default(c, 1, t);
  if (t->kind != TK_KEYWORD) return t;
  const Token* next = host_tokens_peek(c->track);
  if (is_special(next, '(')) {
    // Before "(" only the five reference functions stay keywords. Other keywords become names, so
    // an element that happens to be spelled like a keyword can still be referred to.
    bool function = false;
    for (std::string_view f : kReferenceFunctions) function = function || word_is(t, f);
    if (!function) t->kind = TK_NAME;
    return t;
  }
  // "light gray", "medium blue": a colour of several words.
  if ((word_is(t, "LIGHT") || word_is(t, "MEDIUM")) && next != nullptr && next->kind == TK_NAME) {
    Token look;
    // The test works on a copy, so the token that was only peeked at is still unclassified when
    // its turn comes. In "light gray" the second word is a plain name, so "light" becomes one too;
    // before a keyword it stays a keyword.
    std::memcpy(static_cast<void*>(&look), next, sizeof look);
    host_tokens_classify_default(c, 1, &look);
    if (look.kind == TK_NAME) t->kind = TK_NAME;
  }
  return t;
}

Token* template_style_classify(ParseContext* context, uint8_t*) {
  return classify_token(context, host_tokens_next(context->track, 0, context, 0));
}

Token* template_style_attribute_classify(ParseContext* context, uint8_t*) {
  const auto* options = static_cast<const StyleOptionRecord*>(context->option_record);
  // The caller's terminator is turned into an end mark, so the grammar needs no knowledge of what
  // closes the block. The token is consumed here and put back by template_style_parse_attributes
  // after the parse.
  const Token* next = host_tokens_peek(context->track);
  if (options != nullptr && next != nullptr && next->kind != TK_END &&
      raw_of(next) ==
          std::string_view(options->terminator, static_cast<size_t>(options->terminator_length))) {
    Token* end = host_tokens_next(context->track, 0, context, 0);
    end->kind = TK_END;
    end->subclass = TS_END_MARK;
    return end;
  }
  return classify_token(context, host_tokens_next(context->track, 0, context, 0));
}

// --- 522 and 1825

void descriptor_free(GrammarDescriptor* descriptor) {
  // The grammar functions hand over a descriptor for one parse, and each path out of the two parse
  // methods after that has to return it here.
  HostAllocator* allocator = g_host->allocator;
  allocator->free(allocator, descriptor, sizeof(GrammarDescriptor), 0);
}

Status template_style_compile(void* instance, const BindingData* data, int32_t, int32_t count,
                              ArgRecord* args) {
  const TemplateTraceScope scope(instance);
  auto* part = instance_part<TemplatePart>(instance, data);
  void* track = nullptr;
  void* table = nullptr;
  const char* text = nullptr;
  int32_t length = 0;
  int32_t value524 = 0;
  ArgScan scan(count, args);
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
    if (r->key == ARG_TOKEN_TRACK) track = r->as_ptr();
    if (r->key == ARG_NAME_TABLE) table = r->as_ptr();
    // The value sits in the upper half of the 64-bit field: bits 0x0000000500000000 give 5.
    if (r->key == ARG_COMPILE_VALUE) value524 = static_cast<int32_t>(r->value.bits >> 32);
    if (r->key == ARG_DEFINITION_TEXT) {
      text = r->text();
      length = static_cast<int32_t>(r->text_length());
    }
  }
  // The mode record is optional and recognised by its type, not by a key, so it must be the first
  // argument. It reaches the grammar actions through the parse.
  auto* mode = count > 0 && args[0].type == AT_POINTER
                   ? static_cast<ParseModeRecord*>(args[0].as_ptr())
                   : nullptr;
  GrammarDescriptor* grammar = template_style_grammar();
  void* classifier = nullptr;
  Status s = host_callback_make(reinterpret_cast<void*>(&template_style_classify), &classifier,
                                part_context(part), g_module_data);
  if (s < 0) {
    descriptor_free(grammar);
    return ST_NO_MEMORY;
  }
  part->no_nodefine = 0;
  // The parse state survives from one compile to the next, so elements left current by an earlier
  // parse must be dropped before the first action runs.
  parse_state_restart(part);
  s = host_parse_run(instance, track, grammar, 0, classifier, nullptr, table, length, text, 0, 0, 1,
                     mode, value524);
  host_callback_free(classifier);
  descriptor_free(grammar);
  // A parse that reported errors fails the compile, so that callers see it.
  return s < 0 ? s : ST_OK;
}

Status template_style_parse_attributes(void* instance, const BindingData* data, int32_t,
                                       int32_t count, ArgRecord* args) {
  const TemplateTraceScope scope(instance);
  // The arguments go by position: the token track, the terminator, whether formats and whether
  // references are allowed, an optional name table, and then the refused attributes.
  if (args == nullptr || count < 4) return ST_ARG_REJECTED;
  auto* part = instance_part<TemplatePart>(instance, data);
  void* track = args[0].as_ptr();
  if (track == nullptr || args[1].text() == nullptr) return ST_ARG_REJECTED;
  StyleOptionRecord options{};
  options.terminator = args[1].text();
  options.terminator_length = static_cast<int32_t>(args[1].text_length());
  options.formats_allowed = args[2].as_yes() ? 1 : 0;
  options.references_allowed = args[3].as_yes() ? 1 : 0;
  options.gradient_conversion = 1;
  void* table = nullptr;
  int32_t first_refused = 4;
  if (count > 4 && args[4].type == AT_OBJECT) {
    table = args[4].as_ptr();
    // With 7 arguments, an object in the fifth place is the name table and leaves 7 - 5 = 2
    // refused attributes; without it, 7 - 4 = 3 are refused.
    first_refused = 5;
  }
  if (count > first_refused) {
    options.not_allowed = args + first_refused;
    options.not_allowed_count = count - first_refused;
  }
  GrammarDescriptor* grammar = template_style_attribute_grammar();
  void* classifier = nullptr;
  if (host_callback_make(reinterpret_cast<void*>(&template_style_attribute_classify), &classifier,
                         part_context(part), g_module_data) < 0) {
    descriptor_free(grammar);
    return ST_NO_MEMORY;
  }
  // A zeroed mode lets the actions run. The record is read again after the parse, when a mode
  // other than 0 fails the call even if the parse itself returned no error.
  ParseModeRecord mode{};
  parse_state_restart(part);
  const Status s = host_parse_run(instance, track, grammar, 0, classifier, &options, table, 2, "[]",
                                  0, 0, 0, &mode, 0);
  host_callback_free(classifier);
  descriptor_free(grammar);
  // The classifier consumed the terminator to end the list; the caller still expects to read it in
  // the statement around the block.
  host_tokens_unget(track, 1);
  const StylePart* style = style_part_of(part);
  const bool holds = style->settings != nullptr || style->named_settings != nullptr;
  for (int i = 2; i <= 3; ++i) {
    // The two permission arguments also carry an answer back: one passed as yes is overwritten
    // with whether the style now holds any setting. Both were read into the options before the
    // parse, so this does not disturb it.
    if (args[i].as_yes()) args[i] = arg_yesno(args[i].key, holds);
  }
  return mode.mode != 0 || s < 0 ? ST_STYLE_LIST_FAILED : ST_OK;
}

// op_import reaches template_style_import through this table, by invoking MID_STYLE_IMPORT on the
// instance, and operations outside 13 to 30 leave it for the parent's own MID_GRAMMAR_ACTION.
constexpr MethodSpec kMethods[] = {
    {MID_COMPILE, &template_style_compile},
    {MID_STYLE_READ_BLOCK, &template_style_parse_attributes},
    {MID_GRAMMAR_ACTION, &template_style_grammar_action},
    {MID_SAVE, &template_style_save},
    {MID_STYLE_IMPORT, &template_style_import},
    {MID_WRITE_SOURCE, &template_style_write_source},
};

}  // namespace

Status template_style_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = host_template_completion(kMethods);
  return class_define(request, kSpec);
}

}  // namespace qor::tmpl
