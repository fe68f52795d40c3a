#include "graph/templates/template_legend.h"

#include "graph/templates/template_frame.h"

namespace qor::graph {

Status template_legend_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = graph_template_spec("LEGEND", "TEMPLATE.TEMPLATE");
  return class_define(request, kSpec);
}

Status template_legendentry_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = graph_template_spec("LEGENDENTRY", "TEMPLATE.TEMPLATE");
  return class_define(request, kSpec);
}

Status template_legendvalue_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = graph_template_spec("LEGENDVALUE", "TEMPLATE.TEMPLATE");
  return class_define(request, kSpec);
}

}  // namespace qor::graph
