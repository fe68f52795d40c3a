// Attributes of the graph template tree that the description's axis, text
// and legend writers read: axes (AX_), reference lines (RL_), legends (LG_)
// and legend entries (LE_), and the graph's own (GR_).
#pragma once
#include <cstdint>

namespace qor {

// The graph template.
inline constexpr int16_t GR_AXIS_COUNT = 1691;
inline constexpr int16_t GR_FLAT = 1822;         // drawn flat: "View2D"
inline constexpr int16_t GR_ORIENTATION = 1320;  // 1 vertical, 2 horizontal
inline constexpr int16_t GR_FRAME = 676;         // 16-bit frame flag
inline constexpr int16_t GR_LEGEND_COUNT = 1693;
inline constexpr int16_t GR_BACKGROUND = 1444;
inline constexpr int16_t GR_TEXT_UNIT = 2510;

// An axis.
inline constexpr int16_t AX_VALUE_TYPE = 1996;  // 'C' character values
inline constexpr int16_t AX_KIND = 103;         // a chart role
inline constexpr int16_t AX_SCALE = 1989;
inline constexpr int16_t AX_LINE_COLOUR = 1987;
inline constexpr int16_t AX_LINE_STYLE = 1716;
inline constexpr int16_t AX_LINE_THICKNESS = 2079;
inline constexpr int16_t AX_BRACKET_GROUPS = 1506;
inline constexpr int16_t AX_MAJOR_COLOUR = 1684;
inline constexpr int16_t AX_MINOR_COLOUR = 1685;
inline constexpr int16_t AX_LOG_BASE = 1516;
inline constexpr int16_t AX_LOG_POWERS = 1517;
inline constexpr int16_t AX_GRID_COLOUR = 2512;
inline constexpr int16_t AX_GRID_STYLE = 2513;
inline constexpr int16_t AX_REFLINE_STYLE = 2134;
inline constexpr int16_t AX_REFLINE_COLOUR = 2133;
inline constexpr int16_t AX_GRID_POSITION = 2304;
inline constexpr int16_t AX_HIDDEN = 2137;
inline constexpr int16_t AX_LABEL_HIDDEN = 2122;
inline constexpr int16_t AX_MAJOR_HIDDEN = 2123;
inline constexpr int16_t AX_MINOR_HIDDEN = 2124;
inline constexpr int16_t AX_VALUES_HIDDEN = 2121;
inline constexpr int16_t AX_RANGE_GIVEN = 1686;
inline constexpr int16_t AX_MINIMUM = 1599;
inline constexpr int16_t AX_MAXIMUM = 1523;
inline constexpr int16_t AX_GROUP_SPACING = 2197;
inline constexpr int16_t AX_REVERSED = 1530;
inline constexpr int16_t AX_FROM_ZERO = 1532;
inline constexpr int16_t AX_GRID_ON = 1983;
inline constexpr int16_t AX_POSITION = 209;
inline constexpr int16_t AX_VALUE_COLOUR = 1988;
inline constexpr int16_t AX_MAJOR_COUNT = 1522;
inline constexpr int16_t AX_MINOR_COUNT = 1528;
inline constexpr int16_t AX_MAJOR_THICKNESS = 2946;
inline constexpr int16_t AX_MINOR_THICKNESS = 2947;
inline constexpr int16_t AX_START_OFFSET = 2957;
inline constexpr int16_t AX_END_OFFSET = 2958;
inline constexpr int16_t AX_LABEL_COLOUR = 1986;
inline constexpr int16_t AX_LENGTH = 289;
// The runs of the axis's tick value texts (or a legend's entry labels) and
// of its label (or a legend's title), with their byte lengths.
inline constexpr int16_t RUN_VALUES = 1774;
inline constexpr int16_t RUN_VALUES_LENGTH = 1775;
inline constexpr int16_t RUN_LABEL = 1772;
inline constexpr int16_t RUN_LABEL_LENGTH = 1773;

// A reference line.
inline constexpr int16_t RL_VALUE_TYPE = 1996;  // 'F' numeric, 'C' character
inline constexpr int16_t RL_COLOUR = 627;
inline constexpr int16_t RL_STYLE = 380;
inline constexpr int16_t RL_VALUE = 287;

// A legend.
inline constexpr int16_t LG_HORIZONTAL = 1728;
inline constexpr int16_t LG_VERTICAL = 1729;
inline constexpr int16_t LG_TITLE_HORIZONTAL = 1748;
inline constexpr int16_t LG_TITLE_VERTICAL = 1749;
inline constexpr int16_t LG_LAYOUT_ORDER = 4656;
inline constexpr int16_t LG_TEXT_COLOUR = 2387;
inline constexpr int16_t LG_FILL_COLOUR = 427;
inline constexpr int16_t LG_BORDER_COLOUR = 668;
inline constexpr int16_t LG_SHADOW_COLOUR = 2714;
inline constexpr int16_t LG_BORDER_STYLE = 1445;
inline constexpr int16_t LG_TITLE_HIDDEN = 2120;
inline constexpr int16_t LG_LABELS_HIDDEN = 2121;
inline constexpr int16_t LG_ACROSS = 1620;
inline constexpr int16_t LG_DOWN = 1621;
inline constexpr int16_t LG_INSIDE = 2104;
inline constexpr int16_t LG_FILL_MODE = 486;
inline constexpr int16_t LG_ASSOCIATIONS = 2933;
inline constexpr int16_t LG_CHART = 102;
inline constexpr int16_t LG_NO_TEXT = 3002;
inline constexpr int16_t LG_VISIBLE = 1535;

// A legend entry.
inline constexpr int16_t LE_NAME = 288;
inline constexpr int16_t LE_UNUSED = 2819;
inline constexpr int16_t LE_HAS_LABEL = 2818;
inline constexpr int16_t LE_LABEL = 2817;

}  // namespace qor
