// The chart base template and the wall of a chart.
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::graph {

Status template_chart_define_class(ClassRequest* request);
Status template_wall_define_class(ClassRequest* request);

}  // namespace qor::graph
