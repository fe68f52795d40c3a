// The name tables of the graph description: each turns an enumerated model
// value into the text of its attribute. Row k is the text of value k; a
// value outside a table has no row and its attribute is left out.
#pragma once
#include <cstdint>
#include <string_view>

namespace qor::graph {

struct NameTable {
  const std::string_view* rows;
  int32_t count;
  // The row of a value; empty for a value outside the table.
  constexpr std::string_view operator[](int32_t value) const {
    return value >= 0 && value < count ? rows[value] : std::string_view();
  }
  constexpr bool holds(int32_t value) const { return value >= 0 && value < count; }
};

extern const NameTable kStatisticNames;
extern const NameTable kChartRoleNames;
extern const NameTable kUnitNames;
extern const NameTable kLineStyleNames;
extern const NameTable kAxisPositionNames;
extern const NameTable kLegendPositionNames;
extern const NameTable kBorderStyleNames;
extern const NameTable kChartTypeNames;
extern const NameTable kLabelPositionNames;
extern const NameTable kScatterShapeNames;
extern const NameTable kKPITypeNames;
extern const NameTable kAnnotationFunctionNames;
extern const NameTable kDataTypeNames;
extern const NameTable kSortOrderNames;
extern const NameTable kOrientationNames;
extern const NameTable kWallNames;
extern const NameTable kFillTypeNames;
extern const NameTable kStyleByNames;
extern const NameTable kAxisScaleNames;
extern const NameTable kGridPositionNames;
extern const NameTable kBooleanNames;
extern const NameTable kStepPlacementNames;
extern const NameTable kRegressionTypeNames;
extern const NameTable kConfidenceTypeNames;
extern const NameTable kBarShapeNames;
extern const NameTable kErrorBarShapeNames;
extern const NameTable kBoxChartTypeNames;
extern const NameTable kHighLowTypeNames;
extern const NameTable kBoxStyleNames;
extern const NameTable kBoxCapStyleNames;
extern const NameTable kSurfaceStyleNames;
extern const NameTable kGridStyleNames;
extern const NameTable kSurfaceContourStyleNames;
extern const NameTable kContourStyleNames;
extern const NameTable kStarTypeNames;
extern const NameTable kSpokeScaleNames;
extern const NameTable kCircularGraphTypeNames;
extern const NameTable kSectorTypeNames;
extern const NameTable kTextModeNames;
extern const NameTable kStarLegendNames;
extern const NameTable kTileLayoutNames;
extern const NameTable kColorTypeNames;
extern const NameTable kRenderTypeNames;

// Every table by its name, in the order the description's writers list them.
struct NamedTable {
  std::string_view name;
  const NameTable* table;
};
inline constexpr int32_t kNameTableCount = 43;
extern const NamedTable kNameTables[kNameTableCount];

// A name's test for blanks and control characters: the position of the lowest-coded control
// character or blank of the text (its first occurrence), or -1 when it holds none.
int32_t find_blank_or_control(const char* text, int32_t length);

// Rows the writers take by number.
inline constexpr int32_t kUnitPercent = 4;
inline constexpr int32_t kUnitPixel = 5;
inline constexpr int32_t kUnitPoint = 6;
inline constexpr int32_t kUnitRelative = 8;
inline constexpr int32_t kFillImage = 1;

}  // namespace qor::graph
