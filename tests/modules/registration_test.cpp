// The constructor pattern through the host's class system: descriptors
// computed from the row tables, closures shared by numbers bound to one
// function, rows bound without a body, accessors in mode 3, and the
// register-once, bind-every-time rule.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/class_define.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "tests/modules/module_test_support.h"

namespace qor::testing {
namespace {

// Defines four small classes from static row tables and compares what the host holds after
// registration with those rows. A lookup by family and name reaches test_provider, which finds the
// entry in kClasses and hands its spec to class_define; the tests then read the descriptor, the
// bound list and the method buckets, or invoke methods. The stub bodies answer different numbers,
// 5 and 77, so a result shows which body ran. The accessor reports through globals that outlive a
// test, so its call counter is reset before it is read.
Status answer_number(void*, const BindingData*, int32_t, int32_t, ArgRecord*) {
  return 5;
}
// Passes the create call on to the parent class and keeps only the status; the object pointer it
// receives is dropped.
Status create_through(void* first, const BindingData* data, int32_t, int32_t count,
                      ArgRecord* args) {
  void* object = nullptr;
  return create_through_parent(first, data, count, args, &object);
}
Status answer_parent(void*, const BindingData*, int32_t, int32_t, ArgRecord*) {
  return 77;
}

int g_accessor_calls = 0;
int32_t g_accessor_op = 0;
Status accessor(void*, const BindingData*, int32_t op, int32_t, ArgRecord* rec) {
  ++g_accessor_calls;
  g_accessor_op = op;
  // The answer carries key 0, yet the test expects 6001 in the record afterwards, so the caller's
  // key must survive this overwrite.
  if (op == OP_GET_ATTRIBUTES) *rec = arg_int(0, 4242);
  return ST_OK;
}

// The graph root's rows: 263 is declared only, so its parent's body serves.
constexpr MethodSpec kGraphRootRows[] = {
    {3, &create_through},   {183, &answer_number},
    {184, &answer_number},  {263, nullptr, MethodKind::DeclaredOnly},
    {4, &answer_number},    {262, &answer_number},
    {513, &answer_number},  {1428, &answer_number},
    {1429, &answer_number}, {1688, &answer_number},
    {1689, &answer_number}, {3375, &answer_number},
    {3376, &answer_number}};

constexpr MethodSpec kSmallRows[] = {
    {3, &create_through}, {4, &answer_number}, {788, &answer_number}};

// A parent with 767 of its own, and a child that lists 767 without a body.
constexpr MethodSpec kParentRows[] = {{767, &answer_parent}};
// Unlike the DeclaredOnly 263 of the graph root, the NoBody 767 does appear in the bound list,
// although no function comes with it.
constexpr MethodSpec kChildRows[] = {
    {3, &create_through}, {767, nullptr, MethodKind::NoBody}, {5001, &answer_number}};
constexpr AttrSpec kChildAttrs[] = {{6001, -1, ATTR_SPECIAL, AT_INT, 0, &accessor}};

// The provider matches on name, so it must equal the class_name inside spec.
struct TestClass {
  const char* name;
  ClassSpec spec;
};
const TestClass kClasses[] = {
    {"GRAPHROOT",
     {.family = "TESTREG",
      .class_name = "GRAPHROOT",
      .parent = "RPX.RPX",
      .module_text = "QORTEST ",
      .methods = kGraphRootRows,
      .method_count = row_count(kGraphRootRows),
      .instance_size = 248}},
    {"SMALL",
     {.family = "TESTREG",
      .class_name = "SMALL",
      .parent = "RPX.RPX",
      .module_text = "QORTEST ",
      .methods = kSmallRows,
      .method_count = row_count(kSmallRows)}},
    {"PARENT",
     {.family = "TESTREG",
      .class_name = "PARENT",
      .parent = "RPX.RPX",
      .module_text = "QORTEST ",
      .methods = kParentRows,
      .method_count = row_count(kParentRows)}},
    {"CHILD",
     {.family = "TESTREG",
      .class_name = "CHILD",
      .parent = "TESTREG.PARENT",
      .module_text = "QORTEST ",
      .methods = kChildRows,
      .method_count = row_count(kChildRows),
      .attributes = kChildAttrs,
      .attribute_count = row_count(kChildAttrs)}},
};

int g_provider_calls = 0;
// A flag of 0 returns before the cell is read. Otherwise the request is matched against kClasses,
// and a family or class that is not listed gives ST_UNKNOWN_CLASS.
Status test_provider(void*, int32_t flag, ClassRequest** cell) {
  if (flag == 0) return ST_OK;
  ++g_provider_calls;
  ClassRequest* r = *cell;
  for (const TestClass& c : kClasses) {
    // The request's texts come with lengths, so they are compared as views and need no terminator.
    if (std::string_view(r->family_text, r->family_length) == "TESTREG" &&
        std::string_view(r->class_text, r->class_length) == c.name) {
      return class_define(r, c.spec);
    }
  }
  return ST_UNKNOWN_CLASS;
}

class RegistrationTest : public ModulesTest {
 protected:
  void SetUp() override {
    ModulesTest::SetUp();
    // SetUp runs before each test, but the static outlives the fixture, so the provider is added
    // once per process.
    static bool added = false;
    if (!added) host::class_provider_add(&test_provider, nullptr, "registration test");
    added = true;
  }
  static host::HostClass* find(const char* name) {
    return static_cast<host::HostClass*>(class_handle("TESTREG", name));
  }
};

TEST_F(RegistrationTest, DescriptorCountsFollowTheWorkedExamples) {
  const host::HostClass* root = find("GRAPHROOT");
  EXPECT_EQ(root->descriptor.create_flag, 1u);
  EXPECT_EQ(root->descriptor.create_flag_again, 1u);
  // Of the 13 rows, create (3) is not counted, which leaves 12; 263 has no body to bind, which
  // leaves 11.
  EXPECT_EQ(root->descriptor.method_count, 12u);
  EXPECT_EQ(root->descriptor.bound_method_count, 11u);
  EXPECT_EQ(root->descriptor.module_text_count, 1u);
  EXPECT_EQ(root->descriptor.instance_size, 248u);
  EXPECT_EQ(root->module_text, "QORTEST ");
  // The list follows row order and includes create, so it has 12 entries where bound_method_count
  // says 11.
  const std::vector<int32_t> bound = {3, 183, 184, 4, 262, 513, 1428, 1429, 1688, 1689, 3375, 3376};
  EXPECT_EQ(root->bound, bound) << "the declared-only row is not bound";

  const host::HostClass* small = find("SMALL");
  EXPECT_EQ(small->descriptor.create_flag, 1u);
  EXPECT_EQ(small->descriptor.method_count, 2u);
  EXPECT_EQ(small->descriptor.bound_method_count, 2u);
}

TEST_F(RegistrationTest, NumbersBoundToOneFunctionShareOneClosure) {
  const host::HostClass* root = find("GRAPHROOT");
  std::vector<const MethodClosure*> closures;
  for (int32_t n : {183, 184, 4, 262, 513, 1428, 3376}) {
    // The masked number picks a bucket, and different numbers can share its chain, hence the test
    // on e->number.
    for (const MethodEntry* e = root->node.buckets[n & root->node.hash_mask]; e != nullptr;
         e = e->next) {
      if (e->number == n) closures.push_back(e->closure);
    }
  }
  // Seven numbers were asked for, so a missing or doubled entry moves the count off 7.
  ASSERT_EQ(closures.size(), 7u);
  EXPECT_TRUE(std::all_of(closures.begin(), closures.end(),
                          [&](const MethodClosure* c) { return c == closures[0]; }));
}

TEST_F(RegistrationTest, RowWithoutBodyLeavesTheParentsMethodAndAccessorsAnswerInMode3) {
  find("CHILD");
  void* object = nullptr;
  ASSERT_EQ(host::object_new("TESTREG", "CHILD", &object), ST_OK);
  EXPECT_EQ(invoke_method(object, nullptr, 767, 0, nullptr), 77) << "the parent's 767 serves";
  EXPECT_EQ(invoke_method(object, nullptr, 5001, 0, nullptr), 5);
  g_accessor_calls = 0;
  ArgRecord get = arg_int(6001, 0);
  EXPECT_EQ(object_get_attributes(object, 1, &get), ST_OK);
  EXPECT_EQ(g_accessor_calls, 1);
  EXPECT_EQ(g_accessor_op, OP_GET_ATTRIBUTES);
  EXPECT_EQ(get.as_int(), 4242);
  EXPECT_EQ(get.key, 6001);
  const std::vector<int32_t> bound = {3, 767, 5001, 6001};
  EXPECT_EQ(find("CHILD")->bound, bound);
  EXPECT_EQ(host::object_destroy(object), ST_OK);
}

TEST_F(RegistrationTest, ASecondRequestRebindsWithoutRegistering) {
  host::HostClass* small = find("SMALL");
  ASSERT_EQ(small->register_calls, 1u);
  ClassRequest again{};
  again.class_text = "SMALL";
  again.class_length = 5;
  again.family_text = "TESTREG";
  again.family_length = 7;
  // Carrying the existing class in the request is what makes this a rebind: the register count
  // must stay at 1.
  again.registration = small;
  ClassRequest* cell = &again;
  // Emptied first, so the numbers found afterwards can only come from the second request.
  small->bound.clear();
  // The provider is called directly, with a nonzero flag to get past its early return.
  ASSERT_EQ(test_provider(nullptr, 1, &cell), ST_OK);
  EXPECT_EQ(small->register_calls, 1u);
  EXPECT_EQ(small->bound, (std::vector<int32_t>{3, 4, 788}));
  EXPECT_EQ(again.bind_word, 1u);
}

}  // namespace
}  // namespace qor::testing
