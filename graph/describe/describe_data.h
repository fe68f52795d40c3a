// The graph data writers of the description: "GraphData" with its
// variables (2592), the chart data list (2593) and the values of one
// observation (767).
#pragma once
#include <cstdint>

#include "common/abi/class_node.h"
#include "common/abi/status.h"

namespace qor::graph {

Status gendoc_write_graph_data(void* view, const BindingData* data, int32_t number, int32_t count,
                               ArgRecord* args);
Status gendoc_write_chart_data_list(void* view, const BindingData* data, int32_t number,
                                    int32_t count, ArgRecord* args);
Status gendoc_write_data_model_values(void* view, const BindingData* data, int32_t number,
                                      int32_t count, ArgRecord* args);

}  // namespace qor::graph
