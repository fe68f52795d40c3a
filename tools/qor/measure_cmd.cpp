// qor measure [--font NAME] [--size PT] [--bold] [--italic] [--pdf FILE] TEXT...
// Prints, per text, tab-separated: its width and line height in twips and
// the face file that measured it (the measured style's data font unless
// --font names another). --pdf also sends the texts, one a line, through a
// measured document in that font into FILE.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/fonts/fonts.h"
#include "host/internal.h"
#include "host/measured/measure_pdf.h"
#include "tools/qor/commands.h"

namespace qor::cli {
namespace {

constexpr const char* kUsage =
    "usage: qor measure [--font NAME] [--size PT] [--bold] [--italic] [--pdf FILE] TEXT...\n";

struct MeasureArgs {
  std::string font, pdf;
  double size = 0;
  bool bold = false, italic = false;
  std::vector<std::string> texts;
};

bool parse(const Args& args, MeasureArgs* m) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    const bool has_value = i + 1 < args.size();
    if (a == "--bold") {
      m->bold = true;
    } else if (a == "--italic") {
      m->italic = true;
    } else if ((a == "--font" || a == "--size" || a == "--pdf") && !has_value) {
      return false;
    } else if (a == "--font") {
      m->font = args[++i];
    } else if (a == "--pdf") {
      m->pdf = args[++i];
    } else if (a == "--size") {
      const std::string v(args[++i]);
      char* end = nullptr;
      m->size = std::strtod(v.c_str(), &end);
      if (end == v.c_str() || *end != '\0' || !std::isfinite(m->size) || m->size <= 0 ||
          m->size > 1000) {
        return false;
      }
    } else if (a == "--") {
      for (++i; i < args.size(); ++i) m->texts.emplace_back(args[i]);
    } else if (a.substr(0, 2) == "--") {
      return false;
    } else {
      m->texts.emplace_back(a);
    }
  }
  return !m->texts.empty();
}

}  // namespace

int run_measure(const Args& args) {
  MeasureArgs m;
  if (!parse(args, &m)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  host::measured::FontChoice choice;
  choice.name = m.font;
  choice.deci_points = m.size > 0 ? static_cast<int32_t>(std::lround(m.size * 10)) : 0;
  choice.bold = m.bold;
  choice.italic = m.italic;
  host::fonts::MeasuringFont* font = host::measured::font_choose(choice);
  if (font == nullptr) return 1;
  const host::fonts::FontFacts facts = host::fonts::font_facts(font);
  for (const std::string& text : m.texts) {
    std::printf("%d\t%d\t%s\n", host::fonts::text_width(font, text.data(), text.size()),
                facts.line_height, facts.file.c_str());
  }
  if (!m.pdf.empty()) {
    const Status s = host::measured::measure_pdf(m.pdf, choice, m.texts);
    if (status_failed(s)) return 1;
  }
  return 0;
}

}  // namespace qor::cli
