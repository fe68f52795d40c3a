// The host's class system as modules use it: descriptors computed from rows,
// registration once and binding on every request, attribute get and set in
// every value form, object creation by name and property lookup.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/abi/script_document.h"
#include "common/abi/vocabulary.h"
#include "common/class_define.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/object_list.h"
#include "host/host.h"
#include "host/internal.h"

namespace qor {
namespace {

// Serves the descriptor tests through its address alone; they fill tables with it and never call
// it.
Status ok_method(void*, const BindingData*, int32_t, int32_t, ArgRecord*) {
  return 1;
}

// --- descriptor counts

struct DescriptorCase {
  const char* what;
  std::vector<MethodSpec> methods;
  // The expected create_flag, method_count and bound_method_count, in that order.
  uint32_t create, rows, bound;
};

TEST(ClassDescriptorTest, CountsFollowTheRows) {
  // Method 3 sets the create flag only when it comes first, and then it is not counted as a row;
  // placed second it is a row like the others, giving 0, 2, 2. A DeclaredOnly method is counted as
  // a row but not as bound: the graph template has 13 methods, less the creating one is 12 rows,
  // less 263 is 11 bound. A BoundNoRow method adds to neither count.
  const DescriptorCase cases[] = {
      {"3, 4, 788", {{3, ok_method}, {4, ok_method}, {788, ok_method}}, 1, 2, 2},
      {"graph template",
       {{3, ok_method},
        {183, ok_method},
        {184, ok_method},
        {263, nullptr, MethodKind::DeclaredOnly},
        {4, ok_method},
        {262, ok_method},
        {513, ok_method},
        {1428, ok_method},
        {1429, ok_method},
        {1688, ok_method},
        {1689, ok_method},
        {3375, ok_method},
        {3376, ok_method}},
       1,
       12,
       11},
      {"only create", {{3, ok_method}}, 1, 0, 0},
      {"no create", {{4, ok_method}, {3, ok_method}}, 0, 2, 2},
      {"bound without a row", {{3, ok_method}, {5729, ok_method, MethodKind::BoundNoRow}}, 1, 0, 0},
  };
  for (const DescriptorCase& c : cases) {
    ClassSpec spec{"TEMPLATE", "GRAPH",          "TEMPLATE.TEMPLATE",
                   "QORGRAF ", c.methods.data(), static_cast<uint32_t>(c.methods.size())};
    // The caller supplies the storage for the tables. One row for each method is enough, as no
    // kind of method takes more than one.
    std::vector<MethodRow> rows(c.methods.size());
    ClassDescriptor d;
    // These specs have no attributes; the arrays have one element because C++ allows none of
    // length zero.
    AttrRow a[1];
    OwnedRow o[1];
    const char* mod[1] = {spec.module_text};
    const char* par[1] = {spec.parent};
    class_descriptor_fill(spec, nullptr, &d, rows.data(), a, o, mod, par);
    EXPECT_EQ(d.create_flag, c.create) << c.what;
    EXPECT_EQ(d.create_flag_again, c.create) << c.what;
    EXPECT_EQ(d.method_count, c.rows) << c.what;
    EXPECT_EQ(d.bound_method_count, c.bound) << c.what;
    EXPECT_EQ(d.const701, 701u);
    EXPECT_EQ(d.const64, 64u);
    // This holds for the case with only a creating method too, although its method_count is 0. A
    // class without a single method has no module text at all, as
    // NoRowsGivesNullTablesAndNoModuleText shows.
    EXPECT_EQ(d.module_text_count, 1u);
    // No other flag is set here; an attribute with an owned text would add CLASS_FLAG_OWNED_ROWS,
    // as the ATTRS class below does.
    EXPECT_EQ(d.flags, CLASS_FLAG_BASE);
  }
}

TEST(ClassDescriptorTest, DeclaredOnlyRowCarriesItsOwnNumber) {
  // The second method has no function to bind, so its number is all that the row can carry. The
  // number appears twice, in number and in declared_only, while an ordinary row keeps 0 in
  // declared_only.
  const MethodSpec m[] = {{3, ok_method}, {263, nullptr, MethodKind::DeclaredOnly}};
  ClassSpec spec{"TEMPLATE", "X", "TEMPLATE.TEMPLATE", "QORGRAF ", m, 2};
  MethodRow rows[2];
  ClassDescriptor d;
  AttrRow a[1];
  OwnedRow o[1];
  const char* mod[1] = {spec.module_text};
  const char* par[1] = {spec.parent};
  class_descriptor_fill(spec, nullptr, &d, rows, a, o, mod, par);
  EXPECT_EQ(rows[1].number, 263);
  EXPECT_EQ(rows[1].declared_only, 263);
  EXPECT_EQ(rows[1].minus_one_a, -1);
  EXPECT_EQ(rows[1].minus_one_b, -1);
  EXPECT_EQ(rows[0].declared_only, 0);
}

TEST(ClassDescriptorTest, NoRowsGivesNullTablesAndNoModuleText) {
  // The spec stops after the module text, which leaves its method and attribute tables empty. The
  // descriptor must then hold null and not the addresses of the arrays passed in, while the parent
  // is still counted.
  ClassSpec spec{"MONOSPACE", "VIEWX", "RPX.RPX", "QORGRAF "};
  ClassDescriptor d;
  MethodRow m[1];
  AttrRow a[1];
  OwnedRow o[1];
  const char* mod[1] = {spec.module_text};
  const char* par[1] = {spec.parent};
  class_descriptor_fill(spec, nullptr, &d, m, a, o, mod, par);
  EXPECT_EQ(d.methods, nullptr);
  EXPECT_EQ(d.attributes, nullptr);
  EXPECT_EQ(d.module_texts, nullptr);
  EXPECT_EQ(d.module_text_count, 0u);
  EXPECT_EQ(d.parent_count, 1u);
  EXPECT_EQ(d.create_flag, 0u);
  EXPECT_EQ(d.method_count, 0u);
}

// --- a class with one attribute of every form

struct Part {
  // The number after each field is its byte offset. The rows of kAttrs take the same offsets
  // through offsetof, so a field can move without breaking them, but its width must go on matching
  // the value type of its row.
  int32_t number;    // 0
  double real;       // 8
  void* pointer;     // 16
  void* object;      // 24
  HostString* name;  // 32
  uint8_t yes;       // 40
  // Fills bytes 41 to 47, so that the handle begins at 48 on an eight-byte boundary.
  uint8_t pad[7];
  // Two words, because a handle's length is kept along with its pointer; the round trip checks
  // both.
  uint64_t handle[2];      // 48
  OwnedText owned;         // 64
  uint64_t plain_text[2];  // 88
};

// One value for the whole process and not one for each object, since attribute 1010 has no field
// in Part.
int32_t g_accessor_value = 0;
// Answers both directions of attribute 1010: a get overwrites the whole record and every other op
// is taken as a set. The record it builds has key 0, yet the round trip expects key 1010 back, so
// the key has to be put right after this returns.
Status accessor(void*, const BindingData*, int32_t op, int32_t, ArgRecord* rec) {
  if (op == OP_GET_ATTRIBUTES) {
    *rec = arg_int(0, g_accessor_value);
  } else {
    g_accessor_value = rec->as_int();
  }
  return ST_OK;
}

// The parent makes the object, so it has to run first: until then there is no instance whose Part
// could be filled. A negative status goes straight back with nothing touched, and any other status
// of the parent is passed on unchanged.
Status attrs_create(void* first, const BindingData* data, int32_t, int32_t count, ArgRecord* args) {
  void* object = nullptr;
  Status s = create_through_parent(first, data, count, args, &object);
  if (s < 0) return s;
  // The value 7 is the mark by which later tests see that this method ran and that a refused set
  // left the attribute alone.
  instance_part<Part>(object, data)->number = 7;
  return s;
}

constexpr MethodSpec kAttrMethods[] = {{3, &attrs_create}};
// Offset -1 marks the attributes without a field in Part. For 1009 the 23 is a bit number in the
// switch bits of the instance header: 23 / 8 is byte 2 with 7 left over, and counting from the top
// bit 0x80 >> 7 gives mask 0x01. 1010 goes through accessor instead. 1008 is the single owned row,
// whose text the instance copies and has to release.
constexpr AttrSpec kAttrs[] = {
    {1001, offsetof(Part, number), ATTR_PLAIN, AT_INT},
    {1002, offsetof(Part, real), ATTR_PLAIN, AT_DOUBLE},
    {1003, offsetof(Part, pointer), ATTR_PLAIN, AT_POINTER},
    {1004, offsetof(Part, object), ATTR_PLAIN, AT_OBJECT},
    {1005, offsetof(Part, name), ATTR_PLAIN, AT_STRING},
    {1006, offsetof(Part, yes), ATTR_PLAIN, AT_YESNO},
    {1007, offsetof(Part, handle), ATTR_PLAIN, AT_HANDLE},
    {1008, offsetof(Part, owned), ATTR_OWNED, AT_TEXT},
    {1009, -1, ATTR_PLAIN, AT_YESNO, 23},
    {1010, -1, ATTR_SPECIAL, AT_INT, 0, &accessor},
    {1011, offsetof(Part, plain_text), ATTR_PLAIN, AT_TEXT},
};

int g_requests = 0;
// Answers requests for the class ATTRS and refuses every other class text; the family is not
// looked at. Flag 0 returns before the cell is read. class_define is called on each request, the
// first as well as the later ones, and it is the request's registration that decides whether the
// class is registered or just bound again.
Status attrs_provider(void*, int32_t flag, ClassRequest** cell) {
  if (flag == 0) return ST_OK;
  ClassRequest* r = *cell;
  // The text is compared by its length and not up to a zero byte.
  if (std::string(r->class_text, r->class_length) != "ATTRS") return ST_UNKNOWN_CLASS;
  ++g_requests;
  return class_define(r, {"TEST", "ATTRS", "RPX.RPX", "QORTEST ", kAttrMethods, 1, kAttrs,
                          row_count(kAttrs), sizeof(Part)});
}

class AttributeTest : public ::testing::Test {
 protected:
  // Runs once for the suite, so the provider is added a single time however many tests use the
  // fixture.
  static void SetUpTestSuite() {
    host::host_start();
    host::class_provider_add(&attrs_provider, nullptr, "attrs");
  }
  void SetUp() override {
    // Taken before the object is made, so that the count must come back to exactly this number
    // once it is destroyed.
    baseline_ = host::live_object_count();
    ASSERT_EQ(host::object_new("TEST", "ATTRS", &object_), ST_OK);
    // Drops whatever making the object recorded, so that a test counts just the messages it
    // causes.
    host::host_records_clear();
  }
  void TearDown() override {
    host::object_destroy(object_);
    // Catches an object that a test left alive, whichever test it was.
    EXPECT_EQ(host::live_object_count(), baseline_);
  }
  void* object_ = nullptr;
  uint64_t baseline_ = 0;
};

TEST_F(AttributeTest, EveryValueFormRoundTrips) {
  // Only its address is used, as a pointer that is easy to recognise when it comes back.
  int marker = 0;
  HostString* s = host_string_intern(nullptr, "abc", 3);
  ArgRecord handle = arg_handle(1007, &marker);
  // A length unlike any default, to show that a handle keeps its second word as well as its
  // pointer.
  handle.length = 99;
  // One record for each row of kAttrs, in the same order. The checks below go by position, so a
  // new attribute belongs at the end or shifts every index after it.
  ArgRecord set[] = {arg_int(1001, -12),
                     arg_double(1002, 2.5),
                     arg_pointer(1003, &marker),
                     arg_object(1004, object_),
                     arg_string(1005, s),
                     arg_yesno(1006, true),
                     handle,
                     arg_text(1008, "owned text"),
                     arg_yesno(1009, true),
                     arg_int(1010, 41),
                     arg_text(1011, "plain")};
  ASSERT_EQ(object_set_attributes(object_, std::size(set), set), ST_OK);

  ArgRecord get[std::size(set)];
  // A get record brings just the key; the type and the value are filled in by the call, which is
  // why the types are checked as well.
  for (size_t i = 0; i < std::size(set); ++i) get[i] = arg_empty(set[i].key);
  ASSERT_EQ(object_get_attributes(object_, std::size(get), get), ST_OK);
  EXPECT_EQ(get[0].type, AT_INT);
  EXPECT_EQ(get[0].as_int(), -12);
  EXPECT_EQ(get[1].as_double(), 2.5);
  EXPECT_EQ(get[2].as_ptr(), &marker);
  EXPECT_EQ(get[3].type, AT_OBJECT);
  EXPECT_EQ(get[3].as_ptr(), object_);
  // An interned string comes back as the same pointer, whereas the owned text in get[7] must be at
  // another address than the one it was set from.
  EXPECT_EQ(get[4].as_ptr(), s);
  EXPECT_EQ(get[5].type, AT_YESNO);
  EXPECT_TRUE(get[5].as_yes());
  EXPECT_EQ(get[6].as_ptr(), &marker);
  EXPECT_EQ(get[6].length, 99u);
  EXPECT_EQ(std::string(get[7].text(), get[7].text_length()), "owned text");
  EXPECT_NE(get[7].text(), set[7].text());  // the instance keeps its own copy
  EXPECT_TRUE(get[8].as_yes());
  // The accessor answered with key 0, so this shows that the key asked for is restored.
  EXPECT_EQ(get[9].key, 1010);
  EXPECT_EQ(get[9].as_int(), 41);
  EXPECT_EQ(std::string(get[10].text(), get[10].text_length()), "plain");

  // Bit 23 lives in byte 2 under mask 0x01.
  EXPECT_EQ(static_cast<InstanceHeader*>(object_)->switch_bits[2], 0x01);
  // Switching off has to clear the bit and not merely skip setting it.
  ArgRecord off = arg_yesno(1009, false);
  ASSERT_EQ(object_set_attributes(object_, 1, &off), ST_OK);
  EXPECT_EQ(static_cast<InstanceHeader*>(object_)->switch_bits[2], 0x00);
}

// An owned text set in turn empty, filled and empty again reads back as
// set each time, an empty one a text of no characters that takes no block,
// and nothing is left behind when the object goes (the fixture counts).
TEST_F(AttributeTest, AnOwnedTextSetEmptyTakesNoBlockAndReadsBackEmpty) {
  // The order covers an empty text set on a fresh object, after a long text and after a short one,
  // and a text set again after an empty one.
  const char* const texts[] = {"", "owned text", "", "x", ""};
  for (const char* text : texts) {
    // Counted before each set: going from a filled text to an empty one may lower the count by the
    // block released, so the check below allows fewer blocks but never one more.
    const uint64_t blocks = host::live_block_count();
    ArgRecord set = arg_text(1008, text);
    ASSERT_EQ(object_set_attributes(object_, 1, &set), ST_OK) << text;
    ArgRecord get = arg_empty(1008);
    ASSERT_EQ(object_get_attributes(object_, 1, &get), ST_OK);
    // An empty text still has an address, so a reader can go by the length or by the closing zero
    // without testing for null.
    ASSERT_NE(get.text(), nullptr) << text;
    EXPECT_EQ(std::string(get.text(), get.text_length()), text);
    EXPECT_EQ(get.text()[get.text_length()], '\0');
    if (*text == '\0') EXPECT_LE(host::live_block_count(), blocks) << "an empty text's block";
  }
}

TEST_F(AttributeTest, CreateMethodInitialisesItsPart) {
  // Nothing has been set on this object, so the 7 can only come from attrs_create.
  ArgRecord get = arg_empty(1001);
  ASSERT_EQ(object_get_attributes(object_, 1, &get), ST_OK);
  EXPECT_EQ(get.as_int(), 7);
}

TEST_F(AttributeTest, WrongTypeAndUnknownAttributeAreRejectedWithAMessage) {
  // A text for an integer, a key that no row has, and a double for an object: the type is checked
  // against the row before anything is stored.
  ArgRecord bad[] = {arg_text(1001, "x"), arg_int(4242, 1), arg_double(1004, 1.0)};
  for (ArgRecord& r : bad) {
    // Each refusal must record exactly one message, so the list is emptied before each try.
    host::host_records_clear();
    EXPECT_EQ(object_set_attributes(object_, 1, &r), ST_ARG_REJECTED) << r.key;
    ASSERT_EQ(host::host_records().size(), 1u);
    EXPECT_EQ(host::host_records()[0].group, 990);
  }
  ArgRecord get = arg_empty(1001);
  ASSERT_EQ(object_get_attributes(object_, 1, &get), ST_OK);
  EXPECT_EQ(get.as_int(), 7);  // unchanged
}

// Plays the part of a later request for a class that the host already knows. The request is built
// by hand and given the node of the registered class, and the provider is then called directly.
// Binding must take place again while the count of registrations stays as it was.
TEST_F(AttributeTest, SecondRequestRebindsWithoutRegistering) {
  host::ClassInfo before;
  ASSERT_TRUE(host::class_info("TEST.ATTRS", &before));
  ClassRequest again{};
  again.class_text = "ATTRS";
  again.class_length = 5;
  again.family_text = "TEST";
  again.family_length = 4;
  const ClassNode* node = nullptr;
  ASSERT_EQ(host_class_find("TEST", 4, "ATTRS", 5, &node), ST_OK);
  // This link to the existing node is what tells the request apart from a first one.
  again.registration = const_cast<ClassNode*>(node);
  ClassRequest* cell = &again;
  ASSERT_EQ(attrs_provider(nullptr, 1, &cell), ST_OK);
  host::ClassInfo after;
  ASSERT_TRUE(host::class_info("TEST.ATTRS", &after));
  EXPECT_EQ(after.register_calls, before.register_calls);
  // Just the two functions of the class are bound, the creating method and the accessor of 1010;
  // the other attributes are plain data.
  EXPECT_EQ(after.bound, (std::vector<int32_t>{3, 1010}));
  EXPECT_EQ(again.bind_word, 1u);
  EXPECT_EQ(after.descriptor.attribute_count, row_count(kAttrs));
  // Of the eleven attributes only 1008 is owned.
  EXPECT_EQ(after.descriptor.owned_count, 1u);
  EXPECT_EQ(after.descriptor.flags, CLASS_FLAG_BASE | CLASS_FLAG_OWNED_ROWS);
  EXPECT_EQ(after.instance_size, sizeof(Part));
}

TEST(ObjectTest, UnknownClassAndMissingArgumentsFailWithAMessage) {
  host::host_start();
  host::host_records_clear();
  void* object = nullptr;
  // A failed creation must leave the caller's pointer null.
  EXPECT_EQ(host::object_new("NOSUCH", "THING", &object), ST_UNKNOWN_CLASS);
  EXPECT_EQ(object, nullptr);
  ASSERT_FALSE(host::host_records().empty());
  EXPECT_EQ(host::host_records().back().group, 990);
  // The message names the class as family and name joined by a dot.
  EXPECT_EQ(host::host_records().back().inserts[0], "NOSUCH.THING");

  // The class manager needs the family and the class name both, so the family alone is refused
  // just as an empty argument list is.
  ArgRecord only_family[] = {arg_text(ARG_FAMILY, "collection")};
  EXPECT_EQ(invoke_method(host::class_manager(), nullptr, MID_NEW_OBJECT, 1, only_family),
            ST_ARG_REJECTED);
  EXPECT_EQ(invoke_method(host::class_manager(), nullptr, MID_NEW_OBJECT, 0, nullptr),
            ST_ARG_REJECTED);
}

TEST(PropertyTest, FindsOwnAndParentPropertiesAndClearsOnMiss) {
  host::host_start();
  void* parent = nullptr;
  void* child = nullptr;
  ASSERT_EQ(host::object_new("collection", "associativeArray", &parent), ST_OK);
  ASSERT_EQ(host::object_new("collection", "associativeArray", &child), ST_OK);
  // Puts a value under a name. The value's own key is replaced by ARG_ITEM, so callers may build
  // it with any key, and since it is passed by value their record stays as it was.
  auto put = [](void* set, const char* name, ArgRecord value) {
    ArgRecord recs[] = {arg_text(ARG_MAIN, name), value};
    recs[1].key = ARG_ITEM;
    return invoke_method(set, nullptr, MID_PUT, 2, recs);
  };
  ASSERT_EQ(put(parent, "color", arg_text(0, "red")), ST_OK);
  ASSERT_EQ(put(child, "width", arg_int(0, 12)), ST_OK);
  // The entry ^P_S_T^ is the link by which the search goes on to the parent.
  ASSERT_EQ(put(child, "^P_S_T^", arg_object(0, parent)), ST_OK);

  // The same record serves all four searches on purpose: the third one starts with the text red
  // still in it, so a miss has to clear the type and the address and cannot merely leave the
  // record alone.
  ArgRecord out;
  find_pst_property(&out, child, host_string_intern(nullptr, "width", 5), false);
  EXPECT_EQ(out.type, AT_INT);
  EXPECT_EQ(out.as_int(), 12);

  find_pst_property(&out, child, host_string_intern(nullptr, "color", 5), true);
  EXPECT_EQ(std::string(out.text(), out.text_length()), "red");

  // The same name was found a step earlier; without leave to search the parents it is a miss.
  find_pst_property(&out, child, host_string_intern(nullptr, "color", 5), false);
  EXPECT_EQ(out.type, AT_NONE);
  EXPECT_EQ(out.address, nullptr);

  // Missing from the child and from its parent, so the search ends at the last link without a
  // result.
  find_pst_property(&out, child, host_string_intern(nullptr, "depth", 5), true);
  EXPECT_EQ(out.type, AT_NONE);

  // The child goes first, because it holds the link to the parent.
  host::object_destroy(child);
  host::object_destroy(parent);
}

// An associative array as an annotate observation is read: whether it holds
// a name (166), the type code of the value held (176: 20 text, 5 double,
// 3 integer, 1 one character), and an entry taken out by name (179); the
// entries after it keep their names.
TEST(HostClassesTest, AssociativeArraysAnswerPresenceTypesAndRemovalByName) {
  host::host_start();
  void* set = nullptr;
  ASSERT_EQ(host::object_new("collection", "associativeArray", &set), ST_OK);
  // One value of each type code the check asks for, put in an order that leaves entries on both
  // sides of X when it is removed.
  const std::pair<const char*, ArgRecord> entries[] = {{"TEXT", arg_text(0, "hello")},
                                                       {"X", arg_double(0, 2.5)},
                                                       {"AXIS", arg_int(0, 3)},
                                                       {"POSITION", arg_flag(0, '<')}};
  for (const auto& [name, value] : entries) {
    ArgRecord put[2] = {arg_text(ARG_MAIN, name), value};
    ASSERT_EQ(invoke_method(set, nullptr, MID_PUT, 2, put), ST_OK);
  }
  struct Case {
    const char* name;
    int32_t present;
    int32_t type;
  };
  // Asks for one name twice, first for its presence and then for the type of its value. An ASSERT
  // that fails in here leaves only the lambda, so the entries after it are still checked.
  const auto check = [&](const Case& c) {
    SCOPED_TRACE(c.name);
    // Starts at -1, which is neither answer, so a call that wrote nothing would show even for an
    // absent name.
    ArgRecord has[2] = {arg_text(ARG_MAIN, c.name), arg_int(ARG_MAIN, -1)};
    ASSERT_EQ(invoke_method(set, nullptr, MID_ITEM_PRESENT, 2, has), ST_OK);
    EXPECT_EQ(has[1].as_int(), c.present);
    ArgRecord type[2] = {arg_text(ARG_MAIN, c.name), arg_int(ARG_MAIN, 0)};
    // A missing name is an ordinary answer to the first question but ST_NOT_FOUND to this one, and
    // then the type is not read.
    EXPECT_EQ(invoke_method(set, nullptr, MID_COUNT, 2, type), c.present ? ST_OK : ST_NOT_FOUND);
    if (c.present != 0) EXPECT_EQ(type[1].value.i32, c.type);
  };
  for (const Case& c : {Case{"TEXT", 1, AT_TEXT}, Case{"X", 1, AT_DOUBLE}, Case{"AXIS", 1, AT_INT},
                        Case{"POSITION", 1, AT_FLAG}, Case{"Y", 0, 0}}) {
    check(c);
  }
  ArgRecord remove = arg_text(ARG_MAIN, "X");
  EXPECT_EQ(invoke_method(set, nullptr, MID_REMOVE_ITEM, 1, &remove), ST_OK);
  // The second removal of the same name finds nothing, which also proves that the first one took
  // the entry out.
  EXPECT_EQ(invoke_method(set, nullptr, MID_REMOVE_ITEM, 1, &remove), ST_NOT_FOUND);
  check({"X", 0, 0});
  // The empty record names the type wanted back. AXIS and TEXT stand on either side of the removed
  // entry, so both are read again.
  ArgRecord get[2] = {arg_text(ARG_MAIN, "AXIS"), arg_empty(ARG_MAIN, AT_INT)};
  ASSERT_EQ(invoke_method(set, nullptr, MID_GET, 2, get), ST_OK);
  EXPECT_EQ(get[1].as_int(), 3);
  ArgRecord text[2] = {arg_text(ARG_MAIN, "TEXT"), arg_empty(ARG_MAIN, AT_TEXT)};
  ASSERT_EQ(invoke_method(set, nullptr, MID_GET, 2, text), ST_OK);
  EXPECT_EQ(std::string(text[1].text(), text[1].text_length()), "hello");
  EXPECT_EQ(host::message_text(685, 170, {}),
            "WARNING 685-170: A fill colour of the radar chart names no colour; the fill is left "
            "out.");
  host::object_destroy(set);
}

// A list's items by position: inserted at a position, taken out at a
// position or by the object they hold (the object stays), and walked by an
// iterator that can be moved to a position.
TEST(CollectionTest, ListItemsInsertedTakenOutAndWalkedByPosition) {
  host::host_start();
  void* list = nullptr;
  ASSERT_EQ(host::object_new("collection", "list", &list), ST_OK);
  // The numbers in it never matter; the list holds the addresses.
  int objects[5] = {};
  // Spells the list as letters by the distance of each pointer from the start of the array, so an
  // item &objects[2] gives c.
  const auto names = [&] {
    std::string out;
    for (void* item : object_list_items(list)) {
      out += static_cast<char>('a' + (static_cast<int*>(item) - objects));
    }
    return out;
  };
  struct Step {
    char op;  // 'a' append, 'i' insert at, 'r' remove at, 'o' remove the object
    int object, position;
    Status status;
    const char* after;
  };
  // Positions count from 1. Inserting at one past the end appends, as at 4 with three items, but 6
  // with four items is refused and the list stays the same. After cabd the object a is taken out,
  // leaving cbd, and a second try finds nothing. Position 2 then removes b, position 3 is past the
  // end of cd, and inserting b at 2 gives cbd again. The field a step does not use is 0.
  const Step steps[] = {
      {'a', 0, 0, ST_OK, "a"},
      {'a', 1, 0, ST_OK, "ab"},
      {'i', 2, 1, ST_OK, "cab"},
      {'i', 3, 4, ST_OK, "cabd"},
      {'i', 4, 6, ST_ARG_REJECTED, "cabd"},
      {'o', 0, 0, ST_OK, "cbd"},
      {'o', 0, 0, ST_NOT_FOUND, "cbd"},
      {'r', 0, 2, ST_OK, "cd"},
      {'r', 0, 3, ST_NOT_FOUND, "cd"},
      {'i', 1, 2, ST_OK, "cbd"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(1, step.op) + std::to_string(step.position));
    void* object = &objects[step.object];
    Status s = ST_OK;
    switch (step.op) {
      case 'a':
        s = object_list_append(list, object);
        break;
      case 'i':
        s = object_list_insert(list, step.position, object);
        break;
      case 'r':
        s = object_list_remove_at(list, step.position);
        break;
      default:
        s = object_list_remove(list, object);
    }
    EXPECT_EQ(s, step.status);
    EXPECT_EQ(names(), step.after);
  }
  // The walk: from the start, moved to a position, past the end.
  ObjectListWalk walk;
  // The list is cbd here, so the start is c and position 3 is d.
  ASSERT_EQ(walk.start(list), ST_OK);
  void* item = nullptr;
  ASSERT_EQ(walk.current(&item), ST_OK);
  EXPECT_EQ(item, &objects[2]);
  ASSERT_EQ(walk.seek(3), ST_OK);
  ASSERT_EQ(walk.current(&item), ST_OK);
  EXPECT_EQ(item, &objects[3]);
  ASSERT_EQ(walk.next(), ST_OK);
  ASSERT_EQ(walk.current(&item), ST_OK);
  // Being past the end is no error: current answers ST_OK with a null item, which is how a loop
  // knows when to stop.
  EXPECT_EQ(item, nullptr);
  EXPECT_EQ(walk.seek(5), ST_NOT_FOUND);
  // A walk that has run past the end and had a seek refused can still be moved back to a valid
  // position.
  ASSERT_EQ(walk.seek(2), ST_OK);
  ASSERT_EQ(walk.current(&item), ST_OK);
  EXPECT_EQ(item, &objects[1]);
  // The objects are not the list's: emptied without destroying them.
  ASSERT_EQ(invoke_method(list, nullptr, MID_CLEAR, 0, nullptr), ST_OK);
  host::object_destroy(list);
}

// Texts put into a list are the list's own copies, each ending with a zero;
// replacing one by a longer or shorter text, putting an item's own text
// again and emptying the list and filling it again keep every text whole.
TEST(CollectionTest, TextsAreCopiedWholeThroughReplacementsAndRemovals) {
  host::host_start();
  void* list = nullptr;
  ASSERT_EQ(host::object_new("collection", "list", &list), ST_OK);
  // Passes the length with the text, so the list has to add the closing zero itself.
  auto put = [&](const std::string& text) {
    ArgRecord r = arg_text(0, text.data(), static_cast<uint32_t>(text.size()));
    return invoke_method(list, nullptr, MID_PUT, 1, &r);
  };
  auto replace = [&](int32_t index, ArgRecord value) {
    ArgRecord r[2] = {arg_int(ARG_INDEX, index), value};
    return invoke_method(list, nullptr, MID_REPLACE, 2, r);
  };
  // Reads an item and checks its ending. EXPECT is used because ASSERT cannot stand in a function
  // that returns a value.
  auto get = [&](int32_t index) {
    ArgRecord r[2] = {arg_int(ARG_INDEX, index), arg_empty(ARG_ITEM)};
    EXPECT_EQ(invoke_method(list, nullptr, MID_GET, 2, r), ST_OK);
    EXPECT_EQ(r[1].type, AT_TEXT);
    // The text ends with a zero right after its length.
    EXPECT_EQ(std::strlen(r[1].text()), r[1].text_length());
    return std::string(r[1].text(), r[1].text_length());
  };
  const std::string long_text(20000, 'x');
  std::string source = "first";
  ASSERT_EQ(put(source), ST_OK);
  // The caller's string changes after the put, and item 1 must still read first.
  source = "changed after the put";
  ASSERT_EQ(put(""), ST_OK);
  ASSERT_EQ(put(long_text), ST_OK);
  EXPECT_EQ(get(1), "first");
  EXPECT_EQ(get(2), "");
  EXPECT_EQ(get(3), long_text);
  // Item 1 grows, shrinks and is set to the same text twice in a row at the end; item 2 goes from
  // empty to 20001 characters, and item 3 from 20000 characters to none.
  const struct {
    int32_t index;
    std::string text;
  } steps[] = {{1, "a much longer text than before"},
               {1, "short"},
               {2, long_text + "y"},
               {3, ""},
               {1, "short"}};
  for (const auto& step : steps) {
    // Cut to 20 characters, or the trace would print a text of 20000.
    SCOPED_TRACE(step.text.substr(0, 20));
    ASSERT_EQ(
        replace(step.index, arg_text(0, step.text.data(), static_cast<uint32_t>(step.text.size()))),
        ST_OK);
    EXPECT_EQ(get(step.index), step.text);
  }
  // An item's own text put again in its place, and into another item.
  ArgRecord own[2] = {arg_int(ARG_INDEX, 2), arg_empty(ARG_ITEM)};
  ASSERT_EQ(invoke_method(list, nullptr, MID_GET, 2, own), ST_OK);
  // The record came back under ARG_ITEM; key 0 is what the other replacements use.
  own[1].key = 0;
  // The record may point at the very text being replaced, so the old text must not be released
  // before it has been copied. It is used once more in the next call, so its address has to
  // outlast the first replacement too.
  ASSERT_EQ(replace(2, own[1]), ST_OK);
  ASSERT_EQ(replace(1, own[1]), ST_OK);
  EXPECT_EQ(get(2), long_text + "y");
  EXPECT_EQ(get(1), long_text + "y");
  // Takes out all three items from position 1, so the next text put in becomes item 1 again.
  ArgRecord remove[2] = {arg_int(ARG_INDEX, 1), arg_int(ARG_REMOVE_COUNT, 3)};
  ASSERT_EQ(invoke_method(list, nullptr, MID_REMOVE, 2, remove), ST_OK);
  ASSERT_EQ(put("again"), ST_OK);
  EXPECT_EQ(get(1), "again");
  host::object_destroy(list);
}

}  // namespace
}  // namespace qor
