// The tagset template TEMPLATE.TAGSET, registered by this module.
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::tmpl {

// Registers TEMPLATE.TAGSET and binds its methods.
Status template_tagset_define_class(ClassRequest* request);

}  // namespace qor::tmpl
