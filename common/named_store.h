// The named reference-counted store: a task's handles publish values under
// names of the task's named pointer table, where separately loaded access
// modules given a handle find them; and the loader of those access modules.
#pragma once
#include <cstdint>

#include "common/abi/named_store.h"

namespace qor {

Status named_store_open(TaskRecord* task, StoreHandle** out_handle);
void named_store_close(StoreHandle* handle);
TaskRecord* named_store_owner(const StoreHandle* handle);
Status named_store_value_new(StoreHandle* handle, const void* data, int32_t length,
                             StoreReleaseFn release, void* user, StoreValue** out_value);
Status named_store_put(StoreHandle* handle, const char* key, int32_t key_length, StoreValue* value);
int32_t named_store_value_release(StoreValue* value);
// The item published under `key` of the handle, or null (through the
// task's table, as a module finds it).
StoreItem* named_store_item_find(StoreHandle* handle, const char* key, int32_t key_length);

// Loads (once per handle) the access module an "AM=" option text names and
// passes the text to its open. 0x40803 with a null value: no option given.
Status access_method_open(StoreHandle* handle, const char* text, int64_t length,
                          StoreValue** out_value);
// The module name an option text names (8 bytes, blank padded).
Status access_method_name(const char* text, int64_t length, char out_name[8]);
Status access_method_module_release(void* user, void* record, int64_t length);

}  // namespace qor
