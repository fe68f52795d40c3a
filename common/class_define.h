// The class constructor pattern: a constructor describes its class with
// constexpr rows and hands them to class_define, which registers the class
// once per process and binds its methods and accessors on every request.
#pragma once
#include <cstdint>

#include "common/abi/class_node.h"
#include "common/abi/class_register.h"

namespace qor {

enum class MethodKind : uint8_t {
  Bound,         // a row, bound to its function
  DeclaredOnly,  // a row, not bound: the parent's body serves
  NoBody,        // a row, bound with a null closure
  BoundNoRow,    // bound without a row of its own
  // A row, bound to the closure the host keeps for the number in the
  // binding context (a host-supplied body a derived class may replace).
  ContextClosure,
};

struct MethodSpec {
  int32_t number;
  MethodFn fn;
  MethodKind kind = MethodKind::Bound;
};

struct AttrSpec {
  int32_t number;
  int32_t offset;               // -1 when not kept in the instance
  int32_t flags;                // ATTR_PLAIN, ATTR_OWNED, ATTR_SPECIAL
  uint8_t type;                 // ArgRecord type code
  int32_t bit = 0;              // bit number of a single-bit yes/no attribute
  MethodFn accessor = nullptr;  // bound in mode 3 when the value is not kept
};

struct ClassSpec {
  const char* family;
  const char* class_name;
  const char* parent;       // "FAMILY.CLASS"
  const char* module_text;  // 8 characters, blank padded
  const MethodSpec* methods = nullptr;
  uint32_t method_count = 0;
  const AttrSpec* attributes = nullptr;
  uint32_t attribute_count = 0;
  uint32_t instance_size = 0;  // the whole chain's data
  uint32_t flags = CLASS_FLAG_BASE;
  uint32_t field22 = 0;
  bool host_owned = false;  // the host registers the class; only bind
  // A class with nothing to bind returns once it is registered, without
  // taking a binding context (the measured module's classes, the tagset colour).
  bool stop_without_bindings = false;
};

template <class T, uint32_t N>
constexpr uint32_t row_count(const T (&)[N]) {
  return N;
}

// Fills a class descriptor from the class spec; `methods`, `attributes` and `owned`
// must have room for its rows. Exposed so that tests can check the
// computed counts without a host.
void class_descriptor_fill(const ClassSpec& spec, ClassRequest* request, ClassDescriptor* out,
                           MethodRow* methods, AttrRow* attributes, OwnedRow* owned,
                           const char* const* module_list, const char* const* parent_list);

// An operation that does nothing and returns 0: bound to methods that a
// derived class may override or that must answer without effect.
Status method_return_zero(void* instance, const BindingData* data, int32_t method, int32_t count,
                          ArgRecord* args);

// Registers (unless already registered) and binds the class of a ClassSpec.
// Returns 0 or the negative status of host_class_register.
Status class_define(ClassRequest* request, const ClassSpec& spec);

}  // namespace qor
