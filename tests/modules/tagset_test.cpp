// TEMPLATE.TAGSET: its registration, its type name and the settings that
// method 5035 answers by type.
#include <filesystem>
#include <string>
#include <vector>

#include "common/abi/event_template.h"
#include "common/abi/template_part.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/store/store.h"
#include "tests/modules/module_test_support.h"

namespace qor::testing {
namespace {

// Drives live tagset objects through creation, compilation, setting queries, storing and loading.
// A fresh tagset is made for each test; compile feeds it source text, and ask then sends one
// record to the query method and keeps the status in last_. Pool tests destroy that tagset and
// make another, because the pool is given in the creation record. Teardown destroys what tagset_
// and table_ still hold, so a test that releases either one itself must set the pointer to null.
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

  // The closing END is added here, so bodies leave it out. Each call puts a new table in table_
  // without releasing the former one; a test that compiles twice destroys table_ in between.
  Status compile(const std::string& body) {
    host::object_new("collection", "associativeArray", &table_);
    return compile_text(tagset_, table_, body + "\nEND;");
  }

  ArgRecord ask(int16_t key, uint8_t type) {
    ArgRecord r = arg_empty(key, type);
    // Filling the value with a nonzero pattern separates an answer of zero from a record the
    // method did not write.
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
  // The record goes in with key 0, so the 339 checked next was written by the method itself.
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
  const Case cases[] = {{2966, false}, {6272, false}, {5083, false}, {2937, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Clearing the records for each case makes the message count below belong to this one query.
    host::host_records_clear();
    const ArgRecord r = ask(c.key, AT_YESNO);
    EXPECT_EQ(last_, ST_OK);
    EXPECT_EQ(r.key, c.key);
    EXPECT_EQ(r.type, AT_YESNO);
    EXPECT_FALSE(r.as_yes());
    const auto m = messages();
    // This must be an ASSERT: m[0] is read next and would be out of range if no message came.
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
    // The status is success for these types too, so only the surviving fill pattern shows that no
    // answer was given.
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
  // Records made by the compile are dropped here, so the message check at the end judges the
  // queries alone.
  host::host_records_clear();
  EXPECT_EQ(ask(954, AT_INT).as_int(), 3);
  // UPI was given as 0, and this zero must come from the method, since ask starts with a nonzero
  // value.
  EXPECT_EQ(ask(4314, AT_INT).as_int(), 0);
  EXPECT_DOUBLE_EQ(ask(3686, AT_DOUBLE).as_double(), 0.25);
  const ArgRecord map = ask(2690, AT_TEXT);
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
  // Key 2966 answers off in the test of a tagset that compiled nothing, so its on here is the
  // effect of the compiled text.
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
  // This first query is part of the setup: it makes the tagset fetch its switches while QUIET is
  // still on.
  EXPECT_TRUE(ask(5969, AT_YESNO).as_yes());
  // A later change of the switch in the attribute store is not seen.
  ArgRecord off = arg_int(5969, 0);
  // The zero goes straight into the attributes, without a compile. The status proves that it was
  // accepted, so the unchanged answer below is not due to a failed write.
  ASSERT_EQ(object_set_attributes(tagset_, 1, &off), ST_OK);
  EXPECT_TRUE(ask(5969, AT_YESNO).as_yes());
}

// A string pool that takes setting 2441 := 0 and refuses to be set back to
// 1, counting the attempts.
int g_refused = 0;
// -1 means that no call has set the value to 0 yet.
int g_setting = -1;
// Stops at the first refused record, leaving later ones unread. Other keys are passed over and
// count as accepted, and nothing is stored in the pool itself.
Status refusing_pool_set(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  for (int32_t i = 0; i < count; ++i) {
    if (args[i].key != 2441) continue;
    if (args[i].as_int() != 0) {
      ++g_refused;
      return ST_ARG_REJECTED;
    }
    g_setting = 0;
  }
  return ST_OK;
}

TEST_F(TagsetTest, ParseSettingOfThePoolIsSwitchedAroundTheCompile) {
  void* pool = nullptr;
  ASSERT_EQ(host::object_new("rpx", "string_manager", &pool), ST_OK);
  ArgRecord pool_record = arg_object(284, pool);
  host::object_destroy(tagset_);
  ASSERT_EQ(host::object_new("template", "tagset", &tagset_, 1, &pool_record), ST_OK);
  // 7 is neither of the values the compile uses, so finding 1 afterwards proves that the compile
  // wrote it. The earlier 7 is not restored.
  ArgRecord set = arg_int(2441, 7);
  ASSERT_EQ(object_set_attributes(pool, 1, &set), ST_OK);
  ASSERT_EQ(compile("INDENT = 1;"), ST_OK);
  ArgRecord get = arg_empty(2441, AT_INT);
  ASSERT_EQ(object_get_attributes(pool, 1, &get), ST_OK);
  EXPECT_EQ(get.as_int(), 1);
  // The tagset goes before the pool it was given, and the null pointer keeps TearDown from
  // destroying it a second time.
  host::object_destroy(tagset_);
  tagset_ = nullptr;
  host::object_destroy(pool);
}

TEST_F(TagsetTest, PoolThatKeepsRefusingTheSettingFailsTheCompile) {
  host::HostClass* cls =
      host::host_class_define({"TEST", "REFUSINGPOOL", "RPX.RPX", 8, nullptr, 0});
  // If the define yields no class, one already registered under this name is looked up and used;
  // the numbers are the lengths of the two names.
  if (cls == nullptr) {
    const ClassNode* node = nullptr;
    ASSERT_EQ(host_class_find("TEST", 4, "REFUSINGPOOL", 12, &node), ST_OK);
    cls = host::class_of(node);
  }
  // The setter is replaced on the class before the pool is created from it.
  cls->node.set_attributes = {&refusing_pool_set, &cls->binding};
  void* pool = nullptr;
  ASSERT_EQ(host::object_new("TEST", "REFUSINGPOOL", &pool), ST_OK);
  ArgRecord pool_record = arg_object(284, pool);
  host::object_destroy(tagset_);
  ASSERT_EQ(host::object_new("template", "tagset", &tagset_, 1, &pool_record), ST_OK);
  // Reset only after both objects exist, so the counts cover the compile and nothing done during
  // creation.
  g_refused = 0;
  g_setting = -1;
  // The retry is bounded: the compile ends, reports the status and fails.
  EXPECT_EQ(compile("INDENT = 1;"), ST_ARG_REJECTED);
  // The 0 was accepted, so the failure comes from switching back, which was tried three times.
  EXPECT_EQ(g_setting, 0);
  EXPECT_EQ(g_refused, 3);
  bool reported = false;
  for (const host::Recorded& r : host::host_records()) {
    reported |= r.kind == host::RecordKind::Status && r.status == ST_ARG_REJECTED;
  }
  EXPECT_TRUE(reported);
  host::object_destroy(tagset_);
  tagset_ = nullptr;
  host::object_destroy(pool);
}

// The events of a loaded tagset's nested definitions, in list order.
std::vector<const EventPart*> events_of(void* tagset) {
  std::vector<const EventPart*> out;
  const auto* part =
      reinterpret_cast<const TemplatePart*>(static_cast<uint8_t*>(tagset) + kInstanceDataOffset);
  for (const TemplateNestedEntry* e = part->nested; e != nullptr; e = e->next) {
    // The parent template can stand in this list as an entry of its own. It is no event, and
    // reading an EventPart from it would be wrong.
    if (e->object == part->parent_template) continue;
    // An event's own part lies directly behind its TemplatePart. The pointers collected refer into
    // live objects and are valid only as long as those are.
    out.push_back(reinterpret_cast<const EventPart*>(static_cast<uint8_t*>(e->object) +
                                                     kInstanceDataOffset + sizeof(TemplatePart)));
  }
  return out;
}

TEST_F(TagsetTest, LoadAttachesTheParentsEventsFirst) {
  // mkdtemp replaces the X characters in place, so the string must be writable and holds the real
  // directory name afterwards.
  std::string dir = (std::filesystem::temp_directory_path() / "qor-tagset-XXXXXX").string();
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  host::store_set_root(dir);
  // The parent and the child, each compiled and stored, then released.
  const char* const kTexts[2] = {
      "DEFINE EVENT doc; put 'parent doc'; END; DEFINE EVENT row; put 'parent row'; END;",
      "PARENT = tagsets.parent_ts; DEFINE EVENT row; put 'child row'; END;"};
  const char* const kNames[2] = {"tagsets.parent_ts", "tagsets.child_ts"};
  for (int i = 0; i < 2; ++i) {
    // The first pass uses the tagset from SetUp; the second needs a new one because the pointers
    // are cleared below. The parent is stored first, as the child's text names it.
    if (tagset_ == nullptr) {
      ASSERT_EQ(host::object_new("template", "tagset", &tagset_), ST_OK);
    }
    ASSERT_EQ(compile(kTexts[i]), ST_OK);
    ASSERT_EQ(host::store_save_object(kNames[i], tagset_), ST_OK);
    host::object_destroy(table_);
    host::object_destroy(tagset_);
    table_ = tagset_ = nullptr;
  }

  ASSERT_EQ(host::store_load_object("tagsets.child_ts", &tagset_), ST_OK);
  const auto* part =
      reinterpret_cast<const TemplatePart*>(static_cast<uint8_t*>(tagset_) + kInstanceDataOffset);
  ASSERT_NE(part->parent_template, nullptr);
  const std::vector<const EventPart*> parents = events_of(part->parent_template);
  const std::vector<const EventPart*> own = events_of(tagset_);
  // The parent has doc and row, the child only its own row: the child's row does not replace the
  // parent's entry of the same name.
  ASSERT_EQ(parents.size(), 2u);
  ASSERT_EQ(own.size(), 1u);
  // Every event, the inherited ones too, is attached to the loading tagset,
  // and the parent's before the tagset's own.
  for (const EventPart* e : parents) {
    EXPECT_EQ(e->tagset, tagset_);
    EXPECT_LT(e->attach_order, own[0]->attach_order);
  }
  EXPECT_EQ(own[0]->tagset, tagset_);
  EXPECT_LT(parents[0]->attach_order, parents[1]->attach_order);
  std::error_code ec;
  // The error_code overload reports a failed removal without throwing, so cleanup cannot fail the
  // test.
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
}  // namespace qor::testing
