// Fuzz target for the host's expression compiler and evaluator: a text is
// compiled; what compiles is written back as text, which must compile again
// to the same text (unless the input was already at the reader's nesting
// limit), and is evaluated with names that answer numbers and texts. A
// failure always says why.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/expr/expr.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qor::fuzz::start(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qor;
  using namespace qor::host;
  const std::string text(reinterpret_cast<const char*>(data), size);
  ExprNode* root = nullptr;
  std::string error;
  if (expr_compile(text, &root, &error) < 0) {
    if (error.empty()) std::abort();
    return 0;
  }
  // The written text nests no deeper than the input in parentheses: it must
  // read back whenever that does.
  const std::string written = expr_to_text(root);
  ExprNode* again = nullptr;
  std::string error2;
  if (expr_compile(written, &again, &error2) < 0) {
    ExprNode* wrapped = nullptr;
    std::string error3;
    if (expr_compile("(" + text + ")", &wrapped, &error3) < 0) {
      expr_free(root);
      return 0;
    }
    expr_free(wrapped);
  }
  if (again == nullptr || expr_to_text(again) != written) {
    std::fprintf(stderr, "fuzz: '%s' was written as '%s', which reads back otherwise (%s)\n",
                 text.c_str(), written.c_str(), error2.c_str());
    std::abort();
  }
  expr_free(again);
  const ExprResolver names = [](std::string_view name, ExprValue* out) {
    if (name.empty()) return false;
    switch (name[0] | 0x20) {
      case 'n':
        *out = ExprValue::of(static_cast<double>(name.size()));
        return true;
      case 's':
        *out = ExprValue::of(std::string(name));
        return true;
      default:
        return false;
    }
  };
  ExprValue value;
  error.clear();
  if (expr_evaluate(root, names, &value, &error) < 0 && error.empty()) std::abort();
  expr_true(value);
  expr_free(root);
  return 0;
}
