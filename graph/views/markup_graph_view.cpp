#include "graph/views/markup_graph_view.h"

#include "common/class_define.h"
#include "graph/graph_classes.h"

namespace qor::graph {

Status markup_graph_view_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "MARKUP",
                                      .class_name = "GRAPH_VIEW",
                                      .parent = "GENDOC.GRAPH_VIEW",
                                      .module_text = kModuleText};
  return class_define(request, kSpec);
}

}  // namespace qor::graph
