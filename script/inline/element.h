// The script element SCRIPT.ELEMENT: one run, blank, break, function or span.
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::script {

Status script_element_define_class(ClassRequest* request);

}  // namespace qor::script
