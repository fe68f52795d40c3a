// Evaluates a compiled expression over the values a resolver gives its names.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/support.h"
#include "host/expr/expr.h"

namespace qor::host {
namespace {

// Evaluates a compiled expression tree, fetching the values of names through a callback. A node's
// operands are evaluated before its operator or function is applied, except that AND and OR stop
// once the left side decides. Values convert on demand: arithmetic reads texts as numbers, text
// functions write numbers as text, and the comparisons share one ordering routine. Unusable data
// gives a missing value or a function's own fallback, while an unknown operator, an unknown
// function or a wrong argument count gives a negative status that ends the walk and is passed up
// unchanged.
std::string lower_text(std::string t) {
  for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return t;
}
std::string upper_text(std::string t) {
  for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return t;
}
std::string trim_right(std::string t) {
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

// A value read as a number: texts that hold one give it, others are missing.
bool as_number(const ExprValue& v, double* out) {
  if (v.type == ExprValue::Type::Number) {
    *out = v.number;
    // NaN counts as missing even though it has been written to `out`, so callers must test the
    // result, not the number.
    return !std::isnan(v.number);
  }
  if (v.type == ExprValue::Type::Text) {
    const std::string t = trim_right(v.text);
    size_t start = t.find_first_not_of(' ');
    // An empty or blank text holds no number; going on would add npos to the pointer below.
    if (start == std::string::npos) return false;
    char* end = nullptr;
    *out = std::strtod(t.c_str() + start, &end);
    // The number must reach the end of the trimmed text: ' 12 ' gives 12, while '12a' stops at the
    // 'a' and is no number.
    return end == t.c_str() + t.size();
  }
  return false;
}

// A missing value becomes a one-character text, so it takes part in concatenation and searches as
// a visible dot.
std::string as_text(const ExprValue& v) {
  if (v.type == ExprValue::Type::Text) return v.text;
  if (v.type == ExprValue::Type::Missing) return ".";
  char buf[32];
  return std::string(expr_number_text(v.number, buf));
}

// The view borrows the value's text, so the value must outlive it.
ExprValueView view_of(const ExprValue& v) {
  return ExprValueView{v.type, v.number, v.text};
}

int compare(const ExprValue& a, const ExprValue& b, bool prefix, bool nocase) {
  return expr_compare(view_of(a), view_of(b), prefix, nocase);
}

// `%` matches any run of characters (none too), `_` one character. Matched
// left to right, going back only to the last `%` seen: a pattern of many
// `%` costs at most text length times pattern length, never the exponential
// time of trying every split for every `%`.
bool like(std::string_view text, std::string_view pattern) {
  size_t ti = 0, pi = 0;
  // `star` is the place of the last `%` in the pattern, `resume` the text position where the run
  // it matches ends for now.
  size_t star = std::string_view::npos, resume = 0;
  while (ti < text.size()) {
    // Tested before the literal match, so that a '%' in the text cannot use up the pattern's `%`
    // as an ordinary character.
    if (pi < pattern.size() && pattern[pi] == '%') {
      star = pi++;
      resume = ti;
    } else if (pi < pattern.size() && (pattern[pi] == '_' || pattern[pi] == text[ti])) {
      ++ti;
      ++pi;
    } else if (star != std::string_view::npos) {
      // On a mismatch the last `%` takes one more character and the rest of the pattern starts
      // again. With 'aab' and '%ab', 'ab' fails at the second 'a', `resume` goes from 0 to 1, and
      // 'ab' then matches.
      pi = star + 1;
      ti = ++resume;
    } else {
      return false;
    }
  }
  while (pi < pattern.size() && pattern[pi] == '%') ++pi;
  // The text is used up, so what is left of the pattern must be able to match nothing: 'ab' fits
  // 'ab%' but not 'ab_'.
  return pi == pattern.size();
}

// The operands' values of one operator node: in place for the usual few,
// so that evaluating allocates nothing for them.
class OperandValues {
 public:
  explicit OperandValues(int32_t count) : count_(static_cast<size_t>(count)) {
    // With more than kInline operands all of them live in the vector, none in the array; both
    // index operators choose by the same test.
    if (count_ > kInline) more_.resize(count_);
  }
  ExprValue& operator[](size_t i) { return count_ > kInline ? more_[i] : inline_[i]; }
  const ExprValue& operator[](size_t i) const { return count_ > kInline ? more_[i] : inline_[i]; }
  size_t size() const { return count_; }

 private:
  static constexpr size_t kInline = 3;
  size_t count_;
  ExprValue inline_[kInline];
  std::vector<ExprValue> more_;
};

// Keeps a reference to the resolver and the caller's error pointer, so both must outlive it. The
// error pointer may be null.
class Evaluator {
 public:
  Evaluator(const ExprNodeResolver& resolver, std::string* error)
      : resolver_(resolver), error_(error) {}

  // Recurses into the operands, so stack use follows the nesting of the expression. When the
  // status is negative, `out` has not been written.
  Status eval(const ExprNode* n, ExprValue* out) {
    switch (n->kind) {
      case EK_NAME:
        // An empty std::function would throw if called, hence the first test. When the resolver
        // says false, anything it put in `out` is replaced by missing.
        if (!resolver_ || !resolver_(n, out)) *out = ExprValue::missing();
        return ST_OK;
      case EK_NUMBER:
        *out = ExprValue::of(n->number);
        return ST_OK;
      case EK_TEXT:
        *out = ExprValue::of(std::string(n->text, n->text_length));
        return ST_OK;
      case EK_MISSING:
        *out = ExprValue::missing();
        return ST_OK;
      case EK_CALL:
        return call(n, out);
      case EK_AND:
      case EK_OR: {
        ExprValue a;
        if (Status s = eval(expr_operand(n, 0), &a); s < 0) return s;
        const bool left = expr_true(a);
        // A false left side settles AND and a true one settles OR. The right side is then not
        // evaluated, so a failure it would give is not reported.
        if (n->kind == EK_AND ? !left : left) {
          *out = ExprValue::of(left ? 1.0 : 0.0);
          return ST_OK;
        }
        ExprValue b;
        if (Status s = eval(expr_operand(n, 1), &b); s < 0) return s;
        *out = ExprValue::of(expr_true(b) ? 1.0 : 0.0);
        return ST_OK;
      }
      default:
        break;
    }
    OperandValues v(n->operand_count);
    for (int32_t i = 0; i < n->operand_count; ++i) {
      if (Status s = eval(expr_operand(n, i), &v[static_cast<size_t>(i)]); s < 0) return s;
    }
    return apply(n, v, out);
  }

 private:
  Status fail(const std::string& why) {
    if (error_ != nullptr) *error_ = why;
    return ST_ARG_REJECTED;
  }

  Status apply(const ExprNode* n, const OperandValues& v, ExprValue* out) {
    const bool prefix = (n->flags & EXPR_FLAG_PREFIX_COMPARE) != 0;
    double a = 0, b = 0;
    auto arithmetic = [&](auto op) {
      // A unary operator has one operand; `b` then stays 0 and its lambda ignores it.
      if (!as_number(v[0], &a) || (v.size() > 1 && !as_number(v[1], &b))) {
        *out = ExprValue::missing();
      } else {
        // Results that are not finite become missing: 1 / 0, or a negative base raised to 0.5.
        const double r = op(a, b);
        *out = std::isfinite(r) ? ExprValue::of(r) : ExprValue::missing();
      }
      return ST_OK;
    };
    auto truth = [&](bool t) {
      *out = ExprValue::of(t ? 1.0 : 0.0);
      return ST_OK;
    };
    switch (n->kind) {
      case EK_NEGATE:
        return arithmetic([](double x, double) { return -x; });
      // Not a plain copy: the operand is read as a number, so a plus before the text '12' gives
      // the number 12.
      case EK_PLUS:
        return arithmetic([](double x, double) { return x; });
      case EK_NOT:
        return truth(!expr_true(v[0]));
      case EK_POWER:
        return arithmetic([](double x, double y) { return std::pow(x, y); });
      case EK_MULTIPLY:
        return arithmetic([](double x, double y) { return x * y; });
      case EK_DIVIDE:
        return arithmetic([](double x, double y) { return x / y; });
      case EK_ADD:
        return arithmetic([](double x, double y) { return x + y; });
      case EK_SUBTRACT:
        return arithmetic([](double x, double y) { return x - y; });
      case EK_CONCAT:
        *out = ExprValue::of(as_text(v[0]) + as_text(v[1]));
        return ST_OK;
      case EK_MIN:
      case EK_MAX: {
        // Works by ordering, so texts are allowed too and the chosen operand keeps its type.
        // Missing sorts lowest: 3 MIN missing is missing, unlike the min function, which skips it.
        // On a tie MIN gives the left operand and MAX the right.
        const int c = compare(v[0], v[1], false, false);
        *out = (n->kind == EK_MIN) == (c <= 0) ? v[0] : v[1];
        return ST_OK;
      }
      case EK_EQ:
        return truth(compare(v[0], v[1], prefix, false) == 0);
      case EK_NE:
        return truth(compare(v[0], v[1], prefix, false) != 0);
      case EK_GT:
        return truth(compare(v[0], v[1], prefix, false) > 0);
      case EK_GE:
        return truth(compare(v[0], v[1], prefix, false) >= 0);
      case EK_LT:
        return truth(compare(v[0], v[1], prefix, false) < 0);
      case EK_LE:
        return truth(compare(v[0], v[1], prefix, false) <= 0);
      case EK_IN:
        // Operand 0 is the value sought, the others are the list; the first equal item ends the
        // search.
        for (size_t i = 1; i < v.size(); ++i) {
          if (compare(v[0], v[i], false, false) == 0) return truth(true);
        }
        return truth(false);
      case EK_LIKE:
        // Trailing blanks are dropped from both sides, so 'ab  ' is like 'ab'.
        return truth(like(trim_right(as_text(v[0])), trim_right(as_text(v[1]))));
      case EK_CONTAINS:
        return truth(as_text(v[0]).find(trim_right(as_text(v[1]))) != std::string::npos);
      case EK_BETWEEN:
        // Both bounds are included. A missing value sorts below numbers, so it lies outside a
        // range whose low bound is a number.
        return truth(compare(v[0], v[1], false, false) >= 0 &&
                     compare(v[0], v[2], false, false) <= 0);
      default:
        return fail("unknown operator " + std::to_string(n->kind));
    }
  }

  // Operand 0 is the function's name, so argument i of the call is operand i + 1. Arguments are
  // evaluated before the name is looked at: a failure inside one is reported ahead of an unknown
  // function.
  Status call(const ExprNode* n, ExprValue* out) {
    const std::string name = lower_text(std::string(expr_name(expr_operand(n, 0))));
    OperandValues v(n->operand_count > 0 ? n->operand_count - 1 : 0);
    for (int32_t i = 1; i < n->operand_count; ++i) {
      if (Status s = eval(expr_operand(n, i), &v[static_cast<size_t>(i - 1)]); s < 0) return s;
    }
    // A known name with a count that does not fit falls through all the tests to the failure at
    // the end.
    auto need = [&](size_t low, size_t high) { return v.size() >= low && v.size() <= high; };
    // Inside the functions NaN stands for a missing argument; set_number turns it back into a
    // missing value.
    auto number = [&](size_t i) {
      double d = 0;
      return as_number(v[i], &d) ? d : NAN;
    };
    auto set_number = [&](double d) {
      *out = std::isnan(d) ? ExprValue::missing() : ExprValue::of(d);
      return ST_OK;
    };
    if (name == "compare" && need(2, 3)) {
      const bool nocase = v.size() == 3 && lower_text(trim_right(as_text(v[2]))) == "i";
      return set_number(compare(v[0], v[1], false, nocase));
    }
    if (name == "upcase" && need(1, 1))
      return *out = ExprValue::of(upper_text(as_text(v[0]))), ST_OK;
    if (name == "lowcase" && need(1, 1))
      return *out = ExprValue::of(lower_text(as_text(v[0]))), ST_OK;
    if (name == "length" && need(1, 1)) {
      return set_number(static_cast<double>(trim_right(as_text(v[0])).size()));
    }
    if (name == "trim" && need(1, 1)) return *out = ExprValue::of(trim_right(as_text(v[0]))), ST_OK;
    if (name == "strip" && need(1, 1)) {
      std::string t = trim_right(as_text(v[0]));
      // Nothing but blanks leaves an empty text and npos, which substr would reject with an
      // exception.
      const size_t start = t.find_first_not_of(' ');
      *out = ExprValue::of(start == std::string::npos ? "" : t.substr(start));
      return ST_OK;
    }
    if (name == "substr" && need(2, 3)) {
      const std::string t = as_text(v[0]);
      const double p = number(1);
      // Positions count from 1, and one past the end is allowed and gives an empty text. Other
      // positions give an empty text too, and are caught here before the cast to size_t.
      if (std::isnan(p) || p < 1 || p > static_cast<double>(t.size()) + 1) {
        *out = ExprValue::of(std::string());
        return ST_OK;
      }
      // For substr('abcd', 2, 2) the start is 1, three characters remain, and the length cuts them
      // to 'bc'.
      const size_t start = static_cast<size_t>(p) - 1;
      size_t count = t.size() - start;
      if (v.size() == 3) {
        const double n2 = number(2);
        // A length past the text's end takes the rest (compared as a
        // double: a huge length has no size_t value).
        count = std::isnan(n2) || n2 < 0           ? 0
                : n2 >= static_cast<double>(count) ? count
                                                   : static_cast<size_t>(n2);
      }
      *out = ExprValue::of(t.substr(start, count));
      return ST_OK;
    }
    if ((name == "index" && need(2, 2)) || (name == "find" && need(2, 3))) {
      std::string t = as_text(v[0]);
      // index searches for the text with its trailing blanks, find without them.
      std::string s = name == "index" ? as_text(v[1]) : trim_right(as_text(v[1]));
      if (v.size() == 3 && lower_text(trim_right(as_text(v[2]))) == "i") {
        t = upper_text(t);
        s = upper_text(s);
      }
      const size_t at = t.find(s);
      // The position counts from 1 so that 0 can mean not found: 'c' in 'abc' gives 3.
      return set_number(at == std::string::npos ? 0.0 : static_cast<double>(at + 1));
    }
    if (name == "cat") {
      std::string t;
      for (size_t i = 0; i < v.size(); ++i) t += as_text(v[i]);
      *out = ExprValue::of(t);
      return ST_OK;
    }
    if (name == "missing" && need(1, 1)) {
      double d;
      // A text is missing only when blank; 'abc' is not, although it holds no number.
      const bool missing =
          v[0].type == ExprValue::Type::Text ? trim_right(v[0].text).empty() : !as_number(v[0], &d);
      return set_number(missing ? 1 : 0);
    }
    if (name == "abs" && need(1, 1)) return set_number(std::fabs(number(0)));
    if (name == "int" && need(1, 1)) return set_number(std::trunc(number(0)));
    if (name == "round" && need(1, 2)) {
      const double unit = v.size() == 2 ? number(1) : 1.0;
      if (std::isnan(unit) || unit <= 0) return set_number(NAN);
      // Rounds to the nearest multiple of the unit, halves away from zero: 7.3 with unit 0.5 is
      // 14.6 units, rounded to 15, giving 7.5.
      return set_number(std::round(number(0) / unit) * unit);
    }
    if ((name == "min" || name == "max" || name == "sum") && v.size() > 0) {
      // NaN means no number has been seen yet. Missing arguments are skipped, so the sum of 1,
      // missing and 2 is 3, and the result is missing only if all are.
      double acc = NAN;
      for (size_t i = 0; i < v.size(); ++i) {
        const double d = number(i);
        if (std::isnan(d)) continue;
        if (std::isnan(acc)) {
          acc = d;
        } else if (name == "min") {
          acc = std::min(acc, d);
        } else if (name == "max") {
          acc = std::max(acc, d);
        } else {
          acc += d;
        }
      }
      return set_number(acc);
    }
    return fail("unknown function or wrong argument count: " + name);
  }

  const ExprNodeResolver& resolver_;
  std::string* error_;
};

}  // namespace

// Numbers compare as numbers (missing below every number); any text makes
// both sides compare as blank-padded texts.
int expr_compare(const ExprValueView& a, const ExprValueView& b, bool prefix, bool nocase) {
  const bool texts = a.type == ExprValue::Type::Text || b.type == ExprValue::Type::Text;
  if (!texts) {
    const bool am = a.type == ExprValue::Type::Missing || std::isnan(a.number);
    const bool bm = b.type == ExprValue::Type::Missing || std::isnan(b.number);
    // Two missing values are equal.
    if (am || bm) return am == bm ? 0 : (am ? -1 : 1);
    return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
  }
  // The views `x` and `y` may point into these buffers, so they must live until the comparison is
  // done.
  char a_buf[32], b_buf[32];
  auto text_of = [](const ExprValueView& v, char(&buf)[32]) {
    if (v.type == ExprValue::Type::Text) return v.text;
    if (v.type == ExprValue::Type::Missing) return std::string_view(".");
    return expr_number_text(v.number, buf);
  };
  std::string_view x = text_of(a, a_buf);
  std::string_view y = text_of(b, b_buf);
  // Declared outside the branch because `x` and `y` point into them afterwards.
  std::string upper_x, upper_y;
  if (nocase) {
    upper_x = upper_text(std::string(x));
    upper_y = upper_text(std::string(y));
    x = upper_x;
    y = upper_y;
  }
  if (prefix) {
    // Both texts are cut to the shorter length, so 'abc' and 'ab' compare equal.
    const size_t n = std::min(x.size(), y.size());
    x = x.substr(0, n);
    y = y.substr(0, n);
  }
  const int c = blank_padded_compare(x.data(), static_cast<int32_t>(x.size()), y.data(),
                                     static_cast<int32_t>(y.size()));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool expr_true(const ExprValue& v) {
  switch (v.type) {
    case ExprValue::Type::Missing:
      return false;
    case ExprValue::Type::Number:
      return !std::isnan(v.number) && v.number != 0;
    case ExprValue::Type::Text:
      // A text is judged by being non-blank, not by its number: '0' is true.
      return !trim_right(v.text).empty();
  }
  return false;
}

Status expr_evaluate_by_node(const ExprNode* root, const ExprNodeResolver& resolver, ExprValue* out,
                             std::string* error) {
  if (root == nullptr) return ST_ARG_REJECTED;
  Evaluator e(resolver, error);
  return e.eval(root, out);
}

Status expr_evaluate(const ExprNode* root, const ExprResolver& resolver, ExprValue* out,
                     std::string* error) {
  // This wrapper is never empty itself, so an empty resolver has to be caught inside it. Capturing
  // by reference works because the wrapper lives only for this call.
  const ExprNodeResolver by_node = [&resolver](const ExprNode* name, ExprValue* value) {
    return resolver && resolver(expr_name(name), value);
  };
  return expr_evaluate_by_node(root, by_node, out, error);
}

// Numbers are written on every event that prints or compares one: to_chars
// writes what "%.0f" and "%.15g" write, without printf's cost.
// Numbers are written on every event that prints or compares one: to_chars
// writes what "%.0f" and "%.15g" write, without printf's cost.
std::string_view expr_number_text(double v, char (&buffer)[32]) {
  if (std::isnan(v)) {
    buffer[0] = '.';
    return std::string_view(buffer, 1);
  }
  std::to_chars_result r;
  // Whole numbers below 1e15 fit int64_t exactly, so the cast loses nothing; infinities fail the
  // size test and take the other branch.
  if (v == std::floor(v) && std::fabs(v) < 1e15) {
    r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<int64_t>(v));
  } else {
    // Fifteen digits hide binary rounding: 0.1 + 0.2 is written as 0.3.
    r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 15);
  }
  // No terminating zero is written; the length comes from where to_chars stopped.
  return std::string_view(buffer, static_cast<size_t>(r.ptr - buffer));
}

}  // namespace qor::host
