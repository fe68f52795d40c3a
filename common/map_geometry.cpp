// Outlines built from coordinate pairs: one walk over the pairs serves both
// the size estimate and the writing, so the two always agree on where
// segments start and rings separate.
#include "common/map_geometry.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "common/host.h"
#include "common/named_store.h"
#include "common/support.h"

namespace qor {
namespace {

// Where the pairs are cut into segments: the pair index of the next segment
// start, relative to the first start; 0 when no later segment starts.
struct Segments {
  const int32_t* starts;
  int32_t count;
  int32_t k = 0;

  int32_t boundary() const {
    if (starts == nullptr || k + 1 >= count) return 0;
    const int64_t b = static_cast<int64_t>(starts[k + 1]) - starts[0];
    return b > 0 && b <= INT32_MAX ? static_cast<int32_t>(b) : 0;
  }
  // Whether the point at pair index i starts a new segment; moves past every
  // start at or before i (repeated starts make no empty polygons).
  bool starts_at(int32_t i) {
    int32_t b = boundary();
    if (b <= 0 || i < b) return false;
    while (b > 0 && i >= b) {
      ++k;
      b = boundary();
    }
    return true;
  }
};

// A pair with a NaN in either coordinate (checked inline: it runs once per
// pair on outlines of thousands of points).
inline bool separator(const double* pair) {
  return std::isnan(pair[0]) || std::isnan(pair[1]);
}

typedef double Two __attribute__((vector_size(16)));
typedef int64_t TwoMasks __attribute__((vector_size(16)));
struct Block {
  Two v[8];
};

// Loads eight pairs into `b`; true when none holds a NaN. A value unequal
// to itself is a NaN: the sixteen comparisons are independent, two doubles
// to a vector. The pairs stream in from memory, so those a kilobyte on are
// asked for early.
inline bool block_load(const double* q, Block* b) {
  __builtin_prefetch(q + 128);
  std::memcpy(b->v, q, sizeof b->v);
  const Two* v = b->v;
  const TwoMasks m = ((v[0] != v[0]) | (v[1] != v[1])) | ((v[2] != v[2]) | (v[3] != v[3])) |
                     ((v[4] != v[4]) | (v[5] != v[5])) | ((v[6] != v[6]) | (v[7] != v[7]));
  return (m[0] | m[1]) == 0;
}

// Where the run of points from i ends at the latest: the next segment start
// or the end of the pairs.
int32_t run_limit(int32_t i, int32_t count, int32_t boundary) {
  return boundary > i && boundary < count ? boundary : count;
}

// The end of the run of points from i (not a separator): the next
// separator, the next segment start or the end of the pairs.
int32_t run_end(const double* pairs, int32_t i, int32_t count, int32_t boundary) {
  const int32_t limit = run_limit(i, count, boundary);
  int32_t j = i + 1;
  Block b;
  while (j + 8 <= limit && block_load(pairs + 2 * j, &b)) j += 8;
  while (j < limit && !separator(pairs + 2 * j)) ++j;
  return j;
}

// Copies the run of points from i (not a separator) up to the next
// separator or `limit` into `out`, reading each pair once; returns its end.
int32_t run_copy(const double* pairs, int32_t i, int32_t limit, uint8_t* out) {
  int32_t j = i;
  Block b;
  while (j + 8 <= limit && block_load(pairs + 2 * j, &b)) {
    std::memcpy(out + 16 * static_cast<size_t>(j - i), b.v, sizeof b.v);
    j += 8;
  }
  for (; j < limit && !separator(pairs + 2 * j); ++j)
    std::memcpy(out + 16 * static_cast<size_t>(j - i), pairs + 2 * j, 16);
  return j;
}

struct Writer {
  uint8_t* out;
  int64_t pos = 0;
  void u8(uint8_t v) { out[pos++] = v; }
  void u16(uint16_t v) {
    std::memcpy(out + pos, &v, 2);
    pos += 2;
  }
  void i32(int32_t v) {
    std::memcpy(out + pos, &v, 4);
    pos += 4;
  }
  void point(const double* p) {
    std::memcpy(out + pos, p, 16);
    pos += 16;
  }
  int32_t read_i32(int64_t at) const {
    int32_t v;
    std::memcpy(&v, out + at, 4);
    return v;
  }
  void patch_i32(int64_t at, int32_t v) { std::memcpy(out + at, &v, 4); }
};

}  // namespace

int64_t map_geometry_size(const double* pairs, int32_t count, const int32_t* starts,
                          int32_t start_count) {
  if (pairs == nullptr || count <= 2) return 0;
  Segments seg{starts, start_count};
  int64_t points = 0, polygons = 1, rings = 1;
  for (int32_t i = 0; i < count;) {
    if (separator(pairs + 2 * i)) {
      ++rings;
      ++i;
      continue;
    }
    if (seg.starts_at(i)) {
      ++polygons;
      ++rings;
    }
    const int32_t j = run_end(pairs, i, count, seg.boundary());
    points += j - i;
    i = j;
  }
  return 16 * points + 32 * polygons + 24 * (rings - polygons) + 8;
}

namespace {

// One pass that writes the outline and counts its size by the formula of
// map_geometry_size as it goes: before anything is written the count
// already takes it in (a polygon's 32 bytes cover its header, its first
// ring's header and closing point; a further ring's 24 its header and
// closing point), so what is written never passes the count. When the
// count passes `capacity` the writing stops and -1 is returned.
int64_t build(const double* pairs, int32_t count, const int32_t* starts, int32_t start_count,
              uint8_t* out, int64_t capacity) {
  Writer w{out};
  Segments seg{starts, start_count};
  int64_t size = 8 + 32;  // the collection and the first polygon
  if (size > capacity) return -1;
  w.u8(1);
  w.u8(0);
  w.u16(kGeometryCollection);
  w.i32(1);
  int64_t polygon_at = 0, ring_at = 0;
  int32_t ring_points = 0;
  const double* first = nullptr;
  const double* last = nullptr;

  const auto polygon_begin = [&] {
    polygon_at = w.pos;
    w.u8(1);
    w.u8(0);
    w.u16(kGeometryPolygon);
    w.i32(1);
  };
  const auto ring_begin = [&] {
    ring_at = w.pos;
    w.i32(0);
    w.i32(0);
    ring_points = 0;
    first = last = nullptr;
  };
  // Closes the current ring; an empty one is taken out again, and with it
  // a polygon left without rings.
  const auto ring_end = [&] {
    if (ring_points > 0) {
      if (last[0] != first[0] || last[1] != first[1]) {
        w.point(first);
        ++ring_points;
      }
      w.patch_i32(ring_at, ring_points);
      return;
    }
    w.pos = ring_at;
    const int32_t rings = w.read_i32(polygon_at + 4) - 1;
    w.patch_i32(polygon_at + 4, rings);
    if (rings == 0) {
      w.pos = polygon_at;
      w.patch_i32(4, w.read_i32(4) - 1);
    }
  };

  polygon_begin();
  ring_begin();
  for (int32_t i = 0; i < count; ++i) {
    const double* p = pairs + 2 * i;
    if (separator(p)) {
      size += 24;
      if (size > capacity) return -1;
      if (ring_points == 0) continue;
      ring_end();
      w.patch_i32(polygon_at + 4, w.read_i32(polygon_at + 4) + 1);
      ring_begin();
      continue;
    }
    if (seg.starts_at(i)) {
      size += 32;
      if (size > capacity) return -1;
      ring_end();
      w.patch_i32(4, w.read_i32(4) + 1);
      polygon_begin();
      ring_begin();
    }
    // The points up to the next separator or segment start, as many as the
    // room takes (the rest, if any, are the next run's).
    const int64_t room = (capacity - size) / 16;
    if (room < 1) return -1;
    const int32_t end = run_limit(i, count, seg.boundary());
    const int32_t j =
        run_copy(pairs, i, room < end - i ? i + static_cast<int32_t>(room) : end, w.out + w.pos);
    size += 16 * static_cast<int64_t>(j - i);
    w.pos += 16 * static_cast<int64_t>(j - i);
    if (first == nullptr) first = p;
    last = pairs + 2 * (j - 1);
    ring_points += j - i;
    i = j - 1;
  }
  ring_end();
  return w.read_i32(4) > 0 ? w.pos : 0;
}

}  // namespace

int64_t map_geometry_write(const double* pairs, int32_t count, const int32_t* starts,
                           int32_t start_count, uint8_t* out) {
  if (pairs == nullptr || count <= 2 || out == nullptr) return 0;
  return build(pairs, count, starts, start_count, out, INT64_MAX);
}

int64_t map_geometry_write_within(const double* pairs, int32_t count, const int32_t* starts,
                                  int32_t start_count, uint8_t* out, int64_t capacity,
                                  int64_t* out_size) {
  *out_size = 0;
  if (pairs == nullptr || count <= 2) return 0;
  const int64_t written =
      out != nullptr ? build(pairs, count, starts, start_count, out, capacity) : -1;
  // Too big for the room (or no room at all): the size it needs.
  if (written < 0) {
    *out_size = map_geometry_size(pairs, count, starts, start_count);
    return -1;
  }
  return written;
}

namespace {

constexpr char kAccessPrefix[] = "AM=map&DN=";
constexpr int32_t kAccessPrefixLength = 10;
constexpr int32_t kNumberField = 12;

// The estimate the room for each value is counted against.
int64_t access_estimate(int32_t dn_length, const MapAccessVariable* vars, int32_t count) {
  int64_t n = 3 * static_cast<int64_t>(std::max(dn_length, 0)) + kAccessPrefixLength;
  for (int32_t i = 0; i < count; ++i) {
    n += vars[i].name_length + (vars[i].numeric ? kNumberField + 2 : 3 * vars[i].length + 2);
  }
  return n;
}

// Percent-encodes as much of the text as fits in `room` characters.
int32_t encode_bounded(const char* text, int32_t length, char* out, int32_t room) {
  while (length > 0 && url_encode(text, length, nullptr) > room) --length;
  return length > 0 ? url_encode(text, length, out) : 0;
}

}  // namespace

int32_t map_access_capacity(int32_t dn_length, const MapAccessVariable* vars, int32_t count) {
  const int64_t estimate = access_estimate(dn_length, vars, count);
  return static_cast<int32_t>(std::min<int64_t>(estimate * 12 / 10, INT32_MAX));
}

int32_t map_access_string(const char* dn, int32_t dn_length, const MapAccessVariable* vars,
                          int32_t count, const uint8_t* values, char* out, int32_t capacity) {
  const int64_t budget = std::min<int64_t>(access_estimate(dn_length, vars, count), capacity);
  if (budget < kAccessPrefixLength) return 0;
  int32_t n = kAccessPrefixLength;
  std::memcpy(out, kAccessPrefix, kAccessPrefixLength);
  n += encode_bounded(dn, dn_length, out + n, static_cast<int32_t>(budget - n));
  const uint8_t* value = values;
  for (int32_t i = 0; i < count; ++i) {
    const MapAccessVariable& v = vars[i];
    if (n + 2 + v.name_length > budget) break;
    out[n++] = '&';
    std::memcpy(out + n, v.name, static_cast<size_t>(v.name_length));
    n += v.name_length;
    out[n++] = '=';
    const int32_t room = static_cast<int32_t>(budget - n);
    if (v.numeric) {
      double number;
      std::memcpy(&number, value, 8);
      const int32_t width = std::min(kNumberField, room);
      if (width > 0) {
        host_number_format_fixed(number, 99, out + n, -width);
        n += width;
      }
      value += 8;
    } else {
      const char* text = reinterpret_cast<const char*>(value);
      int32_t length = v.length;
      if (const void* zero = std::memchr(text, 0, static_cast<size_t>(length))) {
        length = static_cast<int32_t>(static_cast<const char*>(zero) - text);
      }
      while (length > 0 && text[length - 1] == ' ') --length;
      n += encode_bounded(text, length, out + n, room);
      value += v.length;
    }
  }
  return n;
}

int32_t byte_index(const char* bytes, int32_t length, char byte) {
  if (bytes == nullptr || length <= 0) return -1;
  const void* hit =
      std::memchr(bytes, static_cast<unsigned char>(byte), static_cast<size_t>(length));
  return hit == nullptr ? -1 : static_cast<int32_t>(static_cast<const char*>(hit) - bytes);
}

Status map_wkb_alloc(void* block, int64_t size, void** out_buffer) {
  auto* b = static_cast<WkbAllocBlock*>(block);
  StoreValue* value = nullptr;
  const Status s = named_store_value_new(b->handle, b->buffer, 0, nullptr, nullptr, &value);
  if (s < 0) return s;
  if (size < 0 || size > b->capacity) {
    b->overflow = 1;
    value->length = 0;
    return ST_NO_MEMORY;
  }
  b->overflow = 0;
  value->length = static_cast<int32_t>(size);
  if (out_buffer != nullptr) *out_buffer = b->buffer;
  return s;
}

Status map_where_release(void* handle, void* condition, int64_t) {
  (void)handle;
  if (condition != nullptr) host_expr_free(static_cast<ExprNode*>(condition));
  return ST_OK;
}

Status map_access_open(TaskRecord* task, WkbAllocBlock* block, uint8_t* buffer, int32_t capacity,
                       bool latlon, ExprNode* where, StoreHandle** out_handle) {
  *out_handle = nullptr;
  *block = WkbAllocBlock{};
  block->buffer = buffer;
  block->capacity = capacity;
  StoreHandle* handle = nullptr;
  Status s = named_store_open(task, &handle);
  if (s < 0) {
    if (where != nullptr) host_expr_free(where);
    return s;
  }
  block->handle = handle;
  block->callback = reinterpret_cast<void*>(&map_wkb_alloc);
  block->context = block;
  StoreValue* value = nullptr;
  s = named_store_value_new(handle, block, 0, nullptr, nullptr, &value);
  if (s >= 0 && latlon) {
    s = named_store_put(handle, kMapItemLatLon, sizeof kMapItemLatLon - 1, nullptr);
  }
  if (s >= 0) s = named_store_put(handle, kMapItemWkbAlloc, sizeof kMapItemWkbAlloc - 1, value);
  named_store_value_release(value);
  if (s >= 0 && where != nullptr) {
    // From here the value owns the condition: its release frees it.
    value = nullptr;
    s = named_store_value_new(handle, where, 0, &map_where_release, handle, &value);
    if (s < 0) host_expr_free(where);
    if (s >= 0) s = named_store_put(handle, kMapItemWhere, sizeof kMapItemWhere - 1, value);
    named_store_value_release(value);
  } else if (where != nullptr) {
    host_expr_free(where);
  }
  if (s < 0) {
    named_store_close(handle);
    return s;
  }
  *out_handle = handle;
  return ST_OK;
}

}  // namespace qor
