// Temporary files of the graph views and graph objects: a unique name, a
// path the host builds for a file type, and a file reference assigned to it
// with the options of a temporary file.
#pragma once
#include "common/abi/graph_image.h"
#include "common/abi/status.h"

namespace qor::graph {

// The unique name's length: the identifier's 32 hexadecimal digits, the
// first replaced by "_".
inline constexpr int32_t kTempNameLength = 32;

// `type` is 8 characters, blank padded; `reference` receives 8 characters;
// `info` the path and its length. 0 on success; a temporary file that
// cannot be made is a failure status.
Status make_temp_fileref(void* context, const char* type, char* reference, TempFileInfo* info);

}  // namespace qor::graph
