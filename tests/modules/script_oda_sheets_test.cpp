// The spreadsheet driver's sheets and page furniture through the real
// modules: SCRIPT.ODA with a recording document and a recording viewport
// stack (classes of the test), and the host's call log showing what the
// driver asks of its parents, its document and its frames.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/abi/document.h"
#include "common/abi/measured.h"
#include "common/abi/script_document.h"
#include "common/abi/script_oda.h"
#include "common/abi/script_table.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/output/trace.h"
#include "tests/modules/module_test_support.h"

namespace qor::testing {
namespace {

// What the recording classes saw, in order: their own calls and the frame
// selections and pushes of the stack.
std::vector<std::string>& seen() {
  // The function-local static is built on first use and lives for the whole process, so lines from
  // one test case stay until somebody clears them. SetUp clears the list, and loops that compare
  // exact contents clear it again on each pass.
  static std::vector<std::string> lines;
  return lines;
}

// The recording document: every document method is recorded and answers
// 0, or the status the case asks for.
struct RecDocument {
  void* layout;     // 2842
  void* companion;  // 5727
  // The driver reaches these integers through the attribute rows that define_recording_classes
  // binds to their offsets. Cases read and write them directly, so an assertion on a field sees
  // what the driver set by attribute.
  int32_t a5444, a5721, a887, a4990, a5083, a5782, a5810, a5792, a4852, started;
  // A call whose method number equals this one answers fail_status instead of ST_OK. Cases that
  // want no failure put 0 or -1 here.
  int32_t fail_method;
  Status fail_status;
  // Despite its name this is a counter: the overflow case's replacement page-break method adds one
  // per call. It has no attribute row, so the driver cannot reach it by key.
  int32_t unused;
};

Status rec_document_method(void* object, const BindingData*, int32_t number, int32_t count,
                           ArgRecord* args) {
  // The line is recorded before the status is chosen, so a call that is made to fail still shows
  // up. The furniture case depends on this when it counts two easel calls although the method
  // fails.
  seen().push_back(host::call_log_line(object, number, count, args));
  auto* d = reinterpret_cast<RecDocument*>(static_cast<uint8_t*>(object) + kInstanceDataOffset);
  return d->fail_method == number ? d->fail_status : ST_OK;
}

// The recording stack: `count` frames of fixed values (frame 1 the top);
// 209 selects one (0 the top), 218 is recorded.
constexpr int16_t kFrameKeys[] = {1050, 1051, 2174, 280,  278,  924, 1589,
                                  5730, 5731, 5149, 5258, 5259, 5254};
// The count, 13 here, sizes each row of RecStack::values. A key's position is also its column:
// 1051 is column 1, 280 column 3, 924 column 5, 5730 column 7. Cases index the columns by number,
// so reordering the keys would silently change what they test.
constexpr int kFrameKeyCount = static_cast<int>(std::size(kFrameKeys));
struct RecStack {
  // At most 4, because values has four rows and the range check in rec_stack_attribute compares
  // only with this count.
  int32_t count;
  int32_t selected;
  int32_t values[4][kFrameKeyCount];
  int32_t fail_key;         // a read of this key fails
  int32_t select_failures;  // this many sets of 209 fail
};

RecStack* rec_stack(void* object) {
  return reinterpret_cast<RecStack*>(static_cast<uint8_t*>(object) + kInstanceDataOffset);
}

// One accessor serves every attribute of the stack. A read replaces the caller's record with an
// integer record of the same key; a key that is neither the count, the selection nor in kFrameKeys
// is rejected.
Status rec_stack_attribute(void* object, const BindingData*, int32_t op, int32_t,
                           ArgRecord* record) {
  RecStack* s = rec_stack(object);
  if (record->key == ATTR_ITEM_COUNT) {
    *record = arg_int(record->key, s->count);
    return ST_OK;
  }
  if (record->key == ARG_FRAME_SELECT) {
    if (op == OP_GET_ATTRIBUTES) {
      *record = arg_int(record->key, s->selected);
      return ST_OK;
    }
    // Each failing set uses up one of the planned failures and leaves the selection as it was.
    // With 2 planned, the third attempt succeeds; with 3, a caller that gives up after three tries
    // never changes the selection. Failed sets are not recorded.
    if (s->select_failures > 0) {
      --s->select_failures;
      return ST_ARG_REJECTED;
    }
    // The number is stored without a range check. A selection beyond the last frame is refused
    // only when a frame value is next read or written.
    s->selected = record->as_int();
    seen().push_back("select " + std::to_string(s->selected));
    return ST_OK;
  }
  // Tested after the count and the selection have been dealt with, so those two cannot be made to
  // fail this way. Sets of the key fail as well as reads.
  if (record->key == s->fail_key) return ST_ARG_REJECTED;
  const int32_t frame = s->selected == 0 ? 1 : s->selected;
  for (int k = 0; k < kFrameKeyCount; ++k) {
    if (kFrameKeys[k] != record->key) continue;
    // With an empty stack the default selection 0 becomes frame 1, which is greater than the count
    // of 0, so every frame value is refused.
    if (frame < 1 || frame > s->count) return ST_ARG_REJECTED;
    if (op == OP_GET_ATTRIBUTES) {
      *record = arg_int(record->key, s->values[frame - 1][k]);
    } else {
      // The write lands in the same table that reads use, so a frame value set by the driver is
      // what it reads back later.
      s->values[frame - 1][k] = record->as_int();
    }
    return ST_OK;
  }
  return ST_ARG_REJECTED;
}
constexpr MethodClosure kStackAccessor{&rec_stack_attribute, 0, 0};

Status rec_stack_push(void* object, const BindingData*, int32_t number, int32_t count,
                      ArgRecord* args) {
  // The line has the form class, number, arguments. Cutting from its second space drops the first
  // two, so a push of four -1 values with frame 2 selected becomes "push 2 {0:-1} {0:-1} {0:-1}
  // {0:-1}". A push needs at least one argument, or there is no second space to cut at. The frame
  // count is not raised by a push.
  std::string line = host::call_log_line(object, number, count, args);
  seen().push_back("push " + std::to_string(rec_stack(object)->selected) +
                   line.substr(line.find(' ', line.find(' ') + 1)));
  return ST_OK;
}

// A driver of the test derived from the spreadsheet driver: its by-line
// (444) writes the by-line table on itself, as the generic driver's does.
Status rec_oda_byline(void* object, const BindingData*, int32_t, int32_t, ArgRecord*) {
  // The table goes to the document held in the driver's own record. Invoking the method on the
  // object itself runs the spreadsheet driver's by-line table, which is what marks the by-line as
  // written.
  void* document = script_oda_record(object)->tagset.gendoc.document;
  ArgRecord r[3] = {arg_object(0, document), arg_int(0, 2), arg_text(0, "region=East")};
  return invoke_method(object, nullptr, MID_BYLINE_TABLE, 3, r);
}

void define_recording_classes() {
  host::ClassInfo info;
  // Classes stay registered for the whole process while SetUp runs for each case, so later calls
  // stop here. The early return also keeps the static row list below from being filled twice.
  if (host::class_info("SHEETREC.DOCUMENT", &info)) return;
  static constexpr host::HostMethod kDocument[] = {
      {MID_EVENT, &rec_document_method},         {MID_TABLE_START, &rec_document_method},
      {MID_TABLE_END, &rec_document_method},     {MID_ROW_START, &rec_document_method},
      {MID_ROW_END, &rec_document_method},       {MID_TEXT_ITEM, &rec_document_method},
      {MID_SECTION_START, &rec_document_method}, {MID_SECTION_END, &rec_document_method},
      {MID_DOCUMENT_355, &rec_document_method},  {MID_EASEL_SELECT, &rec_document_method},
      {MID_PAGE_BREAK, &rec_document_method},    {MID_PAGE_BOUNDARY, &rec_document_method},
      {MID_DOC_START, &rec_document_method},     {MID_STYLE_PUSH, &rec_document_method},
      {MID_STYLE_POP, &rec_document_method}};
// Gives the byte offset of a field within the instance data, so each row below ties an attribute
// key directly to a RecDocument member. The type in the row has to match the member's type.
#define RD(field) static_cast<int32_t>(offsetof(RecDocument, field))
  static const AttrRow kDocRows[] = {
      host::host_attr_row(ARG_LAYOUT_RECORD, RD(layout), ATTR_PLAIN, AT_POINTER),
      host::host_attr_row(ARG_DOCUMENT_COMPANION, RD(companion), ATTR_PLAIN, AT_OBJECT),
      host::host_attr_row(ATTR_DOC_5444, RD(a5444), ATTR_PLAIN, AT_INT),
      host::host_attr_row(ATTR_DOC_HOLD, RD(a5721), ATTR_PLAIN, AT_INT),
      host::host_attr_row(ATTR_DOC_887, RD(a887), ATTR_PLAIN, AT_INT),
      host::host_attr_row(ATTR_DOC_LAYOUT_STEP, RD(a4990), ATTR_PLAIN, AT_INT),
      host::host_attr_row(ARG_GENERIC_FLAVOUR, RD(a5083), ATTR_PLAIN, AT_INT),
      host::host_attr_row(ATTR_DOC_SHEET_5782, RD(a5782), ATTR_PLAIN, AT_INT),
      host::host_attr_row(ATTR_DOC_SHEET_5810, RD(a5810), ATTR_PLAIN, AT_INT),
      host::host_attr_row(ATTR_DOC_ROW_START, RD(a5792), ATTR_PLAIN, AT_INT),
      host::host_attr_row(ATTR_DOC_SHEET_4852, RD(a4852), ATTR_PLAIN, AT_INT),
      host::host_attr_row(ARG_DOCUMENT_STARTED, RD(started), ATTR_PLAIN, AT_INT)};
#undef RD
  host::host_class_define({"SHEETREC", "DOCUMENT", "RPX.RPX", sizeof(RecDocument), kDocument,
                           static_cast<uint32_t>(std::size(kDocument)), kDocRows,
                           static_cast<uint32_t>(std::size(kDocRows))});
  static constexpr host::HostMethod kStack[] = {{MID_VIEWPORT_PUSH, &rec_stack_push}};
  // Static, so the rows are still there after this function returns. They are built at run time
  // because one row is added for each entry of kFrameKeys.
  static std::vector<AttrRow> stack_rows;
  // Offset -1 means no field stands behind the attribute. Its value comes from the accessor
  // installed further down, and so it is for the selection and the frame keys.
  stack_rows.push_back(host::host_attr_row(ATTR_ITEM_COUNT, -1, ATTR_PLAIN, AT_INT));
  stack_rows.push_back(host::host_attr_row(ARG_FRAME_SELECT, -1, ATTR_PLAIN, AT_INT));
  for (int16_t key : kFrameKeys)
    stack_rows.push_back(host::host_attr_row(key, -1, ATTR_PLAIN, AT_INT));
  host::HostClass* stack =
      host::host_class_define({"SHEETREC", "STACK", "RPX.RPX", sizeof(RecStack), kStack, 1,
                               stack_rows.data(), static_cast<uint32_t>(stack_rows.size())});
  // Accessors are indexed by attribute key, so each key declared in the rows needs its own entry
  // here. A new frame key added to kFrameKeys gets both its row and its accessor from the two
  // loops.
  stack->accessors[ATTR_ITEM_COUNT] = &kStackAccessor;
  stack->accessors[ARG_FRAME_SELECT] = &kStackAccessor;
  for (int16_t key : kFrameKeys) stack->accessors[key] = &kStackAccessor;
  static constexpr host::HostMethod kOda[] = {{MID_BYLINE, &rec_oda_byline}};
  // The class adds no instance data and overrides one method, so script_oda_record can be used on
  // its objects just as on a plain SCRIPT.ODA driver.
  host::host_class_define({"SHEETREC", "ODA", "SCRIPT.ODA", 0, kOda, 1});
}

// The fixture gives every case a fresh driver joined to a recording document. The driver's record
// is changed directly through gen(), tag() and own(), which lets a case set up one state without
// running a whole document. The stack is made only by cases that ask for it.
class ScriptOdaSheetsTest : public ModulesTest {
 protected:
  void SetUp() override {
    ModulesTest::SetUp();
    // The test's driver class derives from the module's, which is
    // registered when the first driver is made.
    ASSERT_EQ(host::object_new("SCRIPT", "oda", &driver_), ST_OK);
    define_recording_classes();
    ASSERT_EQ(host::object_new("sheetrec", "document", &document_), ST_OK);
    gen()->document = document_;
    seen().clear();
    host::option_set(OPT_NUMBER, "1");
    host::option_set(OPT_DATE, "1");
    host::option_set(OPT_DEBUG_LIST, "");
    // The process id keeps test processes that run at the same time from writing to the same log
    // file.
    log_path_ = (std::filesystem::temp_directory_path() /
                 ("qor-sheets-" + std::to_string(::getpid()) + ".log"))
                    .string();
  }
  void TearDown() override {
    // An ASSERT that fails between log_start and log_take leaves the case early with logging on.
    // The log is stopped before its file is closed, so nothing is written to a closed stream.
    if (host::call_log_on()) host::call_log_stop();
    if (log_ != nullptr) std::fclose(log_);
    std::remove(log_path_.c_str());
    for (void* d : {driver_, by_driver_}) {
      if (d == nullptr) continue;
      // The document and the stack were put into the record by hand and the fixture destroys them
      // itself further down. Both pointers are taken out first, so that destroying the driver
      // cannot touch them.
      script_oda_record(d)->tagset.gendoc.document = nullptr;
      script_oda_record(d)->tagset.tagset.viewport_stack = nullptr;
      host::object_destroy(d);
    }
    if (stack_ != nullptr) host::object_destroy(stack_);
    host::object_destroy(document_);
    // Options outlast the case, and some cases turn on the fake date, so the list is emptied for
    // whatever runs next.
    host::option_set(OPT_DEBUG_LIST, "");
  }

  GendocOdaPart* gen() { return &script_oda_record(driver_)->tagset.gendoc; }
  TagsetOdaPart* tag() { return &script_oda_record(driver_)->tagset.tagset; }
  ScriptOdaPart* own() { return &script_oda_record(driver_)->script; }
  RecDocument* doc() {
    return reinterpret_cast<RecDocument*>(static_cast<uint8_t*>(document_) + kInstanceDataOffset);
  }

  // A recording stack of `n` frames; frame i (1 the top) holds 100 * i +
  // the key's position for every key.
  RecStack* make_stack(int32_t n) {
    // This overwrites stack_ without destroying an earlier stack. A case that calls it repeatedly
    // must destroy the previous one first, as the deselection case does.
    EXPECT_EQ(host::object_new("sheetrec", "stack", &stack_), ST_OK);
    RecStack* s = rec_stack(stack_);
    s->count = n;
    // All four rows are filled whatever n is. With the rule above, frame 2 holds 205 for key 924
    // (column 5) and frame 3 holds 303 for key 280 (column 3).
    for (int f = 0; f < 4; ++f) {
      for (int k = 0; k < kFrameKeyCount; ++k) s->values[f][k] = 100 * (f + 1) + k;
    }
    tag()->viewport_stack = stack_;
    return s;
  }

  // The records are taken by value, so changes the method makes to them are lost to the caller. A
  // case that checks its records afterwards has to call invoke_method itself.
  Status call(int32_t number, std::vector<ArgRecord> records = {}) {
    return invoke_method(driver_, nullptr, number, static_cast<int32_t>(records.size()),
                         records.empty() ? nullptr : records.data());
  }

  void log_start() {
    // Opening for writing empties the file, so each log holds only the calls made since the latest
    // log_start.
    log_ = std::fopen(log_path_.c_str(), "w");
    host::call_log_start(log_, {"SCRIPT", "TAGSET", "GENDOC"});
  }
  std::string log_take() {
    // The log is stopped and the file closed first, which flushes all lines before the file is
    // read back. Setting log_ to null keeps TearDown from closing it again.
    host::call_log_stop();
    std::fclose(log_);
    log_ = nullptr;
    std::FILE* f = std::fopen(log_path_.c_str(), "r");
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
    return text;
  }
  static size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  std::string seen_text() {
    std::string all;
    for (const std::string& l : seen()) all += l + "\n";
    return all;
  }
  size_t reports() {
    size_t n = 0;
    // Adds one for each recorded status and none for other kinds such as traces. The host's
    // records pile up, so a case clears them before the call it wants to measure.
    for (const host::Recorded& r : host::host_records()) n += r.kind == host::RecordKind::Status;
    return n;
  }

  void* driver_ = nullptr;
  void* by_driver_ = nullptr;
  void* document_ = nullptr;
  void* stack_ = nullptr;
  std::string log_path_;
  std::FILE* log_ = nullptr;
};

TEST_F(ScriptOdaSheetsTest, IntervalEventsNameTheirInterval) {
  struct Case {
    int32_t code;
    const char* name;
  };
  // The number must come out as {4848:7} in every start event, which also shows that starting a
  // file does not advance the sequence.
  gen()->file_sequence = 7;
  // Codes 4 and 99 have no name and give an empty 1380 text, yet the call succeeds and the event
  // is still sent.
  for (const Case& c : {Case{0, "none"}, Case{1, "proc"}, Case{2, "table"}, Case{3, "page"},
                        Case{4, ""}, Case{5, "bygroup"}, Case{99, ""}}) {
    SCOPED_TRACE(c.code);
    seen().clear();
    ASSERT_EQ(call(MID_BODY_FILE_START, {arg_int(0, c.code)}), ST_OK);
    ASSERT_EQ(
        call(MID_BODY_FILE_END, {arg_int(0, c.code), arg_object(0, document_), arg_int(0, 0x101)}),
        ST_OK);
    ASSERT_EQ(seen().size(), 2u);
    const std::string name = std::string("\"") + c.name + "\"";
    EXPECT_EQ(seen()[0], "SHEETREC.DOCUMENT 2535 {0:234} {1380:" + name +
                             "} {1009:\"\"} {4848:7} {4850:\"\"} {4851:\"\"} {2712:1}");
    EXPECT_EQ(seen()[1], "SHEETREC.DOCUMENT 2535 {0:235} {1380:" + name + "} {5472:true} {2712:1}");
  }
}

TEST_F(ScriptOdaSheetsTest, TheBylineIsAOneCellTableAndClearsItsLayoutBit) {
  // Flags 0x41 are the bits 0x40 and 0x01. The by-line must clear 0x40 and leave 0x01 alone, hence
  // the 0x1 expected below.
  PageLayoutRecord layout{kLayoutOpen, 0x41u, 0, 0, nullptr};
  doc()->layout = &layout;
  ASSERT_EQ(
      call(MID_BYLINE_TABLE, {arg_object(0, document_), arg_int(0, 3), arg_text(0, "region=East")}),
      ST_OK);
  EXPECT_EQ(seen_text(),
            "SHEETREC.DOCUMENT 823 {4119:19} {380:\"BylineContainer\"}\n"
            "SHEETREC.DOCUMENT 835\n"
            "SHEETREC.DOCUMENT 839 {818:0} {380:\"byline\"} {2538:3} {153:\"region=East\"}\n"
            "SHEETREC.DOCUMENT 837\n"
            "SHEETREC.DOCUMENT 825\n");
  EXPECT_EQ(layout.flags, 0x1u);
  EXPECT_EQ(own()->byline_written, 1);
  // The layout is a local of this case, while TearDown still destroys the driver and the document
  // after it has gone. The pointer must not outlive it.
  doc()->layout = nullptr;
}

// The procedure sheet rule: the tagset driver's procedure start sees a true
// 5811 (its proc event then carries 1035 false); a caller's false record is
// false again afterwards.
TEST_F(ScriptOdaSheetsTest, TheProcedureSheetRuleForcesATrue5811) {
  struct Case {
    int32_t rule;
    int record;  // -1 none, 0 false, 1 true
    bool seen_true;
  };
  // Only rule 1 forces the value. With -1 the caller's record, or its absence, decides, and with 0
  // a caller's true still comes through as true.
  for (const Case& c : {Case{-1, -1, false}, Case{1, -1, true}, Case{1, 0, true}, Case{1, 1, true},
                        Case{-1, 0, false}, Case{0, 1, true}}) {
    SCOPED_TRACE(std::to_string(c.rule) + " " + std::to_string(c.record));
    own()->proc_sheet_rule = c.rule;
    tag()->page_started = 1;
    seen().clear();
    // The name goes first so that the optional anchor record is always records[1], the one checked
    // after the call.
    std::vector<ArgRecord> records = {arg_text(ARG_NAME, "Print")};
    if (c.record >= 0) records.push_back(arg_yesno(ARG_PROC_ANCHOR, c.record == 1));
    tag()->view_since_boundary = 1;
    // Invoked directly instead of through call(), because the check below needs the caller's own
    // records to see that a forced value was put back.
    ASSERT_EQ(invoke_method(driver_, nullptr, MID_PROC_START, static_cast<int32_t>(records.size()),
                            records.data()),
              ST_OK);
    const std::string text = seen_text();
    EXPECT_NE(text.find(c.seen_true ? "{1035:false}" : "{1035:true}"), std::string::npos) << text;
    if (c.record >= 0) {
      EXPECT_EQ(records[1].as_yes(), c.record == 1);
    }
    EXPECT_EQ(tag()->view_since_boundary, 0);
    ASSERT_EQ(call(MID_PROC_END), ST_OK);
  }
}

// 733: a new sheet is due after a view's set-up unless the view is a
// by-group view or a by-line was written during it.
TEST_F(ScriptOdaSheetsTest, AViewStartsANewSheetUnlessByViewOrAfterItsByline) {
  void* by_view = nullptr;
  void* table_view = nullptr;
  ASSERT_EQ(host::object_new("gendoc", "by_view", &by_view), ST_OK);
  ASSERT_EQ(host::object_new("gendoc", "table_view", &table_view), ST_OK);
  ASSERT_EQ(host::object_new("sheetrec", "oda", &by_driver_), ST_OK);
  struct Case {
    const char* what;
    void* driver;
    void* view;
    int32_t page_state;  // the generic driver's: a page (and its by-line) with the view
    bool sheet;
  };
  // The last two cases use the same driver. The first has a by-line written during set-up and gets
  // no sheet; the second has none and gets one, which shows that the earlier by-line does not
  // carry over.
  for (const Case& c : {Case{"table view", driver_, table_view, 0, true},
                        Case{"by view", driver_, by_view, 0, false},
                        Case{"by-line written", by_driver_, table_view, 1, false},
                        Case{"table view again", by_driver_, table_view, 0, true}}) {
    SCOPED_TRACE(c.what);
    // Everything is set again on each pass, since a view that starts a sheet clears
    // sheet_break_pending and would otherwise affect the next case.
    ScriptOdaRecord* r = script_oda_record(c.driver);
    r->tagset.gendoc.document = document_;
    r->tagset.gendoc.page_state = c.page_state;
    r->tagset.gendoc.page_break_allowed = -1;
    r->tagset.tagset.sheet_switch = 1;
    r->script.object_mode = 1;
    r->script.sheet_break_pending = 1;
    r->script.title_block_only = 0;
    log_start();
    ASSERT_EQ(
        invoke_method(c.driver, nullptr, MID_VIEW_INIT, 2,
                      std::vector<ArgRecord>{arg_object(0, nullptr), arg_object(0, c.view)}.data()),
        ST_OK);
    const std::string log = log_take();
    // The driver's page set-up and, inside it, the generic driver's.
    EXPECT_EQ(count_of(log, " 948 {949:1} {950:1}"), c.sheet ? 2u : 0u) << log;
    // The pending break is used up only when a sheet was started; otherwise it stays at 1.
    EXPECT_EQ(r->script.sheet_break_pending, c.sheet ? 0 : 1);
  }
  host::object_destroy(by_view);
  host::object_destroy(table_view);
}

// A sheet break with an open layout and three frames: every frame is reset,
// then frame 2 takes its top and height from frame 3 and frame 1 from frame
// 2; the stack is left with no frame selected.
TEST_F(ScriptOdaSheetsTest, ASheetBreakResetsAndRedividesTheFrames) {
  RecStack* s = make_stack(3);
  PageLayoutRecord layout{kLayoutOpen, 0, 0, 0, nullptr};
  doc()->layout = &layout;
  // Frame 3: top 1051 = 301, 5730 = 307 with a gap 280 = 303, 5731 = 308,
  // height 924 = 305.
  auto top_of = [&](int f) {
    const int32_t* v = s->values[f - 1];
    const int32_t head = v[7], foot = v[8], gap = v[3];
    const int32_t top = v[1] + head + (head > 0 ? gap : 0);
    return std::pair{top, v[5] - foot - top - (foot > 0 ? gap : 0)};
  };
  // Worked out before the call, because the driver could change the frame values through the
  // stack's accessor.
  const auto [top3, height3] = top_of(3);
  const auto [top2, height2] = top_of(2);
  ASSERT_EQ(call(MID_PAGE_SETUP, {arg_int(ARG_SHEET_BREAK, 1)}), ST_OK);
  const std::string want =
      "select 1\npush 1 {0:-1} {0:-1} {0:-1} {0:-1} {196:true}\n"
      "select 2\npush 2 {0:-1} {0:-1} {0:-1} {0:-1} {196:true}\n"
      "select 3\npush 3 {0:-1} {0:-1} {0:-1} {0:-1} {196:true}\n"
      "select 3\n";
  const std::string text = seen_text();
  EXPECT_EQ(text.substr(0, want.size()), want) << text;
  // Each frame is divided using the one after it: frame 2 gets 911 and -1217 from frame 3, then
  // frame 1 gets 611 and -817 from frame 2. The extra {3639:true} sets these pushes apart from the
  // resets.
  const std::string split =
      "select 3\nselect 2\npush 2 {0:-1} {0:" + std::to_string(top3) +
      "} {0:-1} {0:" + std::to_string(height3) +
      "} {196:true} {3639:true}\nselect 1\npush 1 {0:-1} {0:" + std::to_string(top2) +
      "} {0:-1} {0:" + std::to_string(height2) + "} {196:true} {3639:true}\n";
  EXPECT_NE(text.find(split), std::string::npos) << text;
  // The sheet's document values: 5810 is the outer height less the bottom
  // margin of the last frame.
  EXPECT_EQ(doc()->a5810, s->values[2][12] - s->values[2][11]);
  EXPECT_EQ(text.substr(text.size() - 9), "select 0\n") << text;
  EXPECT_EQ(layout.flags & kLayoutBreaking, 0u);
  doc()->layout = nullptr;
}

TEST_F(ScriptOdaSheetsTest, PageSetUpAlwaysDeselectsTheStack) {
  struct Case {
    const char* what;
    int32_t frames;
    int32_t new_page;
    int32_t fail_key;
    int32_t select_failures;
    Status result;
    size_t reports;
    int32_t selected_after;
  };
  // A failed frame read is reported once but the call still returns ST_OK and deselects. The two
  // deselection cases ask for no new page, so the planned failures fall on the deselection itself;
  // after three of them the status is returned and frame 2 stays selected.
  for (const Case& c : {Case{"empty stack", 0, 1, 0, 0, ST_OK, 0, 0},
                        Case{"a frame read fails", 2, 1, 5258, 0, ST_OK, 1, 0},
                        // The deselection is tried three times, then reported.
                        Case{"deselection fails twice", 1, 0, 0, 2, ST_OK, 0, 0},
                        Case{"deselection fails", 1, 0, 0, 3, ST_ARG_REJECTED, 1, 2}}) {
    SCOPED_TRACE(c.what);
    if (stack_ != nullptr) host::object_destroy(stack_);
    RecStack* s = make_stack(c.frames);
    s->fail_key = c.fail_key;
    s->select_failures = c.select_failures;
    // Starts away from 0, so that a final selection of 0 can only come from the driver.
    s->selected = 2;
    seen().clear();
    host::host_records_clear();
    ASSERT_EQ(call(MID_PAGE_SETUP, {arg_int(ARG_NEW_PAGE, c.new_page)}), c.result);
    const std::string text = seen_text();
    if (c.frames == 0) {
      EXPECT_EQ(text.find("push"), std::string::npos) << text;
    }
    EXPECT_EQ(reports(), c.reports);
    EXPECT_EQ(s->selected, c.selected_after);
  }
}

// Two tables with the interval "table": the tagset driver's new body file
// ends and begins a sheet each time, with the file sequence; each sheet's
// page set-up writes the page number (set-up and page kinds) and the date.
TEST_F(ScriptOdaSheetsTest, TwoTablesMakeTwoSheetsInTheEventLog) {
  host::option_set(OPT_DEBUG_LIST, "ruv_fake_date");
  // Interval code 2 is the one named "table" in the events.
  tag()->new_file_interval = 2;
  // Starting from -1, the first sheet is expected to carry 1, not 0, and the second 2.
  gen()->file_sequence = -1;
  doc()->started = 1;
  std::string log;
  for (int table = 1; table <= 2; ++table) {
    // Both flags are set again for every table, so that the second pass starts from the same state
    // as the first.
    tag()->output_pending = 1;
    gen()->footnotes_written = 1;
    seen().clear();
    ASSERT_EQ(call(MID_FILE_INTERVAL, {arg_int(0, 2)}), ST_OK);
    ASSERT_EQ(call(MID_PAGE_ITEMS, {arg_int(0, 1)}), ST_OK);
    ASSERT_EQ(call(MID_PAGE_ITEMS, {arg_int(0, 0)}), ST_OK);
    // Keeps only the interval events 234 and 235, the table starts and the date items, in call
    // order. The page-number texts and the row calls are left out of the comparison.
    for (const std::string& line : seen()) {
      if (line.find(" 2535 {0:23") != std::string::npos ||
          line.find(" 823 ") != std::string::npos || line.find(" 839 {5813") != std::string::npos) {
        log += line + "\n";
      }
    }
  }
  const std::string date =
      "SHEETREC.DOCUMENT 839 {5813:1} {818:1} {153:\"1:00pm Saturday, August 3, 1985\"} "
      "{3478:1} {380:\"QORDate\"}\n";
  auto sheet = [&](int sequence) {
    return "SHEETREC.DOCUMENT 2535 {0:235} {1380:\"table\"} {5472:true} {2712:1}\n"
           "SHEETREC.DOCUMENT 2535 {0:234} {1380:\"table\"} {1009:\"\"} {4848:" +
           std::to_string(sequence) +
           "} {4850:\"\"} {4851:\"\"} {2712:1}\n"
           "SHEETREC.DOCUMENT 823 {4119:21} {380:\"PageNo\"}\n"
           "SHEETREC.DOCUMENT 823 {4119:23} {380:\"BodyDate\"}\n" +
           date +
           "SHEETREC.DOCUMENT 823 {4119:20} {380:\"PageNo\"}\n"
           "SHEETREC.DOCUMENT 823 {4119:22} {380:\"BodyDate\"}\n" +
           date;
  };
  // The end event comes before the start event for the first table too, so two tables give two
  // complete end-and-start pairs.
  EXPECT_EQ(log, sheet(1) + sheet(2));
  EXPECT_EQ(gen()->file_sequence, 2);
}

// The page-number and date items of 5741.
TEST_F(ScriptOdaSheetsTest, PageItemsWriteTheNumberAndDate) {
  struct Case {
    const char* what;
    const char* target;
    const char* numbers;
    int32_t flag;
    int32_t given;       // 5563 (5562 = 40)
    int32_t serial;      // of the shared output (5004 starts at 3)
    int32_t next;        // 5697 before
    const char* items;   // table kinds written
    int32_t number;      // the page number written (or taken)
    int32_t next_after;  // 5697 after
  };
  // The shared output's serial is compared with the 3 seen last. When equal, 5697 is used and then
  // raised, 5 giving 6; a new serial takes page_number, 12 giving 13; a given number wins with 40
  // giving 41. The set-up flag does not advance. "Excel" matches in any letter case and with
  // trailing blanks, but not as a mere prefix, and the number advances even when nothing is
  // written.
  for (const Case& c : {
           Case{"serial unchanged", "", "1", 0, 0, 3, 5, "20 22", 5, 6},
           Case{"5697 of 0 is 1", "", "1", 0, 0, 3, 0, "20 22", 1, 2},
           Case{"5697 below 0 is 1", "", "1", 0, 0, 3, -4, "20 22", 1, 2},
           Case{"new serial", "", "1", 0, 0, 9, 5, "20 22", 12, 13},
           Case{"set-up flag", "", "1", 1, 0, 3, 5, "21 23", 5, 5},
           Case{"given once", "", "1", 0, 1, 3, 5, "20 22", 40, 41},
           Case{"numbers off", "", "0", 0, 0, 3, 5, "22", 5, 6},
           Case{"target Excel", "Excel", "1", 0, 0, 3, 5, "", 5, 6},
           Case{"target eXCel padded", "eXCel   ", "1", 0, 0, 3, 5, "", 5, 6},
           Case{"target Excelsior", "Excelsior", "1", 0, 0, 3, 5, "20 22", 5, 6},
       }) {
    SCOPED_TRACE(c.what);
    host::option_set(OPT_NUMBER, c.numbers);
    gen()->target_name = CountedText{std::strlen(c.target), c.target};
    gen()->shared_output->page_serial = c.serial;
    gen()->shared_output->page_number = 12;
    own()->page_serial_seen = 3;
    ASSERT_EQ(object_set_attributes(driver_, 4,
                                    std::vector<ArgRecord>{arg_int(ATTR_PAGE_NUMBER_GIVEN, c.given),
                                                           arg_int(ATTR_PAGE_NUMBER_VALUE, 40),
                                                           arg_int(ATTR_NEXT_PAGE_NUMBER, c.next),
                                                           arg_int(ATTR_RUN_DATE, 0)}
                                        .data()),
              ST_OK);
    seen().clear();
    ASSERT_EQ(call(MID_PAGE_ITEMS, {arg_int(0, c.flag)}), ST_OK);
    std::string kinds;
    for (const std::string& line : seen()) {
      const size_t at = line.find(" 823 {4119:");
      if (at == std::string::npos) continue;
      if (!kinds.empty()) kinds += " ";
      // The searched text is 11 characters long, so the two characters after it are the table
      // kind, such as 20 or 22.
      kinds += line.substr(at + 11, 2);
    }
    EXPECT_EQ(kinds, c.items) << seen_text();
    // The number's text is checked only when both tables are expected. A lone "22" is the date
    // table, and for the Excel targets nothing is written.
    if (std::string(c.items).find("2") == 0 && std::string(c.items).size() > 2) {
      EXPECT_NE(seen_text().find("839 {818:0} {153:\"" + std::to_string(c.number) +
                                 "\"} {380:\"PageNo\"}"),
                std::string::npos)
          << seen_text();
    }
    ArgRecord next = arg_int(ATTR_NEXT_PAGE_NUMBER, 0);
    ArgRecord given = arg_int(ATTR_PAGE_NUMBER_GIVEN, 0);
    ASSERT_EQ(object_get_attributes(driver_, 1, &next), ST_OK);
    ASSERT_EQ(object_get_attributes(driver_, 1, &given), ST_OK);
    EXPECT_EQ(next.as_int(), c.next_after);
    // The given number serves once: its flag must be 0 after every call, including the cases that
    // never set it.
    EXPECT_EQ(given.as_int(), 0);
    if (c.serial != 3) {
      EXPECT_EQ(own()->page_serial_seen, c.serial);
    }
  }
  gen()->target_name = CountedText{0, nullptr};
}

TEST_F(ScriptOdaSheetsTest, TheDateItemTakesTheRunDateTheFakeDateOrWeekdate) {
  struct Case {
    const char* what;
    const char* debug;
    int32_t run_date;
    const char* element;
    int32_t key_3478;
  };
  host::option_set(OPT_GENERIC, "1");
  // With neither a run date nor the fake date the element is BodyDate and 3478 is 0; the other two
  // cases use QORDate and 1. The exact text is compared only for the fake date, the one case whose
  // text is fixed.
  for (const Case& c :
       {Case{"fake", "ruv_fake_date", 0, "QORDate", 1}, Case{"weekdate", "", 0, "BodyDate", 0},
        Case{"run date", "ruv_fake_date", 1, "QORDate", 1}}) {
    SCOPED_TRACE(c.what);
    host::option_set(OPT_DEBUG_LIST, c.debug);
    ArgRecord run = arg_int(ATTR_RUN_DATE, c.run_date);
    ASSERT_EQ(object_set_attributes(driver_, 1, &run), ST_OK);
    seen().clear();
    ASSERT_EQ(call(MID_PAGE_ITEMS, {arg_int(0, 0)}), ST_OK);
    std::string item;
    for (const std::string& line : seen()) {
      if (line.find(" 839 {5813:1}") != std::string::npos) item = line;
    }
    EXPECT_NE(item.find("{3478:" + std::to_string(c.key_3478) + "} {380:\"" + c.element + "\"}"),
              std::string::npos)
        << item;
    if (std::string(c.what) == "fake") {
      EXPECT_NE(item.find("{153:\"1:00pm Saturday, August 3, 1985\"}"), std::string::npos) << item;
    }
    if (std::string(c.what) == "weekdate") {
      // A weekday, a month, a day and a year, without trailing blanks.
      const size_t at = item.find("{153:\"");
      ASSERT_NE(at, std::string::npos) << item;
      // The opening mark is 6 characters long, so the text runs from there to the next quote.
      const std::string text = item.substr(at + 6, item.find('"', at + 6) - at - 6);
      // Every English weekday name ends in "day", so this holds on whichever day the test runs.
      EXPECT_NE(text.find("day, "), std::string::npos) << text;
      EXPECT_NE(text.back(), ' ');
    }
  }
  host::option_set(OPT_GENERIC, "");
}

// 4963: reserves go to the parent; a placement above the frame on a fixed
// page breaks the page once per level and retries.
TEST_F(ScriptOdaSheetsTest, PlacementReservesAndOverflow) {
  RecStack* s = make_stack(1);
  tag()->viewport_mode = 1;
  gen()->proc_open = 1;
  gen()->image_dpi = 96;
  gen()->output_dpi = 96;
  // 2174 = 0, 280 = 3, 5730 = 7, 5731 = 8; 5149 = 109.
  s->values[0][2] = 0;
  // The head reserve is 5730 plus the gap, 7 + 3 = 10, and the foot reserve 5731 plus the gap, 8 +
  // 3 = 11. These are the {5021:10} {5022:11} expected for the free page.
  s->values[0][3] = 3;
  s->values[0][7] = 7;
  s->values[0][8] = 8;
  s->values[0][9] = 109;
  struct Case {
    const char* what;
    const char* target;
    double y;
    double height;
    int32_t page_mode;
    const char* reserves;
    size_t breaks;
  };
  // A height of 500 exceeds the frame's 109, but with y at -1 no overflow is handled and no page
  // is broken. The free page for Excel reserves nothing, and neither does a fixed page.
  for (const Case& c : {Case{"no y", "", -1.0, 500, 1, "{5021:0} {5022:0}", 0},
                        Case{"free page", "", 0.0, 50, 0, "{5021:10} {5022:11}", 0},
                        Case{"free page Excel", "EXCEL ", 0.0, 50, 0, "{5021:0} {5022:0}", 0},
                        Case{"fits fixed", "", 0.0, 100, 1, "{5021:0} {5022:0}", 0}}) {
    SCOPED_TRACE(c.what);
    gen()->target_name = CountedText{std::strlen(c.target), c.target};
    tag()->page_mode_a = c.page_mode;
    log_start();
    ASSERT_EQ(call(MID_GRAPH_PLACEMENT,
                   {arg_double(ATTR_VP_TOP, c.y), arg_double(ATTR_VP_HEIGHT, c.height)}),
              ST_OK);
    const std::string log = log_take();
    EXPECT_NE(log.find("SCRIPT.ODA 4963 " + std::string(c.reserves)), std::string::npos) << log;
    EXPECT_EQ(count_of(seen_text(), " 5499"), c.breaks);
    EXPECT_EQ(own()->placement_busy, 0);
    seen().clear();
  }
  // Overflow: the first placement breaks the page; the retry still
  // overflows and breaks again, until the document's 5444 stops it.
  tag()->page_mode_a = 1;
  // The rule and page_started begin at the opposite of what is expected afterwards, so the checks
  // below show that the overflow handling changed both.
  own()->proc_sheet_rule = -1;
  tag()->page_started = 1;
  gen()->target_name = CountedText{0, nullptr};
  struct Guard {
    static Status stop(void* object, const BindingData*, int32_t, int32_t, ArgRecord*) {
      auto* d = reinterpret_cast<RecDocument*>(static_cast<uint8_t*>(object) + kInstanceDataOffset);
      seen().push_back("break");
      // The second break sets 5444 on the document, which ends the retries. The placement never
      // fits, so without this the number of breaks would not be bounded by the test.
      if (++d->unused == 2) d->a5444 = 1;
      return ST_OK;
    }
  };
  doc()->fail_method = -1;
  host::HostClass* cls = host::class_of(object_class(document_));
  // This rebinds the method on the class, not on one object, and the class is shared by all later
  // cases. It has to be bound back to the recording method once the calls are counted.
  host::host_bind(cls, MID_PAGE_BREAK, &Guard::stop);
  ASSERT_EQ(
      call(MID_GRAPH_PLACEMENT, {arg_double(ATTR_VP_TOP, 0), arg_double(ATTR_VP_HEIGHT, 500)}),
      ST_OK);
  EXPECT_EQ(count_of(seen_text(), "break"), 2u) << seen_text();
  EXPECT_EQ(own()->proc_sheet_rule, 1);
  EXPECT_EQ(tag()->page_started, 0);
  EXPECT_EQ(own()->page_setup_state, 0);
  host::host_bind(cls, MID_PAGE_BREAK, &rec_document_method);
  doc()->a5444 = 0;
}

// 5007: the furniture's space: with a page layout only the top (when the
// frame has a 2174); without one the frame's head and foot, unless the page
// is fixed; none for the target "Excel".
TEST_F(ScriptOdaSheetsTest, FurnitureSpaceFollowsTheLayoutAndTheFrame) {
  RecStack* s = make_stack(1);
  PageLayoutRecord layout{kLayoutOpen, 0, 0, 0, nullptr};
  struct Case {
    const char* what;
    bool layout;
    int32_t y_2174;
    int32_t page_mode;
    const char* target;
    const char* reserves;
  };
  // 280 = 103, 5730 = 107, 5731 = 108.
  for (const Case& c : {Case{"layout, 2174 set", true, 5, 0, "", "{5021:103} {5022:0}"},
                        Case{"layout, no 2174", true, 0, 0, "", "{5021:0} {5022:0}"},
                        Case{"free page", false, 0, 0, "", "{5021:103} {5022:103}"},
                        Case{"fixed page", false, 0, 1, "", "{5021:0} {5022:0}"},
                        Case{"Excel", false, 0, 0, "excel", "{5021:0} {5022:0}"}}) {
    SCOPED_TRACE(c.what);
    doc()->layout = c.layout ? &layout : nullptr;
    s->values[0][2] = c.y_2174;
    tag()->page_mode_b = c.page_mode;
    gen()->target_name = CountedText{std::strlen(c.target), c.target};
    log_start();
    // The caller's record must be passed on unchanged behind the two reserves, as {103:9}.
    ASSERT_EQ(call(MID_FURNITURE_SPACE, {arg_int(ARG_TYPE, 9)}), ST_OK);
    const std::string log = log_take();
    EXPECT_NE(log.find("SCRIPT.ODA 5007 " + std::string(c.reserves) + " {103:9}"),
              std::string::npos)
        << log;
  }
  doc()->layout = nullptr;
  gen()->target_name = CountedText{0, nullptr};
}

// 4960 returns its closing call's status; the status ending turns another
// failure into 0x8012213F after reporting it; 435 with the rule at 1 anchors
// on the document.
TEST_F(ScriptOdaSheetsTest, FurnitureStatusesAndTheProcedureAnchor) {
  struct Case {
    const char* what;
    int32_t fail_method;
    Status fail;
    Status result;
    size_t reports;
  };
  for (const Case& c :
       {Case{"all well", 0, ST_OK, ST_OK, 0},
        Case{"easel fails", MID_EASEL_SELECT, ST_ARG_REJECTED, ST_OUTPUT_FAILED, 1},
        Case{"ended already", MID_EASEL_SELECT, ST_OUTPUT_FAILED, ST_OUTPUT_FAILED, 0}}) {
    SCOPED_TRACE(c.what);
    doc()->fail_method = c.fail_method;
    doc()->fail_status = c.fail;
    host::host_records_clear();
    seen().clear();
    EXPECT_EQ(call(MID_FURNITURE_ITEMS), c.result);
    EXPECT_EQ(reports(), c.reports);
    // Both easel calls are made even when the first fails.
    EXPECT_EQ(count_of(seen_text(), " 5809 {103:"), 2u) << seen_text();
  }
  doc()->fail_method = 0;
  // With the trace flag's bit 0 each of the four methods writes "Exited.".
  uint8_t trace = 1;
  own()->trace_flags = &trace;
  host::host_records_clear();
  for (int32_t method :
       {MID_GRAPH_PLACEMENT, MID_FURNITURE_SPACE, MID_FURNITURE_ITEMS, MID_ANCHOR_OUTPUT}) {
    // The four methods are called with no records at all and must still succeed, each leaving
    // exactly one "Exited." trace.
    EXPECT_EQ(call(method), ST_OK);
  }
  size_t exits = 0;
  for (const host::Recorded& r : host::host_records()) {
    exits += r.kind == host::RecordKind::Trace && r.text == "Exited.";
  }
  EXPECT_EQ(exits, 4u);
  own()->trace_flags = nullptr;
  own()->proc_sheet_rule = 1;
  // The anchor is expected with the rule at 1 and no page started; it shows as a document event
  // whose first argument is 4.
  tag()->page_started = 0;
  seen().clear();
  EXPECT_EQ(call(MID_ANCHOR_OUTPUT), ST_OK);
  EXPECT_NE(seen_text().find("2535 {0:4} {2712:1} {138:"), std::string::npos) << seen_text();
}

}  // namespace
}  // namespace qor::testing
