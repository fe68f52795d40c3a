// What every destination's views share.
#pragma once
#include <cstdint>

#include "common/abi/arg_record.h"
#include "common/abi/class_node.h"
#include "common/abi/output.h"
#include "common/abi/status.h"

namespace qor {

// A view's generic record.
inline GendocViewRecord* view_record(void* view) {
  return reinterpret_cast<GendocViewRecord*>(static_cast<uint8_t*>(view) + kInstanceDataOffset);
}

// The instance creation (3) of a batch view: the parent's creation with the
// same arguments, then the new view's batch mark set to 1; the parent's
// status unchanged.
Status batch_view_create(void* first, const BindingData* data, int32_t number, int32_t count,
                         ArgRecord* args);

}  // namespace qor
