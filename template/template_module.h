// The template compiler module's frame and class dispatcher.
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::tmpl {

// Flag 0 does nothing; any other flag completes or registers the template
// class that the class part names, whatever the family part.
Status template_handle_class_request(int32_t flag, ClassRequest** request_cell);

}  // namespace qor::tmpl
