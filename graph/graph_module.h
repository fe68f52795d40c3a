// The graph module's frame and class dispatcher.
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::graph {

// Flag 0 publishes the converter table; any other flag serves the graph
// template, graph view, printer graph and graph image classes.
Status graph_handle_class_request(int32_t flag, ClassRequest** request_cell);

}  // namespace qor::graph
