// The task's context record: the object that finds the task's output
// objects by name (method 5586) and the current step's mode text.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "common/abi/document.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/services.h"

namespace qor::host {
namespace {

// Keeps one process-wide record of the running step and a table of output objects that scripts
// search by name. Registration fills the table, and method 5586 reads it under the same mutex. A
// step opens with context_step_begin and closes with context_step_end, which resets the per-step
// fields but leaves the outputs and the mode text in place. host_context_get builds the context
// header from this state on request, while the inline escape settings live in a separate static
// record outside the mutex.
struct Context {
  std::mutex mutex;
  std::map<std::string, void*> outputs;  // upper-case names
  std::string step_mode;
  // The step record: the context record, then the step's name counters.
  StepRecord record{};
  void* object = nullptr;
  bool absent = false;  // a step run without a context (tests of its absence)
};
Context& context() {
  static Context c;
  return c;
}

// 5586 {451: name}, {765: object out}: the output object of that name, or
// none (not a failure).
Status context_output_by_name(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  std::string_view name;
  ArgRecord* out = arg_find(count, args, ARG_OUT_FOUND);
  if (!record_text(arg_find(count, args, ARG_OUTPUT_NAME), &name) || out == nullptr) {
    host_message(990, 4, {std::to_string(MID_OUTPUT_BY_NAME)});
    return ST_ARG_REJECTED;
  }
  std::lock_guard lock(context().mutex);
  // Registration upper-cases names too, so "Out1" finds an object registered as "OUT1".
  auto it = context().outputs.find(upper(name));
  *out = arg_object(out->key, it != context().outputs.end() ? it->second : nullptr);
  return ST_OK;
}

constexpr HostMethod kMethods[] = {{MID_OUTPUT_BY_NAME, &context_output_by_name}};

}  // namespace

void context_class_start() {
  host_class_define({"RPX", "TASK_CONTEXT", "RPX.RPX", 0, kMethods, 1});
}

void output_object_register(std::string_view name, void* object) {
  std::lock_guard lock(context().mutex);
  if (object == nullptr) {
    // A null object withdraws the name; an unregistered name is left as it was.
    context().outputs.erase(upper(name));
  } else {
    context().outputs[upper(name)] = object;
  }
}

void output_objects_clear() {
  std::lock_guard lock(context().mutex);
  // Drops only the pointers; the objects themselves are not destroyed here.
  context().outputs.clear();
}

void context_step_begin(bool with_context) {
  // Must come before the lock, since step_end takes the same non-recursive mutex, and before the
  // flag is set, since step_end resets it to false.
  context_step_end();
  std::lock_guard lock(context().mutex);
  context().absent = !with_context;
}

void context_step_end() {
  void* counters = nullptr;
  {
    std::lock_guard lock(context().mutex);
    counters = context().record.counters;
    // Detached under the lock, so a second call finds null and cannot destroy the counters twice.
    context().record.counters = nullptr;
    context().record.pending_name.length = 0;
    context().absent = false;
  }
  // Runs after the lock is released, so destruction that re-enters these functions cannot
  // deadlock.
  if (counters != nullptr) object_destroy(counters);
}

void context_pending_name_set(std::string_view name) {
  std::lock_guard lock(context().mutex);
  CountedName<256>& p = context().record.pending_name;
  // Longer names are cut to the buffer; no terminator is added, so readers must use the length.
  p.length = static_cast<int16_t>(std::min<size_t>(name.size(), sizeof p.text));
  std::memcpy(p.text, name.data(), static_cast<size_t>(p.length));
}

int32_t context_pending_name_length() {
  std::lock_guard lock(context().mutex);
  return context().record.pending_name.length;
}

InlineContextRecord& inline_context() {
  static InlineContextRecord record{0, '{', '}', {}};
  return record;
}

void inline_escape_set(char escape) {
  inline_context().escape = escape;
}

void context_step_mode_set(std::string_view mode) {
  std::lock_guard lock(context().mutex);
  context().step_mode.assign(mode);
}

}  // namespace qor::host

namespace qor::hostimpl {

const InlineContextRecord* host_context_current() {
  return &host::inline_context();
}

HostContext* host_context_get(void*) {
  host::Context& c = host::context();
  if (c.absent) return nullptr;
  // Created on first request, then reused by later steps.
  if (c.object == nullptr) {
    if (host::object_new("rpx", "task_context", &c.object) < 0) return nullptr;
  }
  std::lock_guard lock(c.mutex);
  // Rebuilt on every call to pick up the current mode. The header points into step_mode's own
  // buffer, so a later context_step_mode_set can leave an earlier header stale.
  c.record.head =
      HostContext{c.object, c.step_mode.data(), static_cast<int32_t>(c.step_mode.size()), 0};
  return &c.record.head;
}

}  // namespace qor::hostimpl
