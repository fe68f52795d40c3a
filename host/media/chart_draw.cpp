/*
 * Turns a chart model into a Drawing, a flat list of marks in pixel coordinates with y growing
 * downwards, and writes that list in several forms. chart_draw picks the routine for the model's
 * kind; the routine scales the values into a Frame and appends marks, and later marks cover
 * earlier ones. The output functions read only the Drawing: SVG, the areas of an image map, PNG
 * and GIF through one cairo raster, and a line-based text form that can be read back. chart_text
 * is the exception and works from the model itself. NaN stands for a missing value in bars, tiles,
 * regions and gauges.
 */
#include "host/media/chart_draw.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>
#include <unordered_map>

#include "common/abi/graph_image.h"
#include "host/media/raster_image.h"

namespace qor::host {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kInk = 0x000000;
constexpr uint32_t kGrey = 0x808080;
constexpr uint32_t kPalette[] = {0x336699, 0xCC6633, 0x669933, 0x993366,
                                 0x339999, 0xCCCC33, 0x996633, 0x6666CC};
constexpr double kTextSize = 11;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kTitleSize = 14;
// The largest coordinate a drawing carries, either way.
constexpr double kCoordinateLimit = 1e6;

// A model's own palette replaces the built-in one entirely. Both repeat: with the eight built-in
// colours, index 8 gets the first one again.
uint32_t colour_at(const ChartModel& model, size_t i) {
  if (!model.colours.empty()) return model.colours[i % model.colours.size()];
  return kPalette[i % std::size(kPalette)];
}

// xy holds the anchor point and then the font size; y is the baseline. Anchor 0 starts the text at
// x, 1 centres it there and 2 ends it there, which is how drawing_svg and rasterise place it.
Mark text_mark(double x, double y, std::string text, int32_t anchor, double size = kTextSize) {
  Mark m;
  m.shape = MarkShape::Text;
  m.colour = kInk;
  m.anchor = anchor;
  m.xy = {x, y, size};
  m.text = std::move(text);
  return m;
}

// For a rectangle xy is the left edge, the top edge, the width and the height, not two corners.
// Callers whose ends may run either way therefore pass the smaller coordinate and the absolute
// distance.
Mark rect_mark(double x, double y, double w, double h, uint32_t colour, bool fill) {
  Mark m;
  m.shape = MarkShape::Rect;
  m.colour = colour;
  m.fill = fill;
  m.xy = {x, y, w, h};
  return m;
}

Mark line_mark(double x0, double y0, double x1, double y1, uint32_t colour) {
  Mark m;
  m.shape = MarkShape::Polyline;
  m.colour = colour;
  m.fill = false;
  m.xy = {x0, y0, x1, y1};
  return m;
}

// A link as a row holds it: a plain link, or the href="..." text that
// converters wrap around one.
std::string link_of(const std::string& text) {
  // A value such as href="a" target="b" gives a. Without a closing quote the rest of the text is
  // taken.
  const size_t at = text.find("href=\"");
  if (at == std::string::npos) return text;
  const size_t start = at + 6;
  const size_t end = text.find('"', start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The gauges drawn along a scale: bullets and sliders.
bool is_linear_gauge(const ChartGauge& g) {
  return equal_nocase(g.type, "bullet") || equal_nocase(g.type, "slider");
}

// Round tick values covering [lo, hi]: a step of 1, 2 or 5 times a power
// of ten giving about five intervals.
struct Scale {
  double lo = 0, hi = 1, step = 0.2;
};

Scale scale_of(double lo, double hi) {
  // A span below the numbers' own precision (equal values, or values far
  // out) is widened to one the steps can cover.
  const double least = std::max(std::fabs(lo), std::fabs(hi)) * 1e-9;
  if (!(hi > lo) || hi - lo < least) hi = lo + std::max(1.0, least);
  // Example: 0 to 23 gives raw 4.6 and power 1, so the step is 5 and the scale runs from 0 to 25
  // with six ticks. The factor 10 is there for spans that 5 cannot cover: for 0 to 30 raw is 6, so
  // the step becomes 10.
  const double raw = (hi - lo) / 5;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  double step = power;
  for (double f : {1.0, 2.0, 5.0, 10.0}) {
    step = f * power;
    if (step >= raw) break;
  }
  Scale s;
  s.step = step;
  s.lo = std::floor(lo / step) * step;
  s.hi = std::ceil(hi / step) * step;
  if (s.hi <= s.lo) s.hi = s.lo + step;
  return s;
}

// The scale's tick values from its low to its high end. Each is counted
// from the low end, so a step too small to change a large value cannot
// hold the loop; a scale gives at most 1,000.
std::vector<double> tick_values(const Scale& s) {
  std::vector<double> out;
  for (int i = 0; i < 1000; ++i) {
    const double v = s.lo + s.step * i;
    // The small allowance keeps the last tick when rounding puts it just above hi, and the negated
    // test also stops on NaN.
    if (!(v <= s.hi + s.step * 1e-9)) break;
    out.push_back(v);
  }
  return out;
}

// Counted steps carry rounding errors: the quotient v / step is rounded to a millionth before it
// is multiplied back, so a tick that lands at 2.9999999999 steps is written as 3 steps. A value
// within a billionth of a step of 0 becomes exactly 0, which also removes a minus zero.
std::string tick_text(double v, double step) {
  if (std::fabs(v) < step * 1e-9) v = 0;
  return chart_number_text(std::round(v / step * 1e6) / 1e6 * step);
}

struct Frame {
  double left, top, right, bottom;  // the plot area
};

// The margins are fixed pixels: room on the left for tick texts, 130 on the right when a legend
// stands there (legend starts 120 from the edge) and 25 more on top for a title. A picture smaller
// than its margins still gets a plot area of 10 by 10, so width and height stay positive.
Frame frame_of(const ChartModel& model, bool legend) {
  Frame f;
  f.left = 60;
  f.top = model.title.empty() ? 15 : 40;
  f.right = model.width - (legend ? 130 : 20);
  f.bottom = model.height - 45;
  if (f.right - f.left < 10) f.right = f.left + 10;
  if (f.bottom - f.top < 10) f.bottom = f.top + 10;
  return f;
}

void title(const ChartModel& model, Drawing* d) {
  if (!model.title.empty()) {
    d->marks.push_back(text_mark(model.width / 2.0, 25, model.title, 1, kTitleSize));
  }
}

// The i-th name takes colour_at(i), so a caller must pass the names in the order in which it gave
// out the colours. Rows are 16 pixels apart, and y is the text's baseline, which is why the key's
// square starts 9 pixels higher.
void legend(const ChartModel& model, const std::vector<std::string>& names, Drawing* d) {
  double y = 50;
  const double x = model.width - 120;
  for (size_t i = 0; i < names.size(); ++i) {
    d->marks.push_back(rect_mark(x, y - 9, 10, 10, colour_at(model, i), true));
    d->marks.push_back(text_mark(x + 15, y, names[i].empty() ? "(missing)" : names[i], 0));
    y += 16;
  }
}

// An empty group name drops the comma, so a single unnamed group reads "category: value".
// drawing_svg writes this text as the title of an area mark and drawing_map as its alt and title.
std::string area_text(const std::string& category, const std::string& group, double value) {
  std::string t = category;
  if (!group.empty()) t += ", " + group;
  return t + ": " + chart_number_text(value);
}

// The value axis along one side of the frame, with ticks and their values.
void value_axis(const Frame& f, const Scale& s, bool horizontal, Drawing* d) {
  for (double v : tick_values(s)) {
    if (horizontal) {
      const double x = f.left + (v - s.lo) / (s.hi - s.lo) * (f.right - f.left);
      d->marks.push_back(line_mark(x, f.bottom, x, f.bottom + 4, kInk));
      d->marks.push_back(text_mark(x, f.bottom + 16, tick_text(v, s.step), 1));
    } else {
      const double y = f.bottom - (v - s.lo) / (s.hi - s.lo) * (f.bottom - f.top);
      d->marks.push_back(line_mark(f.left - 4, y, f.left, y, kInk));
      d->marks.push_back(text_mark(f.left - 6, y + 4, tick_text(v, s.step), 2));
    }
  }
  d->marks.push_back(line_mark(f.left, f.top, f.left, f.bottom, kInk));
  d->marks.push_back(line_mark(f.left, f.bottom, f.right, f.bottom, kInk));
}

// Every group's values and model.links are indexed by category and must be as long as
// model.categories. The first pass finds the value range and the second places the bars with the
// scale made from it, so both must skip the same missing values and sum the stacks alike.
void bars(const ChartModel& model, Drawing* d) {
  const size_t nc = model.categories.size();
  const size_t ng = model.groups.size();
  const bool grouped = ng > 1;
  const Frame f = frame_of(model, grouped);
  // Starting at 0 keeps the zero line on the scale, since each unstacked bar and each stack grows
  // from it.
  double lo = 0, hi = 0;
  for (size_t c = 0; c < nc; ++c) {
    // Positive and negative values stack apart: 5, 3 and -2 need a range from -2 to 8, not one up
    // to 6. Without stacking both sums stay 0 and do not widen the range.
    double up = 0, down = 0;
    for (const ChartGroup& g : model.groups) {
      const double v = g.values[c];
      if (std::isnan(v)) continue;
      if (model.stacked) {
        (v >= 0 ? up : down) += v;
      } else {
        hi = std::max(hi, v);
        lo = std::min(lo, v);
      }
    }
    hi = std::max(hi, up);
    lo = std::min(lo, down);
  }
  const Scale s = scale_of(lo, hi);
  const bool across = model.horizontal;
  const double length = across ? f.right - f.left : f.bottom - f.top;
  const double unit = length / (s.hi - s.lo);  // pixels per value
  // With a scale from -10 to 30 over 400 pixels, unit is 10 and the zero line lies 100 pixels from
  // the low end.
  const double zero = across ? f.left + (0 - s.lo) * unit : f.bottom - (0 - s.lo) * unit;
  const double slot = (across ? f.bottom - f.top : f.right - f.left) / std::max<size_t>(nc, 1);
  // Three quarters of a slot hold bars and an eighth is left free on each side. A 100-pixel slot
  // with two groups side by side has bars of 37.5 pixels, the first starting at 12.5.
  const double bar_room = slot * 0.75;
  const size_t per_slot = model.stacked ? 1 : std::max<size_t>(ng, 1);
  const double bar = bar_room / static_cast<double>(per_slot);
  value_axis(f, s, across, d);
  for (size_t c = 0; c < nc; ++c) {
    const double start = (across ? f.top : f.left) + slot * static_cast<double>(c) + slot * 0.125;
    double up = 0, down = 0;
    for (size_t g = 0; g < ng; ++g) {
      const double v = model.groups[g].values[c];
      if (std::isnan(v)) continue;
      double base = 0;
      if (model.stacked) {
        base = v >= 0 ? up : down;
        (v >= 0 ? up : down) += v;
      }
      const double offset = model.stacked ? 0 : bar * static_cast<double>(g);
      // a and b may run either way; the smaller one sets the edge and the distance sets the size.
      // Lying bars grow rightwards and upright ones towards smaller y, hence zero - max(a, b) for
      // the top edge.
      const double a = base * unit, b = (base + v) * unit;  // from the zero line
      Mark m;
      if (across) {
        m = rect_mark(zero + std::min(a, b), start + offset, std::fabs(b - a), bar,
                      colour_at(model, grouped ? g : 0), true);
      } else {
        m = rect_mark(start + offset, zero - std::max(a, b), bar, std::fabs(b - a),
                      colour_at(model, grouped ? g : 0), true);
      }
      m.area = true;
      m.text = area_text(model.categories[c], model.groups[g].name, v);
      m.link = link_of(model.links[c]);
      d->marks.push_back(std::move(m));
    }
    const double mid = start + bar_room / 2;
    if (across) {
      d->marks.push_back(text_mark(f.left - 6, mid + 4, model.categories[c], 2));
    } else {
      d->marks.push_back(text_mark(mid, f.bottom + 16, model.categories[c], 1));
    }
  }
  if (!model.category_name.empty()) {
    if (across) {
      d->marks.push_back(text_mark(10, f.top - 6, model.category_name, 0));
    } else {
      d->marks.push_back(text_mark((f.left + f.right) / 2, f.bottom + 36, model.category_name, 1));
    }
  }
  if (grouped) {
    std::vector<std::string> names;
    for (const ChartGroup& g : model.groups) names.push_back(g.name);
    legend(model, names, d);
  }
}

// Uses only the first group. Missing, zero and negative values get no slice and no share in the
// total, so the legend lists just the slices drawn.
void pie(const ChartModel& model, Drawing* d) {
  const Frame f = frame_of(model, true);
  const double cx = (f.left + f.right) / 2, cy = (f.top + f.bottom) / 2;
  const double r = std::max(5.0, std::min(f.right - f.left, f.bottom - f.top) / 2);
  double total = 0;
  const std::vector<double>& values = model.groups.front().values;
  for (double v : values) {
    if (v > 0) total += v;
  }
  std::vector<std::string> names;
  // Starts at twelve o'clock; y grows downwards, so increasing angles run clockwise.
  double angle = -kPi / 2;
  for (size_t c = 0; c < values.size(); ++c) {
    const double v = values[c];
    if (!(v > 0) || total <= 0) continue;
    const double sweep = v / total * 2 * kPi;
    Mark m;
    m.shape = MarkShape::Path;
    // names.size() counts the slices drawn so far, so a slice and its legend entry share a colour
    // even when a category before them was skipped.
    m.colour = colour_at(model, names.size());
    // A slice runs from the centre along its arc; a donut's slice runs
    // along the outer arc and back along the hole's.
    const int steps = std::max(2, static_cast<int>(std::ceil(sweep / (kPi / 90))));
    if (model.hole <= 0) m.xy = {cx, cy};
    // The arc is drawn as chords of at most about two degrees: a quarter slice takes about 45. The
    // minimum of two chords keeps even a tiny slice a path of at least three points, as
    // numbers_fit asks.
    for (int i = 0; i <= steps; ++i) {
      const double a = angle + sweep * i / steps;
      m.xy.push_back(cx + r * std::cos(a));
      m.xy.push_back(cy + r * std::sin(a));
    }
    for (int i = steps; model.hole > 0 && i >= 0; --i) {
      const double a = angle + sweep * i / steps;
      m.xy.push_back(cx + r * model.hole * std::cos(a));
      m.xy.push_back(cy + r * model.hole * std::sin(a));
    }
    m.area = true;
    m.text = area_text(model.categories[c], "", v);
    m.link = link_of(model.links[c]);
    d->marks.push_back(std::move(m));
    names.push_back(model.categories[c]);
    angle += sweep;
  }
  legend(model, names, d);
}

// A plot's line as steps: the level of each point runs on to where the
// step's placement changes it (at the next point, halfway, or at the
// point itself), joined by vertical risers, or as level lines of their own.
template <typename Px, typename Py>
void steps(const ChartModel& model, const ChartLine& line, const Px& px, const Py& py,
           uint32_t colour, Drawing* d) {
  // In pixels, the points (0,10) and (4,30) become the corners (0,10) (4,10) (4,30) with the left
  // placement, (0,10) (0,30) (4,30) with the right one and (0,10) (2,10) (2,30) (4,30) with the
  // centre one. xy ends at the level reached last, which the next turn reads back as previous.
  const std::vector<ChartPoint>& points = line.points;
  std::vector<double> xy;  // the step line's corners
  for (size_t i = 0; i < points.size(); ++i) {
    const double x = px(points[i].x), y = py(points[i].y);
    if (i == 0) {
      xy = {x, y};
      continue;
    }
    const double previous = xy.back();
    double change = x;  // the left placement: the level changes at the point
    if (model.step_place == StepPlace::Center) change = (px(points[i - 1].x) + x) / 2;
    if (model.step_place == StepPlace::Right) change = px(points[i - 1].x);
    if (change != xy[xy.size() - 2]) xy.insert(xy.end(), {change, previous});
    xy.insert(xy.end(), {change, y});
    // Halfway steps: the level runs on through the point to the next change.
    const bool through = model.step_place == StepPlace::Center && i + 1 < points.size();
    if (change != x && !through) xy.insert(xy.end(), {x, y});
  }
  if (model.step_risers) {
    Mark m = line_mark(0, 0, 0, 0, colour);
    m.xy = std::move(xy);
    d->marks.push_back(std::move(m));
    return;
  }
  // Without risers each level is a line of its own.
  for (size_t i = 0; i + 3 < xy.size(); i += 2) {
    // Keeps the level pieces and drops the risers and the zero-length pieces between corners.
    if (xy[i + 1] == xy[i + 3] && xy[i] != xy[i + 2]) {
      d->marks.push_back(line_mark(xy[i], xy[i + 1], xy[i + 2], xy[i + 3], colour));
    }
  }
}

void plot(const ChartModel& model, Drawing* d) {
  const bool several = model.lines.size() > 1;
  const Frame f = frame_of(model, several);
  double x_lo = 0, x_hi = 0, y_lo = 0, y_hi = 0;
  bool first = true;
  for (const ChartLine& line : model.lines) {
    for (const ChartPoint& p : line.points) {
      // The first point sets all four limits; starting from 0 instead would force the x axis to
      // include 0.
      if (first) {
        x_lo = x_hi = p.x;
        y_lo = y_hi = p.y;
        first = false;
      }
      x_lo = std::min(x_lo, p.x);
      x_hi = std::max(x_hi, p.x);
      y_lo = std::min(y_lo, p.y);
      y_hi = std::max(y_hi, p.y);
    }
  }
  // Only the low end of the y range is pulled to 0. Values of -8 and -5 give a scale from -8 to
  // -5, with 0 above it, which is why the needles clamp their base to the scale.
  const Scale sx = scale_of(x_lo, x_hi), sy = scale_of(std::min(0.0, y_lo), y_hi);
  value_axis(f, sy, false, d);
  for (double v : tick_values(sx)) {
    const double x = f.left + (v - sx.lo) / (sx.hi - sx.lo) * (f.right - f.left);
    d->marks.push_back(line_mark(x, f.bottom, x, f.bottom + 4, kInk));
    d->marks.push_back(text_mark(x, f.bottom + 16, tick_text(v, sx.step), 1));
  }
  if (!model.category_name.empty()) {
    d->marks.push_back(text_mark((f.left + f.right) / 2, f.bottom + 36, model.category_name, 1));
  }
  auto px = [&](double x) { return f.left + (x - sx.lo) / (sx.hi - sx.lo) * (f.right - f.left); };
  auto py = [&](double y) { return f.bottom - (y - sy.lo) / (sy.hi - sy.lo) * (f.bottom - f.top); };
  std::vector<std::string> names;
  for (size_t i = 0; i < model.lines.size(); ++i) {
    const ChartLine& line = model.lines[i];
    names.push_back(line.name);
    const uint32_t colour = colour_at(model, i);
    if (model.join == PlotJoin::Line && line.points.size() > 1) {
      Mark m = line_mark(0, 0, 0, 0, colour);
      m.xy.clear();
      for (const ChartPoint& p : line.points) {
        m.xy.push_back(px(p.x));
        m.xy.push_back(py(p.y));
      }
      d->marks.push_back(std::move(m));
    } else if (model.join == PlotJoin::Steps && line.points.size() > 1) {
      steps(model, line, px, py, colour, d);
    } else if (model.join == PlotJoin::Needles) {
      // A needle from the value 0 (or the axis' end nearest it) to each point.
      const double base = py(std::clamp(0.0, sy.lo, sy.hi));
      for (const ChartPoint& p : line.points) {
        d->marks.push_back(line_mark(px(p.x), base, px(p.x), py(p.y), colour));
      }
    }
    // The points come after the line so that the circles lie on top of it, and in a plot they
    // alone are areas carrying text and link.
    for (const ChartPoint& p : line.points) {
      Mark m;
      m.shape = MarkShape::Circle;
      m.colour = colour;
      m.xy = {px(p.x), py(p.y), 4};
      m.area = true;
      m.text = area_text(p.label, several ? line.name : "", p.y);
      m.link = link_of(p.link);
      d->marks.push_back(std::move(m));
    }
  }
  if (several) legend(model, names, d);
}

// Area bars: bars side by side without gaps, each as wide as its
// category's width value and as long as its value, groups stacked in it;
// upright, or lying from the top down when the chart is horizontal.
void area_bars(const ChartModel& model, Drawing* d) {
  const size_t nc = model.categories.size();
  const size_t ng = model.groups.size();
  const bool grouped = ng > 1;
  const bool lying = model.horizontal;
  const Frame f = frame_of(model, grouped);
  double lo = 0, hi = 0, total = 0;
  for (size_t c = 0; c < nc; ++c) {
    // A bar without a positive finite width is left out here and in the drawing loop below by the
    // same test; if the two differed, the spans would not add up to the frame.
    const double w = c < model.widths.size() ? model.widths[c] : kNaN;
    if (!(w > 0) || !std::isfinite(w)) continue;
    total += w;
    double up = 0, down = 0;
    for (const ChartGroup& g : model.groups) {
      if (!std::isnan(g.values[c])) (g.values[c] >= 0 ? up : down) += g.values[c];
    }
    hi = std::max(hi, up);
    lo = std::min(lo, down);
  }
  const Scale s = scale_of(lo, hi);
  value_axis(f, s, lying, d);
  // Pixels per value along the value axis, and where the value 0 lies.
  const double unit = (lying ? f.right - f.left : f.bottom - f.top) / (s.hi - s.lo);
  // s.lo is never above 0 here, so the zero line moves inwards from the frame's edge when there
  // are negative values.
  const double zero = lying ? f.left - s.lo * unit : f.bottom + s.lo * unit;
  const double sign = lying ? 1 : -1;  // values grow rightwards or upwards
  // Pixels per width unit along the other axis.
  const double across = total > 0 ? (lying ? f.bottom - f.top : f.right - f.left) / total : 0;
  double at = lying ? f.top : f.left;
  // A rectangle from `p` to `q` along the value axis and `at` to `at +
  // span` across it.
  auto piece = [&](double p, double q, double span) {
    const double v0 = zero + sign * p, v1 = zero + sign * q;
    return lying ? std::array<double, 4>{std::min(v0, v1), at, std::fabs(v1 - v0), span}
                 : std::array<double, 4>{at, std::min(v0, v1), span, std::fabs(v1 - v0)};
  };
  for (size_t c = 0; c < nc && total > 0; ++c) {
    const double w = c < model.widths.size() ? model.widths[c] : kNaN;
    if (!(w > 0) || !std::isfinite(w)) continue;
    // Widths 1 and 3 over 400 pixels make bars of 100 and 300 pixels.
    const double span = w * across;
    double up = 0, down = 0;
    for (size_t g = 0; g < ng; ++g) {
      const double v = model.groups[g].values[c];
      if (std::isnan(v)) continue;
      const double base = v >= 0 ? up : down;
      (v >= 0 ? up : down) += v;
      const auto r = piece(base * unit, (base + v) * unit, span);
      Mark m = rect_mark(r[0], r[1], r[2], r[3], colour_at(model, grouped ? g : 0), true);
      m.area = true;
      m.text = area_text(model.categories[c], model.groups[g].name, v);
      m.link = link_of(model.links[c]);
      d->marks.push_back(std::move(m));
    }
    // A thin line between neighbours keeps the bars apart.
    const auto r = piece(down * unit, up * unit, 0);
    // With a span of 0 one of r[2] and r[3] is 0, so the line runs along the bar's leading edge
    // from the lowest to the highest stacked value. It is a later mark, so it lies over the bar.
    d->marks.push_back(line_mark(r[0], r[1], r[0] + r[2], r[1] + r[3], 0xFFFFFF));
    if (lying) {
      d->marks.push_back(text_mark(f.left - 6, at + span / 2 + 4, model.categories[c], 2));
    } else {
      d->marks.push_back(text_mark(at + span / 2, f.bottom + 16, model.categories[c], 1));
    }
    at += span;
  }
  if (!model.category_name.empty()) {
    std::string name = model.category_name;
    if (!model.width_name.empty()) name += " (width: " + model.width_name + ")";
    if (lying) {
      d->marks.push_back(text_mark(10, f.top - 6, name, 0));
    } else {
      d->marks.push_back(text_mark((f.left + f.right) / 2, f.bottom + 36, name, 1));
    }
  }
  if (grouped) {
    std::vector<std::string> names;
    for (const ChartGroup& g : model.groups) names.push_back(g.name);
    legend(model, names, d);
  }
}

// A colour between the ramp's stops for a position from 0 to 1.
uint32_t ramp_colour(const std::vector<RampStop>& ramp, double t) {
  static const std::vector<RampStop> kDefaultRamp = {{0, 0x2C7BB6}, {0.5, 0xFFFFBF}, {1, 0xD7191C}};
  // The stops must be sorted by their position; the search takes the first stop at or above t. In
  // the default ramp t = 0.25 lies halfway between the first two stops: their reds 44 and 255 give
  // 149.5, rounded to 150.
  const std::vector<RampStop>& stops = ramp.empty() ? kDefaultRamp : ramp;
  // A NaN would fail both end tests and reach lround, whose result for it is unspecified.
  if (std::isnan(t)) t = 0;
  if (t <= stops.front().at) return stops.front().colour;
  if (t >= stops.back().at) return stops.back().colour;
  size_t i = 1;
  while (i + 1 < stops.size() && stops[i].at < t) ++i;
  const RampStop &a = stops[i - 1], &b = stops[i];
  const double k = b.at > a.at ? (t - a.at) / (b.at - a.at) : 0;
  uint32_t out = 0;
  for (int shift = 16; shift >= 0; shift -= 8) {
    const double ca = (a.colour >> shift) & 0xFF, cb = (b.colour >> shift) & 0xFF;
    out |= static_cast<uint32_t>(std::lround(ca + (cb - ca) * k)) << shift;
  }
  return out;
}

// Where a value stands between the ramp's limits (the legend's, or the
// values' own), from 0 to 1.
struct RampRange {
  double lo = 0, hi = 1;
  // Equal limits would divide by zero; when all values are the same they take the middle of the
  // ramp.
  double at(double v) const { return hi > lo ? std::clamp((v - lo) / (hi - lo), 0.0, 1.0) : 0.5; }
};

// Without a single value the range stays 0 to 1. Each limit from the model replaces only its own
// end, and values beyond it are clamped to the ramp's end by RampRange::at.
RampRange ramp_range(const ChartModel& model, const std::vector<double>& values) {
  RampRange r;
  bool any = false;
  for (double v : values) {
    if (std::isnan(v)) continue;
    r.lo = any ? std::min(r.lo, v) : v;
    r.hi = any ? std::max(r.hi, v) : v;
    any = true;
  }
  if (!std::isnan(model.ramp_low)) r.lo = model.ramp_low;
  if (!std::isnan(model.ramp_high)) r.hi = model.ramp_high;
  return r;
}

// The ramp beside the picture: its colours from low to high and the two
// limits.
void ramp_legend(const ChartModel& model, const RampRange& range, Drawing* d) {
  const double x = model.width - 110, top = 50, height = 120;
  constexpr int kBands = 12;
  for (int i = 0; i < kBands; ++i) {
    // Takes the colour at the middle of each band, from about 0.96 at the top to 0.04 at the
    // bottom, so the high end is up, like its number.
    const double t = 1 - (i + 0.5) / kBands;
    d->marks.push_back(rect_mark(x, top + height * i / kBands, 14, height / kBands,
                                 ramp_colour(model.ramp, t), true));
  }
  d->marks.push_back(text_mark(x + 20, top + 9, chart_number_text(range.hi), 0));
  d->marks.push_back(text_mark(x + 20, top + height, chart_number_text(range.lo), 0));
}

Mark outline_mark(const std::vector<double>& xy, uint32_t colour, bool fill) {
  Mark m;
  m.shape = MarkShape::Path;
  m.colour = colour;
  m.fill = fill;
  m.xy = xy;
  return m;
}

// Tiles: the outer categories split the frame across by their summed
// sizes, each outer category's tiles split its column down by theirs; a
// tile's colour comes from the ramp.
void tile_chart(const ChartModel& model, Drawing* d) {
  const Frame f = frame_of(model, true);
  // The outer categories in order, each with its summed size and its tiles.
  struct Column {
    double size = 0;
    std::vector<const ChartTile*> tiles;
  };
  std::vector<Column> columns;
  std::unordered_map<std::string, size_t> column_of;
  std::vector<double> colours;
  double total = 0;
  // columns keeps the order in which outer names first appear, and column_of maps a name to its
  // index there. Every tile needs a path of at least one name. Example: A with tiles of 30 and 10
  // and B with 60 in a frame 400 wide give columns of 160 and 240 pixels, and A's tiles take three
  // quarters and one quarter of the height.
  for (const ChartTile& t : model.tiles) {
    colours.push_back(t.colour);
    if (!(t.size > 0) || !std::isfinite(t.size)) continue;
    auto [it, fresh] = column_of.emplace(t.path.front(), columns.size());
    if (fresh) columns.emplace_back();
    columns[it->second].size += t.size;
    columns[it->second].tiles.push_back(&t);
    total += t.size;
  }
  const RampRange range = ramp_range(model, colours);
  double x = f.left;
  for (const Column& column : columns) {
    // Guards the divisions: without a drawable tile total is 0, and huge sizes can sum to
    // infinity.
    if (!(total > 0) || !std::isfinite(total)) break;
    const double span = (f.right - f.left) * column.size / total;
    double y = f.top;
    for (const ChartTile* t : column.tiles) {
      // The tile's share of its column's height. The std::max calls below keep a tile thinner than
      // its two gap pixels at zero extent instead of turning its outline inside out.
      const double h = (f.bottom - f.top) * t->size / column.size;
      // One pixel of gap on each side shows the tiles apart.
      const double x0 = x + 1, y0 = y + 1, x1 = std::max(x0, x + span - 1),
                   y1 = std::max(y0, y + h - 1);
      const uint32_t colour =
          std::isnan(t->colour) ? 0xDDDDDD : ramp_colour(model.ramp, range.at(t->colour));
      Mark m = outline_mark({x0, y0, x1, y0, x1, y1, x0, y1}, colour, true);
      std::string name = t->path.front();
      for (size_t i = 1; i < t->path.size(); ++i) name += ", " + t->path[i];
      m.area = true;
      m.text = name + ": " + chart_number_text(t->size);
      m.link = link_of(t->link);
      d->marks.push_back(std::move(m));
      // Only a tile large enough gets its innermost name written in it; the full path is in the
      // area text either way.
      if (x1 - x0 > 40 && y1 - y0 > 16) {
        d->marks.push_back(text_mark((x0 + x1) / 2, (y0 + y1) / 2 + 4, t->path.back(), 1));
      }
      y += h;
    }
    x += span;
  }
  ramp_legend(model, range, d);
}

// A gauge: the ranges between the boundary values as bands along a scale,
// the actual value as a bar (a bullet) or a marker (a slider) across them
// and the target as a line.
void gauge(const ChartModel& model, Drawing* d) {
  const ChartGauge& g = model.gauge;
  const Frame f = frame_of(model, false);
  // Starting at 0 means that the scale must also cover 0: bounds from 20 to 100 do not make the
  // scale themselves, since 20 is above lo, and scale_of(0, 100) is used instead.
  double lo = 0, hi = 0;
  for (double v : g.bounds) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  for (double v : {g.actual, g.target}) {
    if (std::isnan(v)) continue;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  // The boundaries make the scale when they run upwards over every value.
  const Scale s = g.bounds.size() >= 2 && g.bounds.front() <= lo && g.bounds.back() >= hi &&
                          g.bounds.back() > g.bounds.front()
                      ? Scale{g.bounds.front(), g.bounds.back(),
                              scale_of(g.bounds.front(), g.bounds.back()).step}
                      : scale_of(lo, hi);
  // The gauge lies along the frame's middle: a band a third of its depth.
  const bool down = g.vertical;
  const double depth = std::min(60.0, ((down ? f.right - f.left : f.bottom - f.top)) / 3);
  const double middle = down ? (f.left + f.right) / 2 : (f.top + f.bottom) / 2;
  // For a standing gauge start is the bottom and length is negative, so larger values move up;
  // band sorts its two ends and so never gives rect_mark a negative size.
  const double start = down ? f.bottom : f.left,
               length = down ? f.top - f.bottom : f.right - f.left;
  auto at = [&](double v) {
    // Values beyond the scale are held at its ends, so no position falls outside the gauge's
    // length.
    return start + (std::clamp(v, s.lo, s.hi) - s.lo) / (s.hi - s.lo) * length;
  };
  auto band = [&](double a, double b, double thick, uint32_t colour, bool fill) {
    const double p = std::min(at(a), at(b)), q = std::max(at(a), at(b));
    return down ? rect_mark(middle - thick / 2, p, thick, q - p, colour, fill)
                : rect_mark(p, middle - thick / 2, q - p, thick, colour, fill);
  };
  static constexpr uint32_t kGreys[] = {0x999999, 0xBBBBBB, 0xDDDDDD};
  // n boundaries enclose n - 1 ranges; a range without a colour of its own takes one of three
  // greys in turn. Testing i + 1 < size avoids the wrap-around that size() - 1 would give when
  // there are no boundaries.
  for (size_t i = 0; i + 1 < g.bounds.size(); ++i) {
    const uint32_t colour =
        i < g.range_colours.size() ? g.range_colours[i] : kGreys[i % std::size(kGreys)];
    d->marks.push_back(band(g.bounds[i], g.bounds[i + 1], depth, colour, true));
  }
  if (g.bounds.size() < 2) d->marks.push_back(band(s.lo, s.hi, depth, kGreys[2], true));
  // The scale's ticks and values below (or left of) the band.
  for (double v : tick_values(s)) {
    // Bounds of 0, 50 and 85 keep 85 as the scale's end while the step is 20, so the last tick is
    // at 80.
    const double p = at(v);
    if (down) {
      d->marks.push_back(line_mark(middle - depth / 2 - 4, p, middle - depth / 2, p, kInk));
      d->marks.push_back(text_mark(middle - depth / 2 - 6, p + 4, tick_text(v, s.step), 2));
    } else {
      d->marks.push_back(line_mark(p, middle + depth / 2, p, middle + depth / 2 + 4, kInk));
      d->marks.push_back(text_mark(p, middle + depth / 2 + 16, tick_text(v, s.step), 1));
    }
  }
  const std::string name = g.label.empty() ? "Actual" : g.label;
  if (!std::isnan(g.actual)) {
    Mark m;
    if (equal_nocase(g.type, "slider")) {
      m.shape = MarkShape::Circle;
      m.colour = kInk;
      m.xy = down ? std::vector<double>{middle, at(g.actual), depth / 4}
                  : std::vector<double>{at(g.actual), middle, depth / 4};
    } else {
      m = band(std::clamp(0.0, s.lo, s.hi), g.actual, depth / 3, 0x222222, true);
    }
    m.area = true;
    m.text = name + ": " + chart_number_text(g.actual);
    d->marks.push_back(std::move(m));
  }
  if (!std::isnan(g.target)) {
    // The target: a short bar of three pixels across the band.
    const double p = at(g.target);
    d->marks.push_back(down ? rect_mark(middle - depth * 0.4, p - 1.5, depth * 0.8, 3, kInk, true)
                            : rect_mark(p - 1.5, middle - depth * 0.4, 3, depth * 0.8, kInk, true));
  }
  // The label and value above a lying gauge, below a standing one.
  const std::string value = std::isnan(g.actual) ? "" : chart_number_text(g.actual);
  d->marks.push_back(down ? text_mark(middle, f.bottom + 20, name + " " + value, 1)
                          : text_mark(f.left, middle - depth / 2 - 8, name + " " + value, 0));
}

// Map regions: every outline scaled into the frame with x and y at one
// scale (north up), filled from the ramp by the region's value, light grey
// without one; each outline an area of the image map.
void map_regions(const ChartModel& model, Drawing* d) {
  const Frame f = frame_of(model, true);
  double x_lo = 0, x_hi = 0, y_lo = 0, y_hi = 0;
  bool first = true;
  std::vector<double> values;
  for (const ChartRegion& r : model.regions) {
    values.push_back(r.value);
    for (const std::vector<double>& ring : r.rings) {
      for (size_t i = 0; i + 1 < ring.size(); i += 2) {
        if (first) {
          x_lo = x_hi = ring[i];
          y_lo = y_hi = ring[i + 1];
          first = false;
        }
        x_lo = std::min(x_lo, ring[i]);
        x_hi = std::max(x_hi, ring[i]);
        y_lo = std::min(y_lo, ring[i + 1]);
        y_hi = std::max(y_hi, ring[i + 1]);
      }
    }
  }
  const double span = std::max({x_hi - x_lo, y_hi - y_lo, 1e-12});
  // The smaller ratio fits both directions. Outlines 10 wide and 5 high in a frame of 400 by 300
  // give min(40, 60) = 40, so the map is 400 by 200 pixels. The span terms keep the divisor above
  // 0 when all points coincide or lie on one level or upright line.
  const double scale = std::min((f.right - f.left) / std::max(x_hi - x_lo, span * 1e-6),
                                (f.bottom - f.top) / std::max(y_hi - y_lo, span * 1e-6));
  // ox and oy put the centre of the bounds on the centre of the frame; y is subtracted below
  // because map coordinates grow northwards and pixels downwards.
  const double ox = (f.left + f.right) / 2 - (x_lo + x_hi) / 2 * scale;
  const double oy = (f.top + f.bottom) / 2 + (y_lo + y_hi) / 2 * scale;
  const RampRange range = ramp_range(model, values);
  for (const ChartRegion& r : model.regions) {
    const uint32_t colour =
        std::isnan(r.value) ? 0xDDDDDD : ramp_colour(model.ramp, range.at(r.value));
    for (const std::vector<double>& ring : r.rings) {
      if (ring.size() < 6) continue;  // fewer than three points outline nothing
      std::vector<double> xy(ring.size());
      for (size_t i = 0; i + 1 < ring.size(); i += 2) {
        xy[i] = ox + ring[i] * scale;
        xy[i + 1] = oy - ring[i + 1] * scale;
      }
      Mark m = outline_mark(xy, colour, true);
      m.area = true;
      m.text = std::isnan(r.value) ? r.name : r.name + ": " + chart_number_text(r.value);
      m.link = link_of(r.link);
      d->marks.push_back(std::move(m));
      // A second, unfilled mark draws the border; area is not set on it, so the image map gets
      // each ring once.
      d->marks.push_back(outline_mark(std::move(xy), kGrey, false));
    }
  }
  if (std::any_of(values.begin(), values.end(), [](double v) { return !std::isnan(v); })) {
    ramp_legend(model, range, d);
  }
}

}  // namespace

Drawing chart_draw(const ChartModel& model) {
  Drawing d;
  d.width = model.width;
  d.height = model.height;
  // The white ground must be the first mark, since later marks are painted over earlier ones.
  d.marks.push_back(rect_mark(0, 0, model.width, model.height, 0xFFFFFF, true));
  title(model, &d);
  // CHART_BARLINE takes the same path as CHART_BAR. An area bar chart without widths goes to bars,
  // and a bar, pie, plot, tile or map chart without data ends in the last branch with its frame
  // and name.
  const int32_t kind = model.kind == CHART_BARLINE ? CHART_BAR : model.kind;
  if (kind == CHART_AREABAR && !model.groups.empty() && !model.widths.empty()) {
    area_bars(model, &d);
  } else if ((kind == CHART_BAR || kind == CHART_AREABAR) && !model.groups.empty()) {
    bars(model, &d);
  } else if (kind == CHART_TILE && !model.tiles.empty()) {
    tile_chart(model, &d);
  } else if (kind == CHART_MAP && !model.regions.empty()) {
    map_regions(model, &d);
  } else if (kind == CHART_KPI && is_linear_gauge(model.gauge)) {
    gauge(model, &d);
  } else if (kind == CHART_PIE && !model.groups.empty()) {
    pie(model, &d);
  } else if ((kind == CHART_PLOT || kind == CHART_PLOT3D) && !model.lines.empty()) {
    plot(model, &d);
  } else {
    // A kind the renderer does not draw: its frame and name.
    const Frame f = frame_of(model, false);
    d.marks.push_back(rect_mark(f.left, f.top, f.right - f.left, f.bottom - f.top, kGrey, false));
    const char* name = kind >= 0 && kind < static_cast<int32_t>(std::size(kChartKinds))
                           ? kChartKinds[kind].name
                           : "Unknown";
    d.marks.push_back(text_mark((f.left + f.right) / 2, (f.top + f.bottom) / 2, name, 1));
  }
  // Values at the ends of the number range can still place a mark beyond
  // what a drawing carries: such coordinates are held at its bounds.
  for (Mark& m : d.marks) {
    // drawing_form_read checks the same limit, so no coordinate made here is refused there. The
    // negated test also catches NaN, which becomes 0.
    for (double& v : m.xy) {
      if (!(std::fabs(v) <= kCoordinateLimit))
        v = std::isnan(v) ? 0 : std::copysign(kCoordinateLimit, v);
    }
  }
  return d;
}

// --- the drawing form

namespace {

// Indexed by the value of MarkShape, so the letters must stay in the order of that enum; the
// reader turns a letter's position back into the shape.
constexpr char kShapeLetters[] = {'R', 'P', 'C', 'L', 'T'};
constexpr size_t kFormMarkLimit = 2000000;
constexpr size_t kFormNumberLimit = 200000;

// Tabs separate the fields and newlines end the marks, so neither may appear in a text: a tab
// becomes %09, a newline %0A and the percent sign itself %25.
void escape_field(std::string_view text, std::string* out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == '%' || c == 0x7F) {
      *out += '%';
      *out += kHex[c >> 4];
      *out += kHex[c & 15];
    } else {
      *out += ch;
    }
  }
}

bool unescape_field(std::string_view text, std::string* out) {
  out->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      *out += text[i];
      continue;
    }
    // Both hex digits must be there: for the text "%4" i + 2 is 2, the size, and reading on would
    // pass the end.
    if (i + 2 >= text.size()) return false;
    const int a = hex_digit_value(text[i + 1]), b = hex_digit_value(text[i + 2]);
    if (a < 0 || b < 0) return false;
    *out += static_cast<char>(a * 16 + b);
    i += 2;
  }
  return true;
}

// drawing_svg, rasterise and drawing_map index xy directly, so a drawing that is read back must
// hold the numbers its shape needs; a path needs at least three points and a polyline two.
bool numbers_fit(MarkShape shape, size_t n) {
  switch (shape) {
    case MarkShape::Rect:
      return n == 4;
    case MarkShape::Circle:
    case MarkShape::Text:
      return n == 3;
    case MarkShape::Path:
      return n >= 6 && n % 2 == 0;
    case MarkShape::Polyline:
      return n >= 4 && n % 2 == 0;
  }
  return false;
}

}  // namespace

std::string drawing_form_write(const Drawing& drawing) {
  // The head line holds the magic, the form's version 1, the width and the height. Each mark
  // follows as one line: shape letter, colour, flags and numbers parted by blanks, then link and
  // text, each after a tab.
  std::string out = kDrawingFormMagic;
  out += "1 " + std::to_string(drawing.width) + " " + std::to_string(drawing.height) + "\n";
  char number[40];
  for (const Mark& m : drawing.marks) {
    out += kShapeLetters[static_cast<int>(m.shape)];
    // Flags: bit 0 is fill, bit 1 area, and bits 2 and 3 hold the anchor. A filled area with
    // anchor 2 gives 1 + 2 + 8 = 11, the highest value the reader takes.
    std::snprintf(number, sizeof number, " %06X %d", m.colour & 0xFFFFFFu,
                  (m.fill ? 1 : 0) | (m.area ? 2 : 0) | (std::clamp(m.anchor, 0, 2) << 2));
    out += number;
    for (double v : m.xy) {
      std::snprintf(number, sizeof number, " %.2f", v);
      out += number;
    }
    out += '\t';
    escape_field(m.link, &out);
    out += '\t';
    escape_field(m.text, &out);
    out += '\n';
  }
  return out;
}

bool drawing_form_read(const char* data, size_t size, Drawing* drawing, std::string* error) {
  *drawing = Drawing{};
  std::string_view text(data, size);
  const size_t magic = std::strlen(kDrawingFormMagic);
  // Empties the drawing on failure, so a caller never sees the marks read before the error.
  auto fail = [&](const std::string& why) {
    *error = why;
    *drawing = Drawing{};
    return false;
  };
  if (text.substr(0, magic) != kDrawingFormMagic) return fail("it is no drawing");
  size_t end = text.find('\n');
  if (end == std::string_view::npos) return fail("its head is cut short");
  {
    const std::string head(text.substr(magic, end - magic));
    int version = 0, w = 0, h = 0;
    char extra = 0;
    // The %c catches leftovers: sscanf must convert exactly three items, and a fourth means text
    // after the height.
    if (std::sscanf(head.c_str(), "%d %d %d %c", &version, &w, &h, &extra) != 3 || version != 1 ||
        w < 1 || h < 1 || w > 10000 || h > 10000) {
      return fail("its head is not one of a drawing");
    }
    drawing->width = w;
    drawing->height = h;
  }
  size_t at = end + 1;
  while (at < text.size()) {
    end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (line.empty()) continue;
    if (drawing->marks.size() >= kFormMarkLimit) return fail("it holds too many marks");
    const size_t tab1 = line.find('\t');
    // A missing first tab makes tab2 npos as well, so the one test below covers both.
    const size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab2 == std::string_view::npos) return fail("a mark lacks its link or text");
    Mark m;
    const char* letter = std::find(std::begin(kShapeLetters), std::end(kShapeLetters), line[0]);
    if (letter == std::end(kShapeLetters)) return fail("a mark has an unknown shape");
    m.shape = static_cast<MarkShape>(letter - std::begin(kShapeLetters));
    // strtoul, strtol and strtod need a NUL-terminated string, which a string_view into the data
    // is not.
    const std::string numbers(line.substr(1, tab1 - 1));
    const char* p = numbers.c_str();
    char* next = nullptr;
    const unsigned long colour = std::strtoul(p, &next, 16);
    if (next == p || colour > 0xFFFFFFu) return fail("a mark's colour is wrong");
    m.colour = static_cast<uint32_t>(colour);
    p = next;
    const long flags = std::strtol(p, &next, 10);
    if (next == p || flags < 0 || flags > 11) return fail("a mark's flags are wrong");
    m.fill = (flags & 1) != 0;
    m.area = (flags & 2) != 0;
    m.anchor = static_cast<int32_t>(flags >> 2);
    p = next;
    while (true) {
      while (*p == ' ') ++p;
      if (*p == '\0') break;
      const double v = std::strtod(p, &next);
      // next == p means that no number was read; without this test the loop would never move on.
      if (next == p || !std::isfinite(v) || std::fabs(v) > kCoordinateLimit) {
        return fail("a mark's number is wrong");
      }
      if (m.xy.size() >= kFormNumberLimit) return fail("a mark has too many numbers");
      m.xy.push_back(v);
      p = next;
    }
    if (!numbers_fit(m.shape, m.xy.size())) return fail("a mark has the wrong count of numbers");
    if (!unescape_field(line.substr(tab1 + 1, tab2 - tab1 - 1), &m.link) ||
        !unescape_field(line.substr(tab2 + 1), &m.text)) {
      return fail("a mark's text is wrongly escaped");
    }
    drawing->marks.push_back(std::move(m));
  }
  return true;
}

// --- SVG

namespace {

std::string colour_text(uint32_t colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", colour & 0xFFFFFFu);
  return text;
}

std::string points_text(const std::vector<double>& xy, size_t from) {
  std::string out;
  char number[64];
  for (size_t i = from; i + 1 < xy.size(); i += 2) {
    std::snprintf(number, sizeof number, "%s%.2f,%.2f", out.empty() ? "" : " ", xy[i], xy[i + 1]);
    out += number;
  }
  return out;
}

}  // namespace

std::string drawing_svg(const Drawing& drawing) {
  char head[320];
  std::snprintf(head, sizeof head,
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg "
                "xmlns=\"http://www.w3.org/2000/svg\" "
                "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"%d\" height=\"%d\" "
                "viewBox=\"0 0 %d %d\" font-family=\"Liberation Sans, sans-serif\">\n",
                drawing.width, drawing.height, drawing.width, drawing.height);
  std::string out = head;
  char number[200];
  for (const Mark& m : drawing.marks) {
    const std::string paint = m.fill ? "fill=\"" + colour_text(m.colour) + "\""
                                     : "fill=\"none\" stroke=\"" + colour_text(m.colour) + "\"";
    if (!m.link.empty()) out += "<a xlink:href=\"" + xml_escape(m.link) + "\">";
    std::string element;
    switch (m.shape) {
      case MarkShape::Rect:
        if (!m.area) {
          // Only bars are rect elements: frames, backgrounds and legend
          // keys are polygons.
          const double x0 = m.xy[0], y0 = m.xy[1], x1 = x0 + m.xy[2], y1 = y0 + m.xy[3];
          element = "polygon";
          out += "<polygon points=\"" + points_text({x0, y0, x1, y0, x1, y1, x0, y1}, 0) + "\" " +
                 paint;
          break;
        }
        std::snprintf(number, sizeof number,
                      "<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" ", m.xy[0],
                      m.xy[1], m.xy[2], m.xy[3]);
        element = "rect";
        out += number + paint;
        break;
      case MarkShape::Circle:
        std::snprintf(number, sizeof number, "<circle cx=\"%.2f\" cy=\"%.2f\" r=\"%.2f\" ", m.xy[0],
                      m.xy[1], m.xy[2]);
        element = "circle";
        out += number + paint;
        break;
      case MarkShape::Path:
        element = "path";
        // SVG reads the further pairs after M as line ends, so no L is needed; Z closes the
        // outline.
        out += "<path d=\"M" + points_text(m.xy, 0) + " Z\" " + paint;
        break;
      case MarkShape::Polyline:
        element = "polyline";
        out += "<polyline points=\"" + points_text(m.xy, 0) + "\" fill=\"none\" stroke=\"" +
               colour_text(m.colour) + "\"";
        break;
      case MarkShape::Text: {
        static constexpr const char* kAnchors[] = {"start", "middle", "end"};
        std::snprintf(
            number, sizeof number,
            "<text x=\"%.2f\" y=\"%.2f\" font-size=\"%.1f\" text-anchor=\"%s\" fill=\"%s\">",
            m.xy[0], m.xy[1], m.xy[2], kAnchors[std::clamp(m.anchor, 0, 2)],
            colour_text(m.colour).c_str());
        out += number + xml_escape(m.text) + "</text>";
        break;
      }
    }
    // element stays empty for a text, which is already closed. The other shapes are still open
    // here: an area with text gets a title child, which browsers show as a tooltip, and the rest
    // are closed in place.
    if (!element.empty()) {
      if (m.area && !m.text.empty()) {
        out += "><title>" + xml_escape(m.text) + "</title></" + element + ">";
      } else {
        out += "/>";
      }
    }
    if (!m.link.empty()) out += "</a>";
    out += "\n";
  }
  return out + "</svg>\n";
}

// --- raster: cairo draws, PNG and GIF take its pixels

namespace {

// Destroys the surface on every way out of drawing_png and drawing_gif, including a surface that
// cairo returned in an error state.
struct Raster {
  cairo_surface_t* surface = nullptr;
  ~Raster() {
    if (surface != nullptr) cairo_surface_destroy(surface);
  }
};

// The sans-serif face fontconfig finds, read once with FreeType and kept
// for the process.
FT_Face text_face() {
  static FT_Library library = nullptr;
  static FT_Face face = nullptr;
  static bool tried = false;
  if (tried) return face;
  // Set before the first attempt, so a failure is remembered as well and later calls return null
  // without searching again; rasterise then leaves cairo's default font in place.
  tried = true;
  // fontconfig's caches go at exit, as the host's fonts let them go.
  if (FcInit()) std::atexit(&FcFini);
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("Liberation Sans"));
  if (pattern == nullptr) return nullptr;
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcChar8* file = nullptr;
  // The whole condition holds only when a file was found and FreeType started but the file did not
  // open. In the other failing cases FT_New_Face is not reached and face is still null.
  if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
      FT_Init_FreeType(&library) == 0 &&
      FT_New_Face(library, reinterpret_cast<const char*>(file), 0, &face) != 0) {
    face = nullptr;
  }
  // file points into match, so match must live until the face has been opened.
  if (match != nullptr) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return face;
}

void colour_set(cairo_t* cr, uint32_t colour) {
  cairo_set_source_rgb(cr, ((colour >> 16) & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                       (colour & 0xFF) / 255.0);
}

bool rasterise(const Drawing& drawing, Raster* raster, std::string* error) {
  raster->surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, drawing.width, drawing.height);
  if (cairo_surface_status(raster->surface) != CAIRO_STATUS_SUCCESS) {
    *error = "no image of that size can be made";
    return false;
  }
  cairo_t* cr = cairo_create(raster->surface);
  cairo_font_face_t* face = nullptr;
  if (FT_Face ft = text_face()) {
    // cairo does not take over the FreeType face, which must outlive this font face; text_face
    // keeps it for the whole process.
    face = cairo_ft_font_face_create_for_ft_face(ft, 0);
    cairo_set_font_face(cr, face);
  }
  cairo_set_line_width(cr, 1);
  for (const Mark& m : drawing.marks) {
    colour_set(cr, m.colour);
    switch (m.shape) {
      case MarkShape::Rect:
        cairo_rectangle(cr, m.xy[0], m.xy[1], m.xy[2], m.xy[3]);
        break;
      case MarkShape::Circle:
        // cairo_arc draws a line from the current point, if there is one, to the arc's start; a
        // new sub-path rules that out.
        cairo_new_sub_path(cr);
        cairo_arc(cr, m.xy[0], m.xy[1], m.xy[2], 0, 2 * kPi);
        break;
      case MarkShape::Path:
      case MarkShape::Polyline:
        cairo_move_to(cr, m.xy[0], m.xy[1]);
        for (size_t i = 2; i + 1 < m.xy.size(); i += 2) cairo_line_to(cr, m.xy[i], m.xy[i + 1]);
        if (m.shape == MarkShape::Path) cairo_close_path(cr);
        break;
      case MarkShape::Text: {
        cairo_set_font_size(cr, m.xy[2]);
        cairo_text_extents_t e;
        cairo_text_extents(cr, m.text.c_str(), &e);
        // cairo_show_text has no anchor, so x is moved left by half or all of the advance. A text
        // 40 wide, centred at 100, starts at 80.
        const double x = m.xy[0] - (m.anchor == 1   ? e.x_advance / 2
                                    : m.anchor == 2 ? e.x_advance
                                                    : 0);
        cairo_move_to(cr, x, m.xy[1]);
        cairo_show_text(cr, m.text.c_str());
        // cairo_show_text leaves a current point behind; it is cleared, and continue skips the
        // fill and stroke because the text is already painted.
        cairo_new_path(cr);
        continue;
      }
    }
    if (m.fill && m.shape != MarkShape::Polyline) {
      cairo_fill(cr);
    } else {
      cairo_stroke(cr);
    }
  }
  cairo_destroy(cr);
  if (face != nullptr) cairo_font_face_destroy(face);
  // Finishes pending drawing before the PNG or GIF writer takes the pixels.
  cairo_surface_flush(raster->surface);
  return true;
}

}  // namespace

bool drawing_png(const Drawing& drawing, const std::string& path, std::string* error) {
  Raster raster;
  if (!rasterise(drawing, &raster, error)) return false;
  if (cairo_surface_write_to_png(raster.surface, path.c_str()) != CAIRO_STATUS_SUCCESS) {
    std::remove(path.c_str());
    *error = "the file " + path + " cannot be written";
    return false;
  }
  return true;
}

bool drawing_gif(const Drawing& drawing, const std::string& path, std::string* error) {
  Raster raster;
  return rasterise(drawing, &raster, error) && raster_gif(raster.surface, path, error);
}

// The result is the area elements alone, without a map element around them.
std::string drawing_map(const Drawing& drawing) {
  std::string out;
  char coords[160];
  for (const Mark& m : drawing.marks) {
    if (!m.area) continue;
    std::string shape;
    switch (m.shape) {
      case MarkShape::Rect:
        shape = "rect";
        // Both corners are rounded, not the width: a bar from 10.4 with width 5.4 ends at 16,
        // where a neighbour starting at 15.8 begins. Rounding position and width on their own
        // would end it at 15.
        std::snprintf(coords, sizeof coords, "%ld,%ld,%ld,%ld", std::lround(m.xy[0]),
                      std::lround(m.xy[1]), std::lround(m.xy[0] + m.xy[2]),
                      std::lround(m.xy[1] + m.xy[3]));
        break;
      case MarkShape::Circle:
        shape = "circle";
        std::snprintf(coords, sizeof coords, "%ld,%ld,%ld", std::lround(m.xy[0]),
                      std::lround(m.xy[1]), std::max(1L, std::lround(m.xy[2])));
        break;
      default:
        shape = "poly";
        coords[0] = '\0';
        break;
    }
    std::string c = coords;
    if (shape == "poly") {
      for (size_t i = 0; i + 1 < m.xy.size(); i += 2) {
        if (!c.empty()) c += ',';
        c += std::to_string(std::lround(m.xy[i])) + "," + std::to_string(std::lround(m.xy[i + 1]));
      }
    }
    out += "<area shape=\"" + shape + "\" coords=\"" + c + "\"";
    if (!m.link.empty()) out += " href=\"" + xml_escape(m.link) + "\"";
    out += " alt=\"" + xml_escape(m.text) + "\" title=\"" + xml_escape(m.text) + "\"/>\n";
  }
  return out;
}

std::string chart_text(const ChartModel& model) {
  std::string out;
  if (!model.title.empty()) out += model.title + "\n";
  const int32_t kind = model.kind == CHART_BARLINE ? CHART_BAR : model.kind;
  if (kind == CHART_BAR && !model.groups.empty()) {
    // top is the largest absolute value and gets 60 characters. With a top of 80, a value of 20
    // gets 15 stars and -20 gets 15 minus signs.
    double top = 0;
    size_t label = 0;
    for (const ChartGroup& g : model.groups) {
      for (double v : g.values) {
        if (!std::isnan(v)) top = std::max(top, std::fabs(v));
      }
    }
    // The longest label is found first, with the same naming rule as below, so that every label
    // can be padded to one length.
    for (size_t c = 0; c < model.categories.size(); ++c) {
      for (const ChartGroup& g : model.groups) {
        std::string name = model.categories[c] + (g.name.empty() ? "" : ", " + g.name);
        label = std::max(label, name.size());
      }
    }
    for (size_t c = 0; c < model.categories.size(); ++c) {
      for (const ChartGroup& g : model.groups) {
        const double v = g.values[c];
        if (std::isnan(v)) continue;
        std::string name = model.categories[c] + (g.name.empty() ? "" : ", " + g.name);
        name.resize(label, ' ');
        // When all values are 0 top stays 0; the test avoids dividing by it and gives no stars.
        const size_t n = top > 0 ? static_cast<size_t>(std::lround(std::fabs(v) / top * 60)) : 0;
        out += name + " |" + std::string(n, v < 0 ? '-' : '*') + " " + chart_number_text(v) + "\n";
      }
    }
    return out;
  }
  // Other kinds: a table of the values.
  for (size_t c = 0; c < model.categories.size(); ++c) {
    out += model.categories[c];
    for (const ChartGroup& g : model.groups) out += "\t" + chart_number_text(g.values[c]);
    out += "\n";
  }
  for (const ChartLine& line : model.lines) {
    for (const ChartPoint& p : line.points) {
      out += line.name + "\t" + chart_number_text(p.x) + "\t" + chart_number_text(p.y) + "\n";
    }
  }
  // Tiles: their names, sizes and colour values; regions: names and values;
  // a KPI: its actual and target values.
  for (const ChartTile& t : model.tiles) {
    std::string name = t.path.front();
    for (size_t i = 1; i < t.path.size(); ++i) name += ", " + t.path[i];
    out += name + "\t" + chart_number_text(t.size) + "\t" + chart_number_text(t.colour) + "\n";
  }
  for (const ChartRegion& r : model.regions) {
    out += r.name + "\t" + chart_number_text(r.value) + "\n";
  }
  if (kind == CHART_KPI) {
    out += (model.gauge.label.empty() ? "Actual" : model.gauge.label) + "\t" +
           chart_number_text(model.gauge.actual) + "\tTarget\t" +
           chart_number_text(model.gauge.target) + "\n";
  }
  return out;
}

namespace {

// The length of the well-formed UTF-8 character at `at` whose code point
// XML allows, or 0.
size_t xml_char_length(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char c = byte(at);
  if (c < 0x80) return c >= 0x20 || c == '\t' || c == '\n' || c == '\r' ? 1 : 0;
  size_t n = 0;
  uint32_t cp = 0;
  // C0 and C1 could only start overlong two-byte forms, and bytes above F4 lie beyond U+10FFFF, so
  // they are refused at once. The two bytes C3 A9 give 3 << 6 | 0x29 = 0xE9 and the length 2.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  if (at + n > text.size()) return 0;
  for (size_t i = 1; i < n; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(at + i) & 0x3F);
  }
  // Indexed by length: the least code point that needs so many bytes. E0 80 80 decodes to 0, below
  // 0x800, and is refused as overlong; surrogates, U+FFFE and U+FFFF are refused too.
  const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE ||
      cp == 0xFFFF) {
    return 0;
  }
  return n;
}

}  // namespace

// Characters XML cannot carry (control bytes, malformed UTF-8) become
// U+FFFD, so that every text written stays well-formed.
std::string xml_escape(std::string_view text) {
  std::string out;
  for (size_t at = 0; at < text.size();) {
    const size_t n = xml_char_length(text, at);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      // Moves on by one byte only, so a good character after a broken start is kept: C3 followed
      // by the letter A gives U+FFFD and then A.
      ++at;
      continue;
    }
    if (n > 1) {
      out.append(text.substr(at, n));
      at += n;
      continue;
    }
    const char c = text[at++];
    // The apostrophe is not escaped, so attribute values made with this text must stand in double
    // quotes, as they do in drawing_svg and drawing_map.
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

bool file_write_all(const std::string& path, const std::string& bytes, std::string* error) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    *error = "the file " + path + " cannot be written";
    return false;
  }
  const bool wrote = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose is tested as well because buffered bytes may be written only then, and it comes first
  // so that the file is closed even after a short write.
  if (std::fclose(f) != 0 || !wrote) {
    std::remove(path.c_str());
    *error = "the file " + path + " cannot be written";
    return false;
  }
  return true;
}

}  // namespace qor::host
