/*
 * Maps numeric model values to attribute text through constant string arrays indexed by the value
 * itself. The template table() wraps the arrays, the annotate functions excepted, into NameTable
 * objects whose count is what lets a lookup answer an empty text for a number out of range.
 * kNameTables then pairs the tables with their names, so that code can walk them without naming
 * the individual constants. The tables are built at compile time and are constant, so they need no
 * set-up call and no locking. The order of rows is the contract: a row inserted in the middle
 * renumbers the values after it.
 */
#include "graph/describe/describe_names.h"

#include <array>
#include <cstring>
#include <iterator>

#include "common/abi/graph_procs.h"

namespace qor::graph {

namespace {

using namespace std::string_view_literals;

// Value 2 gives "Sum" and value 13 "SubPercent". "Unknown" at 0 is a real row, so a zero value
// yields that word and not an empty text; a caller that wants no attribute for it has to test for
// 0 itself.
constexpr std::string_view kStatisticRows[] = {"Unknown"sv,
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
// The assertion catches a row added or dropped by accident, which would shift the later values. It
// cannot catch two rows that were swapped, so the order has to be checked by eye.
static_assert(std::size(kStatisticRows) == 14);

// Values 10 and 17 both read "Spatial", so the text cannot be turned back into a unique value. The
// second one must stay: without it "Label" would slide from 18 to 17 and the rows behind it would
// follow.
constexpr std::string_view kChartRoleRows[] = {
    "None"sv,        "Category"sv,  "Series"sv,    "Group"sv,         "Subgroup"sv, "Width"sv,
    "Color"sv,       "Size"sv,      "Shape"sv,     "Response"sv,      "Spatial"sv,  "Prism"sv,
    "Block"sv,       "URL"sv,       "Frequency"sv, "StandardError"sv, "Choro"sv,    "Spatial"sv,
    "Label"sv,       "Legend"sv,    "Slope"sv,     "YIntercept"sv,    "Empty"sv,    "Detail"sv,
    "AcrossChart"sv, "DownChart"sv, "Mean"sv,      "Percent"sv};
static_assert(std::size(kChartRoleRows) == 28);

// Rows 2 to 8 are unit spellings, and the header's kUnitPercent, kUnitPixel, kUnitPoint and
// kUnitRelative are positions in this array, so they must move with it. Values 6 and 7 share "pt",
// but height_unit in describe_text.cpp turns a default unit of 7 into 6 with a factor of 12. A
// length that carries 7 needs that scaling before its number fits the text.
constexpr std::string_view kUnitRows[] = {"Unknown"sv, "Default"sv, "in"sv, "cm"sv, "%"sv,
                                          "px"sv,      "pt"sv,      "pt"sv, "rel"sv};
static_assert(std::size(kUnitRows) == 9);

// The plain dashes sit one above their number, with "Dash1" at 2 and "Dash6" at 7. From 8 on the
// rows are combinations grouped by pattern, and the dotted styles begin with "Dot1" at 33, so no
// arithmetic on the name gives the value there.
constexpr std::string_view kLineStyleRows[] = {"Unknown"sv,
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
static_assert(std::size(kLineStyleRows) == 47);

// There is no "Unknown" row here: value 0 is "Left". A zeroed field therefore reads as a real
// position, and an unset one has to be marked by a number outside 0 to 14.
constexpr std::string_view kAxisPositionRows[] = {
    "Left"sv,       "Right"sv,      "Top"sv,         "Bottom"sv,      "LeftFront"sv,
    "RightFront"sv, "LeftBack"sv,   "RightBack"sv,   "FrontBottom"sv, "BackBottom"sv,
    "BackTop"sv,    "LeftBottom"sv, "RightBottom"sv, "LeftTop"sv,     "RightTop"sv};
static_assert(std::size(kAxisPositionRows) == 15);

// The two leading rows shift the compass points, so "North" is 2 and "Center" is 10. The corners
// run clockwise from "Northwest" at 6 to "Southwest" at 9.
constexpr std::string_view kLegendPositionRows[] = {
    "Unknown"sv,   "Default"sv,   "North"sv,     "South"sv,     "East"sv,  "West"sv,
    "Northwest"sv, "Northeast"sv, "Southeast"sv, "Southwest"sv, "Center"sv};
static_assert(std::size(kLegendPositionRows) == 11);

// "None" at 1 is a text of its own, distinct from the empty answer for a value outside the table.
// The two variants without a line stand at the end, at 9 and 10, and not beside "DropShadow" and
// "BlockShadow" at 2 and 3.
constexpr std::string_view kBorderStyleRows[] = {"Unknown"sv,
                                                 "None"sv,
                                                 "DropShadow"sv,
                                                 "BlockShadow"sv,
                                                 "In3D"sv,
                                                 "Out3D"sv,
                                                 "EtchedIn"sv,
                                                 "EtchedOut"sv,
                                                 "Line"sv,
                                                 "DropShadowNoLine"sv,
                                                 "BlockShadowNoLine"sv};
static_assert(std::size(kBorderStyleRows) == 11);

// Values 1 and 9 both give "Plot". The repeated row keeps "Radar" at 10 and the types after it in
// place.
constexpr std::string_view kChartTypeRows[] = {
    "Unknown"sv, "Plot"sv, "Bar"sv,   "Contour"sv,   "Surface"sv, "Map"sv, "Pie"sv, "Box"sv,
    "HighLow"sv, "Plot"sv, "Radar"sv, "StatGraph"sv, "AreaBar"sv, "KPI"sv, "Tile"sv};
static_assert(std::size(kChartTypeRows) == 15);

// The corners are spelled and ordered differently from the legend positions: "NorthEast" is 1
// here, while the legend table has "Northeast" at 7. The two tables can't stand in for each other.
constexpr std::string_view kLabelPositionRows[] = {
    "Unknown"sv, "NorthEast"sv, "NorthWest"sv, "SouthEast"sv, "SouthWest"sv, "Left"sv, "Right"sv,
    "Top"sv,     "Bottom"sv,    "Inside"sv,    "Outside"sv,   "Arrow"sv,     "Hide"sv};
static_assert(std::size(kLabelPositionRows) == 13);

// These names are upper case and alphabetical, and they start at 0 with "BALLOON", without an
// "Unknown" row. A new shape belongs at the end even if that breaks the alphabet, since a sorted
// insertion would renumber the shapes behind it.
constexpr std::string_view kScatterShapeRows[] = {
    "BALLOON"sv, "CLUB"sv,  "CROSS"sv, "CUBE"sv,    "CYLINDER"sv, "DIAMOND"sv, "FLAG"sv, "HEART"sv,
    "PILLAR"sv,  "POINT"sv, "PRISM"sv, "PYRAMID"sv, "SPADE"sv,    "SQUARE"sv,  "STAR"sv};
static_assert(std::size(kScatterShapeRows) == 15);

// Apart from "Unknown" these names begin in lower case. The spelling goes out as it stands here,
// so it should not be evened out to match the other tables.
constexpr std::string_view kKPITypeRows[] = {
    "Unknown"sv,      "slider"sv,          "bullet"sv,          "dial"sv,
    "trafficlight"sv, "speedometerFull"sv, "speedometerHalf"sv, "speedometerQuarter"sv};
static_assert(std::size(kKPITypeRows) == 8);

// "Time Date" and "Time Delta" contain a blank, so these rows are texts for a value and would not
// pass find_blank_or_control, which answers 4 for both.
constexpr std::string_view kDataTypeRows[] = {"Unknown"sv,   "String"sv,     "Numeric"sv,
                                              "Time Date"sv, "Time Delta"sv, "MapWKB"sv};
static_assert(std::size(kDataTypeRows) == 6);

// "None" at 1 and "Data" at 4 are separate answers, and the two orders by statistic, 5 and 6,
// repeat the ascending and descending pair of 2 and 3 at a distance of three.
constexpr std::string_view kSortOrderRows[] = {"Unknown"sv,
                                               "None"sv,
                                               "Ascending"sv,
                                               "Descending"sv,
                                               "Data"sv,
                                               "AscendingStatistic"sv,
                                               "DescendingStatistic"sv};
static_assert(std::size(kSortOrderRows) == 7);

// "Vertical" comes first, at 1, and "Horizontal" is 2.
constexpr std::string_view kOrientationRows[] = {"Unknown"sv, "Vertical"sv, "Horizontal"sv};
static_assert(std::size(kOrientationRows) == 3);

constexpr std::string_view kWallRows[] = {"Unknown"sv, "Floor"sv, "Back"sv, "Side"sv};
static_assert(std::size(kWallRows) == 4);

// The header's kFillImage is the position of "Image" in this array, so that constant has to follow
// if the row ever moves.
constexpr std::string_view kFillTypeRows[] = {"Unknown"sv, "Image"sv, "Pattern"sv, "Gradient"sv,
                                              "QORPattern"sv};
static_assert(std::size(kFillTypeRows) == 5);

// "Series" is 2 and "Category" is 3 here, the reverse of their order in the chart role table,
// where "Category" is 1 and "Series" is 2. A role number must not be used as an index into this
// one.
constexpr std::string_view kStyleByRows[] = {"Unknown"sv, "Chart"sv,    "Series"sv,  "Category"sv,
                                             "Group"sv,   "Subgroup"sv, "Response"sv};
static_assert(std::size(kStyleByRows) == 7);

constexpr std::string_view kAxisScaleRows[] = {"Unknown"sv,     "Linear"sv,
                                               "Logarithm"sv,   "NaturalLogarithm"sv,
                                               "PiLogarithm"sv, "PartialLogarithm"sv};
static_assert(std::size(kAxisScaleRows) == 6);

constexpr std::string_view kGridPositionRows[] = {"Unknown"sv, "Back"sv, "Front"sv};
static_assert(std::size(kGridPositionRows) == 3);

// Only 0 and 1 have a row. A flag held as some other nonzero number, such as -1 or 4, would get an
// empty text, so it has to be reduced to 0 or 1 before the lookup.
constexpr std::string_view kBooleanRows[] = {"false"sv, "true"sv};
static_assert(std::size(kBooleanRows) == 2);

// "Center" precedes "Left" and "Right", so 1 is the middle and the sides are 2 and 3.
constexpr std::string_view kStepPlacementRows[] = {"Unknown"sv, "Center"sv, "Left"sv, "Right"sv};
static_assert(std::size(kStepPlacementRows) == 4);

// The value equals the degree of the fitted polynomial: 1 is linear, 2 quadratic and 3 cubic.
constexpr std::string_view kRegressionTypeRows[] = {"Unknown"sv, "Linear"sv, "Quadratic"sv,
                                                    "Cubic"sv};
static_assert(std::size(kRegressionTypeRows) == 4);

// "Unknown" at 0 and "None" at 1 are different answers; a zeroed field does not say that limits
// were turned off.
constexpr std::string_view kConfidenceTypeRows[] = {"Unknown"sv, "None"sv, "Mean"sv,
                                                    "Individual"sv};
static_assert(std::size(kConfidenceTypeRows) == 4);

constexpr std::string_view kBarShapeRows[] = {"Unknown"sv, "Block"sv, "Cylinder"sv,
                                              "Hexagon"sv, "Prism"sv, "Star"sv};
static_assert(std::size(kBarShapeRows) == 6);

constexpr std::string_view kErrorBarShapeRows[] = {"Unknown"sv, "I"sv, "T"sv, "Square"sv,
                                                   "Hourglass"sv};
static_assert(std::size(kErrorBarShapeRows) == 5);

constexpr std::string_view kBoxChartTypeRows[] = {"Unknown"sv, "Quantile"sv, "StandardDeviation"sv};
static_assert(std::size(kBoxChartTypeRows) == 3);

constexpr std::string_view kHighLowTypeRows[] = {
    "Unknown"sv,          "HighAndLow"sv,          "HighLowClose"sv,
    "OpenHighLowClose"sv, "JapaneseCandlestick"sv, "StandardDeviation"sv};
static_assert(std::size(kHighLowTypeRows) == 6);

constexpr std::string_view kBoxStyleRows[] = {"Unknown"sv, "Box"sv, "Line"sv, "LineWithCaps"sv,
                                              "Stock"sv};
static_assert(std::size(kBoxStyleRows) == 5);

// "None" stands at 2, between two drawn styles, and not at 0 or 1 as in several other tables.
constexpr std::string_view kBoxCapStyleRows[] = {"Unknown"sv, "Bracket"sv, "None"sv, "Line"sv};
static_assert(std::size(kBoxCapStyleRows) == 4);

constexpr std::string_view kSurfaceStyleRows[] = {"Unknown"sv, "MonochromeFilled"sv,
                                                  "MonochromeWireFrame"sv, "GradientBand"sv,
                                                  "GradientSmooth"sv};
static_assert(std::size(kSurfaceStyleRows) == 5);

// The values combine like bits: 1 is the X lines, 2 the Y lines, and 3, which is 1 | 2, gives
// "XYLines". Value 0 is "None", so this table needs no "Unknown" row.
constexpr std::string_view kGridStyleRows[] = {"None"sv, "XLines"sv, "YLines"sv, "XYLines"sv};
static_assert(std::size(kGridStyleRows) == 4);

// Here 0 means "None", so a zeroed field reads as no contour at all.
constexpr std::string_view kSurfaceContourStyleRows[] = {"None"sv, "Below"sv, "Above"sv};
static_assert(std::size(kSurfaceContourStyleRows) == 3);

constexpr std::string_view kContourStyleRows[] = {"Unknown"sv,       "Lines"sv,  "Areas"sv,
                                                  "LinesAndAreas"sv, "Smooth"sv, "Block"sv};
static_assert(std::size(kContourStyleRows) == 6);

constexpr std::string_view kStarTypeRows[] = {"Unknown"sv, "Radial"sv,  "Corona"sv,
                                              "Spoke"sv,   "Polygon"sv, "Wedge"sv};
static_assert(std::size(kStarTypeRows) == 6);

constexpr std::string_view kSpokeScaleRows[] = {"Unknown"sv, "Category"sv, "Vertex"sv};
static_assert(std::size(kSpokeScaleRows) == 3);

constexpr std::string_view kCircularGraphTypeRows[] = {"Unknown"sv, "Radar"sv, "WindRose"sv,
                                                       "Sector"sv, "Calendar"sv};
static_assert(std::size(kCircularGraphTypeRows) == 5);

// The sector names are lower case, unlike the circular graph types above them.
constexpr std::string_view kSectorTypeRows[] = {"Unknown"sv, "chord"sv, "arc"sv};
static_assert(std::size(kSectorTypeRows) == 3);

// Value 0 is already a working mode, "Reserve"; an unset mode cannot be told from it by its text.
constexpr std::string_view kTextModeRows[] = {"Reserve"sv, "Share"sv, "Protect"sv, "Hide"sv};
static_assert(std::size(kTextModeRows) == 4);

constexpr std::string_view kStarLegendRows[] = {"Clock"sv, "Clock0"sv, "Number"sv, "Degrees"sv};
static_assert(std::size(kStarLegendRows) == 4);

// A zeroed field reads as "Standard", since this table has no row for an unknown layout.
constexpr std::string_view kTileLayoutRows[] = {"Standard"sv, "Toggle"sv, "Flow"sv, "Geographic"sv};
static_assert(std::size(kTileLayoutRows) == 4);

constexpr std::string_view kColorTypeRows[] = {"Unknown"sv, "Continuous"sv, "Discrete"sv};
static_assert(std::size(kColorTypeRows) == 3);

constexpr std::string_view kRenderTypeRows[] = {"Unknown"sv, "basic"sv, "enhanced"sv, "modern"sv};
static_assert(std::size(kRenderTypeRows) == 4);

// The annotate functions are the conversion's own table.
constexpr auto kAnnotationFunctionRows = [] {
  // The array takes its length from kAnnotateFunctions and is filled by a lambda run at compile
  // time, so the names exist in one place and these rows follow any change of spelling or order
  // made there.
  std::array<std::string_view, std::size(kAnnotateFunctions)> rows{};
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = kAnnotateFunctions[i];
  return rows;
}();
// The length follows the source table on its own, so this check is what stops the build when a
// function is added or removed there, and makes someone look at what depends on the count.
static_assert(kAnnotationFunctionRows.size() == 36);

// Taking the array by reference lets the compiler deduce N, so the count in a NameTable cannot
// drift from its rows. A pointer parameter would have lost the length.
template <size_t N>
constexpr NameTable table(const std::string_view (&rows)[N]) {
  // The NameTable keeps a bare pointer and copies nothing. That holds because the arrays have
  // static storage and live as long as the program.
  return NameTable{rows, static_cast<int32_t>(N)};
}

}  // namespace

// With constinit the build fails unless the table is ready before any run-time initialiser, so
// static objects in other files may read it whatever their order of construction. The extern
// declarations in the header give these constants the external linkage that a namespace-scope
// const would otherwise lack.
constinit const NameTable kStatisticNames = table(kStatisticRows);
constinit const NameTable kChartRoleNames = table(kChartRoleRows);
constinit const NameTable kUnitNames = table(kUnitRows);
constinit const NameTable kLineStyleNames = table(kLineStyleRows);
constinit const NameTable kAxisPositionNames = table(kAxisPositionRows);
constinit const NameTable kLegendPositionNames = table(kLegendPositionRows);
constinit const NameTable kBorderStyleNames = table(kBorderStyleRows);
constinit const NameTable kChartTypeNames = table(kChartTypeRows);
constinit const NameTable kLabelPositionNames = table(kLabelPositionRows);
constinit const NameTable kScatterShapeNames = table(kScatterShapeRows);
constinit const NameTable kKPITypeNames = table(kKPITypeRows);
constinit const NameTable kDataTypeNames = table(kDataTypeRows);
constinit const NameTable kSortOrderNames = table(kSortOrderRows);
constinit const NameTable kOrientationNames = table(kOrientationRows);
constinit const NameTable kWallNames = table(kWallRows);
constinit const NameTable kFillTypeNames = table(kFillTypeRows);
constinit const NameTable kStyleByNames = table(kStyleByRows);
constinit const NameTable kAxisScaleNames = table(kAxisScaleRows);
constinit const NameTable kGridPositionNames = table(kGridPositionRows);
constinit const NameTable kBooleanNames = table(kBooleanRows);
constinit const NameTable kStepPlacementNames = table(kStepPlacementRows);
constinit const NameTable kRegressionTypeNames = table(kRegressionTypeRows);
constinit const NameTable kConfidenceTypeNames = table(kConfidenceTypeRows);
constinit const NameTable kBarShapeNames = table(kBarShapeRows);
constinit const NameTable kErrorBarShapeNames = table(kErrorBarShapeRows);
constinit const NameTable kBoxChartTypeNames = table(kBoxChartTypeRows);
constinit const NameTable kHighLowTypeNames = table(kHighLowTypeRows);
constinit const NameTable kBoxStyleNames = table(kBoxStyleRows);
constinit const NameTable kBoxCapStyleNames = table(kBoxCapStyleRows);
constinit const NameTable kSurfaceStyleNames = table(kSurfaceStyleRows);
constinit const NameTable kGridStyleNames = table(kGridStyleRows);
constinit const NameTable kSurfaceContourStyleNames = table(kSurfaceContourStyleRows);
constinit const NameTable kContourStyleNames = table(kContourStyleRows);
constinit const NameTable kStarTypeNames = table(kStarTypeRows);
constinit const NameTable kSpokeScaleNames = table(kSpokeScaleRows);
constinit const NameTable kCircularGraphTypeNames = table(kCircularGraphTypeRows);
constinit const NameTable kSectorTypeNames = table(kSectorTypeRows);
constinit const NameTable kTextModeNames = table(kTextModeRows);
constinit const NameTable kStarLegendNames = table(kStarLegendRows);
constinit const NameTable kTileLayoutNames = table(kTileLayoutRows);
constinit const NameTable kColorTypeNames = table(kColorTypeRows);
constinit const NameTable kRenderTypeNames = table(kRenderTypeRows);
// The rows are a std::array here, which the template table() does not accept, so pointer and count
// are passed by hand from the same object.
constinit const NameTable kAnnotationFunctionNames = {
    kAnnotationFunctionRows.data(), static_cast<int32_t>(kAnnotationFunctionRows.size())};

// The array bound comes from kNameTableCount. One entry too many fails to compile, but a missing
// one would leave a last element with an empty name and a null table pointer, so the constant and
// this list have to change together. The order is its own: "AnnotationFunctionNames" stands
// twelfth although its table is defined last.
constinit const NamedTable kNameTables[kNameTableCount] = {
    {"StatisticNames", &kStatisticNames},
    {"ChartRoleNames", &kChartRoleNames},
    {"UnitNames", &kUnitNames},
    {"LineStyleNames", &kLineStyleNames},
    {"AxisPositionNames", &kAxisPositionNames},
    {"LegendPositionNames", &kLegendPositionNames},
    {"BorderStyleNames", &kBorderStyleNames},
    {"ChartTypeNames", &kChartTypeNames},
    {"LabelPositionNames", &kLabelPositionNames},
    {"ScatterShapeNames", &kScatterShapeNames},
    {"KPITypeNames", &kKPITypeNames},
    {"AnnotationFunctionNames", &kAnnotationFunctionNames},
    {"DataTypeNames", &kDataTypeNames},
    {"SortOrderNames", &kSortOrderNames},
    {"OrientationNames", &kOrientationNames},
    {"WallNames", &kWallNames},
    {"FillTypeNames", &kFillTypeNames},
    {"StyleByNames", &kStyleByNames},
    {"AxisScaleNames", &kAxisScaleNames},
    {"GridPositionNames", &kGridPositionNames},
    {"BooleanNames", &kBooleanNames},
    {"StepPlacementNames", &kStepPlacementNames},
    {"RegressionTypeNames", &kRegressionTypeNames},
    {"ConfidenceTypeNames", &kConfidenceTypeNames},
    {"BarShapeNames", &kBarShapeNames},
    {"ErrorBarShapeNames", &kErrorBarShapeNames},
    {"BoxChartTypeNames", &kBoxChartTypeNames},
    {"HighLowTypeNames", &kHighLowTypeNames},
    {"BoxStyleNames", &kBoxStyleNames},
    {"BoxCapStyleNames", &kBoxCapStyleNames},
    {"SurfaceStyleNames", &kSurfaceStyleNames},
    {"GridStyleNames", &kGridStyleNames},
    {"SurfaceContourStyleNames", &kSurfaceContourStyleNames},
    {"ContourStyleNames", &kContourStyleNames},
    {"StarTypeNames", &kStarTypeNames},
    {"SpokeScaleNames", &kSpokeScaleNames},
    {"CircularGraphTypeNames", &kCircularGraphTypeNames},
    {"SectorTypeNames", &kSectorTypeNames},
    {"TextModeNames", &kTextModeNames},
    {"StarLegendNames", &kStarLegendNames},
    {"TileLayoutNames", &kTileLayoutNames},
    {"ColorTypeNames", &kColorTypeNames},
    {"RenderTypeNames", &kRenderTypeNames}};

// The outer loop runs over character codes and not over positions, so the answer is not the
// earliest offending byte. For "a b", a tab and "c", the blank is at 1 and the tab at 3, and the
// result is 3 because code 9 is tried before code 32. A caller may test for -1, but should not
// take the position as the first fault in the text.
int32_t find_blank_or_control(const char* text, int32_t length) {
  // A null or empty text counts as holding none, so emptiness has to be tested separately.
  if (text == nullptr || length <= 0) return -1;
  for (int c = 0; c <= 32; ++c) {
    // The search goes by length and not by a terminator, so a zero byte inside the text is found
    // like any other control character, in the first round. Bytes of 128 and above never match,
    // since the codes stop at 32.
    const void* at = std::memchr(text, c, static_cast<size_t>(length));
    if (at != nullptr) return static_cast<int32_t>(static_cast<const char*>(at) - text);
  }
  return -1;
}

}  // namespace qor::graph
