#include "measured/table/pending_cell.h"

#include <new>

#include "common/abi/vocabulary.h"
#include "common/invoke.h"

namespace qor::measured {

PendingCell* pending_cell_new() {
  return new (std::nothrow) PendingCell();
}

PendingCell* pending_cell_open(PendingCells pending, int32_t first_slot, int32_t row_span,
                               int32_t column_span) {
  if (first_slot < 0 || first_slot >= pending.count) return nullptr;
  PendingCell* p = pending_cell_new();
  if (p == nullptr) return nullptr;
  pending_cell_release(&pending.slots[first_slot]);
  p->rows_remaining = row_span > 1 ? row_span - 1 : 0;
  p->spanned_rows = row_span;
  p->columns_spanned = column_span > 0 ? column_span : 1;
  pending.slots[first_slot] = p;
  return p;
}

void pending_cells_step_before(PendingCells pending, int32_t first_slot, int32_t event_flag) {
  const int32_t end = first_slot < pending.count ? first_slot : pending.count;
  for (int32_t i = 0; i < end;) {
    PendingCell* p = pending.slots[i];
    if (p == nullptr) {
      ++i;
      continue;
    }
    p->event_flag = event_flag;
    if (p->rows_remaining > 0) --p->rows_remaining;
    if (p->rows_remaining == 0) p->done = true;
    i += p->columns_spanned > 0 ? p->columns_spanned : 1;
  }
}

void pending_cell_release(PendingCell** slot) {
  if (slot == nullptr || *slot == nullptr) return;
  if ((*slot)->text_holder != nullptr)
    invoke_method((*slot)->text_holder, nullptr, MID_DESTROY, 0, nullptr);
  delete *slot;
  *slot = nullptr;
}

}  // namespace qor::measured
