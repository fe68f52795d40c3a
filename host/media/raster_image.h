// Raster images as cairo image surfaces: PNG (through cairo), JPEG
// (libjpeg-turbo; its own bytes kept as the image's JPEG data), GIF (its
// first image, through giflib) and uncompressed BMP (a reader of ours); and
// a surface written as PNG bytes, as a GIF file, or scaled to a new size.
#pragma once
#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qor::host {

// The image in `data`, its kind told by its first bytes. Null with the
// reason in `error` when it is none of the four, is not sound, or has more
// than `pixel_limit` pixels (checked before anything is decoded). The
// caller destroys the surface.
cairo_surface_t* raster_surface(const uint8_t* data, size_t size, int64_t pixel_limit,
                                std::string* error);

// The surface as a PNG file's bytes (empty when it cannot be written).
std::string raster_png_bytes(cairo_surface_t* surface);

// The surface as an SVG document holding it as an embedded PNG image.
std::string raster_svg(cairo_surface_t* surface);

// The surface written as a GIF file (a palette of 216 colours); a file
// that cannot be written is not left behind.
bool raster_gif(cairo_surface_t* surface, const std::string& path, std::string* error);

// A new surface of the given size with the image scaled into it; null when
// it cannot be made.
cairo_surface_t* raster_scaled(cairo_surface_t* surface, int32_t width, int32_t height);

// The value of a hexadecimal digit (either case), or -1.
int hex_digit_value(char c);

// Appends the bytes of a hexadecimal text (pairs of digits, either case);
// false, with nothing appended, when the text has an odd length or a
// character that is no digit.
bool hex_decode_append(std::string_view hex, std::vector<uint8_t>* out);

// Bytes as base64 text (RFC 4648, with padding).
std::string base64_text(const std::string& bytes);

}  // namespace qor::host
