// The tagset output driver TAGSET.ODA.
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::tagset {

Status tagset_oda_define_class(ClassRequest* request);

}  // namespace qor::tagset
