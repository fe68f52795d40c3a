// The chart writers of the graph description: bar and pie charts (1606),
// plots (1607), box and high-low charts (2282), area bars (3119),
// surfaces and 3-D scatters (1608), contours (1609), tiles (4823), maps (1610), radar charts
// (3017), KPI gauges (4811), interpolations (2082, 2083), the style scheme (2594) and the
// annotations (2923), and the chart element and outline that every chart writer shares.
#pragma once
#include <cstdint>
#include <string_view>

#include "common/abi/class_node.h"
#include "common/abi/graph_view.h"
#include "common/abi/host_types.h"
#include "common/abi/status.h"
#include "graph/describe/describe_events.h"
#include "graph/templates/template_frame.h"
#include "graph/views/graph_view.h"

namespace qor::graph {

Status gendoc_write_bar_pie_chart(void* view, const BindingData* data, int32_t number,
                                  int32_t count, ArgRecord* args);
Status gendoc_write_plot(void* view, const BindingData* data, int32_t number, int32_t count,
                         ArgRecord* args);
Status gendoc_parse_interpolation_code(void* view, const BindingData* data, int32_t number,
                                       int32_t count, ArgRecord* args);
Status gendoc_write_interpolation(void* view, const BindingData* data, int32_t number,
                                  int32_t count, ArgRecord* args);
Status gendoc_write_style_scheme(void* view, const BindingData* data, int32_t number, int32_t count,
                                 ArgRecord* args);
Status gendoc_write_box_highlow(void* view, const BindingData* data, int32_t number, int32_t count,
                                ArgRecord* args);
Status gendoc_write_area_bar(void* view, const BindingData* data, int32_t number, int32_t count,
                             ArgRecord* args);
Status gendoc_write_surface(void* view, const BindingData* data, int32_t number, int32_t count,
                            ArgRecord* args);
Status gendoc_write_contour(void* view, const BindingData* data, int32_t number, int32_t count,
                            ArgRecord* args);
Status gendoc_write_tile_chart(void* view, const BindingData* data, int32_t number, int32_t count,
                               ArgRecord* args);
Status gendoc_write_map_chart(void* view, const BindingData* data, int32_t number, int32_t count,
                              ArgRecord* args);
Status gendoc_write_radar(void* view, const BindingData* data, int32_t number, int32_t count,
                          ArgRecord* args);
Status gendoc_write_kpi(void* view, const BindingData* data, int32_t number, int32_t count,
                        ArgRecord* args);
Status gendoc_write_annotations(void* view, const BindingData* data, int32_t number, int32_t count,
                                ArgRecord* args);

// Opens the chart element `name` with the id "Chart" and the chart's index,
// carrying every pair put before it; the writer closes it by name.
Status write_chart_element_start(GraphViewInstance* v, std::string_view name, int32_t index);
// The chart's "Outline": shown by an empty fill pattern, a colour or a
// thickness above 1; hidden when switched off; else none.
Status write_outline_element(void* view, GraphViewInstance* v, void* chart);

// The chart template of an index of the view's chart list; null outside it.
void* view_chart(GraphViewInstance* v, int32_t index);
// The text of a string value, at most `capacity` bytes of it.
std::string_view string_value_text(const HostString* value, size_t capacity);
// Puts `name` = the "CX" text of `colour` unless it converts to none; the
// text is taken as it is (no blank test).
Status put_cx_attribute(void* view, std::string_view name, std::string_view colour,
                        int32_t capacity);

// A chart's attributes read in two requests of at most sixteen each.
struct ChartAttrs {
  GraphAttrs a, b;
  Status read(void* chart) {
    const Status s = a.read(chart);
    return s < 0 ? s : b.read(chart);
  }
  const GraphAttrs& of(int16_t id) const { return a.held(id) ? a : b; }
  bool held(int16_t id) const { return a.held(id) || b.held(id); }
  int32_t i(int16_t id) const { return of(id).i(id); }
  double d(int16_t id) const { return held(id) ? of(id).find(id).as_double() : 0; }
  HostString* s(int16_t id) const { return of(id).s(id); }
  const char* p(int16_t id) const { return of(id).p(id); }
};

// The point labels' "GraphLabels": the colour by the blank test, the font
// and the size in percent above 0.
Status write_point_labels(void* view, GraphViewInstance* v, const HostString* colour,
                          const HostString* font, double size);

// Hands the first 20 bytes of a font's string value to the view's font
// writer (2098); nothing for an unset value.
Status write_font_value(void* view, const HostString* font);

// Puts `name` = the "CX" text of a string value's first 20 bytes, by the
// blank test; nothing for an unset value.
Status put_string_colour(void* view, std::string_view name, const HostString* colour);

// An image file name as a fill carries it: escaped for the RTF and
// measured destinations, else as it stands.
Status destination_file_text(void* view, GraphViewInstance* v, std::string_view text,
                             std::string_view* file);

// Runs a chart writer on the chart of the arguments' index (argument 1
// the chart kind, argument 2 the index), then writes the exit trace.
template <auto Writer>
Status run_chart_writer(void* view, int32_t number, int32_t count, ArgRecord* args,
                        int32_t fallback_type) {
  GraphViewInstance* v = graph_view_instance(view);
  const int32_t type = count >= 1 ? args[0].as_int() : fallback_type;
  const int32_t index = count >= 2 ? args[1].as_int() : 0;
  Status s = ST_OK;
  if (void* chart = view_chart(v, index); chart != nullptr) s = Writer(view, v, type, index, chart);
  writer_exited(view, number);
  return s < 0 ? s : ST_OK;
}

}  // namespace qor::graph
