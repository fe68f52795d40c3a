// The graph root's methods that turn arrays of pattern and symbol
// definition records into pattern and symbol children.
#pragma once
#include "common/abi/arg_record.h"
#include "common/abi/class_node.h"

namespace qor::graph {

Status template_graph_add_pattern(void* root, const BindingData* data, int32_t method,
                                  int32_t count, ArgRecord* args);
Status template_graph_add_symbol(void* root, const BindingData* data, int32_t method, int32_t count,
                                 ArgRecord* args);

}  // namespace qor::graph
