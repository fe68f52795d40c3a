// Box and high-low charts (2282) and area bar charts (3119) of the graph
// description: the statistic settings of the boxes or bars, their join
// line, outline, markers, fill and point labels; an area bar's outline.
#include <algorithm>
#include <cstring>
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
#include "graph/describe/describe_text.h"
#include "graph/templates/template_frame.h"
#include "graph/views/graph_view.h"

namespace qor::graph {

namespace {

// kChartBox is handed to run_chart_writer at the end of the file; kChartHighLow is what write_box
// compares its type with to choose element names and the fill rule.
constexpr int32_t kChartBox = 7, kChartHighLow = 8;
// The one box kind for which write_box puts BoundaryPercentile.
constexpr int32_t kBoxQuantile = 1;
// Limits the colour and marker texts read here and sizes the stack buffers they are copied or
// converted into, so both must change together.
constexpr size_t kTextCapacity = 20;

// The ids wanted from a chart, sixteen in list a and nine in list b. An attribute used by
// write_box has to be added here with the type its accessor expects: AT_INT for i(), AT_DOUBLE for
// d(), AT_STRING for s().
struct BoxRead : ChartAttrs {
  Status read(void* chart) {
    // GA_SYMBOL_486 is requested with AT_NONE because its number may be of either kind; write_box
    // takes it from the raw record instead of through i() or d().
    a.add(GA_PLOT_RIGHT, AT_INT)
        .add(GA_BOX_KIND, AT_INT)
        .add(GA_HILO_2040, AT_INT)
        .add(GA_HILO_2041, AT_INT)
        .add(GA_BOX_2032, AT_INT)
        .add(GA_SYMBOL_WIDTH, AT_DOUBLE)
        .add(GA_SYMBOL_486, AT_NONE)
        .add(GA_JOIN_2033, AT_INT)
        .add(GA_SYMBOL_COLOUR3, AT_STRING)
        .add(GA_STAT_LABELS, AT_INT)
        .add(GA_POINT_LABEL_COLOUR, AT_STRING)
        .add(GA_POINT_LABEL_AT, AT_INT)
        .add(GA_POINT_LABEL_FONT, AT_STRING)
        .add(GA_POINT_LABEL_HEIGHT, AT_DOUBLE)
        .add(GA_SYMBOL_COLOUR2, AT_STRING)
        .add(GA_SYMBOL_LINE_TYPE, AT_INT);
    b.add(GA_SYMBOL_LINE_WIDTH, AT_INT)
        .add(GA_BOX_2289, AT_INT)
        .add(GA_BOX_MULTIPLIER, AT_INT)
        .add(GA_BOX_PERCENTILE, AT_INT)
        .add(GA_BOX_2292, AT_INT)
        .add(GA_BOX_2293, AT_INT)
        .add(GA_SYMBOL_COLOUR1, AT_STRING)
        .add(GA_SYMBOL_VALUE_NAME, AT_STRING)
        .add(GA_SYMBOL_HEIGHT, AT_DOUBLE);
    // The base read comes last because it needs both lists complete.
    return ChartAttrs::read(chart);
  }
};

// A colour converted once for several elements: empty when unset, blank
// at its start or converted to nothing.
std::string converted_colour(void* view, const HostString* value, Status* status) {
  *status = ST_OK;
  if (value == nullptr) return {};
  const std::string_view text = string_value_text(value, kTextCapacity);
  if (!text.empty() && text[0] == ' ') return {};
  char buffer[kTextCapacity];
  // The converted text may lie in the local buffer, so it is copied into a string before
  // returning. An empty result also stands for a failure, which the caller can tell apart only
  // through *status.
  std::string_view cx;
  *status = colour_to_cx(view, text, buffer, sizeof buffer, &cx);
  return *status < 0 ? std::string() : std::string(cx);
}

// Puts `first`, or `second` when the first is empty, and nothing when both are. Argument order
// sets the precedence: the join line prefers the line colour, while outline, markers and fill
// prefer the marker colour.
Status put_preferred(void* list, std::string_view name, const std::string& first,
                     const std::string& second) {
  const std::string& c = !first.empty() ? first : second;
  return c.empty() ? ST_OK : put_text_attribute(list, name, c);
}

// Whether the marker text, blank filled to eight characters, is "NONE".
bool marker_is_none(std::string_view text) {
  // Only eight characters count and case matters: "NONE" pads to a match, "NONEX" does not, and
  // anything after the eighth character is ignored.
  char padded[8];
  std::memset(padded, ' ', sizeof padded);
  const size_t n = std::min(text.size(), sizeof padded);
  if (n > 0) std::memcpy(padded, text.data(), n);
  return std::memcmp(padded, "NONE    ", sizeof padded) == 0;
}

// The marker name upper-cased and rendered (unless eight blanks or quoted),
// "MarkerSymbol" the last rendering cut to its trimmed length; returns
// whether the compared text names no marker.
Status put_marker_name(GraphViewInstance* v, const HostString* name, bool* none) {
  void* list = v->gendoc.attribute_list;
  char upper[kTextCapacity];
  const std::string_view given = string_value_text(name, sizeof upper);
  // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
  if (!given.empty()) std::memcpy(upper, given.data(), given.size());
  const auto n = static_cast<int32_t>(given.size());
  if (n > 0) host_text_upper(upper, n);
  const std::string_view text(upper, given.size());
  const int32_t trimmed = trimmed_length(upper, n);
  // Such text puts no MarkerSymbol and only sets *none. A lone quote has trimmed length 1, so it
  // is rendered like any other name.
  const bool kept =
      (text.size() >= 8 && text.substr(0, 8) == "        ") || (trimmed > 1 && text[0] == '\'');
  if (kept) {
    *none = marker_is_none(text);
    return ST_OK;
  }
  Status s = ST_OK;
  std::string_view rendered = render_view_text(v, text, false, &s);
  if (s < 0) return s;
  // Copied because a second rendering may follow, and its input should not depend on storage that
  // the renderer could reuse.
  const std::string compared(rendered);
  *none = marker_is_none(compared);
  // Client output renders the name twice, yet *none is decided from the first rendering.
  if (v->gendoc.output_kind == kOutputKindClient) {
    rendered = render_view_text(v, compared, false, &s);
    if (s < 0) return s;
  } else {
    rendered = compared;
  }
  // A negative length would become a huge size_t, so it is raised to 0 before the cut.
  const auto cut = static_cast<size_t>(
      std::max(trimmed_length(rendered.data(), static_cast<int32_t>(rendered.size())), 0));
  return put_text_attribute(list, "MarkerSymbol", rendered.substr(0, cut));
}

// Writes one box or high-low element with its children. Each element's attributes are put in the
// shared list before the call that fires it, so the order of puts and fire calls decides which
// element carries them.
Status write_box(void* view, GraphViewInstance* v, int32_t type, int32_t index, void* chart) {
  void* list = v->gendoc.attribute_list;
  // Counted before anything can fail, so a series whose read fails still advances the counter.
  ++v->gendoc.plot_series_counter;
  BoxRead p;
  Status s = p.read(chart);
  if (s < 0) return s;
  // Zero means no attribute, here and in `flag`, so a flag is written as true or left out.
  const auto named = [&](int16_t id, std::string_view name, const NameTable& table) {
    return p.i(id) != 0 ? put_enum_attribute(list, name, table, p.i(id)) : ST_OK;
  };
  const auto flag = [&](int16_t id, std::string_view name) {
    return p.i(id) != 0 ? put_boolean_attribute(list, name, true) : ST_OK;
  };
  // Converters keep 486 as a number of either kind.
  const ArgRecord kept_record = p.of(GA_SYMBOL_486).find(GA_SYMBOL_486);
  // A missing value counts as 0, and any value but 1 puts ExcludeData below.
  const int32_t kept = p.held(GA_SYMBOL_486) ? arg_whole_number(&kept_record, 0) : 0;
  const double width = p.d(GA_SYMBOL_WIDTH);
  // The chain stops at the first negative status; a false condition skips its put without touching
  // s.
  if ((p.i(GA_PLOT_RIGHT) != 0 && (s = put_text_attribute(list, "ResponseAxis", "Axis10")) < 0) ||
      (s = named(GA_BOX_KIND, "BoxChartType", kBoxChartTypeNames)) < 0 ||
      (s = named(GA_HILO_2040, "HighLowType", kHighLowTypeNames)) < 0 ||
      (s = named(GA_HILO_2041, "BoxStyle", kBoxStyleNames)) < 0 ||
      (s = named(GA_BOX_2032, "BoxCapStyle", kBoxCapStyleNames)) < 0 ||
      (width > 0 && (s = put_length_attribute(list, "BoxWidth", width, kUnitPercent)) < 0) ||
      (kept != 1 && (s = put_boolean_attribute(list, "ExcludeData", true)) < 0))
    return s;
  // The third argument is the length of the attribute name, 26 here and 18 below, and must follow
  // any change of name.
  if (p.i(GA_BOX_MULTIPLIER) > 0)
    put_integer_attribute(list, "NumberOfStandardDeviations", 26, p.i(GA_BOX_MULTIPLIER));
  // Unlike the multiplier, a percentile of 0 passes the test and is written.
  if (p.i(GA_BOX_KIND) == kBoxQuantile && p.i(GA_BOX_PERCENTILE) >= 0)
    put_integer_attribute(list, "BoundaryPercentile", 18, p.i(GA_BOX_PERCENTILE));
  const bool labels = p.i(GA_STAT_LABELS) != 0;
  if ((s = flag(GA_BOX_2292, "StandardErrorOfMean")) < 0 ||
      (s = flag(GA_BOX_2293, "PooledVariances")) < 0 ||
      (labels && p.i(GA_POINT_LABEL_AT) > 0 &&
       (s = put_enum_attribute(list, "LabelPosition", kLabelPositionNames,
                               p.i(GA_POINT_LABEL_AT))) < 0))
    return s;
  // Both colours are converted before the element start, so a failed conversion returns with no
  // element opened.
  const std::string line = converted_colour(view, p.s(GA_SYMBOL_COLOUR2), &s);
  if (s < 0) return s;
  const std::string marker = converted_colour(view, p.s(GA_SYMBOL_COLOUR1), &s);
  if (s < 0) return s;
  // The same name must reach the start and the finish call.
  const std::string_view name = type == kChartHighLow ? "HighLoPlot" : "BoxPlot";
  if ((s = write_chart_element_start(v, name, index)) < 0) return s;

  const int32_t style = p.i(GA_SYMBOL_LINE_TYPE), thickness = p.i(GA_SYMBOL_LINE_WIDTH);
  if (p.i(GA_JOIN_2033) != 0) {
    if ((s = put_boolean_attribute(list, "LineVisible", true)) < 0 ||
        (s = put_preferred(list, "LineColor", line, marker)) < 0 ||
        (style != 0 && (s = put_enum_attribute(list, "LineStyle", kLineStyleNames, style)) < 0) ||
        (thickness != 0 && (s = put_pixel_attribute(list, "LineThickness", thickness)) < 0) ||
        (s = fire_empty_element(v, "JoinLine")) < 0)
      return s;
  }

  // An outline is fired when its own colour is given, or else when a thickness, marker colour or
  // line colour exists. It may be fired without LineColor if only a thickness is set.
  bool outline = true;
  if (const HostString* c = p.s(GA_SYMBOL_COLOUR3); c != nullptr) {
    const std::string_view text = string_value_text(c, kTextCapacity);
    // A colour starting with a blank counts as given but unspecified, so the marker or line colour
    // stands in.
    if (!text.empty() && text[0] == ' ') {
      s = put_preferred(list, "LineColor", marker, line);
    } else {
      s = put_cx_attribute(view, "LineColor", text, kTextCapacity);
    }
    if (s < 0) return s;
  } else if (thickness != 0 || !marker.empty() || !line.empty()) {
    if ((s = put_preferred(list, "LineColor", marker, line)) < 0) return s;
  } else {
    outline = false;
  }
  // A thickness of 1 is enough to fire the outline but is not written, whereas the join line
  // writes any non-zero thickness.
  if (outline) {
    if ((thickness > 1 && (s = put_pixel_attribute(list, "LineThickness", thickness)) < 0) ||
        (s = fire_empty_element(v, "Outline")) < 0)
      return s;
  }

  const double size = p.d(GA_SYMBOL_HEIGHT);
  bool markers = true;
  // A given symbol name always leads to a marker element, with MarkerVisible false for "NONE".
  // Without a name, a positive size or a marker colour is needed; a line colour alone fires
  // nothing.
  if (const HostString* symbol = p.s(GA_SYMBOL_VALUE_NAME); symbol != nullptr) {
    bool none = false;
    if ((s = put_marker_name(v, symbol, &none)) < 0 ||
        (s = put_boolean_attribute(list, "MarkerVisible", !none)) < 0 ||
        (size > 0 && (s = put_length_attribute(list, "MarkerSize", size, kUnitPercent)) < 0) ||
        (s = put_preferred(list, "MarkerColor", marker, line)) < 0)
      return s;
  } else if (size > 0) {
    if ((s = put_length_attribute(list, "MarkerSize", size, kUnitPercent)) < 0 ||
        (s = put_preferred(list, "MarkerColor", marker, line)) < 0)
      return s;
  } else if (!marker.empty()) {
    if ((s = put_text_attribute(list, "MarkerColor", marker)) < 0) return s;
  } else {
    markers = false;
  }
  if (markers &&
      (s = fire_empty_element(v, type == kChartHighLow ? "DataMarker" : "OutlierSymbol")) < 0)
    return s;

  // High-low charts state an invisible fill every time. A box gets DataFill only with GA_BOX_2289
  // or a colour, and with a colour alone FillVisible is left out.
  if (type == kChartHighLow) {
    if ((s = put_boolean_attribute(list, "FillVisible", false)) < 0 ||
        (s = fire_empty_element(v, "DataFill")) < 0)
      return s;
  } else if (p.i(GA_BOX_2289) != 0 || !marker.empty() || !line.empty()) {
    if ((p.i(GA_BOX_2289) != 0 && (s = put_boolean_attribute(list, "FillVisible", true)) < 0) ||
        (s = put_preferred(list, "FillColor", marker, line)) < 0 ||
        (s = fire_empty_element(v, "DataFill")) < 0)
      return s;
  }

  if (labels && (s = write_point_labels(view, v, p.s(GA_POINT_LABEL_COLOUR),
                                        p.s(GA_POINT_LABEL_FONT), p.d(GA_POINT_LABEL_HEIGHT))) < 0)
    return s;
  return fire_element_finish(v, name);
}

Status write_area_bar(void* view, GraphViewInstance* v, int32_t type, int32_t index, void* chart) {
  // The type indexes the name table unchecked, so it must be a valid row.
  const std::string_view name = kChartTypeNames[type];
  Status s = write_chart_element_start(v, name, index);
  if (s < 0 || (s = write_outline_element(view, v, chart)) < 0) return s;
  return fire_element_finish(v, name);
}

}  // namespace

// run_chart_writer takes the writer as a template argument, so write_box and write_area_bar must
// keep the same signature.
Status gendoc_write_box_highlow(void* view, const BindingData*, int32_t number, int32_t count,
                                ArgRecord* args) {
  return run_chart_writer<&write_box>(view, number, count, args, kChartBox);
}

Status gendoc_write_area_bar(void* view, const BindingData*, int32_t number, int32_t count,
                             ArgRecord* args) {
  return run_chart_writer<&write_area_bar>(view, number, count, args, 12);
}

}  // namespace qor::graph
