// The graph image class: a graph description file turned into an image
// file (and its image map) by the renderer its device class picks, then
// converted by the image module into the format asked for.
#pragma once
#include <cstdint>

#include "common/abi/class_register.h"
#include "common/abi/host_types.h"
#include "common/abi/status.h"

namespace qor::graph {

// The class's private part, in its fields' order.
struct GraphImageInstance {
  int32_t device_class;  // 0, 7201 or 7203 after creation
  int32_t width;
  int32_t height;
  int32_t chart_kind;
  HostString* format;
  HostString* description_file;
  HostString* output_path;
  HostString* map_path;
  char* helper_path;  // from the host allocator, or null
  int32_t helper_size;
  int32_t reserved;
};
static_assert(sizeof(GraphImageInstance) == 64);

Status graph_image_define_class(ClassRequest* request);
}  // namespace qor::graph
