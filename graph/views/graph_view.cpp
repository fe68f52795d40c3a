#include "graph/views/graph_view.h"

#include "common/class_define.h"
#include "graph/graph_classes.h"

namespace qor::graph {

Status graph_view_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "RPX",
                                      .class_name = "GRAPH_VIEW",
                                      .parent = "RPX.VIEW",
                                      .module_text = kModuleText};
  return class_define(request, kSpec);
}

Status monospace_graph_view_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "MONOSPACE",
                                      .class_name = "GRAPH_VIEW",
                                      .parent = "RPX.GRAPH_VIEW",
                                      .module_text = kModuleText};
  return class_define(request, kSpec);
}

}  // namespace qor::graph
