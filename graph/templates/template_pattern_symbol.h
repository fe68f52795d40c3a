// Pattern and symbol templates that the graph root keeps for its charts.
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::graph {

Status template_pattern_define_class(ClassRequest* request);
Status template_symbol_define_class(ClassRequest* request);

}  // namespace qor::graph
