/*
 * Turns a constant class specification into the rows and descriptor the host registers, then binds
 * functions to the class's method numbers and to the attributes served by accessors. The define
 * step drives it all: it lends local arrays to the fill step, registers the result, and only then
 * binds. Registration is skipped for host-owned classes and for requests that already carry one,
 * but binding still goes ahead. The request carries the state shared by both halves, including the
 * context its closures are made in.
 */
#include "common/class_define.h"

#include <cstring>
#include <vector>

#include "common/abi/vocabulary.h"
#include "common/host.h"

namespace qor {

namespace {
uint32_t text_length(const char* s) {
  return static_cast<uint32_t>(std::strlen(s));
}
// A BoundNoRow method is left out of the descriptor's table, yet the binding loop still gives it
// its function.
bool has_row(const MethodSpec& m) {
  return m.kind != MethodKind::BoundNoRow;
}
// An attribute served by an accessor: not kept in the instance, not a bit.
bool has_accessor(const AttrSpec& a) {
  return a.offset == -1 && a.type != AT_YESNO && a.accessor != nullptr;
}
// A method of any kind counts, even a DeclaredOnly one, for which nothing is bound later.
bool has_bindings(const ClassSpec& spec) {
  if (spec.method_count > 0) return true;
  for (uint32_t i = 0; i < spec.attribute_count; ++i) {
    if (has_accessor(spec.attributes[i])) return true;
  }
  return false;
}
}  // namespace

// Allocates nothing: the descriptor points into the caller's arrays, which must outlive its use.
// The method array needs room for each method that has a row, the attribute array for each
// attribute, and the owned array for each attribute carrying ATTR_OWNED_BIT.
void class_descriptor_fill(const ClassSpec& spec, ClassRequest* request, ClassDescriptor* out,
                           MethodRow* methods, AttrRow* attributes, OwnedRow* owned,
                           const char* const* module_list, const char* const* parent_list) {
  std::memset(out, 0, sizeof *out);
  uint32_t rows = 0;
  uint32_t declared_only = 0;
  for (uint32_t i = 0; i < spec.method_count; ++i) {
    const MethodSpec& m = spec.methods[i];
    if (!has_row(m)) continue;
    MethodRow& r = methods[rows++];
    std::memset(&r, 0, sizeof r);
    r.number = m.number;
    r.minus_one_a = -1;
    r.minus_one_b = -1;
    if (m.kind == MethodKind::DeclaredOnly) {
      r.declared_only = m.number;
      ++declared_only;
    }
  }
  uint32_t owned_count = 0;
  for (uint32_t i = 0; i < spec.attribute_count; ++i) {
    const AttrSpec& a = spec.attributes[i];
    AttrRow& r = attributes[i];
    std::memset(&r, 0, sizeof r);
    r.number = a.number;
    r.offset = a.offset;
    r.flags = a.flags;
    r.minus_one = -1;
    r.type = a.type;
    r.bit = a.bit;
    if ((a.flags & ATTR_OWNED_BIT) != 0) owned[owned_count++] = OwnedRow{ATTR_OWNED_BIT, a.offset};
  }
  // The create method is recognised only as the first row written, and is then counted apart. With
  // rows for create, destroy and one DeclaredOnly method, rows is 3, create 1, method_count 2 and
  // bound_method_count 1.
  const uint32_t create = rows > 0 && methods[0].number == MID_CREATE ? 1 : 0;
  const bool any_rows = rows > 0 || spec.attribute_count > 0;

  out->request = request;
  out->methods = rows > 0 ? methods : nullptr;
  out->attributes = spec.attribute_count > 0 ? attributes : nullptr;
  out->module_texts = any_rows ? module_list : nullptr;
  out->parent_names = parent_list;
  out->family = spec.family;
  out->class_name = spec.class_name;
  out->class_length = text_length(spec.class_name);
  out->family_length = text_length(spec.family);
  out->module_text_count = any_rows ? 1 : 0;
  out->parent_count = 1;
  out->create_flag = create;
  out->method_count = rows - create;
  out->attribute_count = spec.attribute_count;
  out->create_flag_again = create;
  out->bound_method_count = rows - create - declared_only;
  out->attribute_count_again = spec.attribute_count;
  out->field22 = spec.field22;
  out->instance_size = spec.instance_size;
  // The owned-rows flag follows the rows actually found, whatever the specification says.
  out->flags =
      (spec.flags & ~CLASS_FLAG_OWNED_ROWS) | (owned_count > 0 ? CLASS_FLAG_OWNED_ROWS : 0);
  out->const701 = kDescriptorConstA;
  out->const64 = kDescriptorConstB;
  out->owned_count = owned_count;
  out->owned = owned_count > 0 ? owned : nullptr;
}

Status method_return_zero(void*, const BindingData*, int32_t, int32_t, ArgRecord*) {
  return ST_OK;
}

Status class_define(ClassRequest* request, const ClassSpec& spec) {
  if (!spec.host_owned && request->registration == nullptr) {
    // The host takes what it needs during the call; the rows live only here.
    std::vector<MethodRow> methods(spec.method_count + 1);
    // The extra element keeps the vector non-empty, so data() points at storage even when the
    // count is zero.
    std::vector<AttrRow> attributes(spec.attribute_count + 1);
    std::vector<OwnedRow> owned(spec.attribute_count + 1);
    const char* module_list[1] = {spec.module_text};
    const char* parent_list[1] = {spec.parent};
    ClassDescriptor d;
    class_descriptor_fill(spec, request, &d, methods.data(), attributes.data(), owned.data(),
                          module_list, parent_list);
    Status s = host_class_register(request, &d);
    // A negative status ends the call before anything is bound.
    if (s < 0) return s;
  }

  if (spec.stop_without_bindings && !has_bindings(spec)) return ST_OK;

  void* bind = host_class_bind_context();
  // Values already set in the request are kept; the closure context must be in place before the
  // first closure is made.
  if (request->bind_word == 0) request->bind_word = 1;
  if (request->closure_context == nullptr) request->closure_context = current_task_handle();

  // Two numbers bound to one function share one closure.
  struct Made {
    MethodFn fn;
    MethodClosure* closure;
  };
  std::vector<Made> made;
  auto closure_for = [&](MethodFn fn) {
    for (const Made& m : made) {
      if (m.fn == fn) return m.closure;
    }
    MethodClosure* closure = nullptr;
    MethodFn cell = fn;
    host_closure_make(&cell, &closure, 1, request->closure_context, g_module_data);
    made.push_back({fn, closure});
    return closure;
  };

  for (uint32_t i = 0; i < spec.method_count; ++i) {
    const MethodSpec& m = spec.methods[i];
    // Its row already declares the number, so no binding is made.
    if (m.kind == MethodKind::DeclaredOnly) continue;
    if (m.kind == MethodKind::ContextClosure) {
      host_class_bind_method(request, m.number, host_bind_context_closure(bind, m.number),
                             BIND_METHOD, bind);
      continue;
    }
    // The number is still bound, but to a null closure.
    if (m.kind == MethodKind::NoBody || m.fn == nullptr) {
      host_class_bind_method(request, m.number, nullptr, BIND_METHOD, bind);
      continue;
    }
    host_class_bind_method(request, m.number, closure_for(m.fn),
                           m.number == MID_CREATE ? BIND_CREATE : BIND_METHOD, bind);
  }
  for (uint32_t i = 0; i < spec.attribute_count; ++i) {
    const AttrSpec& a = spec.attributes[i];
    if (!has_accessor(a)) continue;
    // Accessors use the same closure cache as methods, so a function serving both gets one
    // closure.
    host_class_bind_method(request, a.number, closure_for(a.accessor), BIND_ACCESSOR, bind);
  }
  return ST_OK;
}

}  // namespace qor
