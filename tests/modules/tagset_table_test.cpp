// The tagset table, row, cell and environment classes driven on a recording
// document: every event they fire is kept as its call-log line.
#include "common/abi/tagset_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "common/abi/document.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/host.h"
#include "host/output/listing.h"
#include "host/output/output.h"
#include "host/output/trace.h"
#include "tagset/driver/base64.h"
#include "tests/modules/module_test_support.h"

namespace qor {
namespace {

// Drives the tagset tables, rows, cells and views through `invoke_method` and checks the stream of
// events they send out. A host-defined document class receives those events, turns them into text
// and appends them to one shared list; a test calls a method, then compares the exact lines or a
// condensed string of event numbers. Building the condensed string also empties the list, so exact
// lines must be read first. The list and the failing prefix are process-wide statics, which is why
// the base fixture resets both around a test. Derived fixtures add a hand-built six-column view or
// helpers for batch, print and report views.
std::vector<std::string>& events() {
  static std::vector<std::string> kept;
  return kept;
}

// An event whose line starts with this text fails (empty: none fails).
std::string& failing_event() {
  static std::string text;
  return text;
}

// Keeps the event without the receiver and method number.
Status recording_event(void* document, const BindingData*, int32_t number, int32_t count,
                       ArgRecord* args) {
  // The receiver and method number stand before the first " {", so the kept part starts at that
  // brace. Were there no " {", npos + 1 wraps to 0 and the whole line would be kept.
  const std::string line = host::call_log_line(document, number, count, args);
  events().push_back(line.substr(line.find(" {") + 1));
  // The line is stored before this prefix test (`rfind` from position 0), so a failing event still
  // shows up in the list.
  if (!failing_event().empty() && events().back().rfind(failing_event(), 0) == 0) {
    return ST_OUTPUT_FAILED;
  }
  return ST_OK;
}

// Style scopes opened and closed on the document.
Status recording_scope(void*, const BindingData*, int32_t number, int32_t, ArgRecord*) {
  // One handler serves both scope methods and tells them apart by the method number. The bare
  // words carry no braces, unlike event lines.
  events().push_back(number == MID_STYLE_PUSH ? "push" : "pop");
  return ST_OK;
}

// A view that answers the table's column specifications with a code of its own.
Status delegate_colspecs(void*, const BindingData*, int32_t, int32_t, ArgRecord*) {
  return 7;
}

// An owner's page set-up, kept as "page".
Status owner_page_setup(void*, const BindingData*, int32_t, int32_t, ArgRecord*) {
  events().push_back("page");
  return ST_OK;
}

// A print view whose headings may stand vertically.
Status vertical_allowed(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  // The answer goes back in the caller's own first record, which keeps its key and gets a new
  // value. With no records there is nowhere to answer, so nothing is written.
  if (count > 0) args[0] = arg_yesno(args[0].key, true);
  return ST_OK;
}

// Class definitions outlive a single test, so a second call must not define them again. Looking up
// only the document class is enough because both classes are defined together here. The method
// arrays are static, so their addresses stay valid after the return.
void define_recording_classes() {
  host::ClassInfo info;
  if (host::class_info("TREC.DOCUMENT", &info)) return;
  static constexpr host::HostMethod kDocument[] = {{MID_EVENT, &recording_event},
                                                   {MID_STYLE_PUSH, &recording_scope},
                                                   {MID_STYLE_POP, &recording_scope}};
  static constexpr host::HostMethod kView[] = {{MID_COLSPECS_WRITE, &delegate_colspecs},
                                               {MID_PAGE_SETUP, &owner_page_setup}};

  // The last number is the length of the method array and has to change with it.
  host::host_class_define({"TREC", "DOCUMENT", "ZODIR.DOCUMENT", 0, kDocument, 3});
  host::host_class_define({"TREC", "VIEW", "BASE.OBJECT", 0, kView, 2});
}

// Owns the recording document and the objects a test adds to `objects_`. An object a test destroys
// itself must first be taken out of that list, or `TearDown` would destroy it twice.
class TagsetTableTest : public testing::ModulesTest {
 protected:
  void SetUp() override {
    ModulesTest::SetUp();
    define_recording_classes();
    ASSERT_EQ(host::object_new("TREC", "DOCUMENT", &document_), ST_OK);
    // Comes after the document is created, so whatever its creation recorded does not count
    // towards the test.
    events().clear();
    failing_event().clear();
  }
  void TearDown() override {
    // Cleared before the objects go, so that an event fired while one is being destroyed is not
    // made to fail.
    failing_event().clear();
    // Runs backwards, so an object goes before the ones it was built on; the document, to which
    // the objects point, goes last.
    for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) host::object_destroy(*it);
    host::object_destroy(document_);
  }
  // Makes a table from the document and kind records followed by the extra ones, and hands it to
  // `objects_`. A failed creation is reported by EXPECT, since ASSERT cannot be used in a function
  // that returns a value; the caller then gets null.
  void* table(int32_t kind, std::vector<ArgRecord> extra = {}) {
    std::vector<ArgRecord> records = {arg_object(ARG_DOCUMENT, document_),
                                      arg_int(ARG_TABLE_KIND, kind)};
    records.insert(records.end(), extra.begin(), extra.end());
    void* t = nullptr;
    EXPECT_EQ(host::object_new("tagset", "table", &t, static_cast<int32_t>(records.size()),
                               records.data()),
              ST_OK);
    if (t != nullptr) {
      objects_.push_back(t);
      tagset_record(t)->generic.context.document = document_;
    }
    return t;
  }
  // Views the instance data, which begins `kInstanceDataOffset` bytes into the object. Nothing
  // checks the class, so `t` must be a tagset table.
  static TagsetTableRecord* tagset_record(void* t) {
    return reinterpret_cast<TagsetTableRecord*>(static_cast<uint8_t*>(t) + kInstanceDataOffset);
  }
  // Takes the records by value, so anything the method writes into them is lost to the caller.
  // Tests that look at rewritten records call `invoke_method` on an array of their own.
  static Status call(void* object, int32_t number, std::vector<ArgRecord> records = {}) {
    return invoke_method(object, nullptr, number, static_cast<int32_t>(records.size()),
                         records.data());
  }
  // The event numbers fired, "N" for a start and "N/" for a finish.
  static std::string fired() {
    std::string out;
    for (const std::string& e : events()) {
      const size_t end = e.find('}');
      // Skips the three characters "{0:" and takes the text up to the first brace, so "{0:82}
      // {458:1}" becomes "82" and then gets its "/". This holds only for lines that begin that
      // way.
      out += e.substr(3, end - 3);
      if (e.find("{458:1}") != std::string::npos) out += "/";
      out += " ";
    }
    // Emptying the list here makes each result cover only the events since the previous call.
    events().clear();
    return out;
  }

  void* document_ = nullptr;
  std::vector<void*> objects_;
};

TEST(TableKindEventTable, IsAContractOf32RowsOf24Words) {
  // 32 rows of 24 four-byte words make 3072 bytes; adding a field or a row breaks the build
  // instead of silently moving the layout.
  static_assert(sizeof(kTableKindEventTable) == 32 * 24 * 4);
  for (const TableEventRow& row : kTableKindEventTable) {
    for (int32_t word : row.reserved) EXPECT_EQ(word, 0);
  }
  // Rows 8 and 9 repeat row 4's events and are rows of their own.
  EXPECT_EQ(std::memcmp(&kTableKindEventTable[8], &kTableKindEventTable[4], sizeof(TableEventRow)),
            0);
  // Compares addresses, not contents: kinds 34 and 3 must lead to two different rows even if their
  // words were equal.
  EXPECT_NE(&table_kind_event_row(34), &table_kind_event_row(3));
  EXPECT_EQ(kTableKindEventTable[13].events[TEC_CONTAINER], -1);
  EXPECT_EQ(kTableKindEventTable[31].events[TEC_CONTAINER], -1);
}

TEST_F(TagsetTableTest, KindsWithoutARowOfTheirOwnFireThePlainTablesEvents) {
  // The list mixes in zero, a negative number and kinds past the table's 32 rows, so the kind
  // cannot simply be used as an index: -5, 35 and 39 would all reach outside the array.
  for (int32_t kind : {1, 17, 18, 25, 27, 28, 35, 0, -5, 39}) {
    void* t = table(kind);
    ASSERT_NE(t, nullptr);
    // The module holds its own copy of the table: the row is compared by its words.
    ASSERT_NE(tagset_record(t)->own.event_row, nullptr);
    EXPECT_EQ(std::memcmp(tagset_record(t)->own.event_row, &kTableKindEventTable[kPlainTableRow],
                          sizeof(TableEventRow)),
              0)
        << kind;
    // Drops whatever creating the table recorded, so the string below starts with the open call.
    events().clear();
    ASSERT_EQ(call(t, MID_TABLE_OPEN), ST_OK);
    ASSERT_EQ(call(t, MID_HEAD_OPEN), ST_OK);
    ASSERT_EQ(call(t, MID_HEAD_CLOSE), ST_OK);
    ASSERT_EQ(call(t, MID_BODY_OPEN), ST_OK);
    // The foot is closed without having been opened, and its finish 81/ is fired all the same. The
    // body is opened but not closed, so 80 has no finish in the expected string.
    ASSERT_EQ(call(t, MID_FOOT_CLOSE), ST_OK);
    ASSERT_EQ(call(t, MID_TABLE_CLOSE), ST_OK);
    // The group column of a plain table is sent as -1 all the same.
    EXPECT_EQ(fired(), "-1 79 82 82/ 80 81/ 79/ -1/ ") << kind;
  }
}

TEST_F(TagsetTableTest, SystemTitlesOpenTheirGroupThenTheirContainer) {
  void* t = table(TABLE_KIND_TITLES);
  ASSERT_EQ(call(t, MID_TABLE_OPEN), ST_OK);
  ASSERT_EQ(call(t, MID_COLSPECS_OPEN), ST_OK);
  ASSERT_EQ(call(t, MID_TABLE_CLOSE), ST_OK);
  // Opening the table gives 112 and 133, the column specifications give 134 and -1, and closing
  // finishes 133 before 112, the reverse of the opening.
  EXPECT_EQ(fired(), "112 133 134 -1 133/ 112/ ");
  // The container start's records, in their order.
  ASSERT_EQ(call(t, MID_TABLE_OPEN, {arg_int(9, 9)}), ST_OK);
  // Index 1 is the container, as the group start is at 0 again once `fired()` has emptied the
  // list. The caller's extra record {9:9} comes after the table's own.
  EXPECT_EQ(events()[1], "{0:133} {103:\"table\"} {309:1} {5312:true} {9:9}");
}

TEST_F(TagsetTableTest, CellStartChoosesTheEventTheCellKeeps) {
  void* t = table(TABLE_KIND_PLAIN);
  void* row = host::table_row_add(t, SECTION_BODY);
  ASSERT_NE(row, nullptr);
  void* cell = host::table_cell_add(row, host::CellContent{});
  ASSERT_NE(cell, nullptr);
  struct Case {
    std::vector<ArgRecord> records;
    int32_t event;
  };
  // An event given by the caller wins over the header default, so 48 becomes 223. The value -1
  // counts as not given and ends in the same 32 that a body cell gets with no records.
  const Case cases[] = {
      {{arg_int(ARG_HEADER_CELL, 1)}, 48},
      {{arg_int(ARG_HEADER_CELL, 1), arg_int(ARG_CELL_EVENT, 223)}, 223},
      {{arg_int(ARG_CELL_EVENT, -1)}, 32},
      {{}, 32},
  };
  for (const Case& c : cases) {
    std::vector<ArgRecord> records = c.records;
    // The method runs on the table, so the cell to be started has to be named in a record of its
    // own.
    records.insert(records.begin(), arg_object(ARG_MAIN, cell));
    ASSERT_EQ(call(t, MID_CELL_START, records), ST_OK);
    // The choice is checked in the cell's own data, where it stays after the start, and not
    // through a fired event.
    EXPECT_EQ(reinterpret_cast<TagsetCellRecord*>(static_cast<uint8_t*>(cell) + kInstanceDataOffset)
                  ->own.cell_event,
              c.event);
  }
}

TEST_F(TagsetTableTest, ColumnSpecificationsSplitTheGroupAfterTheHeaderColumns) {
  void* t = table(TABLE_KIND_PLAIN);
  host::table_column_add(t, "region", 8, 'L', 1, 0);
  host::table_column_add(t, "item", 6, 'L', 1, 0);
  host::table_column_add(t, "amount", 9, 'R', 2, 2);
  // With two header columns the first two 25 entries share one 23 group and the third column gets
  // a second group. The separator 99 precedes every column but the first, even where that column
  // opens the new group.
  tagset_record(t)->generic.header_columns = 2;
  ASSERT_EQ(call(t, MID_COLSPECS_WRITE), ST_OK);
  // Index 2 is the first column's entry, after the starts 26 and 23. It has to be read before
  // `fired()` empties the list.
  EXPECT_EQ(events()[2],
            "{0:25} {2712:1} {2541:1} {840:1} {3772:8} {273:\"L\"} {103:1} {138:\"region\"}");
  EXPECT_EQ(fired(), "26 23 25 99 25 23/ 23 99 25 23/ 26/ ");
  // Without header columns there is nothing to split off, so the same three columns fall into one
  // group.
  tagset_record(t)->generic.header_columns = 0;
  ASSERT_EQ(call(t, MID_COLSPECS_WRITE), ST_OK);
  EXPECT_EQ(fired(), "26 23 25 99 25 99 25 23/ 26/ ");
  // One column: no separator.
  void* one = table(TABLE_KIND_PLAIN);
  host::table_column_add(one, "only", 4, 'L', 1, 0);
  ASSERT_EQ(call(one, MID_COLSPECS_WRITE), ST_OK);
  EXPECT_EQ(fired(), "26 23 25 23/ 26/ ");
}

TEST_F(TagsetTableTest, ADelegateViewWritesTheColumnSpecifications) {
  void* view = nullptr;
  ASSERT_EQ(host::object_new("TREC", "VIEW", &view), ST_OK);
  // Put at the front because `TearDown` walks the list backwards: the table, which points to this
  // view, is destroyed before it.
  objects_.insert(objects_.begin(), view);
  void* t = table(TABLE_KIND_PLAIN, {arg_object(ARG_DELEGATE_VIEW, view)});
  host::table_column_add(t, "a", 1, 'L', 1, 0);
  // The view's own code 7 comes back unchanged and the table adds no events, so the delegate
  // replaces the table's writing entirely.
  EXPECT_EQ(call(t, MID_COLSPECS_WRITE), 7);
  EXPECT_EQ(fired(), "");
}

TEST_F(TagsetTableTest, ColumnExtentIsRewrittenOnlyWhenTheContextAsks) {
  void* t = table(TABLE_KIND_PLAIN);
  std::vector<ArgRecord> records = {arg_int(ARG_MAIN, 5), arg_int(ARG_COLUMN_SOURCE_EXTENT, 40)};
  ASSERT_EQ(call(t, MID_TABLE_COLUMN, records), ST_OK);
  // This array is passed directly, so a rewrite by the method can be seen. While the flag is unset
  // the first record keeps its key; with the flag at 1 it changes from ARG_MAIN with 5 to
  // ARG_COLUMN_EXTENT with 40, the value of the second record.
  ArgRecord kept[] = {arg_int(ARG_MAIN, 5), arg_int(ARG_COLUMN_SOURCE_EXTENT, 40)};
  ASSERT_EQ(invoke_method(t, nullptr, MID_TABLE_COLUMN, 2, kept), ST_OK);
  EXPECT_EQ(kept[0].key, ARG_MAIN);
  tagset_record(t)->generic.context.flag = 1;
  ASSERT_EQ(invoke_method(t, nullptr, MID_TABLE_COLUMN, 2, kept), ST_OK);
  EXPECT_EQ(kept[0].key, ARG_COLUMN_EXTENT);
  EXPECT_EQ(kept[0].as_int(), 40);
}

// A table whose start failed has no event row: its methods fail instead of
// reading one.
TEST_F(TagsetTableTest, ATableWithoutAnEventRowAnswersWithAFailure) {
  void* t = table(TABLE_KIND_PLAIN);
  // Puts the table by hand into the state left by a failed start.
  tagset_record(t)->own.event_row = nullptr;
  for (int32_t method : {MID_TABLE_OPEN, MID_TABLE_CLOSE, MID_COLSPECS_OPEN, MID_COLSPECS_WRITE,
                         MID_COLSPEC_ENTRY, MID_HEAD_OPEN, MID_CELL_START, MID_CELL_OPEN}) {
    EXPECT_EQ(call(t, method), ST_OUTPUT_FAILED) << method;
  }
  // The failure has to come before the first event, so no method may leave a half-written group
  // behind.
  EXPECT_EQ(fired(), "");
}

TEST_F(TagsetTableTest, RowsFireTheirEventWithOnlyTheRecordsGiven) {
  void* t = table(TABLE_KIND_PLAIN);
  void* row = host::table_row_add(t, SECTION_BODY);
  // The start only stores the event 66 and fires nothing: the first line below already belongs to
  // the open call. The row value 4 given here does not show up in later lines either.
  ASSERT_EQ(call(row, MID_ROW_START, {arg_int(ARG_CELL_EVENT, 66), arg_int(ARG_ROW_VALUE, 4)}),
            ST_OK);
  ASSERT_EQ(call(row, MID_ROW_OPEN), ST_OK);
  // The empty style element is dropped while "Data" is kept, so this open yields one {380} record
  // and not two.
  ASSERT_EQ(call(row, MID_ROW_OPEN,
                 {arg_int(ARG_ROW_VALUE, 3), arg_text(ARG_STYLE_ELEMENT, ""),
                  arg_text(ARG_STYLE_ELEMENT, "Data"), arg_flag(ARG_JUST, 'R')}),
            ST_OK);
  ASSERT_EQ(call(row, MID_ROW_CLOSE), ST_OK);
  EXPECT_EQ(events(), (std::vector<std::string>{"{0:66} {858:2}",
                                                "{0:66} {858:2} {785:3} {380:\"Data\"} {273:\"R\"}",
                                                "{0:66} {458:1} {858:2}"}));
  // No cells: nothing is opened.
  events().clear();
  EXPECT_EQ(call(row, MID_ROW_CELLS), ST_OK);
  EXPECT_EQ(fired(), "");
}

// The raw value of a stored number: 12 base64 characters of its 8 bytes, or
// the letter of a missing value with an empty text.
TEST_F(TagsetTableTest, RawValuesAreBase64OrAMissingLetter) {
  void* t = table(TABLE_KIND_PLAIN);
  void* cell = host::table_cell_add(host::table_row_add(t, SECTION_BODY), host::CellContent{});
  // Builds a double from an exact bit pattern, since missing values are NaN patterns that cannot
  // be written as ordinary literals.
  auto bits_of = [](uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  };
  struct Case {
    const char* name;
    bool has_number;
    double value;
    int32_t bytes;
    std::string text;
    char letter;
  };
  const uint8_t widened[3] = {0x40, 0x09, 0x21};  // 3.14111328125
  // In the two missing patterns the third byte is the complement of a character: 0xFF - 0xD1 =
  // 0x2E is '.', and 0xFF - 0xD2 = 0x2D is '-', which is answered as '_'. Numbers are encoded low
  // byte first. The three-byte number supplies only the top bytes, so five zero bytes precede 21
  // 09 40 in the encoded text.
  const Case cases[] = {
      {"no number", false, 0, 8, "", '.'},
      {"ordinary missing", true, bits_of(0xFFFFD10000000000ull), 8, "", '.'},
      {"missing with '-'", true, bits_of(0xFFFFD20000000000ull), 8, "", '_'},
      {"infinity", true, std::numeric_limits<double>::infinity(), 8, "", '\0'},
      {"one", true, 1.0, 8, "AAAAAAAA8D8=", '#'},
      {"three bytes", true, 0, 3, "AAAAAAAhCUA=", '#'},
  };
  for (const Case& c : cases) {
    // The '#' is a marker: cases that yield an encoded number must leave it untouched.
    char letter = '#';
    // Both records have the same key and are told apart by position. The first brings in the
    // number's bytes and returns the text; the second lends a one-character buffer for the letter.
    ArgRecord records[2] = {arg_text(ARG_MAIN, nullptr, 0), arg_text(ARG_MAIN, &letter, 0)};
    // Otherwise the first record keeps its null address and zero length, which is how a cell
    // without a number is presented.
    if (c.has_number) {
      records[0].address = c.bytes == 3 ? const_cast<uint8_t*>(widened)
                                        : static_cast<void*>(const_cast<double*>(&c.value));
      records[0].length = static_cast<uint64_t>(c.bytes);
    }
    ASSERT_EQ(invoke_method(cell, nullptr, MID_CELL_RAW_VALUE, 2, records), ST_OK) << c.name;
    EXPECT_EQ(std::string(records[0].text(), records[0].text_length()), c.text) << c.name;
    EXPECT_EQ(records[0].type, AT_TEXT);
    EXPECT_EQ(letter, c.letter) << c.name;
    // Just one of the two answers is filled: either 12 characters of text with a letter length of
    // 0, or an empty text with a letter length of 1. Infinity also takes the second form, with
    // '\0' as its letter.
    EXPECT_EQ(records[1].text_length(), c.text.empty() ? 1u : 0u) << c.name;
  }
}

TEST(Base64, EncodesAsRfc4648WithAndWithoutLineBreaks) {
  struct Case {
    std::string input;
    bool breaks;
    std::string output;
  };
  const std::string bytes57(57, 'x');
  const Case cases[] = {
      {"Man", false, "TWFu"}, {"Ma", false, "TWE="},
      {"M", false, "TQ=="},   {"", false, ""},
      {"", true, "\n"},       {bytes57, true, std::string(76 / 4, 'x') + "\n\n"},
  };
  for (const Case& c : cases) {
    char out[200];
    // Starts at -1 so that a call which never sets the length cannot pass for one that wrote an
    // empty result.
    int64_t n = -1;
    ASSERT_EQ(
        tagset::base64_encode(reinterpret_cast<const uint8_t*>(c.input.data()),
                              static_cast<int64_t>(c.input.size()), out, sizeof out, &n, c.breaks),
        0);
    std::string got(out, static_cast<size_t>(n));
    // 57 bytes fill one line exactly: 57 / 3 * 4 = 76 characters. One break follows the full line
    // and another ends the text, as it does for empty input, giving 78; the terminator at index 78
    // is not counted. This case is checked piece by piece, so its `output` text in the table is
    // not compared.
    if (c.input.size() == 57) {
      EXPECT_EQ(got.size(), 78u);
      EXPECT_EQ(got.substr(0, 4), "eHh4");
      EXPECT_EQ(got.substr(76), "\n\n");
      EXPECT_EQ(out[78], '\0');
    } else {
      EXPECT_EQ(got, c.output) << c.input;
    }
  }
  // "Man" encodes to four characters, so three bytes cannot hold it and the call must answer -1. A
  // null input with a length of 3 is refused with the same code.
  char small[3];
  int64_t n = 0;
  EXPECT_EQ(tagset::base64_encode(reinterpret_cast<const uint8_t*>("Man"), 3, small, 3, &n, false),
            -1);
  EXPECT_EQ(tagset::base64_encode(nullptr, 3, small, 3, &n, false), -1);
}

TEST_F(TagsetTableTest, FontSizesBecomeCssSizeWords) {
  void* manager = nullptr;
  ASSERT_EQ(host::object_new("tagset", "env_mgr", &manager), ST_OK);
  objects_.push_back(manager);
  struct Case {
    double size;
    int32_t unit;
    const char* word;
  };
  // The rows show the fraction being dropped and the size held within 1 to 7: 2.9 counts as 2, 3.5
  // as 3, 12 as 7 and -2 as 1. Zero stands apart, giving "small" like 3 and not the word for 1. A
  // size with unit 1 gets no word at all.
  const Case cases[] = {{0, 0, "small"},     {1, 0, "xx-small"},  {3.5, 0, "small"},
                        {7, 0, "xx-large"},  {12, 0, "xx-large"}, {-2, 0, "xx-small"},
                        {2.9, 0, "x-small"}, {4, 1, nullptr}};
  for (const Case& c : cases) {
    FontRecord source{};
    FontRecord target{};
    source.id[0] = 11;
    source.size_kind = 1;
    source.size = c.size;
    source.unit = c.unit;
    ASSERT_EQ(call(manager, MID_ENV_RESOLVE,
                   {arg_pointer(ARG_TARGET_FONT, &target), arg_pointer(ARG_SOURCE_FONT, &source)}),
              ST_OK);
    EXPECT_EQ(target.id[0], 11u);
    if (c.word == nullptr) {
      EXPECT_EQ(target.size_word.text, nullptr);
    } else {
      EXPECT_EQ(std::string(target.size_word.text, target.size_word.length), c.word) << c.size;
    }
  }
  // A zeroed source names no size kind, and the target then comes out with kind 7.
  FontRecord source{};
  FontRecord target{};
  ASSERT_EQ(call(manager, MID_ENV_RESOLVE,
                 {arg_pointer(ARG_TARGET_FONT, &target), arg_pointer(ARG_SOURCE_FONT, &source)}),
            ST_OK);
  EXPECT_EQ(target.size_kind, 7);
  // Without a document the font's style is written nowhere.
  FontRecord font{};
  EXPECT_EQ(call(manager, MID_FONT_STYLE, {arg_text(ARG_MAIN, "Arial"), arg_pointer(0, &font)}),
            ST_OK);
  EXPECT_EQ(std::string(font.name.text(), font.name.text_length()), "Arial");
  EXPECT_EQ(fired(), "");
}

}  // namespace
}  // namespace qor

namespace qor {
namespace {

// A table view over six columns: two row headers, a heading spanning
// columns 2 to 4 on the only header level, and a column with a stacked
// sub-column.
class TagsetTableViewTest : public TagsetTableTest {
 protected:
  void SetUp() override {
    TagsetTableTest::SetUp();
    ASSERT_EQ(host::object_new("tagset", "table_view", &view_), ST_OK);
    ASSERT_EQ(host::object_new("GENDOC", "TITLE_RESOLVER", &resolver_), ST_OK);
    ASSERT_EQ(host::object_new("GENDOC", "HEADER_LEVEL", &level_), ST_OK);
    ASSERT_EQ(host::object_new("GENDOC", "HEADER_ROWS", &rows_), ST_OK);
    const char* names[] = {"region", "item", "units", "price", "amount", "share"};
    // Fills seven columns although the view has six: the last is the sub-column. The first two are
    // row headers of type 1, the others are type 2 with a format.
    for (int i = 0; i < 7; ++i) {
      TableViewColumn& c = columns_[i];
      const char* name = i < 6 ? names[i] : "share_sub";
      c.label = CountedText{std::strlen(name), name};
      c.names[0] = host::intern_text(name);
      c.data_style = host::intern_text("Data");
      c.header_style = host::intern_text("Header");
      c.type = i < 2 ? 1 : 2;
      c.raw_width = 6 + i;
      c.width3 = 8;
      c.format_code = i < 2 ? 0 : 8;
      // The format name is a blank-padded field without a terminator, so it is filled with blanks
      // before the few letters are copied in.
      std::memset(c.format_name, ' ', sizeof c.format_name);
      std::memcpy(c.format_name, i < 2 ? "$" : "COMMA", i < 2 ? 1 : 5);
      c.number = i + 1;
      // The later columns start out centred on purpose; the trace test checks that writing the
      // specifications turns this into 'R'.
      c.data_just = i < 2 ? 'L' : 'C';
      c.flags = TVC_HEADER_SHOWN | (i < 2 ? TVC_ROW_HEADER : 0);
      // Chains only the first six columns. The seventh is reached through the sixth one's
      // `stacked` pointer and shares its number 6.
      if (i > 0 && i < 6) columns_[i - 1].next = &c;
    }
    columns_[5].next = nullptr;
    columns_[6].number = 6;
    columns_[5].stacked = &columns_[6];
    span_.label = CountedText{5, "Sales"};
    span_.first = &columns_[1];
    span_.last = &columns_[3];
    span_.style = host::intern_text("Header");
    entries_[0] = {&columns_[0], 1, 1};
    // The spanning heading takes one entry for each of the three columns it covers, all pointing
    // to the same `span_`. A 2 marks an entry that points to a heading, a 1 one that points to a
    // column.
    for (int i = 1; i < 4; ++i) entries_[i] = {&span_, 2, 1};
    entries_[4] = {&columns_[4], 1, 1};
    entries_[5] = {&columns_[5], 1, 1};
    auto* level =
        reinterpret_cast<HeaderLevelRecord*>(static_cast<uint8_t*>(level_) + kInstanceDataOffset);
    level->entries = entries_;
    level->count = 6;
    auto* rows =
        reinterpret_cast<HeaderRowsRecord*>(static_cast<uint8_t*>(rows_) + kInstanceDataOffset);
    rows->levels = level_;
    rows->count = 1;
    GendocViewRecord* v = record();
    v->document = document_;
    v->string_service = resolver_;
    v->header_rows = rows_;
    v->first_column = columns_;
    v->column_count = 6;
    v->row_header_count = 2;
    v->view_style = host::intern_text("Table");
  }
  void TearDown() override {
    // The columns belong to the fixture and the helper objects are destroyed below, so the view
    // lets go of them first and its destruction cannot reach them.
    GendocViewRecord* v = record();
    v->header_rows = nullptr;
    v->first_column = nullptr;
    v->string_service = nullptr;
    for (void* o : {view_, rows_, level_, resolver_}) host::object_destroy(o);
    // The base fixture destroys the document, so it runs last, once the view that points to it is
    // gone.
    TagsetTableTest::TearDown();
  }
  GendocViewRecord* record() {
    return reinterpret_cast<GendocViewRecord*>(static_cast<uint8_t*>(view_) + kInstanceDataOffset);
  }

  void* view_ = nullptr;
  void* resolver_ = nullptr;
  void* level_ = nullptr;
  void* rows_ = nullptr;
  TableViewColumn columns_[7]{};
  SpanningHeading span_{};
  HeaderLevelEntry entries_[6]{};
};

TEST_F(TagsetTableViewTest, ColumnSpecificationsMatchTheGoldenTrace) {
  ASSERT_EQ(call(view_, MID_COLSPECS_WRITE), ST_OK);
  std::string trace;
  for (const std::string& e : events()) trace += e + "\n";
  const std::string golden =
      std::string(QOR_SOURCE_DIR) + "/tests/data/output/table_view_colspecs.log";
  // With the variable set, the golden file is rewritten before it is read, so the comparison below
  // then compares the trace with itself. The temporary stream closes at the end of the statement,
  // so the file is complete when it is opened again.
  if (std::getenv("QOR_UPDATE_GOLDEN") != nullptr) std::ofstream(golden) << trace;
  std::ifstream in(golden);
  std::stringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(trace, expected.str());
  // Centred numbers went right.
  EXPECT_EQ(columns_[2].data_just, 'R');
}

TEST_F(TagsetTableViewTest, FormatsAndTheEncodingName) {
  struct Case {
    int32_t type;
    int32_t code;
    std::string expected;
  };
  // The column's own format name stays COMMA in all the rows, but only code 8 reports it. Code 99
  // gives BEST without a {2713} record, 98 and 85 give D with 3 and 5, and 50 gives no format.
  // Type 1 reports "$" with its code as {2713:12}.
  const Case cases[] = {
      {2, 99, "{3359:\"BEST\"}"},
      {2, 98, "{2713:3} {3359:\"D\"}"},
      {2, 85, "{2713:5} {3359:\"D\"}"},
      {3, 8, "{2713:8} {3359:\"COMMA\"}"},
      {2, 50, ""},
      {1, 12, "{2713:12} {3359:\"$\"}"},
  };
  for (const Case& c : cases) {
    columns_[2].type = c.type;
    columns_[2].format_code = c.code;
    events().clear();
    // All three records have the key 0, so the method can tell them apart only by position:
    // column, event, then a zero.
    ASSERT_EQ(call(view_, MID_VIEW_COLUMN_SPEC,
                   {arg_pointer(0, &columns_[2]), arg_int(0, EV_COLSPEC_ENTRY), arg_int(0, 0)}),
              ST_OK);
    ASSERT_EQ(events().size(), 1u);
    const std::string& line = events()[0];
    const size_t at = line.find("{2541:1} {");
    // The format records come after "{3034:0}", which is 8 characters long. When there are any,
    // the tail begins with a blank, which is cut off before comparing.
    const std::string tail = line.substr(line.find("{3034:0}") + 8);
    EXPECT_EQ(tail.empty() ? "" : tail.substr(1), c.expected) << c.code;
    (void)at;
  }
  events().clear();
  ASSERT_EQ(call(view_, MID_COLSPECS_WRITE), ST_OK);
  EXPECT_EQ(events()[1], "{0:102} {287:\"utf-8\"}");
}

}  // namespace
}  // namespace qor

namespace qor {
namespace {

// A colspecs write that fails after its style scope opened closes the scope
// again; the span pass and the header walk go on past their failures.
TEST_F(TagsetTableViewTest, AFailingColspecsWriteClosesItsStyleScope) {
  // Lets the start of 102 succeed and fails only its finish, so the error comes after the style
  // scope has been opened.
  failing_event() = "{0:102} {458:1}";
  EXPECT_EQ(call(view_, MID_COLSPECS_WRITE), ST_OUTPUT_FAILED);
  EXPECT_EQ(events().front(), "push");
  EXPECT_EQ(events().back(), "pop");
  failing_event() = "{0:110}";
  events().clear();
  EXPECT_EQ(call(view_, MID_COLSPECS_WRITE), ST_OK);
  // The span group's range failed at its first column: the pass ended there
  // and the header tree was written all the same.
  std::string fired;
  // Keeps just the leading {0:n} of each event. A scope word has no brace, so npos + 1 gives 0 and
  // it adds only a blank.
  for (const std::string& e : events()) fired += e.substr(0, e.find('}') + 1) + " ";
  EXPECT_NE(fired.find("{0:111} {0:110} {0:104}"), std::string::npos) << fired;
}

}  // namespace
}  // namespace qor

namespace qor {
namespace {

class TagsetViewsTest : public TagsetTableTest {
 protected:
  // Makes a view, hands it to `objects_` and points it at the recording document.
  void* make(const char* family, const char* cls) {
    void* v = nullptr;
    EXPECT_EQ(host::object_new(family, cls, &v), ST_OK);
    objects_.push_back(v);
    record(v)->document = document_;
    return v;
  }
  static GendocViewRecord* record(void* view) {
    return reinterpret_cast<GendocViewRecord*>(static_cast<uint8_t*>(view) + kInstanceDataOffset);
  }
  // Hands one line (carriage control first) of a kind to the batch view.
  static void line(void* view, char kind, const std::string& text) {
    // The view only borrows the text for this one call. The pointer is cleared afterwards because
    // the string may be a temporary that dies with the caller's statement.
    auto* f = view_kind_fields<BatchViewFields>(record(view));
    f->kind = kind;
    f->line = text.data();
    f->line_length = static_cast<int32_t>(text.size());
    EXPECT_EQ(invoke_method(view, nullptr, MID_VIEW_LINE, 0, nullptr), ST_OK);
    f->line = nullptr;
    f->line_length = 0;
  }
  // The events by name or number, "/" for a finish; "page" for a page set-up.
  static std::string names() {
    std::string out;
    for (const std::string& e : events()) {
      if (e == "page") {
        out += "page ";
        continue;
      }
      const size_t end = e.find('}');
      std::string name = e.substr(3, end - 3);
      if (!name.empty() && name.front() == '"') name = name.substr(1, name.size() - 2);
      // A value is appended with its quotes, so {0:"verbatim_text"} with {287:"first"} reads
      // verbatim_text="first".
      const size_t value = e.find("{287:");
      if (value != std::string::npos)
        name += "=" + e.substr(value + 5, e.find('}', value) - value - 5);
      out += name + (e.find("{458:1}") != std::string::npos ? "/ " : " ");
    }
    events().clear();
    return out;
  }
};

TEST_F(TagsetViewsTest, BatchLinesGoIntoVerbatimBlocks) {
  void* owner = nullptr;
  ASSERT_EQ(host::object_new("TREC", "VIEW", &owner), ST_OK);
  void* view = make("tagset", "batch_view");
  record(view)->owner = owner;
  // The first character steers the spacing: a blank adds nothing, '0' puts one empty verbatim_text
  // before the text and '-' puts two. The first block opens without a page set-up.
  line(view, 'd', " first");
  line(view, 'd', "0second");
  line(view, 'd', "-third");
  EXPECT_EQ(names(),
            "verbatim_container verbatim verbatim_text=\"first\" verbatim_text "
            "verbatim_text=\"second\" verbatim_text verbatim_text verbatim_text=\"third\" ");
  // A new page after text lines: the block closes, the page is set up and a
  // new block opens.
  line(view, 'd', "1page two");
  EXPECT_EQ(names(),
            "verbatim/ verbatim_container/ page verbatim_container verbatim "
            "verbatim_text=\"page two\" ");
  // A "t" line closes the block; a "k" line asks for a page: the next line
  // opens a new block after one.
  line(view, 't', " ");
  EXPECT_EQ(names(), "verbatim/ verbatim_container/ ");
  // These two lines fire nothing themselves; the page request is remembered until the next text
  // line, which sets up the page before it opens its block.
  line(view, 'k', " ");
  line(view, 'f', " ");
  EXPECT_EQ(names(), "");
  line(view, 'd', " after");
  EXPECT_EQ(names(), "page verbatim_container verbatim verbatim_text=\"after\" ");
  // A line of length 0 is an empty line.
  line(view, 'd', "");
  EXPECT_EQ(names(), "verbatim_text=\"\" ");
  line(view, 't', " ");
  EXPECT_EQ(names(), "verbatim/ verbatim_container/ ");
  line(view, 'd', " last");
  // Called only to empty the list, so the last check sees just what the destruction fires.
  names();
  // Destroying the view with a block open finishes it.
  objects_.pop_back();
  host::object_destroy(view);
  host::object_destroy(owner);
  EXPECT_EQ(names(), "verbatim/ verbatim_container/ ");
}

TEST_F(TagsetViewsTest, PrintHeadingsNameFormatsAndStandVerticallyWhenAsked) {
  const std::string csv = std::string(::testing::TempDir()) + "/print_view.csv";
  std::ofstream(csv) << "name,Age\nann,31\n";
  host::Listing listing;
  ASSERT_EQ(host::listing_build(csv, "", {}, {}, &listing), ST_OK);
  // A print view of the tagset's whose headings may stand vertically.
  host::ClassInfo info;
  if (!host::class_info("TREC.PRINT_VIEW", &info)) {
    void* plain = make("tagset", "print_view");
    ASSERT_NE(plain, nullptr);
    static constexpr host::HostMethod kPrint[] = {{MID_PRINT_COLUMNS, &vertical_allowed}};
    host::host_class_define({"TREC", "PRINT_VIEW", "TAGSET.PRINT_VIEW", 0, kPrint, 1});
  }
  void* view = make("TREC", "PRINT_VIEW");
  ASSERT_NE(view, nullptr);
  // The write runs without a document, for the sake of the column attributes it leaves in the
  // record. The document is put back before the headings are written.
  record(view)->document = nullptr;
  record(view)->listing = &listing;
  ASSERT_EQ(invoke_method(view, nullptr, MID_VIEW_WRITE, 0, nullptr), ST_OK);
  record(view)->document = document_;
  auto* columns = reinterpret_cast<ListingColumnsRecord*>(
      static_cast<uint8_t*>(record(view)->column_attributes) + kInstanceDataOffset);
  columns->vertical = 1;
  events().clear();
  ASSERT_EQ(invoke_method(view, nullptr, MID_PRINT_HEADINGS, 0, nullptr), ST_OK);
  // Copied because `names()` empties the list. Indexes 2 and 13 below are the two 104 starts, one
  // for each column.
  const std::vector<std::string> fired = events();
  // Standing vertically, a heading is sent letter by letter with a 10 between two letters and none
  // after the last.
  EXPECT_EQ(names(),
            "102 103 104 175 132=\"n\" 10 132=\"a\" 10 132=\"m\" 10 132=\"e\" 175/ 104/ "
            "104 175 132=\"A\" 10 132=\"g\" 10 132=\"e\" 175/ 104/ 103/ 102/ ");
  // A character column: "L" and its raw width; a numeric column: "D" and
  // width 8 (the listing gives its numbers a format of their own).
  EXPECT_NE(fired[2].find("{273:\"L\"} {103:20} {138:\"name\"}"), std::string::npos) << fired[2];
  EXPECT_NE(fired[13].find("{273:\"D\"} {103:5} {138:\"Age\"}"), std::string::npos) << fired[13];
  // The listing is a local and is gone before `TearDown` destroys the view, so the view must not
  // keep pointing to it.
  record(view)->listing = nullptr;
}

TEST_F(TagsetViewsTest, ReportViewsGapAndBusinessReportMode) {
  void* view = make("tagset", "report_view");
  auto* own =
      reinterpret_cast<TagsetReportViewRecord*>(static_cast<uint8_t*>(view) + kInstanceDataOffset);
  // Without a business-report mode the set-up is the generic one.
  void* owner = nullptr;
  ASSERT_EQ(host::object_new("tagset", "oda", &owner), ST_OK);
  ArgRecord init = arg_object(ARG_MAIN, owner);
  EXPECT_EQ(invoke_method(view, nullptr, MID_VIEW_INIT, 1, &init), ST_OK);
  EXPECT_EQ(own->own.business_view, nullptr);
  EXPECT_EQ(own->own.pool, nullptr);
  host::object_destroy(owner);
  // The gap: four line breaks on the document.
  own->own.document = nullptr;
  // With no document to write to, the gap still answers ST_OK.
  EXPECT_EQ(invoke_method(view, nullptr, MID_REPORT_GAP, 0, nullptr), ST_OK);
}

// A line break on a business-report document, kept as "break".
Status business_line_break(void*, const BindingData*, int32_t, int32_t, ArgRecord*) {
  events().push_back("break");
  return ST_OK;
}

// A document in business-report mode (3047) whose business-report view
// class does not exist: the set-up answers a status and releases the pool
// it made; the gap writes four line breaks.
TEST_F(TagsetViewsTest, ABusinessReportViewThatDoesNotExistIsAStatus) {
  host::ClassInfo info;
  if (!host::class_info("TREC.BIZDOC", &info)) {
    static const AttrRow kDocAttrs[] = {
        host::host_attr_row(ARG_BUSINESS_REPORT, 0, ATTR_PLAIN, AT_INT)};
    static const AttrRow kOwnerAttrs[] = {
        host::host_attr_row(ARG_DOCUMENT, 0, ATTR_PLAIN, AT_OBJECT)};
    static constexpr host::HostMethod kDoc[] = {{MID_LINE_BREAK, &business_line_break}};
    host::host_class_define({"TREC", "BIZDOC", "BASE.OBJECT", 8, kDoc, 1, kDocAttrs, 1});
    host::host_class_define({"TREC", "BIZOWNER", "BASE.OBJECT", 8, nullptr, 0, kOwnerAttrs, 1});
  }
  void* document = nullptr;
  void* owner = nullptr;
  ASSERT_EQ(host::object_new("TREC", "BIZDOC", &document), ST_OK);
  ASSERT_EQ(host::object_new("TREC", "BIZOWNER", &owner), ST_OK);
  // The set-up is handed only the owner: the flag sits on the document, which is an attribute of
  // that owner. That `business_report` is 1 below shows the set-up followed this path.
  ArgRecord flag = arg_int(ARG_BUSINESS_REPORT, 1);
  ASSERT_EQ(object_set_attributes(document, 1, &flag), ST_OK);
  ArgRecord doc = arg_object(ARG_DOCUMENT, document);
  ASSERT_EQ(object_set_attributes(owner, 1, &doc), ST_OK);
  void* view = make("tagset", "report_view");
  auto* own =
      reinterpret_cast<TagsetReportViewRecord*>(static_cast<uint8_t*>(view) + kInstanceDataOffset);
  ArgRecord init = arg_object(ARG_MAIN, owner);
  EXPECT_LT(invoke_method(view, nullptr, MID_VIEW_INIT, 1, &init), 0);
  EXPECT_EQ(own->own.business_report, 1);
  EXPECT_EQ(own->own.business_view, nullptr);
  EXPECT_EQ(own->own.pool, nullptr);
  events().clear();
  // The breaks arrive at the owner's document, whose class has the line-break handler, although
  // `make` had also given the view the recording document.
  EXPECT_EQ(invoke_method(view, nullptr, MID_REPORT_GAP, 0, nullptr), ST_OK);
  EXPECT_EQ(events(), (std::vector<std::string>{"break", "break", "break", "break"}));
  // The view was the last one added, so this removes it from the fixture's list before it is
  // destroyed by hand. View, owner and document then go in that order, each before the one it
  // refers to.
  objects_.pop_back();
  host::object_destroy(view);
  host::object_destroy(owner);
  host::object_destroy(document);
}

}  // namespace
}  // namespace qor
