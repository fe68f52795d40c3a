// The measured module's classes through the host: the class table, the
// document's start, end, output files and page set-up, its text,
// container, inline style and layout methods, and the font and colour
// tables, each checked by the events the document sends (the event log's
// lines) and the state it leaves.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/abi/measured.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/measured_support.h"
#include "host/classes.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/measured/markup_document.h"
#include "host/output/output.h"
#include "tests/modules/module_test_support.h"

namespace qor::testing {
namespace {

using host::measured::PageEvent;

// A cell that records what is written into it and the style texts set on it.
struct RecordingCell {
  // One entry for each write call, with the call's text pieces joined, so the number of entries
  // also shows how many writes reached the cell.
  std::vector<std::string> texts;
  std::vector<std::pair<int16_t, std::string>> attributes;
};
// The cell's methods are plain functions without access to the fixture, so they record here. All
// recording cells share it, and SetUp empties it for each test.
RecordingCell g_cell;

// Records of other types are skipped. A call without text still adds an empty entry, so a write
// that should have been suppressed would show up.
Status cell_write(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  std::string text;
  for (int32_t i = 0; i < count; ++i) {
    std::string_view piece;
    if (args[i].type == AT_TEXT && host::record_text(&args[i], &piece)) text += piece;
  }
  g_cell.texts.push_back(text);
  return ST_OK;
}
// Takes set requests and rejects the rest. The record's key is kept with the text, which lets one
// function serve both style attributes.
Status cell_attribute(void*, const BindingData*, int32_t op, int32_t, ArgRecord* record) {
  if (op != OP_SET_ATTRIBUTES) return ST_ARG_REJECTED;
  std::string_view text;
  host::record_text(record, &text);
  g_cell.attributes.emplace_back(record->key, std::string(text));
  return ST_OK;
}
constexpr MethodClosure kCellAttribute{&cell_attribute, 0, 0};

// Defines the class on the first call and afterwards just creates objects, as the class outlives a
// single test. The caller puts the cell into objects_ to have it destroyed.
void* recording_cell() {
  static bool defined = false;
  if (!defined) {
    // Static, so that the method rows remain valid for as long as the class may refer to them.
    static const host::HostMethod kMethods[] = {{MID_WRITE_TEXT, &cell_write}};
    host::HostClass* cls = host::host_class_define({"MEASTEST", "CELL", "RPX.RPX", 8, kMethods, 1});
    // Each key gets both an attribute row, which declares it as text, and an accessor, which
    // receives the value.
    for (int16_t key : {ARG_STYLE_TEXT, ARG_STYLE_TEXT_811}) {
      cls->attributes.push_back(host::host_attr_row(key, -1, ATTR_PLAIN, AT_TEXT));
      cls->accessors[key] = &kCellAttribute;
    }
    defined = true;
  }
  void* cell = nullptr;
  EXPECT_EQ(host::object_new("MEASTEST", "CELL", &cell), ST_OK);
  return cell;
}

// Creates drivers and documents, collects the documents' events as text lines and destroys the
// objects after each test. A test normally calls started_document, then a method through call, and
// compares events_ or the document's state.
class MeasuredTest : public ModulesTest {
 protected:
  void SetUp() override {
    ModulesTest::SetUp();
    // With GENERIC on, fonts are announced without a PANOSE lookup, so the expected events do not
    // depend on the settings store.
    host::option_set_by_name("GENERIC", "1");
    g_cell = {};
  }
  void TearDown() override {
    // Runs front to back, so documents go before the drivers they were given as owner.
    for (void* o : objects_) host::object_destroy(o);
    objects_.clear();
    // The option belongs to the host and not to the test's objects, so its text has to be emptied
    // here or the next test would start with it.
    host_option_set_text(nullptr, 4316, "", 0, 0);
  }

  // The resolution is set on the driver before a document sees it, because a document's
  // initialisation checks it: 0 makes that fail when the measure mode is 1.
  void* driver(double resolution = 1440.0) {
    void* d = nullptr;
    EXPECT_EQ(host::object_new("MEASURED", "oda", &d), ST_OK);
    if (d == nullptr) return nullptr;
    markup_oda_part(d)->resolution = resolution;
    objects_.push_back(d);
    return d;
  }

  // A measured document of the driver whose events land in events_.
  Status document(void* drv, void** doc, std::vector<ArgRecord> extra = {}) {
    // The owner is put in front of the caller's records, so a test passes only what is special to
    // its case.
    extra.insert(extra.begin(), arg_object(ARG_OWNER, drv));
    *doc = nullptr;
    const Status s = host::object_new("MEASURED", "document", doc,
                                      static_cast<int32_t>(extra.size()), extra.data());
    // Creation can report a failure and still hand back an object. Such an object is registered
    // below like any other, and the status is returned unchanged.
    if (*doc == nullptr) return s;
    // Inserted at the front, ahead of its driver, which gives the order TearDown relies on.
    objects_.insert(objects_.begin(), *doc);
    // The sink is attached after construction, so events sent while the document is created are
    // not recorded. It captures the fixture, which therefore has to outlive the document.
    host::measured::markup_document_sink_set(*doc, [this](const PageEvent& e) {
      events_.push_back(host::measured::page_event_line(e));
      return ST_OK;
    });
    return s;
  }
  // Gives a document that has already sent its opening events. They are cleared, so a test's own
  // events begin at index 0; a test that checks the start itself must use document instead.
  void* started_document() {
    void* doc = nullptr;
    EXPECT_EQ(document(driver(), &doc), ST_OK);
    ArgRecord mode = arg_int(ARG_MEASURE_MODE, 1);
    EXPECT_EQ(invoke_method(doc, nullptr, MID_DOC_START, 1, &mode), ST_OK);
    events_.clear();
    return doc;
  }
  // The records are taken by value, so answers written into them are lost to the caller. To read
  // an answer, call invoke_method with an array of your own.
  Status call(void* object, int32_t number, std::vector<ArgRecord> records) {
    return invoke_method(object, nullptr, number, static_cast<int32_t>(records.size()),
                         records.empty() ? nullptr : records.data());
  }
  // Reduces each line to its event name, the part before the first blank. A line without a blank
  // is kept whole.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const std::string& line : events_) out.push_back(line.substr(0, line.find(' ')));
    return out;
  }
  // Searches all records the host holds, so clear them first when the absence of a message
  // matters.
  bool has_message(int32_t group, int32_t number) const {
    for (const host::Recorded& r : host::host_records()) {
      if (r.group == group && r.number == number) return true;
    }
    return false;
  }

  // Objects to destroy, in destruction order: documents are inserted at the front, drivers and
  // other objects appended.
  std::vector<void*> objects_;
  // Event lines from all documents of the test in the order sent; a second document adds to the
  // same list.
  std::vector<std::string> events_;
};

// --- the class table

TEST_F(MeasuredTest, TheNineteenClassesRegisterInTheTablesOrder) {
  struct Row {
    const char* part;
    const char* name;
    const char* parent;
    const char* module_text;  // "" for none
    uint32_t flags;
    uint32_t methods;  // rows built so far; the other measured issues add theirs
  };
  const Row rows[] = {
      {"table_view", "MEASURED.TABLE_VIEW", "GENDOC.TABLE_VIEW", "QORPAGD ", 1, 7},
      {"text_view", "MARKUP.TEXT_VIEW", "GENDOC.TEXT_VIEW", "", 0, 0},
      {"tree_view", "MEASURED.TREE_VIEW", "MARKUP.TREE_VIEW", "QORPAGD ", 1, 1},
      {"by_view", "MEASURED.BY_VIEW", "GENDOC.BY_VIEW", "", 1, 0},
      {"report_view", "MEASURED.REPORT_VIEW", "GENDOC.REPORT_VIEW", "QORPAGD ", 1, 1},
      {"oda", "MEASURED.ODA", "MARKUP.ODA", "QORPAGD ", 1, 20},
      {"document", "MEASURED.DOC", "MARKUP.DOCUMENT", "QORPAGD ", 1, 31},
      {"batch_view", "MEASURED.BATCH_VIEW", "GENDOC.BATCH_VIEW", "QORPAGD ", 1, 1},
      {"null_view", "MEASURED.NULL_VIEW", "GENDOC.NULL_VIEW", "", 1, 0},
      {"grseg_view", "MEASURED.GRSEG_VIEW", "MARKUP.GRSEG_VIEW", "QORPAGD ", 1, 2},
      {"table", "MEASURED.TABLE", "GENDOC.TABLE", "QORPAGD ", 1, 8},
      {"trow", "MEASURED.TROW", "ZODIR.TROW", "QORPAGD ", 1, 1},
      {"tcell", "MEASURED.TCELL", "ZODIR.TCELL", "QORPAGD ", 1, 5},
      {"font", "MEASURED.FONT", "ZODIR.FONT", "QORPAGD ", 1, 0},
      {"color", "MEASURED.COLOR", "ZODIR.COLOR", "QORPAGD ", 1, 1},
      {"env_mgr", "MEASURED.ENV_MGR", "ZODIR.ENV_MGR", "QORPAGD ", 1, 7},
      {"rep_view", "MEASURED.REP_VIEW", "GENDOC.REP_VIEW", "", 1, 0},
      {"freq_view", "MEASURED.FREQ_VIEW", "GENDOC.FREQ_VIEW", "QORDUN  ", 1, 1},
      {"print_view", "MEASURED.PRINT_VIEW", "GENDOC.PRINT_VIEW", "", 1, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.part);
    const Answer a = ask("qorpagd", 1, "measured", r.part);
    ASSERT_EQ(a.status, ST_OK);
    host::ClassInfo info;
    ASSERT_TRUE(host::class_info(r.name, &info));
    EXPECT_EQ(info.parent, r.parent);
    // A class carries its module text with its first rows.
    const bool rows =
        r.methods > 0 || std::string(r.part) == "font" || std::string(r.part) == "table";
    EXPECT_EQ(info.module_text, rows ? r.module_text : "");
    // The create flag counts as one more row, so an expected 1 may be a single method or the
    // create row alone.
    EXPECT_EQ(info.descriptor.method_count + info.descriptor.create_flag, r.methods);
  }
  // FONT has attribute rows but no methods, which is why it counts as having rows above although
  // its method figure is 0.
  host::ClassInfo font;
  ASSERT_TRUE(host::class_info("MEASURED.FONT", &font));
  EXPECT_TRUE(font.had_attributes);
  EXPECT_FALSE(font.had_methods);
}

// --- initialisation

TEST_F(MeasuredTest, InitialisationChecksTheResolutionAndNamesTheRtfDestination) {
  // The destination must be the whole name, in either case: "RTF" sets the mark and "rtfx" does
  // not. Mode 0 skips the resolution check and builds no layout, so a resolution of 0 then
  // succeeds.
  struct Case {
    double resolution;
    const char* destination;  // null: none
    int32_t mode;
    Status status;
    bool layout;
    int32_t rtf;
  };
  const Case cases[] = {
      {1440.0, "rtf", 1, ST_OK, true, 1},
      {1440.0, "RTF", 1, ST_OK, true, 1},
      {1440.0, "rtfx", 1, ST_OK, true, 0},
      {1440.0, nullptr, 1, ST_OK, true, 0},
      {0.0, nullptr, 1, ST_OUTPUT_FAILED, false, 0},
      {0.0, nullptr, 0, ST_OK, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.destination != nullptr ? c.destination : "-") + " " +
                 std::to_string(c.resolution) + " mode " + std::to_string(c.mode));
    // Otherwise the message of an earlier case would still be found by has_message.
    host::host_records_clear();
    std::vector<ArgRecord> extra = {arg_int(ARG_MEASURE_MODE, c.mode)};
    // The caller's name stays as it was given.
    char name[8] = {};
    if (c.destination != nullptr) {
      std::strcpy(name, c.destination);
      extra.push_back(
          arg_text(ARG_DESTINATION_NAME, name, static_cast<uint32_t>(std::strlen(name))));
    }
    void* doc = nullptr;
    EXPECT_EQ(document(driver(c.resolution), &doc, extra), c.status);
    if (c.destination != nullptr) EXPECT_STREQ(name, c.destination);
    EXPECT_EQ(has_message(580, 760), c.status == ST_OUTPUT_FAILED);
    // After a refused initialisation there is no state worth reading; the status and message were
    // checked above.
    if (doc == nullptr || c.status != ST_OK) continue;
    MeasuredDocState* st = markup_document_part(doc)->doc_state;
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(st->layout != nullptr, c.layout);
    if (st->layout != nullptr) EXPECT_EQ(st->layout->rtf_destination, c.rtf);
  }
}

// --- document start and end

TEST_F(MeasuredTest, DocumentStartSendsOpenSixteenColoursThenDocStart) {
  // Started by hand, because started_document would discard the very events checked here.
  void* doc = nullptr;
  ASSERT_EQ(document(driver(), &doc), ST_OK);
  ArgRecord mode = arg_int(ARG_MEASURE_MODE, 1);
  ASSERT_EQ(invoke_method(doc, nullptr, MID_DOC_START, 1, &mode), ST_OK);
  // One open event, sixteen colours at 1 to 16, and doc_start at 17 make eighteen.
  ASSERT_EQ(events_.size(), 18u);
  EXPECT_EQ(events_[0], "open one 287=\"1252\" 577=\"1033\"");
  EXPECT_EQ(events_[1], "addcolor one 3891=0 3892=0 3893=0 2935=255");
  EXPECT_EQ(events_[3], "addcolor one 3891=0 3892=255 3893=255 2935=255");
  EXPECT_EQ(events_[16], "addcolor one 3891=192 3892=192 3893=192 2935=255");
  EXPECT_EQ(events_[17], "doc_start one 287=\"\" 292=\"\"");
  // The colours are numbered 1 to 16 in their order.
  EXPECT_EQ(markup_document_part(doc)->doc_state->colour_counter, 16);
  const PageLayoutState* p = markup_document_part(doc)->doc_state->layout;
  // In twips, 1440 to the inch: 15840 is an 11-inch page and 1080 is three quarters of an inch.
  EXPECT_EQ(p->page_height, 15840);
  EXPECT_EQ(p->reserved_top, 1080);
  EXPECT_EQ(p->code_page, 1252);
}

// The name has to be given before the start, since the open event is the first thing the start
// sends. An unknown name does not fail; it leaves code page 1252.
TEST_F(MeasuredTest, TheEncodingGivesTheOpenEventsCodePage) {
  struct Case {
    const char* encoding;
    const char* open;
  };
  const Case cases[] = {{"utf-8", "open one 287=\"65001\" 577=\"1033\""},
                        {"wlatin1", "open one 287=\"1252\" 577=\"1033\""},
                        {"no-such", "open one 287=\"1252\" 577=\"1033\""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding);
    events_.clear();
    void* doc = nullptr;
    ASSERT_EQ(document(driver(), &doc), ST_OK);
    ASSERT_EQ(call(doc, MID_DOC_ENCODING, {arg_text(ARG_ENCODING_NAME, c.encoding)}), ST_OK);
    ASSERT_EQ(call(doc, MID_DOC_START, {arg_int(ARG_MEASURE_MODE, 1)}), ST_OK);
    ASSERT_FALSE(events_.empty());
    EXPECT_EQ(events_[0], c.open);
  }
}

// The text appears as 287 in doc_start only when its number is above 1. In the same case the
// document's settings_value goes to the driver, so option 2 leaves 7 there, while 0 and 1 leave 0.
TEST_F(MeasuredTest, Option4316AboveOneGivesTheOptionText) {
  struct Case {
    const char* option;
    const char* doc_start;
    int32_t driver_5004;
  };
  const Case cases[] = {{"0", "doc_start one 287=\"\" 292=\"\"", 0},
                        {"1", "doc_start one 287=\"\" 292=\"\"", 0},
                        {"2", "doc_start one 287=\"2\" 292=\"\"", 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    events_.clear();
    host_option_set_text(nullptr, 4316, c.option, 1, 0);
    void* drv = driver();
    void* doc = nullptr;
    ASSERT_EQ(document(drv, &doc), ST_OK);
    markup_document_part(doc)->settings_value = 7;
    ASSERT_EQ(call(doc, MID_DOC_START, {arg_int(ARG_MEASURE_MODE, 1)}), ST_OK);
    EXPECT_EQ(events_.back(), c.doc_start);
    EXPECT_EQ(markup_oda_part(drv)->settings_5004, c.driver_5004);
  }
}

TEST_F(MeasuredTest, StartWithModeZeroIsTheParentsAlone) {
  void* doc = nullptr;
  ASSERT_EQ(document(driver(), &doc), ST_OK);
  // The call still succeeds with mode 0; the absence of events is what separates it from a
  // measured start.
  ASSERT_EQ(call(doc, MID_DOC_START, {arg_int(ARG_MEASURE_MODE, 0)}), ST_OK);
  EXPECT_TRUE(events_.empty());
}

TEST_F(MeasuredTest, DocumentEndSendsFootnotesWhenPendingOrWhen372IsZero) {
  // footnotes_pending stays 0 here (the next test sets it).
  struct Case {
    int32_t wanted_559, a372;
    bool footnotes;
  };
  // All four combinations are tried: with nothing pending, footnotes_wanted makes no difference,
  // and a 0 in footnotes_372 alone brings the event.
  const Case cases[] = {{1, 1, false}, {0, 1, false}, {0, 0, true}, {1, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.wanted_559) + std::to_string(c.a372));
    void* doc = started_document();
    void* drv = markup_document_part(doc)->output_driver;
    markup_oda_part(drv)->footnotes_wanted = c.wanted_559;
    markup_oda_part(drv)->footnotes_372 = c.a372;
    ASSERT_EQ(call(doc, MID_DOC_END, {}), ST_OK);
    // The event must come first, and the emptiness test keeps the index from reading an empty
    // list.
    EXPECT_EQ(!events_.empty() && events_[0] == "footnotes one", c.footnotes);
    EXPECT_EQ(measured_doc_part(doc)->footnotes_pending, 0);
  }
}

TEST_F(MeasuredTest, FootnotesPendingIsReadFromTheAttribute) {
  void* doc = started_document();
  void* drv = markup_document_part(doc)->output_driver;
  markup_oda_part(drv)->footnotes_wanted = 1;
  // Set through the attribute and not the field, so that the path from attribute to document end
  // is covered.
  ArgRecord pending = arg_int(ARG_FOOTNOTES_PENDING, 1);
  ASSERT_EQ(object_set_attributes(doc, 1, &pending), ST_OK);
  ASSERT_EQ(call(doc, MID_DOC_END, {}), ST_OK);
  ASSERT_FALSE(events_.empty());
  EXPECT_EQ(events_[0], "footnotes one");
}

// A file start first performs the whole document start, so its own events begin at index 18. For
// the pages file the output kind decides: 2 sends Contents, 3 sends PAGES_START and 5 sends
// nothing more.
TEST_F(MeasuredTest, FileStartsSendTheirEventsAfterTheDocumentStart) {
  struct Case {
    int32_t method;
    int32_t output_kind;
    std::vector<std::string> after;  // events after "doc_start"
  };
  const Case cases[] = {
      {MID_DATA_FILE_START,
       0,
       {"data_file start", "data_head start", "data_meta one", "data_auth_oper one",
        "data_title one", "data_stylesheet_link one", "data_head finish", "data_body start"}},
      {MID_CODE_FILE_START,
       0,
       {"code_file start", "code_head start 287=\"H\"", "code_meta start 287=\"M\"",
        "code_auth_oper one", "code_title start 287=\"T\"", "code_head finish", "code_body start"}},
      {MID_PAGES_FILE_START, 2, {"Contents one"}},
      {MID_PAGES_FILE_START, 3, {"PAGES_START one"}},
      {MID_PAGES_FILE_START, 5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.method) + " kind " + std::to_string(c.output_kind));
    events_.clear();
    void* drv = driver();
    for (auto [key, text] :
         {std::pair{ARG_CODE_HEAD, "H"}, {ARG_CODE_META, "M"}, {ARG_CODE_TITLE, "T"}}) {
      // The three texts are attributes of the driver, although the document sends the events that
      // carry them as 287.
      ArgRecord r = arg_text(key, text);
      ASSERT_EQ(object_set_attributes(drv, 1, &r), ST_OK);
    }
    void* doc = nullptr;
    ASSERT_EQ(document(drv, &doc), ST_OK);
    markup_document_part(doc)->output_kind = c.output_kind;
    ASSERT_EQ(call(doc, c.method, {arg_int(ARG_MEASURE_MODE, 1)}), ST_OK);
    ASSERT_GE(events_.size(), 18u);
    EXPECT_EQ(events_[17].substr(0, 9), "doc_start");
    std::vector<std::string> after(events_.begin() + 18, events_.end());
    // code_meta and code_title are one-part events with a text.
    for (std::string& e : after) {
      if (e.rfind("code_meta", 0) == 0 || e.rfind("code_title", 0) == 0) {
        e.replace(e.find(" one"), 4, " start");
      }
    }
    EXPECT_EQ(after, c.after);
  }
}

TEST_F(MeasuredTest, RowHeightsCommitToTheFieldOfTheirFurniture) {
  struct Case {
    int32_t kind;
    // Pointers to members let one loop check a different field in each case; null means that the
    // kind has no field.
    int32_t PageLayoutState::*field;
    int32_t PageLayoutState::*second;  // also raised, or null
  };
  const Case cases[] = {
      {FURNITURE_BODY, &PageLayoutState::body_used, nullptr},
      {FURNITURE_TITLES, &PageLayoutState::titles_height, nullptr},
      {FURNITURE_FOOTNOTES, &PageLayoutState::footnotes_height, nullptr},
      {FURNITURE_DATE_PAGE, &PageLayoutState::header_height, nullptr},
      {FURNITURE_BYLINE, &PageLayoutState::byline_height, &PageLayoutState::body_used},
      {FURNITURE_PARSKIP, &PageLayoutState::parskip_height, nullptr},
      {FURNITURE_CONTINUED, &PageLayoutState::continued_height, nullptr},
      {FURNITURE_CONTENTS_TITLE, nullptr, nullptr},
      {99, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    PageLayoutState p{};
    p.furniture_kind = c.kind;
    p.row_height_max = 240;
    p.row_wrap_lines = 3;
    commit_row_height(&p);
    // The sum over all eight heights catches a write to a field the case does not name. A byline
    // raises two fields, so its total is 480; a kind without a field leaves 0.
    int32_t total = 0;
    for (int32_t* f : {&p.body_used, &p.titles_height, &p.footnotes_height, &p.header_height,
                       &p.byline_height, &p.parskip_height, &p.continued_height, &p.panel_used}) {
      total += *f;
    }
    if (c.field != nullptr) EXPECT_EQ(p.*c.field, 240);
    if (c.second != nullptr) EXPECT_EQ(p.*c.second, 240);
    EXPECT_EQ(total, (c.field != nullptr ? 240 : 0) + (c.second != nullptr ? 240 : 0));
    // The row's own counters are reset for every kind, even one that stores no height, so the next
    // row starts from nothing.
    EXPECT_EQ(p.row_height_max, 0);
    EXPECT_EQ(p.row_wrap_lines, 0);
    EXPECT_EQ(p.extra_height, 0);
  }
  // A table of several panels raises the panel's use too.
  PageLayoutState p{};
  p.table_panel_count = 2;
  p.row_height_max = 100;
  commit_row_height(&p);
  EXPECT_EQ(p.panel_used, 100);
}

TEST_F(MeasuredTest, PageSetUpRestartsTheBodyWithTheContinuedLine) {
  void* doc = started_document();
  MarkupDocumentPart* m = markup_document_part(doc);
  // The first set-up restarts with the body style; a later one on a new
  // body page places the "Continued" line while furniture_kind is 128.
  ASSERT_EQ(call(doc, MID_DOC_PAGE_SETUP, {}), ST_OK);
  // Only the bits in the keep mask may survive a set-up; the requests for a restart are used up by
  // it.
  EXPECT_EQ(m->restart_flags & ~RESTART_KEEP_MASK, 0);
  events_.clear();
  m->restart_flags = RESTART_CONTINUED;
  MeasuredDocState* st = m->doc_state;
  // With no top-margin length in the style, the margin is the minimum less the offset: 100 - 300 =
  // -200.
  st->min_margin_top = 100;
  st->offset_top = 300;
  // Emptying the slot removes any length left by the first set-up, which would otherwise take part
  // in the margin.
  m->style_record[kStyleSlotMarginTop] = arg_empty(ARG_MAIN);
  ASSERT_EQ(call(doc, MID_DOC_PAGE_SETUP, {}), ST_OK);
  ASSERT_GE(events_.size(), 2u);
  EXPECT_EQ(events_.front(), "continue start");
  EXPECT_EQ(events_.back(), "continue finish");
  // The line is placed as a table between the start and finish of the continue pair, and the body
  // is the current furniture again afterwards.
  EXPECT_NE(std::find(events_.begin(), events_.end(), "table start 4119=0 380=\"\""),
            events_.end());
  EXPECT_EQ(st->layout->furniture_kind, FURNITURE_BODY);
  // No top-margin length: max(minimum, 0) - offset, negative here.
  EXPECT_EQ(st->margin_top, -200);
  EXPECT_EQ(m->restart_flags & ~RESTART_KEEP_MASK, 0);
}

// --- text

TEST_F(MeasuredTest, TextWithoutAContainerBecomesEvents) {
  void* doc = started_document();
  // The new-line flag puts a newline event ahead of the text. The second write carries no flag and
  // gets none, and a line break alone gives the same newline event.
  ASSERT_EQ(
      call(doc, MID_WRITE_TEXT, {arg_text(ARG_MAIN, "Hello"), arg_int(ARG_NEW_LINE_FIRST, 1)}),
      ST_OK);
  ASSERT_EQ(call(doc, MID_WRITE_TEXT, {arg_text(ARG_MAIN, "again")}), ST_OK);
  ASSERT_EQ(call(doc, MID_LINE_BREAK, {}), ST_OK);
  const std::vector<std::string> expected = {"newline one", "bodytbl one 287=\"Hello\"",
                                             "bodytbl one 287=\"again\"", "newline one"};
  EXPECT_EQ(events_, expected);
}

TEST_F(MeasuredTest, TextInAContainerCellCarriesTheMarks) {
  void* doc = started_document();
  void* cell = recording_cell();
  objects_.push_back(cell);
  MarkupDocumentPart* m = markup_document_part(doc);
  // From here on text goes into the cell and no longer becomes events, which the empty event list
  // confirms below.
  m->container_cell = cell;
  ASSERT_EQ(call(doc, MID_LINE_BREAK, {}), ST_OK);
  ASSERT_EQ(call(doc, MID_CONTAINER_TEXT, {arg_int(ARG_SUPPRESS_TEXT, 1), arg_text(ARG_MAIN, "x")}),
            ST_OK);
  ASSERT_EQ(call(doc, MID_CONTAINER_BREAK, {arg_int(ARG_SUPPRESS_BREAK, 1)}), ST_OK);
  ASSERT_EQ(call(doc, MID_CONTAINER_TEXT, {arg_int(ARG_SUPPRESS_TEXT, 0), arg_text(ARG_MAIN, "y")}),
            ST_OK);
  ASSERT_EQ(call(doc, MID_CONTAINER_BREAK, {arg_int(ARG_SUPPRESS_BREAK, 0)}), ST_OK);
  // Five calls leave three entries: the suppressed text and the suppressed break do not reach the
  // cell at all. The length is given explicitly, and n is no hexadecimal digit, so the escape ends
  // before it.
  const std::vector<std::string> expected = {std::string("\x03n", 2), "y", std::string("\x03n", 2)};
  EXPECT_EQ(g_cell.texts, expected);
  EXPECT_TRUE(events_.empty());
  // The mark texts the document answers.
  ArgRecord r = arg_empty(ARG_MAIN);
  ASSERT_EQ(call(doc, MID_LINE_BREAK_TEXT, {r}), ST_OK);
  // The answer is read from this array, so invoke_method is called directly; call would fill a
  // copy.
  ArgRecord answer[] = {arg_empty(ARG_MAIN)};
  ASSERT_EQ(invoke_method(doc, nullptr, MID_NBSP_TEXT, 1, answer), ST_OK);
  EXPECT_EQ(std::string(answer[0].text(), answer[0].text_length()), std::string("\x03_", 2));
  // Styled cell text: the text, then the style text as attribute 810, and 811.
  ASSERT_EQ(call(doc, MID_CELL_TEXT_STYLED,
                 {arg_text(ARG_MAIN, "t"), arg_text(ARG_MAIN, "bold"),
                  arg_text(ARG_STYLE_TEXT_811, "s")}),
            ST_OK);
  ASSERT_EQ(g_cell.attributes.size(), 2u);
  EXPECT_EQ(g_cell.attributes[0], (std::pair<int16_t, std::string>{ARG_STYLE_TEXT, "bold"}));
  EXPECT_EQ(g_cell.attributes[1], (std::pair<int16_t, std::string>{ARG_STYLE_TEXT_811, "s"}));
  // The cell was lent to the document by the test, so the link is taken back before both are
  // destroyed.
  m->container_cell = nullptr;
}

TEST_F(MeasuredTest, StyledTextLeadsWithAMarkTheDocumentsTableResolves) {
  void* doc = started_document();
  // Without a container cell styled text writes nothing and succeeds.
  EXPECT_EQ(call(doc, MID_STYLED_TEXT, {arg_text(ARG_MAIN, "lost")}), ST_OK);
  EXPECT_TRUE(events_.empty());
  void* cell = recording_cell();
  objects_.push_back(cell);
  MarkupDocumentPart* m = markup_document_part(doc);
  m->container_cell = cell;
  ASSERT_EQ(call(doc, MID_STYLED_TEXT, {arg_text(ARG_MAIN, "word")}), ST_OK);
  // The mark and the text arrive as two separate writes, the mark first.
  ASSERT_EQ(g_cell.texts.size(), 2u);
  const std::string mark = g_cell.texts[0];
  // Three lead characters and a handle of 16 characters.
  ASSERT_EQ(mark.size(), 19u);
  EXPECT_EQ(mark.substr(0, 3), std::string("\x03S:", 3));
  EXPECT_EQ(g_cell.texts[1], "word");
  void* style = nullptr;
  EXPECT_EQ(host_handle_from_text(doc, mark.data() + 3, 16, &style), ST_OK);
  EXPECT_NE(style, nullptr);
  // A mark made up in data names nothing, nor does a mark of another document.
  std::string forged = mark.substr(3);
  // Changes the last of the 16 characters to one that surely differs: '0' becomes '1' and anything
  // else becomes '0'.
  forged[15] = forged[15] == '0' ? '1' : '0';
  EXPECT_EQ(host_handle_from_text(doc, forged.data(), 16, &style), ST_NOT_FOUND);
  EXPECT_EQ(host_handle_from_text(doc, "H0000000DEADBEEF", 16, &style), ST_NOT_FOUND);
  // Handles are resolved per document: the text that names a style in the first document is not
  // found in the second.
  void* other = started_document();
  EXPECT_EQ(host_handle_from_text(other, mark.data() + 3, 16, &style), ST_NOT_FOUND);
  m->container_cell = nullptr;
}

TEST_F(MeasuredTest, UserTextIsAOneCellTableElseAParagraphSkip) {
  void* doc = started_document();
  ASSERT_EQ(call(doc, MID_USER_TEXT, {arg_text(ARG_TEXT, "Note")}), ST_OK);
  const std::vector<std::string> expected = {
      "table start 4119=0 380=\"USERTEXT\"",
      "data start 287=\"Note\" 103=20 840=1 841=1 842=1 843=1 380=\"USERTEXT\" 211=0 2538=0",
      "data finish 211=0 2538=0", "table finish"};
  EXPECT_EQ(events_, expected);
  events_.clear();
  // An empty text asks the driver for a paragraph skip.
  EXPECT_EQ(call(doc, MID_USER_TEXT, {arg_text(ARG_TEXT, "")}), ST_OK);
  EXPECT_TRUE(events_.empty());
}

TEST_F(MeasuredTest, TextBlocksAreTablesForDocumentsOfKindT) {
  // The same call is made for both kinds. Kind T sends the four events of a table with one cell,
  // while a blank kind succeeds without sending an event.
  for (char kind : {'T', ' '}) {
    SCOPED_TRACE(kind);
    void* doc = started_document();
    markup_document_part(doc)->doc_kind = kind;
    ASSERT_EQ(call(doc, MID_TEXT_BLOCK, {arg_text(ARG_TEXT, "Block")}), ST_OK);
    EXPECT_EQ(names().size(), kind == 'T' ? 4u : 0u);
  }
}

// --- the inline style function

TEST_F(MeasuredTest, StyleArgumentsSplitAfterTheirGroup) {
  // The split answers a length, counted from the start and including leading blanks. For "data
  // [color=red] more" it is 16, through the closing bracket. A bracket inside quotes does not
  // close the group, and a lone word takes its following blank along.
  struct Case {
    const char* text;
    const char* spec;
  };
  const Case cases[] = {
      {"data [color=red] more", "data [color=red]"},
      {"  data  {font_weight=bold} x", "  data  {font_weight=bold}"},
      {"[color=red]rest", "[color=red]"},
      {"data [font_face='a]b'] tail", "data [font_face='a]b']"},
      {"data [x=\"]\"] tail", "data [x=\"]\"]"},
      {"data [color=red", "data [color=red"},          // no closing bracket: to the end
      {"data [x='open] tail", "data [x='open] tail"},  // an open quote: to the end
      {"word only", "word "},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const int32_t n = style_argument_split(c.text, static_cast<int32_t>(std::strlen(c.text)));
    EXPECT_EQ(std::string(c.text, static_cast<size_t>(n)), c.spec);
  }
}

// Reads the text a GENTEXT object has gathered. A failed read and an object without text both give
// an empty string, so an empty result does not tell them apart.
std::string builder_text(void* builder) {
  ArgRecord r = arg_empty(ARG_NAME_TEXT, AT_TEXT);
  if (object_get_attributes(builder, 1, &r) != ST_OK || r.address == nullptr) return {};
  return std::string(r.text(), r.text_length());
}

TEST_F(MeasuredTest, InlineFunctionsOtherThanStyleAnswerTheirText) {
  void* doc = started_document();
  struct Case {
    const char* name;
    const char* args;
    const char* result;
  };
  // The arguments are the answer when there are any; without them it is the function's name in
  // lower case, so RAW gives raw.
  const Case cases[] = {{"dest", "x", "x"}, {"raw", "", "raw"}, {"RAW", "", "raw"}, {"", "", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    void* result = nullptr;
    ASSERT_EQ(host::object_new("RPX", "GENTEXT", &result), ST_OK);
    objects_.push_back(result);
    // A writable copy, so that a change to the caller's name would be noticed; it holds names of
    // up to seven characters.
    char name[8] = {};
    std::strcpy(name, c.name);
    ASSERT_EQ(call(doc, MID_INLINE_FUNCTION,
                   {arg_text(ARG_FUNCTION_NAME, name, static_cast<uint32_t>(std::strlen(name))),
                    arg_text(ARG_FUNCTION_ARGS, c.args), arg_object(ARG_FUNCTION_RESULT, result)}),
              ST_OK);
    EXPECT_EQ(builder_text(result), c.result);
    EXPECT_STREQ(name, c.name);  // the caller's name is not changed
  }
}

TEST_F(MeasuredTest, TheStyleFunctionGivesAMarkAndTheContent) {
  void* doc = started_document();
  struct Case {
    const char* name;
    // With 0x20 the style's texts before and after are left out, while the mark remains. A
    // font_mode of 1 gives an empty result.
    int32_t flags;
    int32_t font_mode;
    bool marked;
  };
  const Case cases[] = {{"style", 0, 0, true}, {"STYLE", 0x20, 0, true}, {"style", 0, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.flags));
    MarkupDocumentPart* m = markup_document_part(doc);
    m->doc_state->layout->font_mode = c.font_mode;
    // The current style's texts before and after.
    m->style_record[55] = arg_text(55, "<");
    m->style_record[53] = arg_text(53, ">");
    void* result = nullptr;
    ASSERT_EQ(host::object_new("RPX", "GENTEXT", &result), ST_OK);
    objects_.push_back(result);
    ASSERT_EQ(call(doc, MID_INLINE_FUNCTION,
                   {arg_text(ARG_FUNCTION_NAME, c.name),
                    arg_text(ARG_FUNCTION_ARGS, "data [color=red] big"),
                    arg_object(ARG_FUNCTION_RESULT, result), arg_int(ARG_FUNCTION_FLAGS, c.flags)}),
              ST_OK);
    const std::string text = builder_text(result);
    if (!c.marked) {
      EXPECT_EQ(text, "");
      continue;
    }
    ASSERT_GE(text.size(), 19u);
    EXPECT_EQ(text.substr(0, 3), std::string("\x03S:", 3));
    // The 19 characters of the mark come first. The style group ends at its bracket, so the
    // content is " big" with its blank, enclosed in "<" and ">" unless the flag is set.
    EXPECT_EQ(text.substr(19), c.flags == 0x20 ? " big" : "< big>");
    void* style = nullptr;
    EXPECT_EQ(host_handle_from_text(doc, text.data() + 3, 16, &style), ST_OK);
  }
}

// The document's upper estimate of the rows a page holds: its body height
// over one line of the data font.
TEST_F(MeasuredTest, TheRowsAPageHoldsAreEstimatedFromTheDataLine) {
  void* doc = started_document();
  const MeasuredDocState* st = markup_document_part(doc)->doc_state;
  ASSERT_GT(st->body_height, 0);
  ArgRecord estimate = arg_int(ARG_ROWS_ESTIMATE, 0);
  ASSERT_EQ(object_get_attributes(doc, 1, &estimate), ST_OK);
  // Helvetica 10 pt: a line is about 230 twips, so a letter page body of
  // 9 inches holds a little over fifty rows.
  EXPECT_GT(estimate.as_int(), 45);
  // Nine inches are 12960 twips, and at 230 a line that makes 56 rows, well inside both limits.
  EXPECT_LT(estimate.as_int(), 60);
  // Ties the estimate to the actual body height: a row may not be counted as less than 200 twips.
  EXPECT_LE(estimate.as_int() * 200, st->body_height);
}

// --- layout regions and the system container

TEST_F(MeasuredTest, LayoutRegionsAreSentOnlyWhenTheDriverAsks) {
  void* doc = started_document();
  MarkupDocumentPart* m = markup_document_part(doc);
  ASSERT_EQ(call(doc, MID_LAYOUT_REGION, {arg_int(ARG_REGION_VALUE, 4)}), ST_OK);
  EXPECT_TRUE(events_.empty());
  markup_oda_part(m->output_driver)->regions_on = 1;
  // Depth 0 selects the first region, the one whose sizes are filled in below.
  ArgRecord depth = arg_int(ARG_LAYOUT_DEPTH, 0);
  ASSERT_EQ(object_set_attributes(doc, 1, &depth), ST_OK);
  LayoutRegion& r = m->doc_state->regions[0];
  r.x = 100;
  r.y = 200;
  r.width = 3000;
  r.height = 4000;
  ASSERT_EQ(call(doc, MID_LAYOUT_REGION, {arg_int(ARG_REGION_VALUE, 4)}), ST_OK);
  ASSERT_EQ(events_.size(), 1u);
  // The first two values are the region's place moved by 1080, 100 to 1180 and 200 to 1280; the
  // next two are the place as stored. Height comes before width.
  EXPECT_EQ(events_[0],
            "layout_region start 5075=1180 5076=1280 5077=100 5078=200 5079=4000 5080=3000");
  EXPECT_EQ(r.value_2128, 4);
  // An open region is closed first.
  events_.clear();
  r.flags = REGION_OPEN;
  // Called without a value this time, which stores -1 in place of the earlier 4.
  ASSERT_EQ(call(doc, MID_LAYOUT_REGION, {}), ST_OK);
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[0], "layout_region finish 2541=1");
  EXPECT_EQ(r.value_2128, -1);
  // The region opened by the last call is still open, so the layout's end has to send its finish
  // before layout_end.
  events_.clear();
  ASSERT_EQ(call(doc, MID_LAYOUT_START, {}), ST_OK);
  ASSERT_EQ(call(doc, MID_LAYOUT_END, {}), ST_OK);
  const std::vector<std::string> expected = {"layout_start one", "layout_region finish 2541=1",
                                             "layout_end one"};
  EXPECT_EQ(events_, expected);
}

TEST_F(MeasuredTest, TheSystemContainerIsATwoRowTable) {
  void* doc = started_document();
  ASSERT_EQ(call(doc, MID_SYSTEM_CONTAINER, {}), ST_OK);
  EXPECT_EQ(events_.front(), "table start 4119=0 380=\"\"");
  ASSERT_GE(events_.size(), 2u);
  EXPECT_NE(events_[1].find("380=\"SysTitleAndFooterContainer\""), std::string::npos) << events_[1];
  EXPECT_EQ(events_.back(), "table finish");
  // A document whose images failed refuses it.
  markup_document_part(doc)->image_failed = 1;
  EXPECT_EQ(call(doc, MID_SYSTEM_CONTAINER, {}), ST_OUTPUT_FAILED);
}

// --- fonts and colours

Status add_font(void* doc, const char* name, double size, void** font_out) {
  std::vector<ArgRecord> style(kStyleRecordEntries);
  // Every entry gets its slot number as key with no value, so the font request sees just the
  // family and size set below as given.
  for (size_t i = 0; i < style.size(); ++i) style[i] = arg_empty(static_cast<int16_t>(i));
  if (name != nullptr) style[kStyleSlotFontFamily] = arg_text(kStyleSlotFontFamily, name);
  style[kStyleSlotFontSize] = arg_double(kStyleSlotFontSize, size);
  // The first record passes the style array by reference; the second is the place where the
  // manager puts the font object.
  ArgRecord request[] = {arg_ref(ARG_MAIN, style.data(), kStyleRecordEntries),
                         arg_object(ARG_MAIN, nullptr)};
  const Status s =
      invoke_method(markup_document_part(doc)->env_manager, nullptr, MID_ENV_FONT, 2, request);
  *font_out = request[1].as_ptr();
  return s;
}

TEST_F(MeasuredTest, FontsWithOneTableNameShareANumber) {
  void* doc = started_document();
  void* a = nullptr;
  void* b = nullptr;
  void* c = nullptr;
  ASSERT_EQ(add_font(doc, "Times", 10, &a), ST_OK);
  ASSERT_EQ(add_font(doc, "TIMES", 12, &b), ST_OK);
  ASSERT_EQ(add_font(doc, "Courier", 10, &c), ST_OK);
  // Three fonts give two events: names are compared without regard to case, and a different size
  // does not call for a new entry.
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[0],
            "addfont one 3895=0 3889=1 296=\"WUGFTMRM\" 287=\"Times\" 577=\"\" 103=\"\" 1646=\"\" "
            "1030=\"\"");
  EXPECT_EQ(events_[1].substr(0, 40), "addfont one 3895=0 3889=2 296=\"WUGFCOUR\"");
  // The number is held in the font's metrics record, reached through an attribute that answers a
  // pointer to it.
  auto index_of = [](void* font) {
    ArgRecord r = arg_pointer(ARG_FONT_RECORD, nullptr);
    EXPECT_EQ(object_get_attributes(font, 1, &r), ST_OK);
    return static_cast<const FontMetrics*>(r.as_ptr())->index;
  };
  EXPECT_EQ(index_of(a), 1);
  EXPECT_EQ(index_of(b), 1);
  EXPECT_EQ(index_of(c), 2);
  // The table name is the font object's 577.
  ArgRecord name = arg_empty(ARG_TITLE_TEXT, AT_TEXT);
  ASSERT_EQ(object_get_attributes(a, 1, &name), ST_OK);
  EXPECT_EQ(std::string(name.text(), name.text_length()), "WUGFTMRM\\Times");
  // With GENERIC on no PANOSE is looked up: 577 is empty above.
  // Announcing again sends the fonts oldest first, then the colours.
  events_.clear();
  ASSERT_EQ(call(markup_document_part(doc)->env_manager, MID_ANNOUNCE_AGAIN, {}), ST_OK);
  ASSERT_GE(events_.size(), 2u);
  EXPECT_NE(events_[0].find("3889=1 "), std::string::npos);
  EXPECT_NE(events_[1].find("3889=2 "), std::string::npos);
}

// Without GENERIC a font's PANOSE comes from the settings store, and a
// name in angle brackets is the alias the store gives.
TEST_F(MeasuredTest, SettingsGiveAliasesAndPanose) {
  host::settings_set("RPX\\FONTS", "<heading>", host::SETTING_TEXT, "Palatino");
  // The length is given because the value is binary; its ten bytes are expected as twenty digits
  // in the event.
  const std::string panose("\x02\x02\x06\x03\x05\x04\x05\x02\x03\x04", 10);
  host::settings_set("CORE\\PRINTING\\FREETYPE\\FONTS\\<ttf> Times\\CODE\\204", "PANOSE",
                     host::SETTING_BINARY, panose);
  // Switches on the lookup that SetUp turns off, and it has to happen before the fonts are added.
  host::option_set_by_name("GENERIC", "0");
  void* doc = started_document();
  void* a = nullptr;
  void* b = nullptr;
  ASSERT_EQ(add_font(doc, "<heading>", 10, &a), ST_OK);
  ASSERT_EQ(add_font(doc, "Times", 10, &b), ST_OK);
  // The option and the store belong to the host, so both are put back before the ASSERT below,
  // which would leave the test early.
  host::option_set_by_name("GENERIC", "1");
  host::settings_clear();
  std::vector<std::string> fonts;
  // The document was started with its colour events cleared, but other events may lie between the
  // fonts, so they are picked out by name.
  for (const std::string& e : events_) {
    if (e.rfind("addfont", 0) == 0) fonts.push_back(e);
  }
  ASSERT_EQ(fonts.size(), 2u);
  EXPECT_NE(fonts[0].find("287=\"Palatino\" 577=\"\""), std::string::npos) << fonts[0];
  // Regular is asked first; the bold sub-key answers when it is the only one.
  EXPECT_NE(fonts[1].find("287=\"Times\" 577=\"02020603050405020304\""), std::string::npos)
      << fonts[1];
}

TEST_F(MeasuredTest, FontDumpPrintsTheNameWithItsLength) {
  // Set before the font is added, since the dump is written while that happens, and switched off
  // again before the log is read.
  host::option_set_by_name("DEBUGLIST", "Font_Dump");
  void* doc = started_document();
  void* font = nullptr;
  ASSERT_EQ(add_font(doc, "Courier", 10, &font), ST_OK);
  host::option_set_by_name("DEBUGLIST", "");
  std::vector<std::string> lines;
  for (const host::Recorded& r : host::host_records()) {
    // The host keeps messages of other kinds in the same list; the dump consists of log records.
    if (r.kind == host::RecordKind::Log) lines.push_back(r.text);
  }
  ASSERT_GE(lines.size(), 17u);
  EXPECT_EQ(lines[0], "struct FONT -----------------------");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "      len = 7"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "      buf = Courier"), lines.end());
  // A size of 10 points is held in tenths, hence 100; the length 7 is that of "Courier".
  EXPECT_NE(std::find(lines.begin(), lines.end(), "   deciPoints = 100"), lines.end());
}

TEST_F(MeasuredTest, ColoursOfKindNinetyNineGetNumberZero) {
  void* doc = started_document();
  void* manager = markup_document_part(doc)->env_manager;
  std::vector<ArgRecord> source(kStyleRecordEntries), dest(kStyleRecordEntries);
  // Both arrays need keyed empty entries, because the resolver reads one and fills the other slot
  // by slot.
  for (size_t i = 0; i < source.size(); ++i) {
    source[i] = arg_empty(static_cast<int16_t>(i));
    dest[i] = arg_empty(static_cast<int16_t>(i));
  }
  source[101] = arg_text(ARG_VALUE, "no-such-colour");  // resolves to kind 99
  source[102] = arg_text(ARG_VALUE, "red");
  source[71] = arg_dimension(71, 30, 1);  // 600 twips: limited to 240
  source[72] = arg_dimension(72, 2, 1);   // 40 twips
  ASSERT_EQ(call(manager, MID_ENV_RESOLVE,
                 {arg_ref(ARG_STYLE_ARRAY, dest.data(), kStyleRecordEntries),
                  arg_ref(ARG_SOURCE_FONT, source.data(), kStyleRecordEntries)}),
            ST_OK);
  // Slot 101 names no colour: number 0 and no event; 102 is announced and
  // numbered after the sixteen standard colours.
  EXPECT_EQ(dest[101].as_int(), 0);
  EXPECT_EQ(dest[102].as_int(), 17);
  std::vector<std::string> colours;
  for (const std::string& e : events_) {
    if (e.rfind("addcolor", 0) == 0) colours.push_back(e);
  }
  // Neither the unknown colour nor the unset ones send an event, which leaves red alone.
  ASSERT_EQ(colours.size(), 1u);
  EXPECT_EQ(colours[0], "addcolor one 3891=255 3892=0 3893=0");
  // Unset colours: 1 (102: 0), marked as the default.
  EXPECT_EQ(dest[103].as_int(), 1);
  // The value 1 could also be a real colour number; the marker is what shows that it was filled in
  // as a default.
  EXPECT_EQ(arg_not_held(dest[103]), kDefaultMarker);
  EXPECT_EQ(dest[71].as_double(), 240);
  EXPECT_EQ(dest[72].as_double(), 40);
  EXPECT_EQ(dest[65].as_double(), 1);  // unset: 1, marked as the default
  EXPECT_EQ(arg_not_held(dest[65]), kDefaultMarker);
  // Slot 13 was left empty in the source and gets a text default.
  EXPECT_EQ(std::string(dest[13].text(), dest[13].text_length()), "SOLID");
}

}  // namespace
}  // namespace qor::testing
