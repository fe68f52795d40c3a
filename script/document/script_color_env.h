// The script colour class, environment manager and null view.
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::script {

Status script_color_define_class(ClassRequest* request);
Status script_env_mgr_define_class(ClassRequest* request);
Status script_null_view_define_class(ClassRequest* request);

// Whether the document's tagset writes HTML (its output type).
bool tagset_writes_html(void* document);

}  // namespace qor::script
