/*
 * Handles the records that row-spanning cells leave in a per-column slot array. A slot owns its
 * record and the record owns its text object, so replacing a record and dropping one run through
 * the same release. A record sits in the first of its columns. One that has run out is only
 * flagged done here and stays in its slot until released or replaced.
 */
#include "measured/table/pending_cell.h"

#include <new>

#include "common/abi/measured.h"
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
  // Without this the pointer stored below would overwrite and leak an older record; it waits for
  // the allocation so that a failure loses nothing.
  pending_cell_release(&pending.slots[first_slot]);
  // A span of 3 leaves 2 rows to cover; a span of 1 or less leaves none, though spanned_rows keeps
  // the number as given.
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
    // A record of 3 columns in slot 2 moves the walk to slot 5; the fallback of 1 keeps the loop
    // from standing still.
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

// Writes a pending cell's geometry into a style record (the row's or a
// cell's), under the keys the document reads.
void pending_cell_to_style(const PendingCell& p, ArgRecord* style) {
  style[kSlotRightEdge.position] = arg_dimension(kSlotRightEdge.key, p.right_edge, 0);
  style[kSlotHeight.position] = arg_dimension(kSlotHeight.key, p.height_answer, 0);
  const int32_t insets[4] = {p.inset_top, p.inset_bottom, p.inset_left, p.inset_right};
  // The colour lengths are kept in the order of sides 1, 2, 4, 3.
  constexpr int kColourLength[4] = {0, 1, 3, 2};
  for (int i = 0; i < 4; ++i) {
    style[kSlotInsets[i].position] = arg_dimension(kSlotInsets[i].key, insets[i], 0);
    style[kSlotBorderWidths[i].position] =
        arg_dimension(kSlotBorderWidths[i].key, p.border_widths[i], 0);
    style[kSlotBorderStyles[i].position] = arg_int(kSlotBorderStyles[i].key, p.border_styles[i]);
    const char* colour = p.border_colour_texts[i];
    // Side 3 (i = 2) finds its length in entry 3 and side 4 in entry 2; a missing colour is
    // written as empty text.
    const int32_t length = colour != nullptr ? p.border_colour_lengths[kColourLength[i]] : 0;
    style[kSlotBorderColours[i].position] =
        arg_text(kSlotBorderColours[i].key, colour != nullptr ? colour : "",
                 static_cast<uint32_t>(length > 0 ? length : 0));
  }
  style[kSlotBorderCode.position] = arg_int(kSlotBorderCode.key, p.border_code);
  style[kSlotValign.position] = arg_flag(kSlotValign.key, p.valign);
}

}  // namespace qor::measured
