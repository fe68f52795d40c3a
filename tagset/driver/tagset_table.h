// The tagset table TAGSET.TABLE.
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::tagset {

Status tagset_table_define_class(ClassRequest* request);

}  // namespace qor::tagset
