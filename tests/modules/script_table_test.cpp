// The script table on a recording document, with a test output driver that
// answers the settings the table reads and a test subclass that records the
// renderer a collecting table picks at its end.
#include "common/abi/script_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "common/abi/css.h"
#include "common/abi/document.h"
#include "common/abi/inline_element.h"
#include "common/invoke.h"
#include "common/support.h"
#include "host/classes.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/output/output.h"
#include "host/output/trace.h"
#include "tests/modules/module_test_support.h"

namespace qor {
namespace {

// The recording methods are plain functions with no access to the fixture, so they share this one
// list. It lives as long as the process; SetUp and taken() empty it, and a test that skips a
// step's entries clears it itself.
std::vector<std::string>& log() {
  static std::vector<std::string> kept;
  return kept;
}

// The records of a call, without receiver and method number.
std::string line(const void* receiver, int32_t number, int32_t count, ArgRecord* args) {
  // The logged call names the receiver and method before its records, which start at the first "
  // {". The cut at brace + 1 drops the space too, so a result begins with "{"; a call without
  // records gives an empty string.
  const std::string l = host::call_log_line(receiver, number, count, args);
  const size_t brace = l.find(" {");
  return brace == std::string::npos ? std::string() : l.substr(brace + 1);
}

// While set, every event also shows the right border the style holds then.
ArgRecord*& watched_style() {
  // Null means that no style is watched. The pointer usually refers to an array on a test's stack,
  // so it has to be reset before that array's lifetime matters again; the cell fixture does this
  // in TearDown.
  static ArgRecord* style = nullptr;
  return style;
}

// The document's character map (2691): texts are written as they are.
Status translate_as_is(void*, const BindingData*, int32_t, int32_t, ArgRecord*) {
  return ST_OK;
}

// The document's raw-markup question (818): no text is raw markup here.
Status answer_not_raw(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  // The answer goes into the second record, replacing its key as well as its value. A call with
  // fewer records has no place for an answer and is left as it is.
  if (count >= 2) args[1] = arg_int(0, 0);
  return ST_OK;
}

// Replaces the document's event method and does not call the parent, so events end in the log and
// no tagset is run for them.
Status record_event(void* document, const BindingData*, int32_t number, int32_t count,
                    ArgRecord* args) {
  // The leading "E" is what tells an event from a plain method call when taken() shortens the log.
  std::string l = "E" + line(document, number, count, args);
  if (ArgRecord* style = watched_style(); style != nullptr) {
    const ArgRecord& width = style[SE_BORDER_RIGHT_WIDTH];
    const ArgRecord& colour = style[SE_BORDER_RIGHT_COLOUR];
    // The style holds the width as a pointer to a double, and to_string prints six decimals, so a
    // width of 1 with the colour blue is shown as " [1.000000 blue]". An absent width shows as
    // zero and an absent colour as nothing.
    l += " [" +
         std::to_string(width.as_ptr() != nullptr ? *static_cast<double*>(width.as_ptr()) : 0) +
         " " + std::string(colour.text() != nullptr ? colour.text() : "", colour.text_length()) +
         "]";
  }
  log().push_back(l);
  return ST_OK;
}

// A call kept as its number, then its records.
Status record_call(void* object, const BindingData*, int32_t number, int32_t count,
                   ArgRecord* args) {
  // The number comes first and a space follows only when there are records: "815" alone, or "807
  // {854:0}". taken() relies on this and cuts at the first space.
  const std::string records = line(object, number, count, args);
  log().push_back(std::to_string(number) + (records.empty() ? "" : " " + records));
  return ST_OK;
}

// A slot's object measuring itself: 924 = 77.
Status answer_size(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  // Logging each measurement lets a test count how often the table asked, which the answer alone
  // would not show.
  log().push_back("3636");
  // The key of the caller's record is kept and only its value is replaced, so the caller still
  // finds the answer under the key it asked for.
  if (count > 0) args[0] = arg_int(args[0].key, 77);
  return ST_OK;
}

// Data the test document adds behind its parent's. kDocumentAttrs maps every field to an
// attribute, so a value stored here by a test is what a read of that attribute gives.
struct TestDocumentPart {
  int32_t hold;         // 5721
  int32_t broadcast;    // 6112
  void* pagination;     // 2842
  void* style;          // 2479
  void* current_table;  // 662
  int32_t render_mode;  // 5268
  int32_t raw_mode;     // 5205
};
// Settings of the test output driver, exposed through kDriverAttrs. The table copies the extent
// mode and border collapse when it is created, so a test sets those two before it makes the table;
// the hold count is looked at again at each table end.
struct TestDriverPart {
  int32_t extent_mode;      // 6275
  int32_t border_collapse;  // 5969
  int32_t redefine;         // 6184
  int32_t hold_count;       // 6050
};
// The record pointer is exposed as the style-record attribute. In the held-table test it carries a
// TableGroupRecord, which is how the table gets from its group object to the record it updates.
struct TestGroupPart {
  void* record;  // 2479
};
// Stands for output still pending after rendering. The rendering methods are replaced by recorders
// that do not set it, so a test chooses its value by hand.
struct TestTablePart {
  int32_t pending;  // 3689
};

// Gives the size of the data before a subclass's own fields. The result of class_info is not
// checked here, so the class must be defined before its size is asked for.
int32_t parent_size(const char* name) {
  host::ClassInfo info;
  host::class_info(name, &info);
  return static_cast<int32_t>(info.instance_size);
}

// Class definitions outlast a single test, so the first test to get here defines them and later
// ones return at once. TSTB.DOCUMENT is defined first and serves as the mark that the work was
// done.
void define_classes() {
  host::ClassInfo info;
  if (host::class_info("TSTB.DOCUMENT", &info)) return;
  // The script table class is offered by its module on first request.
  void* probe = nullptr;
  // This has to come before the test table is defined: the parent SCRIPT.TABLE must exist, and its
  // instance size is needed for the offset of the pending field.
  ASSERT_EQ(host::object_new("script", "table", &probe), ST_OK);
  host::object_destroy(probe);

  static constexpr host::HostMethod kDocument[] = {{MID_EVENT, &record_event},
                                                   {MID_IS_RAW_MARKUP, &answer_not_raw},
                                                   {MID_TRANSLATE_TEXT, &translate_as_is}};
  // Attribute offsets count from the start of the instance's data.
  const int32_t document_base = parent_size("ZODIR.DOCUMENT");
  // The rows are static because their offsets are worked out once, when this line is first
  // reached; document_base must be known by then.
  static const AttrRow kDocumentAttrs[] = {
      host::host_attr_row(ATTR_DOC_HOLD, document_base + offsetof(TestDocumentPart, hold),
                          ATTR_PLAIN, AT_INT),
      host::host_attr_row(ATTR_DOC_BROADCAST, document_base + offsetof(TestDocumentPart, broadcast),
                          ATTR_PLAIN, AT_INT),
      host::host_attr_row(ARG_LAYOUT_RECORD, document_base + offsetof(TestDocumentPart, pagination),
                          ATTR_PLAIN, AT_POINTER),
      host::host_attr_row(ARG_STYLE_RECORD, document_base + offsetof(TestDocumentPart, style),
                          ATTR_PLAIN, AT_POINTER),
      host::host_attr_row(ATTR_DOC_CURRENT_TABLE,
                          document_base + offsetof(TestDocumentPart, current_table), ATTR_PLAIN,
                          AT_OBJECT),
      host::host_attr_row(ATTR_DOC_RENDER_MODE,
                          document_base + offsetof(TestDocumentPart, render_mode), ATTR_PLAIN,
                          AT_INT),
      host::host_attr_row(ATTR_DOC_RAW_MODE, document_base + offsetof(TestDocumentPart, raw_mode),
                          ATTR_PLAIN, AT_INT)};
  // The numbers 3 and 7 are the lengths of the method and attribute arrays. They are written by
  // hand, so adding an entry to either array means changing its count here.
  host::host_class_define({"TSTB", "DOCUMENT", "ZODIR.DOCUMENT", sizeof(TestDocumentPart),
                           kDocument, 3, kDocumentAttrs, 7});

  static constexpr host::HostMethod kDriver[] = {{MID_RUNNER_ITEM_START, &record_call},
                                                 {MID_RUNNER_ITEM_FINISH, &record_call}};
  // These offsets carry no parent size, unlike the document's. own_part() does add the size of
  // BASE.OBJECT, so both reach the same bytes as long as that class has no instance data of its
  // own.
  static const AttrRow kDriverAttrs[] = {
      host::host_attr_row(ATTR_ODA_EXTENT_MODE, offsetof(TestDriverPart, extent_mode), ATTR_PLAIN,
                          AT_INT),
      host::host_attr_row(ATTR_ODA_BORDER_COLLAPSE, offsetof(TestDriverPart, border_collapse),
                          ATTR_PLAIN, AT_INT),
      host::host_attr_row(ATTR_ODA_REDEFINE_TITLES, offsetof(TestDriverPart, redefine), ATTR_PLAIN,
                          AT_INT),
      host::host_attr_row(ATTR_ODA_HOLD_COUNT, offsetof(TestDriverPart, hold_count), ATTR_PLAIN,
                          AT_INT)};
  host::host_class_define(
      {"TSTB", "ODA", "BASE.OBJECT", sizeof(TestDriverPart), kDriver, 2, kDriverAttrs, 4});

  // A group object, a slot object, an open row or cell: whatever the table
  // calls on them is kept.
  static constexpr host::HostMethod kOther[] = {
      {MID_GET_SIZE, &answer_size},  {MID_WRITE_TEXT, &record_call}, {MID_LINE_BREAK, &record_call},
      {MID_ROW_CELLS, &record_call}, {MID_ROW_FLUSH, &record_call},  {MID_CELL_OPEN, &record_call},
      {MID_CELL_CLOSE, &record_call}};
  static const AttrRow kOtherAttrs[] = {host::host_attr_row(
      ARG_STYLE_RECORD, offsetof(TestGroupPart, record), ATTR_PLAIN, AT_POINTER)};
  host::host_class_define(
      {"TSTB", "OTHER", "BASE.OBJECT", sizeof(TestGroupPart), kOther, 7, kOtherAttrs, 1});

  // The renderers and the steps that other parts of the table class bring
  // are kept by name; so are the row and cell events the table asks for.
  static constexpr host::HostMethod kTable[] = {
      {MID_COLLECTED_RENDER, &record_call},   {MID_PLACE, &record_call},
      {MID_CONTENT_WRITE, &record_call},      {MID_TABLE_PREPARE, &record_call},
      {MID_TABLE_NOTES_BEFORE, &record_call}, {MID_TABLE_NOTES_AFTER, &record_call},
      {MID_ROW_OPEN, &record_call},           {MID_CELL_OPEN, &record_call},
      {MID_CELL_CLOSE, &record_call}};
  // The field lies behind all data of the script table, so the parent's size is added. Without it
  // the attribute would read a field of ScriptTableRecord instead.
  static const AttrRow kTableAttrs[] = {host::host_attr_row(
      ATTR_PENDING_OUTPUT, parent_size("SCRIPT.TABLE") + offsetof(TestTablePart, pending),
      ATTR_PLAIN, AT_INT)};
  host::host_class_define(
      {"TSTB", "TABLE", "SCRIPT.TABLE", sizeof(TestTablePart), kTable, 9, kTableAttrs, 1});
}

// The test class's own fields, after those of its parent class.
template <class T>
T* own_part(void* object, const char* parent) {
  // The parent named must be the one the object's class was defined with; the cast checks nothing,
  // and another name would give a pointer to the wrong bytes.
  return reinterpret_cast<T*>(static_cast<uint8_t*>(object) + kInstanceDataOffset +
                              parent_size(parent));
}

ScriptTableRecord* rec(void* table) {
  // The script table's record starts right at the instance data, with no parent size to add. A
  // TSTB table puts its own fields behind it, so this works for both the test subclass and the
  // module's class.
  return reinterpret_cast<ScriptTableRecord*>(static_cast<uint8_t*>(table) + kInstanceDataOffset);
}

// The records are taken by value, so whatever a method writes into them is lost with the call.
// Tests that need an answer call invoke_method on a vector or array they keep.
Status call(void* object, int32_t number, std::vector<ArgRecord> records = {}) {
  return invoke_method(object, nullptr, number, static_cast<int32_t>(records.size()),
                       records.data());
}

// Sets up a recording document owned by a test driver and keeps a list of the objects made during
// a test. Tests drive a table by method numbers, often change its record directly, and compare the
// shared log with the expected sequence.
class ScriptTableTest : public testing::ModulesTest {
 protected:
  void SetUp() override {
    ModulesTest::SetUp();
    define_classes();
    ASSERT_EQ(host::object_new("TSTB", "ODA", &driver_), ST_OK);
    ASSERT_EQ(host::object_new("TSTB", "DOCUMENT", &document_), ST_OK);
    // A table finds its driver through the document's owner, so this link must stand before the
    // first table is created.
    generic_document_part(document_)->owner = driver_;
    log().clear();
  }
  void TearDown() override {
    // Objects go in reverse order of creation and before the document and driver they refer to. A
    // table made later may hold earlier ones, so the newest is destroyed first.
    for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) host::object_destroy(*it);
    host::object_destroy(document_);
    host::object_destroy(driver_);
  }
  TestDriverPart* driver() { return own_part<TestDriverPart>(driver_, "BASE.OBJECT"); }
  TestDocumentPart* document() { return own_part<TestDocumentPart>(document_, "ZODIR.DOCUMENT"); }
  // A table of the test subclass (the renderer recorded), or of the module's
  // own class.
  void* table(int32_t kind, bool collect = false, const char* family = "TSTB") {
    std::vector<ArgRecord> records = {arg_object(ARG_DOCUMENT, document_),
                                      arg_int(ARG_TABLE_KIND, kind)};
    // Leaving this record out gives a streaming table, unless the document itself is set to
    // collect. With it the table holds its content until its end.
    if (collect) records.push_back(arg_int(ARG_GENERIC_FLAVOUR, 1));
    void* t = nullptr;
    EXPECT_EQ(
        host::object_new(family, "table", &t, static_cast<int32_t>(records.size()), records.data()),
        ST_OK);
    // From here on the fixture destroys the table, so a test must not destroy it as well.
    if (t != nullptr) objects_.push_back(t);
    return t;
  }
  // An object whose class records what the table calls on it; it can play an open cell, a row, a
  // group or a slot's content. The fixture destroys it, so a test that hands it to an owner has to
  // take it back.
  void* other() {
    void* o = nullptr;
    EXPECT_EQ(host::object_new("TSTB", "OTHER", &o), ST_OK);
    objects_.push_back(o);
    return o;
  }
  // The log as one line: events as their number ("/" for a finish part),
  // calls as their method number.
  static std::string taken() {
    std::string out;
    for (const std::string& e : log()) {
      if (!out.empty()) out += ' ';
      if (e[0] == 'E') {
        // "E{0:" is four characters long and the first "}" closes the event number. For "E{0:79}
        // ..." the brace is at 6, so substr(4, 2) gives "79".
        const size_t end = e.find('}');
        out += e.substr(4, end - 4);
        // The record {458:1} marks a finish part, so the start and finish of event 79 read "79"
        // and "79/".
        if (e.find("{458:1}") != std::string::npos) out += "/";
      } else {
        out += e.substr(0, e.find(' '));
      }
    }
    // Reading also empties the log, so each expectation covers just what happened since the last
    // one.
    log().clear();
    return out;
  }

  void* driver_ = nullptr;
  void* document_ = nullptr;
  std::vector<void*> objects_;
};

TEST_F(ScriptTableTest, StreamingTableFiresEachSectionsEventsAsItArrives) {
  void* t = table(1);
  ASSERT_NE(t, nullptr);
  // Group and container of the plain table at once.
  EXPECT_EQ(taken(), "-1 79");
  host::table_column_add(t, "a", 10, 'L', 1, 0);
  host::table_column_add(t, "b", -4, 'R', 2, 0);
  ASSERT_EQ(call(t, MID_COLSPECS_END), ST_OK);
  // One 25 is fired per column, with a 99 between neighbours, inside the 23 and 26 pairs. Two
  // columns therefore give "25 99 25".
  const std::string colspecs = taken();
  EXPECT_EQ(colspecs, "26 23 25 99 25 23/ 26/");
  ASSERT_EQ(call(t, MID_HEAD_START), ST_OK);
  ASSERT_EQ(call(t, MID_ROW_START), ST_OK);
  ASSERT_EQ(call(t, MID_ROW_END), ST_OK);
  ASSERT_EQ(call(t, MID_HEAD_END), ST_OK);
  ASSERT_EQ(call(t, MID_BODY_START), ST_OK);
  ASSERT_EQ(call(t, MID_ROW_START), ST_OK);
  ASSERT_EQ(call(t, MID_ROW_END), ST_OK);
  ASSERT_EQ(call(t, MID_ROW_START), ST_OK);
  // The copy is taken before the third row ends, while its 5119 call is still the last entry;
  // after MID_ROW_END the last entry would be the finish event.
  const std::vector<std::string> rows = log();
  ASSERT_EQ(call(t, MID_ROW_END), ST_OK);
  ASSERT_EQ(call(t, MID_BODY_END), ST_OK);
  ASSERT_EQ(call(t, MID_TABLE_END), ST_OK);
  // The rows are the module's own: each ends with its finish event.
  EXPECT_EQ(taken(), "82 5119 66/ 82/ 80 5119 66/ 5119 66/ 80/ 79/ -1/");
  // Row numbers: the third row sends "3" as text, and 2 rows of the body.
  ASSERT_FALSE(rows.empty());
  // One head row and two body rows make this row 3 of the table and row 2 of its section. The
  // first number travels as text, the second as an integer.
  EXPECT_NE(rows.back().find("{2537:\"3\"} {2967:2}"), std::string::npos) << rows.back();
  EXPECT_NE(rows.back().find("{3164:66}"), std::string::npos) << rows.back();
}

TEST_F(ScriptTableTest, ColspecEntrySendsANegativeWidthAsZero) {
  void* t = table(1);
  host::table_column_add(t, "a", -7, 'L', 1, 0);
  log().clear();
  ASSERT_EQ(call(t, MID_COLSPECS_END), ST_OK);
  // A single column needs no 99 between columns, so the log is 26, 23, 25, 23/, 26/ and the
  // column's entry is at index 2.
  ASSERT_EQ(log().size(), 5u);
  // The width given, -7, is still sent under 3772; the value limited to zero is the separate
  // record 5226.
  EXPECT_EQ(log()[2],
            "E{0:25} {2712:1} {2541:1} {840:1} {3772:-7} {273:\"L\"} {103:1} {5312:true} {5226:0}");
}

TEST_F(ScriptTableTest, ColspecsFollowThePanelOrThePrintableLinkAndBreakTheColgroup) {
  struct Case {
    int32_t extent_mode;
    int32_t panel_number;
    int32_t colgroup_break;
    const char* events;
  };
  const Case cases[] = {
      // Column 2 is of panel 1 only.
      {0, 0, 0, "26 23 25 99 25 23/ 26/"},
      {0, 1, 0, "26 23 25 99 25 99 25 23/ 26/"},
      // The printable walk follows the grid link over every panel.
      {2, 0, 0, "26 23 25 99 25 99 25 23/ 26/"},
      // The colgroup closes after column 1 and opens again.
      {0, 1, 1, "26 23 25 23/ 23 99 25 99 25 23/ 26/"},
  };
  for (const Case& c : cases) {
    driver()->extent_mode = c.extent_mode;
    // Each case needs a new table, since the extent mode is copied at creation.
    void* t = table(1);
    TableColumnRecord* a = host::table_column_add(t, "a", 1, 'L', 1, 0);
    TableColumnRecord* b = host::table_column_add(t, "b", 2, 'L', 1, 0);
    host::table_column_add(t, "c", 3, 'L', 1, 0);
    // With b on panel 1, panel 0 shows columns a and c (two 25 events) and panel 1 shows all
    // three.
    b->panel = 1;
    a->grid_next = b;
    // Both settings are written straight into the record, after creation and before the column
    // specs end, which is when they are used.
    rec(t)->own.panel_number = c.panel_number;
    rec(t)->generic.colgroup_break = c.colgroup_break;
    // Drops the "-1 79" the streaming table fired on creation, so the expected text holds the
    // column events alone.
    log().clear();
    ASSERT_EQ(call(t, MID_COLSPECS_END), ST_OK);
    EXPECT_EQ(taken(), c.events) << c.extent_mode << " " << c.panel_number;
  }
}

TEST_F(ScriptTableTest, CollectingTableFiresNothingAtItsSectionsAndPicksItsRendererByKind) {
  struct Case {
    int32_t kind;
    const char* calls;
  };
  // The methods named by these numbers are recorders, so nothing is laid out or written: a case
  // shows which steps a kind chooses and in what order. Kind 1, for example, gives 5038 and then
  // 813.
  const Case cases[] = {{3, "6307 5722"},  {31, "6307 5722"}, {34, "6307 5722"},
                        {36, "6307 5722"}, {27, "5722"},      {28, "5038 5989"},
                        {1, "5038 813"},   {17, "5038 813"},  {4, "5038 813"}};
  for (const Case& c : cases) {
    void* t = table(c.kind, true);
    host::table_column_add(t, "a", 1, 'L', 1, 0);
    // A full run of head, body and foot calls, with a cell in the body row. Each must succeed and
    // leave the log empty, as the creation of the table must too.
    for (int32_t m : {MID_COLSPECS_END, MID_HEAD_START, MID_ROW_START, MID_ROW_END, MID_HEAD_END,
                      MID_BODY_START, MID_ROW_START, MID_CELL_START, MID_CELL_END, MID_ROW_END,
                      MID_BODY_END, MID_FOOT_START, MID_FOOT_END}) {
      ASSERT_EQ(call(t, m), ST_OK) << m;
    }
    // This check also covers the creation events, because the log was not cleared after table()
    // returned.
    EXPECT_EQ(taken(), "") << c.kind;
    ASSERT_EQ(call(t, MID_TABLE_END), ST_OK);
    EXPECT_EQ(taken(), c.calls) << c.kind;
  }
}

TEST_F(ScriptTableTest, PendingOutputAfterRenderingSkipsTheParentsEndAndTheNotesAfter) {
  generic_document_part(document_)->setting_5083 = 1;
  void* t = table(1, true);
  EXPECT_EQ(taken(), "4197");
  // Set after creation and before the end, as a renderer that could not finish would leave it. The
  // call 4198 must then be missing from the log.
  own_part<TestTablePart>(t, "SCRIPT.TABLE")->pending = 1;
  ASSERT_EQ(call(t, MID_TABLE_END), ST_OK);
  EXPECT_EQ(taken(), "5038 813");
  // The same table is ended a second time, now with nothing pending. Only 4198 is added, which
  // ties its absence before to the pending field.
  own_part<TestTablePart>(t, "SCRIPT.TABLE")->pending = 0;
  ASSERT_EQ(call(t, MID_TABLE_END), ST_OK);
  EXPECT_EQ(taken(), "5038 813 4198");
}

TEST_F(ScriptTableTest, NotesGoBeforeTheStartAndAfterTheEndOfAnOrdinaryTable) {
  generic_document_part(document_)->setting_5083 = 1;
  void* t = table(1);
  EXPECT_EQ(taken(), "4197 -1 79");
  ASSERT_EQ(call(t, MID_TABLE_END), ST_OK);
  EXPECT_EQ(taken(), "79/ -1/ 4198");
  // Other kinds have no notes.
  t = table(4);
  ASSERT_EQ(call(t, MID_TABLE_END), ST_OK);
  // "41" is the common start of 4197 and 4198, so one search rules out both the notes before and
  // the notes after. The log still holds the creation events of this table.
  EXPECT_EQ(taken().find("41"), std::string::npos);
}

TEST_F(ScriptTableTest, TableEndReachesOnlyTheParentWhenAlreadyEndedOrNotRendered) {
  struct Case {
    int32_t kind;
    int32_t redefine;
    std::vector<ArgRecord> records;
    const char* events;
  };
  // The first two cases stop an ordinary table by a record. Kind 11 depends on the driver instead:
  // with redefine at 0 the end writes nothing, with 1 it closes 225 and -1.
  const Case cases[] = {
      {1, 0, {arg_int(MID_RENDER, 0)}, ""},
      {1, 0, {arg_int(ARG_TABLE_ENDED, 1)}, ""},
      {11, 0, {}, ""},
      {11, 1, {}, "225/ -1/"},
      {1, 0, {}, "79/ -1/"},
  };
  for (const Case& c : cases) {
    driver()->redefine = c.redefine;
    void* t = table(c.kind);
    // Start events differ by kind and are not under test, so they are removed before the table
    // ends.
    log().clear();
    ASSERT_EQ(call(t, MID_TABLE_END, c.records), ST_OK);
    EXPECT_EQ(taken(), c.events) << c.kind;
  }
}

TEST_F(ScriptTableTest, HeldTableRegistersWithItsGroupRecord) {
  driver()->hold_count = 1;
  // The third value is the depth. It starts at 5 to show that the first registration sets it to 1
  // and does not count on from what was there.
  TableGroupRecord group{0, 0, 5};
  void* owner = other();
  own_part<TestGroupPart>(owner, "BASE.OBJECT")->record = &group;
  void* t = table(1, true);
  rec(t)->generic.group = owner;
  ASSERT_EQ(call(t, MID_TABLE_END), ST_OK);
  EXPECT_EQ(taken(), "1753");
  EXPECT_EQ(group.state, kGroupHeldState);
  EXPECT_EQ(group.code, kGroupHeldCode);
  EXPECT_EQ(group.depth, 1);
  EXPECT_EQ(rec(t)->own.group_record, &group);
  // The group is already in the held state now, so this end counts up and the depth goes from 1 to
  // 2.
  ASSERT_EQ(call(t, MID_TABLE_END), ST_OK);
  EXPECT_EQ(group.depth, 2);
  // A group without depth is no group.
  group.depth = 0;
  // The table is still held, because the driver's hold count is still 1; what changes is that it
  // no longer points to a group record.
  ASSERT_EQ(call(t, MID_TABLE_END), ST_OK);
  EXPECT_EQ(rec(t)->own.group_record, nullptr);
  // The page-layout record's flag word, bit 28, holds the table as well.
  driver()->hold_count = 0;
  PageLayoutRecord record{};
  record.flags = kLayoutHoldsTables;
  document()->pagination = &record;
  rec(t)->generic.group = nullptr;
  ASSERT_EQ(call(t, MID_TABLE_END), ST_OK);
  // Three ends since the log was last read: the second registration, the one with depth 0 and the
  // one held by the layout flag.
  EXPECT_EQ(taken(), "1753 1753 1753");
  record.flags = 0;
  // With no reason left to hold it, the same table now takes the ordinary way of a collecting
  // table.
  ASSERT_EQ(call(t, MID_TABLE_END), ST_OK);
  EXPECT_EQ(taken(), "5038 813");
}

TEST_F(ScriptTableTest, SpanFillsAtRowEndFollowTheColumnSpanCounts) {
  // Must be set before the table is made, because the table copies the extent mode at creation.
  driver()->extent_mode = EXTENT_PRINTABLE;
  void* t = table(1);
  host::table_column_add(t, "a", 1, 'L', 1, 0);
  TableColumnRecord* b = host::table_column_add(t, "b", 1, 'L', 1, 0);
  host::table_column_add(t, "c", 1, 'L', 1, 0);
  TableColumnRecord* d = host::table_column_add(t, "d", 1, 'L', 1, 0);
  b->column_span = 2;
  // The span count of b is what turns the fills on. Setting it back to zero below silences the
  // whole row close, though b still spans 2 columns and d still has a span of 0.
  b->span_count = 1;
  d->column_span = 0;
  log().clear();
  ASSERT_EQ(call(t, MID_ROW_CLOSE), ST_OK);
  EXPECT_EQ(taken(), "92 93 67 67 67 92 93 67 67");
  // Nothing to fill: the parent alone.
  b->span_count = 0;
  ASSERT_EQ(call(t, MID_ROW_CLOSE), ST_OK);
  EXPECT_EQ(taken(), "");
}

TEST_F(ScriptTableTest, CellsAndTextsReachTheOpenCellAndRow) {
  void* t = table(1);
  log().clear();
  // No open cell or row: refused, nothing touched.
  EXPECT_EQ(call(t, MID_WRITE_TEXT, {arg_text(ARG_TEXT, "x")}), ST_ARG_REJECTED);
  EXPECT_EQ(call(t, MID_LINE_BREAK), ST_ARG_REJECTED);
  EXPECT_EQ(call(t, MID_ROW_CELLS), ST_ARG_REJECTED);
  void* cell = other();
  void* row = other();
  // The open cell and row are put in place by hand, so the calls below reach recorders and the log
  // shows exactly what the table passes on.
  rec(t)->generic.current_cell = cell;
  rec(t)->generic.current_row = row;
  ASSERT_EQ(call(t, MID_WRITE_TEXT, {arg_text(ARG_TEXT, "x")}), ST_OK);
  ASSERT_EQ(call(t, MID_LINE_BREAK, {arg_int(9, 9)}), ST_OK);
  ASSERT_EQ(call(t, MID_ROW_CELLS), ST_OK);
  ASSERT_EQ(call(t, MID_CELL_END), ST_OK);
  ASSERT_EQ(log().size(), 4u);
  // The table puts its own {854:0} before the caller's records, which asks the cell to write the
  // text at once instead of collecting it.
  EXPECT_EQ(log()[0], "820 {854:0} {153:\"x\"}");
  // The caller's record {9:9} does not arrive: a line break goes to the cell with the table's own
  // record alone.
  EXPECT_EQ(log()[1], "807 {854:0}");
  EXPECT_EQ(log()[2], "815");
  // Ending the cell closes the open cell with 15, the event fired for cells that turn out empty.
  EXPECT_EQ(log()[3], "5122 {5169:15}");
  log().clear();
  // A collecting table flushes the row before its cells are emitted.
  void* c = table(1, true);
  rec(c)->generic.current_row = row;
  // Creating the table may leave entries behind; clearing them leaves the flush 2509 and the row's
  // 815 as the whole log.
  log().clear();
  ASSERT_EQ(call(c, MID_ROW_CELLS), ST_OK);
  EXPECT_EQ(taken(), "2509 815");
}

TEST_F(ScriptTableTest, TrackingKeepsAnObjectOnce) {
  void* t = table(1);
  void* o = other();
  ASSERT_EQ(call(t, MID_TABLE_TRACK, {arg_object(0, o)}), ST_OK);
  ASSERT_EQ(call(t, MID_TABLE_TRACK, {arg_object(0, o)}), ST_OK);
  ASSERT_EQ(call(t, MID_TABLE_TRACK, {arg_object(0, t)}), ST_OK);
  // Two entries after three calls: the object once, although it was given twice, and the table
  // itself, which is accepted like any other object.
  EXPECT_EQ(rec(t)->own.tracked.count, 2);
  EXPECT_EQ(call(t, MID_TABLE_TRACK), ST_ARG_REJECTED);
}

TEST_F(ScriptTableTest, SlotsAreWrittenReadAndMeasuredOnceWithinTheirRange) {
  void* t = table(1);
  void* o = other();
  int32_t style = 0;
  ASSERT_EQ(
      call(t, MID_TABLE_SLOT_SET,
           {arg_int(0, 3), arg_object(ARG_SLOT_OBJECT, o), arg_pointer(ARG_STYLE_RECORD, &style),
            arg_int(ARG_SLOT_CODE, 6), arg_int(ARG_SLOT_EXTENT, 99)}),
      ST_OK);
  // The first record names the slot and the others are requests, told apart by their keys. The
  // null and zero values are there to be overwritten by the call.
  std::vector<ArgRecord> read = {arg_int(0, 3), arg_object(ARG_SLOT_OBJECT, nullptr),
                                 arg_pointer(ARG_STYLE_RECORD, nullptr), arg_int(ARG_SLOT_CODE, 0),
                                 arg_int(ARG_SLOT_EXTENT, 0)};
  log().clear();
  ASSERT_EQ(invoke_method(t, nullptr, MID_TABLE_SLOT_GET, 5, read.data()), ST_OK);
  EXPECT_EQ(read[1].as_ptr(), o);
  EXPECT_EQ(read[2].as_ptr(), &style);
  EXPECT_EQ(read[3].as_int(), 6);
  // The extent is what the object measured, 77, and not the 99 passed when the slot was set.
  EXPECT_EQ(read[4].as_int(), 77);
  ASSERT_EQ(invoke_method(t, nullptr, MID_TABLE_SLOT_GET, 5, read.data()), ST_OK);
  EXPECT_EQ(taken(), "3636");  // measured on the first request only
  // Slot 3 worked above and 4 is refused, so the valid range is 0 to 3. The values just outside
  // both ends and one far off are tried.
  for (int32_t index : {-1, 4, 1000}) {
    EXPECT_EQ(call(t, MID_TABLE_SLOT_SET, {arg_int(0, index), arg_int(ARG_SLOT_CODE, 1)}),
              ST_ARG_REJECTED)
        << index;
  }
  // Fewer than two records: nothing to do.
  EXPECT_EQ(call(t, MID_TABLE_SLOT_GET, {arg_int(0, 9)}), ST_OK);
  // A table owns what its slots hold: the fixture keeps its own object.
  EXPECT_EQ(call(t, MID_TABLE_SLOT_SET, {arg_int(0, 3), arg_object(ARG_SLOT_OBJECT, nullptr)}),
            ST_OK);
}

TEST_F(ScriptTableTest, SourceValueIsTheTypedDoubleTruncated) {
  void* t = table(1);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    ArgRecord value;
    int32_t expected;
  };
  // Truncation goes towards zero, so -3.5 gives -3. NaN and 1e300 have no int32 value and give 0,
  // and so does an integer record, even one holding 5, because only a double counts.
  const Case cases[] = {{arg_double(0, 12.9), 12},
                        {arg_double(0, -3.5), -3},
                        {arg_double(0, nan), 0},
                        {arg_double(0, 1e300), 0},
                        {arg_int(0, 5), 0}};
  for (const Case& c : cases) {
    rec(t)->generic.source_value = c.value;
    // Starting at -1 shows that a 0 was really written by the call and is not left over.
    std::vector<ArgRecord> out = {arg_int(0, -1)};
    ASSERT_EQ(invoke_method(t, nullptr, MID_SOURCE_VALUE, 1, out.data()), ST_OK);
    EXPECT_EQ(out[0].as_int(), c.expected);
  }
}

TEST_F(ScriptTableTest, ColumnsBeforeAStartingCellGetEmptyCellsOrTheirKeptCells) {
  void* t = table(1);
  TableColumnRecord* a = host::table_column_add(t, "a", 1, 'L', 1, 0);
  TableColumnRecord* b = host::table_column_add(t, "b", 1, 'L', 1, 0);
  TableColumnRecord* c = host::table_column_add(t, "c", 1, 'L', 1, 0);
  TableColumnRecord* d = host::table_column_add(t, "d", 1, 'L', 1, 0);
  b->hidden = 1;
  void* cell = other();
  // The records are told apart by position, as all keys are 0: document, section, first column,
  // column of the starting cell, the cell, and whether to suppress the fill.
  auto fill = [&](int32_t section, TableColumnRecord* column, int32_t suppress = 0) {
    return call(t, MID_FILL_BEFORE_CELL,
                {arg_object(0, document_), arg_int(0, section), arg_pointer(0, a),
                 arg_pointer(0, column), arg_object(0, cell), arg_int(0, suppress)});
  };
  log().clear();
  ASSERT_EQ(fill(1, d), ST_OK);
  EXPECT_EQ(taken(), "15 15");  // columns a and c; b is hidden
  // Three ways to get no fill: no column lies before a, section 0 is not filled, and the last
  // record suppresses it.
  ASSERT_EQ(fill(1, a), ST_OK);
  ASSERT_EQ(fill(0, d), ST_OK);
  ASSERT_EQ(fill(1, d, 1), ST_OK);
  EXPECT_EQ(taken(), "");
  // Kept cells are replayed; the array is written only within its count.
  auto* kept = static_cast<void**>(pool_alloc(host::host_allocator(), 2 * sizeof(void*), 6));
  ASSERT_NE(kept, nullptr);
  kept[0] = other();
  kept[1] = nullptr;
  ArgRecord array = arg_pointer(ATTR_COLUMN_CELLS, kept);
  ASSERT_EQ(object_set_attributes(t, 1, &array), ST_OK);
  // The count is set apart from the array and must match its two entries, since it is the bound
  // checked before an entry is read or written.
  rec(t)->own.column_cells_count = 2;
  // Asks for a replay of the kept cells in place of empty ones. The next fill uses the request up,
  // as the check for 0 below shows.
  rec(t)->own.replay_cells = 1;
  ASSERT_EQ(fill(1, c), ST_OK);
  // Only the first kept cell is opened and closed: the entry for b is null and its column is
  // hidden. No event 15 is fired.
  EXPECT_EQ(taken(), "5121 5122");
  EXPECT_EQ(rec(t)->own.replay_cells, 0);
  ASSERT_EQ(fill(1, b), ST_OK);
  // Column b is number 2, so its starting cell is kept at index 1. Column d would need index 3,
  // beyond the count of 2.
  EXPECT_EQ(kept[1], cell);
  // Column 4 lies past the array: not written.
  kept[1] = nullptr;
  ASSERT_EQ(fill(1, d), ST_OK);
  EXPECT_EQ(kept[1], nullptr);
  EXPECT_EQ(call(t, MID_FILL_BEFORE_CELL, {arg_int(0, 1)}), ST_ARG_REJECTED);
}

TEST_F(ScriptTableTest, LabelsAndStartValueAreKeptAsAttributes) {
  void* t = nullptr;
  // Built by hand because table() has no way to pass a label or a start value.
  std::vector<ArgRecord> records = {arg_object(ARG_DOCUMENT, document_), arg_int(ARG_TABLE_KIND, 1),
                                    arg_text(ARG_TABLE_LABEL, "Sales"),
                                    arg_int(ARG_START_VALUE, 41)};
  ASSERT_EQ(host::object_new("script", "table", &t, 4, records.data()), ST_OK);
  objects_.push_back(t);
  ArgRecord read[] = {arg_text(ARG_TABLE_LABEL, nullptr, 0),
                      arg_text(ARG_SOURCE_LABEL, nullptr, 0)};
  ASSERT_EQ(object_get_attributes(t, 2, read), ST_OK);
  EXPECT_EQ(std::string(read[0].text(), read[0].text_length()), "Sales");
  // No source label was given, so reading it gives the table label instead.
  EXPECT_EQ(std::string(read[1].text(), read[1].text_length()), "Sales");
  EXPECT_EQ(rec(t)->own.start_value_6341, 41);
  EXPECT_EQ(rec(t)->generic.driver, driver_);
}

TEST_F(ScriptTableTest, CreateSetsTheFurnitureRoleAndTheDriversSettings) {
  driver()->extent_mode = 3;
  driver()->border_collapse = 1;
  // Pairs of table kind and expected role. Kind 1 is the ordinary table, which has no such role
  // and must give 0.
  const std::pair<int32_t, int32_t> roles[] = {{4, 1},  {6, 1},  {5, 2},  {7, 2},  {20, 3},
                                               {21, 3}, {22, 4}, {23, 4}, {10, 5}, {1, 0}};
  for (const auto& [kind, role] : roles) {
    void* t = table(kind, false, "script");
    EXPECT_EQ(rec(t)->own.furniture_role, role) << kind;
    EXPECT_EQ(rec(t)->own.extent_mode, 3);
    EXPECT_EQ(rec(t)->own.border_collapse, 1);
  }
}

TEST_F(ScriptTableTest, ACollectingDocumentMakesCollectingTables) {
  generic_document_part(document_)->setting_5083 = 1;
  void* t = nullptr;
  ASSERT_EQ(host::document_table_start(document_, 0, nullptr, &t), ST_OK);
  ASSERT_NE(t, nullptr);
  EXPECT_NE(rec(t)->generic.mode, 0);
  // Notes before, nothing of its own until it ends.
  EXPECT_EQ(taken(), "");
  ASSERT_EQ(call(t, MID_COLSPECS_END), ST_OK);
  EXPECT_EQ(taken(), "");
  // The document made this table and it is not in the fixture's list, so the document has to
  // release it. The pointer t must not be used after this.
  host::document_tables_release(document_);
  // A document that streams makes streaming tables.
  generic_document_part(document_)->setting_5083 = 0;
  ASSERT_EQ(host::document_table_start(document_, 0, nullptr, &t), ST_OK);
  EXPECT_EQ(rec(t)->generic.mode, 0);
  EXPECT_EQ(taken(), "-1 79");
  host::document_tables_release(document_);
}

// --- cells of a script table, through the module's own row and cell classes

ScriptCellRecord* cell_rec(void* cell) {
  return reinterpret_cast<ScriptCellRecord*>(static_cast<uint8_t*>(cell) + kInstanceDataOffset);
}

// Adds a streaming table of five columns and one body row. Table, row and cells are of the
// module's own classes, so the events seen come from the real cell code.
class ScriptCellTest : public ScriptTableTest {
 protected:
  void SetUp() override {
    ScriptTableTest::SetUp();
    table_ = table(1, false, "script");
    for (const char* name : {"a", "b", "c", "d", "e"}) {
      columns_.push_back(host::table_column_add(table_, name, 10, 'L', 1, 0));
    }
    row_ = host::table_row_add(table_, SECTION_BODY);
    ASSERT_NE(row_, nullptr);
    log().clear();
  }
  void TearDown() override {
    // The watched style is an array on the finished test's stack, so it is let go before the
    // parent's TearDown destroys objects that might still fire events.
    watched_style() = nullptr;
    ScriptTableTest::TearDown();
  }
  // A cell of the row at a column, started with the records given.
  void* cell(int32_t column, std::vector<ArgRecord> records = {}) {
    // Columns are numbered from 1, as in the events. The column is set before MID_CELL_START
    // because the cell works out its visible span from it there, so changes to spans or hidden
    // flags have to come before this call.
    void* c = host::table_cell_add(row_, host::CellContent{});
    EXPECT_NE(c, nullptr);
    cell_rec(c)->generic.column = columns_[column - 1];
    EXPECT_EQ(call(c, MID_CELL_START, records), ST_OK);
    return c;
  }
  static std::string text_attribute(void* c, int16_t key) {
    ArgRecord r = arg_text(key, nullptr, 0);
    EXPECT_EQ(object_get_attributes(c, 1, &r), ST_OK) << key;
    return r.text() != nullptr ? std::string(r.text(), r.text_length()) : std::string();
  }
  static int32_t int_attribute(void* c, int16_t key) {
    ArgRecord r = arg_int(key, 0);
    EXPECT_EQ(object_get_attributes(c, 1, &r), ST_OK) << key;
    return r.as_int();
  }
  // Writes a text into the cell's element manager (collecting) and runs its
  // start and end events as the row would.
  Status events(void* c, const char* text, std::vector<ArgRecord> start = {},
                std::vector<ArgRecord> end = {}) {
    // Collecting keeps the text in the cell's element manager without an event, so that the start
    // event can carry it. Opening the cell first would find no text.
    Status s = call(c, MID_WRITE_TEXT, {arg_int(ARG_COLLECT, 1), arg_text(ARG_TEXT, text)});
    if (status_failed(s)) return s;
    s = call(c, MID_CELL_OPEN, start);
    if (status_failed(s)) return s;
    // The number 15 makes the empty-cell event easy to spot in the log. It is added after the
    // caller's own end records.
    end.push_back(arg_int(ARG_EMPTY_EVENT, 15));
    return call(c, MID_CELL_CLOSE, end);
  }

  void* table_ = nullptr;
  void* row_ = nullptr;
  std::vector<TableColumnRecord*> columns_;
};

TEST_F(ScriptCellTest, CellStartWithoutTextsWritesEmptyTextsAndMinusOne) {
  void* c = cell(1);
  for (int16_t key : {2984, 2985, 2982, 268, 949, 4999, 2953, 296, 2983, 2211, 138, 3095, 2660,
                      2755, 3359, 4177, 3357}) {
    EXPECT_EQ(text_attribute(c, key), "") << key;
  }
  for (int16_t key : {2754, 3772, 2713, 1989}) EXPECT_EQ(int_attribute(c, key), -1) << key;
  EXPECT_EQ(int_attribute(c, 103), 0);
  // The cell's span from its column.
  EXPECT_EQ(cell_rec(c)->own.first_visible_column, 1);
  EXPECT_EQ(cell_rec(c)->own.visible_span, 1);
}

TEST_F(ScriptCellTest, ANumericValueIsEncodedAndAFileReferenceNameIsAtMostEightBytes) {
  double value = 2.5;
  void* c = cell(1, {arg_int(103, 5), arg_pointer(ARG_RAW_VALUE, &value),
                     arg_int(ARG_RAW_LENGTH, 8), arg_text(2984, "x")});
  // The eight bytes of 2.5 as a little-endian double are 00 00 00 00 00 00 04 40, which in Base64
  // are "AAAAAAAABEA=".
  EXPECT_EQ(text_attribute(c, 2660), "AAAAAAAABEA=");
  EXPECT_EQ(text_attribute(c, 2211), "");
  EXPECT_EQ(text_attribute(c, 2984), "x");
  EXPECT_EQ(int_attribute(c, 103), 5);
  // Not made with cell(), which expects the start to succeed. The name of eleven bytes is refused,
  // and the same cell can then be started with one of exactly eight.
  void* d = host::table_cell_add(row_, host::CellContent{});
  EXPECT_EQ(call(d, MID_CELL_START, {arg_text(ARG_FILEREF_NAME, "TOOLONGNAME")}), ST_ARG_REJECTED);
  EXPECT_EQ(call(d, MID_CELL_START, {arg_text(ARG_FILEREF_NAME, "FILE8CHR")}), ST_OK);
  EXPECT_EQ(cell_rec(d)->own.fileref_name_length, 8);
}

TEST_F(ScriptCellTest, TextsWrittenAtOnceArePutValueEventsAndBreaksBreaklines) {
  void* c = cell(1);
  ASSERT_EQ(call(c, MID_WRITE_TEXT, {arg_int(ARG_COLLECT, 0), arg_text(ARG_TEXT, "one")}), ST_OK);
  ASSERT_EQ(call(c, MID_WRITE_TEXT,
                 {arg_int(ARG_COLLECT, 0), arg_text(ARG_TEXT, "two"), arg_int(ARG_LINE_BREAK, 1)}),
            ST_OK);
  ASSERT_EQ(call(c, MID_LINE_BREAK, {arg_int(0, 0)}), ST_OK);
  ASSERT_EQ(log().size(), 3u);
  // A text written at once is event 132, and with the line-break record it is event 182 instead,
  // not 132 followed by a break. A break alone is event 10.
  EXPECT_EQ(log()[0], "E{0:132} {2712:1} {287:\"one\"}");
  EXPECT_EQ(log()[1], "E{0:182} {2712:1} {287:\"two\"}");
  EXPECT_EQ(log()[2], "E{0:10} {2712:1} {0:0}");
  // Through the table, 820 reaches the open cell, and so does the
  // document's put (5190), into the cell's element manager.
  rec(table_)->generic.current_cell = c;
  log().clear();
  ASSERT_EQ(call(table_, MID_WRITE_TEXT, {arg_text(ARG_TEXT, "three")}), ST_OK);
  EXPECT_EQ(log()[0], "E{0:132} {2712:1} {287:\"three\"}");
  // Unlike the write above, this put joins the text in the manager without emptying it first.
  // "three" was left there after its event, so "four" is added to it and the two read "threefour".
  ASSERT_EQ(call(table_, MID_PUT_TEXT, {arg_text(ARG_TEXT, "four")}), ST_OK);
  ArgRecord kept = arg_text(0, nullptr, 0);
  ASSERT_EQ(invoke_method(cell_rec(c)->own.element_manager, nullptr, MID_ELEMENTS_TEXT, 1, &kept),
            ST_OK);
  // A text written at once empties the manager before, not after.
  EXPECT_EQ(std::string(kept.text(), kept.text_length()), "threefour");
}

TEST_F(ScriptCellTest, ValueModeSendsTheTextOnceAndBlanksFireTheEmptyCellFirst) {
  void* c = cell(1, {arg_int(ARG_CELL_EVENT, 32)});
  ASSERT_EQ(events(c, "Hello"), ST_OK);
  ASSERT_GE(log().size(), 2u);
  // The text travels in the start event itself, under 287, so no separate 132 follows. The finish
  // event does not repeat it.
  EXPECT_EQ(log()[0].rfind("E{0:32} {818:1} {287:\"Hello\"}", 0), 0u) << log()[0];
  EXPECT_EQ(log()[1].rfind("E{0:32} {138:\"\"}", 0), 0u) << log()[1];
  EXPECT_NE(log()[1].find("{458:1}"), std::string::npos);
  EXPECT_EQ(taken(), "32 32/");
  void* blank = cell(2, {arg_int(ARG_CELL_EVENT, 32)});
  ASSERT_EQ(events(blank, "   "), ST_OK);
  // The empty-cell event comes after the start and before the finish, so whatever it writes lies
  // inside the cell.
  EXPECT_EQ(taken(), "32 15 32/");
  // An empty text does the same.
  void* empty = cell(3, {arg_int(ARG_CELL_EVENT, 32)});
  ASSERT_EQ(events(empty, ""), ST_OK);
  EXPECT_EQ(taken(), "32 15 32/");
}

TEST_F(ScriptCellTest, OneCallCellsSendNoFinishButTheirSpanFills) {
  // Set before the cell is made, because the span is read when the cell starts.
  columns_[0]->column_span = 2;
  void* c = cell(1, {arg_int(ARG_CELL_EVENT, 32), arg_int(ARG_ONE_CALL, 1)});
  ASSERT_EQ(events(c, "x"), ST_OK);
  // There is no "32/", but 94 and 24 for the spanned column still come: the one-call setting drops
  // the finish and leaves the fills.
  EXPECT_EQ(taken(), "32 94 24");
  EXPECT_NE(log().size(), 99u);
}

TEST_F(ScriptCellTest, HiddenColumnsNarrowTheSpanOrSilenceTheCell) {
  // Columns 3 to 5, 4 hidden: the span stays 3 to 5.
  columns_[2]->column_span = 3;
  columns_[3]->hidden = 1;
  void* c = cell(3, {arg_int(ARG_CELL_EVENT, 32)});
  ASSERT_EQ(call(c, MID_CELL_OPEN), ST_OK);
  ASSERT_FALSE(log().empty());
  EXPECT_NE(log().back().find("{840:3}"), std::string::npos) << log().back();
  // Hiding a column in the middle leaves the ends alone: the last column, 841, is 5 and the span,
  // 842, still counts 3.
  EXPECT_NE(log().back().find("{841:5} {842:3}"), std::string::npos) << log().back();
  // Only 3 visible: neither 841 nor 842.
  columns_[4]->hidden = 1;
  log().clear();
  // A new cell is needed after each change of a hidden flag, since an earlier one keeps the span
  // it was started with.
  void* d = cell(3, {arg_int(ARG_CELL_EVENT, 32)});
  ASSERT_EQ(call(d, MID_CELL_OPEN), ST_OK);
  EXPECT_EQ(log().back().find("{841:"), std::string::npos) << log().back();
  EXPECT_EQ(log().back().find("{842:"), std::string::npos) << log().back();
  // Every spanned column hidden: nothing at the start, nothing at the end.
  columns_[2]->hidden = 1;
  log().clear();
  void* e = cell(3, {arg_int(ARG_CELL_EVENT, 32)});
  ASSERT_EQ(call(e, MID_CELL_OPEN), ST_OK);
  ASSERT_EQ(call(e, MID_CELL_CLOSE, {arg_int(ARG_EMPTY_EVENT, 15)}), ST_OK);
  EXPECT_EQ(taken(), "");
  // The mark that silenced the cell is cleared again when it closes, so it does not carry over to
  // a later use.
  EXPECT_EQ(cell_rec(e)->own.all_hidden, 0);
}

TEST_F(ScriptCellTest, RowSpanIsLimitedAndRunsThroughTheDocumentsCurrentTable) {
  columns_[0]->row_span = 4;
  void* c = cell(1, {arg_int(ARG_CELL_EVENT, 32)});
  ASSERT_EQ(call(c, MID_CELL_OPEN, {arg_int(ARG_ROW_LIMIT, 2)}), ST_OK);
  // The column asks for 4 rows, but the limit passed with the start event is 2, so 843 carries 2.
  // Without a limit the full 4 is sent.
  EXPECT_NE(log().back().find("{843:2}"), std::string::npos) << log().back();
  log().clear();
  ASSERT_EQ(call(c, MID_CELL_OPEN), ST_OK);
  EXPECT_NE(log().back().find("{843:4}"), std::string::npos) << log().back();
  // With a current table the first cell of a row keeps its span there.
  document()->current_table = table_;
  ASSERT_EQ(call(c, MID_CELL_OPEN), ST_OK);
  // The span is noted on the table as well as sent, and that happens once the document names a
  // current table.
  EXPECT_EQ(rec(table_)->own.value_6152, 4);
}

TEST_F(ScriptCellTest, CollapsedBordersHoldOnlyForTheFinishEvent) {
  void* c = cell(1, {arg_int(ARG_CELL_EVENT, 32)});
  double own_width = 1;
  ArgRecord style[140] = {};
  // The width is reached through a pointer, so there are two things to restore or spoil: the
  // pointer in the record and the double behind it. Both are checked at the end.
  style[SE_BORDER_RIGHT_WIDTH] = arg_pointer(SA_BORDER_RIGHT_WIDTH, &own_width);
  style[SE_BORDER_RIGHT_COLOUR] = arg_text(SA_BORDER_RIGHT_COLOR, "blue");
  cell_rec(c)->generic.style = style;
  watched_style() = style;
  ASSERT_EQ(events(c, "x", {},
                   {arg_int(ATTR_ODA_BORDER_COLLAPSE, 1), arg_int(SA_BORDER_RIGHT_WIDTH, 5),
                    arg_text(SA_BORDER_RIGHT_COLOR, "red")}),
            ST_OK);
  ASSERT_EQ(log().size(), 2u);
  // The start event still sees the cell's own border, and the finish event sees the 5 and red from
  // the end records.
  EXPECT_NE(log()[0].find("[1.000000 blue]"), std::string::npos) << log()[0];
  EXPECT_NE(log()[1].find("[5.000000 red]"), std::string::npos) << log()[1];
  EXPECT_EQ(style[SE_BORDER_RIGHT_WIDTH].as_ptr(), &own_width);
  // The wider border was put in by swapping the record. Writing it through the old pointer would
  // have changed this variable.
  EXPECT_EQ(own_width, 1);
  EXPECT_EQ(std::string(style[SE_BORDER_RIGHT_COLOUR].text()), "blue");
  // The document's style record is back as it was.
  EXPECT_EQ(document()->style, nullptr);
}

TEST_F(ScriptCellTest, BorderQueryAnswersTheSideAskedOrNothing) {
  void* c = cell(1);
  double top = 3;
  ArgRecord style[140] = {};
  style[SE_BORDER_TOP_WIDTH] = arg_pointer(0, &top);
  style[SE_BORDER_TOP_COLOUR] = arg_text(0, "green");
  cell_rec(c)->generic.style = style;
  struct Case {
    int32_t side;
    int32_t width;
    const char* colour;
  };
  // Side 4 is the top border, the one this style has. Sides 1 and 2 have no width set and answer
  // -1 with empty text.
  for (const Case& k : {Case{4, 3, "green"}, Case{1, -1, ""}, Case{2, -1, ""}}) {
    // The "?" and 99 are values no answer can have here, so a record the query failed to fill
    // would show up.
    std::vector<ArgRecord> records = {arg_int(ARG_SIDE, k.side), arg_text(SA_BORDER_TOP_COLOR, "?"),
                                      arg_text(SA_BORDER_TOP_STYLE, "?"),
                                      arg_int(SA_BORDER_TOP_WIDTH, 99)};
    ASSERT_EQ(invoke_method(c, nullptr, MID_BORDER_QUERY, 4, records.data()), ST_OK);
    EXPECT_EQ(records[3].as_int(), k.width) << k.side;
    EXPECT_EQ(std::string(records[1].text() != nullptr ? records[1].text() : "",
                          records[1].text_length()),
              k.colour)
        << k.side;
  }
  // A cell without a top border: -1 and empty.
  style[SE_BORDER_TOP_WIDTH] = arg_empty(0);
  std::vector<ArgRecord> records = {arg_int(ARG_SIDE, 4), arg_int(SA_BORDER_TOP_WIDTH, 99)};
  ASSERT_EQ(invoke_method(c, nullptr, MID_BORDER_QUERY, 2, records.data()), ST_OK);
  EXPECT_EQ(records[1].as_int(), -1);
}

TEST_F(ScriptCellTest, ContainerCellIsPlacedOnceAndTheStyleRecordComesBack) {
  void* c = cell(1);
  void* container = table(4);
  cell_rec(c)->generic.container = container;
  int32_t marker = 0;
  document()->style = &marker;
  // Creating the container fired its own events, and the check on the first characters below would
  // see those.
  log().clear();
  ASSERT_EQ(call(c, MID_PLACE, {arg_int(0, 0), arg_int(0, 1)}), ST_OK);
  const std::string first = taken();
  // Placing begins with the start of event 206 and ends with its finish, so all that the container
  // writes lies between them.
  EXPECT_EQ(first.substr(0, 4), "206 ");
  EXPECT_EQ(first.substr(first.size() - 4), "206/");
  ASSERT_EQ(call(c, MID_PLACE, {arg_int(0, 0), arg_int(0, 0)}), ST_OK);
  EXPECT_EQ(taken(), "");  // placed once
  // The marker's address stands for a style record the document already had. The cell may change
  // the attribute while it is placed, but has to put this same pointer back.
  EXPECT_EQ(document()->style, &marker);
}

}  // namespace
}  // namespace qor
