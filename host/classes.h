// The host's class registry: one HostClass per registered class, whose node
// is what instances and invoke_method see.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/abi/class_node.h"
#include "common/abi/class_register.h"
#include "host/host.h"

namespace qor::host {

inline constexpr uint32_t kBucketCount = 64;

struct HostClass {
  ClassNode node{};  // first, so that a node address is its class's address
  BindingData binding{};
  std::array<MethodEntry*, kBucketCount> buckets{};
  std::deque<MethodEntry> entries;
  std::string family, name, full;  // upper case
  std::string parent_name, module_text;
  HostClass* parent = nullptr;
  std::vector<AttrRow> attributes;
  std::vector<OwnedRow> owned;
  std::map<int32_t, const MethodClosure*> accessors;
  // Where each attribute number was found in the class chain (the class,
  // the row's index and the accessor serving it; no class: none has it),
  // valid while the chain's rows and accessors number attr_cache_rows: both
  // are only ever added.
  struct AttrHit {
    HostClass* owner = nullptr;
    uint32_t index = 0;
    const MethodClosure* accessor = nullptr;
  };
  std::unordered_map<int32_t, AttrHit> attr_cache;
  size_t attr_cache_rows = 0;
  // The attribute row of each owned row (its index, -1 for none), found
  // once for the rows and owned rows the class had then.
  std::vector<int32_t> owned_rows;
  size_t owned_rows_for = SIZE_MAX;
  // Someone caches attributes of this class's objects against the
  // attribute epoch (host_attribute_epoch): their changes move it.
  bool attributes_watched = false;
  uint32_t instance_size = 0;
  uint32_t flags = 0;
  ClassDescriptor descriptor{};
  uint32_t register_calls = 0;
  uint32_t request_count = 0;
  std::string served_by;  // the provider that answered a request for the class
  std::vector<int32_t> bound;
  bool host_owned = false;
  bool completed_by_modules = false;  // offered to the modules when first found
  bool offered_to_modules = false;
  // Which tables the class's descriptor carried when it was registered.
  bool had_methods = false, had_attributes = false, had_module_list = false, had_owned = false;
};

inline HostClass* class_of(const ClassNode* node) {
  return reinterpret_cast<HostClass*>(const_cast<ClassNode*>(node));
}

// Spec of a class that the host defines itself, with its own method bodies.
struct HostMethod {
  int32_t number;
  MethodFn fn;
};
struct HostClassDef {
  const char* family;
  const char* name;
  const char* parent;  // null for the root
  uint32_t own_size;   // this class's fields, added to the parent's
  const HostMethod* methods;
  uint32_t method_count;
  const AttrRow* attributes = nullptr;
  uint32_t attribute_count = 0;
  // The host registers the class, and a module binds methods onto it (the
  // template classes that the template compiler completes).
  bool completed_by_modules = false;
};
HostClass* host_class_define(const HostClassDef& def);

// Moves the attribute epoch: a value served as an attribute of a watched
// object changed other than through an attribute set.
void attribute_epoch_bump();
// Moves the epoch when `object`'s class is watched.
void attribute_epoch_touch(const void* object);

// Sets or gets one attribute through its row in the object's class chain.
Status attribute_set_by_row(void* object, ArgRecord* record);
Status attribute_get_by_row(void* object, ArgRecord* record);
// The row that declares a single-bit yes/no attribute with that bit number
// in the object's class chain, innermost class first; null when none does.
const AttrRow* attribute_row_for_bit(const void* object, int32_t bit);

// The row that declares attribute `number` in the object's class chain,
// innermost class first; null when none does.
const AttrRow* attribute_row_find(const void* object, int32_t number);

// Called whenever a method entry of a class gets its closure (the host's
// bindings and the modules'); null: none. The call log of `qor run --trace`
// wraps entries through it.
using EntryHook = void (*)(HostClass* cls, MethodEntry* entry);
void entry_hook_set(EntryHook hook);
// Every registered class.
std::vector<HostClass*> class_list();

// An attribute row of a host class: the value kept at `offset` in the
// class's own data.
AttrRow host_attr_row(int32_t number, int32_t offset, int32_t flags, uint8_t type);

// Binds one host method on a registered class (no module closure involved).
void host_bind(HostClass* cls, int32_t number, MethodFn fn);

}  // namespace qor::host
