// The element manager SCRIPT.ELEMENTMGR, which cuts text into elements.
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::script {

Status script_elementmgr_define_class(ClassRequest* request);

}  // namespace qor::script
