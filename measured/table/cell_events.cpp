/*
 * Fills caller-supplied arrays with the argument records of a table cell's data events, one
 * function for the cell itself and one for a pending cell. Both start with the same event number
 * and one-call record, and the kind record follows in third place.
 */
#include "measured/table/cell_events.h"

#include "common/abi/document.h"
#include "common/abi/measured.h"

namespace qor::measured {
namespace {

// The one-byte cell kind: "1" a row-span start, "2" a pending cell, or none.
ArgRecord kind_record(char kind) {
  ArgRecord r = arg_flag(ARG_CELL_KIND, static_cast<uint8_t>(kind));
  return r;
}

}  // namespace

void cell_data_records(const CellDataEvent& e, ArgRecord (&out)[kCellDataRecords]) {
  // Cells of marked, spanning, spacer, head and foot rows carry the mark.
  const int32_t marked = e.section == RENDER_SECTION_BODY && e.spacer_units == 0 ? 0 : 1;
  int32_t n = 0;
  out[n++] = arg_int(ARG_MAIN, EVENT_DATA_CELL);
  out[n++] = arg_int(ARG_ONE_CALL, 1);
  // A cell that starts no span still sends this record, with kind 0, so the count stays at twelve.
  out[n++] = kind_record(e.span_start ? '1' : 0);
  out[n++] = arg_int(ARG_DECIMAL_OFFSET, e.decimal_offset);
  out[n++] = arg_int(ARG_CELL_MARKED, marked);
  out[n++] = arg_int(ARG_FONT_NUMBER, e.font_number);
  out[n++] = text_record(ARG_VALUE, e.text);
  out[n++] = arg_int(ARG_COLUMN_NUMBER, e.column_id);
  out[n++] = arg_int(ARG_SPAN_COLUMNS, e.column_span);
  out[n++] = arg_int(ARG_SPAN_ROWS, e.row_span);
  out[n++] = text_record(ARG_CELL_NAME, e.name);
  out[n++] = arg_pointer(ARG_STYLE_RECORD, e.style);
}

int32_t pending_data_records(const PendingDataEvent& e, ArgRecord (&out)[kPendingDataRecordsMax]) {
  int32_t n = 0;
  out[n++] = arg_int(ARG_MAIN, EVENT_DATA_CELL);
  out[n++] = arg_int(ARG_ONE_CALL, 1);
  out[n++] = kind_record(e.start_row ? '1' : '2');
  // Slots count from 0 and column numbers from 1: slot 2 is sent as column 3.
  out[n++] = arg_int(ARG_COLUMN_NUMBER, e.slot + 1);
  out[n++] = arg_int(ARG_SPAN_ROWS, e.spanned_rows);
  if (e.with_text) {
    out[n++] = arg_int(ARG_FONT_NUMBER, e.font_number);
    out[n++] = text_record(ARG_VALUE, e.text);
  }
  // The style lands at index 5 without text and 7 with it; entries past the returned count are
  // left unwritten.
  out[n++] = arg_pointer(ARG_STYLE_RECORD, e.style);
  return n;
}

}  // namespace qor::measured
