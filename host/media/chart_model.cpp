/*
 * Turns an XML graph description into a ChartModel, and also builds a bar model straight from
 * labels and values. libxml's streaming reader drives one pass: read_element gathers variables,
 * row cells, roles and chart settings into a Reading, and row_end pads short rows. Once the
 * document has ended, build maps roles to columns, settles the chart kind and hands the rows to
 * aggregate, points, tiles or regions, which fill the model. Nothing is computed from the rows
 * before then, because the roles may follow the data. A failure returns false with a reason worded
 * as the tail of a sentence.
 */
#include "host/media/chart_model.h"

#include <libxml/xmlreader.h>
#include <strings.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <unordered_map>

#include "common/abi/graph_image.h"
#include "host/media/raster_image.h"

namespace qor::host {
namespace {

// Stands for "no value" in the model: a group without rows in a category, a mean over zero weight,
// a legend limit not given. NaN compares unequal to itself, so test for it with std::isnan.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Bounds on what one description may hold of a gauge, a ramp and a map.
constexpr size_t kGaugeBoundLimit = 64;
constexpr size_t kRampStopLimit = 64;
constexpr size_t kGeometryByteLimit = 16u << 20;  // one region's geometry
constexpr uint32_t kRingPointLimit = 99999;       // a ring stays one drawn mark

struct Variable {
  std::string id, label;
  bool numeric = false;
};

// The texts stay as written, because a role can be matched to its column only when the whole
// document has been read; columns_of does that.
struct Role {
  std::string kind, variable, statistic;
  bool ascending = false;
};

struct ChartDataRead {
  std::vector<Role> roles;
};

// Everything the reader keeps before the roles are known: the data come
// before the chart data list in a description.
struct Reading {
  std::vector<Variable> variables;
  // Column v of row i lies at i * variables.size() + v, so a row must take exactly one cell per
  // variable. Surplus values are dropped and short rows padded to keep to this.
  std::vector<std::string> cells;  // row-major, one per variable
  // Runs parallel to cells: whatever pushes to one must push to the other. It tells an absent
  // value from one written as an empty text.
  std::vector<uint8_t> missing;    // per cell
  size_t rows = 0;
  std::vector<ChartDataRead> chart_data;
  std::string graph_id, title;
  std::string width_text, height_text;
  bool horizontal = false;
  bool stacked = false;
  PlotJoin join = PlotJoin::Line;
  StepPlace step_place = StepPlace::Left;
  bool step_risers = true;
  double hole = 0;
  int32_t element_kind = CHART_UNKNOWN;  // the kind a chart element names
  bool gauge_seen = false;
  ChartGauge gauge;
  std::vector<RampStop> ramp;
  double ramp_low = kNaN, ramp_high = kNaN;
  bool cell_open = false;  // the row's last value took a cell (map pieces go there)
};

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}

// Reads the whole text as one finite number: "12 " gives 12, while "12a", "inf" and an empty text
// are refused. On failure *out is left as it was, so callers can preset a default.
bool number_of(std::string_view text, double* out) {
  text = trim(text);
  if (text.empty() || text.size() > 64) return false;
  char buffer[65];
  // strtod needs a terminating zero, which a string_view does not promise, hence the bounded copy
  // of at most 64 characters.
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  char* end = nullptr;
  const double v = std::strtod(buffer, &end);
  if (end != buffer + text.size() || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

// An absent attribute and an empty one both come back as an empty text; use has_attribute where
// the difference counts. libxml hands over a copy, which has to be released with xmlFree.
std::string attribute(xmlTextReaderPtr reader, const char* name) {
  xmlChar* v = xmlTextReaderGetAttribute(reader, reinterpret_cast<const xmlChar*>(name));
  if (v == nullptr) return {};
  std::string out(reinterpret_cast<const char*>(v));
  xmlFree(v);
  return out;
}

bool has_attribute(xmlTextReaderPtr reader, const char* name) {
  xmlChar* v = xmlTextReaderGetAttribute(reader, reinterpret_cast<const xmlChar*>(name));
  if (v == nullptr) return false;
  xmlFree(v);
  return true;
}

// A colour as the description writes it: "CX" and red, green and blue in
// two hexadecimal places each (a blank standing for a leading 0), or
// "#RRGGBB". False for anything else.
bool colour_of(std::string_view text, uint32_t* out) {
  text = trim(text);
  if (text.size() == 8 && (text.substr(0, 2) == "CX" || text.substr(0, 2) == "cx")) {
    text.remove_prefix(2);
  } else if (text.size() == 7 && text[0] == '#') {
    text.remove_prefix(1);
  } else {
    return false;
  }
  uint32_t colour = 0;
  for (size_t i = 0; i < 6; ++i) {
    // A blank counts as 0 only in the first place of a pair: "CX F 080" is read as 0F, 00, 80 and
    // gives 0x0F0080. A blank in the second place is refused.
    const int v = text[i] == ' ' && i % 2 == 0 ? 0 : hex_digit_value(text[i]);
    if (v < 0) return false;
    colour = colour << 4 | static_cast<uint32_t>(v);
  }
  *out = colour;
  return true;
}

// The chart elements that name a kind the renderer draws on its own.
struct ChartElement {
  std::string_view name;
  int32_t kind;
};
constexpr ChartElement kChartElements[] = {{"AreaBar", CHART_AREABAR},
                                           {"KPI", CHART_KPI},
                                           {"Tile", CHART_TILE},
                                           {"MapChart", CHART_MAP},
                                           {"Pie", CHART_PIE}};

// The gauge of a "KPI" element and its range values and colours.
void read_gauge(xmlTextReaderPtr reader, std::string_view name, Reading* r) {
  if (name == "KPI") {
    r->gauge_seen = true;
    r->gauge.type = attribute(reader, "KPIType");
    // v is copied over only after a successful read, so an unreadable ActualValue or TargetValue
    // leaves the gauge's own default in place.
    double v = 0;
    if (number_of(attribute(reader, "ActualValue"), &v)) r->gauge.actual = v;
    if (number_of(attribute(reader, "TargetValue"), &v)) r->gauge.target = v;
    r->gauge.label = attribute(reader, "ActualLabel");
    r->gauge.vertical = equal_nocase(attribute(reader, "orientation"), "vertical");
  } else if (name == "RangeValue") {
    double v = 0;
    // Values past the limit, like unreadable ones, are dropped without an error, which bounds what
    // a long description can make the gauge hold.
    if (number_of(attribute(reader, "value"), &v) && r->gauge.bounds.size() < kGaugeBoundLimit) {
      r->gauge.bounds.push_back(v);
    }
  } else if (name == "RangeColor") {
    uint32_t colour = 0;
    if (colour_of(attribute(reader, "value"), &colour) &&
        r->gauge.range_colours.size() < kGaugeBoundLimit) {
      r->gauge.range_colours.push_back(colour);
    }
  }
}

// Handles one start tag. The data elements return early, as their attributes are values and not
// chart settings; the others fall through to the refinements at the end. in_row and row_cells
// belong to the caller's loop, which also closes the rows.
void read_element(xmlTextReaderPtr reader, std::string_view name, Reading* r, bool* in_row,
                  size_t* row_cells) {
  if (name == "DataModelValue") {
    if (!*in_row) return;
    // Counted even when the value is surplus. With 3 variables, a fourth value makes the count 4
    // but pushes no cell, and row_end then has nothing to fill.
    ++*row_cells;
    // Cleared before the surplus check, so that map pieces under a value of no variable are not
    // joined to the previous value's cell.
    r->cell_open = false;
    if (*row_cells > r->variables.size()) return;  // a value of no variable
    r->cell_open = true;
    // attribute alone could not tell value="" from no value at all, and only the latter is a
    // missing cell.
    if (has_attribute(reader, "value")) {
      r->cells.push_back(attribute(reader, "value"));
      r->missing.push_back(0);
    } else {
      r->cells.emplace_back();
      r->missing.push_back(1);
    }
    return;
  }
  if (name == "MapWKB") {
    // A piece of the value's map geometry, in hexadecimal: the pieces of
    // one value join into its geometry.
    if (!*in_row || !r->cell_open) return;
    const std::string digits = attribute(reader, "value");
    std::string& cell = r->cells.back();
    // Two digits make one byte, so the limit of 16 MiB allows 33,554,432 digits. The "!" that
    // replaces a larger text also marks the cell as closed: later pieces find it and are not
    // added.
    if (cell.size() + digits.size() > 2 * kGeometryByteLimit) {
      cell = "!";  // too large: no geometry
    } else if (cell != "!") {
      cell += digits;
    }
    // Geometry makes the cell present even when its value element had no value attribute;
    // otherwise regions would skip the row. An oversized one is marked present too, so it reaches
    // the decoder instead of being passed over.
    r->missing.back() = 0;
    return;
  }
  if (name == "DataModelValues") {
    r->cell_open = false;
    *in_row = true;
    *row_cells = 0;
    // The row is counted when it opens, its cells follow, and row_end fills the rest when it
    // closes.
    ++r->rows;
    // The reader reports no end tag for a self-closing element, so the row is shut here at once;
    // the caller's loop then pads it with missing cells.
    if (xmlTextReaderIsEmptyElement(reader) != 0) *in_row = false;
    return;
  }
  if (name == "Variable") {
    Variable v;
    v.id = attribute(reader, "id");
    v.label = attribute(reader, "label");
    if (v.label.empty()) v.label = attribute(reader, "name");
    v.numeric = attribute(reader, "kind") == "Numeric";
    r->variables.push_back(std::move(v));
  } else if (name == "ChartData") {
    r->chart_data.emplace_back();
  } else if (name == "Role") {
    // Roles attach to the latest ChartData, so one that comes before any of them has no owner and
    // is ignored.
    if (r->chart_data.empty()) return;
    Role role;
    role.kind = attribute(reader, "kind");
    role.variable = attribute(reader, "VariableID");
    role.statistic = attribute(reader, "Statistic");
    role.ascending = attribute(reader, "SortOrder") == "Ascending";
    r->chart_data.back().roles.push_back(std::move(role));
  } else if (name == "Graph") {
    r->graph_id = attribute(reader, "id");
    r->width_text = attribute(reader, "Width");
    r->height_text = attribute(reader, "Height");
  } else if (name == "Interpolation") {
    // The plot's interpolation: "Join", "Step" (its placement and whether
    // the steps are joined), "None" (needles when "Needle" is "true").
    // Kinds the renderer does not draw keep the joining line.
    const std::string kind = attribute(reader, "kind");
    if (equal_nocase(kind, "Step")) {
      r->join = PlotJoin::Steps;
      const std::string place = attribute(reader, "StepPlacement");
      // Any placement other than Center or Right, an absent one included, counts as Left; likewise
      // the risers are drawn unless Join says "false".
      r->step_place = equal_nocase(place, "Center")  ? StepPlace::Center
                      : equal_nocase(place, "Right") ? StepPlace::Right
                                                     : StepPlace::Left;
      r->step_risers = !equal_nocase(attribute(reader, "Join"), "false");
    } else if (equal_nocase(kind, "None")) {
      r->join =
          equal_nocase(attribute(reader, "Needle"), "true") ? PlotJoin::Needles : PlotJoin::None;
    } else {
      r->join = PlotJoin::Line;
    }
  } else if (name == "KPI" || name == "RangeValue" || name == "RangeColor") {
    read_gauge(reader, name, r);
  } else if (name == "ColorRamp") {
    double at = 0;
    uint32_t colour = 0;
    // A stop needs both a readable position and a readable colour, or it is dropped whole.
    // Positions are clamped, so 1.2 becomes 1; the order is settled later, in build.
    if (number_of(attribute(reader, "NormalizedValue"), &at) &&
        colour_of(attribute(reader, "RampColor"), &colour) && r->ramp.size() < kRampStopLimit) {
      r->ramp.push_back({std::clamp(at, 0.0, 1.0), colour});
    }
  } else if (name == "GraphTitle") {
    std::string t = attribute(reader, "textvalue");
    if (t.empty()) t = attribute(reader, "value");
    // The first title with a text wins, so later GraphTitle elements do not replace it.
    if (!t.empty() && r->title.empty()) r->title = std::move(t);
  }
  // The first of these elements to appear names the kind, and later ones leave it alone. It counts
  // only when the caller asks for no kind of its own.
  for (const ChartElement& e : kChartElements) {
    if (name == e.name && r->element_kind == CHART_UNKNOWN) r->element_kind = e.kind;
  }
  if (name == "Tile") {
    double v = 0;
    if (number_of(attribute(reader, "Minlegendvalue"), &v)) r->ramp_low = v;
    if (number_of(attribute(reader, "Maxlegendvalue"), &v)) r->ramp_high = v;
  }
  // Refinements written by the chart elements and the chart area.
  const std::string orientation = attribute(reader, "Orientation");
  // The last element to carry a non-empty Orientation decides, and the same holds for GroupMode.
  // An element without the attribute leaves the earlier setting untouched.
  if (!orientation.empty()) r->horizontal = equal_nocase(orientation, "horizontal");
  const std::string grouping = attribute(reader, "GroupMode");
  if (!grouping.empty()) r->stacked = equal_nocase(grouping, "stacked");
  // A pie's hole ("HoleSize", a fraction of the radius below 1) makes it a
  // donut; other values leave the pie whole.
  double hole = 0;
  if (number_of(attribute(reader, "HoleSize"), &hole) && hole > 0 && hole < 1) r->hole = hole;
}

// Closes a row: a row with fewer values than variables is filled missing.
void row_end(Reading* r, size_t row_cells) {
  // With 4 variables and 2 values read, columns 2 and 3 are added as missing, so that the next row
  // starts at a multiple of 4 again.
  for (size_t i = row_cells; i < r->variables.size(); ++i) {
    r->cells.emplace_back();
    r->missing.push_back(1);
  }
}

// A size text ("640px", "640"): pixels; -1 when it is no whole number.
int32_t size_of(std::string_view text) {
  text = trim(text);
  if (text.size() > 2 && text.substr(text.size() - 2) == "px") text.remove_suffix(2);
  double v = 0;
  // The bound of 1e9 keeps the cast below within int32_t. A negative whole number passes through
  // as it is, and build refuses it along with the -1.
  if (!number_of(text, &v) || v != std::floor(v) || std::fabs(v) > 1e9) return -1;
  return static_cast<int32_t>(v);
}

enum class Statistic { Sum, Mean, Frequency, Percent };

// Anything not recognised, an empty text and "none" included, is a sum.
Statistic statistic_of(std::string_view text) {
  if (equal_nocase(text, "mean")) return Statistic::Mean;
  if (equal_nocase(text, "frequency")) return Statistic::Frequency;
  if (equal_nocase(text, "percent") || equal_nocase(text, "percentage") ||
      equal_nocase(text, "pct")) {
    return Statistic::Percent;
  }
  return Statistic::Sum;
}

// The columns the roles of one chart data take.
struct RoleColumns {
  // Indexes into Reading::variables, with -1 for a role that is not given. Test for it before
  // using one as an offset into a row.
  int category = -1, group = -1, response = -1, frequency = -1, url = -1;
  int inner = -1;  // a second category: a tile's inner level
  int width = -1, size = -1, colour = -1, spatial = -1, label = -1;
  Statistic statistic = Statistic::Sum, width_statistic = Statistic::Sum;
  Statistic size_statistic = Statistic::Sum, colour_statistic = Statistic::Sum;
  bool category_ascending = false, group_ascending = false;
  bool plain = false;  // Statistic "None"
};

// Resolves each role's variable id to a column. Which role wins when a kind is repeated differs:
// the first Spatial, Label's last, the first Group, and the last Response.
RoleColumns columns_of(const Reading& r, const ChartDataRead& data) {
  RoleColumns c;
  for (const Role& role : data.roles) {
    int column = -1;
    for (size_t i = 0; i < r.variables.size(); ++i) {
      // There is no early exit, so when two variables share an id the later one is taken.
      if (r.variables[i].id == role.variable) column = static_cast<int>(i);
    }
    // A role naming an unknown variable is ignored, as though it had not been given.
    if (column < 0) continue;
    // This test has to come before the plain category case: the first Category or X is the outer
    // one, the second becomes the inner level, and a third is dropped.
    if ((role.kind == "Category" || role.kind == "X") && c.category >= 0) {
      if (c.inner < 0) c.inner = column;
    } else if (role.kind == "Category" || role.kind == "X") {
      c.category = column;
      c.category_ascending = role.ascending;
    } else if (role.kind == "Width") {
      c.width = column;
      c.width_statistic = statistic_of(role.statistic);
    } else if (role.kind == "Size") {
      c.size = column;
      c.size_statistic = statistic_of(role.statistic);
    } else if (role.kind == "Color") {
      c.colour = column;
      c.colour_statistic = statistic_of(role.statistic);
    } else if (role.kind == "Spatial") {
      if (c.spatial < 0) c.spatial = column;
    } else if (role.kind == "Label") {
      c.label = column;
    } else if ((role.kind == "Choro" || role.kind == "Prism" || role.kind == "Block") &&
               c.response < 0) {
      c.response = column;
    } else if (role.kind == "Group" || role.kind == "Subgroup") {
      if (c.group < 0) c.group = column;
      c.group_ascending = role.ascending;
    } else if (role.kind == "Response" || role.kind == "Y") {
      c.response = column;
      c.statistic = statistic_of(role.statistic);
      c.plain = equal_nocase(role.statistic, "none");
    } else if (role.kind == "Frequency") {
      c.frequency = column;
    } else if (role.kind == "URL") {
      c.url = column;
    }
  }
  return c;
}

// Category texts in their order: first seen, or ascending (numbers by
// value when every text is one).
std::vector<std::string> ordered(std::vector<std::string> texts, bool ascending) {
  if (!ascending) return texts;
  bool numbers = true;
  std::vector<double> values(texts.size());
  // One text that is no number ends the loop and makes the whole list sort as text. "10", "9"
  // become 9, 10 by value, but "10", "9", "n/a" stay in that order as text.
  for (size_t i = 0; i < texts.size() && numbers; ++i) numbers = number_of(texts[i], &values[i]);
  if (numbers) {
    std::vector<size_t> order(texts.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return values[a] < values[b]; });
    std::vector<std::string> out;
    for (size_t i : order) out.push_back(texts[i]);
    return out;
  }
  std::stable_sort(texts.begin(), texts.end());
  return texts;
}

// A running total for one key. weight adds up the frequencies, or 1 per row where there are none,
// so sum / weight is the mean.
struct Cell {
  double sum = 0, weight = 0;
  bool any = false;
};

// Sums the rows into one cell per group and category, then writes every group's values in the same
// category order, so that values[i] belongs to categories[i] and links[i]. Rows lacking a usable
// category, response or frequency are left out before they can create an entry.
void aggregate(const Reading& r, const RoleColumns& c, ChartModel* model) {
  const size_t n = r.variables.size();
  std::unordered_map<std::string, size_t> category_index, group_index;
  std::vector<std::string> categories, groups, links;
  std::vector<std::map<size_t, Cell>> cells;  // per group: category -> cell
  for (size_t row = 0; row < r.rows; ++row) {
    const std::string* at = &r.cells[row * n];
    const uint8_t* gone = &r.missing[row * n];
    if (gone[c.category] != 0) continue;
    const std::string category(trim(at[c.category]));
    double value = 1, weight = 1;
    // A frequency column that is missing or unreadable drops the row; it does not fall back to a
    // weight of 1.
    if (c.frequency >= 0 && (gone[c.frequency] != 0 || !number_of(at[c.frequency], &weight))) {
      continue;
    }
    // Without a response, or for a frequency statistic, a row counts as 1 times its weight, so the
    // cell's sum is the number of observations.
    const bool counting = c.response < 0 || c.statistic == Statistic::Frequency;
    if (!counting && (gone[c.response] != 0 || !number_of(at[c.response], &value))) continue;
    if (counting) value = 1;
    // emplace leaves an existing entry alone, so ci->second is the index of the first sighting
    // whether the category is new or not.
    auto [ci, new_category] = category_index.emplace(category, categories.size());
    if (new_category) {
      categories.push_back(category);
      links.emplace_back();
    }
    // The first row of a category with a non-empty link provides it.
    if (c.url >= 0 && gone[c.url] == 0 && links[ci->second].empty()) {
      links[ci->second] = std::string(trim(at[c.url]));
    }
    // Rows without a group share the group with the empty name, so a chart with no group role ends
    // up with exactly one group once a row is used.
    std::string group = c.group >= 0 && gone[c.group] == 0 ? std::string(trim(at[c.group])) : "";
    auto [gi, new_group] = group_index.emplace(group, groups.size());
    if (new_group) {
      groups.push_back(group);
      cells.emplace_back();
    }
    Cell& cell = cells[gi->second][ci->second];
    // Values 10 with frequency 1 and 20 with frequency 3 give a sum of 70 and a weight of 4, hence
    // a mean of 17.5.
    cell.sum += value * weight;
    cell.weight += weight;
    cell.any = true;
  }
  double total = 0;
  // The base for percentages is the total over all groups and categories, so the percentages of
  // the whole chart add up to 100, not those of each group.
  for (const auto& g : cells) {
    for (const auto& [k, cell] : g) total += cell.sum;
  }
  const std::vector<std::string> category_order = ordered(categories, c.category_ascending);
  const std::vector<std::string> group_order = ordered(groups, c.group_ascending);
  for (const std::string& category : category_order) {
    model->categories.push_back(category);
    model->links.push_back(links[category_index[category]]);
  }
  for (const std::string& group : group_order) {
    ChartGroup g;
    g.name = group;
    const auto& by_category = cells[group_index[group]];
    for (const std::string& category : category_order) {
      // The cells are keyed by first-seen index, not by place in the sorted order, so the text has
      // to go back through category_index.
      auto it = by_category.find(category_index[category]);
      if (it == by_category.end() || !it->second.any) {
        g.values.push_back(kNaN);
        continue;
      }
      const Cell& cell = it->second;
      switch (c.statistic) {
        case Statistic::Mean:
          g.values.push_back(cell.weight != 0 ? cell.sum / cell.weight : kNaN);
          break;
        case Statistic::Percent:
          g.values.push_back(total != 0 ? 100 * cell.sum / total : kNaN);
          break;
        default:
          g.values.push_back(cell.sum);
      }
    }
    model->groups.push_back(std::move(g));
  }
}

// Adds one line, with a point for each row whose x and y both read as numbers. Nothing is summed,
// so rows with the same x stay separate points.
void points(const Reading& r, const RoleColumns& c, const std::string& name, ChartModel* model) {
  const size_t n = r.variables.size();
  ChartLine line;
  line.name = name;
  for (size_t row = 0; row < r.rows; ++row) {
    const std::string* at = &r.cells[row * n];
    const uint8_t* gone = &r.missing[row * n];
    ChartPoint p;
    if (gone[c.category] != 0 || gone[c.response] != 0 || !number_of(at[c.category], &p.x) ||
        !number_of(at[c.response], &p.y)) {
      continue;
    }
    p.label = std::string(trim(at[c.category]));
    if (c.url >= 0 && gone[c.url] == 0) p.link = std::string(trim(at[c.url]));
    line.points.push_back(std::move(p));
  }
  // Without an ascending role the points keep row order, which is also the order in which they are
  // joined. The stable sort keeps points of equal x in row order.
  if (c.category_ascending) {
    std::stable_sort(line.points.begin(), line.points.end(),
                     [](const ChartPoint& a, const ChartPoint& b) { return a.x < b.x; });
  }
  model->lines.push_back(std::move(line));
}

// A statistic of the values gathered for one key.
double statistic_value(const Cell& cell, Statistic statistic) {
  // A key that gathered nothing gives NaN, not 0: a tile without a readable colour value is thus
  // told apart from one whose colours add up to 0.
  if (!cell.any) return kNaN;
  if (statistic == Statistic::Mean) return cell.weight != 0 ? cell.sum / cell.weight : kNaN;
  // The callers add 1 to weight per row, so here it is the number of rows.
  if (statistic == Statistic::Frequency) return cell.weight;
  return cell.sum;
}

// Area bars: each category's width, by the width role's statistic, in the
// order the bars have.
void area_widths(const Reading& r, const RoleColumns& c, ChartModel* model) {
  const size_t n = r.variables.size();
  std::unordered_map<std::string, Cell> by_category;
  for (size_t row = 0; row < r.rows; ++row) {
    const std::string* at = &r.cells[row * n];
    const uint8_t* gone = &r.missing[row * n];
    double v = 0;
    if (gone[c.category] != 0 || gone[c.width] != 0 || !number_of(at[c.width], &v)) continue;
    // The key is trimmed just as aggregate trims its categories; otherwise the lookup below would
    // miss.
    Cell& cell = by_category[std::string(trim(at[c.category]))];
    cell.sum += v;
    cell.weight += 1;
    cell.any = true;
  }
  model->width_name = r.variables[c.width].label;
  // Follows model->categories, so aggregate must have run first. A category with no readable width
  // gets NaN, which keeps widths in step with the categories.
  for (const std::string& category : model->categories) {
    auto it = by_category.find(category);
    model->widths.push_back(
        it == by_category.end() ? kNaN : statistic_value(it->second, c.width_statistic));
  }
}

// Tiles: one per pair of outer and inner category, its size and colour
// values by their roles' statistics, in the order first seen.
void tiles(const Reading& r, const RoleColumns& c, ChartModel* model) {
  const size_t n = r.variables.size();
  struct Gathered {
    ChartTile tile;
    Cell size, colour;
  };
  std::vector<Gathered> gathered;
  std::map<std::vector<std::string>, size_t> index;
  for (size_t row = 0; row < r.rows; ++row) {
    const std::string* at = &r.cells[row * n];
    const uint8_t* gone = &r.missing[row * n];
    double size = 0;
    if (gone[c.category] != 0 || gone[c.size] != 0 || !number_of(at[c.size], &size)) continue;
    std::vector<std::string> path{std::string(trim(at[c.category]))};
    // A missing inner value becomes an empty second level, so with an inner role all paths have
    // two levels and such rows still gather in one tile.
    if (c.inner >= 0) path.emplace_back(gone[c.inner] != 0 ? "" : trim(at[c.inner]));
    // The map keeps its own copy of path as the key, which is why path can be moved into the tile
    // afterwards.
    auto [it, fresh] = index.emplace(path, gathered.size());
    if (fresh) {
      gathered.emplace_back();
      gathered.back().tile.path = std::move(path);
    }
    // Taken after the emplace_back above, since growing the vector may move its elements and leave
    // an older reference dangling.
    Gathered& g = gathered[it->second];
    g.size.sum += size;
    g.size.weight += 1;
    g.size.any = true;
    double colour = 0;
    // An unreadable colour does not drop the row: its size still counts, and the colour's weight
    // covers only the rows that had one.
    if (c.colour >= 0 && gone[c.colour] == 0 && number_of(at[c.colour], &colour)) {
      g.colour.sum += colour;
      g.colour.weight += 1;
      g.colour.any = true;
    }
    if (c.url >= 0 && gone[c.url] == 0 && g.tile.link.empty()) {
      g.tile.link = std::string(trim(at[c.url]));
    }
  }
  for (Gathered& g : gathered) {
    g.tile.size = statistic_value(g.size, c.size_statistic);
    g.tile.colour = statistic_value(g.colour, c.colour_statistic);
    model->tiles.push_back(std::move(g.tile));
  }
}

// Map regions: one per row with geometry, named by its label (or its
// category), with its value and link. A region whose geometry does not
// read is refused with the reason.
bool regions(const Reading& r, const RoleColumns& c, ChartModel* model, std::string* error) {
  const size_t n = r.variables.size();
  std::vector<uint8_t> bytes;
  for (size_t row = 0; row < r.rows; ++row) {
    const std::string* at = &r.cells[row * n];
    const uint8_t* gone = &r.missing[row * n];
    // A row without geometry is skipped, but it still counts in the row number an error reports.
    if (gone[c.spatial] != 0 || at[c.spatial].empty()) continue;
    ChartRegion region;
    std::string why;
    bytes.clear();
    if (!hex_decode_append(at[c.spatial], &bytes) ||
        !map_geometry_read(bytes.data(), bytes.size(), &region.rings, &why)) {
      *error = "the map geometry of its row " + std::to_string(row + 1) + " does not read" +
               (why.empty() ? "" : ": " + why);
      return false;
    }
    // A label role takes the place of the category for names, with no fallback from a missing
    // label to the category. A map may have neither, which leaves name at -1.
    const int name = c.label >= 0 ? c.label : c.category;
    if (name >= 0 && gone[name] == 0) region.name = std::string(trim(at[name]));
    // Numbered by the regions kept so far, not by row: if row 1 has no geometry, an unnamed region
    // from row 2 is "Region 1".
    if (region.name.empty()) region.name = "Region " + std::to_string(model->regions.size() + 1);
    double v = 0;
    if (c.response >= 0 && gone[c.response] == 0 && number_of(at[c.response], &v)) region.value = v;
    if (c.url >= 0 && gone[c.url] == 0) region.link = std::string(trim(at[c.url]));
    model->regions.push_back(std::move(region));
  }
  return true;
}

// Copies the settings, chooses the chart kind, then fills the model from the rows. The order
// matters: the kind decides which chart data count as usable, and the first usable one decides how
// the rows are read.
bool build(Reading& r, int32_t kind, ChartModel* model, std::string* error) {
  if (r.graph_id.empty() && r.width_text.empty() && r.chart_data.empty()) {
    *error = "it holds no Graph";
    return false;
  }
  if (!r.width_text.empty() || !r.height_text.empty()) {
    // A side that is not given keeps the model's default. Unreadable text comes back as -1 and
    // fails the range check, as do 0 and anything above 10000.
    const int32_t w = r.width_text.empty() ? model->width : size_of(r.width_text);
    const int32_t h = r.height_text.empty() ? model->height : size_of(r.height_text);
    if (w < 1 || h < 1 || w > 10000 || h > 10000) {
      *error =
          "its size " + r.width_text + " by " + r.height_text + " is not one an image can have";
      return false;
    }
    model->width = w;
    model->height = h;
  }
  model->title = !r.title.empty() ? r.title : r.graph_id;
  model->horizontal = r.horizontal;
  model->stacked = r.stacked;
  model->join = r.join;
  model->step_place = r.step_place;
  model->step_risers = r.step_risers;
  model->hole = r.hole;
  model->ramp = r.ramp;
  // Stops may come in any order in the description. The stable sort keeps two stops at the same
  // position in the order written, which preserves a hard change of colour.
  std::stable_sort(model->ramp.begin(), model->ramp.end(),
                   [](const RampStop& a, const RampStop& b) { return a.at < b.at; });
  model->ramp_low = r.ramp_low;
  model->ramp_high = r.ramp_high;
  // The kind the caller asks for takes precedence; the kind named by an element only fills in for
  // CHART_UNKNOWN.
  if (kind == CHART_UNKNOWN) kind = r.element_kind;
  std::vector<RoleColumns> used;
  for (const ChartDataRead& data : r.chart_data) {
    RoleColumns c = columns_of(r, data);
    // Tiles need a category and a size, a map needs just the geometry, and the rest need a
    // category with a response or a frequency. Chart data meeting none of these are passed over.
    const bool values = c.category >= 0 && (c.response >= 0 || c.frequency >= 0);
    const bool tiled = kind == CHART_TILE && c.category >= 0 && c.size >= 0;
    const bool mapped = kind == CHART_MAP && c.spatial >= 0;
    if (values || tiled || mapped) used.push_back(c);
  }
  if (used.empty() && (kind == CHART_KPI || kind == CHART_UNKNOWN) && r.gauge_seen) {
    // A KPI needs no data: its values travel in its element.
    model->kind = CHART_KPI;
    model->gauge = r.gauge;
    return true;
  }
  if (used.empty()) {
    *error = "its values are for no role";
    return false;
  }
  const RoleColumns& first = used.front();
  model->gauge = r.gauge;
  // The category can be used as an index here: for this kind, both ways into `used` require one.
  // Without a size the chart goes on to the aggregated values below.
  if (kind == CHART_TILE && first.size >= 0) {
    model->kind = kind;
    model->category_name = r.variables[first.category].label;
    model->response_name = r.variables[first.size].label;
    tiles(r, first, model);
    return true;
  }
  if (kind == CHART_MAP && first.spatial >= 0) {
    model->kind = kind;
    if (first.response >= 0) model->response_name = r.variables[first.response].label;
    return regions(r, first, model, error);
  }
  if (first.category < 0 || (first.response < 0 && first.frequency < 0)) {
    *error = "its values are for no role";
    return false;
  }
  if (kind == CHART_UNKNOWN) {
    // A scatter of raw points makes sense only for a numeric category whose response has the
    // statistic "None"; any other mix is aggregated into bars.
    kind = r.variables[first.category].numeric && first.plain && first.response >= 0 ? CHART_PLOT
                                                                                     : CHART_BAR;
  }
  model->kind = kind;
  model->category_name = r.variables[first.category].label;
  if (first.response >= 0) {
    model->response_name = r.variables[first.response].label;
  } else {
    model->response_name = "Frequency";
  }
  if (kind == CHART_PLOT || kind == CHART_PLOT3D) {
    // Plots use all the chart data, one line for each with a response, while the other kinds take
    // the first alone. Entries in `used` have a category here, as tile and map data are let in
    // only for their own kinds.
    for (const RoleColumns& c : used) {
      if (c.response < 0) continue;
      points(r, c, r.variables[c.response].label, model);
    }
    return true;
  }
  aggregate(r, first, model);
  // Must follow aggregate, which sets the category order the widths are written in.
  if (kind == CHART_AREABAR && first.width >= 0) area_widths(r, first, model);
  return true;
}

}  // namespace

// Coordinates are copied as they lie: little-endian doubles.
static_assert(std::endian::native == std::endian::little);

// Reads a multi-polygon into a flat list of rings, each as x y pairs; which polygon a ring came
// from is not kept. The smallest valid input is 40 bytes: 8 for the outer head and count, 8 for a
// polygon, 8 for a ring and 16 for its one point. On failure rings is left empty.
bool map_geometry_read(const uint8_t* bytes, size_t size, std::vector<std::vector<double>>* rings,
                       std::string* error) {
  rings->clear();
  size_t at = 0;
  auto u32 = [&](uint32_t* v) {
    // at does not pass size, so the unsigned subtraction cannot wrap. Both readers check the bytes
    // left before they touch them and move at only on success.
    if (size - at < 4) return false;
    *v = static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
         static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
    at += 4;
    return true;
  };
  // A part's head: byte order 1 (little-endian), 0, and its type.
  auto head = [&](uint8_t type) {
    if (size - at < 4 || bytes[at] != 1 || bytes[at + 1] != 0 || bytes[at + 2] != type ||
        bytes[at + 3] != 0) {
      return false;
    }
    at += 4;
    return true;
  };
  auto fail = [&](const char* why) {
    *error = why;
    rings->clear();
    return false;
  };
  uint32_t polygons = 0;
  if (!head(6) || !u32(&polygons)) return fail("it is no multi-polygon");
  // Each polygon takes at least 8 bytes, each ring 8 more: counts beyond
  // the bytes left are refused before anything is reserved.
  if (polygons == 0 || polygons > (size - at) / 8) return fail("its polygon count is wrong");
  for (uint32_t p = 0; p < polygons; ++p) {
    uint32_t count = 0;
    if (!head(3) || !u32(&count)) return fail("a polygon's head is wrong");
    if (count == 0 || count > (size - at) / 8) return fail("a polygon's ring count is wrong");
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t points = 0, zero = 0;
      if (!u32(&points) || !u32(&zero) || zero != 0) return fail("a ring's head is wrong");
      // A point takes 16 bytes. Dividing the bytes left, instead of multiplying the count, avoids
      // overflow, and it bounds the allocation below by the input's real size.
      if (points == 0 || points > kRingPointLimit || points > (size - at) / 16) {
        return fail("a ring's point count is wrong");
      }
      std::vector<double> ring(2 * static_cast<size_t>(points));
      // memcpy, because the coordinates may start at any byte offset and reading them through a
      // double pointer would need alignment.
      std::memcpy(ring.data(), bytes + at, 16 * static_cast<size_t>(points));
      at += 16 * static_cast<size_t>(points);
      for (double v : ring) {
        if (!std::isfinite(v) || std::fabs(v) > 1e15) return fail("a coordinate is not finite");
      }
      rings->push_back(std::move(ring));
    }
  }
  // The counts have to account for the input exactly; trailing bytes mean that they and the data
  // disagree.
  if (at != size) return fail("bytes are left over");
  return true;
}

bool equal_nocase(std::string_view a, std::string_view b) {
  // The sizes are compared first, so the comparison stays within both views, which need not end in
  // a zero.
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Fifteen significant digits hide binary rounding: 0.1 + 0.2 is written as 0.3. The longest result
// is well under the 40 characters of the buffer.
std::string chart_number_text(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

// Resets the model, then runs the reader over the document and passes what it gathered to build. A
// kind of CHART_UNKNOWN leaves the choice to the description.
bool chart_description_read(const char* data, size_t size, int32_t kind, ChartModel* model,
                            std::string* error) {
  *model = ChartModel{};
  if (size > static_cast<size_t>(std::numeric_limits<int>::max())) {
    *error = "it is too large";
    return false;
  }
  // No network, no entity substitution, no outside DTD.
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  xmlTextReaderPtr reader =
      xmlReaderForMemory(data, static_cast<int>(size), nullptr, nullptr, options);
  if (reader == nullptr) {
    *error = "it cannot be read";
    return false;
  }
  Reading r;
  bool in_row = false;
  size_t row_cells = 0;
  bool root_seen = false;
  int status = 0;
  while ((status = xmlTextReaderRead(reader)) == 1) {
    const int type = xmlTextReaderNodeType(reader);
    // Entities are not substituted, so a reference in the content shows up as a node of its own.
    // The document is refused then, instead of being read with a piece of its text absent.
    if (type == XML_READER_TYPE_ENTITY_REFERENCE) {
      status = -1;
      break;
    }
    if (type != XML_READER_TYPE_ELEMENT && type != XML_READER_TYPE_END_ELEMENT) continue;
    // The local name leaves out any namespace prefix, so prefixed elements match as well. The text
    // belongs to the reader, so it is used before the next read and not freed.
    const char* name = reinterpret_cast<const char*>(xmlTextReaderConstLocalName(reader));
    if (name == nullptr) continue;
    const std::string_view element(name);
    root_seen = true;
    if (type == XML_READER_TYPE_END_ELEMENT) {
      if (element == "DataModelValues" && in_row) {
        row_end(&r, row_cells);
        in_row = false;
      }
      continue;
    }
    const bool empty = xmlTextReaderIsEmptyElement(reader) != 0;
    read_element(reader, element, &r, &in_row, &row_cells);
    // No end tag will follow a self-closing row, and read_element has already counted it, so its
    // cells are all filled as missing here.
    if (element == "DataModelValues" && empty) row_end(&r, 0);
  }
  xmlFreeTextReader(reader);
  // The reader returns 0 at a proper end and -1 on a parse error. Nothing is built in the second
  // case, even if complete rows were read before the error.
  if (status != 0 || !root_seen) {
    *error = "it is not well-formed XML";
    return false;
  }
  if (in_row) row_end(&r, row_cells);
  return build(r, kind, model, error);
}

// Loads the whole file into memory first, since the parser works on one block of bytes, then
// follows the same path as a description already in memory.
bool chart_description_read_file(const std::string& path, int32_t kind, ChartModel* model,
                                 std::string* error) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    *error = "it cannot be opened";
    return false;
  }
  std::string bytes;
  char buffer[65536];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, got);
  std::fclose(f);
  return chart_description_read(bytes.data(), bytes.size(), kind, model, error);
}

// Builds a bar chart without any XML: one unnamed group and an empty link per label. values[i]
// belongs to labels[i], so the caller passes both at the same length.
ChartModel chart_of_values(std::string title, const std::vector<std::string>& labels,
                           const std::vector<double>& values) {
  ChartModel model;
  model.title = std::move(title);
  model.kind = CHART_BAR;
  model.categories = labels;
  model.links.assign(labels.size(), "");
  ChartGroup g;
  g.values = values;
  model.groups.push_back(std::move(g));
  return model;
}

}  // namespace qor::host
