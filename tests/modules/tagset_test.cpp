// TEMPLATE.TAGSET: its registration, its type name and the settings that
// method 5035 answers by type.
#include <string>
#include <vector>

#include "common/abi/template_part.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "tests/modules/module_test_support.h"

namespace qor::testing {
namespace {

class TagsetTest : public ModulesTest {
 protected:
  void SetUp() override {
    ModulesTest::SetUp();
    ASSERT_EQ(host::object_new("template", "tagset", &tagset_), ST_OK);
  }
  void TearDown() override {
    if (tagset_ != nullptr) host::object_destroy(tagset_);
    if (table_ != nullptr) host::object_destroy(table_);
  }

  Status compile(const std::string& body) {
    host::object_new("collection", "associativeArray", &table_);
    return compile_text(tagset_, table_, body + "\nEND;");
  }

  ArgRecord ask(int16_t key, uint8_t type) {
    ArgRecord r = arg_empty(key, type);
    r.value.bits = 0x5A5A5A5A5A5A5A5Aull;
    last_ = invoke_method(tagset_, nullptr, MID_TAGSET_GET, 1, &r);
    return r;
  }

  static std::vector<host::Recorded> messages() {
    std::vector<host::Recorded> out;
    for (const host::Recorded& r : host::host_records()) {
      if (r.kind == host::RecordKind::Message) out.push_back(r);
    }
    return out;
  }

  void* tagset_ = nullptr;
  void* table_ = nullptr;
  Status last_ = ST_OK;
};

TEST_F(TagsetTest, TypeNameIsAStringValue) {
  ArgRecord r = arg_empty(0);
  ASSERT_EQ(invoke_method(tagset_, nullptr, 4038, 1, &r), ST_OK);
  EXPECT_EQ(r.key, 339);
  ASSERT_EQ(r.type, AT_STRING);
  const auto* s = static_cast<const HostString*>(r.as_ptr());
  EXPECT_EQ(std::string(s->text, s->length), "Base.Template.Tagset");
}

TEST_F(TagsetTest, SwitchesNeverMentionedAnswerOffUndeclaredOnesWithAMessage) {
  struct Case {
    int16_t key;
    bool message;
  };
  const Case cases[] = {{2966, false}, {6272, false}, {5083, true}, {2937, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    host::host_records_clear();
    const ArgRecord r = ask(c.key, AT_YESNO);
    EXPECT_EQ(last_, ST_OK);
    EXPECT_EQ(r.key, c.key);
    EXPECT_EQ(r.type, AT_YESNO);
    EXPECT_FALSE(r.as_yes());
    const auto m = messages();
    ASSERT_EQ(m.size(), c.message ? 1u : 0u);
    if (c.message) {
      EXPECT_EQ(m[0].group, 580);
      EXPECT_EQ(m[0].number, 41);
      EXPECT_EQ(m[0].inserts.at(0), std::to_string(c.key));
    }
  }
}

TEST_F(TagsetTest, OtherTypesLeaveTheRecordUntouched) {
  for (uint8_t type : {AT_FLAG, AT_OBJECT, AT_POINTER}) {
    SCOPED_TRACE(type);
    const ArgRecord r = ask(954, type);
    EXPECT_EQ(last_, ST_OK);
    EXPECT_EQ(r.type, type);
    EXPECT_EQ(r.value.bits, 0x5A5A5A5A5A5A5A5Aull);
  }
}

TEST_F(TagsetTest, SettingsAnswerByTheTypeAsked) {
  ASSERT_EQ(compile("INDENT = 3; UPI = 0; BREAKTEXT_RATIO = 0.25; MAP = '<>&';\n"
                    "ENV_MODE = 'inline'; EMBEDDED_STYLESHEET; MEASUREMENT = NO;\n"
                    "QUIET = YES; EXT_GRAPH_INSTANCE = 5;"),
            ST_OK);
  host::host_records_clear();
  EXPECT_EQ(ask(954, AT_INT).as_int(), 3);
  EXPECT_EQ(ask(4314, AT_INT).as_int(), 0);
  EXPECT_DOUBLE_EQ(ask(3686, AT_DOUBLE).as_double(), 0.25);
  const ArgRecord map = ask(3704, AT_TEXT);
  EXPECT_EQ(map.type, AT_TEXT);
  EXPECT_EQ(std::string(map.text(), map.text_length()), "<>&");
  const ArgRecord env = ask(5615, AT_STRING);
  ASSERT_EQ(env.type, AT_STRING);
  const auto* s = static_cast<const HostString*>(env.as_ptr());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(std::string(s->text, s->length), "inline");
  struct Switch {
    int16_t key;
    bool on;
  };
  for (const Switch& c : {Switch{2966, true}, Switch{3756, false}, Switch{5969, true},
                          Switch{2342, true}, Switch{2750, false}}) {
    SCOPED_TRACE(c.key);
    const ArgRecord r = ask(c.key, AT_YESNO);
    EXPECT_EQ(r.type, AT_YESNO);
    EXPECT_EQ(r.as_yes(), c.on);
  }
  // A text never given: length 0, no text, success.
  const ArgRecord none = ask(3705, AT_TEXT);
  EXPECT_EQ(last_, ST_OK);
  EXPECT_EQ(none.text_length(), 0u);
  EXPECT_EQ(none.address, nullptr);
  for (const host::Recorded& r : host::host_records()) {
    EXPECT_NE(r.kind, host::RecordKind::Message) << r.text;
  }
}

TEST_F(TagsetTest, SwitchBitsAreFetchedOnce) {
  ASSERT_EQ(compile("QUIET;"), ST_OK);
  EXPECT_TRUE(ask(5969, AT_YESNO).as_yes());
  // A later change of the switch in the attribute store is not seen.
  ArgRecord off = arg_int(5969, 0);
  ASSERT_EQ(object_set_attributes(tagset_, 1, &off), ST_OK);
  EXPECT_TRUE(ask(5969, AT_YESNO).as_yes());
}

}  // namespace
}  // namespace qor::testing
