// The collected renderer of a script table (813) and its paging decision.
#pragma once
#include "common/abi/arg_record.h"
#include "common/abi/class_node.h"
#include "common/abi/script_table.h"
#include "common/abi/status.h"

namespace qor::script {

// Whether a collecting table is cut into pages the document cannot break
// for it (the driver's pagination object 6052, or the page-layout record's
// bit 0), and whether such a table may continue on a later call. A failed
// read is reported and counts as not paginating.
Status script_table_paginates(const ScriptTableRecord* t, bool* paginates, bool* no_continuation);

Status script_table_collected_render(void* table, const BindingData*, int32_t, int32_t count,
                                     ArgRecord* args);

}  // namespace qor::script
