// The pixel size of an image file, read from its header by the real
// libraries: PNG (libpng), JPEG (libjpeg-turbo), GIF (its logical screen
// descriptor) and SVG (libxml2's reader, without network or external
// entities). Sizes outside 1 to kImageSizeLimit are refused.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qor::host {

inline constexpr int32_t kImageSizeLimit = 100000;
// Pixels to the inch of lengths given in other units.
inline constexpr double kPixelsPerInch = 96.0;

struct ImageSize {
  int32_t width = 0;
  int32_t height = 0;
};

// The image in `data`, its kind told by its first bytes; the region's usable
// size gives SVG percentages. False with the reason in `error`.
bool image_size_of_bytes(const uint8_t* data, size_t size, double region_width,
                         double region_height, ImageSize* out, std::string* error);
bool image_size_of_file(const std::string& path, double region_width, double region_height,
                        ImageSize* out, std::string* error);

// What the image module tells of a raster image: its format as the file
// names it ("PNG", "JFIF" for a JPEG with a JFIF header, else "JPEG", "GIF",
// "BMP"),
// pixel size and resolution (0 when the file states none).
struct ImageFacts {
  std::string format;
  int32_t width = 0;
  int32_t height = 0;
  double x_dpi = 0;
  double y_dpi = 0;
};
bool image_facts_of_bytes(const uint8_t* data, size_t size, ImageFacts* out, std::string* error);

// Where the parts of an uncompressed BMP file lie (an information header of
// 40, 108 or 124 bytes; 1, 4, 8, 24 or 32 bits a pixel, 32 also with the
// usual bit fields). Every part is checked to lie inside the file.
struct BmpLayout {
  int32_t width = 0, height = 0;
  bool top_down = false;  // rows stored from the top (else from the bottom)
  int32_t bits = 0;
  size_t pixels = 0;     // where the first stored row starts
  size_t stride = 0;     // the bytes of a stored row
  size_t palette = 0;    // where the palette starts (4 bytes a colour)
  uint32_t colours = 0;  // the palette's entries
  double x_dpi = 0, y_dpi = 0;
};
bool bmp_layout(const uint8_t* data, size_t size, BmpLayout* out, std::string* error);

// A JPEG decoded into rows of red, green and blue bytes.
bool jpeg_decode_rgb(const uint8_t* data, size_t size, ImageSize* out, std::vector<uint8_t>* rgb,
                     std::string* error);

// A length of a unit (LengthUnit) in pixels at 96 to the inch; percentages
// of `whole`. False for an unknown unit.
bool length_to_pixels(double value, int32_t unit, double whole, double* out);
// An SVG length text ("600", "12.5cm", "50%") in pixels.
bool svg_length_pixels(const std::string& text, double whole, double* out);

}  // namespace qor::host
