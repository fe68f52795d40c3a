// The tagset row, cell, colour and environment classes.
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::tagset {

Status tagset_trow_define_class(ClassRequest* request);
Status tagset_tcell_define_class(ClassRequest* request);
Status tagset_color_define_class(ClassRequest* request);
Status tagset_env_mgr_define_class(ClassRequest* request);

}  // namespace qor::tagset
