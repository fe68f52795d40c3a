// What a cell that spans rows leaves for the rows it covers: its geometry,
// borders and height, kept in the table's per-column array until the last
// covered row has emitted it.
#pragma once
#include <cstdint>

#include "common/abi/arg_record.h"

namespace qor::measured {

struct PendingCell {
  int32_t right_edge = 0;
  int32_t border_code = 0;
  uint8_t valign = 0;
  int32_t inset_top = 0, inset_bottom = 0, inset_left = 0, inset_right = 0;
  int32_t border_widths[4] = {};  // sides 1 to 4
  int32_t border_styles[4] = {};
  const char* border_colour_texts[4] = {};
  int32_t border_colour_lengths[4] = {};  // sides 1, 2, 4, 3
  int32_t row_height = 0;
  int32_t height_answer = 0;
  int32_t spanned_rows = 0;
  int32_t rows_remaining = 0;
  int32_t columns_spanned = 1;
  int32_t font_number = 0;
  int32_t event_flag = 0;  // key 2507 of the record's events
  int32_t font_extra = 0;  // the font record's second height value
  int32_t line_height = 0;
  int32_t row_section = 0;  // the section of the row that made the record
  int32_t justify = 0;      // after the decimal rule, lower case
  int32_t style_113 = 0, style_141 = 0, style_142 = 0;
  int32_t font_size_fifth = 0;
  int32_t general_width = 0;  // the table's general border width when made
  const char* style_21_text = nullptr;
  int32_t style_21_length = 0;
  bool done = false;
  void* text_holder = nullptr;  // a text builder with the cell's text, or none
};

// The per-column array a table passes its rows and cells: one slot a column.
struct PendingCells {
  PendingCell** slots = nullptr;
  int32_t count = 0;
};

// A zeroed record, or null when memory runs out.
PendingCell* pending_cell_new();
// A cell that starts a row span in slot `first_slot` opens its record:
// `row_span` - 1 rows still to cover over `column_span` columns. Null when
// memory runs out (the slot is left as it was).
PendingCell* pending_cell_open(PendingCells pending, int32_t first_slot, int32_t row_span,
                               int32_t column_span);
// The row's first cell counts one covered row off every record in the
// slots before `first_slot` (stepping over each record's columns): each
// takes the cell's mark, loses a row (not below 0) and is done at 0.
void pending_cells_step_before(PendingCells pending, int32_t first_slot, int32_t event_flag);

// Destroys the record's kept text object and frees it; the slot is cleared.
void pending_cell_release(PendingCell** slot);

// Writes the record's geometry, borders and height into `style` (the
// style record's entries at their positions).
void pending_cell_to_style(const PendingCell& p, ArgRecord* style);

}  // namespace qor::measured
