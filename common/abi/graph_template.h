// Method numbers, attribute ids, statuses and record layouts of the graph
// template classes: what the converters, the views and the host's store
// exchange with them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "common/abi/status.h"

namespace qor {

// Methods of the graph template classes.
inline constexpr int32_t MID_RETURN_ZERO = 513;
inline constexpr int32_t MID_ADD_CHART = 1428;
inline constexpr int32_t MID_ADD_CHART_DATA = 1429;
inline constexpr int32_t MID_ADD_ROLE = 1576;
inline constexpr int32_t MID_ATTACH_AXIS = 1688;
inline constexpr int32_t MID_ATTACH_LEGEND = 1689;
inline constexpr int32_t MID_CLEAR_ROLES = 2533;
inline constexpr int32_t MID_AXIS_ATTACH_OBJECT = 2727;
// Method numbers and attribute ids are separate sets held in different types, int32_t and int16_t.
// Nearness means nothing: 2814 is a method, while its neighbours 2813 and 2815 are attributes.
inline constexpr int32_t MID_LEGEND_ADD_ENTRY = 2814;
inline constexpr int32_t MID_ADD_PATTERN = 3375;
inline constexpr int32_t MID_ADD_SYMBOL = 3376;

// Attributes of the graph root: its lists and counts (set by the root under
// the negated id), the 16-byte entries of the graph options and the view.
inline constexpr int16_t GA_CHART_LIST = 1436;
// The root's negated form of this id is -1449, which is why attribute ids need a signed type.
// Negating an int16_t yields an int in C++, so the result has to be narrowed back before it is
// passed as an id.
inline constexpr int16_t GA_CHART_COUNT = 1449;
// A list id gives no clue to its count id. Charts pair 1436 with 1449, chart data 1437 with 1431
// and axes 1690 with 1691, so name both constants rather than adding an offset.
inline constexpr int16_t GA_CHART_DATA_LIST = 1437;
inline constexpr int16_t GA_CHART_DATA_COUNT = 1431;
inline constexpr int16_t GA_AXIS_LIST = 1690;
inline constexpr int16_t GA_AXIS_COUNT = 1691;
inline constexpr int16_t GA_LEGEND_LIST = 1692;
inline constexpr int16_t GA_LEGEND_COUNT = 1693;
inline constexpr int16_t GA_PATTERN_LIST = 1742;
inline constexpr int16_t GA_PATTERN_COUNT = 1741;
inline constexpr int16_t GA_PATTERN2_LIST = 3644;
inline constexpr int16_t GA_PATTERN2_COUNT = 3643;
inline constexpr int16_t GA_SYMBOL_LIST = 1814;
inline constexpr int16_t GA_SYMBOL_COUNT = 2078;
inline constexpr int16_t GA_SECOND_LIST_ARG = 3645;
inline constexpr int16_t GA_SYMBOL_TALLY = 3377;
inline constexpr int16_t GA_OPTION_ENTRIES = 1457;
inline constexpr int16_t GA_OPTION_ENTRY_COUNT = 1458;
inline constexpr int16_t GA_VIEW_FAMILY = 620;
inline constexpr int16_t GA_CHART_KIND = 103;
// A chart's link text (string value): an image without a map file links
// its whole area to it.
inline constexpr int16_t GA_CHART_LINK = 5591;
inline constexpr int16_t GA_AXIS_ARG = 1434;
inline constexpr int16_t GA_LEGEND_ARG = 1433;
inline constexpr int16_t GA_FIRST_INDEX_ARG = 309;
inline constexpr int16_t GA_SYMBOL_EXTRA = 2086;

// Chart data and roles.
inline constexpr int16_t GA_ROLE_LIST = 1578;
inline constexpr int16_t GA_ROLE_COUNT = 1579;
inline constexpr int16_t GA_ROLE = 1124;
inline constexpr int16_t GA_ROLE_COLUMN = 507;
inline constexpr int16_t GA_ROLE_STATISTIC = 1554;
// The statistics a role's 1554 names (rows of the statistic names) that the
// accessible description words.
enum StatisticCode : int32_t {
  // The values are row numbers with gaps between them, so each is written out and must not be
  // renumbered. The fixed int32_t base lets a variable of this type hold an unlisted code such as
  // 3, so a switch over it needs a default branch.
  STAT_SUM = 2,
  STAT_MEAN = 5,
  STAT_FREQUENCY = 7,
  STAT_CUMULATIVE_FREQUENCY = 10,
  STAT_PERCENTAGE = 11,
};
inline constexpr int16_t GA_ROLE_SORT = 1553;
inline constexpr int16_t GA_ROLE_MISSING = 2453;
inline constexpr int16_t GA_ROLE_CATEGORIZATION = 1999;
inline constexpr int16_t GA_ROLE_MIDPOINT_COUNT = 2000;
inline constexpr int16_t GA_ROLE_MIDPOINTS = 2001;
inline constexpr int16_t GA_ROLE_MIDPOINT_KIND = 3378;

// Axis and legend.
inline constexpr int16_t GA_REFLINE_LIST = 2135;
inline constexpr int16_t GA_REFLINE_COUNT = 2131;
inline constexpr int16_t GA_AXIS_VALUES = 5594;
inline constexpr int16_t GA_AXIS_VALUE_TAG = 5593;
inline constexpr int16_t GA_BYTES1 = 1772;
inline constexpr int16_t GA_BYTES1_LENGTH = 1773;
inline constexpr int16_t GA_BYTES2 = 1774;
inline constexpr int16_t GA_BYTES2_LENGTH = 1775;
inline constexpr int16_t GA_LEGEND_NAMES = 2816;
inline constexpr int16_t GA_LEGEND_COUNT_OWN = 2815;
inline constexpr int16_t GA_LEGEND_TEXTS = 2933;
inline constexpr int16_t GA_LEGEND_TEXT_TAG = 2934;
// This is the limit behind ST_LEGEND_FULL: with 49 entries held there is room for one more, and at
// 50 a further 2814 gets that status.
inline constexpr int32_t kLegendMaxEntries = 50;

// Chart base: property sets.
inline constexpr int16_t GA_PROPERTY_SETS = 2922;
inline constexpr int16_t GA_PROPERTY_SET_TAG = 3672;
inline constexpr int32_t kPropertyNameMax = 32;
inline constexpr int32_t kPropertyTextMax = 3000;

// Pattern and symbol attributes.
inline constexpr int16_t GA_PATTERN_VALUE = 2206;
inline constexpr int16_t GA_PATTERN_COLOUR = 627;
inline constexpr int16_t GA_PATTERN_IMAGE = 809;
inline constexpr int16_t GA_PATTERN_IMAGE_BYTE = 105;
// The ids 1694, 1695 and 2019 appear again below as GA_OPT_SYMSHAPE, GA_OPT_SYMCOLOR and
// GA_OPT_SYMSIZE. A symbol record and a statement option therefore meet in the same attribute, and
// the two names must keep equal numbers.
inline constexpr int16_t GA_SYMBOL_VALUE_NAME = 1694;
// Two fields of SymbolDefinition lead here, not one: marker_colour names 1695 first and 1987
// second, while line_colour names them the other way round. GA_SYMBOL_COLOUR3 is separate and
// belongs to the record's colour field.
inline constexpr int16_t GA_SYMBOL_COLOUR1 = 1695;
inline constexpr int16_t GA_SYMBOL_COLOUR2 = 1987;
inline constexpr int16_t GA_SYMBOL_COLOUR3 = 2080;
inline constexpr int16_t GA_SYMBOL_HEIGHT = 2019;
inline constexpr int16_t GA_SYMBOL_WIDTH = 2077;
inline constexpr int16_t GA_SYMBOL_LINE_TYPE = 1716;
inline constexpr int16_t GA_SYMBOL_LINE_WIDTH = 2079;
inline constexpr int16_t GA_SYMBOL_INTERPOLATION_TEXT = 2094;
inline constexpr int16_t GA_SYMBOL_INTERPOLATION = 2095;
inline constexpr int16_t GA_SYMBOL_TEXT = 287;
inline constexpr int16_t GA_SYMBOL_GROUP = 5058;
inline constexpr int16_t GA_SYMBOL_486 = 486;
inline constexpr int16_t GA_SYMBOL_QUERY_NAME = 2364;

// Chart kinds' arrays.
inline constexpr int16_t GA_TILE_COUNT = 4898, GA_TILE_COLOURS = 4897, GA_TILE_POSITIONS = 5325;
inline constexpr int16_t GA_MAP_PATTERN = 2901;
inline constexpr int16_t GA_PIE_LABEL = 2065, GA_PIE_LABEL_LENGTH = 2066;
inline constexpr int16_t GA_PIE_EXPLODE = 2010, GA_PIE_EXPLODE_COUNT = 2011,
                         GA_PIE_EXPLODE_KIND = 2012;
inline constexpr int16_t GA_PIE_INVISIBLE = 2013, GA_PIE_INVISIBLE_COUNT = 2014,
                         GA_PIE_INVISIBLE_KIND = 2015;
// Three arrays, each declared next to its own count. The levels id 1204 is shared with
// GA_OPT_LEVELS, and the style id 380 further down is shared with GA_OPT_STYLE, so a change to
// either number has to be made in both places.
inline constexpr int16_t GA_CONTOUR_LEVEL_COUNT = 2253, GA_CONTOUR_LEVELS = 1204,
                         GA_CONTOUR_COLOUR_COUNT = 2254, GA_CONTOUR_COLOURS = 2255,
                         GA_CONTOUR_STYLE_COUNT = 2256, GA_CONTOUR_STYLES = 2257;
// Declaration order is not numeric order: star styles are 3006 but follow the fill colours at
// 3010, and the circle count 3015 lies above its arrays at 3011 to 3014. Stepping from one id to
// the next would reach the wrong array.
inline constexpr int16_t GA_RADAR_SIDE = 3020, GA_RADAR_TOP = 3021, GA_RADAR_CELL_COUNT = 3023,
                         GA_RADAR_CELLS = 3024, GA_RADAR_STAR_COUNT = 3005,
                         GA_RADAR_STAR_LINE_COLOURS = 3007, GA_RADAR_STAR_FILL_COLOURS = 3010,
                         GA_RADAR_STAR_STYLES = 3006, GA_RADAR_STAR_THICKNESS = 3008,
                         GA_RADAR_STAR_FILL_KINDS = 3009, GA_RADAR_CIRCLE_COUNT = 3015,
                         GA_RADAR_CIRCLE_COLOURS = 3012, GA_RADAR_CIRCLE_STYLES = 3011,
                         GA_RADAR_CIRCLE_THICKNESS = 3013, GA_RADAR_CIRCLE_RADII = 3014;
inline constexpr int16_t GA_RADAR_STAR_TYPE = 3004, GA_RADAR_SPACING = 3019,
                         GA_RADAR_LEGEND_CODE = 3231, GA_RADAR_TEXT_MODE = 3026,
                         GA_RADAR_SCALE = 3504, GA_RADAR_KIND = 3912, GA_RADAR_3913 = 3913,
                         GA_RADAR_SECTOR = 3914, GA_RADAR_COLUMNS = 3025, GA_RADAR_ROWS = 2352,
                         GA_RADAR_SPOKES = 3016, GA_RADAR_SPIDER = 3018, GA_RADAR_NO_ZERO = 3202,
                         GA_RADAR_LINE_COLOUR_COUNT = 4928, GA_RADAR_FILL_COLOUR_COUNT = 4929,
                         GA_RADAR_CIRCLE_COLOUR_COUNT = 4930, GA_RADAR_CALENDAR_LEVELS = 2482,
                         GA_RADAR_BACKGROUND_PLACEMENT = 3022;
// In the last two pairs the array id is one below its count (4813 and 4814, 4815 and 4816), but
// the ranges break that pattern with 2764 and 5010.
inline constexpr int16_t GA_KPI_RANGE_COUNT = 2764, GA_KPI_RANGES = 5010,
                         GA_KPI_ACTIVE_COUNT = 4814, GA_KPI_ACTIVE = 4813,
                         GA_KPI_RANGE_COLOUR_COUNT = 4816, GA_KPI_RANGE_COLOURS = 4815;

// The statistical graph: its methods, the attributes its statements set on
// the graph, charts, roles, axes and legend, and the tags of its record group.
inline constexpr int32_t MID_STATGRAPH_FINISH = 2810;
inline constexpr int32_t MID_STATGRAPH_COMPOSE_Y = 2811;
inline constexpr int32_t MID_STATGRAPH_ADD_PATH = 2812;
inline constexpr int16_t GA_PATH_ARG = 784;
inline constexpr int16_t GA_STAT_TITLE = 292;
inline constexpr int16_t GA_STAT_FONT = 1752;
inline constexpr int16_t GA_STAT_PATHS = 2813;
inline constexpr int16_t GA_STAT_PATH_COUNT = 2825;
inline constexpr int16_t GA_STAT_TOKEN_TAG = 2977;
inline constexpr int16_t GA_STAT_DRAW_KIND = 1822;
inline constexpr int16_t GA_STAT_DRAW_FLAG = 676;
inline constexpr int16_t GA_STAT_CHART_NUMBER = 2795;
inline constexpr int16_t GA_STAT_BAR_KIND = 2932;
inline constexpr int16_t GA_STAT_CLASS_KIND = 1724;
inline constexpr int16_t GA_STAT_LABELS = 1622;
inline constexpr int16_t GA_ROLE_EXPRESSION = 2820;
inline constexpr int16_t GA_ROLE_REPEATED = 1848;
inline constexpr int16_t GA_AXIS_1522 = 1522, GA_AXIS_1528 = 1528;
inline constexpr int16_t GA_AXIS_HIDDEN = 2137, GA_AXIS_NO_WALL = 2619, GA_AXIS_WALLED = 1983;
inline constexpr int16_t GA_LEGEND_1620 = 1620, GA_LEGEND_2104 = 2104, GA_LEGEND_CHARTS = 102;
inline constexpr int16_t GA_LEGEND_ACROSS = 1728, GA_LEGEND_DOWN = 1729, GA_LEGEND_BORDER = 1445;
inline constexpr int16_t GA_ENTRY_TEXT = 288, GA_ENTRY_INSET_TEXT = 2817, GA_ENTRY_INSET = 2818;
inline constexpr int16_t GA_SURFACE_STYLE = 2061, GA_SURFACE_GRID = 2383;
inline constexpr int16_t GA_CONTOUR_STYLE = 380;
inline constexpr int32_t kStatgraphMaxVariables = 30;
inline constexpr int32_t kStatgraphMaxPaths = 30;
inline constexpr int32_t kStatgraphMaxExpression = 1000;

// The options of the statistical graph statements: keyword, the attribute it
// sets on the statement's chart (the legend's for an INSET statement) and
// the type of its value.
inline constexpr int16_t GA_OPT_LSTYLE = 2821, GA_OPT_CLINE = 2822, GA_OPT_CNEEDLES = 2823,
                         GA_OPT_SMOOTH = 2824, GA_OPT_SYMSHAPE = 1694, GA_OPT_SYMCOLOR = 1695,
                         GA_OPT_SYMSIZE = 2019, GA_OPT_NEEDLESIZE = 2864, GA_OPT_JUSTIFY = 254,
                         GA_OPT_JOIN = 2089, GA_OPT_STYLE = 380, GA_OPT_CONTOUR = 2382,
                         GA_OPT_LEVELS = 1204, GA_OPT_AXES = 2908, GA_OPT_WALLS = 2909,
                         GA_OPT_GRID = 1509, GA_OPT_TOPCOLOR = 2062, GA_OPT_BOTTOMCOLOR = 2059,
                         GA_OPT_BORDER = 1026, GA_OPT_POSITION = 209;
// One row ties a keyword to an attribute and a value type. For SMOOTH the row gives 2824 and type
// 3, so the value is set as an integer; for CLINE it gives 2822 and 66, so it is set as a string
// value.
struct StatgraphOption {
  const char* keyword;
  // Rows are filled by position, so the member order matters. Swapping id and type is rejected as
  // narrowing for an id such as 2821, but would compile for POSITION, whose 209 also fits in a
  // uint8_t.
  int16_t id;
  uint8_t type;  // 3 integer, 66 string value
};
// There is no end marker row, so a search has to stop at std::size. The keywords are held in upper
// case, and an exact comparison finds a lower-case word only after it has been converted.
inline constexpr StatgraphOption kStatgraphOptions[] = {
    {"LSTYLE", GA_OPT_LSTYLE, 3},      {"CLINE", GA_OPT_CLINE, 66},
    {"CNEEDLES", GA_OPT_CNEEDLES, 66}, {"SMOOTH", GA_OPT_SMOOTH, 3},
    {"SYMSHAPE", GA_OPT_SYMSHAPE, 66}, {"SYMCOLOR", GA_OPT_SYMCOLOR, 66},
    {"SYMSIZE", GA_OPT_SYMSIZE, 3},    {"NEEDLESIZE", GA_OPT_NEEDLESIZE, 3},
    {"JUSTIFY", GA_OPT_JUSTIFY, 66},   {"JOIN", GA_OPT_JOIN, 66},
    {"STYLE", GA_OPT_STYLE, 66},       {"CONTOUR", GA_OPT_CONTOUR, 66},
    {"LEVELS", GA_OPT_LEVELS, 3},      {"AXES", GA_OPT_AXES, 66},
    {"WALLS", GA_OPT_WALLS, 66},       {"GRID", GA_OPT_GRID, 66},
    {"TOPCOLOR", GA_OPT_TOPCOLOR, 66}, {"BOTTOMCOLOR", GA_OPT_BOTTOMCOLOR, 66},
    {"BORDER", GA_OPT_BORDER, 66},     {"POSITION", GA_OPT_POSITION, 66}};
// Adding or dropping a row stops the build until this number is changed too. It checks only the
// number of rows, not whether a keyword has the right id or type.
static_assert(std::size(kStatgraphOptions) == 20);

// Statuses of the graph template saves and loads.
inline constexpr Status ST_GRAPH_SAVE_FAILED = static_cast<Status>(0x80122019u);
inline constexpr Status ST_GRAPH_LOAD_FAILED = static_cast<Status>(0x80122018u);
inline constexpr Status ST_CALLBACK_FAILED = static_cast<Status>(0x8000801fu);
// 2814 on a legend that holds its 50 entries.
inline constexpr Status ST_LEGEND_FULL = static_cast<Status>(0x80122020u);

// The pattern definition record that 3375 takes (152 bytes).
struct PatternDefinition {
  // An eight-character value fills the field and leaves no room for a terminator, so reads should
  // be bounded by the field width.
  char value[8];    // attribute 2206
  char colour[16];  // attribute 627
  uint8_t unused0[8];
  int32_t image_length;
  // Fills bytes 36 to 39, so that the image pointer starts at 40, a multiple of its 8-byte size.
  uint32_t unused1;
  // The record holds only the address, so the image bytes must outlive its use. The offsets below
  // assume 8-byte pointers: with 4-byte ones kind would land at 140 and the build would stop.
  const char* image;  // attribute 809
  uint8_t unused2[96];
  // Since 0 ends the array, it needs one record more than it has patterns: three patterns take
  // four records, 608 bytes, the last with kind 0. Test for an image with kind >= 4, not with a
  // bit mask, because 8 counts as an image too.
  int32_t kind;  // 0 ends the array; 1 value, 2 colour, 3 both, 4 and above an image
  uint8_t unused3[2];
  uint8_t image_byte;  // attribute 105
  uint8_t unused4;
};
static_assert(offsetof(PatternDefinition, colour) == 8);
static_assert(offsetof(PatternDefinition, image_length) == 32);
static_assert(offsetof(PatternDefinition, image) == 40);
static_assert(offsetof(PatternDefinition, kind) == 144);
static_assert(offsetof(PatternDefinition, image_byte) == 150);
// The size is also the step from one array element to the next, so a change here would misplace
// each record after the first.
static_assert(sizeof(PatternDefinition) == 152);

// The symbol definition record that 3376 takes (480 bytes).
struct SymbolDefinition {
  uint8_t unused0[256];
  int32_t query_count;
  int32_t label_count;
  uint32_t unused1;
  float height;     // 2019
  float bar_width;  // 2077
  uint32_t unused2;
  // Absence is marked by -1, so a test for zero would not detect a missing marker.
  int16_t marker;              // -1: no marker
  // Values outside the range, such as 0 or 47, do not become attribute 1716.
  int16_t line_type;           // 1716 when 1 to 46
  int16_t line_width;          // 2079 when above 0
  int16_t value_486;           // 486 as a double
  char colour[16];             // 2080
  char line_colour[16];        // 1987 first, 1695 second
  char marker_colour[16];      // 1695 first, 1987 second
  char name[8];                // not blank: value names NONE or DEFAULT
  char interpolation_text[8];  // 2094
  uint8_t interpolation;       // 2095
  // Starts at the odd offset 353, which char allows without padding. It ends at 385, and the seven
  // unused bytes after it bring group_record to 392.
  char value_symbol[32];       // 1694
  uint8_t unused3[7];
  uint8_t group_record[8];
  int64_t group_length;  // 287 when not 0
  const char* group_text;
  uint8_t unused4[32];
  double group_number;  // 5058
  int32_t in_use;
  uint32_t unused5;
  // The bits combine, so test them with a mask: 0x41 means that both marker colour and height were
  // given. The same bit means different things in the two bytes, so 0x80 for the value symbol must
  // be looked up in given_more.
  uint8_t given;       // 0x01 marker colour ... 0x40 height
  uint8_t given_more;  // 0x80 value symbol
  // Needed for the size: the fields before it end at 466, which alignment alone would round up to
  // 472 rather than 480.
  uint8_t unused6[14];
};
// These checks pin the layout both sides rely on. A field that is inserted, resized or moved
// shifts the ones after it, and the build fails here instead of values being read from the wrong
// bytes.
static_assert(offsetof(SymbolDefinition, query_count) == 256);
static_assert(offsetof(SymbolDefinition, height) == 268);
static_assert(offsetof(SymbolDefinition, bar_width) == 272);
static_assert(offsetof(SymbolDefinition, marker) == 280);
static_assert(offsetof(SymbolDefinition, value_486) == 286);
static_assert(offsetof(SymbolDefinition, colour) == 288);
static_assert(offsetof(SymbolDefinition, line_colour) == 304);
static_assert(offsetof(SymbolDefinition, marker_colour) == 320);
static_assert(offsetof(SymbolDefinition, name) == 336);
static_assert(offsetof(SymbolDefinition, interpolation_text) == 344);
static_assert(offsetof(SymbolDefinition, interpolation) == 352);
static_assert(offsetof(SymbolDefinition, value_symbol) == 353);
static_assert(offsetof(SymbolDefinition, group_record) == 392);
static_assert(offsetof(SymbolDefinition, group_length) == 400);
static_assert(offsetof(SymbolDefinition, group_text) == 408);
static_assert(offsetof(SymbolDefinition, group_number) == 448);
static_assert(offsetof(SymbolDefinition, in_use) == 456);
static_assert(offsetof(SymbolDefinition, given) == 464);
static_assert(offsetof(SymbolDefinition, given_more) == 465);
static_assert(sizeof(SymbolDefinition) == 480);

}  // namespace qor
