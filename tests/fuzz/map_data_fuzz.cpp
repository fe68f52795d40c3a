// Fuzz target for map data: any text read as a map file, whose areas are
// built into outlines in buffers of exactly the size asked for; the same
// bytes as an "AM=" option text; and as raw coordinate pairs (NaNs
// included) with segment starts, built the same way.
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/map_file.h"
#include "common/map_geometry.h"
#include "common/named_store.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Builds into a heap block of exactly the estimated size, so that the
// sanitizers catch a write past it.
void build(const double* pairs, int32_t count, const int32_t* starts, int32_t start_count) {
  const int64_t size = qor::map_geometry_size(pairs, count, starts, start_count);
  if (size < 0) std::abort();
  if (size == 0) return;
  auto* out = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
  const int64_t length = qor::map_geometry_write(pairs, count, starts, start_count, out);
  if (length < 0 || length > size) std::abort();
  // The one-pass form in exactly that room gives the same bytes; in less
  // room it writes nothing past it and asks for the size.
  auto* again = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
  int64_t needed = 0;
  if (qor::map_geometry_write_within(pairs, count, starts, start_count, again, size, &needed) !=
          length ||
      std::memcmp(out, again, static_cast<size_t>(length)) != 0) {
    std::abort();
  }
  if (qor::map_geometry_write_within(pairs, count, starts, start_count, again, size / 2, &needed) !=
          -1 ||
      needed != size) {
    std::abort();
  }
  std::free(again);
  std::free(out);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qor::fuzz::start(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  qor::MapFile file;
  std::string error;
  if (qor::map_file_parse(text, &file, &error)) {
    for (const qor::MapArea& area : file.areas) {
      build(area.xy.data(), static_cast<int32_t>(area.xy.size() / 2), area.starts.data(),
            static_cast<int32_t>(area.starts.size()));
    }
  } else if (error.rfind("line ", 0) != 0) {
    std::abort();
  }
  char name[8];
  const qor::Status s = qor::access_method_name(text.data(), static_cast<int64_t>(size), name);
  if (s != qor::ST_OK && s != 0x40803 && s != qor::ST_BAD_AM_OPTION) std::abort();

  // The first bytes choose the segment starts, the rest are pairs.
  if (size < 2) return 0;
  const int32_t start_count = data[0] % 8;
  std::vector<int32_t> starts;
  for (int32_t i = 0; i < start_count; ++i) starts.push_back(static_cast<int8_t>(data[1] + 3 * i));
  std::vector<double> pairs((size - 2) / 16 * 2);
  if (!pairs.empty()) std::memcpy(pairs.data(), data + 2, pairs.size() * 8);
  build(pairs.data(), static_cast<int32_t>(pairs.size() / 2), starts.data(), start_count);
  return 0;
}
