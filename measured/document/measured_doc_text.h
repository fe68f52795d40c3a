// MEASURED.DOC's text, container, inline style and layout methods.
#pragma once
#include <cstdint>

#include "common/abi/arg_record.h"
#include "common/abi/class_node.h"
#include "common/abi/status.h"

namespace qor::measured {

// Declares a method with the common signature: the document, the binding data of its class, the
// method number, and the argument records with their count. The records are not const because some
// methods, such as doc_line_break_text, answer by overwriting them. The macro is undefined after
// the list to keep its name local.
#define QOR_MEASURED_METHOD(name) \
  Status name(void* doc, const BindingData* data, int32_t number, int32_t count, ArgRecord* args)
QOR_MEASURED_METHOD(doc_line_break);
QOR_MEASURED_METHOD(doc_write_text);
QOR_MEASURED_METHOD(doc_line_break_text);
QOR_MEASURED_METHOD(doc_nbsp_text);
QOR_MEASURED_METHOD(doc_cell_text_styled);
QOR_MEASURED_METHOD(doc_styled_text);
QOR_MEASURED_METHOD(doc_container_start);
QOR_MEASURED_METHOD(doc_container_end);
QOR_MEASURED_METHOD(doc_container_text);
QOR_MEASURED_METHOD(doc_container_break);
QOR_MEASURED_METHOD(doc_user_text);
QOR_MEASURED_METHOD(doc_text_block);
QOR_MEASURED_METHOD(doc_inline_function);
QOR_MEASURED_METHOD(doc_system_container);
QOR_MEASURED_METHOD(doc_layout_start);
QOR_MEASURED_METHOD(doc_layout_end);
QOR_MEASURED_METHOD(doc_layout_region);
#undef QOR_MEASURED_METHOD

}  // namespace qor::measured
