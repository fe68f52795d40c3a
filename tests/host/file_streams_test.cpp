// The host's file references, record streams, locations, number reading and
// formatting into a caller's buffer, as the stylesheet reader uses them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/abi/media.h"
#include "common/abi/script_template.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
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

// The flat-file stream's output form: a new file named by a folder (527 a
// folder, 526 a file reference naming one, 0 the current folder) and a
// plain name, written and read back through the record handle; names that
// would leave the folder are refused before anything is written.
TEST_F(FileStreamsTest, FlatFileStreamsWriteANamedFileInAFolderThroughTheirHandle) {
  host::fileref_set("IMGDIR", dir_.string());
  struct Case {
    const char* name;
    int32_t kind;
    const char* folder;
    bool written;
  };
  const Case cases[] = {
      {"graph.png", 527, nullptr, true}, {"graph.svg", 526, "IMGDIR  ", true},
      {"..", 527, nullptr, false},       {"../up.png", 527, nullptr, false},
      {"a/b.png", 527, nullptr, false},  {"a\\b.png", 527, nullptr, false},
      {"", 527, nullptr, false},         {"x.png", 526, "NOREF", false},
  };
  std::string bytes(20000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = c.folder != nullptr ? c.folder : dir_.string();
    void* out = nullptr;
    ArgRecord create[3] = {
        arg_text(ARG_STREAM_FOLDER, folder.data(), static_cast<uint32_t>(folder.size())),
        arg_int(ARG_STREAM_FOLDER_KIND, c.kind), arg_text(ARG_STREAM_NAME, c.name)};
    ASSERT_EQ(host::object_new("rpx", "stream_flatfile", &out, 3, create), ST_OK);
    ArgRecord open[2] = {arg_flag(ARG_MAIN, kStreamOutput), arg_int(ARG_STREAM_OPEN_KIND, 27)};
    const Status opened = invoke_method(out, nullptr, MID_STREAM_OPEN, 2, open);
    if (!c.written) {
      EXPECT_LT(opened, 0);
      host::object_destroy(out);
      continue;
    }
    ASSERT_EQ(opened, ST_OK);
    ArgRecord handle = arg_empty(ARG_STREAM_HANDLE, AT_POINTER);
    ArgRecord path = arg_empty(ARG_STREAM_PATH, AT_TEXT);
    ASSERT_EQ(object_get_attributes(out, 1, &handle), ST_OK);
    ASSERT_EQ(object_get_attributes(out, 1, &path), ST_OK);
    EXPECT_EQ(std::string(path.text(), path.text_length()), (dir_ / c.name).string());
    auto* writer = static_cast<StreamHandle*>(handle.as_ptr());
    ASSERT_EQ(writer->write(writer, reinterpret_cast<const uint8_t*>(bytes.data()),
                            static_cast<int32_t>(bytes.size()), 0),
              ST_OK);
    invoke_method(out, nullptr, MID_STREAM_CLOSE, 0, nullptr);
    host::object_destroy(out);
    // Read back record by record: at most the record size each, then the end.
    const std::string file = (dir_ / c.name).string();
    void* in = nullptr;
    ArgRecord by_path = arg_text(ARG_FILE_PATH, file.data(), static_cast<uint32_t>(file.size()));
    ASSERT_EQ(host::object_new("rpx", "stream_flatfile", &in, 1, &by_path), ST_OK);
    ArgRecord input = arg_flag(ARG_MAIN, kStreamInput);
    ASSERT_EQ(invoke_method(in, nullptr, MID_STREAM_OPEN, 1, &input), ST_OK);
    ArgRecord size = arg_empty(ARG_RECORD_SIZE, AT_INT);
    ASSERT_EQ(object_get_attributes(in, 1, &handle), ST_OK);
    ASSERT_EQ(object_get_attributes(in, 1, &size), ST_OK);
    auto* reader = static_cast<StreamHandle*>(handle.as_ptr());
    std::string back;
    uint8_t* record = nullptr;
    int32_t length = size.as_int();
    Status s = ST_OK;
    while ((s = reader->read(reader, &record, &length, 0)) == ST_OK) {
      ASSERT_GT(length, 0);
      ASSERT_LE(length, size.as_int());
      back.append(reinterpret_cast<const char*>(record), static_cast<size_t>(length));
    }
    EXPECT_EQ(s, ST_END_OF_FILE);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(back, bytes);
    host::object_destroy(in);
  }
  // Nothing was written outside the folder.
  EXPECT_FALSE(std::filesystem::exists(dir_.parent_path() / "up.png"));
  host::fileref_set("IMGDIR", "");
}

// A typed file without a folder of its own (a graph view's temporary image
// or map) is made in the run's own WORK folder, never in the shared
// temporary folder: under GENERIC every temporary name is the same, and two
// runs side by side removed each other's files. A name that would leave the
// folder is refused.
TEST_F(FileStreamsTest, TypedFilesWithoutAFolderGoToTheRunsOwnWorkFolder) {
  TempLibraryRecord work{};
  std::memcpy(work.library, "WORK    ", 8);
  ASSERT_EQ(hostimpl::host_catalog_temp_ref(nullptr, &work), ST_OK);
  const std::string folder(work.directory, static_cast<size_t>(work.length));
  char out[512] = {};
  int32_t length = 0;
  ASSERT_EQ(hostimpl::host_path_build("_0000", 5, "PNG     ", "", 0, out, sizeof out, &length),
            ST_OK);
  EXPECT_EQ(std::string(out, static_cast<size_t>(length)), folder + "/_0000.PNG");
  EXPECT_EQ(hostimpl::host_path_build("../up", 5, "PNG     ", "", 0, out, sizeof out, &length),
            ST_ARG_REJECTED);
  // A base given keeps the file there.
  ASSERT_EQ(hostimpl::host_path_build("_0000", 5, "MAP     ", dir_.c_str(),
                                      static_cast<int32_t>(dir_.string().size()), out, sizeof out,
                                      &length),
            ST_OK);
  EXPECT_EQ(std::string(out, static_cast<size_t>(length)), (dir_ / "_0000.MAP").string());
}

}  // namespace
}  // namespace qor
