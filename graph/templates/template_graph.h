// The graph root: its seven lists of children with their counts, the
// methods that grow the tree, its save and load.
#pragma once
#include <cstdint>

#include "common/abi/class_register.h"
#include "common/abi/graph_image.h"
#include "common/abi/status.h"
#include "common/abi/template_part.h"

namespace qor::graph {

struct GraphList {
  void* list;
  int16_t count;
  int16_t unused[3];
};

// The root's fields behind the base block, in list order.
struct GraphRootFields {
  GraphList charts, chart_data, axes, legends, patterns, patterns2, symbols;
  void* load_pool;  // set only in a loaded root: its children live there
};
static_assert(sizeof(GraphRootFields) == 7 * 16 + 8);
inline constexpr uint32_t kGraphRootSize = sizeof(TemplatePart) + sizeof(GraphRootFields);

Status template_graph_define_class(ClassRequest* request);

}  // namespace qor::graph
