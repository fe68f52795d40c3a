#include "graph/templates/template_chart_kinds.h"

#include "graph/templates/template_frame.h"

namespace qor::graph {

Status template_barchart_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = graph_template_spec("BARCHART", "TEMPLATE.CHART");
  return class_define(request, kSpec);
}

Status template_piechart_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = graph_template_spec("PIECHART", "TEMPLATE.CHART");
  return class_define(request, kSpec);
}

Status template_mapchart_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = graph_template_spec("MAPCHART", "TEMPLATE.CHART");
  return class_define(request, kSpec);
}

Status template_plot_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = graph_template_spec("PLOT", "TEMPLATE.CHART");
  return class_define(request, kSpec);
}

Status template_box_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = graph_template_spec("BOX", "TEMPLATE.PLOT");
  return class_define(request, kSpec);
}

Status template_highlow_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = graph_template_spec("HIGHLOW", "TEMPLATE.PLOT");
  return class_define(request, kSpec);
}

Status template_scatter3d_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = graph_template_spec("SCATTER3D", "TEMPLATE.CHART");
  return class_define(request, kSpec);
}

Status template_surface_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = graph_template_spec("SURFACE", "TEMPLATE.CHART");
  return class_define(request, kSpec);
}

Status template_contour_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = graph_template_spec("CONTOUR", "TEMPLATE.CHART");
  return class_define(request, kSpec);
}

Status template_radar_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = graph_template_spec("RADAR", "TEMPLATE.CHART");
  return class_define(request, kSpec);
}

Status template_areabar_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = graph_template_spec("AREABAR", "TEMPLATE.CHART");
  return class_define(request, kSpec);
}

Status template_kpi_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = graph_template_spec("KPI", "TEMPLATE.CHART");
  return class_define(request, kSpec);
}

Status template_tile_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = graph_template_spec("TILE", "TEMPLATE.CHART");
  return class_define(request, kSpec);
}

}  // namespace qor::graph
