/*
 * Packs map points into one binary multi-polygon and turns bytes into hexadecimal digits. The
 * build makes two passes over the points: the first counts polygons, rings and points to size the
 * buffer, the second writes through a cursor and fills in the counts as they become known. A
 * change of id starts a new polygon, and a break between points of the same id starts another ring
 * in the current one. Both passes must apply the same id rule, because the polygon count in the
 * header comes from the first.
 */
#include "graph/describe/describe_geometry.h"

#include <cmath>
#include <cstring>

namespace qor::graph {

namespace {

bool is_break(const double* p) {
  return !std::isfinite(p[0]) || !std::isfinite(p[1]);
}

void put_u32(std::vector<uint8_t>* out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*out)[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Writes at `size` into a vector that already has its full length and never grows it, so the
// caller must reserve enough room first.
struct Writer {
  std::vector<uint8_t>* out;
  size_t size = 0;
  size_t polygon_rings_at = 0;  // where the current polygon's ring count lies
  uint32_t polygon_rings = 0;
  size_t ring_count_at = 0;  // where the current ring's point count lies
  uint32_t ring_points = 0;
  double first[2] = {0, 0};
  double last[2] = {0, 0};

  void bytes(const void* b, size_t n) {
    std::memcpy(out->data() + size, b, n);
    size += n;
  }
  // The kind is stored low byte first: head(3) gives the bytes 1, 0, 3, 0.
  void head(uint16_t kind) {
    const uint8_t order[2] = {1, 0};
    bytes(order, 2);
    const uint8_t k[2] = {static_cast<uint8_t>(kind), static_cast<uint8_t>(kind >> 8)};
    bytes(k, 2);
  }
  void point(const double* p) {
    bytes(p, 16);
    last[0] = p[0];
    last[1] = p[1];
    ++ring_points;
  }
  void ring_start(const double* p) {
    ring_count_at = size;
    size += 8;  // point count and four zero bytes
    ring_points = 0;
    first[0] = p[0];
    first[1] = p[1];
    ++polygon_rings;
    // The polygon's ring count is rewritten at each ring start, so a polygon needs no closing
    // step.
    put_u32(out, polygon_rings_at, polygon_rings);
  }
  void ring_close() {
    // A ring must end on its first point. A triangle of three distinct points gets a fourth and is
    // stored with count 4, while a ring that already returns to its start gets none.
    if (!(last[0] == first[0] && last[1] == first[1])) point(first);
    put_u32(out, ring_count_at, ring_points);
  }
  void polygon_start(const double* p) {
    head(3);
    polygon_rings_at = size;
    size += 4;
    polygon_rings = 0;
    ring_start(p);
  }
};

}  // namespace

void map_geometry_build(const double* points, int32_t count, const uint8_t* ids, int32_t id_length,
                        std::vector<uint8_t>* out) {
  out->clear();
  if (points == nullptr || count < 3 || id_length < 0 || (ids == nullptr && id_length > 0)) return;
  // First pass: how many polygons, rings and points.
  uint64_t polygons = 1, rings = 1, written = 0;
  const uint8_t* previous = nullptr;
  const uint8_t* id = ids;
  // Breaks have no id, so `id` moves on only for real points. Three points of A, a break, three
  // more of A and three of B give 2 polygons, 3 rings and 9 points.
  for (int32_t i = 0; i < count; ++i) {
    const double* p = points + 2 * static_cast<ptrdiff_t>(i);
    if (is_break(p)) {
      ++rings;
      continue;
    }
    if (previous != nullptr && std::memcmp(previous, id, static_cast<size_t>(id_length)) != 0) {
      ++polygons;
      ++rings;
    }
    previous = id;
    id += id_length;
    ++written;
  }
  // Room for every ring closed with one more point.
  out->assign(8 + 32 * polygons + 24 * (rings - polygons) + 16 * (written + rings), 0);
  // The size above is an upper bound. For 2 polygons, 3 rings and 9 points it reserves 288 bytes,
  // of which at most 240 are written; the final resize drops the rest.
  Writer w{out};
  w.head(6);
  put_u32(out, 4, static_cast<uint32_t>(polygons));
  w.size = 8;
  previous = nullptr;
  id = ids;
  bool ring_open = false;
  bool started = false;
  for (int32_t i = 0; i < count; ++i) {
    const double* p = points + 2 * static_cast<ptrdiff_t>(i);
    if (is_break(p)) {
      if (ring_open) w.ring_close();
      // Further breaks in a row find no open ring, so they produce no empty rings.
      ring_open = false;
      continue;
    }
    if (!started) {
      w.polygon_start(p);
      started = ring_open = true;
    } else if (previous != nullptr &&
               std::memcmp(previous, id, static_cast<size_t>(id_length)) != 0) {
      if (ring_open) w.ring_close();
      w.polygon_start(p);
      ring_open = true;
    } else if (!ring_open) {
      w.ring_start(p);
      ring_open = true;
    }
    w.point(p);
    previous = id;
    id += id_length;
  }
  if (ring_open) w.ring_close();
  if (written < 3) {  // no area can be drawn from fewer points
    out->clear();
    return;
  }
  out->resize(w.size);
}

// Writes exactly 2 * count characters and no terminating zero, so `out` needs that much room.
void hex_digits(const uint8_t* bytes, size_t count, char* out) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (size_t i = 0; i < count; ++i) {
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 15];
  }
}

}  // namespace qor::graph
