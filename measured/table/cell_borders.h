// A measured cell's borders: each side's width, style and colour from the
// cell's style, the table's style and the rules the table draws, as the cell
// sends them (keys 3585 to 3588 and their styles and colours) and keeps them
// for the rows it spans.
#pragma once
#include <cstdint>
#include <string_view>

#include "common/abi/arg_record.h"

namespace qor::measured {

struct CellBorderInput {
  const ArgRecord* cell_style = nullptr;   // kStyleRecordEntries records
  const ArgRecord* table_style = nullptr;  // kStyleRecordEntries records
  int32_t rule_bits = 0;                   // the rules the table draws around the cell
  int32_t cell_flags = 0;                  // the frame bits 0x01..0x08
  int32_t row_state_flags = 0;
  int32_t draw_rule = 0;      // key 256
  int32_t spacer_units = 0;   // key 799
  int32_t spacer_digits = 0;  // key 1589
};

struct CellBorders {
  int32_t widths[4] = {};  // sides 1 to 4
  int32_t styles[4] = {};
  std::string_view colours[4];
  int32_t code = 0;  // the border code
};

CellBorders cell_borders_resolve(const CellBorderInput& in);

}  // namespace qor::measured
