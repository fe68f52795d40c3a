// The hand-written side of bench/script_pages_bench.sh: reads the bench's
// CSV, measures every word of every cell through the host's text-extent
// service on a device at 72 units an inch with the measuring font the
// script document takes when its tagset names none, sizes the columns by
// the host's rule, wraps each cell at its column's width (greedy, at
// blanks; a word wider than its column cut between characters) and cuts
// pages by the page fit's rule (rows while the head row and they fit the
// room; no page leaves the body's last row alone on the next one).
// Usage: script_pages_loop DATA.csv ROOM
// Prints the rows of each page, then the time the whole took.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/abi/easel.h"
#include "host/output/output.h"
#include "host/services.h"

namespace {

using qor::GFX_FONT_LINE_SPACING;
using qor::GFX_OPTION_RESOLUTION;
using qor::GfxCharMeasure;
using qor::GfxExtent;
using qor::GfxFontAttribute;
using qor::GfxOptionRecord;
using qor::kGfxOptionType;

using qor::hostimpl::host_gfx_device_extent;

struct Measurer {
  void* device = nullptr;
  void* font = nullptr;
  int32_t blank = 0;
  int32_t line_height = 0;

  int32_t width(std::string_view text) const {
    GfxExtent e{};
    host_gfx_device_extent(device, font, text.data(), static_cast<int32_t>(text.size()), &e);
    return e.width;
  }
};

std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    const size_t start = i;
    while (i < text.size() && text[i] != ' ') ++i;
    if (i > start) out.push_back(text.substr(start, i - start));
  }
  return out;
}

// One cell: its words' widths, kept for the wrap.
struct Cell {
  std::vector<int32_t> words;
  int32_t natural = 0, widest = 0;
};

Cell measure(const Measurer& m, std::string_view text) {
  Cell c;
  for (std::string_view w : words_of(text)) c.words.push_back(m.width(w));
  for (size_t i = 0; i < c.words.size(); ++i) {
    c.natural += c.words[i] + (i > 0 ? m.blank : 0);
    c.widest = std::max(c.widest, c.words[i]);
  }
  return c;
}

// The lines a cell takes at a width: greedy at blanks, a word wider than
// the width on lines of its own (cut between characters, so as many lines
// as widths it spans).
int32_t lines_at(const Cell& c, const Measurer& m, int32_t width) {
  if (c.words.empty()) return 1;
  const int32_t w = std::max(1, width);
  int32_t lines = 0, used = -1;
  for (int32_t word : c.words) {
    if (used >= 0 && used + m.blank + word <= w) {
      used += m.blank + word;
      continue;
    }
    if (word > w) {
      lines += (word + w - 1) / w;
      used = -1;
      continue;
    }
    ++lines;
    used = word;
  }
  return std::max(1, lines);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: script_pages_loop DATA.csv ROOM\n");
    return 2;
  }
  const int32_t room = std::atoi(argv[2]);
  const auto start = std::chrono::steady_clock::now();
  GfxOptionRecord resolution{GFX_OPTION_RESOLUTION, 0, kGfxOptionType, 72, 0};
  qor::hostimpl::host_gfx_options_set(&resolution, 1);
  Measurer m;
  qor::hostimpl::host_gfx_device_open_default(-1, -1, -1, -1, 0x41, &m.device);
  qor::hostimpl::host_gfx_font_current(m.device, &m.font);
  // The line height and blank width the font record keeps: the device's
  // line spacing (else 1.2 times ascent and descent), a blank's advance.
  GfxExtent sample{};
  host_gfx_device_extent(m.device, m.font, "(/hAg", 5, &sample);
  GfxFontAttribute spacing{GFX_FONT_LINE_SPACING, -1};
  qor::hostimpl::host_gfx_font_select(m.device, m.font, &spacing);
  m.line_height = spacing.value >= 0 ? spacing.value
                                     : static_cast<int32_t>((sample.ascent + sample.descent) * 1.2);
  GfxCharMeasure blank{};
  qor::hostimpl::host_gfx_font_scale(m.device, m.font, " ", 1, &blank);
  m.blank = blank.advance;

  std::ifstream in(argv[1]);
  std::string line;
  std::vector<std::vector<Cell>> rows;  // rows[0] is the head row
  std::vector<int32_t> preferred, minimum;
  while (std::getline(in, line)) {
    std::vector<Cell> row;
    size_t at = 0;
    for (size_t col = 0;; ++col) {
      const size_t comma = line.find(',', at);
      const std::string_view field(line.data() + at,
                                   (comma == std::string::npos ? line.size() : comma) - at);
      row.push_back(measure(m, field));
      if (preferred.size() <= col) {
        preferred.push_back(0);
        minimum.push_back(0);
      }
      preferred[col] = std::max(preferred[col], row.back().natural);
      minimum[col] = std::max(minimum[col], row.back().widest);
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
    rows.push_back(std::move(row));
  }
  std::vector<int32_t> panels;
  const std::vector<int32_t> widths =
      qor::host::table_column_widths(preferred, minimum, 576, &panels);
  std::vector<int32_t> heights;
  heights.reserve(rows.size());
  for (const std::vector<Cell>& row : rows) {
    int32_t lines = 1;
    for (size_t k = 0; k < row.size() && k < widths.size(); ++k) {
      lines = std::max(lines, lines_at(row[k], m, widths[k]));
    }
    heights.push_back(lines * m.line_height);
  }
  // Pages: the head row and body rows while they fit; a page whose next
  // page would hold only the body's last row gives it one more row.
  std::vector<size_t> per_page;
  const size_t body = rows.empty() ? 0 : rows.size() - 1;
  for (size_t i = 1; i <= body;) {
    int64_t used = heights[0];
    size_t taken = 0;
    while (i + taken <= body && (taken == 0 || used + heights[i + taken] <= room)) {
      used += heights[i + taken];
      ++taken;
    }
    if (i + taken == body && taken > 2) --taken;
    per_page.push_back(taken);
    i += taken;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("rows per page:");
  for (size_t n : per_page) std::printf(" %zu", n);
  std::printf("\nloop: %zu rows, %zu pages, line %d, widths", body, per_page.size(), m.line_height);
  for (int32_t w : widths) std::printf(" %d", w);
  std::printf(", %.3f s\n", seconds);
  qor::hostimpl::host_gfx_device_close(m.device);
  return 0;
}
