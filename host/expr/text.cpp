// Writes a compiled expression back as text.
#include <cmath>
#include <cstdio>

#include "host/expr/expr.h"

namespace qor::host {
namespace {

const char* spelling(int16_t kind) {
  switch (kind) {
    case EK_NEGATE:
      return "-";
    case EK_PLUS:
      return "+";
    case EK_NOT:
      return "not ";
    case EK_POWER:
      return "**";
    case EK_MULTIPLY:
      return "*";
    case EK_DIVIDE:
      return "/";
    case EK_ADD:
      return "+";
    case EK_SUBTRACT:
      return "-";
    case EK_CONCAT:
      return "||";
    case EK_MIN:
      return "min";
    case EK_MAX:
      return "max";
    case EK_EQ:
      return "=";
    case EK_NE:
      return "^=";
    case EK_GT:
      return ">";
    case EK_GE:
      return ">=";
    case EK_LT:
      return "<";
    case EK_LE:
      return "<=";
    case EK_LIKE:
      return "like";
    case EK_CONTAINS:
      return "contains";
    case EK_AND:
      return "and";
    case EK_OR:
      return "or";
    default:
      return "?";
  }
}

std::string quoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

std::string number_text(double v) {
  char buf[32];
  if (v == std::floor(v) && std::fabs(v) < 1e15) {
    std::snprintf(buf, sizeof buf, "%.0f", v);
  } else {
    std::snprintf(buf, sizeof buf, "%.15g", v);
  }
  return buf;
}

// How tightly what a node is written as binds, as the reader's grammar has
// it, loosest first. An operand is put in parentheses only where it binds
// more loosely than its place needs, so the text nests no deeper than the
// expression it was read from (the reader limits the nesting).
enum Binding : int {
  kAny = 1,  // a whole expression: the items of IN, a call's arguments
  kOr = 1,
  kAnd = 2,
  kComparison = 3,
  kMinMax = 4,
  kConcat = 5,
  kAdd = 6,
  kMultiply = 7,
  kSign = 8,
  kPower = 9,
  kPrimary = 10,
};

bool is_comparison(int16_t kind) {
  return kind >= EK_EQ && kind <= EK_BETWEEN;
}

// NOT made by "a NOT IN (...)" (or LIKE, BETWEEN, CONTAINS): written that way.
bool negated_comparison(const ExprNode* n) {
  if (n->kind != EK_NOT) return false;
  const ExprNode* m = expr_operand(n, 0);
  return m != nullptr && (m->kind == EK_IN || m->kind == EK_LIKE || m->kind == EK_CONTAINS ||
                          m->kind == EK_BETWEEN);
}

int binding(const ExprNode* n) {
  if (is_comparison(n->kind)) return kComparison;
  switch (n->kind) {
    case EK_OR:
      return kOr;
    case EK_AND:
      return kAnd;
    case EK_NOT:
      return negated_comparison(n) ? kComparison : kSign;
    case EK_MIN:
    case EK_MAX:
      return kMinMax;
    case EK_CONCAT:
      return kConcat;
    case EK_ADD:
    case EK_SUBTRACT:
      return kAdd;
    case EK_MULTIPLY:
    case EK_DIVIDE:
      return kMultiply;
    case EK_NEGATE:
    case EK_PLUS:
      return kSign;
    case EK_POWER:
      return kPower;
    default:
      return kPrimary;
  }
}

std::string bare_text(const ExprNode* n);

// An operand in a place that needs at least `needed`.
std::string operand_text(const ExprNode* n, int needed) {
  if (n == nullptr) return "";
  const std::string t = bare_text(n);
  return binding(n) >= needed ? t : "(" + t + ")";
}

std::string list_text(const ExprNode* n, int32_t from) {
  std::string out;
  for (int32_t i = from; i < n->operand_count; ++i) {
    if (i > from) out += ", ";
    out += operand_text(expr_operand(n, i), kAny);
  }
  return out;
}

// A comparison with its operands; `negated` writes NOT before the word. The
// comparisons read left to right; their right operands bind as MIN and MAX.
std::string comparison_text(const ExprNode* n, bool negated) {
  const std::string left = operand_text(expr_operand(n, 0), kComparison) + (negated ? " not" : "");
  switch (n->kind) {
    case EK_IN:
      return left + " in (" + list_text(n, 1) + ")";
    case EK_BETWEEN:
      return left + " between " + operand_text(expr_operand(n, 1), kMinMax) + " and " +
             operand_text(expr_operand(n, 2), kMinMax);
    default: {
      const bool prefix = (n->flags & EXPR_FLAG_PREFIX_COMPARE) != 0;
      return left + " " + spelling(n->kind) + (prefix ? ":" : "") + " " +
             operand_text(expr_operand(n, 1), kMinMax);
    }
  }
}

std::string sign_text(const ExprNode* n) {
  std::string inner = operand_text(expr_operand(n, 0), kSign);
  if (n->kind != EK_NOT && !inner.empty() && (inner[0] == '-' || inner[0] == '+')) {
    inner.insert(0, " ");
  }
  return spelling(n->kind) + inner;
}

// The text of a node without parentheses around it.
std::string bare_text(const ExprNode* n) {
  switch (n->kind) {
    case EK_NAME:
      return (n->flags & EXPR_FLAG_NAME_LITERAL) != 0 ? quoted(expr_name(n)) + "n"
                                                      : std::string(expr_name(n));
    case EK_NUMBER:
      return number_text(n->number);
    case EK_TEXT:
      return quoted(std::string_view(n->text, n->text_length));
    case EK_MISSING:
      return ".";
    case EK_CALL:
      return operand_text(expr_operand(n, 0), kPrimary) + "(" + list_text(n, 1) + ")";
    case EK_NEGATE:
    case EK_PLUS:
      return sign_text(n);
    case EK_NOT:
      return negated_comparison(n) ? comparison_text(expr_operand(n, 0), true) : sign_text(n);
    case EK_POWER:
      // The base is a single operand; the exponent may carry a sign.
      return operand_text(expr_operand(n, 0), kPrimary) + " ** " +
             operand_text(expr_operand(n, 1), kSign);
    default: {
      if (is_comparison(n->kind)) return comparison_text(n, false);
      // Left-associative: the left operand may stand at the same level.
      const int at = binding(n);
      return operand_text(expr_operand(n, 0), at) + " " + spelling(n->kind) + " " +
             operand_text(expr_operand(n, 1), at + 1);
    }
  }
}

}  // namespace

// An operator's text is put in parentheses as a whole.
std::string expr_to_text(const ExprNode* n) {
  if (n == nullptr) return "";
  return binding(n) == kPrimary ? bare_text(n) : "(" + bare_text(n) + ")";
}

}  // namespace qor::host
