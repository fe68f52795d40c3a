// Attribute ids and argument keys of the chart writers of the graph
// description that no other vocabulary names yet: the pie's detail and
// label settings, the graph's scheme settings, and the keys the
// interpolation parser hands the interpolation writer. Ids the template
// readers already name (graph_procs.h, graph_template.h) are used from
// there.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/abi/graph_template.h"

namespace qor {

// Methods of the generic-document graph view that write charts.
inline constexpr int32_t MID_GV_BAR_PIE_CHART = 1606;
inline constexpr int32_t MID_GV_PLOT = 1607;
inline constexpr int32_t MID_GV_BOX_HIGHLOW = 2282;
inline constexpr int32_t MID_GV_AREA_BAR = 3119;
inline constexpr int32_t MID_GV_SURFACE = 1608;
inline constexpr int32_t MID_GV_CONTOUR = 1609;
inline constexpr int32_t MID_GV_MAP_CHART = 1610;
inline constexpr int32_t MID_GV_TILE = 4823;
inline constexpr int32_t MID_GV_RADAR = 3017;
inline constexpr int32_t MID_GV_KPI = 4811;
inline constexpr int32_t MID_GV_PARSE_INTERPOLATION = 2082;
inline constexpr int32_t MID_GV_WRITE_INTERPOLATION = 2083;

// A pie chart.
inline constexpr int16_t PC_ACROSS = 1620, PC_DOWN = 1621, PC_DETAIL_PERCENT = 2997,
                         PC_DETAIL_RADIUS = 2998, PC_DETAIL_SLICE = 2999,
                         PC_DETAIL_THRESHOLD = 3000, PC_DETAIL_VALUE = 3001, PC_JAPANESE = 1619,
                         PC_LABELS = 1622, PC_TEXT_UNIT = 2511;

// The graph template's scheme settings.
inline constexpr int16_t GS_BACK_IMAGE = 2650, GS_BACK_REPEAT = 3217, GS_UNUSED_1499 = 1499,
                         GS_TEXT_COLOUR = 1469, GS_TEXT_SIZE = 2152, GS_TEXT_UNIT = 2511;

// A KPI chart's actual value (the symbol's value text slot).
inline constexpr int16_t GA_KPI_ACTUAL = GA_SYMBOL_TEXT;

// The message of a fill colour entry that names no colour.
inline constexpr int32_t kMessageNoFillColourGroup = 685, kMessageNoFillColourNumber = 170;

// A tile chart's colour type (continuous or discrete).
inline constexpr int16_t GA_TILE_COLOUR_TYPE = 5330;

// The keys of the interpolation writer.
inline constexpr int16_t IK_CHART = 2096, IK_GROUP_TEXT = 2084, IK_GROUP_NUMBER = 5058,
                         IK_FILL = 994, IK_DEGREE = 2085, IK_SORT = 2086, IK_PARAMETRIC = 2087,
                         IK_SMOOTHING = 2088, IK_JOIN = 2089, IK_PLACEMENT = 254,
                         IK_REGRESSION = 2090, IK_INTERCEPT = 2395, IK_CONFIDENCE = 2091,
                         IK_LEVEL = 2092, IK_EQUATION = 362, IK_MAP_FILL = 1836;
// The numeric group value that stands for none: the smallest normal double.
inline constexpr double kNoGroupNumber = 2.2250738585072014e-308;

}  // namespace qor

namespace qor {

// The fill image record a plot's 2488 points at: the image file name as a
// counted text.
struct PatternImageRecord {
  uint8_t unused0[8];
  int32_t file_length;
  uint32_t unused1;
  const char* file;
};
static_assert(offsetof(PatternImageRecord, file_length) == 8);
static_assert(offsetof(PatternImageRecord, file) == 16);

}  // namespace qor
