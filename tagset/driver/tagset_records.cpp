/*
 * Fires one event on a document: the given records are copied, in their order, into a local array
 * that is passed to MID_EVENT.
 */
#include "tagset/driver/tagset_records.h"

#include "common/invoke.h"

namespace qor::tagset {

Status emit(void* document, std::initializer_list<ArgRecord> records) {
  if (document == nullptr) return ST_OK;
  constexpr size_t kMaxRecords = 40;
  ArgRecord all[kMaxRecords];
  // Forty records fit; a longer list is refused before the copy, so no event is fired.
  if (records.size() > kMaxRecords) return ST_ARG_REJECTED;
  int32_t n = 0;
  for (const ArgRecord& r : records) all[n++] = r;
  return invoke_method(document, nullptr, MID_EVENT, n, all);
}

}  // namespace qor::tagset
