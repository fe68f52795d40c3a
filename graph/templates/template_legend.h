// Legend templates with their entries and values.
#pragma once
#include <cstdint>

#include "common/abi/class_register.h"
#include "common/abi/graph_template.h"
#include "common/abi/status.h"
#include "common/abi/template_part.h"

namespace qor::graph {

// kLegendSize reserves room for these fields behind TemplatePart. The first count elements of
// names are in use, in the order the entries were added, and count must stay within 0 to
// kLegendMaxEntries.
struct LegendFields {
  void* names[kLegendMaxEntries];  // string values
  int32_t count;
  int32_t unused;
};
inline constexpr uint32_t kLegendSize = sizeof(TemplatePart) + sizeof(LegendFields);

Status template_legend_define_class(ClassRequest* request);
Status template_legendentry_define_class(ClassRequest* request);
Status template_legendvalue_define_class(ClassRequest* request);

}  // namespace qor::graph
