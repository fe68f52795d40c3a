// Fuzz target for the map geometry builder: the first byte gives the id
// length (0 to 4) and how many points there are, the rest are the points'
// coordinates and ids. The geometry must read back as it says: a header,
// polygons of rings, every ring closed and counted, nothing left over.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graph/describe/describe_geometry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
  if (at + 4 > b.size()) std::abort();
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

void check(const std::vector<uint8_t>& b) {
  if (b.empty()) return;
  if (b.size() < 8 || b[0] != 1 || b[1] != 0 || b[2] != 6 || b[3] != 0) std::abort();
  const uint32_t polygons = u32(b, 4);
  size_t at = 8;
  for (uint32_t p = 0; p < polygons; ++p) {
    if (at + 8 > b.size() || b[at] != 1 || b[at + 2] != 3) std::abort();
    const uint32_t rings = u32(b, at + 4);
    at += 8;
    if (rings == 0) std::abort();
    for (uint32_t r = 0; r < rings; ++r) {
      const uint32_t points = u32(b, at);
      at += 8;
      if (points < 1 || at + 16ull * points > b.size()) std::abort();
      double first[2], last[2];
      std::memcpy(first, b.data() + at, 16);
      std::memcpy(last, b.data() + at + 16 * (points - 1), 16);
      if (!(first[0] == last[0] && first[1] == last[1])) std::abort();
      at += 16ull * points;
    }
  }
  if (at != b.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int32_t id_length = data[0] % 5;
  const size_t rest = size - 1;
  const size_t per_point = 16 + static_cast<size_t>(id_length);
  const auto count = static_cast<int32_t>(rest / per_point);
  std::vector<double> points(2 * static_cast<size_t>(count));
  if (count > 0) std::memcpy(points.data(), data + 1, 16 * static_cast<size_t>(count));
  // A coordinate of infinity stands for a break as a missing one does;
  // equal closing points need the same bits, so no negative zeros.
  for (double& d : points) {
    if (d == 0) d = 0;
  }
  std::vector<uint8_t> ids(data + 1 + 16 * static_cast<size_t>(count), data + size);
  ids.resize(static_cast<size_t>(count) * static_cast<size_t>(id_length), 0);
  std::vector<uint8_t> out;
  qor::graph::map_geometry_build(points.data(), count, ids.data(), id_length, &out);
  check(out);
  std::vector<char> digits(2 * out.size());
  qor::graph::hex_digits(out.data(), out.size(), digits.data());
  return 0;
}
