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

}  // namespace
}  // namespace qor::testing
