// Axis templates with their reference lines and values.
#pragma once
#include <cstdint>

#include "common/abi/class_register.h"
#include "common/abi/status.h"
#include "common/abi/template_part.h"

namespace qor::graph {

struct AxisFields {
  void* reflines;
  int32_t refline_count;
  int32_t unused;
  void* values;  // doubles
};
inline constexpr uint32_t kAxisSize = sizeof(TemplatePart) + sizeof(AxisFields);

Status template_axis_define_class(ClassRequest* request);
Status template_refline_define_class(ClassRequest* request);

}  // namespace qor::graph
