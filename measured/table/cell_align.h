// A measured cell's alignment letters, decimal offset and insets from its
// style record.
#pragma once
#include <cstdint>

#include "common/abi/arg_record.h"

namespace qor::measured {

// The decimal-alignment widths of the last visible column a cell covers.
struct DecimalColumn {
  int32_t position = 0;
  int32_t inner_width = 0;
  int32_t decimal_left = 0;
  int32_t decimal_right = 0;
};

struct CellAlignment {
  char justify = 0;  // lower case; "d" resolved to "l" or "r"
  char valign = 'c';
  int32_t decimal_offset = 0;
};

// `section` is the row's section (0 head, 1 body, 2 foot; a marked row's
// negated number counts as its own section).
CellAlignment cell_alignment(const ArgRecord* style, char default_valign, int32_t section,
                             int32_t column_span, const DecimalColumn& last_column);

struct CellInsets {
  int32_t top = 0, bottom = 0, left = 0, right = 0;
};
// Inner spacing plus margin on each side; an unset margin counts as 0.
CellInsets cell_insets(const ArgRecord* style);

}  // namespace qor::measured
