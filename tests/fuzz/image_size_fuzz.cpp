// Fuzz target for the image header readers: any bytes are read as a PNG,
// JPEG, GIF, SVG or compressed SVG by their first bytes; a size comes back
// only within the limits, and nothing else happens.
#include <cstdlib>
#include <string>

#include "host/media/image_size.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qor::fuzz::start(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qor::host::ImageSize out;
  std::string error;
  if (qor::host::image_size_of_bytes(data, size, 600, 1000, &out, &error)) {
    if (out.width < 1 || out.height < 1 || out.width > qor::host::kImageSizeLimit ||
        out.height > qor::host::kImageSizeLimit) {
      std::abort();
    }
  } else if (error.empty()) {
    std::abort();
  }
  return 0;
}
