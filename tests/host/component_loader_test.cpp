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

// The path of a picture in the test data folder, whose root the build supplies as a macro.
std::string image(const char* name) {
  return std::string(QOR_TEST_DATA) + "/measured/images/" + name;
}

bool has_message(int32_t group, int32_t number) {
  // Looks through all the records instead of at the last one, so other messages around the one
  // sought do no harm.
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
  // Each step needs the result of the one before, and the chain stops at the first that fails.
  if (hostimpl::host_loader_context(1, &context) != ST_OK ||
      hostimpl::host_module_load(context, kImageModuleName, kImageModuleLoadFlags, 1, handle) !=
          ST_OK ||
      hostimpl::host_module_entry(*handle, &entry) != ST_OK) {
    return nullptr;
  }
  return reinterpret_cast<ImageModuleEntryFn>(entry);
}

// The image module loaded and started (version 4), or null.
ImageModuleRecord* image_module_started() {
  void* handle = nullptr;
  const ImageModuleEntryFn fn = image_module_entry(&handle);
  // The entry is called with two nulls, the only form it answers.
  ImageModuleRecord* m = fn != nullptr ? fn(nullptr, nullptr) : nullptr;
  if (m == nullptr) return nullptr;
  // Stored before init, so the record already knows its module when it starts.
  m->handle = handle;
  return m->init(m, 4) == 0 ? m : nullptr;
}

// A new image selected and the file read into it as 4010 reads it; the
// status of the read.
int32_t image_begin(ImageModuleRecord* m, const std::string& path) {
  // The number query NEW_IID makes an image and writes its id here; select then makes that image
  // the one later queries work on. Both must come before the open.
  int32_t id = 0;
  void* make[] = {const_cast<char*>("NEW_IID"), &id};
  void* select[] = {&id};
  void* open[] = {const_cast<char*>(path.c_str()), const_cast<char*>("FORMAT=AUTODET")};
  if (m->query(m, IMAGE_QUERY_NUMBER, 2, make) != 0 ||
      m->query(m, IMAGE_CMD_SELECT, 1, select) != 0) {
    return -1;
  }
  return m->query(m, IMAGE_QUERY_OPEN, 2, open);
}

class ComponentLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::host_start();
    // The messages are checked by looking for them, so those of an earlier test must not linger.
    host::host_records_clear();
  }
};

TEST_F(ComponentLoaderTest, TheImageModuleAnswersItsQueries) {
  void* handle = nullptr;
  const ImageModuleEntryFn fn = image_module_entry(&handle);
  ASSERT_NE(fn, nullptr);
  // Called with the handle as its first argument, the entry must refuse.
  EXPECT_EQ(fn(handle, nullptr), nullptr);  // only (0, 0) answers
  ImageModuleRecord* m = fn(nullptr, nullptr);
  ASSERT_NE(m, nullptr);
  m->handle = handle;
  // A version it does not know is refused, but the same record can still be started with version
  // 4.
  EXPECT_NE(m->init(m, 3), 0);
  ASSERT_EQ(m->init(m, 4), 0);
  struct Case {
    const char* file;
    const char* format;
    double width, height, x_dpi;
  };
  // Only dpi300.png is expected to tell a resolution.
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
    // PNG stores whole pixels to the metre: 300 to the inch becomes 11811, which reads back as
    // 299.9994, hence the tolerance.
    EXPECT_NEAR(value, c.x_dpi, 0.01);
    // A property the module does not know is refused with a status.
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
  // The name is padded with blanks to eight characters, and the module has to find the reference
  // all the same.
  void* by_reference[] = {const_cast<char*>("PICREF  ")};
  EXPECT_EQ(m->query(m, IMAGE_QUERY_OPEN, 1, by_reference), 0);
  host::fileref_set("PICREF", "");
  // Ended before the unload, because term is a function inside the module and cannot be called
  // once that is gone.
  m->term(m);
  EXPECT_EQ(hostimpl::host_module_unload(handle), ST_OK);
}

// The whole file as bytes, read in binary so that a PNG arrives unchanged; a file that cannot be
// opened gives an empty string.
std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// 5008 scales a drawing read by 4010 to a new pixel size: every mark's
// coordinates follow, the PNG and the SVG come out at the new size, and a
// size outside 1 to 10,000 leaves the drawing as it was.
TEST_F(ComponentLoaderTest, TheImageModuleResizesADrawing) {
  ImageModuleRecord* m = image_module_started();
  ASSERT_NE(m, nullptr);

  host::Drawing d;
  d.width = 200;
  d.height = 100;
  host::Mark bar;
  bar.area = true;
  bar.colour = 0x3366CC;
  // Left, top, width and height, while the circle below holds its centre and its radius.
  bar.xy = {20, 10, 40, 80};
  bar.text = "A: 8";
  host::Mark point;
  point.shape = host::MarkShape::Circle;
  point.area = true;
  point.xy = {100, 50, 5};
  point.text = "3: 4";
  d.marks = {bar, point};
  // The process id keeps runs side by side out of each other's folder.
  const std::string dir = ::testing::TempDir() + "qor_resize_" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  const std::string form = dir + "/in.draw";
  std::string error;
  // The drawing goes to the module as a file, in its written form, and AUTODET has to recognise
  // it.
  ASSERT_TRUE(host::file_write_all(form, host::drawing_form_write(d), &error)) << error;

  int32_t id = 0;
  void* make[] = {const_cast<char*>("NEW_IID"), &id};
  int32_t w = 400, h = 300;
  // Holds the addresses of w and h, so the later assignments to them change what the next call
  // receives.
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
    // A refusal must come before any mark or size is changed.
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
  // The scales are 400 / 200 = 2 across and 300 / 100 = 3 down. The bar at 20, 10 of 40 by 80
  // becomes 40, 30 of 80 by 240. The circle at 100, 50 moves to 200, 150, and its radius 5 grows
  // by 2 to 10, so it stays round.
  EXPECT_NE(text.find("width=\"400\" height=\"300\""), std::string::npos) << text;
  EXPECT_NE(text.find("<rect x=\"40.00\" y=\"30.00\" width=\"80.00\" height=\"240.00\""),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("<circle cx=\"200.00\" cy=\"150.00\" r=\"10.00\""), std::string::npos)
      << text;
  // xmllint ends with 0 only if the SVG is well-formed XML; the test needs the program on the
  // path.
  EXPECT_EQ(std::system(("xmllint --noout " + svg).c_str()), 0);
  const std::string bytes = file_text(png);
  host::ImageFacts facts;
  // The size is read from the written bytes by the host and not asked of the module, so the file
  // itself is checked.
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

// A BMP file of `bits` a pixel (8 with a palette of 4 colours, 24, or 32
// stored top-down) whose pixels are a pattern of red, green, blue and
// white squares.
std::string bmp_file(int32_t width, int32_t height, int32_t bits) {
  // Held as red, green, blue, whereas BMP stores blue first; that is why the writes below go
  // through indexes 2, 1, 0.
  static constexpr uint8_t kColours[4][3] = {
      {255, 0, 0}, {0, 160, 0}, {0, 0, 255}, {255, 255, 255}};
  const bool top_down = bits == 32;
  const int32_t palette = bits == 8 ? 4 : 0;
  // BMP rows are padded to a multiple of four bytes. A row of 13 pixels at 8 bits takes (104 + 31)
  // / 32 * 4 = 16 bytes, and 17 pixels at 24 bits take 52 for their 51 bytes of colour.
  const int32_t stride = (bits * width + 31) / 32 * 4;
  // The file header has 14 bytes and the info header 40, followed by four bytes for each palette
  // entry: the pixels of the 8-bit file start at 70.
  const int32_t offset = 54 + 4 * palette;
  std::string b(static_cast<size_t>(offset + stride * height), '\0');
  // Writes the lowest byte first, as BMP wants, whatever the byte order of the machine.
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, static_cast<uint32_t>(b.size()));
  put32(10, static_cast<uint32_t>(offset));
  put32(14, 40);
  put32(18, static_cast<uint32_t>(width));
  // A negative height is how BMP says that the first stored row is the top one.
  put32(22, static_cast<uint32_t>(top_down ? -height : height));
  b[26] = 1;
  b[28] = static_cast<char>(bits);
  put32(38, 3780);  // 96 to the inch
  put32(42, 3780);
  put32(46, static_cast<uint32_t>(palette));
  for (int32_t i = 0; i < palette; ++i) {
    b[54 + 4 * i] = static_cast<char>(kColours[i][2]);
    b[55 + 4 * i] = static_cast<char>(kColours[i][1]);
    b[56 + 4 * i] = static_cast<char>(kColours[i][0]);
  }
  for (int32_t y = 0; y < height; ++y) {
    // Without the negative height the bottom row is stored first: with 9 rows, the top one goes to
    // row 8.
    const int32_t row = top_down ? y : height - 1 - y;
    for (int32_t x = 0; x < width; ++x) {
      // Squares of 4 by 4 pixels whose colour moves on by one to the right and downwards: pixel 5,
      // 4 gives 1 + 1 = 2, blue. A flipped or shifted image therefore shows at once.
      const int32_t c = (x / 4 + y / 4) % 4;
      const size_t at = static_cast<size_t>(offset + row * stride);
      if (bits == 8) {
        b[at + x] = static_cast<char>(c);
      } else {
        // Whole bytes, as bits is 24 or 32 here; at 32 the fourth byte of the pixel stays zero.
        const size_t p = at + static_cast<size_t>(x * bits / 8);
        b[p] = static_cast<char>(kColours[c][2]);
        b[p + 1] = static_cast<char>(kColours[c][1]);
        b[p + 2] = static_cast<char>(kColours[c][0]);
      }
    }
  }
  return b;
}

// 4020 converts a raster image that 4010 read (PNG, JPEG, GIF, BMP, told by
// their first bytes) into PNG, SVG (the image embedded) and GIF; 5008
// scales it. A reader of its own (python's imaging library) decodes every
// source and every output and compares them pixel by pixel; xmllint reads
// the SVGs.
TEST_F(ComponentLoaderTest, TheImageModuleConvertsRasterImages) {
  ImageModuleRecord* m = image_module_started();
  ASSERT_NE(m, nullptr);
  const std::string dir = ::testing::TempDir() + "qor_raster_" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  std::string error;
  // The widths give three row endings: 13 pixels at 8 bits need three bytes of padding, 17 at 24
  // need one and 8 at 32 need none.
  ASSERT_TRUE(host::file_write_all(dir + "/b8.bmp", bmp_file(13, 9, 8), &error));
  ASSERT_TRUE(host::file_write_all(dir + "/b24.bmp", bmp_file(17, 10, 24), &error));
  ASSERT_TRUE(host::file_write_all(dir + "/b32.bmp", bmp_file(8, 12, 32), &error));
  // A GIF of a drawing: two bars on white.
  host::Drawing bars;
  bars.width = 30;
  bars.height = 20;
  bars.marks.resize(3);
  // The white ground covers all 30 by 20 and comes first, so that the two bars are painted over
  // it.
  bars.marks[0].colour = 0xFFFFFF;
  bars.marks[0].xy = {0, 0, 30, 20};
  bars.marks[1].colour = 0x336699;
  bars.marks[1].xy = {4, 5, 8, 15};
  bars.marks[2].colour = 0xCC6633;
  bars.marks[2].xy = {16, 10, 8, 10};
  ASSERT_TRUE(host::drawing_gif(bars, dir + "/bars.gif", &error)) << error;
  struct Source {
    std::string path, name, format;
  };
  const Source sources[] = {
      {image("logo.png"), "logo", "PNG"}, {image("photo.jpg"), "photo", "JFIF"},
      {dir + "/bars.gif", "bars", "GIF"}, {dir + "/b8.bmp", "b8", "BMP"},
      {dir + "/b24.bmp", "b24", "BMP"},   {dir + "/b32.bmp", "b32", "BMP"}};
  // Pairs of source and output, each with a blank before it, which become the arguments of the
  // checker.
  std::string list;
  for (const Source& s : sources) {
    SCOPED_TRACE(s.name);
    for (const char* format : {"PNG", "SVG", "GIF"}) {
      // A new image for every output, so that no conversion builds on the one before.
      ASSERT_EQ(image_begin(m, s.path), 0);
      char told[kImagePropertyTextSize] = {};
      void* ask[] = {const_cast<char*>("FORMAT"), told};
      ASSERT_EQ(m->query(m, IMAGE_QUERY_TEXT, 2, ask), 0);
      EXPECT_EQ(std::string(told), s.format);
      // The ending is the format in capitals. The checker chooses its way of reading by .SVG and
      // .GIF, and the xmllint call picks its files by *.SVG.
      const std::string out = dir + "/" + s.name + "." + format;
      const std::string option = std::string("FORMAT=") + format;
      void* write[] = {const_cast<char*>(out.c_str()), const_cast<char*>(option.c_str())};
      ASSERT_EQ(m->query(m, IMAGE_CMD_WRITE, 2, write), 0);
      list += " " + s.path + " " + out;
    }
  }
  // Scaled: the logo at 60 by 96, written as PNG.
  ASSERT_EQ(image_begin(m, image("logo.png")), 0);
  int32_t w = 60, h = 96;
  void* size[] = {&w, &h};
  ASSERT_EQ(m->query(m, IMAGE_CMD_RESIZE, 2, size), 0);
  const std::string scaled = dir + "/scaled.png";
  void* write[] = {const_cast<char*>(scaled.c_str()), const_cast<char*>("FORMAT=PNG")};
  ASSERT_EQ(m->query(m, IMAGE_CMD_WRITE, 2, write), 0);
  // A format the module does not write, a file that is no image and a GIF
  // cut short.
  const std::string jpeg = dir + "/x.jpg";
  // JFIF is a format the module reads and names, but it does not write it.
  void* write_jpeg[] = {const_cast<char*>(jpeg.c_str()), const_cast<char*>("FORMAT=JFIF")};
  EXPECT_NE(m->query(m, IMAGE_CMD_WRITE, 2, write_jpeg), 0);
  // Above zero, not just unequal: -1 would mean that no image could be made, whereas here the read
  // itself must refuse.
  EXPECT_GT(image_begin(m, image("notimage.png")), 0);
  // After the failed read the new image is empty, so there is nothing to write.
  EXPECT_NE(m->query(m, IMAGE_CMD_WRITE, 2, write), 0);
  ASSERT_EQ(image_begin(m, image("dot.gif")), 0);  // its header reads
  const std::string from_cut = dir + "/cut.png";
  void* write_cut[] = {const_cast<char*>(from_cut.c_str()), const_cast<char*>("FORMAT=PNG")};
  // The open looked no further than the header, so the cut is noticed only when the pixels are
  // needed.
  EXPECT_NE(m->query(m, IMAGE_CMD_WRITE, 2, write_cut), 0);
  // A refused write must not leave a file behind.
  EXPECT_FALSE(std::filesystem::exists(jpeg));
  EXPECT_FALSE(std::filesystem::exists(from_cut));

  const std::string checker = dir + "/check.py";
  // The script takes its last argument as the scaled picture and the rest as pairs. PNG and the
  // picture inside an SVG must match the source exactly. For a GIF, 216 colours are six levels to
  // a channel, 51 apart, so the nearest level is at most 25.5 away, hence the limit of 26.
  ASSERT_TRUE(host::file_write_all(checker, R"PY(
import base64, io, re, sys
from PIL import Image
def rgb(im):
    return im.convert("RGB")
args = sys.argv[1:]
scaled = args.pop()
for source, out in zip(args[0::2], args[1::2]):
    want = rgb(Image.open(source))
    if out.endswith(".SVG"):
        text = open(out).read()
        m = re.search(r'<image x="0" y="0" width="(\d+)" height="(\d+)" '
                      r'xlink:href="data:image/png;base64,([A-Za-z0-9+/=]+)"', text)
        assert m and (int(m.group(1)), int(m.group(2))) == want.size, out
        got = Image.open(io.BytesIO(base64.b64decode(m.group(3))))
    else:
        got = Image.open(out)
    assert got.format == ("GIF" if out.endswith(".GIF") else "PNG"), (out, got.format)
    got = rgb(got)
    assert got.size == want.size, (out, got.size, want.size)
    # A GIF holds a palette of 216 colours: each channel within a step.
    limit = 26 if out.endswith(".GIF") else 0
    worst = max(abs(a - b) for p, q in zip(got.getdata(), want.getdata()) for a, b in zip(p, q))
    assert worst <= limit, (out, worst)
im = Image.open(scaled)
assert im.format == "PNG" and im.size == (60, 96), im.size
print("ok")
)PY",
                                   &error));
  // A failed assertion in the script gives an exit status other than 0.
  EXPECT_EQ(std::system(("/usr/bin/python3 " + checker + list + " " + scaled).c_str()), 0);
  EXPECT_EQ(std::system(("xmllint --noout " + dir + "/*.SVG").c_str()), 0);
  m->term(m);
  std::filesystem::remove_all(dir);
}

TEST_F(ComponentLoaderTest, OnlyPlainNamesFromTheModuleFolderLoad) {
  struct Case {
    const char* name;
    int32_t message;
  };
  // A path or a blank name is refused with 730 because of its form; NOSUCH is a proper name
  // without a module, which gives 731.
  const Case cases[] = {{"../qorpe", 730}, {"a/b     ", 730}, {"        ", 730}, {"NOSUCH  ", 731}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::host_records_clear();
    // Not null at the start, so the check below proves that a failed load clears the handle.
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
  // Units with a size in the world go through the inch: 72 points, 2.54 cm, 25.4 mm and 6 picas
  // are one inch each and give the resolution itself. Pixels and bare numbers stay as they are, so
  // 96 pixels at 300 remain 96. In the case with SU_IN the unit argument outranks the value's own:
  // 1 counts as one inch and gives 72, not 1.
  const Case cases[] = {
      {{1, SU_IN, 0, 0}, 96, -1, 96},
      {{72, SU_PT, 0, 0}, 96, -1, 96},
      {{2.54, SU_CM, 0, 0}, 100, -1, 100},
      {{25.4, SU_MM, 0, 0}, 100, -1, 100},
      {{96, SU_PX, 0, 0}, 300, -1, 300},
      {{6, SU_PC, 0, 0}, 72, -1, 72},
      {{720, SU_NONE, 0, 0}, 96, -1, 720},
      {{1, SU_PT, 0, 0}, 72, SU_IN, 72},
      {{1, SU_IN, 0, 0}, 300, kLengthOwnUnit, 300},
  };
  for (const Case& c : cases) {
    double out = -1;
    ASSERT_EQ(hostimpl::host_length_to_number(&c.length, c.resolution, c.unit, nullptr, 0, &out),
              ST_OK);
    // The divisions by 2.54 and 25.4 need not come out exact in binary.
    EXPECT_NEAR(out, c.dots, 1e-9);
  }
  double out = 0;
  // A unit that does not exist, a length that is no number and a missing length all fail by
  // status.
  const LengthValue bad_unit{1, 99, 0, 0};
  EXPECT_TRUE(status_failed(hostimpl::host_length_to_number(&bad_unit, 96, -1, nullptr, 0, &out)));
  const LengthValue nan{std::nan(""), SU_IN, 0, 0};
  EXPECT_TRUE(status_failed(hostimpl::host_length_to_number(&nan, 96, -1, nullptr, 0, &out)));
  EXPECT_TRUE(status_failed(hostimpl::host_length_to_number(nullptr, 96, -1, nullptr, 0, &out)));
}

TEST_F(ComponentLoaderTest, FixedRecordStreamsEndWithTheirShortRecord) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("qor_fixed_" + std::to_string(::getpid()));
  std::string bytes(300, '\0');
  // Runs through every byte value, zero included, so a reader that treats the record as text would
  // lose some.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 256);
  bytes[10] = '\n';  // no line ends in fixed records
  // The stream is a temporary, closed at the end of this statement, so the bytes are on file
  // before the host opens it.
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
    // The end comes as a status of its own on the read after the short record, so the last 44
    // bytes still arrive with ST_OK.
    if (s == kStreamEnd) break;
    ASSERT_EQ(s, ST_OK);
    lengths.push_back(length);
    // Added by length, as the record holds zero bytes.
    read.append(record, static_cast<size_t>(length));
  }
  // 300 bytes at 256 to a record leave 44 for the last.
  EXPECT_EQ(lengths, (std::vector<int32_t>{256, 44}));
  EXPECT_EQ(read, bytes);
  // The mask keeps the sign bit, so this also says that the end of the stream is not a negative
  // status, the kind that means failure.
  EXPECT_EQ(static_cast<uint32_t>(kStreamEnd) & 0x803fffffu, 0x801u);
  hostimpl::host_file_close_stream(stream);
  host::fileref_set("FIXED", "");
  std::filesystem::remove(file);
}

TEST_F(ComponentLoaderTest, TextsForComponentsAreTerminatedCopies) {
  HostAllocator* allocator = host::host_allocator();
  char* out = nullptr;
  int32_t length = 0;
  // Length 6 stops before the blanks and the x, so the copy must end with a zero of its own and
  // cannot lean on the source for one.
  ASSERT_EQ(hostimpl::host_text_encode("PICREF  x", 6, allocator, &out, &length), ST_OK);
  EXPECT_EQ(length, 6);
  EXPECT_STREQ(out, "PICREF");
  // The copy belongs to the caller and goes back to the allocator that made it, with its full
  // size: 6 characters and the closing zero.
  allocator->free(allocator, out, 7, ALLOC_BYTES);
  EXPECT_TRUE(status_failed(hostimpl::host_text_encode(nullptr, 3, allocator, &out, &length)));
}

}  // namespace
}  // namespace qor
