// The graph views' base set-up through the real template classes: the
// tables it builds from a template tree and a data object, the dumps under
// trace bit 0x4000, and the generic-document view's class.
#include "common/abi/graph_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/abi/graph_template.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/host.h"
#include "host/internal.h"
#include "tests/modules/module_test_support.h"

namespace qor::testing {
namespace {

// Pointer and length travel together, so the view needs no terminating NUL.
HostString* str(std::string_view text) {
  return host_string_new(nullptr, text.data(), static_cast<uint32_t>(text.size()));
}

// A data object of the test's own: the attributes a graph view reads.
struct FakeData {
  // The rows in define_fake_data find these fields by offsetof, so they can be reordered freely,
  // but a field that changes type needs its AT_ code changed with it.
  int32_t record_length;
  int32_t column_count;
  ColumnDescription* first;
  void* properties;
  HostString* description;
};

// SetUp calls this before each test, so the static flag keeps the class from being defined a
// second time in the same process.
void define_fake_data() {
  static bool defined = false;
  if (defined) return;
  defined = true;
  // Static storage keeps the rows valid after this function returns, since the class definition is
  // handed a pointer to them.
  static const AttrRow kRows[] = {
      host::host_attr_row(DA_RECORD_LENGTH, offsetof(FakeData, record_length), ATTR_PLAIN, AT_INT),
      host::host_attr_row(DA_COLUMN_COUNT, offsetof(FakeData, column_count), ATTR_PLAIN, AT_INT),
      host::host_attr_row(DA_FIRST_COLUMN, offsetof(FakeData, first), ATTR_PLAIN, AT_POINTER),
      host::host_attr_row(DA_PROPERTIES, offsetof(FakeData, properties), ATTR_PLAIN, AT_OBJECT),
      host::host_attr_row(DA_DESCRIPTION, offsetof(FakeData, description), ATTR_PLAIN, AT_STRING)};
  // The closing 5 is the number of entries in kRows and has to change with the table.
  host::host_class_define(
      {"VIEWTEST", "GRAPHDATA", "RPX.RPX", sizeof(FakeData), nullptr, 0, kRows, 5});
}

// Fixture with one two-column data object, builders for template trees, and a current view in
// view_ that call and set_up work on. A test builds the template first, then calls view, then
// set_up.
class GraphViewTest : public ModulesTest {
 protected:
  void SetUp() override {
    ModulesTest::SetUp();
    define_fake_data();
    // Together the two columns describe a 16-byte row: eight characters at offset 0 and a double
    // at offset 8. The write test fills its buffer to that layout.
    columns_[0] = {nullptr, str("Region"), nullptr, 20, 8, 0, 8, 0, 0, nullptr};
    columns_[1] = {nullptr, str("Sales"), nullptr, 5, 8, 2, 10, 8, 0, nullptr};
    // The data object exposes just the first column, so the second is reached through this link.
    // The chain length has to agree with column_count below.
    columns_[0].next = &columns_[1];
    data_ = make("VIEWTEST", "GRAPHDATA");
    // The attributes live in the object's instance data, which starts kInstanceDataOffset bytes
    // into the object, so FakeData is laid over that address and not over the object's start.
    auto* d = reinterpret_cast<FakeData*>(static_cast<uint8_t*>(data_) + kInstanceDataOffset);
    d->record_length = 16;
    d->column_count = 2;
    d->first = &columns_[0];
  }
  // Objects go in reverse order of creation, so a view is destroyed before the template and data
  // object its host fields point to.
  void TearDown() override {
    for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) host::object_destroy(*it);
  }
  // A failed creation is recorded as a test failure and gives null, which is kept out of objects_
  // so that TearDown does not try to destroy it. EXPECT is used because ASSERT cannot return from
  // a function with a result.
  void* make(const char* family, const char* part) {
    void* o = nullptr;
    EXPECT_EQ(host::object_new(family, part, &o), ST_OK) << family << "." << part;
    if (o != nullptr) objects_.push_back(o);
    return o;
  }
  void* make_template(const char* part, const char* name) {
    void* o = make("template", part);
    set(o, arg_string(ARG_NAME, str(name)));
    return o;
  }
  // Negative statuses count as failure here; zero and positive ones pass. A failed ASSERT leaves
  // this helper but not the test that called it.
  static void set(void* o, ArgRecord r) { ASSERT_GE(object_set_attributes(o, 1, &r), 0); }
  // The arguments are taken by value, so whatever the method writes into its records lands in this
  // local vector and is lost on return, apart from the first record when out is given.
  static Status call(void* o, int32_t method, std::vector<ArgRecord> args, void** out = nullptr) {
    const Status s =
        invoke_method(o, nullptr, method, static_cast<int32_t>(args.size()), args.data());
    // The output object has to be the first record, and args must not be empty when out is given.
    if (out != nullptr) *out = args[0].as_ptr();
    return s;
  }
  // Each pair is a role code and a column name. Roles are named r1, r2 and so on in list order, so
  // a pair's position is also its index in the view's role table; the dump test relies on the
  // second being r2.
  void* add_chart_data(void* root, const char* name,
                       std::vector<std::pair<int32_t, const char*>> roles) {
    void* data = nullptr;
    EXPECT_EQ(call(root, MID_ADD_CHART_DATA,
                   {arg_object(ARG_OUT_OBJECT, nullptr), arg_string(ARG_NAME, str(name))}, &data),
              ST_OK);
    int n = 0;
    for (const auto& [role, column] : roles) {
      // The first record is still the slot for the new role object, though no caller needs it and
      // it is dropped.
      EXPECT_EQ(call(data, MID_ADD_ROLE,
                     {arg_object(ARG_OUT_OBJECT, nullptr),
                      arg_string(ARG_NAME, str("r" + std::to_string(++n))), arg_int(GA_ROLE, role),
                      arg_string(GA_ROLE_COLUMN, str(column))}),
                ST_OK);
    }
    return data;
  }
  // The chart is tied to its chart data by name alone. Nothing here checks that the name exists,
  // which lets a test ask for a chart without data.
  void* add_chart(void* root, const char* name, int32_t kind, const char* data_name) {
    void* chart = nullptr;
    EXPECT_EQ(call(root, MID_ADD_CHART,
                   {arg_object(ARG_OUT_OBJECT, nullptr), arg_string(ARG_NAME, str(name)),
                    arg_int(GA_CHART_KIND, kind)},
                   &chart),
              ST_OK);
    if (chart != nullptr) set(chart, arg_string(GA_CHART_DATA_NAME, str(data_name)));
    return chart;
  }
  // The axis is made without going through make, so it is not in objects_ and TearDown does not
  // destroy it directly. The number n serves just to give it a distinct name, such as A0.
  void add_axis(void* root, int32_t kind, int n) {
    void* axis = host::object_new("template", "axis", &axis) == ST_OK ? axis : nullptr;
    ASSERT_NE(axis, nullptr);
    set(axis, arg_int(GA_CHART_KIND, kind));
    ASSERT_EQ(call(root, MID_ATTACH_AXIS,
                   {arg_string(0, str("A" + std::to_string(n))), arg_object(0, axis)}),
              ST_OK);
  }
  // A view of the family whose host fields name the data and the template.
  GraphViewInstance* view(const char* family, void* templ, uint32_t trace = 0) {
    // Replaces the current view, so later calls go to the newest one. Earlier views stay in
    // objects_ and are still destroyed.
    view_ = make(family, "graph_view");
    GraphViewInstance* v = graph_view_instance(view_);
    GraphViewHostFields* h = graph_view_host(v);
    h->trace_word = trace;
    // The flags are reached through a pointer to the word beside them, so a test can switch
    // tracing later by writing trace_word, without making a new view.
    h->trace_flags = &h->trace_word;
    // The data and template have to be in the host fields before set_up runs, because the set-up
    // builds its tables from them.
    h->view_data = data_;
    h->graph_template = templ;
    return v;
  }
  Status set_up() { return call(view_, MID_VIEW_INIT, {arg_object(ARG_MAIN, nullptr)}); }
  // Returns the log texts in recorded order and skips other kinds of record. Records pile up until
  // cleared, so a test that wants the output of one step clears them just before it.
  static std::vector<std::string> log_lines() {
    std::vector<std::string> out;
    for (const host::Recorded& r : host::host_records()) {
      if (r.kind == host::RecordKind::Log) out.push_back(r.text);
    }
    return out;
  }

  // Members rather than locals, because the data object keeps a pointer to them and the role test
  // compares addresses against them.
  ColumnDescription columns_[2] = {};
  void* data_ = nullptr;
  void* view_ = nullptr;
  std::vector<void*> objects_;
};

// An axis's occurrence is the number of axes before it with the same kind. For kinds 1, 2, 1, 9, 1
// the third axis has one earlier 1 and the fifth has two, giving 0, 0, 1, 0, 2.
TEST_F(GraphViewTest, AxesCountEarlierAxesOfTheirKind) {
  void* root = make_template("graph", "g");
  const int32_t kinds[] = {1, 2, 1, 9, 1};
  for (int i = 0; i < 5; ++i) add_axis(root, kinds[i], i);
  GraphViewInstance* v = view("RPX", root);
  EXPECT_EQ(set_up(), ST_OK);
  // Stops the test on a wrong count, so the loop below cannot read past the filled entries.
  ASSERT_EQ(v->base.axis_count, 5);
  const int32_t occurrences[] = {0, 0, 1, 0, 2};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(v->base.axes[i].kind, kinds[i]) << i;
    EXPECT_EQ(v->base.axes[i].occurrence, occurrences[i]) << i;
  }
}

// The data type does not follow from the column alone: Sales gives 2 under role 9 but 5 under role
// 10, and Region gives 1 or 5. A role whose column is not found keeps its entry, with a null
// column and a data type still set.
TEST_F(GraphViewTest, RolesFindTheirColumnsAndTheirDataTypes) {
  void* root = make_template("graph", "g");
  add_chart_data(root, "d",
                 {{1, "Region"}, {9, "Sales"}, {10, "Sales"}, {3, "Nowhere"}, {17, "Region"}});
  add_chart(root, "c", 2, "d");
  GraphViewInstance* v = view("RPX", root);
  EXPECT_EQ(set_up(), ST_OK);
  ASSERT_EQ(v->base.chart_data_count, 1);
  const ChartDataEntry& e = v->base.chart_data[0];
  ASSERT_EQ(e.role_count, 5);
  struct Case {
    const ColumnDescription* column;
    int32_t data_type;
  };
  const Case cases[] = {
      {&columns_[0], 1}, {&columns_[1], 2}, {&columns_[1], 5}, {nullptr, 2}, {&columns_[0], 5}};
  for (int j = 0; j < 5; ++j) {
    SCOPED_TRACE(j);
    // Compares addresses: a role points at the data object's own column description, not at a
    // copy.
    EXPECT_EQ(e.roles[j].column, cases[j].column);
    EXPECT_EQ(e.roles[j].data_type, cases[j].data_type);
  }
  ASSERT_EQ(v->base.chart_count, 1);
  EXPECT_EQ(v->base.charts[0].data, &v->base.chart_data[0]);
}

// Two chart data entries share the name d, at indexes 0 and 1, and the chart gets index 1, so the
// later one wins. A name that matches nothing leaves a null pointer and does not fail the set-up.
TEST_F(GraphViewTest, AChartPairsWithTheLastChartDataOfItsNameOrNone) {
  void* root = make_template("graph", "g");
  add_chart_data(root, "d", {{1, "Region"}});
  add_chart_data(root, "d", {{9, "Sales"}});
  add_chart_data(root, "e", {{9, "Sales"}});
  add_chart(root, "c1", 2, "d");
  add_chart(root, "c2", 2, "none");
  add_chart(root, "c3", 6, "e");
  GraphViewInstance* v = view("RPX", root);
  EXPECT_EQ(set_up(), ST_OK);
  ASSERT_EQ(v->base.chart_count, 3);
  EXPECT_EQ(v->base.charts[0].data, &v->base.chart_data[1]);
  EXPECT_EQ(v->base.charts[1].data, nullptr);
  EXPECT_EQ(v->base.charts[2].data, &v->base.chart_data[2]);
}

TEST_F(GraphViewTest, WithoutATemplateOnlyTheDataIsReadAndEveryCountStaysZero) {
  for (const char* family : {"RPX", "MONOSPACE"}) {
    SCOPED_TRACE(family);
    GraphViewInstance* v = view(family, nullptr);
    EXPECT_EQ(set_up(), ST_OK);
    // Counts are not negative, so a sum of zero means that all four are zero.
    EXPECT_EQ(
        v->base.chart_count + v->base.chart_data_count + v->base.axis_count + v->base.legend_count,
        0);
  }
}

// A data object that cannot answer what the set-up asks fails the set-up,
// and every table stays as far as it was filled.
TEST_F(GraphViewTest, AFailedDataReadFailsTheSetUp) {
  // With the record length as the sole attribute, the set-up's other reads, such as the column
  // count, have nothing to answer them.
  static const AttrRow kRows[] = {
      host::host_attr_row(DA_RECORD_LENGTH, offsetof(FakeData, record_length), ATTR_PLAIN, AT_INT)};
  static bool defined = false;
  if (!defined) {
    defined = true;
    host::host_class_define(
        {"VIEWTEST", "SHORTDATA", "RPX.RPX", sizeof(FakeData), nullptr, 0, kRows, 1});
  }
  void* root = make_template("graph", "g");
  // The template does hold an axis, so the zero count at the end shows that the set-up stopped
  // before the axes and not that there were none.
  add_axis(root, 1, 0);
  GraphViewInstance* v = view("RPX", root);
  // Replaces the full data object that view put there, which has to happen before set_up.
  graph_view_host(v)->view_data = make("VIEWTEST", "SHORTDATA");
  EXPECT_LT(set_up(), 0);
  EXPECT_EQ(v->base.axis_count, 0);
}

TEST_F(GraphViewTest, TraceBit4000DumpsTheTemplateAtSetUpAndTheDataAtEachWrite) {
  void* root = make_template("graph", "g");
  add_chart_data(root, "d", {{1, "Region"}, {9, "Sales"}});
  add_chart(root, "c", 2, "d");
  view("RPX", root, kGraphTraceDumps);
  // Drops what creating the objects may have recorded, so that lines[0] is the first line of the
  // set-up itself.
  host::host_records_clear();
  EXPECT_EQ(set_up(), ST_OK);
  const std::vector<std::string> lines = log_lines();
  // The highest index read below is 5, so six lines are the least needed.
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0], "Data object contains the following columns");
  EXPECT_EQ(lines[1], "   Column(0) Name: Region");
  EXPECT_EQ(lines[2], "   Column(1) Name: Sales");
  // The dump comes before the tables are built: no chart data yet.
  EXPECT_EQ(lines[5], "   Define graph a.a.a;");
  // Once built, the roles are named from the role and statistic tables.
  host::host_records_clear();
  EXPECT_EQ(call(view_, MID_GRAPH_TEMPLATE_DUMP, {arg_empty(0)}), ST_OK);
  const std::vector<std::string> again = log_lines();
  // r2 is the second pair above, role 9, which the dump names Response. It was given no statistic,
  // hence Unknown. The four lines must appear next to each other and in this order.
  const std::vector<std::string> role = {"         Define ChartDataRole r2;",
                                         "            Role = Response",
                                         "            Statistic = Unknown", "            End;"};
  const auto at = std::search(again.begin(), again.end(), role.begin(), role.end());
  EXPECT_NE(at, again.end()) << ::testing::PrintToString(again);

  host::host_records_clear();
  uint8_t rows[16] = {};
  // Region is eight characters wide, so the four letters are padded with four blanks.
  std::memcpy(rows, "East    ", 8);
  const double sales = 12.5;
  // Copied bytewise because rows is a plain byte buffer. The value 12.5 is expected back as 12.50,
  // with two decimals.
  std::memcpy(rows + 8, &sales, sizeof sales);
  EXPECT_EQ(call(view_, MID_VIEW_WRITE,
                 {arg_pointer(ARG_MAIN, rows), arg_int(ARG_MAIN, 1), arg_int(ARG_MAIN, 1)}),
            ST_OK);
  const std::vector<std::string> data = log_lines();
  // back() on an empty vector is undefined, so the test must stop here if nothing was logged.
  ASSERT_FALSE(data.empty());
  EXPECT_NE(data.back().find("East"), std::string::npos);
  EXPECT_NE(data.back().find("12.50"), std::string::npos);

  // Without the bit a write does nothing.
  graph_view_host(graph_view_instance(view_))->trace_word = 0;
  host::host_records_clear();
  EXPECT_EQ(call(view_, MID_VIEW_WRITE, {arg_pointer(ARG_MAIN, rows), arg_int(ARG_MAIN, 1)}),
            ST_OK);
  EXPECT_TRUE(log_lines().empty());
}

// The set-up is never run in this test: the attributes and the slots are used straight after the
// view is created.
TEST_F(GraphViewTest, TheGenericDocumentViewKeepsItsFileAndDestinationAndAnswersItsSlots) {
  view("GENDOC", nullptr);
  ArgRecord put[2] = {arg_text(GV_GRAPH_FILE, "out/g.xml"), arg_text(GV_DESTINATION, "HTML")};
  ASSERT_GE(object_set_attributes(view_, 2, put), 0);
  // The records go in empty but already typed as text, and the read fills them.
  ArgRecord get[2] = {arg_empty(GV_GRAPH_FILE, AT_TEXT), arg_empty(GV_DESTINATION, AT_TEXT)};
  ASSERT_GE(object_get_attributes(view_, 2, get), 0);
  EXPECT_EQ(text_of(get[0]), "out/g.xml");
  EXPECT_EQ(text_of(get[1]), "HTML");
  // Slots of writers a destination binds later answer 0.
  for (int32_t m : {6163, 6164, 6169, 6185, 5475}) {
    EXPECT_EQ(call(view_, m, {arg_empty(0)}), ST_OK) << m;
  }
  // The base classes declare 767 without a body: only the generic view answers it.
  view("RPX", nullptr);
  // view_ is now the RPX view, so this checks the side without a body: the call reports
  // ST_NO_METHOD.
  EXPECT_EQ(call(view_, 767, {arg_empty(0)}), ST_NO_METHOD);
}

}  // namespace
}  // namespace qor::testing
