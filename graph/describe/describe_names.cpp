#include "graph/describe/describe_names.h"

#include <iterator>

namespace qor::graph {

namespace {

using namespace std::string_view_literals;

constexpr std::string_view kStatistic[] = {"Unknown"sv,
                                           "None"sv,
                                           "Sum"sv,
                                           "Min"sv,
                                           "Max"sv,
                                           "Mean"sv,
                                           "Median"sv,
                                           "Frequency"sv,
                                           "First"sv,
                                           "Last"sv,
                                           "CumulativeFrequency"sv,
                                           "Percentage"sv,
                                           "CumulativePercentage"sv,
                                           "SubPercent"sv};
static_assert(std::size(kStatistic) == 14);

constexpr std::string_view kChartRole[] = {
    "None"sv,        "Category"sv,  "Series"sv,    "Group"sv,         "Subgroup"sv, "Width"sv,
    "Color"sv,       "Size"sv,      "Shape"sv,     "Response"sv,      "Spatial"sv,  "Prism"sv,
    "Block"sv,       "URL"sv,       "Frequency"sv, "StandardError"sv, "Choro"sv,    "Spatial"sv,
    "Label"sv,       "Legend"sv,    "Slope"sv,     "YIntercept"sv,    "Empty"sv,    "Detail"sv,
    "AcrossChart"sv, "DownChart"sv, "Mean"sv,      "Percent"sv};
static_assert(std::size(kChartRole) == 28);

constexpr std::string_view kUnit[] = {"Unknown"sv, "Default"sv, "in"sv, "cm"sv, "%"sv,
                                      "px"sv,      "pt"sv,      "pt"sv, "rel"sv};
static_assert(std::size(kUnit) == 9);

constexpr std::string_view kLineStyle[] = {"Unknown"sv,
                                           "Solid"sv,
                                           "Dash1"sv,
                                           "Dash2"sv,
                                           "Dash3"sv,
                                           "Dash4"sv,
                                           "Dash5"sv,
                                           "Dash6"sv,
                                           "Dash3Dash1"sv,
                                           "Dash4Dash1"sv,
                                           "Dash5Dash1"sv,
                                           "Dash6Dash1"sv,
                                           "Dash5Dash3"sv,
                                           "Dash6Dash3"sv,
                                           "Dash3Dash1Dash1"sv,
                                           "Dash4Dash1Dash1"sv,
                                           "Dash5Dash1Dash1"sv,
                                           "Dash6Dash1Dash1"sv,
                                           "Dash5Dash3Dash3"sv,
                                           "Dash6Dash3Dash3"sv,
                                           "Dash2Space"sv,
                                           "Dash3Space"sv,
                                           "Dash4Space"sv,
                                           "Dash5Space"sv,
                                           "Dash6Space"sv,
                                           "Dash3Dash2"sv,
                                           "Dash4Dash2"sv,
                                           "Dash5Dash2"sv,
                                           "Dash6Dash2"sv,
                                           "Dash3Dash2Dash2"sv,
                                           "Dash4Dash2Dash2"sv,
                                           "Dash5Dash2Dash2"sv,
                                           "Dash6Dash2Dash2"sv,
                                           "Dot1"sv,
                                           "Dot1Space"sv,
                                           "Dot1Space2"sv,
                                           "Dot2"sv,
                                           "Dot3"sv,
                                           "Dot2Dot1"sv,
                                           "Dot3Dot1"sv,
                                           "Dot3Dot2"sv,
                                           "Dash3Dot1"sv,
                                           "Dash3Dot2"sv,
                                           "Dash3Dot3"sv,
                                           "Dash3Dot2Dash3Dot1"sv,
                                           "Dash3Dot3Dash3Dot1"sv,
                                           "Dash3Dot3Dash3Dot2"sv};
static_assert(std::size(kLineStyle) == 47);

constexpr std::string_view kChartType[] = {
    "Unknown"sv, "Plot"sv, "Bar"sv,   "Contour"sv,   "Surface"sv, "Map"sv, "Pie"sv, "Box"sv,
    "HighLow"sv, "Plot"sv, "Radar"sv, "StatGraph"sv, "AreaBar"sv, "KPI"sv, "Tile"sv};
static_assert(std::size(kChartType) == 15);

constexpr std::string_view kDataType[] = {"Unknown"sv,   "String"sv,     "Numeric"sv,
                                          "Time Date"sv, "Time Delta"sv, "MapWKB"sv};
static_assert(std::size(kDataType) == 6);

constexpr std::string_view kSortOrder[] = {"Unknown"sv,
                                           "None"sv,
                                           "Ascending"sv,
                                           "Descending"sv,
                                           "Data"sv,
                                           "AscendingStatistic"sv,
                                           "DescendingStatistic"sv};
static_assert(std::size(kSortOrder) == 7);

constexpr std::string_view kOrientation[] = {"Unknown"sv, "Vertical"sv, "Horizontal"sv};
constexpr std::string_view kWall[] = {"Unknown"sv, "Floor"sv, "Back"sv, "Side"sv};
constexpr std::string_view kFillType[] = {"Unknown"sv, "Image"sv, "Pattern"sv, "Gradient"sv,
                                          "QORPattern"sv};
constexpr std::string_view kStyleBy[] = {"Unknown"sv, "Chart"sv,    "Series"sv,  "Category"sv,
                                         "Group"sv,   "Subgroup"sv, "Response"sv};
constexpr std::string_view kBoolean[] = {"false"sv, "true"sv};
static_assert(std::size(kOrientation) == 3 && std::size(kWall) == 4 && std::size(kFillType) == 5 &&
              std::size(kStyleBy) == 7 && std::size(kBoolean) == 2);

template <size_t N>
constexpr NameTable table(const std::string_view (&rows)[N]) {
  return NameTable{rows, static_cast<int32_t>(N)};
}

}  // namespace

constinit const NameTable kStatisticNames = table(kStatistic);
constinit const NameTable kChartRoleNames = table(kChartRole);
constinit const NameTable kUnitNames = table(kUnit);
constinit const NameTable kLineStyleNames = table(kLineStyle);
constinit const NameTable kChartTypeNames = table(kChartType);
constinit const NameTable kDataTypeNames = table(kDataType);
constinit const NameTable kSortOrderNames = table(kSortOrder);
constinit const NameTable kOrientationNames = table(kOrientation);
constinit const NameTable kWallNames = table(kWall);
constinit const NameTable kFillTypeNames = table(kFillType);
constinit const NameTable kStyleByNames = table(kStyleBy);
constinit const NameTable kBooleanNames = table(kBoolean);

}  // namespace qor::graph
