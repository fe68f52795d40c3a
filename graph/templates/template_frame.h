// What the 26 graph template classes share: their registration values, the
// create that hands an instance its grammar, the methods that only pass a
// call on to the parent class, trace lines, and the list and attribute
// helpers their methods build on.
#pragma once
#include <cstdint>

#include "common/abi/arg_record.h"
#include "common/abi/graph_template.h"
#include "common/abi/parse.h"
#include "common/abi/template_part.h"
#include "common/abi/vocabulary.h"
#include "common/class_define.h"
#include "graph/graph_classes.h"

namespace qor::graph {

using GrammarFn = GrammarDescriptor* (*)();

// Family "TEMPLATE", one parent, the module text "QORGRAF ", flags 1.
constexpr ClassSpec graph_template_spec(const char* class_name, const char* parent,
                                        const MethodSpec* methods, uint32_t method_count,
                                        uint32_t instance_size = sizeof(TemplatePart)) {
  return {.family = "TEMPLATE",
          .class_name = class_name,
          .parent = parent,
          .module_text = kModuleText,
          .methods = methods,
          .method_count = method_count,
          .instance_size = instance_size};
}

// The base block of an instance and, behind it, a class's own fields.
TemplatePart* graph_part(void* instance);
template <class T>
T* graph_fields(void* instance) {
  return reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(graph_part(instance)) +
                              sizeof(TemplatePart));
}

// "Entered." / "Exited." under the method number the call came in with,
// when bit 0 of the instance's trace flags is set.
// The trace line "FAMILY.CLASS method: text" of an object, written unconditionally.
void graph_trace_line(void* instance, int32_t method, const char* text);
void graph_trace(void* instance, int32_t method, const char* text);

// Wraps a grammar builder into the instance's grammar builder cell;
// ST_CALLBACK_FAILED when the host cannot make the callback.
Status graph_wrap_grammar(void* instance, GrammarFn builder);

// The create of the classes without a create of their own: the parent's
// create, then the class's grammar in the builder cell.
Status graph_create_with_grammar(void* first, const BindingData* data, int32_t method,
                                 int32_t count, ArgRecord* args, GrammarFn builder,
                                 void** out_instance);
template <GrammarFn Builder>
Status template_create(void* first, const BindingData* data, int32_t method, int32_t count,
                       ArgRecord* args) {
  void* instance = nullptr;
  return graph_create_with_grammar(first, data, method, count, args, Builder, &instance);
}

Status template_grammar_action_pass_to_parent(void* instance, const BindingData* data,
                                              int32_t method, int32_t count, ArgRecord* args);
Status template_grammar_action_pass_quiet(void* instance, const BindingData* data, int32_t method,
                                          int32_t count, ArgRecord* args);
Status method_save_pass_to_parent(void* instance, const BindingData* data, int32_t method,
                                  int32_t count, ArgRecord* args);
Status method_load_pass_to_parent(void* instance, const BindingData* data, int32_t method,
                                  int32_t count, ArgRecord* args);
Status method_destroy_pass_to_parent(void* instance, const BindingData* data, int32_t method,
                                     int32_t count, ArgRecord* args);

// The method table of the classes that only pass calls on (wall, legend
// entry, reference line, pattern, symbol and seven chart kinds).
template <GrammarFn Builder>
inline constexpr MethodSpec kPassThroughMethods[] = {
    {MID_CREATE, &template_create<Builder>},
    {MID_SAVE, &method_save_pass_to_parent},
    {MID_LOAD, &method_load_pass_to_parent},
    {MID_GET_ATTRIBUTE, nullptr, MethodKind::DeclaredOnly},
    {MID_DESTROY, &method_destroy_pass_to_parent},
    {MID_GRAMMAR_ACTION, &template_grammar_action_pass_to_parent}};

// --- children, lists and attributes

// MID_NEW_OBJECT on the class manager; `memory_context` (when given) goes
// with it under key 118.
Status graph_new_object(const char* family, const char* class_name, uint32_t class_length,
                        void* memory_context, void** out);
Status graph_new_template(const char* class_name, void* memory_context, void** out);
Status graph_new_list(void* memory_context, void** out);
// Appends under key 232 with the record's type.
Status graph_list_put(void* list, const ArgRecord& value);
// The item at a 1-based index, into `out` (its key kept).
Status graph_list_get(void* list, int32_t index, ArgRecord* out);
Status graph_list_count(void* list, int32_t* out);
// Clears a list; with `items`, destroys each item first.
Status graph_list_empty(void* list, bool items);
// Clears and destroys a list; with `items`, destroys each item first.
Status graph_list_release(void* list, bool items);
// A zeroed block from the instance's memory context: the heap pool of a
// loaded tree (freed with it), else the host's allocator.
void* graph_alloc(void* instance, uint64_t size);

Status graph_set(void* object, const ArgRecord& record);
// A read through MID_GET_ATTRIBUTE with the two leading records; `records`
// are typed and come back filled (or marked not held).
Status graph_read(void* object, ArgRecord* records, int32_t count);
// The value of one integer, pointer or object attribute, 0 or null when not held.
int32_t graph_read_int(void* object, int16_t id);
void* graph_read_ptr(void* object, int16_t id, uint8_t type);

// A set of typed attribute reads made in one call: an attribute the object
// does not hold reads as an empty value of its type.
struct GraphAttrs {
  ArgRecord r[16];
  bool held_[16] = {};
  int32_t n = 0;
  GraphAttrs& add(int16_t id, uint8_t type) {
    r[n++] = arg_empty(id, type);
    return *this;
  }
  Status read(void* instance) {
    const Status s = graph_read(instance, r, n);
    for (int32_t i = 0; i < n; ++i) {
      held_[i] = arg_not_held(r[i]) == 0;
      if (!held_[i]) r[i] = arg_empty(r[i].key, r[i].type);
    }
    return s;
  }
  int32_t i(int16_t id) const { return find(id).as_int(); }
  const char* p(int16_t id) const { return static_cast<const char*>(find(id).as_ptr()); }
  HostString* s(int16_t id) const {
    const ArgRecord a = find(id);
    return a.type == AT_STRING ? static_cast<HostString*>(a.as_ptr()) : nullptr;
  }
  bool held(int16_t id) const {
    for (int32_t k = 0; k < n; ++k) {
      if (r[k].key == id) return held_[k];
    }
    return false;
  }
  ArgRecord find(int16_t id) const {
    for (int32_t k = 0; k < n; ++k) {
      if (r[k].key == id) return r[k];
    }
    return arg_empty(id);
  }
};

// A string value of a text as it stands.
HostString* graph_string(const char* text, uint32_t length);

}  // namespace qor::graph
