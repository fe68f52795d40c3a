// The printer graph class, which renders stored graphs, and the printer graph view.
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::graph {

Status printer_graph_define_class(ClassRequest* request);
Status printer_graph_view_define_class(ClassRequest* request);

}  // namespace qor::graph
