// The chart writers of the graph description through a generic-document
// graph view on a recording document: bar charts, histograms and pies,
// plots, interpolations and the style scheme, each checked as the events
// and pairs the view fires.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "common/abi/graph_charts.h"
#include "common/abi/graph_describe.h"
#include "common/abi/graph_procs.h"
#include "common/abi/graph_template.h"
#include "common/abi/graph_view.h"
#include "tests/modules/graph_recorder.h"

namespace qor::testing {
namespace {

// Base for the chart writer tests. A test adds charts and axes to root_, calls start() to put a
// view over that graph, may then adjust the view's gendoc fields, and last runs one writer by
// method id. The order matters: start() hands out the instance whose gendoc is adjusted, and it
// also drops the events fired by initialisation. In the expected events a name with a trailing
// slash, such as "Outline/", has no closing event, while "/Bar" is a close.
class DescribeChartsTest : public GraphViewFixture {
 protected:
  // The base fixture is set up before the graph is made. Tests that build one graph use this
  // root_; table-driven tests overwrite it for each case.
  void SetUp() override {
    GraphViewFixture::SetUp();
    root_ = make("template", "graph");
  }
  // Charts are numbered in the order of these calls, so the first becomes Chart0 and is addressed
  // as index 0 in write(). The kind is fixed at creation, while the settings are put on the
  // finished chart object afterwards.
  void* chart(int32_t kind, std::vector<ArgRecord> settings = {}) {
    // The first record goes in with a null object and is read back after the call, because the add
    // method returns the new chart through it. The array therefore has to stay in scope until
    // as_ptr() has been taken.
    ArgRecord args[3] = {arg_object(ARG_OUT_OBJECT, nullptr), arg_string(ARG_NAME, str("c")),
                         arg_int(GA_CHART_KIND, kind)};
    // EXPECT rather than ASSERT, since a fatal assertion returns without a value and cannot be
    // used in a function that returns one. The same holds for the other helpers here that hand
    // back a pointer or a list.
    EXPECT_EQ(invoke_method(root_, nullptr, MID_ADD_CHART, 3, args), ST_OK);
    void* c = args[0].as_ptr();
    // A chart with an empty settings list is left exactly as the add method made it, which is what
    // the "nothing set" cases rely on.
    if (!settings.empty()) set(c, settings);
    return c;
  }
  // Unlike a chart, an axis is created on its own, then attached to root_, and gets its settings
  // after that. All axes made here carry the same name "a", so tests tell them apart by kind and
  // colour, not by name.
  void* axis(std::vector<ArgRecord> settings) {
    void* o = nullptr;
    EXPECT_EQ(host::object_new("template", "axis", &o), ST_OK);
    ArgRecord args[2] = {arg_string(ARG_NAME, str("a")), arg_object(GA_AXIS_ARG, o)};
    EXPECT_EQ(invoke_method(root_, nullptr, MID_ATTACH_AXIS, 2, args), ST_OK);
    set(o, settings);
    return o;
  }
  // A list of numbers or of string values, for a chart to own.
  void* values(std::vector<ArgRecord> items) {
    // Returns a list object whose items keep the order of the vector. The list's size is not
    // passed on to a chart by itself: the callers give the item count and the item kind as
    // separate settings.
    void* l = nullptr;
    EXPECT_EQ(host::object_new("collection", "list", &l), ST_OK);
    for (ArgRecord& r : items) {
      // Callers build their records with key 0, as in arg_double(0, 2.5), and the key that the put
      // call needs is filled in here. The vector is a by-value copy, so the caller's records stay
      // unchanged.
      r.key = ARG_ITEM;
      EXPECT_EQ(invoke_method(l, nullptr, MID_PUT, 1, &r), ST_OK);
    }
    return l;
  }
  // Puts a view over the current root_ and initialises it. A test that replaces root_ must call
  // this again before writing, and must do its gendoc changes on the returned instance afterwards.
  GraphViewInstance* start() {
    GraphViewInstance* v = view(root_);
    EXPECT_EQ(call(view_, MID_VIEW_INIT, {arg_object(ARG_MAIN, nullptr)}), ST_OK);
    // Initialisation may fire events of its own. Dropping them lets a test read g_events directly
    // after its first call without sorting out what came from the setup.
    g_events.clear();
    return v;
  }
  // The events of one chart writer call.
  std::vector<std::string> write(int32_t method, int32_t type, int32_t index) {
    // Clearing first makes the result hold the events of this one call. Both arguments are
    // positional records with key 0: the chart type and then the chart's index. The call must
    // report ST_OK even when the index names no chart, so "writes nothing" is checked by an empty
    // result and not by an error code.
    g_events.clear();
    EXPECT_EQ(call(view_, method, {arg_int(0, type), arg_int(0, index)}), ST_OK);
    return g_events;
  }
  // The attribute list in which the view gathers pairs for the next event. Several tests check
  // that it is empty after a writer returns, because a pair left behind would turn up on whatever
  // element is written next.
  void* list() { return graph_view_instance(view_)->gendoc.attribute_list; }

  // The graph under test. Replacing it for each table case makes the chart numbering start at
  // Chart0 again, so the cases can all expect the same identifier.
  void* root_ = nullptr;
};

using Events = std::vector<std::string>;

// The events that begin with `prefix`.
Events named_events(const Events& events, std::string_view prefix) {
  // Keeps the order of the matches. Closing events begin with a slash and so do not match a plain
  // element name, which lets a test compare one element with a single expected string.
  Events out;
  for (const std::string& e : events) {
    // A backward search that starts at position 0 can match only at position 0, so this is a
    // starts-with test. It does not stop at a word end: "DataMarker" would also accept
    // "DataMarkerAttributes/".
    if (e.rfind(prefix, 0) == 0) out.push_back(e);
  }
  return out;
}

// Runs the bar writer over one chart of kind 2 per case and compares the whole event list, so a
// wrong order of pairs or an extra element fails as much as a wrong value.
TEST_F(DescribeChartsTest, BarChartsCarryTheirSettingsLabelsErrorBarsAndOutline) {
  struct Case {
    const char* what;
    std::vector<ArgRecord> settings;
    // Copied into the view's gendoc, not into the chart. With 1 a chart that has no outline
    // setting still gets "Outline/ LineVisible=true"; with 0 the same chart has no outline element
    // at all.
    int16_t empty_fill;
    Events events;
  };
  // Stands for a missing number. A NaN space, width or error limit must leave its pair out, and
  // must not stop the error bar shape from being written.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The limits differ by setting: space 0 is written as 0% but -1 is not, while width 0 is left
  // out and 40 is written. When both label positions are given, outside wins: outside 2 with
  // inside 3 yields Sum and Outside alone. An outline thickness of 1 writes nothing and 2 writes
  // 2px. Switching the outline off gives LineVisible=false, but a colour beside it turns that into
  // true. Error limits need an error bar shape, and their text is padded to 32 characters: "95"
  // and 30 blanks.
  const Case cases[] = {
      {"nothing set", {}, 0, {"Bar #Chart0", "/Bar"}},
      {"nothing set, an empty fill pattern",
       {},
       1,
       {"Bar #Chart0", "Outline/ LineVisible=true", "/Bar"}},
      {"a histogram with both label statistics",
       {arg_int(GA_STAT_BAR_KIND, 2), arg_int(GA_LABEL_OUTSIDE, 2), arg_int(GA_LABEL_INSIDE, 3)},
       0,
       {"Histogram #Chart0 LabelStatistic=Sum LabelPosition=Outside",
        "GraphLabels/ TextVisible=true", "/Histogram"}},
      {"inside labels",
       {arg_int(GA_LABEL_INSIDE, 3)},
       0,
       {"Bar #Chart0 LabelStatistic=Min LabelPosition=Inside", "GraphLabels/ TextVisible=true",
        "/Bar"}},
      {"space 0, width 0",
       {arg_double(GA_BAR_SPACE, 0), arg_double(GA_BAR_WIDTH, 0)},
       0,
       {"Bar #Chart0 BarSpace=0%", "/Bar"}},
      {"space -1, width 40",
       {arg_double(GA_BAR_SPACE, -1), arg_double(GA_BAR_WIDTH, 40)},
       0,
       {"Bar #Chart0 BarWidth=40%", "/Bar"}},
      {"NaN space, width and limits",
       {arg_double(GA_BAR_SPACE, nan), arg_double(GA_BAR_WIDTH, nan), arg_int(GA_ERROR_SHAPE, 1),
        arg_double(GA_ERROR_LIMIT, nan)},
       0,
       {"Bar #Chart0 ErrorBarShape=I", "ErrorBarFill/ FillVisible=true", "/Bar"}},
      {"flags and shape",
       {arg_int(GA_BAR_2274, 1), arg_int(GA_BAR_SHAPE, 5), arg_int(GA_BAR_2202, 1),
        arg_int(GA_BAR_WITHIN_GROUPS, 1)},
       0,
       {"Bar #Chart0 ShowBaseline=false BarShape=Star IncludeZeroHeightBars=false "
        "CalculatePercentageByGroup=true",
        "/Bar"}},
      {"a shape outside its table", {arg_int(GA_BAR_SHAPE, 99)}, 0, {"Bar #Chart0", "/Bar"}},
      {"limits without an error bar shape",
       {arg_double(GA_ERROR_LIMIT, 95)},
       0,
       {"Bar #Chart0", "/Bar"}},
      {"error bars with their colour",
       {arg_int(GA_ERROR_SHAPE, 2), arg_double(GA_ERROR_LIMIT, 95),
        arg_string(GA_ERROR_COLOUR, str("red"))},
       0,
       {"Bar #Chart0 ErrorBarShape=T ErrorBarConfidenceLimits=95" + std::string(30, ' '),
        "ErrorBarFill/ FillColor=CXFF 0 0 FillVisible=true", "/Bar"}},
      {"outline thickness 1", {arg_int(GA_OUTLINE_WIDTH, 1)}, 0, {"Bar #Chart0", "/Bar"}},
      {"outline thickness 2",
       {arg_int(GA_OUTLINE_WIDTH, 2)},
       0,
       {"Bar #Chart0", "Outline/ LineVisible=true LineThickness=2px", "/Bar"}},
      {"outline off with a colour",
       {arg_int(GA_OUTLINE_NONE, 1), arg_string(GA_SYMBOL_COLOUR3, str("blue"))},
       0,
       {"Bar #Chart0", "Outline/ LineVisible=true LineColor=CX 0 0FF", "/Bar"}},
      {"outline off alone",
       {arg_int(GA_OUTLINE_NONE, 1)},
       0,
       {"Bar #Chart0", "Outline/ LineVisible=false", "/Bar"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new graph per case keeps settings from one case out of the next and makes the chart index
    // 0 again.
    root_ = make("template", "graph");
    chart(2, c.settings);
    GraphViewInstance* v = start();
    // Has to follow start(), because the view instance that holds the field is what start()
    // returns.
    v->gendoc.empty_fill_pattern = c.empty_fill;
    EXPECT_EQ(write(MID_GV_BAR_PIE_CHART, 2, 0), c.events);
  }
}

TEST_F(DescribeChartsTest, ErrorBarsTakeTheColourOfEveryResponseAxis) {
  // The chart asks for error bars but names no colour for them, so the colour has to be found on
  // the axes.
  chart(2, {arg_int(GA_ERROR_SHAPE, 1)});
  // Axes of kind 9 count as response axes here; the green one of kind 1 stands between them to
  // show that it is passed over. Red, " blue" and "blue" are offered in that order and the last
  // one is what appears.
  axis({arg_int(AX_KIND, 9), arg_string(AX_LINE_COLOUR, str("red"))});
  axis({arg_int(AX_KIND, 1), arg_string(AX_LINE_COLOUR, str("green"))});
  axis({arg_int(AX_KIND, 9), arg_string(AX_LINE_COLOUR, str(" blue"))});
  axis({arg_int(AX_KIND, 9), arg_string(AX_LINE_COLOUR, str("blue"))});
  start();
  // Every matching axis puts the pair; the list keeps one, the last.
  EXPECT_EQ(write(MID_GV_BAR_PIE_CHART, 2, 0),
            (Events{"Bar #Chart0 ErrorBarShape=I",
                    "ErrorBarFill/ FillColor=CX 0 0FF FillVisible=true", "/Bar"}));
}

// Three pies on one graph: one with nothing set, one with nearly everything set, and one with an
// explode list but no count. They are written by index from the same view, so this also shows that
// settings of the second do not leak into the third.
TEST_F(DescribeChartsTest, PiesCarryTheirSettingsLabelsDetailAndValueLists) {
  // Numbers are written as text padded with blanks to 32 characters, so the one digit "0" is
  // followed by 31 blanks. The angle and the hole size of a pie appear even when they are not set.
  const std::string zero = "0" + std::string(31, ' ');
  // A pie with nothing set carries only its angle and hole.
  chart(6);
  // A NaN item is not dropped but written as "DataValue/ missing=.", which keeps the number of
  // written values equal to the count.
  void* explode = values({arg_double(0, 2.5), arg_double(0, std::nan(""))});
  void* hidden = values({arg_string(0, str("North")), arg_string(0, str(""))});
  // Used to show that the presence of the list, together with its kind, is enough to open the
  // ExplodeValues element, even when there is nothing to put in it.
  void* empty = values({});
  // The explode list is of kind 1 and holds numbers, the invisible list is of kind 2 and holds
  // texts; the kind must agree with what was put in the list. The font text is split at its
  // slashes: "Sans" becomes TextFont, "b" becomes FontWeight=Bold, and the long third part is not
  // written.
  chart(6, {arg_int(PC_ACROSS, 2),
            arg_int(PC_DOWN, 3),
            arg_int(GA_PIE_2338, 1),
            arg_int(GA_PIE_2153, 1),
            arg_int(GA_PIE_3701, 10),
            arg_int(PC_JAPANESE, 1),
            arg_int(GA_PIE_VALUE_AT, 9),
            arg_int(GA_PIE_SLICE_AT, 99),
            arg_int(GA_PIE_PERCENT_AT, 12),
            arg_double(GA_PIE_START, 90),
            arg_int(GA_PIE_2016, 1),
            arg_string(GA_PIE_OTHER_COLOUR, str("gray")),
            arg_double(GA_PIE_HOLE, 0.5),
            arg_int(GA_PIE_SIZE, 80),
            arg_int(PC_LABELS, 1),
            arg_double(GA_LABEL_HEIGHT, 12),
            arg_int(PC_TEXT_UNIT, 6),
            arg_string(GA_LABEL_COLOUR, str("red")),
            arg_string(GA_LABEL_FONT, str("Sans/b/a font name longer than twenty")),
            arg_int(PC_DETAIL_RADIUS, 20),
            arg_int(PC_DETAIL_THRESHOLD, 5),
            arg_int(PC_DETAIL_SLICE, 1),
            arg_object(GA_PIE_EXPLODE, explode),
            arg_int(GA_PIE_EXPLODE_COUNT, 2),
            arg_int(GA_PIE_EXPLODE_KIND, 1),
            arg_object(GA_PIE_INVISIBLE, hidden),
            arg_int(GA_PIE_INVISIBLE_COUNT, 2),
            arg_int(GA_PIE_INVISIBLE_KIND, 2),
            arg_string(GA_SYMBOL_COLOUR3, str("black"))});
  // No count is given, so it stays 0. The expected result is an opened and at once closed
  // ExplodeValues, in contrast to the first pie, which has no list and no such element.
  chart(6, {arg_object(GA_PIE_EXPLODE, empty), arg_int(GA_PIE_EXPLODE_KIND, 1)});
  start();
  EXPECT_EQ(write(MID_GV_BAR_PIE_CHART, 6, 0),
            (Events{"Pie #Chart0 StartAngle=" + zero + " HoleSize=" + zero, "/Pie"}));
  // The pairs follow the writer's own order and not the order of the settings: GroupHeading comes
  // first although it was set after the two grid counts. The child elements have a fixed order
  // too: labels, detail, explode list, invisible list, outline.
  EXPECT_EQ(
      write(MID_GV_BAR_PIE_CHART, 6, 1),
      (Events{"Pie #Chart1 GroupHeading=false groupLabelPosition=Outside "
              "JapaneseStyle=true Across=2 Down=3 Direction=Clockwise "
              "LabelPosition=Inside PercentLabelPosition=Hide StartAngle=90" +
                  std::string(30, ' ') + " MatchColor=true OtherColor=CX808080 HoleSize=0.5" +
                  std::string(29, ' ') + " PieSize=80%",
              "GraphLabels/ TextVisible=true TextSize=12pt TextColor=CXFF 0 0 "
              "FontWeight=Bold TextFont=Sans",
              "Detail/ DetailSlice=Best DetailValue=None DetailPercent=None "
              "DetailThreshold=5 DetailRadius=20",
              "ExplodeValues", "DataValue/ 2.5" + std::string(29, ' '), "DataValue/ missing=.",
              "/ExplodeValues", "InvisibleValues", "DataValue/ North", "DataValue/ missing=.",
              "/InvisibleValues", "Outline/ LineVisible=true LineColor=CX 0 0 0", "/Pie"}));
  // An explode list with count 0 is opened and closed empty.
  EXPECT_EQ(write(MID_GV_BAR_PIE_CHART, 6, 2),
            (Events{"Pie #Chart2 StartAngle=" + zero + " HoleSize=" + zero, "ExplodeValues",
                    "/ExplodeValues", "/Pie"}));
}

// Two behaviours shared by the writers: rendering of values for client output, and the closing
// trace line, which has to appear whether or not the call had anything to write.
TEST_F(DescribeChartsTest, ChartWritersSayExitedWhenTracedAndRenderValuesTwiceForTheClient) {
  void* explode = values({arg_double(0, 1.5)});
  chart(6, {arg_object(GA_PIE_EXPLODE, explode), arg_int(GA_PIE_EXPLODE_COUNT, 1),
            arg_int(GA_PIE_EXPLODE_KIND, 1)});
  GraphViewInstance* v = start();
  v->gendoc.output_kind = kOutputKindClient;
  // Reset after start(), so that only the renders of the following write are counted. One explode
  // value gives a count of 2 for client output.
  g_renders = 0;
  const Events pie = write(MID_GV_BAR_PIE_CHART, 6, 0);
  EXPECT_EQ(g_renders, 2);
  // The value is rendered twice but the event still carries the text once, so the second render
  // must work on the result of the first without changing this plain number.
  EXPECT_NE(std::find(pie.begin(), pie.end(), "DataValue/ 1.5" + std::string(29, ' ')), pie.end());
  // Turned on only now, after the pie has been written, so the trace lines checked below come from
  // the calls in the table.
  graph_view_host(v)->trace_word = kGraphTraceLines;
  // The graph holds a single pie, so several calls pass a type that does not match it, and the
  // plot call passes index 9, where there is no chart. Each must still return ST_OK and end with
  // its "Exited." line, which covers the early ways out of a writer.
  const struct {
    int32_t method;
    std::vector<ArgRecord> args;
  } calls[] = {
      {MID_GV_BAR_PIE_CHART, {arg_int(0, 6), arg_int(0, 0)}},
      {MID_GV_PLOT, {arg_int(0, 1), arg_int(0, 9)}},
      {MID_GV_STYLE_SCHEME, {}},
      {MID_GV_PARSE_INTERPOLATION, {arg_int(0, 0), arg_int(0, 'J')}},
      {MID_GV_WRITE_INTERPOLATION, {arg_int(GV_KIND, 'J')}},
      {MID_GV_BOX_HIGHLOW, {arg_int(0, 7), arg_int(0, 0)}},
      {MID_GV_AREA_BAR, {arg_int(0, 12), arg_int(0, 0)}},
      {MID_GV_SURFACE, {arg_int(0, 4), arg_int(0, 0)}},
      {MID_GV_CONTOUR, {arg_int(0, 3), arg_int(0, 0)}},
      {MID_GV_TILE, {arg_int(0, 14), arg_int(0, 0)}},
      {MID_GV_MAP_CHART, {arg_int(0, 5), arg_int(0, 0)}},
  };
  for (const auto& c : calls) {
    SCOPED_TRACE(c.method);
    // Without this, the last line of the previous method would still be there, and a method that
    // traced nothing could pass on its predecessor's line.
    host::host_records_clear();
    EXPECT_EQ(call(view_, c.method, c.args), ST_OK);
    std::vector<std::string> lines;
    for (const host::Recorded& rec : host::host_records()) {
      if (rec.kind == host::RecordKind::Trace) lines.push_back(rec.text);
    }
    // A fatal assertion, because lines.back() on an empty vector is undefined behaviour.
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("Exited."), std::string::npos) << lines.back();
    // The last line must also carry the method's number, so an exit line written for some other
    // method does not satisfy the test.
    EXPECT_NE(lines.back().find(std::to_string(c.method)), std::string::npos) << lines.back();
  }
}

// The label text and its attributes come to the chart as one packed byte run. The test builds that
// run by hand and checks that it is decoded into pairs.
TEST_F(DescribeChartsTest, ADonutLabelCarriesItsTextRun) {
  // The run: 'H' a height of 12 in points ('T'), 'Q' the text "Total".
  std::vector<uint8_t> run = {'H', 'T'};
  // The height goes into the run as the raw bytes of a double in the machine's own byte order, not
  // as text. That adds 8 bytes right after the two letters.
  const double height = 12;
  const auto* bytes = reinterpret_cast<const uint8_t*>(&height);
  run.insert(run.end(), bytes, bytes + sizeof height);
  // The byte 5 is the length of "Total" and has to be changed along with the text. The hex escape
  // ends before 'T' because 'T' is no hex digit; a text starting with a digit or a letter from A
  // to F would be swallowed by the escape and would need a split literal.
  for (const char c : std::string("Q\x05Total")) run.push_back(static_cast<uint8_t>(c));
  // The length is that of the whole run: 2 letters, 8 bytes of height, then 'Q', the length byte
  // and 5 characters, 17 in all. The chart gets a pointer to the vector's storage, so the vector
  // must not grow or go out of scope before the last write.
  chart(6, {arg_pointer(GA_PIE_LABEL, run.data()),
            arg_int(GA_PIE_LABEL_LENGTH, static_cast<int32_t>(run.size()))});
  // A count of 0 writes no label.
  chart(6, {arg_pointer(GA_PIE_LABEL, run.data()), arg_int(GA_PIE_LABEL_LENGTH, 0)});
  start();
  // The text comes first in the event although the height comes first in the run, so the decoder
  // gathers the attributes before it writes them.
  EXPECT_EQ(named_events(write(MID_GV_BAR_PIE_CHART, 6, 0), "DonutLabel"),
            Events{"DonutLabel/ TextValue=Total TextSize=12pt"});
  // The second chart points at the same bytes with a length of 0, which shows that the length
  // decides and not the pointer.
  EXPECT_EQ(named_events(write(MID_GV_BAR_PIE_CHART, 6, 1), "DonutLabel"), Events{});
}

TEST_F(DescribeChartsTest, ABarLineChartIsWrittenAsABar) {
  // The chart itself is of kind 2. Only the type passed to the writer below is 15, and it must
  // lead to the same Bar element.
  chart(2);
  start();
  EXPECT_EQ(write(MID_GV_BAR_PIE_CHART, 15, 0), (Events{"Bar #Chart0", "/Bar"}));
  // An index outside the chart list writes nothing.
  EXPECT_EQ(write(MID_GV_BAR_PIE_CHART, 2, 5), Events{});
}

// 2082 with the eight positional records of a plain plot.
struct Parse {
  // Holds a letter, such as 'R' or 'J', passed as an integer. It picks the interpolation type,
  // while the code text supplies the properties.
  int32_t kind;
  // The text that is taken apart for details, for example "RLCLM99": L for linear, CLM for
  // confidence of the mean, 99 for the level.
  const char* code;
  int32_t fill = 0;
  // Treated as a truth value: 7 gives Equation=true just as 1 does. The sort field behaves the
  // same way, with 9 and 1 both giving Sort=true.
  int32_t equation = 0;
  int32_t sort = 0;
  const char* expected;
};

// Feeds the parser one kind and code at a time and compares the single Interpolation event it
// fires. No chart is needed, because everything the parser uses is in its arguments.
TEST_F(DescribeChartsTest, InterpolationCodesGiveTheirTypesAndProperties) {
  const std::string blanks(30, ' ');
  // In a regression code Q is quadratic, C cubic, and "0" turns the intercept on; the confidence
  // level is 95 when no digits follow, but 0 when the letters after CL are unknown. A Lagrange
  // degree is one digit, so "L35" gives 3. A bare "STEP" is placed left. An unknown letter such as
  // 'Z' falls back to None, whereas 'X' gives an empty type name.
  const Parse cases[] = {
      {'R', "RLCLM99", 0, 0, 0,
       "(Regression)  RegressionType=Linear Intercept=false ConfidenceType=Mean "
       "ConfidenceLevel=99 Fill=false Equation=false"},
      {'R', "RQ0CLI", 0, 1, 0,
       "(Regression)  RegressionType=Quadratic Intercept=true ConfidenceType=Individual "
       "ConfidenceLevel=95 Fill=false Equation=true"},
      {'R', "RCCLX", 1, 0, 0,
       "(Regression)  RegressionType=Cubic Intercept=false ConfidenceType=Unknown "
       "ConfidenceLevel=0 Fill=true Equation=false"},
      {'R', "RX", 0, 7, 0,
       "(Regression)  RegressionType=Linear Intercept=false ConfidenceType=None "
       "ConfidenceLevel=95 Fill=false Equation=true"},
      {'R', "RLCLM90", 0, 0, 0,
       "(Regression)  RegressionType=Linear Intercept=false ConfidenceType=Mean "
       "ConfidenceLevel=90 Fill=false Equation=false"},
      {'O', "SM50S", 0, 0, 0, "(Smooth)  Fill=false Percentage=50 Parametric=false Sort=true"},
      {'O', "SM105", 0, 0, 0, "(Smooth)  Fill=false Percentage=5 Parametric=false Sort=false"},
      {'L', "L3P", 0, 0, 0, "(Lagrange)  Fill=false Degree=3 Parametric=true Sort=false"},
      {'L', "L5", 0, 0, 0, "(Lagrange)  Fill=false Degree=5 Parametric=false Sort=false"},
      {'L', "L35", 0, 0, 0, "(Lagrange)  Fill=false Degree=3 Parametric=false Sort=false"},
      {'P', "SPLINEP", 0, 0, 0, "(Spline)  Fill=false Parametric=true Sort=false"},
      {'P', "SPLINE", 0, 0, 0, "(Spline)  Fill=false Parametric=false Sort=false"},
      {'T', "STEPJC", 0, 0, 0, "(Step)  Fill=false StepPlacement=Center Join=true"},
      {'T', "STEPR", 1, 0, 0, "(Step)  Fill=true StepPlacement=Right Join=false"},
      {'T', "STEP", 0, 0, 0, "(Step)  Fill=false StepPlacement=Left Join=false"},
      {'M', "ME", 0, 0, 0, "(Map)  Fill=false"},
      {'M', "MS", 0, 0, 0, "(Map)  Fill=true"},
      {'J', "J", 0, 0, 0, "(Join)  Fill=false"},
      {'J', "J", 0, 0, 1, "(Join)  Fill=false Sort=true"},
      {'J', "J", 0, 0, 9, "(Join)  Fill=false Sort=true"},
      {'N', "NEEDLE", 0, 0, 0, "(None)  Needle=true"},
      {'>', "", 0, 0, 0, "(Vector) "},
      {'X', "", 0, 0, 0, "() "},
      {' ', "", 0, 0, 0, "(None)  Needle=false"},
      {'Z', "ZZ", 0, 0, 0, "(None)  Needle=false"},
  };
  start();
  for (const Parse& c : cases) {
    SCOPED_TRACE(c.code);
    g_events.clear();
    std::string expected = c.expected;
    // The table keeps percentages short to stay readable, and the blank padding of the written
    // number is put in here.
    const size_t at = expected.find("Percentage=");
    if (at != std::string::npos) {
      const size_t end = expected.find(' ', at);
      // The 11 is the length of "Percentage=". For "Percentage=50 " this leaves 2 digits, so 30
      // blanks are inserted; for 5 it is 1 digit and 31 blanks.
      const size_t digits = end - at - 11;
      // Inserted before the blank that separates the next pair, which therefore stays in place
      // after the padded number. This needs a pair after the percentage in the expected text,
      // since otherwise end would be npos.
      expected.insert(end, std::string(32 - digits, ' '));
    }
    // The parser reads these records by position, all with key 0, so their order is fixed: the
    // kind is second, the code third, then fill, group text, group number, equation and sort. A
    // null group text with kNoGroupNumber means that there is no group value.
    ASSERT_EQ(call(view_, MID_GV_PARSE_INTERPOLATION,
                   {arg_int(0, 0), arg_int(0, c.kind), arg_string(0, str(c.code)),
                    arg_int(0, c.fill), arg_string(0, nullptr), arg_double(0, kNoGroupNumber),
                    arg_int(0, c.equation), arg_int(0, c.sort)}),
              ST_OK);
    // The group value would stand between the type and the pairs. Without one its place stays
    // empty, which is why the expected texts have two blanks after the closing bracket.
    EXPECT_EQ(g_events, Events{"Interpolation/ " + expected});
  }
}

// Covers where the group text comes out, when the numeric value goes with it, and how often the
// text is rendered.
TEST_F(DescribeChartsTest, InterpolationsCarryTheirGroupValue) {
  const std::string pad = std::string(31, ' ');
  struct Case {
    // A null text suppresses the group value as a whole: the number 3 given beside it is then not
    // written either, and nothing is rendered.
    const char* group;
    // kNoGroupNumber leaves numValue out, but a NaN is a value like any other and is written as
    // "nan" padded to 32 characters.
    double number;
    int32_t output_kind;
    // When set, a group text with leading blanks is trimmed, so "  12" is written as "12". A text
    // of four blanks has nothing left to trim to and stays as it is.
    int32_t numeric;
    std::string expected;
    // Counts the group text alone. Writing numValue does not add to it: the markup case with
    // number 3 still expects 1, and the client case expects 2.
    int32_t renders;
  };
  const Case cases[] = {
      {"North", 3, kOutputKindMarkup, 0,
       "Interpolation/ (Join) North numValue=3" + pad + " Fill=false", 1},
      {"North", kNoGroupNumber, kOutputKindMarkup, 0, "Interpolation/ (Join) North Fill=false", 1},
      {"North", std::nan(""), kOutputKindClient, 0,
       "Interpolation/ (Join) North numValue=nan" + std::string(29, ' ') + " Fill=false", 2},
      {nullptr, 3, kOutputKindMarkup, 0, "Interpolation/ (Join)  Fill=false", 0},
      {"", 3, kOutputKindMarkup, 0, "Interpolation/ (Join)  Fill=false", 0},
      {"  12", kNoGroupNumber, kOutputKindMarkup, 1, "Interpolation/ (Join) 12 Fill=false", 1},
      {"    ", kNoGroupNumber, kOutputKindMarkup, 1, "Interpolation/ (Join)      Fill=false", 1},
  };
  GraphViewInstance* v = start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // One view serves all the cases, so both fields are written again each time; otherwise a
    // client or numeric case would change the ones after it.
    v->gendoc.output_kind = c.output_kind;
    v->gendoc.subgroup_numeric = c.numeric;
    g_events.clear();
    g_renders = 0;
    ASSERT_EQ(call(view_, MID_GV_PARSE_INTERPOLATION,
                   {arg_int(0, 0), arg_int(0, 'J'), arg_string(0, str("J")), arg_int(0, 0),
                    arg_string(0, c.group != nullptr ? str(c.group) : nullptr),
                    arg_double(0, c.number), arg_int(0, 0), arg_int(0, 0)}),
              ST_OK);
    EXPECT_EQ(g_events, Events{c.expected});
    EXPECT_EQ(g_renders, c.renders);
  }
}

// This writer takes keyed records instead of positional ones, and finds further records through a
// continuation.
TEST_F(DescribeChartsTest, InterpolationWriterTakesDefaultsAndFollowsContinuations) {
  start();
  // These two settings are reachable only through the ARG_MORE record, which carries the array and
  // its length. If the continuation were not followed, Cubic and the level 80 would be missing
  // from the event. The array has to live until the call returns.
  ArgRecord more[2] = {arg_int(IK_REGRESSION, 3), arg_int(IK_LEVEL, 80)};
  ASSERT_EQ(call(view_, MID_GV_WRITE_INTERPOLATION,
                 {arg_int(GV_KIND, 'R'), arg_int(IK_CHART, 4), arg_ref(ARG_MORE, more, 2)}),
            ST_OK);
  // What was not given gets a default. The confidence type is then "Unknown", not the "None" that
  // the parser writes for a code without a confidence part.
  EXPECT_EQ(g_events, (Events{"Interpolation/ (Regression)  RegressionType=Cubic "
                              "Intercept=false ConfidenceType=Unknown ConfidenceLevel=80 "
                              "Fill=false Equation=false"}));
}

// Symbols of the graph's symbol list, handed to a started view.
struct SymbolList {
  std::vector<void*> symbols;
  void* list = nullptr;
};

// Adds the symbol side of plots: symbols are objects outside the chart, collected in a list that
// the view holds, and a plot may take its interpolation from them instead of from its own
// settings.
class DescribePlotsTest : public DescribeChartsTest {
 protected:
  // Makes a free-standing symbol. It has no effect on any plot until give_symbols() or a test puts
  // it in one of the view's lists.
  void* symbol(std::vector<ArgRecord> settings) {
    void* o = make("template", "symbol");
    set(o, settings);
    return o;
  }
  // A list of the objects, the view's symbols (or patterns).
  void* object_list(const std::vector<void*>& items) {
    // The order of the vector is the order in which the view meets the objects, and a null pointer
    // is not filtered out here.
    void* l = make("collection", "list");
    for (void* o : items) {
      ArgRecord r = arg_object(ARG_ITEM, o);
      EXPECT_EQ(invoke_method(l, nullptr, MID_PUT, 1, &r), ST_OK);
    }
    return l;
  }
  // Writes straight into the view's gendoc, so it has to come after start(). List and count are
  // kept equal here; a test that wants them to disagree sets the count itself.
  void give_symbols(GraphViewInstance* v, const std::vector<void*>& symbols) {
    v->gendoc.symbol_list = object_list(symbols);
    v->gendoc.symbol_count = static_cast<int32_t>(symbols.size());
  }
  static Events named(const Events& events, std::string_view prefix) {
    return named_events(events, prefix);
  }
};

// One plot of kind 1 per case, compared event by event. The expected sequence is the plot's pairs,
// labels, interpolations, then needle, area, marker, line and outline where they apply.
TEST_F(DescribePlotsTest, PlotsWriteTheirSettingsInterpolationAreaMarkersAndLine) {
  struct Case {
    const char* what;
    std::vector<ArgRecord> settings;
    Events events;
  };
  // Exactly 16 characters, the width of a colour entry. Given as a marker colour it produces no
  // MarkerColor pair, while the marker itself and the other colours are written as usual.
  const std::string style16 = "_STYLE_ GraphDat";
  // Without an interpolation kind a plot closes right after its labels, even with a line colour
  // set. The first colour goes to the marker and the second to the line, but a blank-kind plot has
  // markers and no line. A needle plot puts its line pairs on Needle instead of LineAppearance. An
  // area count above 0 brings DisplayInBack and Fill=true, and an Area element only when a colour
  // is there to fill it. ExcludeData=true needs an explicit 0 in GA_SYMBOL_486; leaving it unset
  // writes nothing.
  const Case cases[] = {
      {"a bubble plot",
       {arg_int(GA_SYMBOL_INTERPOLATION, 'B'), arg_double(GA_BUBBLE_SIZE, 2),
        arg_string(GA_SYMBOL_COLOUR1, str("red"))},
       {"Plot #Chart0 BubbleSize=2rel", "Interpolations", "Interpolation/ (None)  Needle=false",
        "/Interpolations", "DataMarker/ MarkerSymbol=DOT MarkerVisible=true MarkerColor=CXFF 0 0",
        "/Plot"}},
      {"a bubble plot without a size",
       {arg_int(GA_SYMBOL_INTERPOLATION, 'B'), arg_string(GA_SYMBOL_COLOUR2, str("blue"))},
       {"Plot #Chart0", "Interpolations", "Interpolation/ (None)  Needle=false", "/Interpolations",
        "DataMarker/ MarkerSymbol=DOT MarkerVisible=true",
        "LineAppearance/ LineColor=CX 0 0FF LineVisible=true", "/Plot"}},
      {"a needle plot on the second response axis",
       {arg_int(GA_PLOT_RIGHT, 1), arg_int(GA_SYMBOL_INTERPOLATION, 'N'),
        arg_string(GA_SYMBOL_INTERPOLATION_TEXT, str("NEEDLE")),
        arg_string(GA_SYMBOL_COLOUR2, str("blue")), arg_int(GA_SYMBOL_LINE_TYPE, 1),
        arg_int(GA_SYMBOL_LINE_WIDTH, 2)},
       {"Plot #Chart0 ResponseAxis=Axis10", "Interpolations", "Interpolation/ (None)  Needle=true",
        "/Interpolations",
        "Needle/ LineColor=CX 0 0FF LineStyle=Solid LineThickness=2px LineVisible=true", "/Plot"}},
      {"a blank plot: markers, no line",
       {arg_int(GA_SYMBOL_INTERPOLATION, ' '), arg_string(GA_SYMBOL_VALUE_NAME, str("dot")),
        arg_string(GA_SYMBOL_COLOUR2, str("blue"))},
       {"Plot #Chart0", "Interpolations", "Interpolation/ (None)  Needle=false", "/Interpolations",
        "DataMarker/ MarkerSymbol=DOT MarkerVisible=true", "/Plot"}},
      {"a kind-0 plot ends after its labels",
       {arg_int(GA_STAT_LABELS, 1), arg_string(GA_POINT_LABEL_COLOUR, str("red")),
        arg_double(GA_POINT_LABEL_HEIGHT, 3), arg_int(GA_POINT_LABEL_AT, 0),
        arg_int(GA_PLOT_LABEL_STATISTIC, -1), arg_string(GA_SYMBOL_COLOUR2, str("blue"))},
       {"Plot #Chart0", "GraphLabels/ TextVisible=true TextColor=CXFF 0 0 TextSize=3%", "/Plot"}},
      {"the plot's pairs",
       {arg_int(GA_PLOT_AREA_COUNT, 1), arg_int(GA_PLOT_2116, 1),
        arg_int(GA_PLOT_LABEL_STATISTIC, 2), arg_int(GA_POINT_LABEL_AT, 10),
        arg_int(GA_SYMBOL_486, 0), arg_int(GA_SYMBOL_INTERPOLATION, 'J'),
        arg_string(GA_SYMBOL_INTERPOLATION_TEXT, str("J"))},
       {"Plot #Chart0 DisplayInBack=true BreaksVisible=true LabelStatistic=Sum "
        "LabelPosition=Outside ExcludeData=true",
        "Interpolations", "Interpolation/ (Join)  Fill=true", "/Interpolations", "/Plot"}},
      {"data kept",
       {arg_int(GA_SYMBOL_486, 1), arg_int(GA_SYMBOL_INTERPOLATION, 'J')},
       {"Plot #Chart0", "Interpolations", "Interpolation/ (Join)  Fill=false", "/Interpolations",
        "/Plot"}},
      {"an area in a colour",
       {arg_int(GA_PLOT_AREA_COUNT, 2), arg_string(GA_PLOT_AREA_COLOUR, str("green")),
        arg_int(GA_SYMBOL_INTERPOLATION, 'J')},
       {"Plot #Chart0 DisplayInBack=true", "Interpolations", "Interpolation/ (Join)  Fill=true",
        "/Interpolations", "Area FillColor=CX 0FF 0", "/Area", "/Plot"}},
      {"map areas coloured by 2080 alone",
       {arg_int(GA_SYMBOL_INTERPOLATION, 'M'), arg_string(GA_SYMBOL_INTERPOLATION_TEXT, str("M")),
        arg_string(GA_SYMBOL_COLOUR3, str("red"))},
       {"Plot #Chart0", "Interpolations", "Interpolation/ (Map)  Fill=true", "/Interpolations",
        "LineAppearance/ LineColor=CXFF 0 0 LineVisible=true", "Outline/ LineColor=CXFF 0 0",
        "/Plot"}},
      {"map areas filled from 1987",
       {arg_int(GA_SYMBOL_INTERPOLATION, 'M'), arg_string(GA_SYMBOL_COLOUR2, str("blue")),
        arg_string(GA_SYMBOL_COLOUR3, str("red"))},
       {"Plot #Chart0", "Interpolations", "Interpolation/ (Map)  Fill=true", "/Interpolations",
        "Area FillColor=CX 0 0FF", "/Area", "LineAppearance/ LineColor=CX 0 0FF LineVisible=true",
        "Outline/ LineColor=CXFF 0 0", "/Plot"}},
      {"a marker colour from the style",
       {arg_int(GA_SYMBOL_INTERPOLATION, 'J'), arg_string(GA_SYMBOL_VALUE_NAME, str("DOT")),
        arg_string(GA_SYMBOL_COLOUR1, str(style16)), arg_string(GA_SYMBOL_COLOUR2, str("red")),
        arg_double(GA_SYMBOL_HEIGHT, 5)},
       {"Plot #Chart0", "Interpolations", "Interpolation/ (Join)  Fill=false", "/Interpolations",
        "DataMarker/ MarkerSymbol=DOT MarkerVisible=true MarkerSize=5%",
        "LineAppearance/ LineColor=CXFF 0 0 LineVisible=true", "/Plot"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    root_ = make("template", "graph");
    chart(1, c.settings);
    start();
    EXPECT_EQ(write(MID_GV_PLOT, 1, 0), c.events);
  }
}

// The marker element appears for every name in this table, but MarkerSymbol is written only for a
// plain word. Compare the box writer's test further down, where the rules for the same setting
// differ.
TEST_F(DescribePlotsTest, MarkerNamesAreRenderedOnlyWhenPlain) {
  // Names are put in upper case. "N" and "NON" count as shortened forms of NONE and hide the
  // marker. DEFAULT, a quoted name, a name of blanks and a name with a blank inside give a visible
  // marker without a symbol; "NONE    X" belongs to that last group and so does not hide the
  // marker.
  const struct {
    const char* name;
    const char* marker;
  } cases[] = {
      {"NONE", "DataMarker/ MarkerSymbol=NONE MarkerVisible=false"},
      {"n", "DataMarker/ MarkerSymbol=N MarkerVisible=false"},
      {"NONE    X", "DataMarker/ MarkerVisible=true"},
      {"'A'", "DataMarker/ MarkerVisible=true"},
      {"DEFAULT", "DataMarker/ MarkerVisible=true"},
      {"A B", "DataMarker/ MarkerVisible=true"},
      {"        ", "DataMarker/ MarkerVisible=true"},
      {"NON", "DataMarker/ MarkerSymbol=NON MarkerVisible=false"},
      {"STAR", "DataMarker/ MarkerSymbol=STAR MarkerVisible=true"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    root_ = make("template", "graph");
    chart(1,
          {arg_int(GA_SYMBOL_INTERPOLATION, 'J'), arg_string(GA_SYMBOL_VALUE_NAME, str(c.name))});
    start();
    // The result is filtered to the marker because the interpolation events are the same for all
    // the names.
    EXPECT_EQ(named(write(MID_GV_PLOT, 1, 0), "DataMarker"), Events{c.marker});
  }
}

// Shows how a run of plots consumes the symbol list, which depends on the writer being called for
// charts 0, 1 and 2 in that order.
TEST_F(DescribePlotsTest, PlotsTakeTheNextSymbolsInChartOrder) {
  // All three plots have a Lagrange interpolation of their own, so a plot that gets no symbol can
  // be told from one that does.
  for (int i = 0; i < 3; ++i) {
    chart(1, {arg_int(GA_SYMBOL_INTERPOLATION, 'L'),
              arg_string(GA_SYMBOL_INTERPOLATION_TEXT, str("L3"))});
  }
  // Two symbols for three plots. The first plot takes the needle, the second the join, and the
  // third falls back to its own L3.
  void* s1 = symbol({arg_int(GA_SYMBOL_INTERPOLATION, 'N')});
  void* s2 = symbol({arg_int(GA_SYMBOL_INTERPOLATION, 'J')});
  GraphViewInstance* v = start();
  give_symbols(v, {s1, s2});
  // An earlier graph's count does not carry over to the first chart.
  v->gendoc.plot_series_counter = 5;
  Events interpolations;
  // The calls depend on each other through plot_series_counter, which the first chart sets back
  // and the later ones advance. Writing them in another order would hand the symbols out
  // differently.
  for (int32_t i = 0; i < 3; ++i) {
    const Events e = named(write(MID_GV_PLOT, 1, i), "Interpolation/");
    interpolations.insert(interpolations.end(), e.begin(), e.end());
  }
  EXPECT_EQ(interpolations,
            (Events{"Interpolation/ (None)  Needle=true", "Interpolation/ (Join)  Fill=false",
                    "Interpolation/ (Lagrange)  Fill=false Degree=3 Parametric=false "
                    "Sort=false"}));
  // The third plot found no symbol and did not move the counter, so it stays at 2, the length of
  // the list.
  EXPECT_EQ(v->gendoc.plot_series_counter, 2);
  // The needle flag follows the plot's own kind.
  EXPECT_EQ(v->gendoc.needle_primary_axis, 0);
}

TEST_F(DescribePlotsTest, SubgroupPlotsHandTheirSymbolsToTheParser) {
  // A subgroup plot: class kind 5 with three group values, drawn as one Plot with one
  // interpolation per symbol. Its marker name and line colour are set but do not appear as
  // elements, because in this form the plot ends after its interpolations.
  chart(1,
        {arg_int(GA_STAT_CLASS_KIND, 5), arg_int(GA_PLOT_GROUP_COUNT, 3),
         arg_int(GA_PLOT_AREA_COUNT, 1), arg_int(GA_PLOT_3709, 1), arg_int(GA_PLOT_RIGHT, 1),
         arg_string(GA_SYMBOL_VALUE_NAME, str("DOT")), arg_string(GA_SYMBOL_COLOUR2, str("red"))});
  // The symbol's text and group number become the group value "A numValue=1". It sets neither a
  // fill nor an equation, so the Fill=true and Equation=true in its event come from the chart.
  void* s1 = symbol({arg_int(GA_SYMBOL_INTERPOLATION, 'R'),
                     arg_string(GA_SYMBOL_INTERPOLATION_TEXT, str("RLCLM90")),
                     arg_string(GA_SYMBOL_TEXT, str("A")), arg_double(GA_SYMBOL_GROUP, 1)});
  // This symbol has no group number, so its event has the text "B" and no numValue.
  void* s2 = symbol({arg_int(GA_SYMBOL_INTERPOLATION, 'N'),
                     arg_string(GA_SYMBOL_INTERPOLATION_TEXT, str("N")),
                     arg_string(GA_SYMBOL_TEXT, str("B")), arg_int(GA_SYMBOL_EXTRA, 1)});
  GraphViewInstance* v = start();
  give_symbols(v, {s1, s2});
  // Three subgroup values over a list of two: the list ends the run.
  EXPECT_EQ(write(MID_GV_PLOT, 1, 0),
            (Events{"Plot #Chart0 ResponseAxis=Axis10 DisplayInBack=true", "Interpolations",
                    "Interpolation/ (Regression) A numValue=1" + std::string(31, ' ') +
                        " RegressionType=Linear Intercept=false ConfidenceType=Mean "
                        "ConfidenceLevel=90 Fill=true Equation=true",
                    "Interpolation/ (None) B Needle=true", "/Interpolations", "/Plot"}));
  // The secondary flag is set because the chart is on the right-hand response axis, which is also
  // why the Plot event names Axis10.
  EXPECT_EQ(v->gendoc.needle_secondary_axis, 1);
  // The counter ends at 3, the chart's group count, although the list had only two symbols to
  // give.
  EXPECT_EQ(v->gendoc.plot_series_counter, 3);
}

// Tests of the style scheme, which is written once for a whole graph and so takes no chart index.
// It draws on the output style, the graph's colour list, the pattern and symbol lists of the view,
// and the kind of the first chart.
class DescribeSchemeTest : public DescribePlotsTest {
 protected:
  // An output style holding the elements, compiled; the view looks them up.
  void* style(const std::string& statements) {
    // The result has no effect until a test stores it in the host's view_style, which has to
    // happen after start().
    void* o = make("template", "style");
    void* table = make("collection", "associativeArray");
    // The closing "END;" is added here, so callers pass bare statements. Each of those has to end
    // with its own semicolon.
    EXPECT_EQ(compile_text(o, table, statements + "\nEND;"), ST_OK);
    return o;
  }
  Events scheme() {
    // Same pattern as write(): clear, call, return a copy. It may be called repeatedly on one
    // view, and tests do so after changing lists or the style.
    g_events.clear();
    EXPECT_EQ(call(view_, MID_GV_STYLE_SCHEME, {}), ST_OK);
    return g_events;
  }
  // The events from the first that begins with `first` up to the scheme's ramps.
  static Events items(const Events& all, std::string_view first = "DataStyle") {
    // Cuts the item part out of a scheme, so a test does not have to list the colour ramps and
    // text schemes that follow it.
    Events out;
    bool in = false;
    for (const std::string& e : all) {
      // Checked before anything else: the ramps come after the items, so the first of them ends
      // the search even if no item was found, and the result is then empty.
      if (e.rfind("DataColorRamp", 0) == 0) break;
      // "DataStyleFill/" also begins with the default prefix but belongs to the head of the
      // scheme, so it must not start the copy. Once started, every following event is taken,
      // including attributes and closing events.
      if (e.rfind(first, 0) == 0 && e.rfind("DataStyleFill/", 0) != 0) in = true;
      if (in) out.push_back(e);
    }
    return out;
  }
  // 16-character names, blank padded, one after another.
  static std::string names(std::initializer_list<std::string> list) {
    std::string out;
    for (std::string n : list) {
      // The entries have no separators and are found by position, entry n starting at 16 times n,
      // so each must be exactly 16 characters wide. A shorter name is filled with blanks and a
      // longer one would be cut. The loop copies each name so that it can be resized.
      n.resize(16, ' ');
      out += n;
    }
    return out;
  }
  void* pattern(std::vector<ArgRecord> settings) {
    void* o = make("template", "pattern");
    set(o, settings);
    return o;
  }
};

// Without a colour list the scheme builds its data styles from the elements named GraphData1,
// GraphData2 and so on in the output style.
TEST_F(DescribeSchemeTest, DataStylesComeFromTheOutputStyleOrTheColourList) {
  chart(2);
  GraphViewInstance* v = start();
  // There is no GraphData4. The numbering is followed from 1 until an element is missing, so three
  // styles are expected and GraphData5 is not reached.
  graph_view_host(v)->view_style = style(
      "STYLE GraphData1 / COLOR = red; STYLE GraphData2 / COLOR = blue;"
      "STYLE GraphData3 / COLOR = green; STYLE GraphData5 / COLOR = gray;");
  const Events all = scheme();
  // Makes the iterator range of the first three events below valid; a shorter list would be read
  // past its end.
  ASSERT_GE(all.size(), 3u);
  EXPECT_EQ(
      (Events(all.begin(), all.begin() + 3)),
      (Events{"StyleScheme #GraphScheme0", "GraphScheme", "DataStyleFill/ @GraphDataDefault"}));
  Events expected;
  for (int n = 1; n <= 3; ++n) {
    // The leading blank belongs to the text, because it separates the element name from the
    // reference: "DataStyleFillAttributes/" and " @GraphData2" join to one event.
    const std::string e = " @GraphData" + std::to_string(n);
    expected.insert(
        expected.end(),
        {"DataStyle #GraphDataStyle" + std::to_string(n), "DataStyleColorAttributes/" + e,
         "DataStyleFillAttributes/" + e, "DataStyleMarkerAttributes/" + e,
         "DataStyleLineAttributes/" + e, "/DataStyle"});
  }
  EXPECT_EQ(items(all), expected);
  // The flag records that a scheme was written, but it does not block another one: the next call
  // on the same view writes a complete scheme again.
  EXPECT_EQ(v->gendoc.style_scheme_written, 1);
  // A style without "GraphData1" gives none.
  graph_view_host(v)->view_style = style("STYLE GraphData2 / COLOR = red;");
  // Begins with GraphData2, so the search fails at number 1 and no data style is written, although
  // one element exists.
  EXPECT_EQ(items(scheme()), Events{});
}

TEST_F(DescribeSchemeTest, AColourListSkipsUnknownEntriesWithoutCounting) {
  // Three entries of 16 characters, 48 in all. The graph is given a pointer to these characters,
  // so the string must stay alive and unchanged until the scheme has been written.
  std::string list = names({"RED", "UNKNOWN ", "BLUE"});
  set(root_, {arg_pointer(GA_OPTION_ENTRIES, list.data()), arg_int(GA_OPTION_ENTRY_COUNT, 3)});
  chart(2);
  GraphViewInstance* v = start();
  // Only a second element exists. BLUE is the third entry but becomes style 2, since the unknown
  // name is skipped without using up a number, and it therefore picks up GraphData2. If skipped
  // entries were counted, BLUE would be style 3 and would find no element.
  graph_view_host(v)->view_style = style("STYLE GraphData2 / COLOR = red;");
  const Events all = scheme();
  EXPECT_EQ(all[1], "GraphScheme ColorBy=List");
  // The first style has its colour pairs and nothing else, because there is no GraphData1 to refer
  // to. A listed colour is written as both Color and AltColor.
  EXPECT_EQ(items(all), (Events{"DataStyle #GraphDataStyle1",
                                "DataStyleColorAttributes/ Color=CXFF 0 0 AltColor=CXFF 0 0",
                                "/DataStyle", "DataStyle #GraphDataStyle2",
                                "DataStyleColorAttributes/ Color=CX 0 0FF AltColor=CX 0 0FF",
                                "DataStyleFillAttributes/ @GraphData2",
                                "DataStyleMarkerAttributes/ @GraphData2",
                                "DataStyleLineAttributes/ @GraphData2", "/DataStyle"}));
}

// Items are numbered across patterns and symbols together, while map patterns get numbers and
// names of their own.
TEST_F(DescribeSchemeTest, ItemsComeFromPatternsSymbolsAndMapPatterns) {
  chart(2);
  GraphViewInstance* v = start();
  std::vector<void*> patterns, symbols, maps;
  // Three patterns against five symbols: the longer list sets the number of items, 5, and item n
  // combines the nth of each where it exists.
  for (const char* c : {"red", "green", "blue"})
    patterns.push_back(pattern({arg_string(GA_PATTERN_COLOUR, str(c))}));
  for (int i = 0; i < 5; ++i) symbols.push_back(symbol({arg_int(GA_SYMBOL_INTERPOLATION, ' ')}));
  for (const char* p : {"ME", "MS"})
    maps.push_back(pattern({arg_string(GA_PATTERN_VALUE, str(p))}));
  v->gendoc.pattern_list = object_list(patterns);
  // The scheme goes by these counts as well as by the lists, so both have to be set. For symbols
  // it is added_symbol_count that matters here, not the symbol_count that give_symbols() fills in
  // for the plots.
  v->gendoc.pattern_count = 3;
  v->gendoc.symbol_list = object_list(symbols);
  v->gendoc.added_symbol_count = 5;
  v->gendoc.map_pattern_list = object_list(maps);
  v->gendoc.map_pattern_count = 2;
  Events ids, fills, markers;
  for (const std::string& e : scheme()) {
    if (e.rfind("DataStyle #", 0) == 0) ids.push_back(e);
    if (e.rfind("DataFillAttributes", 0) == 0) fills.push_back(e);
    if (e.rfind("DataMarkerAttributes", 0) == 0) markers.push_back(e);
  }
  EXPECT_EQ(ids, (Events{"DataStyle #GraphDataItem1", "DataStyle #GraphDataItem2",
                         "DataStyle #GraphDataItem3", "DataStyle #GraphDataItem4",
                         "DataStyle #GraphDataItem5", "DataStyle #GraphAltDataItem1",
                         "DataStyle #GraphAltDataItem2"}));
  // The last two items have a symbol but no pattern, so they keep FillType=Pattern without a
  // colour or a fill pattern.
  EXPECT_EQ(
      fills,
      (Events{"DataFillAttributes/ FillType=Pattern FillColor=CXFF 0 0 FillPattern=Solid",
              "DataFillAttributes/ FillType=Pattern FillColor=CX 0FF 0 FillPattern=Solid",
              "DataFillAttributes/ FillType=Pattern FillColor=CX 0 0FF FillPattern=Solid",
              "DataFillAttributes/ FillType=Pattern", "DataFillAttributes/ FillType=Pattern"}));
  EXPECT_EQ(markers.size(), 5u);
  // A pattern list shorter than its count ends the items.
  v->gendoc.pattern_count = 9;
  v->gendoc.added_symbol_count = 0;
  v->gendoc.map_pattern_count = 0;
  // The vector still holds the seven names of the first scheme and has to be emptied before it is
  // filled again.
  ids.clear();
  for (const std::string& e : scheme()) {
    if (e.rfind("DataStyle #", 0) == 0) ids.push_back(e);
  }
  EXPECT_EQ(ids.size(), 3u);
}

// A pattern code is understood only in the form that suits the first chart's kind; a code meant
// for another kind gives the element without a FillPattern.
TEST_F(DescribeSchemeTest, FillPatternsDependOnTheFirstChartsKind) {
  struct Case {
    int32_t kind;
    // Bars read plain "E" and "S", pies the forms with P, and plots the forms with M. So "PE" is
    // Empty on kind 6 but nothing on kind 2, and "ME" is Empty on kind 1 but nothing on kind 2.
    const char* value;
    const char* colour;
    std::string fill;
    // The expected value of gendoc.empty_fill_pattern after the scheme. It is 1 exactly in the
    // cases that wrote FillPattern=Empty. The bar and area bar writers read this field later to
    // make their outline visible, so the scheme has to be written before those charts.
    int16_t empty;
  };
  // A colour entry of 16 characters. As a pattern colour it leaves FillColor out but still gives a
  // solid fill, unlike a pattern with neither value nor colour.
  const std::string style16 = "_STYLE_ GraphDat";
  const Case cases[] = {
      {2, "E", nullptr, "DataFillAttributes/ FillType=Pattern FillPattern=Empty", 1},
      {2, "PE", nullptr, "DataFillAttributes/ FillType=Pattern", 0},
      {6, "PE", nullptr, "DataFillAttributes/ FillType=Pattern FillPattern=Empty", 1},
      {6, "PS", nullptr, "DataFillAttributes/ FillType=Pattern FillPattern=Solid", 0},
      {1, "MS", nullptr, "DataFillAttributes/ FillType=Pattern FillPattern=Solid", 0},
      {1, "ME", nullptr, "DataFillAttributes/ FillType=Pattern FillPattern=Empty", 1},
      {2, "ME", nullptr, "DataFillAttributes/ FillType=Pattern", 0},
      {2, "S", nullptr, "DataFillAttributes/ FillType=Pattern FillPattern=Solid", 0},
      {2, "X1", "red", "DataFillAttributes/ FillType=Pattern FillColor=CXFF 0 0", 0},
      {2, nullptr, style16.c_str(), "DataFillAttributes/ FillType=Pattern FillPattern=Solid", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " " + (c.value != nullptr ? c.value : "-"));
    root_ = make("template", "graph");
    chart(c.kind);
    GraphViewInstance* v = start();
    // Absent values are not put on the object at all, since a setting with a null text would not
    // be the same case as no setting.
    std::vector<ArgRecord> settings;
    if (c.value != nullptr) settings.push_back(arg_string(GA_PATTERN_VALUE, str(c.value)));
    if (c.colour != nullptr) settings.push_back(arg_string(GA_PATTERN_COLOUR, str(c.colour)));
    v->gendoc.pattern_list = object_list({pattern(settings)});
    v->gendoc.pattern_count = 1;
    EXPECT_EQ(named(scheme(), "DataFillAttributes"), Events{c.fill});
    EXPECT_EQ(v->gendoc.empty_fill_pattern, c.empty);
  }
  // An image pattern: its file and fit style.
  root_ = make("template", "graph");
  chart(2);
  GraphViewInstance* v = start();
  // An image replaces the pattern type: FillType becomes Image and the file is named. The fit
  // style is Fit for 2, and Repeat when it is not set.
  v->gendoc.pattern_list = object_list(
      {pattern({arg_string(GA_PATTERN_IMAGE, str("tile.png")), arg_flag(GA_PATTERN_IMAGE_BYTE, 2)}),
       pattern({arg_string(GA_PATTERN_IMAGE, str("tile.png"))}),
       pattern({arg_string(GA_PATTERN_IMAGE, str(""))})});
  v->gendoc.pattern_count = 3;
  EXPECT_EQ(named(scheme(), "DataFillAttributes"),
            (Events{"DataFillAttributes/ FillType=Image FillFile=tile.png FitStyle=Fit",
                    "DataFillAttributes/ FillType=Image FillFile=tile.png FitStyle=Repeat",
                    "DataFillAttributes/"}));
}

// One symbol at a time, and the marker, line and label attributes that its item gets from it.
TEST_F(DescribeSchemeTest, SymbolsGiveMarkersLinesAndLabels) {
  struct Case {
    std::vector<ArgRecord> settings;
    const char* marker;
    const char* line;
  };
  const std::string style16 = "_STYLE_ GraphDat";
  // The marker rules are those of the plots: N and NONE hide it, quoted and two-word names are
  // left out. A symbol that joins its points but names no marker is written as NONE and hidden,
  // while a blank-kind symbol writes no pair. Line type 2 is Dash1 and 47 gives no LineStyle. When
  // the second colour is missing, the line takes the first: blue appears on both the marker and
  // the line in the last case.
  const Case cases[] = {
      {{arg_string(GA_SYMBOL_VALUE_NAME, str("DOT")), arg_double(GA_SYMBOL_HEIGHT, 2.5)},
       "DataMarkerAttributes/ MarkerSymbol=DOT MarkerVisible=true MarkerSize=2.5%",
       "DataLineAttributes/"},
      {{arg_string(GA_SYMBOL_VALUE_NAME, str("NONE"))},
       "DataMarkerAttributes/ MarkerSymbol=NONE MarkerVisible=false",
       "DataLineAttributes/"},
      {{arg_string(GA_SYMBOL_VALUE_NAME, str("N"))},
       "DataMarkerAttributes/ MarkerSymbol=N MarkerVisible=false",
       "DataLineAttributes/"},
      {{arg_string(GA_SYMBOL_VALUE_NAME, str("'A'"))},
       "DataMarkerAttributes/ MarkerVisible=true",
       "DataLineAttributes/"},
      {{arg_string(GA_SYMBOL_VALUE_NAME, str("A B"))},
       "DataMarkerAttributes/ MarkerVisible=true",
       "DataLineAttributes/"},
      {{arg_int(GA_SYMBOL_INTERPOLATION, 'J')},
       "DataMarkerAttributes/ MarkerVisible=false MarkerSymbol=NONE",
       "DataLineAttributes/"},
      {{arg_int(GA_SYMBOL_INTERPOLATION, ' ')}, "DataMarkerAttributes/", "DataLineAttributes/"},
      {{arg_int(GA_SYMBOL_INTERPOLATION, ' '), arg_string(GA_SYMBOL_COLOUR1, str(style16)),
        arg_string(GA_SYMBOL_COLOUR2, str("red")), arg_int(GA_SYMBOL_LINE_TYPE, 2),
        arg_int(GA_SYMBOL_LINE_WIDTH, 3)},
       "DataMarkerAttributes/",
       "DataLineAttributes/ LineStyle=Dash1 LineThickness=3px LineColor=CXFF 0 0"},
      {{arg_int(GA_SYMBOL_INTERPOLATION, ' '), arg_string(GA_SYMBOL_COLOUR1, str("blue")),
        arg_int(GA_SYMBOL_LINE_TYPE, 47)},
       "DataMarkerAttributes/ MarkerColor=CX 0 0FF",
       "DataLineAttributes/ LineColor=CX 0 0FF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.marker);
    root_ = make("template", "graph");
    chart(1);
    GraphViewInstance* v = start();
    give_symbols(v, {symbol(c.settings)});
    // Set apart from give_symbols(), because the scheme takes its number of symbol items from this
    // count.
    v->gendoc.added_symbol_count = 1;
    const Events all = scheme();
    EXPECT_EQ(named(all, "DataMarkerAttributes"), Events{c.marker});
    EXPECT_EQ(named(all, "DataLineAttributes"), Events{c.line});
  }
  // The label colour.
  root_ = make("template", "graph");
  chart(1);
  GraphViewInstance* v = start();
  give_symbols(v, {symbol({arg_int(GA_SYMBOL_INTERPOLATION, ' '),
                           arg_string(GA_SYMBOL_QUERY_NAME, str("green"))})});
  v->gendoc.added_symbol_count = 1;
  EXPECT_EQ(named(scheme(), "DataLabelAttributes"),
            Events{"DataLabelAttributes/ TextColor=CX 0FF 0"});
}

// Contours and radars bring their own arrays, each with its own length. An item whose index lies
// past one of the counts leaves out the part which that array would supply.
TEST_F(DescribeSchemeTest, ContourLevelsAndRadarStarsAreBoundByTheirCounts) {
  std::string colours = names({"red", "green", "blue", "black"});
  // Style 1 becomes Solid. Style 99 names no line style, so item 2 has an empty
  // DataLineAttributes, while items 3 and 4 lie beyond the two styles and lack that second line
  // element altogether.
  int32_t styles[2] = {1, 99};
  chart(3, {arg_int(GA_CONTOUR_COLOUR_COUNT, 4), arg_pointer(GA_CONTOUR_COLOURS, colours.data()),
            arg_int(GA_CONTOUR_STYLE_COUNT, 2), arg_pointer(GA_CONTOUR_STYLES, styles)});
  start();
  // The colour of a level goes on both the fill and the line element, and each of the two carries
  // FillColor as well as LineColor. The line style follows in a line element of its own.
  EXPECT_EQ(
      items(scheme(), "DataStyle #GraphDataItem"),
      (Events{
          "DataStyle #GraphDataItem1", "DataFillAttributes/ FillColor=CXFF 0 0 LineColor=CXFF 0 0",
          "DataLineAttributes/ FillColor=CXFF 0 0 LineColor=CXFF 0 0",
          "DataLineAttributes/ LineStyle=Solid", "/DataStyle", "DataStyle #GraphDataItem2",
          "DataFillAttributes/ FillColor=CX 0FF 0 LineColor=CX 0FF 0",
          "DataLineAttributes/ FillColor=CX 0FF 0 LineColor=CX 0FF 0", "DataLineAttributes/",
          "/DataStyle", "DataStyle #GraphDataItem3",
          "DataFillAttributes/ FillColor=CX 0 0FF LineColor=CX 0 0FF",
          "DataLineAttributes/ FillColor=CX 0 0FF LineColor=CX 0 0FF", "/DataStyle",
          "DataStyle #GraphDataItem4", "DataFillAttributes/ FillColor=CX 0 0 0 LineColor=CX 0 0 0",
          "DataLineAttributes/ FillColor=CX 0 0 0 LineColor=CX 0 0 0", "/DataStyle"}));

  // Radar stars: one line colour for three stars; styles 0, 50 and 3.
  root_ = make("template", "graph");
  // One line colour for three stars: only the first star gets a LineColor, as the colour is not
  // repeated for the others.
  std::string line = names({"red"});
  // Two fill colours, but star 2 is flagged 'E' and is written empty without its green, and star 3
  // is solid with no colour left for it.
  std::string fill = names({"blue", "green"});
  // The radar styles are 16-bit values while the contour styles above are 32-bit. The arrays are
  // passed as bare pointers, so the element type here must match what the writer reads. Style 0
  // hides the line, 3 gives Dash2 and a visible line, and 50 gives neither pair.
  int16_t star_styles[3] = {0, 50, 3};
  // Thickness counts only above 1: star 2 gets 2px, and the values 1 and 0 write nothing.
  int16_t widths[3] = {1, 2, 0};
  char flags[3] = {'S', 'E', 'S'};
  chart(
      10,
      {arg_int(GA_RADAR_STAR_COUNT, 3), arg_pointer(GA_RADAR_STAR_LINE_COLOURS, line.data()),
       arg_int(GA_RADAR_LINE_COLOUR_COUNT, 1), arg_pointer(GA_RADAR_STAR_FILL_COLOURS, fill.data()),
       arg_int(GA_RADAR_FILL_COLOUR_COUNT, 2), arg_pointer(GA_RADAR_STAR_STYLES, star_styles),
       arg_pointer(GA_RADAR_STAR_THICKNESS, widths), arg_pointer(GA_RADAR_STAR_FILL_KINDS, flags)});
  start();
  EXPECT_EQ(items(scheme(), "DataStyle #GraphDataItem"),
            (Events{"DataStyle #GraphDataItem1",
                    "DataFillAttributes/ FillColor=CX 0 0FF FillPattern=Solid",
                    "DataLineAttributes/ LineColor=CXFF 0 0 LineVisible=false", "/DataStyle",
                    "DataStyle #GraphDataItem2", "DataFillAttributes/ FillPattern=Empty",
                    "DataLineAttributes/ LineThickness=2px", "/DataStyle",
                    "DataStyle #GraphDataItem3", "DataFillAttributes/ FillPattern=Solid",
                    "DataLineAttributes/ LineStyle=Dash2 LineVisible=true", "/DataStyle"}));
  // Without their arrays: "Solid" and visible lines, empty fills.
  root_ = make("template", "graph");
  // A count of four line colours with no array behind it: the missing pointer is respected and no
  // colour is written.
  chart(10, {arg_int(GA_RADAR_STAR_COUNT, 1), arg_int(GA_RADAR_LINE_COLOUR_COUNT, 4)});
  start();
  EXPECT_EQ(items(scheme(), "DataStyle #GraphDataItem"),
            (Events{"DataStyle #GraphDataItem1", "DataFillAttributes/ FillPattern=Empty",
                    "DataLineAttributes/ LineStyle=Solid LineVisible=true", "/DataStyle"}));
}

// Graph-wide background and text settings are repeated on many schemes. The test spells out which
// schemes get the background, which get background and text, and which get nothing.
TEST_F(DescribeSchemeTest, BackgroundAndTextPairsGoOnTheirSchemes) {
  set(root_, {arg_string(GR_BACKGROUND, str("white")), arg_string(GS_BACK_IMAGE, str("back.png")),
              arg_int(GS_BACK_REPEAT, 1), arg_string(GS_TEXT_COLOUR, str("black")),
              arg_string(GA_STAT_FONT, str("Sans/b")), arg_double(GS_TEXT_SIZE, 10)});
  // No chart at all: the scheme has no chart-kind items.
  start();
  // Shared by the first two groups of schemes. It begins with a blank so that it can be appended
  // directly to an element name.
  const std::string back =
      " FillType=Image FillFile=back.png BackImageFitStyle=Repeat FillColor=CXFFFFFF";
  // Follows the background pairs on the text schemes. "Sans/b" is split into the font and
  // FontWeight=Bold, and the size is written in percent.
  const std::string text = " TextColor=CX 0 0 0 FontWeight=Bold TextFont=Sans TextSize=10%";
  Events expected;
  for (const char* name : {"BackFillScheme/", "AxisLineScheme/", "GridLineScheme/",
                           "ReferenceLineScheme/", "OutlineScheme/", "BorderLineScheme/"}) {
    expected.push_back(name + back);
  }
  for (const char* name : {"TitleTextScheme/", "FootnoteTextScheme/", "LabelTextScheme/",
                           "ValueTextScheme/", "DataTextScheme/"}) {
    expected.push_back(name + back + text);
  }
  // These four take no pairs, even though the background is set; their place is after the text
  // schemes.
  for (const char* name :
       {"WallFillScheme/", "FloorFillScheme/", "LegendFillScheme/", "DropShadowScheme/"}) {
    expected.push_back(name);
  }
  expected.insert(expected.end(), {"/GraphScheme", "/StyleScheme"});
  const Events all = scheme();
  // Has to be fatal, because the comparison below steps back expected.size() events from the end
  // and would leave the vector if there were fewer.
  ASSERT_GE(all.size(), expected.size());
  // Compares the tail alone, since this group comes last in the scheme and the styles and ramps
  // before it are the concern of other tests.
  EXPECT_EQ(Events(all.end() - static_cast<std::ptrdiff_t>(expected.size()), all.end()), expected);
  EXPECT_EQ(pairs_of(list()), "");
}

// Box plots and high-low charts share one writer and most rules. They differ in the element name,
// in the marker element, and in the fill of a high-low being written as not visible.
TEST_F(DescribeChartsTest, BoxAndHighLowChartsCarryStatisticsLinesMarkersAndFill) {
  struct Case {
    const char* what;
    // 7 gives BoxPlot with OutlierSymbol for its marker, 8 gives HighLoPlot with DataMarker. The
    // value serves both as the chart's kind and as the type passed to the writer.
    int32_t type;
    std::vector<ArgRecord> settings;
    Events events;
  };
  // Here an unset GA_SYMBOL_486 means ExcludeData=true, unlike in a plot, so most cases set it to
  // 1 to keep that pair out. A percentile of 0 is written for a quantile box and ignored for a
  // standard deviation box. A thickness of 1 is written on the join line but not on the outline. A
  // marker colour that starts with a blank counts as none. Colours fall back: the join line,
  // outline and fill of a box take the marker's colour when they have none of their own.
  const Case cases[] = {
      {"an empty box", 7, {}, {"BoxPlot #Chart0 ExcludeData=true", "/BoxPlot"}},
      {"an empty high-low",
       8,
       {},
       {"HighLoPlot #Chart0 ExcludeData=true", "DataFill/ FillVisible=false", "/HighLoPlot"}},
      {"a quantile box with percentile 0",
       7,
       {arg_int(GA_SYMBOL_486, 1), arg_int(GA_BOX_KIND, 1), arg_int(GA_BOX_PERCENTILE, 0)},
       {"BoxPlot #Chart0 BoxChartType=Quantile BoundaryPercentile=0", "/BoxPlot"}},
      {"a standard deviation box",
       7,
       {arg_int(GA_SYMBOL_486, 1), arg_int(GA_BOX_KIND, 2), arg_int(GA_BOX_PERCENTILE, 0),
        arg_int(GA_BOX_MULTIPLIER, 3), arg_int(GA_BOX_2292, 1), arg_int(GA_BOX_2293, 1)},
       {"BoxPlot #Chart0 BoxChartType=StandardDeviation NumberOfStandardDeviations=3 "
        "StandardErrorOfMean=true PooledVariances=true",
        "/BoxPlot"}},
      {"settings in their order",
       8,
       {arg_int(GA_SYMBOL_486, 1), arg_int(GA_PLOT_RIGHT, 1), arg_int(GA_HILO_2040, 1),
        arg_int(GA_HILO_2041, 1), arg_int(GA_BOX_2032, 1), arg_double(GA_SYMBOL_WIDTH, 40)},
       {"HighLoPlot #Chart0 ResponseAxis=Axis10 HighLowType=HighAndLow BoxStyle=Box "
        "BoxCapStyle=Bracket BoxWidth=40%",
        "DataFill/ FillVisible=false", "/HighLoPlot"}},
      {"a join line 1px and an outline without thickness",
       7,
       {arg_int(GA_SYMBOL_486, 1), arg_int(GA_JOIN_2033, 1), arg_int(GA_SYMBOL_LINE_WIDTH, 1),
        arg_int(GA_SYMBOL_LINE_TYPE, 2), arg_string(GA_SYMBOL_COLOUR2, str("red")),
        arg_string(GA_SYMBOL_COLOUR1, str("blue"))},
       {"BoxPlot #Chart0",
        "JoinLine/ LineVisible=true LineColor=CXFF 0 0 LineStyle=Dash1 LineThickness=1px",
        "Outline/ LineColor=CX 0 0FF", "OutlierSymbol/ MarkerColor=CX 0 0FF",
        "DataFill/ FillColor=CX 0 0FF", "/BoxPlot"}},
      {"a join line without its own colour takes the marker's",
       7,
       {arg_int(GA_SYMBOL_486, 1), arg_int(GA_JOIN_2033, 1), arg_int(GA_SYMBOL_LINE_WIDTH, 3),
        arg_string(GA_SYMBOL_COLOUR1, str("blue"))},
       {"BoxPlot #Chart0", "JoinLine/ LineVisible=true LineColor=CX 0 0FF LineThickness=3px",
        "Outline/ LineColor=CX 0 0FF LineThickness=3px", "OutlierSymbol/ MarkerColor=CX 0 0FF",
        "DataFill/ FillColor=CX 0 0FF", "/BoxPlot"}},
      {"a blank outline colour and no other colour",
       7,
       {arg_int(GA_SYMBOL_486, 1), arg_string(GA_SYMBOL_COLOUR3, str(" red"))},
       {"BoxPlot #Chart0", "Outline/", "/BoxPlot"}},
      {"an outline colour of its own",
       7,
       {arg_int(GA_SYMBOL_486, 1), arg_string(GA_SYMBOL_COLOUR3, str("green")),
        arg_string(GA_SYMBOL_COLOUR2, str("red"))},
       {"BoxPlot #Chart0", "Outline/ LineColor=CX 0FF 0", "DataFill/ FillColor=CXFF 0 0",
        "/BoxPlot"}},
      {"a marker colour alone on a high-low",
       8,
       {arg_int(GA_SYMBOL_486, 1), arg_string(GA_SYMBOL_COLOUR1, str("blue"))},
       {"HighLoPlot #Chart0", "Outline/ LineColor=CX 0 0FF", "DataMarker/ MarkerColor=CX 0 0FF",
        "DataFill/ FillVisible=false", "/HighLoPlot"}},
      {"a blank marker colour is none",
       7,
       {arg_int(GA_SYMBOL_486, 1), arg_string(GA_SYMBOL_COLOUR1, str(" blue"))},
       {"BoxPlot #Chart0", "/BoxPlot"}},
      {"a visible fill without colours and a marker size",
       7,
       {arg_int(GA_SYMBOL_486, 1), arg_int(GA_BOX_2289, 1), arg_double(GA_SYMBOL_HEIGHT, 5)},
       {"BoxPlot #Chart0", "OutlierSymbol/ MarkerSize=5%", "DataFill/ FillVisible=true",
        "/BoxPlot"}},
      {"point labels",
       7,
       {arg_int(GA_SYMBOL_486, 1), arg_int(GA_STAT_LABELS, 1), arg_int(GA_POINT_LABEL_AT, 9),
        arg_string(GA_POINT_LABEL_COLOUR, str("red")), arg_double(GA_POINT_LABEL_HEIGHT, 8)},
       {"BoxPlot #Chart0 LabelPosition=Inside",
        "GraphLabels/ TextVisible=true TextColor=CXFF 0 0 TextSize=8%", "/BoxPlot"}},
      {"a label position without labels",
       7,
       {arg_int(GA_SYMBOL_486, 1), arg_int(GA_POINT_LABEL_AT, 9)},
       {"BoxPlot #Chart0", "/BoxPlot"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    root_ = make("template", "graph");
    chart(c.type, c.settings);
    GraphViewInstance* v = start();
    // An arbitrary start value, so that the step of one is visible. The plots use the same counter
    // to pick their symbols, so a box chart between two plots shifts what the second one gets.
    v->gendoc.plot_series_counter = 4;
    EXPECT_EQ(write(MID_GV_BOX_HIGHLOW, c.type, 0), c.events);
    // Each box or high-low chart takes one step of the plots' series.
    EXPECT_EQ(v->gendoc.plot_series_counter, 5);
  }
}

// Unlike the plot writer, this one renders DEFAULT and names with a blank inside.
TEST_F(DescribeChartsTest, BoxMarkerNamesAreRenderedUnlessBlankOrQuoted) {
  // Only the full word NONE hides the marker, in either case and with trailing blanks allowed.
  // "NON" is therefore an ordinary visible symbol here, while the plots treat it as a short form
  // of NONE. A name that begins with blanks or is quoted gives a visible marker without a symbol.
  const struct {
    const char* name;
    const char* marker;
  } cases[] = {
      {"DEFAULT", "OutlierSymbol/ MarkerSymbol=DEFAULT MarkerVisible=true"},
      {"none", "OutlierSymbol/ MarkerSymbol=NONE MarkerVisible=false"},
      {"NONE    ", "OutlierSymbol/ MarkerSymbol=NONE MarkerVisible=false"},
      {"NON", "OutlierSymbol/ MarkerSymbol=NON MarkerVisible=true"},
      {"NONEX", "OutlierSymbol/ MarkerSymbol=NONEX MarkerVisible=true"},
      {"        NONE", "OutlierSymbol/ MarkerVisible=true"},
      {"'A'", "OutlierSymbol/ MarkerVisible=true"},
      {"A B", "OutlierSymbol/ MarkerSymbol=A B MarkerVisible=true"},
      {"", "OutlierSymbol/ MarkerSymbol= MarkerVisible=true"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    root_ = make("template", "graph");
    chart(7, {arg_int(GA_SYMBOL_486, 1), arg_string(GA_SYMBOL_VALUE_NAME, str(c.name))});
    start();
    EXPECT_EQ(named_events(write(MID_GV_BOX_HIGHLOW, 7, 0), "OutlierSymbol"), Events{c.marker});
  }
}

TEST_F(DescribeChartsTest, BoxMarkerNamesAreRenderedTwiceOnTheClientRoad) {
  chart(8, {arg_string(GA_SYMBOL_VALUE_NAME, str("star"))});
  GraphViewInstance* v = start();
  v->gendoc.output_kind = kOutputKindClient;
  // Set to zero after start() and just before the write, so the expected 2 is the one marker name
  // rendered twice.
  g_renders = 0;
  EXPECT_EQ(named_events(write(MID_GV_BOX_HIGHLOW, 8, 0), "DataMarker"),
            Events{"DataMarker/ MarkerSymbol=STAR MarkerVisible=true"});
  EXPECT_EQ(g_renders, 2);
}

// Of all the settings tried here an area bar writes just the Outline element, by the same rules as
// a bar: thickness 2 is written, a colour makes the line visible, and an empty fill pattern brings
// the outline without any setting.
TEST_F(DescribeChartsTest, AreaBarsCarryOnlyTheirOutline) {
  struct Case {
    const char* what;
    std::vector<ArgRecord> settings;
    int16_t empty_fill;
    Events events;
  };
  const Case cases[] = {
      {"nothing set", {}, 0, {"AreaBar #Chart0", "/AreaBar"}},
      {"an empty fill pattern",
       {},
       1,
       {"AreaBar #Chart0", "Outline/ LineVisible=true", "/AreaBar"}},
      {"outline off",
       {arg_int(GA_OUTLINE_NONE, 1)},
       0,
       {"AreaBar #Chart0", "Outline/ LineVisible=false", "/AreaBar"}},
      {"a colour and thickness 2",
       {arg_string(GA_SYMBOL_COLOUR3, str("red")), arg_int(GA_OUTLINE_WIDTH, 2)},
       0,
       {"AreaBar #Chart0", "Outline/ LineVisible=true LineColor=CXFF 0 0 LineThickness=2px",
        "/AreaBar"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    root_ = make("template", "graph");
    chart(12, c.settings);
    GraphViewInstance* v = start();
    // In a full run this value is left behind by the style scheme; here it is put in place
    // directly.
    v->gendoc.empty_fill_pattern = c.empty_fill;
    EXPECT_EQ(write(MID_GV_AREA_BAR, 12, 0), c.events);
  }
}

// A chart of kind 9 goes through the surface writer but comes out as a Plot element with needles
// and markers.
TEST_F(DescribeChartsTest, ThreeDScattersCarryTheirNeedlesAndMarkers) {
  struct Case {
    const char* what;
    std::vector<ArgRecord> settings;
    Events events;
  };
  // GA_SYMBOL_VALUE_NAME holds a number here, not a name as in the plots: 0 is BALLOON, 14 is
  // STAR, 15 is past the table and gives a visible marker without a symbol, and -1 gives none. A
  // size of 0 alone brings no marker. A negative size is left out, and a colour beside it is still
  // written. A colour that starts with a blank opens the marker element but adds no pair to it.
  const Case cases[] = {
      {"symbol -1, no colour, size 0",
       {arg_int(GA_SYMBOL_VALUE_NAME, -1), arg_double(GA_SYMBOL_HEIGHT, 0)},
       {"Plot #Chart0", "/Plot"}},
      {"nothing set", {}, {"Plot #Chart0", "/Plot"}},
      {"symbol 14",
       {arg_int(GA_SYMBOL_VALUE_NAME, 14)},
       {"Plot #Chart0", "DataMarker/ MarkerSymbol=STAR MarkerVisible=true", "/Plot"}},
      {"symbol 0 with needles and size 7.5",
       {arg_int(GA_SYMBOL_VALUE_NAME, 0), arg_int(GA_SCATTER_1696, 1),
        arg_double(GA_SYMBOL_HEIGHT, 7.5)},
       {"Plot #Chart0", "Needle/ LineVisible=true",
        "DataMarker/ MarkerSymbol=BALLOON MarkerVisible=true MarkerSize=7.5%", "/Plot"}},
      {"symbol 15, outside the shapes",
       {arg_int(GA_SYMBOL_VALUE_NAME, 15)},
       {"Plot #Chart0", "DataMarker/ MarkerVisible=true", "/Plot"}},
      {"a negative size and a colour",
       {arg_double(GA_SYMBOL_HEIGHT, -2), arg_string(GA_SYMBOL_COLOUR1, str("red"))},
       {"Plot #Chart0", "DataMarker/ MarkerColor=CXFF 0 0", "/Plot"}},
      {"a blank colour still gives the marker",
       {arg_string(GA_SYMBOL_COLOUR1, str(" red"))},
       {"Plot #Chart0", "DataMarker/", "/Plot"}},
      {"size 50",
       {arg_double(GA_SYMBOL_HEIGHT, 50)},
       {"Plot #Chart0", "DataMarker/ MarkerSize=50%", "/Plot"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    root_ = make("template", "graph");
    chart(9, c.settings);
    start();
    EXPECT_EQ(write(MID_GV_SURFACE, 9, 0), c.events);
  }
}

TEST_F(DescribeChartsTest, SurfacesCarryTheirStyleGridAndColours) {
  struct Case {
    const char* what;
    // The number of colours belongs to the graph and not to the surface chart. It shows up as
    // NumberOfLevels for the gradient styles 3 and 4 only; with style 0 or 2 the same six colours
    // are not mentioned.
    int32_t colours;
    std::vector<ArgRecord> settings;
    Events events;
  };
  // Styles 0 and 1 are both MonochromeFilled, and 9 is treated as GradientSmooth like 4. A
  // projection of 0 writes no pair, and neither does a colour that starts with a blank.
  const Case cases[] = {
      {"style 0, nothing else",
       6,
       {},
       {"Surface #Chart0 SurfaceStyle=MonochromeFilled GridStyle=None", "/Surface"}},
      {"style 2",
       6,
       {arg_int(GA_SURFACE_STYLE, 2)},
       {"Surface #Chart0 SurfaceStyle=MonochromeWireFrame GridStyle=None", "/Surface"}},
      {"style 3 with six colours",
       6,
       {arg_int(GA_SURFACE_STYLE, 3)},
       {"Surface #Chart0 NumberOfLevels=6 SurfaceStyle=GradientBand GridStyle=None", "/Surface"}},
      {"style 4 with six colours",
       6,
       {arg_int(GA_SURFACE_STYLE, 4)},
       {"Surface #Chart0 NumberOfLevels=6 SurfaceStyle=GradientSmooth GridStyle=None", "/Surface"}},
      {"style 9 without colours",
       0,
       {arg_int(GA_SURFACE_STYLE, 9)},
       {"Surface #Chart0 SurfaceStyle=GradientSmooth GridStyle=None", "/Surface"}},
      {"grid, projection, fill and colours",
       0,
       {arg_int(GA_SURFACE_STYLE, 1), arg_int(GA_SURFACE_GRID, 3), arg_int(GA_OPT_CONTOUR, 2),
        arg_int(GA_SURFACE_2060, 1), arg_string(GA_OPT_TOPCOLOR, str("red")),
        arg_string(GA_OPT_BOTTOMCOLOR, str("blue"))},
       {"Surface #Chart0 SurfaceStyle=MonochromeFilled GridStyle=XYLines "
        "SurfaceContourStyle=Above FillUnderSurface=true TopColor=CXFF 0 0 BottomColor=CX 0 0FF",
        "/Surface"}},
      {"a blank top colour, projection 0",
       0,
       {arg_int(GA_OPT_CONTOUR, 0), arg_string(GA_OPT_TOPCOLOR, str(" red"))},
       {"Surface #Chart0 SurfaceStyle=MonochromeFilled GridStyle=None", "/Surface"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    root_ = make("template", "graph");
    // Left unset for 0, so those cases run on a graph that never had an entry count.
    if (c.colours > 0) set(root_, {arg_int(GA_OPTION_ENTRY_COUNT, c.colours)});
    chart(4, c.settings);
    start();
    EXPECT_EQ(write(MID_GV_SURFACE, 4, 0), c.events);
    EXPECT_EQ(pairs_of(list()), "");
  }
}

TEST_F(DescribeChartsTest, ContoursCarryTheirStyleLevelsAndLineColour) {
  // The last value shows the number format: 1e6 comes out as "1e+06" and not as 1000000.
  const double levels[] = {0.5, 1, 1e6};
  // The text must not be longer than 32 characters, because the subtraction is unsigned and would
  // wrap to a huge length.
  const auto padded = [](std::string t) { return t + std::string(32 - t.size(), ' '); };
  struct Case {
    const char* what;
    std::vector<ArgRecord> settings;
    Events events;
  };
  // The level array decides the form. With an array a Levels element is opened, and it stays empty
  // for a count of 0 or below. Without an array the count is written as NumberOfLevels instead, so
  // seven levels give just that pair. The const_casts are there because the records take a
  // non-const pointer.
  const Case cases[] = {
      {"style 0, nothing else", {}, {"Contour #Chart0 ContourStyle=Unknown", "/Contour"}},
      {"three levels",
       {arg_int(GA_CONTOUR_STYLE, 2), arg_int(GA_CONTOUR_LEVEL_COUNT, 3),
        arg_pointer(GA_CONTOUR_LEVELS, const_cast<double*>(levels))},
       {"Contour #Chart0 ContourStyle=Areas", "Levels", "Level/ " + padded("0.5"),
        "Level/ " + padded("1"), "Level/ " + padded("1e+06"), "/Levels", "/Contour"}},
      {"seven levels without an array",
       {arg_int(GA_CONTOUR_LEVEL_COUNT, 7)},
       {"Contour #Chart0 ContourStyle=Unknown NumberOfLevels=7", "/Contour"}},
      {"an array with a count of 0",
       {arg_int(GA_CONTOUR_LEVEL_COUNT, 0),
        arg_pointer(GA_CONTOUR_LEVELS, const_cast<double*>(levels))},
       {"Contour #Chart0 ContourStyle=Unknown", "Levels", "/Levels", "/Contour"}},
      {"an array with a negative count",
       {arg_int(GA_CONTOUR_LEVEL_COUNT, -2),
        arg_pointer(GA_CONTOUR_LEVELS, const_cast<double*>(levels))},
       {"Contour #Chart0 ContourStyle=Unknown", "Levels", "/Levels", "/Contour"}},
      {"a line colour",
       {arg_int(GA_CONTOUR_STYLE, 5), arg_string(GA_SYMBOL_COLOUR3, str("red"))},
       {"Contour #Chart0 ContourStyle=Block", "Outline/ LineColor=CXFF 0 0", "/Contour"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    root_ = make("template", "graph");
    chart(3, c.settings);
    start();
    EXPECT_EQ(write(MID_GV_CONTOUR, 3, 0), c.events);
  }
}

// Colour entries of 16 characters each; an empty name is an empty entry.
std::string ramp_entries(std::vector<std::string> names) {
  // Unlike names(), this can produce an entry that is empty: an empty name becomes 16 zero bytes
  // and not 16 blanks.
  std::string out;
  for (const std::string& n : names) {
    // A name may have at most 16 characters. Longer ones are not cut as in names(); the unsigned
    // subtraction would wrap.
    std::string entry = n.empty() ? std::string(16, '\0') : n + std::string(16 - n.size(), ' ');
    out += entry;
  }
  return out;
}

TEST_F(DescribeChartsTest, TilesCarryTheirSettingsAndColourRamps) {
  // Given positions are used as they stand, and here they are deliberately uneven, so that they
  // cannot be mistaken for the computed ones.
  const double given[] = {0.1, 0.25, 0.9};
  // These strings are declared outside the table because the cases keep pointers into them; they
  // have to outlive the loop that writes the charts.
  std::string one = ramp_entries({"red"}), three = ramp_entries({"red", "green", "blue"}),
              four = ramp_entries({"red", "", "green", "blue"}),
              five = ramp_entries({"red", "green", "blue", "black", "white"});
  const auto ramp = [](const char* position, const char* colour) {
    return std::string("ColorRamp/ NormalizedValue=") + position + " RampColor=" + colour;
  };
  // Each colour component takes two places in upper-case hex, filled with a blank and not a zero.
  // Red is therefore "CXFF 0 0" and black "CX 0 0 0".
  const char* red = "CXFF 0 0";
  const char* green = "CX 0FF 0";
  const char* blue = "CX 0 0FF";
  struct Case {
    const char* what;
    std::vector<ArgRecord> settings;
    Events events;
  };
  // Without given positions entry i of n lies at i / (n - 1). Five colours are at 0, 0.25, 0.5,
  // 0.75 and 1, and a single one is at 0, where the division would have no meaning. An empty entry
  // is skipped but keeps its place: of four colours with the second empty, the third is still at 2
  // / 3, written 0.666667. A count without colours, or a negative one, opens and closes
  // ColorRamps. The baseline is written only together with the symmetry setting.
  const Case cases[] = {
      {"nothing set", {}, {"Tile #Chart0 TileLayout=Standard", "/Tile"}},
      {"settings in their order",
       {arg_int(GA_TILE_LAYOUT, 2), arg_int(GA_TILE_4822, 3), arg_int(GA_TILE_4894, 2),
        arg_string(GA_TILE_4925, str("red")), arg_int(GA_TILE_4896, 1), arg_double(GA_TILE_4895, 0),
        arg_int(GA_TILE_LOWER_GIVEN, 1), arg_double(GA_TILE_LOWER, -2.5),
        arg_int(GA_TILE_UPPER_GIVEN, 1), arg_double(GA_TILE_UPPER, 1e6),
        arg_int(GA_TILE_COLOUR_TYPE, 2)},
       {"Tile #Chart0 TileLayout=Flow DetailLevel=3 LabelLevel=2 MissingColor=CXFF 0 0 "
        "Baseline=0 IsSymmetric=true Minlegendvalue=-2.5 Maxlegendvalue=1e+06 "
        "Colortype=Discrete",
        "/Tile"}},
      {"a baseline without symmetry, colour type 0",
       {arg_double(GA_TILE_4895, 4), arg_int(GA_TILE_COLOUR_TYPE, 0)},
       {"Tile #Chart0 TileLayout=Standard", "/Tile"}},
      {"one colour",
       {arg_int(GA_TILE_COUNT, 1), arg_pointer(GA_TILE_COLOURS, one.data())},
       {"Tile #Chart0 TileLayout=Standard", "ColorRamps", ramp("0", red), "/ColorRamps", "/Tile"}},
      {"three colours",
       {arg_int(GA_TILE_COUNT, 3), arg_pointer(GA_TILE_COLOURS, three.data())},
       {"Tile #Chart0 TileLayout=Standard", "ColorRamps", ramp("0", red), ramp("0.5", green),
        ramp("1", blue), "/ColorRamps", "/Tile"}},
      {"four colours, the second empty",
       {arg_int(GA_TILE_COUNT, 4), arg_pointer(GA_TILE_COLOURS, four.data())},
       {"Tile #Chart0 TileLayout=Standard", "ColorRamps", ramp("0", red), ramp("0.666667", green),
        ramp("1", blue), "/ColorRamps", "/Tile"}},
      {"five colours",
       {arg_int(GA_TILE_COUNT, 5), arg_pointer(GA_TILE_COLOURS, five.data())},
       {"Tile #Chart0 TileLayout=Standard", "ColorRamps", ramp("0", red), ramp("0.25", green),
        ramp("0.5", blue), ramp("0.75", "CX 0 0 0"), ramp("1", "CXFFFFFF"), "/ColorRamps",
        "/Tile"}},
      {"given positions",
       {arg_int(GA_TILE_COUNT, 3), arg_pointer(GA_TILE_COLOURS, three.data()),
        arg_pointer(GA_TILE_POSITIONS, const_cast<double*>(given))},
       {"Tile #Chart0 TileLayout=Standard", "ColorRamps", ramp("0.1", red), ramp("0.25", green),
        ramp("0.9", blue), "/ColorRamps", "/Tile"}},
      {"a count without colours",
       {arg_int(GA_TILE_COUNT, 3)},
       {"Tile #Chart0 TileLayout=Standard", "ColorRamps", "/ColorRamps", "/Tile"}},
      {"a negative count",
       {arg_int(GA_TILE_COUNT, -1), arg_pointer(GA_TILE_COLOURS, three.data())},
       {"Tile #Chart0 TileLayout=Standard", "ColorRamps", "/ColorRamps", "/Tile"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    root_ = make("template", "graph");
    chart(14, c.settings);
    start();
    EXPECT_EQ(write(MID_GV_TILE, 14, 0), c.events);
    EXPECT_EQ(pairs_of(list()), "");
  }
}

// Adds two things to the usual pattern of these tests: a fill described by an object of its own,
// and an output destination that changes how a file name is written.
TEST_F(DescribeChartsTest, MapsCarryTheirFillOutlinesAndBars) {
  // Has a backslash, quotes and trailing blanks, the three things the destinations treat
  // differently. For RTF the backslash and the quotes get a backslash in front and the blanks are
  // cut; for HTML the text goes out unchanged, blanks included.
  const std::string image = "C:\\maps\\\"area\".png  ";
  struct Case {
    const char* what;
    const char* destination;
    std::vector<ArgRecord> fill;  // the pattern object's settings; none without one
    // Needed beside the settings because a pattern object with no settings is not the same as no
    // object: the first writes a bare DataFill, the second writes nothing.
    bool has_fill;
    std::vector<ArgRecord> settings;
    Events events;
  };
  // The one-letter code "E" is a solid fill here, while bars read it as empty; a map needs "ME"
  // for that. An outline colour that starts with a blank is written on a map, in contrast to the
  // box charts. Bar shape 1 opens MapBar without naming a shape, 3 names Hexagon, and shape 0 with
  // width 0 gives no MapBar at all.
  const Case cases[] = {
      {"nothing set", "HTML", {}, false, {}, {"MapChart #Chart0", "/MapChart"}},
      {"an empty pattern object",
       "HTML",
       {},
       true,
       {},
       {"MapChart #Chart0", "DataFill", "/MapChart"}},
      {"an image fill on RTF",
       "RTF",
       {arg_string(GA_PATTERN_IMAGE, str(image))},
       true,
       {},
       {"MapChart #Chart0", "DataFill FillType=Image FillFile=C:\\\\maps\\\\\\\"area\\\".png",
        "/MapChart"}},
      {"an image fill on HTML",
       "HTML",
       {arg_string(GA_PATTERN_IMAGE, str(image))},
       true,
       {},
       {"MapChart #Chart0", "DataFill FillType=Image FillFile=" + image, "/MapChart"}},
      {"ME with a colour",
       "HTML",
       {arg_string(GA_PATTERN_COLOUR, str("red")), arg_string(GA_PATTERN_VALUE, str("ME"))},
       true,
       {},
       {"MapChart #Chart0", "DataFill FillColor=CXFF 0 0 FillPattern=Empty", "/MapChart"}},
      {"MS",
       "HTML",
       {arg_string(GA_PATTERN_VALUE, str("MS"))},
       true,
       {},
       {"MapChart #Chart0", "DataFill FillPattern=Solid", "/MapChart"}},
      {"a one-character code",
       "HTML",
       {arg_string(GA_PATTERN_VALUE, str("E"))},
       true,
       {},
       {"MapChart #Chart0", "DataFill FillPattern=Solid", "/MapChart"}},
      {"outline thickness 1",
       "HTML",
       {},
       false,
       {arg_int(GA_OUTLINE_WIDTH, 1)},
       {"MapChart #Chart0", "/MapChart"}},
      {"outline thickness 2 and a blank colour",
       "HTML",
       {},
       false,
       {arg_int(GA_OUTLINE_WIDTH, 2), arg_string(GA_SYMBOL_COLOUR3, str(" red"))},
       {"MapChart #Chart0", "Outline/ LineColor=CXFF 0 0 LineThickness=2px", "/MapChart"}},
      {"outline off alone",
       "HTML",
       {},
       false,
       {arg_int(GA_OUTLINE_NONE, 1)},
       {"MapChart #Chart0", "Outline/ LineVisible=false", "/MapChart"}},
      {"empty areas and areas without data",
       "HTML",
       {},
       false,
       {arg_string(GA_MAP_TEXT_2949, str("blue")), arg_string(GA_MAP_TEXT_4659, str("red"))},
       {"MapChart #Chart0", "EmptyOutline/ LineColor=CX 0 0FF", "NoDataFill/ FillColor=CXFF 0 0",
        "/MapChart"}},
      {"bar shape 1, width 50",
       "HTML",
       {},
       false,
       {arg_int(GA_BAR_SHAPE, 1), arg_double(GA_BAR_WIDTH, 50)},
       {"MapChart #Chart0", "MapBar BarWidth=50%", "/MapBar", "/MapChart"}},
      {"bar shape 3 with its outline",
       "HTML",
       {},
       false,
       {arg_int(GA_BAR_SHAPE, 3), arg_string(GA_MAP_TEXT_2956, str("red"))},
       {"MapChart #Chart0", "MapBar BarShape=Hexagon", "Outline/ LineColor=CXFF 0 0", "/MapBar",
        "/MapChart"}},
      {"bar shape 0, width 0",
       "HTML",
       {},
       false,
       {arg_int(GA_BAR_SHAPE, 0), arg_double(GA_BAR_WIDTH, 0)},
       {"MapChart #Chart0", "/MapChart"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    root_ = make("template", "graph");
    // A copy, because the table is const and the pattern object, made anew for each case, has to
    // be added to the settings.
    std::vector<ArgRecord> settings = c.settings;
    if (c.has_fill) {
      void* o = make("template", "pattern");
      if (!c.fill.empty()) set(o, c.fill);
      // The key is passed as the negative of GA_MAP_PATTERN, unlike the other keys in these tests.
      settings.push_back(arg_object(-GA_MAP_PATTERN, o));
    }
    chart(5, settings);
    // Must come before the destination is set, since the setting goes on the view that is started
    // here.
    start();
    set(view_, {arg_text(GV_DESTINATION, c.destination,
                         static_cast<uint32_t>(std::strlen(c.destination)))});
    EXPECT_EQ(write(MID_GV_MAP_CHART, 5, 0), c.events);
  }
}

std::string padded(const std::string& t) {
  // Same rule as the local helper in the contour test: the text must fit into 32 characters, or
  // the unsigned difference wraps.
  return t + std::string(32 - t.size(), ' ');
}

// Checks the radar's own pairs, then its children in their fixed order: tile fills, top and side
// fills, reference circles.
TEST_F(DescribeChartsTest, RadarsCarryTheirSettingsTileFillsAndReferenceCircles) {
  // The second tile is marked EMPTY. It still gets its TileFill element with index 1 but no
  // DataFill inside, so the third tile keeps index 2.
  const std::string tiles = ramp_entries({"red", "EMPTY", "blue"});
  // Holds two entries, but the circles below announce a colour count of 1. Green must therefore
  // not appear, and the second and third circles have no LineColor.
  const std::string circle_colours = ramp_entries({"red", "green"});
  const std::string top = ramp_entries({"green"}), side = ramp_entries({"blue"});
  // A name the view does not know is replaced by the gray CX696969 and not left out.
  const std::string no_colour = ramp_entries({"nosuchcolour"});
  // Style 0 hides the circle line, 2 gives Dash1 and a visible line, and 50 lies outside the
  // table.
  const int32_t styles[] = {0, 2, 50};
  // A thickness of 1 is not written and 3 becomes 3px. The 4 belongs to the circle with style 50,
  // whose line element is empty, so it is dropped together with the style.
  const int32_t thickness[] = {1, 3, 4};
  const double radii[] = {10, 2.5, 1e6};
  // The pairs that stand at the front of the radars with neither star type, scale, angle nor
  // spacing set. The two numbers appear even when unset, as a padded 0.
  const std::string base = "StarType=Unknown SpokeScale=Unknown StartAngle=" + padded("0") +
                           " CellSpacing=" + padded("0");
  // Shared by a calendar and by an ordinary radar, to show that the same circles are ignored by
  // the first and written by the second.
  const std::vector<ArgRecord> three_circles = {
      arg_int(GA_RADAR_CIRCLE_COUNT, 3),
      arg_pointer(GA_RADAR_CIRCLE_STYLES, const_cast<int32_t*>(styles)),
      arg_pointer(GA_RADAR_CIRCLE_THICKNESS, const_cast<int32_t*>(thickness)),
      arg_pointer(GA_RADAR_CIRCLE_RADII, const_cast<double*>(radii)),
      arg_pointer(GA_RADAR_CIRCLE_COLOURS, const_cast<char*>(circle_colours.data())),
      arg_int(GA_RADAR_CIRCLE_COLOUR_COUNT, 1)};
  // TileFills is opened and closed for a radar without tiles, and also for a negative tile count.
  const Events empty_tiles = {"TileFills", "/TileFills"};
  // Takes the first list by value and returns it extended, so three_circles can be used in more
  // than one case.
  const auto with = [](std::vector<ArgRecord> a, const std::vector<ArgRecord>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const auto radar = [&](const std::string& pairs, Events inside) {
    Events out = {"Radar #Chart0 " + pairs};
    out.insert(out.end(), inside.begin(), inside.end());
    out.push_back("/Radar");
    return out;
  };
  struct Case {
    const char* what;
    std::vector<ArgRecord> settings;
    Events events;
  };
  // An unset text mode is written as Reserve and 2 as Protect, while 3 writes nothing, so most
  // cases use 3 to keep the pair out of the way. Legend codes 1, 2, 3 and 6 are Clock, Degrees,
  // Number and Clock0; 4 and 5 have no text. Kind 3 drops the sector type although it is set.
  // ReferenceCircles is opened for any count other than 0, even a negative one or one without
  // arrays.
  const Case cases[] = {
      {"star type 0 and spoke scale 0", {}, radar(base + " TextMode=Reserve", empty_tiles)},
      {"settings in their order",
       {arg_int(GA_RADAR_STAR_TYPE, 4), arg_int(GA_RADAR_SCALE, 2), arg_double(GA_PIE_START, 90),
        arg_double(GA_RADAR_SPACING, 2.5), arg_int(GA_RADAR_SPIDER, 1),
        arg_int(GA_RADAR_NO_ZERO, 1), arg_int(GA_RADAR_KIND, 2), arg_int(GA_RADAR_3913, 1),
        arg_int(GA_RADAR_SECTOR, 15), arg_int(GA_RADAR_ROWS, 2), arg_int(GA_RADAR_COLUMNS, 3),
        arg_int(GA_RADAR_TEXT_MODE, 2), arg_int(GA_RADAR_LEGEND_CODE, 2)},
       radar("StarType=Polygon SpokeScale=Vertex StartAngle=" + padded("90") +
                 " CellSpacing=" + padded("2.5") +
                 " Spider=true NoZero=true CircularGraphType=WindRose SectorType=chord "
                 "SectorWidth=15 NumberOfRows=2 NumberOfColumns=3 TextMode=Protect "
                 "StarLegend=Degrees",
             empty_tiles)},
      {"a calendar with circles",
       with({arg_int(GA_RADAR_KIND, 4), arg_int(GA_RADAR_3913, 2), arg_int(GA_RADAR_SECTOR, 30),
             arg_int(GA_RADAR_TEXT_MODE, 3)},
            three_circles),
       radar(base + " CircularGraphType=Calendar SectorType=arc SectorWidth=30", empty_tiles)},
      {"a sector chart, legend code 1",
       {arg_int(GA_RADAR_KIND, 3), arg_int(GA_RADAR_3913, 2), arg_int(GA_RADAR_TEXT_MODE, 3),
        arg_int(GA_RADAR_LEGEND_CODE, 1)},
       radar(base + " StarLegend=Clock", empty_tiles)},
      {"legend code 3",
       {arg_int(GA_RADAR_TEXT_MODE, 3), arg_int(GA_RADAR_LEGEND_CODE, 3)},
       radar(base + " StarLegend=Number", empty_tiles)},
      {"legend code 4",
       {arg_int(GA_RADAR_TEXT_MODE, 3), arg_int(GA_RADAR_LEGEND_CODE, 4)},
       radar(base, empty_tiles)},
      {"legend code 5",
       {arg_int(GA_RADAR_TEXT_MODE, 3), arg_int(GA_RADAR_LEGEND_CODE, 5)},
       radar(base, empty_tiles)},
      {"legend code 6",
       {arg_int(GA_RADAR_TEXT_MODE, 3), arg_int(GA_RADAR_LEGEND_CODE, 6)},
       radar(base + " StarLegend=Clock0", empty_tiles)},
      {"three tiles, the second EMPTY",
       {arg_int(GA_RADAR_TEXT_MODE, 3), arg_int(GA_RADAR_CELL_COUNT, 3),
        arg_pointer(GA_RADAR_CELLS, const_cast<char*>(tiles.data()))},
       radar(base, {"TileFills", "TileFill TileIndex=0", "DataFill/ FillColor=CXFF 0 0",
                    "/TileFill", "TileFill TileIndex=1", "/TileFill", "TileFill TileIndex=2",
                    "DataFill/ FillColor=CX 0 0FF", "/TileFill", "/TileFills"})},
      {"two tiles without their colours",
       {arg_int(GA_RADAR_TEXT_MODE, 3), arg_int(GA_RADAR_CELL_COUNT, 2)},
       radar(base, {"TileFills", "TileFill TileIndex=0", "/TileFill", "TileFill TileIndex=1",
                    "/TileFill", "/TileFills"})},
      {"a negative tile count",
       {arg_int(GA_RADAR_TEXT_MODE, 3), arg_int(GA_RADAR_CELL_COUNT, -2),
        arg_pointer(GA_RADAR_CELLS, const_cast<char*>(tiles.data()))},
       radar(base, empty_tiles)},
      {"a tile, top and side fill of a colour name the view does not know: gray",
       {arg_int(GA_RADAR_TEXT_MODE, 3), arg_int(GA_RADAR_CELL_COUNT, 1),
        arg_pointer(GA_RADAR_CELLS, const_cast<char*>(no_colour.data())),
        arg_pointer(GA_RADAR_TOP, const_cast<char*>(no_colour.data())),
        arg_pointer(GA_RADAR_SIDE, const_cast<char*>(no_colour.data()))},
       radar(base,
             {"TileFills", "TileFill TileIndex=0", "DataFill/ FillColor=CX696969", "/TileFill",
              "/TileFills", "TopFill/ FillColor=CX696969", "SideFill/ FillColor=CX696969"})},
      {"top and side fills",
       {arg_int(GA_RADAR_TEXT_MODE, 3), arg_pointer(GA_RADAR_TOP, const_cast<char*>(top.data())),
        arg_pointer(GA_RADAR_SIDE, const_cast<char*>(side.data()))},
       radar(base, {"TileFills", "/TileFills", "TopFill/ FillColor=CX 0FF 0",
                    "SideFill/ FillColor=CX 0 0FF"})},
      {"circles of style 0, 2 with thickness 3, and 50; one colour entry",
       with({arg_int(GA_RADAR_TEXT_MODE, 3)}, three_circles),
       radar(base, {"TileFills", "/TileFills", "ReferenceCircles",
                    "ReferenceCircle CircleRadius=" + padded("10"), "CircleLine",
                    "CircleLine/ LineColor=CXFF 0 0 LineVisible=false", "/ReferenceCircle",
                    "ReferenceCircle CircleRadius=" + padded("2.5"), "CircleLine",
                    "CircleLine/ LineStyle=Dash1 LineThickness=3px LineVisible=true",
                    "/ReferenceCircle", "ReferenceCircle CircleRadius=" + padded("1e+06"),
                    "CircleLine", "CircleLine/", "/ReferenceCircle", "/ReferenceCircles"})},
      {"a circle without its arrays",
       {arg_int(GA_RADAR_TEXT_MODE, 3), arg_int(GA_RADAR_CIRCLE_COUNT, 1),
        arg_int(GA_RADAR_CIRCLE_COLOUR_COUNT, 5)},
       radar(base, {"TileFills", "/TileFills", "ReferenceCircles", "ReferenceCircle", "CircleLine",
                    "CircleLine/", "/ReferenceCircle", "/ReferenceCircles"})},
      {"a negative circle count",
       with({arg_int(GA_RADAR_TEXT_MODE, 3)},
            {arg_int(GA_RADAR_CIRCLE_COUNT, -1),
             arg_pointer(GA_RADAR_CIRCLE_STYLES, const_cast<int32_t*>(styles))}),
       radar(base, {"TileFills", "/TileFills", "ReferenceCircles", "/ReferenceCircles"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    root_ = make("template", "graph");
    chart(10, c.settings);
    start();
    // Limits the messages collected below to those issued by this one write.
    host::host_records_clear();
    EXPECT_EQ(write(MID_GV_RADAR, 10, 0), c.events);
    // Every fill names a colour (an unknown name is gray): no 685/170.
    const std::vector<int32_t> issued = messages();
    EXPECT_EQ(std::count(issued.begin(), issued.end(), 6850170), 0);
    EXPECT_EQ(pairs_of(list()), "");
  }
}

// Checks a gauge's values, its three lists, and its four texts, which are written in each case
// whether they are set or not.
TEST_F(DescribeChartsTest, GaugesCarryTheirValuesRangesColoursAndTexts) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double bounds[] = {0, 25.5, 50, 1e6};
  // The word NULL is passed through as a text and is not looked up as a colour. Blue is converted,
  // and the empty third entry is skipped.
  const std::string active = ramp_entries({"NULL", "blue", ""});
  // Four entries that give three elements: the empty one is skipped, while the unknown name is
  // kept as gray.
  const std::string ranges = ramp_entries({"red", "", "nosuchcolour", "green"});
  // What the four texts look like when nothing is set. Each is hidden until its own setting is
  // given; for the actual label the label text is that setting.
  const Events hidden_texts = {"ValueText TextVisible=false", "actualLabelText TextVisible=false",
                               "RangeText TextVisible=false", "TargetText TextVisible=false"};
  // Puts the parts in the writer's order: the lists come first and the four texts are last, just
  // before the close.
  const auto kpi = [&](const std::string& pairs, Events inside, Events texts) {
    Events out = {"KPI " + pairs};
    out.insert(out.end(), inside.begin(), inside.end());
    out.insert(out.end(), texts.begin(), texts.end());
    out.push_back("/KPI");
    return out;
  };
  // The pairs of a gauge with nothing set. An unset actual value is written as NaN, not left out,
  // and the render type defaults to enhanced.
  const std::string plain =
      "KPIType=Unknown ActualValue=NaN RenderType=enhanced BoundaryInHigherSegment=true";
  struct Case {
    const char* what;
    std::vector<ArgRecord> settings;
    Events events;
  };
  // A target is written only with its flag, and then even as NaN. The boundary flag is inverted:
  // setting it gives BoundaryInHigherSegment=false. Render types 0, 1 and 3 are enhanced, basic
  // and modern. The lists are not alike: a range count without an array still opens RangeValues,
  // but the two colour lists need their arrays. Label alignment 1 is Right, 2 is Left, and 0
  // writes no pair.
  const Case cases[] = {
      {"nothing set", {}, kpi(plain, {}, hidden_texts)},
      {"a target flag with a missing target, render type 0",
       {arg_int(GA_KPI_4837, 1), arg_double(GA_KPI_789, nan), arg_double(GA_KPI_ACTUAL, nan),
        arg_int(GA_KPI_788, 0)},
       kpi("KPIType=Unknown TargetValue=NaN ActualValue=NaN RenderType=enhanced "
           "BoundaryInHigherSegment=true",
           {}, hidden_texts)},
      {"values, orientation, render type 3, boundary flag set",
       {arg_int(GA_KPI_4812, 3), arg_int(GA_KPI_4837, 1), arg_double(GA_KPI_789, 75),
        arg_double(GA_KPI_ACTUAL, 42.5), arg_int(GA_KPI_1320, 2), arg_int(GA_KPI_788, 3),
        arg_int(GA_KPI_3432, 1)},
       kpi("KPIType=dial TargetValue=75 ActualValue=42.5 orientation=Horizontal "
           "RenderType=modern BoundaryInHigherSegment=false",
           {}, hidden_texts)},
      {"a target without its flag, render type 1",
       {arg_double(GA_KPI_789, 75), arg_double(GA_KPI_ACTUAL, 1e7), arg_int(GA_KPI_788, 1)},
       kpi("KPIType=Unknown ActualValue=1e+07 RenderType=basic BoundaryInHigherSegment=true", {},
           hidden_texts)},
      {"four boundaries, active colours NULL, blue and empty, range colours",
       {arg_int(GA_KPI_RANGE_COUNT, 4), arg_pointer(GA_KPI_RANGES, const_cast<double*>(bounds)),
        arg_int(GA_KPI_ACTIVE_COUNT, 3),
        arg_pointer(GA_KPI_ACTIVE, const_cast<char*>(active.data())),
        arg_int(GA_KPI_RANGE_COLOUR_COUNT, 4),
        arg_pointer(GA_KPI_RANGE_COLOURS, const_cast<char*>(ranges.data()))},
       kpi(plain,
           {"RangeValues", "RangeValue/ " + padded("0"), "RangeValue/ " + padded("25.5"),
            "RangeValue/ " + padded("50"), "RangeValue/ " + padded("1e+06"), "/RangeValues",
            "ActiveColors", "ActiveColor/ NULL", "ActiveColor/ CX 0 0FF", "/ActiveColors",
            "RangeColors", "RangeColor/ CXFF 0 0", "RangeColor/ CX696969", "RangeColor/ CX 0FF 0",
            "/RangeColors"},
           hidden_texts)},
      {"counts without their arrays",
       {arg_int(GA_KPI_RANGE_COUNT, 3), arg_int(GA_KPI_ACTIVE_COUNT, 2),
        arg_int(GA_KPI_RANGE_COLOUR_COUNT, 2)},
       kpi(plain, {"RangeValues", "/RangeValues"}, hidden_texts)},
      {"negative counts with arrays",
       {arg_int(GA_KPI_RANGE_COUNT, -1), arg_pointer(GA_KPI_RANGES, const_cast<double*>(bounds)),
        arg_int(GA_KPI_ACTIVE_COUNT, -3),
        arg_pointer(GA_KPI_ACTIVE, const_cast<char*>(active.data()))},
       kpi(plain, {"RangeValues", "/RangeValues", "ActiveColors", "/ActiveColors"}, hidden_texts)},
      {"a label aligned 2, a format, and the four texts' attributes",
       {arg_string(GA_KPI_4856, str("Sales <Q1>")), arg_int(GA_KPI_ALIGN, 2),
        arg_string(GA_KPI_269, str("DOLLAR8.")), arg_int(GA_KPI_4818, 1),
        arg_string(kKpiLongTexts[0], str("Arial")), arg_double(kKpiValues[0], 12),
        arg_int(kKpiUnits[0], 6), arg_string(kKpiShortTexts[0], str("red")),
        arg_double(kKpiValues[2], 50), arg_int(kKpiUnits[2], 4),
        arg_string(kKpiShortTexts[2], str(" blue")), arg_int(GA_KPI_6296, 1),
        arg_double(kKpiValues[3], nan), arg_int(kKpiUnits[3], 5)},
       kpi(plain + " ActualLabel=Sales <Q1> format=DOLLAR8.", {},
           {"ValueText TextVisible=true TextFont=Arial TextSize=12pt TextColor=CXFF 0 0",
            "actualLabelText TextVisible=true TextAlign=Left TextSize=50%",
            "RangeText TextVisible=false", "TargetText TextVisible=true TextSize=nanpx"})},
      {"a label aligned 1",
       {arg_string(GA_KPI_4856, str("A")), arg_int(GA_KPI_ALIGN, 1)},
       kpi(plain + " ActualLabel=A", {},
           {"ValueText TextVisible=false", "actualLabelText TextVisible=true TextAlign=Right",
            "RangeText TextVisible=false", "TargetText TextVisible=false"})},
      {"a label aligned 0",
       {arg_string(GA_KPI_4856, str("A")), arg_int(GA_KPI_ALIGN, 0)},
       kpi(plain + " ActualLabel=A", {},
           {"ValueText TextVisible=false", "actualLabelText TextVisible=true",
            "RangeText TextVisible=false", "TargetText TextVisible=false"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    root_ = make("template", "graph");
    chart(13, c.settings);
    start();
    // In the text case, index 0 of the kKpi arrays belongs to ValueText, 2 to actualLabelText and
    // 3 to TargetText. The label is written second, so the array index is not the position among
    // the events.
    EXPECT_EQ(write(MID_GV_KPI, 13, 0), c.events);
    EXPECT_EQ(pairs_of(list()), "");
  }
}

// Counts renders instead of events: client output must double them and markup must not.
TEST_F(DescribeChartsTest, GaugeTextsAreRenderedTwiceOnlyOnTheClientRoad) {
  const double bounds[] = {1, 2};
  struct Case {
    int32_t kind;
    int32_t renders;
  };
  // The label, the format and two boundaries: four texts.
  for (const Case& c : {Case{kOutputKindMarkup, 4}, Case{kOutputKindClient, 8}}) {
    SCOPED_TRACE(c.kind);
    root_ = make("template", "graph");
    chart(13, {arg_string(GA_KPI_4856, str("L")), arg_string(GA_KPI_269, str("F")),
               arg_int(GA_KPI_RANGE_COUNT, 2),
               arg_pointer(GA_KPI_RANGES, const_cast<double*>(bounds))});
    GraphViewInstance* v = start();
    v->gendoc.output_kind = c.kind;
    g_renders = 0;
    // The returned events are ignored on purpose, since the call is made for its effect on
    // g_renders.
    write(MID_GV_KPI, 13, 0);
    EXPECT_EQ(g_renders, c.renders);
  }
}

// --- annotations: observations as keyed collections in the chart's list.

struct Variable {
  // The variable's name becomes the key of the observation's collection, and the value record is
  // stored under it. The type of that record matters, because the writer skips a variable whose
  // type it does not expect.
  const char* name;
  ArgRecord value;
};
using Observation = std::vector<Variable>;

Variable text_var(const char* name, const char* text) {
  // Keeps a pointer to the text along with its length. The callers pass string literals, so the
  // pointer stays valid however long the record is used.
  return {name, arg_text(ARG_VALUE, text, static_cast<uint32_t>(std::strlen(text)))};
}
Variable number_var(const char* name, double value) {
  return {name, arg_double(ARG_VALUE, value)};
}
Variable whole_var(const char* name, int32_t value) {
  return {name, arg_int(ARG_VALUE, value)};
}
Variable letter_var(const char* name, char c) {
  // A single letter travels as a one-byte flag record and not as a text of length 1. WHEN,
  // POSITION and the coordinate systems are passed this way.
  return {name, arg_flag(ARG_VALUE, static_cast<uint8_t>(c))};
}
// An observation of a function: its name and row.
Observation function(const char* name, int32_t row, Observation more = {}) {
  // Two variables name a function: its text and the number of its row. They come first, and the
  // further variables are added behind them.
  Observation o = {text_var("FUNCTION", name), whole_var("NFUNCTION", row)};
  o.insert(o.end(), more.begin(), more.end());
  return o;
}
Observation break_observation(Observation more = {}) {
  // A break has no row number; its name alone marks it. The AXIS variable that some tests add
  // names the chart of the group that follows.
  Observation o = {text_var("FUNCTION", "BREAK")};
  o.insert(o.end(), more.begin(), more.end());
  return o;
}

// Builds the form in which a chart holds its annotations: a list with one associative array per
// observation. The list keeps the order of the vector, and the writer depends on it for groups and
// polygons.
void* annotation_list(const std::vector<Observation>& observations) {
  void* l = nullptr;
  EXPECT_EQ(host::object_new("collection", "list", &l), ST_OK);
  for (const Observation& o : observations) {
    void* set = nullptr;
    EXPECT_EQ(host::object_new("collection", "associativeArray", &set), ST_OK);
    for (const Variable& v : o) {
      // The name goes first and the value second, so the put stores the value under the variable's
      // name. The value record is copied out of the const observation because the call takes a
      // modifiable array.
      ArgRecord put[2] = {
          arg_text(ARG_ENTRY_NAME, v.name, static_cast<uint32_t>(std::strlen(v.name))), v.value};
      EXPECT_EQ(invoke_method(set, nullptr, MID_PUT, 2, put), ST_OK);
    }
    ArgRecord item = arg_object(ARG_ITEM, set);
    EXPECT_EQ(invoke_method(l, nullptr, MID_PUT, 1, &item), ST_OK);
  }
  return l;
}

// Adds a way to run the annotation writer, which reads observations from a list on the chart. Mode
// 0 writes the annotation elements, and mode 1 writes the associations that tie each group to a
// chart.
class DescribeAnnotationsTest : public DescribeChartsTest {
 protected:
  // The events of both modes for the observations on a chart of `type`.
  Events annotate(const std::vector<Observation>& observations, int32_t mode, int32_t type = 2,
                  int32_t orientation = 1, int32_t output_kind = kOutputKindMarkup,
                  const char* destination = "HTML") {
    // Builds a new graph on each call, so the groups count from Anno0 and the chart is Chart0
    // however often a test calls this.
    root_ = make("template", "graph");
    chart(type, {arg_object(GA_PROPERTY_SETS, annotation_list(observations))});
    GraphViewInstance* v = start();
    v->gendoc.output_kind = output_kind;
    set(view_,
        {arg_text(GV_DESTINATION, destination, static_cast<uint32_t>(std::strlen(destination)))});
    // Cleared again, because the destination was set after start() and the result should hold the
    // writer's events alone.
    g_events.clear();
    // Four positional arguments: the mode, the chart's index, its type, and the orientation. The
    // last two matter together, as only a plot of orientation 2 swaps its axes.
    EXPECT_EQ(call(view_, MID_GV_ANNOTATIONS,
                   {arg_int(0, mode), arg_int(0, 0), arg_int(0, type), arg_int(0, orientation)}),
              ST_OK);
    return g_events;
  }
};

// The element-mode events around the given ones, in one group.
Events one_group(Events inside) {
  // The events around a single group. It is also what a list without observations gives in element
  // mode, with nothing inside.
  Events out = {"Annotations", "AnnotationData #Anno0"};
  out.insert(out.end(), inside.begin(), inside.end());
  out.push_back("/AnnotationData");
  out.push_back("/Annotations");
  return out;
}
Events element(const std::string& pairs) {
  // The pairs must begin with a blank, or be empty for an element without any.
  return {"AnnotationElement" + pairs, "/AnnotationElement"};
}
Events joined(std::vector<Events> parts) {
  Events out;
  for (const Events& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The groups are found in the same way in both modes, so each case is checked in both; if they
// disagreed, an association could name a group that was not written.
TEST_F(DescribeAnnotationsTest, GroupsSplitAtBreaksInBothModes) {
  const Observation label = function("Label", 1);
  struct Case {
    const char* what;
    std::vector<Observation> observations;
    Events elements;
    Events associations;
  };
  const Events label_element = element(" AnnotationElement=Label");
  // A BREAK starts a new group only between observations: one at the front or at the end adds
  // none. Its AXIS applies to the group after it, so a leading BREAK with AXIS 1 ties Anno0 to
  // Chart1. An observation without FUNCTION is passed over, while an unknown function gives an
  // element with no pairs. With no observations at all there is an empty group but no association.
  const Case cases[] = {
      {"no observations", {}, one_group({}), {}},
      {"Label, BREAK, Label",
       {label, break_observation(), label},
       joined({{"Annotations", "AnnotationData #Anno0"},
               label_element,
               {"/AnnotationData", "AnnotationData #Anno1"},
               label_element,
               {"/AnnotationData", "/Annotations"}}),
       {"AnnotationAssociation AnnoID=Anno0 ChartID=Chart0", "/AnnotationAssociation",
        "AnnotationAssociation AnnoID=Anno1 ChartID=Chart0", "/AnnotationAssociation"}},
      {"a break naming its chart",
       {label, break_observation({whole_var("AXIS", 2)}), label},
       joined({{"Annotations", "AnnotationData #Anno0"},
               label_element,
               {"/AnnotationData", "AnnotationData #Anno1"},
               label_element,
               {"/AnnotationData", "/Annotations"}}),
       {"AnnotationAssociation AnnoID=Anno0 ChartID=Chart0", "/AnnotationAssociation",
        "AnnotationAssociation AnnoID=Anno1 ChartID=Chart2", "/AnnotationAssociation"}},
      {"a leading and a trailing BREAK",
       {break_observation({whole_var("AXIS", 1)}), label, break_observation()},
       one_group(label_element),
       {"AnnotationAssociation AnnoID=Anno0 ChartID=Chart1", "/AnnotationAssociation"}},
      {"an observation without FUNCTION",
       {{whole_var("NFUNCTION", 1), number_var("X", 1)}, label},
       one_group(label_element),
       {"AnnotationAssociation AnnoID=Anno0 ChartID=Chart0", "/AnnotationAssociation"}},
      {"a function outside the table",
       {{text_var("FUNCTION", "Odd"), whole_var("NFUNCTION", 99)}, {text_var("FUNCTION", "Odd")}},
       one_group(joined({element(""), element("")})),
       {"AnnotationAssociation AnnoID=Anno0 ChartID=Chart0", "/AnnotationAssociation"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each mode gets its own graph through annotate(), so the second result cannot depend on the
    // first call.
    EXPECT_EQ(annotate(c.observations, 0), c.elements);
    EXPECT_EQ(annotate(c.observations, 1), c.associations);
  }
}

// One observation per case, to show which variables each function uses and under which pair names
// they come out.
TEST_F(DescribeAnnotationsTest, ObservationsWriteTheirVariablesByFunction) {
  const std::string one = padded("1"), two = padded("2"), three = padded("3");
  struct Case {
    const char* what;
    Observation observation;
    std::string pairs;
  };
  // The same variable has a different meaning by function: LINE is a line style for Draw, an
  // arrowhead size for Arrow, a pie line style for Pie and plain Line for Marker; SIZE is likewise
  // a text size, line size, radius or marker size. A Draw style of 0 or 50 is replaced by 1, and a
  // negative arrow size is dropped. Values of an unexpected type are skipped, such as the integer
  // SUBGROUP and the text X. A line break in HTML becomes ^[n]^.
  const Case cases[] = {
      {"a label with its text, size, angle and font",
       function("Label", 1,
                {text_var("TEXT", "Total & more"), number_var("SIZE", 3), number_var("ANGLE", 2),
                 text_var("STYLE", "Arial"), text_var("COLOR", "red"), letter_var("WHEN", 'A'),
                 letter_var("POSITION", '5')}),
       " When=A BaselineAngle=" + two + " TextSize=" + three +
           " Position=5 Text=Total & more TextFont=Arial Color=CXFF 0 0 "
           "AnnotationElement=Label"},
      {"a label's style holding a quote is no font",
       function("Label", 1, {text_var("STYLE", "'Arial'")}), " AnnotationElement=Label"},
      {"Draw with LINE 0", function("Draw", 3, {number_var("LINE", 0)}),
       " LineStyle=" + one + " AnnotationElement=Draw"},
      {"Draw with LINE 50", function("Draw", 3, {number_var("LINE", 50), number_var("SIZE", 2)}),
       " LineStyle=" + one + " LineSize=" + two + " AnnotationElement=Draw"},
      {"Draw with LINE 2", function("Draw", 3, {number_var("LINE", 2)}),
       " LineStyle=" + two + " AnnotationElement=Draw"},
      {"Arrow with a negative LINE", function("Arrow", 35, {number_var("LINE", -1)}),
       " AnnotationElement=Arrow"},
      {"Arrow with LINE 3", function("Arrow", 35, {number_var("LINE", 3)}),
       " ArrowheadSize=" + three + " AnnotationElement=Arrow"},
      {"a pie",
       function("Pie", 9,
                {number_var("SIZE", 2), number_var("WIDTH", 3), number_var("LINE", 1),
                 number_var("ANGLE", 1), text_var("STYLE", "PSOLID")}),
       " StartAngle=" + one + " PieLineStyle=" + one + " Radius=" + two + " Width=" + three +
           " Pattern=PSOLID AnnotationElement=Pie"},
      {"a marker",
       function("Marker", 22,
                {number_var("SIZE", 2), text_var("TEXT", "STAR"), text_var("STYLE", "x"),
                 number_var("LINE", 3), number_var("ROTATE", 1)}),
       " Line=" + three + " Rotate=" + one + " MarkerSize=" + two +
           " MarkerShape=STAR AnnotationElement=Marker"},
      {"GROUP as text, MIDPOINT as a number, SUBGROUP of another type",
       function("Move", 4,
                {text_var("GROUP", "East"), number_var("MIDPOINT", 2.5), whole_var("SUBGROUP", 3),
                 text_var("X", "not a number")}),
       " Group=East Category=" + padded("2.5") + " AnnotationElement=Move"},
      {"colours, box and border, HTML with a line break",
       function("Text", 28,
                {text_var("CBORDER", "blue"), text_var("CBOX", "nosuchcolour"),
                 text_var("HTML", "a\nb"), text_var("IMGPATH", "C:\\i \"x\".png")}),
       " Cborder=CX 0 0FF Cbox=CX696969 Html=a^[n]^b ImagePath=C:\\i \"x\".png "
       "AnnotationElement=Text"},
      {"Push carries only its function",
       function("Push", 11, {number_var("X", 1), text_var("TEXT", "t")}),
       " AnnotationElement=Push"},
      {"Cntl2Text carries only its function", function("Cntl2Text", 15, {number_var("Y", 1)}),
       " AnnotationElement=Cntl2Text"},
      {"POSITION <", function("Label", 1, {letter_var("POSITION", '<')}),
       " Position=&lt; AnnotationElement=Label"},
      {"POSITION >", function("Label", 1, {letter_var("POSITION", '>')}),
       " Position=&gt; AnnotationElement=Label"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(annotate({c.observation}, 0), one_group(element(c.pairs)));
  }
}

// The same observation is written three ways, to show what depends on the output kind and what on
// the destination.
TEST_F(DescribeAnnotationsTest, DestinationsAndTheClientRoadShapeTexts) {
  const Observation o = function(
      "Label", 1,
      {letter_var("POSITION", '<'), text_var("IMGPATH", "C:\\i \"x\".png"), text_var("TEXT", "t")});
  // For client output the already escaped "&lt;" is escaped once more, so its ampersand turns into
  // "&amp;". The path is left alone, because the destination is still HTML.
  EXPECT_EQ(annotate({o}, 0, 2, 1, kOutputKindClient),
            one_group(element(" Position=&amp;lt; Text=t ImagePath=C:\\i \"x\".png "
                              "AnnotationElement=Label")));
  g_renders = 0;
  annotate({o}, 0, 2, 1, kOutputKindClient);
  EXPECT_EQ(g_renders, 4);  // the text and the path, twice each
  // RTF puts a backslash before each backslash and quote of the path, but POSITION keeps its
  // single escape, since the output kind is markup again.
  EXPECT_EQ(annotate({o}, 0, 2, 1, kOutputKindMarkup, "RTF"),
            one_group(element(" Position=&lt; Text=t ImagePath=C:\\\\i \\\"x\\\".png "
                              "AnnotationElement=Label")));
}

// The variables are given different values for X and Y, so that a swap is visible in each pair of
// names.
TEST_F(DescribeAnnotationsTest, AHorizontalPlotSwapsXAndY) {
  const Observation o = function(
      "Label", 1,
      {letter_var("XSYS", '2'), letter_var("YSYS", '3'), number_var("X", 1), text_var("XC", "a"),
       number_var("Y", 2), text_var("YC", "b"), letter_var("ZSYS", '1')});
  const std::string one = padded("1"), two = padded("2");
  // The names change but the places do not: XSYS comes out first, now as Ysys, and X with its text
  // "a" as Y and Yc. ZSYS has no partner and stays.
  EXPECT_EQ(annotate({o}, 0, 1, 2),
            one_group(element(" Ysys=2 Xsys=3 Zsys=1 Y=" + one + " Yc=a X=" + two +
                              " Xc=b AnnotationElement=Label")));
  // A vertical plot, or a horizontal bar chart, keeps them.
  for (const auto& [type, orientation] : {std::pair{1, 1}, std::pair{2, 2}}) {
    EXPECT_EQ(annotate({o}, 0, type, orientation),
              one_group(element(" Xsys=2 Ysys=3 Zsys=1 X=" + one + " Xc=a Y=" + two +
                                " Yc=b AnnotationElement=Label")));
  }
}

// A polygon list opens a Polygons element, and the vertices after it are nested inside until
// something else comes along.
TEST_F(DescribeAnnotationsTest, PolygonListsNestTheirPoints) {
  // The polygon's own X is also its first point, so an extra Vertex with X 0 is expected before
  // those of the following observations.
  const Observation polygon =
      function("PolygonList", 7,
               {letter_var("WHEN", 'A'), number_var("LINE", 2), number_var("SIZE", 1.5),
                text_var("STYLE", "SOLID"), text_var("COLOR", "red"), text_var("HTML", "h"),
                number_var("X", 0)});
  // WHEN and COLOR are set but do not appear on a vertex. The colour matters all the same, because
  // the list takes its line colour from the observation after it.
  const auto vertex = [](double x) {
    return function("Vertex", 8,
                    {letter_var("WHEN", 'A'), number_var("X", x), text_var("COLOR", "blue")});
  };
  const Observation label = function("Label", 1);
  // FillColor is the polygon's own red, whereas LineColor is the blue of the vertex that follows.
  // The writer has to look one observation ahead before it can open the element.
  const std::string opened = "Polygons When=A X=" + padded("0") + " LineStyle=" + padded("2") +
                             " LineSize=" + padded("1.5") +
                             " Pattern=SOLID FillColor=CXFF 0 0 LineColor=CX 0 0FF Html=h";
  // A single event with no close: the point taken from the list itself is followed directly by the
  // next vertex, while later vertices are closed by element().
  const Events first_point = {"AnnotationElement X=" + padded("0") + " AnnotationElement=Vertex"};
  const auto point = [](const char* x) {
    return element(" X=" + padded(x) + " AnnotationElement=Vertex");
  };
  // The label is not a vertex, so it ends the list: "/Polygons" must come before the label's
  // element.
  EXPECT_EQ(annotate({polygon, vertex(1), vertex(2), vertex(3), label}, 0),
            one_group(joined({{opened},
                              first_point,
                              point("1"),
                              point("2"),
                              point("3"),
                              {"/Polygons"},
                              element(" AnnotationElement=Label")})));
  // A list that is the last observation, or that a BREAK ends, is finished
  // inside its group; so is one followed at once by another list.
  const std::string last = "Polygons When=A X=" + padded("0") + " LineStyle=" + padded("2") +
                           " LineSize=" + padded("1.5") +
                           " Pattern=SOLID FillColor=CXFF 0 0 Html=h";
  // The list is still open when the observations run out and has to be closed before the group.
  EXPECT_EQ(annotate({label, polygon, vertex(1)}, 0),
            one_group(joined({element(" AnnotationElement=Label"),
                              {opened},
                              first_point,
                              point("1"),
                              {"/Polygons"}})));
  // The same at a BREAK: the polygon is closed first, then the group, and the label starts in
  // Anno1.
  EXPECT_EQ(annotate({polygon, vertex(1), break_observation(), label}, 0),
            joined({{"Annotations", "AnnotationData #Anno0", opened},
                    first_point,
                    point("1"),
                    {"/Polygons", "/AnnotationData", "AnnotationData #Anno1"},
                    element(" AnnotationElement=Label"),
                    {"/AnnotationData", "/Annotations"}}));
  // The first list takes its line colour from the second, whose COLOR is red. The second has no
  // observation after it and so carries no LineColor.
  EXPECT_EQ(annotate({polygon, polygon}, 0),
            one_group(joined({{"Polygons When=A X=" + padded("0") + " LineStyle=" + padded("2") +
                               " LineSize=" + padded("1.5") +
                               " Pattern=SOLID FillColor=CXFF 0 0 LineColor=CXFF 0 0 Html=h"},
                              first_point,
                              {"/Polygons", last},
                              first_point,
                              {"/Polygons"}})));
  // A point without a list opens and closes nothing.
  EXPECT_EQ(annotate({vertex(1), label}, 0),
            one_group(joined({point("1"), element(" AnnotationElement=Label")})));
}

// Uses enough groups for a four-digit number and a three-digit chart, to show that neither
// identifier is cut short.
TEST_F(DescribeAnnotationsTest, IdentifiersStayWholeBeyondTheirShortForms) {
  // One label ahead of the loop, so 1000 breaks split the list into 1001 groups, Anno0 to
  // Anno1000.
  std::vector<Observation> observations = {function("Label", 1)};
  for (int i = 0; i < 1000; ++i) {
    observations.push_back(break_observation({whole_var("AXIS", 100)}));
    observations.push_back(function("Label", 1));
  }
  const Events elements = annotate(observations, 0);
  const Events groups = named_events(elements, "AnnotationData #");
  // Fatal, because groups.back() needs at least one element.
  ASSERT_EQ(groups.size(), 1001u);
  EXPECT_EQ(groups.back(), "AnnotationData #Anno1000");
  const Events associations = annotate(observations, 1);
  ASSERT_EQ(associations.size(), 2002u);
  // An association is an opening and a closing event, so 1001 groups give 2002 events and the last
  // opening is at index 2000. It names Chart100 from the AXIS of the last break.
  EXPECT_EQ(associations[2000], "AnnotationAssociation AnnoID=Anno1000 ChartID=Chart100");
}

}  // namespace
}  // namespace qor::testing
