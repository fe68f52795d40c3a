// The trace of the methods the event engine invokes on a document: one
// record per event, the methods in the order invoked (bound or not), handed
// to a sink when the event ends. Events nest (TRIGGER): each keeps its own list.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace qor::host {

using EventTraceSink = void (*)(void* context, void* document, std::string_view event_name,
                                int32_t part, const std::vector<int32_t>& methods);

// Starts (sink not null) or stops the trace.
void event_trace_set(EventTraceSink sink, void* context);

}  // namespace qor::host
