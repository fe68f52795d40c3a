// Objects read back inside a load: host_store_read_object creates a stored
// object in a memory context and runs its load; a heap pool given as that
// context keeps the objects until the pool is destroyed, which destroys
// them (a loaded graph root frees its children that way). The index of a
// string value in a save's object table is turned back by
// host_store_index_object.
#include <cstdint>
#include <vector>

#include "common/abi/arg_record.h"
#include "common/abi/template_part.h"
#include "host/host.h"
#include "host/services.h"
#include "host/store/store.h"

namespace qor::host {
namespace {

constexpr uint32_t kHeapPoolMagic = 0x48504F4C;  // "HPOL"

struct HeapPool {
  uint32_t magic = kHeapPoolMagic;
  std::vector<void*> objects;  // in creation order
};

HeapPool* heap_pool(void* context) {
  auto* pool = static_cast<HeapPool*>(context);
  return pool != nullptr && pool->magic == kHeapPoolMagic ? pool : nullptr;
}

}  // namespace
}  // namespace qor::host

namespace qor::hostimpl {

void* host_heap_pool_create(uint32_t, uint32_t, int32_t) {
  return new (std::nothrow) host::HeapPool();
}

// The objects go in the reverse of their creation order, so that nothing is
// destroyed before an object made after it that may still refer to it.
Status host_heap_pool_destroy(void* pool) {
  host::HeapPool* p = host::heap_pool(pool);
  if (p == nullptr) return pool == nullptr ? ST_OK : ST_ARG_REJECTED;
  for (auto it = p->objects.rbegin(); it != p->objects.rend(); ++it) host::object_destroy(*it);
  p->magic = 0;
  delete p;
  return ST_OK;
}

Status host_store_read_object(void* reader, void* memory_context, void** out_object,
                              void* load_context, void*, int32_t) {
  if (out_object == nullptr) return ST_ARG_REJECTED;
  *out_object = nullptr;
  StoreReader* r = host::store_handle_reader(reader);
  if (r == nullptr) r = static_cast<StoreReader*>(reader);
  const auto* context = static_cast<const host::LoadContext*>(load_context);
  if (r == nullptr || context == nullptr) return ST_ARG_REJECTED;
  ArgRecord extra = arg_handle(ARG_MEMORY_CONTEXT, memory_context);
  void* object = nullptr;
  Status s;
  try {
    s = host::reader_get_object(r, *context, &object, memory_context != nullptr ? 1 : 0, &extra);
    if (s >= 0 && object != nullptr) {
      if (host::HeapPool* pool = host::heap_pool(memory_context)) pool->objects.push_back(object);
    }
  } catch (const std::bad_alloc&) {
    if (object != nullptr) host::object_destroy(object);
    return ST_NO_MEMORY;
  }
  *out_object = object;
  return s;
}

Status host_store_index_object(void* load_context, HostString** out_value, int32_t index) {
  if (out_value == nullptr) return ST_ARG_REJECTED;
  *out_value = nullptr;
  const auto* context = static_cast<const host::LoadContext*>(load_context);
  if (context == nullptr) return ST_ARG_REJECTED;
  return host::load_context_value(*context, index, out_value);
}

Status host_grammar_register_debug(int32_t, int32_t, int32_t, void*) {
  return ST_OK;
}

}  // namespace qor::hostimpl
