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

namespace qor::host::measured {

// Appends the bytes of a hexadecimal text (pairs of digits, either case);
// false, with nothing appended, when the text has an odd length or a
// character that is no digit.
bool hex_decode_append(std::string_view hex, std::vector<uint8_t>* out);

// The image of a picture's bytes of the type ("PNG", "JPG"); null with the
// reason in `error` when they cannot be drawn. The caller destroys it.
cairo_surface_t* picture_surface(std::string_view type, const std::vector<uint8_t>& bytes,
                                 std::string* error);

}  // namespace qor::host::measured
