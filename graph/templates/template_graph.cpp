#include "graph/templates/template_graph.h"

#include "graph/templates/template_frame.h"

namespace qor::graph {

Status template_graph_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = graph_template_spec("GRAPH", "TEMPLATE.TEMPLATE");
  return class_define(request, kSpec);
}

}  // namespace qor::graph
