// MEASURED.DOC's text, container, inline style and layout methods.
#pragma once
#include <cstdint>

#include "common/abi/arg_record.h"
#include "common/abi/class_node.h"
#include "common/abi/status.h"

namespace qor::measured {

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

// The length of the style specification at the head of a "style" inline
// function's argument text: blanks, a word of letters and digits, blanks,
// then a group in "[...]" or "{...}" (quoted parts skipped whole) and past
// it. A group without its closing bracket or quote ends at the text's end.
int32_t style_argument_split(const char* text, int32_t length);

}  // namespace qor::measured
