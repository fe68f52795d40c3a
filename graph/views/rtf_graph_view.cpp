/*
 * Registers RTF.GRAPH_VIEW under GENDOC.GRAPH_VIEW through class_define, with a static
 * specification that lists no methods and no instance size of its own.
 */
#include "graph/views/rtf_graph_view.h"

#include "common/class_define.h"
#include "graph/graph_classes.h"

namespace qor::graph {

Status rtf_graph_view_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "RTF",
                                      .class_name = "GRAPH_VIEW",
                                      .parent = "GENDOC.GRAPH_VIEW",
                                      .module_text = kModuleText};
  return class_define(request, kSpec);
}

}  // namespace qor::graph
