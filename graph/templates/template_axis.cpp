#include "graph/templates/template_axis.h"

#include "graph/templates/template_frame.h"

namespace qor::graph {

Status template_axis_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = graph_template_spec("AXIS", "TEMPLATE.TEMPLATE");
  return class_define(request, kSpec);
}

Status template_refline_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = graph_template_spec("REFLINE", "TEMPLATE.TEMPLATE");
  return class_define(request, kSpec);
}

}  // namespace qor::graph
