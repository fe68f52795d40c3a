// The event engine's method trace (host_event_trace_*): nothing is kept
// unless a sink is set.
#include "host/document/event_trace.h"

#include "host/services.h"

namespace qor::host {
namespace {

struct Trace {
  EventTraceSink sink = nullptr;
  void* context = nullptr;
  std::vector<std::vector<int32_t>> open;  // one list per event in progress
  size_t depth = 0;
};

Trace& trace() {
  static Trace t;
  return t;
}

}  // namespace

void event_trace_set(EventTraceSink sink, void* context) {
  Trace& t = trace();
  t.sink = sink;
  t.context = context;
  t.depth = 0;
}

}  // namespace qor::host

namespace qor::hostimpl {

int32_t host_event_trace_begin(void*) {
  host::Trace& t = host::trace();
  if (t.sink == nullptr) return 0;
  if (t.open.size() <= t.depth) t.open.resize(t.depth + 1);
  t.open[t.depth++].clear();
  return 1;
}

void host_event_trace_method(void*, int32_t method) {
  host::Trace& t = host::trace();
  if (t.sink == nullptr || t.depth == 0) return;
  t.open[t.depth - 1].push_back(method);
}

void host_event_trace_end(void* document, const char* name, uint32_t length, int32_t part) {
  host::Trace& t = host::trace();
  if (t.sink == nullptr || t.depth == 0) return;
  --t.depth;
  t.sink(t.context, document, std::string_view(name != nullptr ? name : "", length), part,
         t.open[t.depth]);
}

}  // namespace qor::hostimpl
