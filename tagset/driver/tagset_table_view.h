// The tagset table view TAGSET.TABLE_VIEW.
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::tagset {

Status tagset_table_view_define_class(ClassRequest* request);

}  // namespace qor::tagset
