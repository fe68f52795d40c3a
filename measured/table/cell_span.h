// The width a measured cell covers in the current panel: from the first of
// its columns that the panel shows to the last, along the panel's chain.
#pragma once
#include <cstdint>

namespace qor::measured {

// What the width needs of a table column.
struct SpanColumn {
  int32_t position = 0;  // from the panel's left edge
  int32_t width = 0;
  bool outside_panel = false;
  const SpanColumn* next_column = nullptr;  // the next column of the table
  const SpanColumn* panel_next = nullptr;   // the next column of the same panel
};

struct CellSpan {
  bool visible = false;  // false: the cell sends nothing (its render answers 1)
  const SpanColumn* first = nullptr;
  int32_t width = 0;       // span_width
  int32_t right_edge = 0;  // the row's x offset + the first column's position + width
};

CellSpan cell_span(const SpanColumn* first_column, int32_t column_span, int32_t row_offset);

}  // namespace qor::measured
