// The template compiler's shared routines, compiled into the test program
// and run against the real host: quoting for source, reserved value names,
// the kinds of names in rule expressions and numbers in source token lists.
#include <string>
#include <vector>

#include "common/abi/template_part.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/expr/expr.h"
#include "template/compile/template_shared.h"
#include "tests/modules/module_test_support.h"

namespace qor::testing {
namespace {

using tmpl::QUOTE_DOUBLE;
using tmpl::QUOTE_NAME;
using tmpl::QUOTE_SINGLE;

// Adds nothing to the module fixture; it gives these tests a suite name of their own.
class SharedRoutinesTest : public ModulesTest {};

// The routine quotes in place, so the buffer is first enlarged to the room it asks for and
// afterwards cut to the length it returns. A nonzero end puts the closing quote after that many
// characters.
std::string quote(const std::string& text, int32_t mode, int32_t end = 0) {
  std::string buffer = text;
  buffer.resize(static_cast<size_t>(tmpl::template_quote_room(static_cast<int32_t>(text.size()))));
  const int32_t n =
      tmpl::template_quote_text(buffer.data(), static_cast<int32_t>(text.size()), mode, end);
  return buffer.substr(0, static_cast<size_t>(n));
}

TEST_F(SharedRoutinesTest, QuotingModes) {
  // In double mode a "%" or "&" brings in the %nrstr wrapper, inside which percent signs and
  // parentheses get a "%" in front; parentheses alone don't need it. The quote character in use is
  // doubled, the other kind is left alone. With an end of 3, the rest of "abc def" follows outside
  // the quotes.
  const struct {
    const char* text;
    int32_t mode;
    int32_t end;
    const char* quoted;
  } cases[] = {
      {"50% (x)", QUOTE_DOUBLE, 0, "%nrstr(\"50%% %(x%)\")"},
      {"a&b", QUOTE_DOUBLE, 0, "%nrstr(\"a&b\")"},
      {"a (b)", QUOTE_DOUBLE, 0, "\"a (b)\""},
      {"", QUOTE_DOUBLE, 0, "\"\""},
      {"say \"hi\"", QUOTE_DOUBLE, 0, "\"say \"\"hi\"\"\""},
      {"it's", QUOTE_DOUBLE, 0, "\"it's\""},
      {"it's", QUOTE_SINGLE, 0, "'it''s'"},
      {"it's", QUOTE_NAME, 0, "'it''s'n"},
      {"abc def", QUOTE_SINGLE, 3, "'abc' def"},
      {"abc", QUOTE_SINGLE, 3, "'abc'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quote(c.text, c.mode, c.end), c.quoted) << c.text << " mode " << c.mode;
  }
  // The room the routine asks for is enough for the worst case.
  const std::string percents(40, '%');
  // 7 for "%nrstr(", 1 for the opening quote, 80 for forty doubled signs and 2 for the closing
  // quote and parenthesis: 90 characters.
  EXPECT_EQ(quote(percents, QUOTE_DOUBLE).size(), 7u + 1 + 80 + 2);
}

TEST_F(SharedRoutinesTest, ReservedValueNames) {
  // A reserved name has an underscore at both ends and something between them, and does not begin
  // with "_und" in upper or lower case.
  const struct {
    const char* name;
    int32_t reserved;
  } cases[] = {{"_X_", 1}, {"_label_", 1}, {"_UNDEF_", 0}, {"_und_", 0}, {"_Undefine_", 0},
               {"__", 0},  {"_", 0},       {"x", 0},       {"_a", 0},    {"a_", 0}};
  for (const auto& c : cases) {
    HostString s{0, static_cast<uint32_t>(std::char_traits<char>::length(c.name)), c.name};
    EXPECT_EQ(tmpl::template_is_reserved_value_name(&s), c.reserved) << c.name;
  }
}

// Walks the tree depth first with operands from left to right, so the kinds come out in the order
// the names have in the text. Nodes that are neither names nor operators add nothing.
std::vector<int16_t> name_kinds(const ExprNode* node) {
  std::vector<int16_t> out;
  if (node->kind == EK_NAME) {
    out.push_back(node->u.name.result_kind);
  } else if (node->kind >= EK_FIRST_OPERATOR) {
    for (int32_t i = 0; i < node->operand_count; ++i) {
      for (int16_t k : name_kinds(host::expr_operand(node, i))) out.push_back(k);
    }
  }
  return out;
}

TEST_F(SharedRoutinesTest, ExpressionNamesGetTheirKinds) {
  void* table = nullptr;
  ASSERT_EQ(host::object_new("collection", "associativeArray", &table), ST_OK);
  // Only the key of this record matters to the test: it is the kind the name m should be given.
  ArgRecord m = arg_object(KIND_MVAR, nullptr);
  ASSERT_EQ(tmpl::template_name_table_put(table, host_string_intern(nullptr, "m", 1), &m, 1),
            ST_OK);
  const std::string text = "_Value_ + m + other + _v_";
  ExprNode* e = nullptr;
  ASSERT_EQ(host_expr_compile(nullptr, text.data(), static_cast<int32_t>(text.size()), &e), ST_OK);

  ASSERT_EQ(tmpl::resolve_value_refs(nullptr, e, nullptr, table, "TRANSLATE", 0, 0), ST_OK);
  EXPECT_EQ(name_kinds(e), (std::vector<int16_t>{KIND_VALUE, KIND_MVAR, KIND_UNKNOWN, KIND_VALUE}));
  // "other" is in no table and comes out unknown, but while a name table is given this is not
  // reported.
  EXPECT_TRUE(host::host_records().empty());

  // Without a name table every name is unknown, and reported unless bit 0 of b is set.
  ASSERT_EQ(tmpl::resolve_value_refs(nullptr, e, nullptr, nullptr, "TRANSLATE", 0, 1), ST_OK);
  EXPECT_TRUE(host::host_records().empty());
  ASSERT_EQ(tmpl::resolve_value_refs(nullptr, e, nullptr, nullptr, "TRANSLATE", 0, 0), ST_OK);
  // The same tree is resolved again, so the kinds from the first run must be overwritten, not
  // kept.
  EXPECT_EQ(name_kinds(e), std::vector<int16_t>(4, KIND_UNKNOWN));
  std::vector<std::string> unknown;
  for (const host::Recorded& r : host::host_records()) {
    if (r.group == 580 && r.number == 32) unknown.push_back(r.inserts.at(0));
  }
  // All four names are unknown now, but the two reserved ones, _Value_ and _v_, are left out of
  // the messages.
  EXPECT_EQ(unknown, (std::vector<std::string>{"m", "other"}));
  host_expr_free(e);
  host::object_destroy(table);
}

TEST_F(SharedRoutinesTest, NumbersGoIntoTheTokenListWithoutBlanks) {
  void* list = nullptr;
  ASSERT_EQ(host::object_new("collection", "list", &list), ST_OK);
  const double numbers[] = {1.5, 3, -0.25, 1e20, 123456789012.5};
  for (double n : numbers) ASSERT_EQ(tmpl::template_put_number(n, list), ST_OK);
  const char* expected[] = {"1.5", "3", "-0.25", "1E+20", "123456789012.5"};
  for (int32_t i = 0; i < 5; ++i) {
    // List positions start at 1, hence the i + 1.
    ArgRecord get[2] = {arg_int(ARG_INDEX, i + 1), arg_empty(ARG_ITEM)};
    ASSERT_EQ(invoke_method(list, nullptr, MID_GET, 2, get), ST_OK);
    // Built with the returned length and compared whole, so a blank on either side of the number
    // would fail the test.
    EXPECT_EQ(std::string(get[1].text(), get[1].text_length()), expected[i]);
  }
  host::object_destroy(list);
}

TEST_F(SharedRoutinesTest, UserFormatsNeedTheHostsFormatClass) {
  EXPECT_EQ(tmpl::template_save_user_format(nullptr, nullptr, "", 0), ST_OK);
  // The length decides, not the pointer: with 0 the name is ignored and there is nothing to save.
  // With the 5 characters of "money" the routine goes on to look for the class.
  EXPECT_EQ(tmpl::template_save_user_format(nullptr, nullptr, "money", 0), ST_OK);
  // This host has no ("Format", "Stream") class: the format cannot be saved.
  EXPECT_EQ(tmpl::template_save_user_format(nullptr, nullptr, "money", 5), ST_USER_FORMAT);
}

}  // namespace
}  // namespace qor::testing
