// Method lookup along class chains, argument scanning and the create and
// destroy patterns, exercised through the host's class system.
#include "common/invoke.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "common/class_define.h"
#include "common/host.h"
#include "host/host.h"

namespace qor {
namespace {

// Runs methods by number on an object whose class sits at the bottom of a three-level chain, and
// walks argument lists that continue in other arrays. ChainProvider defines the classes on
// request, the suite registers it once, and the fixture makes a new CHILD object for each test. A
// method returns its own tag as the status, so the returned value alone tells which class's
// binding ran. The binding data comes back through the first argument record, and g_calls records
// that a method ran at all.
std::vector<std::string> g_calls;

template <int Tag>
Status note_call(void* object, const BindingData* data, int32_t, int32_t count, ArgRecord* args) {
  g_calls.push_back(std::to_string(Tag));
  // The record's key is kept and only its value is replaced, so a caller that passes one record
  // can read the binding data from it afterwards. Calls with a count of 0 skip this.
  if (count > 0 && args != nullptr)
    args[0] = arg_pointer(args[0].key, const_cast<BindingData*>(data));
  return Tag;
}

// A grandparent binds 10 and 77; the parent binds 20 and 77 (again); the
// child binds 30 and 77 (again) and 10 + 64, which shares 10's bucket.
Status define(ClassRequest* r, const ClassSpec& spec) {
  return class_define(r, spec);
}

// A tag is 100, 200 or 300 for the level plus the method number: 277 is the parent's 77. Number 77
// is bound on all three levels, so its result shows where the search stopped.
constexpr MethodSpec kGrandMethods[] = {{10, &note_call<110>}, {77, &note_call<177>}};
constexpr MethodSpec kParentMethods[] = {{20, &note_call<220>}, {77, &note_call<277>}};
constexpr MethodSpec kChildMethods[] = {
    {30, &note_call<330>}, {77, &note_call<377>}, {74, &note_call<374>}};

struct ChainProvider {
  // A zero flag is answered with ST_OK before the cell is read. Otherwise the class name is taken
  // by its length, and a name outside the chain gets ST_UNKNOWN_CLASS.
  static Status provide(void*, int32_t flag, ClassRequest** cell) {
    if (flag == 0) return ST_OK;
    ClassRequest* r = *cell;
    const std::string name(r->class_text, r->class_length);
    if (name == "GRAND") {
      // The count after the table must match its number of entries, here 2; change both together.
      return define(r, {"TEST", "GRAND", "RPX.RPX", "QORTEST ", kGrandMethods, 2, nullptr, 0, 16});
    }
    if (name == "PARENT") {
      return define(
          r, {"TEST", "PARENT", "TEST.GRAND", "QORTEST ", kParentMethods, 2, nullptr, 0, 32});
    }
    if (name == "CHILD") {
      return define(r,
                    {"TEST", "CHILD", "TEST.PARENT", "QORTEST ", kChildMethods, 3, nullptr, 0, 48});
    }
    return ST_UNKNOWN_CLASS;
  }
};

class InvokeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    host::host_start();
    host::class_provider_add(&ChainProvider::provide, nullptr, "chain");
  }
  void SetUp() override {
    // The log is shared by the tests, and the miss test needs it empty at the start.
    g_calls.clear();
    ASSERT_EQ(host::object_new("TEST", "CHILD", &child_), ST_OK);
    ASSERT_NE(child_, nullptr);
  }
  void TearDown() override { host::object_destroy(child_); }
  void* child_ = nullptr;
};

TEST_F(InvokeTest, FindsMethodsOnEveryLevelOfTheChain) {
  const ClassNode* child = object_class(child_);
  const ClassNode* parent = child->parent;
  const ClassNode* grand = parent->parent;
  struct Case {
    int32_t number;
    Status expected;
    const ClassNode* binder;
  } cases[] = {{30, 330, child}, {20, 220, parent}, {10, 110, grand}, {77, 377, child}};
  for (const Case& c : cases) {
    // A new record for each case, since the method overwrites its value.
    ArgRecord rec = arg_int(0, 0);
    EXPECT_EQ(invoke_method(child_, nullptr, c.number, 1, &rec), c.expected) << c.number;
    auto* data = static_cast<const BindingData*>(rec.value.ptr);
    // The binding names the class whose table held the method, not the object's own class: for 10
    // that is the grandparent, though the object is a CHILD.
    EXPECT_EQ(data->bound_class, c.binder) << c.number;
    EXPECT_EQ(data->parent, c.binder->parent) << c.number;
  }
}

TEST_F(InvokeTest, MissWalksEveryLevelAndCallsNothing) {
  // 74 and 138 share bucket 10 with the grandparent's 10 (mask 63).
  for (int32_t number : {11, 138, 202, 5035}) {
    // Sharing a bucket is not enough for a match: 202 also falls in bucket 10 (202 - 192), yet
    // only an equal number counts.
    EXPECT_EQ(invoke_method(child_, nullptr, number, 0, nullptr), ST_NO_METHOD) << number;
  }
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(InvokeTest, StartingAtAnAncestorSkipsTheOwnBinding) {
  const ClassNode* parent = object_class(child_)->parent;
  // The second argument is the class the search starts at, where null means the object's own. The
  // search only goes upwards, so 30, bound by the child alone, is not found from the parent.
  EXPECT_EQ(invoke_method(child_, parent, 77, 0, nullptr), 277);
  EXPECT_EQ(invoke_method(child_, parent->parent, 77, 0, nullptr), 177);
  EXPECT_EQ(invoke_method(child_, parent, 30, 0, nullptr), ST_NO_METHOD);
}

TEST(ArgScanTest, FollowsContinuationAndIgnoresWhatFollowsIt) {
  ArgRecord further[2] = {arg_int(5, 50), arg_int(6, 60)};
  ArgRecord first[3] = {arg_int(1, 10), arg_ref(ARG_MORE, further, 2), arg_int(2, 20)};
  std::vector<int16_t> keys;
  ArgScan scan(3, first);
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) keys.push_back(r->key);
  EXPECT_EQ(keys, (std::vector<int16_t>{1, 5, 6}));
  EXPECT_EQ(arg_find(3, first, 6)->as_int(), 60);
  EXPECT_EQ(arg_find(3, first, 2), nullptr);
  EXPECT_EQ(arg_find(0, nullptr, 1), nullptr);
  EXPECT_EQ(arg_find(-3, first, 1), nullptr);
}

// One scan for several keys finds what arg_find finds for each: the first
// record with the key, through continuations, null when absent.
TEST(ArgScanTest, FindEachAnswersAsArgFindForEveryKey) {
  // Keys 1 and 5 both occur twice, once before the continuation and once inside it, so the values
  // 10 and 51 prove that the first record wins.
  ArgRecord further[3] = {arg_int(5, 50), arg_int(1, 11), arg_int(6, 60)};
  ArgRecord first[4] = {arg_int(1, 10), arg_int(5, 51), arg_ref(ARG_MORE, further, 3),
                        arg_int(2, 20)};
  // Key 1 is asked for twice and both places must be filled. Key 2 lies behind the continuation
  // and 9 is nowhere, so both give null.
  const int16_t keys[] = {6, 1, 5, 2, 9, 1};
  ArgRecord* found[std::size(keys)];
  arg_find_each(4, first, keys, static_cast<int32_t>(std::size(keys)), found);
  for (size_t i = 0; i < std::size(keys); ++i) {
    EXPECT_EQ(found[i], arg_find(4, first, keys[i])) << "key " << keys[i];
  }
  EXPECT_EQ(found[0]->as_int(), 60);
  EXPECT_EQ(found[2]->as_int(), 51);
  EXPECT_EQ(found[5]->as_int(), 10);
  // Starts as a real pointer, so that the null below can only come from the call.
  ArgRecord* none[1] = {first};
  arg_find_each(0, nullptr, keys, 1, none);
  EXPECT_EQ(none[0], nullptr);
}

TEST(ArgScanTest, ACyclicContinuationEnds) {
  ArgRecord loop[1];
  // The record continues into itself; the search has to give up and return null.
  loop[0] = arg_ref(ARG_MORE, loop, 1);
  EXPECT_EQ(arg_find(1, loop, 9), nullptr);
}

TEST(StatusTest, MaskedComparisonIgnoresBits22To30) {
  // 0x1FF is nine ones, which the shift puts in bits 22 to 30.
  const Status marked = static_cast<Status>(0x80008026u | (0x1FFu << 22));
  EXPECT_TRUE(status_is(marked, ST_NOT_FOUND));
  EXPECT_FALSE(status_is(ST_NO_METHOD, ST_NOT_FOUND));
}

}  // namespace
}  // namespace qor
