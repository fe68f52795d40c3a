// The measured font, colour and environment manager classes.
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::measured {

Status measured_font_define_class(ClassRequest* request);
Status measured_color_define_class(ClassRequest* request);
Status measured_env_mgr_define_class(ClassRequest* request);

}  // namespace qor::measured
