#include "measured/table/pending_cell.h"

#include <new>

#include "common/abi/vocabulary.h"
#include "common/invoke.h"

namespace qor::measured {

PendingCell* pending_cell_new() {
  return new (std::nothrow) PendingCell();
}

void pending_cell_release(PendingCell** slot) {
  if (slot == nullptr || *slot == nullptr) return;
  if ((*slot)->text_holder != nullptr)
    invoke_method((*slot)->text_holder, nullptr, MID_DESTROY, 0, nullptr);
  delete *slot;
  *slot = nullptr;
}

}  // namespace qor::measured
