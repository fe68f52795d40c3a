// The legends of the graph description and the entry labels of a run.
#pragma once
#include <cstdint>

#include "common/abi/class_node.h"
#include "common/abi/status.h"

namespace qor::graph {

Status gendoc_write_legends(void* view, const BindingData* data, int32_t number, int32_t count,
                            ArgRecord* args);
Status gendoc_write_entry_labels(void* view, const BindingData* data, int32_t number, int32_t count,
                                 ArgRecord* args);

}  // namespace qor::graph
