// Plots of the graph description (1607): the plot's settings, point
// labels, interpolations (through 2082), area fill, markers and line,
// with the symbols of the graph's symbol list taken in chart order.
#include <cstring>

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

// Interpolation codes, compared with the kind a plot ends up with. write_plot reads the chart,
// puts the attributes, opens the chart element and then lets this kind decide which area, marker
// and line elements follow: N names the line element Needle, B fixes the marker, M widens the
// choice of colours and adds an outline, and a blank stops before the line. The symbol counter
// kept in the view carries over from one plot to the next.
constexpr int32_t kNeedle = 'N', kBubble = 'B', kMapAreas = 'M', kBlank = ' ';
constexpr int32_t kStyleBySubgroup = 5;
// Limits handed to string_value_text. write_markers copies the marker name into a buffer of this
// size, so buffer and limit have to change together.
constexpr size_t kColourCapacity = 20;
constexpr size_t kCodeCapacity = 9;
// A symbol list that holds no item at a position.
constexpr Status kNoSymbol = 1;

// The plot's attributes, held in two lists that one read of the chart fills. No list filled in
// this file takes more than sixteen ids, so check what a list can hold before adding to the first
// one.
struct PlotRead : ChartAttrs {
  Status read(void* chart) {
    // GA_SYMBOL_486 is asked for as AT_NONE because its number may arrive in either kind;
    // write_plot converts it.
    a.add(GA_PLOT_RIGHT, AT_INT)
        .add(GA_PLOT_2116, AT_INT)
        .add(GA_SYMBOL_486, AT_NONE)
        .add(GA_PLOT_AREA_COUNT, AT_INT)
        .add(GA_BUBBLE_SIZE, AT_DOUBLE)
        .add(GA_PLOT_AREA_COLOUR, AT_STRING)
        .add(GA_PLOT_AREA_FILL, AT_POINTER)
        .add(GA_PLOT_GROUP_COUNT, AT_INT)
        .add(GA_SYMBOL_COLOUR3, AT_STRING)
        .add(GA_SYMBOL_COLOUR1, AT_STRING)
        .add(GA_SYMBOL_VALUE_NAME, AT_STRING)
        .add(GA_SYMBOL_HEIGHT, AT_DOUBLE)
        .add(GA_STAT_LABELS, AT_INT)
        .add(GA_POINT_LABEL_COLOUR, AT_STRING)
        .add(GA_POINT_LABEL_AT, AT_INT)
        .add(GA_PLOT_LABEL_STATISTIC, AT_INT);
    b.add(GA_POINT_LABEL_FONT, AT_STRING)
        .add(GA_POINT_LABEL_HEIGHT, AT_DOUBLE)
        .add(GA_SYMBOL_COLOUR2, AT_STRING)
        .add(GA_SYMBOL_LINE_TYPE, AT_INT)
        .add(GA_SYMBOL_LINE_WIDTH, AT_INT)
        .add(GA_SYMBOL_INTERPOLATION, AT_INT)
        .add(GA_SYMBOL_INTERPOLATION_TEXT, AT_STRING)
        .add(GA_STAT_CLASS_KIND, AT_INT)
        .add(GA_SYMBOL_EXTRA, AT_INT)
        .add(GA_PLOT_3709, AT_INT);
    return ChartAttrs::read(chart);
  }
  // The order of the ids is the order of preference. A string counts as present when it is not
  // null, so a blank colour in front still wins over a usable one behind it, and put_plot_colour
  // then writes nothing.
  const HostString* first(std::initializer_list<int16_t> ids) const {
    for (const int16_t id : ids) {
      if (s(id) != nullptr) return s(id);
    }
    return nullptr;
  }
};

// The plot writer's colour test: not a blank or 0 first character, not a
// 16-character reference "_STYLE_ " to the output style.
Status put_plot_colour(void* view, std::string_view name, const HostString* colour,
                       bool* put = nullptr) {
  // Cleared before the early returns, so the caller sees true only when a colour passed the tests
  // and was handed to the attribute list.
  if (put != nullptr) *put = false;
  if (colour == nullptr) return ST_OK;
  const std::string_view text = string_value_text(colour, kColourCapacity);
  if (text.empty() || text[0] == ' ' || text[0] == '\0') return ST_OK;
  if (text.size() == 16 && text.substr(0, 8) == "_STYLE_ ") return ST_OK;
  char buffer[kColourCapacity];
  std::string_view cx;
  const Status s = colour_to_cx(view, text, buffer, sizeof buffer, &cx);
  // A colour that converts to nothing is no failure: the attribute is left out and the caller goes
  // on.
  if (s < 0 || cx.empty()) return s;
  if (put != nullptr) *put = true;
  return put_text_attribute(graph_view_instance(view)->gendoc.attribute_list, name, cx);
}

// Positions count from 1; both callers pass the counter plus one or more. kNoSymbol is positive,
// so a caller that tests only for s < 0 would take a missing item for a symbol that was read.
Status read_symbol(GraphViewInstance* v, int32_t position, GraphAttrs* symbol) {
  ArgRecord item = arg_empty(ARG_ITEM, AT_OBJECT);
  const Status s = graph_list_get(v->gendoc.symbol_list, position, &item);
  if (s < 0) return s;
  // A list shorter than its count ends the symbols.
  if (item.as_ptr() == nullptr) return kNoSymbol;
  return symbol->read(item.as_ptr());
}

Status parse_interpolation(void* view, int32_t index, int32_t kind, void* code, int32_t fill,
                           void* group, double group_number, int32_t equation, int32_t sort) {
  // The records are told apart by position, so their order is fixed. The code and group strings
  // may be null.
  ArgRecord records[8] = {arg_int(0, index),    arg_int(0, kind),     arg_string(0, code),
                          arg_int(0, fill),     arg_string(0, group), arg_double(0, group_number),
                          arg_int(0, equation), arg_int(0, sort)};
  return invoke_method(view, nullptr, MID_GV_PARSE_INTERPOLATION, 8, records);
}

// Sets a flag and never clears one. write_plot has already set the flag of the plot's axis to 0 or
// 1, so a single needle in a run of symbols is enough to turn it on.
void set_needle(GraphViewInstance* v, bool secondary) {
  (secondary ? v->gendoc.needle_secondary_axis : v->gendoc.needle_primary_axis) = 1;
}

// Subgroup mode: the run of symbols, one per subgroup value, handed to the
// interpolation parser.
Status write_subgroups(void* view, GraphViewInstance* v, const PlotRead& p, int32_t index) {
  Status s = fire_element_keeping_attributes(v, "Interpolations");
  if (s < 0) return s;
  // The parser's fill argument falls by one per symbol and stops at 0. An area count of 2 over a
  // run of four symbols passes 2, 1, 0, 0.
  int32_t countdown = p.i(GA_PLOT_AREA_COUNT);
  int32_t position = v->gendoc.plot_series_counter;
  const int32_t run = p.i(GA_PLOT_GROUP_COUNT);
  for (int32_t k = 0; k < run; ++k) {
    // The local position moves, not the shared counter. With the counter at 3, five symbols and a
    // run of 4, positions 4 and 5 are read and 6 ends the loop.
    if (++position > v->gendoc.symbol_count) break;
    GraphAttrs y;
    y.add(GA_SYMBOL_INTERPOLATION, AT_INT)
        .add(GA_SYMBOL_INTERPOLATION_TEXT, AT_STRING)
        .add(GA_SYMBOL_EXTRA, AT_INT)
        .add(GA_SYMBOL_GROUP, AT_DOUBLE)
        .add(GA_SYMBOL_TEXT, AT_STRING);
    // A missing item ends the run without failing the plot; s is assigned again by the finish
    // event below.
    if ((s = read_symbol(v, position, &y)) == kNoSymbol) break;
    if (s < 0) return s;
    // A symbol without a group value passes kNoGroupNumber, which keeps it apart from one whose
    // value was read.
    const double number =
        y.held(GA_SYMBOL_GROUP) ? y.find(GA_SYMBOL_GROUP).as_double() : kNoGroupNumber;
    s = parse_interpolation(view, index, y.i(GA_SYMBOL_INTERPOLATION),
                            y.s(GA_SYMBOL_INTERPOLATION_TEXT), countdown, y.s(GA_SYMBOL_TEXT),
                            number, p.i(GA_PLOT_3709), y.i(GA_SYMBOL_EXTRA));
    if (s < 0) return s;
    if (countdown > 0) --countdown;
    if (y.i(GA_SYMBOL_INTERPOLATION) == kNeedle) set_needle(v, p.i(GA_PLOT_RIGHT) != 0);
  }
  // The counter moves by the whole run even when the symbols ran out early, so the next plot
  // starts behind it. In the example of 3 plus 4 it becomes 7, past the five symbols, and a later
  // plot without subgroups keeps its own interpolation.
  if (run > 0) v->gendoc.plot_series_counter += run;
  if ((s = fire_element_finish(v, "Interpolations")) < 0) return s;
  // The list is emptied by hand, so that nothing left in it reaches the next element.
  return invoke_method(v->gendoc.attribute_list, nullptr, MID_CLEAR, 0, nullptr);
}

// Picks one source for the fill: for map areas the first colour present, then the area colour,
// then the pattern image. With none of them no Area element is written. Only the last two need a
// nonzero area count.
Status write_area(void* view, GraphViewInstance* v, const PlotRead& p, int32_t kind) {
  const bool areas = p.i(GA_PLOT_AREA_COUNT) != 0 &&
                     (p.s(GA_PLOT_AREA_COLOUR) != nullptr ||
                      p.of(GA_PLOT_AREA_FILL).find(GA_PLOT_AREA_FILL).as_ptr() != nullptr);
  const HostString* map_colour =
      p.first({GA_SYMBOL_COLOUR2, GA_PLOT_AREA_COLOUR, GA_SYMBOL_COLOUR1});
  Status s = ST_OK;
  // Map areas without a colour fall through; as the area colour is among those just tried, only
  // the image is then left to them.
  if (kind == kMapAreas && map_colour != nullptr) {
    s = put_plot_colour(view, "FillColor", map_colour);
  } else if (areas && p.s(GA_PLOT_AREA_COLOUR) != nullptr) {
    s = put_plot_colour(view, "FillColor", p.s(GA_PLOT_AREA_COLOUR));
  } else if (areas) {
    const auto* image = static_cast<const PatternImageRecord*>(
        p.of(GA_PLOT_AREA_FILL).find(GA_PLOT_AREA_FILL).as_ptr());
    if (image != nullptr) {
      void* list = v->gendoc.attribute_list;
      // The file name is bounded by its stored length. A null name or a length of 0 or less gives
      // an empty FillFile.
      const std::string_view file(image->file != nullptr ? image->file : "",
                                  image->file != nullptr && image->file_length > 0
                                      ? static_cast<size_t>(image->file_length)
                                      : 0);
      if ((s = put_text_attribute(list, "FillFile", file)) < 0 ||
          (s = put_enum_attribute(list, "FillType", kFillTypeNames, kFillImage)) < 0)
        return s;
    }
  } else {
    return ST_OK;
  }
  // Reached even when the chosen colour was blank or a style reference; the Area element then goes
  // out without FillColor.
  if (s < 0 || (s = fire_element_with_attributes(v, "Area")) < 0) return s;
  return fire_element_finish(v, "Area");
}

Status put_marker_size(void* list, double size) {
  // Zero, negative and NaN sizes all fail this test and put no attribute.
  return size > 0 ? put_length_attribute(list, "MarkerSize", size, kUnitPercent) : ST_OK;
}

// Whether the text, over its own length, is the beginning of "NONE    ".
bool names_none(std::string_view text) {
  // An empty text and "N" pass, as does "NONE" with up to four blanks behind it. "NONEX" fails.
  return text.size() <= 8 && std::string_view("NONE    ").substr(0, text.size()) == text;
}

// Writes at most one DataMarker, in one of three ways: the fixed one of a bubble, one with a named
// symbol, or one that carries only colour and size.
Status write_markers(void* view, GraphViewInstance* v, const PlotRead& p, int32_t kind) {
  void* list = v->gendoc.attribute_list;
  const HostString* colour = p.s(GA_SYMBOL_COLOUR1);
  const double size = p.d(GA_SYMBOL_HEIGHT);
  Status s = ST_OK;
  // A bubble ignores the symbol name and height; its size was put on the chart element by
  // write_plot.
  if (kind == kBubble) {
    if ((s = put_text_attribute(list, "MarkerSymbol", "DOT")) < 0 ||
        (s = put_boolean_attribute(list, "MarkerVisible", true)) < 0 ||
        (s = put_plot_colour(view, "MarkerColor", colour)) < 0)
      return s;
    return fire_empty_element(v, "DataMarker");
  }
  if (const HostString* name = p.s(GA_SYMBOL_VALUE_NAME); name != nullptr) {
    // The name is upper-cased in place, so it is done on a copy and the chart's string stays as it
    // is.
    char upper[kColourCapacity];
    const std::string_view given = string_value_text(name, sizeof upper);
    if (!given.empty()) std::memcpy(upper, given.data(), given.size());
    const auto n = static_cast<int32_t>(given.size());
    if (n > 0) host_text_upper(upper, n);
    const std::string_view text(upper, given.size());
    const int32_t trimmed = trimmed_length(upper, n);
    // Names that do not go out as MarkerSymbol: eight leading blanks, anything starting with
    // DEFAULT, a quoted text, and a text with a blank or control character inside its trimmed
    // length. For these the visibility, colour and size are still written.
    const bool plain = !(text.size() >= 8 && text.substr(0, 8) == "        ") &&
                       text.substr(0, 7) != "DEFAULT" && !(trimmed > 1 && text[0] == '\'') &&
                       find_blank_or_control(upper, trimmed) == -1;
    std::string_view compared = text;
    char first[256];
    if (plain) {
      std::string_view rendered = render_view_text(v, text, false, &s);
      if (s < 0) return s;
      // The first rendering is copied out, cut at 256 characters, because it is the input of a
      // second rendering and is compared again after that.
      const size_t kept = std::min(rendered.size(), sizeof first);
      if (kept > 0) std::memcpy(first, rendered.data(), kept);
      compared = {first, kept};
      if (v->gendoc.output_kind == kOutputKindClient) {
        rendered = render_view_text(v, compared, false, &s);
        if (s < 0) return s;
      } else {
        rendered = compared;
      }
      const auto cut = static_cast<size_t>(
          trimmed_length(rendered.data(), static_cast<int32_t>(rendered.size())));
      if ((s = put_text_attribute(list, "MarkerSymbol", rendered.substr(0, cut))) < 0) return s;
    }
    // Visibility is judged on the text after the first rendering, not the second. "none" becomes
    // "NONE", which gives MarkerVisible false.
    if ((s = put_boolean_attribute(list, "MarkerVisible", !names_none(compared))) < 0 ||
        (s = put_plot_colour(view, "MarkerColor", colour)) < 0 ||
        (s = put_marker_size(list, size)) < 0)
      return s;
    return fire_empty_element(v, "DataMarker");
  }
  // Without a name, a colour string or a positive size is needed to write a marker at all. A
  // colour that is present but blank still yields an element.
  if (colour == nullptr && !(size > 0)) return ST_OK;
  if ((s = put_plot_colour(view, "MarkerColor", colour)) < 0 ||
      (s = put_marker_size(list, size)) < 0)
    return s;
  return fire_empty_element(v, "DataMarker");
}

Status write_line(void* view, GraphViewInstance* v, const PlotRead& p, int32_t kind) {
  void* list = v->gendoc.attribute_list;
  const int32_t style = p.i(GA_SYMBOL_LINE_TYPE), width = p.i(GA_SYMBOL_LINE_WIDTH);
  const bool map = kind == kMapAreas;
  // Zero means unset for style and width. For plots other than map areas the first and third
  // symbol colours do not count here, so a plot with only a marker colour gets no line element.
  if (p.s(GA_SYMBOL_COLOUR2) == nullptr && style == 0 && width == 0 &&
      (!map || (p.s(GA_SYMBOL_COLOUR3) == nullptr && p.s(GA_SYMBOL_COLOUR1) == nullptr)))
    return ST_OK;
  // The order differs by purpose: map lines try colours 2, 3, 1, the outline tries 3, 2, 1, and
  // the fill tries 2, the area colour, then 1.
  const HostString* colour =
      map ? p.first({GA_SYMBOL_COLOUR2, GA_SYMBOL_COLOUR3, GA_SYMBOL_COLOUR1})
          : p.s(GA_SYMBOL_COLOUR2);
  Status s = put_plot_colour(view, "LineColor", colour);
  if (s < 0) return s;
  if (style != 0 && (s = put_enum_attribute(list, "LineStyle", kLineStyleNames, style)) < 0)
    return s;
  if (width != 0 && (s = put_pixel_attribute(list, "LineThickness", width)) < 0) return s;
  if ((s = put_boolean_attribute(list, "LineVisible", true)) < 0) return s;
  return fire_empty_element(v, kind == kNeedle ? "Needle" : "LineAppearance");
}

// The outline of map areas, its colour taken from 2080 first.
Status write_area_outline(void* view, GraphViewInstance* v, const PlotRead& p) {
  const HostString* colour = p.first({GA_SYMBOL_COLOUR3, GA_SYMBOL_COLOUR2, GA_SYMBOL_COLOUR1});
  if (colour == nullptr) return ST_OK;
  bool put = false;
  const Status s = put_plot_colour(view, "LineColor", colour, &put);
  // Unlike Area, an Outline is written only when its colour was really put.
  if (s < 0 || !put) return s;
  return fire_empty_element(v, "Outline");
}

Status write_plot(void* view, GraphViewInstance* v, int32_t type, int32_t index, void* chart) {
  GendocGraphViewPart& g = v->gendoc;
  void* list = g.attribute_list;
  // Symbols are shared out over the charts of one graph, so chart 0 restarts the counter and the
  // charts have to be written in index order.
  if (index == 0) g.plot_series_counter = 0;
  PlotRead p;
  Status s = p.read(chart);
  if (s < 0) return s;
  const int32_t own_kind = p.i(GA_SYMBOL_INTERPOLATION);
  const bool secondary = p.i(GA_PLOT_RIGHT) != 0;
  if (secondary) {
    if ((s = put_text_attribute(list, "ResponseAxis", "Axis10")) < 0) return s;
    // Only the flag of this plot's own axis is written; the other axis keeps what an earlier plot
    // left there.
    g.needle_secondary_axis = own_kind == kNeedle ? 1 : 0;
  } else {
    g.needle_primary_axis = own_kind == kNeedle ? 1 : 0;
  }
  const double bubble = p.d(GA_BUBBLE_SIZE);
  const int32_t statistic = p.i(GA_PLOT_LABEL_STATISTIC), at = p.i(GA_POINT_LABEL_AT);
  // A plot that does not say otherwise keeps its data.
  // Converters keep 486 as a number of either kind.
  const ArgRecord kept_record = p.of(GA_SYMBOL_486).find(GA_SYMBOL_486);
  // An absent value counts as 1 and writes nothing, while a held 0 leads to ExcludeData.
  const int32_t kept =
      p.of(GA_SYMBOL_486).held(GA_SYMBOL_486) ? arg_whole_number(&kept_record, 0) : 1;
  // These attributes belong to the chart element, so they are put before its start event. Each
  // step runs only if those before it succeeded, and s holds the first failure.
  if ((p.i(GA_PLOT_AREA_COUNT) != 0 &&
       (s = put_boolean_attribute(list, "DisplayInBack", true)) < 0) ||
      (p.i(GA_PLOT_2116) != 0 && (s = put_boolean_attribute(list, "BreaksVisible", true)) < 0) ||
      (own_kind == kBubble && bubble > 0 &&
       (s = put_length_attribute(list, "BubbleSize", bubble, kUnitRelative)) < 0) ||
      (statistic > 0 &&
       (s = put_enum_attribute(list, "LabelStatistic", kStatisticNames, statistic)) < 0) ||
      (at > 0 && (s = put_enum_attribute(list, "LabelPosition", kLabelPositionNames, at)) < 0) ||
      (kept != 1 && (s = put_boolean_attribute(list, "ExcludeData", true)) < 0))
    return s;
  const std::string_view name = kChartTypeNames[type];
  if ((s = write_chart_element_start(v, name, index)) < 0) return s;
  if (p.i(GA_STAT_LABELS) != 0 &&
      (s = write_point_labels(view, v, p.s(GA_POINT_LABEL_COLOUR), p.s(GA_POINT_LABEL_FONT),
                              p.d(GA_POINT_LABEL_HEIGHT))) < 0)
    return s;
  const std::string_view code = string_value_text(p.s(GA_SYMBOL_INTERPOLATION_TEXT), kCodeCapacity);
  int32_t kind = own_kind;
  // Subgroup mode ends here: the symbols reach the parser, and no area, marker or line elements
  // follow.
  if (g.symbol_count != 0 && p.i(GA_STAT_CLASS_KIND) == kStyleBySubgroup) {
    if ((s = write_subgroups(view, v, p, index)) < 0) return s;
    return fire_element_finish(v, name);
  }
  // Each plot takes the next symbol while there are any. With two symbols and three plots, the
  // third keeps its own interpolation. A bubble takes none and leaves the counter for the next
  // plot.
  if (kind != kBubble && g.symbol_count > g.plot_series_counter) {
    GraphAttrs y;
    y.add(GA_SYMBOL_INTERPOLATION, AT_INT);
    s = read_symbol(v, g.plot_series_counter + 1, &y);
    if (s < 0) return s;
    if (s != kNoSymbol) {
      // Only the interpolation comes from the symbol. The code text, colours and sizes used below
      // remain the plot's own.
      kind = y.i(GA_SYMBOL_INTERPOLATION);
      ++g.plot_series_counter;
    }
  }
  // Without an interpolation the element closes with at most its point labels inside.
  if (kind == 0) return fire_element_finish(v, name);
  if ((s = fire_element_keeping_attributes(v, "Interpolations")) < 0) return s;
  HostString* text = host_string_new(nullptr, code.data(), static_cast<uint32_t>(code.size()));
  s = parse_interpolation(view, index, kind, text, p.i(GA_PLOT_AREA_COUNT), nullptr, kNoGroupNumber,
                          p.i(GA_PLOT_3709), p.i(GA_SYMBOL_EXTRA));
  if (s < 0 || (s = fire_element_finish(v, "Interpolations")) < 0 ||
      (s = invoke_method(list, nullptr, MID_CLEAR, 0, nullptr)) < 0)
    return s;
  if ((s = write_area(view, v, p, kind)) < 0 || (s = write_markers(view, v, p, kind)) < 0) return s;
  // A blank interpolation gets its area and markers but no line.
  if (kind == kBlank) return fire_element_finish(v, name);
  if ((s = write_line(view, v, p, kind)) < 0) return s;
  if (kind == kMapAreas && (s = write_area_outline(view, v, p)) < 0) return s;
  return fire_element_finish(v, name);
}

}  // namespace

// Shared with the gauge texts. A null font puts nothing; otherwise the view's own method turns the
// text into font attributes on the list.
Status write_font_value(void* view, const HostString* font) {
  if (font == nullptr) return ST_OK;
  const std::string_view text = string_value_text(font, kColourCapacity);
  ArgRecord record = arg_text(ARG_MAIN, text.data(), static_cast<uint32_t>(text.size()));
  return invoke_method(view, nullptr, MID_GV_FONT_ATTRIBUTES, 1, &record);
}

// Puts the text attributes and spends them on one GraphLabels element. The colour does not pass
// through put_plot_colour, so its tests for blanks and style references are not made here.
Status write_point_labels(void* view, GraphViewInstance* v, const HostString* colour,
                          const HostString* font, double size) {
  void* list = v->gendoc.attribute_list;
  Status s = put_boolean_attribute(list, "TextVisible", true);
  if (s < 0) return s;
  if (colour != nullptr) {
    const std::string_view text = string_value_text(colour, kColourCapacity);
    if ((s = put_colour_attribute(view, "TextColor", text.data(),
                                  static_cast<int32_t>(text.size()))) < 0)
      return s;
  }
  if ((s = write_font_value(view, font)) < 0) return s;
  if (size > 0 && (s = put_length_attribute(list, "TextSize", size, kUnitPercent)) < 0) return s;
  return fire_empty_element(v, "GraphLabels");
}

Status gendoc_write_plot(void* view, const BindingData*, int32_t number, int32_t count,
                         ArgRecord* args) {
  GraphViewInstance* v = graph_view_instance(view);
  const int32_t type = count >= 1 ? args[0].as_int() : 1;
  const int32_t index = count >= 2 ? args[1].as_int() : 0;
  Status s = ST_OK;
  // An index without a chart writes nothing and still reports success.
  if (void* chart = view_chart(v, index); chart != nullptr)
    s = write_plot(view, v, type, index, chart);
  // Called after a failure too, which is why the status waits in s.
  writer_exited(view, number);
  return s < 0 ? s : ST_OK;
}

}  // namespace qor::graph
