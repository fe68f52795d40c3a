// The host's markup document and markup driver as the measured destination
// needs them: MARKUP.DOCUMENT keeps the measured document's state, style
// records, viewports, handle table and text conversion, and hands every
// event to the document's sink (the page writer and the event log);
// MARKUP.ODA keeps the driver attributes a measured document reads and
// opens the document of its family on the destination's options.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "common/abi/status.h"
#include "host/measured/page_events.h"
#include "host/measured/page_style.h"

namespace qor::host {
struct HostClass;
}

namespace qor::host::measured {

using EventSink = std::function<Status(const PageEvent&)>;

// Where a markup document's events go.
void markup_document_sink_set(void* document, EventSink sink);

// What the markup driver opens for a play of the measured destination: the
// PDF (its body file), PNG pages, the event log and the paper.
struct MeasuredOutputSettings {
  bool png = false;
  std::string event_log;  // empty: none
  std::string paper = "letter";
  int32_t rows_per_page = 0;   // table body rows on a page; 0: as many as fit
  bool panels_across = false;  // a wide table's panels stacked row by row
  // Pictures placed after the procedure's output (the document's 809, in
  // order) and the body style's background image, drawn behind every page.
  std::vector<std::string> images;
  std::string watermark;
};
void measured_output_configure(const MeasuredOutputSettings& settings);

// Binds the methods and attributes of MARKUP.DOCUMENT and MARKUP.ODA and
// defines the viewport and string-builder classes they use.
void measured_classes_bind(HostClass* cls);

}  // namespace qor::host::measured
