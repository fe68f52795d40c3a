/*
 * Gives the template classes their memory and runs a parent's compile with the string pool's parse
 * setting off. Blocks come from the instance's allocator or, when it has none, from the current
 * host pool; template_free chooses again in the same way, so that choice must not change while a
 * block lives. The grammar callback is stored in the part before the parent's compile runs.
 */
#include "template/compile/template_pool.h"

#include "common/abi/arg_record.h"
#include "common/abi/host_vector.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"

namespace qor::tmpl {

namespace {

constexpr int kSettingTries = 3;

HostAllocator* allocator_of(TemplatePart* part) {
  return part->allocator != nullptr ? part->allocator : host_pool_current();
}

}  // namespace

void* template_alloc(TemplatePart* part, uint64_t size, uint32_t flags) {
  HostAllocator* a = allocator_of(part);
  return a->allocate(a, size, flags, 0);
}

void template_free(TemplatePart* part, void* block) {
  if (block == nullptr) return;
  HostAllocator* a = allocator_of(part);
  a->free(a, block, static_cast<uint64_t>(-1), FREE_UNSIZED);
}

void* part_pool(const TemplatePart* part) {
  return part->string_pool;
}

void* part_context(const TemplatePart* part) {
  return part->memory_context;
}

Status pool_setting_2441(TemplatePart* part, int32_t value) {
  // An instance without a pool has nothing to switch, which counts as success.
  if (part->string_pool == nullptr) return ST_OK;
  Status s = ST_OK;
  for (int i = 0; i < kSettingTries; ++i) {
    ArgRecord r = arg_int(ATTR_PARSE_SETTING, value);
    s = object_set_attributes(part->string_pool, 1, &r);
    if (s >= 0) return s;
  }
  host_status_report(part->memory_context, s);
  return s;
}

Status compile_with_setting_off(void* instance, const BindingData* data, void* grammar_builder,
                                int32_t count, ArgRecord* args) {
  auto* part = instance_part<TemplatePart>(instance, data);
  host_callback_make(grammar_builder, &part->grammar_builder, part->memory_context, g_module_data);
  Status s = pool_setting_2441(part, 0);
  if (s >= 0) s = invoke_method(instance, data->parent, MID_COMPILE, count, args);
  // Runs after a failed parse too, and sets 1 whatever the value was before. If both fail, the
  // caller gets this status and not the parse's.
  const Status restored = pool_setting_2441(part, 1);
  return restored < 0 ? restored : s;
}

}  // namespace qor::tmpl
