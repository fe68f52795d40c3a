// The host's outside components (the image module loaded from the module
// folder only), its fixed-length record streams, and the conversion of
// lengths and texts that pictures use.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/abi/css.h"
#include "common/abi/easel.h"
#include "common/abi/image_module.h"
#include "common/abi/style_template.h"
#include "common/host.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/media/chart_draw.h"
#include "host/media/image_size.h"
#include "host/services.h"

namespace qor {
namespace {

std::string image(const char* name) {
  return std::string(QOR_TEST_DATA) + "/measured/images/" + name;
}

bool has_message(int32_t group, int32_t number) {
  for (const host::Recorded& r : host::host_records()) {
    if (r.kind == host::RecordKind::Message && r.group == group && r.number == number) return true;
  }
  return false;
}

// Loads the image module by its name from the module folder and answers its
// entry; the handle goes to `handle`.
ImageModuleEntryFn image_module_entry(void** handle) {
  void* context = nullptr;
  void* entry = nullptr;
  if (hostimpl::host_loader_context(1, &context) != ST_OK ||
      hostimpl::host_module_load(context, kImageModuleName, kImageModuleLoadFlags, 1, handle) !=
          ST_OK ||
      hostimpl::host_module_entry(*handle, &entry) != ST_OK) {
    return nullptr;
  }
  return reinterpret_cast<ImageModuleEntryFn>(entry);
}

class ComponentLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::host_start();
    host::host_records_clear();
  }
};

TEST_F(ComponentLoaderTest, TheImageModuleAnswersItsQueries) {
  void* handle = nullptr;
  const ImageModuleEntryFn fn = image_module_entry(&handle);
  ASSERT_NE(fn, nullptr);
  EXPECT_EQ(fn(handle, nullptr), nullptr);  // only (0, 0) answers
  ImageModuleRecord* m = fn(nullptr, nullptr);
  ASSERT_NE(m, nullptr);
  m->handle = handle;
  EXPECT_NE(m->init(m, 3), 0);
  ASSERT_EQ(m->init(m, 4), 0);
  struct Case {
    const char* file;
    const char* format;
    double width, height, x_dpi;
  };
  const Case cases[] = {{"p100.png", "PNG", 4, 4, 0},
                        {"photo.jpg", "JFIF", 80, 40, 0},
                        {"dpi300.png", "PNG", 6, 6, 300},
                        {"dot.gif", "GIF", 2, 3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = image(c.file);
    void* open[] = {const_cast<char*>(path.c_str())};
    ASSERT_EQ(m->query(m, IMAGE_QUERY_OPEN, 1, open), 0);
    char format[kImagePropertyTextSize] = {};
    void* text[] = {const_cast<char*>("FORMAT"), format};
    ASSERT_EQ(m->query(m, IMAGE_QUERY_TEXT, 2, text), 0);
    EXPECT_STREQ(format, c.format);
    double value = -1;
    void* width[] = {const_cast<char*>("WIDTH"), &value};
    ASSERT_EQ(m->query(m, IMAGE_QUERY_NUMBER, 2, width), 0);
    EXPECT_EQ(value, c.width);
    void* height[] = {const_cast<char*>("HEIGHT"), &value};
    ASSERT_EQ(m->query(m, IMAGE_QUERY_NUMBER, 2, height), 0);
    EXPECT_EQ(value, c.height);
    void* dpi[] = {const_cast<char*>("XDPI"), &value};
    ASSERT_EQ(m->query(m, IMAGE_QUERY_NUMBER, 2, dpi), 0);
    EXPECT_NEAR(value, c.x_dpi, 0.01);
    void* other[] = {const_cast<char*>("DEPTH"), &value};
    EXPECT_NE(m->query(m, IMAGE_QUERY_NUMBER, 2, other), 0);
    EXPECT_EQ(m->query(m, IMAGE_QUERY_CLOSE, 0, nullptr), 0);
    EXPECT_NE(m->query(m, IMAGE_QUERY_TEXT, 2, text), 0);  // closed
  }
  // Cut short, not an image, missing, and a reference the host names.
  for (const char* bad : {"cut.png", "notimage.png", "missing.png"}) {
    const std::string path = image(bad);
    void* open[] = {const_cast<char*>(path.c_str())};
    EXPECT_NE(m->query(m, IMAGE_QUERY_OPEN, 1, open), 0) << bad;
  }
  host::fileref_set("PICREF", image("p100.png"));
  void* by_reference[] = {const_cast<char*>("PICREF  ")};
  EXPECT_EQ(m->query(m, IMAGE_QUERY_OPEN, 1, by_reference), 0);
  host::fileref_set("PICREF", "");
  m->term(m);
  EXPECT_EQ(hostimpl::host_module_unload(handle), ST_OK);
}

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// 5008 scales a drawing read by 4010 to a new pixel size: every mark's
// coordinates follow, the PNG and the SVG come out at the new size, and a
// size outside 1 to 10,000 leaves the drawing as it was.
TEST_F(ComponentLoaderTest, TheImageModuleResizesADrawing) {
  void* handle = nullptr;
  const ImageModuleEntryFn fn = image_module_entry(&handle);
  ASSERT_NE(fn, nullptr);
  ImageModuleRecord* m = fn(nullptr, nullptr);
  ASSERT_NE(m, nullptr);
  m->handle = handle;
  ASSERT_EQ(m->init(m, 4), 0);

  host::Drawing d;
  d.width = 200;
  d.height = 100;
  host::Mark bar;
  bar.area = true;
  bar.colour = 0x3366CC;
  bar.xy = {20, 10, 40, 80};
  bar.text = "A: 8";
  host::Mark point;
  point.shape = host::MarkShape::Circle;
  point.area = true;
  point.xy = {100, 50, 5};
  point.text = "3: 4";
  d.marks = {bar, point};
  const std::string dir = ::testing::TempDir() + "qor_resize_" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  const std::string form = dir + "/in.draw";
  std::string error;
  ASSERT_TRUE(host::file_write_all(form, host::drawing_form_write(d), &error)) << error;

  int32_t id = 0;
  void* make[] = {const_cast<char*>("NEW_IID"), &id};
  int32_t w = 400, h = 300;
  void* size[] = {&w, &h};
  // Nothing is drawn yet: nothing to resize.
  ASSERT_EQ(m->query(m, IMAGE_QUERY_NUMBER, 2, make), 0);
  EXPECT_NE(m->query(m, IMAGE_CMD_RESIZE, 2, size), 0);
  void* open[] = {const_cast<char*>(form.c_str()), const_cast<char*>("FORMAT=AUTODET")};
  ASSERT_EQ(m->query(m, IMAGE_QUERY_OPEN, 2, open), 0);
  void* select[] = {&id};
  ASSERT_EQ(m->query(m, IMAGE_CMD_SELECT, 1, select), 0);
  EXPECT_NE(m->query(m, IMAGE_CMD_RESIZE, 1, size), 0);  // one size is not enough

  // Sizes refused: the drawing keeps its 200 by 100.
  const int32_t bad[][2] = {{0, 100}, {100, 0}, {-5, 100}, {10001, 100}, {100, 10001}};
  for (const auto& b : bad) {
    SCOPED_TRACE(std::to_string(b[0]) + "x" + std::to_string(b[1]));
    w = b[0];
    h = b[1];
    EXPECT_NE(m->query(m, IMAGE_CMD_RESIZE, 2, size), 0);
    double value = 0;
    void* width[] = {const_cast<char*>("WIDTH"), &value};
    ASSERT_EQ(m->query(m, IMAGE_QUERY_NUMBER, 2, width), 0);
    EXPECT_EQ(value, 200);
  }

  w = 400;
  h = 300;
  ASSERT_EQ(m->query(m, IMAGE_CMD_RESIZE, 2, size), 0);
  double value = 0;
  void* height[] = {const_cast<char*>("HEIGHT"), &value};
  ASSERT_EQ(m->query(m, IMAGE_QUERY_NUMBER, 2, height), 0);
  EXPECT_EQ(value, 300);
  const std::string svg = dir + "/out.svg", png = dir + "/out.png";
  void* write_svg[] = {const_cast<char*>(svg.c_str()), const_cast<char*>("FORMAT=SVG")};
  ASSERT_EQ(m->query(m, IMAGE_CMD_WRITE, 2, write_svg), 0);
  void* write_png[] = {const_cast<char*>(png.c_str()), const_cast<char*>("FORMAT=PNG")};
  ASSERT_EQ(m->query(m, IMAGE_CMD_WRITE, 2, write_png), 0);

  // Twice as wide and three times as high; the marker's radius by the smaller.
  const std::string text = file_text(svg);
  EXPECT_NE(text.find("width=\"400\" height=\"300\""), std::string::npos) << text;
  EXPECT_NE(text.find("<rect x=\"40.00\" y=\"30.00\" width=\"80.00\" height=\"240.00\""),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("<circle cx=\"200.00\" cy=\"150.00\" r=\"10.00\""), std::string::npos)
      << text;
  EXPECT_EQ(std::system(("xmllint --noout " + svg).c_str()), 0);
  const std::string bytes = file_text(png);
  host::ImageFacts facts;
  ASSERT_TRUE(host::image_facts_of_bytes(reinterpret_cast<const uint8_t*>(bytes.data()),
                                         bytes.size(), &facts, &error))
      << error;
  EXPECT_EQ(facts.format, "PNG");
  EXPECT_EQ(facts.width, 400);
  EXPECT_EQ(facts.height, 300);
  // The module stays loaded, as in a run: once it has drawn text it keeps
  // its font face for the life of the process.
  m->term(m);
  std::filesystem::remove_all(dir);
}

TEST_F(ComponentLoaderTest, OnlyPlainNamesFromTheModuleFolderLoad) {
  struct Case {
    const char* name;
    int32_t message;
  };
  const Case cases[] = {{"../qorpe", 730}, {"a/b     ", 730}, {"        ", 730}, {"NOSUCH  ", 731}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::host_records_clear();
    void* handle = reinterpret_cast<void*>(1);
    EXPECT_TRUE(status_failed(hostimpl::host_module_load(nullptr, c.name, 0, 1, &handle)));
    EXPECT_EQ(handle, nullptr);
    EXPECT_TRUE(has_message(990, c.message));
  }
}

TEST_F(ComponentLoaderTest, LengthsBecomeDotsAtAResolution) {
  struct Case {
    LengthValue length;
    double resolution;
    int32_t unit;
    double dots;
  };
  const Case cases[] = {
      {{1, SU_IN, 0, 0}, 96, -1, 96},     {{72, SU_PT, 0, 0}, 96, -1, 96},
      {{2.54, SU_CM, 0, 0}, 100, -1, 100}, {{25.4, SU_MM, 0, 0}, 100, -1, 100},
      {{96, SU_PX, 0, 0}, 300, -1, 300},  {{6, SU_PC, 0, 0}, 72, -1, 72},
      {{720, SU_NONE, 0, 0}, 96, -1, 720}, {{1, SU_PT, 0, 0}, 72, SU_IN, 72},
      {{1, SU_IN, 0, 0}, 300, kLengthOwnUnit, 300},
  };
  for (const Case& c : cases) {
    double out = -1;
    ASSERT_EQ(hostimpl::host_length_to_number(&c.length, c.resolution, c.unit, nullptr, 0, &out),
              ST_OK);
    EXPECT_NEAR(out, c.dots, 1e-9);
  }
  double out = 0;
  const LengthValue bad_unit{1, 99, 0, 0};
  EXPECT_TRUE(
      status_failed(hostimpl::host_length_to_number(&bad_unit, 96, -1, nullptr, 0, &out)));
  const LengthValue nan{std::nan(""), SU_IN, 0, 0};
  EXPECT_TRUE(status_failed(hostimpl::host_length_to_number(&nan, 96, -1, nullptr, 0, &out)));
  EXPECT_TRUE(status_failed(hostimpl::host_length_to_number(nullptr, 96, -1, nullptr, 0, &out)));
}

TEST_F(ComponentLoaderTest, FixedRecordStreamsEndWithTheirShortRecord) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("qor_fixed_" + std::to_string(::getpid()));
  std::string bytes(300, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 256);
  bytes[10] = '\n';  // no line ends in fixed records
  std::ofstream(file, std::ios::binary) << bytes;
  host::fileref_set("FIXED", file.string());
  FileStreamRequest request{};
  request.kind = kStreamKindFixed;
  request.record_maximum = kImageRecordLength;
  void* stream = nullptr;
  ASSERT_EQ(hostimpl::host_file_open_stream(&stream, "FIXED   ", nullptr, &request), ST_OK);
  std::string read;
  std::vector<int32_t> lengths;
  for (;;) {
    const char* record = nullptr;
    int32_t length = 0;
    const Status s = hostimpl::host_file_read_record(stream, &record, &length, nullptr);
    if (s == kStreamEnd) break;
    ASSERT_EQ(s, ST_OK);
    lengths.push_back(length);
    read.append(record, static_cast<size_t>(length));
  }
  EXPECT_EQ(lengths, (std::vector<int32_t>{256, 44}));
  EXPECT_EQ(read, bytes);
  EXPECT_EQ(static_cast<uint32_t>(kStreamEnd) & 0x803fffffu, 0x801u);
  hostimpl::host_file_close_stream(stream);
  host::fileref_set("FIXED", "");
  std::filesystem::remove(file);
}

TEST_F(ComponentLoaderTest, TextsForComponentsAreTerminatedCopies) {
  HostAllocator* allocator = host::host_allocator();
  char* out = nullptr;
  int32_t length = 0;
  ASSERT_EQ(hostimpl::host_text_encode("PICREF  x", 6, allocator, &out, &length), ST_OK);
  EXPECT_EQ(length, 6);
  EXPECT_STREQ(out, "PICREF");
  allocator->free(allocator, out, 7, ALLOC_BYTES);
  EXPECT_TRUE(status_failed(hostimpl::host_text_encode(nullptr, 3, allocator, &out, &length)));
}

}  // namespace
}  // namespace qor
