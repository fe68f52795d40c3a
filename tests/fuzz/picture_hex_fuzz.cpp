// Fuzz target for the page writer's pictures: any text is decoded as the
// hexadecimal of "image_write" events (all or nothing), and whatever bytes
// come out are made into a picture or refused with a reason.
#include <cairo.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "host/measured/page_images.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qor::fuzz::start(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<uint8_t> bytes = {1, 2};
  const bool ok = qor::host::measured::hex_decode_append(text, &bytes);
  if (ok && (bytes.size() != 2 + size / 2 || size % 2 != 0)) std::abort();
  if (!ok && bytes.size() != 2) std::abort();
  // The raw bytes as a picture of each type.
  const std::vector<uint8_t> raw(data, data + size);
  for (const char* type : {"PNG", "JPG", "GIF"}) {
    std::string error;
    cairo_surface_t* s = qor::host::measured::picture_surface(type, raw, &error);
    if (s == nullptr && error.empty()) std::abort();
    if (s != nullptr) cairo_surface_destroy(s);
  }
  return 0;
}
