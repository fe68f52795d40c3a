// The easel SCRIPT.EASEL on which a script document measures its text.
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::script {

Status script_easel_define_class(ClassRequest* request);

}  // namespace qor::script
