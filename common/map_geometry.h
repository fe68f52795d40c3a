// Map area outlines as geometry bytes: a collection of polygons built from
// an area's coordinate pairs, the buffer an access module writes an outline
// into, and the small helpers the map access strings need.
#pragma once
#include <cstdint>

#include "common/abi/expr_node.h"
#include "common/abi/named_store.h"

namespace qor {

// Geometry types of the outline bytes.
inline constexpr uint16_t kGeometryPolygon = 3;
inline constexpr uint16_t kGeometryCollection = 6;

// The bytes the outline of `count` pairs (x then y, a NaN in either marks a
// ring separator) needs at most; 0 for two pairs or fewer. `starts` holds
// the pair indices where segments (polygons) start; a later start not past
// the first ends the list.
int64_t map_geometry_size(const double* pairs, int32_t count, const int32_t* starts,
                          int32_t start_count);
// Writes the outline into `out` (map_geometry_size bytes) and returns the
// number of bytes written: 0 when nothing but empty rings was left.
int64_t map_geometry_write(const double* pairs, int32_t count, const int32_t* starts,
                           int32_t start_count, uint8_t* out);
// The same in one pass into `out` of `capacity` bytes, when the outline's
// map_geometry_size is at most that: returns the number of bytes written.
// Otherwise returns -1 with that size in `out_size` (enlarge the buffer to
// it and write again); nothing written past `capacity` either way. Areas of
// two pairs or fewer give 0.
int64_t map_geometry_write_within(const double* pairs, int32_t count, const int32_t* starts,
                                  int32_t start_count, uint8_t* out, int64_t capacity,
                                  int64_t* out_size);

// An identification variable of a map's areas as the access strings name
// it: numeric values are 8-byte doubles, character values take `length`
// bytes of the row's value area.
struct MapAccessVariable {
  const char* name;
  int32_t name_length;
  bool numeric;
  int32_t length;
};

// The size of the access string buffer: 1.2 times the estimate, which
// budgets every character value (and the data set name) percent-encoded.
int32_t map_access_capacity(int32_t dn_length, const MapAccessVariable* vars, int32_t count);
// Writes "AM=map&DN=name" and "&NAME=value" for each variable from the
// values one after another; numbers take exactly 12 characters (fewer when
// less room is left), texts are percent-encoded without trailing blanks.
// Returns the length written.
int32_t map_access_string(const char* dn, int32_t dn_length, const MapAccessVariable* vars,
                          int32_t count, const uint8_t* values, char* out, int32_t capacity);

// Access-mode set-up: opens a store handle for the conversion and
// publishes the geometry buffer (`buffer`, `capacity` bytes) as
// "AMMAP_WKB_ALLOC", "AMMAP_LATLON" when latitude and longitude are wanted
// and the WHERE condition, when there is one, as "AMMAP_WHERE" (the store
// frees it when the handle closes). The block's callback is map_wkb_alloc
// itself, called as callback(context, size, &buffer). On failure nothing is
// left open and the condition is freed.
Status map_access_open(TaskRecord* task, WkbAllocBlock* block, uint8_t* buffer, int32_t capacity,
                       bool latlon, ExprNode* where, StoreHandle** out_handle);

// The 0-based position of `byte` in the first `length` bytes, or -1.
int32_t byte_index(const char* bytes, int32_t length, char byte);

// The geometry buffer callback an access module calls through the block
// published as "AMMAP_WKB_ALLOC".
Status map_wkb_alloc(void* block, int64_t size, void** out_buffer);
// The release callback of the "AMMAP_WHERE" value: frees the condition.
Status map_where_release(void* handle, void* condition, int64_t length);

}  // namespace qor
