// Template-store items made at run time (the item through which a document
// loads its tagset) and the weak references that name them: a reference
// resolves only while its item lives, so a holder can tell that the item
// was freed elsewhere.
#include <atomic>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/expr/expr.h"
#include "host/internal.h"
#include "host/services.h"

namespace qor::host {
namespace {

struct RunItem {
  std::string name;
  uint64_t serial;
  bool open = false;
  std::vector<ExprNode*> expressions;  // compiled with the item as their pool
};

struct Items {
  std::mutex mutex;
  std::unordered_map<const void*, uint64_t> live;  // item -> serial
  uint64_t next_serial = 1;
  // Counts the items freed: a reference resolved since the last free is
  // still good, which spares the look-up that every event makes.
  std::atomic<uint64_t> frees{0};
};

struct Resolved {
  const void* item = nullptr;
  uint64_t serial = 0;
  uint64_t frees = 0;
};
thread_local Resolved t_resolved;
Items& items() {
  static Items i;
  return i;
}

}  // namespace

bool item_expression_keep(void* pool, ExprNode* expression) {
  auto& reg = items();
  std::lock_guard lock(reg.mutex);
  if (pool == nullptr || expression == nullptr || reg.live.count(pool) == 0) return false;
  static_cast<RunItem*>(pool)->expressions.push_back(expression);
  return true;
}

void item_expression_forget(ExprNode* expression) {
  auto& reg = items();
  std::lock_guard lock(reg.mutex);
  for (auto& [item, serial] : reg.live) {
    auto& kept = static_cast<RunItem*>(const_cast<void*>(item))->expressions;
    std::erase(kept, expression);
  }
}

}  // namespace qor::host

namespace qor::hostimpl {

Status host_item_create(void*, const char* name, int32_t length, int32_t, void** out_item) {
  if (out_item == nullptr || name == nullptr || length <= 0) return ST_ARG_REJECTED;
  auto& reg = host::items();
  std::lock_guard lock(reg.mutex);
  auto* item = new host::RunItem{std::string(name, static_cast<size_t>(length)), reg.next_serial++};
  reg.live[item] = item->serial;
  *out_item = item;
  return ST_OK;
}

Status host_item_open(void* item, ItemRef* out_ref) {
  if (item == nullptr) return ST_ARG_REJECTED;
  auto& reg = host::items();
  std::lock_guard lock(reg.mutex);
  auto it = reg.live.find(item);
  if (it == reg.live.end()) return ST_NOT_FOUND;
  static_cast<host::RunItem*>(item)->open = true;
  if (out_ref != nullptr) *out_ref = ItemRef{item, it->second};
  return ST_OK;
}

Status host_item_close(void* item) {
  auto& reg = host::items();
  std::lock_guard lock(reg.mutex);
  if (item == nullptr || reg.live.count(item) == 0) return ST_NOT_FOUND;
  static_cast<host::RunItem*>(item)->open = false;
  return ST_OK;
}

Status host_item_free(void* item) {
  auto& reg = host::items();
  std::lock_guard lock(reg.mutex);
  if (item == nullptr || reg.live.erase(item) == 0) return ST_NOT_FOUND;
  reg.frees.fetch_add(1, std::memory_order_release);
  auto* run = static_cast<host::RunItem*>(item);
  for (ExprNode* e : run->expressions) host::expr_free(e);
  delete run;
  return ST_OK;
}

Status host_expr_free_all(void* item) {
  auto& reg = host::items();
  std::vector<ExprNode*> expressions;
  {
    std::lock_guard lock(reg.mutex);
    if (item == nullptr || reg.live.count(item) == 0) return ST_NOT_FOUND;
    expressions.swap(static_cast<host::RunItem*>(item)->expressions);
  }
  for (ExprNode* e : expressions) host::expr_free(e);
  return ST_OK;
}

void* host_weakref_resolve(const ItemRef* ref) {
  if (ref == nullptr || ref->item == nullptr) return nullptr;
  auto& reg = host::items();
  host::Resolved& last = host::t_resolved;
  const uint64_t frees = reg.frees.load(std::memory_order_acquire);
  if (last.item == ref->item && last.serial == ref->serial && last.frees == frees) return ref->item;
  std::lock_guard lock(reg.mutex);
  auto it = reg.live.find(ref->item);
  if (it == reg.live.end() || it->second != ref->serial) return nullptr;
  last = {ref->item, ref->serial, frees};
  return ref->item;
}

}  // namespace qor::hostimpl
