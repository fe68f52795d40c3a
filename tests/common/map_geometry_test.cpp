// Outlines built from coordinate pairs, decoded back and measured: areas and
// centroids computed by hand, ring closing, holes, segments and separators.
#include "common/map_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace qor {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Ring {
  std::vector<std::pair<double, double>> points;
};
struct Polygon {
  std::vector<Ring> rings;
};

// Reads the bytes back as a reader of the format would, checking every
// header and that nothing is left over.
std::vector<Polygon> decode(const std::vector<uint8_t>& b) {
  std::vector<Polygon> out;
  size_t at = 0;
  auto i32 = [&](size_t p) {
    int32_t v;
    std::memcpy(&v, b.data() + p, 4);
    return v;
  };
  auto u16 = [&](size_t p) {
    uint16_t v;
    std::memcpy(&v, b.data() + p, 2);
    return v;
  };
  EXPECT_GE(b.size(), 8u);
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(u16(2), kGeometryCollection);
  const int32_t polygons = i32(4);
  at = 8;
  for (int32_t p = 0; p < polygons; ++p) {
    EXPECT_EQ(b[at], 1);
    EXPECT_EQ(u16(at + 2), kGeometryPolygon);
    const int32_t rings = i32(at + 4);
    at += 8;
    Polygon poly;
    for (int32_t r = 0; r < rings; ++r) {
      const int32_t points = i32(at);
      EXPECT_EQ(i32(at + 4), 0);
      at += 8;
      Ring ring;
      for (int32_t k = 0; k < points; ++k) {
        double xy[2];
        std::memcpy(xy, b.data() + at, 16);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b.data() + at) % 8, 0u);
        ring.points.emplace_back(xy[0], xy[1]);
        at += 16;
      }
      poly.rings.push_back(ring);
    }
    out.push_back(poly);
  }
  EXPECT_EQ(at, b.size());
  return out;
}

std::vector<uint8_t> build(const std::vector<double>& pairs, const std::vector<int32_t>& starts) {
  const int32_t n = static_cast<int32_t>(pairs.size() / 2);
  const int64_t size =
      map_geometry_size(pairs.data(), n, starts.data(), static_cast<int32_t>(starts.size()));
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  const int64_t length = map_geometry_write(pairs.data(), n, starts.data(),
                                            static_cast<int32_t>(starts.size()), bytes.data());
  EXPECT_LE(length, size);
  bytes.resize(static_cast<size_t>(length));
  // The one-pass form, in every room from none to more than enough: the
  // same bytes when the room holds the size, else -1 and the size, and
  // never a byte written past the room (the guard bytes after it stay).
  constexpr uint8_t kGuard = 0xA5;
  for (int64_t room = 0; room <= size + 16; ++room) {
    std::vector<uint8_t> out(static_cast<size_t>(room) + 64, kGuard);
    int64_t needed = -7;
    const int64_t got =
        map_geometry_write_within(pairs.data(), n, starts.data(),
                                  static_cast<int32_t>(starts.size()), out.data(), room, &needed);
    if (size > 0 && room < size) {
      EXPECT_EQ(got, -1) << room;
      EXPECT_EQ(needed, size) << room;
    } else {
      EXPECT_EQ(got, length) << room;
      EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), out.begin())) << room;
    }
    EXPECT_TRUE(std::all_of(out.begin() + room, out.end(), [](uint8_t b) { return b == kGuard; }))
        << room;
  }
  return bytes;
}

// Signed area and centroid of a closed ring by the shoelace formula.
struct Moments {
  double area = 0, cx = 0, cy = 0;
};
Moments ring_moments(const Ring& r) {
  Moments m;
  for (size_t i = 0; i + 1 < r.points.size(); ++i) {
    const auto [x0, y0] = r.points[i];
    const auto [x1, y1] = r.points[i + 1];
    const double c = x0 * y1 - x1 * y0;
    m.area += c / 2;
    m.cx += (x0 + x1) * c / 6;
    m.cy += (y0 + y1) * c / 6;
  }
  return m;
}
// An outer ring less its holes, whatever their orientation.
Moments polygon_moments(const Polygon& p) {
  Moments total;
  for (size_t i = 0; i < p.rings.size(); ++i) {
    Moments m = ring_moments(p.rings[i]);
    const double sign = (m.area < 0 ? -1 : 1) * (i == 0 ? 1 : -1);
    total.area += sign * m.area;
    total.cx += sign * m.cx;
    total.cy += sign * m.cy;
  }
  total.cx /= total.area;
  total.cy /= total.area;
  return total;
}

TEST(MapGeometry, TriangleIsOneClosedRingOf88Bytes) {
  const auto bytes = build({0, 0, 4, 0, 0, 3}, {0});
  ASSERT_EQ(bytes.size(), 88u);
  const auto polys = decode(bytes);
  ASSERT_EQ(polys.size(), 1u);
  ASSERT_EQ(polys[0].rings.size(), 1u);
  const Ring& r = polys[0].rings[0];
  ASSERT_EQ(r.points.size(), 4u);
  EXPECT_EQ(r.points.front(), r.points.back());
  const Moments m = polygon_moments(polys[0]);
  EXPECT_DOUBLE_EQ(m.area, 6.0);
  EXPECT_DOUBLE_EQ(m.cx, 4.0 / 3.0);
  EXPECT_DOUBLE_EQ(m.cy, 1.0);
}

TEST(MapGeometry, SquareWithAHoleAfterASeparator) {
  // A 4x4 square, then a 2x2 hole from (1,1): area 12, centroid (2,2)
  // moved by nothing; an off-centre hole moves it.
  const auto bytes = build({0, 0, 4, 0, 4, 4, 0, 4, kNaN, kNaN, 1, 1, 3, 1, 3, 3, 1, 3}, {0});
  const auto polys = decode(bytes);
  ASSERT_EQ(polys.size(), 1u);
  ASSERT_EQ(polys[0].rings.size(), 2u);
  EXPECT_EQ(polys[0].rings[0].points.size(), 5u);
  EXPECT_EQ(polys[0].rings[1].points.size(), 5u);
  const Moments m = polygon_moments(polys[0]);
  EXPECT_DOUBLE_EQ(m.area, 12.0);
  EXPECT_DOUBLE_EQ(m.cx, 2.0);
  EXPECT_DOUBLE_EQ(m.cy, 2.0);

  const auto off = decode(build({0, 0, 4, 0, 4, 4, 0, 4, kNaN, 0, 0, 0, 2, 0, 2, 2, 0, 2}, {}));
  const Moments n = polygon_moments(off[0]);
  EXPECT_DOUBLE_EQ(n.area, 12.0);
  // (16 * 2 - 4 * 1) / 12 in both coordinates.
  EXPECT_DOUBLE_EQ(n.cx, 28.0 / 12.0);
  EXPECT_DOUBLE_EQ(n.cy, 28.0 / 12.0);
}

TEST(MapGeometry, ShapesOfPairListsAndSegments) {
  struct Case {
    const char* what;
    std::vector<double> pairs;
    std::vector<int32_t> starts;
    std::vector<std::vector<size_t>> ring_sizes;  // per polygon
  } cases[] = {
      {"closed input is not closed again", {0, 0, 1, 0, 1, 1, 0, 0}, {0}, {{4}}},
      {"two pairs make no outline", {0, 0, 1, 1}, {0}, {}},
      {"a leading separator is ignored", {kNaN, kNaN, 0, 0, 1, 0, 1, 1}, {0}, {{4}}},
      {"a leading separator then a new segment drops the empty polygon",
       {kNaN, kNaN, 0, 0, 1, 0, 1, 1},
       {5, 6},
       {{4}}},
      {"a trailing separator leaves no empty ring", {0, 0, 1, 0, 1, 1, kNaN, kNaN}, {}, {{4}}},
      {"two separators in a row make one break",
       {0, 0, 1, 0, 1, 1, kNaN, kNaN, kNaN, kNaN, 5, 5, 6, 5, 6, 6},
       {},
       {{4, 4}}},
      {"segment starts open polygons",
       {0, 0, 1, 0, 1, 1, 5, 5, 6, 5, 6, 6, 9, 9, 8, 9, 9, 8},
       {10, 13, 16},
       {{4}, {4}, {4}}},
      {"segment starts relative to the first",
       {0, 0, 1, 0, 1, 1, 5, 5, 6, 5, 6, 6},
       {100, 103},
       {{4}, {4}}},
      {"a repeated start opens one polygon",
       {0, 0, 1, 0, 1, 1, 5, 5, 6, 5, 6, 6},
       {0, 3, 3},
       {{4}, {4}}},
      {"a start that does not pass the first ends the list",
       {0, 0, 1, 0, 1, 1, 5, 5, 6, 5, 6, 6},
       {7, 7, 10},
       {{7}}},
      {"a hole inside the second segment",
       {0, 0, 1, 0, 1, 1, 5, 5, 9, 5, 9, 9, kNaN, kNaN, 6, 6, 7, 6, 7, 7},
       {0, 3},
       {{4}, {4, 4}}},
      {"only separators", {kNaN, 0, 0, kNaN, kNaN, kNaN}, {}, {}},
  };
  for (const Case& c : cases) {
    const auto bytes = build(c.pairs, c.starts);
    if (c.ring_sizes.empty()) {
      EXPECT_TRUE(bytes.empty()) << c.what;
      continue;
    }
    const auto polys = decode(bytes);
    std::vector<std::vector<size_t>> got;
    for (const Polygon& p : polys) {
      got.emplace_back();
      for (const Ring& r : p.rings) {
        got.back().push_back(r.points.size());
        EXPECT_EQ(r.points.front(), r.points.back()) << c.what;
      }
    }
    EXPECT_EQ(got, c.ring_sizes) << c.what;
  }
}

// Long runs are scanned several pairs at a time: a separator at any place
// in a block still splits the ring there, and infinities of both signs (no
// NaNs, though their sum is one) do not.
TEST(MapGeometry, SeparatorsAnywhereInLongRuns) {
  for (int at = 1; at < 40; ++at) {
    std::vector<double> pairs;
    for (int i = 0; i < 41; ++i) {
      if (i == at) {
        pairs.insert(pairs.end(), {kNaN, 0});
      } else {
        pairs.insert(pairs.end(), {static_cast<double>(i), static_cast<double>(i % 3)});
      }
    }
    const auto polys = decode(build(pairs, {0}));
    ASSERT_EQ(polys.size(), 1u) << at;
    std::vector<size_t> sizes;
    for (const Ring& r : polys[0].rings) sizes.push_back(r.points.size());
    // A ring of one point is closed already.
    const auto closed = [](int n) { return static_cast<size_t>(n == 1 ? n : n + 1); };
    EXPECT_EQ(sizes, (std::vector<size_t>{closed(at), closed(40 - at)})) << at;
  }
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> pairs;
  for (int i = 0; i < 30; ++i)
    pairs.insert(pairs.end(), {i == 5 ? inf : 1.0 * i, i == 6 ? -inf : 0.0});
  const auto polys = decode(build(pairs, {0}));
  ASSERT_EQ(polys.size(), 1u);
  ASSERT_EQ(polys[0].rings.size(), 1u);
  EXPECT_EQ(polys[0].rings[0].points.size(), 31u);
}

TEST(MapGeometry, ByteIndex) {
  EXPECT_EQ(byte_index("AM=map&DN=x", 11, '&'), 6);
  EXPECT_EQ(byte_index("AM=map&DN=x", 6, '&'), -1);
  EXPECT_EQ(byte_index("abc", 0, 'a'), -1);
  EXPECT_EQ(byte_index("abc", -1, 'a'), -1);
  EXPECT_EQ(byte_index(nullptr, 3, 'a'), -1);
}

}  // namespace
}  // namespace qor
