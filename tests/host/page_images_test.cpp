// The page writer's pictures: the hexadecimal text of "image_write" events
// decoded back into bytes, and bytes made into pictures or refused.
#include "host/measured/page_images.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qor {
namespace {

// A file that cannot be opened comes back as an empty vector, with no error of its own.
std::vector<uint8_t> file(const char* name) {
  std::ifstream in(std::string(QOR_TEST_DATA) + "/measured/images/" + name, std::ios::binary);
  // The stream buffer iterators take each byte as it stands; formatted reading would skip bytes
  // that look like white space and change the picture.
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
}

TEST(PageImagesTest, HexadecimalDecodesWholeOrNotAtAll) {
  struct Case {
    const char* hex;
    bool ok;
    std::vector<uint8_t> bytes;  // after the two already there
  };
  const Case cases[] = {
      {"", true, {}},
      {"00ff7A", true, {0x00, 0xff, 0x7a}},
      {"ABcd", true, {0xab, 0xcd}},
      {"abc", false, {}},
      {"0g", false, {}},
      {"12 4", false, {}},
      {"1234zz", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    // Starting with two bytes shows that decoding appends. It also shows that a refusal leaves the
    // output as it was: "1234zz" has two good pairs before the bad one, yet {9, 9} is expected.
    std::vector<uint8_t> out = {9, 9};
    EXPECT_EQ(host::measured::hex_decode_append(c.hex, &out), c.ok);
    std::vector<uint8_t> expected = {9, 9};
    expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(out, expected);
  }
}

// A PNG whose header claims `w` x `h` pixels, with a token image chunk.
std::vector<uint8_t> claimed_png(uint32_t w, uint32_t h) {
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // The length counts the data alone, while the checksum covers the kind and the data, so the two
  // are joined in `body` first.
  auto chunk = [&](const char* kind, const std::vector<uint8_t>& data) {
    const uint32_t n = static_cast<uint32_t>(data.size());
    // PNG numbers go high byte first: 20000 is 0x4E20 and is written 00 00 4E 20.
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(n >> (8 * i)));
    std::vector<uint8_t> body(kind, kind + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    const uint32_t crc = static_cast<uint32_t>(crc32(0, body.data(), body.size()));
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(crc >> (8 * i)));
  };
  std::vector<uint8_t> ihdr;
  for (uint32_t v : {w, h}) {
    for (int i = 3; i >= 0; --i) ihdr.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  chunk("IHDR", ihdr);
  chunk("IDAT", {0x78, 0x9c, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
  chunk("IEND", {});
  return out;
}

TEST(PageImagesTest, PicturesAreDrawnOrRefusedWithAReason) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* type;
    // The width also picks the branch below, so an accepted picture needs a width above zero here.
    int width;  // 0: refused
  };
  // The oversized case claims 20000 x 20000, or 400 million pixels, in a file of a few dozen
  // bytes, so the refusal cannot rest on the length of the input.
  const Case cases[] = {
      {"a PNG", file("logo.png"), "PNG", 120},
      {"a JPEG", file("photo.jpg"), "JPG", 80},
      {"a PNG sent as JPG: the bytes decide", file("p100.png"), "JPG", 4},
      {"a PNG cut short", file("cut.png"), "PNG", 0},
      {"no image at all", file("notimage.png"), "PNG", 0},
      {"a GIF", file("dot.gif"), "GIF", 0},
      {"a PNG claiming too many pixels", claimed_png(20000, 20000), "PNG", 0},
      {"nothing", {}, "PNG", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    cairo_surface_t* s = host::measured::picture_surface(c.type, c.bytes, &error);
    if (c.width == 0) {
      EXPECT_EQ(s, nullptr);
      EXPECT_FALSE(error.empty());
      continue;
    }
    ASSERT_NE(s, nullptr) << error;
    EXPECT_EQ(cairo_image_surface_get_width(s), c.width);
    // A JPEG keeps its own bytes for the PDF.
    const unsigned char* jpeg = nullptr;
    unsigned long length = 0;
    cairo_surface_get_mime_data(s, CAIRO_MIME_TYPE_JPEG, &jpeg, &length);
    // photo.jpg must hand back its full byte count. p100.png also arrives as "JPG" but has width
    // 4, so 0 is expected, as for logo.png. The std::string makes this a comparison of text, not
    // of pointers.
    EXPECT_EQ(length, c.type == std::string("JPG") && c.width == 80 ? c.bytes.size() : 0u);
    cairo_surface_destroy(s);
  }
}

}  // namespace
}  // namespace qor
