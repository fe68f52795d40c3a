// How a measured cell's text breaks into lines: the one rule that both the
// cell, which counts the lines to know its row's height, and the page
// writer, which draws them, follow. Standard library only, so that modules
// and the host share it.
//
// The text may hold inline markup: "{\line}" forces a line break; a control
// word ("{\" then a name then a blank, such as "{\super " or "{\sub ") is
// never measured or drawn, nor is the "}" that closes its group; the byte
// 0x03 marks a style switch and is dropped. A "{\" that starts no control
// word is text. Other control bytes are drawn as blanks.
//
// A word together with the blank after it is one piece. A piece goes on the
// current line when it fits the width, else it begins the next line; a piece
// wider than the whole width is cut between characters.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qor {

// One drawable run of a cell line: its text and its vertical shift
// (1 raised, -1 lowered, 0 on the line).
struct CellRun {
  std::string text;
  int32_t shift = 0;
};
using CellLine = std::vector<CellRun>;

namespace cell_wrap_detail {

inline bool is_name_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The length of a control word at `at` ("{\name " with its blank), or 0.
inline size_t control_word(std::string_view text, size_t at) {
  if (text.compare(at, 2, "{\\") != 0) return 0;
  size_t k = at + 2;
  while (k < text.size() && is_name_byte(text[k])) ++k;
  if (k == at + 2 || k >= text.size() || text[k] != ' ') return 0;
  return k + 1 - at;
}

// One character of the cleaned text: a byte with the shift it is drawn at.
struct Glyph {
  char c;
  int8_t shift;
  bool hard_break;  // "{\line}" stood here; c is unused
};

inline std::vector<Glyph> clean(std::string_view text) {
  std::vector<Glyph> out;
  out.reserve(text.size());
  std::vector<int8_t> groups;  // the shift of each open control group
  for (size_t i = 0; i < text.size();) {
    // Markup only ever begins at a "{": other bytes are not compared.
    if (text[i] == '{') {
      if (text.compare(i, 7, "{\\line}") == 0) {
        out.push_back(Glyph{' ', 0, true});
        i += 7;
        continue;
      }
      if (const size_t n = control_word(text, i); n != 0) {
        const std::string_view name = text.substr(i + 2, n - 3);
        groups.push_back(name == "super" ? 1 : name == "sub" ? -1 : 0);
        i += n;
        continue;
      }
    }
    const char c = text[i++];
    if (c == '}' && !groups.empty()) {
      groups.pop_back();
      continue;
    }
    if (c == '\x03') continue;
    int8_t shift = 0;
    for (int8_t g : groups) {
      if (g != 0) shift = g;
    }
    const bool control = static_cast<unsigned char>(c) < 0x20 || c == '\x7f';
    out.push_back(Glyph{control ? ' ' : c, shift, false});
  }
  return out;
}

}  // namespace cell_wrap_detail

// The lines of `text` at `width` (the cell's inner width, in the units of
// `measure`). `measure(std::string_view)` gives a run's width. A text always
// makes at least one line; nothing of it is lost.
template <typename Measure>
std::vector<CellLine> cell_wrap(std::string_view text, int32_t width, Measure&& measure) {
  using cell_wrap_detail::Glyph;
  const std::vector<Glyph> glyphs = cell_wrap_detail::clean(text);
  std::vector<CellLine> lines(1);
  int64_t used = 0;  // width of the current line
  auto add = [&](const Glyph* g, size_t n) {
    for (size_t k = 0; k < n; ++k) {
      CellLine& line = lines.back();
      if (line.empty() || line.back().shift != g[k].shift) line.push_back(CellRun{{}, g[k].shift});
      line.back().text.push_back(g[k].c);
    }
  };
  std::string piece;  // the characters measured, kept between pieces
  auto piece_width = [&](const Glyph* g, size_t n) {
    piece.clear();
    for (size_t k = 0; k < n; ++k) piece.push_back(g[k].c);
    return static_cast<int64_t>(measure(std::string_view(piece)));
  };
  const int64_t room = width > 0 ? width : 0;
  for (size_t i = 0; i < glyphs.size();) {
    if (glyphs[i].hard_break) {
      lines.emplace_back();
      used = 0;
      ++i;
      continue;
    }
    // The piece: the word and the blanks after it.
    size_t end = i;
    while (end < glyphs.size() && !glyphs[end].hard_break && glyphs[end].c != ' ') ++end;
    size_t word_end = end;
    while (end < glyphs.size() && !glyphs[end].hard_break && glyphs[end].c == ' ') ++end;
    const int64_t word = piece_width(&glyphs[i], word_end - i);
    if (used > 0 && used + word > room) {
      lines.emplace_back();
      used = 0;
    }
    if (word > room) {
      // Wider than the cell: as many characters on each line as fit, at
      // least one, so the walk always moves on.
      size_t k = i;
      while (k < word_end) {
        size_t n = 1;
        while (k + n < word_end && used + piece_width(&glyphs[k], n + 1) <= room) ++n;
        if (used > 0 && used + piece_width(&glyphs[k], n) > room) {
          lines.emplace_back();
          used = 0;
          continue;
        }
        add(&glyphs[k], n);
        used += piece_width(&glyphs[k], n);
        k += n;
        if (k < word_end) {
          lines.emplace_back();
          used = 0;
        }
      }
    } else {
      add(&glyphs[i], word_end - i);
      used += word;
    }
    // The blanks after the word stay on its line (they may overhang).
    add(&glyphs[word_end], end - word_end);
    used += piece_width(&glyphs[word_end], end - word_end);
    i = end;
  }
  return lines;
}

// The visible text of a cell on one line (markup removed), for natural widths.
inline std::string cell_plain_text(std::string_view text) {
  std::string s;
  for (const auto& g : cell_wrap_detail::clean(text)) s.push_back(g.c);
  return s;
}

}  // namespace qor
