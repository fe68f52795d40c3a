// The graph view base class RPX.GRAPH_VIEW and the monospace view derived from it.
#pragma once
#include <cstdint>
#include <string_view>

#include "common/abi/class_register.h"
#include "common/abi/graph_view.h"
#include "common/abi/status.h"

namespace qor::graph {

Status graph_view_define_class(ClassRequest* request);
Status monospace_graph_view_define_class(ClassRequest* request);

// A zeroed block of the view's own, released when the view is destroyed;
// null when the allocator fails.
void* graph_view_alloc(GraphViewInstance* view, uint64_t size);
// Returns a block of graph_view_alloc before the view is destroyed.
void graph_view_free(GraphViewInstance* view, void* block);
// Writes a trace line for the method when bit 0 of the view's trace word is set.
void graph_view_trace(void* view, int32_t method, const char* text);
uint32_t graph_view_trace_word(GraphViewInstance* view);
// The text of a host string value (empty for none).
std::string_view graph_string_text(const HostString* value);
// The chart object of the first chart entry, or none.
void* graph_view_first_chart(const GraphViewInstance* view);
// Whether two host string values hold the same text.
bool graph_strings_equal(const HostString* a, const HostString* b);

}  // namespace qor::graph
