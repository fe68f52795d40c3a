// Surfaces and 3-D scatters (1608), contours (1609), tiles (4823) and maps
// (1610) of the graph description: a surface's style, grid, projection and
// colours on its element; a scatter's needles and markers; a contour's
// style, levels and line colour; a tile chart's settings and colour ramp; a
// map's fill, outlines and bars.
#include <string>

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
#include "graph/templates/template_frame.h"
#include "graph/views/graph_view.h"

namespace qor::graph {

namespace {

// Each writer here reads a chart's attributes into a GraphAttrs, puts those that apply on the
// attribute list shared through the view's gendoc state, and fires an element to carry them. What
// is on the list when an event fires decides where it lands, so order matters: settings of the
// chart element go on before write_chart_element_start, those of a child such as Needle or Outline
// after it and before the child's own event. The entry points at the end hand a writer and a type
// number to run_chart_writer. A negative Status from a checked step ends the writer and is
// returned.
constexpr int32_t kChartSurface = 4, kChartContour = 3;
// These values double as rows of kSurfaceStyleNames, so write_surface can use a style as its own
// row; a style below kStyleWireFrame takes row 1.
constexpr int32_t kStyleWireFrame = 2, kStyleBand = 3, kStyleSmooth = 4;
// Serves both as the limit on colour text read from a chart and as the size of small text buffers.
// The longest "%g" result, such as "-1.23457e+308", has 13 characters and fits.
constexpr size_t kColourCapacity = 20;

// The element is started before the chart is read, so the attributes put here belong to the
// children Needle and DataMarker and not to the chart element.
Status write_scatter(void* view, GraphViewInstance* v, int32_t type, int32_t index, void* chart) {
  void* list = v->gendoc.attribute_list;
  const std::string_view name = kChartTypeNames[type];
  Status s = write_chart_element_start(v, name, index);
  if (s < 0) return s;
  GraphAttrs a;
  a.add(GA_SYMBOL_COLOUR1, AT_STRING)
      .add(GA_SYMBOL_VALUE_NAME, AT_NONE)
      .add(GA_SYMBOL_HEIGHT, AT_DOUBLE)
      .add(GA_SCATTER_1696, AT_INT);
  if ((s = a.read(chart)) < 0) return s;
  // LineVisible goes on the list immediately before Needle fires, which makes it an attribute of
  // the needle.
  if (a.i(GA_SCATTER_1696) != 0 && ((s = put_boolean_attribute(list, "LineVisible", true)) < 0 ||
                                    (s = fire_empty_element(v, "Needle")) < 0))
    return s;
  // Converters keep the symbol as a number of either kind; unset is none.
  const ArgRecord symbol_record = a.find(GA_SYMBOL_VALUE_NAME);
  // The fallback -1 stands for no symbol, because 0 is a usable row of kScatterShapeNames.
  const int32_t symbol = a.held(GA_SYMBOL_VALUE_NAME) ? arg_whole_number(&symbol_record, -1) : -1;
  const HostString* colour = a.s(GA_SYMBOL_COLOUR1);
  const double size = a.held(GA_SYMBOL_HEIGHT) ? a.find(GA_SYMBOL_HEIGHT).as_double() : 0;
  // With no symbol, colour or size there is nothing for a DataMarker to say, so the element closes
  // without one. Writing the test as !(size > 0) makes a NaN size count as no size, in step with
  // the size > 0 test further down.
  if (symbol < 0 && colour == nullptr && !(size > 0)) return fire_element_finish(v, name);
  // A symbol outside the shapes' table names no shape but still shows.
  if (symbol >= 0 &&
      ((s = put_enum_attribute(list, "MarkerSymbol", kScatterShapeNames, symbol)) < 0 ||
       (s = put_boolean_attribute(list, "MarkerVisible", true)) < 0))
    return s;
  // A colour or a size alone is enough to fire DataMarker; MarkerVisible is then absent, since it
  // is put only together with a symbol.
  if ((s = put_string_colour(view, "MarkerColor", colour)) < 0 ||
      (size > 0 && (s = put_length_attribute(list, "MarkerSize", size, kUnitPercent)) < 0) ||
      (s = fire_empty_element(v, "DataMarker")) < 0)
    return s;
  return fire_element_finish(v, name);
}

// Unlike write_scatter, this puts all its attributes before the start event, so they sit on the
// chart element itself, which has no children.
Status write_surface(void* view, GraphViewInstance* v, int32_t index, void* chart) {
  void* list = v->gendoc.attribute_list;
  GraphAttrs a;
  a.add(GA_OPT_TOPCOLOR, AT_STRING)
      .add(GA_OPT_BOTTOMCOLOR, AT_STRING)
      .add(GA_SURFACE_2060, AT_INT)
      .add(GA_OPT_CONTOUR, AT_INT)
      .add(GA_SURFACE_GRID, AT_INT)
      .add(GA_SURFACE_STYLE, AT_INT);
  Status s = a.read(chart);
  if (s < 0) return s;
  const int32_t style = a.i(GA_SURFACE_STYLE);
  int32_t row = 1;
  // Styles above wire frame take their level count from the graph template, not from the chart.
  // The row follows from the style: 0 or 1 gives row 1, 2 gives row 2, 3 gives row 3, and 4 or
  // anything higher gives row 4.
  if (style > kStyleWireFrame) {
    GraphAttrs t;
    t.add(GA_OPTION_ENTRY_COUNT, AT_INT);
    void* graph = graph_view_host(v)->graph_template;
    if (graph != nullptr && (s = t.read(graph)) < 0) return s;
    // The 14 is the length of "NumberOfLevels" and must change with the name. A count of 0 or less
    // puts no attribute.
    if (t.i(GA_OPTION_ENTRY_COUNT) > 0)
      put_integer_attribute(list, "NumberOfLevels", 14, t.i(GA_OPTION_ENTRY_COUNT));
    row = style == kStyleBand ? kStyleBand : kStyleSmooth;
  } else if (style == kStyleWireFrame) {
    row = kStyleWireFrame;
  }
  const int32_t contour = a.i(GA_OPT_CONTOUR);
  // The chain stops at the first negative status and leaves it in s for the return. Contour style
  // and FillUnderSurface are optional: their && tests skip them when the chart's value does not
  // call for them.
  if ((s = put_enum_attribute(list, "SurfaceStyle", kSurfaceStyleNames, row)) < 0 ||
      (s = put_enum_attribute(list, "GridStyle", kGridStyleNames, a.i(GA_SURFACE_GRID))) < 0 ||
      (contour > 0 && (s = put_enum_attribute(list, "SurfaceContourStyle",
                                              kSurfaceContourStyleNames, contour)) < 0) ||
      (a.i(GA_SURFACE_2060) != 0 &&
       (s = put_boolean_attribute(list, "FillUnderSurface", true)) < 0) ||
      (s = put_string_colour(view, "TopColor", a.s(GA_OPT_TOPCOLOR))) < 0 ||
      (s = put_string_colour(view, "BottomColor", a.s(GA_OPT_BOTTOMCOLOR))) < 0)
    return s;
  const std::string_view name = kChartTypeNames[kChartSurface];
  if ((s = write_chart_element_start(v, name, index)) < 0) return s;
  return fire_element_finish(v, name);
}

// Both kinds share one writer signature so that a single entry point can serve them. A type other
// than kChartSurface goes to write_scatter, which also uses it as the row of its element name and
// so needs it within kChartTypeNames.
Status write_surface_or_scatter(void* view, GraphViewInstance* v, int32_t type, int32_t index,
                                void* chart) {
  return type == kChartSurface ? write_surface(view, v, index, chart)
                               : write_scatter(view, v, type, index, chart);
}

// One "Level": the value as "%-32g", carried as the element's value.
Status write_level(GraphViewInstance* v, double level) {
  // The format pads on the right to 32 characters, so 0.5 becomes "0.5" and 29 blanks, well within
  // the buffer. A result of 0 or less from the formatter gives an empty value instead of a huge
  // length.
  char text[100];
  const int32_t n = host_format_text(text, sizeof text, "%-32g", level);
  return fire_value_element(v, "Level", {text, static_cast<size_t>(n > 0 ? n : 0)});
}

// Levels are described in one of two ways. With an array, a Levels child holds one Level for each
// value; with a count alone, the chart element gets NumberOfLevels. A count of 5 without an array
// gives NumberOfLevels 5, while a count of 3 with an array gives three Level elements and no
// NumberOfLevels.
Status write_contour(void* view, GraphViewInstance* v, int32_t, int32_t index, void* chart) {
  void* list = v->gendoc.attribute_list;
  GraphAttrs a;
  a.add(GA_CONTOUR_STYLE, AT_INT)
      .add(GA_CONTOUR_LEVEL_COUNT, AT_INT)
      .add(GA_CONTOUR_LEVELS, AT_POINTER)
      .add(GA_SYMBOL_COLOUR3, AT_STRING);
  Status s = a.read(chart);
  if (s < 0) return s;
  const int32_t count = a.i(GA_CONTOUR_LEVEL_COUNT);
  // Only a pointer held as one is a level array.
  const ArgRecord levels_record = a.find(GA_CONTOUR_LEVELS);
  const auto* levels = levels_record.type == AT_POINTER
                           ? static_cast<const double*>(levels_record.as_ptr())
                           : nullptr;
  if ((s = put_enum_attribute(list, "ContourStyle", kContourStyleNames, a.i(GA_CONTOUR_STYLE))) < 0)
    return s;
  // This has to come before the start event to land on the chart element.
  if (count != 0 && levels == nullptr) put_integer_attribute(list, "NumberOfLevels", 14, count);
  const std::string_view name = kChartTypeNames[kChartContour];
  if ((s = write_chart_element_start(v, name, index)) < 0) return s;
  if (levels != nullptr) {
    if ((s = fire_element_start(v, "Levels")) < 0) return s;
    // The count is the only bound on the array, so it must hold at least that many doubles. A
    // count of 0 or less leaves Levels empty.
    for (int32_t i = 0; i < count; ++i) {
      if ((s = write_level(v, levels[i])) < 0) return s;
    }
    if ((s = fire_element_finish(v, "Levels")) < 0) return s;
  }
  if (const HostString* colour = a.s(GA_SYMBOL_COLOUR3); colour != nullptr) {
    char buffer[kColourCapacity];
    std::string_view cx;
    if ((s = colour_to_cx(view, string_value_text(colour, kColourCapacity), buffer, sizeof buffer,
                          &cx)) < 0)
      return s;
    // A colour that converts to nothing fires no Outline at all, rather than one without a colour.
    if (!cx.empty() && ((s = put_text_attribute(list, "LineColor", cx)) < 0 ||
                        (s = fire_empty_element(v, "Outline")) < 0))
      return s;
  }
  return fire_element_finish(v, name);
}

// One ramp colour entry: 16 characters, a 0 first byte when empty.
constexpr size_t kRampEntryWidth = 16;

// The colours form one packed table of count entries, and positions, when given, is a parallel
// array with the same count. The ColorRamps element is started and finished even when no entry
// yields a colour.
Status write_colour_ramps(void* view, GraphViewInstance* v, int32_t count, const char* colours,
                          const double* positions) {
  void* list = v->gendoc.attribute_list;
  Status s = fire_element_start(v, "ColorRamps");
  if (s < 0) return s;
  // Without positions the entries are spread evenly from 0 to 1: a count of 5 gives a step of 0.25
  // and positions 0, 0.25, 0.5, 0.75 and 1. The test avoids dividing by zero for a count of 1,
  // whose only entry lands at 0.
  const double step = count > 1 ? 1.0 / (count - 1) : 1.0;
  for (int32_t i = 0; colours != nullptr && i < count; ++i) {
    // The entry is read over its own width, never into the next one.
    const char* entry = colours + static_cast<size_t>(i) * kRampEntryWidth;
    // A skipped entry still uses up its index, so the others keep their places: with three entries
    // and a blank middle one, the remaining two stay at 0 and 1.
    if (entry[0] == '\0') continue;
    char buffer[kColourCapacity];
    std::string_view cx;
    if ((s = colour_to_cx(view, {entry, kRampEntryWidth}, buffer, sizeof buffer, &cx)) < 0)
      return s;
    if (cx.empty()) continue;
    const double position = positions != nullptr ? positions[i] : i * step;
    char text[kColourCapacity];
    const int32_t n = host_format_text(text, sizeof text, "%g", position);
    if ((s = put_text_attribute(list, "NormalizedValue",
                                {text, static_cast<size_t>(n > 0 ? n : 0)})) < 0 ||
        (s = put_text_attribute(list, "RampColor", cx)) < 0 ||
        (s = fire_empty_element_keeping(v, "ColorRamp")) < 0)
      return s;
  }
  return fire_element_finish(v, "ColorRamps");
}

// "%g" keeps six significant digits, so 1234567 is written as "1.23457e+06".
Status put_number_text(void* list, std::string_view name, double value) {
  char text[kColourCapacity];
  const int32_t n = host_format_text(text, sizeof text, "%g", value);
  return put_text_attribute(list, name, {text, static_cast<size_t>(n > 0 ? n : 0)});
}

// Settings go on the chart element first, then the ramps are written as its children, and the list
// is cleared before the element is finished.
Status write_tile(void* view, GraphViewInstance* v, int32_t type, int32_t index, void* chart) {
  void* list = v->gendoc.attribute_list;
  GraphAttrs a;
  a.add(GA_TILE_4822, AT_INT)
      .add(GA_TILE_4894, AT_INT)
      .add(GA_TILE_LAYOUT, AT_INT)
      .add(GA_TILE_COUNT, AT_INT)
      .add(GA_TILE_COLOURS, AT_POINTER)
      .add(GA_TILE_POSITIONS, AT_POINTER)
      .add(GA_TILE_4925, AT_STRING)
      .add(GA_TILE_LOWER_GIVEN, AT_INT)
      .add(GA_TILE_LOWER, AT_DOUBLE)
      .add(GA_TILE_UPPER_GIVEN, AT_INT)
      .add(GA_TILE_UPPER, AT_DOUBLE)
      .add(GA_TILE_COLOUR_TYPE, AT_INT)
      .add(GA_TILE_4896, AT_INT)
      .add(GA_TILE_4895, AT_DOUBLE);
  Status s = a.read(chart);
  if (s < 0) return s;
  // An attribute that is not held reads as 0, so a limit flagged as given but without a value is
  // written as "0".
  const auto number = [&](int16_t id) { return a.held(id) ? a.find(id).as_double() : 0.0; };
  // Zero means not set and puts nothing. The length argument must equal the number of characters
  // in the name.
  const auto whole = [&](int16_t id, const char* name, int32_t length) {
    if (a.i(id) != 0) put_integer_attribute(list, name, length, a.i(id));
  };
  if ((s = put_enum_attribute(list, "TileLayout", kTileLayoutNames, a.i(GA_TILE_LAYOUT))) < 0)
    return s;
  whole(GA_TILE_4822, "DetailLevel", 11);
  whole(GA_TILE_4894, "LabelLevel", 10);
  // The limits are gated by their own "given" flags and not by their values, so a lower limit of 0
  // can still be written: flag 1 with value 0 gives Minlegendvalue "0". Baseline and IsSymmetric
  // go together under one flag.
  if ((s = put_string_colour(view, "MissingColor", a.s(GA_TILE_4925))) < 0 ||
      (a.i(GA_TILE_4896) != 0 &&
       ((s = put_number_text(list, "Baseline", number(GA_TILE_4895))) < 0 ||
        (s = put_boolean_attribute(list, "IsSymmetric", true)) < 0)) ||
      (a.i(GA_TILE_LOWER_GIVEN) != 0 &&
       (s = put_number_text(list, "Minlegendvalue", number(GA_TILE_LOWER))) < 0) ||
      (a.i(GA_TILE_UPPER_GIVEN) != 0 &&
       (s = put_number_text(list, "Maxlegendvalue", number(GA_TILE_UPPER))) < 0) ||
      (a.i(GA_TILE_COLOUR_TYPE) != 0 &&
       (s = put_enum_attribute(list, "Colortype", kColorTypeNames, a.i(GA_TILE_COLOUR_TYPE))) < 0))
    return s;
  const std::string_view name = kChartTypeNames[type];
  if ((s = write_chart_element_start(v, name, index)) < 0) return s;
  if (const int32_t count = a.i(GA_TILE_COUNT); count != 0) {
    s = write_colour_ramps(view, v, count, a.p(GA_TILE_COLOURS),
                           static_cast<const double*>(a.find(GA_TILE_POSITIONS).as_ptr()));
    if (s < 0) return s;
  }
  // Attributes still on the shared list after the ramps would otherwise be there for the next
  // element that fires.
  if ((s = invoke_method(list, nullptr, MID_CLEAR, 0, nullptr)) < 0) return s;
  return fire_element_finish(v, name);
}

// Limits on the text taken from an image name and from a map colour; the map colour limit is wider
// than kColourCapacity, which the contour writer uses.
constexpr size_t kFileCapacity = 1024, kMapColourCapacity = 100;

// A colour of the map writer: no blank test; nothing when it converts to none.
Status put_map_colour(void* view, std::string_view name, const HostString* value, bool* put) {
  *put = false;
  if (value == nullptr) return ST_OK;
  char buffer[40];
  std::string_view cx;
  const Status s =
      colour_to_cx(view, string_value_text(value, kMapColourCapacity), buffer, sizeof buffer, &cx);
  // Failure and an empty conversion both leave through here with *put still false, so the caller
  // fires no element for a colour that was not written.
  if (s < 0 || cx.empty()) return s;
  *put = true;
  return put_text_attribute(graph_view_instance(view)->gendoc.attribute_list, name, cx);
}

// The fill comes from the chart's separate pattern object. Image, colour and pattern are
// independent, so one DataFill can carry all three.
Status write_map_fill(void* view, GraphViewInstance* v, void* pattern) {
  void* list = v->gendoc.attribute_list;
  GraphAttrs a;
  a.add(GA_PATTERN_COLOUR, AT_STRING)
      .add(GA_PATTERN_VALUE, AT_STRING)
      .add(GA_PATTERN_IMAGE, AT_STRING);
  Status s = a.read(pattern);
  if (s < 0) return s;
  if (const HostString* image = a.s(GA_PATTERN_IMAGE); image != nullptr) {
    // A longer name is cut to the file buffer's size.
    const std::string_view text = string_value_text(image, kFileCapacity);
    std::string_view file;
    if (!text.empty() &&
        ((s = destination_file_text(view, v, text, &file)) < 0 ||
         (s = put_enum_attribute(list, "FillType", kFillTypeNames, kFillImage)) < 0 ||
         (s = put_text_attribute(list, "FillFile", file)) < 0))
      return s;
  }
  bool put = false;
  // The put result is not consulted, because DataFill is fired whether or not there is a colour.
  if ((s = put_map_colour(view, "FillColor", a.s(GA_PATTERN_COLOUR), &put)) < 0) return s;
  if (const HostString* code = a.s(GA_PATTERN_VALUE); code != nullptr) {
    const std::string_view text = graph_string_text(code);
    // Only the second character decides, and only as a capital: "ME" gives Empty, while "M" or
    // "MS" gives Solid. The size test keeps a one-character code from being read past its end.
    const bool empty = text.size() >= 2 && text[1] == 'E';
    if ((s = put_text_attribute(list, "FillPattern", empty ? "Empty" : "Solid")) < 0) return s;
  }
  return fire_element_with_attributes(v, "DataFill");
}

// The element name is fixed here instead of taken from kChartTypeNames, so the type parameter is
// unused. As in write_scatter, the start event comes first and the attributes go to children.
Status write_map(void* view, GraphViewInstance* v, int32_t, int32_t index, void* chart) {
  void* list = v->gendoc.attribute_list;
  const std::string_view name = "MapChart";
  Status s = write_chart_element_start(v, name, index);
  if (s < 0) return s;
  GraphAttrs a;
  a.add(GA_SYMBOL_COLOUR3, AT_STRING)
      .add(GA_MAP_TEXT_2949, AT_STRING)
      .add(GA_MAP_TEXT_2956, AT_STRING)
      .add(GA_BAR_SHAPE, AT_INT)
      .add(GA_BAR_WIDTH, AT_DOUBLE)
      .add(GA_OUTLINE_WIDTH, AT_INT)
      .add(GA_MAP_PATTERN, AT_OBJECT)
      .add(GA_MAP_TEXT_4659, AT_STRING)
      .add(GA_OUTLINE_NONE, AT_INT);
  if ((s = a.read(chart)) < 0) return s;
  if (void* pattern = a.find(GA_MAP_PATTERN).as_ptr(); pattern != nullptr) {
    if ((s = write_map_fill(view, v, pattern)) < 0) return s;
  }
  bool coloured = false;
  const int32_t thickness = a.i(GA_OUTLINE_WIDTH), off = a.i(GA_OUTLINE_NONE);
  // A colour string takes precedence over the outline-off flag: with both set, LineColor is tried
  // and LineVisible false is not put.
  if (a.s(GA_SYMBOL_COLOUR3) != nullptr) {
    s = put_map_colour(view, "LineColor", a.s(GA_SYMBOL_COLOUR3), &coloured);
  } else if (off != 0) {
    s = put_boolean_attribute(list, "LineVisible", false);
  }
  // A width of 1 or less is left out, so only a thicker outline states its thickness.
  if (s < 0 || (thickness > 1 && (s = put_pixel_attribute(list, "LineThickness", thickness)) < 0))
    return s;
  // Outline fires if any one of the three settings applies, so a width of 2 alone is enough.
  if ((coloured || thickness > 1 || off != 0) && (s = fire_empty_element(v, "Outline")) < 0)
    return s;
  // Starts the next elements from an empty list, so nothing put for the fill or outline turns up
  // on EmptyOutline.
  if ((s = invoke_method(list, nullptr, MID_CLEAR, 0, nullptr)) < 0) return s;
  bool put = false;
  // One flag serves both colours because put_map_colour resets it on entry; each element is fired
  // only if its own colour was put.
  if ((s = put_map_colour(view, "LineColor", a.s(GA_MAP_TEXT_2949), &put)) < 0 ||
      (put && (s = fire_empty_element(v, "EmptyOutline")) < 0) ||
      (s = put_map_colour(view, "FillColor", a.s(GA_MAP_TEXT_4659), &put)) < 0 ||
      (put && (s = fire_empty_element(v, "NoDataFill")) < 0))
    return s;
  const int32_t shape = a.i(GA_BAR_SHAPE);
  const double width = a.held(GA_BAR_WIDTH) ? a.find(GA_BAR_WIDTH).as_double() : 0;
  // Shapes 0 and 1 name no BarShape and do not by themselves cause a MapBar.
  const bool shaped = shape != 0 && shape != 1;
  if (shaped || a.s(GA_MAP_TEXT_2956) != nullptr || width != 0) {
    // Shape and width must be on the list when MapBar fires, and LineColor only afterwards, so
    // that the colour belongs to the Outline nested inside the bar.
    if ((shaped && (s = put_enum_attribute(list, "BarShape", kBarShapeNames, shape)) < 0) ||
        (width != 0 && (s = put_length_attribute(list, "BarWidth", width, kUnitPercent)) < 0) ||
        (s = fire_element_with_attributes(v, "MapBar")) < 0 ||
        (s = put_map_colour(view, "LineColor", a.s(GA_MAP_TEXT_2956), &put)) < 0 ||
        (put && (s = fire_empty_element(v, "Outline")) < 0) ||
        (s = fire_element_finish(v, "MapBar")) < 0)
      return s;
  }
  return fire_element_finish(v, name);
}

}  // namespace

// The 5 is the type number for maps; write_map ignores its type parameter.
Status gendoc_write_map_chart(void* view, const BindingData*, int32_t number, int32_t count,
                              ArgRecord* args) {
  return run_chart_writer<&write_map>(view, number, count, args, 5);
}

Status gendoc_write_tile_chart(void* view, const BindingData*, int32_t number, int32_t count,
                               ArgRecord* args) {
  return run_chart_writer<&write_tile>(view, number, count, args, 14);
}

// A single entry for surfaces and scatters; write_surface_or_scatter picks the writer from the
// type it receives.
Status gendoc_write_surface(void* view, const BindingData*, int32_t number, int32_t count,
                            ArgRecord* args) {
  return run_chart_writer<&write_surface_or_scatter>(view, number, count, args, kChartSurface);
}

Status gendoc_write_contour(void* view, const BindingData*, int32_t number, int32_t count,
                            ArgRecord* args) {
  return run_chart_writer<&write_contour>(view, number, count, args, kChartContour);
}

}  // namespace qor::graph
