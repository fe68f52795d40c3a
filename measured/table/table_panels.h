// The decisions the measured table takes while it lays its rows out in
// panels and pages: which strategy a table gets, when a row end lays out the
// rows collected so far, which page-break event goes before a row, what a
// row's answer means for the table, and the messages a table issues once.
#pragma once
#include <cstdint>
#include <string_view>

#include "common/abi/measured.h"
#include "common/abi/status.h"

namespace qor::measured {

enum class PanelStrategy : uint8_t {
  RowChunk,     // body rows in chunks of a page, each chunk shown in every panel
  PanelFlow,    // each panel whole, its rows flowing over the pages
  AcrossPages,  // every row once per panel, a row's panels one after another
};

struct StrategyInput {
  int32_t layout_flags = 0;
  int32_t panel_count = 0;
  int32_t body_rows = 0;
  bool defer_rows = false;
};

// Chooses the strategy; sets `panels_across_pages` and, for short wide
// tables and deferred rows, marks `continuing_marker` -1 (PARTIAL forced).
PanelStrategy panel_strategy_choose(const StrategyInput& in, PageLayoutState* layout);

struct RowEndInput {
  int32_t flush_mode = 0;
  int32_t layout_flags = 0;
  int32_t body_rows = 0;
  int32_t capacity = 0;  // body rows of a page
  int32_t page_multiple = 1;
  int32_t last_row_flag = 0;  // the last body row's 3116
};

// A page's worth of body rows: the fixed rows per page and one, else the
// document's estimate.
int32_t row_end_capacity(int32_t fixed_rows_per_page, int32_t document_estimate);
// True when a row end lays the collected rows out.
bool row_end_pass_due(const RowEndInput& in);

// The "implicit_pagebreak" before a row: whether one is sent, and its value
// ("FLUSH", "CONTINUING", "PARTIAL" or none).
struct BreakEvent {
  bool send = false;
  std::string_view value;
};
inline constexpr std::string_view kBreakFlush = "FLUSH";
inline constexpr std::string_view kBreakContinuing = "CONTINUING";
inline constexpr std::string_view kBreakPartial = "PARTIAL";

// `body_index` is the row's index in the body, -1 for a head row.
BreakEvent chunk_break_event(int32_t body_index, int32_t panel);
BreakEvent flow_break_event(bool fresh_page, int32_t body_index, int32_t panel);
BreakEvent across_break_event(bool fresh_page, int32_t body_index);

// What a row's render answer means for the table.
enum class RowOutcome : uint8_t {
  Emitted,
  BreakBefore,   // not emitted: break the page, then emit it on the new page
  SectionEnds,   // the page is full: this section ends here (row-chunk)
  PageComplete,  // emitted, the page is complete: "publish" (and a break)
  Failed,
};
struct RowAnswer {
  RowOutcome outcome = RowOutcome::Emitted;
  bool break_after = false;  // "implicit_pagebreak" after "publish"
};
// The answer with bits 22 to 30 cleared is tested. A break before a row
// only happens on a page of the body (`furniture_kind` 0); elsewhere the row
// counts as emitted. The panel-flow strategy has no section end: the page
// full answer is a failure there.
RowAnswer row_answer(Status answer, bool last_of_section, int32_t furniture_kind,
                     PanelStrategy strategy);

// The table's message flags: bit 0 the failed-row message was issued, bit
// 1 a row reported a completed page.
inline constexpr int32_t TABLE_MESSAGE_ISSUED = 0x01;
inline constexpr int32_t TABLE_PAGE_COMPLETED = 0x02;
// A row that could not be emitted after repeated headers: 580/858 (and
// 580/859 in the row-chunk strategy), once a table.
void table_message_row_failed(int32_t* message_flags, PanelStrategy strategy);
// The render after a page break failed too: 580/793.
void table_message_render_failed();
// At the table end: 580/1330 when a row completed a page; the flags clear.
void table_message_end(int32_t* message_flags);

// Opens a panel: with `select`, the table selects panel `panel` (5671) and,
// with `skip_before` as well, a later panel begins with a paragraph skip on
// the output driver; "panel_start" follows, and the colspecs of the
// panel's column chain when it has columns. `layout` takes the panel.
struct PanelOpen {
  void* table = nullptr;
  void* document = nullptr;
  void* oda = nullptr;  // none: no paragraph skip
  int32_t panel = 0;
  bool select = true;
  bool skip_before = true;
};
Status panel_open(const PanelOpen& p, PageLayoutState* layout);
// Closes a panel ("panel_end").
Status panel_close(void* document);

// The texts and pictures that go before and after a table, from the
// table's style record, written as one-cell "Note" tables on the document;
// a paragraph skip on the output driver separates a note table without
// text from the table. Nothing is written when neither entry is set.
Status table_notes_before(void* document, void* oda, const ArgRecord* table_style);
Status table_notes_after(void* document, void* oda, const ArgRecord* table_style);

// Before each row. A head or extra head row's 2275 bits show it in the
// first panel only (0x01) or the last panel only (0x02); every strategy tests
// them against the panel the row is emitted in. Without panels every row
// shows.
inline constexpr int32_t HEAD_ROW_FIRST_PANEL = 0x01;
inline constexpr int32_t HEAD_ROW_LAST_PANEL = 0x02;
bool head_row_shown(int32_t panel_bits, int32_t panel, int32_t panel_count);

// The first-row flags of a row: the first body row of a table without head
// rows starts the table's rules (0x02), and measures only (0x01) in a table
// of more than ten body rows whose style entry 144 has bit 0x04.
int32_t first_row_flags_for(int32_t body_index, int32_t head_rows, int32_t body_rows,
                            int32_t style_144);

// Render argument 5 of a body row: the output driver's row value when set,
// else 1 while `marked_left` (taken from the table's marked rows) lasts.
int32_t row_marked_argument(int32_t oda_row_value, int32_t* marked_left);

// Marks a row for its panel's place (first, middle, last) when a table's
// panels are laid out across pages; nothing happens otherwise.
Status row_mark_panel(void* row, int32_t layout_flags, int32_t panel, int32_t panel_count);

// The start of a measured table: `skips` paragraph skips (key 371 of the
// table's creation) when it follows the previous table directly on the same
// page, then the "table" event, which says "TABLE_ROWS" when the rows per
// page are fixed; the chunking of the previous table is forgotten.
Status table_announce(void* document, void* oda, int32_t skips, PageLayoutState* layout);
// The end of a measured table: the "table" finish event after `result` (the
// table's own end) succeeded; the body used at the table's end is kept for
// the next table whatever the result.
Status table_finish(void* document, Status result, PageLayoutState* layout);

// What follows a cycle of panels in the row-chunk strategy. A cycle that
// moved no body row on repeats only after a page break (a fresh page may
// hold the chunk); otherwise the next cycle takes its first body row
// whatever its height, so that every cycle shows a row or breaks the page.
enum class ChunkStep : uint8_t { Complete, NextChunk, RepeatCycle, ForceRow };
ChunkStep chunk_after_cycle(int32_t done, int32_t body_rows, bool advanced, bool page_broken);

}  // namespace qor::measured
