// The base template's statements end to end: definitions compiled through a
// test class derived from TEMPLATE.TEMPLATE whose grammar holds every base
// statement, with the module's grammar actions and the host's template
// instance; what a compile leaves is read back through the host's dump.
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "common/abi/parse.h"
#include "common/abi/template_part.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/expr/expr.h"
#include "host/template/template_rules.h"
#include "tests/modules/module_test_support.h"

namespace qor::testing {
namespace {

// Compiles short statement lists into a template object inside the test process and checks the
// returned status, the messages and statuses the host recorded, and the dump of the object. The
// fixture's compile() builds the object and its token track around a shared name table, and
// fresh() drops all three between the cases of a table. act() skips the grammar and sends one
// action to an object that already exists, so a compile has to come first. Some tests also look
// through part() at the instance data, for switch bits, rule lists and nested definitions.
struct Message {
  int32_t group;
  int32_t number;
  std::vector<std::string> inserts;
  bool operator==(const Message&) const = default;
};

// GoogleTest finds this operator through the argument's namespace and uses it to print mismatches,
// for example as 580/33 'nosuch' 'DYNAMIC/MVAR/NMVAR'.
std::ostream& operator<<(std::ostream& os, const Message& m) {
  os << m.group << "/" << m.number;
  for (const std::string& i : m.inserts) os << " '" << i << "'";
  return os;
}

class BaseTemplateTest : public ModulesTest {
 protected:
  // The test class has to be defined before compile() asks for an object of kind "basetest", and
  // the table has to exist before it is passed along.
  void SetUp() override {
    ModulesTest::SetUp();
    define_basetest_class();
    ASSERT_EQ(host::object_new("collection", "associativeArray", &table_), ST_OK);
  }
  void TearDown() override { release(); }

  // Handles are tested and then set to null, so a second call does nothing. That matters because
  // fresh() and TearDown() both come here, and a test may end before anything was compiled.
  void release() {
    if (object_ != nullptr) host::object_destroy(object_);
    if (track_ != nullptr) host_tokens_destroy(track_);
    if (table_ != nullptr) host::object_destroy(table_);
    object_ = track_ = table_ = nullptr;
  }

  // A new table and no template, for the next case of a table.
  void fresh() {
    // The records are cleared too, or the messages of one case would be counted in the next. mode_
    // is left alone, so a parse mode set earlier still holds after this call.
    release();
    host::host_records_clear();
    ASSERT_EQ(host::object_new("collection", "associativeArray", &table_), ST_OK);
  }

  // Compiles `text` as the body of a new definition of `kind`.
  Status compile(const std::string& text, const char* kind = "basetest") {
    // The handles are overwritten without being released, so a test that compiles twice calls
    // fresh() in between.
    EXPECT_EQ(host::object_new("template", kind, &object_), ST_OK);
    ArgRecord name[2] = {arg_string(ARG_NAME, host_string_intern(nullptr, "top", 3)),
                         arg_int(ARG_VALUE_FORM, 3)};
    // The name is set before the body is compiled, which is why even an empty definition dumps the
    // NAME line held in kName.
    object_set_attributes(object_, 2, name);
    host_tokens_create(nullptr, &track_);
    host_tokens_set_text(track_, text.data(), static_cast<int32_t>(text.size()));
    // The finder has to follow the object: after fresh() the old pointer refers to a destroyed one
    // until this line runs again.
    mode_.finder = object_;
    ArgRecord args[4] = {
        arg_pointer(0, &mode_), arg_handle(ARG_TOKEN_TRACK, track_),
        arg_object(ARG_NAME_TABLE, table_),
        arg_text(ARG_DEFINITION_TEXT, text.data(), static_cast<uint32_t>(text.size()))};
    return invoke_method(object_, nullptr, MID_COMPILE, 4, args);
  }

  // The dump without its first and last lines (the definition's own).
  std::vector<std::string> body() const {
    std::vector<std::string> lines;
    const std::string dump = host::template_dump(object_);
    size_t at = 0;
    // Lines are cut at newlines, and the last one must end in a newline as well: with none found,
    // npos + 1 wraps to 0 and the loop would start over. Dropping the first and last lines needs a
    // dump of at least two.
    while (at < dump.size()) {
      const size_t end = dump.find('\n', at);
      lines.push_back(dump.substr(at, end - at));
      at = end + 1;
    }
    return std::vector<std::string>(lines.begin() + 1, lines.end() - 1);
  }

  // Messages keep the order in which they were recorded. Statuses are gathered separately, so how
  // the two kinds interleave is not compared by the tests.
  static std::vector<Message> messages() {
    std::vector<Message> out;
    for (const host::Recorded& r : host::host_records()) {
      if (r.kind == host::RecordKind::Message) out.push_back({r.group, r.number, r.inserts});
    }
    return out;
  }
  static std::vector<Status> statuses() {
    std::vector<Status> out;
    for (const host::Recorded& r : host::host_records()) {
      if (r.kind == host::RecordKind::Status) out.push_back(r.status);
    }
    return out;
  }

  // Runs one grammar action directly, its current token the first token of
  // `text`; the parse context's error flag after it.
  uint8_t act(ActionRecord action, const char* text) {
    // A private token track leaves track_ and its position untouched. The context starts zeroed,
    // so a nonzero error flag afterwards was set during the action.
    void* words = nullptr;
    host_tokens_create(nullptr, &words);
    host_tokens_set_text(words, text, static_cast<int32_t>(std::strlen(text)));
    ParseContext context{};
    context.track = words;
    // These records all carry key 0, so position alone tells them apart: context, current token,
    // action, name table, a null pointer, parse mode.
    ArgRecord args[6] = {
        arg_pointer(0, &context), arg_pointer(0, host_tokens_next(words, 0, nullptr, 0)),
        arg_pointer(0, &action),  arg_object(0, table_),
        arg_pointer(0, nullptr),  arg_pointer(0, &mode_)};
    EXPECT_EQ(invoke_method(object_, nullptr, MID_GRAMMAR_ACTION, 6, args), ST_OK);
    host_tokens_destroy(words);
    return context.error;
  }

  // The instance data lies at a fixed offset inside the object, so the pointer is good only until
  // release() and must be fetched again after fresh().
  TemplatePart* part() const {
    return reinterpret_cast<TemplatePart*>(static_cast<uint8_t*>(object_) + kInstanceDataOffset);
  }

  void* object_ = nullptr;
  void* table_ = nullptr;
  void* track_ = nullptr;
  ParseModeRecord mode_{};
};

constexpr const char* kName = "  attribute NAME = \"top\" (text, quoted)";

// --- attribute statements

struct AttributeCase {
  const char* text;
  std::vector<std::string> lines;  // after the NAME line
};

TEST_F(BaseTemplateTest, AttributeValuesAreStoredWithTheirForms) {
  // The expected lines follow the dump's grouping and not the order of the text: "DYNAMIC dv; LHS
  // = dv;" lists the attribute first. Setting an attribute twice keeps the later value, and a
  // doubled quote inside a literal stands for one.
  const AttributeCase cases[] = {
      {"JUST = _UNDEF_;", {"  attribute JUST = _undef_ (reference)"}},
      {"REPEAT = 12;", {"  attribute REPEAT = 12 (integer)"}},
      {"LHS = 'it''s';", {"  attribute LHS = \"it's\" (text, quoted)"}},
      {"JUST = C; VJUST = bottom;",
       {"  attribute JUST = 'C' (letter)", "  attribute VJUST = 'b' (letter)"}},
      {"TYPE = FUNCTION;", {"  attribute TYPE = \"FUNCTION\" (text)"}},
      {"FORMAT = comma10.2;", {"  attribute FORMAT = \"comma10.2\" (text)"}},
      {"FORMAT = 8.2;", {"  attribute FORMAT = \"8.2\" (text)"}},
      {"PARENT = base.tree;", {"  attribute PARENT = \"base.tree\" (text, parent)"}},
      {"NOTES 'About';", {"  attribute NOTES = \"About\" (text, quoted) hidden"}},
      {"LHS = 'a' CONNECTOR = 'b';",
       {"  attribute LHS = \"a\" (text, quoted)", "  attribute CONNECTOR = \"b\" (text, quoted)"}},
      {"LHS = 'a'; LHS = 'b';", {"  attribute LHS = \"b\" (text, quoted)"}},
      {"DYNAMIC dv; LHS = dv;", {"  attribute LHS = dv (DYNAMIC) (reference)", "  dynamic dv"}},
      {"MVAR mv; TYPE = mv;", {"  attribute TYPE = mv (MVAR) (reference)", "  mvar mv"}},
      {"NMVAR nv; CONTENTS = nv;", {"  reference CONTENTS = nv (NMVAR)", "  nmvar nv"}},
      {"CONTENTS = _UNDEF_;", {"  reference CONTENTS = _undef_"}},
      {"STYLE = _UND_;", {"  attribute STYLE = _undef_ (reference)"}},
      {"STYLE = Header;", {"  attribute STYLE = \"Header\" (text)"}},
      {"STYLE = base.Header;", {"  attribute STYLE = \"base.Header\" (text)"}},
  };
  for (const AttributeCase& c : cases) {
    SCOPED_TRACE(c.text);
    fresh();
    ASSERT_EQ(compile(c.text), ST_OK);
    // Shortened or adapted values must pass silently: VJUST = bottom becomes the letter 'b'
    // without a message.
    EXPECT_EQ(messages(), std::vector<Message>{});
    std::vector<std::string> expected = {kName};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(body(), expected);
  }
}

struct RejectedCase {
  const char* text;
  std::vector<Message> messages;
  std::vector<Status> statuses;
};

TEST_F(BaseTemplateTest, RejectedValuesStoreNothingAndFailTheCompile) {
  // Refusals arrive either as a message with inserts or as a bare status. 3000000000 is above
  // 2147483647, the largest signed 32-bit number. 2.5 asks for 5 decimals in a width of 2.
  // best8.40 also has more decimals than width, yet the range status is the one expected.
  const RejectedCase cases[] = {
      {"REPEAT = 3000000000;", {{580, 905, {"REPEAT"}}}, {}},
      {"LHS = nosuch;", {{580, 33, {"nosuch", "DYNAMIC/MVAR/NMVAR"}}}, {}},
      {"FORMAT = 2.5;", {}, {ST_WIDTH_BELOW_DECIMALS}},
      {"FORMAT = 0.;", {}, {ST_VALUE_NOT_POSITIVE}},
      {"FORMAT = best8.40;", {}, {ST_VALUE_RANGE}},
  };
  for (const RejectedCase& c : cases) {
    SCOPED_TRACE(c.text);
    fresh();
    EXPECT_EQ(compile(c.text), ST_PARSE_FAILED);
    EXPECT_EQ(messages(), c.messages);
    EXPECT_EQ(statuses(), c.statuses);
    // The object outlives the failed compile and can still be dumped, which shows that the refused
    // value left no trace in it.
    EXPECT_EQ(body(), std::vector<std::string>{kName});
  }
}

TEST_F(BaseTemplateTest, EverySwitchWordSetsTheSwitch) {
  const struct {
    const char* text;
    const char* state;
  } cases[] = {
      {"CONTENTS;", "on"},          {"CONTENTS = ON;", "on"},
      {"CONTENTS = YES;", "on"},    {"CONTENTS = TRUE;", "on"},
      {"CONTENTS = _ON_;", "on"},   {"CONTENTS = _YES_;", "on"},
      {"CONTENTS = 5;", "on"},      {"CONTENTS = OFF;", "off"},
      {"CONTENTS = NO;", "off"},    {"CONTENTS = FALSE;", "off"},
      {"CONTENTS = _OFF_;", "off"}, {"CONTENTS = _NO_;", "off"},
      {"CONTENTS = 0;", "off"},     {"CONTENTS; CONTENTS = OFF;", "off"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    fresh();
    ASSERT_EQ(compile(c.text), ST_OK);
    EXPECT_EQ(body(),
              (std::vector<std::string>{kName, std::string("  switch CONTENTS = ") + c.state}));
    // Switch 2 in both blocks: byte 0, mask 0x20.
    EXPECT_EQ(part()->switch_set[0], 0x20);
    // The set bit records that the switch was mentioned and the value bit how it was left. ON
    // gives 0x20 in both and OFF gives 0x20 and 0, so an explicit OFF differs from a switch never
    // named.
    EXPECT_EQ(part()->switch_values[0], std::strcmp(c.state, "on") == 0 ? 0x20 : 0);
  }
}

// Attributes 270 and 272 take numbers in a range; the action is driven
// directly with the attribute id set through method 3519.
TEST_F(BaseTemplateTest, NumbersOutOfRangeForTheirAttributeAreReported) {
  const struct {
    int32_t id;
    const char* number;
    Status status;  // reported, or 0 when stored
  } cases[] = {
      {ATTR_DIGITS, "0", 0},
      {ATTR_DIGITS, "32", 0},
      {ATTR_DIGITS, "33", ST_VALUE_RANGE},
      {ATTR_POSITIVE, "1", 0},
      {ATTR_POSITIVE, "0", ST_VALUE_NOT_POSITIVE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " = " + c.number);
    fresh();
    // An empty body still yields a complete object with its name, which the direct calls below
    // need.
    ASSERT_EQ(compile(""), ST_OK);
    ArgRecord id = arg_int(0, c.id);
    ASSERT_EQ(invoke_method(object_, nullptr, MID_SET_ATTRIBUTE_ID, 1, &id), ST_OK);
    ArgRecord got = arg_empty(0);
    invoke_method(object_, nullptr, MID_GET_ATTRIBUTE_ID, 1, &got);
    EXPECT_EQ(got.as_int(), c.id);
    // The current token is the number itself. The cases sit on the edges of the ranges: 32 is
    // stored and 33 refused for ATTR_DIGITS, while 0 is fine there but refused for ATTR_POSITIVE.
    EXPECT_EQ(act({4, 3, {2, 2, 0}}, c.number), c.status != 0 ? 1 : 0);
    EXPECT_EQ(statuses(), c.status != 0 ? std::vector<Status>{c.status} : std::vector<Status>{});
    // The record's key selects the attribute to read, and its type is the answer: AT_NONE means
    // that the refused number was not stored.
    ArgRecord value = arg_empty(static_cast<int16_t>(c.id));
    object_get_attributes(object_, 1, &value);
    EXPECT_EQ(value.type, c.status != 0 ? AT_NONE : AT_INT);
  }
}

// Modes that no test grammar reaches: 13 (a name of 1 to 32 characters or a
// variable) and 12 (the action's own number).
TEST_F(BaseTemplateTest, NamesOfBoundedLengthAndFixedNumbers) {
  // One character more than the longest name that mode 13 accepts.
  const std::string long_name(33, 'n');
  const struct {
    ActionRecord action;
    std::string text;
    const char* line;  // stored, or null when refused with 580/528
  } cases[] = {
      {{4, 2, {2, 13}}, "Header", "  attribute LHS = \"Header\" (text)"},
      {{4, 2, {2, 13}}, "dv", "  attribute LHS = dv (DYNAMIC) (reference)"},
      {{4, 2, {2, 13}}, long_name, nullptr},
      {{4, 2, {2, 13}}, "' '", nullptr},
      {{4, 3, {2, 12, 7}}, "x", "  attribute LHS = 7 (integer)"},
  };
  // Declaring dv first makes the same action store a variable reference for "dv" but plain text
  // for "Header". In the last case the stored 7 comes from the action's own parameters, and the
  // token x has no influence.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    fresh();
    ASSERT_EQ(compile("DYNAMIC dv;"), ST_OK);
    ArgRecord id = arg_int(0, 7007);  // LHS
    ASSERT_EQ(invoke_method(object_, nullptr, MID_SET_ATTRIBUTE_ID, 1, &id), ST_OK);
    EXPECT_EQ(act(c.action, c.text.c_str()), c.line == nullptr ? 1 : 0);
    if (c.line == nullptr) {
      // The message gives the counted length and the text as written. A quoted blank counts as 0
      // but is shown as a blank; the long name gives 33 and all its letters.
      const std::string length = c.text[0] == '\'' ? "0" : "33";
      const std::string shown = c.text[0] == '\'' ? " " : c.text;
      EXPECT_EQ(messages(), (std::vector<Message>{{580, 528, {length, shown}}}));
      EXPECT_EQ(body(), (std::vector<std::string>{kName, "  dynamic dv"}));
    } else {
      EXPECT_EQ(body(), (std::vector<std::string>{kName, c.line, "  dynamic dv"}));
    }
  }
}

TEST_F(BaseTemplateTest, ReferencesReplaceByIdAndHideUnderANegativeKey) {
  ASSERT_EQ(compile("DYNAMIC a b; CONTENTS = a;"), ST_OK);
  ArgRecord a = arg_string(KIND_DYNAMIC, host_string_intern(nullptr, "a", 1));
  ArgRecord b = arg_string(KIND_DYNAMIC, host_string_intern(nullptr, "b", 1));
  // Key 7003 replaces the reference to a that the compile stored for CONTENTS. Key -273 stores
  // under 273, which the dump calls JUST, and the minus sign marks it hidden.
  ArgRecord refs[3] = {arg_ref(7003, &b, 1), arg_ref(-273, &a, 1), arg_int(7009, 1)};
  ASSERT_EQ(invoke_method(object_, nullptr, MID_SET_REFERENCES, 3, refs), ST_OK);
  const std::vector<std::string> lines = body();
  // Only the two lines after NAME are compared, so this check says nothing about what the integer
  // record 7009 leaves further down.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.begin() + 3),
            (std::vector<std::string>{"  reference JUST = a (DYNAMIC) hidden",
                                      "  reference CONTENTS = b (DYNAMIC)"}));
}

TEST_F(BaseTemplateTest, ParseModesLimitTheActions) {
  const char* text = "LHS = 'a'; DEFINE tree sub; LHS = 'b'; END; CONTENTS;";
  // compile() passes the address of mode_, so the mode has to be set before the call. With
  // PARSE_MODE_NONE the text is still parsed to a good status, but neither the attributes, the
  // nested definition nor the switch is kept.
  mode_.mode = PARSE_MODE_NONE;
  ASSERT_EQ(compile(text), ST_OK);
  EXPECT_EQ(body(), std::vector<std::string>{kName});
  fresh();
  mode_.mode = PARSE_MODE_NESTED_ONLY;
  ASSERT_EQ(compile(text), ST_OK);
  // The nested definition is made; its body runs in the same mode.
  EXPECT_EQ(body(),
            (std::vector<std::string>{kName, "  define TEMPLATE.TREE sub",
                                      "    attribute NAME = \"sub\" (text, quoted)", "  end"}));
}

TEST_F(BaseTemplateTest, MethodsTraceEntryAndExitWhenAsked) {
  ASSERT_EQ(compile(""), ST_OK);
  // Drops whatever the compile recorded. Of the two calls below only the first runs with tracing
  // on, so exactly one pair of lines is expected.
  host::host_records_clear();
  part()->trace = 1;
  ArgRecord id = arg_int(0, 7);
  invoke_method(object_, nullptr, MID_SET_ATTRIBUTE_ID, 1, &id);
  part()->trace = 0;
  invoke_method(object_, nullptr, MID_SET_ATTRIBUTE_ID, 1, &id);
  std::vector<std::string> lines;
  for (const host::Recorded& r : host::host_records()) {
    if (r.kind == host::RecordKind::Trace) lines.push_back(r.text);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"Entered.", "Exited."}));
}

// --- declarations

TEST_F(BaseTemplateTest, DeclarationsKeepValuesAndLabelsNewestFirst) {
  // Names come back newest first within their kind, so a b c d e is dumped as e d c b a. The
  // undeclared word f becomes the text "f" and is not refused.
  ASSERT_EQ(compile("DYNAMIC a b = 2 'B label' c = 'x' d = 1.5 e = f;\n"
                    "MACROVAR m = 'text' 'M';\nNMVAR n = 7 o = 2.25;"),
            ST_OK);
  EXPECT_EQ(body(), (std::vector<std::string>{
                        kName, "  dynamic e = \"f\"", "  dynamic d = 1.5", "  dynamic c = \"x\"",
                        "  dynamic b = 2 label 'B label'", "  dynamic a",
                        "  mvar m = \"text\" label 'M'", "  nmvar o = 2.25", "  nmvar n = 7"}));
  // 798 puts the declared names into another table under their kinds.
  void* other = nullptr;
  // A second, empty table is used so that a name found there can only have come from the method
  // under test.
  host::object_new("collection", "associativeArray", &other);
  ArgRecord arg = arg_object(0, other);
  ASSERT_EQ(invoke_method(object_, nullptr, MID_DECLARE_NAMES, 1, &arg), ST_OK);
  const struct {
    const char* name;
    int16_t kind;
  } kinds[] = {{"a", KIND_DYNAMIC}, {"e", KIND_DYNAMIC}, {"m", KIND_MVAR}, {"o", KIND_NMVAR}};
  // Among the DYNAMIC names, a is the oldest and e the newest, so both ends of the list are
  // covered.
  for (const auto& k : kinds) {
    ArgRecord found;
    find_pst_property(&found, other,
                      host_string_intern(nullptr, k.name, static_cast<uint32_t>(strlen(k.name))),
                      false);
    EXPECT_EQ(found.key, k.kind) << k.name;
  }
  host::object_destroy(other);
}

TEST_F(BaseTemplateTest, RedeclaringUnderAnotherKindIsRefusedAndItsValueIgnored) {
  // The refused a takes its value 'x' with it, but the list goes on and b is declared. Repeating
  // DYNAMIC a is no conflict and keeps the value 1. The message does not fail the compile.
  EXPECT_EQ(compile("DYNAMIC a = 1; MVAR a = 'x' b; DYNAMIC a;"), ST_OK);
  EXPECT_EQ(messages(), (std::vector<Message>{{580, 29, {"a"}}}));
  EXPECT_EQ(body(), (std::vector<std::string>{kName, "  dynamic a = 1", "  mvar b"}));
}

// --- nested definitions

TEST_F(BaseTemplateTest, NestedDefinitionsDumpInsideTheirOwner) {
  // The second "DEF sub" draws message 27 but still works on the existing definition, which ends
  // with both LHS and CONNECTOR. "EDIT other" adds JUST in the same way. NOTES comes last in the
  // text but is dumped ahead of the nested definitions.
  ASSERT_EQ(compile("DYNAMIC dv;\n"
                    "DEFINE tree sub; LHS = 'left'; CONTENTS; END;\n"
                    "DEFINE tree other / NOLIST; REPEAT = 2; END;\n"
                    "DEF sub; CONNECTOR = '--'; END;\n"
                    "EDIT other; JUST = R; END;\n"
                    "NOTES 'after';"),
            ST_OK);
  EXPECT_EQ(messages(), (std::vector<Message>{{580, 27, {"sub"}}}));
  EXPECT_EQ(host::template_dump(object_),
            "define TEMPLATE.BASETEST top\n"
            "  attribute NAME = \"top\" (text, quoted)\n"
            "  attribute NOTES = \"after\" (text, quoted) hidden\n"
            "  dynamic dv\n"
            "  define TEMPLATE.TREE sub\n"
            "    attribute NAME = \"sub\" (text, quoted)\n"
            "    attribute LHS = \"left\" (text, quoted)\n"
            "    attribute CONNECTOR = \"--\" (text, quoted)\n"
            "    switch CONTENTS = on\n"
            "  end\n"
            "  define TEMPLATE.TREE other\n"
            "    attribute NAME = \"other\" (text, quoted)\n"
            "    attribute REPEAT = 2 (integer)\n"
            "    attribute JUST = 'R' (letter)\n"
            "  end\n"
            "end\n");
}

TEST_F(BaseTemplateTest, DefineAndEditFailuresAreReported) {
  // The message order matters: the cause comes first, then 31 for the definition that was not
  // made. A broken body under EDIT has no 31, since its target existed already.
  const RejectedCase cases[] = {
      {"EDIT nosuch;", {{580, 187, {"nosuch"}}}, {}},
      {"DEFINE tree inner; END; EDIT top.inner;", {{580, 188, {}}}, {}},
      {"DEFINE tree inner; END; EDIT inner AS copy; END;", {{580, 335, {}}}, {}},
      {"DEFINE tree inner; END; EDIT inner SAVE AS copy; END;", {{580, 335, {}}}, {}},
      {"DYNAMIC x; DEFINE tree x; END;", {{580, 29, {"x"}}, {580, 31, {"x"}}}, {}},
      {"DEFINE nokind;", {{580, 32, {"nokind"}}}, {}},
      // A nested body that fails to compile fails its owner too.
      {"DEFINE tree sub; LHS = nosuch; END;",
       {{580, 33, {"nosuch", "DYNAMIC/MVAR/NMVAR"}}, {580, 31, {"sub"}}},
       {ST_PARSE_FAILED}},
      {"DEFINE tree sub; END; EDIT sub; LHS = nosuch; END;",
       {{580, 33, {"nosuch", "DYNAMIC/MVAR/NMVAR"}}},
       {ST_PARSE_FAILED}},
  };
  for (const RejectedCase& c : cases) {
    SCOPED_TRACE(c.text);
    fresh();
    const Status s = compile(c.text);
    EXPECT_EQ(messages(), c.messages);
    EXPECT_EQ(statuses(), c.statuses);
    // EDIT ... AS only warns; every other case fails the compile.
    EXPECT_EQ(s, c.messages[0].number == 335 ? ST_OK : ST_PARSE_FAILED);
  }
}

TEST_F(BaseTemplateTest, DefineUnderNoDefineGrammarIsRefused) {
  // The tree grammar has no DEFINE; the base's own action is driven with a
  // grammar that has the __NODEFINE$ token.
  ASSERT_EQ(compile(""), ST_OK);
  // The field is worded in the negative, so 0 stands for a grammar that does have the token.
  part()->no_nodefine = 0;
  EXPECT_EQ(act({9, 1, {0}}, "DEFINE"), 1);
  EXPECT_EQ(messages(), (std::vector<Message>{{580, 46, {}}}));
}

// An EDIT whose statement broke off leaves its target with its owner: a
// later rule statement, which drops what the last one was reading, must not
// take the nested definition with it.
TEST_F(BaseTemplateTest, ABrokenEditLeavesItsTargetAlone) {
  // The broken EDIT fails the compile anyway, so the proof lies in the dump: sub must still be
  // there with its LHS after TRANSLATE has run.
  EXPECT_EQ(compile("DEFINE tree sub; LHS = 'a'; END; EDIT sub AS; TRANSLATE 1 INTO 2;"),
            ST_PARSE_FAILED);
  EXPECT_EQ(body(),
            (std::vector<std::string>{kName, "  define TEMPLATE.TREE sub",
                                      "    attribute NAME = \"sub\" (text, quoted)",
                                      "    attribute LHS = \"a\" (text, quoted)", "  end"}));
}

TEST_F(BaseTemplateTest, UnnamedDefinitionsGetNumberedNames) {
  ASSERT_EQ(compile(""), ST_OK);
  // The track left by compile() is destroyed before its handle is overwritten below.
  host_tokens_destroy(track_);
  // Two bodies share one track. The first call reads up to its END, and the second goes on at
  // CONNECTOR. The string hides the fixture's body() inside this test.
  const std::string body = "LHS = 'a'; END; CONNECTOR = 'b'; END;";
  host_tokens_create(nullptr, &track_);
  host_tokens_set_text(track_, body.data(), static_cast<int32_t>(body.size()));
  ParseContext context{};
  context.track = track_;
  HostString* tree = host_string_intern(nullptr, "tree", 4);
  for (const char* expected : {"^^tmpl^^1", "^^tmpl^^2"}) {
    // The null name is what asks for a generated one. The new object comes back in the last
    // record, so args must be built anew for the second definition.
    ArgRecord args[7] = {arg_string(0, tree),
                         arg_string(0, nullptr),
                         arg_pointer(0, &context),
                         arg_object(0, table_),
                         arg_pointer(0, &mode_),
                         arg_string(ARG_KIND_TEXT, tree),
                         arg_object(ARG_DEFINE_OUT, nullptr)};
    ASSERT_EQ(invoke_method(object_, nullptr, MID_DEFINE_NESTED, 7, args), ST_OK);
    EXPECT_EQ(context.error, 0);
    void* made = args[6].as_ptr();
    ASSERT_NE(made, nullptr);
    ArgRecord attrs[2] = {arg_empty(ARG_NAME), arg_empty(ARG_ANONYMOUS)};
    object_get_attributes(made, 2, attrs);
    const auto* name = static_cast<const HostString*>(attrs[0].as_ptr());
    EXPECT_EQ(std::string(name->text, name->length), expected);
    EXPECT_TRUE(attrs[1].as_yes());
  }
  // Adding a definition again under its name does not count it again.
  ArgRecord again[2] = {arg_string(0, host_string_intern(nullptr, "^^tmpl^^2", 9)),
                        arg_object(0, part()->nested->next->object)};
  ASSERT_EQ(invoke_method(object_, nullptr, MID_ADD_NESTED, 2, again), ST_OK);
  // After two unnamed definitions the count is 3, so it holds the next number to give out.
  // Counting the repeated one would have made it 4.
  EXPECT_EQ(part()->anonymous_count, 3);
}

// --- rules

const host::RuleList& rules(void* list) {
  // A null list pointer means no rules were stored. The empty list is static so that the returned
  // reference stays valid.
  static const host::RuleList kNone;
  return list != nullptr ? *static_cast<const host::RuleList*>(list) : kNone;
}

TEST_F(BaseTemplateTest, TranslateRulesCompileTheirExpressions) {
  ASSERT_EQ(compile("DYNAMIC limit;\n"
                    "TRANSLATE _val_ > 1 INTO 'first';\n"
                    "TRANSLATE _val_ > limit INTO 'big', index(_val_, 'x') = 3 INTO other;"),
            ST_OK);
  EXPECT_EQ(messages(), std::vector<Message>{});
  // Rules keep the order of their pairs within a statement. The printed form puts parentheses
  // around a comparison, so texts are compared with them.
  const host::RuleList& list = rules(part()->translate_rules);
  ASSERT_EQ(list.rules.size(), 2u) << "the second statement replaced the first";
  EXPECT_EQ(host::expr_to_text(list.rules[0].condition), "(_val_ > limit)");
  EXPECT_EQ(host::expr_to_text(list.rules[0].value), "'big'");
  EXPECT_EQ(host::expr_to_text(list.rules[1].condition), "(index(_val_, 'x') = 3)");
  EXPECT_EQ(host::expr_to_text(list.rules[1].value), "other");
  // Names get their kinds: _val_ 504, a DYNAMIC variable 596, others 5766.
  const ExprNode* c0 = list.rules[0].condition;
  EXPECT_EQ(host::expr_operand(c0, 0)->u.name.result_kind, KIND_VALUE);
  EXPECT_EQ(host::expr_operand(c0, 1)->u.name.result_kind, KIND_DYNAMIC);
  // An undeclared name is accepted in a rule and marked with its own kind, unlike LHS = nosuch,
  // which is refused with message 33.
  EXPECT_EQ(list.rules[1].value->u.name.result_kind, KIND_UNKNOWN);
  const std::vector<std::string> dump = body();
  EXPECT_EQ(dump.back(), "  translate (index(_val_, 'x') = 3) into other");
}

TEST_F(BaseTemplateTest, TreeListsTheCompiledRuleExpressions) {
  // TREE comes first so that it is in force when the rule is compiled. The condition is logged
  // before the value, as two separate records.
  ASSERT_EQ(compile("TREE; TRANSLATE _val_ = 1 INTO 'one';"), ST_OK);
  std::vector<std::string> listed;
  for (const host::Recorded& r : host::host_records()) {
    if (r.kind == host::RecordKind::Log) listed.push_back(r.text);
  }
  EXPECT_EQ(listed, (std::vector<std::string>{"Expression: (_val_ = 1)", "Expression: 'one'"}));
}

TEST_F(BaseTemplateTest, CellstyleRulesKeepTheirElements) {
  // The last pair ends after AS with nothing named. It is dropped without failing the statement,
  // so two rules remain out of three.
  ASSERT_EQ(compile("CELLSTYLE _value_ < 0 AS Negative, index(_val_, 'y') = 1 AS data.cell, 1 AS;"),
            ST_OK);
  const host::RuleList& list = rules(part()->cellstyle_rules);
  ASSERT_EQ(list.rules.size(), 2u) << "a pair without element or style adds no rule";
  EXPECT_EQ(std::string(list.rules[0].element->text, list.rules[0].element->length), "Negative");
  EXPECT_EQ(std::string(list.rules[1].element->text, list.rules[1].element->length), "data.cell");
  // The two rule statements fill separate lists, so CELLSTYLE must leave the translate list null.
  EXPECT_EQ(part()->translate_rules, nullptr);
  EXPECT_EQ(body().back(), "  cellstyle (index(_val_, 'y') = 1) as data.cell");
}

TEST_F(BaseTemplateTest, AnEmptyRuleExpressionFailsTheStatement) {
  // INTO comes straight after TRANSLATE, so there is no condition to compile. The failure is
  // recorded as a status, and the list pointer stays null instead of holding a partly built rule.
  EXPECT_EQ(compile("TRANSLATE INTO 'x';"), ST_PARSE_FAILED);
  EXPECT_EQ(statuses(), std::vector<Status>{ST_RULE_EXPRESSION});
  EXPECT_EQ(part()->translate_rules, nullptr);
}

}  // namespace
}  // namespace qor::testing
