// Save (183) and load (184) of the graph template classes: each lets its
// parent class write or read first, then adds its own record group between
// the tags 613 (with a version) and 614.
#pragma once
#include "common/abi/arg_record.h"
#include "common/abi/class_node.h"

namespace qor::graph {

#define QOR_GRAPH_STORE_METHOD(name)                                                  \
  Status name(void* instance, const BindingData* data, int32_t method, int32_t count, \
              ArgRecord* args)
QOR_GRAPH_STORE_METHOD(template_graph_save);
QOR_GRAPH_STORE_METHOD(template_graph_load);
QOR_GRAPH_STORE_METHOD(template_chart_save);
QOR_GRAPH_STORE_METHOD(template_chart_load);
QOR_GRAPH_STORE_METHOD(template_axis_save);
QOR_GRAPH_STORE_METHOD(template_axis_load);
QOR_GRAPH_STORE_METHOD(template_legend_save);
QOR_GRAPH_STORE_METHOD(template_legend_load);
QOR_GRAPH_STORE_METHOD(template_chartdata_save);
QOR_GRAPH_STORE_METHOD(template_chartdata_load);
QOR_GRAPH_STORE_METHOD(template_role_save);
QOR_GRAPH_STORE_METHOD(template_role_load);
QOR_GRAPH_STORE_METHOD(template_tile_save);
QOR_GRAPH_STORE_METHOD(template_tile_load);
QOR_GRAPH_STORE_METHOD(template_mapchart_save);
QOR_GRAPH_STORE_METHOD(template_mapchart_load);
QOR_GRAPH_STORE_METHOD(template_piechart_save);
QOR_GRAPH_STORE_METHOD(template_piechart_load);
QOR_GRAPH_STORE_METHOD(template_contour_save);
QOR_GRAPH_STORE_METHOD(template_contour_load);
QOR_GRAPH_STORE_METHOD(template_radar_save);
QOR_GRAPH_STORE_METHOD(template_radar_load);
QOR_GRAPH_STORE_METHOD(template_kpi_save);
QOR_GRAPH_STORE_METHOD(template_kpi_load);
QOR_GRAPH_STORE_METHOD(template_statgraph_save);
QOR_GRAPH_STORE_METHOD(template_statgraph_load);
#undef QOR_GRAPH_STORE_METHOD

}  // namespace qor::graph
