// The named store's records: one store per task, handles, items and
// reference-counted values. Access-method modules receive handles and read
// items and values directly, so every field sits at a fixed offset.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/abi/host_vector.h"
#include "common/abi/status.h"

namespace qor {

// The task's store is entered under this name, passed with its terminating
// zero byte (19 bytes).
inline constexpr char kNamedStoreName[] = "_BCX_FACTORY_DATA_";
inline constexpr int32_t kNamedStoreNameLength = 19;
inline constexpr char kStoreHandlePrefix[] = "Gmb4D9L";
inline constexpr int32_t kStoreFullNameLimit = 256;
inline constexpr int32_t kStoreHandleCellBytes = 144;
inline constexpr int32_t kStoreFreeCellLimit = 16;
// Not-found status of the named pointer table, compared under the mask.
inline constexpr uint32_t kNamedPtrStatusMask = 0x803fffffu;

// Called when a value's last reference goes: (user, data, length).
using StoreReleaseFn = Status (*)(void* user, void* data, int64_t length);

struct StoreHandle;

struct NamedStore {
  int32_t key_counter;
  int32_t pad0;
  HostAllocator* cell_pool;  // 144-byte handle cells
  StoreHandle* ring;         // most recently opened handle
  void* module_release;      // host callback of the module release routine
};
static_assert(sizeof(NamedStore) == 32);
static_assert(offsetof(NamedStore, cell_pool) == 8);
static_assert(offsetof(NamedStore, ring) == 16);
static_assert(offsetof(NamedStore, module_release) == 24);

struct StoreItem;
struct StoreValue;

struct StoreHandle {
  StoreHandle* previous;
  StoreHandle* next;
  char name[24];  // not terminated
  int32_t name_length;
  int32_t pad0;
  NamedStore* store;
  TaskRecord* owner;
  void* reserved0;
  int32_t key;
  int32_t pad1;
  HostAllocator* value_pool;
  void* reserved1;
  StoreValue* last_module;  // no reference held
  StoreItem* items;         // most recently added item
  StoreItem* last_item;
  StoreValue* current;
  StoreValue* free_cells;  // linked through their first word
  int32_t free_count;
  int32_t pad2;
};
static_assert(sizeof(StoreHandle) == kStoreHandleCellBytes);
static_assert(offsetof(StoreHandle, name) == 16);
static_assert(offsetof(StoreHandle, name_length) == 40);
static_assert(offsetof(StoreHandle, store) == 48);
static_assert(offsetof(StoreHandle, owner) == 56);
static_assert(offsetof(StoreHandle, reserved0) == 64);
static_assert(offsetof(StoreHandle, key) == 72);
static_assert(offsetof(StoreHandle, value_pool) == 80);
static_assert(offsetof(StoreHandle, reserved1) == 88);
static_assert(offsetof(StoreHandle, last_module) == 96);
static_assert(offsetof(StoreHandle, items) == 104);
static_assert(offsetof(StoreHandle, last_item) == 112);
static_assert(offsetof(StoreHandle, current) == 120);
static_assert(offsetof(StoreHandle, free_cells) == 128);
static_assert(offsetof(StoreHandle, free_count) == 136);

struct StoreItem {
  StoreItem* previous;
  StoreItem* next;
  int64_t key_allocated;
  int64_t key_length;
  char* key;  // the bytes at offset 80
  uint8_t reserved[32];
  StoreValue* value;
  // key bytes follow
};
static_assert(sizeof(StoreItem) == 80);
static_assert(offsetof(StoreItem, key_allocated) == 16);
static_assert(offsetof(StoreItem, key_length) == 24);
static_assert(offsetof(StoreItem, key) == 32);
static_assert(offsetof(StoreItem, reserved) == 40);
static_assert(offsetof(StoreItem, value) == 72);

struct StoreValue {
  // The reference count; on the free list the word links to the next cell.
  union {
    int32_t count;
    StoreValue* next_free;
  };
  uintptr_t data;  // bit 0 set: inline copy at offset 48
  int32_t length;
  int32_t pad0;
  StoreReleaseFn release;
  void* user;
  StoreHandle* owner;
  // inline data follow
};
static_assert(sizeof(StoreValue) == 48);
static_assert(offsetof(StoreValue, data) == 8);
static_assert(offsetof(StoreValue, length) == 16);
static_assert(offsetof(StoreValue, release) == 24);
static_assert(offsetof(StoreValue, user) == 32);
static_assert(offsetof(StoreValue, owner) == 40);

// The data of a value, with the inline marker bit cleared.
inline void* store_value_data(const StoreValue* value) {
  return reinterpret_cast<void*>(value->data & ~static_cast<uintptr_t>(1));
}

// --- access-method modules

// The module's function table, written by the module's entry on request 3.
using AccessInitFn = Status (*)(StoreHandle* handle);
using AccessTerminateFn = Status (*)(void* user, void* record, int64_t length);
using AccessOpenFn = Status (*)(StoreHandle* handle, const char* text, int64_t length,
                                StoreValue** out_value);
// entry(request, block, &status): block holds three pointers, where the
// module writes its table, where it writes its status, and null.
using AccessEntryFn = void (*)(int32_t request, void** block, Status* status);
inline constexpr int32_t kAccessRequestTable = 3;

struct AccessMethodRecord {
  char name[8];  // not terminated
  void* module;  // the host loader's handle; null while not loaded
  void* reserved;
  void* table[8];  // 0 init, 1 terminate, 2 open
};
static_assert(sizeof(AccessMethodRecord) == 88);
static_assert(offsetof(AccessMethodRecord, module) == 8);
static_assert(offsetof(AccessMethodRecord, table) == 24);

// The item key of a module value: this prefix and the 8-byte module name.
inline constexpr char kAccessItemPrefix[] = "_GSDqLbO";
inline constexpr int32_t kAccessItemKeyLength = 16;

// --- the map access method's items

inline constexpr char kMapItemLatLon[] = "AMMAP_LATLON";
inline constexpr char kMapItemWkbAlloc[] = "AMMAP_WKB_ALLOC";
inline constexpr char kMapItemWhere[] = "AMMAP_WHERE";

// The module asks for the geometry buffer through callback(context, size, &buffer).
using MapWkbAllocFn = Status (*)(void* context, int64_t size, void** out_buffer);

struct WkbAllocBlock {
  void* callback;  // host callback of map_wkb_alloc
  void* context;   // the block itself
  uint8_t* buffer;
  int32_t capacity;
  int32_t pad0;
  StoreHandle* handle;
  int32_t overflow;
  int32_t pad1;
};
static_assert(sizeof(WkbAllocBlock) == 48);
static_assert(offsetof(WkbAllocBlock, context) == 8);
static_assert(offsetof(WkbAllocBlock, buffer) == 16);
static_assert(offsetof(WkbAllocBlock, capacity) == 24);
static_assert(offsetof(WkbAllocBlock, handle) == 32);
static_assert(offsetof(WkbAllocBlock, overflow) == 40);

}  // namespace qor
