// Copies a text stream (an image map file, a graph description file) into a
// document in pieces that never split a UTF-8 character, converted from
// UTF-8 into the host's current encoding when that is another one.
#pragma once
#include <cstdint>

#include "common/abi/host_vector.h"

namespace qor::graph {

// The end of the last complete UTF-8 character in `bytes[0, total)`,
// searched backwards: 0 when no byte ends or completes a character.
int32_t utf8_complete_end(const unsigned char* bytes, int32_t total);

// 1 when the whole stream has been copied; 0 when its record size cannot be
// read, or a read, write or flush fails (what was written stays written).
// The buffers come from `pool`, the calling view's.
int32_t transcoding_stream_copy(void* stream, void* document, HostAllocator* pool);

}  // namespace qor::graph
