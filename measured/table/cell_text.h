// How a measured cell's text is prepared: whether it can be measured as it
// stands (the fast path) or must first go through the document's inline
// formatting, and the loop that converts line-break sequences.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "common/abi/status.h"

namespace qor::measured {

// True when the split character found at `position` of `text` is a
// character of its own (not the second byte of a double-byte character).
using SplitCharTest = bool (*)(std::string_view text, size_t position);

struct FastPathInput {
  int32_t split_char = -1;  // below 0 or above 0x1ffff: always formatted
  bool percent_codes = false;
  uint8_t escape_char = 0;                   // the document's inline escape character, 0 for none
  const uint8_t* special = nullptr;          // 256 entries: non-zero for a byte to format
  bool blank_sensitive = false;              // a flagged blank counts only when set
  SplitCharTest split_char_whole = nullptr;  // null: every byte is a character
};

inline constexpr int32_t kSplitCharLimit = 0x1ffff;

// True when `text` can be measured without inline formatting.
bool cell_text_fast(std::string_view text, const FastPathInput& in);

// True while `text` holds a line-break sequence (byte 3, "n").
bool cell_text_has_line_break(std::string_view text);

// Converts the line-break sequences of `text` in place: `convert` answers
// the text after one pass (or a failure). The loop ends when no sequence is
// left, and also when a pass changes nothing, so a converter that leaves a
// sequence in place cannot hold the cell forever.
using LineBreakPass = Status (*)(void* context, const std::string& text, std::string* out);
Status cell_text_convert_line_breaks(std::string* text, LineBreakPass convert, void* context);

}  // namespace qor::measured
