// A generated stylesheet of about `bytes` bytes (fixed seed): rule sets of
// every property family, every colour notation, @media blocks with and
// without conditions, @page and @font-face.
#pragma once
#include <cstdio>
#include <random>
#include <string>

namespace qor::bench {

// Builds the sheet by appending whole blocks drawn from fixed tables until the requested size is
// reached, so the result usually runs a little past it, and a size of zero gives an empty string.
// The seed is constant, so equal sizes give equal text. Every draw comes from one generator, which
// means that adding a table entry or moving a draw changes the text after it, and timings taken
// before and after are no longer on the same input.
inline std::string css_sheet(size_t bytes) {
  // The standard fixes this generator's output, and the draws below use a plain remainder instead
  // of a library distribution, whose results may differ between implementations.
  std::mt19937_64 rng(20);
  const char* tags[] = {"body", "p", "h1", "ul", "li", "td", "th", "div", "span", "a"};
  const char* classes[] = {"note", "title", "lead", "warn", "box", "card", "menu", "item"};
  const char* colours[] = {"red",
                           "#f0a",
                           "#ff00aa",
                           "#ff00aa80",
                           "rgb(10, 20, 30)",
                           "rgba(10, 20, 30, 0.5)",
                           "hsl(120, 50%, 50%)",
                           "hsla(120, 50%, 50%, 0.3)",
                           "cmyk(10, 20, 30, 40)",
                           "LightRed2",
                           "ButtonFace",
                           "transparent",
                           "cx336699",
                           "AliceBlue"};
  const char* families[] = {"width: 12.5pt",
                            "height: 3em",
                            "margin: 1px 2px 3px",
                            "padding: 0 1em",
                            "margin-top: -4px",
                            "padding-left: 2%",
                            "color: %c",
                            "background-color: %c",
                            "border: 1px solid %c",
                            "border-top-color: %c",
                            "border-radius: 4px 2px",
                            "outline: thin dotted %c",
                            "font: italic bold 12pt/14pt serif",
                            "font-family: Arial, sans-serif",
                            "text-align: center",
                            "vertical-align: middle",
                            "display: inline-block",
                            "list-style-type: decimal-leading-zero",
                            "background-image: linear-gradient(red, blue)",
                            "background: %c url(a.png) no-repeat",
                            "white-space: pre-wrap",
                            "overflow: hidden",
                            "cursor: pointer",
                            "content: \"x\"",
                            "stroke-width: 2px",
                            "fill: %c",
                            "orphans: 3",
                            "width: symget(&w)"};
  std::string out;
  // The spare room is for the last block, which starts below the limit and may end beyond it.
  out.reserve(bytes + 4096);
  int block = 0;
  while (out.size() < bytes) {
    const int kind = static_cast<int>(rng() % 40);
    if (kind == 0) {
      out += "@page { margin: 1in; }\n";
      continue;
    }
    if (kind == 1) {
      out += "@font-face { font-family: \"F\"; src: url(f.woff2); }\n";
      continue;
    }
    // Kinds 2 to 5 open a media block, four draws in forty; 6 to 39 give a plain rule set.
    const bool media = kind < 6;
    if (media) {
      // The counter is raised before the test, so the first media block is number 1 and takes the
      // list without a width. Block 2 asks for 2px, and so does block 902, because the remainder
      // starts over at 900.
      out += (++block % 2 == 0)
                 ? "@media screen and (min-width: " + std::to_string(block % 900) + "px) {\n"
                 : std::string("@media print, screen {\n");
    }
    for (int r = 0; r < (media ? 3 : 1); ++r) {
      const int selectors = 1 + static_cast<int>(rng() % 3);
      for (int s = 0; s < selectors; ++s) {
        if (s > 0) out += ", ";
        out += tags[rng() % std::size(tags)];
        if (rng() % 2 == 0) out += std::string(".") + classes[rng() % std::size(classes)];
        if (rng() % 4 == 0) out += std::string(" > ") + tags[rng() % std::size(tags)];
      }
      out += " {\n";
      // Gives two to seven declarations.
      const int declarations = 2 + static_cast<int>(rng() % 6);
      for (int d = 0; d < declarations; ++d) {
        std::string text = families[rng() % std::size(families)];
        // One replacement is enough because no entry in the table holds the mark twice. Entries
        // without it draw no colour.
        const size_t at = text.find("%c");
        if (at != std::string::npos) text.replace(at, 2, colours[rng() % std::size(colours)]);
        out += "  " + text + ";\n";
      }
      out += "}\n";
    }
    if (media) out += "}\n";
  }
  return out;
}

}  // namespace qor::bench
