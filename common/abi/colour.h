// Colour values, the blocks of the per-task colour cache and the record that
// graph_colour_resolve fills.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qor {

// Colour models of a ColourValue; the caller sets the one it wants.
enum ColourModel : int32_t {
  CM_RGB = 0,    // red, green, blue fractions
  CM_CMY = 1,    // cyan, magenta, yellow fractions
  CM_CMYK = 2,   // cyan, magenta, yellow; black in the fourth component
  CM_HLS = 3,    // hue in degrees (0 blue, 120 red, 240 green), lightness, saturation
  CM_HSV = 4,    // hue in degrees (0 red), saturation, value
  CM_HSV2 = 5,   // the same as CM_HSV
  CM_GRAY = 6,   // the level in the first component
  CM_BYTES = 7,  // R, G, B bytes in the first three bytes of the first component
  CM_RGBA = 8,   // red, green, blue fractions; alpha in the fourth component
};

struct ColourValue {
  int32_t model;
  uint32_t unused;
  double black;  // always 0 as the cache supplies it
  double c[3];
  double fourth;  // the black of CMYK, the alpha of RGBA
};
static_assert(sizeof(ColourValue) == 48);
static_assert(offsetof(ColourValue, black) == 8);
static_assert(offsetof(ColourValue, c) == 16);
static_assert(offsetof(ColourValue, fourth) == 40);

// Kinds of colour specification, as colour_spec_parse returns them.
enum ColourKind : int32_t {
  CK_UNKNOWN = 0,     // not recognised: 105/255 gray
  CK_CX = 1,          // "CX" RRGGBB
  CK_HLS = 2,         // "H" and 7 hexadecimal digits
  CK_GRAY = 3,        // "GRAY" or "GREY" and 2 hexadecimal digits
  CK_CMYK = 4,        // 8 hexadecimal digits, "K" and 8, "CMYK" and 8
  CK_HSV = 5,         // "V" and 7 hexadecimal digits
  CK_PHRASE = 6,      // a phrase of the colour-naming system
  CK_DISPLAY = 7,     // a display colour name
  CK_SHORT_NAME = 8,  // a short colour name
  CK_ABBREV = 9,      // an abbreviation of the colour-naming system
  CK_HASH = 10,       // "#" RRGGBB
  CK_USER = 11,       // a user colour name from the settings store, or "_STYLE_"
  CK_RGBA = 12,       // "A" or "RGBA" and 8 hexadecimal digits
  CK_COUNT = 13,
};

// One block of the colour cache chain; the head block holds a copy of the
// most recent result.
struct ColourCacheBlock {
  int32_t length;
  int32_t length_again;
  char* text;  // an exact copy of the colour text
  ColourValue value;
  int32_t kind;
  uint32_t unused_68;
  ColourCacheBlock* next;
  char key[16];
  uint8_t unused_96[48];
};
static_assert(sizeof(ColourCacheBlock) == 144);
static_assert(offsetof(ColourCacheBlock, text) == 8);
static_assert(offsetof(ColourCacheBlock, value) == 16);
static_assert(offsetof(ColourCacheBlock, kind) == 64);
static_assert(offsetof(ColourCacheBlock, next) == 72);
static_assert(offsetof(ColourCacheBlock, key) == 80);

// What graph_colour_resolve fills: 16 blanks, then R, G, B and A.
struct ResolvedColour {
  char blanks[16];
  uint8_t rgba[4];
};
static_assert(sizeof(ResolvedColour) == 20);

}  // namespace qor
