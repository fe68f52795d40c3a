// SCRIPT.DOCUMENT through the real modules and the host's Lua runner: the
// tagset load's name and switch rules, event objects by number and by name,
// the argument conversions, the style hook's pushes, the depth counter, the
// creation flag and the release of everything a document made.
#include "common/abi/script_document.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "common/abi/event_record.h"
#include "common/abi/script_table.h"
#include "common/support.h"
#include "host/output/output.h"
#include "tests/modules/document_fixture.h"

namespace qor::testing {
namespace {

// The smallest tagset that leaves visible output: the doc handler prints its event name and state
// in brackets, put_value prints the value as it comes, and the styles table gives only the event
// named styled a style, Table. Several tests below compare against exactly these texts.
constexpr char kTagset[] =
    "return {settings = {output_type = 'txt'}, styles = {styled = 'Table'},\n"
    "  events = {doc = function(e) qor.put('[', e.EVENT_NAME, ' ', e.STATE, ']') end,\n"
    "            put_value = function(e) qor.put(e.VALUE) end}}\n";

// Writes kTagset to a file for each test, so a test can load it through lua_ or pass another name
// to see the load fail.
class ScriptDocumentTest : public DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    lua_ = dir_ + "/t.lua";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a document loads the file.
    std::ofstream(lua_) << kTagset;
  }
  void TearDown() override {
    // The option belongs to the host and not to a document. Without this reset, a test stopped by
    // a failed ASSERT in the middle of its cases would leave its switches on for the tests after
    // it.
    host::option_set(OPT_DEBUG_LIST, "");
    DocumentFixture::TearDown();
  }
  // The tagset name is appended after the caller's own records, and the class is taken from the
  // script family. When creation fails the result is null and the reason is in status.
  void* script_document(const std::string& name, std::vector<ArgRecord> extra = {},
                        Status* status = nullptr) {
    extra.push_back(arg_text(ARG_TAGSET_NAME, name.data(), static_cast<uint32_t>(name.size())));
    return document(std::move(extra), status, "script");
  }
  // Searches everything recorded since the last clear. An empty insert accepts the message
  // whatever its inserts are; otherwise one of them must equal the text exactly, not merely
  // contain it.
  static bool has_message(int32_t group, int32_t number, const std::string& insert = "") {
    for (const host::Recorded& r : messages()) {
      if (r.group != group || r.number != number) continue;
      if (insert.empty()) return true;
      for (const std::string& i : r.inserts) {
        if (i == insert) return true;
      }
    }
    return false;
  }
  // The hook takes four records: the id goes in the first and the event object comes back in the
  // second. A null event together with ST_OK means that the id names no event, so callers have to
  // check both.
  static Status resolve(void* d, ArgRecord id, void** event) {
    ArgRecord r[4] = {id, arg_empty(0), arg_empty(0), arg_empty(0)};
    const Status s = invoke_method(d, nullptr, MID_HOOK_RESOLVE, 4, r);
    *event = r[1].as_ptr();
    return s;
  }
  std::string lua_;
};

// The name the runner is asked to load: "tagsets." dropped when more
// follows, in any case; the failure names what it looked for.
TEST_F(ScriptDocumentTest, TagsetPrefixIsDroppedOnlyBeforeMore) {
  struct Case {
    const char* given;
    const char* looked_for;
  };
  // In "tagsets.abcde" text follows the prefix, so "abcde" is looked for. In "tagsets." nothing
  // follows, so the whole name stays. In "Tagsets.x.y" only the leading part goes and the later
  // dot is kept.
  const Case cases[] = {{"tagsets.abcde", "abcde"},
                        {"TAGSETS.abcde", "abcde"},
                        {"tagsets.", "tagsets."},
                        {"Tagsets.x.y", "x.y"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    // Cleared for each case, otherwise the second case would find the message for "abcde" that the
    // first one left.
    host::host_records_clear();
    Status s = ST_OK;
    // The load is meant to fail here, because the failure message is where the shortened name can
    // be seen.
    EXPECT_EQ(script_document(c.given, {}, &s), nullptr);
    EXPECT_EQ(s, static_cast<Status>(0x8012213fu));
    EXPECT_TRUE(has_message(990, 480, c.looked_for)) << ::testing::PrintToString(messages());
  }
}

// The debug list gives the runner its switches: a load line (5030), a line
// per event (116), calls per event when it goes (5031).
// A page break starts a page with nothing written on it yet (4852).
TEST_F(ScriptDocumentTest, APageBreakClearsThePageContentSwitch) {
  void* d = script_document(lua_);
  ASSERT_NE(d, nullptr);
  // The switch is set by hand first, so that the 0 read after the break is the work of the break
  // and not just the starting value.
  ArgRecord written = arg_int(ATTR_DOC_PAGE_CONTENT, 1);
  ASSERT_EQ(object_set_attributes(d, 1, &written), ST_OK);
  ASSERT_EQ(invoke_method(d, nullptr, MID_PAGE_BREAK, 0, nullptr), ST_OK);
  // Starts at -1 so that a record nobody answered cannot pass for the expected 0.
  ArgRecord now = arg_int(ATTR_DOC_PAGE_CONTENT, -1);
  ASSERT_EQ(object_get_attributes(d, 1, &now), ST_OK);
  EXPECT_EQ(now.as_int(), 0);
}

TEST_F(ScriptDocumentTest, DebugNamesSetTheRunnersSwitches) {
  struct Case {
    const char* list;
    bool per_event, per_load, profile;
  };
  // The names are told apart as whole words: tagsetl gives the event lines without the load line,
  // tagset gives both. With luaprofl in the list the call counts appear and the lines of tagset do
  // not, although tagset is listed as well.
  const Case cases[] = {{"luaprofl tagset", false, false, true},
                        {"tagsetl", true, false, false},
                        {"tagset", true, true, false},
                        {"", false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    // The list has to be in place before the document is made, since the load that may be reported
    // happens during creation.
    host::option_set(OPT_DEBUG_LIST, c.list);
    host::host_records_clear();
    void* d = script_document(lua_);
    ASSERT_NE(d, nullptr);
    ArgRecord ev[2] = {arg_int(0, EV_DOC), arg_int(ARG_ONE_CALL, 1)};
    ASSERT_EQ(invoke_method(d, nullptr, MID_EVENT, 2, ev), ST_OK);
    // The document goes inside the loop, before the checks, because the call counts are reported
    // only when it is destroyed.
    forget(d);
    host::object_destroy(d);
    EXPECT_EQ(has_message(990, 483), c.per_event);
    EXPECT_EQ(has_message(990, 482), c.per_load);
    EXPECT_EQ(has_message(990, 484, "doc"), c.profile);
  }
}

// A number makes its event object once; a name too, the document keeping
// it by name (an unknown name twice is one object); the objects answer
// their name and T.styles.
TEST_F(ScriptDocumentTest, EventObjectsAreMadeOncePerNumberAndPerName) {
  void* d = script_document(lua_);
  ASSERT_NE(d, nullptr);
  void *a = nullptr, *b = nullptr;
  ASSERT_EQ(resolve(d, arg_int(0, EV_DOC), &a), ST_OK);
  ASSERT_EQ(resolve(d, arg_int(0, EV_DOC), &b), ST_OK);
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  ASSERT_EQ(resolve(d, arg_text(0, "no_such"), &a), ST_OK);
  // Names are matched without regard to case, so this finds the object made for "no_such". The
  // object keeps the spelling that first made it, as the name read below shows.
  ASSERT_EQ(resolve(d, arg_text(0, "No_Such"), &b), ST_OK);
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(text_attr(a, 138), "no_such");
  // An event object given as the id is answered with itself.
  ASSERT_EQ(resolve(d, arg_object(0, a), &b), ST_OK);
  EXPECT_EQ(b, a);
  // Out of the table, no entry, object 0, another type: no event.
  for (ArgRecord id :
       {arg_int(0, -1), arg_int(0, kEventNameCount), arg_object(0, nullptr), arg_double(0, 1.0)}) {
    // An id that fits nothing is no failure: the status stays ST_OK and the answer is null.
    // kEventNameCount is tried because it is the first number past the end of the table.
    ASSERT_EQ(resolve(d, id, &a), ST_OK);
    EXPECT_EQ(a, nullptr);
  }
  ASSERT_EQ(resolve(d, arg_text(0, "styled"), &a), ST_OK);
  // The second record starts as yes, so the no read below proves that the style was found and the
  // record written.
  ArgRecord style[2] = {arg_text(ARG_SCOPE_ELEMENT, nullptr, 0), arg_yesno(ARG_NO_STYLE, true)};
  ASSERT_EQ(invoke_method(a, nullptr, MID_TAGSET_GET, 2, style), ST_OK);
  EXPECT_EQ(text_of(style[0]), "Table");
  EXPECT_FALSE(style[1].as_yes());
  // Counted while the event objects are alive; the count must then drop when the document goes.
  const uint64_t before = host::live_object_count();
  forget(d);
  host::object_destroy(d);
  EXPECT_LT(host::live_object_count(), before);
}

// 5114 and 5164 on one record each.
TEST_F(ScriptDocumentTest, ArgumentConversions) {
  void* d = script_document(lua_);
  ASSERT_NE(d, nullptr);
  // The hook works on references to two records, one read and one written. The output starts empty
  // with key 0, so a key of 842 afterwards must have been carried over from the input.
  const auto number = [&](ArgRecord in) {
    ArgRecord out = arg_empty(0);
    ArgRecord refs[2] = {arg_ref(0, &in, 1), arg_ref(0, &out, 1)};
    EXPECT_EQ(invoke_method(d, nullptr, MID_HOOK_NUMBER, 2, refs), ST_OK);
    return out;
  };
  ArgRecord r = number(arg_text(842, "2.5"));
  EXPECT_EQ(r.type, AT_DOUBLE);
  EXPECT_EQ(r.as_double(), 2.5);
  EXPECT_EQ(r.key, 842);
  // Text that does not read as a number is passed through as text instead of becoming a missing
  // value.
  r = number(arg_text(842, "wide"));
  EXPECT_EQ(r.type, AT_TEXT);
  EXPECT_EQ(text_of(r), "wide");
  // Empty text stays text too, but its answer has key 0 and not the 842 of the input.
  r = number(arg_text(842, "", 0));
  EXPECT_EQ(r.type, AT_TEXT);
  EXPECT_EQ(r.key, 0);
  EXPECT_EQ(r.text_length(), 0u);
  r = number(arg_int(842, 7));
  EXPECT_EQ(r.type, AT_DOUBLE);
  EXPECT_EQ(r.as_double(), 7.0);
  // An object has no numeric value and gives the missing value. The bits are compared, since the
  // exact pattern matters here and not floating-point equality.
  r = number(arg_object(842, d));
  EXPECT_EQ(r.type, AT_DOUBLE);
  EXPECT_EQ(r.value.bits, kMissingValueBits);

  const auto flag = [&](ArgRecord in) {
    ArgRecord out = arg_empty(0);
    ArgRecord refs[2] = {arg_ref(0, &in, 1), arg_ref(0, &out, 1)};
    EXPECT_EQ(invoke_method(d, nullptr, MID_HOOK_YESNO, 2, refs), ST_OK);
    EXPECT_EQ(out.type, AT_FLAG);
    return out.value.flag;
  };
  // A flag keeps its own value, here 5, while an integer is reduced to 0 or 1, so 9 becomes 1.
  EXPECT_EQ(flag(arg_flag(293, 5)), 5);
  EXPECT_EQ(flag(arg_int(293, 9)), 1);
  EXPECT_EQ(flag(arg_int(293, 0)), 0);
}

// 5107: what the start part pushes and whether a scope opens.
TEST_F(ScriptDocumentTest, EventStyleHookPushesAndOpens) {
  void* d = script_document(lua_);
  ASSERT_NE(d, nullptr);
  void *plain = nullptr, *styled = nullptr;
  ASSERT_EQ(resolve(d, arg_text(0, "plain"), &plain), ST_OK);
  ASSERT_EQ(resolve(d, arg_text(0, "styled"), &styled), ST_OK);
  // The one kept argument is shared by all cases; the length in the last record, 0 or 1, decides
  // whether the hook sees it.
  ArgRecord kept[1] = {arg_int(9001, 1)};
  struct Case {
    const char* what;
    int32_t start;
    void* event;
    int64_t kept;
    int32_t pushed;  // -1: nothing
    int32_t scopes;  // scopes opened
  };
  // A start pushes 1 and opens a scope when it has either kept arguments or a style, and pushes 0
  // with no scope when it has neither. A finish pushes nothing even with kept arguments.
  const Case cases[] = {{"bare start", 1, plain, 0, 0, 0},
                        {"start with kept arguments", 1, plain, 1, 1, 1},
                        {"styled start", 1, styled, 0, 1, 1},
                        {"finish", 0, styled, 1, -1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TagsetDocumentPart* tp = tagset_document_part(d);
    GenericDocumentPart* g = generic_document_part(d);
    // Both values are read again for each case, because the cases share one document and what
    // earlier starts pushed and opened is still there.
    const int32_t count = tp->value_count;
    const int32_t depth = g->style_scope_depth;
    ArgRecord r[10] = {arg_int(0, c.start),       arg_flag(0, 0),
                       arg_object(543, c.event),  arg_object(865, nullptr),
                       arg_text(380, nullptr, 0), arg_int(2724, 0),
                       arg_int(2761, 0),          arg_int(2541, 0),
                       arg_text(153, nullptr, 0), arg_ref(0, kept, static_cast<uint64_t>(c.kept))};
    ASSERT_EQ(invoke_method(d, nullptr, MID_HOOK_START, 10, r), ST_OK);
    if (c.pushed < 0) {
      EXPECT_EQ(tp->value_count, count);
    } else {
      ASSERT_EQ(tp->value_count, count + 1);
      // count is the size before the call, so it is also the index of the value just pushed.
      EXPECT_EQ(tp->value_stack[count], c.pushed);
    }
    EXPECT_EQ(g->style_scope_depth, depth + c.scopes);
  }
}

TEST_F(ScriptDocumentTest, DepthCounterAttributesAndViewports) {
  void* d = script_document(lua_);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(int_attr(d, ARG_DEPTH_COUNTER), 0);
  invoke_method(d, nullptr, MID_DEPTH_LEAVE, 0, nullptr);
  // The counter has no floor at 0: a leave without an enter takes it to -1.
  EXPECT_EQ(int_attr(d, ARG_DEPTH_COUNTER), -1);
  invoke_method(d, nullptr, MID_DEPTH_ENTER, 0, nullptr);
  invoke_method(d, nullptr, MID_DEPTH_ENTER, 0, nullptr);
  invoke_method(d, nullptr, MID_DEPTH_LEAVE, 0, nullptr);
  invoke_method(d, nullptr, MID_DEPTH_ENTER, 0, nullptr);
  // From -1, two enters give 1, a leave gives 0 and the last enter gives 1 again.
  EXPECT_EQ(int_attr(d, ARG_DEPTH_COUNTER), 1);
  // The attribute rows: 41, the storage-only ones kept as set.
  ArgRecord set = arg_int(5790, 42);
  ASSERT_EQ(object_set_attributes(d, 1, &set), ST_OK);
  EXPECT_EQ(int_attr(d, 5790), 42);
  // The attributes lie in a row from 5787 on, so 5790 is index 3. Its neighbour 5789, index 2,
  // must still be 0, which shows that the write touched one slot only.
  EXPECT_EQ(script_document_part(d)->values_5787[3], 42);
  EXPECT_EQ(int_attr(d, 5789), 0) << script_document_part(d)->values_5787[2];
  // The viewport stack only for the body.
  EXPECT_EQ(invoke_method(d, nullptr, MID_VIEWPORT_CREATE, 0, nullptr), ST_OK);
  EXPECT_NE(script_document_part(d)->viewport_stack, nullptr);
  void* contents = script_document(lua_, {arg_int(ARG_FILE_KIND, STREAM_CONTENTS)});
  ASSERT_NE(contents, nullptr);
  // For a contents stream the call still answers ST_OK but makes no stack, so a caller cannot tell
  // from the status whether there is one.
  EXPECT_EQ(invoke_method(contents, nullptr, MID_VIEWPORT_CREATE, 0, nullptr), ST_OK);
  EXPECT_EQ(script_document_part(contents)->viewport_stack, nullptr);
}

// A table of the document reads the settings its cells and rows need of it.
TEST_F(ScriptDocumentTest, TablesRowsAndCellsReadTheirDocumentsSettings) {
  void* d = script_document(lua_);
  ASSERT_NE(d, nullptr);
  for (int16_t key : {ATTR_DOC_RENDER_MODE, ATTR_DOC_RAW_MODE}) EXPECT_EQ(int_attr(d, key), 0);
  // Only the status of this read is checked; the pointers themselves may be null.
  ArgRecord pointers[] = {
      arg_pointer(ARG_STYLE_RECORD, nullptr), arg_object(ATTR_DOC_CURRENT_TABLE, nullptr),
      arg_object(ATTR_DOC_VALUE_POOL, nullptr), arg_pointer(ARG_LAYOUT_RECORD, nullptr)};
  ASSERT_EQ(object_get_attributes(d, 4, pointers), ST_OK);
  void* table = nullptr;
  ArgRecord kind = arg_int(ARG_TABLE_KIND, 1);
  // The parts are built from the outside in: the row is added to the table and the cell to the
  // row, after the table has its column.
  ASSERT_EQ(host::document_table_start(d, 1, &kind, &table), ST_OK);
  ASSERT_NE(table, nullptr);
  host::table_column_add(table, "a", 10, 'L', 1, 0);
  void* row = host::table_row_add(table, SECTION_BODY);
  ASSERT_NE(row, nullptr);
  void* cell = host::table_cell_add(row, host::CellContent{});
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(invoke_method(cell, nullptr, MID_CELL_START, 0, nullptr), ST_OK);
  ArgRecord text[] = {arg_int(ARG_COLLECT, 1), arg_text(ARG_TEXT, "x")};
  EXPECT_EQ(invoke_method(cell, nullptr, MID_WRITE_TEXT, 2, text), ST_OK);
  EXPECT_EQ(invoke_method(cell, nullptr, MID_CELL_OPEN, 0, nullptr), ST_OK);
  ArgRecord empty = arg_int(ARG_EMPTY_EVENT, 15);
  EXPECT_EQ(invoke_method(cell, nullptr, MID_CELL_CLOSE, 1, &empty), ST_OK);
  EXPECT_EQ(invoke_method(row, nullptr, MID_ROW_OPEN, 0, nullptr), ST_OK);
  // The test destroys no table, row or cell itself; they are released through the document.
  host::document_tables_release(d);
}

// Everything a document made goes with it, whichever path made it.
TEST_F(ScriptDocumentTest, DestroyReleasesEverything) {
  // A first document makes what the process keeps for later ones.
  void* first = script_document(lua_);
  forget(first);
  host::object_destroy(first);
  const uint64_t objects = host::live_object_count();
  // A document that does nothing else is tried first. If the count is already off here, the leak
  // is in creation or load and not in the paths used below.
  void* plain = script_document(lua_);
  forget(plain);
  host::object_destroy(plain);
  EXPECT_EQ(host::live_object_count(), objects);
  // This one takes several paths that make things: an event by number, one by name, the viewport
  // stack and an event that runs. The test frees none of them itself, so the count returns to its
  // start only if the document does.
  void* d = script_document(lua_);
  ASSERT_NE(d, nullptr);
  void* e = nullptr;
  resolve(d, arg_int(0, EV_DOC), &e);
  resolve(d, arg_text(0, "a_name"), &e);
  invoke_method(d, nullptr, MID_VIEWPORT_CREATE, 0, nullptr);
  ArgRecord ev[2] = {arg_int(0, EV_DOC), arg_int(ARG_ONE_CALL, 1)};
  ASSERT_EQ(invoke_method(d, nullptr, MID_EVENT, 2, ev), ST_OK);
  forget(d);
  host::object_destroy(d);
  EXPECT_EQ(host::live_object_count(), objects);
  // The doc handler prints a bracket, the name, a space, the state and a bracket. The exact match
  // also shows that the single event call ran no finish part.
  EXPECT_EQ(file(dir_ + "/out/body.txt"), "[doc start]");
}

}  // namespace
}  // namespace qor::testing

namespace qor::testing {
namespace {

// The viewport stack on its own: pushes by the -1/-2 rules, extent modes,
// pops with union and merge, the stack's own attributes.
class ViewportTest : public ModulesTest {
 protected:
  // The extent mode is set on a fake owner, the owner is given to a document and the document to
  // the viewport, so the mode reaches the stack only through that chain. The last two records, 10
  // and 20, are start values that tests read back.
  void* stack(int32_t mode, int32_t h = 1000, int32_t w = 800) {
    void* owner = fake_owner_new();
    owners_.push_back(owner);
    ArgRecord m = arg_int(ARG_EXTENT_MODE, mode);
    object_set_attributes(owner, 1, &m);
    void* document = nullptr;
    ArgRecord with_owner = arg_object(ARG_OWNER, owner);
    host::object_new("zodir", "document", &document, 1, &with_owner);
    documents_.push_back(document);
    ArgRecord recs[5] = {arg_object(ARG_FOR_DOCUMENT, document), arg_int(5254, h), arg_int(5255, w),
                         arg_int(5258, 10), arg_int(5256, 20)};
    void* v = nullptr;
    EXPECT_EQ(host::object_new("script", "viewport", &v, 5, recs), ST_OK);
    stacks_.push_back(v);
    return v;
  }
  // Destroyed in the reverse order of creation, since a stack was given its document and a
  // document its owner.
  void TearDown() override {
    for (void* v : stacks_) host::object_destroy(v);
    for (void* d : documents_) host::object_destroy(d);
    for (void* o : owners_) fake_owner_destroy(o);
  }
  // The first four records go by position. The pushed frame comes back in the last one and stays
  // the property of the stack; the tests never destroy it.
  static Status push(void* v, int32_t dx, int32_t dy, int32_t w, int32_t h, void** frame = nullptr,
                     bool reuse = false) {
    ArgRecord r[6] = {arg_int(0, dx),
                      arg_int(0, dy),
                      arg_int(0, w),
                      arg_int(0, h),
                      arg_yesno(ARG_FRAME_REUSE, reuse),
                      arg_object(ARG_OUT_OBJECT, nullptr)};
    const Status s = invoke_method(v, nullptr, MID_VIEWPORT_PUSH, 6, r);
    if (frame != nullptr) *frame = r[5].as_ptr();
    return s;
  }
  static Status pop(void* v, bool merge, bool keep = false) {
    ArgRecord r[2] = {arg_yesno(ARG_FRAME_REUSE, keep), arg_yesno(ARG_FRAME_MERGE, merge)};
    return invoke_method(v, nullptr, MID_VIEWPORT_POP, 2, r);
  }
  // The odd start value makes an attribute that was not answered show up as -999 instead of a
  // believable 0.
  static int32_t get(void* o, int16_t key) {
    ArgRecord r = arg_int(key, -999);
    object_get_attributes(o, 1, &r);
    return r.as_int();
  }
  // Expects ST_OK, so it suits writes that are silently dropped as well; a write that should be
  // refused has to call object_set_attributes directly.
  static void set(void* o, int16_t key, int32_t value) {
    ArgRecord r = arg_int(key, value);
    EXPECT_EQ(object_set_attributes(o, 1, &r), ST_OK);
  }
  std::vector<void*> owners_, documents_, stacks_;
};

TEST_F(ViewportTest, FirstFrameTakesTheGivenGeometryByMode) {
  struct Case {
    int32_t mode, height, width;
  };
  // The actual mode keeps the given 1000 by 800, the unbounded mode replaces both sizes, and the
  // two printable modes replace only the height.
  const Case cases[] = {{EXTENT_ACTUAL, 1000, 800},
                        {EXTENT_UNBOUNDED, kUnboundedSize, kUnboundedSize},
                        {EXTENT_PRINTABLE, kUnboundedSize, 800},
                        {EXTENT_PANELPRINTABLE, kUnboundedSize, 800}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    void* v = stack(c.mode);
    EXPECT_EQ(get(v, 924), c.height);
    EXPECT_EQ(get(v, 5149), c.height);
    EXPECT_EQ(get(v, 278), c.width);
    EXPECT_EQ(get(v, 5701), c.width);
    EXPECT_EQ(get(v, 5258), 10);
    EXPECT_EQ(get(v, 280), 100);
    EXPECT_EQ(get(v, ATTR_ITEM_COUNT), 1);
  }
}

TEST_F(ViewportTest, PushRules) {
  void* v = stack(EXTENT_ACTUAL);
  set(v, 1050, 30);
  set(v, 1051, 40);
  set(v, 1589, 900);
  void* f = nullptr;
  // With -2 for everything the new frame takes its position, 30 and 40, and its width, 800, from
  // the frame below. The height is 900 and not 1000 because 1589 was set to 900 above.
  ASSERT_EQ(push(v, -2, -2, -2, -2, &f), ST_OK);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(get(f, 1050), 30);
  EXPECT_EQ(get(f, 1051), 40);
  EXPECT_EQ(get(f, 278), 800);
  EXPECT_EQ(get(f, 924), 900);  // the height limit when positive
  EXPECT_EQ(get(f, 5256), 20);  // insets as the frame below has them
  // The offsets are added to the position of the frame below: 30 + 5 = 35 and 40 + 7 = 47. The
  // sizes are taken as given.
  ASSERT_EQ(push(v, 5, 7, 100, 50, &f), ST_OK);
  EXPECT_EQ(get(f, 1050), 35);
  EXPECT_EQ(get(f, 1051), 47);
  EXPECT_EQ(get(f, 278), 100);
  EXPECT_EQ(get(f, 5149), 50);
  EXPECT_EQ(get(v, ATTR_ITEM_COUNT), 3);
  ArgRecord nested = arg_yesno(ARG_FRAME_NESTED, false);
  object_get_attributes(v, 1, &nested);
  EXPECT_TRUE(nested.as_yes());

  void* u = stack(EXTENT_UNBOUNDED);
  // In the unbounded mode the 300 and 500 asked for are ignored and both sizes stay unbounded.
  ASSERT_EQ(push(u, 0, 0, 300, 500, &f), ST_OK);
  EXPECT_EQ(get(f, 924), kUnboundedSize);
  EXPECT_EQ(get(f, 5149), kUnboundedSize);
  EXPECT_EQ(get(f, 278), kUnboundedSize);
  set(u, 5149, 12);  // dropped in an unbounded mode
  // The write above reported ST_OK all the same, so only reading the value back shows that it was
  // dropped.
  EXPECT_EQ(get(u, 5149), kUnboundedSize);
  set(u, 1051, 12);  // not a size: written
  EXPECT_EQ(get(u, 1051), 12);
}

TEST_F(ViewportTest, PopUnitesAndMerges) {
  void* v = stack(EXTENT_ACTUAL);
  set(v, 5145, 10);
  set(v, 5147, 100);
  set(v, 2174, 60);
  set(v, 5149, 500);
  void* f = nullptr;
  // The frame starts 20 lower than the outer one, so its vertical values must be shifted by 20
  // before they are compared with the outer ones.
  ASSERT_EQ(push(v, 0, 20, -2, -2, &f), ST_OK);
  set(f, 5145, 5);
  set(f, 5147, 50);
  set(f, 2174, 80);  // ends at 20 + 80 = 100, 40 past the outer used part
  // The merge widens the outer used part: the start goes from 10 to 5, the end stays 100 because
  // 50 is less, and the lower end grows from 60 to 100. The remaining height loses those 40, so
  // 500 becomes 460.
  ASSERT_EQ(pop(v, true), ST_OK);
  EXPECT_EQ(get(v, 5145), 5);
  EXPECT_EQ(get(v, 5147), 100);
  EXPECT_EQ(get(v, 2174), 100);
  EXPECT_EQ(get(v, 5149), 460);
  // The last frame stays; a pop of it fails and changes nothing.
  EXPECT_EQ(pop(v, true), static_cast<Status>(0x8012213fu));
  EXPECT_EQ(get(v, ATTR_ITEM_COUNT), 1);
  // 196 pops to one frame, merging each.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(push(v, 0, 0, -2, -2), ST_OK);
  EXPECT_EQ(get(v, ATTR_ITEM_COUNT), 4);
  // Three pushes on the first frame made four; this call takes them off and leaves the first.
  EXPECT_EQ(invoke_method(v, nullptr, MID_VIEWPORT_POP_ALL, 0, nullptr), ST_OK);
  EXPECT_EQ(get(v, ATTR_ITEM_COUNT), 1);
}

TEST_F(ViewportTest, StackAttributesAndSelection) {
  void* v = stack(EXTENT_ACTUAL);
  ArgRecord below = arg_object(ARG_FRAME_BELOW, nullptr);
  ArgRecord bottom = arg_object(ARG_FRAME_BOTTOM, nullptr);
  ASSERT_EQ(object_get_attributes(v, 1, &below), ST_OK);
  ASSERT_EQ(object_get_attributes(v, 1, &bottom), ST_OK);
  EXPECT_EQ(below.as_ptr(), bottom.as_ptr());  // one frame: the top itself
  void* top = nullptr;
  ASSERT_EQ(push(v, 0, 0, -2, -2, &top), ST_OK);
  ASSERT_EQ(object_get_attributes(v, 1, &below), ST_OK);
  // With two frames the one below the top is the first frame. The bottom pointer was read before
  // the push and still holds, so a push does not move existing frames.
  EXPECT_EQ(below.as_ptr(), bottom.as_ptr());
  // 209 selects a frame for what follows; past the frames it is refused.
  set(v, ARG_FRAME_SELECT, 2);
  set(v, 1050, 77);
  // Selection counts from the top, so 2 of 2 is the bottom frame. The write made through the stack
  // landed there and the top kept its 0.
  EXPECT_EQ(get(bottom.as_ptr(), 1050), 77);
  EXPECT_EQ(get(top, 1050), 0);
  ArgRecord past = arg_int(ARG_FRAME_SELECT, 3);
  EXPECT_EQ(object_set_attributes(v, 1, &past), ST_ARG_REJECTED);
  // A reuse push refills the addressed frame from the one below it.
  set(v, ARG_FRAME_SELECT, 0);
  void* refilled = nullptr;
  // The bottom frame is at 77 and the offset is 3, so the top frame is refilled with 80. It is the
  // same object and the count stays at 2, as nothing is added.
  ASSERT_EQ(push(v, 3, 0, -2, -2, &refilled, true), ST_OK);
  EXPECT_EQ(refilled, top);
  EXPECT_EQ(get(top, 1050), 80);
  EXPECT_EQ(get(v, ATTR_ITEM_COUNT), 2);
}

}  // namespace
}  // namespace qor::testing

namespace qor::testing {
namespace {

// The runner on its own: settings by number and by id name, nested
// captures, items and a host dictionary seen read-only.
class LuaRunnerTest : public DocumentFixture {
 protected:
  void* runner(const std::string& chunk) {
    const std::string path = dir_ + "/r.lua";
    std::ofstream(path) << chunk;
    void* r = nullptr;
    EXPECT_EQ(host::object_new("rpx", "lua", &r), ST_OK);
    // Kept before the load, so that a runner whose load fails is still destroyed at the end.
    runners_.push_back(r);
    ArgRecord load = arg_text(0, path.data(), static_cast<uint32_t>(path.size()));
    EXPECT_EQ(invoke_method(r, nullptr, MID_RUNNER_LOAD, 1, &load), ST_OK);
    return r;
  }
  void TearDown() override {
    // The runners go before the base fixture takes down what they were made in.
    for (void* r : runners_) host::object_destroy(r);
    DocumentFixture::TearDown();
  }
  // Returns nothing because ASSERT needs a void function. A failed ASSERT leaves only this helper,
  // not the test that called it.
  static void capture(void* r) {
    ArgRecord start = arg_text(0, "start_redirect");
    ASSERT_EQ(invoke_method(r, nullptr, MID_TAGSET_REDIRECT, 1, &start), ST_OK);
  }
  // Ends the innermost capture. The answer is a pointer to a text record, copied into a string
  // here; "?" means that no record came back, which an empty capture would not give.
  static std::string captured(void* r) {
    ArgRecord end[2] = {arg_text(0, "end_redirect"), arg_empty(ARG_REDIRECT_OUT)};
    EXPECT_EQ(invoke_method(r, nullptr, MID_TAGSET_REDIRECT, 2, end), ST_OK);
    const auto* text = static_cast<const ArgRecord*>(end[1].as_ptr());
    return text != nullptr ? std::string(text->text(), text->text_length()) : "?";
  }
  std::vector<void*> runners_;
};

TEST_F(LuaRunnerTest, SettingsByNumberAndByName) {
  void* r = runner(
      "return {settings = {[3225] = 7, output_type = 'html', [2342] = true, [4314] = 2.5},\n"
      "        events = {}}");
  // Each record starts with a value other than the expected one, so an untouched record fails the
  // check. 2751 is asked by number although the chunk sets it under the name output_type.
  ArgRecord s[6] = {arg_int(3225, -1),   arg_text(2751, nullptr, 0), arg_yesno(2342, false),
                    arg_double(4314, 0), arg_int(9999, -1),          arg_yesno(9998, true)};
  ASSERT_EQ(invoke_method(r, nullptr, MID_TAGSET_GET, 6, s), ST_OK);
  EXPECT_EQ(s[0].as_int(), 7);
  EXPECT_EQ(text_of(s[1]), "html");
  EXPECT_TRUE(s[2].as_yes());
  EXPECT_EQ(s[3].as_double(), 2.5);
  EXPECT_EQ(s[4].as_int(), 0);  // absent: 0, false, empty
  EXPECT_FALSE(s[5].as_yes());
}

TEST_F(LuaRunnerTest, CapturesNestAndItemsComeAndGo) {
  void* r = runner(
      "local T = {events = {}}\n"
      "function T.item_start(i) qor.put('[', i.title or '-', ' ', tostring(qor.item() == i), ']') "
      "end\n"
      "function T.item_finish(i) qor.put('<', tostring(i.title), '>') end\n"
      "return T");
  capture(r);
  ArgRecord dummy = arg_object(0, nullptr);
  // The record goes in as a null object and comes back holding the new item, which the test then
  // owns.
  ASSERT_EQ(invoke_method(r, nullptr, MID_RUNNER_ITEM_NEW, 1, &dummy), ST_OK);
  void* item = dummy.as_ptr();
  ASSERT_NE(item, nullptr);
  ArgRecord it = arg_object(0, item);
  ASSERT_EQ(invoke_method(r, nullptr, MID_RUNNER_ITEM_START, 1, &it), ST_OK);
  capture(r);  // nested: the inner capture is answered, not added to the outer
  ASSERT_EQ(invoke_method(r, nullptr, MID_RUNNER_ITEM_FINISH, 1, &it), ST_OK);
  // The item was never given a title, so the finish handler prints nil. Ending the inner capture
  // leaves the outer one open for the next start.
  EXPECT_EQ(captured(r), "<nil>");
  // A host dictionary, read-only.
  void* dictionary = nullptr;
  ASSERT_EQ(host::object_new("collection", "associativeArray", &dictionary), ST_OK);
  ArgRecord put[2] = {arg_text(0, "title"), arg_text(0, "Sales")};
  ASSERT_EQ(invoke_method(dictionary, nullptr, MID_PUT, 2, put), ST_OK);
  ArgRecord d = arg_object(0, dictionary);
  ASSERT_EQ(invoke_method(r, nullptr, MID_RUNNER_ITEM_START, 1, &d), ST_OK);
  // The first part is from the new item, where the missing title becomes a dash, the second from
  // the dictionary. Both print true because qor.item() is the item being started, and the finish
  // text is absent because the inner capture took it.
  EXPECT_EQ(captured(r), "[- true][Sales true]");
  host::object_destroy(item);
  host::object_destroy(dictionary);
  // Not an object: refused.
  ArgRecord none = arg_int(0, 1);
  EXPECT_EQ(invoke_method(r, nullptr, MID_RUNNER_ITEM_START, 1, &none), ST_ARG_REJECTED);
}

TEST_F(LuaRunnerTest, AnItemOutlivesItsRunner) {
  void* r = runner("return {events = {}}");
  ArgRecord made = arg_object(0, nullptr);
  ASSERT_EQ(invoke_method(r, nullptr, MID_RUNNER_ITEM_NEW, 1, &made), ST_OK);
  // Taken off the list first, otherwise TearDown would destroy the runner a second time.
  std::erase(runners_, r);
  host::object_destroy(r);
  // The item is destroyed after the runner that made it, so its release must not depend on that
  // runner being alive.
  EXPECT_EQ(host::object_destroy(made.as_ptr()), ST_OK);
}

}  // namespace
}  // namespace qor::testing
