// What the stylesheet reader and the host hand each other: the media
// condition records hung on style elements, the record-stream request, the
// number-conversion request and the style element's text setting (3003).
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/abi/host_types.h"

namespace qor {

// A style element's text setting: {attribute number, counted text},
// {ARG_STYLE_VALUE_TYPE, 2 for a fileref name, else -1}.
inline constexpr int32_t MID_SET_STYLE_ATTRIBUTE = 3003;
inline constexpr int16_t ARG_STYLE_VALUE_TYPE = 2267;
inline constexpr int32_t kStyleValueTypeFileref = 2;

// Style attributes the stylesheet reader sets.
enum CssStyleAttribute : int32_t {
  SA_BACKGROUND_COLOR = 427,
  SA_BORDER_SPACING = 673,
  SA_BACKGROUND_ATTACHMENT = 1845,
  SA_BACKGROUND_POSITION = 3902,
  SA_BACKGROUND_REPEAT = 3903,
  SA_BORDER_SPACING_2 = 6077,
  SA_COLOR = 666,
  SA_OUTLINE_COLOR = 2080,
  SA_OUTLINE_WIDTH = 2273,
  SA_OUTLINE_STYLE = 3946,
  SA_START_COLOR = 2925,
  SA_END_COLOR = 2926,
  SA_TRANSPARENCY = 2927,
  SA_ALT_COLOR = 3201,
  SA_BORDER_TOP_COLOR = 3577,
  SA_BORDER_BOTTOM_COLOR = 3578,
  SA_BORDER_LEFT_COLOR = 3579,
  SA_BORDER_RIGHT_COLOR = 3580,
  SA_BORDER_TOP_STYLE = 3581,
  SA_BORDER_BOTTOM_STYLE = 3582,
  SA_BORDER_LEFT_STYLE = 3583,
  SA_BORDER_RIGHT_STYLE = 3584,
  SA_BORDER_TOP_WIDTH = 3585,
  SA_BORDER_BOTTOM_WIDTH = 3586,
  SA_BORDER_LEFT_WIDTH = 3587,
  SA_BORDER_RIGHT_WIDTH = 3588,
  SA_BORDER_TOP_LEFT_RADIUS = 5883,
  SA_BORDER_TOP_RIGHT_RADIUS = 5884,
  SA_BORDER_BOTTOM_RIGHT_RADIUS = 5885,
  SA_BORDER_BOTTOM_LEFT_RADIUS = 5886,
  SA_TEXT_ALIGN = 273,
  SA_VERTICAL_ALIGN = 274,
  SA_CONNECT = 385,
  SA_PRE_TEXT = 694,
  SA_POST_TEXT = 695,
  SA_PRE_IMAGE = 696,
  SA_POST_IMAGE = 697,
  SA_DISPLAY = 770,
  SA_LINE_STYLE = 1716,
  SA_CAP_STYLE = 2032,
  SA_STROKE_WIDTH = 2079,
  SA_WHITE_SPACE = 2833,
  SA_MARKER_SYMBOL = 2892,
  SA_MARKER_SIZE = 2893,
  SA_NEUTRAL_COLOR = 3200,
  SA_FONT_FAMILY = 3409,
  SA_FONT_SIZE = 3410,
  SA_FONT_WEIGHT = 3411,
  SA_FONT_STYLE = 3412,
  SA_GRADIENT_TRANSFORM = 3897,
  SA_TEXT_DECORATION = 3898,
  SA_LIST_STYLE_TYPE = 3916,
  SA_TEXT_INDENT = 3919,
  SA_BORDER_COLLAPSE = 3922,
  SA_CONTENT = 3926,
  SA_CURSOR = 3932,
  SA_LIST_STYLE_IMAGE = 3939,
  SA_ORPHANS = 3945,
  SA_WIDOWS = 3974,
  SA_DISPLAY_OPTS = 4433,
  SA_TEXT_JUSTIFY = 4476,
  SA_LIST_STYLE_MARKER = 4855,
  SA_DATA_SKIN = 5560,
  SA_KPI_SKIN = 5561,
  SA_OVERFLOW_X = 5880,
  SA_OVERFLOW_Y = 5881,
  // Read and checked, never stored: the setter keeps nothing for numbers
  // of 0 or less.
  SA_LIST_STYLE_POSITION = -4,
  SA_PAGE_BREAK_BEFORE = -66,
  SA_PAGE_BREAK_AFTER = -67,
  SA_PAGE_BREAK_INSIDE = -68,
  SA_FLOAT = -72,
  SA_CLEAR = -73,
};
// The record of a value form handed to a style element (868) is the style
// setting itself: kind 11 with the format, or kind 1 with the function name,
// its argument, the function code and, for an expression, its compiled tree.
// (StyleAttributeSetting, common/abi/style_template.h.)

// A style element's media-rule label: the CssMediaCondition chain its rules
// were read under (a pointer).
inline constexpr int16_t ARG_MEDIA_RULE_LABEL = -4252;

// One media feature test of a matching media query.
struct CssMediaCondition {
  uint32_t negate;      // the query began with "not "
  uint32_t listed;      // the reader's mark on a label: put in a template's media-query list
  HostString* feature;  // without "min-"/"max-", interned
  int32_t value;        // points, a ratio x100, a code (see the reader)
  int32_t comparison;   // 0 equal, 1 at least, 2 at most
  int32_t link;         // 1 "and" the next, 2 the next starts a query, 0 last
  uint32_t unused28;
  CssMediaCondition* next;
};
static_assert(sizeof(CssMediaCondition) == 40);
static_assert(offsetof(CssMediaCondition, feature) == 8);
static_assert(offsetof(CssMediaCondition, value) == 16);
static_assert(offsetof(CssMediaCondition, comparison) == 20);
static_assert(offsetof(CssMediaCondition, link) == 24);
static_assert(offsetof(CssMediaCondition, next) == 32);

// The request of a record-stream open: the values are the host's and are
// passed as given (the reader asks for 4241, 32, 32767, its word, 38).
struct FileStreamRequest {
  int32_t kind;
  int32_t record_minimum;
  int32_t record_maximum;
  uint32_t unused12;
  uint64_t word;
  int32_t mode;
  uint32_t unused28;
};
static_assert(sizeof(FileStreamRequest) == 32);

// What a record stream's read answers besides a record (0).
inline constexpr int32_t kStreamEnd = 2049;

// A number-conversion request: the text and where the double goes.
struct TextToNumberRequest {
  int32_t length;
  int32_t zero;
  const char* text;
  int32_t text_length;
  uint32_t unused20;
  double* out_value;
  int32_t value_size;  // 8
  uint32_t unused36;
  uint8_t descriptors[2][40];  // zero
};
static_assert(sizeof(TextToNumberRequest) == 120);

}  // namespace qor
