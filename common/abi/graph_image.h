// The graph image object (RPX.GRAPH_IMAGE) and what it hands the host's
// renderer and the image module: attribute ids of its creation and render,
// the chart kinds, and the image module's conversion commands.
#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace qor {

// Attributes of the graph image object, in the order of its class rows.
inline constexpr int16_t GI_DEVICE_CLASS = 2950;
inline constexpr int16_t GI_CHART_KIND = 2791;
inline constexpr int16_t GI_WIDTH = 2951;
inline constexpr int16_t GI_HEIGHT = 2952;
inline constexpr int16_t GI_FORMAT = 2953;
inline constexpr int16_t GI_OUTPUT_PATH = 2954;
inline constexpr int16_t GI_MAP_FILE = 3348;
inline constexpr int16_t GI_DESCRIPTION_FILE = 2730;
// Further records of the render.
inline constexpr int16_t GI_CATALOG_REF = 3690;
inline constexpr int16_t GI_IGNORED_3787 = 3787;
inline constexpr int16_t GI_MAP_STYLE = 6110;
inline constexpr int16_t GI_AUTO_PROJECT = 6111;

// Chart kinds (ChartType), as a graph template numbers them.
enum ChartTypeCode : int32_t {
  CHART_UNKNOWN = 0,
  CHART_PLOT = 1,
  CHART_BAR = 2,
  CHART_CONTOUR = 3,
  CHART_SURFACE = 4,
  CHART_MAP = 5,
  CHART_PIE = 6,
  CHART_BOX = 7,
  CHART_HIGHLOW = 8,
  CHART_PLOT3D = 9,
  CHART_RADAR = 10,
  CHART_STATGRAPH = 11,
  CHART_AREABAR = 12,
  CHART_KPI = 13,
  CHART_TILE = 14,
  CHART_BARLINE = 15,
};
inline constexpr int32_t kChartTypeCount = 16;

// ChartType: the class of the child that a graph template's 1428 makes for
// a kind, and the kind's name as the views and the renderer print it. In
// step with ChartTypeCode (15, the bar-line chart, is written as a bar).
struct ChartKind {
  const char* class_name;  // empty for kind 0
  const char* name;
};
inline constexpr ChartKind kChartKinds[] = {
    {"", "Unknown"},        {"Plot", "Plot"},      {"BarChart", "Bar"}, {"Contour", "Contour"},
    {"Surface", "Surface"}, {"MapChart", "Map"},   {"PieChart", "Pie"}, {"Box", "Box"},
    {"HighLow", "HighLow"}, {"Scatter3D", "Plot"}, {"Radar", "Radar"},  {"StatGraph", "StatGraph"},
    {"AreaBar", "AreaBar"}, {"KPI", "KPI"},        {"Tile", "Tile"}};
static_assert(std::size(kChartKinds) == CHART_BARLINE);

// The settings of the graph renderers: the key (in the machine-wide views
// of the settings store), the helper folder's value and the program the
// graph image object appends to it, the class list and the values that name
// the two application classes.
inline constexpr char kGraphRendererKey[] = "Software\\QOR\\GraphRenderer";
inline constexpr char kHelperFolderValue[] = "HelperFolder";
inline constexpr char kHelperProgram[] = "\\grfXsnap.exe";
inline constexpr char kGraphClassValue[] = "GraphApplication";
inline constexpr char kReportViewClassValue[] = "ReportView";
inline constexpr char kGraphClassList[] = "graph/graph.txt";
inline constexpr int32_t kRegistryView64 = 64;
inline constexpr int32_t kRegistryView32 = 32;
// Session texts of host_setting_text_get.
inline constexpr int32_t kSettingLanguageId = 4;
inline constexpr int32_t kSettingLocaleId = 5;
// Bounds of an argument vector handed to host_command_run and host_java_run.
inline constexpr int32_t kRunArgumentCount = 32;
inline constexpr int32_t kRunArgumentLimit = 1024;

// One argument of an automation call (32 bytes): marker 3 for values, 0
// for an out reference; the variant type (1 text, 5 double, 15 out
// reference, others as the caller gave them); then the value.
struct AutomationArgument {
  int16_t marker;
  int16_t reserved0;
  int32_t variant_type;
  int32_t zero;
  int32_t reserved1;
  union {
    struct {
      int32_t length;
      int32_t reserved;
      const char* text;
    } text;
    double number;
    void* out;
  } value;
};
static_assert(sizeof(AutomationArgument) == 32);
static_assert(offsetof(AutomationArgument, value) == 16);
inline constexpr int32_t kVariantText = 1;
inline constexpr int32_t kVariantDouble = 5;
inline constexpr int32_t kVariantInteger = 9;  // sent as a double
inline constexpr int32_t kVariantOutRef = 15;
inline constexpr int32_t kVariantTerminated = 22;  // a terminated text, sent with its length
inline constexpr int32_t kAutomationGetProperty = 18;

// What host_fileref_info answers for item 73: the path of a temporary
// file. The callers read the first two fields; the rest is the host's.
struct TempFileInfo {
  const char* path;
  int32_t path_length;
  int32_t reserved0;
  uint8_t host_part[600];
};
static_assert(sizeof(TempFileInfo) == 616);
static_assert(offsetof(TempFileInfo, path_length) == 8);
inline constexpr int32_t FILEREF_INFO_TEMP = 73;

}  // namespace qor
