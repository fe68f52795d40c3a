// Fuzz target for the image readers: any bytes are read as a PNG, JPEG,
// GIF, SVG or compressed SVG by their first bytes; a size comes back only
// within the limits, and nothing else happens. The image module's reading
// of format, resolution and size, and the JPEG decoding of the page writer,
// read the same bytes.
#include <cstdlib>
#include <string>
#include <vector>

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
  qor::host::ImageFacts facts;
  error.clear();
  if (qor::host::image_facts_of_bytes(data, size, &facts, &error)) {
    if (facts.format.empty() || facts.width < 1 || facts.height < 1 || facts.x_dpi < 0 ||
        facts.y_dpi < 0) {
      std::abort();
    }
  } else if (error.empty()) {
    std::abort();
  }
  // Decoding is bounded by the header's size: only small claims are decoded.
  if (facts.format == "JPEG" || facts.format == "JFIF") {
    if (static_cast<int64_t>(facts.width) * facts.height <= 1 << 20) {
      std::vector<uint8_t> rgb;
      qor::host::ImageSize decoded;
      if (qor::host::jpeg_decode_rgb(data, size, &decoded, &rgb, &error) &&
          rgb.size() != static_cast<size_t>(decoded.width) * decoded.height * 3) {
        std::abort();
      }
    }
  }
  return 0;
}
