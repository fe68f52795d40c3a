// Objects read back inside a load: host_store_read_object creates a stored
// object in a memory context and runs its load; a heap pool given as that
// context keeps the objects until the pool is destroyed, which destroys
// them (a loaded graph root frees its children that way). The index of a
// string value in a save's object table is turned back by
// host_store_index_object.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <unordered_map>
#include <vector>

#include "common/abi/arg_record.h"
#include "common/abi/host_vector.h"
#include "common/abi/template_part.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/services.h"
#include "host/store/store.h"

namespace qor::host {
namespace {

constexpr uint32_t kHeapPoolMagic = 0x48504F4C;  // "HPOL"

// A heap pool is also an allocator (its first field), so that a load can
// take the blocks of its arrays from the memory context it was given; the
// blocks go when the pool goes.
struct HeapPool {
  HostAllocator allocator;
  uint32_t magic = kHeapPoolMagic;
  uint64_t next = 0;
  std::map<uint64_t, void*> objects;  // by creation order
  std::vector<void*> blocks;
};

void* pool_allocate(HostAllocator* self, uint64_t size, uint32_t, uint64_t) {
  auto* pool = reinterpret_cast<HeapPool*>(self);
  void* block = std::calloc(1, size > 0 ? size : 1);
  if (block == nullptr) return nullptr;
  try {
    pool->blocks.push_back(block);
  } catch (const std::bad_alloc&) {
    std::free(block);
    return nullptr;
  }
  return block;
}

// A block stays until the pool is destroyed.
Status pool_free(HostAllocator*, void*, uint64_t, uint32_t) {
  return ST_OK;
}

struct PoolPlace {
  HeapPool* pool;
  uint64_t order;
};

// Every pooled object with its pool, so that an object destroyed on its own
// (by the object that owns it) is not destroyed again with the pool.
std::unordered_map<void*, PoolPlace>& pooled() {
  static std::unordered_map<void*, PoolPlace> map;
  return map;
}

HeapPool* heap_pool(void* context) {
  auto* pool = static_cast<HeapPool*>(context);
  return pool != nullptr && pool->magic == kHeapPoolMagic ? pool : nullptr;
}

void pool_keep(HeapPool* pool, void* object) {
  const uint64_t order = pool->next++;
  pool->objects.emplace(order, object);
  pooled()[object] = {pool, order};
}

}  // namespace

// Pools that belong to an object (the memory context of a loaded item).
std::unordered_map<void*, void*>& attached() {
  static std::unordered_map<void*, void*> map;
  return map;
}

void heap_pool_attach(void* object, void* pool) {
  attached()[object] = pool;
}

void heap_pool_forget(void* object) {
  auto& map = pooled();
  if (!map.empty()) {
    auto it = map.find(object);
    if (it != map.end()) {
      it->second.pool->objects.erase(it->second.order);
      map.erase(it);
    }
  }
  auto& owners = attached();
  if (owners.empty()) return;
  auto own = owners.find(object);
  if (own == owners.end()) return;
  void* pool = own->second;
  owners.erase(own);
  hostimpl::host_heap_pool_destroy(pool);
}

}  // namespace qor::host

namespace qor::hostimpl {

void* host_heap_pool_create(uint32_t, uint32_t, int32_t) {
  auto* pool = new (std::nothrow) host::HeapPool();
  if (pool != nullptr) pool->allocator = {&host::pool_allocate, &host::pool_free};
  return pool;
}

void* host_heap_pool_alloc(void* pool, uint64_t size) {
  host::HeapPool* p = host::heap_pool(pool);
  if (p == nullptr || size > (1ull << 31)) return nullptr;
  return host::pool_allocate(&p->allocator, size, 0, 0);
}

// The objects go in the reverse of their creation order, so that nothing is
// destroyed before an object made after it that may still refer to it.
Status host_heap_pool_destroy(void* pool) {
  host::HeapPool* p = host::heap_pool(pool);
  if (p == nullptr) return pool == nullptr ? ST_OK : ST_ARG_REJECTED;
  // Destroying one object may destroy others of the pool that it owns; they
  // leave the pool as they go.
  while (!p->objects.empty()) {
    void* object = std::prev(p->objects.end())->second;
    host::object_destroy(object);
    host::heap_pool_forget(object);  // also when its destroy stopped early
  }
  for (void* block : p->blocks) std::free(block);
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
      if (host::HeapPool* pool = host::heap_pool(memory_context)) host::pool_keep(pool, object);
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
