// Callbacks, closures and function vectors of the module family. Every note,
// publication and call is kept so that the driver and the tests can show it.
#include <map>
#include <mutex>

#include "host/host.h"
#include "host/internal.h"
#include "host/services.h"

namespace qor::host {
namespace {
struct FunctionVectors {
  std::mutex mutex;
  std::map<uint32_t, std::pair<const void*, void*>> published;  // id -> table, module data
  std::vector<FunctionVectorEvent> events;
};
FunctionVectors& vectors() {
  static FunctionVectors v;
  return v;
}
}  // namespace

bool function_vector(uint32_t id, const void** table, void** module_data) {
  std::lock_guard lock(vectors().mutex);
  auto it = vectors().published.find(id);
  if (it == vectors().published.end()) return false;
  if (table != nullptr) *table = it->second.first;
  if (module_data != nullptr) *module_data = it->second.second;
  return true;
}

std::vector<FunctionVectorEvent> function_vector_events() {
  std::lock_guard lock(vectors().mutex);
  return vectors().events;
}

}  // namespace qor::host

namespace qor::hostimpl {

using host::FunctionVectorEvent;

Status host_module_record_hook(void*) {
  return ST_OK;
}

Status host_component_note(uint32_t id, const char* text, int32_t) {
  std::lock_guard lock(host::vectors().mutex);
  FunctionVectorEvent e{FunctionVectorEvent::Note, id};
  e.text = text != nullptr ? text : "";
  host::vectors().events.push_back(e);
  return ST_OK;
}

Status host_function_vector_publish(uint32_t id, const void* table, void* module_data) {
  std::lock_guard lock(host::vectors().mutex);
  host::vectors().published[id] = {table, module_data};
  FunctionVectorEvent e{FunctionVectorEvent::Publish, id};
  e.table = table;
  host::vectors().events.push_back(e);
  return ST_OK;
}

// The host routes nothing through a published vector yet: a call through a
// published vector succeeds, any other is answered as not found.
Status host_function_vector_call(uint32_t id, void* a, void* b, void* c) {
  std::lock_guard lock(host::vectors().mutex);
  FunctionVectorEvent e{FunctionVectorEvent::Call, id};
  e.args[0] = a;
  e.args[1] = b;
  e.args[2] = c;
  host::vectors().events.push_back(e);
  return host::vectors().published.count(id) != 0 ? ST_OK : ST_NOT_FOUND;
}

}  // namespace qor::hostimpl
