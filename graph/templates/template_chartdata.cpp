#include "graph/templates/template_chartdata.h"

#include "graph/templates/template_frame.h"

namespace qor::graph {

Status template_chartdata_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = graph_template_spec("CHARTDATA", "TEMPLATE.TEMPLATE");
  return class_define(request, kSpec);
}

Status template_chartdatarole_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = graph_template_spec("CHARTDATAROLE", "TEMPLATE.TEMPLATE");
  return class_define(request, kSpec);
}

}  // namespace qor::graph
