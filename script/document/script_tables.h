// SCRIPT.DOCUMENT's tables around the parent's own start and end: the
// container stack that keeps the current table while a nested one is built,
// captions and side blocks held back in layout mode for the next table, and
// the write and layout methods through which a script table's layout writes
// them back through the document.
#pragma once
#include <cstdint>

#include "common/abi/class_node.h"
#include "common/abi/status.h"

namespace qor::script {

// 823 [4119, 2418, 3034, others passed on] and 825.
Status script_document_table_start(void* object, const BindingData* data, int32_t number,
                                   int32_t count, ArgRecord* args);
Status script_document_table_end(void* object, const BindingData* data, int32_t number,
                                 int32_t count, ArgRecord* args);
// 5901: the current table is held back, not written.
Status script_document_table_hold(void* object, const BindingData* data, int32_t number,
                                  int32_t count, ArgRecord* args);
// 1627, 1632 and 5902: a side block's one-cell table, kept for the next
// table in layout mode.
Status script_document_side_block_start(void* object, const BindingData* data, int32_t number,
                                        int32_t count, ArgRecord* args);
Status script_document_side_block_end(void* object, const BindingData* data, int32_t number,
                                      int32_t count, ArgRecord* args);
Status script_document_side_block_keep(void* object, const BindingData* data, int32_t number,
                                       int32_t count, ArgRecord* args);
// 6529 [0 table, 1 side], 5900, 6516 and 6517 [0 table]: a held table
// written through the parent's end.
Status script_document_side_block_write(void* object, const BindingData* data, int32_t number,
                                        int32_t count, ArgRecord* args);
Status script_document_pending_caption_write(void* object, const BindingData* data, int32_t number,
                                             int32_t count, ArgRecord* args);
Status script_document_caption_write(void* object, const BindingData* data, int32_t number,
                                     int32_t count, ArgRecord* args);
// 6530, 5905, 6518 and 6519: a held table laid out through its own 813.
Status script_document_held_layout(void* object, const BindingData* data, int32_t number,
                                   int32_t count, ArgRecord* args);
// What the document still holds at its destroy: captions waiting for a
// table and kept side blocks.
void script_document_held_release(void* object);

}  // namespace qor::script
