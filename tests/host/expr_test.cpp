// The host's expression compiler and evaluator, through the host services
// where the modules use them.
#include "host/expr/expr.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <string>

#include "common/host.h"
#include "host/host.h"

namespace qor {
namespace {

// Feeds expression texts to the host's compiler and checks the tree three ways: written back as
// text, read as raw bytes, and evaluated to a value. The two helpers own the whole life of a tree:
// each compiles, uses and frees it before returning, so the table tests handle only strings and
// values. Tests that inspect nodes or failures call the compiler themselves and free what it
// returned. Trees come from either the host_expr_compile service or host::expr_compile, and both
// kinds are passed to the same writer and evaluator functions.
class ExprTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { host::host_start(); }

  // A negative status becomes the word "error", so a table can compare plain strings. The text is
  // copied out before the tree is freed.
  static std::string round_trip(const std::string& text) {
    ExprNode* root = nullptr;
    Status s = host_expr_compile(nullptr, text.data(), static_cast<int32_t>(text.size()), &root);
    if (s < 0) return "error";
    std::string out = host::expr_to_text(root);
    host_expr_free(root);
    return out;
  }

  static host::ExprValue evaluate(const std::string& text,
                                  const std::map<std::string, host::ExprValue>& names = {}) {
    ExprNode* root = nullptr;
    std::string error;
    // EXPECT is used because gtest's ASSERT macros return without a value and cannot stand in a
    // function that returns one.
    EXPECT_EQ(host::expr_compile(text, &root, &error), ST_OK) << text << ": " << error;
    host::ExprValue v;
    // Returning false tells the evaluator that the name is unbound and leaves the output alone.
    // The case "unknown_name = ." shows that such a name then compares equal to a missing value.
    auto resolver = [&](std::string_view name, host::ExprValue* out) {
      auto it = names.find(std::string(name));
      if (it == names.end()) return false;
      *out = it->second;
      return true;
    };
    EXPECT_EQ(host::expr_evaluate(root, resolver, &v, &error), ST_OK) << text << ": " << error;
    host::expr_free(root);
    return v;
  }
};

// The expected texts are the writer's one spelling for each operator, whatever was typed: "|" and
// "!" both become "or", while "||" and "!!" both become "||". An infix expression at the root
// gains outer parentheses, but a lone call such as f() does not. Inner parentheses stay only where
// grouping needs them, as in a - (b - c) - d, and a "not" over "in" folds into "not in".
TEST_F(ExprTest, TextsThatTheCompilerReads) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"m_a = 'x'", "(m_a = 'x')"},
      {"(le_45 & lm_v) ", "(le_45 and lm_v)"},
      {"(lM_a | lM_b) ", "(lM_a or lM_b)"},
      {"(compare(e_0,'x',  'i') = 0) ", "(compare(e_0, 'x', 'i') = 0)"},
      {"^ (e_3 = 'a')", "(not (e_3 = 'a'))"},
      {"a + b * c ** 2", "(a + b * c ** 2)"},
      {"-a ** 2", "(-a ** 2)"},
      {"a || b !! c", "(a || b || c)"},
      {"a >< b <> c", "(a min b max c)"},
      {"x in ('a', 'b', 3)", "(x in ('a', 'b', 3))"},
      {"x not in (1)", "(x not in (1))"},
      {"not (x in (1))", "(x not in (1))"},
      {"x between 1 and 5 and y", "(x between 1 and 5 and y)"},
      {"name like 'ab%' OR name ? 'z'", "(name like 'ab%' or name contains 'z')"},
      {"a =: 'ab'", "(a =: 'ab')"},
      {"a ^= b and c ~= d", "(a ^= b and c ^= d)"},
      {"a GE 1 | b LT 2 ! c", "(a >= 1 or b < 2 or c)"},
      {"a - (b - c) - d", "(a - (b - c) - d)"},
      {"(a ** b) ** c", "((a ** b) ** c)"},
      {"(a + b) * -(c - d)", "((a + b) * -(c - d))"},
      {"a - (b + c) = (d or e)", "(a - (b + c) = (d or e))"},
      {"- - -a", "(- - -a)"},
      {"a => 1 and b =< 2", "(a >= 1 and b <= 2)"},
      {"'it''s' || \"say \"\"hi\"\"\"", "('it''s' || 'say \"hi\"')"},
      {"'my var'n = .", "('my var'n = .)"},
      {"1.5e2 + .5", "(150 + 0.5)"},
      {"f()", "f()"},
      {"max(a, 2) + min(b)", "(max(a, 2) + min(b))"},
  };
  for (const Case& c : cases) EXPECT_EQ(round_trip(c.text), c.expected) << c.text;
}

// The text an expression is written as reads back, however long its chains:
// the reader limits how deeply an expression nests, and the writer nests no
// deeper than the text it read.
TEST_F(ExprTest, LongChainsAreWrittenAsTextsThatReadBack) {
  std::string sum = "_val_", ors = "x = 0", signs = "x", negated = "x";
  for (int i = 1; i < 400; ++i) {
    sum += " + " + std::to_string(i);
    ors += " or x = " + std::to_string(i);
  }
  // Each pass adds one more operator around the whole earlier text: after two passes the texts are
  // "--x" and "x not in (0) not in (1)".
  for (int i = 0; i < 150; ++i) {
    signs = "-" + signs;
    negated += " not in (" + std::to_string(i) + ")";
  }
  for (const std::string& text : {sum, ors, signs, negated}) {
    const std::string written = round_trip(text);
    // Stops here on failure, since the marker word would otherwise be compiled as an expression in
    // the next step.
    ASSERT_NE(written, "error") << text.substr(0, 40);
    // The first writing may differ from the source in parentheses and spacing, so the stable point
    // is checked instead: writing the written text again must change nothing.
    EXPECT_EQ(round_trip(written), written) << written.substr(0, 80);
  }
}

TEST_F(ExprTest, TextsThatFailWithTheSyntaxStatus) {
  const char* bad[] = {"",     "a +",   "(a",   "'open",   "a = = b", "x in 1",
                       "f(a,", "a # b", "1..2", "between", "x not y", ")"};
  for (const char* text : bad) {
    // Starts as a non-null dummy, so the null check below proves that a failed compile overwrites
    // the caller's pointer.
    ExprNode* root = reinterpret_cast<ExprNode*>(1);
    // Emptied for each text, so the last record checked below was made by this compile and not by
    // an earlier one.
    host::host_records_clear();
    EXPECT_TRUE(
        status_is(host_expr_compile(nullptr, text, static_cast<int32_t>(strlen(text)), &root),
                  ST_EXPR_SYNTAX))
        << text;
    EXPECT_EQ(root, nullptr) << text;
    ASSERT_FALSE(host::host_records().empty());
    EXPECT_EQ(host::host_records().back().kind, host::RecordKind::Log);
  }
  // The parentheses balance around a valid number, so nesting depth is the only thing left to
  // refuse.
  std::string deep(5000, '(');
  ExprNode* root = nullptr;
  EXPECT_EQ(host::expr_compile(deep + "1" + std::string(5000, ')'), &root, nullptr),
            ST_EXPR_SYNTAX);
}

// Pins byte offsets: the kind at 0, the operand count at 32, and at 40 either the first operand
// pointer or a name's inline characters, with the name's length at 74. Moving a field in ExprNode
// breaks readers that use these offsets, even if everything here still compiles.
TEST_F(ExprTest, NodeLayoutAsTheModulesReadIt) {
  const std::string text = "short_name + " + std::string(40, 'n');
  ExprNode* root = nullptr;
  ASSERT_EQ(host_expr_compile(nullptr, text.data(), static_cast<int32_t>(text.size()), &root),
            ST_OK);
  const auto* bytes = reinterpret_cast<const uint8_t*>(root);
  EXPECT_EQ(*reinterpret_cast<const int16_t*>(bytes), EK_ADD);
  EXPECT_EQ(*reinterpret_cast<const int32_t*>(bytes + 32), 2);
  const ExprNode* name = *reinterpret_cast<ExprNode* const*>(bytes + 40);
  const auto* nb = reinterpret_cast<const uint8_t*>(name);
  EXPECT_EQ(*reinterpret_cast<const int16_t*>(nb), EK_NAME);
  EXPECT_EQ(*reinterpret_cast<const int16_t*>(nb + 74), 10);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(nb + 40), 10), "short_name");
  const ExprNode* long_name = host_expr_node_get(root, 1);
  // The 40-character name does not fit the 34 bytes between offsets 40 and 74. Its inline length
  // therefore stops at kExprInlineName, and expr_name is the way to get the full text.
  EXPECT_EQ(long_name->u.name.length, kExprInlineName);
  EXPECT_EQ(host::expr_name(long_name), std::string(40, 'n'));
  // The sum has operands 0 and 1, so index 2 is the first one past the end and gives null.
  EXPECT_EQ(host_expr_node_get(root, 2), nullptr);
  host_expr_free(root);
}

TEST_F(ExprTest, OperandsPastTheFifteenthAreReachable) {
  std::string text = "sum(";
  for (int i = 1; i <= 20; ++i) text += (i > 1 ? "," : "") + std::to_string(i);
  text += ")";
  ExprNode* root = nullptr;
  ASSERT_EQ(host::expr_compile(text, &root, nullptr), ST_OK);
  // Twenty arguments make 21 operands because slot 0 is not an argument; argument k is therefore
  // found at index k.
  EXPECT_EQ(root->operand_count, 21);
  EXPECT_EQ(host_expr_node_get(root, 20)->number, 20);
  EXPECT_EQ(host_expr_node_get(root, 15)->number, 15);
  host::expr_free(root);
  EXPECT_EQ(evaluate(text).number, 210);
}

TEST_F(ExprTest, Evaluation) {
  using V = host::ExprValue;
  // "gone" is bound to a missing value, while "unknown_name" in the table is left unbound, so both
  // routes to missing are covered. Missing spreads through arithmetic, sorts below 0, and is
  // skipped by min: max(1, 4, 2) + min(3, gone) is 4 + 3 = 7.
  const std::map<std::string, V> names = {
      {"m_a", V::of("x")}, {"e_0", V::of("Hello")}, {"n", V::of(4)}, {"gone", V::missing()}};
  struct Case {
    const char* text;
    V expected;
  } cases[] = {
      {"m_a = 'x'", V::of(1)},
      {"m_a = 'x  '", V::of(1)},
      {"m_a = 'y'", V::of(0)},
      {"compare(e_0, 'HELLO', 'i') = 0", V::of(1)},
      {"compare(e_0, 'HELLO') = 0", V::of(0)},
      {"n * 2 + 1", V::of(9)},
      {"n / 0", V::missing()},
      {"gone + 1", V::missing()},
      {"gone < 0", V::of(1)},
      {"unknown_name = .", V::of(1)},
      {"e_0 || '!'", V::of("Hello!")},
      {"e_0 =: 'Hel'", V::of(1)},
      {"e_0 like 'H%o'", V::of(1)},
      {"e_0 like 'H_o'", V::of(0)},
      {"e_0 like 'H___o'", V::of(1)},
      {"e_0 like '%l%l%'", V::of(1)},
      {"e_0 like '%%%'", V::of(1)},
      {"e_0 like '%lo%x'", V::of(0)},
      {"e_0 like 'Hello%'", V::of(1)},
      {"e_0 like '_%_%_%_%_%_'", V::of(0)},
      {"'' like '%'", V::of(1)},
      {"'' like '_'", V::of(0)},
      {"e_0 ? 'ell'", V::of(1)},
      {"n in (1, 4)", V::of(1)},
      {"n between 5 and 9", V::of(0)},
      {"not n", V::of(0)},
      {"'' | gone", V::of(0)},
      {"3 >< 2", V::of(2)},
      {"max(1, n, 2) + min(3, gone)", V::of(7)},
      {"substr(e_0, 2, 3)", V::of("ell")},
      {"substr(e_0, 2, 1e83)", V::of("ello")},
      {"upcase(e_0)", V::of("HELLO")},
      {"length('ab  ')", V::of(2)},
      {"find(e_0, 'LL', 'i')", V::of(3)},
      {"round(2.345, 0.01)", V::of(2.35)},
      {"'10' + 1", V::of(11)},
  };
  for (const Case& c : cases) {
    const V v = evaluate(c.text, names);
    // The type is compared first because a missing result has no number or text to check; for
    // those cases this is the whole test.
    EXPECT_EQ(static_cast<int>(v.type), static_cast<int>(c.expected.type)) << c.text;
    if (c.expected.type == V::Type::Number) {
      EXPECT_NEAR(v.number, c.expected.number, 1e-9) << c.text;
    }
    if (c.expected.type == V::Type::Text) {
      EXPECT_EQ(v.text, c.expected.text) << c.text;
    }
  }
}

// A pattern of many "%" that cannot match is refused at once: each "%"
// does not retry every split of the text.
TEST_F(ExprTest, LikeWithManyPercentSignsTakesLinearTime) {
  // The left text holds no "b", so the pattern's final "b" can never match and a backtracking
  // matcher would have to try every split before giving up.
  const std::string text = "'" + std::string(200, 'a') + "' like '" + std::string(60, '%') +
                           std::string(30, 'a') + "%b'";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(evaluate(text).number, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(ExprTest, UnknownFunctionFailsTheEvaluation) {
  ExprNode* root = nullptr;
  ASSERT_EQ(host::expr_compile("nosuch(1)", &root, nullptr), ST_OK);
  host::ExprValue v;
  std::string error;
  // The unknown name passes the compiler and fails only here. A null resolver is enough because
  // the expression has no variable to look up.
  EXPECT_LT(host::expr_evaluate(root, nullptr, &v, &error), 0);
  EXPECT_NE(error.find("nosuch"), std::string::npos);
  host::expr_free(root);
}

}  // namespace
}  // namespace qor
