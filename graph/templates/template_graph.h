// The graph root TEMPLATE.GRAPH: the root of a graph template tree.
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::graph {

Status template_graph_define_class(ClassRequest* request);

}  // namespace qor::graph
