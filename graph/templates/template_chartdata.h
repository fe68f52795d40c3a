// Chart data templates and their roles.
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::graph {

Status template_chartdata_define_class(ClassRequest* request);
Status template_chartdatarole_define_class(ClassRequest* request);

}  // namespace qor::graph
