// The accessible description of a graph: the events on the view's
// accessible document that name the graph, its charts and their variables
// in words (3814), and the "write_data" rows of each observation.
#pragma once
#include <cstdint>

#include "common/abi/class_node.h"
#include "common/abi/graph_view.h"
#include "common/abi/status.h"

namespace qor::graph {

Status gendoc_write_accessible_description(void* view, const BindingData* data, int32_t number,
                                           int32_t count, ArgRecord* args);

// What the rows of one observation have seen so far: the statistic of the
// last role 1 or 9, and the marks of roles 22 (P) and 10 or 17 (Z) that
// leave the roles after them out.
struct AccessibleRowState {
  int32_t statistic = 0;
  bool positive_mark = false;
  bool zero_mark = false;
  bool row_pending = false;  // "startrow" waits for the observation's first row
};

// Starts an observation's rows: "startrow" into the view's attribute list.
Status accessible_row_start(GraphViewInstance* v, AccessibleRowState* state);
// The "write_data" row of one role of the observation (its value loaded).
Status accessible_row_value(GraphViewInstance* v, RoleEntry& role, AccessibleRowState* state);
// Ends the observation's rows: a "startrow" no row took is taken back, so it
// never reaches the description's own elements.
Status accessible_row_end(GraphViewInstance* v, AccessibleRowState* state);

}  // namespace qor::graph
