// The event template TEMPLATE.EVENT (a host class).
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::tmpl {

// Completes TEMPLATE.EVENT.
Status template_event_define_class(ClassRequest* request);

}  // namespace qor::tmpl
