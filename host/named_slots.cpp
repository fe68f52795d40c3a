// Name tables with named slots: the task's table, the shared table above it
// and a root table above that. A slot holds one address; a name is bound to
// an id; a slot's destructor callback runs when its table ends.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/abi/graphics.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/services.h"

namespace qor::host {
namespace {

constexpr uint32_t kBucketSize = 256;

struct NameTable {
  NameTableHeader header{};  // first: modules read it by position
  // Found by a view of the name, without a copy of it.
  std::map<std::string, uint32_t, std::less<>> names;
  std::vector<std::unique_ptr<void*[]>> buckets;
  std::vector<void* const*> bucket_index;
  std::map<uint32_t, void*> destructors;  // slot id -> callback
  uint32_t slot_count = 0;
};

struct Tables {
  std::recursive_mutex mutex;  // destructors call back into the services
  NameTable* root = nullptr;
  NameTable* shared = nullptr;
  NameTable* task = nullptr;
};
Tables& tables() {
  static Tables t;
  return t;
}

NameTable* table_new(NameTable* parent) {
  auto* t = new NameTable;
  t->header.parent = parent != nullptr ? &parent->header : nullptr;
  t->header.allocator = host_allocator();
  t->header.bucket_size = kBucketSize;
  return t;
}

// Slot n (counted from 1) lives in bucket n / kBucketSize.
uint32_t slot_add(NameTable* t) {
  const uint32_t n = ++t->slot_count;
  const uint32_t bucket = n / kBucketSize;
  while (t->buckets.size() <= bucket) {
    t->buckets.emplace_back(new void*[kBucketSize]());
    t->bucket_index.push_back(t->buckets.back().get());
  }
  t->header.buckets = t->bucket_index.data();
  t->header.bucket_count = static_cast<uint32_t>(t->buckets.size());
  return (bucket << 16) | (n % kBucketSize);
}

bool slot_exists(const NameTable* t, uint32_t id) {
  const uint32_t n = (id >> 16) * kBucketSize + (id & 0xFFFFu);
  return n >= 1 && n <= t->slot_count && (id & 0xFFFFu) < kBucketSize;
}

void table_end(NameTable* t) {
  if (t == nullptr) return;
  for (auto& [id, callback] : t->destructors) {
    auto fn = reinterpret_cast<SlotDestructor>(callback_function(callback));
    if (fn != nullptr) fn(t, id);
  }
  delete t;
}

// Counts the starts of the tables.
std::atomic<uint64_t> g_generation{0};

}  // namespace

void name_tables_start() {
  Tables& s = tables();
  std::lock_guard lock(s.mutex);
  g_generation.fetch_add(1, std::memory_order_relaxed);
  s.root = table_new(nullptr);
  s.shared = table_new(s.root);
  s.task = table_new(s.shared);
  host_vector()->task->name_table = s.task;
}

void name_tables_restart() {
  Tables& s = tables();
  std::lock_guard lock(s.mutex);
  // The task's table goes first and is unhooked from the task before the
  // shared table's destructors look for the task's control block.
  host_vector()->task->name_table = nullptr;
  table_end(std::exchange(s.task, nullptr));
  table_end(std::exchange(s.shared, nullptr));
  table_end(std::exchange(s.root, nullptr));
  name_tables_start();
}

uint64_t name_tables_generation() {
  return g_generation.load(std::memory_order_relaxed);
}

void* name_table_task() {
  return tables().task;
}
void* name_table_shared() {
  return tables().shared;
}
void* name_table_root() {
  return tables().root;
}

Status named_slot_put(void* table, std::string_view name, void* value, SlotDestructor destroy) {
  void* callback = nullptr;
  if (destroy != nullptr) {
    Status s =
        hostimpl::host_callback_make(reinterpret_cast<void*>(destroy), &callback, table, nullptr);
    if (s < 0) return s;
  }
  uint32_t id = 0;
  Status s = hostimpl::host_slot_alloc(table, &id, 0, callback);
  if (s < 0) return s;
  s = hostimpl::host_named_id_bind(table, 1, name.data(), static_cast<int32_t>(name.size()), id);
  if (s < 0) return s;
  return hostimpl::host_slot_set(table, id, value);
}

void* named_slot_get(void* table, std::string_view name) {
  uint32_t id = 0;
  void* owner = nullptr;
  if (hostimpl::host_named_id_find(table, 0, name.data(), static_cast<int32_t>(name.size()), &id,
                                   &owner) < 0) {
    return nullptr;
  }
  std::lock_guard lock(tables().mutex);
  return named_slot_value(owner, id);
}

}  // namespace qor::host

namespace qor::hostimpl {

using host::NameTable;

Status host_named_id_find(void* table, int32_t, const char* name, int32_t length, uint32_t* out_id,
                          void** out_owner) {
  if (out_id != nullptr) *out_id = 0;
  if (out_owner != nullptr) *out_owner = nullptr;
  if (table == nullptr || name == nullptr || length < 0) return ST_ARG_REJECTED;
  std::lock_guard lock(host::tables().mutex);
  const std::string_view key(name, static_cast<size_t>(length));
  for (auto* t = static_cast<NameTable*>(table); t != nullptr;
       t = reinterpret_cast<NameTable*>(t->header.parent)) {
    auto it = t->names.find(key);
    if (it == t->names.end()) continue;
    if (out_id != nullptr) *out_id = it->second;
    if (out_owner != nullptr) *out_owner = t;
    return ST_OK;
  }
  return ST_NOT_FOUND;
}

Status host_named_id_bind(void* table, int32_t, const char* name, int32_t length, uint32_t id) {
  if (table == nullptr || name == nullptr || length <= 0) return ST_ARG_REJECTED;
  std::lock_guard lock(host::tables().mutex);
  static_cast<NameTable*>(table)->names[std::string(name, static_cast<size_t>(length))] = id;
  return ST_OK;
}

Status host_slot_alloc(void* table, uint32_t* out_id, int32_t, void* callback) {
  if (table == nullptr || out_id == nullptr) return ST_ARG_REJECTED;
  std::lock_guard lock(host::tables().mutex);
  auto* t = static_cast<NameTable*>(table);
  *out_id = host::slot_add(t);
  if (callback != nullptr) t->destructors[*out_id] = callback;
  return ST_OK;
}

Status host_slot_set(void* table, uint32_t id, void* value) {
  if (table == nullptr) return ST_ARG_REJECTED;
  std::lock_guard lock(host::tables().mutex);
  auto* t = static_cast<NameTable*>(table);
  if (!host::slot_exists(t, id)) return ST_NOT_FOUND;
  t->buckets[id >> 16][id & 0xFFFFu] = value;
  return ST_OK;
}

}  // namespace qor::hostimpl
