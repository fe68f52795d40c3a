// The name tables of the graph description: each turns an enumerated model
// value into the text of its attribute. Row k is the text of value k.
#pragma once
#include <cstdint>
#include <string_view>

namespace qor::graph {

struct NameTable {
  const std::string_view* rows;
  int32_t count;
  // The row of a value; empty for a value outside the table.
  std::string_view operator[](int32_t value) const {
    return value >= 0 && value < count ? rows[value] : std::string_view();
  }
  bool holds(int32_t value) const { return value >= 0 && value < count; }
};

extern const NameTable kStatisticNames;
extern const NameTable kChartRoleNames;
extern const NameTable kUnitNames;
extern const NameTable kLineStyleNames;
extern const NameTable kChartTypeNames;
extern const NameTable kDataTypeNames;
extern const NameTable kSortOrderNames;
extern const NameTable kOrientationNames;
extern const NameTable kWallNames;
extern const NameTable kFillTypeNames;
extern const NameTable kStyleByNames;
extern const NameTable kBooleanNames;

// Rows the writers take by number.
inline constexpr int32_t kUnitPercent = 4;
inline constexpr int32_t kUnitPixel = 5;
inline constexpr int32_t kFillImage = 1;

}  // namespace qor::graph
