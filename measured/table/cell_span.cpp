#include "measured/table/cell_span.h"

namespace qor::measured {

CellSpan cell_span(const SpanColumn* first_column, int32_t column_span, int32_t row_offset) {
  CellSpan span;
  const SpanColumn* first = nullptr;
  const SpanColumn* last = nullptr;
  const SpanColumn* c = first_column;
  for (int32_t i = 0; i < column_span && c != nullptr; ++i, c = c->next_column) {
    if (c->outside_panel) continue;
    if (first == nullptr) first = c;
    last = c;
  }
  if (first == nullptr) return span;
  // Widths and the gaps between the columns, from the first visible
  // column's start to the end of the last one reached on the panel chain.
  int32_t width = 0;
  c = first;
  for (int32_t i = 0; i < column_span && c != nullptr; ++i, c = c->panel_next) {
    width = c->position + c->width - first->position;
    if (c == last) break;
  }
  if (first->position + width == 0) return span;
  span.visible = true;
  span.first = first;
  span.width = width;
  span.right_edge = row_offset + first->position + width;
  return span;
}

}  // namespace qor::measured
