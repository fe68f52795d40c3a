// The generic-document graph view's set-up, device choice and common
// methods, against an output object and a recording document of the
// test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "common/abi/graph_describe.h"
#include "common/abi/graph_procs.h"
#include "common/abi/graph_template.h"
#include "common/abi/graph_view.h"
#include "common/graph_options.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/host.h"
#include "host/internal.h"
#include "tests/modules/graph_recorder.h"
#include "tests/modules/module_test_support.h"

namespace qor::testing {
namespace {

namespace fs = std::filesystem;
using GendocGraphViewTest = GraphViewFixture;

// The document's kind is set before the view's init, because the init copies it into the view's
// own state; a kind set later would leave output_kind behind. Each pass makes a new view, so the
// counter and flags checked here are those the init leaves, not remains of the pass before. The
// counter starts at 1, which is the number the first GraphXMLParam piece carries on the client
// road.
TEST_F(GendocGraphViewTest, WithoutAFileTheOutputDocumentTakesTheEvents) {
  for (int32_t kind : {kOutputKindMarkup, kOutputKindClient}) {
    SCOPED_TRACE(kind);
    part<FakeDocument>(document_)->kind = kind;
    GraphViewInstance* v = view();
    ASSERT_EQ(call(view_, MID_VIEW_INIT, {arg_object(ARG_MAIN, nullptr)}), ST_OK);
    EXPECT_EQ(v->gendoc.graph_document, document_);
    EXPECT_EQ(v->gendoc.output_kind, kind);
    EXPECT_EQ(v->gendoc.xml_param_counter, 1);
    EXPECT_EQ(v->gendoc.description_head_pending, 1);
    EXPECT_EQ(v->gendoc.failed, 0);
    // Fatal checks, because the entry at index 0 is read through the pointer just below. That
    // first entry is -1 as long as no attribute name has been stored.
    ASSERT_NE(v->gendoc.attribute_list, nullptr);
    ASSERT_NE(v->gendoc.name_length_list, nullptr);
    EXPECT_EQ(v->gendoc.name_length_list[0], -1);
  }
}

// Method 6165 turns the device name into a device class, and the fallback flag lets it replace a
// live device by an image one. JAVA gives 7202 without the flag, but 7203 and message 5801127 with
// it. A name the host can't use ends at 7203 as well, with two messages, whether its device is odd
// or absent.
TEST_F(GendocGraphViewTest, TheDeviceChoiceFallsBackWithItsMessages) {
  struct Case {
    const char* device;
    int32_t fallback;
    int32_t device_class;
    std::vector<int32_t> messages;
  };
  // The two long names show where the cut falls. "JAVAIMG PLUS" loses everything after its eighth
  // character, which leaves a known device name and a trailing blank. "JAVAPLUS" has exactly eight
  // characters, so nothing is cut, and it is refused with the two messages of an unknown device.
  const Case cases[] = {
      {"JAVA", 0, 7202, {}},
      {"PNG", 0, 7201, {}},
      {"JAVA", 1, 7203, {5801127}},
      {"ACTIVEX", 1, 7203, {5801128}},
      {"ODD", 0, 7203, {5800777, 5800533}},
      {"NOSUCH", 0, 7203, {5800777, 5800533}},
      {"JAVAIMG PLUS", 0, 7203, {}},  // cut to 8 characters
      {"JAVAPLUS", 0, 7203, {5800777, 5800533}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.device) + " " + std::to_string(c.fallback));
    set_device(c.device);
    GraphViewInstance* v = view();
    // Cleared after the view is made and before the call, so that messages() holds what method
    // 6165 itself reported and nothing from setting up the view or from the case before.
    host::host_records_clear();
    ASSERT_EQ(call(view_, 6165, {arg_int(GV_FALLBACK, c.fallback)}), ST_OK);
    EXPECT_EQ(v->base.device_class, c.device_class);
    // The conditional binds more loosely than the ||, so this reads as "1 for class 7201 or 7203,
    // else 0". In the table only JAVA without fallback, class 7202, therefore expects image mode
    // off.
    EXPECT_EQ(v->gendoc.image_mode, c.device_class == 7201 || c.device_class == 7203 ? 1 : 0);
    EXPECT_EQ(v->gendoc.output_document, document_);
    EXPECT_EQ(messages(), c.messages);
  }
  // With the control image device known, a control falls back to it.
  std::ofstream(root_ / "gdevice0" / "devices" / "actximg.dev") << "class = 7201\n";
  // The stream that wrote the device file was a temporary, closed at the end of its statement, so
  // the file is complete before the device is looked up. The same request gave 7203 with message
  // 5801128 in the table, when this device file had not been written yet; now it gives 7201 with
  // 5801126.
  set_device("ACTIVEX");
  GraphViewInstance* v = view();
  host::host_records_clear();
  ASSERT_EQ(call(view_, 6165, {arg_int(GV_FALLBACK, 1)}), ST_OK);
  EXPECT_EQ(v->base.device_class, 7201);
  EXPECT_EQ(messages(), std::vector<int32_t>{5801126});
}

TEST_F(GendocGraphViewTest, TheAttributeLookupReadsPairsByName) {
  view();
  ASSERT_EQ(call(view_, MID_VIEW_INIT, {arg_object(ARG_MAIN, nullptr)}), ST_OK);
  void* list = graph_view_instance(view_)->gendoc.attribute_list;
  EXPECT_EQ(lookup("missing"), "<none>");  // an empty list
  const std::string long_name(56, 'n');
  // The value is "v" followed by the name, so a lookup that answered with the wrong pair would
  // show at once. The temporary strings behind the c_str() pointers last until the call's full
  // expression ends, which is long enough for the put.
  for (const std::string& name : {std::string("x"), long_name, long_name + "n"}) {
    ASSERT_EQ(call(list, MID_PUT, {arg_text(0, name.c_str()), arg_text(0, ("v" + name).c_str())}),
              ST_OK);
  }
  EXPECT_EQ(lookup("x"), "vx");
  EXPECT_EQ(lookup(long_name.c_str()), "v" + long_name);
  // A name longer than 56 bytes is never found.
  EXPECT_EQ(lookup((long_name + "n").c_str()), "<none>");
  EXPECT_EQ(lookup("missing"), "<none>");
}

// Method 2106 escapes a text, 1409 turns a colour name into its CX form, and 2605 makes the graph
// identifier. The first two answer in their second argument. The third takes no arguments, and its
// result is read back from the attribute list under "graphid".
TEST_F(GendocGraphViewTest, EscapingColoursAndTheGraphIdentifier) {
  view();
  ASSERT_EQ(call(view_, MID_VIEW_INIT, {arg_object(ARG_MAIN, nullptr)}), ST_OK);
  struct Escape {
    std::string in;
    std::string out;
  };
  // Blanks at the end are dropped and a tab comes back as a blank, while the control byte 0x01 at
  // the end leaves nothing behind. A backslash is doubled and a double quote gets a backslash in
  // front.
  const Escape escapes[] = {
      {"plain text  ", "plain text"},
      {"a\tb\x01", "a b"},
      {"back\\slash", "back\\\\slash"},
      {"say \"hi\"", "say \\\"hi\\\""},
  };
  for (const Escape& e : escapes) {
    std::string text = e.in;
    // Lengths are passed explicitly, so the method works by count and not by a terminator. The
    // second record goes in empty, and both its text and its length are read after the call, since
    // the answer may be longer or shorter than the input: "back\slash" grows by one character.
    ArgRecord args[2] = {arg_text(0, text.data(), static_cast<uint32_t>(text.size())),
                         arg_text(0, "", 0)};
    ASSERT_EQ(invoke_method(view_, nullptr, 2106, 2, args), ST_OK);
    EXPECT_EQ(std::string(args[1].text(), args[1].text_length()), e.out) << e.in;
  }
  char buffer[16];
  // Here the caller supplies the room: the record goes in with the buffer's 16 bytes as its length
  // and comes back with the length of the answer, 8 for "CXFF 0 0". The comparison therefore has
  // to use text_length() and not the size of the buffer.
  ArgRecord cx[2] = {arg_text(0, "red"), arg_text(0, buffer, sizeof buffer)};
  ASSERT_EQ(invoke_method(view_, nullptr, 1409, 2, cx), ST_OK);
  EXPECT_EQ(std::string(cx[1].text(), cx[1].text_length()), "CXFF 0 0");

  ASSERT_EQ(call(view_, 2605, {}), ST_OK);
  const std::string id = lookup("graphid");
  // rfind with position 0 can match at the very start and nowhere else, so a result of 0 means
  // "begins with". The same idiom is used throughout these tests for events whose ends vary.
  EXPECT_EQ(id.rfind("Graph_", 0), 0u) << id;
  EXPECT_EQ(id.substr(id.size() - 3), "006") << id;
}

// A bar chart of two roles over the test's two columns, written in one call.
class GraphWriteTest : public GendocGraphViewTest {
 protected:
  // The base set-up has to come first, because str() and make() rely on what it prepares. The
  // order after it follows the data: the columns, the class that describes them, an object of that
  // class, the template that names the columns, and last the raw records.
  void SetUp() override {
    GendocGraphViewTest::SetUp();
    columns_[0] = {nullptr, str("Region"), nullptr, 20, 8, 0, 8, 0, 0, nullptr};
    columns_[1] = {nullptr, str("Sales"), nullptr, 5, 8, 2, 10, 8, 0, nullptr};
    // The data object is given a pointer to the first column only; the second is reached through
    // this link. The number of columns set further down has to agree with the length of the chain.
    columns_[0].next = &columns_[1];
    static bool defined = false;
    // SetUp runs once for each test, but the class belongs to the host for the whole process, so
    // it is defined the first time and reused afterwards. Static storage keeps the attribute rows
    // in place for just as long.
    if (!defined) {
      defined = true;
      static const AttrRow kRows[] = {
          host::host_attr_row(DA_RECORD_LENGTH, offsetof(WriteData, record_length), ATTR_PLAIN,
                              AT_INT),
          host::host_attr_row(DA_COLUMN_COUNT, offsetof(WriteData, column_count), ATTR_PLAIN,
                              AT_INT),
          host::host_attr_row(DA_FIRST_COLUMN, offsetof(WriteData, first), ATTR_PLAIN, AT_POINTER),
          host::host_attr_row(DA_PROPERTIES, offsetof(WriteData, properties), ATTR_PLAIN,
                              AT_OBJECT),
          host::host_attr_row(DA_DESCRIPTION, offsetof(WriteData, description), ATTR_PLAIN,
                              AT_STRING)};
      // The last argument is the number of attribute rows. A field added to WriteData that the
      // view should read needs a row of its own and a higher count here; the size follows from the
      // struct by itself.
      host::host_class_define(
          {"VIEWTEST", "WRITEDATA", "RPX.RPX", sizeof(WriteData), nullptr, 0, kRows, 5});
    }
    data_ = make("VIEWTEST", "WRITEDATA");
    auto* d = part<WriteData>(data_);
    // A record is 16 bytes: the region's 8 characters at offset 0 and the sales as an 8-byte
    // double at offset 8. The columns, the contents of rows_ and the stride used in write() all
    // depend on this number.
    d->record_length = 16;
    d->column_count = 2;
    d->first = &columns_[0];
    d->description = str("");
    // Role 1 comes out as the category and role 9 as the response. The description set on the
    // template becomes the label of the written graph, which is why tests look for "Graph #Sales
    // by region"; a template made again inside a test has no such label unless it is set there.
    root_template_ = make_template("graph", 1, 9);
    set(root_template_, arg_string(DA_DESCRIPTION, str("Sales by region")));
    // Text columns are padded with blanks to their full 8 bytes and carry no terminator, so the
    // bytes are copied by count. Sales are copied as the raw bytes of a double. The second record
    // starts at byte 16.
    std::memcpy(rows_, "East    ", 8);
    std::memcpy(rows_ + 16, "West    ", 8);
    const double a = 12.5, b = 7;
    std::memcpy(rows_ + 8, &a, 8);
    std::memcpy(rows_ + 24, &b, 8);
  }
  // The instance layout of the WRITEDATA class. The attribute rows in SetUp refer to these fields
  // by offset and type, so a changed type needs a changed row.
  struct WriteData {
    int32_t record_length;
    int32_t column_count;
    ColumnDescription* first;
    void* properties;
    HostString* description;
  };
  // A template of the class with one chart data of two roles, on Region and
  // on Sales, and one chart of it.
  void* make_template(const char* cls, int32_t region_role, int32_t sales_role) {
    // The objects are tied together by names, not by pointers: each role names its column, and the
    // chart names the chart data "d". A column name that matches no column of the data object
    // would leave its role without data. The new template is returned but not stored in
    // root_template_; the caller does that.
    void* t = make("template", cls);
    void* cd = nullptr;
    call_out(t, MID_ADD_CHART_DATA,
             {arg_object(ARG_OUT_OBJECT, nullptr), arg_string(ARG_NAME, str("d"))}, &cd);
    int n = 0;
    // The roles are added in this order and named r1 and r2, so role_object(1, 1) finds the one on
    // Region and role_object(1, 2) the one on Sales.
    for (const auto& [role, column] : std::vector<std::pair<int32_t, const char*>>{
             {region_role, "Region"}, {sales_role, "Sales"}}) {
      call_out(cd, MID_ADD_ROLE,
               {arg_object(ARG_OUT_OBJECT, nullptr),
                arg_string(ARG_NAME, str("r" + std::to_string(++n))), arg_int(GA_ROLE, role),
                arg_string(GA_ROLE_COLUMN, str(column))},
               nullptr);
    }
    void* chart = nullptr;
    call_out(t, MID_ADD_CHART,
             {arg_object(ARG_OUT_OBJECT, nullptr), arg_string(ARG_NAME, str("c")),
              arg_int(GA_CHART_KIND, 2)},
             &chart);
    set(chart, arg_string(GA_CHART_DATA_NAME, str("d")));
    // Kept so that a test can set attributes on the chart after the template is built. It is
    // replaced by the next call, so a loop that makes a template per case has to set chart
    // attributes after making it.
    chart_ = chart;
    return t;
  }
  // A fatal assertion leaves just this helper, not the test that called it; the failure is
  // recorded and the test goes on. ASSERT needs a function that returns void, which is also why
  // the helpers that return a value use EXPECT. Non-negative statuses count as success.
  static void set(void* o, ArgRecord r) { ASSERT_GE(object_set_attributes(o, 1, &r), 0); }
  // The object made by the method comes back in the first argument, so a caller that wants it must
  // put the ARG_OUT_OBJECT record first. The vector is taken by value, which gives the method
  // records it can write into without touching the caller's.
  static void call_out(void* o, int32_t m, std::vector<ArgRecord> args, void** out) {
    ASSERT_EQ(invoke_method(o, nullptr, m, static_cast<int32_t>(args.size()), args.data()), ST_OK);
    if (out != nullptr) *out = args[0].as_ptr();
  }
  // The order matters: the data object and the destination must be in place before the init reads
  // them. Events are cleared last, so a test sees what its own calls write and nothing of the
  // set-up. A test about events of the init itself can't use this helper.
  GraphViewInstance* set_up_view(const char* destination = nullptr) {
    GraphViewInstance* v = view(root_template_);
    graph_view_host(v)->view_data = data_;
    if (destination != nullptr) {
      ArgRecord d = arg_text(GV_DESTINATION, destination);
      EXPECT_GE(object_set_attributes(view_, 1, &d), 0);
    }
    EXPECT_EQ(call(view_, MID_VIEW_INIT, {arg_object(ARG_MAIN, nullptr)}), ST_OK);
    g_events.clear();
    return v;
  }
  // Hands over `count` records starting at index `from`. A count of 0 is a proper call: with
  // `last` false it writes the head, and with `last` true it completes the description without
  // adding records. The stride is fixed at 16 bytes, so a test with another record length has to
  // make the call itself.
  Status write(int32_t from, int32_t count, bool last) {
    return call(view_, MID_VIEW_WRITE,
                {arg_pointer(ARG_MAIN, rows_ + 16 * from), arg_int(ARG_MAIN, count),
                 arg_int(ARG_MAIN, last ? 1 : 0)});
  }
  // Matches by prefix, so the caller decides with a trailing blank how exact the name is: "Role "
  // leaves out longer names such as "Roles", while "ChartArea" also takes "ChartAreas". Closing
  // events begin with a slash and don't match an element's plain name.
  static std::vector<std::string> events_named(std::string_view prefix) {
    std::vector<std::string> out;
    for (const std::string& e : g_events) {
      if (e.rfind(prefix, 0) == 0) out.push_back(e);
    }
    return out;
  }

  // Role `role` of chart data `data` of the root template (both from 1).
  void* role_object(int32_t data, int32_t role) {
    // An attribute is read with three records: an empty buffer, a scratch area and the record that
    // names the attribute and receives the answer. The answer is taken from the third record. The
    // scratch area can serve both reads here, because the first list has already been used when
    // the second read begins.
    uint8_t scratch[16] = {};
    ArgRecord list[3] = {arg_empty(0, AT_BUFFER), arg_handle(0, scratch),
                         arg_empty(GA_CHART_DATA_LIST, AT_OBJECT)};
    if (invoke_method(root_template_, nullptr, MID_GET_ATTRIBUTE, 3, list) < 0) return nullptr;
    // Indexes in the host's lists count from 1, and the item comes back in the second record. A
    // negative status at one of the four steps gives null, so callers check the result before
    // using it.
    ArgRecord get[2] = {arg_int(ARG_INDEX, data), arg_empty(ARG_ITEM, AT_OBJECT)};
    if (invoke_method(list[2].as_ptr(), nullptr, MID_GET, 2, get) < 0) return nullptr;
    ArgRecord roles[3] = {arg_empty(0, AT_BUFFER), arg_handle(0, scratch),
                          arg_empty(GA_ROLE_LIST, AT_OBJECT)};
    if (invoke_method(get[1].as_ptr(), nullptr, MID_GET_ATTRIBUTE, 3, roles) < 0) return nullptr;
    ArgRecord item[2] = {arg_int(ARG_INDEX, role), arg_empty(ARG_ITEM, AT_OBJECT)};
    if (invoke_method(roles[2].as_ptr(), nullptr, MID_GET, 2, item) < 0) return nullptr;
    return item[1].as_ptr();
  }
  // The calls of the idlist services the host recorded, in order.
  static std::vector<std::string> idlist_calls() {
    std::vector<std::string> out;
    for (const host::Recorded& r : host::host_records()) {
      if (r.kind == host::RecordKind::Idlist) out.push_back(r.text);
    }
    return out;
  }
  // The host's identifier of a named format.
  static std::string format_id(const char* name) {
    // The identifier is copied out before the handle is released, since the handle must not be
    // read after that. If the format isn't found, the expectation fails and an empty string is
    // returned, so the comparison in the calling test fails too instead of reading through a null
    // pointer.
    void* handle = nullptr;
    EXPECT_EQ(host_format_find(name, static_cast<int32_t>(std::strlen(name)), 1, &handle), ST_OK);
    if (handle == nullptr) return "";
    const int32_t id = static_cast<const FormatHandle*>(handle)->identifier;
    host_handle_release(handle);
    EXPECT_EQ(format_class(id), kFormatClassCatalogued) << name;
    return std::to_string(id);
  }
  // What one catalogued format handed over on a road records.
  static std::vector<std::string> handed(const std::string& id, int32_t mode, int32_t flag) {
    // The text for a single item: one "begin", the item with its mode, the addition with its flag,
    // the release, and an "end" with the count. The tests expect mode 5 with flag 1 on a markup
    // document and mode 6 with flag 2 on a client one.
    return {"begin", "item " + id + " mode " + std::to_string(mode) + " of 1",
            "add " + id + " flag " + std::to_string(flag), "release " + id, "end 1"};
  }

  // The columns and records are members because the data object and the write calls refer to them
  // by address; they have to stand for as long as the view is used.
  ColumnDescription columns_[2] = {};
  void* data_ = nullptr;
  void* root_template_ = nullptr;
  void* chart_ = nullptr;  // the chart of the last template made
  uint8_t rows_[32] = {};
};

// One write with both records and the last flag has to give the complete description. The events
// are checked in three stretches: the first two together with the data and the opening of the
// body, then the graph element by its parts, and finally the last thirteen events.
TEST_F(GraphWriteTest, TheDescriptionFramesHeadBodyAndTail) {
  set_up_view();
  ASSERT_EQ(write(0, 2, true), ST_OK) << ::testing::PrintToString(g_events);
  ASSERT_FALSE(g_events.empty());
  EXPECT_EQ(g_events.front().rfind("803 132=766", 0), 0u) << g_events.front();
  EXPECT_EQ(g_events[1], "GraphRADIdedud");
  // A number without a format is written left-aligned in 32 characters: "12.5" and 28 blanks, or
  // "7" and 31 blanks. The blanks are part of the event and have to be spelt out.
  const std::string n12 = "12.5" + std::string(28, ' ');
  const std::string n7 = "7" + std::string(31, ' ');
  // In the recorded text a name ending in a slash is an element without content, a leading slash
  // closes one, and "#" comes before an identifier. A variable's identifier is its column name
  // followed by the role number: Region in role 1 gives Region1, and Sales in role 9 gives Sales9.
  const std::vector<std::string> data = {
      "GraphData", "IQGraphData #Data0", "EmbeddedData", "Variables",
      "Variable/ #Region1 Region (String) Encoding=",
      "Variable/ #Sales9 Sales (Numeric) Encoding=Text", "/Variables", "ValuesList",
      "DataModelValues", "DataModelValue East", "/DataModelValue", "DataModelValue " + n12,
      "/DataModelValue", "/DataModelValues", "DataModelValues", "DataModelValue West",
      "/DataModelValue", "DataModelValue " + n7, "/DataModelValue", "/DataModelValues",
      "/ValuesList", "/EmbeddedData", "/IQGraphData", "/GraphData",
      // The body: the style scheme first, then the view
      // that names it.
      "StyleScheme #GraphScheme0", "GraphScheme", "DataStyleFill/ @GraphDataDefault",
      "DataColorRamp/ #TwoColorRamp @TwoColorRamp",
      "DataColorRamp/ #TwoColorAltRamp @TwoColorAltRamp",
      "DataThreeColorRamp/ #ThreeColorRamp @ThreeColorRamp",
      "DataThreeColorRamp/ #ThreeColorAltRamp @ThreeColorAltRamp", "BackFillScheme/",
      "AxisLineScheme/", "GridLineScheme/", "ReferenceLineScheme/", "OutlineScheme/",
      "BorderLineScheme/", "TitleTextScheme/", "FootnoteTextScheme/", "LabelTextScheme/",
      "ValueTextScheme/", "DataTextScheme/", "WallFillScheme/", "FloorFillScheme/",
      "LegendFillScheme/", "DropShadowScheme/", "/GraphScheme", "/StyleScheme",
      "GraphView StyleSchemeID=GraphScheme0", "GraphSection", "GraphBody"};
  // Guards the iterator arithmetic of the comparison that follows: a description that broke off
  // early fails here instead of being read past its end.
  ASSERT_GE(g_events.size(), 2 + data.size());
  EXPECT_EQ(std::vector<std::string>(g_events.begin() + 2, g_events.begin() + 2 + data.size()),
            data);
  const std::vector<std::string> graph = events_named("Graph #");
  ASSERT_EQ(graph.size(), 1u);
  EXPECT_NE(graph[0].find("#Sales by region graphid=Graph_"), std::string::npos) << graph[0];
  EXPECT_NE(graph[0].find("Width=640px Height=480px View2D=false"), std::string::npos) << graph[0];
  // One chart gives two events with this prefix, the enclosing "ChartAreas" and the "ChartArea" in
  // it; their closing events start with a slash and aren't counted.
  EXPECT_EQ(events_named("ChartArea").size(), 2u);
  // A graph without legends gets an invisible one for its chart.
  const std::vector<std::string> tail(g_events.end() - 13, g_events.end());
  // Event 355 stands ahead of the closing 804 here. A graph of kind 13, which is written by the
  // set-up, ends the other way round, so the two expected tails can't be shared.
  const std::vector<std::string> expected_tail = {
      "/ChartArea",    "/ChartAreas", "Legends",         "Legend ChartID=Chart0 Visible=false",
      "/Legend",       "/Legends",    "/Graph",          "/GraphBody",
      "/GraphSection", "/GraphView",  "/GraphRADIdedud", "355",
      "804 132=766"};
  EXPECT_EQ(tail, expected_tail);
}

TEST_F(GraphWriteTest, TheClientRoadCutsThreePiecesAndCountsThem) {
  // The kind has to be set before the view is set up, since the init copies it; from then on the
  // view works from its own copy.
  part<FakeDocument>(document_)->kind = kOutputKindClient;
  set_up_view();
  ASSERT_EQ(write(0, 2, true), ST_OK);
  // Even this small graph takes three pieces, so pieces aren't cut by size alone. The number
  // reported as XMLPARMCOUNT has to equal the number of pieces opened.
  EXPECT_EQ(events_named("GraphXMLParam"),
            (std::vector<std::string>{"GraphXMLParam #1", "GraphXMLParam #2", "GraphXMLParam #3"}));
  EXPECT_EQ(events_named("#47"), std::vector<std::string>{"#47/ XMLPARMCOUNT 3"});
  const std::vector<std::string> described = events_named("2911");
  ASSERT_EQ(described.size(), 1u);
  EXPECT_EQ(described[0], "2911 5669=t12 1026=0 3812=0 1646=\"Sales by region\"");
}

// Splitting the records over several writes must not show in the output. The final call brings no
// records and only says that the data is complete.
TEST_F(GraphWriteTest, BatchesOfOneWriteWhatOneBatchWrites) {
  set_up_view();
  ASSERT_EQ(write(0, 2, true), ST_OK);
  // A copy is needed, because setting up the second view clears the shared event list.
  std::vector<std::string> whole = g_events;
  set_up_view();
  ASSERT_EQ(write(0, 1, false), ST_OK);
  ASSERT_EQ(write(1, 1, false), ST_OK);
  ASSERT_EQ(write(0, 0, true), ST_OK);
  // The identifiers carry the serial and the clock; compare without them.
  const auto strip = [](std::vector<std::string> events) {
    for (std::string& e : events) {
      const size_t at = e.find("graphid=");
      // Cuts from "graphid=" up to the next blank. If the identifier is the last thing in the
      // event, find gives npos, the count becomes very large, and erase stops at the end of the
      // string.
      if (at != std::string::npos) e.erase(at, e.find(' ', at) - at);
    }
    return events;
  };
  EXPECT_EQ(strip(whole), strip(g_events));
}

TEST_F(GraphWriteTest, TheChartDataListTiesRolesToVariablesAndSkipsLeftOutData) {
  // A second chart data left out of the graph data, and a third like the first.
  void* list = nullptr;
  ArgRecord r = arg_empty(GA_CHART_DATA_LIST, AT_OBJECT);
  uint8_t scratch[16] = {};
  ArgRecord read[3] = {arg_empty(0, AT_BUFFER), arg_handle(0, scratch), r};
  ASSERT_EQ(invoke_method(root_template_, nullptr, MID_GET_ATTRIBUTE, 3, read), ST_OK);
  list = read[2].as_ptr();
  ASSERT_NE(list, nullptr);
  for (int i = 0; i < 2; ++i) {
    void* cd = nullptr;
    // The first chart data added here gets GV_KIND 2 and is left out; the second is an ordinary
    // one with a single role on Sales. Together with the one from SetUp they hold positions 0, 1
    // and 2.
    call_out(root_template_, MID_ADD_CHART_DATA,
             {arg_object(ARG_OUT_OBJECT, nullptr),
              arg_string(ARG_NAME, str(i == 0 ? "skipped" : "again"))},
             &cd);
    if (i == 0) set(cd, arg_int(GV_KIND, 2));
    call_out(cd, MID_ADD_ROLE,
             {arg_object(ARG_OUT_OBJECT, nullptr), arg_string(ARG_NAME, str("y")),
              arg_int(GA_ROLE, 9), arg_string(GA_ROLE_COLUMN, str("Sales"))},
             nullptr);
  }
  // Width 12 with -1 decimals gives "BEST12.", so a negative number of decimals writes no digits
  // after the point. The column is changed before the view is set up and written.
  columns_[1].format_name = str("BEST");
  columns_[1].display_width = 12;
  columns_[1].decimals = -1;
  set_up_view();
  ASSERT_EQ(write(0, 0, true), ST_OK);
  // The number in a ChartData identifier is its position in the template, and the one left out
  // still uses its number up: ChartData0 is followed by ChartData2. Both refer to Data0, because
  // the graph has a single set of data.
  EXPECT_EQ(events_named("ChartData "),
            (std::vector<std::string>{"ChartData #ChartData0 DataID=Data0",
                                      "ChartData #ChartData2 DataID=Data0"}));
  const std::vector<std::string> roles = events_named("Role ");
  // Two roles come from the first chart data and one from the third; the skipped one contributes
  // nothing. The count is checked first, since the entries are then read by index.
  ASSERT_EQ(roles.size(), 3u);
  EXPECT_EQ(roles[0], "Role (Category) VariableID=Region1");
  EXPECT_EQ(roles[1], "Role (Response) VariableID=Sales9 format=BEST12.");
  // Each Numeric variable of the column carries the same format in its own form.
  const std::string sales = "Variable/ #Sales9 Sales (Numeric) Format=BEST12. Encoding=Text";
  EXPECT_EQ(events_named("Variable/ #Sales9"), (std::vector<std::string>{sales, sales}));
}

TEST_F(GraphWriteTest, VariablesCarryTheirFormatInThreeForms) {
  struct Case {
    int column;
    const char* format;
    int32_t width;
    int32_t decimals;
    const char* variable;
  };
  // The format text is the name, the width if it isn't 0, a point, and the decimals if they are
  // above 0. DOLLAR with 10 and 2 gives "DOLLAR10.2", DATE with 0 and -1 gives "DATE.", and "$"
  // with 20 and 0 gives "$20.". Numeric variables have the encoding Text, string variables an
  // empty one.
  const Case cases[] = {
      {1, "DOLLAR", 10, 2, "Variable/ #Sales9 Sales (Numeric) Format=DOLLAR10.2 Encoding=Text"},
      {1, "DATE", 0, -1, "Variable/ #Sales9 Sales (Numeric) Format=DATE. Encoding=Text"},
      {0, "$", 20, 0, "Variable/ #Region1 Region (String) Format=$20. Encoding="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variable);
    columns_[c.column].format_name = str(c.format);
    columns_[c.column].display_width = c.width;
    columns_[c.column].decimals = c.decimals;
    set_up_view();
    // Cleared after the set-up, so that the idlist calls compared below come from the write.
    host::host_records_clear();
    ASSERT_EQ(write(0, 0, true), ST_OK);
    const std::string id = c.column == 1 ? "Variable/ #Sales9" : "Variable/ #Region1";
    EXPECT_EQ(events_named(id), std::vector<std::string>{c.variable});
    // A named format of the host's catalogue is handed to the document at
    // the tail; $w. is no catalogued format.
    const std::string name = c.format;
    EXPECT_EQ(idlist_calls(),
              name == "$" ? std::vector<std::string>{} : handed(format_id(c.format), 5, 1));
    // The list of collected format identifiers is gone once the tail has been written, so a later
    // description can't hand the same formats over again.
    EXPECT_EQ(graph_view_instance(view_)->gendoc.format_ids, nullptr);
    // Taken off again because the columns outlive the case; otherwise the case on Region would
    // still find a format on Sales and a second identifier would be handed over.
    columns_[c.column].format_name = nullptr;
  }
}

TEST_F(GraphWriteTest, AKindThirteenGraphIsWrittenWholeBySetUp) {
  // The set-up writes the whole description (no graph data) on the document
  // and hands its chart's catalogued format over; writes then write nothing.
  struct Case {
    int32_t document_kind;
    const char* chart_format;  // the chart's 269, null for none
    const char* catalogued;    // the format handed over, null for none
    int32_t mode, flag;        // of the hand-over
  };
  // The hand-over depends on the name in the chart's format, taken without its width and decimals:
  // "DOLLAR10.2." gives DOLLAR. "8.2" has no name to look up, and ROMAN has one but nothing is
  // handed over for it, just as when the chart has no format.
  const Case cases[] = {
      {kOutputKindMarkup, "DOLLAR10.2.", "DOLLAR", 5, 1},
      {kOutputKindClient, "DATE.", "DATE", 6, 2},
      {kOutputKindMarkup, "8.2", nullptr, 0, 0},
      {kOutputKindMarkup, "ROMAN5.", nullptr, 0, 0},
      {kOutputKindMarkup, nullptr, nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chart_format != nullptr ? c.chart_format : "(none)");
    part<FakeDocument>(document_)->kind = c.document_kind;
    root_template_ = make_template("graph", 1, 9);
    set(root_template_, arg_int(GV_KIND, 13));
    if (c.chart_format != nullptr) set(chart_, arg_string(GA_CHART_FORMAT, str(c.chart_format)));
    // The view is set up by hand and not with set_up_view, because that helper clears the events
    // after the init, and for this kind the init is the call that writes them. Both recorders are
    // cleared just before it.
    GraphViewInstance* v = view(root_template_);
    graph_view_host(v)->view_data = data_;
    g_events.clear();
    host::host_records_clear();
    ASSERT_EQ(call(view_, MID_VIEW_INIT, {arg_object(ARG_MAIN, nullptr)}), ST_OK);
    ASSERT_GE(g_events.size(), 12u);
    EXPECT_EQ(g_events.front().rfind("803 132=766", 0), 0u) << g_events.front();
    // The head, the style scheme, then the view that names it.
    EXPECT_EQ(std::vector<std::string>(g_events.begin() + 1, g_events.begin() + 3),
              (std::vector<std::string>{"GraphRADIdedud", "StyleScheme #GraphScheme0"}));
    const auto scheme_end = std::find(g_events.begin(), g_events.end(), "/StyleScheme");
    // Covers two cases at once: if the closing event wasn't found, the distance is 0, and if it
    // was, three more events are sure to follow for the range compared next.
    ASSERT_GE(std::distance(scheme_end, g_events.end()), std::ptrdiff_t{4});
    EXPECT_EQ(std::vector<std::string>(scheme_end + 1, scheme_end + 4),
              (std::vector<std::string>{"GraphView StyleSchemeID=GraphScheme0", "GraphSection",
                                        "GraphBody"}));
    EXPECT_TRUE(events_named("GraphData").empty());
    EXPECT_TRUE(events_named("DataModelValues").empty());
    EXPECT_EQ(events_named("Graph graphid=Graph_").size(), 1u);
    const std::vector<std::string> tail(g_events.end() - 7, g_events.end());
    // The description is closed with 804 first and 355 after it, the reverse of a graph completed
    // by a write.
    EXPECT_EQ(tail, (std::vector<std::string>{"/Graph", "/GraphBody", "/GraphSection", "/GraphView",
                                              "/GraphRADIdedud", "804 132=766", "355"}));
    EXPECT_EQ(idlist_calls(), c.catalogued == nullptr
                                  ? std::vector<std::string>{}
                                  : handed(format_id(c.catalogued), c.mode, c.flag));
    EXPECT_EQ(v->gendoc.format_ids, nullptr);
    // The document stays the output document's; writes write nothing.
    EXPECT_EQ(v->gendoc.graph_document, document_);
    g_events.clear();
    // A complete write with records still answers ST_OK. It must add no events, or the document
    // would receive a second description.
    ASSERT_EQ(write(0, 2, true), ST_OK);
    EXPECT_TRUE(g_events.empty()) << ::testing::PrintToString(g_events);
  }
}

TEST_F(GraphWriteTest, AStatisticalGraphWritesValuesThroughTheirFormats) {
  // A statistical graph's subgroup role with a format writes it and every
  // later role's values (responses aside) through the column formats, the
  // whole width; a format the host does not know leaves the value as it is.
  struct Case {
    const char* region_format;
    int32_t region_width;
    const char* sales_format;
    int32_t sales_width;
    int32_t sales_decimals;
    std::vector<std::string> values;
  };
  const std::string unformatted = "12.5" + std::string(28, ' ');
  // The text format cuts or pads: width 3 gives "Eas" and width 6 gives "East  ". An empty name
  // formats by width and decimals, so 12.5 with 7 and 2 is "  12.50". PERCENT multiplies by 100,
  // BEST leaves unneeded decimals out, and DATE counts whole days from 1 January 1970, so 12.5 is
  // the 13th. ROMAN falls back to the 32-character form.
  const Case cases[] = {
      {"$", 3, "", 7, 2, {"Eas", "  12.50", "Wes", "   7.00"}},
      {"$", 6, "", 5, 1, {"East  ", " 12.5", "West  ", "  7.0"}},
      {"$", 4, "COMMA", 9, 2, {"East", "    12.50", "West", "     7.00"}},
      {"$", 4, "DOLLAR", 7, 1, {"East", "  $12.5", "West", "   $7.0"}},
      {"$", 4, "PERCENT", 6, 0, {"East", " 1250%", "West", "  700%"}},
      {"$", 4, "BEST", 5, 2, {"East", " 12.5", "West", "    7"}},
      {"$", 4, "DATE", 9, 0, {"East", "13JAN1970", "West", "08JAN1970"}},
      {"$", 4, "ROMAN", 9, 2, {"East", unformatted, "West", "7" + std::string(31, ' ')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sales_format) + " " + std::to_string(c.sales_width));
    // Role 4 is the subgroup and role 7 comes after it, which is the order that switches the
    // formats on. The template and the columns have to be ready before set_up_view, which builds
    // the view from root_template_.
    root_template_ = make_template("statgraph", 4, 7);
    columns_[0].format_name = str(c.region_format);
    columns_[0].display_width = c.region_width;
    columns_[1].format_name = str(c.sales_format);
    columns_[1].display_width = c.sales_width;
    columns_[1].decimals = c.sales_decimals;
    set_up_view();
    ASSERT_EQ(write(0, 2, true), ST_OK);
    std::vector<std::string> values;
    // The prefix with its blank is 15 characters, so the rest is the value with its leading and
    // trailing blanks kept. The blank also leaves out the enclosing "DataModelValues" events.
    for (const std::string& e : events_named("DataModelValue ")) values.push_back(e.substr(15));
    EXPECT_EQ(values, c.values);
  }
}

TEST_F(GraphWriteTest, MissingValuesAndMidpoints) {
  // The first chart data's response role takes three midpoints.
  void* second = role_object(1, 2);
  ASSERT_NE(second, nullptr);
  const auto missing = [](char c) {
    // A lettered missing value is a NaN with the top 16 bits set and the complement of the
    // character in the next byte. 'A' is 0x41, its complement 0xBE, and the number
    // 0xFFFFBE0000000000. The mask is applied before widening, so the sign bits of the promoted
    // character don't spill into the bits above.
    const uint64_t bits = 0xFFFF000000000000ull | (static_cast<uint64_t>(~c & 0xFF) << 40);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  };
  // Static, because the role is given the address of the array and not its values, and the view
  // reads them later, while writing.
  static double midpoints[3];
  midpoints[0] = 1.5;
  midpoints[1] = missing('A');
  midpoints[2] = missing('-');
  set(second, arg_int(GA_GROUP_VALUE_COUNT, 3));
  set(second, arg_pointer(GA_GROUP_VALUES, midpoints));
  set(second, arg_int(GA_ROLE_MISSING, 1));
  // The second observation has no region and no sales.
  std::memset(rows_ + 16, ' ', 8);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::memcpy(rows_ + 24, &nan, 8);
  set_up_view();
  ASSERT_EQ(write(0, 2, true), ST_OK);
  EXPECT_EQ(events_named("Categorization"), std::vector<std::string>{"Categorization (List)"});
  EXPECT_EQ(
      events_named("DataValue"),
      (std::vector<std::string>{"DataValue/ 1.5", "DataValue/ missing=A", "DataValue/ missing=_"}));
  // GA_ROLE_MISSING on the role adds the MissingEnabled pair to its element. It isn't what makes
  // the values missing: the region's role doesn't have it set, and its blank value is still
  // written as missing.
  EXPECT_EQ(events_named("Role (Response)"),
            std::vector<std::string>{"Role (Response) VariableID=Sales9 MissingEnabled=true"});
  EXPECT_EQ(events_named("DataModelValue missing"),
            (std::vector<std::string>{"DataModelValue missing=.", "DataModelValue missing=."}));
}

TEST_F(GraphWriteTest, AMapGraphCarriesTheRotationsThatAreSet) {
  // 720 stands for a rotation not set; a set one is put as "%-32g", its
  // trailing blanks kept. Only a graph whose first chart is a map has them.
  struct Case {
    int32_t chart_kind;
    double x, y, z;
    std::string pairs;  // between the size and View2D
  };
  // Each rotation is judged by itself: 0 is a real angle and is written, and just those equal to
  // 720 are dropped, so X and Z can appear without Y. The third angle is set through
  // GA_MAP_VIEW_1494 and comes out as RotateZ. The last case has an angle but a bar chart, so no
  // pair is written.
  const Case cases[] = {
      {5, 720, 720, 720, ""},
      {5, 720, 1.5, 720, " RotateY=1.5" + std::string(29, ' ')},
      {5, 0, 720, -90, " RotateX=0" + std::string(31, ' ') + " RotateZ=-90" + std::string(29, ' ')},
      {2, 720, 1.5, 720, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pairs);
    root_template_ = make_template("graph", 1, 9);
    set(chart_, arg_int(GA_CHART_KIND, c.chart_kind));
    set(root_template_, arg_double(GA_ROTATE_X, c.x));
    set(root_template_, arg_double(GA_ROTATE_Y, c.y));
    set(root_template_, arg_double(GA_MAP_VIEW_1494, c.z));
    set_up_view();
    ASSERT_EQ(write(0, 0, true), ST_OK);
    const std::vector<std::string> graph = events_named("Graph graphid=");
    ASSERT_EQ(graph.size(), 1u);
    const std::string size = "Height=480px";
    // Takes what stands between the height and the View2D pair. Without rotations the two touch
    // and the piece is empty. The leading blank in " View2D=" belongs to that pair and so stays
    // out of the compared text.
    const size_t from = graph[0].find(size);
    const size_t to = graph[0].find(" View2D=");
    ASSERT_NE(from, std::string::npos) << graph[0];
    ASSERT_NE(to, std::string::npos) << graph[0];
    EXPECT_EQ(graph[0].substr(from + size.size(), to - from - size.size()), c.pairs);
  }
}

TEST_F(GraphWriteTest, TheClientRoadCutsAPieceWhenItsCountReaches25000) {
  // On the client road one observation counts 24 for "East" (4 + 13 + 7)
  // and 52 for 12.5 (32 + 13 + 7); the piece is cut at once when the count
  // reaches 25000, not at 24999, and the new piece takes the next number.
  const std::string n12 = "DataModelValue 12.5" + std::string(28, ' ');
  struct Case {
    int32_t start;
    std::vector<std::string> events;
    int32_t position;
  };
  // From 24976, "East" brings the count to exactly 25000: the piece is cut between the two values,
  // the count starts again at 0, and 12.5 brings it to 52. From 24975 the first value stops at
  // 24999, so 12.5 still goes into the old piece; the count then reaches 25051, the cut follows,
  // and 0 remains.
  const Case cases[] = {
      {25000 - 24,
       {"DataModelValues", "DataModelValue East", "/DataModelValue", "/GraphXMLParam",
        "GraphXMLParam #3", n12, "/DataModelValue", "/DataModelValues"},
       52},
      {25000 - 25,
       {"DataModelValues", "DataModelValue East", "/DataModelValue", n12, "/DataModelValue",
        "/GraphXMLParam", "GraphXMLParam #3", "/DataModelValues"},
       0},
  };
  part<FakeDocument>(document_)->kind = kOutputKindClient;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    GraphViewInstance* v = set_up_view();
    ASSERT_EQ(write(0, 0, false), ST_OK);  // the head: pieces 1 and 2
    EXPECT_EQ(v->gendoc.xml_param_counter, 3);
    // The count is set after the head has been written, so it starts from the chosen number
    // whatever the head left there. The counter is then 3 while piece 2 is open: it holds the
    // number the next piece will take.
    v->gendoc.data_model_position = c.start;
    g_events.clear();
    // The last flag is off, so the events end with the record itself and no tail has to be allowed
    // for.
    ASSERT_EQ(write(0, 1, false), ST_OK);
    EXPECT_EQ(g_events, c.events);
    EXPECT_EQ(v->gendoc.data_model_position, c.position);
  }
}

TEST_F(GraphWriteTest, AMapAreaIsWrittenAsGeometryInPiecesOf40Bytes) {
  // The region role is a map area (role 10): its 12-byte value refers to a
  // triangle in the role's point and id arrays, whose 88 geometry bytes are
  // written as 80, 80 and 16 hexadecimal digits.
  root_template_ = make_template("graph", 10, 9);
  void* first = role_object(1, 1);
  ASSERT_NE(first, nullptr);
  // Three points as x and y pairs, with one id byte for each. They are static because the role
  // keeps the address of the structure, which in turn points at both arrays.
  static const double points[] = {0, 0, 1, 0, 1, 1};
  static const uint8_t ids[] = {'A', 'A', 'A'};
  static const MapArrays arrays = {points, ids};
  set(first, arg_pointer(GA_MAP_ARRAYS, const_cast<MapArrays*>(&arrays)));
  set(first, arg_int(GA_MAP_ID_LENGTH, 1));
  // Records of 24 bytes: the area reference, then the sales.
  columns_[0].storage_width = 12;
  // The reference takes the first 12 bytes. The double is placed at 16, a multiple of 8, and not
  // directly at 12, so the record length becomes 16 + 8 = 24. The three numbers have to be changed
  // together.
  columns_[1].offset = 16;
  part<WriteData>(data_)->record_length = 24;
  uint8_t record[24] = {};
  // Three 4-byte numbers, which make up the 12 bytes of the column; the last is the number of
  // points in the triangle.
  const MapAreaReference area = {0, 0, 3};
  std::memcpy(record, &area, sizeof area);
  const double sales = 12.5;
  std::memcpy(record + 16, &sales, sizeof sales);
  set_up_view();
  // Called directly, because write() steps through rows_ in records of 16 bytes and would give
  // neither this record nor its length.
  ASSERT_EQ(call(view_, MID_VIEW_WRITE,
                 {arg_pointer(ARG_MAIN, record), arg_int(ARG_MAIN, 1), arg_int(ARG_MAIN, 1)}),
            ST_OK);
  const std::vector<std::string> pieces = events_named("MapWKB/ ");
  ASSERT_EQ(pieces.size(), 3u) << ::testing::PrintToString(g_events);
  std::vector<size_t> digits;
  // "MapWKB/ " is 8 characters long, so what remains is the number of hexadecimal digits. The
  // pieces hold 40, 40 and 8 bytes at two digits to the byte, together the 88 bytes of the
  // geometry.
  for (const std::string& p : pieces) digits.push_back(p.size() - 8);
  EXPECT_EQ(digits, (std::vector<size_t>{80, 80, 16}));
  EXPECT_EQ(pieces[0].substr(8, 16), "0100060001000000");
  // The area's element holds its pieces and no value of its own.
  const auto at = std::find(g_events.begin(), g_events.end(), pieces[0]);
  // The three pieces have to stand next to each other inside one value element. Its opening event
  // has no text after the name, unlike that of an ordinary value, and its closing event comes
  // directly after the third piece.
  ASSERT_NE(at, g_events.begin());
  EXPECT_EQ(*(at - 1), "DataModelValue");
  ASSERT_LT(at + 3, g_events.end());
  EXPECT_EQ(*(at + 3), "/DataModelValue");
}

TEST_F(GraphWriteTest, TheRichTextDestinationTakesItsOwnDefaultSize) {
  // The destination has to be known at the init, so it goes through set_up_view. The result, 500
  // by 375, keeps the proportion of the ordinary 640 by 480.
  set_up_view("RTF");
  ASSERT_EQ(write(0, 0, true), ST_OK);
  const std::vector<std::string> graph = events_named("Graph #");
  ASSERT_EQ(graph.size(), 1u);
  EXPECT_NE(graph[0].find("Width=500px Height=375px"), std::string::npos) << graph[0];
}

}  // namespace
}  // namespace qor::testing

namespace qor::testing {
namespace {

// The client road: the applet and archives that suit the first chart.
TEST_F(GraphWriteTest, TheAppletAndItsArchivesSuitTheFirstChart) {
  struct Case {
    int16_t statgraph;
    int32_t chart_kind;
    bool annotated;
    const char* archives;
    const char* applet;
    int32_t third;
  };
  // The statistical flag decides first: with it, even a map chart of kind 5 gets the statistical
  // applet, and only then is the third answer 1. Kinds 3 and 4 share the contour applet, and kinds
  // without an applet of their own take the general one. Annotations add qorannotate.jar after
  // qorxml.jar, but not for a tile chart.
  const Case cases[] = {
      {1, 5, false, "qorstatgraph.jar", "qor.graph.statgraph.StatgraphApplet", 1},
      {0, 4, false, "qorcontour.jar,qorxml.jar", "qor.graph.contour.ContourApplet", 0},
      {0, 3, true, "qorcontour.jar,qorxml.jar,qorannotate.jar", "qor.graph.contour.ContourApplet",
       0},
      {0, 5, true, "qormap.jar,qorxml.jar,qorannotate.jar,qorsupport.jar",
       "qor.graph.map.MapApplet", 0},
      {0, 14, true, "qortile.jar", "qor.graph.tile.TileApplet", 0},
      {0, 9, false, "qorgraph.jar,qorxml.jar,qorsupport.jar", "qor.graph.GraphApplet", 0},
      {0, 7, true, "qorgraph.jar,qorxml.jar,qorannotate.jar,qorsupport.jar",
       "qor.graph.GraphApplet", 0},
      {0, 15, false, "qorgraph.jar,qorxml.jar,qorsupport.jar", "qor.graph.GraphApplet", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.statgraph) + " " + std::to_string(c.chart_kind));
    root_template_ = make_template("graph", 1, 9);
    set(chart_, arg_int(GA_CHART_KIND, c.chart_kind));
    if (c.annotated) {
      // The chart owns its annotations and destroys them with itself.
      void* annotations = nullptr;
      // Made directly with object_new and not with make(), which enters its objects in objects_.
      // The chart destroys this list, so an entry there would refer to an object that is already
      // gone.
      ASSERT_EQ(host::object_new("collection", "list", &annotations), ST_OK);
      set(chart_, arg_object(GA_PROPERTY_SETS, annotations));
    }
    GraphViewInstance* v = set_up_view();
    // Set on the instance after the init, so the flag alone changes the answer; the template stays
    // an ordinary graph.
    v->gendoc.statgraph = c.statgraph;
    // The two texts go in empty and the number as -1, a value no case expects, so an answer that
    // wasn't filled in can't pass for a 0.
    std::vector<ArgRecord> answer = {arg_text(ARG_MAIN, "", 0), arg_text(ARG_MAIN, "", 0),
                                     arg_int(ARG_MAIN, -1)};
    ASSERT_EQ(invoke_method(view_, nullptr, MID_GV_APPLET_CLASSES, 3, answer.data()), ST_OK);
    EXPECT_EQ(std::string(answer[0].text(), answer[0].text_length()), c.archives);
    EXPECT_EQ(std::string(answer[1].text(), answer[1].text_length()), c.applet);
    EXPECT_EQ(answer[2].as_int(), c.third);
  }
}

// The control goes ahead of the description, its size cut to whole pixels;
// in MS2K mode it goes to the output document, which is then flushed.
TEST_F(GraphWriteTest, TheClientRoadEmbedsTheControlAheadOfTheDescription) {
  part<FakeDocument>(document_)->kind = kOutputKindClient;
  // Fractions chosen to tell cutting from rounding: 400.9 has to give 400, where rounding would
  // give 401.
  part<FakeOutput>(output_)->pixel_width = 400.9;
  part<FakeOutput>(output_)->pixel_height = 300.2;
  const std::string control =
      "2910 1586=\"CLSID:7B3E1A52-4C9D-4E80-B6F1-0D2A9C5E8F13\" "
      "1645=\"qorgraph.jar,qorxml.jar,qorsupport.jar\" 1646=\"qor.graph.GraphApplet\" 1026=0 "
      "3772=400 785=300 771=\"\" 5669=t12 105=t6";
  set_up_view();
  ASSERT_EQ(write(0, 0, false), ST_OK);
  EXPECT_EQ(events_named("2910"), std::vector<std::string>{control});
  // On the ordinary client road the control isn't followed by a flush. The second half relies on
  // this, since there event 355 is the sign of MS2K mode.
  EXPECT_TRUE(events_named("355").empty());

  // In MS2K mode the control goes to the output document, flushed after it.
  GraphViewInstance* v = set_up_view();
  // Switched on after the set-up and before the first write, because that write is the one that
  // puts out the control.
  v->gendoc.ms2k_mode = 1;
  ASSERT_EQ(write(0, 0, false), ST_OK);
  const auto at = std::find(g_events.begin(), g_events.end(), control);
  ASSERT_NE(at, g_events.end());
  ASSERT_NE(at + 1, g_events.end());
  EXPECT_EQ((at + 1)->rfind("355", 0), 0u) << *(at + 1);
}

// 6167 and 6168: the files of image mode, the accessible document only for
// a document of kind 28, and a gauge registered as an output of its own.
TEST_F(GraphWriteTest, PreparedFilesFollowTheImageModeAndTheDocumentKind) {
  GraphViewInstance* v = set_up_view();
  // Without image mode the view's own file is not touched.
  v->gendoc.image_mode = 0;
  ASSERT_EQ(call(view_, MID_GV_PREPARE_FILES, {arg_int(ARG_MAIN, kOutputKindMarkup)}), ST_OK);
  EXPECT_EQ(v->gendoc.graph_file.length, 0u);
  EXPECT_EQ(v->gendoc.temp_file_path, nullptr);
  // In image mode a temporary file becomes the view's own.
  v->gendoc.image_mode = 1;
  // A pointer is put in first, so that the null expected afterwards shows that the call cleared it
  // and not merely that it had never been set.
  v->gendoc.accessible_document = document_;  // a document of kind 43 gets none
  ASSERT_EQ(call(view_, MID_GV_PREPARE_FILES, {arg_int(ARG_MAIN, kOutputKindMarkup)}), ST_OK);
  EXPECT_EQ(v->gendoc.accessible_document, nullptr);
  ASSERT_NE(v->gendoc.temp_file_path, nullptr);
  EXPECT_EQ(v->gendoc.temp_file_path_length,
            static_cast<int32_t>(std::strlen(v->gendoc.temp_file_path)));
  // In image mode the view's graph file is named by the temporary reference: 8 bytes compared by
  // count, without relying on a terminator.
  EXPECT_EQ(std::string(v->gendoc.graph_file.address, v->gendoc.graph_file.length),
            std::string(v->gendoc.temp_fileref, 8));
  // A template of another kind than the gauge registers nothing.
  EXPECT_EQ(call(view_, MID_GV_REGISTER_OUTPUT, {}), ST_OK);
  // The view's destroy releases the temporary file.
  char reference[9] = {};
  // The name is copied out because the view's memory is gone after the destroy. The buffer has 9
  // bytes set to zero, which supplies the terminator for an 8-byte name. Checking the reference
  // before and after shows that it did exist and was released.
  std::memcpy(reference, v->gendoc.temp_fileref, 8);
  ASSERT_EQ(host_fileref_check(reference), ST_OK);
  // The view is destroyed by the test itself here, so it is taken out of objects_ first and can't
  // be met there a second time.
  std::erase(objects_, view_);
  EXPECT_EQ(host::object_destroy(view_), ST_OK);
  EXPECT_EQ(host_fileref_check(reference), ST_NOT_FOUND);
}

// The accessible description (3814) and the rows of the data on the
// accessible document, a second recording document of the test.
class AccessibleTest : public GraphWriteTest {
 protected:
  struct Role {
    int32_t role;
    const char* column;
    std::vector<ArgRecord> settings;
  };
  struct Chart {
    int32_t kind;
    std::vector<ArgRecord> settings;
    // These roles apply when a chart is written without its third part. An explicit {} in that
    // place gives an empty list, so the chart data has no roles and the description names no
    // variables.
    std::vector<Role> roles = {{1, "Region", {}}, {9, "Sales", {}}};
  };
  void SetUp() override {
    GraphWriteTest::SetUp();
    // This document is of the same recording class as the main one, and both write into g_events.
    // Tests that write data therefore have to pick the accessible events out by name.
    accessible_ = make("VIEWTEST", "GRAPHDOC");
  }
  // A graph whose chart i draws chart data i, with the graph's settings.
  void graph(const std::vector<Chart>& charts, std::vector<ArgRecord> settings = {}) {
    root_template_ = make("template", "graph");
    // The qualified name is needed because GraphWriteTest has a set() for a single record, and
    // that name hides the fixture's version for a list.
    GraphViewFixture::set(root_template_, settings);
    for (size_t i = 0; i < charts.size(); ++i) {
      // The names are built from the position: chart 0 has the data "d0" with the roles "d0r1" and
      // "d0r2" and is itself called "cd0". This keeps them distinct when a graph has several
      // charts.
      const std::string name = "d" + std::to_string(i);
      void* cd = nullptr;
      call_out(root_template_, MID_ADD_CHART_DATA,
               {arg_object(ARG_OUT_OBJECT, nullptr), arg_string(ARG_NAME, str(name))}, &cd);
      int n = 0;
      for (const Role& r : charts[i].roles) {
        void* role = nullptr;
        call_out(cd, MID_ADD_ROLE,
                 {arg_object(ARG_OUT_OBJECT, nullptr),
                  arg_string(ARG_NAME, str(name + "r" + std::to_string(++n))),
                  arg_int(GA_ROLE, r.role), arg_string(GA_ROLE_COLUMN, str(r.column))},
                 &role);
        GraphViewFixture::set(role, r.settings);
      }
      void* chart = nullptr;
      call_out(root_template_, MID_ADD_CHART,
               {arg_object(ARG_OUT_OBJECT, nullptr), arg_string(ARG_NAME, str("c" + name)),
                arg_int(GA_CHART_KIND, charts[i].kind)},
               &chart);
      set(chart, arg_string(GA_CHART_DATA_NAME, str(name)));
      // The settings are applied after the chart has its kind, so they can replace it. The
      // bar-line case uses this: it is made with kind 2 and then set to 15.
      GraphViewFixture::set(chart, charts[i].settings);
    }
  }
  GraphViewInstance* accessible_view() {
    // The accessible document is put in after the set-up, directly on the instance, so the
    // preparation of files isn't involved. It has to be there before the description or a write is
    // asked for.
    GraphViewInstance* v = set_up_view();
    v->gendoc.accessible_document = accessible_;
    return v;
  }
  // The events of 3814; the identifier of "definition" checked and shown as "*".
  std::vector<std::string> describe(int32_t* started = nullptr) {
    GraphViewInstance* v = accessible_view();
    EXPECT_EQ(call(view_, MID_GV_ACCESSIBLE, {}), ST_OK);
    // Tells whether rows are to follow the description: 1 for charts whose data is listed, 0 for
    // those without a table.
    if (started != nullptr) *started = v->gendoc.accessible_started;
    return identifiers_hidden(g_events);
  }
  static std::vector<std::string> identifiers_hidden(std::vector<std::string> events) {
    for (std::string& e : events) {
      // "index=" is 6 characters long and the identifier after it has 8: a G and then digits or
      // capitals. It differs from run to run, so its form is checked and the text replaced by a
      // star. Events without an index pass through unchanged.
      const size_t at = e.find("index=");
      if (at == std::string::npos) continue;
      const std::string id = e.substr(at + 6, 8);
      EXPECT_EQ(id.size(), 8u);
      EXPECT_EQ(id[0], 'G') << id;
      EXPECT_TRUE(std::all_of(id.begin(), id.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0 || (c >= 'A' && c <= 'Z');
      })) << id;
      e.replace(at + 6, 8, "*");
    }
    return events;
  }
  static std::vector<std::string> accessible_events(const std::vector<std::string>& events) {
    static const std::vector<std::string> kNames = {
        "definition",    "by_information",    "graph_type",      "subplot_type",
        "subplot_table", "primary_variables", "other_variables", "end_description",
        "write_data",    "end_data",          "no_table"};
    std::vector<std::string> out;
    for (const std::string& e : events) {
      // Reduces an event to its bare name: a leading slash is dropped, and the rest ends at the
      // first slash or blank. "/definition" and "definition label=..." both give "definition", and
      // "write_data/ value=East" gives "write_data". Names are then compared whole and not by
      // prefix.
      std::string name = e.substr(e[0] == '/' ? 1 : 0);
      name = name.substr(0, name.find_first_of("/ "));
      if (std::find(kNames.begin(), kNames.end(), name) != kNames.end()) out.push_back(e);
    }
    return out;
  }

  void* accessible_ = nullptr;
};

TEST_F(AccessibleTest, EachChartKindHasItsPhrase) {
  struct Case {
    const char* what;
    Chart chart;
    std::vector<ArgRecord> graph_settings;
    std::string graph_type;
    int32_t started;
  };
  const std::vector<ArgRecord> flat = {arg_int(GR_FLAT, 1)};
  const std::vector<ArgRecord> horizontal = {arg_int(GR_FLAT, 1), arg_int(GR_ORIENTATION, 2)};
  // The pair dimension=3-D appears for bars and pies unless GR_FLAT is set; the other kinds don't
  // have it, flat or not. Plots of kind 1 and the stock kinds choose their phrase by the
  // interpolation code. The last number is accessible_started: 0 marks the charts whose rows
  // aren't listed.
  const Case cases[] = {
      {"a bar chart drawn in depth", {2, {}}, {}, "dimension=3-D graphtype=vertical bar chart", 1},
      {"a horizontal flat bar chart", {2, {}}, horizontal, "graphtype=horizontal bar chart", 1},
      {"a bar-line chart",
       {2, {arg_int(GA_CHART_KIND, 15)}},
       flat,
       "graphtype=vertical bar chart",
       1},
      {"a donut in depth",
       {6, {arg_double(GA_PIE_HOLE, 0.5)}},
       {},
       "dimension=3-D graphtype=donut chart",
       1},
      {"a flat pie", {6, {}}, flat, "graphtype=pie chart", 1},
      {"a scatter plot",
       {1, {arg_int(GA_SYMBOL_INTERPOLATION, ' ')}},
       {},
       "graphtype=scatter plot",
       1},
      {"a bubble plot",
       {1, {arg_int(GA_SYMBOL_INTERPOLATION, 'B')}},
       {},
       "graphtype=bubble plot",
       1},
      {"a regression plot lists no rows",
       {1, {arg_int(GA_SYMBOL_INTERPOLATION, 'R')}},
       {},
       "graphtype=regression plot",
       0},
      {"a step plot", {1, {arg_int(GA_SYMBOL_INTERPOLATION, 'T')}}, {}, "graphtype=step plot", 1},
      {"a plot of another code has no phrase yet",
       {1, {arg_int(GA_SYMBOL_INTERPOLATION, 'Q')}},
       {},
       "",
       1},
      {"a contour", {3, {}}, {}, "graphtype=contour plot", 0},
      {"a surface", {4, {}}, {}, "graphtype=3-D surface plot", 0},
      {"a map", {5, {}}, {}, "graphtype=map chart", 1},
      {"a standard deviation box",
       {7, {arg_int(GA_BOX_KIND, 2)}},
       {},
       "graphtype=standard deviation plot",
       0},
      {"a box", {7, {}}, {}, "graphtype=box plot", 0},
      {"a candle chart",
       {8, {arg_int(GA_SYMBOL_INTERPOLATION, 'C')}},
       {},
       "graphtype=candle plot",
       0},
      {"a stock chart",
       {8, {arg_int(GA_SYMBOL_INTERPOLATION, 'K')}},
       {},
       "graphtype=stock plot",
       0},
      {"a high-low chart", {8, {}}, {}, "graphtype=high-low chart", 0},
      {"a 3-D scatter", {9, {}}, {}, "graphtype=3-D scatter plot", 1},
      {"a radar", {10, {}}, {}, "graphtype=radar chart", 1},
      {"a horizontal area bar chart",
       {12, {}},
       horizontal,
       "graphtype=horizontal area bar chart",
       0},
      {"a vertical area bar chart", {12, {}}, {}, "graphtype=vertical area bar chart", 0},
      {"a tile chart", {14, {}}, {}, "graphtype=tile chart", 1},
      {"a statistical graph's chart has none", {11, {}}, {}, "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    graph({c.chart}, c.graph_settings);
    // Starts at -1, which no case expects, so a flag that describe() failed to deliver can't be
    // taken for a 0.
    int32_t started = -1;
    const std::vector<std::string> events = describe(&started);
    ASSERT_GE(events.size(), 3u);
    // The definition is event 0. No by group is set here, so the chart's type follows it directly.
    // A chart without a phrase still gets its element, with no pairs.
    EXPECT_EQ(events[1], c.graph_type.empty() ? "graph_type" : "graph_type " + c.graph_type);
    EXPECT_EQ(started, c.started);
  }
}

TEST_F(AccessibleTest, TwoChartsOfAGraphWithItsBylineAreDescribedInOrder) {
  // The two charts show what is decided for the whole description and what for a chart. The first
  // "other" variable carries first=TRUE and the later one doesn't, and overlay=TRUE marks the
  // second chart. Statistic 2 is written as sum and 5 as mean.
  graph({{2, {}, {{1, "Region", {}}, {9, "Sales", {arg_int(GA_ROLE_STATISTIC, 2)}}}},
         {1,
          {arg_int(GA_SYMBOL_INTERPOLATION, 'J')},
          {{1, "Region", {}}, {9, "Sales", {arg_int(GA_ROLE_STATISTIC, 5)}}}}},
        {arg_string(DA_DESCRIPTION, str("Sales by region"))});
  // part() gives the fields of the object, while the output needs the object itself. make() has
  // just entered it as the last of objects_, so back() has to be taken before another object is
  // made.
  FakeByGroup* by = part<FakeByGroup>(make("VIEWTEST", "BYGROUP"));
  by->byline = "Year=2026";
  by->byline_length = 9;
  part<FakeOutput>(output_)->by_group = objects_.back();
  // The bar chart turns the by-group reading of responses off for the rest
  // of the description: the plot's response is another variable.
  EXPECT_EQ(
      describe(),
      (std::vector<std::string>{
          "definition label=Sales by region index=*", "by_information/ bygroup=Year=2026",
          "graph_type dimension=3-D graphtype=vertical bar chart",
          "primary_variables variable=Region type=category",
          "other_variables variable=Sales type=response statistic=sum first=TRUE",
          "graph_type overlay=TRUE graphtype=line plot",
          "primary_variables variable=Region type=category",
          "other_variables variable=Sales type=response statistic=mean", "end_description/"}));
  // Without a label only the identifier; an empty byline is no byline.
  by->byline_length = 0;
  graph({{1,
          {arg_int(GA_SYMBOL_INTERPOLATION, ' ')},
          {{1, "Region", {}}, {9, "Sales", {arg_int(GA_ROLE_STATISTIC, 5)}}}}});
  // Without a bar chart before it, the same response of means is a primary variable with by=TRUE.
  // Each describe() works on a new view, so nothing is carried over from the graph above.
  EXPECT_EQ(describe(), (std::vector<std::string>{
                            "definition index=*", "graph_type graphtype=scatter plot",
                            "primary_variables variable=Region type=category",
                            "primary_variables variable=Sales type=response statistic=mean by=TRUE",
                            "end_description/"}));
}

TEST_F(AccessibleTest, RolesAreDescribedByTheirKindAndStatistic) {
  struct Case {
    const char* what;
    std::vector<Role> roles;
    std::vector<std::string> variables;
  };
  // A role's kind and the statistic of an earlier role decide together: role 14 is described after
  // statistic 7 but not after 2. Roles 14 and 27 are written as a value without a variable name.
  // GA_ROLE_REPEATED gives the dup pair, and GA_BAR_WITHIN_GROUPS, set for the chart in each case,
  // shows as g100 on the percentage alone.
  const Case cases[] = {
      {"a frequency role after a frequency statistic, without its variable",
       {{1, "Region", {arg_int(GA_ROLE_STATISTIC, 7)}}, {14, "Sales", {}}},
       {"primary_variables variable=Region type=category",
        "other_variables type=frequency value first=TRUE"}},
      {"a frequency role after a sum is not described",
       {{9, "Sales", {arg_int(GA_ROLE_STATISTIC, 2)}}, {14, "Sales", {}}},
       {"other_variables variable=Sales type=response statistic=sum first=TRUE"}},
      {"only the first other variable is first; a repeated column; a percentage within groups",
       {{3, "Region", {}}, {4, "Region", {arg_int(GA_ROLE_REPEATED, 1)}}, {27, "Sales", {}}},
       {"other_variables variable=Region type=group first=TRUE",
        "other_variables variable=Region dup=true type=subgroup",
        "other_variables type=percentage value g100=true"}},
      {"roles of maps, links and sizes of nothing are not described; a label has no kind",
       {{10, "Region", {}}, {13, "Region", {}}, {22, "Sales", {}}, {19, "Region", {}}},
       {"other_variables variable=Region first=TRUE"}},
      {"a width with its statistic",
       {{5, "Sales", {arg_int(GA_ROLE_STATISTIC, 11)}}},
       {"other_variables variable=Sales type=width statistic=percentage first=TRUE"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    graph({{2, {arg_int(GA_BAR_WITHIN_GROUPS, 1)}, c.roles}}, {arg_int(GR_FLAT, 1)});
    std::vector<std::string> events = describe();
    ASSERT_GE(events.size(), 3u);
    // Leaves out the definition and the chart's type at the front and end_description at the back,
    // so what remains is the description of the variables. The size check above keeps the range
    // valid.
    EXPECT_EQ(std::vector<std::string>(events.begin() + 2, events.end() - 1), c.variables);
  }
}

TEST_F(AccessibleTest, PlotsOfSeveralInterpolationsHaveASubplotPerSymbol) {
  std::vector<void*> symbols;
  // The list is consumed by position, so this order matters: the first three symbols belong to the
  // first plot and the fourth to the second. Code 'Q' has no phrase of its own and shows the one
  // found before it, so "North" is described as a regression plot like "West".
  for (const auto& [code, value] : std::vector<std::pair<int32_t, const char*>>{
           {'J', "East"}, {'R', "West"}, {'Q', "North"}, {'N', "South"}}) {
    void* o = make("template", "symbol");
    GraphViewFixture::set(
        o, {arg_int(GA_SYMBOL_INTERPOLATION, code), arg_string(GA_SYMBOL_TEXT, str(value))});
    symbols.push_back(o);
  }
  void* list = make("collection", "list");
  for (void* o : symbols) {
    ArgRecord r = arg_object(ARG_ITEM, o);
    ASSERT_EQ(invoke_method(list, nullptr, MID_PUT, 1, &r), ST_OK);
  }
  // Three symbols for the first plot, the next plot's counted on from the
  // fourth; a bubble plot is never described by subplots.
  const std::vector<ArgRecord> several = {arg_int(GA_SYMBOL_INTERPOLATION, 'J'),
                                          arg_int(GA_PLOT_GROUP_COUNT, 3)};
  // The empty role lists keep variables out of the expected events. The second plot's own code is
  // 'J', but its subplot is a needle plot, because with several plots the fourth symbol's code 'N'
  // decides.
  graph({{1, several, {}},
         {1, {arg_int(GA_SYMBOL_INTERPOLATION, 'J'), arg_int(GA_PLOT_GROUP_COUNT, 1)}, {}},
         {1, {arg_int(GA_SYMBOL_INTERPOLATION, 'B'), arg_int(GA_PLOT_GROUP_COUNT, 2)}, {}}});
  GraphViewInstance* v = accessible_view();
  // Given to the instance after the set-up and before the description is asked for, which reads
  // the symbols from it.
  v->gendoc.symbol_list = list;
  ASSERT_EQ(call(view_, MID_GV_ACCESSIBLE, {}), ST_OK);
  EXPECT_EQ(
      identifiers_hidden(g_events),
      (std::vector<std::string>{
          "definition index=*", "subplot_type", "subplot_table graphtype=line plot value=East",
          "subplot_table graphtype=regression plot value=West",
          "subplot_table graphtype=regression plot value=North", "/subplot_type",
          "subplot_type overlay=TRUE",
          "subplot_table overlay=TRUE graphtype=needle plot value=South", "/subplot_type",
          "graph_type overlay=TRUE graphtype=bubble plot", "end_description/"}));
  EXPECT_EQ(v->gendoc.accessible_started, 0);  // the regression plot lists no rows
}

TEST_F(AccessibleTest, TheRowsOfTheDataFollowTheDescription) {
  graph({{2, {}, {{1, "Region", {}}, {9, "Sales", {arg_int(GA_ROLE_STATISTIC, 2)}}}}},
        {arg_string(DA_DESCRIPTION, str("Sales by region"))});
  accessible_view();
  ASSERT_EQ(write(0, 2, true), ST_OK);
  const std::string n12 = "12.5" + std::string(28, ' ');
  const std::string n7 = "7" + std::string(31, ' ');
  // The first value of a record carries startrow=true, and that is how a reader of the document
  // tells the rows apart. The definition stays open through the rows and is closed after end_data,
  // so the description alone, as describe() returns it, has no closing event.
  EXPECT_EQ(accessible_events(identifiers_hidden(g_events)),
            (std::vector<std::string>{
                "definition label=Sales by region index=*",
                "graph_type dimension=3-D graphtype=vertical bar chart",
                "primary_variables variable=Region type=category",
                "other_variables variable=Sales type=response statistic=sum first=TRUE",
                "end_description/", "write_data/ startrow=true value=East",
                "write_data/ value=" + n12, "write_data/ startrow=true value=West",
                "write_data/ value=" + n7, "end_data/", "/definition"}));
  // A response of means has no rows, and the row's start never reaches the
  // description's own elements; a plot that lists no rows says so.
  graph({{1,
          {arg_int(GA_SYMBOL_INTERPOLATION, ' ')},
          {{9, "Sales", {arg_int(GA_ROLE_STATISTIC, 5)}}}}});
  accessible_view();
  ASSERT_EQ(write(0, 2, true), ST_OK);
  EXPECT_EQ(events_named("write_data"), std::vector<std::string>{});
  // The loop goes over the events of both documents, so a row mark that was set but not used up
  // would show wherever it landed.
  for (const std::string& e : g_events) EXPECT_EQ(e.find("startrow"), std::string::npos) << e;
  graph({{1, {arg_int(GA_SYMBOL_INTERPOLATION, 'R')}}});
  accessible_view();
  ASSERT_EQ(write(0, 2, true), ST_OK);
  const std::vector<std::string> tail = accessible_events(g_events);
  ASSERT_GE(tail.size(), 3u);
  // The end of the data is written even without rows, and no_table stands between it and the
  // closing of the definition. The identifier needn't be hidden here, because the last three
  // events don't contain it.
  EXPECT_EQ(std::vector<std::string>(tail.end() - 3, tail.end()),
            (std::vector<std::string>{"end_data/", "no_table/", "/definition"}));
  EXPECT_TRUE(events_named("write_data").empty());
}

}  // namespace
}  // namespace qor::testing

namespace qor::testing {
namespace {

// The image writer (4237) of a view in image mode on an image device whose
// description file is a golden bar chart description: the renderer draws
// it, the image lands in the image location under the graph's name, and
// the document hears of it with the frame, map and image events.
class ImageWriterTest : public GraphWriteTest {
 protected:
  void SetUp() override {
    // The working directory is moved into the test's folder, because an image whose location can't
    // be used is written under a relative name. The old directory is remembered first, so that it
    // can be restored.
    GraphWriteTest::SetUp();
    previous_ = fs::current_path();
    folder_ = root_ / "images";
    fs::create_directories(folder_);
    fs::current_path(root_);
  }
  void TearDown() override {
    // The directory is changed back before the base class cleans up, so that the process isn't
    // still standing in the test's folder at that point.
    fs::current_path(previous_);
    GraphWriteTest::TearDown();
  }
  fs::path previous_, folder_;
  // The output object is given a bare pointer to the location's text, so the text is kept in a
  // member that lasts beyond the statement that sets it.
  std::string folder_text_;
};

TEST_F(ImageWriterTest, TheImageIsNamedPlacedAndAnnounced) {
  const std::string description =
      (fs::path(QOR_SOURCE_DIR) / "tests" / "data" / "graph_describe" / "bars.xml").string();
  struct Case {
    const char* label;
    const char* name;      // the template's 138; none: "graph"
    const char* type;      // the template's 774
    int32_t kind;          // 527 the case folder, 526 a reference, 0 none
    const char* location;  // a reference's name, or a folder that does not stand
    const char* link;      // the chart's link
    int32_t border;
    const char* file;   // where the image is, from the test's folder
    const char* magic;  // its first bytes
    std::vector<int32_t> messages;
    std::vector<std::string> events;
  };
  const std::string image = "image/ #Sales by region @Graph";
  // Eight blanks: the map of the link area has no name of its own in this road, and the image
  // refers to it by the same blanks.
  const std::string blank_map = "        ";
  const std::vector<std::string> plain = {"align_output @graph", image, "/align_output"};
  // clang-format off
  const Case cases[] = {
      {"no type: png", nullptr, nullptr, 527, nullptr, nullptr, 0, "images/graph.png", "\x89PNG",
       {}, plain},
      {"lower case", "Vizeze", nullptr, 527, nullptr, nullptr, 0, "images/vizeze.png", "\x89PNG",
       {}, plain},
      {"GIF drawn as GIF", "Vizeze", "GIF", 527, nullptr, nullptr, 0, "images/vizeze.gif", "GIF8",
       {}, plain},
      {"JPG drawn as PNG", "Vizeze", "jpg", 527, nullptr, nullptr, 0, "images/vizeze.png",
       "\x89PNG", {9901440}, plain},
      {"no plain name", "../Up", nullptr, 527, nullptr, nullptr, 0, "images/___up.png", "\x89PNG",
       {9901441}, plain},
      {"unusable folder", "Lost", nullptr, 527, "no/such/folder", nullptr, 0, "lost.png",
       "\x89PNG", {5800715}, plain},
      {"unusable reference", "Gone", nullptr, 526, "NOPLACE", nullptr, 0, "gone.png", "\x89PNG",
       {5800715}, plain},
      {"web output", "Web", nullptr, 526, "_webout", nullptr, 0, "web.out", "\x89PNG", {}, plain},
      {"link area", "Linked", nullptr, 527, nullptr, "https://example.org/all", 0,
       "images/linked.png", "\x89PNG", {},
       {"map " + blank_map, "map_area", "map_coordinate/", "map_coordinate/", "map_coordinate/",
        "map_coordinate/", "/map_area", "/map", "align_output @graph", image + " " + blank_map,
        "/align_output"}},
      {"border", "Framed", nullptr, 527, nullptr, nullptr, 32, "images/framed.png", "\x89PNG", {},
       {"align_output @graph", "graph_border @graph", image, "/graph_border", "/align_output"}},
  };
  // clang-format on
  host::fileref_set("_WEBOUT", (root_ / "web.out").string());
  // Each case has its own template and view. The image's file name is the template's name in lower
  // case, with characters that don't suit a file name turned into underscores: "../Up" becomes
  // "___up". An unusable location brings message 5800715, and the image goes to the working
  // directory.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    root_template_ = make_template("graph", 1, 9);
    set(root_template_, arg_string(DA_DESCRIPTION, str("Sales by region")));
    // Attributes are set only where the case gives a value, so a null tests the view's default and
    // not an empty string.
    if (c.name != nullptr) set(root_template_, arg_string(ARG_NAME, str(c.name)));
    if (c.type != nullptr) set(root_template_, arg_string(GA_OPT_774, str(c.type)));
    if (c.border != 0) set(root_template_, arg_int(GA_LEGEND_BORDER, c.border));
    if (c.link != nullptr) set(chart_, arg_string(GA_CHART_LINK, str(c.link)));
    GraphViewInstance* v = set_up_view();
    auto* o = part<FakeOutput>(output_);
    o->pixel_width = 300;
    o->pixel_height = 200;
    o->scale_base = 0;  // no scaling
    folder_text_ = c.kind == 527 && c.location == nullptr ? folder_.string() : "";
    // A case's own location wins; otherwise kind 527 uses the images folder. The string is local
    // to the pass, and the view that works with it is destroyed before the pass ends.
    const std::string location = c.location != nullptr ? c.location : folder_text_;
    o->location = location.c_str();
    o->location_length = location.size();
    o->location_kind = c.kind;
    v->gendoc.image_mode = 1;
    v->base.device_class = kDeviceServerHelper;
    // Puts the finished description in the place of the view's temporary file, so the renderer has
    // something to draw without a preceding write. The path and its length have to be set
    // together.
    v->gendoc.temp_file_path = const_cast<char*>(description.c_str());
    v->gendoc.temp_file_path_length = static_cast<int32_t>(description.size());
    const GraphOptionsBlock* options = graph_options_block_open(0);
    ASSERT_NE(options, nullptr);
    // The options block is shared beyond this view. The writer may set its own size there while
    // drawing, but afterwards the old width has to stand again.
    const int32_t width_before = options->width_pixels;
    host::host_records_clear();
    g_events.clear();
    ASSERT_EQ(call(view_, MID_MAKE_IMAGE, {arg_int(ARG_MAIN, kOutputKindMarkup)}), ST_OK);
    EXPECT_EQ(options->width_pixels, width_before);
    EXPECT_EQ(messages(), c.messages);
    std::vector<std::string> events;
    for (const std::string& e : g_events) {
      // Events whose names start with a digit are the numbered calls; they are left out here and
      // the relevant ones are counted separately below. The check for an empty string comes first
      // because the first character is read.
      if (!e.empty() && (e[0] < '0' || e[0] > '9')) events.push_back(e);
    }
    EXPECT_EQ(events, c.events);
    // The output object was asked for the file's reference once, and
    // released it once.
    EXPECT_EQ(std::count_if(g_events.begin(), g_events.end(),
                            [](const std::string& e) { return e.rfind("1992", 0) == 0; }),
              1);
    EXPECT_EQ(std::count_if(g_events.begin(), g_events.end(),
                            [](const std::string& e) { return e.rfind("4291", 0) == 0; }),
              1);
    std::ifstream in(root_ / c.file, std::ios::binary);
    ASSERT_TRUE(in.good()) << c.file;
    // Four bytes are enough to tell the formats apart. They show that the contents agree with the
    // file's ending, above all for the JPG request, which is drawn as PNG and reports message
    // 9901440.
    std::string head(4, '\0');
    in.read(head.data(), 4);
    EXPECT_EQ(head, std::string(c.magic, 4));
    // The view is destroyed inside the loop, so its files are released before the next case
    // begins, and its entry in objects_ is removed along with it.
    host::object_destroy(view_);
    objects_.erase(std::find(objects_.begin(), objects_.end(), view_));
  }
  // The reference belongs to the host and not to this test, so it is emptied again for the tests
  // that follow.
  host::fileref_set("_WEBOUT", "");
  // Nothing was written outside the test's folder.
  EXPECT_FALSE(fs::exists(root_.parent_path() / "___up.png"));
}

// The map of a client page and the hand-over. A client page (28) that
// wants a map gets the map file the renderer wrote (an empty map for a
// chart without links) and the image names it, with the CLIENTMAP pair;
// a markup page (43) asks the hook for a map path, which the generic view
// does not answer: no map, no CLIENTMAP, no message. A document that takes
// images over itself (5083) has the image handed to the view (3694)
// instead of the "image" event; the generic view takes no hand-over, so
// the call fails there with no image event and the frame left open.
TEST_F(ImageWriterTest, TheClientMapAndTheHandOver) {
  const std::string description =
      (fs::path(QOR_SOURCE_DIR) / "tests" / "data" / "graph_describe" / "bars.xml").string();
  struct Case {
    const char* label;
    int32_t output_kind;
    int32_t map_wanted;
    int32_t handover;
    Status status;
    bool client_map;
    std::vector<std::string> events;
  };
  const std::string image = "image/ #Sales by region @Graph";
  // clang-format off
  const Case cases[] = {
      {"client map", kOutputKindClient, 1, 0, ST_OK, true,
       {"map #MAP", "/map", "align_output @graph", image + " #MAP", "/align_output"}},
      {"markup, map wanted", kOutputKindMarkup, 1, 0, ST_OK, false,
       {"align_output @graph", image, "/align_output"}},
      {"handed over", kOutputKindMarkup, 0, 1, ST_NO_METHOD, false, {"align_output @graph"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    root_template_ = make_template("graph", 1, 9);
    set(root_template_, arg_string(DA_DESCRIPTION, str("Sales by region")));
    set(root_template_, arg_int(GA_OPT_3320, c.map_wanted));
    GraphViewInstance* v = set_up_view();
    auto* o = part<FakeOutput>(output_);
    o->pixel_width = 300;
    o->pixel_height = 200;
    o->scale_base = 0;
    folder_text_ = folder_.string();
    o->location = folder_text_.c_str();
    o->location_length = folder_text_.size();
    o->location_kind = 527;
    part<FakeDocument>(document_)->handover = c.handover;
    v->gendoc.image_mode = 1;
    v->base.device_class = kDeviceServerHelper;
    v->gendoc.temp_file_path = const_cast<char*>(description.c_str());
    v->gendoc.temp_file_path_length = static_cast<int32_t>(description.size());
    host::host_records_clear();
    g_events.clear();
    // Not a fatal check: the hand-over case expects ST_NO_METHOD, and the steps after the call,
    // which reset the document and destroy the view, have to run in any event.
    EXPECT_EQ(call(view_, MID_MAKE_IMAGE, {arg_int(ARG_MAIN, c.output_kind)}), c.status);
    // The document is shared by the cases, so the flag is taken back at once and can't affect the
    // clean-up or the next pass.
    part<FakeDocument>(document_)->handover = 0;
    EXPECT_EQ(messages(), std::vector<int32_t>{});
    // The map's name is the temporary file's (a running number): "#MAP" here.
    std::vector<std::string> events;
    for (std::string e : g_events) {
      if (e.empty() || (e[0] >= '0' && e[0] <= '9')) continue;
      const size_t at = e.find(" #LN");
      // The match starts at the blank, so the name begins two characters later. It is 7 characters
      // long, "LN" and the running number, and is replaced as a whole; the event is a copy, so the
      // recorded one stays as it was.
      if (at != std::string::npos) e.replace(at + 2, 7, "MAP");
      events.push_back(e);
    }
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(pairs_of(v->gendoc.attribute_list).find("CLIENTMAP") != std::string::npos,
              c.client_map);
    std::ifstream in(folder_ / "graph.png", std::ios::binary);
    // The image has to exist in all three cases, the failed one included: it is written to its
    // folder before the hand-over is tried.
    EXPECT_TRUE(in.good());
    host::object_destroy(view_);
    objects_.erase(std::find(objects_.begin(), objects_.end(), view_));
  }
}

}  // namespace
}  // namespace qor::testing
