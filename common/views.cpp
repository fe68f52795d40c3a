#include "common/views.h"

#include "common/invoke.h"

namespace qor {

Status batch_view_create(void* first, const BindingData* data, int32_t, int32_t count,
                         ArgRecord* args) {
  void* view = nullptr;
  const Status s = create_through_parent(first, data, count, args, &view);
  if (status_failed(s)) return s;
  view_kind_fields<BatchViewFields>(view_record(view))->batch_flag = 1;
  return s;
}

}  // namespace qor
