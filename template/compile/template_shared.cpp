/*
 * Holds the helpers that template methods share while they turn definitions into source text and
 * compiled form. Quoting runs through quote_into, whether the caller has a raw buffer or a
 * std::string. Name resolution walks an expression tree, looks each name up in the compile name
 * table and writes a kind into the node. The rest turns tokens and numbers into host strings and
 * list items, finds where a rule's expression ends and saves user formats. No state is kept here
 * between calls; it lives in the caller's buffers, tables and parse state.
 */
#include "template/compile/template_shared.h"

#include <cstdio>
#include <cstring>

#include "common/abi/template_part.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"

namespace qor::tmpl {
namespace {

constexpr char kNrstrOpen[] = "%nrstr(";
constexpr int32_t kNrstrOpenLength = 7;

bool needs_nrstr(const char* text, int32_t length) {
  for (int32_t i = 0; i < length; ++i) {
    if (text[i] == '&' || text[i] == '%') return true;
  }
  return false;
}

// Writes the quoted form of text[0, n) into out and returns its length.
int32_t quote_into(const char* text, int32_t n, int32_t mode, char* out) {
  const char quote = mode == QUOTE_DOUBLE ? '"' : '\'';
  const bool nrstr = mode == QUOTE_DOUBLE && needs_nrstr(text, n);
  int32_t o = 0;
  if (nrstr) {
    std::memcpy(out, kNrstrOpen, kNrstrOpenLength);
    o = kNrstrOpenLength;
  }
  out[o++] = quote;
  for (int32_t i = 0; i < n; ++i) {
    const char c = text[i];
    // Inside the macro call a percent sign escapes parentheses and percent signs, so an unmatched
    // parenthesis in the text cannot disturb where the call ends.
    if (nrstr && (c == '%' || c == '(' || c == ')')) out[o++] = '%';
    if (c == quote) out[o++] = quote;
    out[o++] = c;
  }
  out[o++] = quote;
  if (nrstr) out[o++] = ')';
  if (mode == QUOTE_NAME) out[o++] = 'n';
  return o;
}

bool equal_nocase(const HostString* s, const char* word) {
  const auto n = static_cast<int32_t>(std::strlen(word));
  return static_cast<int32_t>(s->length) == n && host_text_equal_nocase(s->text, n, word, n) != 0;
}

// Recurses depth first and stops at the first negative status; nodes visited before that keep the
// kinds already written.
Status resolve_node(ExprNode* expression, ExprNode* node, void* pool, void* table, int32_t b) {
  if (node == nullptr) return ST_OK;
  if (node->kind == EK_NAME) {
    const int16_t n = node->u.name.length;
    if (n <= 0) return ST_OK;
    // The whole name stands in the text field; the inline characters hold
    // only the first 34.
    const char* text = node->text != nullptr ? node->text : node->u.name.chars;
    const auto length = node->text != nullptr ? node->text_length : static_cast<uint32_t>(n);
    HostString* name = host_string_intern(pool, text, length);
    if (name == nullptr) return ST_NO_MEMORY;
    // The value words are tested before the table lookup, so a table entry of the same name cannot
    // change their kind.
    if (equal_nocase(name, "_V_") || equal_nocase(name, "_VAL_") || equal_nocase(name, "_VALUE_")) {
      node->u.name.result_kind = table != nullptr ? KIND_VALUE : KIND_UNKNOWN;
      return ST_OK;
    }
    if (table != nullptr) {
      const int32_t kind = template_name_kind(table, name, true);
      // Other recorded kinds, and the 0 of a name that is not found, become KIND_UNKNOWN without a
      // message.
      const bool variable = kind == KIND_MVAR || kind == KIND_DYNAMIC || kind == KIND_NMVAR;
      node->u.name.result_kind = static_cast<int16_t>(variable ? kind : KIND_UNKNOWN);
      return ST_OK;
    }
    if ((b & 1) == 0) message_issue(580, 32, {{name->text, name->length}});
    node->u.name.result_kind = KIND_UNKNOWN;
    return ST_OK;
  }
  if (node->kind < EK_FIRST_OPERATOR) return ST_OK;
  for (int32_t i = 0; i < node->operand_count; ++i) {
    // The node stores only the first kExprInlineOperands operands itself; later ones must be
    // fetched through the host. A null operand is accepted and skipped.
    ExprNode* operand = i < kExprInlineOperands ? node->u.operands[i] : host_expr_node_get(node, i);
    const Status s = resolve_node(expression, operand, pool, table, b);
    if (s < 0) return s;
  }
  return ST_OK;
}

}  // namespace

int32_t template_quote_text(char* buffer, int32_t length, int32_t mode, int32_t end) {
  // An end of 0 means the whole text. It must not exceed length, because length - n is used below
  // as an unsigned byte count.
  const int32_t n = end != 0 && end != length ? end : length;
  char scratch_small[256];
  const int32_t room = template_quote_room(n);
  // The quoted form is built apart from buffer, since it grows while the source is still being
  // read. Texts up to 123 characters fit the stack array: 2 * 123 + 10 = 256.
  char* scratch =
      room <= static_cast<int32_t>(sizeof scratch_small) ? scratch_small : new char[room];
  const int32_t quoted = quote_into(buffer, n, mode, scratch);
  // The rest of the text moves behind the closing quote.
  std::memmove(buffer + quoted, buffer + n, static_cast<size_t>(length - n));
  // This copy must follow the move, or it would overwrite the tail. With "abcd", end 2 and
  // QUOTE_SINGLE, "cd" moves to offset 4 and the result is 'ab'cd, length 6.
  std::memcpy(buffer, scratch, static_cast<size_t>(quoted));
  if (scratch != scratch_small) delete[] scratch;
  return quoted + (length - n);
}

std::string template_quoted(const std::string& text, int32_t mode) {
  std::string room(static_cast<size_t>(template_quote_room(static_cast<int32_t>(text.size()))),
                   '\0');
  std::memcpy(room.data(), text.data(), text.size());
  room.resize(static_cast<size_t>(
      template_quote_text(room.data(), static_cast<int32_t>(text.size()), mode, 0)));
  return room;
}

HostString* template_intern(const TemplatePart* part, const char* text, int32_t length) {
  return host_string_intern(part->string_pool, text, static_cast<uint32_t>(length));
}

HostString* template_token_value(const TemplatePart* part, Token* token) {
  // This changes the caller's token: any earlier value is replaced by the raw text before the host
  // reads it.
  token->value = token->raw;
  const char* text = nullptr;
  int32_t length = 0;
  if (host_token_text(token, &text, &length) < 0) return nullptr;
  return template_intern(part, text, length);
}

Status template_name_table_put(void* table, HostString* name, ArgRecord* record, int32_t copy) {
  // Without copy, the second argument points at the caller's record instead of holding its
  // contents.
  ArgRecord recs[2] = {arg_string(0, name), copy != 0 ? *record : arg_ref(0, record, 1)};
  return invoke_method(table, nullptr, MID_PUT, 2, recs);
}

int32_t template_name_kind(void* table, HostString* name, bool climb) {
  if (table == nullptr || name == nullptr) return 0;
  ArgRecord found;
  find_pst_property(&found, table, name, climb);
  return found.key;
}

int32_t template_is_reserved_value_name(const HostString* name) {
  if (name == nullptr) return 0;
  // The undefine words also have an underscore at both ends, so they must be ruled out before the
  // shape test. _N_ gives 1, while __ is too short and gives 0.
  if (equal_nocase(name, "_UNDEF_") || equal_nocase(name, "_UNDEFINE_") ||
      equal_nocase(name, "_UND_")) {
    return 0;
  }
  return name->length > 2 && name->text[0] == '_' && name->text[name->length - 1] == '_' ? 1 : 0;
}

Status resolve_value_refs(void*, ExprNode* expression, void* pool, void* name_table, const char*,
                          int32_t, int32_t b) {
  return resolve_node(expression, expression, pool, name_table, b);
}

Token* template_rule_expression_classifier(ParseContext* context, uint8_t* state) {
  Token* t = host_tokens_next(context->track, 0, context, 0);
  if (t == nullptr) return nullptr;
  int16_t depth;
  // The parenthesis depth lives in the first two bytes of state and carries over from token to
  // token, so the caller must keep them between calls. memcpy avoids assuming that the bytes are
  // aligned.
  std::memcpy(&depth, state, sizeof depth);
  bool ends = false;
  if (t->kind != TK_QUOTED && t->raw_length == 1) {
    if (t->raw[0] == '(') ++depth;
    if (t->raw[0] == ')') --depth;
    // In f(a,b),c the first comma is seen at depth 1 and passes; the second is seen at depth 0 and
    // ends the expression. A quoted comma is never counted.
    ends = t->raw[0] == ',' && depth == 0;
  } else if (t->kind != TK_QUOTED) {
    ends = (t->raw_length == 2 && host_text_equal_nocase(t->raw, 2, "AS", 2) != 0) ||
           (t->raw_length == 4 && host_text_equal_nocase(t->raw, 4, "INTO", 4) != 0);
  }
  std::memcpy(state, &depth, sizeof depth);
  if (ends) {
    // The terminator is turned into an end mark and bypasses the default classification.
    t->kind = TK_END;
    t->subclass = TS_END_MARK;
    return t;
  }
  return host_tokens_classify_default(context, 1, t);
}

Status template_put_number(double value, void* token_list) {
  constexpr int32_t kWidth = 32;
  char field[kWidth];
  host_value_to_text(value, nullptr, field, kWidth);
  int32_t length = 0;
  int32_t offset = 0;
  align_in_field(field, kWidth, 'l', &length, &offset);
  // Counts back over the blanks that pad the left-aligned number, so 5 is stored as one character,
  // not 32.
  int32_t n = kWidth;
  while (n > 0 && field[n - 1] == ' ') --n;
  ArgRecord rec = arg_text(0, field, static_cast<uint32_t>(n));
  return invoke_method(token_list, nullptr, MID_PUT, 1, &rec);
}

Status template_save_user_format(void* object, void* data, const char* name, int32_t length) {
  if (length == 0 || name == nullptr || name[0] == '\0') return ST_OK;
  (void)object;
  ArgRecord create[3] = {arg_text(ARG_FAMILY, "Format"), arg_text(ARG_CLASS, "Stream"),
                         arg_object(ARG_OUT_OBJECT, nullptr)};
  if (invoke_method(host_class_manager(), nullptr, MID_NEW_OBJECT, 3, create) < 0 ||
      create[2].as_ptr() == nullptr) {
    return ST_USER_FORMAT;
  }
  void* format = create[2].as_ptr();
  constexpr int32_t kFind = 3544;
  constexpr int32_t kSave = 899;
  constexpr int16_t kIsBuiltIn = 3541;
  constexpr int16_t kData = 510;
  constexpr Status kNoSuchFormat = 0x1222b5;
  Status result = ST_OK;
  ArgRecord find = arg_text(ARG_NAME, name, static_cast<uint32_t>(length));
  const Status s = invoke_method(format, nullptr, kFind, 1, &find);
  // A failed search is treated like an unknown format: nothing is saved and the result stays
  // ST_OK.
  if (s >= 0 && (static_cast<uint32_t>(s) & kStatusCodeMask) != kNoSuchFormat) {
    ArgRecord built_in = arg_yesno(kIsBuiltIn, false);
    object_get_attributes(format, 1, &built_in);
    if (!built_in.as_yes()) {
      char member[50];
      const int n = std::snprintf(member, sizeof member, "_formats_%.*s", length, name);
      // snprintf returns the untruncated length, hence the cap at 49. The prefix takes 9
      // characters, leaving 40 for the name; a 45-character name gives n = 54 but only 49 are
      // passed.
      ArgRecord save[2] = {arg_pointer(kData, data),
                           arg_text(ARG_NAME, member, static_cast<uint32_t>(n < 49 ? n : 49))};
      if (invoke_method(format, nullptr, kSave, 2, save) < 0) result = ST_USER_FORMAT;
    }
  }
  // A failed save is kept in result rather than returned at once, so that the format object is
  // destroyed on that path too.
  destroy_object(format);
  return result;
}

}  // namespace qor::tmpl
