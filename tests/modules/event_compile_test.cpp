// Event definitions compiled through the real host: the event grammar, the
// statement, operand and condition records the actions build, and the
// expression text that conditions and EVAL statements are translated into
// (shown by the "tagset_where" debug listing).
#include "tests/modules/event_fixture.h"

namespace qor::testing {
namespace {

// Each body is compiled on its own, and its first listed line must match the expected text to the
// last blank. The function forms exists, any and cmp end in a blank, so trimming either side would
// break those cases.
TEST_F(EventCompileTest, ConditionsAndEvalTranslateIntoExpressionText) {
  struct Case {
    const char* body;
    // Names a body uses without a sigil, each with the number it is declared under. That number
    // selects the prefix in the translated text: 544 gives M_a, 625 gives N_n and 596 gives d_d.
    std::vector<Declared> declared;
    const char* text;
    int32_t simple;  // of the condition; -1 for an EVAL statement
  };
  const std::vector<Case> cases = {
      {"put 'y' /if $a = 'x';", {}, "If: m_a = 'x'", 0},
      {"put 'y' /if exists($a, VALUE);", {}, "If: (lm_a & le_45) ", 23},
      {"put 'y' /if any(a, b);", {{"a", 544}, {"b", 544}}, "If: (lM_a | lM_b) ", 22},
      {"put 'y' /if cmp(TEXT, 'x');", {}, "If: (compare(e_0,'x','i') = 0) ", 21},
      {"put 'y' /where contains(TEXT, 'x');", {}, "If: index(e_0,'x') ", 24},
      {"eval $t $a + 1;", {}, "Eval: m_a + 1", -1},
      {"eval $t[2] 5;", {}, "Eval: 5", -1},
      {"put 'y' /if @x = 1;", {}, "If: d_x = 1", 0},
      {"put 'y' /if n = 2 and d ^= 'q';",
       {{"n", 625}, {"d", 596}},
       "If: N_n = 2 and d_d ^= 'q'",
       0},
      {"put 'y' /if $$s = CLASS;", {}, "If: S_s = s_27", 0},
      // Alias keywords give the number of the attribute they set.
      {"put 'y' /if HTMLCLASS = 'x';", {}, "If: s_27 = 'x'", 0},
      {"put 'y' /if IMAGE = BACKGROUNDIMAGE;", {}, "If: s_1 = s_1", 0},
      {"put 'y' /if BACKGROUNDCOLOR = BACKGROUND;", {}, "If: s_5 = s_5", 0},
      {"put 'y' /if $a['k'] = $b[3];", {}, "If: c_a_Ii_k_'k' = c_b_Ii_n_3", 0},
      {"put 'y' /if upcase(TEXT) = 'X';", {}, "If: upcase(e_0) = 'X'", 0},
      {"put 'y' /if ^ $a = 'x';", {}, "If: ^m_a = 'x'", 0},
      {"put 'y' /if $a max || $b > 2;", {}, "If: m_a max m_b > 2", 0},
      {"put 'y' /if $a min $b > 2;", {}, "If: m_a min m_b > 2", 0},
      {"put 'y' /if MAX = 'x';", {}, "If: e_142 = 'x'", 0},
      // Event variables are the slots of the event variable record.
      {"put 'y' /if EVENT_NAME = SECTION and STATE = BASELINE;",
       {},
       "If: e_24 = e_38 and e_39 = e_202",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // The check for no messages at the end of the loop is about this case alone, so the records of
    // the case before must go first.
    host::host_records_clear();
    ASSERT_EQ(compile(c.body, c.declared), ST_OK);
    // front() on an empty list would be undefined, so the test stops here when nothing was listed.
    ASSERT_FALSE(listed().empty());
    EXPECT_EQ(listed().front(), c.text);
    const EventStatement* st = part().start_list;
    ASSERT_NE(st, nullptr);
    if (c.simple < 0) {
      EXPECT_NE(st->expression, nullptr);
    } else {
      ASSERT_NE(st->condition, nullptr);
      EXPECT_EQ(st->condition->simple, c.simple);
      // Only a condition with simple 0 holds a compiled expression. The any() case, with 22, lists
      // its text and still has a null expression.
      EXPECT_EQ(st->condition->expression != nullptr, c.simple == 0);
    }
    EXPECT_TRUE(messages().empty());
    host::object_destroy(event_);
    host::object_destroy(table_);
    // The fixture's pointers would otherwise still name destroyed objects when the next case
    // compiles or the test ends.
    event_ = table_ = nullptr;
  }
}

TEST_F(EventCompileTest, ExistsKeepsItsOperandListUncompiled) {
  ASSERT_EQ(compile("put VALUE /if exists($a, VALUE);"), ST_OK);
  const EventCondition* c = part().start_list->condition;
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->kind, 3);
  EXPECT_EQ(c->simple, 23);
  EXPECT_EQ(c->expression, nullptr);
  // The list holds more than the two arguments: VALUE has kind 3, the same as TEXT in a PUT, and
  // operand_count covers all five records.
  EXPECT_EQ(kinds(c->operands), (std::vector<int32_t>{23, 8, 17, 3, 20}));
  EXPECT_EQ(c->operand_count, 5);
}

TEST_F(EventCompileTest, OperandsOfStatementsTakeTheirKinds) {
  ASSERT_EQ(compile("put $a[1];\nput NL TEXT @x 'q' 12 $$s;\nunset _all_;\n"
                    "putvars $v 'x';\nopen body;\ntrigger cell finish;\n"),
            ST_OK);
  const EventStatement* st = part().start_list;
  ASSERT_NE(st, nullptr);
  // One subscripted variable becomes three operands; the index 1 in the middle has kind 11, like
  // the number 12 in the next statement.
  EXPECT_EQ(kinds(st->operands), (std::vector<int32_t>{25, 11, 27}));
  EXPECT_EQ(st->expression, nullptr);
  st = st->next;
  // In source order: NL is 0, TEXT 3, @x 7, 'q' 1, 12 is 11 and $$s 10.
  EXPECT_EQ(kinds(st->operands), (std::vector<int32_t>{0, 3, 7, 1, 11, 10}));
  st = st->next;
  EXPECT_EQ(st->type, EST_UNSET);
  EXPECT_EQ(kinds(st->operands), (std::vector<int32_t>{9}));
  st = st->next;
  EXPECT_EQ(st->type, EST_PUTVARS);
  EXPECT_EQ(st->vars_kind, 6);
  st = st->next;
  EXPECT_EQ(st->type, EST_OPEN);
  EXPECT_EQ(kinds(st->operands), (std::vector<int32_t>{28}));
  st = st->next;
  EXPECT_EQ(st->type, EST_TRIGGER);
  // TRIGGER keeps the event's name in the statement itself, and the word finish becomes part 2.
  EXPECT_EQ(std::string(st->name->text, st->name->length), "cell");
  EXPECT_EQ(st->part, 2);
  EXPECT_EQ(part().start_count, 6);
}

TEST_F(EventCompileTest, UndeclaredPlainNameSkipsTheStatement) {
  EXPECT_LT(compile("put nosuch 'a';\nput 'b';"), 0);
  const auto m = messages();
  ASSERT_FALSE(m.empty());
  EXPECT_EQ(m[0].group, 580);
  EXPECT_EQ(m[0].number, 32);
  EXPECT_EQ(m[0].inserts.at(0), "nosuch");
  // The statement is skipped; the next one still compiles.
  ASSERT_EQ(part().start_count, 2);
  // The failed PUT still holds the first place in the list and is counted, so 'b' is reached
  // through next.
  EXPECT_EQ(kinds(part().start_list->next->operands), (std::vector<int32_t>{1}));
}

TEST_F(EventCompileTest, UncompilableConditionKeepsNoExpression) {
  // Unlike an undeclared name, which makes the compile return a negative status, a condition that
  // cannot be compiled only leaves a message and the result stays ST_OK.
  EXPECT_EQ(compile("put 'a' /if $a = = 1;"), ST_OK);
  const auto m = messages();
  ASSERT_FALSE(m.empty());
  EXPECT_EQ(m[0].group, 580);
  EXPECT_EQ(m[0].number, 692);
  EXPECT_EQ(m[0].inserts.at(0), "Unknown");
  EXPECT_EQ(m[0].inserts.at(1), "m_a =  = 1");
  ASSERT_NE(part().start_list->condition, nullptr);
  // The condition record stays attached, so a null expression alone does not show that a condition
  // is one of the simple forms.
  EXPECT_EQ(part().start_list->condition->expression, nullptr);
}

TEST_F(EventCompileTest, StartAndFinishLabelsChooseTheLists) {
  // A second FINISH: label appends to the finish list and keeps its count.
  ASSERT_EQ(compile("put 'a';\nstart: put 'b';\nfinish: put 'c';\nfinish: put 'd';\n"
                    "start: put 'e';"),
            ST_OK);
  EXPECT_EQ(part().has_start, 1);
  EXPECT_EQ(part().has_finish, 1);
  // Only 'a', which has no label, and 'b' are in the start list. The last START: label comes after
  // FINISH: and does not switch back, so 'e' joins 'c' and 'd'.
  EXPECT_EQ(part().start_count, 2);
  EXPECT_EQ(part().finish_count, 3);
  std::string finish;
  int32_t walked = 0;
  for (const EventStatement* st = part().finish_list; st != nullptr; st = st->next) {
    // Each PUT here has a single quoted operand, so the first operand's text identifies the
    // statement.
    finish += std::string(st->operands->text->text, st->operands->text->length);
    ++walked;
  }
  EXPECT_EQ(finish, "cde");
  // Walking the chain shows that the stored count and the linked statements agree after the second
  // label.
  EXPECT_EQ(walked, part().finish_count);
}

}  // namespace
}  // namespace qor::testing
