// The task's context record: the object that finds the task's output
// objects by name (method 5586) and the current step's mode text.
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

struct Context {
  std::mutex mutex;
  std::map<std::string, void*> outputs;  // upper-case names
  std::string step_mode;
  HostContext record{};
  void* object = nullptr;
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
    context().outputs.erase(upper(name));
  } else {
    context().outputs[upper(name)] = object;
  }
}

void output_objects_clear() {
  std::lock_guard lock(context().mutex);
  context().outputs.clear();
}

void context_step_mode_set(std::string_view mode) {
  std::lock_guard lock(context().mutex);
  context().step_mode.assign(mode);
}

}  // namespace qor::host

namespace qor::hostimpl {

HostContext* host_context_get(void*) {
  host::Context& c = host::context();
  if (c.object == nullptr) {
    if (host::object_new("rpx", "task_context", &c.object) < 0) return nullptr;
  }
  std::lock_guard lock(c.mutex);
  c.record = HostContext{c.object, c.step_mode.data(), static_cast<int32_t>(c.step_mode.size()), 0};
  return &c.record;
}

}  // namespace qor::hostimpl
