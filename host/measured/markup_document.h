// The host's markup document and markup driver as the measured destination
// needs them: MARKUP.DOCUMENT keeps the measured document's state, style
// records, viewports, handle table and text conversion, and hands every
// event to the document's sink (the page writer and the event log);
// MARKUP.ODA keeps the driver attributes a measured document reads and
// opens the document of its family on the destination's options.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/abi/arg_record.h"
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
  // Tables laid out by the destination's own table classes (MEASURED.TABLE
  // decides rows, panels and pages); otherwise the page writer lays each
  // table out as a grid once it ends.
  bool module_tables = false;
  // Pictures placed after the procedure's output (the document's 809, in
  // order) and the body style's background image, drawn behind every page.
  std::vector<std::string> images;
  std::string watermark;
};
void measured_output_configure(const MeasuredOutputSettings& settings);
bool measured_module_tables();
// The layout flags a table laid out by the destination's classes starts
// with: panels across pages when asked.
int32_t measured_table_layout_flags();

// The style record a cell of a markup document's table measures with: the
// head or data font (entry 126), the cell insets, and decimal justification
// for numbers. One record per kind, kept by the document; null for an object
// that is no markup document.
ArgRecord* markup_document_cell_style(void* document, bool header, bool numeric);

// A cell text's width on one line and its widest word (as the document's
// conversion leaves it), in the font of a cell style record, and the widest a column grows to fit
// its cells (longer texts wrap), all in twips.
struct CellNatural {
  int32_t width = 0;
  int32_t longest_word = 0;
};
CellNatural cell_natural_width(void* document, const ArgRecord* style, std::string_view text);
inline constexpr int32_t kColumnCap = 3 * 1440;
// The horizontal cell inset of a markup document's style.
int32_t cell_inset_x(void* document);

// Binds the methods and attributes of MARKUP.DOCUMENT and MARKUP.ODA and
// defines the viewport and string-builder classes they use.
void measured_classes_bind(HostClass* cls);

}  // namespace qor::host::measured
