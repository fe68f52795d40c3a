// The host renderer's chart model: what a graph description (the XML of
// docs/graphdesc.md) says about one picture, read with libxml2 (no network,
// no external entities), and its values gathered into categories and groups
// by each role's statistic, or into points.
#pragma once
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace qor::host {

// One bar group (or the only one): a value per category, NaN where the
// category has none in this group.
struct ChartGroup {
  std::string name;
  std::vector<double> values;
};

struct ChartPoint {
  double x = 0, y = 0;
  std::string label;  // the category text the point stands for
  std::string link;
};

// A line of points: one per chart data of a plot.
struct ChartLine {
  std::string name;
  std::vector<ChartPoint> points;
};

// How a plot's points are joined: a straight line, steps, needles (a line
// from the value 0 to each point and no joining line), or not at all.
enum class PlotJoin : uint8_t { Line, Steps, Needles, None };
// Where a step changes level between two points: at the later one (left:
// each point starts its level), halfway, or at the earlier one (right: each
// point ends its level).
enum class StepPlace : uint8_t { Left, Center, Right };

// A tile of a tile chart: its category texts from the outer level in, the
// size its area stands for and the value its colour is taken from.
struct ChartTile {
  std::vector<std::string> path;
  double size = 0;
  double colour = std::numeric_limits<double>::quiet_NaN();
  std::string link;
};

// A position of a colour ramp (0 to 1) and its colour.
struct RampStop {
  double at = 0;
  uint32_t colour = 0;
};

// A key performance indicator: one actual value against a target on a
// scale cut into ranges by boundary values.
struct ChartGauge {
  std::string type;  // "bullet", "slider", ... as the description names it
  double actual = std::numeric_limits<double>::quiet_NaN();
  double target = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> bounds;
  std::vector<uint32_t> range_colours;
  std::string label;
  bool vertical = false;
};

// A map region: its outlines (rings of x y pairs in map units, y upwards),
// its name, value and link.
struct ChartRegion {
  std::string name;
  double value = std::numeric_limits<double>::quiet_NaN();
  std::string link;
  std::vector<std::vector<double>> rings;
};

struct ChartModel {
  int32_t width = 640, height = 480;
  std::string title;
  int32_t kind = 2;  // ChartTypeCode
  bool horizontal = false;
  bool stacked = false;            // groups stacked in one bar (else side by side)
  PlotJoin join = PlotJoin::Line;  // plot points joined by an "Interpolation"
  StepPlace step_place = StepPlace::Left;
  bool step_risers = true;    // steps joined by their vertical risers
  double hole = 0;            // a pie's hole as a fraction of its radius: a donut
  std::string category_name;  // the category role's variable label
  std::string response_name;  // the response's label and statistic
  std::vector<std::string> categories;
  std::vector<std::string> links;  // per category, from the URL role
  std::vector<ChartGroup> groups;
  std::vector<ChartLine> lines;
  std::vector<uint32_t> colours;  // the style scheme's data colours (0xRRGGBB)
  std::vector<double> widths;     // area bars: each category's width value
  std::string width_name;         // area bars: the width role's label
  std::vector<ChartTile> tiles;
  std::vector<RampStop> ramp;  // tiles and map regions: the colour ramp
  double ramp_low = std::numeric_limits<double>::quiet_NaN();  // the legend's limits
  double ramp_high = std::numeric_limits<double>::quiet_NaN();
  ChartGauge gauge;
  std::vector<ChartRegion> regions;
};

// Reads a description. `kind` is the render's chart kind (0: take bars for
// category data, a plot for numeric categories). False with a reason in
// `error` when the text is no description or holds values for no role.
bool chart_description_read(const char* data, size_t size, int32_t kind, ChartModel* model,
                            std::string* error);
bool chart_description_read_file(const std::string& path, int32_t kind, ChartModel* model,
                                 std::string* error);

// The model of a list of labelled values (one group, bars).
ChartModel chart_of_values(std::string title, const std::vector<std::string>& labels,
                           const std::vector<double>& values);

// Reads map geometry as a description's "MapWKB" pieces carry it (a
// little-endian multi-polygon: polygons of rings of x y doubles) into
// rings. False with a reason when the bytes are not exactly that: wrong
// markers, counts beyond the bytes there are, coordinates not finite, bytes
// left over.
bool map_geometry_read(const uint8_t* bytes, size_t size, std::vector<std::vector<double>>* rings,
                       std::string* error);

// Two texts equal but for the case of ASCII letters.
bool equal_nocase(std::string_view a, std::string_view b);

// A number as the renderer writes it in texts (%.15g).
std::string chart_number_text(double value);

}  // namespace qor::host
