/*
 * Keeps a growable array of untyped pointers in memory from a host allocator. ptr_array_init sets
 * the allocator that later growth and ptr_array_free use, so it has to come first. The array owns
 * its block but not the pointers' targets, which are left alone when entries are removed or the
 * array is freed.
 */
#include "common/ptr_array.h"

#include <cstring>

#include "common/host.h"
#include "common/support.h"

namespace qor {
namespace {

constexpr int32_t kFirstGrowth = 25;
constexpr uint32_t kResizeFlags = 6;

}  // namespace

int32_t ptr_array_init(PtrArray* array, int32_t capacity, HostAllocator* allocator) {
  array->allocator = allocator;
  array->capacity = capacity;
  array->count = 0;
  if (capacity != 0) {
    array->entries = static_cast<void**>(
        pool_alloc(allocator, static_cast<uint64_t>(capacity) * sizeof(void*), ALLOC_BYTES));
    // A failed allocation is not reported; with capacity 0 the first push tries to grow again.
    if (array->entries == nullptr) array->capacity = 0;
  }
  return 0;
}

int32_t ptr_array_push(PtrArray* array, void* pointer) {
  const int32_t count = array->count + 1;
  if (count > array->capacity) {
    // Starting from 0 the capacity goes 25, 75, 175. Push returns the new count, and 0 if growth
    // fails.
    const int32_t grown = 2 * array->capacity + kFirstGrowth;
    void* block = host_memory_resize(array->allocator, array->entries,
                                     static_cast<uint64_t>(array->capacity) * sizeof(void*),
                                     static_cast<uint64_t>(grown) * sizeof(void*), kResizeFlags);
    // A failed growth keeps what the array held.
    if (block == nullptr) return 0;
    array->entries = static_cast<void**>(block);
    array->capacity = grown;
  }
  array->count = count;
  if (array->entries == nullptr) return count;
  array->entries[count - 1] = pointer;
  return count;
}

void* ptr_array_pop(PtrArray* array) {
  if (array->count <= 0 || array->entries == nullptr) return nullptr;
  --array->count;
  return array->entries[array->count];
}

int32_t ptr_array_remove_range(PtrArray* array, int32_t index, int32_t n) {
  // Comparing with count - index avoids overflow in index + n and also rejects an index past the
  // end.
  if (index < 0 || n < 0 || n > array->count - index) return ST_ARG_REJECTED;
  // With count 10, index 2 and n 3, the last 5 entries move down to index 2 and the count becomes
  // 7.
  const int32_t after = array->count - index - n;
  if (after > 0) {
    std::memmove(array->entries + index, array->entries + index + n,
                 static_cast<size_t>(after) * sizeof(void*));
  }
  array->count -= n;
  return array->count;
}

int32_t ptr_array_free(PtrArray* array) {
  if (array->entries != nullptr) {
    pool_free(array->allocator, array->entries, static_cast<uint64_t>(-1), FREE_UNSIZED);
  }
  array->entries = nullptr;
  array->count = array->capacity = 0;
  return 0;
}

}  // namespace qor
