// SCRIPT.DOCUMENT's pictures: 809, an image placed in the current viewport
// frame (or handed to the output driver).
#pragma once
#include <cstdint>

#include "common/abi/class_node.h"
#include "common/abi/status.h"

namespace qor::script {

Status script_document_image(void* object, const BindingData* data, int32_t number, int32_t count,
                             ArgRecord* args);

}  // namespace qor::script
