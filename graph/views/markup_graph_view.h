// The markup graph view.
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::graph {

Status markup_graph_view_define_class(ClassRequest* request);

}  // namespace qor::graph
