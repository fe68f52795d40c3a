// A listing played through a recording destination: a test family ("REC")
// whose driver, document, table, row and cell classes derive from the host's
// generic output classes. The driver makes a document at its options; the
// document answers events and records them; everything else is the generic
// classes' behaviour. The call log of the whole play is compared with a
// golden log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/abi/output.h"
#include "common/abi/vocabulary.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/host.h"
#include "host/output/listing.h"
#include "host/output/output.h"
#include "host/output/play.h"
#include "host/output/trace.h"

namespace qor {
namespace {

// The document's events: answered, so that the log shows them.
Status rec_event(void*, const BindingData*, int32_t, int32_t, ArgRecord*) {
  return ST_OK;
}

// The driver's options: the generic options, then a body document of the
// family, kept as the driver's document (attribute 765).
Status rec_options(void* driver, const BindingData* data, int32_t number, int32_t count,
                   ArgRecord* args) {
  Status s = invoke_method(driver, data->parent, number, count, args);
  if (status_failed(s)) return s;
  void* document = nullptr;
  s = host::object_new("REC", "DOCUMENT", &document);
  if (status_failed(s)) return s;
  ArgRecord record = arg_object(ARG_DOCUMENT, document);
  return object_set_attributes(driver, 1, &record);
}

// The driver's output close ends its document.
Status rec_close(void* driver, const BindingData*, int32_t, int32_t, ArgRecord*) {
  ArgRecord record = arg_object(ARG_DOCUMENT, nullptr);
  if (status_failed(object_get_attributes(driver, 1, &record))) return ST_OK;
  if (record.as_ptr() != nullptr) host::object_destroy(record.as_ptr());
  record = arg_object(ARG_DOCUMENT, nullptr);
  return object_set_attributes(driver, 1, &record);
}

void define_recording_family() {
  host::ClassInfo info;
  if (host::class_info("REC.ODA", &info)) return;
  static constexpr host::HostMethod kDriver[] = {{MID_DESTINATION_OPTIONS, &rec_options},
                                                 {MID_OUTPUT_CLOSE, &rec_close}};
  static constexpr host::HostMethod kDocument[] = {{MID_EVENT, &rec_event}};
  host::host_class_define({"REC", "ODA", "GENDOC.ODA", 0, kDriver, 2});
  host::host_class_define({"REC", "DOCUMENT", "ZODIR.DOCUMENT", 0, kDocument, 1});
  host::host_class_define({"REC", "TABLE", "ZODIR.TABLE", 0, nullptr, 0});
  host::host_class_define({"REC", "TROW", "ZODIR.TROW", 0, nullptr, 0});
  host::host_class_define({"REC", "TCELL", "ZODIR.TCELL", 0, nullptr, 0});
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class OutputPlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::host_start();
    define_recording_family();
    dir_ = std::filesystem::temp_directory_path() /
           ("qor_play_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Plays a CSV text through the recording family and answers the log.
  std::string play(const std::string& csv, std::string_view by, host::PlayView view) {
    std::ofstream(dir_ / "sales.csv", std::ios::binary) << csv;
    host::Listing listing;
    EXPECT_EQ(host::listing_build((dir_ / "sales.csv").string(), by, {"Sales", "by region"},
                                  {"Source: test"}, &listing),
              ST_OK);
    host::PlayOptions options;
    options.family = "REC";
    options.tagset = "tagsets.rec";
    options.out = dir_.string();
    options.view = view;
    options.trace = (dir_ / "calls.log").string();
    std::vector<std::string> written;
    const uint64_t live = host::live_object_count();
    EXPECT_EQ(host::play_listing(listing, options, &written), ST_OK);
    EXPECT_EQ(host::live_object_count(), live);
    EXPECT_FALSE(host::call_log_on());
    // The folder differs from run to run: the log names it DIR.
    std::string log = read_file(options.trace);
    const std::string folder = dir_.string();
    for (size_t at = log.find(folder); at != std::string::npos; at = log.find(folder, at)) {
      log.replace(at, folder.size(), "DIR");
    }
    return log;
  }

  std::filesystem::path dir_;
};

TEST_F(OutputPlayTest, TwoByGroupsPlayToTheGoldenCallLog) {
  const std::string log = play("region,item,amount\nEast,\"a,b\",1.50\nEast,c,\nWest,d,-3.25\n",
                               "region", host::PlayView::Print);
  const std::filesystem::path golden =
      std::filesystem::path(QOR_TEST_DATA) / "output" / "recording_family.log";
  if (std::getenv("QOR_UPDATE_GOLDEN") != nullptr) std::ofstream(golden) << log;
  EXPECT_EQ(log, read_file(golden));
}

TEST_F(OutputPlayTest, EveryViewPlaysTheSameCellsAndTheBatchViewItsLines) {
  const std::string csv = "k,v\nx,1\ny,2\n";
  const std::string print = play(csv, "", host::PlayView::Print);
  const std::string table = play(csv, "", host::PlayView::Table);
  auto cells = [](const std::string& log) {
    std::string out;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
      if (line.find("REC.DOCUMENT 2535 {0:32}") != std::string::npos) out += line + "\n";
    }
    return out;
  };
  EXPECT_NE(cells(print), "");
  EXPECT_EQ(cells(print), cells(table));
  EXPECT_NE(table.find("GENDOC.TABLE_VIEW 958 {0:@REC.TABLE} {5650:@GENDOC.TABLE_VIEW}"),
            std::string::npos)
      << table;
  const std::string batch = play(csv, "", host::PlayView::Batch);
  EXPECT_NE(batch.find("GENDOC.BATCH_VIEW 767 {103:\"h\"} {0:\"0\"} {287:\"k  v\"}"),
            std::string::npos)
      << batch;
  EXPECT_NE(batch.find("GENDOC.BATCH_VIEW 767 {103:\"d\"} {0:\" \"} {287:\"y  2\"}"),
            std::string::npos)
      << batch;
}

TEST_F(OutputPlayTest, DriverAnswersAnchorsAndRelativeAddresses) {
  void* driver = nullptr;
  ASSERT_EQ(host::object_new("REC", "ODA", &driver), ST_OK);
  std::string names;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(invoke_method(driver, nullptr, MID_NEXT_ANCHOR, 0, nullptr), ST_OK);
    ArgRecord name = arg_text(ARG_MAIN, "", 0);
    ASSERT_EQ(invoke_method(driver, nullptr, MID_ANCHOR_NAME, 1, &name), ST_OK);
    names += std::string(name.text(), name.text_length()) + " ";
  }
  EXPECT_EQ(names, "IDX IDX1 IDX2 ");
  ArgRecord options[] = {arg_text(ARG_BODY_FILE, "out/report/index.html")};
  ASSERT_EQ(invoke_method(driver, nullptr, MID_DESTINATION_OPTIONS, 1, options), ST_OK);
  ArgRecord file = arg_text(ARG_MAIN, "out/report/img/a.png");
  ASSERT_EQ(invoke_method(driver, nullptr, MID_BODY_RELATIVE, 1, &file), ST_OK);
  EXPECT_EQ(std::string(file.text(), file.text_length()), "img/a.png");
  // The next body file: base name, sequence, extension.
  ASSERT_EQ(invoke_method(driver, nullptr, MID_BODY_FILE_START, 0, nullptr), ST_OK);
  const GendocOdaPart* p = host::driver_part(driver);
  EXPECT_EQ(std::string(p->body_file.text, p->body_file.length), "out/report/index1.html");
  rec_close(driver, nullptr, 0, 0, nullptr);
  host::object_destroy(driver);
}

}  // namespace
}  // namespace qor
