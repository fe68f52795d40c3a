// The viewport stack SCRIPT.VIEWPORT and its frames SCRIPT.VIEWPORTINSTANCE.
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::script {

Status script_viewport_define_class(ClassRequest* request);
Status script_viewportinstance_define_class(ClassRequest* request);

}  // namespace qor::script
