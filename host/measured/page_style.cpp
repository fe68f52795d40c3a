/*
 * Builds the page style for a paper name, with lengths in twips (1440 to the inch) and font sizes
 * in tenths of a point.
 */
#include "host/measured/page_style.h"

namespace qor::host::measured {

PageStyle page_style_for(const std::string& paper) {
  PageStyle s{};
  if (paper == "a4") {
    // 210 / 25.4 * 1440 is 11905.5, rounded up.
    s.page_width = 11906;   // 210 mm
    s.page_height = 16838;  // 297 mm
  } else {
    s.page_width = 12240;   // 8.5 in
    s.page_height = 15840;  // 11 in
  }
  s.margin_top = s.margin_bottom = s.margin_left = s.margin_right = 1080;  // 0.75 in
  s.title_font = {"Times", 130, true, false};
  s.footnote_font = {"Times", 90, false, true};
  s.header_font = {"Helvetica", 100, true, false};
  s.data_font = {"Helvetica", 100, false, false};
  s.cell_inset_x = 72;
  s.cell_inset_y = 29;
  s.border_width = 10;
  return s;
}

const PageStyle& default_page_style() {
  // Built on first use and shared by all callers.
  static const PageStyle style = page_style_for("letter");
  return style;
}

}  // namespace qor::host::measured
