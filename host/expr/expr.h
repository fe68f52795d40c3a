// The host's expression compiler and evaluator (the language is described in
// docs/expressions.md).
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "common/abi/expr_node.h"
#include "common/abi/status.h"

namespace qor::host {

// Compiles a text; on failure `error` says where and why.
Status expr_compile(std::string_view text, ExprNode** out, std::string* error);
void expr_free(ExprNode* root);
// A run item (a template-store item made at run time) keeps the expressions
// compiled with it as their pool until host_expr_free_all or its free;
// false when the pool is no live item. An expression freed on its own
// leaves the item that kept it.
bool item_expression_keep(void* pool, ExprNode* expression);
void item_expression_forget(ExprNode* expression);
ExprNode* expr_operand(const ExprNode* node, int32_t index);
std::string_view expr_name(const ExprNode* node);

// The expression written back as text, fully parenthesised where operators nest.
std::string expr_to_text(const ExprNode* node);

struct ExprValue {
  enum class Type { Missing, Number, Text } type = Type::Missing;
  double number = 0;
  std::string text;
  static ExprValue missing() { return {}; }
  static ExprValue of(double v) { return {Type::Number, v, {}}; }
  static ExprValue of(std::string t) { return {Type::Text, 0, std::move(t)}; }
};

// A value seen without owning its text.
struct ExprValueView {
  ExprValue::Type type = ExprValue::Type::Missing;
  double number = 0;
  std::string_view text;
};

// Answers the value of a name; false leaves the name missing.
using ExprResolver = std::function<bool(std::string_view name, ExprValue* out)>;
// The same, given the name's node: for callers that bound the names of an
// expression ahead and find them by node.
using ExprNodeResolver = std::function<bool(const ExprNode* name, ExprValue* out)>;

// Evaluates a compiled expression; a failure (an unknown function, a wrong
// argument count) gives a negative status and `error`.
Status expr_evaluate(const ExprNode* root, const ExprResolver& resolver, ExprValue* out,
                     std::string* error);
Status expr_evaluate_by_node(const ExprNode* root, const ExprNodeResolver& resolver, ExprValue* out,
                             std::string* error);
bool expr_true(const ExprValue& v);
// -1, 0 or 1 as the comparison operators compare two values; `prefix`
// compares only as many characters as the shorter text has, `nocase`
// without regard to case.
int expr_compare(const ExprValueView& a, const ExprValueView& b, bool prefix, bool nocase);

// A number as the language writes it: 2, 2.5, -0.25 (at most 15 significant
// digits); missing (NaN) as ".". The text is in `buffer`.
std::string_view expr_number_text(double v, char (&buffer)[32]);

}  // namespace qor::host
