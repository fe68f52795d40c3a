// Helpers of the template classes that this module completes: allocation
// from the instance's allocator, the instance's string pool and its parse
// setting 2441.
#pragma once
#include <cstdint>

#include "common/abi/arg_record.h"
#include "common/abi/class_node.h"
#include "common/abi/status.h"
#include "common/abi/template_part.h"

namespace qor::tmpl {

// Allocator flags of the compiled records and of the compile state.
inline constexpr uint32_t ALLOC_RECORD = 2;
inline constexpr uint32_t ALLOC_STATE = 6;

void* template_alloc(TemplatePart* part, uint64_t size, uint32_t flags);
void template_free(TemplatePart* part, void* block);

// The string pool and the memory context of the instance.
void* part_pool(const TemplatePart* part);
void* part_context(const TemplatePart* part);

// Switches setting 2441 of the instance's string pool: 0 while a tagset or
// event definition is parsed, 1 otherwise. A pool that keeps refusing the
// setting is asked a few times only; its last status is returned.
Status pool_setting_2441(TemplatePart* part, int32_t value);

// The compile of the classes of the tagset language (tagset, script,
// package): the class's grammar builder goes into the grammar cell, and the
// parent's compile runs with setting 2441 off, which is then set on again.
// The parse's failure is the compile's, as is a pool that stays refusing.
Status compile_with_setting_off(void* instance, const BindingData* data, void* grammar_builder,
                                int32_t count, ArgRecord* args);

}  // namespace qor::tmpl
