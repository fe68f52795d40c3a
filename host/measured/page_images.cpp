#include "host/measured/page_images.h"

#include <cstdlib>
#include <cstring>

#include "host/media/image_size.h"

namespace qor::host::measured {
namespace {

// The most pixels a picture drawn on pages may have (256 MB of pixels).
constexpr int64_t kPicturePixelLimit = int64_t{1} << 26;

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct PngReader {
  const std::vector<uint8_t>* bytes;
  size_t at;
};

cairo_status_t png_read(void* closure, unsigned char* data, unsigned int length) {
  auto* r = static_cast<PngReader*>(closure);
  if (length > r->bytes->size() - r->at) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, r->bytes->data() + r->at, length);
  r->at += length;
  return CAIRO_STATUS_SUCCESS;
}

// The JPEG's pixels in an RGB24 image, its own bytes attached as the
// image's JPEG data so that the PDF embeds them unchanged.
cairo_surface_t* jpeg_surface(const std::vector<uint8_t>& bytes, std::string* error) {
  ImageSize size;
  std::vector<uint8_t> rgb;
  if (!jpeg_decode_rgb(bytes.data(), bytes.size(), &size, &rgb, error)) return nullptr;
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.width, size.height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    *error = cairo_status_to_string(cairo_surface_status(surface));
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_surface_flush(surface);
  unsigned char* pixels = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int32_t y = 0; y < size.height; ++y) {
    const uint8_t* in = rgb.data() + static_cast<size_t>(y) * size.width * 3;
    auto* out = reinterpret_cast<uint32_t*>(pixels + static_cast<size_t>(y) * stride);
    for (int32_t x = 0; x < size.width; ++x) {
      out[x] = 0xFF000000u | (uint32_t{in[3 * x]} << 16) | (uint32_t{in[3 * x + 1]} << 8) |
               in[3 * x + 2];
    }
  }
  cairo_surface_mark_dirty(surface);
  auto* copy = static_cast<unsigned char*>(std::malloc(bytes.size()));
  if (copy != nullptr) {
    std::memcpy(copy, bytes.data(), bytes.size());
    cairo_surface_set_mime_data(surface, CAIRO_MIME_TYPE_JPEG, copy, bytes.size(), std::free, copy);
  }
  return surface;
}

}  // namespace

bool hex_decode_append(std::string_view hex, std::vector<uint8_t>* out) {
  if (hex.size() % 2 != 0) return false;
  const size_t start = out->size();
  out->reserve(start + hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int hi = hex_digit(hex[i]);
    const int lo = hex_digit(hex[i + 1]);
    if (hi < 0 || lo < 0) {
      out->resize(start);
      return false;
    }
    out->push_back(static_cast<uint8_t>(hi << 4 | lo));
  }
  return true;
}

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
  if (facts.format == "PNG") {
    PngReader reader{&bytes, 0};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(&png_read, &reader);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
      *error = std::string("it is not a sound PNG file (") +
               cairo_status_to_string(cairo_surface_status(s)) + ")";
      cairo_surface_destroy(s);
      return nullptr;
    }
    return s;
  }
  if (facts.format == "JPEG" || facts.format == "JFIF") return jpeg_surface(bytes, error);
  *error = "a " + std::string(type) + " picture is not drawn on pages";
  return nullptr;
}

}  // namespace qor::host::measured
