// Axis templates and the reference lines they hold.
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::graph {

Status template_axis_define_class(ClassRequest* request);
Status template_refline_define_class(ClassRequest* request);

}  // namespace qor::graph
