#include "host/measured/measure_pdf.h"

#include "common/abi/vocabulary.h"
#include "host/measured/page_style.h"
#include "host/measured/page_writer.h"

namespace qor::host::measured {

fonts::MeasuringFont* font_choose(const FontChoice& choice) {
  const PageStyle& style = default_page_style();
  const std::string& name = choice.name.empty() ? style.data_font.name : choice.name;
  const int32_t size = choice.deci_points > 0 ? choice.deci_points : style.data_font.deci_points;
  const bool bold = choice.bold || (choice.name.empty() && style.data_font.bold);
  const bool italic = choice.italic || (choice.name.empty() && style.data_font.italic);
  return fonts::font_at(fonts::face_find(name, bold, italic, nullptr), size, bold, italic);
}

}  // namespace qor::host::measured

namespace qor::host::measured {

Status measure_pdf(const std::string& file, const FontChoice& choice,
                   const std::vector<std::string>& texts) {
  PageWriterOptions options;
  options.pdf = file;
  options.text_font = font_choose(choice);
  PageWriter writer(options);
  for (const std::string& text : texts) {
    PageEvent newline;
    newline.name = "newline";
    newline.part = EventPart::One;
    writer.event(newline);
    PageEvent body;
    body.name = "bodytbl";
    body.part = EventPart::One;
    body.args.push_back(EventArg{ARG_VALUE, 't', 0, 0, 0, text});
    writer.event(body);
  }
  return writer.finish(nullptr);
}

}  // namespace qor::host::measured
