/*
 * Moves a position through a length-bounded byte buffer and copies values out of it. The
 * fixed-width reads go through one routine that aligns, checks the remaining bytes, copies and
 * then advances. Failure is sticky: once the reader's failure is set, later reads copy nothing and
 * return an error, so a caller may test the status after several reads.
 */
#include "graph/templates/template_store_io.h"

#include <cstring>

namespace qor::graph {
namespace {

Status past_end(StoreReader* r) {
  r->failure = ST_READ_PAST_END;
  return ST_READ_PAST_END;
}

bool align(StoreReader* r, uint32_t size) {
  if (r->failure != 0) return false;
  // Rounds up to the next multiple of size: position 5 with size 4 gives (5 + 3) / 4 * 4 = 8.
  const int64_t at = (static_cast<int64_t>(r->position) + size - 1) / size * size;
  if (at > r->length) return false;
  r->position = static_cast<int32_t>(at);
  return true;
}

}  // namespace

StoreReader* graph_reader(void* handle) {
  return static_cast<StoreReader*>(handle);
}

Status read_elements(StoreReader* r, void* out, int32_t count, uint32_t size) {
  if (count < 0) return past_end(r);
  // An empty run skips the alignment, so the position stays where it is.
  if (count == 0) return r->failure != 0 ? r->failure : ST_OK;
  if (!align(r, size)) return past_end(r);
  const int64_t bytes = static_cast<int64_t>(count) * size;
  if (bytes > static_cast<int64_t>(r->length) - r->position) return past_end(r);
  std::memcpy(out, r->data + r->position, static_cast<size_t>(bytes));
  r->position += static_cast<int32_t>(bytes);
  return ST_OK;
}

Status read_i16(StoreReader* r, int16_t* out) {
  return read_elements(r, out, 1, 2);
}
Status read_i32(StoreReader* r, int32_t* out) {
  return read_elements(r, out, 1, 4);
}
Status read_f64(StoreReader* r, double* out) {
  return read_elements(r, out, 1, 8);
}

Status read_bytes(StoreReader* r, void* out, int64_t count) {
  if (r->failure != 0) return r->failure;
  if (count < 0 || count > static_cast<int64_t>(r->length) - r->position) return past_end(r);
  if (count > 0) std::memcpy(out, r->data + r->position, static_cast<size_t>(count));
  r->position += static_cast<int32_t>(count);
  return ST_OK;
}

Status read_run_length(StoreReader* r, uint32_t size, int32_t* out) {
  Status s = read_i32(r, out);
  if (s < 0) return s;
  if (*out < 0) return past_end(r);
  // Checks from where the elements will start after alignment, without moving the position: after
  // a length ending at 12, 8-byte elements start at 16.
  int64_t start = r->position;
  if (size > 1) start = (start + size - 1) / size * size;
  if (static_cast<int64_t>(*out) * size > static_cast<int64_t>(r->length) - start) {
    return past_end(r);
  }
  return ST_OK;
}

}  // namespace qor::graph
