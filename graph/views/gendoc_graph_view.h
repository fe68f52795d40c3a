// The generic-document graph view, parent of the destination families' graph views.
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::graph {

Status gendoc_graph_view_define_class(ClassRequest* request);

}  // namespace qor::graph
