// The spreadsheet driver's graphs and pictures through the real modules
// and host: which graphs (422) and files (4748) reach the parent, and the
// host options the image-writing methods (5455, 6119) set around the
// parent's call and put back after it. The host's generic driver records
// each image call with the options as it finds them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/abi/document.h"
#include "common/abi/measured.h"
#include "common/abi/media.h"
#include "common/abi/script_oda.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "host/classes.h"
#include "host/document/document.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/media/graph_render.h"
#include "host/output/output.h"
#include "script/document/spreadsheet/image_reference.h"
#include "tests/modules/module_test_support.h"

namespace qor::testing {
namespace {

namespace fs = std::filesystem;

class ScriptOdaImagesTest : public ModulesTest {
 protected:
  void SetUp() override {
    ModulesTest::SetUp();
    dir_ = fs::temp_directory_path() /
           ("qor-oda-images-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (int32_t o : kOptions) host::option_reset(o);
    host::task_texts_set({});
  }
  void TearDown() override {
    for (void* o : made_) host::object_destroy(o);
    if (driver_ != nullptr) destroy_object(driver_);
    for (int32_t o : kOptions) host::option_reset(o);
    host::task_texts_set({});
    fs::remove_all(dir_);
  }

  // A driver whose scripted tagset has the settings of the Lua table
  // constructor `settings`.
  void driver_with(const std::string& settings, const char* family = "SCRIPT",
                   const char* class_part = "oda") {
    if (driver_ != nullptr) destroy_object(driver_);
    driver_ = nullptr;
    const fs::path file = dir_ / "t.lua";
    std::ofstream(file) << "local T = {events = {}}\nT.settings = " << settings << "\nreturn T\n";
    ASSERT_EQ(host::object_new(family, class_part, &driver_), ST_OK);
    const std::string name = file.string();
    char style[64] = {}, type[256] = {}, package[64] = {};
    ArgRecord r[7] = {arg_text(ARG_TAGSET_NAME, name.data(), static_cast<uint32_t>(name.size())),
                      arg_int(ARG_OPTIONS_SET, 0),
                      arg_int(ARG_INITIALISED, -1),
                      arg_text(ARG_LOG_TEXT, nullptr, 0),
                      arg_text(ARG_DEFAULT_STYLE, style, 0),
                      arg_text(ARG_OUTPUT_TYPE_TEXT, type, 0),
                      arg_text(ARG_PACKAGE_NAME, package, 0)};
    ASSERT_EQ(invoke_method(driver_, nullptr, MID_TAGSET_SETTINGS, 7, r), ST_OK);
    if (r[3].address != nullptr) pool_free_unsized(host_pool_current(), r[3].address);
  }
  TagsetOdaPart* tag() { return &script_oda_record(driver_)->tagset.tagset; }

  // A graph output item whose view name is `view` (its kind handle).
  void* graph_item(const std::string& view) {
    void* o = nullptr;
    EXPECT_EQ(host::object_new("rpx", "output", &o), ST_OK);
    made_.push_back(o);
    if (resolver_ == nullptr) {
      EXPECT_EQ(host::object_new("gendoc", "title_resolver", &resolver_), ST_OK);
      made_.push_back(resolver_);
    }
    auto* r = host::part_of<OutputObjectRecord>(o);
    r->resolver = resolver_;
    r->kind = host::intern_text(view);
    return o;
  }

  // A document whose attribute 5083 says that images go into cells.
  void* cells_document() {
    host::ClassInfo info;
    if (!host::class_info("IMGREC.DOCUMENT", &info)) {
      static const AttrRow kRows[] = {
          host::host_attr_row(ARG_GENERIC_FLAVOUR, 0, ATTR_PLAIN, AT_INT)};
      host::host_class_define({"IMGREC", "DOCUMENT", "RPX.RPX", 8, nullptr, 0, kRows, 1});
    }
    void* document = nullptr;
    if (host::object_new("IMGREC", "DOCUMENT", &document) != ST_OK) return nullptr;
    made_.push_back(document);
    ArgRecord cells = arg_int(ARG_GENERIC_FLAVOUR, 1);
    return object_set_attributes(document, 1, &cells) == ST_OK ? document : nullptr;
  }

  bool message_seen(int32_t group, int32_t number) {
    for (const host::Recorded& r : host::host_records()) {
      if (r.kind == host::RecordKind::Message && r.group == group && r.number == number) {
        return true;
      }
    }
    return false;
  }
  std::vector<std::string> image_lines() {
    std::vector<std::string> lines;
    for (const host::Recorded& r : host::host_records()) {
      if (r.kind == host::RecordKind::Trace && r.text.rfind("image ", 0) == 0) {
        lines.push_back(r.text);
      }
    }
    return lines;
  }
  std::string option(int32_t number) {
    char text[kPictureOptionSize];
    int32_t length = kPictureOptionSize;
    if (host_option_get_text(nullptr, number, text, &length, nullptr) < 0) return "<unset>";
    return std::string(text, static_cast<size_t>(length));
  }

  // The seven records of a picture call.
  struct Picture {
    ArgRecord r[kPictureRecords];
    explicit Picture(int32_t kind, double width = 300, double height = 200) {
      r[0] = arg_text(ARG_PICTURE_FILEREF, "IMG00001");
      r[1] = arg_text(ARG_PICTURE_BASE, "");
      r[2] = arg_text(ARG_IMAGE_TEXT_4999, "a.png");
      r[3] = arg_text(ARG_PICTURE_PASSED, "p");
      r[4] = arg_int(ARG_PICTURE_KIND, kind);
      r[5] = arg_double(ARG_PICTURE_WIDTH, width);
      r[6] = arg_double(ARG_PICTURE_HEIGHT, height);
    }
  };

  static constexpr int32_t kOptions[] = {OPT_PICTURE_FORMAT, OPT_PICTURE_TASK_TEXTS,
                                         OPT_PICTURE_WIDTH, OPT_PICTURE_HEIGHT};
  fs::path dir_;
  void* driver_ = nullptr;
  void* resolver_ = nullptr;
  std::vector<void*> made_;
};

// The workbook graph view goes on only when the output type begins with
// "XLSX" (either in any letter case); other view names always go on. The
// tagset driver's 422 rewrites the graph-written mark (cleared, then set by
// the output start): a mark left at 2 means the graph was dropped.
TEST_F(ScriptOdaImagesTest, TheWorkbookGraphViewNeedsAWorkbookOutputType) {
  struct Case {
    const char* view;
    const char* output_type;  // null: no setting
    bool passed;
  };
  const Case cases[] = {
      {"MSGraphView", "XLSX", true},     {"msgraphview", "xlsx", true},
      {"MSGRAPHVIEW", "xlsx2007", true}, {"MSGraphView", "XLS", false},
      {"msgraphview", "HTML", false},    {"MSGraphView", nullptr, false},
      {"MSGraphView2", "HTML", true},    {"MSGraphVie", nullptr, true},
      {"GraphView", nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.view) + " / " + (c.output_type ? c.output_type : "none"));
    driver_with(c.output_type != nullptr ? std::string("{[2751] = \"") + c.output_type + "\"}"
                                         : "{}");
    tag()->graph_written = 2;
    ArgRecord item = arg_object(0, graph_item(c.view));
    const Status s = invoke_method(driver_, nullptr, MID_ADD_GRAPH_OUTPUT, 1, &item);
    if (!c.passed) {
      EXPECT_EQ(s, ST_OK);
    }
    EXPECT_EQ(tag()->graph_written != 2, c.passed);
  }
}

// Image files the tagset writes inline are not added: a 9-character SVG
// type under 5962 "inline", every image type under 5963 "inline"; "image/"
// alone and other types always go on.
TEST_F(ScriptOdaImagesTest, InlineImageFilesAreNotAddedToTheOutput) {
  struct Case {
    const char* type;
    const char* svg_setting;
    const char* image_setting;
    bool passed;
  };
  const Case cases[] = {
      {"image/svg", "inline", "", false},   {"image/svg+xml", "inline", "", true},
      {"image/png", "inline", "", true},    {"image/svg", "INLINE", "", true},
      {"image/png", "", "inline", false},   {"image/svg+xml", "", "inline", false},
      {"image/", "inline", "inline", true}, {"text/css", "inline", "inline", true},
      {"image/svg", "", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.svg_setting + "/" + c.image_setting);
    driver_with(std::string("{[5962] = \"") + c.svg_setting + "\", [5963] = \"" + c.image_setting +
                "\"}");
    const size_t before = host::driver_entries(driver_).size();
    ArgRecord r[2] = {arg_text(ARG_NAME, "part"), arg_text(ARG_OUTPUT_CONTENT_TYPE, c.type)};
    EXPECT_EQ(invoke_method(driver_, nullptr, MID_OUTPUT_ENTRY, 2, r), ST_OK);
    const std::vector<std::string> entries = host::driver_entries(driver_);
    ASSERT_EQ(entries.size(), before + (c.passed ? 1 : 0));
    if (c.passed) EXPECT_NE(entries.back().find(c.type), std::string::npos) << entries.back();
  }
}

// The kind-7 preparation of 5455 around the parent's call: the format
// setting, the task texts and the sizes, all put back afterwards; user-set
// sizes and other kinds are left alone.
TEST_F(ScriptOdaImagesTest, APictureOfKindSevenRunsWithTheTagsetsFormat) {
  struct Case {
    const char* name;
    const char* format;  // setting 6021
    int32_t kind;
    const char* user_width;  // null: unset
    const char* seen;        // the host's line, after "image 5455 "
  };
  const Case cases[] = {
      {"a format", "png", 7, nullptr,
       "526=IMG00001 527= 4999=a.png 102=p 0=0 278=300 924=200 opt4325=png opt4508=alpha; beta; "
       " opt4510=300 opt4509=200"},
      {"the host's format", "DEFAULT", 7, nullptr,
       "526=IMG00001 527= 4999=a.png 102=p 103=7 278=300 924=200 opt4325=user opt4508=alpha; "
       "beta;  opt4510=300 opt4509=200"},
      {"no setting", "", 7, nullptr,
       "526=IMG00001 527= 4999=a.png 102=p 103=7 278=300 924=200 opt4325=user opt4508= opt4510= "
       "opt4509="},
      {"user sizes", "png", 7, "640",
       "526=IMG00001 527= 4999=a.png 102=p 0=0 278=300 924=200 opt4325=png opt4508=alpha; beta; "
       " opt4510=640 opt4509=200"},
      {"another kind", "png", 3, nullptr,
       "526=IMG00001 527= 4999=a.png 102=p 103=3 278=300 924=200 opt4325=user opt4508= opt4510= "
       "opt4509="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    driver_with(std::string("{[6021] = \"") + c.format + "\"}");
    host::option_set(OPT_PICTURE_FORMAT, "user");
    host::option_set(OPT_PICTURE_TASK_TEXTS, "");
    host::option_set(OPT_PICTURE_WIDTH, c.user_width != nullptr ? c.user_width : "");
    host::option_set(OPT_PICTURE_HEIGHT, "");
    host::task_texts_set({"alpha", "beta"});
    host::host_records_clear();
    Picture p(c.kind);
    EXPECT_EQ(invoke_method(driver_, nullptr, MID_DRIVER_IMAGE_WRITE, kPictureRecords, p.r), ST_OK);
    EXPECT_EQ(image_lines(), std::vector<std::string>{std::string("image 5455 ") + c.seen});
    // Afterwards: the kind record reads its kind again, the options as
    // they were.
    EXPECT_EQ(p.r[4].as_int(), c.kind);
    EXPECT_EQ(option(OPT_PICTURE_FORMAT), "user");
    EXPECT_EQ(option(OPT_PICTURE_TASK_TEXTS), "");
    EXPECT_EQ(option(OPT_PICTURE_WIDTH), c.user_width != nullptr ? c.user_width : "");
    EXPECT_EQ(option(OPT_PICTURE_HEIGHT), "");
  }
}

// The task texts fill at most 256 bytes; zero sizes fill no size option;
// 6119 takes no task texts (its record 6 holds a number, not a string
// value) and otherwise prepares as 5455 does.
TEST_F(ScriptOdaImagesTest, TaskTextsAreCutAndTheFileMethodPreparesAlike) {
  driver_with("{[6021] = \"svg\"}");
  std::vector<std::string> texts(40, "0123456789");
  host::task_texts_set(texts);
  host::host_records_clear();
  Picture zero(7, 0, 0);
  EXPECT_EQ(invoke_method(driver_, nullptr, MID_DRIVER_IMAGE_WRITE, kPictureRecords, zero.r),
            ST_OK);
  std::string joined;
  while (joined.size() < 256) joined += "0123456789; ";
  joined.resize(256);
  EXPECT_EQ(image_lines(), std::vector<std::string>{
                               "image 5455 526=IMG00001 527= 4999=a.png 102=p 0=0 278=0 924=0 "
                               "opt4325=svg opt4508=" +
                               joined + " opt4510= opt4509="});
  host::host_records_clear();
  Picture file(7);
  EXPECT_EQ(invoke_method(driver_, nullptr, MID_DRIVER_IMAGE_FILE, kPictureRecords, file.r), ST_OK);
  EXPECT_EQ(image_lines(),
            std::vector<std::string>{"image 6119 526=IMG00001 527= 4999=a.png 102=p 0=0 278=300 "
                                     "924=200 opt4325=svg opt4508= opt4510=300 opt4509=200"});
  EXPECT_EQ(file.r[4].as_int(), 7);
  EXPECT_EQ(option(OPT_PICTURE_WIDTH), "");
  EXPECT_EQ(option(OPT_PICTURE_TASK_TEXTS), "");
}

// A cell's reference resolved (5494): parsed, the kind-7 options filled
// whatever the size, the host's 5455 called with the seven records, the
// sizes and kind handed back, the options restored, the file reference and
// the reference text freed. 6121 does the same through the host's 6119
// without options. A reference that does not read is refused, nothing is
// written, and its text is still freed.
TEST_F(ScriptOdaImagesTest, ACellsReferenceIsWrittenByTheHost) {
  struct Case {
    const char* name;
    int32_t method;
    const char* reference;
    Status status;
    const char* seen;  // null: no image written
    double width, height;
    int32_t kind;  // records 3 to 5 (5494 only for the kind)
  };
  const Case cases[] = {
      {"kind 7", MID_IMAGE_REFERENCE, "pic.png?fileref=IMG00001&width=300px&height=200px&type=7",
       ST_OK,
       "image 5455 526=IMG00001 527=pic.png 4999=one 102=two 103=0 278=300 924=200 opt4325=png "
       "opt4508= opt4510=300 opt4509=200",
       300, 200, 0},
      {"kind 7 without sizes", MID_IMAGE_REFERENCE, "pic.png?fileref=IMG00001&type=7", ST_OK,
       "image 5455 526=IMG00001 527=pic.png 4999=one 102=two 103=0 278=0 924=0 opt4325=png "
       "opt4508= opt4510=0 opt4509=0",
       0, 0, 0},
      {"kind 3", MID_IMAGE_REFERENCE, "pic.png?fileref=IMG00001&width=30px&height=20px&type=3",
       ST_OK,
       "image 5455 526=IMG00001 527=pic.png 4999=one 102=two 103=3 278=30 924=20 opt4325=default "
       "opt4508= opt4510= opt4509=",
       30, 20, 3},
      {"no file reference", MID_IMAGE_REFERENCE, "&width=30px", ST_OK,
       "image 5455 526=         527= 4999=one 102=two 103=0 278=30 924=0 opt4325=default opt4508= "
       "opt4510= opt4509=",
       30, 0, 0},
      {"bad width", MID_IMAGE_REFERENCE, "pic.png?fileref=IMG00001&width=wide", ST_ARG_REJECTED,
       nullptr, -1, -1, -1},
      {"the file method", MID_IMAGE_REFERENCE_FILE,
       "pic.png?fileref=IMG00001&width=300px&height=200px&type=7", ST_OK,
       "image 6119 526=IMG00001 527=pic.png 4999=one 102=two 103=7 278=300 924=200 opt4325=default "
       "opt4508= opt4510= opt4509=",
       300, 200, -1},
      {"the file method, bad height", MID_IMAGE_REFERENCE_FILE, "p?height=x", ST_ARG_REJECTED,
       nullptr, -1, -1, -1},
  };
  driver_with("{[6021] = \"png\"}");
  const fs::path image = dir_ / "pic.png";
  std::ofstream(image) << "x";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::fileref_set("IMG00001", image.string());
    host::host_records_clear();
    // The reference text is handed over: made as the driver makes it.
    const size_t n = std::strlen(c.reference);
    auto* text = static_cast<char*>(pool_alloc(host_pool_current(), n + 1, 0));
    std::memcpy(text, c.reference, n + 1);
    ArgRecord r[6] = {arg_text(0, text, static_cast<uint32_t>(n)),
                      arg_text(0, "one"),
                      arg_text(0, "two"),
                      arg_double(0, -1),
                      arg_double(0, -1),
                      arg_int(0, -1)};
    EXPECT_EQ(invoke_method(driver_, nullptr, c.method, 6, r), c.status);
    EXPECT_EQ(image_lines(),
              c.seen != nullptr ? std::vector<std::string>{c.seen} : std::vector<std::string>{});
    EXPECT_EQ(r[0].address, nullptr) << "the reference text is freed";
    EXPECT_EQ(r[3].as_double(), c.width);
    EXPECT_EQ(r[4].as_double(), c.height);
    EXPECT_EQ(r[5].as_int(), c.kind);
    const bool named = std::strstr(c.reference, "fileref=IMG00001") != nullptr;
    EXPECT_EQ(host_fileref_check("IMG00001"), named ? ST_NOT_FOUND : ST_OK)
        << "a file reference the text names is freed";
    // The host's initial format and empty texts and sizes again.
    EXPECT_EQ(option(OPT_PICTURE_FORMAT), "default");
    for (int32_t o : {OPT_PICTURE_TASK_TEXTS, OPT_PICTURE_WIDTH, OPT_PICTURE_HEIGHT}) {
      EXPECT_TRUE(option(o) == "" || option(o) == "<unset>") << o << ": " << option(o);
    }
  }
}

// With document attribute 5083 set, 5455 and 6119 write an image item
// carrying the reference (sizes in pixels at the output's resolution, or the
// driver's default), the driver's three texts and record 3; 5455 marks its
// items deferred. A picture without a base text writes nothing.
TEST_F(ScriptOdaImagesTest, InCellsAPictureBecomesAnImageItemWithItsReference) {
  void* document = cells_document();
  ASSERT_NE(document, nullptr);
  struct Case {
    const char* name;
    int32_t method;
    const char* base;
    double dpi;
    const char* type;
    const char* seen;  // null: nothing written
    int32_t deferred;
  };
  const Case cases[] = {
      {"300 dpi", MID_DRIVER_IMAGE_WRITE, "chart", 300, "PNG",
       "picture 816 4119=28 380= 153= 4999=t4999 2953=t2953 2982=t3069 2755=p 4028=300 4029=200 "
       "5493=chart?fileref=IMG00001&width=600px&height=400px&type=7",
       1},
      {"the default resolution", MID_DRIVER_IMAGE_WRITE, "chart", 0, "",
       "picture 816 4119=28 380= 153= 4999=t4999 2953=t2953 2982=t3069 2755=p 4028=300 4029=200 "
       "5493=chart?fileref=IMG00001&width=192px&height=128px&type=7",
       1},
      {"the file method", MID_DRIVER_IMAGE_FILE, "chart", 300, "EMF",
       "picture 816 4119=28 380= 153= 4999=t4999 2953=t2953 2982=t3069 2755=p 4028=300 4029=200 "
       "6120=chart?fileref=IMG00001&width=937px&height=625px&type=7",
       0},
      {"no base", MID_DRIVER_IMAGE_WRITE, "", 300, "PNG", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    driver_with("{}");
    auto* record = script_oda_record(driver_);
    record->tagset.gendoc.document = document;
    record->tagset.gendoc.image_dpi = c.dpi;
    record->script.image_type = CountedText{std::strlen(c.type), c.type};
    for (const auto& [key, text] :
         {std::pair{ARG_IMAGE_TEXT_4999, "t4999"}, std::pair{ARG_IMAGE_TEXT_2953, "t2953"},
          std::pair{ARG_IMAGE_TEXT_3069, "t3069"}}) {
      ArgRecord r = arg_text(key, text);
      ASSERT_EQ(object_set_attributes(driver_, 1, &r), ST_OK);
    }
    host::host_records_clear();
    Picture p(7);
    p.r[1] = arg_text(ARG_PICTURE_BASE, c.base);
    EXPECT_EQ(invoke_method(driver_, nullptr, c.method, kPictureRecords, p.r), ST_OK);
    std::vector<std::string> lines;
    for (const host::Recorded& r : host::host_records()) {
      if (r.kind == host::RecordKind::Trace && r.text.rfind("picture ", 0) == 0) {
        lines.push_back(r.text);
      }
    }
    EXPECT_EQ(lines,
              c.seen != nullptr ? std::vector<std::string>{c.seen} : std::vector<std::string>{});
    EXPECT_EQ(record->script.graph_items_deferred, c.deferred);
    EXPECT_TRUE(image_lines().empty()) << "nothing written now";
    record->tagset.gendoc.document = nullptr;
    record->script.image_type = CountedText{};
  }
}

// With an image folder (1012), the host writes the image a reference
// names: an image item's reference is resolved through the driver (5494,
// 6121), the file copied into the folder under its own name (a second
// picture of that name under a numbered one), and the reference text and
// file reference freed. A file that is no image is named in a message and
// nothing is copied; a folder-less driver still only frees the text.
TEST_F(ScriptOdaImagesTest, AnImageItemsPictureIsWrittenIntoTheImageFolder) {
  const fs::path logo = fs::path(QOR_EXAMPLES_DIR) / "images" / "logo.png";
  const fs::path other = dir_ / "src" / "logo.png";
  fs::create_directories(other.parent_path());
  fs::copy_file(fs::path(QOR_EXAMPLES_DIR) / "images" / "mark.png", other);
  const fs::path broken = dir_ / "broken.png";
  std::ofstream(broken) << "not an image";
  const fs::path folder = dir_ / "media";
  struct Case {
    const char* name;
    fs::path file;
    int16_t key;  // the item's reference key
    bool with_folder;
    const char* copied;   // null: nothing in the folder afterwards
    const char* message;  // null: none
  };
  const Case cases[] = {
      {"5455's reference", logo, ARG_ITEM_REFERENCE, true, "logo.png", nullptr},
      {"6119's reference, the name taken", other, ARG_ITEM_FILE_REFERENCE, true, "logo-2.png",
       nullptr},
      {"not an image", broken, ARG_ITEM_REFERENCE, true, nullptr, "990/464"},
      {"no image folder", logo, ARG_ITEM_REFERENCE, false, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    driver_with("{}");
    if (c.with_folder) {
      const std::string path = folder.string();
      ArgRecord r = arg_text(ARG_OUTPUT_PATH, path.data(), static_cast<uint32_t>(path.size()));
      ASSERT_EQ(object_set_attributes(driver_, 1, &r), ST_OK);
    }
    const std::vector<fs::path> before =
        fs::exists(folder) ? std::vector<fs::path>(fs::directory_iterator(folder), {})
                           : std::vector<fs::path>{};
    host::fileref_set("IMG00001", c.file.string());
    host::host_records_clear();
    const std::string reference = "pic?fileref=IMG00001&width=120px&height=48px&type=3";
    auto* text = static_cast<char*>(pool_alloc(host_pool_current(), reference.size() + 1, 0));
    std::memcpy(text, reference.c_str(), reference.size() + 1);
    ArgRecord item[3] = {arg_int(ARG_TABLE_KIND, TABLE_KIND_IMAGE_ITEM),
                         arg_text(ARG_IMAGE_TEXT_4999, "t4999"),
                         arg_text(c.key, text, static_cast<uint32_t>(reference.size()))};
    EXPECT_EQ(invoke_method(driver_, nullptr, MID_IMAGE_ITEM, 3, item), ST_OK);
    EXPECT_EQ(item[2].address, nullptr) << "the reference text is freed";
    std::vector<fs::path> after = fs::exists(folder)
                                      ? std::vector<fs::path>(fs::directory_iterator(folder), {})
                                      : std::vector<fs::path>{};
    if (c.copied == nullptr) {
      EXPECT_EQ(after.size(), before.size());
    } else {
      ASSERT_EQ(after.size(), before.size() + 1);
      const fs::path copy = folder / c.copied;
      ASSERT_TRUE(fs::exists(copy));
      std::ifstream a(copy, std::ios::binary), b(c.file, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}),
                std::string(std::istreambuf_iterator<char>(b), {}));
      EXPECT_EQ(image_lines().size(), 1u) << "written once, by the host";
    }
    bool messaged = false;
    for (const host::Recorded& r : host::host_records()) {
      if (r.kind == host::RecordKind::Message && r.group == 990 && r.number == 464) {
        messaged = r.inserts.size() == 2 && r.inserts[0] == c.file.string();
      }
    }
    EXPECT_EQ(messaged, c.message != nullptr);
    if (c.with_folder) {
      EXPECT_EQ(host_fileref_check("IMG00001"), ST_NOT_FOUND) << "the file reference is freed";
    }
  }
}

// What the test document's 1786 was handed.
struct GraphCall {
  std::string library, member;
  GraphReferencePlacement place{};
  std::string base;
  bool title = false, footnote = false, border_1793 = true;
  int32_t caller_records = 0;
  int calls = 0;
};
GraphCall& graph_call() {
  static GraphCall call;
  return call;
}
Status record_graph(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  GraphCall& c = graph_call();
  ++c.calls;
  for (int32_t i = 0; i < count; ++i) {
    const ArgRecord& a = args[i];
    const std::string text =
        a.type == AT_TEXT && a.address != nullptr ? std::string(a.text(), a.text_length()) : "";
    switch (a.key) {
      case ARG_GRAPH_LIBRARY:
        c.library = text;
        break;
      case ARG_GRAPH_CATALOG:
        c.member = text;
        break;
      case ARG_GRAPH_NAME:
        c.place = *static_cast<const GraphReferencePlacement*>(a.as_ptr());
        c.base.assign(c.place.base, static_cast<size_t>(c.place.base_length));
        break;
      case ARG_GRAPH_NO_TITLE:
        c.title = a.as_yes();
        break;
      case ARG_GRAPH_NO_FOOT:
        c.footnote = a.as_yes();
        break;
      case ARG_GRAPH_1793:
        c.border_1793 = a.as_yes();
        break;
      case ARG_MORE:
        c.caller_records = static_cast<int32_t>(a.length);
        break;
      default:
        break;
    }
  }
  return ST_OK;
}

// A graph reference drawn (5988): its library and member, the placement
// record with the base part, and the flags reach the document's graph
// method with the caller's records; a reference that does not read draws
// nothing.
TEST_F(ScriptOdaImagesTest, AGraphReferenceIsDrawnByTheDocument) {
  host::ClassInfo info;
  if (!host::class_info("IMGREC.GRAPHDOC", &info)) {
    static constexpr host::HostMethod kMethods[] = {{MID_STORED_GRAPH_IMAGE, &record_graph}};
    host::host_class_define({"IMGREC", "GRAPHDOC", "RPX.RPX", 8, kMethods, 1, nullptr, 0});
  }
  void* document = nullptr;
  ASSERT_EQ(host::object_new("IMGREC", "GRAPHDOC", &document), ST_OK);
  made_.push_back(document);
  driver_with("{}");
  script_oda_record(driver_)->tagset.gendoc.document = document;
  graph_call() = GraphCall{};
  const std::string reference =
      "cell?library=WORK&member=SALES&x=12&y=34&width=300&height=200&rotate=90&title=1"
      "&footnote=0&border=1";
  ArgRecord r[2] = {arg_text(0, reference.data(), static_cast<uint32_t>(reference.size())),
                    arg_int(4119, 28)};
  EXPECT_EQ(invoke_method(driver_, nullptr, MID_GRAPH_FROM_REFERENCE, 2, r), ST_OK);
  const GraphCall& c = graph_call();
  EXPECT_EQ(c.calls, 1);
  EXPECT_EQ(c.library, "WORK");
  EXPECT_EQ(c.member, "SALES");
  EXPECT_EQ(c.base, "cell");
  EXPECT_EQ(c.place.rotation, 90);
  EXPECT_EQ(c.place.x, 12);
  EXPECT_EQ(c.place.y, 34);
  EXPECT_EQ(c.place.width, 300);
  EXPECT_EQ(c.place.height, 200);
  EXPECT_EQ(c.place.border, 1);
  EXPECT_TRUE(c.title);
  EXPECT_FALSE(c.footnote);
  EXPECT_FALSE(c.border_1793);
  EXPECT_EQ(c.caller_records, 2);
  for (const char* bad :
       {"cell?library=WORK&member=SALES", "cell", "cell?member=SALES&library=W"}) {
    SCOPED_TRACE(bad);
    ArgRecord b = arg_text(0, bad);
    EXPECT_EQ(invoke_method(driver_, nullptr, MID_GRAPH_FROM_REFERENCE, 1, &b), ST_ARG_REJECTED);
  }
  EXPECT_EQ(graph_call().calls, 1);
  script_oda_record(driver_)->tagset.gendoc.document = nullptr;
}

// A stored graph the generic document draws for a caller that passed its
// own records on (5083) is handed to the spreadsheet driver's 5455 as a
// PNG under a temporary file reference: written now into the image folder
// (the direct road), or placed as an image item whose reference the host
// resolves into the same folder (images in cells). The temporary file is
// gone afterwards.
TEST_F(ScriptOdaImagesTest, AStoredGraphIsHandedToTheDriversImageMethod) {
  void* cells = cells_document();
  ASSERT_NE(cells, nullptr);
  const fs::path temp = dir_ / "tmp";
  fs::create_directories(temp);
  const char* saved_tmp = std::getenv("TMPDIR");
  const std::string saved_tmp_text = saved_tmp != nullptr ? saved_tmp : "";
  setenv("TMPDIR", temp.c_str(), 1);
  host::graph_stored_set("WORK.GRAPHS.SALES", {"Sales", {{"East", 3}, {"West", 5}}, false});
  struct Case {
    const char* name;
    bool in_cells;
    bool continued;    // 5083 among the caller's records under 174
    const char* seen;  // the start of the trace line of the driver's call
  };
  const Case cases[] = {
      {"written now", false, false, "image 5455 526=#LN"},
      {"an image item in cells", true, false, "picture 816 4119=28"},
      {"a cell's records passed on", true, true, "picture 816 4119=28"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    driver_with("{}");
    const fs::path folder = dir_ / ("media" + std::to_string(&c - cases));
    const std::string path = folder.string();
    ArgRecord r = arg_text(ARG_OUTPUT_PATH, path.data(), static_cast<uint32_t>(path.size()));
    ASSERT_EQ(object_set_attributes(driver_, 1, &r), ST_OK);
    script_oda_record(driver_)->tagset.gendoc.document = c.in_cells ? cells : nullptr;
    void* document = nullptr;
    ASSERT_EQ(host::object_new("ZODIR", "DOCUMENT", &document), ST_OK);
    made_.push_back(document);
    host::document_part(document)->owner = driver_;
    host::host_records_clear();
    ArgRecord cell[2] = {arg_int(ARG_TABLE_KIND, 28), arg_int(ARG_PARENT_GRAPH, 1)};
    ArgRecord call[4] = {arg_text(ARG_GRAPH_LIBRARY, "WORK"), arg_text(ARG_GRAPH_CATALOG, "GRAPHS"),
                         arg_text(ARG_GRAPH_ENTRY, "SALES"),
                         c.continued ? arg_ref(ARG_MORE, cell, 2) : arg_int(ARG_PARENT_GRAPH, 1)};
    EXPECT_EQ(invoke_method(document, nullptr, MID_STORED_GRAPH_IMAGE, 4, call), ST_OK);
    std::vector<std::string> lines;
    for (const host::Recorded& rec : host::host_records()) {
      if (rec.kind == host::RecordKind::Trace &&
          (rec.text.rfind("image ", 0) == 0 || rec.text.rfind("picture ", 0) == 0)) {
        lines.push_back(rec.text);
      }
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind(c.seen, 0), 0u) << lines[0];
    if (c.in_cells) {
      EXPECT_NE(lines[0].find("2755=Sales 4028=400 4029=300 5493=WORK.GRAPHS.SALES?fileref=#LN"),
                std::string::npos)
          << lines[0];
      EXPECT_EQ(script_oda_record(driver_)->script.graph_items_deferred, 1);
    }
    // The image in the folder: a PNG of the drawing's size.
    std::vector<fs::path> files(fs::directory_iterator(folder), {});
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".png");
    std::ifstream png(files[0], std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(png), {});
    ASSERT_GT(bytes.size(), 24u);
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    auto be32 = [&](size_t at) {
      return (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24) |
             (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16) |
             (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8) |
             static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3]));
    };
    EXPECT_EQ(be32(16), 400u);
    EXPECT_EQ(be32(20), 300u);
    EXPECT_TRUE(fs::is_empty(temp)) << "the temporary file is removed";
    script_oda_record(driver_)->tagset.gendoc.document = nullptr;
  }
  host::graphs_clear();
  if (saved_tmp != nullptr) {
    setenv("TMPDIR", saved_tmp_text.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

// The test's stand-ins for 6114: a document whose 5662 answers a length's
// value as it is, a frame of 500 wide and 800 high, and a driver derived
// from the spreadsheet driver whose 6122 makes "pic.emf" as EMF00001.
Status answer_length(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  if (count < 4 || args[0].as_ptr() == nullptr) return ST_ARG_REJECTED;
  args[3] = arg_double(0, static_cast<const LengthRecord*>(args[0].as_ptr())->value);
  return ST_OK;
}
Status make_emf(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  if (count < 3) return ST_ARG_REJECTED;
  std::memcpy(args[1].address, "pic.emf", 7);
  args[1] = arg_text(args[1].key, static_cast<const char*>(args[1].address), 7);
  std::memcpy(args[2].address, "EMF00001TOOLONG", 15);
  args[2] = arg_text(args[2].key, static_cast<const char*>(args[2].address), 15);
  return ST_OK;
}
struct Frame {
  int32_t height = 800;
  int32_t width = 500;
};

// An EMF picture (6114): a zero side is noted and nothing placed; a picture
// larger than the frame shrinks by one factor, its pixels are points at
// scale 1.0 (else the scale's units) at 96 dpi; the host makes the file, the
// parent writes it and an image item places it. This host makes no EMF
// files: the picture is left out with a message naming it.
TEST_F(ScriptOdaImagesTest, AnEmfPictureIsShrunkIntoTheFrameAndPlaced) {
  // The module's driver class is registered with its first driver.
  driver_with("{}");
  host::ClassInfo info;
  if (!host::class_info("IMGREC.EMFDOC", &info)) {
    static constexpr host::HostMethod kDoc[] = {{MID_LENGTH_PIXELS, &answer_length}};
    host::host_class_define({"IMGREC", "EMFDOC", "RPX.RPX", 8, kDoc, 1, nullptr, 0});
    static const AttrRow kFrame[] = {
        host::host_attr_row(ATTR_VP_HEIGHT, offsetof(Frame, height), ATTR_PLAIN, AT_INT),
        host::host_attr_row(ATTR_VP_WIDTH, offsetof(Frame, width), ATTR_PLAIN, AT_INT)};
    host::host_class_define({"IMGREC", "FRAME", "RPX.RPX", sizeof(Frame), nullptr, 0, kFrame, 2});
    static constexpr host::HostMethod kOda[] = {{MID_MAKE_IMAGE_FILE, &make_emf}};
    host::host_class_define({"IMGREC", "ODA", "SCRIPT.ODA", 0, kOda, 1});
  }
  void* document = nullptr;
  void* frame = nullptr;
  ASSERT_EQ(host::object_new("IMGREC", "EMFDOC", &document), ST_OK);
  ASSERT_EQ(host::object_new("IMGREC", "FRAME", &frame), ST_OK);
  made_.push_back(document);
  made_.push_back(frame);
  ArgRecord sizes[2] = {arg_int(ATTR_VP_HEIGHT, 800), arg_int(ATTR_VP_WIDTH, 500)};
  ASSERT_EQ(object_set_attributes(frame, 2, sizes), ST_OK);
  struct Case {
    const char* name;
    const char* driver;  // "ODA": the module's; "EMF": the test's
    int32_t width, height;
    double scale;
    std::vector<std::string> seen;
  };
  const Case cases[] = {
      {"zero width", "ODA", 0, 100, 1.0, {}},
      {"zero height", "ODA", 100, 0, 1.0, {}},
      {"shrunk, points",
       "EMF",
       2000,
       1000,
       1.0,
       {"picture 6114 527=src.svg 4999=pic.emf 103=1 278=666.667 924=333.333",
        "picture 816 4119=28 380= 153= 4999=pic.emf 2953=emf 526=EMF00001 4028=666 4029=333 "
        "4947=96 4948=96 6118=1 1830="}},
      {"shrunk, scale 2",
       "EMF",
       2000,
       1000,
       2.0,
       {"picture 6114 527=src.svg 4999=pic.emf 103=1 278=24000 924=12000",
        "picture 816 4119=28 380= 153= 4999=pic.emf 2953=emf 526=EMF00001 4028=24000 "
        "4029=12000 4947=96 4948=96 6118=1 1830="}},
      {"fits",
       "EMF",
       144,
       72,
       1.0,
       {"picture 6114 527=src.svg 4999=pic.emf 103=1 278=192 924=96",
        "picture 816 4119=28 380= 153= 4999=pic.emf 2953=emf 526=EMF00001 4028=192 4029=96 "
        "4947=96 4948=96 6118=1 1830="}},
      {"no EMF files here", "ODA", 144, 72, 1.0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.driver) == "EMF") {
      driver_with("{}", "IMGREC", "ODA");
    } else {
      driver_with("{}");
    }
    auto* record = script_oda_record(driver_);
    record->tagset.gendoc.document = document;
    record->tagset.tagset.viewport_stack = frame;
    record->tagset.tagset.scale = c.scale;
    host::host_records_clear();
    ArgRecord r[4] = {arg_text(0, "src.svg"), arg_int(ARG_PICTURE_WIDTH, c.width),
                      arg_int(ARG_PICTURE_HEIGHT, c.height),
                      arg_object(ARG_PICTURE_OBJECT, nullptr)};
    const Status s = invoke_method(driver_, nullptr, MID_EMF_PICTURE, 4, r);
    std::vector<std::string> lines;
    for (const host::Recorded& h : host::host_records()) {
      if (h.kind == host::RecordKind::Trace && h.text.rfind("picture ", 0) == 0) {
        lines.push_back(h.text);
      }
    }
    EXPECT_EQ(lines, c.seen);
    const bool zero = c.width == 0 || c.height == 0;
    EXPECT_EQ(message_seen(580, 1118), zero);
    if (zero || std::string(c.driver) == "EMF") {
      EXPECT_EQ(s, ST_OK);
    } else {
      EXPECT_LT(s, 0);
      EXPECT_TRUE(message_seen(990, 1415));
    }
    record->tagset.gendoc.document = nullptr;
    record->tagset.tagset.viewport_stack = nullptr;
  }
}

}  // namespace
}  // namespace qor::testing
