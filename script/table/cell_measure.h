// How a script cell measures itself (SCRIPT.TCELL's 1054, 5436, 5798, 5925
// and 3636) and the paddings they use.
#pragma once
#include "common/abi/arg_record.h"
#include "common/abi/class_node.h"
#include "common/abi/script_table.h"
#include "common/abi/status.h"

namespace qor::script {

// The cell's element manager, made now when the cell was made before it
// knew its document; null when it cannot be made.
void* script_cell_element_manager(ScriptCellRecord* c);

Status script_cell_paddings(void* cell);
Status script_cell_measure(void* cell, const BindingData*, int32_t, int32_t count, ArgRecord* args);
Status script_cell_layout(void* cell, const BindingData*, int32_t, int32_t count, ArgRecord* args);
Status script_cell_measure_at_width(void* cell, const BindingData*, int32_t, int32_t count,
                                    ArgRecord* args);
Status script_cell_group_fit(void* cell, const BindingData*, int32_t, int32_t count,
                             ArgRecord* args);
Status script_cell_get_size(void* cell, const BindingData*, int32_t, int32_t count,
                            ArgRecord* args);

}  // namespace qor::script
