// The host's default measured style (docs/measured.md): the page, its
// margins, the fonts of titles, footnotes and data, cell insets and
// borders. Lengths in twips.
#pragma once
#include <cstdint>
#include <string>

namespace qor::host::measured {

struct StyleFont {
  std::string name;
  int32_t deci_points;
  bool bold;
  bool italic;
};

struct PageStyle {
  int32_t page_width;  // letter: 12240 x 15840
  int32_t page_height;
  int32_t margin_top, margin_bottom, margin_left, margin_right;
  StyleFont title_font, footnote_font, header_font, data_font;
  int32_t cell_inset_x, cell_inset_y;  // padding inside a cell
  int32_t border_width;                // table rules
};

// The style for a paper name ("letter" or "a4"); letter when empty.
PageStyle page_style_for(const std::string& paper);
const PageStyle& default_page_style();

}  // namespace qor::host::measured
