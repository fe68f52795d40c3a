// Callbacks, closures and function vectors of the module family.
#include <map>
#include <mutex>

#include "host/internal.h"
#include "host/services.h"

namespace qor::host {
namespace {
struct FunctionVectors {
  std::mutex mutex;
  std::map<uint32_t, std::pair<const void*, void*>> published;  // id -> table, module data
  std::map<uint32_t, std::string> notes;
};
FunctionVectors& vectors() {
  static FunctionVectors v;
  return v;
}
}  // namespace
}  // namespace qor::host

namespace qor::hostimpl {

Status host_module_record_hook(void*) {
  return ST_OK;
}

Status host_component_note(uint32_t id, const char* text, int32_t) {
  std::lock_guard lock(host::vectors().mutex);
  host::vectors().notes[id] = text != nullptr ? text : "";
  return ST_OK;
}

Status host_function_vector_publish(uint32_t id, const void* table, void* module_data) {
  std::lock_guard lock(host::vectors().mutex);
  host::vectors().published[id] = {table, module_data};
  return ST_OK;
}

// Nothing is routed through a published vector yet: the call is answered as
// not found.
Status host_function_vector_call(uint32_t id, void*, void*, void*) {
  std::lock_guard lock(host::vectors().mutex);
  return host::vectors().published.count(id) != 0 ? ST_OK : ST_NOT_FOUND;
}

}  // namespace qor::hostimpl
