// The host's page writer of measured documents: it draws the events a
// measured document sends onto pages with cairo (a PDF file, and PNG images
// of the pages at 96 dpi when asked), with the same FreeType advances that
// measured the text, so drawn text is exactly as wide as measured. Which
// event draws what is written in docs/measured.md.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "common/abi/measured.h"
#include "common/abi/status.h"
#include "host/fonts/fonts.h"
#include "host/measured/page_events.h"
#include "host/measured/page_style.h"

namespace qor::host::measured {

struct PageWriterOptions {
  std::string pdf;       // the PDF file
  std::string png_base;  // when not empty: BASE-001.png, ... for each page
  PageStyle style = default_page_style();
  // The font of body text ("bodytbl"); the style's data font when null.
  fonts::MeasuringFont* text_font = nullptr;
  // Tables: body rows on a page at most (0: as many as fit), and the panels
  // of a wide table stacked row by row instead of a page of rows per panel.
  int32_t rows_per_page = 0;
  bool panels_across = false;
};

class PageWriter {
 public:
  explicit PageWriter(PageWriterOptions options);
  ~PageWriter();
  PageWriter(const PageWriter&) = delete;
  PageWriter& operator=(const PageWriter&) = delete;

  // Draws (or keeps for a table) what the event asks for; a failure of the
  // surface is answered once, with message 990/382.
  Status event(const PageEvent& event);
  // Finishes the last page and closes the files; `written` gets them.
  Status finish(std::vector<std::string>* written);
  int32_t pages() const;
  // The document's state: the writer adds the heights of the furniture it
  // lays out to its page layout state.
  void attach_state(MeasuredDocState* state);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qor::host::measured
