// Records the host builds when classes are registered and bound. Modules only
// read them: invoke_method walks them, create and destroy methods call the
// direct entries of a parent class through them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/abi/arg_record.h"
#include "common/abi/status.h"

namespace qor {

struct ClassNode;
struct BindingData;

// A method function: (instance, binding data, the closure's integer, argument
// count, argument array). For an attribute accessor the integer is the
// operation (1 set, 2 get); for a direct entry it is the entry's operation.
using MethodFn = Status (*)(void* instance, const BindingData* data, int32_t closure_int,
                            int32_t count, ArgRecord* args);

struct MethodClosure {
  MethodFn fn;
  int32_t value;
  int32_t unused;
};
static_assert(sizeof(MethodClosure) == 16);

// First the node of the class that bound the method, then that class's parent.
struct BindingData {
  const ClassNode* bound_class;
  const ClassNode* parent;
};
static_assert(sizeof(BindingData) == 16);

struct MethodEntry {
  MethodEntry* next;
  const BindingData* data;
  const MethodClosure* closure;
  int32_t number;
  int32_t unused;
};
static_assert(sizeof(MethodEntry) == 32);

// A direct entry of a class node: called without a lookup.
struct DirectEntry {
  MethodFn fn;
  const BindingData* data;
};

// Operation numbers passed as the integer of a direct entry call.
inline constexpr int32_t OP_SET_ATTRIBUTES = 1;
inline constexpr int32_t OP_GET_ATTRIBUTES = 2;
inline constexpr int32_t OP_CREATE = 3;
inline constexpr int32_t OP_DESTROY = 4;

struct ClassNode {
  const ClassNode* parent;      // null at the root
  MethodEntry* const* buckets;  // indexed by (method number & hash_mask)
  uint32_t hash_mask;
  uint32_t unused;
  DirectEntry set_attributes;
  DirectEntry get_attributes;
  DirectEntry create;
  DirectEntry destroy;
  uint32_t private_offset;  // where the chain's data region starts inside an instance
  uint32_t unused2;
};
static_assert(offsetof(ClassNode, parent) == 0);
static_assert(offsetof(ClassNode, buckets) == 8);
static_assert(offsetof(ClassNode, hash_mask) == 16);
static_assert(offsetof(ClassNode, set_attributes) == 24);
static_assert(offsetof(ClassNode, create) == 56);
static_assert(offsetof(ClassNode, private_offset) == 88);

// Every instance begins with the address of its class's node; the host keeps
// a second word and the single-bit attribute area behind it, and the data
// region of the class chain starts at kInstanceDataOffset.
struct InstanceHeader {
  const ClassNode* node;
  uint64_t host_word;
  uint8_t switch_bits[48];  // bit b: byte b/8, mask 0x80 >> (b % 8)
};
static_assert(sizeof(InstanceHeader) == 64);
inline constexpr uint32_t kInstanceDataOffset = sizeof(InstanceHeader);
inline constexpr uint32_t kSwitchBitCount = 48 * 8;

inline const ClassNode* object_class(const void* object) {
  return static_cast<const InstanceHeader*>(object)->node;
}

// The data region of an instance as seen by a method of the class that the
// binding data names first.
inline uint8_t* instance_data(void* object, const BindingData* data) {
  return static_cast<uint8_t*>(object) + data->bound_class->private_offset;
}
template <class T>
T* instance_part(void* object, const BindingData* data) {
  return reinterpret_cast<T*>(instance_data(object, data));
}

}  // namespace qor
