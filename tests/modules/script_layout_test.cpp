// Layout requests, image sizes and pictures of SCRIPT.DOCUMENT through the
// real modules: a recording subclass of the script document (TEST.REC_SCRIPT)
// writes down every event and style scope the document opens on itself,
// then lets the script document run them; the fake output driver writes
// down the picture calls it receives.
#include "script/document/script_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/abi/easel.h"
#include "common/abi/event_record.h"
#include "common/abi/measured.h"
#include "common/abi/media.h"
#include "common/abi/output.h"
#include "common/abi/script_document.h"
#include "common/abi/script_template.h"
#include "host/classes.h"
#include "tests/modules/document_fixture.h"

namespace qor::testing {
namespace {

std::vector<std::string>& recorded() {
  static std::vector<std::string> lines;
  return lines;
}

// A list (a host collection) as "[a,b]" when a record holds one.
std::string list_text(void* list) {
  ArgRecord n = arg_int(0, 0);
  if (invoke_method(list, nullptr, MID_COUNT, 1, &n) < 0) return "?";
  std::string out = "[";
  for (int32_t i = 1; i <= n.as_int(); ++i) {
    ArgRecord get[2] = {arg_int(ARG_INDEX, i), arg_empty(ARG_ITEM)};
    invoke_method(list, nullptr, MID_GET, 2, get);
    out += (i > 1 ? "," : "") + std::to_string(get[1].as_int());
  }
  return out + "]";
}

template <int32_t N>
Status record_then_run(void* object, const BindingData* data, int32_t number, int32_t count,
                       ArgRecord* args) {
  std::string line = fake_owner_call_line(N, count, args);
  // Lists carried as objects show their entries.
  ArgScan scan(count, args);
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
    if (r->type == AT_OBJECT && (r->key == LA_HEIGHT_LIST || r->key == LA_WIDTH_LIST)) {
      line += " list" + std::to_string(r->key) + "=" + list_text(r->as_ptr());
    }
  }
  recorded().push_back(line);
  return invoke_method(object, data->parent, number, count, args);
}

constexpr host::HostMethod kRecordingMethods[] = {
    {MID_EVENT, &record_then_run<MID_EVENT>},
    {MID_STYLE_PUSH, &record_then_run<MID_STYLE_PUSH>},
    {MID_STYLE_POP, &record_then_run<MID_STYLE_POP>},
    {MID_LINE_ADVANCE, &record_then_run<MID_LINE_ADVANCE>},
};

class ScriptLayoutTest : public DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    const ClassNode* parent = nullptr;
    ASSERT_EQ(host::class_find("SCRIPT", "DOCUMENT", &parent), ST_OK);
    static bool defined = false;
    if (!defined) {
      host::host_class_define({"TEST", "REC_SCRIPT", "SCRIPT.DOCUMENT", 0, kRecordingMethods,
                               static_cast<uint32_t>(std::size(kRecordingMethods))});
      defined = true;
    }
    lua_ = dir_ + "/t.lua";
    std::ofstream(lua_) << "return {settings = {[4314] = 300, output_type = 'txt'}, events = {}}\n";
    picture_ = std::string(QOR_SOURCE_DIR) + "/tests/data/script/picture.gif";
    recorded().clear();
    fake_owner_call_lines().clear();
  }
  void TearDown() override {
    if (owner_ != nullptr) {
      for (void* d : documents_) host::object_destroy(d);
      documents_.clear();
      fake_owner_destroy(owner_);
    }
    host::filerefs_clear();
    DocumentFixture::TearDown();
  }
  // A started recording document; with `upi` an owner (the fake driver)
  // whose resolution is that and whose extent mode is `mode`.
  void* started(double upi = 0, int32_t mode = 0) {
    std::vector<ArgRecord> extra = {
        arg_text(ARG_TAGSET_NAME, lua_.data(), static_cast<uint32_t>(lua_.size()))};
    if (upi > 0) {
      owner_ = fake_owner_new();
      void* shared = document(extra, nullptr, "script");
      EXPECT_EQ(fake_owner_share(owner_, shared), ST_OK);
      ArgRecord set[2] = {arg_double(ARG_UPI, upi), arg_int(ARG_EXTENT_MODE, mode)};
      EXPECT_EQ(object_set_attributes(owner_, 2, set), ST_OK);
      extra.push_back(arg_object(ARG_OWNER, owner_));
    }
    void* d = nullptr;
    EXPECT_EQ(host::object_new("test", "rec_script", &d, static_cast<int32_t>(extra.size()),
                               extra.data()),
              ST_OK);
    if (d == nullptr) return nullptr;
    documents_.push_back(d);
    EXPECT_EQ(invoke_method(d, nullptr, MID_DOC_START, 0, nullptr), ST_OK);
    // The start gave the driver the tagset's resolution; the test's own
    // holds from here.
    if (upi > 0) {
      ArgRecord set = arg_double(ARG_UPI, upi);
      EXPECT_EQ(object_set_attributes(owner_, 1, &set), ST_OK);
    }
    recorded().clear();
    return d;
  }
  static Status call(void* d, int32_t method, std::vector<ArgRecord> records) {
    return invoke_method(d, nullptr, method, static_cast<int32_t>(records.size()), records.data());
  }
  // The lines recorded for events (2535) only.
  static std::vector<std::string> events() {
    std::vector<std::string> out;
    for (const std::string& l : recorded()) {
      if (l.rfind("2535 ", 0) == 0) out.push_back(l);
    }
    return out;
  }
  std::string lua_, picture_;
  void* owner_ = nullptr;
};

// The table: 17 rows, every kind from 0 to 17 but 12 once.
TEST_F(ScriptLayoutTest, TheLayoutEventTableHasAKindOnceEach) {
  for (int32_t kind = 0; kind <= 17; ++kind) {
    int32_t rows = 0;
    for (const script::LayoutEventRow& r : script::kLayoutEventTable) {
      rows += r.kind == kind ? 1 : 0;
      EXPECT_EQ(static_cast<size_t>(r.length), std::string(r.name).size());
    }
    EXPECT_EQ(rows, kind == 12 ? 0 : 1) << kind;
  }
}

// Each kind with the start flag fires its row's event; kind 12 and kinds
// above 17 fire nothing and answer 0; the flags choose the part.
TEST_F(ScriptLayoutTest, KindsAndFlagsChooseTheEvent) {
  void* d = started();
  ASSERT_NE(d, nullptr);
  for (int32_t kind = 0; kind <= 19; ++kind) {
    SCOPED_TRACE(kind);
    recorded().clear();
    ASSERT_EQ(
        call(d, MID_LAYOUT_EVENT, {arg_int(ARG_LAYOUT_START, 1), arg_int(ARG_LAYOUT_KIND, kind)}),
        ST_OK);
    const script::LayoutEventRow* row = nullptr;
    for (const script::LayoutEventRow& r : script::kLayoutEventTable) {
      if (r.kind == kind) row = &r;
    }
    if (row == nullptr) {
      EXPECT_TRUE(events().empty());
    } else {
      ASSERT_EQ(events().size(), 1u);
      EXPECT_EQ(events()[0], "2535 0=" + std::string(row->name) + "");
    }
  }
  struct Case {
    int32_t start, end, kind;
    std::vector<std::string> fired;
  };
  const Case cases[] = {
      {0, 1, 13, {"2535 0=layout_page_header_region 458=1"}},
      {0, 0, 13, {}},
      {0, 1, 12, {}},
      {0, 0, -1, {}},
      {0, 1, -1, {"2535 0=267 458=1"}},
      {1, 1, -1, {"2535 0=267 138= 296="}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    recorded().clear();
    ASSERT_EQ(call(d, MID_LAYOUT_EVENT,
                   {arg_int(ARG_LAYOUT_START, c.start), arg_int(ARG_LAYOUT_END, c.end),
                    arg_int(ARG_LAYOUT_KIND, c.kind)}),
              ST_OK);
    EXPECT_EQ(events(), c.fired);
  }
  // No arguments: nothing.
  recorded().clear();
  EXPECT_EQ(invoke_method(d, nullptr, MID_LAYOUT_EVENT, 0, nullptr), ST_OK);
  EXPECT_TRUE(recorded().empty());
}

// The whole layout: a name and a label, and the third text when given.
TEST_F(ScriptLayoutTest, TheWholeLayoutCarriesItsTexts) {
  void* d = started();
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(call(d, MID_LAYOUT_EVENT,
                 {arg_int(ARG_LAYOUT_START, 1), arg_int(ARG_LAYOUT_KIND, -1),
                  arg_text(ARG_LAYOUT_NAME, "n"), arg_text(ARG_LAYOUT_LABEL, "L")}),
            ST_OK);
  ArgRecord more[2] = {arg_text(ARG_LAYOUT_LABEL, "L"), arg_text(ARG_LAYOUT_EXTRA, "x")};
  ASSERT_EQ(call(d, MID_LAYOUT_EVENT,
                 {arg_int(ARG_LAYOUT_START, 1), arg_int(ARG_LAYOUT_KIND, -3),
                  arg_text(ARG_LAYOUT_NAME, "n"), arg_ref(ARG_MORE, more, 2)}),
            ST_OK);
  EXPECT_EQ(events(),
            (std::vector<std::string>{"2535 0=267 138=n 296=L", "2535 0=267 138=n 296=L 5617=x"}));
}

// The attributes of a request become event arguments in list order: lengths
// against the top frame (2400 x 3150 at 300 dots an inch), the lists once,
// letters upper case, the table kind's role; unknown keys nothing.
TEST_F(ScriptLayoutTest, AttributesBecomeEventArguments) {
  void* d = started();
  ASSERT_NE(d, nullptr);
  LengthRecord half{50, LU_PERCENT, 0, 0}, inch{1, LU_INCHES, 0, 0}, points{12, LU_POINTS, 0, 0};
  struct Case {
    std::vector<ArgRecord> attributes;
    std::string arguments;
  };
  const Case cases[] = {
      {{arg_pointer(LA_HEIGHT, &half)}, "5079=1575"},
      {{arg_int(LA_HEIGHT, 300)}, "5079=300"},
      {{arg_pointer(LA_X, &half)}, "1050=1200"},
      {{arg_pointer(LA_Y, &points)}, "1051=50"},
      {{arg_pointer(LA_WIDTH, &inch), arg_pointer(LA_3108, &inch), arg_pointer(LA_3107, &half)},
       "5080=300 3108=300 3107=1575"},
      {{arg_pointer(LA_HEIGHT_LIST, &inch), arg_int(LA_376, 3), arg_pointer(LA_HEIGHT_LIST, &half)},
       "3109=@ 3078=3 list3109=[300,1575]"},
      {{arg_pointer(LA_WIDTH_LIST, &half)}, "3110=@ list3110=[1200]"},
      {{arg_flag(LA_JUST, 'c'), arg_flag(LA_VJUST, 'B')}, "273=67 274=66"},
      {{arg_int(LA_373, 1), arg_int(LA_2352, 2), arg_int(LA_1371, 3), arg_int(LA_COLUMN_SPAN, 4),
        arg_int(LA_ROW_SPAN, 5)},
       "373=1 2352=2 1371=3 842=4 843=5"},
      {{arg_int(LA_TABLE_KIND, 4)}, "818=1 153=title"},
      {{arg_int(LA_TABLE_KIND, 5)}, "818=1 153=footnote"},
      {{arg_int(LA_TABLE_KIND, 3), arg_int(9999, 1)}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    recorded().clear();
    std::vector<ArgRecord> list = c.attributes;
    ASSERT_EQ(call(d, MID_LAYOUT_EVENT,
                   {arg_int(ARG_LAYOUT_START, 1), arg_int(ARG_LAYOUT_KIND, 0),
                    arg_ref(ARG_LAYOUT_ATTRIBUTES, list.data(), list.size())}),
              ST_OK);
    ASSERT_EQ(events().size(), 1u);
    const std::string want = "2535 0=layout_container";
    EXPECT_EQ(events()[0], c.arguments.empty() ? want : want + " " + c.arguments);
  }
}

// Style records open a scope of context 6027 around the event; a list of
// a negative count is refused before anything fires.
TEST_F(ScriptLayoutTest, StyleRecordsOpenAScopeAroundTheEvent) {
  void* d = started();
  ASSERT_NE(d, nullptr);
  std::vector<ArgRecord> list = {arg_int(LA_376, 2), arg_text(LA_STYLE_ELEMENT, "Title")};
  ASSERT_EQ(call(d, MID_LAYOUT_EVENT,
                 {arg_int(ARG_LAYOUT_START, 1), arg_int(ARG_LAYOUT_KIND, 2),
                  arg_ref(ARG_LAYOUT_ATTRIBUTES, list.data(), list.size())}),
            ST_OK);
  ASSERT_GE(recorded().size(), 3u);
  EXPECT_EQ(recorded().front(), "803 132=6027 380=Title");
  EXPECT_EQ(std::count(recorded().begin(), recorded().end(), "2535 0=layout_entrytitle 3078=2"), 1);
  EXPECT_EQ(recorded().back(), "804 132=6027");
  recorded().clear();
  ArgRecord negative = arg_ref(ARG_LAYOUT_ATTRIBUTES, list.data(), 0);
  negative.length = static_cast<uint32_t>(-1);
  EXPECT_EQ(call(d, MID_LAYOUT_EVENT,
                 {arg_int(ARG_LAYOUT_START, 1), arg_int(ARG_LAYOUT_KIND, 2), negative}),
            ST_ARG_REJECTED);
  EXPECT_TRUE(recorded().empty());
}

// 6040: the size in output units at the driver's resolution, a file's
// resolution of 0 counting as 100; a named reference is queried as it is
// and stays the caller's; a file that cannot be read is its message.
TEST_F(ScriptLayoutTest, ImageSizeInOutputUnits) {
  void* d = started(96);
  ASSERT_NE(d, nullptr);
  host::fileref_set("PICT", picture_);
  ASSERT_EQ(generic_document_part(d)->owner, owner_);
  ArgRecord upi = arg_double(ARG_UPI, 0);
  ASSERT_EQ(object_get_attributes(owner_, 1, &upi), ST_OK);
  ASSERT_EQ(upi.as_double(), 96.0);
  struct Case {
    std::string name;
    int32_t height, width;
  };
  const Case cases[] = {
      {picture_, 115, 192}, {"FILEREF:pict", 115, 192}, {"fileref:PICT", 115, 192}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArgRecord more[2] = {arg_int(LA_HEIGHT, 0), arg_int(LA_WIDTH, 0)};
    std::vector<ArgRecord> r = {arg_text(ARG_FILE_REF, c.name.data(), c.name.size()),
                                arg_int(LA_HEIGHT, 0), arg_ref(ARG_MORE, more, 2)};
    ASSERT_EQ(invoke_method(d, nullptr, MID_SCRIPT_IMAGE_SIZE, 3, r.data()), ST_OK);
    EXPECT_EQ(r[1].as_int(), c.height);
    EXPECT_EQ(more[0].as_int(), c.height);
    EXPECT_EQ(more[1].as_int(), c.width);
    std::string path;
    EXPECT_TRUE(host::fileref_get("PICT", &path));
    EXPECT_EQ(path, picture_);
  }
  host::host_records_clear();
  const std::string missing = dir_ + "/none.gif";
  EXPECT_LT(call(d, MID_SCRIPT_IMAGE_SIZE,
                 {arg_text(ARG_FILE_REF, missing.data(), missing.size()), arg_int(LA_HEIGHT, 0)}),
            0);
  bool named = false;
  for (const host::Recorded& m : messages()) named |= m.group == 990 && m.number == 464;
  EXPECT_TRUE(named);
}

// 809: the type from the file or the name, the size fitted into the frame
// in a layout region, the position by the style's alignment, the size in
// output units (a resolution of 0 counting as 96 pixels an inch).
TEST_F(ScriptLayoutTest, PicturesAreTypedFittedAndPlaced) {
  host::fileref_set("abc", picture_);
  struct Case {
    const char* what;
    std::vector<ArgRecord> call;
    bool region;
    int32_t frame_width, available;
    char align;
    int32_t no_fitting;
    std::string fired;  // the event's records from 5612 on
  };
  const std::string& gif = picture_;
  // clang-format off
  const Case cases[] = {
      // A named reference of three letters: the type from the extension of
      // the file behind it, the file name as the path, no query.
      {"fileref", {arg_text(0, "FILEREF:abc")}, false, 2400, 3300, 'C', 0,
       "551=picture.gif 138= 3921= 2755= 2982= 773= 5612=gif 554=0 1642=0 1050=1275 1051=75"},
      // A query: the type before the "?", no reference, no size.
      {"query", {arg_text(0, "pics/a.PNG?x=1")}, false, 2400, 3300, 'C', 0,
       "551=pics/a.PNG?x=1 138= 3921= 2755= 2982= 773= 5612=png 554=0 1642=0 1050=1275 1051=75"},
      // A type given: the file is asked; 200 x 120 pixels at 96 an inch.
      {"typed", {arg_text(0, gif.data(), gif.size()), arg_text(ARG_TYPE, "GIF")},
       false, 2400, 3300, 'L', 0, "5612=gif 554=0 1642=0 1050=75 1051=75 5226=625 5225=375"},
      // 2000 x 1000 into 500 of height and 800 of width: 500 x 250 (in
      // pixels, 1562 x 781 dots); refused fitting keeps the request.
      {"fitted", {arg_text(0, gif.data(), gif.size()), arg_int(ARG_IMAGE_HEIGHT, 2000),
                  arg_int(EVK_WIDTH, 1000)},
       true, 800, 500, 'L', 0, "5612=gif 554=0 1642=0 1050=75 1051=75 5226=781 5225=1562"},
      {"not fitted", {arg_text(0, gif.data(), gif.size()), arg_int(ARG_IMAGE_HEIGHT, 2000),
                      arg_int(EVK_WIDTH, 1000)},
       true, 800, 500, 'L', 1, "5612=gif 554=0 1642=0 1050=75 1051=75 5226=3125 5225=6250"},
      // Centred: (600 - 200) / 2 from the frame's left; right: 600 - 200.
      {"centred", {arg_text(0, "x.png?"), arg_int(EVK_WIDTH, 200)}, false, 600, 3300, 'C', 0,
       "5612=png 554=0 1642=0 1050=275 1051=75 5226=625"},
      {"right", {arg_text(0, "x.png?"), arg_int(EVK_WIDTH, 200)}, false, 600, 3300, 'R', 0,
       "5612=png 554=0 1642=0 1050=475 1051=75 5226=625"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    void* d = started();
    ASSERT_NE(d, nullptr);
    GenericDocumentPart* g = generic_document_part(d);
    void* stack = script_document_part(d)->viewport_stack;
    ArgRecord frame[2] = {arg_int(EVK_WIDTH, c.frame_width), arg_int(VP_AVAILABLE, c.available)};
    ASSERT_EQ(object_set_attributes(stack, 2, frame), ST_OK);
    ArgRecord refuse = arg_int(ARG_NO_FITTING, c.no_fitting);
    ASSERT_EQ(object_set_attributes(d, 1, &refuse), ST_OK);
    g->style_record[kStyleJustify] = arg_flag(ARG_JUST, static_cast<uint8_t>(c.align));
    g->layout_region = c.region ? 0 : -1;
    std::vector<ArgRecord> call = c.call;
    ASSERT_EQ(invoke_method(d, nullptr, MID_IMAGE, static_cast<int32_t>(call.size()), call.data()),
              ST_OK);
    g->layout_region = -1;
    ASSERT_EQ(events().size(), 1u);
    const std::string line = events()[0];
    const size_t from = line.find(c.fired.substr(0, c.fired.find(' ')));
    ASSERT_NE(from, std::string::npos) << line;
    EXPECT_EQ(line.substr(from), c.fired) << line;
    EXPECT_EQ(line.rfind("2535 0=50 2712=1 2541=0 811=0 380= ", 0), 0u) << line;
    forget(d);
    host::object_destroy(d);
  }
  std::string path;
  EXPECT_TRUE(host::fileref_get("abc", &path));
}

// The roads: a picture item of a spreadsheet layout goes to the driver
// (816) in ACTUAL mode only, an SVG picture the output does not show to
// its 6114; otherwise the event, and the frame moves down past it.
TEST_F(ScriptLayoutTest, PictureItemsAndSvgGoToTheDriver) {
  struct Case {
    int32_t mode;
    const char* type;
    std::vector<std::string> driver;
    size_t events;
  };
  const std::string& gif = picture_;
  const Case cases[] = {
      {0,
       "GIF",
       {"816 4119=28 380= 153= 4999=" + gif +
        " 2953=gif 4028=200 4029=120 4947=96 4948=96 6118=1 1830=@"},
       0},
      {1, "GIF", {}, 1},
      {2, "GIF", {}, 1},
      {3, "GIF", {}, 1},
      {0, "svg", {"6114 0=" + gif + " 380=IMAGE 103=svg"}, 0},
      {1, "svg", {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + c.type);
    void* d = started(300, c.mode);
    ASSERT_NE(d, nullptr);
    fake_owner_call_lines().clear();
    ArgRecord formats = arg_text(ARG_IMAGE_FORMATS, "png gif");
    ASSERT_EQ(object_set_attributes(d, 1, &formats), ST_OK);
    generic_document_part(d)->open_layout_count = 0;
    std::vector<ArgRecord> call = {arg_text(0, gif.data(), gif.size()),
                                   arg_text(ARG_STYLE_ELEMENT, "IMAGE"),
                                   arg_text(ARG_TYPE, c.type)};
    const Status s =
        invoke_method(d, nullptr, MID_IMAGE, static_cast<int32_t>(call.size()), call.data());
    generic_document_part(d)->open_layout_count = -1;
    EXPECT_EQ(s, ST_OK);
    EXPECT_EQ(fake_owner_call_lines(), c.driver);
    EXPECT_EQ(events().size(), c.events);
    for (void* doc : documents_) host::object_destroy(doc);
    documents_.clear();
    fake_owner_destroy(owner_);
    owner_ = nullptr;
  }
}

// A text block without text, or with an empty one, moves the frame down a
// line and opens no style scope. (A paragraph's table is made in the
// document's own family, which the recording class is not: the CLI test
// follows a paragraph's table calls.)
TEST_F(ScriptLayoutTest, ATextBlockWithoutTextAdvancesALine) {
  void* d = started();
  ASSERT_NE(d, nullptr);
  void* stack = script_document_part(d)->viewport_stack;
  for (std::vector<ArgRecord> args :
       {std::vector<ArgRecord>{}, std::vector<ArgRecord>{arg_text(ARG_TEXT, "", 0)}}) {
    recorded().clear();
    const int32_t used = int_attr(stack, VP_USED);
    ASSERT_EQ(
        invoke_method(d, nullptr, MID_PARAGRAPH, static_cast<int32_t>(args.size()), args.data()),
        ST_OK);
    EXPECT_EQ(recorded(), std::vector<std::string>{"2164"});
    EXPECT_EQ(int_attr(stack, VP_USED), used + int_attr(stack, VP_LINE_STEP));
  }
}

}  // namespace
}  // namespace qor::testing
