// The graph view base class RPX.GRAPH_VIEW and the monospace view derived from it.
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::graph {

Status graph_view_define_class(ClassRequest* request);
Status monospace_graph_view_define_class(ClassRequest* request);

}  // namespace qor::graph
