// Title and footnote texts as the driver takes them: plain text, with
// option brackets before a piece: [j=l], [j=c], [j=r], [bold], [italic],
// [underline=N], [colour=NAME], [bgcolour=NAME], [font=NAME], [height=N]
// (points), [link=URL]. Each bracket becomes an option entry of the title
// store (J, E, P, U, C, O, F, H and I, V) before the piece's T entry; "[["
// stands for a literal "[".
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "host/measured/furniture.h"

namespace qor::host {

struct TitleBracketError {
  int32_t column = 0;  // 1-based position of the bracket in the text
  std::string why;
};

// Fills `out` (its text and option stream) from a title text; false with
// the error when a bracket is malformed.
bool title_brackets_parse(std::string_view text, TitleStoreLine* out, TitleBracketError* error);

}  // namespace qor::host
