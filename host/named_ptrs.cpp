// Named pointers of a task (the named store and what its handles publish),
// fixed-cell and general pools for the store's records, and the host's
// global lock, the map folder and numbers in fixed fields.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <string>

#include "host/host.h"
#include "host/internal.h"
#include "host/services.h"

namespace qor::host {
namespace {

// Kept for the life of the process: what a task publishes stays until the
// task ends, and the pointers stay reachable until then.
struct NamedPtrs {
  std::mutex mutex;
  // Keyed by the task's address first, so two tasks can use the same name without meeting. A
  // task's inner map appears with its first put.
  std::map<const TaskRecord*, std::map<std::string, void*>> by_task;
};
NamedPtrs& named_ptrs() {
  static auto* n = new NamedPtrs;
  return *n;
}

constexpr uint32_t kCellPoolMagic = 0x43504F4C;  // "CPOL"

// Cells come zeroed from the C heap; the pool knows every cell it gave so
// that a reset returns them all.
struct CellPool {
  // Must stay the first member: callers hold only its address, and the callbacks cast that address
  // back to the whole CellPool.
  HostAllocator allocator;
  // Lets host_pool_reset tell a cell pool from a general one, since both arrive as a plain
  // HostAllocator pointer.
  uint32_t magic = kCellPoolMagic;
  uint32_t cell_size = 0;
  std::set<void*> cells;
};

// Hands out a full cell whatever smaller size is asked for: with cell_size 64, a request for 10
// bytes gets 64 zeroed bytes and one for 65 gets null.
void* cell_allocate(HostAllocator* self, uint64_t size, uint32_t, uint64_t) {
  auto* pool = reinterpret_cast<CellPool*>(self);
  if (size > pool->cell_size) return nullptr;
  void* cell = std::calloc(1, pool->cell_size);
  if (cell == nullptr) return nullptr;
  try {
    pool->cells.insert(cell);
  } catch (const std::bad_alloc&) {
    // A cell missing from the set could be neither freed through the pool nor found by a reset, so
    // it goes straight back to the heap.
    std::free(cell);
    return nullptr;
  }
  return cell;
}

Status cell_free(HostAllocator* self, void* block, uint64_t, uint32_t) {
  auto* pool = reinterpret_cast<CellPool*>(self);
  // The erase doubles as the ownership test: a pointer from elsewhere, or a cell already freed, is
  // not in the set and is refused before it reaches free.
  if (block == nullptr || pool->cells.erase(block) == 0) return ST_ARG_REJECTED;
  std::free(block);
  return ST_OK;
}

}  // namespace
}  // namespace qor::host

namespace qor::hostimpl {

// The name is counted by length, and length 0 is accepted. ST_NOT_FOUND covers both a task with no
// entries and a missing name; a null that was put comes back as null with ST_OK.
Status host_named_ptr_get(TaskRecord* task, int32_t, const char* name, int32_t length,
                          void** out_pointer, int32_t) {
  if (out_pointer != nullptr) *out_pointer = nullptr;
  if (task == nullptr || name == nullptr || length < 0 || out_pointer == nullptr) {
    return ST_ARG_REJECTED;
  }
  host::NamedPtrs& all = host::named_ptrs();
  std::lock_guard lock(all.mutex);
  auto table = all.by_task.find(task);
  if (table == all.by_task.end()) return ST_NOT_FOUND;
  auto it = table->second.find(std::string(name, static_cast<size_t>(length)));
  if (it == table->second.end()) return ST_NOT_FOUND;
  *out_pointer = it->second;
  return ST_OK;
}

Status host_named_ptr_put(TaskRecord* task, int32_t, const char* name, int32_t length,
                          void* pointer) {
  if (task == nullptr || name == nullptr || length < 0) return ST_ARG_REJECTED;
  host::NamedPtrs& all = host::named_ptrs();
  std::lock_guard lock(all.mutex);
  try {
    // Replaces an earlier pointer under the same name. Only the address is kept, so the object it
    // pointed to is not freed here.
    all.by_task[task][std::string(name, static_cast<size_t>(length))] = pointer;
  } catch (const std::bad_alloc&) {
    return ST_NO_MEMORY;
  }
  return ST_OK;
}

Status host_named_ptr_remove(TaskRecord* task, const char* name, int32_t length) {
  if (task == nullptr || name == nullptr || length < 0) return ST_ARG_REJECTED;
  host::NamedPtrs& all = host::named_ptrs();
  std::lock_guard lock(all.mutex);
  auto table = all.by_task.find(task);
  if (table == all.by_task.end()) return ST_NOT_FOUND;
  return table->second.erase(std::string(name, static_cast<size_t>(length))) > 0 ? ST_OK
                                                                                 : ST_NOT_FOUND;
}

Status host_cellpool_create(HostAllocator** out_pool, uint32_t cell_size, uint32_t, uint32_t,
                            int32_t, TaskRecord*) {
  if (out_pool == nullptr || cell_size == 0) return ST_ARG_REJECTED;
  *out_pool = nullptr;
  auto* pool = new (std::nothrow) host::CellPool();
  if (pool == nullptr) return ST_NO_MEMORY;
  pool->allocator = {&host::cell_allocate, &host::cell_free};
  pool->cell_size = cell_size;
  *out_pool = &pool->allocator;
  return ST_OK;
}

Status host_pool_create(HostAllocator** out_pool, uint32_t initial, uint32_t increment,
                        int32_t flags, TaskRecord*) {
  if (out_pool == nullptr) return ST_ARG_REJECTED;
  *out_pool = static_cast<HostAllocator*>(host_heap_pool_create(initial, increment, flags));
  return *out_pool != nullptr ? ST_OK : ST_NO_MEMORY;
}

// A general pool (a heap pool) frees nothing before it is destroyed; a cell
// pool returns every cell.
Status host_pool_reset(HostAllocator* pool) {
  auto* cells = reinterpret_cast<host::CellPool*>(pool);
  if (cells == nullptr || cells->magic != host::kCellPoolMagic) return ST_ARG_REJECTED;
  for (void* cell : cells->cells) std::free(cell);
  // Without this a second reset would free the same cells again. The pool itself stays usable
  // afterwards.
  cells->cells.clear();
  return ST_OK;
}

// Nonzero takes the lock, zero releases it. The mutex is recursive, so a thread may take it again
// while holding it, and must release it as many times as it took it.
Status host_global_lock(int32_t take) {
  static std::recursive_mutex lock;
  if (take != 0) {
    lock.lock();
  } else {
    lock.unlock();
  }
  return ST_OK;
}

}  // namespace qor::hostimpl

namespace qor::host {
namespace {
std::string& map_folder_override() {
  static auto* folder = new std::string;
  return *folder;
}
}  // namespace

void map_folder_set(std::string_view folder) {
  map_folder_override() = std::string(folder);
}

std::string map_folder() {
  return map_folder_override().empty() ? std::string(QOR_MAP_DIR) : map_folder_override();
}

}  // namespace qor::host

namespace qor::hostimpl {

int32_t host_map_folder(char* out_path, int32_t size) {
  const std::string folder = host::map_folder();
  // The terminating zero needs room too: a folder of 10 characters fits a size of 11, while a size
  // of 10 gives -1 and leaves out_path unwritten.
  if (out_path == nullptr || size <= 0 || folder.size() >= static_cast<size_t>(size)) return -1;
  std::memcpy(out_path, folder.c_str(), folder.size() + 1);
  return static_cast<int32_t>(folder.size());
}

}  // namespace qor::hostimpl

namespace qor::hostimpl {

Status host_number_format_fixed(double value, int32_t decimals, char* field, int32_t width) {
  const int32_t w = width < 0 ? -width : width;
  if (field == nullptr || w <= 0 || w > 64) return ST_ARG_REJECTED;
  char text[80];
  int32_t n = -1;
  if (std::isnan(value)) {
    text[0] = '.';
    n = 1;
  } else if (decimals == 99) {
    // The most significant digits that fit.
    for (int32_t digits = 15; digits >= 1; --digits) {
      // For 3.14159265 in a width of 6, 15 digits give 10 characters; the text shrinks as digits
      // drop until 5 digits give "3.1416", which fits.
      n = std::snprintf(text, sizeof text, "%.*G", static_cast<int>(digits), value);
      if (n <= w) break;
    }
  } else {
    n = std::snprintf(text, sizeof text, "%.*f", static_cast<int>(std::clamp(decimals, 0, 30)),
                      value);
  }
  // snprintf returns the length the full text needs, so 1e100 with 2 decimals gives 104 although
  // text was cut, and the field fills with asterisks. As w is at most 64, a text that passes here
  // was held whole in the 80 bytes.
  if (n < 0 || n > w) {
    std::memset(field, '*', static_cast<size_t>(w));
    return ST_FIELD_OVERFLOW;
  }
  std::memset(field, ' ', static_cast<size_t>(w - n));
  std::memcpy(field + (w - n), text, static_cast<size_t>(n));
  return ST_OK;
}

}  // namespace qor::hostimpl
