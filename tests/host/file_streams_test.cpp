// The host's file references, record streams, locations, number reading and
// formatting into a caller's buffer, as the stylesheet reader uses them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/services.h"

namespace qor {
namespace {

class FileStreamsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::host_start();
    dir_ = std::filesystem::temp_directory_path() / ("qor_streams_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(FileStreamsTest, AssignedFileReadsARecordALine) {
  const std::string path = (dir_ / "a.css").string();
  std::ofstream(path, std::ios::binary) << "one\ntwo\r\n\nlast";
  char name[9] = "        ";
  ASSERT_EQ(hostimpl::host_fileref_assign_path(path.c_str(), -1, nullptr, name), ST_OK);
  const FileStreamRequest request{4241, 32, 32767, 0, 0, 38, 0};
  void* stream = nullptr;
  ASSERT_EQ(hostimpl::host_file_open_stream(&stream, name, host::host_allocator(), &request),
            ST_OK);
  std::string lines;
  for (;;) {
    const char* record = nullptr;
    int32_t length = -1;
    const Status s = hostimpl::host_file_read_record(stream, &record, &length, nullptr);
    if (s == kStreamEnd) {
      EXPECT_EQ(length, 0);
      break;
    }
    ASSERT_EQ(s, ST_OK);
    lines += "[" + std::string(record, static_cast<size_t>(length)) + "]";
  }
  EXPECT_EQ(lines, "[one][two\r][][last]");
  hostimpl::host_file_close_stream(stream);
  ASSERT_EQ(hostimpl::host_fileref_release(name, nullptr), ST_OK);
  // Released: the name opens nothing any more.
  EXPECT_EQ(hostimpl::host_file_open_stream(&stream, name, host::host_allocator(), &request),
            ST_NOT_FOUND);
  EXPECT_EQ(stream, nullptr);
}

TEST_F(FileStreamsTest, UrlsAreRefusedUnlessAllowedAndNeverRead) {
  char name[9] = "        ";
  EXPECT_EQ(hostimpl::host_fileref_assign_path("https://example.invalid/a.css", -1, nullptr, name),
            ST_ARG_REJECTED);
  host::option_set(OPT_URL_IMPORT, "yes");
  ASSERT_EQ(hostimpl::host_fileref_assign_path("https://example.invalid/a.css", -1, nullptr, name),
            ST_OK);
  void* stream = nullptr;
  EXPECT_EQ(hostimpl::host_file_open_stream(&stream, name, host::host_allocator(), nullptr),
            ST_ARG_REJECTED);
  hostimpl::host_fileref_release(name, nullptr);
  host::option_set(OPT_URL_IMPORT, "");
}

TEST_F(FileStreamsTest, LocationsResolveAgainstTheBaseFolder) {
  struct Case {
    const char* base;
    const char* reference;
    const char* resolved;
  };
  const Case cases[] = {
      {"/a/b/site.css", "more.css", "/a/b/more.css"},
      {"/a/b/site.css", "../c/x.css", "/a/b/../c/x.css"},
      {"/a/b/site.css", "/abs/x.css", "/abs/x.css"},
      {"/a/b/site.css", "http://h/x.css", "http://h/x.css"},
      {nullptr, "rel.css", "rel.css"},
      {"site.css", "rel.css", "rel.css"},
  };
  for (const Case& c : cases) {
    char* out = nullptr;
    hostimpl::host_url_resolve(c.base, -1, c.reference, -1, &out, host::host_allocator());
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(out, c.resolved) << c.reference;
    host::host_allocator()->free(host::host_allocator(), out, 0, 4);
  }
}

TEST_F(FileStreamsTest, NumbersAndFormats) {
  double value = 0;
  TextToNumberRequest request{};
  request.text = "0.25xyz";
  request.text_length = 7;
  request.out_value = &value;
  request.value_size = 8;
  EXPECT_EQ(hostimpl::host_text_to_number(&request), ST_OK);
  EXPECT_EQ(value, 0.25);
  request.text = "abc";
  request.text_length = 3;
  EXPECT_NE(hostimpl::host_text_to_number(&request), ST_OK);
  char buffer[8];
  EXPECT_EQ(host_format_text(buffer, sizeof buffer, "%6g", 12.5), 6);
  EXPECT_STREQ(buffer, "  12.5");
  // A text longer than the buffer is cut, never written past it.
  EXPECT_EQ(host_format_text(buffer, sizeof buffer, "%s", "0123456789"), 7);
  EXPECT_STREQ(buffer, "0123456");
  EXPECT_EQ(host_format_text_counted(nullptr, buffer, sizeof buffer, "d%dXX", 3, 42), 3);
  EXPECT_STREQ(buffer, "d42");
}

}  // namespace
}  // namespace qor
