// The generic-document graph view's image mode (4237): the description file
// rendered into an image, copied to the output's image location and
// announced to the output document with its map and frame events.
#pragma once
#include <cstdint>

#include "common/abi/arg_record.h"
#include "common/abi/class_node.h"
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::graph {

// {0, type 3: the output document's kind (28 asks for a map file)}, then
// optionally {5612: the image type text}. 0, 1 when the image object
// refused to render (nothing written), or a failure code.
Status gendoc_make_image(void* view, const BindingData* data, int32_t number, int32_t count,
                         ArgRecord* args);

}  // namespace qor::graph
