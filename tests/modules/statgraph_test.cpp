// Statistical graphs through the real host and qorgraf: plot statements
// compile into a graph tree, each statement's options become the views'
// attributes, the definition writes itself back as a fixed point, and the
// object paths and source tokens store and load.
#include <cstring>
#include <string>
#include <vector>

#include "common/abi/graph_template.h"
#include "common/abi/parse.h"
#include "common/abi/store.h"
#include "common/abi/template_part.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/store/store.h"
#include "host/template/template_instance.h"
#include "tests/modules/definition_test_support.h"

namespace qor::testing {
namespace {

// Asks an object for one attribute through MID_GET_ATTRIBUTE and hands back the third record,
// which carries the answer. The first two records give the method a buffer of 16 scratch bytes
// local to this call. An attribute the object does not hold still has to return ST_OK, so absence
// is told by arg_not_held on the result and not by the status.
ArgRecord read(void* o, int16_t id, uint8_t type) {
  uint8_t scratch[16] = {};
  ArgRecord args[3] = {arg_empty(0, AT_BUFFER), arg_handle(0, scratch), arg_empty(id, type)};
  EXPECT_EQ(invoke_method(o, nullptr, MID_GET_ATTRIBUTE, 3, args), ST_OK);
  return args[2];
}
// The type is part of the question: callers that want to show an attribute is absent whatever its
// form ask once with AT_INT and once with AT_STRING.
bool holds(void* o, int16_t id, uint8_t type) {
  return arg_not_held(read(o, id, type)) == 0;
}
// -999 stands for "not held", so a missing attribute shows up as a failed comparison with an odd
// number instead of being read as if it were an integer.
int32_t int_of(void* o, int16_t id) {
  const ArgRecord r = read(o, id, AT_INT);
  return arg_not_held(r) == 0 ? r.as_int() : -999;
}
// As with int_of, an attribute that is not held becomes a marker value, here a text that none of
// the expected values in the tests uses.
std::string string_of(void* o, int16_t id) {
  const ArgRecord r = read(o, id, AT_STRING);
  return arg_not_held(r) == 0 ? text_of(r) : "<none>";
}

// Walks a host list by its 1-based index and collects the items as object pointers. It fits lists
// of objects only, because each item is asked for as AT_OBJECT. The pointers are handed out as
// they come; nothing here takes or drops a reference.
std::vector<void*> items(void* list) {
  std::vector<void*> out;
  ArgRecord n = arg_empty(ATTR_ITEM_COUNT, AT_INT);
  object_get_attributes(list, 1, &n);
  for (int32_t i = 1; i <= n.as_int(); ++i) {
    ArgRecord get[2] = {arg_int(ARG_INDEX, i), arg_empty(ARG_ITEM, AT_OBJECT)};
    EXPECT_EQ(invoke_method(list, nullptr, MID_GET, 2, get), ST_OK);
    out.push_back(get[1].as_ptr());
  }
  return out;
}
// The same 1-based walk as items, but the item record names no type and the answer goes through
// text_of. A list that mixes integers with texts needs its own loop, as the source token test has.
std::vector<std::string> texts(void* list) {
  std::vector<std::string> out;
  ArgRecord n = arg_empty(ATTR_ITEM_COUNT, AT_INT);
  object_get_attributes(list, 1, &n);
  for (int32_t i = 1; i <= n.as_int(); ++i) {
    ArgRecord get[2] = {arg_int(ARG_INDEX, i), arg_empty(ARG_ITEM)};
    EXPECT_EQ(invoke_method(list, nullptr, MID_GET, 2, get), ST_OK);
    out.push_back(text_of(get[1]));
  }
  return out;
}
// Reads a list attribute as an object and expands it, so a test can index charts, chart data, axes
// or legends directly. The vector is 0-based although the list is 1-based.
std::vector<void*> children(void* root, int16_t list_id) {
  return items(read(root, list_id, AT_OBJECT).as_ptr());
}
// The order counts: where a plot has both an X and a Y, the tests find X at [0] and Y at [1], with
// a Z or a label role at [2].
std::vector<void*> roles(void* chart_data) {
  return children(chart_data, GA_ROLE_LIST);
}

// Keeps the log texts in the order they were recorded and leaves out the other kinds of record.
// Tests that compare the front line case by case hold only if the records start afresh for each
// compile, since an earlier case's line would otherwise come first.
std::vector<std::string> log_lines() {
  std::vector<std::string> out;
  for (const host::Recorded& r : host::host_records()) {
    if (r.kind == host::RecordKind::Log) out.push_back(r.text);
  }
  return out;
}

// Compiles statement bodies into graphs and compares the source they write back. The round trip
// goes through graph, statements and expect_fixed_point, so a test needs to spell out only the
// attributes or texts it is about.
class StatgraphTest : public DefinitionTest {
 protected:
  // Uses EXPECT because the function returns a value, and a fatal gtest assertion compiles only in
  // a void function. After a failed compile the test therefore goes on with whatever pointer the
  // compile left; the body is printed to tell which text failed.
  void* graph(const std::string& body) {
    void* g = nullptr;
    EXPECT_EQ(compile("statgraph", body, &g), ST_OK) << body;
    return g;
  }
  // Cuts the written definition down to its statements by dropping the first line and everything
  // from the last "end;". With the first newline at 10 and "end;" at 30 it takes 19 characters, 11
  // through 29. Searching from the back keeps an "end;" inside a quoted text from ending the cut
  // early. Indentation and the final newline stay in the result.
  static std::string statements(void* g) {
    std::string s = source(g, "statgraph");
    const size_t first = s.find('\n');
    const size_t last = s.rfind("end;");
    return s.substr(first + 1, last - first - 1);
  }
  // The source recompiled: its own source is the same text.
  void expect_fixed_point(void* g) {
    // The comparison is between two written forms, not with the text the test began from, because
    // writing may reorder options, drop blanks or add a word. A failed ASSERT here leaves only
    // this helper; the calling test carries on.
    const std::string once = statements(g);
    void* again = nullptr;
    ASSERT_EQ(compile("statgraph", once, &again), ST_OK) << once;
    EXPECT_EQ(statements(again), once);
  }
};

// The example of two plots: a line plot and a scatter plot overlaid on it.
TEST_F(StatgraphTest, LinePlotAndScatterPlotMakeTwoChartsSharingTheFirstX) {
  // The second statement gives no X on purpose, so its X has to come from the first plot.
  void* g = graph("LINEPLOT X=age Y=height / CLINE=red;\nSCATTERPLOT Y=weight;");
  // Only the length of the family text is checked here, not its characters.
  EXPECT_EQ(read(g, GA_VIEW_FAMILY, AT_TEXT).text_length(), 10u);
  EXPECT_EQ(string_of(g, ARG_NOTES), "Statistical graph");
  EXPECT_EQ(string_of(g, GA_STAT_FONT), "Century Gothic");
  EXPECT_EQ(int_of(g, GA_STAT_DRAW_KIND), 1);
  EXPECT_EQ(int_of(g, GA_STAT_DRAW_FLAG), 1);

  const std::vector<void*> charts = children(g, GA_CHART_LIST);
  ASSERT_EQ(charts.size(), 2u);
  EXPECT_EQ(string_of(charts[0], ARG_NAME), "Chart0");
  EXPECT_EQ(string_of(charts[1], ARG_NAME), "Chart1");
  EXPECT_EQ(class_of(charts[0]), "TEMPLATE.PLOT");
  // Chart numbers start at 1 while the names start at 0, so Chart0 carries number 1 and Chart1
  // number 2.
  EXPECT_EQ(int_of(charts[0], GA_STAT_CHART_NUMBER), 1);
  EXPECT_EQ(int_of(charts[1], GA_STAT_CHART_NUMBER), 2);
  EXPECT_EQ(int_of(charts[0], GA_SYMBOL_INTERPOLATION), 74);
  EXPECT_EQ(string_of(charts[0], GA_SYMBOL_INTERPOLATION_TEXT), "JOIN");
  EXPECT_EQ(string_of(charts[0], GA_SYMBOL_COLOUR2), "red");
  // The scatter plot has neither the joined line nor the red of the plot before it: options belong
  // to the statement they are written on.
  EXPECT_EQ(int_of(charts[1], GA_SYMBOL_INTERPOLATION), 32);
  EXPECT_EQ(string_of(charts[1], GA_SYMBOL_INTERPOLATION_TEXT), "NONE");

  const std::vector<void*> data = children(g, GA_CHART_DATA_LIST);
  ASSERT_EQ(data.size(), 2u);
  // Two roles although the statement names one: the borrowed X and its own Y.
  const std::vector<void*> second = roles(data[1]);
  ASSERT_EQ(second.size(), 2u);
  // The second X role takes age from the first plot under a name of its own.
  EXPECT_EQ(string_of(second[0], GA_ROLE_COLUMN), "age");
  // The suffix is in the role's name only. The column above is still "age", so the role reads the
  // same variable without clashing with the first plot's role.
  EXPECT_EQ(string_of(second[0], ARG_NAME), "age_2");
  EXPECT_EQ(int_of(second[0], GA_ROLE), 1);
  EXPECT_EQ(int_of(second[0], GA_ROLE_REPEATED), 1);
  EXPECT_EQ(int_of(roles(data[0])[1], GA_ROLE), 9);
  // The repeated flag marks the later use of a variable; its first use does not hold the attribute
  // at all, which is different from holding 0.
  EXPECT_FALSE(holds(roles(data[0])[0], GA_ROLE_REPEATED, AT_INT));
  // Two charts, yet one X axis and one Y axis: an overlaid plot adds no pair of its own.
  std::vector<std::string> axes;
  for (void* a : children(g, GA_AXIS_LIST)) axes.push_back(string_of(a, ARG_NAME));
  // One counter numbers chart data, role values and axes.
  EXPECT_EQ(axes, (std::vector<std::string>{"XAxis3", "YAxis4"}));

  // The second plot is written with "Overlay" in front although the body had no such word.
  EXPECT_EQ(statements(g),
            "   LINEPLOT X=age Y=height / CLINE=red;\n"
            "   Overlay SCATTERPLOT Y=weight;\n");
  // Shows that "Overlay" is also accepted as input and is not added a second time.
  expect_fixed_point(g);
}

// 1810 puts the tokens to the sink: counted texts, "=" between two -5, -1
// for ";"; with 596 in its third record it puts nothing.
TEST_F(StatgraphTest, WriteSourcePutsTokensWithJoinsAndStatementEnds) {
  void* g = graph("LINEPLOT X=a Y=b / CLINE=red;");
  void* sink = nullptr;
  ASSERT_EQ(host::object_new("collection", "list", &sink), ST_OK);
  objects_.push_back(sink);
  // This call has to come first. Both calls share one sink, so only before the full write can an
  // empty list show that nothing was put.
  ArgRecord none[3] = {arg_object(0, sink), arg_int(0, 0), arg_int(0, KIND_DYNAMIC)};
  ASSERT_EQ(invoke_method(g, nullptr, MID_WRITE_SOURCE, 3, none), ST_OK);
  EXPECT_TRUE(texts(sink).empty());
  ArgRecord all[3] = {arg_object(0, sink), arg_int(0, 0), arg_int(0, 0)};
  ASSERT_EQ(invoke_method(g, nullptr, MID_WRITE_SOURCE, 3, all), ST_OK);
  std::vector<std::string> shown;
  ArgRecord n = arg_empty(ATTR_ITEM_COUNT, AT_INT);
  object_get_attributes(sink, 1, &n);
  // The sink mixes integers and texts, so the type is read off each record and integers are turned
  // into digits. That lets one vector of strings describe the whole sequence, with the join marker
  // shown as "-5".
  for (int32_t i = 1; i <= n.as_int(); ++i) {
    ArgRecord get[2] = {arg_int(ARG_INDEX, i), arg_empty(ARG_ITEM)};
    ASSERT_EQ(invoke_method(sink, nullptr, MID_GET, 2, get), ST_OK);
    shown.push_back(get[1].type == AT_INT ? std::to_string(get[1].as_int()) : text_of(get[1]));
  }
  // X=a becomes five items: X, -5, =, -5, a. The "/" stands alone with no join markers around it,
  // and the single -1 closes the statement, which makes 18 items in all.
  EXPECT_EQ(shown,
            (std::vector<std::string>{"LINEPLOT", "X", "-5", "=", "-5", "a", "Y", "-5", "=", "-5",
                                      "b", "/", "CLINE", "-5", "=", "-5", "red", "-1"}));
}

// Each row of the statement finishing table: the attributes a statement's
// options become, on its chart, the legend, the graph or every axis.
TEST_F(StatgraphTest, StatementsFinishIntoTheViewsAttributes) {
  // One expected attribute. The form of `value` picks the way it is read: exactly "-" means
  // absent, a leading digit means an integer, anything else a text. A negative integer cannot be
  // written here, as it would be compared as a text.
  struct Check {
    char on;  // c chart, l legend, g graph, a every axis
    int16_t id;
    std::string value;  // an integer as its digits; "-" for not held
  };
  // A body and the attributes worth checking for it; attributes left out of `checks` are simply
  // not looked at.
  struct Case {
    const char* body;
    std::vector<Check> checks;
  };
  // Several rows come in pairs that show an option against its default or its condition. STEPPLOT
  // alone gives STEPLJ, while JUSTIFY=CENTER JOIN=OFF gives STEPC. CNEEDLES colours a scatter plot
  // only when NEEDLESIZE is there too: without it the interpolation stays NONE and no colour is
  // held. A surface has walled axes by default, and AXES=OFF replaces that attribute with the
  // hidden and no-wall ones instead of setting it to 0.
  const Case cases[] = {
      {"INSET a / POSITION=SOUTHWEST BORDER=LINE;",
       {{'l', GA_LEGEND_ACROSS, "0"}, {'l', GA_LEGEND_DOWN, "2"}, {'l', GA_LEGEND_BORDER, "8"}}},
      {"INSET a / POSITION=northeast BORDER=NONE;",
       {{'l', GA_LEGEND_ACROSS, "2"}, {'l', GA_LEGEND_DOWN, "0"}, {'l', GA_LEGEND_BORDER, "1"}}},
      {"INSET a / POSITION=WEST;", {{'l', GA_LEGEND_ACROSS, "0"}, {'l', GA_LEGEND_DOWN, "1"}}},
      {"STEPPLOT X=a Y=b / JUSTIFY=CENTER JOIN=OFF;",
       {{'c', GA_SYMBOL_INTERPOLATION, "84"}, {'c', GA_SYMBOL_INTERPOLATION_TEXT, "STEPC"}}},
      {"STEPPLOT X=a Y=b;", {{'c', GA_SYMBOL_INTERPOLATION_TEXT, "STEPLJ"}}},
      {"SCATTERPLOT X=a Y=b / NEEDLESIZE=3 CNEEDLES=blue;",
       {{'c', GA_SYMBOL_INTERPOLATION, "78"},
        {'c', GA_SYMBOL_INTERPOLATION_TEXT, "NEEDLE"},
        {'c', GA_SYMBOL_LINE_WIDTH, "3"},
        {'c', GA_SYMBOL_COLOUR2, "blue"}}},
      {"SCATTERPLOT X=a Y=b / CNEEDLES=blue;",
       {{'c', GA_SYMBOL_INTERPOLATION, "32"},
        {'c', GA_SYMBOL_INTERPOLATION_TEXT, "NONE"},
        {'c', GA_SYMBOL_COLOUR2, "-"}}},
      {"SURFACE X=a Y=b Z=c;",
       {{'g', GA_STAT_DRAW_KIND, "0"},
        {'c', GA_SURFACE_GRID, "3"},
        {'a', GA_AXIS_WALLED, "1"},
        {'a', GA_AXIS_HIDDEN, "-"}}},
      {"SURFACE X=a Y=b Z=c / AXES=OFF STYLE=GRADIENT CONTOUR=ABOVE GRID=OFF;",
       {{'a', GA_AXIS_HIDDEN, "1"},
        {'a', GA_AXIS_NO_WALL, "1"},
        {'a', GA_AXIS_WALLED, "-"},
        {'c', GA_SURFACE_STYLE, "4"},
        {'c', GA_OPT_CONTOUR, "2"},
        {'c', GA_SURFACE_GRID, "0"}}},
      {"CONTOUR X=a Y=b Z=c;", {{'c', GA_CONTOUR_STYLE, "1"}, {'g', GA_STAT_DRAW_KIND, "1"}}},
      {"CONTOUR X=a Y=b Z=c / STYLE=AREA LEVELS=8;",
       {{'c', GA_CONTOUR_STYLE, "3"}, {'c', GA_CONTOUR_LEVEL_COUNT, "8"}}},
      {"LINEPLOT X=a Y=b / SMOOTH=50 LSTYLE=2;",
       {{'c', GA_SYMBOL_INTERPOLATION, "79"},
        {'c', GA_SYMBOL_INTERPOLATION_TEXT, "SM50"},
        {'c', GA_SYMBOL_LINE_TYPE, "2"}}},
      {"LINEPLOT X=a Y=b;",
       {{'c', GA_SYMBOL_INTERPOLATION, "74"}, {'c', GA_SYMBOL_INTERPOLATION_TEXT, "JOIN"}}},
      {"LINEPLOT X=a Y=b / CLINE=green LABELS=lab;",
       {{'c', GA_SYMBOL_COLOUR2, "green"},
        {'c', GA_SYMBOL_QUERY_NAME, "green"},
        {'c', GA_STAT_LABELS, "1"}}},
      {"SCATTERPLOT X=a Y=b / LABELS=name SYMCOLOR=pink;",
       {{'c', GA_SYMBOL_QUERY_NAME, "pink"}, {'c', GA_STAT_LABELS, "1"}}},
      {"ACFPLOT X=a;",
       {{'c', GA_SYMBOL_LINE_WIDTH, "6"},
        {'c', GA_SYMBOL_VALUE_NAME, "NONE    "},
        {'c', GA_SYMBOL_INTERPOLATION, "78"}}},
      {"ACFPLOT X=a / CNEEDLES=red;", {{'c', GA_SYMBOL_COLOUR2, "red"}}},
      {"VECTORPLOT X=a Y=b / CLINE=navy;",
       {{'c', GA_SYMBOL_INTERPOLATION, "62"},
        {'c', GA_SYMBOL_INTERPOLATION_TEXT, "VECTOR"},
        {'c', GA_SYMBOL_COLOUR2, "navy"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    void* g = graph(c.body);
    // Not every body makes a chart, a legend or axes, so these lists may be empty; the choice of
    // target below has to allow for that.
    const std::vector<void*> charts = children(g, GA_CHART_LIST);
    const std::vector<void*> legends = children(g, GA_LEGEND_LIST);
    const std::vector<void*> axes = children(g, GA_AXIS_LIST);
    for (const Check& k : c.checks) {
      SCOPED_TRACE(k.id);
      std::vector<void*> on;
      // An empty list yields one null target rather than none. The ASSERT_NE in the loop then
      // fails, where an empty `on` would let the check pass without looking at anything.
      if (k.on == 'c') on = {charts.empty() ? nullptr : charts.back()};
      if (k.on == 'l') on = {legends.empty() ? nullptr : legends.front()};
      if (k.on == 'g') on = {g};
      if (k.on == 'a') {
        on = axes;
        // Guards against the same silent pass: with no axes the loop below would not run once.
        ASSERT_FALSE(axes.empty());
      }
      for (void* o : on) {
        ASSERT_NE(o, nullptr);
        // The first character decides, so "84" is compared as an integer and "SM50" as a text.
        const bool digits = !k.value.empty() && (std::isdigit(k.value[0]) != 0);
        if (k.value == "-") {
          // Absent has to mean absent in both forms, since an attribute held as a text may not
          // answer as an integer.
          EXPECT_FALSE(holds(o, k.id, AT_INT) || holds(o, k.id, AT_STRING));
        } else if (digits) {
          // A missing integer comes back as -999 and so cannot match the expected digits.
          EXPECT_EQ(std::to_string(int_of(o, k.id)), k.value);
        } else {
          EXPECT_EQ(string_of(o, k.id), k.value);
        }
      }
    }
    expect_fixed_point(g);
  }
}

// Options are written back after the statement's roles in the table's
// order, behind one "/"; INSET and LABELS stay where they were written.
TEST_F(StatgraphTest, OptionsAreWrittenBackInOrderBehindOneSlash) {
  // `back` is the complete written statement, with its three leading blanks, semicolon and
  // newline, so spacing is part of what is checked.
  struct Case {
    const char* body;
    const char* back;
  };
  // LSTYLE=2 CLINE=red SMOOTH=5 comes back as SMOOTH, CLINE, LSTYLE, whatever order it was typed
  // in. INSET and LABELS come out ahead of CLINE even when CLINE was typed first. Quoting follows
  // the text: in the INSET statement 'Mean' loses its quotes, 'my var' keeps them because of its
  // blank, and the INSET option's 'Fit' keeps them too. Blanks inside an expression go, so (b * 2)
  // becomes (b*2).
  const Case cases[] = {
      {"LINEPLOT X=a Y=b;", "   LINEPLOT X=a Y=b;\n"},
      {"LINEPLOT X=a / LSTYLE=2 CLINE=red SMOOTH=5;",
       "   LINEPLOT X=a / SMOOTH=5 CLINE=red LSTYLE=2;\n"},
      {"LINEPLOT X=a / CLINE=red INSET='Fit' LABELS=n;",
       "   LINEPLOT X=a / INSET='Fit' LABELS=n CLINE=red;\n"},
      {"SCATTERPLOT X=a / CNEEDLES=blue SYMSIZE=2 SYMSHAPE=circle;",
       "   SCATTERPLOT X=a / SYMSHAPE=circle SYMSIZE=2 CNEEDLES=blue;\n"},
      {"STEPPLOT X=a / JOIN=OFF JUSTIFY=RIGHT;", "   STEPPLOT X=a / JUSTIFY=RIGHT JOIN=OFF;\n"},
      {"SURFACE X=a Y=b Z=c / BOTTOMCOLOR=red WALLS=OFF LEVELS=4 STYLE=BAND TOPCOLOR=blue;",
       "   SURFACE X=a Y=b Z=c / STYLE=BAND LEVELS=4 WALLS=OFF TOPCOLOR=blue BOTTOMCOLOR=red;\n"},
      {"HISTOGRAM X=a;", "   HISTOGRAM X=a;\n"},
      {"GTITLE 'Weights and heights';", "   GTITLE 'Weights and heights';\n"},
      {"OBJECTPATH a.b c;", "   OBJECTPATH a.b c;\n"},
      {"INSET 'Mean' m / BORDER=LINE POSITION=NORTH;",
       "   INSET Mean m / POSITION=NORTH BORDER=LINE;\n"},
      {"LINEPLOT X='my var' Y=(b * 2);", "   LINEPLOT X='my var' Y=(b*2);\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    void* g = graph(c.body);
    EXPECT_EQ(statements(g), c.back);
    expect_fixed_point(g);
  }
}

// A line given by slope and intercept gets a Y role whose expression is slope times X plus
// intercept, with the missing parts left out.
TEST_F(StatgraphTest, SlopeAndInterceptMakeTheYExpression) {
  struct Case {
    const char* body;
    const char* y;
  };
  // Each operation adds one pair of parentheses: b1 and age give (b1*age), and adding b0 gives
  // ((b1*age)+b0). An intercept alone stays bare. Operands that are already in parentheses, such
  // as (k*2) and (t+1), go in as they are.
  const Case cases[] = {{"LINEPLOT X=age SLOPE=b1 YINTERCEPT=b0;", "((b1*age)+b0)"},
                        {"LINEPLOT X=age SLOPE=b1;", "(b1*age)"},
                        {"LINEPLOT X=age YINTERCEPT=b0;", "b0"},
                        {"LINEPLOT X=(t+1) SLOPE=(k*2);", "((k*2)*(t+1))"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    void* g = graph(c.body);
    const std::vector<void*> r = roles(children(g, GA_CHART_DATA_LIST)[0]);
    // X and the built Y are the only roles; slope and intercept do not become roles of their own.
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(int_of(r[1], GA_ROLE), 9);
    EXPECT_EQ(string_of(r[1], GA_ROLE_EXPRESSION), c.y);
    // The column repeats the expression text, even for the bare b0, so a reader of either
    // attribute gets the same value.
    EXPECT_EQ(string_of(r[1], GA_ROLE_COLUMN), c.y);
    EXPECT_TRUE(log_lines().empty());
  }
  // Without an X the line is logged and the definition still compiles.
  void* g = graph("LINEPLOT SLOPE=b1;");
  // Comparing the whole vector also shows that the line is logged once and nothing else with it.
  EXPECT_EQ(log_lines(), std::vector<std::string>{"ERROR: A valid X variable is required"});
  // The chart data is still made, but it stays without roles, as there is no X to build the Y
  // from.
  EXPECT_TRUE(roles(children(g, GA_CHART_DATA_LIST)[0]).empty());
}

TEST_F(StatgraphTest, RoleExpressionsAreReadWholeWithoutBlanks) {
  // Covers nesting, a quoted text and a single name in parentheses, with blanks at the places
  // where they might be kept by mistake.
  void* g = graph("LINEPLOT X=( a + ( b * 2 ) ) Y=('q r' || s) Z=(c);");
  const std::vector<void*> r = roles(children(g, GA_CHART_DATA_LIST)[0]);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(string_of(r[0], GA_ROLE_EXPRESSION), "(a+(b*2))");
  EXPECT_EQ(string_of(r[0], GA_ROLE_COLUMN), "(a+(b*2))");
  // The blank is dropped even between the quotes: 'q r' is read as 'qr'.
  EXPECT_EQ(string_of(r[1], GA_ROLE_EXPRESSION), "('qr'||s)");
  // The outer parentheses stay, which keeps (c) an expression and not the plain variable c.
  EXPECT_EQ(string_of(r[2], GA_ROLE_EXPRESSION), "(c)");
  // Y beside a Z is the series.
  EXPECT_EQ(int_of(r[1], GA_ROLE), 2);
  expect_fixed_point(g);
}

// Failures that fail the definition, each with its log line.
TEST_F(StatgraphTest, BadStatementsFailTheDefinitionWithTheirLine) {
  // A body that must not compile and the first line it must log.
  struct Case {
    std::string body;
    std::string line;
  };
  // 31 distinct names, one more than the limit of 30; the same name repeated would not count
  // towards it.
  std::string vars;
  for (int i = 0; i < 31; ++i) vars += "SCATTERPLOT X=v" + std::to_string(i) + ";";
  // Likewise 31 paths, in one statement.
  std::string paths = "OBJECTPATH";
  for (int i = 0; i < 31; ++i) paths += " p.q" + std::to_string(i);
  // The two missing-variable rows leave out Z and then X where no first plot can supply it. In the
  // two terminator rows the closing parenthesis never comes, so the semicolon inside cannot end
  // the statement normally. The long row puts 1200 characters into an expression limited to 1000.
  const Case cases[] = {
      // A later plot without Z after a surface: the first plot gave none.
      {"LINEPLOT X=a Y=b; SURFACE Y=b Z=c; LINEPLOT X=a Y=b;", "ERROR: Missing required variable"},
      {"SCATTERPLOT X=a; CONTOUR Y=b Z=c; SCATTERPLOT Y=d;", "ERROR: Missing required variable"},
      {"LINEPLOT X=(a + ; Y=b;", "ERROR: Missing expression terminator"},
      {"LINEPLOT X=(a + (b;", "ERROR: Missing expression terminator"},
      {"LINEPLOT X=(" + std::string(1200, 'a') + ");",
       "ERROR: A role expression is longer than 1000 characters."},
      {vars, "ERROR: A statistical graph takes at most 30 distinct role variables."},
      {paths + ";", "ERROR: A statistical graph takes at most 30 object paths."},
  };
  for (const Case& c : cases) {
    // The bodies for the length and count limits are long, so the trace shows only the first 60
    // characters.
    SCOPED_TRACE(c.body.substr(0, 60));
    void* g = nullptr;
    EXPECT_EQ(compile("statgraph", c.body, &g), ST_PARSE_FAILED);
    const std::vector<std::string> lines = log_lines();
    // Has to stop the test here, since front() on an empty vector is undefined.
    ASSERT_FALSE(lines.empty());
    // Only the first line is fixed; more may follow it.
    EXPECT_EQ(lines.front(), c.line);
  }
}

// A statement the grammar does not take is reported as the engine reports
// syntax errors and fails the definition; the statements around it stay.
TEST_F(StatgraphTest, SyntaxErrorsAreTheEnginesAndTheGrammarHasItsTokens) {
  void* g = nullptr;
  // The middle statement has X= with no value, while its neighbours are good.
  EXPECT_EQ(compile("statgraph", "LINEPLOT X=a;\nLINEPLOT X= / CLINE=red;\nHISTOGRAM X=b;", &g),
            ST_PARSE_FAILED);
  EXPECT_TRUE(has_message("992/1 2 ")) << ::testing::PrintToString(messages());
  // Three charts and not two: the broken statement leaves its chart behind as well. The graph can
  // still be read although the compile failed.
  EXPECT_EQ(children(g, GA_CHART_LIST).size(), 3u);
  EXPECT_EQ(compile("statgraph", "HISTOGRAM;", &g), ST_PARSE_FAILED) << "one role at least";
  // The template part does not keep a directly callable pointer, so the host turns its entry into
  // a function, which is then cast to the builder's type.
  auto builder = reinterpret_cast<GrammarBuilder>(
      host::callback_function(host::template_part(g)->grammar_builder));
  ASSERT_NE(builder, nullptr);
  GrammarDescriptor* d = builder();
  EXPECT_EQ(d->token_count, 120);
  // The descriptor belongs to the caller once the builder returns it. It goes back to the host's
  // allocator with its size, and only after the token count has been read.
  g_host->allocator->free(g_host->allocator, d, sizeof *d, 0);
}

// The engine reads the graph's tokens through its token hook, which makes
// "]" the end of the definition.
TEST_F(StatgraphTest, TheTokenHookEndsTheDefinitionAtABracket) {
  // The histogram behind the bracket is valid by itself, so its absence below can only come from
  // the bracket.
  void* g = graph("LINEPLOT X=a Y=b; ] HISTOGRAM X=c;");
  EXPECT_EQ(children(g, GA_CHART_LIST).size(), 1u);
  EXPECT_EQ(statements(g), "   LINEPLOT X=a Y=b;\n");
}

// LABELS adds a label role under a unique name; the label variable is not
// one of the role variables.
TEST_F(StatgraphTest, LabelsAddALabelRole) {
  void* g = graph("SCATTERPLOT X=name Y=b / LABELS=name;");
  const std::vector<void*> r = roles(children(g, GA_CHART_DATA_LIST)[0]);
  // X, Y and the label role, in that order.
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(int_of(r[2], GA_ROLE), 18);
  // The X role already has the name "name", so the label role gets the suffix while its column
  // stays "name".
  EXPECT_EQ(string_of(r[2], ARG_NAME), "name_2");
  EXPECT_EQ(string_of(r[2], GA_ROLE_COLUMN), "name");
  // Contrast with a repeated X, which does hold this flag: using the variable as a label does not
  // count as using it again.
  EXPECT_FALSE(holds(r[2], GA_ROLE_REPEATED, AT_INT));
}

// There is no statement option here, so the bar chart class and both kind attributes come from the
// HISTOGRAM statement itself.
TEST_F(StatgraphTest, HistogramIsABarChartOfKindTwo) {
  void* g = graph("HISTOGRAM X=height;");
  const std::vector<void*> charts = children(g, GA_CHART_LIST);
  ASSERT_EQ(charts.size(), 1u);
  EXPECT_EQ(class_of(charts[0]), "TEMPLATE.BARCHART");
  EXPECT_EQ(int_of(charts[0], GA_CHART_KIND), 2);
  EXPECT_EQ(int_of(charts[0], GA_STAT_BAR_KIND), 2);
}

// INSET=YES lists the chart in the inset; a text makes a legend entry.
TEST_F(StatgraphTest, InsetOptionListsTheChartAndATextMakesAnEntry) {
  // The two plots use the two forms of the INSET option, and both feed one legend.
  void* g = graph("LINEPLOT X=a Y=b / INSET=YES;\nSCATTERPLOT Y=c / INSET='Fitted line';");
  const std::vector<void*> legends = children(g, GA_LEGEND_LIST);
  ASSERT_EQ(legends.size(), 1u);
  void* legend = legends[0];
  EXPECT_EQ(int_of(legend, GA_LEGEND_1620), 1);
  EXPECT_EQ(int_of(legend, GA_LEGEND_2104), 1);
  EXPECT_EQ(int_of(legend, GA_LEGEND_CHARTS), 1);
  // Both charts are listed, the one with a text as well as the one with YES.
  EXPECT_EQ(texts(read(legend, GA_LEGEND_TEXTS, AT_OBJECT).as_ptr()),
            (std::vector<std::string>{"Chart0", "Chart1"}));
  // Only the text makes an entry of the legend's own; YES adds none.
  EXPECT_EQ(int_of(legend, GA_LEGEND_COUNT_OWN), 1);
  void* entry = nullptr;
  // The first record carries the name to look for, 12 characters long, and the second receives the
  // object found. A null there means no such entry, which is why it is checked before use.
  ArgRecord find[2] = {arg_string(0, host_string_new(nullptr, "LegendEntry0", 12)),
                       arg_object(0, nullptr)};
  ASSERT_EQ(invoke_method(legend, nullptr, MID_FIND_NESTED, 2, find), ST_OK);
  entry = find[1].as_ptr();
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(string_of(entry, GA_ENTRY_INSET_TEXT), "Fitted line");
  EXPECT_EQ(int_of(entry, GA_ENTRY_INSET), 1);
  expect_fixed_point(g);
}

TEST_F(StatgraphTest, InsetStatementValuesBecomeLegendRolesAndEntries) {
  // One bare name and one quoted text, to tell a variable used before from a value that is new.
  void* g = graph("LINEPLOT X=a Y=b;\nINSET b 'Mean weight' / POSITION=SOUTH;");
  const std::vector<void*> data = children(g, GA_CHART_DATA_LIST);
  // The INSET statement adds chart data of its own beside the plot's.
  ASSERT_EQ(data.size(), 2u);
  EXPECT_EQ(int_of(data[1], GA_CHART_KIND), 2);
  const std::vector<void*> r = roles(data[1]);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(int_of(r[0], GA_ROLE), 19);
  EXPECT_EQ(int_of(r[0], GA_ROLE_REPEATED), 1) << "b was a role variable already";
  EXPECT_FALSE(holds(r[1], GA_ROLE_REPEATED, AT_INT));
  EXPECT_EQ(string_of(r[1], GA_ROLE_COLUMN), "Mean weight");
  void* legend = children(g, GA_LEGEND_LIST)[0];
  // One entry per value of the INSET statement, so two here.
  EXPECT_EQ(int_of(legend, GA_LEGEND_COUNT_OWN), 2);
  EXPECT_EQ(int_of(legend, GA_LEGEND_DOWN), 2);
  // INSET is written without "Overlay", and the text keeps its quotes because it contains a blank.
  EXPECT_EQ(statements(g),
            "   LINEPLOT X=a Y=b;\n"
            "   INSET b 'Mean weight' / POSITION=SOUTH;\n");
  expect_fixed_point(g);
}

// The value a statement gives a role wins over what an earlier plot gave
// it, expression or variable.
TEST_F(StatgraphTest, ALaterPlotsOwnRoleValueWins) {
  // The X values run a, (c+1), e and none, so an expression follows a variable, a variable follows
  // an expression, and the last plot has to fall back.
  void* g =
      graph("LINEPLOT X=a Y=b;\nSCATTERPLOT X=(c+1) Y=d;\nSCATTERPLOT X=e Y=f;\nSCATTERPLOT Y=h;");
  const std::vector<void*> data = children(g, GA_CHART_DATA_LIST);
  ASSERT_EQ(data.size(), 4u);
  EXPECT_EQ(string_of(roles(data[1])[0], GA_ROLE_COLUMN), "(c+1)");
  EXPECT_EQ(string_of(roles(data[2])[0], GA_ROLE_COLUMN), "e");
  // The expression of the plot before must not linger beside the plain variable e.
  EXPECT_FALSE(holds(roles(data[2])[0], GA_ROLE_EXPRESSION, AT_STRING));
  // A plot without X of its own falls back to the first plot's.
  EXPECT_EQ(string_of(roles(data[3])[0], GA_ROLE_COLUMN), "a");
  // The index works out to 0, the X role. As the first use of a it keeps the name without a
  // suffix.
  EXPECT_EQ(string_of(roles(data[0])[2 - 2], ARG_NAME), "a");
}

// The title is cut to 50 characters, keeps its closing quote and reads
// back as the same text.
TEST_F(StatgraphTest, LongTitlesAreCutAndReadBackTheSame) {
  // `title` is the literal as typed, with its quotes; `value` is the text the graph should hold
  // once quotes are resolved.
  struct Case {
    std::string title;
    std::string value;
  };
  // The 50 characters include both quotes, so 60 letters leave 48. In the last row the opening
  // quote and 47 letters make 48 characters; the doubled quote would need places 49 and 50, but
  // place 50 is for the closing quote, so the pair is dropped and 47 letters remain.
  const Case cases[] = {
      {"'Heights'", "Heights"},
      {"'It''s tall'", "It's tall"},
      {"'" + std::string(60, 'a') + "'", std::string(48, 'a')},
      // The cut would split the doubled quote: both go.
      {"'" + std::string(47, 'b') + "''cd'", std::string(47, 'b')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    void* g = graph("GTITLE " + c.title + ";");
    EXPECT_EQ(string_of(g, GA_STAT_TITLE), c.value);
    const std::string once = statements(g);
    // Compiling the written form again shows that an already cut title is not cut any further.
    void* again = graph(once);
    EXPECT_EQ(string_of(again, GA_STAT_TITLE), c.value);
    EXPECT_EQ(statements(again), once);
  }
}

TEST_F(StatgraphTest, StoreAndLoadKeepObjectPathsAndSourceTokens) {
  void* g = graph(
      "LINEPLOT X=age Y=height / CLINE=red INSET='Fit';\nSCATTERPLOT Y=weight;\n"
      "GTITLE 'Growth';\nOBJECTPATH Graph.Plot1 Graph.Plot2;");
  EXPECT_EQ(int_of(g, GA_STAT_PATH_COUNT), 2);
  void* loaded = store_and_load("growth", g);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(class_of(loaded), "TEMPLATE.STATGRAPH");
  EXPECT_EQ(int_of(loaded, GA_STAT_PATH_COUNT), 2);
  // The attribute is a pointer to an array of host string pointers. The count checked above is
  // what makes the indexes 0 and 1 valid.
  const auto* paths =
      static_cast<HostString* const*>(read(loaded, GA_STAT_PATHS, AT_POINTER).as_ptr());
  ASSERT_NE(paths, nullptr);
  EXPECT_EQ(std::string(paths[0]->text, paths[0]->length), "Graph.Plot1");
  EXPECT_EQ(std::string(paths[1]->text, paths[1]->length), "Graph.Plot2");
  // The text is compared as well as the attributes, because the stored source tokens have to come
  // back along with the graph tree.
  EXPECT_EQ(statements(loaded), statements(g));
  EXPECT_EQ(children(loaded, GA_CHART_LIST).size(), 2u);
  EXPECT_EQ(string_of(children(loaded, GA_CHART_LIST)[0], GA_SYMBOL_INTERPOLATION_TEXT), "JOIN");
  // A second store of the loaded graph writes the same stream.
  host::StoreItem first;
  // This read must come before the next save. Both saves use the name "growth", and the second
  // replaces the first.
  ASSERT_EQ(host::store_item_read("growth", &first), ST_OK);
  void* reloaded = store_and_load("growth", loaded);
  ASSERT_NE(reloaded, nullptr);
  host::StoreItem second;
  ASSERT_EQ(host::store_item_read("growth", &second), ST_OK);
  // A comparison of the whole byte stream, so a changed order or count would show even if the
  // attributes looked the same.
  EXPECT_EQ(first.find("_def_")->data, second.find("_def_")->data);
}

// A statistical graph is also a chart kind (11) of a graph root: it is
// made, stored, loaded and released with the root.
TEST_F(StatgraphTest, AStatisticalGraphIsAChartOfARoot) {
  void* root = nullptr;
  ASSERT_EQ(host::object_new("template", "graph", &root), ST_OK);
  objects_.push_back(root);
  ArgRecord name = arg_string(ARG_NAME, host_string_new(nullptr, "outer", 5));
  ASSERT_EQ(object_set_attributes(root, 1, &name), ST_OK);
  // The first record is filled in by the method with the new chart; the name and the kind are its
  // inputs.
  ArgRecord add[3] = {arg_object(ARG_OUT_OBJECT, nullptr),
                      arg_string(ARG_NAME, host_string_new(nullptr, "inner", 5)),
                      arg_int(GA_CHART_KIND, 11)};
  ASSERT_EQ(invoke_method(root, nullptr, MID_ADD_CHART, 3, add), ST_OK);
  void* inner = add[0].as_ptr();
  EXPECT_EQ(class_of(inner), "TEMPLATE.STATGRAPH");
  void* table = nullptr;
  ASSERT_EQ(host::object_new("collection", "associativeArray", &table), ST_OK);
  objects_.push_back(table);
  // The text goes straight to the inner graph's compiler, so it brings its own END; where the
  // other tests leave that to compile.
  ASSERT_EQ(compile_text(inner, table, "LINEPLOT X=a Y=b; OBJECTPATH p.q; END;"), ST_OK);
  // Only the root is saved; the inner graph has to travel inside it.
  void* loaded = store_and_load("outer", root);
  ASSERT_NE(loaded, nullptr);
  const std::vector<void*> charts = children(loaded, GA_CHART_LIST);
  ASSERT_EQ(charts.size(), 1u);
  EXPECT_EQ(statements(charts[0]), "   LINEPLOT X=a Y=b;\n   OBJECTPATH p.q;\n");
  EXPECT_EQ(int_of(charts[0], GA_STAT_PATH_COUNT), 1);
}

// A contour with LEVELS keeps an integer in 1204: its save writes no level
// run, keeps 2253 and loads whole.
TEST_F(StatgraphTest, ContourLevelsStoreAsACountWithoutALevelRun) {
  // LEVELS is given as a count, with no list of level values.
  void* g = graph("CONTOUR X=a Y=b Z=c / LEVELS=8;");
  void* loaded = store_and_load("contour", g);
  ASSERT_NE(loaded, nullptr);
  void* chart = children(loaded, GA_CHART_LIST)[0];
  EXPECT_EQ(class_of(chart), "TEMPLATE.CONTOUR");
  EXPECT_EQ(int_of(chart, GA_CONTOUR_LEVEL_COUNT), 8);
  // The count came back, but no run of values may appear beside it.
  EXPECT_EQ(read(chart, GA_CONTOUR_LEVELS, AT_POINTER).as_ptr(), nullptr);
  EXPECT_EQ(statements(loaded), "   CONTOUR X=a Y=b Z=c / LEVELS=8;\n");
}

// The group of the statistical graph: "sl" 613 V+1, "ss" 2825 n, n "i",
// "si" 2977 count, count "i", "s" 614, at the writer's alignment.
struct GroupReader {
  // A reference, so the vector has to outlive the reader.
  const std::vector<uint8_t>& d;
  size_t at;
  bool wide;
  // Reads one integer at the next multiple of its size, counted from the start of the data: at
  // offset 6 a four-byte read begins at 8, and at offset 8 it begins right there. Two-byte values
  // are sign-extended to 32 bits; any size other than 2 is read as four bytes.
  int32_t get(size_t bytes) {
    at = (at + bytes - 1) / bytes * bytes;
    int32_t v = 0;
    if (bytes == 2) {
      int16_t s;
      std::memcpy(&s, d.data() + at, 2);
      v = s;
    } else {
      std::memcpy(&v, d.data() + at, 4);
    }
    at += bytes;
    return v;
  }
};
// The counterpart of GroupReader: it pads with zero bytes until the size is a multiple of the
// width, so what it writes can be read back by the same rule.
struct GroupWriter {
  std::vector<uint8_t> d;
  void put(int32_t v, size_t bytes) {
    while (d.size() % bytes != 0) d.push_back(0);
    const auto s = static_cast<int16_t>(v);
    // For width 2 the bytes come from the narrowed copy. Both forms are in the machine's own byte
    // order, which is also how the reader copies them.
    const auto* p =
        bytes == 2 ? reinterpret_cast<const uint8_t*>(&s) : reinterpret_cast<const uint8_t*>(&v);
    d.insert(d.end(), p, p + bytes);
  }
};

// Scans for a frame-begin tag followed by the given version and returns the offset of the last
// match, or npos. It steps by two because tags are 16-bit values at even offsets. The version sits
// at the next multiple of four after the tag: for a tag at 6 that is 8, for a tag at 8 it is 12.
size_t last_group(const std::vector<uint8_t>& d, int32_t version) {
  size_t found = std::string::npos;
  for (size_t at = 0; at + 8 <= d.size(); at += 2) {
    int16_t tag;
    std::memcpy(&tag, d.data() + at, 2);
    const size_t next = (at + 2 + 3) / 4 * 4;
    int32_t v;
    if (next + 4 > d.size()) break;
    std::memcpy(&v, d.data() + next, 4);
    // No early exit: a later match replaces an earlier one, so the last group wins.
    if (tag == TAG_FRAME_BEGIN && v == version) found = at;
  }
  return found;
}

// Edits the saved bytes of a graph between save and load, to present group versions and counts
// that a plain save would not write.
class StatgraphStoreTest : public StatgraphTest {
 protected:
  // Returns a copy, since the stored item it comes from ends with this call.
  std::vector<uint8_t> def(const char* name) {
    host::StoreItem stored;
    EXPECT_EQ(host::store_item_read(name, &stored), ST_OK);
    return stored.find("_def_")->data;
  }
  // Reads the item first and swaps only its "_def_" data, so the item's other contents are written
  // back as they were.
  void rewrite(const char* name, const std::vector<uint8_t>& data) {
    host::StoreItem stored;
    ASSERT_EQ(host::store_item_read(name, &stored), ST_OK);
    stored.find("_def_")->data = data;
    ASSERT_EQ(host::store_item_write(name, stored), ST_OK);
  }
  // Rewrites the graph's own group with `version`, `paths` as the count and
  // 16- or 32-bit indexes.
  void regroup(const char* name, int32_t version, int32_t paths, bool wide) {
    const std::vector<uint8_t> d = def(name);
    // Looks for the version a normal save writes, the store version plus one. A group rewritten
    // with that version can therefore be regrouped again, while one rewritten with the older
    // version would no longer be found.
    const size_t at = last_group(d, host_store_version() + 1);
    ASSERT_NE(at, std::string::npos);
    GroupReader r{d, at, true};
    r.get(2);
    r.get(4);
    // The tag checks along the way confirm that the match is the statistical graph's group and not
    // other bytes that look like a frame.
    ASSERT_EQ(r.get(2), GA_STAT_PATH_COUNT);
    std::vector<int32_t> path_indexes(static_cast<size_t>(r.get(2)));
    for (int32_t& i : path_indexes) i = r.get(4);
    ASSERT_EQ(r.get(2), GA_STAT_TOKEN_TAG);
    std::vector<int32_t> tokens(static_cast<size_t>(r.get(4)));
    for (int32_t& i : tokens) i = r.get(4);
    ASSERT_EQ(r.get(2), TAG_FRAME_END);
    // Everything before the group is copied first. The writer pads by its total size, so starting
    // from the same offset gives the group the same alignment.
    GroupWriter w{std::vector<uint8_t>(d.begin(), d.begin() + static_cast<ptrdiff_t>(at))};
    // The width applies to the indexes only; the path count stays two bytes and the token count
    // four.
    const size_t width = wide ? 4 : 2;
    w.put(TAG_FRAME_BEGIN, 2);
    w.put(version, 4);
    w.put(GA_STAT_PATH_COUNT, 2);
    w.put(paths, 2);
    for (int32_t i = 0; i < paths; ++i) {
      // Repeats the saved indexes to reach the wanted count: with one saved path, 30 entries all
      // point to the same string. The graph must have at least one path, or the remainder would
      // divide by zero.
      w.put(path_indexes[static_cast<size_t>(i) % path_indexes.size()], width);
    }
    w.put(GA_STAT_TOKEN_TAG, 2);
    w.put(static_cast<int32_t>(tokens.size()), 4);
    for (int32_t i : tokens) w.put(i, width);
    w.put(TAG_FRAME_END, 2);
    // Continues from where the reader stopped, just behind the group's end tag.
    w.d.insert(w.d.end(), d.begin() + static_cast<ptrdiff_t>(r.at), d.end());
    rewrite(name, w.d);
  }
};

TEST_F(StatgraphStoreTest, AnOlderGroupIsReadWithSixteenBitIndexes) {
  void* g = graph("SCATTERPLOT X=a Y=b / SYMSIZE=2;\nOBJECTPATH x.y;");
  ASSERT_EQ(host::store_save_object("older", g), ST_OK);
  // The version without the plus one is what tells the loader to expect 16-bit indexes, so it goes
  // together with `wide` set to false.
  regroup("older", host_store_version(), 1, false);
  void* loaded = nullptr;
  ASSERT_EQ(host::store_load_object("older", &loaded), ST_OK);
  objects_.push_back(loaded);
  // Correct text shows that the token indexes as well as the path index were read at the right
  // width.
  EXPECT_EQ(statements(loaded), "   SCATTERPLOT X=a Y=b / SYMSIZE=2;\n   OBJECTPATH x.y;\n");
  EXPECT_EQ(int_of(loaded, GA_STAT_PATH_COUNT), 1);
}

TEST_F(StatgraphStoreTest, AStoredPathCountOverThirtyFailsTheLoad) {
  void* g = graph("OBJECTPATH x.y;");
  ASSERT_EQ(host::store_save_object("paths", g), ST_OK);
  // First the largest count that fits, so that the refusal below is down to the count and not to
  // the rewriting.
  regroup("paths", host_store_version() + 1, 30, true);
  void* loaded = nullptr;
  ASSERT_EQ(host::store_load_object("paths", &loaded), ST_OK) << "thirty fit";
  objects_.push_back(loaded);
  EXPECT_EQ(int_of(loaded, GA_STAT_PATH_COUNT), 30);
  // Works on the group rewritten just above, which still has the version regroup looks for. One
  // entry more is the only change.
  regroup("paths", host_store_version() + 1, 31, true);
  void* refused = nullptr;
  EXPECT_EQ(host::store_load_object("paths", &refused), ST_GRAPH_LOAD_FAILED);
  // A failed load may still hand out an object, which then has to be kept for cleanup like the
  // others.
  if (refused != nullptr) objects_.push_back(refused);
}

// What the host gives the statistical graph: equal texts one string number,
// role names made unique with deterministic suffixes within 32 characters,
// and the option attributes named by their keywords.
TEST_F(StatgraphTest, HostNamesStringsAndOptionKeywords) {
  // Two separate calls with the same text, compared by number and not by pointer.
  HostString* a = host_string_new(nullptr, "weight", 6);
  HostString* b = host_string_new(nullptr, "weight", 6);
  EXPECT_EQ(a->number, b->number);
  void* set = nullptr;
  ASSERT_EQ(host_unique_names_new(&set), ST_OK);
  const std::string long_name(40, 'n');
  std::vector<std::string> made;
  for (const std::string& v :
       {std::string("age"), std::string("AGE"), std::string("age"), long_name, long_name}) {
    HostString* value = host_string_new(nullptr, v.data(), static_cast<uint32_t>(v.size()));
    // The string pointer goes in and comes out: `value` holds the unique name afterwards, limited
    // to 32 characters. The same set is passed for each name, which is how earlier names are
    // remembered.
    ASSERT_EQ(host_unique_name_make(nullptr, nullptr, set, &value, 32, -1, 1), ST_OK);
    made.emplace_back(value->text, value->length);
  }
  host_unique_names_free(set);
  // Names clash regardless of case, so AGE becomes AGE_2 and the next age becomes age_3. Forty
  // letters are cut to 32; on the repeat the text is cut to 30 so that "_2" still fits within 32.
  EXPECT_EQ(made, (std::vector<std::string>{"age", "AGE_2", "age_3", std::string(32, 'n'),
                                            std::string(30, 'n') + "_2"}));
  for (const StatgraphOption& o : kStatgraphOptions) {
    if (o.id == GA_OPT_JUSTIFY) continue;  // 254 is the style attribute BORDERCOLOR
    SCOPED_TRACE(o.keyword);
    const char* name = nullptr;
    int32_t length = 0;
    ASSERT_EQ(host_id_name(o.id, &name, &length), ST_OK);
    // The name comes as a pointer with a length, so the text is built from both and does not rely
    // on a terminator.
    EXPECT_EQ(std::string(name, static_cast<size_t>(length)), o.keyword);
  }
}

}  // namespace
}  // namespace qor::testing
