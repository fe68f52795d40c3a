// The measured document MEASURED.DOC (class part "document").
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::measured {

Status measured_doc_define_class(ClassRequest* request);

}  // namespace qor::measured
