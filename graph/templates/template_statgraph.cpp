#include "graph/templates/template_statgraph.h"

#include "graph/templates/template_frame.h"
#include "graph/templates/template_graph.h"

namespace qor::graph {

Status template_statgraph_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec =
      graph_template_spec("STATGRAPH", "TEMPLATE.GRAPH", nullptr, 0, kGraphRootSize);
  return class_define(request, kSpec);
}

}  // namespace qor::graph
