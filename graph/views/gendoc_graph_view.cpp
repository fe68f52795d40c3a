#include "graph/views/gendoc_graph_view.h"

#include "common/class_define.h"
#include "graph/graph_classes.h"

namespace qor::graph {

Status gendoc_graph_view_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "GENDOC",
                                      .class_name = "GRAPH_VIEW",
                                      .parent = "RPX.GRAPH_VIEW",
                                      .module_text = kModuleText};
  return class_define(request, kSpec);
}

}  // namespace qor::graph
