// The graph image class: a rendered graph with its image map.
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::graph {

Status graph_image_define_class(ClassRequest* request);

}  // namespace qor::graph
