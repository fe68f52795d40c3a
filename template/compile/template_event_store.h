// The event template's store (183), source (1810) and statement text (3759).
#pragma once
#include <cstdint>

#include "common/abi/class_node.h"
#include "common/abi/event_template.h"

namespace qor::tmpl {

Status template_event_save(void* instance, const BindingData* data, int32_t id, int32_t count,
                           ArgRecord* args);
Status template_event_write_source(void* instance, const BindingData* data, int32_t id,
                                   int32_t count, ArgRecord* args);
Status template_event_statement_text(void* instance, const BindingData* data, int32_t id,
                                     int32_t count, ArgRecord* args);

// Puts one statement's source tokens into a token list; 0 or the first
// failing put. A missing statement puts nothing.
Status template_event_write_statement(void* pool, const EventStatement* statement, void* list);

}  // namespace qor::tmpl
