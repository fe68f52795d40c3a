// Bar charts, histograms and pies of the graph description (1606), and the
// chart element and outline that every chart writer shares.
#include <cmath>
#include <cstring>

#include "common/abi/document.h"
#include "common/abi/graph_charts.h"
#include "common/abi/graph_describe.h"
#include "common/abi/graph_procs.h"
#include "common/abi/graph_template.h"
#include "common/abi/output.h"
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

// Writes one chart of a graph view as events of the description document, bars and histograms
// through write_bar and pies through write_pie. Both read the chart's attributes first, put values
// into the view's shared attribute list and then fire the element that carries them, so whatever
// is put between two elements belongs to the next one. Labels, error bar fill and outline follow
// as children between the chart's start and finish. A negative status stops the writing and goes
// up to the entry point, which reports the writer's exit in either case.
constexpr int32_t kChartPie = 6;
// Compared with GA_STAT_BAR_KIND and not with the chart type, although a chart type 2 occurs here
// as well.
constexpr int32_t kHistogram = 2;
constexpr int32_t kKindResponse = 9;
// Looked up in kLabelPositionNames, so the two values must follow the order of that table.
constexpr int32_t kLabelInside = 9, kLabelOutside = 10;

// A double the chart does not hold compares false with everything.
double number_of(const GraphAttrs& a, int16_t id) {
  // NaN makes tests such as width > 0 fail without a separate check. A 0 would not do, because the
  // test on the bar space lets 0 through.
  return a.held(id) ? a.find(id).as_double() : std::nan("");
}

Status put_percent(void* list, std::string_view name, double value) {
  return put_length_attribute(list, name, value, kUnitPercent);
}

// The colour of the error bars: 2045, else every Response axis's colour.
Status put_error_bar_colour(void* view, GraphViewInstance* v, const HostString* fill) {
  // A colour set on the chart wins, and the axes are then not read.
  if (fill != nullptr) return put_cx_attribute(view, "FillColor", string_value_text(fill, 100), 40);
  // Each response axis with a usable colour puts FillColor in turn; a colour that is empty or
  // starts with a blank is passed over. If no axis qualifies, nothing is put and the result is
  // still ST_OK.
  for (int32_t i = 0; i < v->base.axis_count && v->base.axes != nullptr; ++i) {
    GraphAttrs x;
    x.add(AX_KIND, AT_INT).add(AX_LINE_COLOUR, AT_STRING);
    const Status s = x.read(v->base.axes[i].axis);
    if (s < 0) return s;
    const HostString* colour = x.s(AX_LINE_COLOUR);
    if (x.i(AX_KIND) != kKindResponse || colour == nullptr) continue;
    const std::string_view text = string_value_text(colour, 20);
    if (text.empty() || text[0] == ' ') continue;
    if (const Status p = put_cx_attribute(view, "FillColor", text, 20); p < 0) return p;
  }
  return ST_OK;
}

// type has to be a valid index of kChartTypeNames, because the element is named from it unless the
// bar kind makes it a histogram. index goes into the element's id.
Status write_bar(void* view, GraphViewInstance* v, int32_t type, int32_t index, void* chart) {
  void* list = v->gendoc.attribute_list;
  GraphAttrs a;
  a.add(GA_LABEL_OUTSIDE, AT_INT)
      .add(GA_LABEL_INSIDE, AT_INT)
      .add(GA_BAR_SHAPE, AT_INT)
      .add(GA_STAT_BAR_KIND, AT_INT)
      .add(GA_BAR_SPACE, AT_DOUBLE)
      .add(GA_BAR_WIDTH, AT_DOUBLE)
      .add(GA_ERROR_SHAPE, AT_INT)
      .add(GA_ERROR_LIMIT, AT_DOUBLE)
      .add(GA_ERROR_COLOUR, AT_STRING)
      .add(GA_BAR_2202, AT_INT)
      .add(GA_BAR_2274, AT_INT)
      .add(GA_BAR_WITHIN_GROUPS, AT_INT);
  Status s = a.read(chart);
  if (s < 0) return s;
  const int32_t outside = a.i(GA_LABEL_OUTSIDE), inside = a.i(GA_LABEL_INSIDE);
  const int32_t error_shape = a.i(GA_ERROR_SHAPE);
  const double width = number_of(a, GA_BAR_WIDTH), space = number_of(a, GA_BAR_SPACE);
  const double limit = number_of(a, GA_ERROR_LIMIT);
  // The flag switches something off: when set, the attribute is written as false, and otherwise it
  // is left out. GA_BAR_2202 works the same way.
  if (a.i(GA_BAR_2274) != 0 && (s = put_boolean_attribute(list, "ShowBaseline", false)) < 0)
    return s;
  const int32_t shape = a.i(GA_BAR_SHAPE);
  if (shape != 0 && (s = put_enum_attribute(list, "BarShape", kBarShapeNames, shape)) < 0) return s;
  if (a.i(GA_BAR_2202) != 0 &&
      (s = put_boolean_attribute(list, "IncludeZeroHeightBars", false)) < 0)
    return s;
  if (a.i(GA_BAR_WITHIN_GROUPS) != 0 &&
      (s = put_boolean_attribute(list, "CalculatePercentageByGroup", true)) < 0)
    return s;
  // A width has to be above 0, but a space of 0 is a real setting. The limit for the space is
  // therefore -1: 0 is written, while -1 or a missing value writes nothing.
  if (width > 0 && (s = put_percent(list, "BarWidth", width)) < 0) return s;
  if (space > -1.0 && (s = put_percent(list, "BarSpace", space)) < 0) return s;
  if (error_shape != 0) {
    if ((s = put_enum_attribute(list, "ErrorBarShape", kErrorBarShapeNames, error_shape)) < 0)
      return s;
    // 24 is the number of characters in the attribute name and has to change with it.
    if (limit > 0) put_number_attribute(list, "ErrorBarConfidenceLimits", 24, limit);
  }
  // Outside wins when both are set: with outside 3 and inside 5, statistic 3 is written with
  // position 10.
  const bool labels = outside != 0 || inside != 0;
  if (labels) {
    if ((s = put_enum_attribute(list, "LabelStatistic", kStatisticNames,
                                outside != 0 ? outside : inside)) < 0 ||
        (s = put_enum_attribute(list, "LabelPosition", kLabelPositionNames,
                                outside != 0 ? kLabelOutside : kLabelInside)) < 0)
      return s;
  }
  const std::string_view name =
      a.i(GA_STAT_BAR_KIND) == kHistogram ? std::string_view("Histogram") : kChartTypeNames[type];
  if ((s = write_chart_element_start(v, name, index)) < 0) return s;
  // The label statistic and position have already gone out with the chart element; this child
  // carries the visibility of the label text.
  if (labels) {
    if ((s = put_boolean_attribute(list, "TextVisible", true)) < 0 ||
        (s = fire_empty_element(v, "GraphLabels")) < 0)
      return s;
  }
  if (error_shape != 0) {
    if ((s = put_error_bar_colour(view, v, a.s(GA_ERROR_COLOUR))) < 0 ||
        (s = put_boolean_attribute(list, "FillVisible", true)) < 0 ||
        (s = fire_empty_element(v, "ErrorBarFill")) < 0)
      return s;
  }
  if ((s = write_outline_element(view, v, chart)) < 0) return s;
  return fire_element_finish(v, name);
}

// One "DataValue" of a value list: its rendered text, or the missing mark.
Status write_data_value(GraphViewInstance* v, std::string_view text, bool missing) {
  // The third argument starts as the missing mark and is replaced by the rendered text when there
  // is a value, so the event has three arguments either way.
  ArgRecord event[3] = {arg_text(ARG_MAIN, "DataValue"), arg_int(ARG_ONE_CALL, 1),
                        arg_text(ARG_FLAG_MISSING, ".")};
  if (!missing) {
    Status s = ST_OK;
    const std::string_view rendered = render_view_text(v, text, &s);
    if (s < 0) return s;
    event[2] = arg_text(ARG_VALUE, rendered.data(), static_cast<uint32_t>(rendered.size()));
  }
  return invoke_method(v->gendoc.graph_document, nullptr, MID_EVENT, 3, event);
}

// The values of an explode or invisible list, numbers (kind 1) or string values.
Status write_value_list(GraphViewInstance* v, std::string_view name, void* values, int32_t count,
                        int32_t kind) {
  Status s = fire_element_start(v, name);
  // List positions start at 1, so j runs up to and including count.
  for (int32_t j = 1; s >= 0 && j <= count; ++j) {
    ArgRecord item = arg_empty(ARG_ITEM, kind == 1 ? AT_DOUBLE : AT_STRING);
    if ((s = graph_list_get(values, j, &item)) < 0) return s;
    if (kind == 1) {
      const double d = item.as_double();
      char buffer[100];
      // NaN and infinity count as missing. n is then 0, which keeps the unfilled buffer from being
      // read.
      const bool missing = is_nan_or_inf(d) != 0;
      const int32_t n = missing ? 0 : host_format_text(buffer, sizeof buffer, "%-32g", d);
      s = write_data_value(v, {buffer, static_cast<size_t>(n > 0 ? n : 0)}, missing);
    } else {
      const std::string_view text = graph_string_text(static_cast<HostString*>(item.as_ptr()));
      s = write_data_value(v, text, text.empty());
    }
  }
  return s < 0 ? s : fire_element_finish(v, name);
}

// Holds a pie's attributes in three sets and answers for an id without the caller knowing which
// set has it. read has to run once before any lookup, since it also adds the ids to the sets.
struct PieRead {
  GraphAttrs a, b, c;
  Status read(void* chart) {
    a.add(PC_ACROSS, AT_INT)
        .add(PC_DETAIL_PERCENT, AT_INT)
        .add(PC_DETAIL_RADIUS, AT_INT)
        .add(PC_DETAIL_THRESHOLD, AT_INT)
        .add(PC_DETAIL_SLICE, AT_INT)
        .add(PC_DETAIL_VALUE, AT_INT)
        .add(PC_DOWN, AT_INT)
        .add(PC_LABELS, AT_INT)
        .add(GA_LABEL_COLOUR, AT_STRING)
        .add(GA_LABEL_FONT, AT_STRING)
        .add(GA_LABEL_HEIGHT, AT_DOUBLE)
        .add(PC_TEXT_UNIT, AT_INT)
        .add(PC_JAPANESE, AT_INT)
        .add(GA_PIE_2338, AT_INT)
        .add(GA_PIE_START, AT_DOUBLE)
        .add(GA_PIE_2153, AT_INT);
    b.add(GA_PIE_3701, AT_INT)
        .add(GA_PIE_HOLE, AT_DOUBLE)
        .add(GA_PIE_LABEL, AT_POINTER)
        .add(GA_PIE_LABEL_LENGTH, AT_INT)
        .add(GA_PIE_VALUE_AT, AT_INT)
        .add(GA_PIE_SLICE_AT, AT_INT)
        .add(GA_PIE_PERCENT_AT, AT_INT)
        .add(GA_PIE_SIZE, AT_INT)
        .add(GA_PIE_OTHER_COLOUR, AT_STRING)
        .add(GA_PIE_2016, AT_INT)
        .add(GA_PIE_EXPLODE_KIND, AT_INT)
        .add(GA_PIE_INVISIBLE_KIND, AT_INT)
        .add(GA_PIE_EXPLODE_COUNT, AT_INT)
        .add(GA_PIE_INVISIBLE_COUNT, AT_INT);
    c.add(GA_PIE_EXPLODE, AT_OBJECT).add(GA_PIE_INVISIBLE, AT_OBJECT);
    // The sets are read in turn, and the first failure stops the chain and becomes the result.
    Status s = a.read(chart);
    if (s >= 0) s = b.read(chart);
    if (s >= 0) s = c.read(chart);
    return s;
  }
  // a is asked first, then b; an id that neither holds goes to c.
  int32_t i(int16_t id) const { return a.held(id) ? a.i(id) : b.held(id) ? b.i(id) : c.i(id); }
  // A missing number is 0 here, not NaN as in number_of. c is not searched because it holds just
  // the two list objects.
  double d(int16_t id) const {
    for (const GraphAttrs* g : {&a, &b}) {
      if (g->held(id)) return g->find(id).as_double();
    }
    return 0;
  }
  HostString* s(int16_t id) const { return a.held(id) ? a.s(id) : b.s(id); }
  void* object(int16_t id) const { return c.find(id).as_ptr(); }
};

Status put_detail(void* list, const char* name, int32_t flag) {
  return put_text_attribute(list, name, flag != 0 ? "Best" : "None");
}

Status write_pie(void* view, GraphViewInstance* v, int32_t index, void* chart) {
  void* list = v->gendoc.attribute_list;
  PieRead p;
  Status s = p.read(chart);
  if (s < 0) return s;
  // The attribute is written when the flag is non-zero, with value as its content: GA_PIE_2153
  // writes GroupHeading as false, while PC_JAPANESE writes JapaneseStyle as true.
  const auto flag = [&](int16_t id, const char* name, bool value) {
    return p.i(id) != 0 ? put_boolean_attribute(list, name, value) : ST_OK;
  };
  const auto position = [&](int16_t id, const char* name) {
    return p.i(id) != 0 ? put_enum_attribute(list, name, kLabelPositionNames, p.i(id)) : ST_OK;
  };
  if ((s = flag(GA_PIE_2153, "GroupHeading", false)) < 0 ||
      (s = position(GA_PIE_3701, "groupLabelPosition")) < 0 ||
      (s = flag(PC_JAPANESE, "JapaneseStyle", true)) < 0)
    return s;
  // The number behind the name is the name's length, 6 for Across and 4 for Down; the other number
  // and integer attributes follow the same pattern.
  if (p.i(PC_ACROSS) != 0) put_integer_attribute(list, "Across", 6, p.i(PC_ACROSS));
  if (p.i(PC_DOWN) != 0) put_integer_attribute(list, "Down", 4, p.i(PC_DOWN));
  if (p.i(GA_PIE_2338) != 0 && (s = put_text_attribute(list, "Direction", "Clockwise")) < 0)
    return s;
  if ((s = position(GA_PIE_VALUE_AT, "LabelPosition")) < 0 ||
      (s = position(GA_PIE_SLICE_AT, "SliceLabelPosition")) < 0 ||
      (s = position(GA_PIE_PERCENT_AT, "PercentLabelPosition")) < 0)
    return s;
  // Written without a test, unlike its neighbours, so a pie that holds no start angle gets 0.
  // HoleSize below behaves the same way.
  put_number_attribute(list, "StartAngle", 10, p.d(GA_PIE_START));
  if ((s = flag(GA_PIE_2016, "MatchColor", true)) < 0 ||
      (s = put_string_colour(view, "OtherColor", p.s(GA_PIE_OTHER_COLOUR))) < 0)
    return s;
  put_number_attribute(list, "HoleSize", 8, p.d(GA_PIE_HOLE));
  if (p.i(GA_PIE_SIZE) > 0 && (s = put_percent(list, "PieSize", p.i(GA_PIE_SIZE))) < 0) return s;
  if ((s = write_chart_element_start(v, kChartTypeNames[kChartPie], index)) < 0) return s;
  if (p.i(GA_PIE_LABEL_LENGTH) > 0) {
    // The text pointer and its length travel under the same argument id, so the id does not tell
    // the two records apart.
    ArgRecord label[2] = {arg_pointer(ARG_MAIN, p.b.find(GA_PIE_LABEL).as_ptr()),
                          arg_int(ARG_MAIN, p.i(GA_PIE_LABEL_LENGTH))};
    if ((s = invoke_method(view, nullptr, MID_GV_LABEL_TEXT, 2, label)) < 0 ||
        (s = fire_empty_element(v, "DonutLabel")) < 0)
      return s;
  }
  if (p.i(PC_LABELS) != 0) {
    if ((s = put_boolean_attribute(list, "TextVisible", true)) < 0) return s;
    // A height of 0 means that none was given, and TextSize is then left out. The unit comes from
    // the chart as well.
    const double size = p.d(GA_LABEL_HEIGHT);
    if (size != 0 && (s = put_length_attribute(list, "TextSize", size, p.i(PC_TEXT_UNIT))) < 0)
      return s;
    if ((s = put_string_colour(view, "TextColor", p.s(GA_LABEL_COLOUR))) < 0) return s;
    if (const HostString* font = p.s(GA_LABEL_FONT); font != nullptr) {
      const std::string_view text = string_value_text(font, 20);
      ArgRecord record = arg_text(ARG_MAIN, text.data(), static_cast<uint32_t>(text.size()));
      if ((s = invoke_method(view, nullptr, MID_GV_FONT_ATTRIBUTES, 1, &record)) < 0) return s;
    }
    if ((s = fire_empty_element(v, "GraphLabels")) < 0) return s;
  }
  // The radius decides whether there is a Detail element at all. With a radius of 0 the slice,
  // value, percent and threshold settings are ignored.
  if (p.i(PC_DETAIL_RADIUS) != 0) {
    if ((s = put_detail(list, "DetailSlice", p.i(PC_DETAIL_SLICE))) < 0 ||
        (s = put_detail(list, "DetailValue", p.i(PC_DETAIL_VALUE))) < 0 ||
        (s = put_detail(list, "DetailPercent", p.i(PC_DETAIL_PERCENT))) < 0)
      return s;
    put_integer_attribute(list, "DetailThreshold", 15, p.i(PC_DETAIL_THRESHOLD));
    put_integer_attribute(list, "DetailRadius", 12, p.i(PC_DETAIL_RADIUS));
    if ((s = fire_empty_element(v, "Detail")) < 0) return s;
  }
  // A null list writes no element, whereas a list with a count of 0 gives an element without
  // values. Both lists are children of the chart, so they have to come before its finish.
  if (void* o = p.object(GA_PIE_EXPLODE); o != nullptr) {
    s = write_value_list(v, "ExplodeValues", o, p.i(GA_PIE_EXPLODE_COUNT),
                         p.i(GA_PIE_EXPLODE_KIND));
    if (s < 0) return s;
  }
  if (void* o = p.object(GA_PIE_INVISIBLE); o != nullptr) {
    s = write_value_list(v, "InvisibleValues", o, p.i(GA_PIE_INVISIBLE_COUNT),
                         p.i(GA_PIE_INVISIBLE_KIND));
    if (s < 0) return s;
  }
  if ((s = write_outline_element(view, v, chart)) < 0) return s;
  return fire_element_finish(v, kChartTypeNames[kChartPie]);
}

}  // namespace

Status put_string_colour(void* view, std::string_view name, const HostString* colour) {
  const std::string_view text = string_value_text(colour, 20);
  return put_colour_attribute(view, name, text.data(), static_cast<int32_t>(text.size()));
}

// Gives null for an index out of range and for a view without charts, so the caller needs a single
// test.
void* view_chart(GraphViewInstance* v, int32_t index) {
  if (index < 0 || index >= v->base.chart_count || v->base.charts == nullptr) return nullptr;
  return v->base.charts[index].chart;
}

// Cuts the text to at most capacity characters: with a capacity of 20, a text of 25 gives its
// first 20 and one of 7 comes back whole. The result is a view, so it must not outlive the text
// behind it.
std::string_view string_value_text(const HostString* value, size_t capacity) {
  return graph_string_text(value).substr(0, capacity);
}

Status put_cx_attribute(void* view, std::string_view name, std::string_view colour,
                        int32_t capacity) {
  // cx may point into this buffer, so it is used before the function returns. The capacity is held
  // to 40, so a larger request cannot run past the end.
  char buffer[40];
  std::string_view cx;
  const Status s = colour_to_cx(view, colour, buffer, std::min<int32_t>(capacity, 40), &cx);
  // A colour that converts to nothing is no error; the attribute is simply left out.
  if (s < 0 || cx.empty()) return s;
  return put_text_attribute(graph_view_instance(view)->gendoc.attribute_list, name, cx);
}

Status write_chart_element_start(GraphViewInstance* v, std::string_view name, int32_t index) {
  // Index 3 gives the id Chart3. The longest case is five letters, an int of eleven characters and
  // the terminator, 17 bytes of the 24. A negative result from the formatting gives an empty id.
  char id[24];
  const int32_t n = host_format_text(id, sizeof id, "Chart%d", index);
  return fire_element_with_attributes(v, name, {id, static_cast<size_t>(n > 0 ? n : 0)});
}

Status write_outline_element(void* view, GraphViewInstance* v, void* chart) {
  void* list = v->gendoc.attribute_list;
  GraphAttrs a;
  a.add(GA_SYMBOL_COLOUR3, AT_STRING).add(GA_OUTLINE_NONE, AT_INT).add(GA_OUTLINE_WIDTH, AT_INT);
  Status s = a.read(chart);
  if (s < 0) return s;
  const HostString* colour = a.s(GA_SYMBOL_COLOUR3);
  const int32_t thickness = a.i(GA_OUTLINE_WIDTH);
  // An empty fill pattern, a colour or a thickness above 1 is each enough for a visible outline,
  // and this is settled before GA_OUTLINE_NONE is looked at. A thickness of 1 alone does not count
  // and is not written.
  if (v->gendoc.empty_fill_pattern != 0 || colour != nullptr || thickness > 1) {
    if ((s = put_boolean_attribute(list, "LineVisible", true)) < 0) return s;
    if (colour != nullptr &&
        (s = put_cx_attribute(view, "LineColor", string_value_text(colour, 100), 40)) < 0)
      return s;
    if (thickness > 1 && (s = put_pixel_attribute(list, "LineThickness", thickness)) < 0) return s;
    return fire_empty_element(v, "Outline");
  }
  // Nothing asked for a line at this point. The Outline element is then left out altogether,
  // unless the outline was switched off, which has to be written as LineVisible false.
  if (a.i(GA_OUTLINE_NONE) == 0) return ST_OK;
  if ((s = put_boolean_attribute(list, "LineVisible", false)) < 0) return s;
  return fire_empty_element(v, "Outline");
}

// The arguments are the chart type and the chart's index in the view, each 0 when absent. An index
// without a chart writes nothing and still returns ST_OK.
Status gendoc_write_bar_pie_chart(void* view, const BindingData*, int32_t number, int32_t count,
                                  ArgRecord* args) {
  GraphViewInstance* v = graph_view_instance(view);
  const int32_t type = count >= 1 ? args[0].as_int() : 0;
  const int32_t index = count >= 2 ? args[1].as_int() : 0;
  Status s = ST_OK;
  if (void* chart = view_chart(v, index); chart != nullptr) {
    // Type 15 is passed on as type 2 and so takes that type's element name. Any type other than 6
    // goes to write_bar.
    s = type == kChartPie ? write_pie(view, v, index, chart)
                          : write_bar(view, v, type == 15 ? 2 : type, index, chart);
  }
  // Reached after a failure and for a missing chart too, so the exit is reported on every path.
  // The status is kept in s until then instead of being returned early.
  writer_exited(view, number);
  return s < 0 ? s : ST_OK;
}

}  // namespace qor::graph
