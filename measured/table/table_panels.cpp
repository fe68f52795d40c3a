/*
 * Makes the layout choices of a table split into panels and sends the events that frame its panels
 * and notes. The choosing functions work from plain values, while the sending ones pass a status
 * along and stop at a failure. PageLayoutState ties them together: the strategy choice leaves its
 * markers there, opening a panel records its number, and the end of one table stores the body use
 * that the start of the next compares.
 */
#include "measured/table/table_panels.h"

#include "common/host.h"
#include "common/invoke.h"
#include "measured/document/doc_calls.h"
#include "measured/table/style_values.h"

namespace qor::measured {
namespace {

constexpr int32_t kMessageGroup = 580;
constexpr int32_t kShortTableRows = 20;  // fewer body rows make a short table
constexpr int32_t kWideTablePanels = 3;  // more panels make a wide one
constexpr uint32_t kAnswerMask = 0x803fffffu;

void issue(int32_t number) {
  host_message_issue(kMessageGroup, number, 0, nullptr);
}

// One item of a note table: a text or a picture's name under its key.
struct NoteItem {
  int16_t key;
  std::string_view text;
};

// A null style, an unset entry and an entry that is not text all give an empty view, which the
// callers take as nothing to write.
std::string_view note_entry(const ArgRecord* style, int32_t position) {
  return style != nullptr && style_set(style[position]) ? style_text(style[position])
                                                        : std::string_view();
}

// A one-cell table a row per item, each item a "Note" a page wide.
Status note_table(void* document, const NoteItem (&items)[2]) {
  Status s =
      call(document, nullptr, MID_TABLE_START, {arg_int(ARG_PARSKIP_LINES, NOTE_TABLE_KIND)});
  StyleMeasurement full_width{100.0, 5};
  for (const NoteItem& item : items) {
    // Catches a failed table start as well as a failed earlier row, so neither another row nor the
    // table end follows a failure.
    if (status_failed(s)) return s;
    if (item.text.empty()) continue;
    s = call(document, nullptr, MID_ROW_START, {});
    if (!status_failed(s)) {
      s = call(document, nullptr, MID_TEXT_ITEM,
               {arg_text(item.key, item.text.data(), static_cast<uint32_t>(item.text.size())),
                arg_pointer(ARG_CELL_WIDTH, &full_width), arg_text(ARG_STYLE_ELEMENT, "Note")});
    }
    if (!status_failed(s)) s = call(document, nullptr, MID_ROW_END, {});
  }
  return status_failed(s) ? s : call(document, nullptr, MID_TABLE_END, {});
}

Status paragraph_skip(void* oda) {
  return oda != nullptr ? call(oda, nullptr, MID_PARSKIP, {arg_int(ARG_PARSKIP_LINES, 1)}) : ST_OK;
}

}  // namespace

PanelStrategy panel_strategy_choose(const StrategyInput& in, PageLayoutState* l) {
  if ((in.layout_flags & TABLE_PANELS_ACROSS) != 0 && in.panel_count > 1) {
    l->panels_across_pages = 1;
    return PanelStrategy::AcrossPages;
  }
  l->panels_across_pages = 0;
  // With 12 body rows and 4 panels a marker of 0 becomes -1, which leads to RowChunk below; with
  // 20 rows or 3 panels it stays 0. A marker that is already set is kept.
  if (in.body_rows < kShortTableRows && in.panel_count > kWideTablePanels &&
      l->continuing_marker == 0) {
    l->continuing_marker = -1;
  }
  if (in.defer_rows) l->continuing_marker = -1;
  // Tested after the marker is set, so a table with one panel still flows but leaves -1 behind
  // when its rows are deferred.
  if (in.panel_count < 2) return PanelStrategy::PanelFlow;
  if (l->continuing_marker != -1 || l->fixed_rows_per_page != 0) return PanelStrategy::RowChunk;
  return PanelStrategy::PanelFlow;
}

int32_t row_end_capacity(int32_t fixed_rows_per_page, int32_t document_estimate) {
  return fixed_rows_per_page != 0 ? fixed_rows_per_page + 1 : document_estimate;
}

bool row_end_pass_due(const RowEndInput& in) {
  if (in.flush_mode != 1 || in.layout_flags == TABLE_NO_ROW_END_PASS) return false;
  // The product is taken in 64 bits so that a large capacity cannot overflow. A capacity of 26 and
  // a multiple of 2 make the pass due from 53 rows on; a flagged last row makes it due from 2.
  const int64_t room = static_cast<int64_t>(in.capacity) * in.page_multiple;
  return in.body_rows > room || (in.last_row_flag != 0 && in.body_rows > 1);
}

BreakEvent chunk_break_event(int32_t body_index, int32_t panel) {
  if (body_index < 0) return {true, kBreakFlush};
  // Among body rows only index 0 carries a value, so a later chunk that starts at index 20 sends
  // the event without one.
  if (body_index == 0) return {true, panel == 0 ? kBreakFlush : kBreakContinuing};
  return {true, {}};
}

BreakEvent flow_break_event(bool fresh_page, int32_t body_index, int32_t panel) {
  if (!fresh_page) return {true, body_index <= 0 ? kBreakFlush : std::string_view()};
  if (body_index >= 0) return {true, {}};
  // On a fresh page the head rows of panel 0 send no break, while those of later panels still
  // flush.
  return panel == 0 ? BreakEvent{} : BreakEvent{true, kBreakFlush};
}

BreakEvent across_break_event(bool fresh_page, int32_t body_index) {
  if (fresh_page) return body_index >= 0 ? BreakEvent{true, {}} : BreakEvent{};
  return {true, body_index >= 0 ? kBreakContinuing : kBreakFlush};
}

RowAnswer row_answer(Status answer, bool last_of_section, int32_t furniture_kind,
                     PanelStrategy strategy) {
  const auto masked = static_cast<Status>(static_cast<uint32_t>(answer) & kAnswerMask);
  // The page and panel answers are matched before the failure test, so they keep their own meaning
  // even if status_failed would count them as failures.
  if (masked == ST_ROW_BREAK_BEFORE) {
    return {furniture_kind == 0 ? RowOutcome::BreakBefore : RowOutcome::Emitted, false};
  }
  if (masked == ST_PANEL_SLOT_FULL) {
    return {strategy == PanelStrategy::RowChunk ? RowOutcome::SectionEnds : RowOutcome::Failed,
            false};
  }
  if (masked == ST_PAGE_COMPLETE) return {RowOutcome::PageComplete, !last_of_section};
  if (status_failed(masked)) return {RowOutcome::Failed, false};
  return {RowOutcome::Emitted, false};
}

void table_message_row_failed(int32_t* message_flags, PanelStrategy strategy) {
  if ((*message_flags & TABLE_MESSAGE_ISSUED) != 0) return;
  *message_flags |= TABLE_MESSAGE_ISSUED;
  issue(858);
  if (strategy == PanelStrategy::RowChunk) issue(859);
}

void table_message_render_failed() {
  issue(793);
}

void table_message_end(int32_t* message_flags) {
  if ((*message_flags & TABLE_PAGE_COMPLETED) != 0) issue(1330);
  *message_flags = 0;
}

Status panel_open(const PanelOpen& p, PageLayoutState* layout) {
  if (p.select) {
    ArgRecord select[] = {arg_int(0, p.panel), arg_int(0, 0), arg_pointer(0, nullptr)};
    Status s = invoke_method(p.table, nullptr, MID_PANEL_SELECT, 3, select);
    if (status_failed(s)) return s;
    if (p.panel > 0 && p.skip_before && p.oda != nullptr) {
      s = call(p.oda, nullptr, MID_PARSKIP,
               {arg_int(ARG_PARSKIP_LINES, 1), arg_int(ARG_PARSKIP_FORCE, 1)});
      if (status_failed(s)) return s;
    }
    // Reached only when the selection and any skip succeeded, so a failure in either leaves the
    // earlier panel number in place.
    layout->current_panel = p.panel;
  }
  Status s = event_named(p.document, "panel_start", {arg_int(ARG_ONE_CALL, 1)});
  const ZodirTablePart* t = instance_part_at<ZodirTablePart>(p.table, 0);
  // A panel without columns ends here with the status of panel_start, so no colspecs pair is
  // opened for it.
  if (status_failed(s) || t->first_column == nullptr) return s;
  s = event_named(p.document, "colspecs",
                  {arg_int(ARG_COLSPEC_COLUMNS, t->column_count), arg_int(ARG_PART_2541, 1)});
  for (const TableColumnRecord* c = t->first_column; c != nullptr && !status_failed(s);
       c = c->panel_next) {
    s = event_named(
        p.document, "colspec_entry",
        {arg_int(ARG_ONE_CALL, 1), arg_int(ARG_PART_2541, 1), arg_int(ARG_COLUMN_NUMBER, c->number),
         arg_int(ARG_COLUMN_WIDTH, c->width), arg_int(ARG_COLSPEC_KIND, c->type),
         arg_flag(ARG_JUST, static_cast<uint8_t>(c->just))});
  }
  if (status_failed(s)) return s;
  return event_named(p.document, "colspecs", {arg_int(ARG_PART_2541, 1), arg_int(ARG_FINISH, 1)});
}

Status panel_close(void* document) {
  return event_named(document, "panel_end", {arg_int(ARG_ONE_CALL, 1)});
}

Status table_notes_before(void* document, void* oda, const ArgRecord* table_style) {
  const std::string_view image = note_entry(table_style, kTableStyleImageBefore);
  const std::string_view text = note_entry(table_style, kStylePreText);
  if (image.empty() && text.empty()) return ST_OK;
  const Status s = note_table(document, {{ARG_NOTE_IMAGE_BEFORE, image}, {ARG_TEXT, text}});
  // A picture alone gets the skip after it; table_notes_after sends the skip ahead of its picture,
  // so in both cases it lies between picture and table.
  if (status_failed(s) || !text.empty()) return s;
  return paragraph_skip(oda);
}

Status table_notes_after(void* document, void* oda, const ArgRecord* table_style) {
  const std::string_view text = note_entry(table_style, kStylePostText);
  const std::string_view image = note_entry(table_style, kTableStyleImageAfter);
  if (image.empty() && text.empty()) return ST_OK;
  if (text.empty()) {
    const Status s = paragraph_skip(oda);
    if (status_failed(s)) return s;
  }
  return note_table(document, {{ARG_TEXT, text}, {ARG_NOTE_IMAGE_AFTER, image}});
}

bool head_row_shown(int32_t panel_bits, int32_t panel, int32_t panel_count) {
  if (panel_count < 1) return true;
  // With 3 panels, the first-panel bit shows the row in panel 0 and the last-panel bit in panel 2.
  // Both bits together show it in none of the three, but do show it in a table of one panel.
  if ((panel_bits & HEAD_ROW_FIRST_PANEL) != 0 && panel != 0) return false;
  if ((panel_bits & HEAD_ROW_LAST_PANEL) != 0 && panel != panel_count - 1) return false;
  return true;
}

int32_t first_row_flags_for(int32_t body_index, int32_t head_rows, int32_t body_rows,
                            int32_t style_144) {
  if (body_index != 0 || head_rows != 0) return 0;
  int32_t flags = FIRST_ROW_NO_SPACER;
  // Eleven body rows with the bit set give both flags; ten give only the first.
  if (body_rows > 10 && (style_144 & 0x04) != 0) flags |= FIRST_ROW_FAKE_SPACER;
  return flags;
}

int32_t row_marked_argument(int32_t oda_row_value, int32_t* marked_left) {
  // A driver value is returned without using up the count. With no driver value, a count of 2
  // answers 1, 1 and then 0.
  if (oda_row_value != 0) return oda_row_value;
  if (*marked_left > 0) {
    --*marked_left;
    return 1;
  }
  return 0;
}

Status row_mark_panel(void* row, int32_t layout_flags, int32_t panel, int32_t panel_count) {
  if ((layout_flags & TABLE_PANELS_ACROSS) == 0 || panel_count < 1) return ST_OK;
  constexpr int32_t kAll = 0x1f000000, kLater = 0x04000000, kBefore = 0x08000000,
                    kPlace = 0x10000000, kLaterMark = 0x404, kMiddleMark = 4;
  constexpr int32_t kFirst = 'T', kMiddle = 'C', kLast = 'B';
  // kAll covers the bits of kLater, kBefore and kPlace, so this call goes ahead of the ones that
  // mark them singly.
  Status s = call(row, nullptr, MID_ROW_MARK_PANEL, {arg_int(0, kAll), arg_int(ARG_MARK_SET, 1)});
  if (!status_failed(s) && panel != 0) {
    // The answer is read back from the third record, so the arguments need a named array that
    // outlives the call.
    ArgRecord ask[] = {arg_int(0, kLater), arg_int(ARG_MARK_VALUE, 1), arg_int(ARG_MARK_ANSWER, 0)};
    s = invoke_method(row, nullptr, MID_ROW_MARK_PANEL, 3, ask);
    if (!status_failed(s) && ask[2].as_int() == 0) {
      s = call(row, nullptr, MID_ROW_MARK_PANEL,
               {arg_int(0, kLaterMark), arg_int(ARG_MARK_SET, 1)});
    }
  }
  if (!status_failed(s) && panel != panel_count - 1) {
    s = call(row, nullptr, MID_ROW_MARK_PANEL, {arg_int(0, kBefore)});
    if (!status_failed(s)) s = attr_set(row, arg_int(ARG_ROW_PANEL_SPACE, 30));
  }
  if (!status_failed(s)) {
    s = call(row, nullptr, MID_ROW_MARK_PANEL, {arg_int(0, kPlace), arg_int(ARG_MARK_VALUE, 1)});
  }
  if (!status_failed(s) && panel == 0) {
    s = call(row, nullptr, MID_ROW_MARK_PANEL,
             {arg_int(0, kPlace), arg_int(ARG_MARK_VALUE, kFirst), arg_int(ARG_MARK_SET, 1)});
  }
  // Integer division picks the middle: panel 1 of 3. Of 2 panels, panel 1 is both middle and last,
  // and a single panel is all three; the last place is sent last.
  if (!status_failed(s) && panel == panel_count / 2) {
    s = call(row, nullptr, MID_ROW_MARK_PANEL,
             {arg_int(0, kPlace), arg_int(ARG_MARK_VALUE, kMiddle), arg_int(ARG_MARK_SET, 1)});
    if (!status_failed(s)) {
      s = call(
          row, nullptr, MID_ROW_MARK_PANEL,
          {arg_int(0, kMiddleMark), arg_int(ARG_MARK_VALUE, kMiddle), arg_int(ARG_MARK_SET, 0)});
    }
  }
  if (!status_failed(s) && panel == panel_count - 1) {
    s = call(row, nullptr, MID_ROW_MARK_PANEL,
             {arg_int(0, kPlace), arg_int(ARG_MARK_VALUE, kLast), arg_int(ARG_MARK_SET, 1)});
  }
  return s;
}

Status table_announce(void* document, void* oda, int32_t skips, PageLayoutState* layout) {
  // A stored 0 gives no table end to follow. With 120 stored, the table follows directly while
  // body_used is still 120, but not once it is 150.
  const bool follows = layout->body_used_at_table_end != 0 &&
                       layout->body_used_at_table_end == layout->body_used &&
                       layout->furniture_kind == 0;
  if (follows && skips > 0 && oda != nullptr) {
    const Status s = call(oda, nullptr, MID_PARSKIP, {arg_int(ARG_PARSKIP_LINES, skips)});
    if (status_failed(s)) return s;
  }
  const Status s = layout->fixed_rows_per_page != 0
                       ? event_named(document, "table", {arg_text(ARG_VALUE, "TABLE_ROWS")})
                       : event_named(document, "table", {});
  if (!status_failed(s)) {
    layout->measured_rows_per_page = 0;
    layout->panel_group_size = 0;
    layout->panels_per_page = 0;
  }
  return s;
}

Status table_finish(void* document, Status result, PageLayoutState* layout) {
  if (!status_failed(result)) result = event_named(document, "table", {arg_int(ARG_FINISH, 1)});
  // Taken after the finish event. Tables outside the page body are left out, so they do not
  // disturb the comparison in table_announce.
  if (layout->furniture_kind == 0) layout->body_used_at_table_end = layout->body_used;
  return result;
}

ChunkStep chunk_after_cycle(int32_t done, int32_t body_rows, bool advanced, bool page_broken) {
  // With 30 of 30 rows done the table is complete; 20 of 30 with progress goes on to the next
  // chunk. Without progress, 20 of 30 repeats the cycle after a page break and otherwise forces a
  // row.
  if (done >= body_rows) return ChunkStep::Complete;
  if (done > 0 && advanced) return ChunkStep::NextChunk;
  return page_broken ? ChunkStep::RepeatCycle : ChunkStep::ForceRow;
}

}  // namespace qor::measured
