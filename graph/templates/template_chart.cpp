#include "graph/templates/template_chart.h"

#include "graph/templates/template_frame.h"

namespace qor::graph {

Status template_chart_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = graph_template_spec("CHART", "TEMPLATE.TEMPLATE");
  return class_define(request, kSpec);
}

Status template_wall_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = graph_template_spec("WALL", "TEMPLATE.TEMPLATE");
  return class_define(request, kSpec);
}

}  // namespace qor::graph
