// A collecting script table's preparation and measurement before it is cut
// into pages (SCRIPT.TABLE's 1753, 5817, 5794, 3636 and 5800).
#pragma once
#include "common/abi/arg_record.h"
#include "common/abi/class_node.h"
#include "common/abi/status.h"

namespace qor::script {

// The number of panels the table's columns were cut into (0 or 1: none).
int32_t script_table_panel_count(void* table);

// The height a row answers (3636), its spanning height when `spanning`
// (the first row of a page), and its value 5923.
Status script_row_height(void* row, bool spanning, int32_t* height, int32_t* group_fit = nullptr);

Status script_table_prepare(void* table, const BindingData* data, int32_t number, int32_t count,
                            ArgRecord* args);
Status script_table_layout_all(void* table, const BindingData*, int32_t number, int32_t,
                               ArgRecord*);
Status script_table_size_update(void* table, const BindingData*, int32_t number, int32_t,
                                ArgRecord*);
Status script_table_get_size(void* table, const BindingData*, int32_t, int32_t count,
                             ArgRecord* args);
Status script_table_page_fit(void* table, const BindingData*, int32_t, int32_t count,
                             ArgRecord* args);
Status script_table_measure_at_width(void* table, const BindingData*, int32_t, int32_t count,
                                     ArgRecord* args);
Status script_table_column_measure(void* table, const BindingData*, int32_t, int32_t count,
                                   ArgRecord* args);

}  // namespace qor::script
