/*
 * Books the height of a finished row in a page layout, and finds where a style specification ends
 * in an argument text.
 */
#include "common/measured_support.h"

#include <cctype>

namespace qor {

// A byline row counts twice, in its own total and in the body's. A kind without a case adds
// nothing, yet the working fields are cleared all the same.
void commit_row_height(PageLayoutState* p) {
  p->extra_height = p->row_height_max;
  const int32_t h = p->extra_height;
  switch (p->furniture_kind) {
    case FURNITURE_BODY:
      p->body_used += h;
      if (p->table_panel_count > 1) p->panel_used += h;
      break;
    case FURNITURE_TITLES:
      p->titles_height += h;
      break;
    case FURNITURE_FOOTNOTES:
      p->footnotes_height += h;
      break;
    case FURNITURE_DATE_PAGE:
      p->header_height += h;
      break;
    case FURNITURE_BYLINE:
      p->byline_height += h;
      p->body_used += h;
      break;
    case FURNITURE_PARSKIP:
      p->parskip_height += h;
      break;
    case FURNITURE_CONTINUED:
      p->continued_height += h;
      break;
    default:
      break;
  }
  p->row_wrap_lines = 0;
  p->row_height_max = 0;
  p->extra_height = 0;
}

int32_t style_argument_split(const char* text, int32_t length) {
  int32_t i = 0;
  auto blanks = [&] {
    while (i < length && text[i] == ' ') ++i;
  };
  blanks();
  while (i < length && std::isalnum(static_cast<unsigned char>(text[i])) != 0) ++i;
  blanks();
  if (i < length && (text[i] == '[' || text[i] == '{')) {
    const char close = text[i] == '[' ? ']' : '}';
    ++i;
    // A closing bracket inside quotes does not end the group: for x[a=']'] b the result is 8, just
    // past the last bracket.
    while (i < length && text[i] != close) {
      if (text[i] == '\'' || text[i] == '"') {
        const char quote = text[i++];
        while (i < length && text[i] != quote) ++i;
      }
      if (i < length) ++i;
    }
    if (i < length) ++i;  // past the closing bracket
  }
  return i;
}

}  // namespace qor
