// The script font class DC.FONT.
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::script {

Status script_font_define_class(ClassRequest* request);

}  // namespace qor::script
