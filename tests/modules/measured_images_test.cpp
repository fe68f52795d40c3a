// Pictures, graphs and the watermark of a measured document, through the
// real module, the stand-in host and the image module: the events the
// document sends, the image entries it records, the messages it issues.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/abi/image_module.h"
#include "common/abi/measured.h"
#include "common/abi/media.h"
#include "common/abi/script_template.h"
#include "common/abi/tagset_oda.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/measured/markup_document.h"
#include "host/measured/page_events.h"
#include "host/media/graph_render.h"
#include "tests/modules/module_test_support.h"

namespace qor::testing {
namespace {

using host::measured::EventPart;
using host::measured::PageEvent;

// The path is built from the source folder given at compile time, so the tests find their pictures
// whatever folder they are run from.
std::string image_path(const std::string& name) {
  return std::string(QOR_SOURCE_DIR) + "/tests/data/measured/images/" + name;
}

// Binary mode keeps the bytes as they are on disk, which the byte-for-byte comparisons need. A
// file that cannot be opened gives an empty string, not an error, so a lost golden log shows up as
// a mismatch.
std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Looping over unsigned char matters: a byte such as 0x89 held in a signed char would be negative
// and index before the digit table. Here it gives '8' and then '9'. The digits are upper case
// because the result is compared directly with the text of the events.
std::string hex_of(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

// Fixture of one driver and one document that it owns. Tests invoke methods on the document, and a
// sink copies every event it sends into events_; messages are read back from the host's records.
// Both lists grow until cleared, so a test that checks several pictures in turn clears them
// between calls.
class MeasuredImagesTest : public ModulesTest {
 protected:
  // The driver comes first because each document names it as its owner. With 1440 units and 96
  // image dots to the inch, one dot is 1440 / 96 = 15 twips, which is where most of the sizes
  // expected below come from.
  void SetUp() override {
    ModulesTest::SetUp();
    host::option_set_by_name("GENERIC", "1");
    ASSERT_EQ(host::object_new("MEASURED", "oda", &driver_), ST_OK);
    markup_oda_part(driver_)->resolution = 1440.0;
    markup_oda_part(driver_)->image_resolution = 96.0;
    fresh_document();
  }
  // A new document of the driver, its events recorded in events_.
  void fresh_document() {
    if (doc_ != nullptr) host::object_destroy(doc_);
    // Cleared before the next object is made, so that if its creation fails TearDown does not
    // destroy the old document a second time.
    doc_ = nullptr;
    ArgRecord owner = arg_object(ARG_OWNER, driver_);
    ASSERT_EQ(host::object_new("MEASURED", "document", &doc_, 1, &owner), ST_OK);
    // The sink goes in after creation, so anything sent while the document is being made is not
    // recorded. It answers ST_OK, so the document sees each event as accepted. Events of an
    // earlier document stay in events_ until start() or the test clears them.
    host::measured::markup_document_sink_set(doc_, [this](const PageEvent& e) {
      events_.push_back(e);
      return ST_OK;
    });
  }
  // The document goes before the driver that owns it. The module path and the picture limit belong
  // to the host and not to these objects, so they are set again here, which also happens when a
  // failed ASSERT cut the test short.
  void TearDown() override {
    if (doc_ != nullptr) host::object_destroy(doc_);
    if (driver_ != nullptr) host::object_destroy(driver_);
    host::module_path_set("");
    host::picture_paths_limit("", {});
  }

  // The document started, its events and messages cleared; a page whose
  // body has `remaining` twips, `used` of them taken.
  void start(int32_t remaining = 10000, int32_t used = 0) {
    ArgRecord mode = arg_int(ARG_MEASURE_MODE, 1);
    ASSERT_EQ(invoke_method(doc_, nullptr, MID_DOC_START, 1, &mode), ST_OK);
    // The page figures are written after the document start, so they are what the next insertion
    // finds. Clearing comes last, so the events and messages of the start itself never count in a
    // test.
    PageLayoutState* p = layout();
    p->remaining_height = remaining;
    p->body_used = used;
    p->parskip_height = 0;
    p->byline_height = 0;
    events_.clear();
    host::host_records_clear();
  }
  // Looked up through the document at each call, so it stays right after fresh_document() has
  // replaced doc_. A pointer kept from before that would belong to the destroyed document.
  PageLayoutState* layout() { return markup_document_part(doc_)->doc_state->layout; }

  // The records are taken by value because the invoked method receives a pointer it may write
  // through. An empty list is passed as a count of 0 with a null pointer, as the watermark calls
  // do.
  Status call(int32_t number, std::vector<ArgRecord> records) {
    return invoke_method(doc_, nullptr, number, static_cast<int32_t>(records.size()),
                         records.empty() ? nullptr : records.data());
  }
  // A graph from a file: 1786 with the path, its type and a name.
  Status graph_file(const std::string& path, const std::string& type,
                    const std::string& name = "") {
    std::vector<ArgRecord> r = {arg_text(ARG_GRAPH_PATH, path.c_str()),
                                arg_text(ARG_TYPE, type.c_str())};
    // An empty name sends no name record at all, rather than a record with an empty text.
    if (!name.empty()) r.push_back(arg_text(ARG_GRAPH_ENTRY, name.c_str()));
    return call(MID_GRAPH_OUTPUT, r);
  }
  // Sets the driver through its attributes, as a caller would. Tests change these between two
  // graphs of one document and expect the next placement to follow the new value.
  void driver_int(int16_t key, int32_t value) {
    ArgRecord r = arg_int(key, value);
    ASSERT_EQ(object_set_attributes(driver_, 1, &r), ST_OK);
  }

  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (const PageEvent& e : events_) out.push_back(host::measured::page_event_line(e));
    return out;
  }
  // The conditional applies to the whole condition, so an event adds 1 only when both name and
  // part match. The part matters because a paired event arrives once as Start and once as Finish,
  // while a single one arrives as One.
  int count(const std::string& name, EventPart part) const {
    int n = 0;
    for (const PageEvent& e : events_) n += e.name == name && e.part == part ? 1 : 0;
    return n;
  }
  // The result points into events_. Clearing the list, or another call that sends events, can
  // leave it dangling, so read it before the next call on the document.
  const PageEvent* first(const std::string& name) const {
    for (const PageEvent& e : events_) {
      if (e.name == name) return &e;
    }
    return nullptr;
  }
  // Joins the chunks of every picture sent since the last clear, not just the latest one.
  // Attribute 296 is the hexadecimal text only in "image_write"; in "new_image_start" the same
  // number carries the image type.
  std::string hex_sent() const {
    std::string hex;
    for (const PageEvent& e : events_) {
      if (e.name == "image_write") hex += e.text(296);
    }
    return hex;
  }
  // Tells only that the message was issued at least once since the records were cleared, not how
  // often.
  bool has_message(int32_t group, int32_t number) const {
    for (const host::Recorded& r : host::host_records()) {
      if (r.kind == host::RecordKind::Message && r.group == group && r.number == number) {
        return true;
      }
    }
    return false;
  }
  // Walks to the tail of the list, or gives null when it is empty. The tests take the tail for the
  // newest picture, so they depend on entries being appended at the end.
  const ImageEntry* last_entry() {
    const ImageEntry* e = layout()->image_list;
    while (e != nullptr && e->next != nullptr) e = e->next;
    return e;
  }

  void* driver_ = nullptr;
  void* doc_ = nullptr;
  std::vector<PageEvent> events_;
};

// The road of a picture from a file: its start, the file in hexadecimal
// chunks of at most 128 characters, the finish and the placement.
TEST_F(MeasuredImagesTest, AHundredBytePictureRoadMatchesItsGoldenLog) {
  start();
  const std::string path = image_path("p100.png");
  ASSERT_EQ(graph_file(path, "PNG", "p100"), ST_OK);
  std::string got;
  // Every line ends in a newline, the last one too, and the golden log must do the same for the
  // comparison to hold.
  for (const std::string& l : lines()) got += l + "\n";
  const std::string golden =
      file_bytes(std::string(QOR_SOURCE_DIR) + "/tests/data/measured/road_images.log");
  EXPECT_EQ(got, golden);
  // Two chunks of 128 and 72 characters that join to exactly the file.
  std::vector<size_t> sizes;
  for (const PageEvent& e : events_) {
    if (e.name == "image_write") sizes.push_back(e.text(296).size());
  }
  // A byte is two digits, so 100 bytes make 200: the first chunk carries 128 (64 bytes) and the
  // second the remaining 72 (36 bytes).
  EXPECT_EQ(sizes, (std::vector<size_t>{128, 72}));
  EXPECT_EQ(hex_sent(), hex_of(file_bytes(path)));
  const ImageEntry* e = last_entry();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->number, 1);
  EXPECT_EQ(e->written, 1);
  // 4 x 4 pixels at 96 to the inch, in twips.
  EXPECT_EQ(e->width, 60);
  EXPECT_EQ(e->height, 60);
}

TEST_F(MeasuredImagesTest, PlacementBreaksThePageOnlyWhenTheGraphDoesNotFit) {
  struct Case {
    const char* what;
    int32_t remaining, used;
    bool page_break;
    int32_t used_after;
  };
  // The picture is 60 twips tall.
  const Case cases[] = {
      {"an exact fit", 160, 100, false, 160},
      {"one twip short", 159, 100, true, 60},
      {"an empty page with room", 1000, 0, false, 60},
      {"taller than an empty page", 59, 0, true, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case places the same name and type, which a document would answer from its existing
    // entry; a new document keeps the cases apart.
    fresh_document();
    start(c.remaining, c.used);
    driver_int(ARG_TITLES_IN_GRAPHS, 1);
    // A name rather than the path: the path adds two paragraph skips (0 here).
    ASSERT_EQ(graph_file(image_path("p100.png"), "PNG", "fit"), ST_OK);
    const PageEvent* g = first("graph");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->text(ARG_VALUE).find("*PAGEBREAK*") != std::string_view::npos, c.page_break);
    EXPECT_EQ(layout()->body_used, c.used_after);
    // The 0 put in the record is no case's expected value, so the check passes only if the driver
    // really filled it in.
    ArgRecord last = arg_int(ARG_LAST_BODY_USED, 0);
    ASSERT_EQ(object_get_attributes(driver_, 1, &last), ST_OK);
    EXPECT_EQ(last.as_int(), c.used_after);
  }
}

TEST_F(MeasuredImagesTest, GraphOptionsFollowTheDriversTitleAndFootnoteSettings) {
  struct Case {
    int32_t titles, footnotes, style_mode, byline;
    const char* options;
    int32_t height;  // what the placement adds to the body
  };
  // The byline's 30 twips are added only when titles stay out of the graph and the style mode is
  // 0: 60 + 30 = 90 in the second case. With style mode 2 both options are sent even though both
  // settings are on, yet the byline is not added. Leaving out footnotes alone changes no height.
  const Case cases[] = {
      {1, 1, 0, 30, "VALUES", 60},
      {0, 1, 0, 30, "VALUES*NOGTITLE*", 90},
      {1, 0, 0, 30, "VALUES*NOGFOOT*", 60},
      {0, 0, 0, 0, "VALUES*NOGTITLE**NOGFOOT*", 60},
      {1, 1, 2, 30, "VALUES*NOGTITLE**NOGFOOT*", 60},
  };
  start();
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    driver_int(ARG_TITLES_IN_GRAPHS, c.titles);
    driver_int(ARG_GRAPH_FOOTNOTES, c.footnotes);
    driver_int(ARG_GRAPH_STYLE_MODE, c.style_mode);
    layout()->byline_height = c.byline;
    // Starting each case from 0 makes the body used afterwards equal to what this one placement
    // added.
    layout()->body_used = 0;
    events_.clear();
    // A running name (g0, g1 and so on) gives each case an entry of its own within the one
    // document.
    ASSERT_EQ(graph_file(image_path("p100.png"), "PNG", "g" + std::to_string(i++)), ST_OK);
    const PageEvent* g = first("graph");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->text(ARG_VALUE), c.options);
    EXPECT_EQ(layout()->body_used, c.height);
  }
}

// Without an image resolution of the driver's, the file's own counts (100
// to the inch when it states none).
TEST_F(MeasuredImagesTest, TheFilesResolutionScalesWhenTheDriverGivesNone) {
  // An image resolution of 0 stands for none given, which sends the module to the picture file for
  // its own.
  markup_oda_part(driver_)->image_resolution = 0;
  struct Case {
    const char* file;
    int32_t twips;  // width and height
  };
  // For p100.png, 4 pixels at 100 to the inch are 4 x 14.4 = 57.6 twips, and 57 is expected: the
  // fraction is dropped, not rounded.
  const Case cases[] = {{"dpi300.png", 28}, {"p100.png", 57}};
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_EQ(graph_file(image_path(c.file), "PNG", c.file), ST_OK);
    EXPECT_EQ(last_entry()->width, c.twips);
    EXPECT_EQ(last_entry()->height, c.twips);
  }
}

TEST_F(MeasuredImagesTest, ASecondGraphOfTheSameNameAndTypeReusesItsEntry) {
  start();
  ASSERT_EQ(graph_file(image_path("p100.png"), "PNG", "again"), ST_OK);
  ASSERT_EQ(graph_file(image_path("p100.png"), "PNG", "again"), ST_OK);
  // The picture's data is sent once but placed twice; the second call adds only a "graph" event
  // and no entry.
  EXPECT_EQ(count("new_image_start", EventPart::Start), 1);
  EXPECT_EQ(count("graph", EventPart::One), 2);
  EXPECT_EQ(layout()->image_count, 1);
  // Another type is another entry.
  ASSERT_EQ(graph_file(image_path("p100.png"), "GIF", "again"), ST_OK);
  // The file is still the same PNG, so the entry is looked up by the type the caller passed, not
  // by the type found in the file.
  EXPECT_EQ(layout()->image_count, 2);
}

TEST_F(MeasuredImagesTest, ImageTypesAsTheModuleTellsThem) {
  struct Case {
    const char* file;
    const char* sent_type;
  };
  const Case cases[] = {{"photo.jpg", "JPG"}, {"p100.png", "PNG"}, {"dot.gif", "GIF"}};
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Without this, hex_sent() would join this picture to the ones before it, and first() would
    // find the first picture's events.
    events_.clear();
    // The caller's type is a guess; the module's answer is what is sent.
    ASSERT_EQ(graph_file(image_path(c.file), "ANY", c.file), ST_OK);
    const PageEvent* s = first("new_image_start");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->text(296), c.sent_type);
    EXPECT_EQ(hex_sent(), hex_of(file_bytes(image_path(c.file))));
    EXPECT_NE(first("graph"), nullptr);
  }
}

TEST_F(MeasuredImagesTest, ATypeNotAcceptedIsRecordedButNeitherWrittenNorPlaced) {
  start();
  // Types are whole words of the list: "PN" accepts no PNG.
  static const char kTypes[] = "PN GIF";
  markup_document_part(doc_)->accepted_image_types = CountedText{sizeof kTypes - 1, kTypes};
  // A refused type is not a failure of the call: it answers ST_OK, and only the message and the
  // unwritten entry tell what happened.
  ASSERT_EQ(graph_file(image_path("p100.png"), "PNG", "refused"), ST_OK);
  EXPECT_TRUE(has_message(580, 827));
  EXPECT_EQ(first("new_image_start"), nullptr);
  EXPECT_EQ(first("graph"), nullptr);
  const ImageEntry* e = last_entry();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->written, 0);
  // The GIF is accepted in the same document.
  ASSERT_EQ(graph_file(image_path("dot.gif"), "GIF", "gif"), ST_OK);
  EXPECT_NE(first("graph"), nullptr);
}

TEST_F(MeasuredImagesTest, BadFilesAreReportedAndTheDocumentGoesOn) {
  const char* bad[] = {"cut.png", "notimage.png", "missing.png"};
  start();
  for (const char* file : bad) {
    SCOPED_TRACE(file);
    host::host_records_clear();
    events_.clear();
    // The status is not part of this check. What must hold is the message, an entry marked
    // unwritten and no placement, and after the loop that a good picture still goes through.
    graph_file(image_path(file), "PNG", file);
    EXPECT_TRUE(has_message(990, 741));
    EXPECT_EQ(first("new_image_start"), nullptr);
    EXPECT_EQ(first("graph"), nullptr);
    const ImageEntry* e = last_entry();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->written, 0);
  }
  events_.clear();
  ASSERT_EQ(graph_file(image_path("logo.png"), "PNG", "good"), ST_OK);
  EXPECT_NE(first("graph"), nullptr);
}

TEST_F(MeasuredImagesTest, WithoutTheImageModuleTheNextInsertionTriesAgain) {
  start();
  // The process number in the name keeps test runs going on at the same time out of each other's
  // folder.
  const std::filesystem::path empty =
      std::filesystem::temp_directory_path() / ("qor-no-modules-" + std::to_string(getpid()));
  std::filesystem::create_directories(empty);
  // The path has to change before the first insertion, because the layout keeps the image module
  // once it is loaded. In an empty folder the module is not found, which sets bit 0 of image_flags
  // and leaves the pointer null.
  host::module_path_set(empty.string());
  graph_file(image_path("p100.png"), "PNG", "first");
  EXPECT_TRUE(has_message(580, 503));
  EXPECT_EQ(layout()->image_flags & 1, 1);
  EXPECT_EQ(layout()->image_module, nullptr);
  EXPECT_EQ(first("graph"), nullptr);
  ASSERT_NE(last_entry(), nullptr);
  EXPECT_EQ(last_entry()->written, 0);
  host::module_path_set("");
  std::filesystem::remove_all(empty);
  events_.clear();
  // The failed load is not remembered as final: this insertion loads the module, clears the bit
  // and places the graph.
  ASSERT_EQ(graph_file(image_path("p100.png"), "PNG", "second"), ST_OK);
  EXPECT_EQ(layout()->image_flags & 1, 0);
  EXPECT_NE(layout()->image_module, nullptr);
  EXPECT_NE(first("graph"), nullptr);
}

TEST_F(MeasuredImagesTest, NamesBeyondTheirLimitsAreRefused) {
  start();
  const std::string long_name(260, 'n');
  const std::string long_reference(256, 'r');
  struct Case {
    std::string name, reference;
  };
  // Each case makes only one of the two texts too long, so the refusal can be traced to that text.
  const Case cases[] = {{long_name, "REF"}, {"short", long_reference}};
  for (const Case& c : cases) {
    host::host_records_clear();
    const int32_t before = layout()->image_count;
    const Status s = call(MID_IMAGE_INSERT, {arg_text(ARG_GRAPH_NAME, c.name.c_str()),
                                             arg_text(ARG_FILE_REF, c.reference.c_str()),
                                             arg_int(ARG_IMAGE_WRITE_FLAG, 1)});
    EXPECT_TRUE(status_failed(s));
    EXPECT_TRUE(has_message(990, 740));
    // The refusal comes before anything is recorded, unlike an unreadable file, which leaves an
    // unwritten entry behind.
    EXPECT_EQ(layout()->image_count, before);
  }
}

TEST_F(MeasuredImagesTest, APictureConvertsItsLengthsAndMapsItsStatus) {
  start();
  // One inch by half an inch at the driver's 96 dots to the inch: 96 x 48
  // dots, given, so the file is not asked; 1440 x 720 twips on the page.
  ASSERT_EQ(call(MID_IMAGE,
                 {arg_text(ARG_NAME, image_path("logo.png").c_str()), arg_text(ARG_TYPE, "PNG"),
                  arg_dimension(ARG_WIDTH_278, 1.0, 2), arg_dimension(ARG_IMAGE_HEIGHT, 0.5, 2)}),
            ST_OK);
  const PageEvent* s = first("new_image_start");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->find(ARG_PAGE_WIDTH)->number, 1440);
  EXPECT_EQ(s->find(ARG_PAGE_HEIGHT)->number, 720);
  // No type: nothing placed, and no failure.
  events_.clear();
  // With the type left out the answer is ST_OK, so this call must come before the failing one
  // below, after which every picture in this test is refused.
  EXPECT_EQ(call(MID_IMAGE, {arg_text(ARG_NAME, image_path("logo.png").c_str())}), ST_OK);
  EXPECT_TRUE(events_.empty());
  // A failing picture marks the document's images failed; later pictures
  // answer 0x8012213f at once.
  EXPECT_EQ(call(MID_IMAGE, {arg_text(ARG_NAME, "/no/such/file.png"), arg_text(ARG_TYPE, "PNG")}),
            ST_OUTPUT_FAILED);
  EXPECT_EQ(markup_document_part(doc_)->image_failed, 1);
  events_.clear();
  // The file and type are good, so the failure comes from image_failed alone. The mark stays for
  // the rest of the document; a test that needs a working picture afterwards needs a new document.
  EXPECT_EQ(call(MID_IMAGE,
                 {arg_text(ARG_NAME, image_path("logo.png").c_str()), arg_text(ARG_TYPE, "PNG")}),
            ST_OUTPUT_FAILED);
  EXPECT_TRUE(events_.empty());
}

TEST_F(MeasuredImagesTest, AGivenHeightIsClippedToTheRoomOfAnEmptyPage) {
  start(1000, 0);
  layout()->byline_height = 100;
  layout()->parskip_height = 50;
  // With the write flag at 0 the reference "X", which this test never sets, does no harm: the call
  // still answers ST_OK.
  ASSERT_EQ(
      call(MID_IMAGE_INSERT, {arg_text(ARG_GRAPH_NAME, "big"), arg_text(ARG_FILE_REF, "X"),
                              arg_text(ARG_IMAGE_TYPE_TEXT, "PNG"), arg_double(ARG_WIDTH_278, 96),
                              arg_double(ARG_IMAGE_HEIGHT, 960), arg_int(ARG_IMAGE_WRITE_FLAG, 0)}),
      ST_OK);
  // Not written: recorded at its scaled size, nothing sent.
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(last_entry()->written, 0);
  // Written: 960 dots are 14400 twips, clipped to 1000 - (100 + 2 x 50).
  host::fileref_set("PIC", image_path("logo.png"));
  // The reference arrives padded with blanks to eight characters and must still find the one set
  // as "PIC".
  ASSERT_EQ(
      call(MID_IMAGE_INSERT, {arg_text(ARG_GRAPH_NAME, "big"), arg_text(ARG_FILE_REF, "PIC     "),
                              arg_text(ARG_IMAGE_TYPE_TEXT, "PNG"), arg_double(ARG_WIDTH_278, 96),
                              arg_double(ARG_IMAGE_HEIGHT, 960), arg_int(ARG_IMAGE_WRITE_FLAG, 1)}),
      ST_OK);
  EXPECT_EQ(last_entry()->height, 800);
  // Only the height is clipped. The width stays at 96 x 15 = 1440 although the height fell from
  // 14400 to 800, so the proportions are not kept.
  EXPECT_EQ(last_entry()->width, 1440);
  host::fileref_set("PIC", "");
}

TEST_F(MeasuredImagesTest, TheWatermarkComesFromTheStylesBackgroundImage) {
  host::fileref_set("ABC", image_path("p100.png"));
  struct Case {
    std::string text;
    bool sent;
    bool refused;
    std::string name;  // the image's name in its events
  };
  // A text beginning with ENTRY: sends nothing and is no error. After FILEREF: comes a reference,
  // found whatever its case but named in the event as the style wrote it; "abcdefghi" has nine
  // characters and is refused. Anything else that is not empty is taken as a path. Both prefixes
  // work in either case.
  const Case cases[] = {
      {"", false, false, ""},
      {"ENTRY:logo", false, false, ""},
      {"entry:logo", false, false, ""},
      {"FILEREF:abc", true, false, "abc"},
      {"fileref:ABC", true, false, "ABC"},
      {"FILEREF:abcdefghi", false, true, ""},
      {image_path("mark.png"), true, false, image_path("mark.png")},
  };
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    events_.clear();
    host::host_records_clear();
    // The style's background image is written straight into the document's style record, so no
    // style has to be built. The text lives in the case table, which outlasts the call that reads
    // it.
    markup_document_part(doc_)->style_record[1] =
        arg_text(ARG_MAIN, c.text.data(), static_cast<uint32_t>(c.text.size()));
    const Status s = call(MID_WATERMARK, {});
    EXPECT_EQ(count("watermark", EventPart::Start), c.sent ? 1 : 0);
    EXPECT_EQ(count("watermark", EventPart::Finish), c.sent ? 1 : 0);
    EXPECT_EQ(has_message(990, 740), c.refused);
    EXPECT_EQ(status_failed(s), c.refused);
    if (c.sent) {
      EXPECT_EQ(first("watermark")->text(ARG_VALUE), c.name);
      EXPECT_FALSE(hex_sent().empty());
    }
  }
  host::fileref_set("ABC", "");
  // A document whose style names a background image sends its watermark
  // at the document start.
  fresh_document();
  const std::string mark = image_path("mark.png");
  markup_document_part(doc_)->style_record[1] =
      arg_text(ARG_MAIN, mark.data(), static_cast<uint32_t>(mark.size()));
  events_.clear();
  ArgRecord mode = arg_int(ARG_MEASURE_MODE, 1);
  // The start is invoked directly because start() would clear the very events this check looks
  // for.
  ASSERT_EQ(invoke_method(doc_, nullptr, MID_DOC_START, 1, &mode), ST_OK);
  EXPECT_EQ(count("watermark", EventPart::Start), 1);
}

// A stored graph: the parent renders it into a temporary file, which is
// inserted, placed and released; a graph that is not stored ends the
// placement with the parent's failure and nothing placed.
TEST_F(MeasuredImagesTest, AStoredGraphIsRenderedIntoATemporaryFileAndPlaced) {
  host::GraphDescription graph;
  graph.title = "Sales";
  graph.bars = {{"North", 3}, {"South", 5}};
  host::graph_stored_set("WORK.GSEG.SALES", graph);
  start();
  // No path is given, only the library, catalog and entry; joined with dots they are the key the
  // graph was stored under. That is what leads to rendering instead of reading a picture file.
  const Status s = call(MID_GRAPH_OUTPUT,
                        {arg_text(ARG_GRAPH_LIBRARY, "WORK"), arg_text(ARG_GRAPH_CATALOG, "GSEG"),
                         arg_text(ARG_GRAPH_ENTRY, "SALES")});
  EXPECT_EQ(s, ST_OK);
  const PageEvent* start_event = first("new_image_start");
  ASSERT_NE(start_event, nullptr);
  EXPECT_EQ(start_event->text(296), "PNG");
  EXPECT_EQ(start_event->text(ARG_VALUE), "SALES");
  // Sixteen digits are the first eight bytes, the signature that opens every PNG file, so what was
  // sent is a real picture and not just an event of that type.
  EXPECT_EQ(hex_sent().substr(0, 16), "89504E470D0A1A0A");
  const PageEvent* g = first("graph");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->text(ARG_PLACED_IMAGE), "SALES");
  // The temporary reference is gone with its file.
  std::string path;
  // Holds both when the reference no longer exists and when it exists with an empty path.
  EXPECT_FALSE(host::fileref_get("_#RPXTMP", &path) && !path.empty());
  events_.clear();
  EXPECT_TRUE(status_failed(call(
      MID_GRAPH_OUTPUT, {arg_text(ARG_GRAPH_LIBRARY, "WORK"), arg_text(ARG_GRAPH_CATALOG, "GSEG"),
                         arg_text(ARG_GRAPH_ENTRY, "NONE")})));
  EXPECT_TRUE(has_message(990, 466));
  EXPECT_TRUE(events_.empty());
  host::graphs_clear();
}

// Without a temporary file to render into, the placement stops before the
// parent renders anything.
TEST_F(MeasuredImagesTest, NoTemporaryFileStopsThePlacement) {
  host::GraphDescription graph;
  graph.title = "Sales";
  graph.bars = {{"North", 3}};
  host::graph_stored_set("WORK.GSEG.SALES", graph);
  start();
  const char* kept = std::getenv("TMPDIR");
  // The value is copied before setenv, since changing the variable may invalidate the pointer from
  // getenv. The pointer is afterwards only compared with null, to tell a variable that was unset
  // from one that was set.
  const std::string old = kept != nullptr ? kept : "";
  setenv("TMPDIR", "/nonexistent-qor-folder", 1);
  const Status s = call(MID_GRAPH_OUTPUT,
                        {arg_text(ARG_GRAPH_LIBRARY, "WORK"), arg_text(ARG_GRAPH_CATALOG, "GSEG"),
                         arg_text(ARG_GRAPH_ENTRY, "SALES")});
  // The environment belongs to the whole process, so it is put back right after the call and
  // before any check.
  if (kept != nullptr) {
    setenv("TMPDIR", old.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  EXPECT_TRUE(status_failed(s));
  EXPECT_TRUE(has_message(990, 461));
  EXPECT_TRUE(events_.empty());
  // The stop comes before an image entry is made, so the list stays empty, and the message is 461
  // rather than the 466 of a graph the parent could not render.
  EXPECT_EQ(layout()->image_count, 0);
  host::graphs_clear();
}

// A document that delegates its graphics leaves pictures to its parent and
// sends no image bytes of its own.
TEST_F(MeasuredImagesTest, DelegatedGraphicsSendNoImageBytes) {
  start();
  markup_document_part(doc_)->delegate_graphics = 1;
  host::fileref_set("PIC", image_path("logo.png"));
  ASSERT_EQ(
      call(MID_IMAGE_INSERT, {arg_text(ARG_GRAPH_NAME, "logo"), arg_text(ARG_FILE_REF, "PIC     "),
                              arg_int(ARG_IMAGE_WRITE_FLAG, 1)}),
      ST_OK);
  // The start and finish are still sent as a pair around the picture; only the chunks between them
  // are left out.
  EXPECT_EQ(count("new_image_start", EventPart::Start), 1);
  EXPECT_EQ(count("new_image_start", EventPart::Finish), 1);
  EXPECT_EQ(count("image_write", EventPart::One), 0);
  host::fileref_set("PIC", "");
  // A picture goes to the parent, which places none here: a reported failure.
  events_.clear();
  EXPECT_EQ(call(MID_IMAGE,
                 {arg_text(ARG_NAME, image_path("logo.png").c_str()), arg_text(ARG_TYPE, "PNG")}),
            ST_OUTPUT_FAILED);
  EXPECT_TRUE(events_.empty());
}

TEST_F(MeasuredImagesTest, PicturePathsFromStylesStayUnderTheDataFolder) {
  const std::string root = std::string(QOR_SOURCE_DIR) + "/tests/data/measured/images";
  const std::filesystem::path outside =
      std::filesystem::temp_directory_path() / ("qor-outside-" + std::to_string(getpid()));
  std::filesystem::create_directories(outside);
  const std::string stray = (outside / "mark.png").string();
  // The stray file is a copy of a picture that is accepted inside the folder, so a refusal can
  // only come from where it lies.
  std::filesystem::copy_file(image_path("mark.png"), stray,
                             std::filesystem::copy_options::overwrite_existing);
  struct Case {
    std::string path;
    bool given;  // named on the command line
    bool read;
  };
  // Paths are judged by where they lead, not by how they begin: root/../images/mark.png comes back
  // inside and is read, while the long climb to /etc also begins with the root and is refused. The
  // stray file appears twice, refused at first and read once it is listed as given.
  const Case cases[] = {
      {image_path("mark.png"), false, true},
      {root + "/../images/mark.png", false, true},
      {stray, false, false},
      {outside.string() + "/../" + outside.filename().string() + "/mark.png", false, false},
      {root + "/../../../../../../../../etc/hostname", false, false},
      {stray, true, true},
  };
  // One document serves all cases, so the last one also shows that earlier refusals do not stop a
  // later watermark.
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Each case sets the limit anew, the folder together with its own list, so a path given in one
    // case is not carried into the next.
    host::picture_paths_limit(
        root, c.given ? std::vector<std::string>{c.path} : std::vector<std::string>{});
    events_.clear();
    host::host_records_clear();
    markup_document_part(doc_)->style_record[1] =
        arg_text(ARG_MAIN, c.path.data(), static_cast<uint32_t>(c.path.size()));
    call(MID_WATERMARK, {});
    EXPECT_EQ(count("watermark", EventPart::Start), c.read ? 1 : 0);
    EXPECT_EQ(has_message(990, 744), !c.read);
  }
  std::filesystem::remove_all(outside);
}

}  // namespace
}  // namespace qor::testing
