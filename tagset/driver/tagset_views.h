// The tagset batch, report and print views.
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::tagset {

Status tagset_batch_view_define_class(ClassRequest* request);
Status tagset_report_view_define_class(ClassRequest* request);
Status tagset_print_view_define_class(ClassRequest* request);

}  // namespace qor::tagset
