#include "measured/table/cell_lines.h"

#include <algorithm>
#include <string>

#include "common/cell_wrap.h"

namespace qor::measured {
namespace {

// Breaking the page before the row: the page budget starts again.
Status break_before(PageLayoutState* l) {
  l->body_used = 0;
  l->row_height_max = 0;
  l->row_wrap_lines = 0;
  l->panel_used = 0;
  return ST_ROW_BREAK_BEFORE;
}

// Rows of one panel or laid out across pages: K rows must fit with this one.
Status fit_single(PageLayoutState* l, int32_t r, int32_t section, int32_t end_value) {
  const int32_t p = l->remaining_height;
  int32_t k = 1;
  if (l->panels_across_pages != 0) {
    k = section == 0 ? l->table_head_rows - l->current_row_index
                     : l->table_panel_count - l->current_panel;
  } else if (section == 1) {
    if (end_value > 1) {
      k = 1;
    } else if (l->table_panel_count < 2 && l->current_row_index == 0) {
      k = l->fresh_page != 0 ? 1 : std::min(2, l->table_body_rows);
    } else if (l->table_panel_count < 2 || l->current_row_index == 0) {
      k = 1;
    } else if (l->measured_rows_per_page > 0) {
      k = std::min(3, l->measured_rows_per_page);
    } else {
      k = std::min(2, l->table_body_rows);
    }
  }
  if ((l->row_state_flags & 0x10) != 0) {
    if (l->current_row_index == 0) {
      k = (r > 0 && p / r < 2) ? 1 : 2;
    } else {
      k += 1;
    }
  }
  k = std::max(k, 1);
  const int64_t space = static_cast<int64_t>(p) - l->body_used - l->byline_height;
  if (space < static_cast<int64_t>(l->continued_height) + static_cast<int64_t>(r) * k) {
    return break_before(l);
  }
  return ST_OK;
}

}  // namespace

int32_t cell_wrap_count(std::string_view text, int32_t width, TextMeasure measure, void* context,
                        bool keep_leading_blanks) {
  size_t from = 0, to = text.size();
  if (!keep_leading_blanks) {
    while (from < to && text[from] == ' ') ++from;
  }
  while (to > from && text[to - 1] == ' ') --to;
  const auto lines = cell_wrap(text.substr(from, to - from), width,
                               [&](std::string_view t) { return measure(context, t); });
  return static_cast<int32_t>(lines.size()) - 1;
}

Status cell_page_fit(PageLayoutState* l, int32_t r, int32_t section, int32_t end_value) {
  const int32_t p = l->remaining_height;
  // A row taller than a whole page goes where it is; it continues its lines
  // on the next page.
  if (static_cast<int64_t>(l->row_height_max) + l->continued_height > p) return ST_OK;
  if (l->table_panel_count < 2 || l->panels_across_pages != 0 || l->continuing_marker == -1) {
    return fit_single(l, r, section, end_value);
  }
  const int64_t left = static_cast<int64_t>(p) - l->body_used;
  if (l->fixed_rows_per_page != 0) {
    const int64_t need =
        static_cast<int64_t>(r) * (std::min(3, l->table_body_rows) + l->table_head_rows);
    return left < need ? break_before(l) : ST_OK;
  }
  if (l->current_panel != 0) {
    // A later panel fills the page: a body row breaks it only when it
    // does not fit itself (its chunk goes on below the repeated heads of the
    // next page), and a head row keeps one more row with it. Counting every
    // row the first panel showed at this row's height would break pages
    // that still hold most of the chunk, and a tall row would never fit.
    const int32_t k = section == 1 || (l->row_state_flags & ROW_STATE_FIRST_ROW) != 0 ? 1 : 2;
    return left < static_cast<int64_t>(l->continued_height) + static_cast<int64_t>(r) * k
               ? break_before(l)
               : ST_OK;
  }
  // The first panel of rows laid out in chunks: the page is shared by a
  // group of panels, each given an equal slot.
  Status answer = ST_OK;
  const int32_t q = l->panel_used, s = l->parskip_height;
  int32_t g = std::max(1, l->panel_group_size);
  if (l->current_row_index == 0) {
    // Fewer panels share the page until the row fits a slot; when only one
    // panel per page is left the page is complete with this row.
    while (p / g < r + q + s) {
      if (g <= 1) break;
      --g;
      l->panel_group_size = g;
      if (g == 1) answer = ST_PAGE_COMPLETE;
    }
    if (g <= 1 && p / g < r + q + s) answer = ST_PAGE_COMPLETE;
  }
  if (p / g < s + r + q) {
    if (l->panel_break_row == 0) {
      if (section == 1) l->panel_break_row = l->current_row_index;
    } else {
      const int32_t over = r + q + s - p / g;
      l->panel_break_row -= 1 + (r > 0 ? over / r : over);
    }
    l->panel_used_at_break = q;
    l->panel_used = 0;
    l->row_height_max = 0;
    l->row_wrap_lines = 0;
    return ST_PANEL_SLOT_FULL;
  }
  if (left < static_cast<int64_t>(r) + l->continued_height) {
    if (section == 1) l->panel_break_row = l->current_row_index;
    l->panel_used_at_break = l->panel_used;
    return break_before(l);
  }
  return answer;
}

Status cell_line_measure(const CellLineInput& in, PageLayoutState* l, TextMeasure measure,
                         void* context, CellLineOutput* out) {
  const int32_t available = in.span_width - in.inset_left - in.inset_right;
  const int32_t clamped = std::max(0, available);
  const bool raised = in.text.find("{\\super ") != std::string_view::npos ||
                      in.text.find("{\\sub ") != std::string_view::npos;
  if (l->furniture_kind == 0 && !raised) {
    // Each line counted at the cell's own inner width, by the rule the page
    // writer draws with.
    l->row_wrap_lines +=
        cell_wrap_count(in.text, available, measure, context, in.keep_leading_blanks);
  } else if (in.natural_width != 0 && clamped != 0 && clamped < in.natural_width) {
    int32_t lines = 0;
    if (3 * (in.inset_left + in.inset_right) <= 2 * in.span_width) {
      lines = in.natural_width / clamped + (in.natural_width / clamped) / 3;
    } else if (in.span_width > 0) {
      lines = in.natural_width / in.span_width;
    }
    if (in.end_value > 1) lines *= in.end_value;
    l->row_wrap_lines = std::max(l->row_wrap_lines, lines);
  }
  int32_t text_lines = 0, text_height = in.line_height;
  if (l->row_wrap_lines != 0) {
    text_lines = l->row_wrap_lines;
    text_height = in.line_height * (text_lines + 1);
    l->row_wrap_lines = 0;
  }
  // Images and text on lines of the cell's width.
  int32_t x = in.style_pre.present ? in.style_pre.width : 0;
  int32_t h = in.style_pre.present ? in.style_pre.height : 0;
  int32_t m = std::max(0, h);
  int32_t wraps = 0;
  // Something of width w and height ht placed after x: on the line when it
  // fits, else on a line of its own below.
  auto place = [&](int32_t w, int32_t ht) {
    x += w;
    if (x > in.span_width) {
      ++wraps;
      h += ht;
      x = 0;
    } else {
      h = std::max(h, ht);
    }
  };
  if (in.pre.present) {
    place(in.pre.width, in.pre.height);
    m = std::max(m, in.pre.height);
  }
  if (in.cell.present) {
    x += in.cell.width;
    if (x > in.span_width) {
      ++wraps;
      x = 0;
    }
  }
  if (in.natural_width != 0 || text_height != 0) place(in.natural_width, text_height);
  if (in.post.present) {
    place(in.post.width, in.post.height);
    m = std::max(m, in.post.height);
  }
  if (in.style_post.present) {
    if (x + in.style_post.width > in.span_width) {
      ++wraps;
      h += in.style_post.height;
    } else {
      h = std::max(h, in.style_post.height);
    }
    m = std::max(m, in.style_post.height);
  }
  if (m == 0) {
    out->line_height = in.line_height;
  } else {
    m = std::max(m, in.line_height);
    out->line_height = -m;
    h = (std::max(text_lines, wraps) + 1) * m;
  }
  int64_t cell_height = static_cast<int64_t>(in.inset_top) + in.inset_bottom + h;
  if (in.cell.present) cell_height += in.cell.height;
  const int64_t row = (static_cast<int64_t>(l->row_spacing_percent) + 100) * cell_height / 100;
  out->row_height = static_cast<int32_t>(std::clamp<int64_t>(row, 0, INT32_MAX));
  out->text_lines = text_lines;
  l->row_height_max = std::max(l->row_height_max, out->row_height);
  if (l->furniture_kind != 0) return ST_OK;
  return cell_page_fit(l, out->row_height, in.section, in.end_value);
}

}  // namespace qor::measured
