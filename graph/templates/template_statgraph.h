// The statistical graph template TEMPLATE.STATGRAPH, derived from the graph root.
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::graph {

Status template_statgraph_define_class(ClassRequest* request);

}  // namespace qor::graph
