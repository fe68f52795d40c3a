// The page furniture of a script table: the width and band of a title,
// footer, page number or date (5795), its position (5797) and the band it
// reserves in the viewport (5796).
#pragma once
#include "common/abi/arg_record.h"
#include "common/abi/class_node.h"
#include "common/abi/status.h"

namespace qor::script {

Status script_table_furniture_width(void* table, const BindingData*, int32_t, int32_t count,
                                    ArgRecord* args);
Status script_table_furniture_position(void* table, const BindingData*, int32_t, int32_t count,
                                       ArgRecord* args);
Status script_table_furniture_band(void* table, const BindingData*, int32_t, int32_t count,
                                   ArgRecord* args);

}  // namespace qor::script
