/*
 * Gives the graph templates their shared base: access to the common instance data, tracing, the
 * grammar callback, methods that pass a call to the parent class, and helpers for child objects,
 * lists and attributes. Most helpers build argument records and send them through invoke_method,
 * then turn the answer back into a plain value and a status. A negative status means failure
 * throughout. The list helpers build on one another, with release calling empty, and empty calling
 * count and get.
 */
#include "graph/templates/template_frame.h"

#include <cstring>

#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"

namespace qor::graph {

// The template part does not start at the instance address but a fixed offset behind it; a plain
// cast of the instance would read the wrong bytes.
TemplatePart* graph_part(void* instance) {
  return reinterpret_cast<TemplatePart*>(static_cast<uint8_t*>(instance) + kInstanceDataOffset);
}

void graph_trace(void* instance, int32_t method, const char* text) {
  const TemplatePart* part = graph_part(instance);
  // Only the lowest bit switches tracing on: a byte of 2 stays silent and 3 traces. The byte is
  // read on every call, so a change takes effect at once.
  if (part->trace_byte == nullptr || (*part->trace_byte & 1) == 0) return;
  graph_trace_line(instance, method, text);
}

void graph_trace_line(void* instance, int32_t method, const char* text) {
  const char* family = nullptr;
  const char* name = nullptr;
  int32_t family_length = 0;
  int32_t name_length = 0;
  host_object_class_name(instance, &family, &family_length, &name, &name_length);
  // The lengths limit what is printed, so the names need no terminating null, and a missing name
  // prints as empty text.
  host_trace_printf("%.*s.%.*s %d: %s", family_length, family != nullptr ? family : "", name_length,
                    name != nullptr ? name : "", method, text);
}

Status graph_wrap_grammar(void* instance, GrammarFn builder) {
  TemplatePart* part = graph_part(instance);
  // An earlier callback is freed before a new one is made, so wrapping twice does not leak, and
  // the field is cleared so that it does not keep the freed pointer.
  if (part->grammar_builder != nullptr) {
    host_callback_free(part->grammar_builder);
    part->grammar_builder = nullptr;
  }
  const Status s = host_callback_make(reinterpret_cast<void*>(builder), &part->grammar_builder,
                                      part->memory_context, g_module_data);
  // A failed call and a null callback both come back as ST_CALLBACK_FAILED; the host's own status
  // is not passed on.
  return s < 0 || part->grammar_builder == nullptr ? ST_CALLBACK_FAILED : ST_OK;
}

Status graph_create_with_grammar(void* first, const BindingData* data, int32_t method,
                                 int32_t count, ArgRecord* args, GrammarFn builder,
                                 void** out_instance) {
  void* instance = nullptr;
  Status s = create_through_parent(first, data, count, args, &instance);
  if (s < 0) return s;
  *out_instance = instance;
  // The instance has been handed out before this step, so the caller has it even when wrapping the
  // grammar fails.
  const Status wrapped = graph_wrap_grammar(instance, builder);
  if (wrapped >= 0) graph_trace(instance, method, "Entered.");
  graph_trace(instance, method, "Exited.");
  // On success the parent's status is returned as it was, which keeps a positive value from being
  // flattened to ST_OK.
  return wrapped < 0 ? wrapped : s;
}

Status template_grammar_action_pass_to_parent(void* instance, const BindingData* data,
                                              int32_t method, int32_t count, ArgRecord* args) {
  graph_trace(instance, method, "Entered.");
  // Naming data->parent makes the call start at the parent class; without it the instance's own
  // method would be called again. The parent's status is dropped, and the caller gets ST_OK in any
  // case.
  invoke_method(instance, data->parent, MID_GRAMMAR_ACTION, count, args);
  graph_trace(instance, method, "Exited.");
  return ST_OK;
}

// Does the same without trace lines, and also drops the parent's status.
Status template_grammar_action_pass_quiet(void* instance, const BindingData* data, int32_t,
                                          int32_t count, ArgRecord* args) {
  invoke_method(instance, data->parent, MID_GRAMMAR_ACTION, count, args);
  return ST_OK;
}

Status method_save_pass_to_parent(void* instance, const BindingData* data, int32_t, int32_t count,
                                  ArgRecord* args) {
  // Here the parent's status is returned, so a failed save is seen by the caller; load does
  // likewise.
  return invoke_method(instance, data->parent, MID_SAVE, count, args);
}

Status method_load_pass_to_parent(void* instance, const BindingData* data, int32_t, int32_t count,
                                  ArgRecord* args) {
  return invoke_method(instance, data->parent, MID_LOAD, count, args);
}

Status method_destroy_pass_to_parent(void* instance, const BindingData* data, int32_t,
                                     int32_t count, ArgRecord* args) {
  destroy_through_parent(instance, data, count, args);
  return ST_OK;
}

// --- children, lists and attributes

Status graph_new_object(const char* family, const char* class_name, uint32_t class_length,
                        void* memory_context, void** out) {
  *out = nullptr;
  ArgRecord args[4] = {arg_text(ARG_FAMILY, family), arg_text(ARG_CLASS, class_name, class_length),
                       arg_object(ARG_OUT_OBJECT, nullptr),
                       arg_handle(ARG_MEMORY_CONTEXT, memory_context)};
  // The context record stands last so that it can be left off by passing 3 instead of 4. The new
  // object comes back in the third record either way.
  const Status s = invoke_method(host_class_manager(), nullptr, MID_NEW_OBJECT,
                                 memory_context != nullptr ? 4 : 3, args);
  if (s < 0) return s;
  *out = args[2].as_ptr();
  // A call that reports success but delivers no object is turned into a failure, so a status that
  // is not negative means a usable pointer.
  return *out != nullptr ? s : ST_CREATE_FAILED;
}

Status graph_new_template(const char* class_name, void* memory_context, void** out) {
  // The length is measured here, so class_name must end in a null.
  return graph_new_object("template", class_name, static_cast<uint32_t>(std::strlen(class_name)),
                          memory_context, out);
}

Status graph_new_list(void* memory_context, void** out) {
  return graph_new_object("Collection", "List", 4, memory_context, out);
}

Status graph_list_put(void* list, const ArgRecord& value) {
  // The key is replaced on a copy, which is why callers can pass records with key 0.
  ArgRecord r = value;
  r.key = ARG_ITEM;
  return invoke_method(list, nullptr, MID_PUT, 1, &r);
}

Status graph_list_get(void* list, int32_t index, ArgRecord* out) {
  // The out record is also input: its type says what to ask for, and its key is put back after the
  // item has overwritten the record.
  const int16_t key = out->key;
  ArgRecord args[2] = {arg_int(ARG_INDEX, index), arg_empty(ARG_ITEM, out->type)};
  const Status s = invoke_method(list, nullptr, MID_GET, 2, args);
  if (s < 0) return s;
  *out = args[1];
  out->key = key;
  return s;
}

// Gives 0 when the call fails or the attribute is not held, so a caller that must tell this from
// an empty list has to test the status too.
Status graph_list_count(void* list, int32_t* out) {
  ArgRecord r = arg_empty(ATTR_ITEM_COUNT, AT_INT);
  const Status s = object_get_attributes(list, 1, &r);
  *out = s >= 0 && arg_not_held(r) == 0 ? r.as_int() : 0;
  return s;
}

Status graph_list_empty(void* list, bool items) {
  if (list == nullptr) return ST_OK;
  Status s = ST_OK;
  if (items) {
    int32_t n = 0;
    s = graph_list_count(list, &n);
    // List indexes start at 1, so three items are read at 1, 2 and 3. The list is cleared only
    // after the loop, so the indexes do not shift while items are destroyed.
    for (int32_t i = 1; s >= 0 && i <= n; ++i) {
      ArgRecord item = arg_empty(0, AT_OBJECT);
      s = graph_list_get(list, i, &item);
      if (s >= 0 && item.as_ptr() != nullptr) s = destroy_object(item.as_ptr());
    }
    if (s < 0) return s;
  }
  return invoke_method(list, nullptr, MID_CLEAR, 0, nullptr);
}

Status graph_list_release(void* list, bool items) {
  if (list == nullptr) return ST_OK;
  const Status s = graph_list_empty(list, items);
  // If emptying fails the list itself is kept, and the caller still holds a valid pointer to it.
  return s < 0 ? s : destroy_object(list);
}

void* graph_alloc(void* instance, uint64_t size) {
  auto* context = static_cast<HostAllocator*>(graph_part(instance)->memory_context);
  // Without a memory context of its own the block belongs to the object and
  // goes with it, whether or not the load that made it got to the end.
  if (context == nullptr) return host_object_block_alloc(instance, size);
  void* block = pool_alloc(context, size, ALLOC_FLAGGED);
  // Blocks from the pool are set to zero here, so loaders can rely on unset fields being null.
  // When the pool has no room the result is null.
  if (block != nullptr) std::memset(block, 0, size);
  return block;
}

Status graph_set(void* object, const ArgRecord& record) {
  // The record is const while the call takes a changeable pointer, so a copy is sent.
  ArgRecord r = record;
  return object_set_attributes(object, 1, &r);
}

Status graph_read(void* object, ArgRecord* records, int32_t count) {
  uint8_t scratch[64] = {};
  ArgRecord lead[2] = {arg_empty(0, AT_BUFFER), arg_handle(0, scratch)};
  ArgRecord args[2 + 32];
  // The argument array has room for 32 records behind the two leading ones; a larger count must be
  // refused before the copy loop.
  if (count > 32) return ST_ARG_REJECTED;
  args[0] = lead[0];
  args[1] = lead[1];
  for (int32_t i = 0; i < count; ++i) args[2 + i] = records[i];
  // The method expects the buffer pair in front, so reading one attribute sends three records and
  // the answer is found at args[2].
  const Status s = invoke_method(object, nullptr, MID_GET_ATTRIBUTE, count + 2, args);
  // The records are copied back even on failure, so callers must test the status before using
  // them.
  for (int32_t i = 0; i < count; ++i) records[i] = args[2 + i];
  return s;
}

// A failed read, an attribute that is not held and a stored zero all give 0; use graph_read where
// the difference matters.
int32_t graph_read_int(void* object, int16_t id) {
  ArgRecord r = arg_int(id, 0);
  if (graph_read(object, &r, 1) < 0 || arg_not_held(r) != 0) return 0;
  return r.as_int();
}

void* graph_read_ptr(void* object, int16_t id, uint8_t type) {
  ArgRecord r = arg_empty(id, type);
  // The type is compared as well, so a value of another kind gives null and is not taken for a
  // pointer.
  if (graph_read(object, &r, 1) < 0 || arg_not_held(r) != 0 || r.type != type) return nullptr;
  return r.as_ptr();
}

HostString* graph_string(const char* text, uint32_t length) {
  return host_string_new(nullptr, text, length);
}

}  // namespace qor::graph
