// Fuzz target for the renderer's reader of map geometry. The first byte
// picks the form: even, the rest is read as geometry as it is; odd, the
// rest is turned into points and ids, the description writer's builder
// makes geometry of them, and the reader must take it whole, with rings of
// the points the builder wrote. Whatever reads holds only finite
// coordinates and no more points than its bytes can carry.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "graph/describe/describe_geometry.h"
#include "host/media/chart_model.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void sound(const std::vector<std::vector<double>>& rings, size_t size) {
  size_t numbers = 0;
  for (const std::vector<double>& ring : rings) {
    if (ring.empty() || ring.size() % 2 != 0) std::abort();
    for (double v : ring) {
      if (!std::isfinite(v)) std::abort();
    }
    numbers += ring.size();
  }
  if (numbers * 8 > size) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::vector<std::vector<double>> rings;
  std::string error;
  if (data[0] % 2 == 0) {
    if (qor::host::map_geometry_read(data + 1, size - 1, &rings, &error)) {
      sound(rings, size - 1);
    } else if (error.empty() || !rings.empty()) {
      std::abort();
    }
    return 0;
  }
  // Points of whole numbers (finite, no negative zeros) and a one-byte id.
  const size_t count = (size - 1) / 3;
  std::vector<double> points(2 * count);
  std::vector<uint8_t> ids;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = data + 1 + 3 * i;
    points[2 * i] = p[0] == 255 ? std::nan("") : p[0];
    points[2 * i + 1] = p[1];
    if (p[0] != 255) ids.push_back(p[2] % 3);
  }
  std::vector<uint8_t> bytes;
  qor::graph::map_geometry_build(points.data(), static_cast<int32_t>(count), ids.data(), 1, &bytes);
  if (bytes.empty()) return 0;
  if (!qor::host::map_geometry_read(bytes.data(), bytes.size(), &rings, &error)) std::abort();
  sound(rings, bytes.size());
  for (const std::vector<double>& ring : rings) {
    // The builder closes every ring: its last point is its first.
    const size_t n = ring.size();
    if (ring[0] != ring[n - 2] || ring[1] != ring[n - 1]) std::abort();
  }
  return 0;
}
