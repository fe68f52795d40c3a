// The named colours of the colour specification language: display colours,
// short colour names, the words of the colour-naming system and its
// abbreviations.
#pragma once
#include <cstdint>

#include "common/abi/colour.h"

namespace qor {

// Row of a display colour name (first `length` characters), or -1; its
// display colour number and short-name row come with it.
int32_t display_colour_find(const char* text, int32_t length, int32_t* out_number,
                            int32_t* out_short_row);
// Row of a short colour name (compared on at most 7 characters), or -1.
int32_t short_colour_find(const char* text, int32_t length);

// The colour of a valid phrase code, as RGB fractions.
void phrase_colour(int32_t code, ColourValue* value);

// Row of an abbreviation in the code table, or -1; the row's R, G, B bytes.
int32_t abbreviation_find(const char* text, int32_t length, uint8_t* out_rgb);

// The standard HLS conversion with the system's hue (0 blue, 120 red, 240
// green), shared by the phrases and hls_to_rgb.
void hls_system_to_rgb(double hue, double lightness, double saturation, double* rgb);

}  // namespace qor
