// Legend templates with their entries and values.
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::graph {

Status template_legend_define_class(ClassRequest* request);
Status template_legendentry_define_class(ClassRequest* request);
Status template_legendvalue_define_class(ClassRequest* request);

}  // namespace qor::graph
