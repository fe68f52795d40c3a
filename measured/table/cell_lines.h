// A measured cell's height and whether its row still fits the page: the
// cell's text is broken into lines by the shared cell line rule at the
// cell's own width (the host only measures widths), images around the text
// are laid out in line with it, the row height follows with the row spacing,
// and the page layout state answers whether the row goes on this page.
#pragma once
#include <cstdint>
#include <string_view>

#include "common/abi/measured.h"
#include "common/abi/status.h"

namespace qor::measured {

// The width of a run of text in the cell's font (page units).
using TextMeasure = int32_t (*)(void* context, std::string_view text);

struct CellImage {
  int32_t width = 0, height = 0;
  bool present = false;
};

struct CellLineInput {
  std::string_view text;      // the cell's text after inline formatting
  int32_t span_width = 0;     // the cell's width over the columns it spans
  int32_t natural_width = 0;  // the text on one line
  int32_t end_value = 0;      // more than 1: the cell repeats its lines
  int32_t line_height = 0;
  int32_t inset_top = 0, inset_bottom = 0, inset_left = 0, inset_right = 0;
  int32_t section = 1;               // 0 head, 1 body, 2 extra head
  bool keep_leading_blanks = false;  // the style keeps them
  CellImage style_pre, pre, cell, post, style_post;
};

struct CellLineOutput {
  int32_t row_height = 0;
  int32_t line_height = 0;  // negated tallest image when images set it
  int32_t text_lines = 0;   // wraps counted for the text (lines - 1)
};

// The wraps of `text` at the inner width `width` by the shared line rule.
int32_t cell_wrap_count(std::string_view text, int32_t width, TextMeasure measure, void* context,
                        bool keep_leading_blanks);

// Measures the cell into `out` and answers the page fit: 0, ST_ROW_BREAK_BEFORE,
// ST_PANEL_SLOT_FULL or ST_PAGE_COMPLETE. `layout` is updated as the
// document's page budget requires.
Status cell_line_measure(const CellLineInput& in, PageLayoutState* layout, TextMeasure measure,
                         void* context, CellLineOutput* out);

// The page fit of a row of height `row_height` alone (the last step of the
// measurement).
Status cell_page_fit(PageLayoutState* layout, int32_t row_height, int32_t section,
                     int32_t end_value);

}  // namespace qor::measured
