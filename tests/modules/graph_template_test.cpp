// The graph template classes through the real host and qorgraf: the root's
// lists and the methods that grow the tree, chart data and roles, axes and
// legends, patterns and symbols from definition records, the record groups
// their saves write and the bounds their loads keep.
#include "common/abi/graph_template.h"

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/abi/parse.h"
#include "common/abi/store.h"
#include "common/abi/template_part.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/internal.h"
#include "host/store/store.h"
#include "tests/modules/module_test_support.h"

namespace qor::testing {
namespace {

// Tests build template objects through the host, call their methods by number with arrays of
// records, and read the results back as attributes or as raw saved bytes. The fixture gives a test
// its own store directory and owns the objects no parent holds, so a test can save an item, change
// its bytes, write it back and load it again. That order matters, since rewriting and loading both
// need an item saved earlier under the same name. The byte helpers find a tag and the aligned
// value behind it, which is how tests pin down the saved layout or damage a count on purpose.
// Live-object counts taken around a call show whether a refusal, an update or a clearing left
// objects behind.
HostString* str(std::string_view text) {
  return host_string_new(nullptr, text.data(), static_cast<uint32_t>(text.size()));
}

// Owns two things for the length of a test: the temporary store directory and the objects in
// objects_. Children made by a method of their parent, such as charts or roles, are not entered in
// objects_; they are reached through the parent's lists.
class GraphTemplateTest : public ModulesTest {
 protected:
  void SetUp() override {
    ModulesTest::SetUp();
    std::string templ = (std::filesystem::temp_directory_path() / "qor-graph-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place and creates the directory, so it needs a
    // writable string, and dir_ can be taken from that string only afterwards.
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    host::store_set_root(dir_);
    host::option_set(OPT_GENERIC, "1");
  }
  void TearDown() override {
    // Goes from newest to oldest, so an object made or loaded later is gone before the ones it may
    // have been built upon. This also runs before the store directory is removed.
    for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) host::object_destroy(*it);
    host::option_set(OPT_GENERIC, "");
    std::filesystem::remove_all(dir_);
  }
  // With keep false the object stays out of objects_ and TearDown does not destroy it. The tests
  // pass false for the axis, reference line and legend they then attach to a parent. The name is
  // set as an ordinary attribute after creation, so an object made without one keeps whatever its
  // class starts with.
  void* make(const char* cls, const char* name = nullptr, bool keep = true) {
    void* o = nullptr;
    EXPECT_EQ(host::object_new("template", cls, &o), ST_OK) << cls;
    if (name != nullptr) set(o, arg_string(ARG_NAME, str(name)));
    if (keep) objects_.push_back(o);
    return o;
  }
  // Takes the record by value so that it has an address to pass on. Positive statuses count as
  // success here. A failing ASSERT_GE returns from this helper alone, and the calling test carries
  // on.
  static void set(void* o, ArgRecord r) { ASSERT_GE(object_set_attributes(o, 1, &r), 0); }
  // A read through 263 with its two leading records.
  static ArgRecord read(void* o, int16_t id, uint8_t type) {
    uint8_t scratch[16] = {};
    // The attribute asked for is the third record, with its id and wanted type filled in
    // beforehand; the method answers in place, so args[2] is the result. An attribute that is not
    // held still gives ST_OK and is marked on the record itself, which is why absence is tested
    // with arg_not_held.
    ArgRecord args[3] = {arg_empty(0, AT_BUFFER), arg_handle(0, scratch), arg_empty(id, type)};
    EXPECT_EQ(invoke_method(o, nullptr, MID_GET_ATTRIBUTE, 3, args), ST_OK);
    return args[2];
  }
  // Drops the not-held mark along with the record, so a test that must tell a held zero from a
  // missing attribute has to use read instead.
  static int32_t read_int(void* o, int16_t id) { return read(o, id, AT_INT).as_int(); }
  // Asks the collection directly for its item count, without the two leading records that read
  // sends. It serves lists and associative arrays alike.
  static int32_t count_of(void* list) {
    ArgRecord r = arg_empty(ATTR_ITEM_COUNT, AT_INT);
    object_get_attributes(list, 1, &r);
    return r.as_int();
  }
  // Positions count from 1, so a loop from 0 has to pass i + 1. The returned object is not entered
  // in objects_ and stays with its list.
  static void* item(void* list, int32_t i) {
    ArgRecord get[2] = {arg_int(ARG_INDEX, i), arg_empty(ARG_ITEM, AT_OBJECT)};
    EXPECT_EQ(invoke_method(list, nullptr, MID_GET, 2, get), ST_OK);
    return get[1].as_ptr();
  }
  static Status call(void* o, int32_t method, std::vector<ArgRecord> args, void** out = nullptr) {
    const Status s =
        invoke_method(o, nullptr, method, static_cast<int32_t>(args.size()), args.data());
    // Methods that make an object return it in their first record, so callers that pass out must
    // put the ARG_OUT_OBJECT record first. The records are this function's own copy, and out is
    // the one way to see that answer. It is written whatever the status was.
    if (out != nullptr) *out = args[0].as_ptr();
    return s;
  }
  static Status add_chart(void* root, const char* name, int32_t kind, void** out = nullptr) {
    return call(root, MID_ADD_CHART,
                {arg_object(ARG_OUT_OBJECT, nullptr), arg_string(ARG_NAME, str(name)),
                 arg_int(GA_CHART_KIND, kind)},
                out);
  }
  // The "_def_" member of the object saved as an item of that name.
  std::vector<uint8_t> saved(void* object, const char* name) {
    EXPECT_EQ(host::store_save_object(name, object), ST_OK);
    host::StoreItem stored;
    EXPECT_EQ(host::store_item_read(name, &stored), ST_OK);
    // The member points into the local item, so its bytes are copied out before the return.
    // Without the member the result is an empty vector, for which find_tag_value answers npos.
    const host::StoreMember* m = stored.find("_def_");
    return m != nullptr ? m->data : std::vector<uint8_t>();
  }
  // Reads the whole item first and replaces one member, so the other members go back unchanged.
  // The item must exist already and hold a "_def_" member, since the result of find is used
  // directly.
  void rewrite(const char* name, const std::vector<uint8_t>& def) {
    host::StoreItem stored;
    ASSERT_EQ(host::store_item_read(name, &stored), ST_OK);
    stored.find("_def_")->data = def;
    ASSERT_EQ(host::store_item_write(name, stored), ST_OK);
  }
  // Clears the caller's pointer first, so a refused load cannot leave the object of an earlier one
  // in it. An object that does come back is entered in objects_ whatever the status.
  Status load(const char* name, void** out) {
    *out = nullptr;
    const Status s = host::store_load_object(name, out);
    if (*out != nullptr) objects_.push_back(*out);
    return s;
  }

  std::filesystem::path dir_;
  // Destroyed back to front by TearDown. An object that a parent has taken over does not belong
  // here.
  std::vector<void*> objects_;
};

// Copies the bytes instead of casting the pointer, so the offset need not suit the alignment of
// the type. The caller has to make sure that at + 2 does not pass the end.
int16_t i16_at(const std::vector<uint8_t>& d, size_t at) {
  int16_t v;
  std::memcpy(&v, d.data() + at, 2);
  return v;
}
int32_t i32_at(const std::vector<uint8_t>& d, size_t at) {
  int32_t v;
  std::memcpy(&v, d.data() + at, 4);
  return v;
}
// The offset of the 16-bit tag at an even offset that is followed, at the
// next multiple of 4, by the 32-bit value; npos when there is none. With
// `last`, the last such place (a class's group follows the base frame, whose
// attribute records look alike).
size_t find_tag_value(const std::vector<uint8_t>& d, int16_t tag, int32_t value, size_t from = 0,
                      bool last = false) {
  size_t found = std::string::npos;
  for (size_t at = from; at + 8 <= d.size(); at += 2) {
    // Rounds the end of the tag up to a multiple of 4. A tag at 6 ends at 8 and its value starts
    // at 8; a tag at 8 ends at 10 and its value starts at 12, behind two bytes of padding.
    const size_t next = (at + 2 + 3) / 4 * 4;
    if (i16_at(d, at) == tag && next + 4 <= d.size() && i32_at(d, next) == value) {
      found = at;
      // Without `last` the first hit ends the search; with it the loop runs on and a later hit
      // replaces the earlier one.
      if (!last) break;
    }
  }
  return found;
}

TEST_F(GraphTemplateTest, AFreshRootHasEmptyListsZeroCountsAndItsView) {
  void* root = make("graph", "g");
  for (int16_t id : {GA_CHART_COUNT, GA_CHART_DATA_COUNT, GA_AXIS_COUNT, GA_LEGEND_COUNT,
                     GA_PATTERN_COUNT, GA_PATTERN2_COUNT, GA_SYMBOL_COUNT}) {
    SCOPED_TRACE(id);
    const ArgRecord r = read(root, id, AT_INT);
    // A zero alone would not show that the root holds the count, so the mark is checked before the
    // value.
    EXPECT_EQ(arg_not_held(r), 0u);
    EXPECT_EQ(r.as_int(), 0);
  }
  std::vector<void*> lists;
  for (int16_t id : {GA_CHART_LIST, GA_CHART_DATA_LIST, GA_AXIS_LIST, GA_LEGEND_LIST,
                     GA_PATTERN_LIST, GA_PATTERN2_LIST, GA_SYMBOL_LIST}) {
    void* list = read(root, id, AT_OBJECT).as_ptr();
    ASSERT_NE(list, nullptr) << id;
    EXPECT_EQ(count_of(list), 0);
    // Compares the list with those read before it, so two attributes that answered with one shared
    // list would fail.
    for (void* other : lists) EXPECT_NE(other, list);
    lists.push_back(list);
  }
  EXPECT_EQ(text_of(read(root, GA_VIEW_FAMILY, AT_TEXT)), "graph_view");
  EXPECT_EQ(call(root, MID_RETURN_ZERO, {arg_empty(0)}), ST_OK);
  // An attribute the root does not hold is marked and keeps the caller's value.
  const ArgRecord absent = read(root, 4242, AT_INT);
  EXPECT_NE(arg_not_held(absent), 0u);
}

// Kinds 0 to 15: the class of each child; 0 and 15 fail and change nothing.
TEST_F(GraphTemplateTest, AddChartMakesTheKindsClassAndRefusesKindsOutsideTheTable) {
  void* root = make("graph", "g");
  // Indexed by kind, with nullptr for a kind that must be refused. The loop below runs from 0 to
  // 15, so the table needs exactly these sixteen entries.
  const char* classes[] = {nullptr,
                           "TEMPLATE.PLOT",
                           "TEMPLATE.BARCHART",
                           "TEMPLATE.CONTOUR",
                           "TEMPLATE.SURFACE",
                           "TEMPLATE.MAPCHART",
                           "TEMPLATE.PIECHART",
                           "TEMPLATE.BOX",
                           "TEMPLATE.HIGHLOW",
                           "TEMPLATE.SCATTER3D",
                           "TEMPLATE.RADAR",
                           "TEMPLATE.STATGRAPH",
                           "TEMPLATE.AREABAR",
                           "TEMPLATE.KPI",
                           "TEMPLATE.TILE",
                           nullptr};
  int32_t made = 0;
  for (int32_t kind = 0; kind <= 15; ++kind) {
    SCOPED_TRACE(kind);
    // Taken before the call, so a child that was created and then left behind by a refusal would
    // show as a higher count.
    const uint64_t live = host::live_object_count();
    void* chart = nullptr;
    const Status s = add_chart(root, ("c" + std::to_string(kind)).c_str(), kind, &chart);
    if (classes[kind] == nullptr) {
      EXPECT_LT(s, 0);
      EXPECT_EQ(host::live_object_count(), live);
    } else {
      ASSERT_GE(s, 0);
      ++made;
      EXPECT_EQ(class_of(chart), classes[kind]);
      EXPECT_EQ(read_int(chart, GA_CHART_KIND), kind);
      EXPECT_EQ(text_of(read(chart, ARG_NAME, AT_STRING)), "c" + std::to_string(kind));
    }
    // Checked after a refusal as well as after a success: the count is still 0 after kind 0, and
    // it stays at 14 after kind 15.
    EXPECT_EQ(read_int(root, GA_CHART_COUNT), made);
  }
  void* list = read(root, GA_CHART_LIST, AT_OBJECT).as_ptr();
  ASSERT_EQ(count_of(list), 14);
  // Kind 0 added nothing, so the chart of kind 1 is the first item and the position equals the
  // kind up to 14.
  EXPECT_EQ(class_of(item(list, 1)), "TEMPLATE.PLOT");
  EXPECT_EQ(class_of(item(list, 14)), "TEMPLATE.TILE");
}

TEST_F(GraphTemplateTest, ChartDataKeepsItsRolesInCallOrderUntilCleared) {
  void* root = make("graph", "g");
  void* data = nullptr;
  ASSERT_EQ(call(root, MID_ADD_CHART_DATA,
                 {arg_object(ARG_OUT_OBJECT, nullptr), arg_string(ARG_NAME, str("d"))}, &data),
            ST_OK);
  EXPECT_EQ(read_int(root, GA_CHART_DATA_COUNT), 1);
  EXPECT_EQ(read_int(data, GA_ROLE_COUNT), 0);
  const char* names[] = {"Category", "Response", "Group"};
  // Neither these numbers nor the names above are in sorted order, so a list that sorted its roles
  // would fail the checks below.
  const int32_t roles[] = {1, 9, 3};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(call(data, MID_ADD_ROLE,
                   {arg_object(ARG_OUT_OBJECT, nullptr), arg_string(ARG_NAME, str(names[i])),
                    arg_int(GA_ROLE, roles[i]), arg_string(GA_ROLE_COLUMN, str("col"))}),
              ST_OK);
  }
  EXPECT_EQ(read_int(data, GA_ROLE_COUNT), 3);
  void* list = read(data, GA_ROLE_LIST, AT_OBJECT).as_ptr();
  for (int i = 0; i < 3; ++i) {
    void* role = item(list, i + 1);
    EXPECT_EQ(text_of(read(role, ARG_NAME, AT_STRING)), names[i]);
    EXPECT_EQ(read_int(role, GA_ROLE), roles[i]);
    EXPECT_EQ(text_of(read(role, GA_ROLE_COLUMN, AT_STRING)), "col");
  }
  const uint64_t live = host::live_object_count();
  EXPECT_EQ(call(data, MID_CLEAR_ROLES, {arg_empty(0)}), ST_OK);
  // Clearing destroys the three role objects and does not merely take them off the list, hence
  // exactly three fewer live objects.
  EXPECT_EQ(host::live_object_count(), live - 3);
  EXPECT_EQ(read_int(data, GA_ROLE_COUNT), 0);
  // Clearing a list that is already empty succeeds too.
  EXPECT_EQ(call(data, MID_CLEAR_ROLES, {arg_empty(0)}), ST_OK);
}

TEST_F(GraphTemplateTest, AxesAndLegendsCountWhatTheyHoldAndAFullLegendRefuses) {
  void* root = make("graph", "g");
  void* axis = make("axis", nullptr, false);
  void* refline = make("refline", nullptr, false);
  // An empty name gives 1, which is neither ST_OK nor negative, so a plain check for failure would
  // miss it. The reference line is not taken by that call: attaching it again as "R1" leaves a
  // count of 1, not 2. The axis behaves the same way towards the root below.
  EXPECT_EQ(call(axis, MID_AXIS_ATTACH_OBJECT, {arg_string(0, str("")), arg_object(0, refline)}),
            1);
  EXPECT_EQ(call(axis, MID_AXIS_ATTACH_OBJECT, {arg_string(0, str("R1")), arg_object(0, refline)}),
            ST_OK);
  EXPECT_EQ(read_int(axis, GA_REFLINE_COUNT), 1);
  // Reference lines and axis values must sit in two separate lists, so that attaching to one
  // cannot alter the other.
  EXPECT_NE(read(axis, GA_REFLINE_LIST, AT_OBJECT).as_ptr(),
            read(axis, GA_AXIS_VALUES, AT_OBJECT).as_ptr());
  EXPECT_EQ(call(root, MID_ATTACH_AXIS, {arg_string(0, str("")), arg_object(0, axis)}), 1);
  EXPECT_EQ(call(root, MID_ATTACH_AXIS, {arg_string(0, str("X")), arg_object(0, axis)}), ST_OK);
  EXPECT_EQ(read_int(root, GA_AXIS_COUNT), 1);
  // The axis was made without a name; the name given when attaching it becomes its own.
  EXPECT_EQ(text_of(read(axis, ARG_NAME, AT_STRING)), "X");

  void* legend = make("legend", nullptr, false);
  // Fills the legend exactly to its limit, so that the call after the loop is the first one that
  // has to be refused.
  for (int i = 0; i < kLegendMaxEntries; ++i) {
    void* entry = nullptr;
    ASSERT_EQ(call(legend, MID_LEGEND_ADD_ENTRY,
                   {arg_object(ARG_OUT_OBJECT, nullptr),
                    arg_string(ARG_NAME, str("e" + std::to_string(i)))},
                   &entry),
              ST_OK);
    EXPECT_EQ(text_of(read(entry, ARG_NAME, AT_STRING)), "e" + std::to_string(i));
  }
  EXPECT_EQ(read_int(legend, GA_LEGEND_COUNT_OWN), kLegendMaxEntries);
  auto* names = static_cast<HostString**>(read(legend, GA_LEGEND_NAMES, AT_POINTER).as_ptr());
  ASSERT_NE(names, nullptr);
  // The name array counts from 0, unlike list positions, so names[2] is the third entry, "e2". The
  // text is taken with its stored length and needs no terminator.
  EXPECT_EQ(std::string(names[2]->text, names[2]->length), "e2");
  const uint64_t live = host::live_object_count();
  EXPECT_EQ(call(legend, MID_LEGEND_ADD_ENTRY,
                 {arg_object(ARG_OUT_OBJECT, nullptr), arg_string(ARG_NAME, str("full"))}),
            ST_LEGEND_FULL);
  // The refused entry must not stay alive outside the legend.
  EXPECT_EQ(host::live_object_count(), live);
  EXPECT_EQ(call(root, MID_ATTACH_LEGEND, {arg_string(0, str("L")), arg_object(0, legend)}), ST_OK);
  EXPECT_EQ(read_int(root, GA_LEGEND_COUNT), 1);
}

// Builds a definition record whose text fields have a fixed width and are padded with blanks,
// without a terminator. The texts must fit their fields. An empty text leaves the field fully
// blank, which the tests use for a value that is not given.
PatternDefinition pattern(int32_t kind, const char* value, const char* colour) {
  PatternDefinition d{};
  std::memset(d.value, ' ', sizeof d.value);
  std::memset(d.colour, ' ', sizeof d.colour);
  std::memcpy(d.value, value, std::strlen(value));
  std::memcpy(d.colour, colour, std::strlen(colour));
  d.kind = kind;
  return d;
}

TEST_F(GraphTemplateTest, PatternsNumberFromOnePerCallAndFillTheChosenList) {
  void* root = make("graph", "g");
  // The second record has kind 0 and blank fields, and no pattern comes of it: this call adds one
  // and the next call adds one, which makes the count of 2 below.
  PatternDefinition defs[2] = {pattern(1, "X1", ""), pattern(0, "", "")};
  ASSERT_EQ(call(root, MID_ADD_PATTERN, {arg_int(GA_PATTERN_COUNT, 2), arg_pointer(0, defs)}),
            ST_OK);
  PatternDefinition both = pattern(3, "S", "CXFF0000");
  ASSERT_EQ(call(root, MID_ADD_PATTERN, {arg_int(GA_PATTERN_COUNT, 1), arg_pointer(0, &both)}),
            ST_OK);
  EXPECT_EQ(read_int(root, GA_PATTERN_COUNT), 2);
  void* list = read(root, GA_PATTERN_LIST, AT_OBJECT).as_ptr();
  void* first = item(list, 1);
  EXPECT_EQ(text_of(read(first, ARG_NAME, AT_STRING)), "pattern1.");
  // The value comes back with the blanks of its field: "X1" and six blanks make eight characters.
  // The blank colour of the same record is not stored as blanks but is not held at all.
  EXPECT_EQ(text_of(read(first, GA_PATTERN_VALUE, AT_STRING)), "X1      ");
  EXPECT_NE(arg_not_held(read(first, GA_PATTERN_COLOUR, AT_STRING)), 0u);
  void* second = item(list, 2);
  // Numbering starts again with each call, so the second pattern has the same name as the first.
  // Names therefore do not identify a pattern in the list; positions do.
  EXPECT_EQ(text_of(read(second, ARG_NAME, AT_STRING)), "pattern1.");
  EXPECT_EQ(text_of(read(second, GA_PATTERN_COLOUR, AT_STRING)), "CXFF0000        ");
  // 3645 chooses the second list; the first stays as it was.
  ArgRecord more[1] = {arg_int(GA_SECOND_LIST_ARG, 1)};
  // The choice of list travels one level down, in a second record array that an ARG_MORE record
  // refers to. Without it the calls above filled the first list.
  ASSERT_EQ(call(root, MID_ADD_PATTERN,
                 {arg_int(GA_PATTERN_COUNT, 1), arg_pointer(0, &both), arg_ref(ARG_MORE, more, 1)}),
            ST_OK);
  EXPECT_EQ(read_int(root, GA_PATTERN2_COUNT), 1);
  EXPECT_EQ(read_int(root, GA_PATTERN_COUNT), 2);
}

// A symbol definition with blank text fields and zero in the rest, so a test sets just the fields
// it is about.
SymbolDefinition symbol() {
  SymbolDefinition d{};
  for (char* field : {d.colour, d.line_colour, d.marker_colour}) std::memset(field, ' ', 16);
  std::memset(d.name, ' ', 8);
  std::memset(d.interpolation_text, ' ', 8);
  std::memset(d.value_symbol, ' ', 32);
  return d;
}

TEST_F(GraphTemplateTest, SymbolValueNamesLineTypesAndTheUpdateForm) {
  struct Case {
    const char* what;
    bool flag80;
    const char* value_symbol;
    const char* name;
    int32_t in_use;
    int16_t marker;
    const char* expected;
  };
  // With the 0x80 flag and a name, NONE stays NONE and another symbol becomes DEFAULT. With the
  // flag but no name, the value symbol itself is used with its trailing blanks cut, so CIRCLE in a
  // 32-byte field gives six characters. With the flag clear, a symbol not in use gives DEFAULT,
  // and one in use with marker -1 gives NONE.
  const Case cases[] = {
      {"named NONE", true, "NONE", "DOT", 0, 0, "NONE"},
      {"named other", true, "STAR", "DOT", 0, 0, "DEFAULT"},
      {"unnamed keeps the symbol", true, "NONE", "", 0, 0, "NONE"},
      {"unnamed symbol cut", true, "CIRCLE", "", 0, 0, "CIRCLE"},
      {"clear flag, not in use", false, "STAR", "", 0, -1, "DEFAULT"},
      {"clear flag, in use without marker", false, "", "", 1, -1, "NONE"},
  };
  void* root = make("graph", "g");
  std::vector<SymbolDefinition> defs;
  for (const Case& c : cases) {
    SymbolDefinition d = symbol();
    d.given_more = c.flag80 ? 0x80 : 0;
    std::memcpy(d.value_symbol, c.value_symbol, std::strlen(c.value_symbol));
    std::memcpy(d.name, c.name, std::strlen(c.name));
    d.in_use = c.in_use;
    d.marker = c.marker;
    d.given = 0x10;
    // The size of defs is the index of the current case, because the push comes after. The first
    // symbol gets 47, the second 0 and the others 46, which puts the accepted upper limit between
    // 46 and 47; the two values outside the range are later found not held.
    d.line_type = defs.size() == 0 ? 47 : (defs.size() == 1 ? 0 : 46);
    defs.push_back(d);
  }
  ASSERT_EQ(call(root, MID_ADD_SYMBOL,
                 {arg_int(GA_SYMBOL_COUNT, static_cast<int32_t>(defs.size())),
                  arg_pointer(GA_SYMBOL_LIST, defs.data())}),
            ST_OK);
  void* list = read(root, GA_SYMBOL_LIST, AT_OBJECT).as_ptr();
  ASSERT_EQ(count_of(list), 6);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    void* s = item(list, static_cast<int32_t>(i + 1));
    EXPECT_EQ(text_of(read(s, GA_SYMBOL_VALUE_NAME, AT_STRING)), cases[i].expected);
    EXPECT_EQ(text_of(read(s, ARG_NAME, AT_STRING)), "symbol" + std::to_string(i + 1) + ".");
  }
  EXPECT_NE(arg_not_held(read(item(list, 1), GA_SYMBOL_LINE_TYPE, AT_INT)), 0u);  // 47
  EXPECT_NE(arg_not_held(read(item(list, 2), GA_SYMBOL_LINE_TYPE, AT_INT)), 0u);  // 0
  EXPECT_EQ(read_int(item(list, 3), GA_SYMBOL_LINE_TYPE), 46);
  EXPECT_EQ(read_int(root, GA_SYMBOL_TALLY), 1);

  // Index 0 on a root with symbols updates the first ones and makes none.
  SymbolDefinition update[2] = {symbol(), symbol()};
  const char* group = "North";
  // The text is given as a pointer with a length of 5, so the length has to be set along with it.
  update[0].group_length = 5;
  update[0].group_text = group;
  update[0].group_number = 3;
  const uint64_t live = host::live_object_count();
  ASSERT_EQ(call(root, MID_ADD_SYMBOL,
                 {arg_int(GA_SYMBOL_COUNT, 2), arg_pointer(GA_SYMBOL_LIST, update),
                  arg_int(GA_SYMBOL_EXTRA, 9)}),
            ST_OK);
  // An unchanged live count shows that the two records went into existing symbols and no new ones
  // were made.
  EXPECT_EQ(host::live_object_count(), live);
  EXPECT_EQ(text_of(read(item(list, 1), GA_SYMBOL_TEXT, AT_STRING)), "North");
  EXPECT_EQ(read(item(list, 1), GA_SYMBOL_GROUP, AT_DOUBLE).as_double(), 3.0);
  EXPECT_EQ(read_int(item(list, 2), GA_SYMBOL_EXTRA), 9);
  // A first index appends children numbered after it.
  SymbolDefinition later[6] = {symbol(), symbol(), symbol(), symbol(), symbol(), symbol()};
  // The number in the name comes from the first index and not from the place in the list: 5 + 1
  // gives "symbol6.", although the child is the seventh. The array has six records so that index 5
  // lies inside it.
  ASSERT_EQ(call(root, MID_ADD_SYMBOL,
                 {arg_int(GA_SYMBOL_COUNT, 1), arg_int(GA_FIRST_INDEX_ARG, 5),
                  arg_pointer(GA_SYMBOL_LIST, later)}),
            ST_OK);
  EXPECT_EQ(read_int(root, GA_SYMBOL_COUNT), 7);
  EXPECT_EQ(text_of(read(item(list, 7), ARG_NAME, AT_STRING)), "symbol6.");
}

// A number read as another numeric type is converted; a pointer or object
// read of a number is not held.
TEST_F(GraphTemplateTest, TypedReadsConvertNumbersAndRefuseAddresses) {
  void* tile = make("tile", "t");
  set(tile, arg_double(GA_TILE_COUNT, 3.0));
  EXPECT_EQ(read_int(tile, GA_TILE_COUNT), 3);
  set(tile, arg_int(GA_CONTOUR_LEVELS, 8));
  // This attribute normally carries the address of an array. If the stored 8 were handed out as a
  // pointer, the reader would follow it as an address.
  EXPECT_NE(arg_not_held(read(tile, GA_CONTOUR_LEVELS, AT_POINTER)), 0u);
  EXPECT_NE(arg_not_held(read(tile, GA_CONTOUR_LEVELS, AT_OBJECT)), 0u);
  EXPECT_EQ(read(tile, GA_CONTOUR_LEVELS, AT_DOUBLE).as_double(), 8.0);
}

// 613 V 1449 0 1431 0 1693 0 1691 0 614 closes a fresh root's item.
TEST_F(GraphTemplateTest, AFreshRootSavesItsCountsAndNothingElse) {
  void* root = make("graph", "fresh");
  const std::vector<uint8_t> d = saved(root, "fresh");
  ASSERT_GE(d.size(), 24u);
  const size_t end = d.size();
  const int16_t tail[] = {GA_CHART_COUNT, 0, GA_CHART_DATA_COUNT, 0, GA_LEGEND_COUNT, 0,
                          GA_AXIS_COUNT,  0, TAG_FRAME_END};
  for (size_t i = 0; i < std::size(tail); ++i) {
    // The nine 16-bit words take the last 18 bytes: the first is at end - 18 and the end record,
    // with i = 8, at end - 2. The 32-bit version lies directly before them, at end - 22.
    EXPECT_EQ(i16_at(d, end - 18 + 2 * i), tail[i]) << i;
  }
  EXPECT_EQ(i32_at(d, end - 22), host_store_version());
  const size_t begin = end - 22 - ((end - 22) % 4 == 0 ? 2 : 4);
  EXPECT_EQ(i16_at(d, begin), TAG_FRAME_BEGIN);
  void* loaded = nullptr;
  ASSERT_EQ(load("fresh", &loaded), ST_OK);
  EXPECT_EQ(read_int(loaded, GA_CHART_COUNT), 0);
  EXPECT_EQ(read_int(loaded, GA_AXIS_COUNT), 0);
}

// Property sets of types 1, 2, 3, 5 and 20 come back with their values;
// type 7 is saved with its name and type only and is gone after loading.
TEST_F(GraphTemplateTest, PropertySetsComeBackWithTheirTypes) {
  void* root = make("graph", "props");
  void* chart = nullptr;
  ASSERT_GE(add_chart(root, "b", 2, &chart), 0);
  void* list = nullptr;
  void* set_object = nullptr;
  ASSERT_EQ(host::object_new("Collection", "List", &list), ST_OK);
  ASSERT_EQ(host::object_new("Collection", "AssociativeArray", &set_object), ST_OK);
  // Nested from the inside out: the associative array goes into the list, and the list is then set
  // on the chart as its property sets.
  ArgRecord put = arg_object(ARG_ITEM, set_object);
  ASSERT_EQ(invoke_method(list, nullptr, MID_PUT, 1, &put), ST_OK);
  int16_t i16 = -12;
  ArgRecord v16 = arg_empty(ARG_VALUE, AT_INT16);
  std::memcpy(&v16.value, &i16, 2);
  const std::vector<std::pair<const char*, ArgRecord>> entries = {
      {"flag", arg_flag(ARG_VALUE, 7)},       {"short", v16},
      {"int", arg_int(ARG_VALUE, 40000)},     {"double", arg_double(ARG_VALUE, 0.25)},
      {"text", arg_text(ARG_VALUE, "North")}, {"pointer", arg_pointer(ARG_VALUE, &i16)}};
  for (const auto& [name, value] : entries) {
    ArgRecord recs[2] = {arg_text(ARG_ENTRY_NAME, name), value};
    ASSERT_EQ(invoke_method(set_object, nullptr, MID_PUT, 2, recs), ST_OK);
  }
  set(chart, arg_object(GA_PROPERTY_SETS, list));
  saved(root, "props");
  void* loaded = nullptr;
  ASSERT_EQ(load("props", &loaded), ST_OK);
  void* charts = read(loaded, GA_CHART_LIST, AT_OBJECT).as_ptr();
  void* sets = read(item(charts, 1), GA_PROPERTY_SETS, AT_OBJECT).as_ptr();
  ASSERT_NE(sets, nullptr);
  void* back = item(sets, 1);
  // Six entries went in and five come back, because the pointer entry is dropped on the way. It is
  // looked up below all the same and must give ST_NOT_FOUND.
  EXPECT_EQ(count_of(back), 5);
  for (const auto& [name, value] : entries) {
    SCOPED_TRACE(name);
    ArgRecord get[2] = {arg_text(0, name), arg_empty(ARG_ITEM)};
    const Status s = invoke_method(back, nullptr, MID_GET, 2, get);
    if (value.type == AT_POINTER) {
      EXPECT_EQ(s, ST_NOT_FOUND);
      continue;
    }
    ASSERT_EQ(s, ST_OK);
    // The request names no type, so the type in the answer is that of the stored entry, and
    // comparing it shows that the type survived saving and loading.
    EXPECT_EQ(get[1].type, value.type);
    if (value.type == AT_TEXT) {
      EXPECT_EQ(text_of(get[1]), "North");
    } else {
      EXPECT_EQ(std::memcmp(&get[1].value, &value.value, value.type == AT_DOUBLE ? 8 : 1), 0);
    }
  }
}

// A role's group is written with the store version plus 1: its midpoint
// indexes are 32-bit then, 16-bit in a group that carries the host's version.
TEST_F(GraphTemplateTest, RoleIndexWidthsFollowTheGroupsVersion) {
  void* data = make("chartdata", "roles");
  void* role = nullptr;
  ASSERT_EQ(call(data, MID_ADD_ROLE,
                 {arg_object(ARG_OUT_OBJECT, nullptr), arg_string(ARG_NAME, str("r")),
                  arg_int(GA_ROLE, 1), arg_string(GA_ROLE_COLUMN, str("c"))},
                 &role),
            ST_OK);
  void* values = nullptr;
  ASSERT_EQ(host::object_new("Collection", "List", &values), ST_OK);
  for (const char* v : {"East", "West"}) {
    ArgRecord put = arg_string(ARG_ITEM, str(v));
    ASSERT_EQ(invoke_method(values, nullptr, MID_PUT, 1, &put), ST_OK);
  }
  set(role, arg_int(GA_ROLE_MIDPOINT_COUNT, 2));
  set(role, arg_int(GA_ROLE_MIDPOINT_KIND, 1));
  set(role, arg_object(GA_ROLE_MIDPOINTS, values));
  std::vector<uint8_t> d = saved(data, "roles");
  const int32_t v = host_store_version();
  // The version v + 1 sets the role's group apart from groups that carry the host's version v.
  const size_t role_group = find_tag_value(d, TAG_FRAME_BEGIN, v + 1, d.size() / 2);
  ASSERT_NE(role_group, std::string::npos);
  void* loaded = nullptr;
  ASSERT_EQ(load("roles", &loaded), ST_OK);
  void* back = item(read(loaded, GA_ROLE_LIST, AT_OBJECT).as_ptr(), 1);
  void* list = read(back, GA_ROLE_MIDPOINTS, AT_OBJECT).as_ptr();
  ASSERT_EQ(count_of(list), 2);
  ArgRecord get[2] = {arg_int(ARG_INDEX, 2), arg_empty(ARG_ITEM, AT_STRING)};
  ASSERT_EQ(invoke_method(list, nullptr, MID_GET, 2, get), ST_OK);
  EXPECT_EQ(text_of(get[1]), "West");
  // The same values as 16-bit indexes in a group of the host's version:
  // "ss" 2000 2, "s" kind, then two 16-bit indexes where there were 32-bit.
  const size_t at = find_tag_value(d, TAG_FRAME_BEGIN, v + 1, role_group);
  ASSERT_NE(at, std::string::npos);
  const size_t version_at = (at + 2 + 3) / 4 * 4;
  // Lowers the group's version to the host's own, which makes the loader expect 16-bit indexes.
  // The indexes have to be rewritten to match, or the rest of the group would be read at the wrong
  // offsets.
  std::memcpy(d.data() + version_at, &v, 4);
  const size_t body = version_at + 4;
  ASSERT_EQ(i16_at(d, body), GA_ROLE_MIDPOINT_COUNT);
  // With the body at 40, the count's tag and value take 40 to 43 and the kind takes 44 to 45. The
  // 32-bit indexes start at the next multiple of 4, so they lie at 48 and 52, and the rest of the
  // group begins at 56.
  const int32_t first = i32_at(d, (body + 6 + 3) / 4 * 4);
  const int32_t second = i32_at(d, (body + 6 + 3) / 4 * 4 + 4);
  // Keeps the bytes up to the kind and leaves out the padding, as 16-bit values need none. In the
  // same example the indexes move to 46 and 48 and the rest follows at 50, so the item becomes 6
  // bytes shorter.
  std::vector<uint8_t> patched(d.begin(), d.begin() + static_cast<ptrdiff_t>(body + 6));
  for (int32_t index : {first, second}) {
    const auto i16 = static_cast<int16_t>(index);
    patched.insert(patched.end(), reinterpret_cast<const uint8_t*>(&i16),
                   reinterpret_cast<const uint8_t*>(&i16) + 2);
  }
  patched.insert(patched.end(), d.begin() + static_cast<ptrdiff_t>((body + 6 + 3) / 4 * 4 + 8),
                 d.end());
  rewrite("roles", patched);
  void* again = nullptr;
  ASSERT_EQ(load("roles", &again), ST_OK);
  void* back2 = item(read(again, GA_ROLE_LIST, AT_OBJECT).as_ptr(), 1);
  void* list2 = read(back2, GA_ROLE_MIDPOINTS, AT_OBJECT).as_ptr();
  ArgRecord get2[2] = {arg_int(ARG_INDEX, 1), arg_empty(ARG_ITEM, AT_STRING)};
  ASSERT_EQ(invoke_method(list2, nullptr, MID_GET, 2, get2), ST_OK);
  // The first load was checked at position 2 and this one at position 1, so between them both
  // indexes are followed to their values.
  EXPECT_EQ(text_of(get2[1]), "East");
}

// Counts beyond what a group may hold or what its data holds are refused,
// and nothing is written past a block.
TEST_F(GraphTemplateTest, LoadsRefuseCountsBeyondTheirDataOrBlock) {
  struct Case {
    const char* what;
    const char* cls;
    int16_t tag;
    int32_t count;
    int32_t patched;
  };
  const Case cases[] = {
      {"radar stars beyond the fill-kind run", "radar", GA_RADAR_STAR_COUNT, 2, 5},
      {"contour colours beyond the run", "contour", GA_CONTOUR_COLOUR_COUNT, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    void* chart = make(c.cls, "bounds");
    if (std::string(c.cls) == "radar") {
      // Two stars need two characters, so a count patched to 5 asks for more than the run holds.
      // The array is static because the attribute receives its address and the object is saved
      // after this block has ended.
      static const char kinds[] = "SE";
      set(chart, arg_int(GA_RADAR_STAR_COUNT, 2));
      set(chart, arg_pointer(GA_RADAR_STAR_FILL_KINDS, const_cast<char*>(kinds)));
    } else {
      // Two entries of 16 characters, plus the terminator, make 33 bytes. A count patched to 3
      // would call for 48 characters where 32 were saved.
      static const char colours[33] = "CXFF0000        CX00FF00        ";
      set(chart, arg_int(GA_CONTOUR_COLOUR_COUNT, 2));
      set(chart, arg_pointer(GA_CONTOUR_COLOURS, const_cast<char*>(colours)));
    }
    std::vector<uint8_t> d = saved(chart, "bounds");
    const size_t at = find_tag_value(d, c.tag, c.count, 0, true);
    ASSERT_NE(at, std::string::npos);
    void* loaded = nullptr;
    // The untouched item must load first, so that the refusal after the patch can be put down to
    // the changed count.
    ASSERT_EQ(load("bounds", &loaded), ST_OK);
    std::memcpy(d.data() + (at + 2 + 3) / 4 * 4, &c.patched, 4);
    rewrite("bounds", d);
    EXPECT_EQ(load("bounds", &loaded), ST_GRAPH_LOAD_FAILED);
  }
}

TEST_F(GraphTemplateTest, ALegendGroupWithMoreThanFiftyNamesOrAnUnknownTagIsRefused) {
  void* legend = make("legend", "names");
  ASSERT_EQ(call(legend, MID_LEGEND_ADD_ENTRY,
                 {arg_object(ARG_OUT_OBJECT, nullptr), arg_string(ARG_NAME, str("one"))}),
            ST_OK);
  std::vector<uint8_t> d = saved(legend, "names");
  // "ss" 2815 1: the 16-bit count right behind its tag.
  size_t at = std::string::npos;
  // find_tag_value does not fit here, because it expects a 32-bit value at an aligned place. The
  // scan starts at the middle, rounded down to an even offset: a size of 70 gives 35 and then 34.
  // It keeps the last match.
  for (size_t i = d.size() / 2 & ~size_t{1}; i + 4 <= d.size(); i += 2) {
    if (i16_at(d, i) == GA_LEGEND_COUNT_OWN && i16_at(d, i + 2) == 1) at = i;
  }
  ASSERT_NE(at, std::string::npos);
  std::vector<uint8_t> many = d;
  // One more than fifty, the smallest count that has to be refused.
  const int16_t n = 51;
  std::memcpy(many.data() + at + 2, &n, 2);
  rewrite("names", many);
  void* loaded = nullptr;
  EXPECT_EQ(load("names", &loaded), ST_GRAPH_LOAD_FAILED);
  std::vector<uint8_t> unknown = d;
  const int16_t tag = 4321;
  // Overwrites the tag and leaves the count behind it as it was, so the refusal comes from the tag
  // alone.
  std::memcpy(unknown.data() + at, &tag, 2);
  rewrite("names", unknown);
  EXPECT_EQ(load("names", &loaded), ST_GRAPH_LOAD_FAILED);
}

// Each distinct grammar with its token count (the lexical kinds and "$$$"
// included); the root's names take 1646 bytes.
TEST_F(GraphTemplateTest, EveryClassCarriesItsGrammar) {
  const struct {
    const char* cls;
    int16_t tokens;
  } cases[] = {{"wall", 81},           {"legendentry", 81}, {"refline", 81},
               {"pattern", 81},        {"symbol", 81},      {"chartdata", 81},
               {"chartdatarole", 116}, {"graph", 192},      {"chart", 84},
               {"plot", 84},           {"box", 84},         {"highlow", 84},
               {"surface", 84},        {"scatter3d", 84},   {"areabar", 84},
               {"tile", 84},           {"mapchart", 84},    {"piechart", 84},
               {"contour", 84},        {"radar", 84},       {"kpi", 84},
               {"barchart", 144},      {"axis", 185},       {"legend", 161},
               {"legendvalue", 129}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cls);
    void* o = make(c.cls);
    // The class's own data starts kInstanceDataOffset bytes into the object. The builder found
    // there is a cell of the host, which callback_function turns into something that can be
    // called.
    void* cell = reinterpret_cast<TemplatePart*>(static_cast<uint8_t*>(o) + kInstanceDataOffset)
                     ->grammar_builder;
    ASSERT_NE(cell, nullptr);
    auto builder = reinterpret_cast<GrammarBuilder>(host::callback_function(cell));
    GrammarDescriptor* d = builder();
    EXPECT_EQ(d->token_count, c.tokens);
    // Nonterminals are numbered straight after the tokens with one number left between: 192 tokens
    // in the root's grammar put the first nonterminal at 193.
    EXPECT_EQ(d->first_nonterminal, c.tokens + 1);
    EXPECT_EQ(d->lexical_classes, 19);
    const auto* names = static_cast<const uint8_t*>(d->tables[8]);
    size_t bytes = 0;
    std::string last;
    for (int16_t t = 0; t < d->token_count; ++t) {
      // Names are packed one after another, a length byte and then the characters, with no
      // terminator. The next name therefore starts 1 + length further on; "$$$" takes four bytes.
      last.assign(reinterpret_cast<const char*>(names + bytes + 1), names[bytes]);
      bytes += 1 + names[bytes];
    }
    EXPECT_EQ(last, "$$$");
    // In the table above 192 belongs to "graph" alone, so the total is checked for the root's
    // grammar and no other.
    if (c.tokens == 192) EXPECT_EQ(bytes, 1646u);
    // The descriptor belongs to the caller of the builder and is given back through the host's
    // allocator, together with its size.
    g_host->allocator->free(g_host->allocator, d, sizeof *d, 0);
  }
}

// The method tables' counts: rows after the create row, and of those the
// rows bound (263 is declared, not bound).
TEST_F(GraphTemplateTest, DescriptorsCountTheirRows) {
  // In these cases the rows exceed the bound ones by exactly one. A method added to a class
  // changes both numbers if it is bound, and the first one if it is merely declared.
  const struct {
    const char* cls;
    uint32_t rows, bound;
  } cases[] = {{"graph", 12, 11},     {"axis", 6, 5},         {"legend", 6, 5},
               {"chartdata", 7, 6},   {"wall", 5, 4},         {"barchart", 5, 4},
               {"tile", 5, 4},        {"chart", 5, 4},        {"pattern", 5, 4},
               {"legendvalue", 5, 4}, {"chartdatarole", 5, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cls);
    make(c.cls);
    auto* cls = static_cast<host::HostClass*>(class_handle("template", c.cls));
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->descriptor.method_count, c.rows);
    EXPECT_EQ(cls->descriptor.bound_method_count, c.bound);
    // The module name is held padded to eight characters, so the blank at the end is part of the
    // comparison.
    EXPECT_EQ(std::string(cls->module_text), "QORGRAF ");
  }
}

// Names from "pattern10." on keep every digit.
TEST_F(GraphTemplateTest, PatternNamesAreKeptWhole) {
  void* root = make("graph", "g");
  // Twelve equal records are enough to pass from one digit to two. Sharing one definition is
  // harmless, since the name depends on the position within the call.
  std::vector<PatternDefinition> defs(12, pattern(1, "X", ""));
  ASSERT_EQ(
      call(root, MID_ADD_PATTERN, {arg_int(GA_PATTERN_COUNT, 12), arg_pointer(0, defs.data())}),
      ST_OK);
  void* list = read(root, GA_PATTERN_LIST, AT_OBJECT).as_ptr();
  EXPECT_EQ(text_of(read(item(list, 12), ARG_NAME, AT_STRING)), "pattern12.");
}

// A property-set name over 32 bytes or a text over 3000 bytes has no room
// in the loader: the group is refused.
TEST_F(GraphTemplateTest, OversizedPropertyNamesAndTextsAreRefused) {
  // Each case is one byte over its limit, 33 against 32 and 3001 against 3000, while its other
  // text is short, so a single limit is crossed at a time.
  const struct {
    std::string name, text;
  } cases[] = {{std::string(33, 'n'), "short"}, {"name", std::string(3001, 't')}};
  for (const auto& c : cases) {
    void* chart = make("barchart", "sets");
    void* list = nullptr;
    void* set_object = nullptr;
    ASSERT_EQ(host::object_new("Collection", "List", &list), ST_OK);
    ASSERT_EQ(host::object_new("Collection", "AssociativeArray", &set_object), ST_OK);
    ArgRecord put = arg_object(ARG_ITEM, set_object);
    ASSERT_EQ(invoke_method(list, nullptr, MID_PUT, 1, &put), ST_OK);
    ArgRecord entry[2] = {arg_text(ARG_ENTRY_NAME, c.name.c_str()),
                          arg_text(ARG_VALUE, c.text.c_str())};
    ASSERT_EQ(invoke_method(set_object, nullptr, MID_PUT, 2, entry), ST_OK);
    set(chart, arg_object(GA_PROPERTY_SETS, list));
    // Saving accepts the oversized entry, which saved checks itself; the refusal has to come from
    // the load below.
    saved(chart, "sets");
    void* loaded = nullptr;
    EXPECT_EQ(load("sets", &loaded), ST_GRAPH_LOAD_FAILED);
  }
}

// A tile chart's group: 4898 with the count, 4897 with the 16-character
// entries, 5325 with the positions, then the end.
TEST_F(GraphTemplateTest, ATileChartSavesItsRampAndLoadsItBack) {
  // Three entries of 16 blank-padded characters, 48 in all. The group stores them without
  // separators, so a colour is found by multiplying its index by 16.
  static const char kColours[] = "red             green           blue            ";
  static const double kPositions[] = {0, 0.5, 1};
  void* tile = make("tile", "tile1");
  set(tile, arg_int(GA_TILE_COUNT, 3));
  set(tile, arg_pointer(GA_TILE_COLOURS, const_cast<char*>(kColours)));
  set(tile, arg_pointer(GA_TILE_POSITIONS, const_cast<double*>(kPositions)));
  const std::vector<uint8_t> d = saved(tile, "tile1");
  const size_t at = find_tag_value(d, GA_TILE_COUNT, 3, 0, true);
  ASSERT_NE(at, std::string::npos);
  size_t p = (at + 2 + 3) / 4 * 4 + 4;
  EXPECT_EQ(i16_at(d, p), GA_TILE_COLOURS);
  EXPECT_EQ(std::memcmp(d.data() + p + 2, kColours, 48), 0);
  // Two bytes of tag and 48 of colours.
  p += 50;
  EXPECT_EQ(i16_at(d, p), GA_TILE_POSITIONS);
  // The doubles are aligned to 8. If the colours' tag was at 32, the positions' tag is at 32 + 50
  // = 82 and the first double at (82 + 9) / 8 * 8 = 88.
  p = (p + 2 + 7) / 8 * 8;
  for (double v : kPositions) {
    double got = 0;
    std::memcpy(&got, d.data() + p, 8);
    EXPECT_EQ(got, v);
    p += 8;
  }
  EXPECT_EQ(i16_at(d, p), TAG_FRAME_END);
  // The end record must be the last thing in the member, so nothing may follow the positions.
  EXPECT_EQ(p + 2, d.size());
  void* loaded = nullptr;
  ASSERT_EQ(load("tile1", &loaded), ST_OK);
  EXPECT_EQ(read_int(loaded, GA_TILE_COUNT), 3);
  const auto* colours =
      static_cast<const char*>(read(loaded, GA_TILE_COLOURS, AT_POINTER).as_ptr());
  ASSERT_NE(colours, nullptr);
  EXPECT_EQ(std::memcmp(colours, kColours, 48), 0);
  const auto* positions =
      static_cast<const double*>(read(loaded, GA_TILE_POSITIONS, AT_POINTER).as_ptr());
  ASSERT_NE(positions, nullptr);
  EXPECT_EQ(positions[1], 0.5);
}

// Each kind's own group after its begin record: the first record it writes,
// or the end record when it has nothing to write.
TEST_F(GraphTemplateTest, EachKindOpensItsGroupWithItsFirstRecord) {
  static const char kEntries[] = "red             green           ";
  static const char kZeroFirst[32] = {};
  static const double kDoubles[] = {1.5, 2.5};
  static const int32_t kInts[] = {7, 8};
  struct Case {
    const char* cls;
    std::vector<ArgRecord> values;
    int16_t first;
  };
  // A tile count of 0 suppresses the positions even though their address is set. For the radar the
  // side is set before the top but the top is expected first, so the order in the group comes from
  // the save and not from the order of setting. Where a count belongs to an array, the count comes
  // first.
  const Case cases[] = {
      {"mapchart", {}, TAG_FRAME_END},
      {"tile", {}, TAG_FRAME_END},
      {"tile",
       {arg_int(GA_TILE_COUNT, 0), arg_pointer(GA_TILE_POSITIONS, const_cast<double*>(kDoubles))},
       TAG_FRAME_END},
      {"contour",
       {arg_int(GA_CONTOUR_STYLE_COUNT, 2),
        arg_pointer(GA_CONTOUR_STYLES, const_cast<int32_t*>(kInts))},
       GA_CONTOUR_STYLE_COUNT},
      {"contour",
       // A level count with an integer where the levels' address belongs.
       {arg_int(GA_CONTOUR_LEVEL_COUNT, 8), arg_int(GA_CONTOUR_LEVELS, 8)},
       TAG_FRAME_END},
      {"radar",
       {arg_pointer(GA_RADAR_SIDE, const_cast<char*>(kEntries)),
        arg_pointer(GA_RADAR_TOP, const_cast<char*>(kEntries))},
       GA_RADAR_TOP},
      {"kpi",
       {arg_int(GA_KPI_ACTIVE_COUNT, 2), arg_pointer(GA_KPI_ACTIVE, const_cast<char*>(kEntries))},
       GA_KPI_ACTIVE_COUNT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls);
    void* chart = make(c.cls, "kind");
    for (const ArgRecord& r : c.values) set(chart, r);
    const std::vector<uint8_t> d = saved(chart, "kind");
    // The last begin record with the host's version is that of the chart's own group, which
    // follows the base frame.
    const size_t begin = find_tag_value(d, TAG_FRAME_BEGIN, host_store_version(), 0, true);
    ASSERT_NE(begin, std::string::npos);
    // Steps over the aligned version to the first record behind it: a begin tag at 50 has its
    // version at 52 and the first record at 56.
    EXPECT_EQ(i16_at(d, (begin + 2 + 3) / 4 * 4 + 4), c.first);
    void* loaded = nullptr;
    EXPECT_EQ(load("kind", &loaded), ST_OK);
  }
  // Star fill colours whose first byte is zero are not written, though the
  // star count is.
  void* radar = make("radar", "stars");
  set(radar, arg_int(GA_RADAR_STAR_COUNT, 2));
  set(radar, arg_pointer(GA_RADAR_STAR_FILL_COLOURS, const_cast<char*>(kZeroFirst)));
  const std::vector<uint8_t> d = saved(radar, "stars");
  const size_t count = find_tag_value(d, GA_RADAR_STAR_COUNT, 2, 0, true);
  ASSERT_NE(count, std::string::npos);
  // The end record right behind the star count shows that no colour record was written between
  // them.
  EXPECT_EQ(i16_at(d, (count + 2 + 3) / 4 * 4 + 4), TAG_FRAME_END);
}

// The pie chart's own part starts right after the chart base's end record.
TEST_F(GraphTemplateTest, APieChartWritesNoBeginRecord) {
  void* pie = make("piechart", "pie1");
  set(pie, arg_pointer(-GA_PIE_LABEL, const_cast<char*>("Total")));
  set(pie, arg_int(GA_PIE_LABEL_LENGTH, 5));
  const std::vector<uint8_t> d = saved(pie, "pie1");
  bool adjacent = false;
  for (size_t at = 0; at + 4 <= d.size(); at += 2) {
    // The label length directly behind an end record leaves no room for a begin record and its
    // version, which is what sets this class apart from the other kinds.
    adjacent |= i16_at(d, at) == TAG_FRAME_END && i16_at(d, at + 2) == GA_PIE_LABEL_LENGTH;
  }
  EXPECT_TRUE(adjacent);
  void* loaded = nullptr;
  ASSERT_EQ(load("pie1", &loaded), ST_OK);
  EXPECT_EQ(read_int(loaded, GA_PIE_LABEL_LENGTH), 5);
  // The label was set under the negated id and is read under the plain one. Its length is an
  // attribute of its own, so the text is built from five characters without relying on a
  // terminator.
  const auto* label = static_cast<const char*>(read(loaded, GA_PIE_LABEL, AT_POINTER).as_ptr());
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(std::string(label, 5), "Total");
}

// A method bound under a number receives that number: the pass-through's
// trace line names the method that was invoked.
TEST_F(GraphTemplateTest, TraceLinesNameTheInvokedMethod) {
  void* wall = make("wall", "w");
  // Tracing is switched on for this one object by writing directly into its instance data.
  reinterpret_cast<TemplatePart*>(static_cast<uint8_t*>(wall) + kInstanceDataOffset)->trace = 1;
  // Creating the wall and setting its name may have left records. They are cleared so that exactly
  // the two lines of the call below are counted.
  host::host_records_clear();
  EXPECT_EQ(invoke_method(wall, nullptr, MID_GRAMMAR_ACTION, 0, nullptr), ST_OK);
  std::vector<std::string> lines;
  for (const host::Recorded& r : host::host_records()) {
    if (r.kind == host::RecordKind::Trace) lines.push_back(r.text);
  }
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("TEMPLATE.WALL 262: Entered."), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("TEMPLATE.WALL 262: Exited."), std::string::npos) << lines[1];
}

}  // namespace
}  // namespace qor::testing
