// The tree template TEMPLATE.TREE (a host class).
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::tmpl {

// Completes TEMPLATE.TREE.
Status template_tree_define_class(ClassRequest* request);

}  // namespace qor::tmpl
