/*
 * Registers two PRINTER classes, GRAPH and GRAPH_VIEW, each under the GENDOC class of the same
 * name, by handing class_define a static specification that names no methods and no instance size
 * of its own, so those fields keep their defaults.
 */
#include "graph/views/printer_graph.h"

#include "common/class_define.h"
#include "graph/graph_classes.h"

namespace qor::graph {

Status printer_graph_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "PRINTER",
                                      .class_name = "GRAPH",
                                      .parent = "GENDOC.GRAPH",
                                      .module_text = kModuleText};
  return class_define(request, kSpec);
}

Status printer_graph_view_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "PRINTER",
                                      .class_name = "GRAPH_VIEW",
                                      .parent = "GENDOC.GRAPH_VIEW",
                                      .module_text = kModuleText};
  return class_define(request, kSpec);
}

}  // namespace qor::graph
