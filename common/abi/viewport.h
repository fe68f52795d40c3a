// Attribute numbers of a viewport frame (the document's page frames and
// the frames on its viewport stack), shared by every class that reads or
// moves a frame.
#pragma once

#include <cstdint>

namespace qor {

inline constexpr int16_t ATTR_VP_X = 1050;
inline constexpr int16_t ATTR_VP_TOP = 1051;
inline constexpr int16_t ATTR_VP_WIDTH = 278;
inline constexpr int16_t ATTR_VP_HEIGHT = 924;
inline constexpr int16_t ATTR_VP_INNER = 1589;
inline constexpr int16_t ATTR_VP_HEAD = 5730;  // the height reserved at the frame's top
inline constexpr int16_t ATTR_VP_OUTER_HEIGHT = 5254;
inline constexpr int16_t ATTR_VP_MARGIN_TOP = 5258;
inline constexpr int16_t ATTR_VP_MARGIN_BOTTOM = 5259;
inline constexpr int16_t ATTR_VP_Y = 2174;
inline constexpr int16_t ATTR_VP_HEIGHT_LEFT = 5149;
inline constexpr int16_t ATTR_VP_ROW_GAP = 280;
inline constexpr int16_t ATTR_VP_OFFSET = 5731;

}  // namespace qor
