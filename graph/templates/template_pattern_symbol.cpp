#include "graph/templates/template_pattern_symbol.h"

#include "graph/templates/template_frame.h"

namespace qor::graph {

Status template_pattern_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = graph_template_spec("PATTERN", "TEMPLATE.TEMPLATE");
  return class_define(request, kSpec);
}

Status template_symbol_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = graph_template_spec("SYMBOL", "TEMPLATE.TEMPLATE");
  return class_define(request, kSpec);
}

}  // namespace qor::graph
