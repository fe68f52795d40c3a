// The records of a measured cell's "data" events: the cell's own event and
// the events of the pending cells it emits before and after itself.
#pragma once
#include <cstdint>
#include <string_view>

#include "common/abi/arg_record.h"

namespace qor::measured {

// A counted-text record over a view (the text must outlive the record).
inline ArgRecord text_record(int16_t key, std::string_view text) {
  return arg_text(key, text.data(), static_cast<uint32_t>(text.size()));
}

struct CellDataEvent {
  bool span_start = false;  // the cell starts a row span ("1" under 2196)
  int32_t decimal_offset = 0;
  int32_t section = 1;       // the row's section as the row passed it (key 858)
  int32_t spacer_units = 0;  // key 799
  int32_t font_number = 0;
  std::string_view text;
  int32_t column_id = 0;
  int32_t column_span = 1;
  int32_t row_span = 1;
  std::string_view name;
  void* style = nullptr;
};
inline constexpr int32_t kCellDataRecords = 12;

// The twelve records of the cell's "data" event, in their order.
void cell_data_records(const CellDataEvent& e, ArgRecord (&out)[kCellDataRecords]);

struct PendingDataEvent {
  bool start_row = false;  // row_state_flags 0x08: "1", else "2"
  int32_t slot = 0;        // 0-based column slot
  int32_t spanned_rows = 0;
  bool with_text = false;  // the eight-record form with font and text
  int32_t font_number = 0;
  std::string_view text;
  void* style = nullptr;
};
inline constexpr int32_t kPendingDataRecordsMax = 8;

// The records of a pending cell's "data" event; answers their count (six,
// or eight with font and text).
int32_t pending_data_records(const PendingDataEvent& e, ArgRecord (&out)[kPendingDataRecordsMax]);

}  // namespace qor::measured
