// Page furniture and table events of script tables through the real script
// document: title, footer, page number and date tables placed in their
// bands, with the document's furniture attributes and the page frame's
// reservations dumped after each case; the body and table-end events a
// recording subclass of the document writes down.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/abi/easel.h"
#include "common/abi/script_document.h"
#include "common/abi/script_table.h"
#include "common/abi/viewport.h"
#include "host/classes.h"
#include "tests/modules/document_fixture.h"

namespace qor::testing {
namespace {

ScriptTableRecord* table_rec(void* table) {
  return reinterpret_cast<ScriptTableRecord*>(static_cast<uint8_t*>(table) + kInstanceDataOffset);
}

std::vector<std::string>& events() {
  static std::vector<std::string> lines;
  return lines;
}

// A script document that writes down every event it is asked to fire.
Status record_event(void* object, const BindingData* data, int32_t number, int32_t count,
                    ArgRecord* args) {
  events().push_back(fake_owner_call_line(number, count, args));
  return invoke_method(object, data->parent, number, count, args);
}
constexpr host::HostMethod kRecording[] = {{MID_EVENT, &record_event}};

class ScriptTableBandsTest : public DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    lua_ = dir_ + "/t.lua";
    std::ofstream(lua_) << "return {settings = {output_type = 'txt'}, events = {}}\n";
  }
  void TearDown() override {
    for (void* t : tables_) host::object_destroy(t);
    tables_.clear();
    if (document_ != nullptr) host::object_destroy(document_);
    DocumentFixture::TearDown();
  }
  // A furniture table of `kind` with its source's justification and band
  // codes and the height its content takes.
  void* furniture(int32_t kind, char just, char band, int32_t height) {
    std::vector<ArgRecord> create = {arg_object(ARG_DOCUMENT, document_),
                                     arg_int(ARG_TABLE_KIND, kind)};
    void* t = nullptr;
    EXPECT_EQ(host::object_new("script", "table", &t, 2, create.data()), ST_OK);
    if (t == nullptr) return nullptr;
    tables_.push_back(t);
    table_rec(t)->generic.just_code = just;
    table_rec(t)->generic.band_code = band;
    table_rec(t)->own.block_height = height;
    ArgRecord vp = arg_object(ATTR_TABLE_VIEWPORT, viewport_);
    EXPECT_EQ(object_set_attributes(t, 1, &vp), ST_OK);
    return t;
  }
  // A new started document for each case.
  void fresh_document() {
    for (void* t : tables_) host::object_destroy(t);
    tables_.clear();
    if (document_ != nullptr) host::object_destroy(document_);
    std::vector<ArgRecord> extra = {
        arg_text(ARG_TAGSET_NAME, lua_.data(), static_cast<uint32_t>(lua_.size()))};
    static bool defined = false;
    if (!defined) {
      const ClassNode* parent = nullptr;
      ASSERT_EQ(host::class_find("SCRIPT", "DOCUMENT", &parent), ST_OK);
      host::host_class_define({"TEST", "BANDS_SCRIPT", "SCRIPT.DOCUMENT", 0, kRecording, 1});
      defined = true;
    }
    ASSERT_EQ(host::object_new("test", "bands_script", &document_,
                               static_cast<int32_t>(extra.size()), extra.data()),
              ST_OK);
    ASSERT_NE(document_, nullptr);
    ASSERT_EQ(invoke_method(document_, nullptr, MID_DOC_START, 0, nullptr), ST_OK);
    viewport_ = script_document_part(document_)->viewport_stack;
    ASSERT_NE(viewport_, nullptr);
  }
  // A table of kind 1 in a new document, its events recorded from here.
  void* plain_table() {
    fresh_document();
    std::vector<ArgRecord> create = {arg_object(ARG_DOCUMENT, document_),
                                     arg_int(ARG_TABLE_KIND, 1)};
    void* t = nullptr;
    EXPECT_EQ(host::object_new("script", "table", &t, 2, create.data()), ST_OK);
    if (t != nullptr) tables_.push_back(t);
    events().clear();
    return t;
  }
  // The document's furniture attributes 5767-5790 and 5810 that are set;
  // bands and justifications show as their characters.
  std::string document_dump() {
    std::string out;
    for (int16_t key = 5767; key <= 5810; ++key) {
      if (key > 5790 && key != ATTR_DOC_FOOTER_BASE) continue;
      const int32_t v = int_attr(document_, key);
      if (v == 0) continue;
      const bool code = key == 5767 || key == 5768 || key == 5773 || key == 5774 || key == 5779 ||
                        key == 5780 || key == 5785 || key == 5786;
      out += (out.empty() ? "" : " ") + std::to_string(key) + "=" +
             (code ? std::string(1, static_cast<char>(v)) : std::to_string(v));
    }
    return out;
  }
  // The page frame's reservations.
  std::string frame_dump() {
    std::string out;
    for (int16_t key : {VP_ONCE_LIMIT, VP_ONCE_COUNT, VP_USED, VP_AVAILABLE, VP_HEIGHT_LIMIT}) {
      out += (out.empty() ? "" : " ") + std::to_string(key) + "=" +
             std::to_string(int_attr(viewport_, key));
    }
    return out;
  }
  std::string lua_;
  void* document_ = nullptr;
  void* viewport_ = nullptr;
  std::vector<void*> tables_;
};

// One furniture item as the renderer meets it: its kind (4 title, 5 footer,
// 20 page number, 22 date), source justification and band, numeric width
// (0: none) and the height of its content.
struct Item {
  int32_t kind;
  char just, band;
  double width;
  int32_t height;
};

struct Case {
  const char* what;
  int32_t extent_mode;
  std::vector<Item> items;
  // Each item's position "x,y,w,h", then the document's furniture
  // attributes that are set (bands and justifications as characters) and
  // the page frame's reservations.
  const char* expected;
};

TEST_F(ScriptTableBandsTest, FurnitureTakesItsBandsAndShrinksThePage) {
  // The page: 850 x 1100, margins 25, body height 1050; usable width 800.
  // clang-format off
  const Case cases[] = {
      {"page number centred on top; a title without width keeps the full width", 0,
       {{20, 'C', 'T', 100, 10}, {4, 'L', 'T', 0, 20}},
       "375,25,100,10 25,35,800,20 | 5773=C 5774=T 5775=350 5777=100 5778=10 5779=L "
       "5780=T 5781=25 5782=10 5783=800 5784=20 | 5730=30 5731=0 2174=30 5149=1020 1589=1050"},
      {"date and page number in band B with one justification stack", 0,
       {{20, 'R', 'B', 100, 10}, {22, 'R', 'B', 150, 12}},
       "725,1065,100,10 675,1053,150,12 | 5767=R 5768=B 5769=650 5770=1053 5771=150 5772=12 "
       "5773=R 5774=B 5775=700 5776=1065 5777=100 5778=10 | 5730=0 5731=22 2174=0 5149=1028 "
       "1589=1028"},
      {"a page number of the page's width takes band A from T", 0,
       {{20, 'L', 'T', 800, 10}},
       "25,25,800,10 | 5773=L 5774=A 5777=800 5778=10 5782=10 | 5730=10 5731=0 2174=10 "
       "5149=1040 1589=1050"},
      {"a page number of the page's width takes band F from B and sets the footer base", 0,
       {{20, 'L', 'B', 900, 10}},
       "25,1065,800,10 | 5773=L 5774=F 5776=1065 5777=800 5778=10 5810=1065 | 5730=0 5731=10 "
       "2174=0 5149=1040 1589=1040"},
      {"in the printable extent the page number starts at 0 in the whole width", 3,
       {{20, 'L', 'T', 100, 10}},
       "0,25,100,10 | 5773=L 5774=T 5777=100 5778=10 | 5730=10 5731=0 2174=10 5149=1040 "
       "1589=1050"},
      {"a footer above a date in band F", 0,
       {{22, 'C', 'B', 800, 12}, {5, 'L', 'B', 0, 20}},
       "25,1063,800,12 25,1043,800,20 | 5767=C 5768=F 5770=1063 5771=800 5772=12 5785=L 5786=B "
       "5787=25 5788=1043 5789=800 5790=20 5810=1063 | 5730=0 5731=32 2174=0 5149=1018 "
       "1589=1018"},
      {"a title beside a left page number is narrowed and starts after it", 0,
       {{20, 'L', 'T', 100, 10}, {4, 'C', 'T', 0, 20}},
       "25,25,100,10 125,25,600,20 | 5773=L 5774=T 5777=100 5778=10 5779=C 5780=T "
       "5781=125 5783=600 5784=20 | 5730=20 5731=0 2174=20 5149=1030 1589=1050"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_document();
    std::string positions;
    for (const Item& item : c.items) {
      void* t = furniture(item.kind, item.just, item.band, item.height);
      ASSERT_NE(t, nullptr);
      table_rec(t)->own.extent_mode = c.extent_mode;
      if (item.width > 0) table_rec(t)->generic.source_value = arg_double(0, item.width);
      ArgRecord width[] = {arg_int(0, 800)};
      ASSERT_EQ(invoke_method(t, nullptr, MID_FURNITURE_WIDTH, 1, width), ST_OK);
      ArgRecord place[] = {arg_int(ARG_X_OFFSET, 0),   arg_int(ARG_FURNITURE_WIDTH, 0),
                           arg_int(ATTR_VP_X, -1),     arg_int(ATTR_VP_TOP, -1),
                           arg_int(ATTR_VP_WIDTH, -1), arg_int(ATTR_VP_HEIGHT, -1)};
      ASSERT_EQ(invoke_method(t, nullptr, MID_FURNITURE_POSITION, 6, place), ST_OK);
      for (int32_t i = 2; i < 6; ++i)
        positions += std::to_string(place[i].as_int()) + (i < 5 ? "," : " ");
      ASSERT_EQ(invoke_method(t, nullptr, MID_FURNITURE_BAND, 0, nullptr), ST_OK);
    }
    EXPECT_EQ(positions + "| " + document_dump() + " | " + frame_dump(), c.expected);
  }
}

TEST_F(ScriptTableBandsTest, BodyEventsCarryTheTablesText) {
  void* t = plain_table();
  ASSERT_NE(t, nullptr);
  ArgRecord text = arg_text(ARG_TABLE_LABEL, "Sales by region");
  ASSERT_EQ(object_set_attributes(t, 1, &text), ST_OK);
  events().clear();
  ArgRecord given[] = {arg_int(ARG_ROW_LIMIT, 7)};
  ASSERT_EQ(invoke_method(t, nullptr, MID_BODY_OPEN, 1, given), ST_OK);
  ASSERT_EQ(invoke_method(t, nullptr, MID_BODY_CLOSE, 0, nullptr), ST_OK);
  // The start carries the caller's records after the text; the finish only
  // the text.
  const std::string body = std::to_string(table_kind_event_row(1).events[TEC_BODY]);
  EXPECT_EQ(events(),
            (std::vector<std::string>{"2535 0=" + body + " 309=1 555=Sales by region 1147=7",
                                      "2535 0=" + body + " 458=1 555=Sales by region"}));
}

TEST_F(ScriptTableBandsTest, TableEndEventsCarryItsTextsOnce) {
  void* t = plain_table();
  ASSERT_NE(t, nullptr);
  ArgRecord texts[] = {arg_text(ARG_TABLE_LABEL, "Sales"), arg_text(ARG_SOURCE_LABEL, "t1")};
  ASSERT_EQ(object_set_attributes(t, 2, texts), ST_OK);
  events().clear();
  ArgRecord given[] = {arg_int(ARG_ROW_LIMIT, 7)};
  ASSERT_EQ(invoke_method(t, nullptr, MID_TABLE_CLOSE, 1, given), ST_OK);
  // A second end of the same table writes nothing.
  ASSERT_EQ(invoke_method(t, nullptr, MID_TABLE_CLOSE, 1, given), ST_OK);
  const TableEventRow& row = table_kind_event_row(1);
  EXPECT_EQ(events(),
            (std::vector<std::string>{
                "2535 0=" + std::to_string(row.events[TEC_CONTAINER]) +
                    " 458=1 555=Sales 6274=t1 2942= 2943= 1147=7",
                "2535 0=" + std::to_string(row.events[TEC_GROUP]) + " 458=1 555=Sales 1147=7"}));
}

}  // namespace
}  // namespace qor::testing
