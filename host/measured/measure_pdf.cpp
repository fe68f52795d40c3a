/*
 * Resolves font choices against the default style and plays a list of texts through a measured
 * document into a PDF. The driver is created first and handed to the document as its owner; the
 * document's events then go to a page writer on the stack. One status runs through the steps, so
 * after a failed step the later ones are skipped while the clean-up still runs.
 */
#include "host/measured/measure_pdf.h"

#include "common/abi/measured.h"
#include "common/abi/vocabulary.h"
#include "common/invoke.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/measured/markup_document.h"
#include "host/measured/page_style.h"
#include "host/measured/page_writer.h"

namespace qor::host::measured {

fonts::MeasuringFont* font_choose(const FontChoice& choice) {
  const PageStyle& style = default_page_style();
  const std::string& name = choice.name.empty() ? style.data_font.name : choice.name;
  const int32_t size = choice.deci_points > 0 ? choice.deci_points : style.data_font.deci_points;
  // The style's weight and slant apply only when its family is used too; a named family gets just
  // the flags asked for.
  const bool bold = choice.bold || (choice.name.empty() && style.data_font.bold);
  const bool italic = choice.italic || (choice.name.empty() && style.data_font.italic);
  return fonts::font_at(fonts::face_find(name, bold, italic, nullptr), size, bold, italic);
}

}  // namespace qor::host::measured

namespace qor::host::measured {

Status measure_pdf(const std::string& file, const FontChoice& choice,
                   const std::vector<std::string>& texts) {
  Status s = modules_load_default();
  if (status_failed(s)) return s;
  PageWriterOptions options;
  options.pdf = file;
  options.text_font = font_choose(choice);
  PageWriter writer(options);
  void* driver = nullptr;
  void* doc = nullptr;
  s = object_new("MEASURED", "oda", &driver);
  ArgRecord owner = arg_object(ARG_OWNER, driver);
  if (!status_failed(s)) s = object_new("MEASURED", "document", &doc, 1, &owner);
  if (!status_failed(s)) {
    // The sink holds the writer by reference, so the document must not outlive it.
    markup_document_sink_set(doc, [&writer](const PageEvent& e) { return writer.event(e); });
    ArgRecord start = arg_int(ARG_MEASURE_MODE, 1);
    s = invoke_method(doc, nullptr, MID_DOC_START, 1, &start);
  }
  if (!status_failed(s)) {
    // The font is declared to the document through its environment manager.
    std::vector<ArgRecord> style(kStyleRecordEntries);
    // Each slot is an empty record keyed by its own index, so only the family and size set below
    // carry values.
    for (size_t i = 0; i < style.size(); ++i) style[i] = arg_empty(static_cast<int16_t>(i));
    const std::string name =
        choice.name.empty() ? default_page_style().data_font.name : choice.name;
    style[kStyleSlotFontFamily] =
        arg_text(kStyleSlotFontFamily, name.data(), static_cast<uint32_t>(name.size()));
    // Tenths of a point become points: 100 gives 10.0.
    style[kStyleSlotFontSize] =
        arg_double(kStyleSlotFontSize, options.text_font->deci_points / 10.0);
    ArgRecord request[] = {arg_ref(ARG_MAIN, style.data(), kStyleRecordEntries),
                           arg_object(ARG_MAIN, nullptr)};
    s = invoke_method(markup_document_part(doc)->env_manager, nullptr, MID_ENV_FONT, 2, request);
  }
  for (size_t i = 0; i < texts.size() && !status_failed(s); ++i) {
    ArgRecord records[] = {
        arg_text(ARG_MAIN, texts[i].data(), static_cast<uint32_t>(texts[i].size())),
        arg_int(ARG_NEW_LINE_FIRST, 1)};
    s = invoke_method(doc, nullptr, MID_WRITE_TEXT, 2, records);
  }
  if (!status_failed(s)) s = invoke_method(doc, nullptr, MID_DOC_END, 0, nullptr);
  if (doc != nullptr) destroy_object(doc);
  if (driver != nullptr) destroy_object(driver);
  // Finishing even after a failure ends the open page and closes the PDF; a failure of the
  // document takes precedence over the writer's status.
  const Status w = writer.finish(nullptr);
  if (status_failed(s)) host_message(990, 382, {file, status_text(s)});
  return status_failed(s) ? s : w;
}

}  // namespace qor::host::measured
