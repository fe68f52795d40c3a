// What the 26 graph template classes share: their registration values.
#pragma once
#include <cstdint>

#include "common/abi/template_part.h"
#include "common/class_define.h"
#include "graph/graph_classes.h"

namespace qor::graph {

// Family "TEMPLATE", one parent, the module text "QORGRAF ", flags 1. The
// instance data is the base template's block; the classes with fields of
// their own add them to it.
constexpr ClassSpec graph_template_spec(const char* class_name, const char* parent,
                                        uint32_t instance_size = sizeof(TemplatePart)) {
  return {.family = "TEMPLATE",
          .class_name = class_name,
          .parent = parent,
          .module_text = kModuleText,
          .instance_size = instance_size};
}

}  // namespace qor::graph
