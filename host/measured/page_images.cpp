#include "host/measured/page_images.h"

#include <cstdlib>
#include <cstring>

#include "host/media/image_size.h"
#include "host/media/raster_image.h"

namespace qor::host::measured {
namespace {

// The most pixels a picture drawn on pages may have (256 MB of pixels).
constexpr int64_t kPicturePixelLimit = int64_t{1} << 26;

}  // namespace

cairo_surface_t* picture_surface(std::string_view type, const std::vector<uint8_t>& bytes,
                                 std::string* error) {
  // The file's own signature decides, whatever the type says; the size is
  // checked before anything is decoded.
  ImageFacts facts;
  if (!image_facts_of_bytes(bytes.data(), bytes.size(), &facts, error)) return nullptr;
  if (static_cast<int64_t>(facts.width) * facts.height > kPicturePixelLimit) {
    *error = "it has more pixels than a page picture may have";
    return nullptr;
  }
  if (facts.format == "PNG" || facts.format == "JPEG" || facts.format == "JFIF") {
    return raster_surface(bytes.data(), bytes.size(), kPicturePixelLimit, error);
  }
  *error = "a " + std::string(type) + " picture is not drawn on pages";
  return nullptr;
}

}  // namespace qor::host::measured
