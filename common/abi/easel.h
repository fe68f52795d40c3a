// The easel of a script document (SCRIPT.EASEL), its fonts (DC.FONT) and
// the host's measuring device they use: the records both sides read, the
// methods and the keys.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/abi/arg_record.h"
#include "common/abi/host_types.h"
#include "common/abi/status.h"

namespace qor {

// --- the measuring device of the host

// Graphics options: {option, type 18, value}.
inline constexpr int16_t GFX_OPTION_ORIENTATION = 0;
inline constexpr int16_t GFX_OPTION_RESOLUTION = 31;
inline constexpr int32_t kGfxOptionType = 18;
struct GfxOptionRecord {
  int16_t option;
  int16_t unused;
  int32_t type;  // kGfxOptionType
  int32_t value;
  int32_t unused2;
};
static_assert(sizeof(GfxOptionRecord) == 16);

// What a device says of itself: pixels per millimetre and the page in pixels.
struct GfxDeviceState {
  double pixels_per_mm_x;
  double pixels_per_mm_y;
  int32_t page_width;
  int32_t page_height;
};
static_assert(sizeof(GfxDeviceState) == 24);

// The device's defaults record, copied whole by the easel.
inline constexpr int32_t kGfxDefaultsSize = 464;

// Query items of a device: margins in millimetres (none: ST_NOT_FOUND),
// its orientation and three items of its own.
inline constexpr int32_t GFX_ITEM_ORIENTATION = 0;
inline constexpr int32_t GFX_ITEM_LEFT = 8;
inline constexpr int32_t GFX_ITEM_RIGHT = 9;
inline constexpr int32_t GFX_ITEM_TOP = 10;
inline constexpr int32_t GFX_ITEM_BOTTOM = 11;
inline constexpr int32_t GFX_ITEM_LEFT_UNPRINTABLE = 19;
inline constexpr int32_t GFX_ITEM_RIGHT_UNPRINTABLE = 20;
inline constexpr int32_t GFX_ITEM_TOP_UNPRINTABLE = 21;
inline constexpr int32_t GFX_ITEM_BOTTOM_UNPRINTABLE = 22;

// The extent of a text in a device font, in device pixels: the font's
// ascent and descent and the text's width.
struct GfxExtent {
  int32_t ascent;
  int32_t descent;
  int32_t width;
  int32_t height;  // ascent + descent
};

// A request to match a device font.
struct GfxFontRequest {
  uint32_t flags;  // bits 0x381c are cleared before each attempt
  int32_t family;  // family code, -1 none
  int32_t encoding;
  int32_t deci_points;  // size in tenths of a point
  int32_t style;        // style code (1 upright, 2 italic, 3 slanted)
  int32_t weight;       // weight code (8 and above bold)
  int32_t width;        // width code
  int32_t unused;
  const char* face;  // the face name wanted (zero terminated), null for none
};
inline constexpr uint32_t kFontRequestClearedBits = 0x381c;
inline constexpr int32_t kFontWeightBold = 8;
inline constexpr int32_t kFontStyleItalic = 2;

// The 64-byte metrics block of a device font.
struct GfxFontBlock {
  int32_t flags;
  int32_t family;  // 1 serif, 2 sans, 3 mono (the built-in families), else 0
  int32_t ascent;
  int32_t descent;
  int32_t line_spacing;
  int32_t points;  // the font's size in whole points
  void* handle;
  uint8_t unused[32];
};
static_assert(sizeof(GfxFontBlock) == 64);
static_assert(offsetof(GfxFontBlock, family) == 4);
static_assert(offsetof(GfxFontBlock, points) == 20);

// host_gfx_font_select: an attribute of a font; kind 11 the line spacing.
inline constexpr int32_t GFX_FONT_LINE_SPACING = 11;
struct GfxFontAttribute {
  int32_t kind;
  int32_t value;  // -1 when the device has none
};

// The measure of one character (20 bytes): its left bearing, extent
// (bearing + ink width), advance, height above and depth below the baseline.
struct GfxCharMeasure {
  int32_t bearing;
  int32_t extent;
  int32_t advance;
  int32_t height;
  int32_t depth;
};
static_assert(sizeof(GfxCharMeasure) == 20);

// A length value as the host's length services read it: the number and
// its unit (StyleUnit: 1 points, 2 inches, 3 cm, 4 pixels, 6 mm, ...).
struct LengthValue {
  double value;
  int64_t unit;
  int32_t extra;
  int32_t unused;
};
static_assert(sizeof(LengthValue) == 24);
// host_length_to_number's unit code: take the length's own unit.
inline constexpr int32_t kLengthOwnUnit = 500;

// --- fonts of a script document (DC.FONT)

// The font record: a DC.FONT's data from the handle on, which 5220 hands
// out and measurers read directly. The easel keeps one of its own as its
// default (at most kEaselFontRecordSize bytes).
struct ScriptFontRecord {
  void* handle;
  int32_t line_height;
  int32_t digit_width;
  int32_t em_width;
  int32_t space_width;
  int32_t ascent;
  int32_t descent;
  int32_t x_height;
  int32_t widest;
  int32_t device_size;
  uint8_t default_taken;
  uint8_t family_missing;
  uint8_t unused[2];
  void* face_name;         // a string builder
  void* missing_families;  // a string builder
  int32_t family_code;
  int32_t device_family;
  int32_t family_variant;
  // The widest digit, measured once (0 until then).
  int32_t widest_digit;
};
inline constexpr int32_t kEaselFontRecordSize = 112;
static_assert(sizeof(ScriptFontRecord) <= kEaselFontRecordSize);

// The font attributes a font is made from (argument 542).
struct FontAttributes {
  int32_t family_set;
  int32_t family_length;
  const char* family;  // a comma-separated list
  int32_t size_set;
  int32_t unused;
  const LengthValue* size;  // unit 0: a relative size
  int32_t weight_set;
  int32_t weight;  // index into the weight table
  int32_t style_set;
  int32_t style;
  int32_t width_set;
  int32_t width;
};

// --- style values the style walk reports

// A font attribute's value: the size at the third 8-byte word, the codes
// and the family as a string value of the document's string pool.
struct StyleFontValue {
  uint64_t header[2];
  LengthValue size;
  int32_t weight;
  int32_t style;
  int32_t width;
  int32_t unused;
  HostString* family;
};
static_assert(offsetof(StyleFontValue, size) == 16);

// A colour attribute's value: "#RRGGBB" from byte 13.
struct StyleColourValue {
  uint8_t header[13];
  char colour[7];
  uint8_t unused[4];
};
static_assert(offsetof(StyleColourValue, colour) == 13);
inline constexpr int32_t STYLE_WALK_COLOUR = 2;
inline constexpr int32_t STYLE_WALK_FONT = 3;

// A font alias value longer than the output it is read into.
inline constexpr Status ST_FONT_ALIAS_TOO_LONG = static_cast<Status>(0x8000480cu);

// The words of a font's weight, style and width codes (theme elements,
// qor.measure's font table); a code outside its column has no word.
inline constexpr const char* kFontWeightWords[] = {
    "medium", "extra_light", "light", "demi_light", "demi_bold", "bold", "extra_bold", "black"};
inline constexpr const char* kFontStyleWords[] = {"roman", "italic", "slant"};
inline constexpr const char* kFontWidthWords[] = {
    "normal", "extra_compressed", "compressed", "narrow", "wide", "expanded"};

// --- methods and keys

inline constexpr int32_t MID_MEASURE_TEXT = 1054;
inline constexpr int32_t MID_LENGTH_TO_UNITS = 5269;
inline constexpr int32_t MID_LINE_EXTENT = 5619;
inline constexpr int32_t MID_BLANK_EXTENT = 6160;
inline constexpr int32_t MID_DIGIT_ZERO_WIDTH = 5863;
inline constexpr int32_t MID_FONT_RECORD_GET = 5220;
inline constexpr int32_t MID_STYLE_WALK = 5639;
inline constexpr int32_t MID_BUILDER_COMPARE = 4077;
inline constexpr int32_t MID_ENV_APPLY_FONT = 5219;

inline constexpr int16_t ARG_EASEL = 5213;
inline constexpr int16_t ARG_EASEL_DEVICE = 5214;
inline constexpr int16_t ARG_EASEL_SCALE_X = 5215;
inline constexpr int16_t ARG_EASEL_SCALE_Y = 5216;
inline constexpr int16_t ARG_EASEL_FONT_HANDLE = 5217;
inline constexpr int16_t ARG_EASEL_FONT_KNOWN = 5218;
inline constexpr int16_t ARG_EASEL_FONT_BLOCK = 5454;
inline constexpr int16_t ARG_EASEL_RESOLUTION = 2514;
inline constexpr int16_t ARG_EASEL_ENCODING = 2020;
inline constexpr int16_t ARG_EASEL_PERCENT = 1756;
inline constexpr int16_t ARG_EASEL_OWNER = 765;
inline constexpr int16_t ARG_EASEL_DOCUMENT = 1776;
inline constexpr int16_t ARG_PAGE_DATA = 5188;
inline constexpr int16_t ARG_DEFAULT_FONT_RECORD = 5189;
inline constexpr int16_t ARG_ORIENTATION_TEXT = 1320;
inline constexpr int16_t ARG_OPTION_TEXT = 5791;
inline constexpr int16_t ARG_FALLBACK_RESOLUTION = 3351;
inline constexpr int16_t ARG_LINE_HEIGHT = 924;
inline constexpr int16_t ARG_TEXT_WIDTH = 278;
inline constexpr int16_t ARG_MEASURED_TEXT = 577;
inline constexpr int16_t ARG_ORIENTATION_SELECT = 103;
inline constexpr int16_t ARG_FONT_ATTRIBUTES = 542;
inline constexpr int16_t ARG_LINE_SPACING_PERCENT = 6109;
inline constexpr int16_t ARG_BUILDER_LENGTH = 289;
inline constexpr int16_t ARG_BUILDER_NOCASE = 3550;
inline constexpr int16_t ARG_STYLE_ELEMENT_NAME = 5642;

// Viewport keys the document start and the Lua API read.
inline constexpr int16_t VP_OUTER_HEIGHT = 5254;
inline constexpr int16_t VP_OUTER_WIDTH = 5255;
inline constexpr int16_t VP_LEFT_INSET = 5256;
inline constexpr int16_t VP_RIGHT_INSET = 5257;
inline constexpr int16_t VP_TOP_INSET = 5258;
inline constexpr int16_t VP_BOTTOM_INSET = 5259;
inline constexpr int16_t VP_HEIGHT_LIMIT = 1589;
inline constexpr int16_t VP_AVAILABLE = 5149;
inline constexpr int16_t VP_USED = 2174;
inline constexpr int16_t VP_LINE_STEP = 280;
inline constexpr int16_t VP_MARGIN_TOP = 5665;
inline constexpr int16_t VP_MARGIN_BOTTOM = 5666;
inline constexpr int16_t VP_MARGIN_LEFT = 5667;
inline constexpr int16_t VP_MARGIN_RIGHT = 5668;
inline constexpr int16_t VP_ONCE_LIMIT = 5730;
inline constexpr int16_t VP_ONCE_COUNT = 5731;
inline constexpr int16_t ARG_FULL_PAGE = 6207;

// The script document's text, container and page methods.
inline constexpr int32_t EV_THEME_ELEMENT_NUMBER = 240;
inline constexpr int16_t ARG_FONT_WIDTH_KEY = 3905;
inline constexpr int16_t ARG_CELL_CONTENT_KIND = 5812;
inline constexpr int32_t MID_CELL_CONTENT = 5190;
inline constexpr int16_t ARG_TEXT_ITEM_5384 = 5384;
inline constexpr int16_t ARG_CELL_END_3262 = 3262;
inline constexpr int16_t ARG_ADVANCE_ONCE = 5793;
inline constexpr int16_t ARG_ADVANCE_LINES = 618;
inline constexpr int16_t ARG_FONT_VALUE_6291 = 6291;
inline constexpr int16_t ARG_TABLE_BROKEN = 5897;
inline constexpr int16_t ARG_LAYOUTS_OPEN = 6050;
inline constexpr int16_t ARG_LAYOUT_SAVED = 4852;

// Options: 4320 the device's option text the easel may swap, PAPERSIZE.
inline constexpr int32_t OPT_DEVICE_TEXT = 4320;
inline constexpr int32_t OPT_PAPER_SIZE = 7620;
inline constexpr uint32_t kOptionStateSet = 0x1000000;

}  // namespace qor
