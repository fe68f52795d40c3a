// The statistical graph template TEMPLATE.STATGRAPH, derived from the graph
// root: plot statements compile into a graph tree, a list of source tokens
// writes the definition back.
#pragma once
#include <cstdint>

#include "common/abi/class_register.h"
#include "common/abi/graph_template.h"
#include "common/abi/host_types.h"
#include "common/abi/status.h"
#include "graph/templates/template_graph.h"

namespace qor::graph {

// The role slots: X, Y, Z and CLASS.
inline constexpr int kStatRoleSlots = 4;

// The class's own fields, behind the graph root's.
struct StatgraphFields {
  void* chart;       // made by the last plot statement
  void* chart_data;  // made by the last role list or inset
  void* legend;      // the one legend, made by the first INSET
  int32_t role_kind;
  char role_letters[2];  // the role name's first two letters, upper case
  int16_t unused0;
  void* axes[3];  // X, Y, Z
  int16_t z_required;
  int16_t first_plot;
  int32_t name_counter;
  int32_t chart_counter;
  int32_t entry_counter;
  HostString* first_vars[kStatRoleSlots];
  HostString* later_vars[kStatRoleSlots];
  HostString* slope_var;
  HostString* intercept_var;
  HostString* first_exprs[kStatRoleSlots];
  HostString* later_exprs[kStatRoleSlots];
  HostString* slope_expr;
  HostString* intercept_expr;
  int32_t statement_kind;
  int32_t seen_count;
  HostString* seen[kStatgraphMaxVariables];
  HostString* paths[kStatgraphMaxPaths];
  int32_t path_count;
  uint8_t statement_flags;  // bit 7: the statement's "/" is in the token list
  uint8_t in_expression;    // a role expression is being read
  uint8_t unused1[2];
  void* name_set;    // role names made unique in it
  void* inset_list;  // names of the charts the inset shows (legend 2933)
  void* tokens;      // the source token list
  HostString* equals;
  HostString* slash;
  HostString* semicolon;
};
inline constexpr uint32_t kStatgraphSize = kGraphRootSize + sizeof(StatgraphFields);

StatgraphFields* statgraph_fields(void* instance);

Status template_statgraph_define_class(ClassRequest* request);

}  // namespace qor::graph
