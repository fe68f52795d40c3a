// Reading the record groups of the graph template classes straight from the
// reader record a load receives, with the writer's alignment: a 16-bit value
// at an even offset, 32-bit values and run counts at a multiple of 4,
// doubles at a multiple of 8; bytes and characters unaligned. A read that
// would end past the data fails with ST_READ_PAST_END, noted in the reader.
#pragma once
#include <cstdint>

#include "common/abi/store.h"

namespace qor::graph {

StoreReader* graph_reader(void* handle);
Status read_i16(StoreReader* r, int16_t* out);
Status read_i32(StoreReader* r, int32_t* out);
Status read_f64(StoreReader* r, double* out);
// `count` bytes (unaligned) into `out`.
Status read_bytes(StoreReader* r, void* out, int64_t count);
// `count` aligned elements of `size` bytes each (2, 4 or 8).
Status read_elements(StoreReader* r, void* out, int32_t count, uint32_t size);
// A counted run's 32-bit length; fails when fewer than length × size bytes remain.
Status read_run_length(StoreReader* r, uint32_t size, int32_t* out);

}  // namespace qor::graph
