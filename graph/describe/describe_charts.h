// The chart writers of the graph description: bar and pie charts (1606),
// plots (1607), interpolations (2082, 2083) and the style scheme (2594),
// and the chart element and outline that every chart writer shares.
#pragma once
#include <cstdint>
#include <string_view>

#include "common/abi/class_node.h"
#include "common/abi/graph_view.h"
#include "common/abi/host_types.h"
#include "common/abi/status.h"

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

}  // namespace qor::graph
