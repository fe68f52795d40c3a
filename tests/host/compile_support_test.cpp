// Host pieces the compile road uses: the compile name table (an associative
// array whose items keep their kind, with a parent link), iterators over
// collections, and the text builder.
#include <gtest/gtest.h>

#include <string>

#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/host.h"

namespace qor {
namespace {

// Starts the host for each test and destroys whatever the test made.
class CompileSupportTest : public ::testing::Test {
 protected:
  void SetUp() override { host::host_start(); }
  // Creates an object and notes it for TearDown, so the tests never destroy one themselves.
  void* make(const char* family, const char* name) {
    void* o = nullptr;
    EXPECT_EQ(host::object_new(family, name, &o), ST_OK);
    made_.push_back(o);
    return o;
  }
  void TearDown() override {
    // Newest first: an object made later may hold on to an earlier one, as an iterator does to its
    // collection.
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) host::object_destroy(*it);
  }
  std::vector<void*> made_;
};

// Puts one record under an interned name, either directly or through a reference. The referenced
// record is a parameter that ends with this call, so the table must keep the record itself and not
// its address.
Status table_put(void* table, const char* name, ArgRecord record, bool wrapped) {
  HostString* s = host_string_intern(nullptr, name, static_cast<uint32_t>(std::strlen(name)));
  ArgRecord recs[2] = {arg_string(0, s), wrapped ? arg_ref(0, &record, 1) : record};
  return invoke_method(table, nullptr, MID_PUT, 2, recs);
}

TEST_F(CompileSupportTest, NameTableKeepsKindsAndClimbsToItsParent) {
  void* outer = make("collection", "associativeArray");
  void* inner = make("collection", "associativeArray");
  void* nested = make("collection", "list");
  // The objects are null because only the record's key, the kind, has to survive. Width is put
  // directly and title through a reference, and both must read back alike.
  ASSERT_EQ(table_put(outer, "width", arg_object(596, nullptr), false), ST_OK);
  ASSERT_EQ(table_put(outer, "title", arg_object(544, nullptr), true), ST_OK);
  ASSERT_EQ(table_put(inner, "sub", arg_object(7014, nested), true), ST_OK);
  ArgRecord link[2] = {arg_text(0, "^P_S_T^"), arg_object(0, outer)};
  ASSERT_EQ(invoke_method(inner, nullptr, MID_PUT, 2, link), ST_OK);

  struct Case {
    const char* name;
    bool climb;
    int16_t kind;
  };
  // Width lives in the outer table alone: without climbing it gives key 0, with climbing 596. A
  // name found in neither table gives 0 as well.
  const Case cases[] = {{"sub", false, 7014},
                        {"width", false, 0},
                        {"width", true, 596},
                        {"title", true, 544},
                        {"none", true, 0}};
  for (const Case& c : cases) {
    ArgRecord found;
    find_pst_property(&found, inner,
                      host_string_intern(nullptr, c.name, static_cast<uint32_t>(strlen(c.name))),
                      c.climb);
    EXPECT_EQ(found.key, c.kind) << c.name << (c.climb ? " with parents" : "");
  }
  ArgRecord found;
  find_pst_property(&found, inner, host_string_intern(nullptr, "sub", 3), false);
  EXPECT_EQ(found.value.ptr, nested);
  HostString* absent = host_string_intern(nullptr, "none", 4);
  ArgRecord get[2] = {arg_string(0, absent), arg_ref(0, nullptr)};
  // A plain get, unlike the property search, reports a missing name by its status.
  EXPECT_TRUE(status_is(invoke_method(outer, nullptr, MID_GET, 2, get), ST_NOT_FOUND));
}

TEST_F(CompileSupportTest, EqualTextsInternToOneValue) {
  HostString* a = host_string_intern(nullptr, "tree", 4);
  // The first argument differs between the two calls and must not affect the result. Address 1 is
  // no real object, so reading through it would crash.
  HostString* b = host_string_intern(reinterpret_cast<void*>(1), "tree", 4);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->number, b->number);
  // Letter case counts, so this is another value.
  EXPECT_NE(host_string_intern(nullptr, "TREE", 4)->number, a->number);
}

TEST_F(CompileSupportTest, IteratorsWalkItemsInOrder) {
  void* dict = make("collection", "associativeArray");
  for (const char* n : {"b", "a", "c"}) {
    // Each value is the character code of its name, which lets the loop check that names and items
    // stay paired.
    ArgRecord recs[2] = {arg_text(0, n), arg_int(0, n[0])};
    ASSERT_EQ(invoke_method(dict, nullptr, MID_PUT, 2, recs), ST_OK);
  }
  ArgRecord out = arg_object(0, nullptr);
  ASSERT_EQ(invoke_method(dict, nullptr, 178, 1, &out), ST_OK);
  void* it = out.value.ptr;
  // Added after the array, so TearDown destroys the iterator first.
  made_.push_back(it);
  std::string names;
  // Asks whether the end is reached (188) before reading the name (186) and the item (185), then
  // moves on (195). The end has to be asked first, as no item is left to read there.
  for (;;) {
    ArgRecord end = arg_yesno(0, false);
    ASSERT_EQ(invoke_method(it, nullptr, 188, 1, &end), ST_OK);
    if (end.as_yes()) break;
    ArgRecord name = arg_empty(0), item = arg_empty(0);
    ASSERT_EQ(invoke_method(it, nullptr, 186, 1, &name), ST_OK);
    ASSERT_EQ(invoke_method(it, nullptr, 185, 1, &item), ST_OK);
    names += std::string(name.text(), name.text_length());
    EXPECT_EQ(item.as_int(), name.text()[0]);
    ASSERT_EQ(invoke_method(it, nullptr, 195, 0, nullptr), ST_OK);
  }
  // The order in which they were put, not sorted: that would give abc.
  EXPECT_EQ(names, "bac");
}

TEST_F(CompileSupportTest, TextBuilderAppendsReadsAndClears) {
  void* b = make("Rpx", "Genstr");
  // Set under key 0 and read back below under 646.
  ArgRecord set = arg_text(0, "head ");
  ASSERT_EQ(object_set_attributes(b, 1, &set), ST_OK);
  // One append takes several pieces in order, a plain text as well as an interned string.
  ArgRecord pieces[2] = {arg_text(0, "and "),
                         arg_string(0, host_string_intern(nullptr, "tail", 4))};
  ASSERT_EQ(invoke_method(b, nullptr, MID_STRING_APPEND, 2, pieces), ST_OK);
  // Far longer than the 13 characters held so far, so the builder has to cope with a sudden
  // growth.
  std::string big(1000, 'x');
  ArgRecord more = arg_text(0, big.data(), static_cast<uint32_t>(big.size()));
  ASSERT_EQ(invoke_method(b, nullptr, MID_STRING_APPEND, 1, &more), ST_OK);
  ArgRecord get = arg_empty(646);
  ASSERT_EQ(object_get_attributes(b, 1, &get), ST_OK);
  EXPECT_EQ(std::string(get.text(), get.text_length()), "head and tail" + big);
  ASSERT_EQ(invoke_method(b, nullptr, 196, 0, nullptr), ST_OK);
  get = arg_empty(646);
  ASSERT_EQ(object_get_attributes(b, 1, &get), ST_OK);
  // After the clearing the attribute can still be read, as a text of length zero.
  EXPECT_EQ(get.text_length(), 0u);
}

}  // namespace
}  // namespace qor
