// A growable array of pointers that a record embeds (PtrArray, every field
// 0 at the start); it holds pointers and owns none. Its storage comes from
// the host allocator the array is given.
#pragma once
#include <cstdint>

#include "common/abi/host_vector.h"
#include "common/abi/script_document.h"
#include "common/abi/status.h"

namespace qor {

int32_t ptr_array_init(PtrArray* array, int32_t capacity, HostAllocator* allocator);
// The new count; 0 when the array had to grow and could not (it then keeps
// its entries and its count as they were).
int32_t ptr_array_push(PtrArray* array, void* pointer);
void* ptr_array_pop(PtrArray* array);  // null when it is empty
// Removes n entries from index on; the new count, or ST_ARG_REJECTED for a
// range that is not inside the entries.
int32_t ptr_array_remove_range(PtrArray* array, int32_t index, int32_t n);
int32_t ptr_array_free(PtrArray* array);

}  // namespace qor
