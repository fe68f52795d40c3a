// The store, load and source of TRANSLATE and CELLSTYLE rule lists.
#include <string>

#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/expr/expr.h"
#include "host/services.h"
#include "host/template/template_rules.h"

namespace qor::host {
namespace {

// A stored rule list holds no more rules than a definition can write.
constexpr int32_t kMaxRules = 1 << 20;

// Expressions are stored as their source text rather than as nodes. A null expression is written
// as text of length 0, which get_expression turns back into null.
Status put_expression(void* writer, const ExprNode* e) {
  const std::string text = e != nullptr ? expr_to_text(e) : std::string();
  return host_store_write(writer, "*c", static_cast<int32_t>(text.size()), text.data());
}

Status get_expression(StoreReader* r, ExprNode** out) {
  *out = nullptr;
  std::string text;
  Status s = reader_get_text(r, &text);
  // Empty text means the rule had no such expression, so the read succeeds with `*out` still null.
  // A CELLSTYLE rule comes back this way without a value.
  if (s < 0 || text.empty()) return s;
  std::string error;
  // Text that no longer compiles is reported as a damaged store, and the compiler's own message is
  // dropped.
  return expr_compile(text, out, &error) < 0 ? ST_STORE_DAMAGED : ST_OK;
}

// The source marker that joins the next word to the one before.
constexpr int32_t kNoBlank = -5;

// Markers go into the list as integers and words as text. The source printer tells them apart by
// that argument type alone.
Status put_mark(void* list, int32_t marker) {
  ArgRecord r = arg_int(0, marker);
  return invoke_method(list, nullptr, MID_PUT, 1, &r);
}

Status put_token(void* list, const std::string& word) {
  ArgRecord r = arg_text(0, word.data(), static_cast<uint32_t>(word.size()));
  return invoke_method(list, nullptr, MID_PUT, 1, &r);
}

}  // namespace

// The rules are gathered in a local list and `*cell` is replaced only after the last one is read,
// so a failed load leaves the caller's old list in place.
Status rule_list_load(StoreReader* reader, const LoadContext& context, void** cell) {
  int32_t count = 0;
  Status s = reader_get_i32(reader, &count);
  if (s < 0) return s;
  if (count < 0 || count > kMaxRules) return ST_STORE_DAMAGED;
  void* list = nullptr;
  for (int32_t i = 0; s >= 0 && i < count; ++i) {
    Rule rule{};
    int32_t element = 0;
    // The reads must keep the order in which host_rule_list_store writes: condition, value,
    // element index, style object.
    s = get_expression(reader, &rule.condition);
    if (s >= 0) s = get_expression(reader, &rule.value);
    if (s >= 0) s = reader_get_i32(reader, &element);
    if (s >= 0) s = load_context_value(context, element, &rule.element);
    if (s >= 0) s = reader_get_object(reader, context, &rule.style);
    // The list takes over what was read, also when the rule is incomplete.
    const Status added = hostimpl::host_rule_list_add(&list, nullptr, rule.condition, rule.value,
                                                      rule.element, rule.style);
    // An earlier read error is kept, and the result of adding counts only when the whole rule was
    // read.
    if (s >= 0) s = added;
  }
  if (s < 0) {
    hostimpl::host_rule_list_free(&list);
    return s;
  }
  // The old list is released just before its cell is overwritten. A stored count of 0 never enters
  // the loop, so the cell then becomes null.
  hostimpl::host_rule_list_free(cell);
  *cell = list;
  return ST_OK;
}

}  // namespace qor::host

namespace qor::hostimpl {

Status host_rule_list_store(void* list, void*, void* writer, void* table) {
  const auto* l = static_cast<const host::RuleList*>(list);
  if (l == nullptr) return ST_ARG_REJECTED;
  Status s = host_store_write(writer, "i", static_cast<int32_t>(l->rules.size()));
  for (const host::Rule& r : l->rules) {
    if (s >= 0) s = host::put_expression(writer, r.condition);
    if (s >= 0) s = host::put_expression(writer, r.value);
    int32_t element = 0;
    // The element name is stored as an index into the object table, which load_context_value
    // resolves again on load.
    if (s >= 0) s = host_store_object_index(table, r.element, &element, 1);
    if (s >= 0) s = host_store_write(writer, "i", element);
    if (s >= 0) s = host_store_write_object(writer, r.style, table);
    if (s < 0) return s;
  }
  return s;
}

// "condition into value" for a TRANSLATE rule, "condition as element" for a
// CELLSTYLE rule (its style block written by the style object), "," between
// rules.
Status host_rule_list_source(void*, void* list, void* token_list, void*, int32_t indentation) {
  const auto* l = static_cast<const host::RuleList*>(list);
  if (l == nullptr || token_list == nullptr) return ST_ARG_REJECTED;
  Status s = ST_OK;
  for (size_t i = 0; s >= 0 && i < l->rules.size(); ++i) {
    const host::Rule& r = l->rules[i];
    // The marker must come before the comma, as it affects only the next word: a, into, b, -5,
    // ",", c prints as "a into b, c".
    if (i > 0) s = host::put_mark(token_list, host::kNoBlank);
    if (s >= 0 && i > 0) s = host::put_token(token_list, ",");
    if (s >= 0) s = host::put_token(token_list, host::expr_to_text(r.condition));
    // The presence of a value alone decides the form. A rule with one is written with "into", and
    // its element and style are then left out.
    const bool translate = r.value != nullptr;
    if (s >= 0) s = host::put_token(token_list, translate ? "into" : "as");
    if (s >= 0 && translate) s = host::put_token(token_list, host::expr_to_text(r.value));
    if (s >= 0 && !translate && r.element != nullptr) {
      s = host::put_token(token_list, std::string(r.element->text, r.element->length));
    }
    if (s >= 0 && !translate && r.style != nullptr) {
      ArgRecord args[3] = {arg_object(0, token_list), arg_int(0, indentation), arg_int(0, 0)};
      s = host::put_token(token_list, "[");
      // The style object appends its own tokens to the same list, so they land between the
      // brackets.
      if (s >= 0) s = invoke_method(r.style, nullptr, MID_WRITE_SOURCE, 3, args);
      if (s >= 0) s = host::put_token(token_list, "]");
    }
  }
  return s;
}

}  // namespace qor::hostimpl
