// Radar, star and circular charts (3017) and KPI gauges (4811) of the
// graph description: a radar's star and layout settings, its tile fills,
// top and side fills and reference circles; a gauge's values, ranges,
// colours and the attributes of its four texts.
#include <cmath>
#include <cstring>
#include <string_view>

#include "common/abi/graph_charts.h"
#include "common/abi/graph_procs.h"
#include "common/abi/graph_template.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "graph/describe/describe_charts.h"
#include "graph/describe/describe_events.h"
#include "graph/describe/describe_names.h"
#include "graph/describe/describe_text.h"
#include "graph/templates/template_frame.h"
#include "graph/views/graph_view.h"

namespace qor::graph {

namespace {

// Codes that steer the two writers. Each reads its attributes from the chart, puts those that
// belong to the chart element, opens that element, writes the nested fills, circles, values or
// texts, and closes it. Attributes collect in the view's list until an event takes them, so they
// have to be put before the event of the element they belong to. The gauge code doubles as the row
// of its name in kChartTypeNames.
constexpr int32_t kChartKpi = 13;
// These two kinds alone get the circular attributes in write_radar, and a calendar gets no
// reference circles.
constexpr int32_t kCircularWindRose = 2, kCircularCalendar = 4;
constexpr int32_t kTextModeHide = 3;
constexpr int32_t kLineStyleLast = 46;
// A colour entry: 16 characters, a 0 first byte when empty. An entry is
// read over its own width, never into the next one.
constexpr size_t kEntryWidth = 16;
constexpr int32_t kColourCapacity = 20;

// The `StarLegendNames` row of a legend code; -1 for a code that has none.
constexpr int32_t star_legend_row(int32_t code) {
  // The codes do not follow the order of the names: 2 gives row 3 and 3 gives row 2. A change to
  // the name table has to be matched here.
  switch (code) {
    case 1:
      return 0;
    case 2:
      return 3;
    case 3:
      return 2;
    case 6:
      return 1;
    default:
      // A negative row makes write_radar leave StarLegend out.
      return -1;
  }
}

const char* entry_at(const char* entries, int32_t i) {
  // Entries lie side by side without separators, so entry 3 starts at byte 48.
  return entries + static_cast<size_t>(i) * kEntryWidth;
}

// The "CX" text of a colour entry (no blank test).
Status entry_cx(void* view, const char* entry, char* buffer, std::string_view* cx) {
  // The full 16 characters go in, trailing blanks included, as an entry need not end in a 0 byte.
  return colour_to_cx(view, {entry, kEntryWidth}, buffer, kColourCapacity, cx);
}

// A fill from a colour entry: `element` carrying "FillColor"; an entry that
// converts to no colour is reported and left out.
Status write_entry_fill(void* view, GraphViewInstance* v, const char* entry,
                        std::string_view element) {
  char buffer[kColourCapacity];
  std::string_view cx;
  Status s = entry_cx(view, entry, buffer, &cx);
  if (s < 0) return s;
  // The message is the only trace of an unusable colour; returning ST_OK lets the rest of the
  // chart be written.
  if (cx.empty()) {
    host_message_issue(kMessageNoFillColourGroup, kMessageNoFillColourNumber, 0, nullptr);
    return ST_OK;
  }
  if ((s = put_text_attribute(v->gendoc.attribute_list, "FillColor", cx)) < 0) return s;
  return fire_empty_element(v, element);
}

// Writes one TileFill per tile, numbered from 0, whether or not the tile has a colour. A null
// colour table therefore still gives all the tiles, each without a DataFill.
Status write_tile_fills(void* view, GraphViewInstance* v, int32_t count, const char* colours) {
  void* list = v->gendoc.attribute_list;
  Status s = fire_element_start(v, "TileFills");
  if (s < 0) return s;
  for (int32_t i = 0; i < count; ++i) {
    // The index is put before the start event that carries it.
    if ((s = put_integer_attribute(list, "TileIndex", 9, i)) < 0 ||
        (s = fire_element_with_attributes(v, "TileFill")) < 0)
      return s;
    if (colours != nullptr) {
      const char* entry = entry_at(colours, i);
      // Two marks mean no colour: a 0 first byte, and EMPTY padded to eight characters. Both are
      // skipped here, so they do not raise the message of write_entry_fill.
      if (entry[0] != '\0' && std::memcmp(entry, "EMPTY   ", 8) != 0 &&
          (s = write_entry_fill(view, v, entry, "DataFill")) < 0)
        return s;
    }
    if ((s = fire_element_finish_with_attributes(v, "TileFill")) < 0) return s;
  }
  return fire_element_finish(v, "TileFills");
}

// Parallel tables indexed by circle, each of which may be null. Styles, thickness and radii are
// read up to count without a further check, so they must be that long; the colours have a count of
// their own and may be fewer.
struct Circles {
  int32_t count;
  int32_t colour_count;
  const int32_t* styles;
  const char* colours;
  const int32_t* thickness;
  const double* radii;
};

// Writes circle i. The radius goes on ReferenceCircle itself, and the colour, style and thickness
// go on its CircleLine.
Status write_circle(void* view, GraphViewInstance* v, const Circles& c, int32_t i) {
  void* list = v->gendoc.attribute_list;
  Status s = ST_OK;
  if (c.radii != nullptr) {
    char text[100];
    // The format pads on the right to 32 characters: a radius of 0.5 becomes "0.5" and 29 blanks.
    // A failed format gives an empty text.
    const int32_t n = host_format_text(text, sizeof text, "%-32g", c.radii[i]);
    if ((s = put_text_attribute(list, "CircleRadius", {text, static_cast<size_t>(n > 0 ? n : 0)})) <
        0)
      return s;
  }
  if ((s = fire_element_with_attributes(v, "ReferenceCircle")) < 0 ||
      (s = fire_element_start(v, "CircleLine")) < 0)
    return s;
  // Circles beyond the colour count go without LineColor. With 3 circles and 2 colours, the circle
  // at index 2 has none.
  if (c.colours != nullptr && i < c.colour_count && entry_at(c.colours, i)[0] != '\0' &&
      (s = put_cx_attribute(view, "LineColor", {entry_at(c.colours, i), kEntryWidth},
                            kColourCapacity)) < 0)
    return s;
  // Without a style table the style is -1, which matches neither branch below, so visibility,
  // style and thickness are all left unsaid.
  const int32_t style = c.styles != nullptr ? c.styles[i] : -1;
  // Style 0 hides the line, and 1 to 46 show it with that style. Other values put nothing, which
  // also keeps the lookup in kLineStyleNames within that range.
  if (style == 0) {
    s = put_boolean_attribute(list, "LineVisible", false);
  } else if (style >= 1 && style <= kLineStyleLast) {
    // Thickness is used only together with a valid style; a thickness table alone has no effect.
    if ((s = put_enum_attribute(list, "LineStyle", kLineStyleNames, style)) >= 0 &&
        c.thickness != nullptr)
      s = put_pixel_attribute(list, "LineThickness", c.thickness[i]);
    if (s >= 0) s = put_boolean_attribute(list, "LineVisible", true);
  }
  if (s < 0 || (s = fire_empty_element(v, "CircleLine")) < 0) return s;
  return fire_element_finish_with_attributes(v, "ReferenceCircle");
}

// The order of steps matters: the first group of attributes lands on the chart element, and the
// tiles, fills and circles are nested inside it after its start event.
Status write_radar(void* view, GraphViewInstance* v, int32_t type, int32_t index, void* chart) {
  void* list = v->gendoc.attribute_list;
  ChartAttrs a;
  a.a.add(GA_RADAR_STAR_TYPE, AT_INT)
      .add(GA_RADAR_SCALE, AT_INT)
      .add(GA_PIE_START, AT_DOUBLE)
      .add(GA_RADAR_LEGEND_CODE, AT_INT)
      .add(GA_RADAR_SPACING, AT_DOUBLE)
      .add(GA_RADAR_CELL_COUNT, AT_INT)
      .add(GA_RADAR_CELLS, AT_POINTER)
      .add(GA_RADAR_SPIDER, AT_INT)
      .add(GA_RADAR_NO_ZERO, AT_INT)
      .add(GA_RADAR_KIND, AT_INT)
      .add(GA_RADAR_3913, AT_INT)
      .add(GA_RADAR_SECTOR, AT_INT)
      .add(GA_RADAR_COLUMNS, AT_INT)
      .add(GA_RADAR_ROWS, AT_INT)
      .add(GA_RADAR_TEXT_MODE, AT_INT)
      .add(GA_RADAR_CIRCLE_COUNT, AT_INT);
  a.b.add(GA_RADAR_CIRCLE_STYLES, AT_POINTER)
      .add(GA_RADAR_CIRCLE_COLOURS, AT_POINTER)
      .add(GA_RADAR_CIRCLE_THICKNESS, AT_POINTER)
      .add(GA_RADAR_CIRCLE_RADII, AT_POINTER)
      .add(GA_RADAR_CIRCLE_COLOUR_COUNT, AT_INT)
      .add(GA_RADAR_SIDE, AT_POINTER)
      .add(GA_RADAR_TOP, AT_POINTER);
  Status s = a.read(chart);
  if (s < 0) return s;
  const int32_t circular = a.i(GA_RADAR_KIND);
  const int32_t legend = star_legend_row(a.i(GA_RADAR_LEGEND_CODE));
  const int32_t text_mode = a.i(GA_RADAR_TEXT_MODE);
  // Star type, spoke scale, start angle and spacing are written for every radar; the two switches
  // appear only when they are on.
  if ((s = put_enum_attribute(list, "StarType", kStarTypeNames, a.i(GA_RADAR_STAR_TYPE))) < 0 ||
      (s = put_enum_attribute(list, "SpokeScale", kSpokeScaleNames, a.i(GA_RADAR_SCALE))) < 0 ||
      (s = put_number_attribute(list, "StartAngle", 10, a.d(GA_PIE_START))) < 0 ||
      (s = put_number_attribute(list, "CellSpacing", 11, a.d(GA_RADAR_SPACING))) < 0 ||
      (a.i(GA_RADAR_SPIDER) != 0 && (s = put_boolean_attribute(list, "Spider", true)) < 0) ||
      (a.i(GA_RADAR_NO_ZERO) != 0 && (s = put_boolean_attribute(list, "NoZero", true)) < 0))
    return s;
  // Sector type and width have a meaning only for these two kinds, so other radars omit them even
  // if the chart holds values.
  if ((circular == kCircularWindRose || circular == kCircularCalendar) &&
      ((s = put_enum_attribute(list, "CircularGraphType", kCircularGraphTypeNames, circular)) < 0 ||
       (s = put_enum_attribute(list, "SectorType", kSectorTypeNames, a.i(GA_RADAR_3913))) < 0 ||
       (s = put_integer_attribute(list, "SectorWidth", 11, a.i(GA_RADAR_SECTOR))) < 0))
    return s;
  // Zero rows or columns count as not given. Text mode 0 is a real value and is written; modes
  // from kTextModeHide up are left out.
  if ((a.i(GA_RADAR_ROWS) != 0 &&
       (s = put_integer_attribute(list, "NumberOfRows", 12, a.i(GA_RADAR_ROWS))) < 0) ||
      (a.i(GA_RADAR_COLUMNS) != 0 &&
       (s = put_integer_attribute(list, "NumberOfColumns", 15, a.i(GA_RADAR_COLUMNS))) < 0) ||
      (text_mode < kTextModeHide &&
       (s = put_enum_attribute(list, "TextMode", kTextModeNames, text_mode)) < 0) ||
      (legend >= 0 && (s = put_enum_attribute(list, "StarLegend", kStarLegendNames, legend)) < 0))
    return s;
  const std::string_view name = kChartTypeNames[type];
  if ((s = write_chart_element_start(v, name, index)) < 0 ||
      (s = write_tile_fills(view, v, a.i(GA_RADAR_CELL_COUNT), a.p(GA_RADAR_CELLS))) < 0)
    return s;
  // TopFill goes out before SideFill. Only a null pointer or a 0 first byte skips an entry here;
  // the EMPTY mark of the tiles is not tested.
  for (const auto& [id, element] :
       {std::pair{GA_RADAR_TOP, "TopFill"}, std::pair{GA_RADAR_SIDE, "SideFill"}}) {
    const char* entry = a.p(id);
    if (entry != nullptr && entry[0] != '\0' && (s = write_entry_fill(view, v, entry, element)) < 0)
      return s;
  }
  // The attributes arrive as byte pointers, and the element type of each table is given by its
  // use: whole numbers for styles and thickness, doubles for radii.
  const Circles circles{
      a.i(GA_RADAR_CIRCLE_COUNT),
      a.i(GA_RADAR_CIRCLE_COLOUR_COUNT),
      reinterpret_cast<const int32_t*>(a.p(GA_RADAR_CIRCLE_STYLES)),
      a.p(GA_RADAR_CIRCLE_COLOURS),
      reinterpret_cast<const int32_t*>(a.p(GA_RADAR_CIRCLE_THICKNESS)),
      reinterpret_cast<const double*>(a.p(GA_RADAR_CIRCLE_RADII)),
  };
  // A calendar drops its circles even when the chart holds some.
  if (circles.count != 0 && circular != kCircularCalendar) {
    if ((s = fire_element_start(v, "ReferenceCircles")) < 0) return s;
    for (int32_t i = 0; i < circles.count; ++i) {
      if ((s = write_circle(view, v, circles, i)) < 0) return s;
    }
    if ((s = fire_element_finish(v, "ReferenceCircles")) < 0) return s;
  }
  return fire_element_finish(v, name);
}

// --- KPI gauges.

constexpr int32_t kRenderEnhanced = 2;
// Code 1 aligns right, any other nonzero code left, and 0 leaves TextAlign out.
constexpr int32_t kAlignRight = 1;
constexpr size_t kLabelCapacity = 256;

// "%g" of a value into `buffer`; "NaN" for a missing one.
std::string_view gauge_number(double value, char* buffer, size_t capacity) {
  // Infinite values are written as "NaN" too.
  if (is_nan_or_inf(value) != 0) return "NaN";
  // The longest "%g" text, such as -1.79769e+308, has 13 characters, so the 32 of write_kpi are
  // enough. The result points into the buffer and lasts until the next number is formatted there.
  const int32_t n = host_format_text(buffer, capacity, "%g", value);
  return {buffer, static_cast<size_t>(n > 0 ? n : 0)};
}

// A rendered text pair (rendered twice on the client road).
Status put_rendered(GraphViewInstance* v, std::string_view name, std::string_view text) {
  Status s = ST_OK;
  const std::string_view rendered = render_view_text(v, text, &s);
  if (s < 0) return s;
  return put_text_attribute(v->gendoc.attribute_list, name, rendered);
}

// One RangeValue per boundary, in table order. A null table still gives the container, empty.
Status write_range_values(GraphViewInstance* v, int32_t count, const double* values) {
  Status s = fire_element_start(v, "RangeValues");
  if (s < 0) return s;
  for (int32_t i = 0; values != nullptr && i < count; ++i) {
    char text[100];
    const int32_t n = host_format_text(text, sizeof text, "%-32g", values[i]);
    // A value that fails to format is left out rather than ending the list.
    if (n <= 0) continue;
    const std::string_view rendered = render_view_text(v, {text, static_cast<size_t>(n)}, &s);
    if (s < 0 || (s = fire_value_element(v, "RangeValue", rendered)) < 0) return s;
  }
  return fire_element_finish(v, "RangeValues");
}

// "ActiveColors" or "RangeColors": one value element per entry that names a
// colour; with `null_kept`, an entry "NULL" is written as its text.
Status write_colour_values(void* view, GraphViewInstance* v, std::string_view container,
                           std::string_view element, int32_t count, const char* entries,
                           bool null_kept) {
  Status s = fire_element_start(v, container);
  if (s < 0) return s;
  for (int32_t i = 0; i < count; ++i) {
    // The table is read without a null test, so callers check it first.
    const char* entry = entry_at(entries, i);
    // Empty entries leave no gap: five entries with one empty give four elements, and an element's
    // place need not match its entry's.
    if (entry[0] == '\0') continue;
    // Only the first four characters are compared. Without null_kept such an entry goes on to the
    // colour conversion like any other.
    if (null_kept && std::memcmp(entry, "NULL", 4) == 0) {
      if ((s = fire_value_element(v, element, "NULL")) < 0) return s;
      continue;
    }
    char buffer[kColourCapacity];
    std::string_view cx;
    if ((s = entry_cx(view, entry, buffer, &cx)) < 0) return s;
    // Entries that convert to no colour are dropped without the message that write_entry_fill
    // issues.
    if (!cx.empty() && (s = fire_value_element(v, element, cx)) < 0) return s;
  }
  return fire_element_finish(v, container);
}

// Ties an element to its visibility attribute and to its place in the attribute tables. Elements
// are written in the order of the rows below, which is not the order of the slots: the actual
// label has slot 2 but comes second.
struct GaugeText {
  std::string_view element;
  int16_t visible;  // 0: visible when the actual label is given
  int32_t slot;     // the index of the font, colour, size and unit tables
};
// The texts' attributes: fonts, colours, sizes and units are each one table
// in the order value, range, actual label, target.
constexpr GaugeText kGaugeTexts[] = {{"ValueText", GA_KPI_4818, 0},
                                     {"actualLabelText", 0, 2},
                                     {"RangeText", GA_KPI_4817, 1},
                                     {"TargetText", GA_KPI_6296, 3}};

Status write_gauge_text(void* view, GraphViewInstance* v, const ChartAttrs& a, const GraphAttrs& t,
                        const GaugeText& text) {
  void* list = v->gendoc.attribute_list;
  // Id 0 stands for the actual label, which has no switch of its own and shows when its text is
  // present.
  const bool visible = text.visible != 0 ? a.i(text.visible) != 0 : a.s(GA_KPI_4856) != nullptr;
  Status s = put_boolean_attribute(list, "TextVisible", visible);
  if (s < 0) return s;
  // Alignment applies to the actual label alone.
  if (text.visible == 0) {
    const int32_t align = a.i(GA_KPI_ALIGN);
    if (align != 0 &&
        (s = put_text_attribute(list, "TextAlign", align == kAlignRight ? "Right" : "Left")) < 0)
      return s;
  }
  // The table names do not show their use here: kKpiValues holds the size ids, kKpiUnits their
  // units, kKpiLongTexts the fonts and kKpiShortTexts the colours.
  const int16_t size_id = kKpiValues[text.slot];
  const double size = t.held(size_id) ? t.find(size_id).as_double() : 0;
  // A size of 0, which also stands for one not held, puts no TextSize, and its unit is then not
  // looked up.
  if ((s = write_font_value(view, t.s(kKpiLongTexts[text.slot]))) < 0 ||
      (size != 0 &&
       (s = put_length_attribute(list, "TextSize", size, t.i(kKpiUnits[text.slot]))) < 0) ||
      (s = put_string_colour(view, "TextColor", t.s(kKpiShortTexts[text.slot]))) < 0)
    return s;
  return fire_element_with_attributes(v, text.element);
}

double missing_unless_held(const ChartAttrs& a, int16_t id) {
  // An absent value becomes NaN so that gauge_number writes "NaN"; 0 would look like a measured
  // value.
  return a.held(id) ? a.d(id) : std::nan("");
}

// The type and index are not used, as the element name is always that of kChartKpi.
Status write_kpi(void* view, GraphViewInstance* v, int32_t, int32_t, void* chart) {
  void* list = v->gendoc.attribute_list;
  ChartAttrs a;
  a.a.add(GA_KPI_4812, AT_INT)
      .add(GA_KPI_3432, AT_INT)
      .add(GA_KPI_ACTUAL, AT_DOUBLE)
      .add(GA_KPI_788, AT_INT)
      .add(GA_KPI_RANGE_COUNT, AT_INT)
      .add(GA_KPI_RANGES, AT_POINTER)
      .add(GA_KPI_RANGE_COLOUR_COUNT, AT_INT)
      .add(GA_KPI_RANGE_COLOURS, AT_POINTER)
      .add(GA_KPI_ACTIVE_COUNT, AT_INT)
      .add(GA_KPI_ACTIVE, AT_POINTER)
      .add(GA_KPI_1320, AT_INT)
      .add(GA_KPI_4856, AT_STRING)
      .add(GA_KPI_ALIGN, AT_INT)
      .add(GA_KPI_269, AT_STRING)
      .add(GA_KPI_4837, AT_INT)
      .add(GA_KPI_789, AT_DOUBLE);
  a.b.add(GA_KPI_4818, AT_INT).add(GA_KPI_4817, AT_INT).add(GA_KPI_6296, AT_INT);
  // The text attributes, four ids for each of four slots, go in a list of their own that is read
  // from the same chart.
  GraphAttrs t;
  for (int k = 0; k < 4; ++k) {
    t.add(kKpiLongTexts[k], AT_STRING)
        .add(kKpiValues[k], AT_DOUBLE)
        .add(kKpiUnits[k], AT_INT)
        .add(kKpiShortTexts[k], AT_STRING);
  }
  Status s = a.read(chart);
  // The second read is tried only after the first succeeded, so one test covers both.
  if (s >= 0) s = t.read(chart);
  if (s < 0) return s;
  char number[32];
  const int32_t render = a.i(GA_KPI_788);
  // TargetValue appears only when its switch is on, and then as "NaN" if no value is held.
  // ActualValue is written either way. Render type 0 is replaced by kRenderEnhanced, and the
  // boundary flag is the reverse of its attribute: an attribute of 0 gives true.
  if ((s = put_enum_attribute(list, "KPIType", kKPITypeNames, a.i(GA_KPI_4812))) < 0 ||
      (a.i(GA_KPI_4837) != 0 &&
       (s = put_text_attribute(
            list, "TargetValue",
            gauge_number(missing_unless_held(a, GA_KPI_789), number, sizeof number))) < 0) ||
      (s = put_text_attribute(
           list, "ActualValue",
           gauge_number(missing_unless_held(a, GA_KPI_ACTUAL), number, sizeof number))) < 0 ||
      (a.i(GA_KPI_1320) != 0 &&
       (s = put_enum_attribute(list, "orientation", kOrientationNames, a.i(GA_KPI_1320))) < 0) ||
      (s = put_enum_attribute(list, "RenderType", kRenderTypeNames,
                              render != 0 ? render : kRenderEnhanced)) < 0 ||
      (s = put_boolean_attribute(list, "BoundaryInHigherSegment", a.i(GA_KPI_3432) == 0)) < 0)
    return s;
  // Label and format are attributes of the gauge element, so both are rendered and put before its
  // start event.
  if (const HostString* label = a.s(GA_KPI_4856);
      label != nullptr &&
      (s = put_rendered(v, "ActualLabel", string_value_text(label, kLabelCapacity))) < 0)
    return s;
  if (const HostString* format = a.s(GA_KPI_269);
      format != nullptr &&
      (s = put_rendered(v, "format", string_value_text(format, kLabelCapacity))) < 0)
    return s;
  const std::string_view name = kChartTypeNames[kChartKpi];
  if ((s = fire_element_with_attributes(v, name)) < 0) return s;
  // A zero count leaves out the whole RangeValues container.
  if (const int32_t ranges = a.i(GA_KPI_RANGE_COUNT);
      ranges != 0 &&
      (s = write_range_values(v, ranges, reinterpret_cast<const double*>(a.p(GA_KPI_RANGES)))) < 0)
    return s;
  // A null table omits its container. Only active colours keep "NULL" entries as text.
  if (const char* active = a.p(GA_KPI_ACTIVE);
      active != nullptr && (s = write_colour_values(view, v, "ActiveColors", "ActiveColor",
                                                    a.i(GA_KPI_ACTIVE_COUNT), active, true)) < 0)
    return s;
  if (const char* colours = a.p(GA_KPI_RANGE_COLOURS);
      colours != nullptr &&
      (s = write_colour_values(view, v, "RangeColors", "RangeColor", a.i(GA_KPI_RANGE_COLOUR_COUNT),
                               colours, false)) < 0)
    return s;
  // The texts come last, inside the gauge element, and the first failure ends the loop.
  for (const GaugeText& text : kGaugeTexts) {
    if ((s = write_gauge_text(view, v, a, t, text)) < 0) return s;
  }
  return fire_element_finish(v, name);
}

}  // namespace

// Hands write_radar to the shared runner as a template argument; write_radar names its element by
// the type it is given.
Status gendoc_write_radar(void* view, const BindingData*, int32_t number, int32_t count,
                          ArgRecord* args) {
  return run_chart_writer<&write_radar>(view, number, count, args, 10);
}

Status gendoc_write_kpi(void* view, const BindingData*, int32_t number, int32_t count,
                        ArgRecord* args) {
  return run_chart_writer<&write_kpi>(view, number, count, args, kChartKpi);
}

}  // namespace qor::graph
