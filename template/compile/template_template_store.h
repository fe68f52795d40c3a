// The base template's store and source methods: the whole template saved
// into a store entry (326), the base frame of the record stream (183), the
// definition written back as source tokens (1810, 4797) and the plain form
// of a template that holds only a text and notes (1812).
#pragma once
#include "common/abi/class_node.h"
#include "common/abi/status.h"

namespace qor::tmpl {

inline constexpr int32_t MID_PLAIN_TEXT = 1812;
inline constexpr int32_t MID_WRITE_ATTRIBUTES = 4797;

Status template_base_save_to_store(void* instance, const BindingData* data, int32_t, int32_t count,
                                   ArgRecord* args);
Status template_base_save(void* instance, const BindingData* data, int32_t, int32_t count,
                          ArgRecord* args);
Status template_base_write_source(void* instance, const BindingData* data, int32_t, int32_t count,
                                  ArgRecord* args);
Status template_base_write_attributes(void* instance, const BindingData* data, int32_t,
                                      int32_t count, ArgRecord* args);
Status template_base_plain_text(void* instance, const BindingData* data, int32_t, int32_t count,
                                ArgRecord* args);

}  // namespace qor::tmpl
