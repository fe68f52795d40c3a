#include "graph/views/graph_image.h"

#include "common/class_define.h"
#include "graph/graph_classes.h"

namespace qor::graph {

Status graph_image_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "RPX",
                                      .class_name = "GRAPH_IMAGE",
                                      .parent = "RPX.RPX",
                                      .module_text = kModuleText};
  return class_define(request, kSpec);
}

}  // namespace qor::graph
