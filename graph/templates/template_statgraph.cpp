#include "graph/templates/template_statgraph.h"

#include "graph/templates/template_frame.h"

namespace qor::graph {

Status template_statgraph_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = graph_template_spec("STATGRAPH", "TEMPLATE.GRAPH");
  return class_define(request, kSpec);
}

}  // namespace qor::graph
