// SCRIPT.DOCUMENT's text blocks: paragraphs and headings are one-cell
// tables with a style element of their own, and a text block without text
// moves the top frame down a line.
#pragma once
#include <cstdint>

#include "common/abi/class_node.h"
#include "common/abi/status.h"

namespace qor::script {

// 996: a paragraph of the text (153), or a line advance without one.
Status script_document_text_block(void* object, const BindingData* data, int32_t number,
                                  int32_t count, ArgRecord* args);
// 817 and 6716: the style scope, the table, its row and its cell.
Status script_document_block_start(void* object, const BindingData* data, int32_t number,
                                   int32_t count, ArgRecord* args);
// 819 and 6717: the cell, row and table end, then the style scope.
Status script_document_block_end(void* object, const BindingData* data, int32_t number,
                                 int32_t count, ArgRecord* args);

}  // namespace qor::script
