// The measured views through the host: the report and frequency headings
// as the calls they make on a recording document, the graph segment
// placement, the batch view's mark, and the views that answer as their
// parents do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/abi/measured.h"
#include "common/abi/tagset_oda.h"
#include "common/invoke.h"
#include "common/views.h"
#include "host/classes.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/output/output.h"
#include "tests/modules/module_test_support.h"

namespace qor::testing {
namespace {

// What the recording document and format object were asked: a line per
// call, "NUMBER key=value ..." (texts quoted, objects as "obj").
std::vector<std::string> g_calls;
// No method the tests expect has number 0, so by default nothing fails.
int32_t g_fail_number = 0;         // a method that fails
// Entry values count up from 1, so -1 matches none of them.
double g_fail_value = -1;          // the format object fails for this number
// None of the labels or texts used here equals this string, so by default no text is refused.
std::string g_fail_text = "\x01";  // and for this text

// Turns a call into one comparable line, such as 823 380="Tbl" 1612=4 1830=t12. Doubles are cut to
// whole numbers, so 1.0 reads as 1.
std::string describe(int32_t number, int32_t count, const ArgRecord* args) {
  std::string line = std::to_string(number);
  for (int32_t i = 0; i < count; ++i) {
    const ArgRecord& r = args[i];
    line += " " + std::to_string(r.key) + "=";
    switch (r.type) {
      case AT_INT:
        line += std::to_string(r.as_int());
        break;
      case AT_FLAG:
        line += std::string(1, static_cast<char>(r.value.flag));
        break;
      case AT_TEXT:
        line += "\"" + std::string(r.text() != nullptr ? r.text() : "", r.text_length()) + "\"";
        break;
      case AT_YESNO:
        line += r.as_yes() ? "yes" : "no";
        break;
      case AT_DOUBLE:
        line += std::to_string(static_cast<int>(r.as_double()));
        break;
      default:
        // Other types show only their type number, which keeps pointer values, different on each
        // run, out of the expected lines.
        line += "t" + std::to_string(r.type);
        break;
    }
  }
  return line;
}

// Logs before answering, so the call chosen by g_fail_number appears in g_calls as well. The other
// calls succeed.
Status record_call(void*, const BindingData*, int32_t number, int32_t count, ArgRecord* args) {
  g_calls.push_back(describe(number, count, args));
  return number == g_fail_number ? ST_ARG_REJECTED : ST_OK;
}

// Logs only the first record, the value to be formatted, behind the word "format", which lets
// numbers() tell these lines from document calls. It refuses a number equal to g_fail_value or a
// text equal to g_fail_text.
Status format_call(void*, const BindingData*, int32_t number, int32_t count, ArgRecord* args) {
  g_calls.push_back("format " + describe(number, 1, args));
  if (count >= 1 && args[0].type == AT_DOUBLE && args[0].as_double() == g_fail_value) {
    return ST_ARG_REJECTED;
  }
  if (count >= 1 && args[0].type == AT_TEXT &&
      std::string(args[0].text(), args[0].text_length()) == g_fail_text) {
    return ST_ARG_REJECTED;
  }
  return ST_OK;
}

// A graph whose attributes 554 and 1792 the test sets.
struct GraphFields {
  // The attribute rows in define_fakes place the two fields at offsets 0 and 4, so their order and
  // types must stay in step with kGraphRows.
  int32_t titles;
  int32_t footnotes;
};

// Runs for each test but defines the classes once per process.
void define_fakes() {
  static bool defined = false;
  if (defined) return;
  defined = true;
  // All the document methods share record_call, so the order of lines in g_calls is the order in
  // which the view called them.
  static const host::HostMethod kDocMethods[] = {
      {MID_DOC_HEADING, &record_call}, {MID_TABLE_START, &record_call},
      {MID_HEAD_START, &record_call},  {MID_HEAD_END, &record_call},
      {MID_BODY_START, &record_call},  {MID_ROW_START, &record_call},
      {MID_ROW_END, &record_call},     {MID_TEXT_ITEM, &record_call},
      {MID_GRAPH_OUTPUT, &record_call}};
  host::host_class_define({"VIEWTEST", "DOC", "RPX.RPX", 8, kDocMethods,
                           static_cast<uint32_t>(std::size(kDocMethods))});
  static const host::HostMethod kFormatMethods[] = {{MID_FORMAT_VALUE, &format_call}};
  host::host_class_define({"VIEWTEST", "FORMAT", "RPX.RPX", 8, kFormatMethods, 1});
  static const AttrRow kGraphRows[] = {
      host::host_attr_row(ARG_TITLES_IN_GRAPHS, 0, ATTR_PLAIN, AT_INT),
      host::host_attr_row(ARG_GRAPH_FOOTNOTES, 4, ATTR_PLAIN, AT_INT)};
  host::host_class_define(
      {"VIEWTEST", "GRAPH", "RPX.RPX", sizeof(GraphFields), nullptr, 0, kGraphRows, 2});
}

// Gives each test a recording document and destroys whatever make created. A test fills in a
// view's fields directly, invokes one method and compares the recorded calls.
class MeasuredViewsTest : public ModulesTest {
 protected:
  void SetUp() override {
    ModulesTest::SetUp();
    define_fakes();
    // The log and failure settings are globals, so a setting left by one test would otherwise fail
    // calls in the next.
    g_calls.clear();
    g_fail_number = 0;
    g_fail_value = -1;
    g_fail_text = "\x01";
    document_ = make("VIEWTEST", "DOC");
  }
  void TearDown() override {
    for (void* o : objects_) host::object_destroy(o);
  }
  // Creates an object and keeps it for TearDown, so tests do not destroy what they make. A failed
  // creation is reported and gives null, since a fatal assertion cannot be used in a function that
  // returns a value.
  void* make(const char* family, const char* part) {
    void* o = nullptr;
    EXPECT_EQ(host::object_new(family, part, &o), ST_OK) << family << "." << part;
    if (o != nullptr) objects_.push_back(o);
    return o;
  }
  // The host's log lines of the parents' recorded steps.
  static std::vector<std::string> view_steps() {
    // Picks the host's log records that start with "view ", which show the steps a view ran
    // through itself or its parent and not on the document.
    std::vector<std::string> out;
    for (const host::Recorded& r : host::host_records()) {
      if (r.kind == host::RecordKind::Log && r.text.rfind("view ", 0) == 0) out.push_back(r.text);
    }
    return out;
  }
  // Reduces g_calls to the document's method numbers. stoi stops at the space after the number, so
  // "823 380=t12" gives 823.
  static std::vector<int32_t> numbers() {
    std::vector<int32_t> out;
    for (const std::string& c : g_calls) {
      if (c.rfind("format", 0) != 0) out.push_back(std::stoi(c));
    }
    return out;
  }

  void* document_ = nullptr;
  std::vector<void*> objects_;
};

// --- the report heading

TEST_F(MeasuredViewsTest, TheReportHeadingWritesItsRowOnlyWhenAllowed) {
  struct Case {
    const char* what;
    bool source;
    int32_t argument_1;
    const char* text;
    bool heading;
  };
  // The heading needs a source, a zero argument 1 and a text that is not empty. The first case
  // meets all three, and each other case breaks just one.
  const Case cases[] = {
      {"a heading", true, 0, "Sales report", true},
      {"argument 1 other than 0", true, 1, "Sales report", false},
      {"an empty text", true, 0, "", false},
      {"no heading source", false, 0, "Sales report", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_calls.clear();
    // The host's log grows across cases, and view_steps reads all of it, so it is emptied for each
    // one.
    host::host_records_clear();
    void* view = make("MEASURED", "report_view");
    GendocViewRecord* v = view_record(view);
    ReportViewFields* f = view_kind_fields<ReportViewFields>(v);
    f->document = document_;
    f->title_word = c.source ? 1 : 0;
    f->column_count = 3;
    f->value_488 = 2;
    ViewStyleReference style{};
    // The name is a length and characters without a terminator, so exactly five bytes are copied.
    style.length = 5;
    std::memcpy(style.name, "Table", 5);
    // Argument 0 is also the answer: it goes in as 7 and must come back as 1 or 0, so a view that
    // left it alone would fail.
    ArgRecord args[] = {arg_int(ARG_MAIN, 7), arg_int(ARG_MAIN, c.argument_1),
                        arg_text(ARG_MAIN, c.text), arg_int(ARG_MAIN, 0),
                        arg_pointer(ARG_MAIN, &style)};
    EXPECT_EQ(invoke_method(view, nullptr, MID_VIEW_HEADING, 5, args), ST_OK);
    EXPECT_EQ(args[0].type, AT_INT);
    EXPECT_EQ(args[0].as_int(), c.heading ? 1 : 0);
    EXPECT_EQ(f->style_applied, c.heading ? 1 : 0);
    // Without a heading the document sees only the table start. With one, the heading and the head
    // and row calls surround it. The heading cell does not appear here because it goes through the
    // view and is checked in view_steps.
    const std::vector<int32_t> expected =
        c.heading ? std::vector<int32_t>{MID_DOC_HEADING, MID_TABLE_START, MID_HEAD_START,
                                         MID_ROW_START, MID_ROW_END}
                  : std::vector<int32_t>{MID_TABLE_START};
    EXPECT_EQ(numbers(), expected);
    // 859 on the view after the table start, then the heading cell through
    // the view itself: six records, the span the columns and the extra.
    std::vector<std::string> steps = {"view MEASURED.REPORT_VIEW 859 0"};
    if (c.heading) steps.push_back("view MEASURED.REPORT_VIEW 839 6");
    EXPECT_EQ(view_steps(), steps);
  }
}

TEST_F(MeasuredViewsTest, TheReportTableStartCarries371OnlyWithTheSwitch) {
  struct Case {
    uint8_t option_switch;
    int32_t option_level;
    const char* start;
  };
  // With the switch off, 371 is missing whatever the level. With it on, level 1 gives 371=0 and
  // level 2 gives 371=4.
  const Case cases[] = {
      {0, 2, "823 380=\"Tbl\" 1612=4 1830=t12"},
      {1, 1, "823 380=\"Tbl\" 1612=4 371=0 1830=t12"},
      {1, 2, "823 380=\"Tbl\" 1612=4 371=4 1830=t12"},
  };
  for (const Case& c : cases) {
    g_calls.clear();
    void* view = make("MEASURED", "report_view");
    ReportViewFields* f = view_kind_fields<ReportViewFields>(view_record(view));
    f->document = document_;
    f->column_count = 4;
    f->flag_728 = c.option_switch;
    f->value_428 = c.option_level;
    ViewStyleReference style{};
    style.length = 3;
    std::memcpy(style.name, "Tbl", 3);
    ArgRecord args[] = {arg_int(ARG_MAIN, 0), arg_int(ARG_MAIN, 0), arg_text(ARG_MAIN, ""),
                        arg_int(ARG_MAIN, 0), arg_pointer(ARG_MAIN, &style)};
    EXPECT_EQ(invoke_method(view, nullptr, MID_VIEW_HEADING, 5, args), ST_OK);
    // title_word is not set and the text is empty, so no heading is written and the table start is
    // the only call.
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0], c.start);
  }
}

TEST_F(MeasuredViewsTest, AFailingReportCallStillAnswersButIsReturned) {
  // Refuses a call in the middle of the sequence, after the heading and the table start.
  g_fail_number = MID_HEAD_START;
  void* view = make("MEASURED", "report_view");
  ReportViewFields* f = view_kind_fields<ReportViewFields>(view_record(view));
  f->document = document_;
  f->title_word = 1;
  ArgRecord args[] = {arg_int(ARG_MAIN, 0), arg_int(ARG_MAIN, 0), arg_text(ARG_MAIN, "T"),
                      arg_int(ARG_MAIN, 0), arg_pointer(ARG_MAIN, nullptr)};
  EXPECT_EQ(invoke_method(view, nullptr, MID_VIEW_HEADING, 5, args), ST_ARG_REJECTED);
  // The heading went on: its row was written and the answer says so.
  EXPECT_EQ(args[0].as_int(), 1);
  EXPECT_EQ(numbers().back(), MID_ROW_END);
}

// --- the frequency heading

struct FreqSetUp {
  // Holds the entries and the format buffer that the view only points at, so it must stay alive
  // until the view's method has returned.
  std::vector<FreqEntry> entries;
  char buffer[32] = {};
};

// Fills a view with level_count levels plus a closing "Total" entry. The label table has three
// level names, so level_count may be at most 3. A value_kind of 5 has the levels formatted by
// number and 0 by text.
void freq_fields(FreqViewFields* f, void* document, void* format, FreqSetUp* s, int32_t level_count,
                 int32_t has_levels, int32_t value_kind = 5) {
  f->table = document;
  f->column_count = 2;
  f->row_flag = has_levels;
  f->header1 = "Corner";
  f->header1_length = 6;
  f->header2 = "Levels";
  f->header2_length = 6;
  static const char* kLabels[] = {"one", "two", "three", "Total"};
  static const char* kTexts[] = {"a", "b", "c", "z"};
  // Sized in full before data() is taken below, since a later resize could move the entries away
  // from the pointer.
  s->entries.assign(static_cast<size_t>(level_count) + 1, FreqEntry{});
  for (int32_t i = 0; i <= level_count; ++i) {
    FreqEntry& e = s->entries[static_cast<size_t>(i)];
    const char* label = i == level_count ? kLabels[3] : kLabels[i];
    e.label = label;
    e.label_length = std::strlen(label);
    // Values run from 1, and the closing entry gets level_count + 1: with two levels, 1, 2 and 3
    // for Total.
    e.value = i + 1;
    e.value_text = kTexts[i == level_count ? 3 : i];
    e.value_length = 1;
  }
  f->entries = s->entries.data();
  // Counts the levels only; the closing entry sits one past this count.
  f->entry_count = level_count;
  f->value_kind = value_kind;
  f->format_object = format;
  f->format_switch = format != nullptr ? 1 : 0;
  f->format_key = 1826;
  f->buffer = s->buffer;
  f->buffer_length = sizeof s->buffer;
}

TEST_F(MeasuredViewsTest, TheFrequencyHeadingWritesTwoRowsOfLevels) {
  struct Case {
    const char* what;
    int32_t level_count;
    int32_t value_kind;
    std::vector<std::string> level_cells;  // the labels of the second row
    std::string span;                      // the spanning cell's 842
  };
  // The spanning cell covers the levels and the total, so three levels give 842=4 and none gives
  // 842=1.
  const Case cases[] = {
      {"three levels of numbers", 3, 5, {"one", "two", "three", "Total"}, "842=4"},
      {"two levels of texts", 2, 0, {"one", "two", "Total"}, "842=3"},
      {"no levels", 0, 5, {"Total"}, "842=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_calls.clear();
    host::host_records_clear();
    void* view = make("MEASURED", "freq_view");
    void* format = make("VIEWTEST", "FORMAT");
    FreqViewFields* f = view_kind_fields<FreqViewFields>(view_record(view));
    FreqSetUp s;
    freq_fields(f, document_, format, &s, c.level_count, 1, c.value_kind);
    EXPECT_EQ(invoke_method(view, nullptr, MID_VIEW_HEADING, 0, nullptr), ST_OK);
    // Two heading rows: the first holds the corner cell and the spanning cell, the second one cell
    // for each level and one for the total. Only after the second row ends does the head close and
    // the body open.
    std::vector<int32_t> expected = {MID_DOC_HEADING, MID_TABLE_START, MID_HEAD_START,
                                     MID_ROW_START,   MID_TEXT_ITEM,   MID_TEXT_ITEM,
                                     MID_ROW_END,     MID_ROW_START};
    for (size_t i = 0; i < c.level_cells.size(); ++i) expected.push_back(MID_TEXT_ITEM);
    for (int32_t n : {MID_ROW_END, MID_HEAD_END, MID_BODY_START}) expected.push_back(n);
    EXPECT_EQ(numbers(), expected);
    EXPECT_EQ(g_calls[1], "823 380=t12 1830=t12 619=3");
    // Index 5 is the spanning cell. Format calls are logged in g_calls too, but they come with the
    // second row, so they do not shift the indexes before it.
    EXPECT_NE(g_calls[5].find(c.span), std::string::npos) << g_calls[5];
    std::vector<std::string> cells;
    int formats = 0;
    for (const std::string& call : g_calls) {
      if (call.rfind("format", 0) == 0) ++formats;
      const size_t at = call.find(" 153=\"");
      // Picks the second row's cells by their style values, then cuts the label out from after the
      // six characters of ' 153="' up to the closing quote.
      if (call.rfind("839 153=", 0) == 0 && call.find("922=1 2634=B 2343=R") != std::string::npos) {
        cells.push_back(call.substr(at + 6, call.find('"', at + 6) - at - 6));
      }
    }
    EXPECT_EQ(cells, c.level_cells);
    // Each level is formatted once, and so is the closing entry, even when there are no levels.
    EXPECT_EQ(formats, c.level_count + 1);
    // Numbers are formatted as numbers, texts as texts, the last as its label.
    const std::string first_format = c.level_count == 0  ? "format 1826 0=\"Total\""
                                     : c.value_kind == 5 ? "format 1826 0=1"
                                                         : "format 1826 0=\"a\"";
    EXPECT_NE(std::find(g_calls.begin(), g_calls.end(), first_format), g_calls.end());
    EXPECT_EQ(view_steps(), (std::vector<std::string>{"view MEASURED.FREQ_VIEW 4285 1",
                                                      "view MEASURED.FREQ_VIEW 5212 0"}));
    // With the head closed and the body started, the third entry is 0 and the fourth 1. A table
    // that stops after its head start has them the other way round.
    EXPECT_EQ((std::vector<int32_t>{f->state[0], f->state[1], f->state[2], f->state[3]}),
              (std::vector<int32_t>{1, 1, 0, 1}));
  }
}

TEST_F(MeasuredViewsTest, AFrequencyTableWithoutLevelsLeavesItsHeadOpen) {
  void* view = make("MEASURED", "freq_view");
  FreqViewFields* f = view_kind_fields<FreqViewFields>(view_record(view));
  FreqSetUp s;
  freq_fields(f, document_, nullptr, &s, 2, 0);
  EXPECT_EQ(invoke_method(view, nullptr, MID_VIEW_HEADING, 0, nullptr), ST_OK);
  // row_flag is 0, so the calls stop after the head start: no rows are written, and neither the
  // head end nor the body start is sent.
  EXPECT_EQ(numbers(), (std::vector<int32_t>{MID_DOC_HEADING, MID_TABLE_START, MID_HEAD_START}));
  EXPECT_EQ(view_steps(), (std::vector<std::string>{"view MEASURED.FREQ_VIEW 4285 1",
                                                    "view MEASURED.FREQ_VIEW 4285 1"}));
  EXPECT_EQ((std::vector<int32_t>{f->state[0], f->state[1], f->state[2], f->state[3]}),
            (std::vector<int32_t>{1, 1, 1, 0}));
}

TEST_F(MeasuredViewsTest, AFailingFormatEndsTheHeadingExceptOnTheLastEntry) {
  struct Case {
    const char* what;
    double fail_value;
    const char* fail_text;
    Status result;
    int level_cells;
  };
  // With levels 1 and 2, refusing the value 2 leaves just the first label cell written and returns
  // the failure. Refusing "Total" is tolerated: all three cells are written and the result is
  // ST_OK.
  const Case cases[] = {
      {"the second level fails", 2, "\x01", ST_ARG_REJECTED, 1},
      {"the last entry fails", -1, "Total", ST_OK, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_calls.clear();
    g_fail_value = c.fail_value;
    g_fail_text = c.fail_text;
    void* view = make("MEASURED", "freq_view");
    void* format = make("VIEWTEST", "FORMAT");
    FreqViewFields* f = view_kind_fields<FreqViewFields>(view_record(view));
    FreqSetUp s;
    freq_fields(f, document_, format, &s, 2, 1);
    EXPECT_EQ(invoke_method(view, nullptr, MID_VIEW_HEADING, 0, nullptr), c.result);
    int cells = 0;
    for (const std::string& call : g_calls) {
      // Only label cells of the second row carry 2343=R, so the corner and spanning cells are not
      // counted.
      cells += call.find("2343=R") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(cells, c.level_cells);
    // A failure leaves the second heading row open.
    EXPECT_EQ(numbers().back() == MID_BODY_START, c.result == ST_OK);
    // The third state entry stays 1 after a failure because the head was never closed.
    EXPECT_EQ(f->state[2], c.result == ST_OK ? 0 : 1);
  }
}

// --- the graph segment placement

TEST_F(MeasuredViewsTest, TheGraphSegmentPlacesItsGraphWithWhatItShows) {
  struct Case {
    int32_t titles, footnotes;
    const char* booleans;
  };
  // 1794 turns to no when titles is set and 1795 when footnotes is set, while 1793 is no in each
  // case.
  const Case cases[] = {
      {0, 0, "1794=yes 1795=yes 1793=no"},
      {1, 0, "1794=no 1795=yes 1793=no"},
      {1, 1, "1794=no 1795=no 1793=no"},
  };
  for (const Case& c : cases) {
    g_calls.clear();
    void* view = make("MEASURED", "grseg_view");
    void* graph = make("VIEWTEST", "GRAPH");
    *host::part_of<GraphFields>(graph) = GraphFields{c.titles, c.footnotes};
    GendocViewRecord* v = view_record(view);
    v->document = document_;
    GrsegViewFields* f = view_kind_fields<GrsegViewFields>(v);
    f->graph_object = graph;
    // Each name carries its own length, which must match the text: 4 for WORK, 6 for GSEG01. The
    // three come out in this order as 305, 306 and 1787.
    f->names[0] = SegmentName{4, "WORK", 0};
    f->names[1] = SegmentName{6, "GSEG01", 0};
    f->names[2] = SegmentName{5, "chart", 0};
    EXPECT_EQ(invoke_method(view, nullptr, MID_VIEW_EMIT, 0, nullptr), ST_OK);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0],
              std::string("1786 305=\"WORK\" 306=\"GSEG01\" 1787=\"chart\" ") + c.booleans);
  }
  // A failing placement is the view's answer; without a graph nothing is placed.
  g_calls.clear();
  g_fail_number = MID_GRAPH_OUTPUT;
  // This view gets no graph_object, so it fails before reaching the document, which is why g_calls
  // stays empty.
  void* view = make("MEASURED", "grseg_view");
  view_record(view)->document = document_;
  EXPECT_TRUE(status_failed(invoke_method(view, nullptr, MID_VIEW_EMIT, 0, nullptr)));
  EXPECT_TRUE(g_calls.empty());
}

// --- the views that answer as their parents

TEST_F(MeasuredViewsTest, TableAndTreeViewsAnswerAsTheirParents) {
  struct Case {
    const char* part;
    const char* parent_family;
    const char* parent_part;
    int32_t number;
  };
  // The table view is tried on several method numbers, among them one four past MID_HEADER_LEVELS,
  // and the tree view on its heading.
  const Case cases[] = {
      {"table_view", "GENDOC", "TABLE_VIEW", MID_REPORT_BODY},
      {"table_view", "GENDOC", "TABLE_VIEW", MID_HEADER_LEVELS},
      {"table_view", "GENDOC", "TABLE_VIEW", MID_HEADER_LEVELS + 4},
      {"tree_view", "MARKUP", "TREE_VIEW", MID_VIEW_HEADING},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.part) + " " + std::to_string(c.number));
    void* own = make("MEASURED", c.part);
    void* parent = make(c.parent_family, c.parent_part);
    // Both objects are new and get no arguments, so the same status is expected from each. The
    // test compares the two answers and fixes no particular value.
    EXPECT_EQ(invoke_method(own, nullptr, c.number, 0, nullptr),
              invoke_method(parent, nullptr, c.number, 0, nullptr));
  }
}

TEST_F(MeasuredViewsTest, ABatchViewIsMarkedAtItsCreation) {
  // No method is invoked between creation and the check, so the flag must come from creating the
  // object. The class name reads back in upper case although it was asked for in lower case.
  void* view = make("MEASURED", "batch_view");
  EXPECT_EQ(view_kind_fields<BatchViewFields>(view_record(view))->batch_flag, 1);
  EXPECT_EQ(class_of(view), "MEASURED.BATCH_VIEW");
}

}  // namespace
}  // namespace qor::testing
