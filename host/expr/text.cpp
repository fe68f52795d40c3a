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

// The levels of the grammar, loosest first: an operand of a left-associative
// operator that stands at the same level is written without parentheses of
// its own, and so is a sign or NOT standing on another, so that the text is
// nested no deeper than the expression it was read from (the reader limits
// the nesting).
int level(const ExprNode* n);

// NOT made by "a NOT IN (...)" (or LIKE, BETWEEN, CONTAINS): written that way.
bool negated_comparison(const ExprNode* n) {
  if (n->kind != EK_NOT) return false;
  const ExprNode* m = expr_operand(n, 0);
  return m != nullptr && (m->kind == EK_IN || m->kind == EK_LIKE || m->kind == EK_CONTAINS ||
                          m->kind == EK_BETWEEN);
}

bool is_comparison(int16_t kind) {
  return (kind >= EK_EQ && kind <= EK_BETWEEN);
}

int level(const ExprNode* n) {
  if (is_comparison(n->kind)) return 3;
  switch (n->kind) {
    case EK_OR:
      return 1;
    case EK_AND:
      return 2;
    case EK_NOT:
      return negated_comparison(n) ? 3 : 8;
    case EK_MIN:
    case EK_MAX:
      return 4;
    case EK_CONCAT:
      return 5;
    case EK_ADD:
    case EK_SUBTRACT:
      return 6;
    case EK_MULTIPLY:
    case EK_DIVIDE:
      return 7;
    case EK_NEGATE:
    case EK_PLUS:
      return 8;
    default:
      return 0;  // written whole: names, numbers, texts, calls
  }
}

std::string text_of(const ExprNode* n, bool bare);

// The left operand of an operator of level `at`.
std::string left_text(const ExprNode* n, int at) {
  return text_of(n, n != nullptr && level(n) == at);
}

std::string list_text(const ExprNode* n, int32_t from) {
  std::string out;
  for (int32_t i = from; i < n->operand_count; ++i) {
    if (i > from) out += ", ";
    out += text_of(expr_operand(n, i), false);
  }
  return out;
}

// A comparison word with its operands; `negated` writes NOT before the word.
std::string comparison_text(const ExprNode* n, bool negated) {
  const std::string left = left_text(expr_operand(n, 0), 3) + (negated ? " not" : "");
  switch (n->kind) {
    case EK_IN:
      return left + " in (" + list_text(n, 1) + ")";
    case EK_BETWEEN:
      return left + " between " + text_of(expr_operand(n, 1), false) + " and " +
             text_of(expr_operand(n, 2), false);
    default: {
      const bool prefix = (n->flags & EXPR_FLAG_PREFIX_COMPARE) != 0;
      return left + " " + spelling(n->kind) + (prefix ? ":" : "") + " " +
             text_of(expr_operand(n, 1), false);
    }
  }
}

std::string sign_text(const ExprNode* n) {
  const ExprNode* operand = expr_operand(n, 0);
  std::string inner = text_of(operand, operand != nullptr && level(operand) == 8);
  const bool sign = n->kind != EK_NOT;
  if (sign && !inner.empty() && (inner[0] == '-' || inner[0] == '+')) inner.insert(0, " ");
  return spelling(n->kind) + inner;
}

std::string text_of(const ExprNode* n, bool bare) {
  if (n == nullptr) return "";
  std::string out;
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
      return text_of(expr_operand(n, 0), false) + "(" + list_text(n, 1) + ")";
    case EK_NEGATE:
    case EK_PLUS:
      out = sign_text(n);
      break;
    case EK_NOT:
      out = negated_comparison(n) ? comparison_text(expr_operand(n, 0), true) : sign_text(n);
      break;
    case EK_POWER:
      // The base of a power is a single operand: another power in its place
      // keeps its parentheses.
      out = text_of(expr_operand(n, 0), false) + " ** " + text_of(expr_operand(n, 1), false);
      break;
    default:
      if (is_comparison(n->kind)) {
        out = comparison_text(n, false);
      } else {
        out = left_text(expr_operand(n, 0), level(n)) + " " + spelling(n->kind) + " " +
              text_of(expr_operand(n, 1), false);
      }
      break;
  }
  return bare ? out : "(" + out + ")";
}

}  // namespace

std::string expr_to_text(const ExprNode* n) {
  return text_of(n, false);
}

}  // namespace qor::host
