// Tables of SCRIPT.DOCUMENT through the real modules and the host's tables:
// the container stack and the nesting rule, titles and footnotes in page
// regions, captions before, after and pending, side blocks, and the write
// and layout methods a script table's layout calls. A recording subclass of
// the document (TEST.REC_TABLES) writes down the tables it holds back and
// the style scopes it opens; its tables (TEST.TABLE, a script table) write
// down when they are written (their end) and laid out (813), by number.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/abi/document.h"
#include "common/abi/output.h"
#include "common/abi/script_document.h"
#include "common/abi/script_table.h"
#include "common/abi/viewport.h"
#include "host/classes.h"
#include "tests/modules/document_fixture.h"

namespace qor::testing {
namespace {

std::vector<std::string>& lines() {
  static std::vector<std::string> recorded;
  return recorded;
}

int32_t number_of(void* table) {
  int32_t n = -1;
  ArgRecord r = arg_int(ARG_TABLE_NUMBER, 0);
  if (table != nullptr && object_get_attributes(table, 1, &r) >= 0) n = r.as_int();
  return n;
}

// The style record in force while a table is laid out, and its use count.
ArgRecord* layout_style = nullptr;

Status record_hold(void* object, const BindingData* data, int32_t number, int32_t count,
                   ArgRecord* args) {
  lines().push_back("hold " +
                    std::to_string(number_of(generic_document_part(object)->current_table)));
  return invoke_method(object, data->parent, number, count, args);
}
template <int32_t N>
Status record_scope(void* object, const BindingData* data, int32_t number, int32_t count,
                    ArgRecord* args) {
  lines().push_back(fake_owner_call_line(N, count, args));
  return invoke_method(object, data->parent, number, count, args);
}
Status record_written(void* table, const BindingData* data, int32_t number, int32_t count,
                      ArgRecord* args) {
  lines().push_back("written " + std::to_string(number_of(table)));
  return invoke_method(table, data->parent, number, count, args);
}
Status record_layout(void* table, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  auto* t =
      reinterpret_cast<ScriptTableRecord*>(static_cast<uint8_t*>(table) + kInstanceDataOffset);
  void* document = t->generic.context.document;
  layout_style = document != nullptr ? generic_document_part(document)->style_record : nullptr;
  std::string line = fake_owner_call_line(MID_COLLECTED_RENDER, count, args);
  lines().push_back("layout " + std::to_string(number_of(table)) + line.substr(3));
  return ST_OK;
}

constexpr host::HostMethod kDocumentMethods[] = {
    {MID_TABLE_HOLD, &record_hold},
    {MID_STYLE_PUSH, &record_scope<MID_STYLE_PUSH>},
    {MID_STYLE_POP, &record_scope<MID_STYLE_POP>},
};
constexpr host::HostMethod kTableMethods[] = {
    {MID_TABLE_END, &record_written},
    {MID_COLLECTED_RENDER, &record_layout},
};

class ScriptTablesTest : public DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    static bool defined = false;
    if (!defined) {
      const ClassNode* parent = nullptr;
      ASSERT_EQ(host::class_find("SCRIPT", "DOCUMENT", &parent), ST_OK);
      ASSERT_EQ(host::class_find("SCRIPT", "TABLE", &parent), ST_OK);
      host::host_class_define({"TEST", "REC_TABLES", "SCRIPT.DOCUMENT", 0, kDocumentMethods,
                               static_cast<uint32_t>(std::size(kDocumentMethods))});
      host::host_class_define({"TEST", "TABLE", "SCRIPT.TABLE", 0, kTableMethods,
                               static_cast<uint32_t>(std::size(kTableMethods))});
      defined = true;
    }
    lua_ = dir_ + "/t.lua";
    std::ofstream(lua_) << "return {settings = {output_type = 'txt'}, events = {}}\n";
    lines().clear();
  }
  void TearDown() override {
    for (void* d : documents_) host::object_destroy(d);
    documents_.clear();
    DocumentFixture::TearDown();
  }
  // A started document; in layout mode when `layout` is set.
  void* started(bool layout) {
    std::vector<ArgRecord> extra = {
        arg_text(ARG_TAGSET_NAME, lua_.data(), static_cast<uint32_t>(lua_.size()))};
    void* d = nullptr;
    EXPECT_EQ(host::object_new("test", "rec_tables", &d, 1, extra.data()), ST_OK);
    if (d == nullptr) return nullptr;
    documents_.push_back(d);
    EXPECT_EQ(invoke_method(d, nullptr, MID_DOC_START, 0, nullptr), ST_OK);
    if (layout) generic_document_part(d)->open_layout_count = 0;
    lines().clear();
    return d;
  }
  static Status call(void* d, int32_t method, std::vector<ArgRecord> records) {
    return invoke_method(d, nullptr, method, static_cast<int32_t>(records.size()), records.data());
  }
  // Table start and end on the document; the number names the table.
  static Status start(void* d, int32_t kind, int32_t number, std::vector<ArgRecord> more = {}) {
    more.insert(more.begin(), {arg_int(ARG_TABLE_KIND, kind), arg_int(ARG_TABLE_NUMBER, number)});
    return call(d, MID_TABLE_START, more);
  }
  static Status end(void* d) { return invoke_method(d, nullptr, MID_TABLE_END, 0, nullptr); }
  static void* current(void* d) { return generic_document_part(d)->current_table; }
  static DocumentTableChain& chain(void* d) { return generic_document_part(d)->table_chain; }
  static int32_t stacked(void* d) {
    ArgRecord n = arg_int(0, 0);
    invoke_method(script_document_part(d)->container_stack, nullptr, MID_COUNT, 1, &n);
    return n.as_int();
  }
  static void* object_attr(void* object, int16_t key) {
    ArgRecord r = arg_object(key, nullptr);
    object_get_attributes(object, 1, &r);
    return arg_not_held(r) == 0 && r.type == AT_OBJECT ? r.as_ptr() : nullptr;
  }
  static int32_t use_count(const ArgRecord* style) {
    return style != nullptr && style[kStyleSlotUseCount].type == AT_INT
               ? style[kStyleSlotUseCount].as_int()
               : 0;
  }
  // The recorded lines but the style scopes.
  static std::vector<std::string> tables_seen() {
    std::vector<std::string> out;
    for (const std::string& l : lines()) {
      if (l.rfind("803", 0) != 0 && l.rfind("804", 0) != 0) out.push_back(l);
    }
    return out;
  }
  std::string lua_;
};

// A table inside an open one nests (the open table waits on the container
// stack) by its kind, or for every kind but a side block's when the
// document nests tables in layout mode without after-captions; either way
// the open table is current again after the inner one, which is written.
TEST_F(ScriptTablesTest, TablesNestByKindOrByTheDocumentsRule) {
  struct Case {
    int32_t kind;
    uint8_t nest_tables;
    bool layout;
    int32_t after_captions;
    bool nests;
  };
  const Case cases[] = {
      {3, 0, false, 0, true},  {20, 0, false, 0, true}, {36, 0, true, 0, true},
      {8, 0, false, 0, false}, {1, 0, true, 0, false},  {1, 1, true, 0, true},
      {1, 1, false, 0, false}, {1, 1, true, 1, false},  {26, 1, true, 0, false},
      {28, 1, true, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    void* d = started(c.layout);
    ASSERT_NE(d, nullptr);
    chain(d).nest_tables = c.nest_tables;
    chain(d).after_captions = c.after_captions;
    ASSERT_EQ(start(d, 1, 1), ST_OK);
    void* outer = current(d);
    ASSERT_EQ(number_of(outer), 1);
    // The outer table nests itself under the document's rule.
    const int32_t before = stacked(d);
    EXPECT_EQ(before, c.nest_tables != 0 && c.layout && c.after_captions == 0 ? 1 : 0);
    ASSERT_EQ(start(d, c.kind, 2), ST_OK);
    EXPECT_EQ(number_of(current(d)), 2);
    EXPECT_EQ(stacked(d), before + (c.nests ? 1 : 0));
    ASSERT_EQ(end(d), ST_OK);
    EXPECT_EQ(current(d), outer);
    EXPECT_EQ(stacked(d), before);
    ASSERT_EQ(end(d), ST_OK);
    EXPECT_EQ(current(d), nullptr);
    EXPECT_EQ(tables_seen(), (std::vector<std::string>{"written 2", "written 1"}));
  }
}

// The table after an inner one registers in the inner one's enclosing
// table (662), which the document forgets once that table started; an end
// without a current table does nothing.
TEST_F(ScriptTablesTest, TheNextTableRegistersInTheEnclosingTable) {
  void* d = started(false);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(end(d), ST_OK);
  ASSERT_EQ(start(d, 1, 1), ST_OK);
  void* outer = current(d);
  ASSERT_EQ(start(d, 8, 2), ST_OK);
  ASSERT_EQ(end(d), ST_OK);
  EXPECT_EQ(chain(d).enclosing_table, outer);
  EXPECT_EQ(chain(d).number, 2);
  ASSERT_EQ(start(d, 8, 3), ST_OK);
  void* third = current(d);
  EXPECT_EQ(object_attr(outer, ATTR_CHILD_TABLE), third);
  EXPECT_EQ(chain(d).enclosing_table, nullptr);
  ASSERT_EQ(end(d), ST_OK);
  ASSERT_EQ(end(d), ST_OK);
  // Kind 0 and 1 keep the caller's 3034.
  ASSERT_EQ(start(d, 0, 4, {arg_int(ATTR_TABLE_3034, 7)}), ST_OK);
  int32_t value = 0;
  ArgRecord r = arg_int(ATTR_TABLE_3034, 0);
  ASSERT_EQ(object_get_attributes(current(d), 1, &r), ST_OK);
  value = r.as_int();
  EXPECT_EQ(value, 7);
  ASSERT_EQ(end(d), ST_OK);
}

// Tables take the driver's item (6309) but for the kinds that get none
// (titles, footnotes, their set-ups, page numbers, dates, procedure titles).
TEST_F(ScriptTablesTest, TablesTakeTheDriversItem) {
  void* owner = fake_owner_new();
  std::vector<ArgRecord> extra = {
      arg_text(ARG_TAGSET_NAME, lua_.data(), static_cast<uint32_t>(lua_.size()))};
  void* shared = document(extra, nullptr, "script");
  ASSERT_EQ(fake_owner_share(owner, shared), ST_OK);
  ArgRecord item = arg_object(ATTR_HANDED_OBJECT, shared);
  ASSERT_EQ(object_set_attributes(owner, 1, &item), ST_OK);
  extra.push_back(arg_object(ARG_OWNER, owner));
  void* d = nullptr;
  ASSERT_EQ(host::object_new("test", "rec_tables", &d, 2, extra.data()), ST_OK);
  documents_.push_back(d);
  ASSERT_EQ(invoke_method(d, nullptr, MID_DOC_START, 0, nullptr), ST_OK);
  for (int32_t kind : {0, 1, 8, 9, 26, 28, 4, 5, 6, 7, 10, 20, 21, 22, 23, 27}) {
    SCOPED_TRACE(kind);
    ASSERT_EQ(start(d, kind, kind), ST_OK);
    const bool none = kind == 4 || kind == 5 || kind == 6 || kind == 7 || kind == 10 ||
                      (kind >= 20 && kind <= 23) || kind == 27;
    EXPECT_EQ(object_attr(current(d), ATTR_HANDED_OBJECT), none ? nullptr : shared);
    ASSERT_EQ(end(d), ST_OK) << (messages().empty() ? std::string() : messages().back().text);
  }
  for (void* doc : documents_) host::object_destroy(doc);
  documents_.clear();
  fake_owner_destroy(owner);
}

// Titles (4) and footnotes (5) in a page region take the region's kinds 29
// and 30 (the caller's kind record is rewritten) unless the region keeps
// them or is a title or footnote region itself; then, or outside regions,
// they nest.
TEST_F(ScriptTablesTest, TitlesAndFootnotesInRegionsTakeTheRegionKinds) {
  static const LayoutRegionRecord kRegions[] = {
      {0, TABLE_KIND_TITLES}, {0, 13}, {kRegionKeepKinds, 13}, {0, TABLE_KIND_FOOTNOTES}};
  struct Case {
    int32_t region, kind, becomes;
    bool nests;
  };
  const Case cases[] = {
      {-1, 4, 4, true}, {0, 4, 4, true}, {1, 4, 29, false}, {1, 5, 30, false},
      {2, 5, 5, true},  {3, 4, 4, true}, {1, 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.region) + "/" + std::to_string(c.kind));
    void* d = started(false);
    ASSERT_NE(d, nullptr);
    generic_document_part(d)->layout_regions = kRegions;
    generic_document_part(d)->layout_region = c.region;
    std::vector<ArgRecord> records = {arg_int(ARG_TABLE_KIND, c.kind),
                                      arg_int(ARG_TABLE_NUMBER, 1)};
    ASSERT_EQ(invoke_method(d, nullptr, MID_TABLE_START, 2, records.data()), ST_OK);
    EXPECT_EQ(records[0].as_int(), c.becomes);
    int32_t kind = 0;
    ArgRecord r = arg_int(ARG_TABLE_KIND, 0);
    ASSERT_EQ(object_get_attributes(current(d), 1, &r), ST_OK);
    kind = r.as_int();
    EXPECT_EQ(kind, c.becomes);
    EXPECT_EQ(stacked(d), c.nests ? 1 : 0);
    ASSERT_EQ(end(d), ST_OK);
    EXPECT_EQ(stacked(d), 0);
    EXPECT_EQ(tables_seen(), std::vector<std::string>{"written 1"});
    generic_document_part(d)->layout_region = -1;
    generic_document_part(d)->layout_regions = nullptr;
  }
}

// Captions in layout mode: a before-caption (19) waits in its slot and the
// next captioned table takes it (444/6520), or it goes straight to the open
// table it stands in; a second one writes the first as an ordinary table;
// titles (4) write what waits; after-captions (10) wait for the next table
// as 2558/6521. Each held caption retains its style once and its write
// releases it.
TEST_F(ScriptTablesTest, CaptionsWaitForTheirTableAndAreWrittenThroughIt) {
  struct Step {
    char what;  // s start, e end, w write before (6517), a write after (6516)
    int32_t kind, number;
  };
  struct Case {
    const char* name;
    int32_t after_captions;
    std::vector<Step> steps;
    std::vector<std::string> seen;
  };
  const Case cases[] = {
      {"two before-captions, then a table",
       0,
       {{'s', 19, 1}, {'e'}, {'s', 19, 2}, {'e'}, {'s', 1, 3}, {'w'}, {'e'}},
       {"hold 1", "written 1", "hold 2", "written 2", "written 3"}},
      {"a caption inside a paragraph",
       0,
       {{'s', 8, 1}, {'s', 19, 2}, {'e'}, {'w'}, {'e'}},
       {"hold 2", "written 2", "written 1"}},
      {"titles write the waiting caption",
       0,
       {{'s', 19, 1}, {'e'}, {'s', 4, 2}, {'e'}},
       {"hold 1", "written 1", "written 2"}},
      {"an after-caption",
       1,
       {{'s', 10, 1}, {'e'}, {'s', 9, 2}, {'a'}, {'e'}},
       {"hold 1", "written 1", "written 2"}},
      {"without after-captions kind 10 is written",
       0,
       {{'s', 10, 1}, {'e'}, {'s', 9, 2}, {'a'}, {'e'}},
       {"written 1", "written 2"}},
      {"a caption never written goes with its table",
       0,
       {{'s', 19, 1}, {'e'}, {'s', 1, 2}, {'e'}},
       {"hold 1", "written 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    void* d = started(true);
    ASSERT_NE(d, nullptr);
    chain(d).after_captions = c.after_captions;
    const ArgRecord* style = generic_document_part(d)->style_record;
    const int32_t depth = generic_document_part(d)->style_scope_depth;
    std::vector<void*> open;
    for (const Step& s : c.steps) {
      switch (s.what) {
        case 's':
          ASSERT_EQ(start(d, s.kind, s.number), ST_OK);
          open.push_back(current(d));
          break;
        case 'e':
          ASSERT_EQ(end(d), ST_OK);
          break;
        default: {
          void* table = current(d);
          const int32_t method = s.what == 'w' ? MID_BEFORE_CAPTION_WRITE : MID_AFTER_CAPTION_WRITE;
          ASSERT_EQ(call(d, method, {arg_object(0, table)}), ST_OK);
          EXPECT_EQ(object_attr(table, s.what == 'w' ? ATTR_SECOND_REGION : ATTR_FIRST_REGION),
                    nullptr);
          EXPECT_EQ(current(d), table);
        }
      }
    }
    EXPECT_EQ(tables_seen(), c.seen);
    EXPECT_EQ(current(d), nullptr);
    EXPECT_EQ(script_document_part(d)->before_caption.table, nullptr);
    EXPECT_EQ(script_document_part(d)->after_caption.table, nullptr);
    // Written captions released their style; the one that went with its
    // table keeps its retain.
    EXPECT_EQ(use_count(style), std::string(c.name).find("never") != std::string::npos ? 1 : 0);
    EXPECT_EQ(generic_document_part(d)->style_scope_depth, depth);
  }
}

// A caption flagged by 2418 is marked (5906), held at its end and written
// by 5900 in a "BeforeCaption" style scope; a second one writes the first.
// Outside layout mode the flag changes nothing.
TEST_F(ScriptTablesTest, PendingCaptionsAreWrittenInTheirOwnScope) {
  void* d = started(true);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(start(d, 1, 1, {arg_int(ARG_CAPTION_FLAG, 1)}), ST_OK);
  void* caption = current(d);
  int32_t marked = 0;
  ArgRecord r = arg_int(ATTR_REGION_SWITCH, 0);
  ASSERT_EQ(object_get_attributes(caption, 1, &r), ST_OK);
  marked = arg_whole_number(&r, 0);
  EXPECT_EQ(marked, 1);
  ASSERT_EQ(end(d), ST_OK);
  EXPECT_EQ(script_document_part(d)->pending_caption, caption);
  EXPECT_EQ(object_attr(d, 377), caption);
  ASSERT_EQ(start(d, 1, 2, {arg_int(ARG_CAPTION_FLAG, 1)}), ST_OK);
  ASSERT_EQ(end(d), ST_OK);
  ASSERT_EQ(call(d, MID_PENDING_CAPTION_WRITE, {}), ST_OK);
  ASSERT_EQ(call(d, MID_PENDING_CAPTION_WRITE, {}), ST_OK);
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "hold 1", "803 132=5900 380=BeforeCaption", "written 1", "804 132=5900",
                         "hold 2", "803 132=5900 380=BeforeCaption", "written 2", "804 132=5900"}));
  EXPECT_EQ(script_document_part(d)->pending_caption, nullptr);
  EXPECT_EQ(use_count(generic_document_part(d)->style_record), 0);

  void* plain = started(false);
  ASSERT_EQ(start(plain, 1, 3, {arg_int(ARG_CAPTION_FLAG, 1)}), ST_OK);
  ASSERT_EQ(end(plain), ST_OK);
  EXPECT_EQ(tables_seen(), std::vector<std::string>{"written 3"});
  EXPECT_EQ(script_document_part(plain)->pending_caption, nullptr);
}

// Side blocks: a one-cell table of kind 26 opened with a letter is kept for
// the next table in layout mode (which takes it into its slot when side
// blocks are enabled) and written from there (6529) or laid out (6530, the
// bottom block's offset counted from the frame's left edge); a 'T' block
// with id 0, a letter no side keeps and any block outside layout mode are
// written at once. A block kept again replaces the one before.
TEST_F(ScriptTablesTest, SideBlocksAreKeptForTheNextTable) {
  struct Case {
    bool layout;
    char letter;
    int32_t id;
    bool kept;
  };
  const Case cases[] = {{true, 'B', 1, true}, {true, 'R', 0, true},  {true, 'T', 0, false},
                        {true, 'T', 2, true}, {true, 'X', 1, false}, {false, 'B', 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.letter) + std::to_string(c.id) + (c.layout ? " layout" : ""));
    void* d = started(c.layout);
    ASSERT_NE(d, nullptr);
    chain(d).side_blocks_enabled = 1;
    const std::string letter(1, c.letter);
    const std::vector<ArgRecord> block = {arg_text(ARG_SIDE_LETTER, letter.c_str()),
                                          arg_int(ARG_SIDE_ID, c.id), arg_int(ARG_TABLE_NUMBER, 1)};
    ASSERT_EQ(call(d, MID_SIDE_BLOCK_START, block), ST_OK);
    void* side_table = current(d);
    ASSERT_EQ(number_of(side_table), 1);
    ASSERT_EQ(call(d, MID_SIDE_BLOCK_END, {}), ST_OK);
    EXPECT_EQ(current(d), nullptr);
    const int32_t side = std::string("TBLR").find(c.letter);
    if (!c.kept) {
      EXPECT_EQ(tables_seen(), std::vector<std::string>{"written 1"});
      continue;
    }
    EXPECT_EQ(script_document_part(d)->side_blocks[side].table, side_table);
    ASSERT_EQ(start(d, 1, 2), ST_OK);
    void* table = current(d);
    EXPECT_EQ(script_document_part(d)->side_blocks[side].table, nullptr);
    std::vector<ArgRecord> read = {arg_int(0, side), arg_object(ARG_SLOT_OBJECT, nullptr),
                                   arg_int(ARG_SLOT_CODE, 0)};
    ASSERT_EQ(invoke_method(table, nullptr, MID_TABLE_SLOT_GET, 3, read.data()), ST_OK);
    EXPECT_EQ(read[1].as_ptr(), side_table);
    EXPECT_EQ(read[2].as_int(), c.id);
    // Laid out with the offset and width given; the frame's x is 0 unless set.
    ArgRecord x = arg_int(ATTR_VP_X, 30);
    ASSERT_EQ(object_set_attributes(script_document_part(d)->viewport_stack, 1, &x), ST_OK);
    int32_t frame_x = 0;
    ArgRecord got = arg_int(ATTR_VP_X, 0);
    ASSERT_EQ(object_get_attributes(script_document_part(d)->viewport_stack, 1, &got), ST_OK);
    frame_x = got.as_int();
    ASSERT_EQ(call(d, MID_SIDE_BLOCK_LAYOUT,
                   {arg_object(0, table), arg_int(0, side), arg_int(ARG_X_OFFSET, 100),
                    arg_int(ARG_WIDTH, 200)}),
              ST_OK);
    EXPECT_EQ(layout_style, generic_document_part(d)->style_record);
    ASSERT_EQ(call(d, MID_SIDE_BLOCK_WRITE, {arg_object(0, table), arg_int(0, side)}), ST_OK);
    ASSERT_EQ(call(d, MID_SIDE_BLOCK_WRITE, {arg_object(0, table), arg_int(0, side)}), ST_OK);
    ASSERT_EQ(end(d), ST_OK);
    const int32_t offset = side == 1 ? 100 - frame_x : 100;
    EXPECT_EQ(tables_seen(), (std::vector<std::string>{
                                 "hold 1", "layout 1 3198=" + std::to_string(offset) + " 278=200",
                                 "written 1", "written 2"}));
    EXPECT_EQ(use_count(generic_document_part(d)->style_record), 0);
  }
}

// A block kept on a side that holds one replaces it; blocks and captions
// still held when the document goes go with it.
TEST_F(ScriptTablesTest, HeldTablesGoWithTheDocument) {
  void* d = started(true);
  ASSERT_NE(d, nullptr);
  for (int32_t number : {1, 2}) {
    ASSERT_EQ(call(d, MID_SIDE_BLOCK_START,
                   {arg_text(ARG_SIDE_LETTER, "L"), arg_int(ARG_SIDE_ID, 4),
                    arg_int(ARG_TABLE_NUMBER, number)}),
              ST_OK);
    ASSERT_EQ(call(d, MID_SIDE_BLOCK_END, {}), ST_OK);
  }
  EXPECT_EQ(number_of(script_document_part(d)->side_blocks[2].table), 2);
  EXPECT_EQ(use_count(generic_document_part(d)->style_record), 1);
  ASSERT_EQ(start(d, 19, 3), ST_OK);
  ASSERT_EQ(end(d), ST_OK);
  ASSERT_EQ(start(d, 1, 4, {arg_int(ARG_CAPTION_FLAG, 1)}), ST_OK);
  // The pending caption is still open when the document goes.
  EXPECT_EQ(tables_seen(), (std::vector<std::string>{"hold 1", "hold 2", "hold 3"}));
}

// The layout methods lay a held caption out in the style it was built in,
// which outlives its scope while the caption holds it; without an item they
// do nothing.
TEST_F(ScriptTablesTest, CaptionsAreLaidOutInTheStyleTheyWereBuiltIn) {
  void* d = started(true);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(call(d, MID_STYLE_PUSH, {arg_int(ARG_CONTEXT_METHOD, 1)}), ST_OK);
  ArgRecord* built_in = generic_document_part(d)->style_record;
  ASSERT_EQ(start(d, 19, 1), ST_OK);
  ASSERT_EQ(end(d), ST_OK);
  ASSERT_EQ(start(d, 10, 2), ST_OK);
  ASSERT_EQ(end(d), ST_OK);
  ASSERT_EQ(call(d, MID_STYLE_POP, {arg_int(ARG_CONTEXT_METHOD, 1)}), ST_OK);
  // A scope opened after the caption's closed gets a record of its own.
  ASSERT_EQ(call(d, MID_STYLE_PUSH, {arg_int(ARG_CONTEXT_METHOD, 1)}), ST_OK);
  ArgRecord* later = generic_document_part(d)->style_record;
  EXPECT_NE(later, built_in);
  EXPECT_EQ(use_count(later), 0);
  EXPECT_EQ(use_count(built_in), 1);
  ASSERT_EQ(start(d, 1, 3), ST_OK);
  void* table = current(d);
  ASSERT_EQ(call(d, MID_BEFORE_CAPTION_LAYOUT, {arg_object(0, table), arg_int(ARG_WIDTH, 50)}),
            ST_OK);
  EXPECT_EQ(layout_style, built_in);
  EXPECT_EQ(generic_document_part(d)->style_record, later);
  ASSERT_EQ(call(d, MID_AFTER_CAPTION_LAYOUT, {arg_object(0, table)}), ST_OK);
  ASSERT_EQ(call(d, MID_PENDING_CAPTION_LAYOUT, {arg_int(ARG_X_OFFSET, 5)}), ST_OK);
  ASSERT_EQ(call(d, MID_BEFORE_CAPTION_WRITE, {arg_object(0, table)}), ST_OK);
  EXPECT_EQ(use_count(built_in), 0);
  ASSERT_EQ(end(d), ST_OK);
  ASSERT_EQ(call(d, MID_STYLE_POP, {arg_int(ARG_CONTEXT_METHOD, 1)}), ST_OK);
  EXPECT_EQ(tables_seen(), (std::vector<std::string>{"hold 1", "written 2", "layout 1 278=50",
                                                     "written 1", "written 3"}));
  EXPECT_EQ(call(d, MID_SIDE_BLOCK_LAYOUT, {}), ST_ARG_REJECTED);
}

}  // namespace
}  // namespace qor::testing
