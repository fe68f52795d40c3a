/*
 * Decides whether cell text can skip inline formatting, and runs a caller's converter over its
 * line-break sequences until they are gone or a pass changes nothing.
 */
#include "measured/table/cell_text.h"

#include "common/inline_reader.h"

namespace qor::measured {

namespace {
constexpr uint8_t kControlMark = 3;
}  // namespace

bool cell_text_fast(std::string_view text, const FastPathInput& in) {
  if (in.split_char < 0 || in.split_char > kSplitCharLimit) return false;
  // Inline formatting, as the one reader of it detects it.
  const inline_syntax::Syntax syntax{.escape = static_cast<char>(in.escape_char),
                                     .percent_codes = in.percent_codes != 0};
  if (inline_syntax::inline_has_escape(syntax, text)) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    // Unsigned, because a negative char for bytes above 127 would index before the start of the
    // special table.
    const auto byte = static_cast<uint8_t>(text[i]);
    if (byte == 0 || byte == kControlMark) return false;
    // A percent sign goes the slow way even where it starts no code.
    if (byte == '%' && in.percent_codes) return false;
    if (static_cast<int32_t>(byte) == in.split_char &&
        (in.split_char_whole == nullptr || in.split_char_whole(text, i))) {
      return false;
    }
    if (in.special != nullptr && in.special[byte] != 0 && (byte != ' ' || in.blank_sensitive)) {
      return false;
    }
  }
  return true;
}

bool cell_text_has_line_break(std::string_view text) {
  // Adding to i rather than subtracting from size() keeps empty text from wrapping around; a mark
  // as the last byte is no sequence.
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (static_cast<uint8_t>(text[i]) == kControlMark && text[i + 1] == 'n') return true;
  }
  return false;
}

Status cell_text_convert_line_breaks(std::string* text, LineBreakPass convert, void* context) {
  while (cell_text_has_line_break(*text)) {
    std::string next;
    const Status s = convert(context, *text, &next);
    // A failed pass returns before the move, so the text keeps the result of the last good pass.
    if (status_failed(s)) return s;
    if (next == *text) break;
    *text = std::move(next);
  }
  return ST_OK;
}

}  // namespace qor::measured
