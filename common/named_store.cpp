// The named store and the access-module loader. Reference counts, rings and
// caches change without a lock; only the release of a value (its callback
// and the return of its memory) runs under the host's global lock.
#include "common/named_store.h"

#include <algorithm>
#include <cstring>

#include "common/host.h"
#include "common/support.h"

namespace qor {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr int32_t kPrefixLength = 7;
constexpr int32_t kModuleValueBytes = static_cast<int32_t>(sizeof(AccessMethodRecord));
// A positive status, so a test for s < 0 lets it through; access_method_open compares with ST_OK
// to stop on it.
constexpr Status kNoAccessMethod = 0x40803;

// The name an item is published under. The length is carried along because a text that fills the
// buffer has no terminator.
struct FullName {
  char text[kStoreFullNameLimit];
  int32_t length;
};

// Handle name followed by the key, cut to 256 bytes in all.
FullName full_name(const StoreHandle* handle, const char* key, int32_t key_length) {
  FullName n{};
  std::memcpy(n.text, handle->name, static_cast<size_t>(handle->name_length));
  // An 8-byte handle name leaves 248 bytes, so a 300-byte key is cut to 248. Keys that agree up to
  // the cut share one table entry.
  const int32_t room = kStoreFullNameLimit - handle->name_length;
  const int32_t take = std::clamp(key_length, 0, room);
  if (take > 0) std::memcpy(n.text + handle->name_length, key, static_cast<size_t>(take));
  n.length = handle->name_length + take;
  return n;
}

// Makes the pool on first need, so a handle without values or items has none. Both kinds of block
// come from it.
Status value_pool_ensure(StoreHandle* handle) {
  if (handle->value_pool != nullptr) return ST_OK;
  return host_pool_create(&handle->value_pool, 0x400, 0x1000, 2, handle->owner);
}

void free_block(HostAllocator* pool, void* block, int64_t size) {
  pool->free(pool, block, static_cast<uint64_t>(size < 0 ? -size : size), size < 0 ? 4 : 0);
}

// Also drops last_item, because access_method_open trusts that pointer without a table lookup and
// could otherwise match a removed item.
void item_unlink(StoreHandle* handle, StoreItem* item) {
  if (item->previous != nullptr) item->previous->next = item->next;
  if (item->next != nullptr) item->next->previous = item->previous;
  if (handle->items == item) handle->items = item->next;
  item->previous = item->next = nullptr;
  if (handle->last_item == item) handle->last_item = nullptr;
}

// The newest item becomes last_item, so a following request for the same key can skip the table
// lookup.
void item_link(StoreHandle* handle, StoreItem* item) {
  item->next = handle->items;
  item->previous = nullptr;
  if (handle->items != nullptr) handle->items->previous = item;
  handle->items = item;
  handle->last_item = item;
}

// A new item holding `value` (no reference taken yet), published under its
// full name and linked at the head of the handle's ring.
Status item_add(StoreHandle* handle, const char* key, int32_t key_length, StoreValue* value,
                const FullName& name, StoreItem** out_item) {
  *out_item = nullptr;
  Status s = value_pool_ensure(handle);
  if (s < 0) return s;
  // Item and key share one block, with the key bytes right after the StoreItem. One free returns
  // both, and the caller's key need not outlive the call.
  const int64_t size = static_cast<int64_t>(key_length) + static_cast<int64_t>(sizeof(StoreItem));
  auto* item = static_cast<StoreItem*>(
      handle->value_pool->allocate(handle->value_pool, static_cast<uint64_t>(size), 0x2000, 0));
  if (item == nullptr) return ST_NO_MEMORY;
  item->key_allocated = key_length;
  item->key_length = key_length;
  item->key = reinterpret_cast<char*>(item + 1);
  if (key_length > 0) std::memcpy(item->key, key, static_cast<size_t>(key_length));
  item->value = value;
  // Publishing comes before linking: if the table refuses the name, the item is in no ring yet and
  // freeing its block undoes the work.
  s = host_named_ptr_put(handle->owner, 1, name.text, name.length, item);
  if (s < 0) {
    free_block(handle->value_pool, item, size);
    return s;
  }
  item_link(handle, item);
  *out_item = item;
  return ST_OK;
}

}  // namespace

// Finds the task's store in its named pointer table, or makes it on the first open, then adds a
// handle under a name of its own. Handles of one task share the store and its cell pool.
Status named_store_open(TaskRecord* task, StoreHandle** out_handle) {
  if (out_handle == nullptr) return ST_ARG_REJECTED;
  *out_handle = nullptr;
  if (task == nullptr) return ST_ARG_REJECTED;
  void* found = nullptr;
  Status s = host_named_ptr_get(task, 2, kNamedStoreName, kNamedStoreNameLength, &found, 0);
  auto* store = static_cast<NamedStore*>(found);
  // Not found leads on to creating the store. The comparison goes by the masked part of the
  // status; a status that is neither this nor ST_OK goes back to the caller.
  if (s != ST_OK && (static_cast<uint32_t>(s) & kNamedPtrStatusMask) !=
                        (static_cast<uint32_t>(ST_NOT_FOUND) & kNamedPtrStatusMask)) {
    return s;
  }
  if (store == nullptr) {
    HostAllocator* cells = nullptr;
    s = host_cellpool_create(&cells, kStoreHandleCellBytes, 16, 64, 2, task);
    if (s != 0) return s;
    store = static_cast<NamedStore*>(
        task->allocator->allocate(task->allocator, sizeof(NamedStore), ALLOC_BYTES, 0));
    if (store == nullptr) {
      host_heap_pool_destroy(cells);
      return ST_NO_MEMORY;
    }
    store->cell_pool = cells;
    // An unpublished store could not be found by later opens, so on failure the store and its cell
    // pool are both given back.
    if (host_named_ptr_put(task, 1, kNamedStoreName, kNamedStoreNameLength, store) < 0) {
      task->allocator->free(task->allocator, store, sizeof(NamedStore), 0);
      host_heap_pool_destroy(cells);
      return ST_NO_MEMORY;
    }
  }
  auto* handle = static_cast<StoreHandle*>(
      store->cell_pool->allocate(store->cell_pool, kStoreHandleCellBytes, 0x2000, 0));
  if (handle == nullptr) return ST_NO_MEMORY;
  handle->key = ++store->key_counter;
  std::memcpy(handle->name, kStoreHandlePrefix, kPrefixLength);
  int32_t n = kPrefixLength;
  // Digits are written lowest first: key 0x1A gives the suffix "A1". The reversed order still
  // gives different keys different names.
  for (uint32_t k = static_cast<uint32_t>(handle->key); k != 0; k >>= 4) {
    handle->name[n++] = kHexDigits[k & 15];
  }
  handle->name_length = n;
  // The handle joins the ring after its name is published, so a refusal here leaves just the cell
  // to return.
  s = host_named_ptr_put(task, 1, handle->name, handle->name_length, handle);
  if (s < 0) {
    store->cell_pool->free(store->cell_pool, handle, kStoreHandleCellBytes, 0);
    return s;
  }
  handle->owner = task;
  handle->store = store;
  handle->next = store->ring;
  if (store->ring != nullptr) store->ring->previous = handle;
  store->ring = handle;
  *out_handle = handle;
  return ST_OK;
}

// Takes the handle out of the table and the ring, then drops its items while the value pool still
// exists, since releasing a value returns memory to that pool. Items and remaining values go with
// the pool, so a value of this handle must not be used afterwards, even by a holder of a
// reference.
void named_store_close(StoreHandle* handle) {
  if (handle == nullptr) return;
  NamedStore* store = handle->store;
  host_named_ptr_remove(handle->owner, handle->name, handle->name_length);
  if (handle->previous != nullptr) handle->previous->next = handle->next;
  if (handle->next != nullptr) handle->next->previous = handle->previous;
  if (store->ring == handle) store->ring = handle->next;
  while (StoreItem* item = handle->items) {
    // Rebuilt from the stored key, the name is cut in the same way as in named_store_put and so
    // matches the published entry.
    const FullName name = full_name(handle, item->key, static_cast<int32_t>(item->key_length));
    host_named_ptr_remove(handle->owner, name.text, name.length);
    item_unlink(handle, item);
    named_store_value_release(item->value);
  }
  host_heap_pool_destroy(handle->value_pool);
  store->cell_pool->free(store->cell_pool, handle, kStoreHandleCellBytes, 0);
  // With no handle left, the cells are reset together and numbering starts again from 1. The store
  // itself stays published for the next open.
  if (store->ring == nullptr) {
    if (store->module_release != nullptr) host_callback_free(store->module_release);
    store->module_release = nullptr;
    host_pool_reset(store->cell_pool);
    store->key_counter = 0;
  }
}

TaskRecord* named_store_owner(const StoreHandle* handle) {
  return handle != nullptr ? handle->owner : nullptr;
}

// The new value has one reference, which belongs to the caller. A positive length gives the value
// its own copy of the bytes; length 0 keeps the pointer as given, so its target must stay valid
// for as long as the value is used.
Status named_store_value_new(StoreHandle* handle, const void* data, int32_t length,
                             StoreReleaseFn release, void* user, StoreValue** out_value) {
  if (out_value == nullptr) return ST_ARG_REJECTED;
  *out_value = nullptr;
  if (handle == nullptr || length < 0) return ST_ARG_REJECTED;
  Status s = value_pool_ensure(handle);
  if (s < 0) return s;
  StoreValue* value = nullptr;
  // Cells on the free list have no room behind the StoreValue, so they serve length 0 alone.
  // Clearing one also resets the count that is added to below.
  if (length == 0 && handle->free_cells != nullptr) {
    value = handle->free_cells;
    handle->free_cells = value->next_free;
    --handle->free_count;
    std::memset(value, 0, sizeof *value);
  } else {
    value = static_cast<StoreValue*>(handle->value_pool->allocate(
        handle->value_pool, sizeof(StoreValue) + static_cast<uint64_t>(length), 0x2000, 0));
    if (value == nullptr) return ST_NO_MEMORY;
  }
  // The count is added to and not set, so the block has to start out zeroed.
  value->count += 1;
  value->length = length;
  value->release = release;
  value->user = user;
  value->owner = handle;
  if (length > 0) {
    auto* inline_data = reinterpret_cast<uint8_t*>(value + 1);
    // Bit 0 marks data held in the value's own block, and named_store_value_release tests it to
    // work out the block size. A pointer passed with length 0 must therefore have an even address.
    // With null data the inline bytes are left for the caller to fill.
    value->data = reinterpret_cast<uintptr_t>(inline_data) | 1u;
    if (data != nullptr) std::memcpy(inline_data, data, static_cast<size_t>(length));
  } else {
    value->data = reinterpret_cast<uintptr_t>(data);
  }
  handle->current = value;
  *out_value = value;
  return ST_OK;
}

// Returns the number of references left, 0 once the value is gone. The last release also clears
// the handle's current pointer if it names this value.
int32_t named_store_value_release(StoreValue* value) {
  if (value == nullptr) return 0;
  if (--value->count > 0) return value->count;
  StoreHandle* handle = value->owner;
  if (handle->current == value) handle->current = nullptr;
  host_global_lock(1);
  void* data = store_value_data(value);
  // The callback runs before the cell is reused or freed, because the data may lie inside the
  // value's own block.
  if (value->release != nullptr && data != nullptr) {
    value->release(value->user, data, value->length);
  }
  // Pointer values have one size and are kept for reuse until kStoreFreeCellLimit cells wait. The
  // others are freed with the size they were allocated with: the StoreValue plus, for inline data,
  // its length.
  if ((value->data & 1u) == 0 && handle->free_count < kStoreFreeCellLimit) {
    value->next_free = handle->free_cells;
    handle->free_cells = value;
    ++handle->free_count;
  } else {
    const int64_t size =
        static_cast<int64_t>(sizeof(StoreValue)) + ((value->data & 1u) != 0 ? value->length : 0);
    free_block(handle->value_pool, value, size);
  }
  host_global_lock(0);
  return 0;
}

StoreItem* named_store_item_find(StoreHandle* handle, const char* key, int32_t key_length) {
  if (handle == nullptr) return nullptr;
  const FullName name = full_name(handle, key, key_length);
  // The status is not looked at; the pointer alone tells the result. It is borrowed: no reference
  // is taken on the item's value.
  void* found = nullptr;
  host_named_ptr_get(handle->owner, 2, name.text, name.length, &found, 0);
  return static_cast<StoreItem*>(found);
}

// The item takes a reference of its own, so a fresh value goes from count 1 to 2 and the caller
// still has to release its own. A null value is accepted and leaves the item in place holding
// nothing.
Status named_store_put(StoreHandle* handle, const char* key, int32_t key_length,
                       StoreValue* value) {
  if (handle == nullptr || key_length < 0 || (key == nullptr && key_length > 0)) {
    return ST_ARG_REJECTED;
  }
  const FullName name = full_name(handle, key, key_length);
  void* found = nullptr;
  host_named_ptr_get(handle->owner, 2, name.text, name.length, &found, 0);
  auto* item = static_cast<StoreItem*>(found);
  // The new reference is taken before the old one goes, so that putting
  // the value an item already holds does not release it on the way.
  if (value != nullptr) value->count += 1;
  if (item != nullptr) {
    StoreValue* old = item->value;
    item->value = value;
    named_store_value_release(old);
  } else {
    Status s = item_add(handle, key, key_length, value, name, &item);
    if (s < 0) {
      // Plain subtraction and not a release, so the value survives the failure with the caller's
      // reference intact.
      if (value != nullptr) value->count -= 1;
      return s;
    }
  }
  if (value != nullptr) handle->current = value;
  return ST_OK;
}

// --- access-method modules

Status access_method_name(const char* text, int64_t length, char out_name[8]) {
  if (length <= 0) return kNoAccessMethod;
  // Blanks alone count as no option. Other text must start with "AM=" in either case and have
  // something after it; "AM=" by itself is rejected.
  if (length < 4 || !name_equal_nocase(text, 3, "AM=", 3)) {
    for (int64_t i = 0; i < length; ++i) {
      if (text[i] != ' ') return ST_BAD_AM_OPTION;
    }
    return kNoAccessMethod;
  }
  const char* value = text + 3;
  // The value ends at one of the separators, at the end of the text or at a zero byte, since
  // strchr also finds the terminator of its own string.
  int64_t n = 0;
  while (3 + n < length && std::strchr(":/#?!*&", value[n]) == nullptr) ++n;
  if (n == 0 || n > 8) return ST_BAD_AM_OPTION;
  std::memset(out_name, ' ', 8);
  // Six to eight characters that start with the common prefix are kept as written; otherwise up to
  // three characters follow "qorka". "AM=seq:x" gives "qorkaseq", "AM=ab" gives "qorkaab " and
  // "AM=abcdefg" gives "qorkaabc".
  if (n >= 6 && name_equal_nocase(value, 5, "QORKA", 5)) {
    std::memcpy(out_name, value, static_cast<size_t>(n));
  } else {
    std::memcpy(out_name, "qorka", 5);
    std::memcpy(out_name + 5, value, static_cast<size_t>(std::min<int64_t>(n, 3)));
  }
  return ST_OK;
}

Status access_method_module_release(void* user, void* record, int64_t length) {
  auto* r = static_cast<AccessMethodRecord*>(record);
  // Terminate, slot 1 of the table, has to run before the unload because its code lives in the
  // module. After a load that failed early, slot and module are both null and nothing is done.
  if (auto terminate = reinterpret_cast<AccessTerminateFn>(r->table[1])) {
    terminate(user, record, length);
  }
  if (r->module != nullptr) host_module_unload(r->module);
  return ST_OK;
}

namespace {

AccessMethodRecord* module_record(StoreValue* value) {
  return static_cast<AccessMethodRecord*>(store_value_data(value));
}

// Loads the module the record names, asks it for its table and runs init.
Status module_load(StoreHandle* handle, AccessMethodRecord* record) {
  // A failure from here on returns without unloading. The caller then releases the value, and
  // access_method_module_release cleans up from what the record holds by that time.
  Status s = host_module_load(nullptr, record->name, 0x100, 1, &record->module);
  if (s < 0) return s;
  void* entry = nullptr;
  s = host_module_entry(record->module, &entry);
  if (s < 0) return s;
  // The entry gets the record's table to fill through the first block slot and reports through
  // module_status. Starting from 0, an entry that writes no status counts as successful.
  Status module_status = 0;
  void* block[3] = {record->table, &module_status, nullptr};
  reinterpret_cast<AccessEntryFn>(entry)(kAccessRequestTable, block, &module_status);
  if (module_status < 0) return module_status;
  if (auto init = reinterpret_cast<AccessInitFn>(record->table[0])) {
    s = init(handle);
    if (s < 0) return s;
  }
  return ST_OK;
}

}  // namespace

Status access_method_open(StoreHandle* handle, const char* text, int64_t length,
                          StoreValue** out_value) {
  if (handle == nullptr || out_value == nullptr || (text == nullptr && length > 0)) {
    return ST_ARG_REJECTED;
  }
  char name[8];
  Status s = access_method_name(text, length, name);
  if (s == kNoAccessMethod) *out_value = nullptr;
  if (s != ST_OK) return s;
  char key[kAccessItemKeyLength];
  std::memcpy(key, kAccessItemPrefix, 8);
  std::memcpy(key + 8, name, 8);

  StoreValue* module = nullptr;
  StoreItem* item = nullptr;
  // Tried from the cheapest on: the module used last, the item touched last, then the task's
  // table.
  if (handle->last_module != nullptr &&
      std::memcmp(module_record(handle->last_module)->name, name, 8) == 0) {
    module = handle->last_module;
  } else {
    if (handle->last_item != nullptr && handle->last_item->key_length == kAccessItemKeyLength &&
        std::memcmp(handle->last_item->key, key, kAccessItemKeyLength) == 0) {
      item = handle->last_item;
    } else {
      item = named_store_item_find(handle, key, kAccessItemKeyLength);
      if (item != nullptr) handle->last_item = item;
    }
    if (item != nullptr) module = item->value;
  }
  if (module == nullptr) {
    NamedStore* store = handle->store;
    if (store->module_release == nullptr) {
      s = host_callback_make(reinterpret_cast<void*>(&access_method_module_release),
                             &store->module_release, host_pool_current(), g_module_data);
      if (s < 0) return s;
    }
    // The blank record is copied into the value, so a release after a failed load finds no
    // terminate slot and no module to unload.
    AccessMethodRecord blank{};
    s = named_store_value_new(handle, &blank, kModuleValueBytes, &access_method_module_release,
                              handle, &module);
    if (s < 0) return s;
  }
  AccessMethodRecord* record = module_record(module);
  if (record->module == nullptr) {
    std::memcpy(record->name, name, 8);
    // A new value has count 1. On success the put raises it to 2 and the release below brings it
    // back to 1, held by the item. If the load fails, the release takes it to 0 and the callback
    // cleans up; a failed put ends the same way.
    s = module_load(handle, record);
    if (s >= 0) s = named_store_put(handle, key, kAccessItemKeyLength, module);
    // The item keeps a loaded module; a failed one goes with the loader's
    // reference and is tried again on the next request.
    named_store_value_release(module);
    if (s < 0) return s;
  }
  // Set after the load has succeeded, so a module whose load failed does not enter this shortcut.
  handle->last_module = module;
  auto open = reinterpret_cast<AccessOpenFn>(record->table[2]);
  if (open == nullptr) return ST_NO_METHOD;
  return open(handle, text, length, out_value);
}

}  // namespace qor
