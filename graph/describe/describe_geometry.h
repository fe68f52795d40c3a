// Map geometry of the graph description: the areas of a map role as a
// little-endian multi-polygon, built from a role's point and id arrays.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qor::graph {

// Builds the geometry of `count` points starting at `points` (x, y pairs;
// a pair with a missing coordinate is a break) with ids of `id_length`
// bytes from `ids`, one per point that is not a break. Fewer than 3 points
// give no bytes. The caller has checked that the arrays hold what is read.
void map_geometry_build(const double* points, int32_t count, const uint8_t* ids, int32_t id_length,
                        std::vector<uint8_t>* out);

// The hexadecimal digits of `bytes`, upper case, high nibble first.
void hex_digits(const uint8_t* bytes, size_t count, char* out);

}  // namespace qor::graph
