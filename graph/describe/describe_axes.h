// The axes of the graph description and the tick value texts of a run.
#pragma once
#include <cstdint>
#include <string_view>

#include "common/abi/class_node.h"
#include "common/abi/graph_view.h"
#include "common/abi/host_types.h"
#include "common/abi/status.h"

namespace qor::graph {

Status gendoc_write_axes(void* view, const BindingData* data, int32_t number, int32_t count,
                         ArgRecord* args);
Status gendoc_write_tick_values(void* view, const BindingData* data, int32_t number, int32_t count,
                                ArgRecord* args);

// One empty element describing a line: hidden, its colour and thickness;
// nothing when it is shown with no colour and a thickness of 1 or less.
Status write_line_element(void* view, GraphViewInstance* v, int32_t hidden,
                          const HostString* colour, int32_t thickness, std::string_view name);

// Makes the "CX" colour the text attribute state the next text writer uses.
void text_state_set(GraphViewInstance* v, std::string_view colour);

}  // namespace qor::graph
