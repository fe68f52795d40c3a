// The tagset row, cell, colour and environment classes.
#pragma once
#include <cstdint>

#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::tagset {

Status tagset_trow_define_class(ClassRequest* request);
Status tagset_tcell_define_class(ClassRequest* request);
Status tagset_color_define_class(ClassRequest* request);
Status tagset_env_mgr_define_class(ClassRequest* request);

// The letter of a missing number (its bits): the complement of bits 40 to 47
// when the top 16 bits are all ones ('-' gives '_'), else 0.
char missing_value_letter(uint64_t bits);

}  // namespace qor::tagset
