// The map geometry of the graph description: areas from point and id arrays
// as a little-endian multi-polygon, and its hexadecimal pieces.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "graph/describe/describe_geometry.h"

namespace qor::testing {
namespace {

// Checks the bytes that map_geometry_build makes from flat coordinates and ids. Each test passes
// its points through build, which returns a Built, and reads counts back with u32 or the digits
// with hex. A pair with NaN in either coordinate separates rings and takes no character of the
// ids, so seven pairs with one break go with six ids. Sizes are asserted before offsets are read.
constexpr double kBreak = std::numeric_limits<double>::quiet_NaN();

struct Built {
  std::vector<uint8_t> bytes;
  // Copies four bytes because an offset need not be aligned. Nothing checks the range, so at + 4
  // must not pass the end of bytes.
  uint32_t u32(size_t at) const {
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  }
};

Built build(const std::vector<std::pair<double, double>>& points, const std::string& ids) {
  std::vector<double> flat;
  for (const auto& [x, y] : points) {
    flat.push_back(x);
    flat.push_back(y);
  }
  Built b;
  graph::map_geometry_build(flat.data(), static_cast<int32_t>(points.size()),
                            reinterpret_cast<const uint8_t*>(ids.data()), 1, &b.bytes);
  return b;
}

std::string hex(const std::vector<uint8_t>& bytes) {
  // hex_digits writes into storage that must already exist, two digits a byte.
  std::string out(2 * bytes.size(), ' ');
  graph::hex_digits(bytes.data(), bytes.size(), out.data());
  return out;
}

TEST(MapGeometryTest, ATriangleIsOnePolygonOfOneClosedRing) {
  const Built b = build({{0, 0}, {1, 0}, {1, 1}}, "AAA");
  ASSERT_EQ(b.bytes.size(), 88u);
  const std::string digits = hex(b.bytes);
  EXPECT_EQ(digits.substr(0, 16), "0100060001000000");
  // In pieces of 40 bytes: 80, 80 and 16 digits.
  EXPECT_EQ(digits.size(), 176u);
  EXPECT_EQ(b.u32(8 + 4), 1u);  // rings of the polygon
  // Coordinates begin at 24, after the 8-byte header and 16 bytes of polygon and ring counts; four
  // points of 16 bytes end at 88.
  EXPECT_EQ(b.u32(8 + 8), 4u);  // points of the ring: the first repeated
  double last[2];
  std::memcpy(last, b.bytes.data() + 88 - 16, 16);
  EXPECT_EQ(last[0], 0);
  EXPECT_EQ(last[1], 0);
}

TEST(MapGeometryTest, ShapesOfAreas) {
  struct Case {
    const char* what;
    std::vector<std::pair<double, double>> points;
    std::string ids;
    // The 32 and 24 include the 16 bytes of the repeated first point, so a ring given closed
    // counts four points but no repeat.
    size_t size;  // 8, then 32 a polygon, 24 a further ring, 16 a point
    uint32_t polygons;
  };
  const Case cases[] = {
      {"a closed ring repeats nothing", {{0, 0}, {1, 0}, {1, 1}, {0, 0}}, "AAAA", 88, 1},
      {"fewer than three points", {{0, 0}, {1, 0}}, "AA", 0, 0},
      {"a break makes a second ring",
       {{0, 0}, {1, 0}, {1, 1}, {kBreak, kBreak}, {5, 5}, {6, 5}, {6, 6}},
       "AAAAAA",
       8 + 32 + 24 + 6 * 16,
       1},
      {"a new id makes a second polygon",
       {{0, 0}, {1, 0}, {1, 1}, {5, 5}, {6, 5}, {6, 6}},
       "AAABBB",
       8 + 2 * 32 + 6 * 16,
       2},
      {"breaks only", {{kBreak, 0}, {0, kBreak}, {kBreak, kBreak}}, "", 0, 0},
      {"two breaks in a row leave no empty ring",
       {{0, 0}, {1, 0}, {1, 1}, {kBreak, kBreak}, {kBreak, kBreak}, {5, 5}, {6, 5}, {6, 6}},
       "AAAAAA",
       8 + 32 + 24 + 6 * 16,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Built b = build(c.points, c.ids);
    ASSERT_EQ(b.bytes.size(), c.size);
    // An empty result has no count at offset 4 to read.
    if (c.size > 0) EXPECT_EQ(b.u32(4), c.polygons);
  }
}

}  // namespace
}  // namespace qor::testing
