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

}  // namespace

std::string expr_to_text(const ExprNode* n) {
  if (n == nullptr) return "";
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
    case EK_NEGATE:
    case EK_PLUS:
    case EK_NOT:
      return std::string("(") + spelling(n->kind) + expr_to_text(expr_operand(n, 0)) + ")";
    case EK_CALL: {
      std::string out = expr_to_text(expr_operand(n, 0)) + "(";
      for (int32_t i = 1; i < n->operand_count; ++i) {
        if (i > 1) out += ", ";
        out += expr_to_text(expr_operand(n, i));
      }
      return out + ")";
    }
    case EK_IN: {
      std::string out = "(" + expr_to_text(expr_operand(n, 0)) + " in (";
      for (int32_t i = 1; i < n->operand_count; ++i) {
        if (i > 1) out += ", ";
        out += expr_to_text(expr_operand(n, i));
      }
      return out + "))";
    }
    case EK_BETWEEN:
      return "(" + expr_to_text(expr_operand(n, 0)) + " between " +
             expr_to_text(expr_operand(n, 1)) + " and " + expr_to_text(expr_operand(n, 2)) + ")";
    default: {
      const bool prefix = (n->flags & EXPR_FLAG_PREFIX_COMPARE) != 0;
      return "(" + expr_to_text(expr_operand(n, 0)) + " " + spelling(n->kind) +
             (prefix ? ":" : "") + " " + expr_to_text(expr_operand(n, 1)) + ")";
    }
  }
}

}  // namespace qor::host
