// Pictures in measured pages: the hexadecimal text of "image_write" events
// decoded back into the file's bytes, and the bytes made into a cairo image
// (PNG through cairo; JPEG decoded for the page images and embedded in the
// PDF as its own JPEG data).
#pragma once
#include <cairo.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/media/raster_image.h"

namespace qor::host::measured {

// The pictures' hexadecimal texts are decoded by the media helper.
using qor::host::hex_decode_append;

// The image of a picture's bytes of the type ("PNG", "JPG"); null with the
// reason in `error` when they cannot be drawn. The caller destroys it.
cairo_surface_t* picture_surface(std::string_view type, const std::vector<uint8_t>& bytes,
                                 std::string* error);

}  // namespace qor::host::measured
