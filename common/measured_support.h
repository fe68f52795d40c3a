// Routines of the measured destination that the module and its host parent
// share: the commit of a row's height into the page budget and the splitter
// of the inline "style" function's argument text.
#pragma once
#include <cstdint>

#include "common/abi/measured.h"

namespace qor {

// Adds the row height of the current row to the field furniture_kind
// selects, then clears the row's working fields.
void commit_row_height(PageLayoutState* layout);

// The length of the style specification at the head of a "style" inline
// function's argument text: blanks, a word of letters and digits, blanks,
// then a group in "[...]" or "{...}" (quoted parts skipped whole) and past
// it. A group without its closing bracket or quote ends at the text's end.
int32_t style_argument_split(const char* text, int32_t length);

}  // namespace qor
