// MEASURED.TABLE: the measured destination's table. Its parent collects the
// columns and the rows of the three sections; this class lays the collected
// rows out in panels and pages: at the table end, and at a row end once a
// page's worth of body rows is collected. It chooses a strategy (row chunks
// shown in every panel, each panel flowing whole, or every row once per
// panel), announces panels, page breaks and repeated heads to the document,
// and has each row render itself.
#include "measured/table/measured_table.h"

#include <cstddef>
#include <cstring>
#include <string_view>

#include "common/abi/measured.h"
#include "common/abi/script_table.h"
#include "common/class_define.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/ptr_array.h"
#include "common/support.h"
#include "measured/document/doc_calls.h"
#include "measured/measured_classes.h"
#include "measured/table/style_values.h"
#include "measured/table/table_panels.h"

namespace qor::measured {
namespace {

// The part events of a measured table (attribute 1467): table, colspecs,
// colgroup, colspec_entry, rowspec, colspecsep, cellspec, cellspecsep,
// cellspecspan, rowspanfillsep, rowspanfill, rowspancolspanfill, table_head,
// table_body, table_foot, row, data, header, format, then five zeros.
constexpr int32_t kPartEvents[24] = {79, 26, 23, 25, 95, 99, 96, 97, 98, 92, 67, 93,
                                     82, 80, 81, 66, 32, 48, 41, 0,  0,  0,  0,  0};
static_assert(kPartEvents[kEventRowRowColumn] == EVENT_ROW);

constexpr int32_t kSections = 3;  // head, body, extra head
// The column array a render use takes.
constexpr int32_t kUseHead = 0, kUseBody = 1, kUseExtra = 2, kUseRepeat = 3;
constexpr int32_t kArraysMissing = static_cast<int32_t>(0x80000803u);
constexpr int32_t kRowLimitNone = 2147483647;
constexpr int32_t kBreakHintNoLimit = -4;
constexpr int32_t kStyleWidth = 82;
constexpr int32_t kStyleFlags = 144;

ZodirTablePart* zt(void* table) {
  return instance_part_at<ZodirTablePart>(table, 0);
}
GendocTablePart* gt(void* table) {
  return instance_part_at<GendocTablePart>(table, sizeof(ZodirTablePart));
}
MeasuredTablePart* mt(void* table) {
  return instance_part_at<MeasuredTablePart>(table, kMeasuredTableOffset);
}

Status parent(void* table, const BindingData* data, int32_t number, int32_t count,
              ArgRecord* args) {
  const Status s = invoke_method(table, data->parent, number, count, args);
  return s == ST_NO_METHOD ? ST_OK : s;
}

const PtrArray* section_rows(void* table, int32_t section) {
  GendocTablePart* g = gt(table);
  void* const arrays[kSections] = {g->head_rows, g->body_rows, g->extra_head_rows};
  return static_cast<const PtrArray*>(arrays[section]);
}
int32_t section_count(void* table, int32_t section) {
  const PtrArray* a = section_rows(table, section);
  return a != nullptr ? a->count : 0;
}
void* section_row(void* table, int32_t section, int32_t index) {
  return section_rows(table, section)->entries[index];
}

Status break_event(void* doc, std::string_view value) {
  if (value.empty()) return event_named(doc, "implicit_pagebreak", {arg_int(ARG_ONE_CALL, 1)});
  return event_named(doc, "implicit_pagebreak",
                     {arg_int(ARG_ONE_CALL, 1),
                      arg_text(ARG_VALUE, value.data(), static_cast<uint32_t>(value.size()))});
}
Status send_break(void* doc, const BreakEvent& e) {
  return e.send ? break_event(doc, e.value) : ST_OK;
}
Status publish(void* doc) {
  return event_named(doc, "publish", {arg_int(ARG_ONE_CALL, 1)});
}

// One strategy run over the table's collected rows.
struct Run {
  void* table;
  ZodirTablePart* z;
  GendocTablePart* g;
  MeasuredTablePart* m;
  PageLayoutState* l;
  void* doc;
  void* oda;
  PanelStrategy strategy;
  bool final_pass;
  int32_t marked_left;
  void* repeat_row = nullptr;
  bool repeat_heads = true;  // header repetition after a break
  bool partial_sent = false;
  int32_t panel = 0;
  int32_t body_renders = 0;  // body rows since the last break
  bool stopped = false;      // a non-final pass ended at a break
  bool page_broken = false;  // a break fell in this cycle
  // The body row the current cycle of row chunks began with: the page fit
  // counts a cycle's body rows from it, in the table end's pass as in the
  // row ends' passes (which begin each chunk at row 0).
  int32_t index_base = 0;
};

bool has_panels(const Run& r) {
  return r.g->panel_count > 0;
}

// The row's 2509 mark, the current row index and the render with the seven
// arguments.
Status render(Run& r, void* row, int32_t section, int32_t use, int32_t index, int32_t mark_kind,
              int32_t argument5) {
  Status s = call(row, nullptr, MID_ROW_MARK, {arg_int(ARG_ROW_MARK_KIND, mark_kind)});
  if (status_failed(s) && s != ST_NO_METHOD) return s;
  r.l->current_row_index = section == RENDER_SECTION_BODY ? index - r.index_base : index;
  ArgRecord records[] = {
      arg_int(0, section),
      arg_pointer(0, r.z->first_column),
      arg_pointer(0, r.g->attributes),
      arg_ref(0, r.m->column_arrays[use], static_cast<uint64_t>(r.m->column_array_size)),
      arg_int(0, argument5),
      arg_int(0, r.m->measure_mark),
      arg_object(0, r.table)};
  return invoke_method(row, nullptr, MID_RENDER, 7, records);
}

// A body row emitted by a pass before the table end, kept at its index to
// be released by the row end.
Status remember_emitted(Run& r, int32_t index, void* row) {
  if (r.final_pass) return ST_OK;
  PtrArray& e = r.m->emitted_rows;
  while (e.count <= index) {
    if (ptr_array_push(&e, nullptr) == 0) return ST_OUTPUT_FAILED;
  }
  e.entries[index] = row;
  return ST_OK;
}

Status mark_emitted(void* row) {
  Status s = attr_set(row, arg_int(ARG_ROW_MEASURE_STATE, -1));
  if (!status_failed(s)) s = attr_set(row, arg_int(ARG_ROW_EMITTED, 1));
  return s;
}

int32_t argument5_of(Run& r, int32_t section) {
  if (section != RENDER_SECTION_BODY) return r.m->oda_row_value;
  return row_marked_argument(r.m->oda_row_value, &r.marked_left);
}

const ArgRecord* table_style(const Run& r) {
  return static_cast<const ArgRecord*>(r.g->attributes);
}

// A row that did not go on the page (no room, or the panel's slot is
// full) answers softly; any other negative answer is a failure.
bool soft(Status s) {
  const auto masked = static_cast<Status>(static_cast<uint32_t>(s) & 0x803fffffu);
  return masked == ST_ROW_BREAK_BEFORE || masked == ST_PANEL_SLOT_FULL;
}
bool hard_failure(Status s) {
  return status_failed(s) && !soft(s);
}

// Emits again every row of a head section that the panel shows; the
// answers tell only of failures.
Status repeat_section(Run& r, int32_t section, int32_t use) {
  for (int32_t i = 0; i < section_count(r.table, section); ++i) {
    void* row = section_row(r.table, section, i);
    if (has_panels(r) &&
        !head_row_shown(attr_int(row, ARG_ROW_PANEL_BITS, 0), r.panel, r.g->panel_count)) {
      continue;
    }
    const Status s = render(r, row, section, use, i, ROW_MARK_SPAN_START, r.m->oda_row_value);
    if (hard_failure(s)) return s;
  }
  return ST_OK;
}

// Emits the head rows the panel shows again (after a break), then the
// repeat row before a body row, then the extra head rows.
Status repeat_heads(Run& r, void* current, bool body) {
  Status s = repeat_section(r, RENDER_SECTION_HEAD, kUseHead);
  if (status_failed(s)) return s;
  if (r.repeat_row != nullptr && r.repeat_row != current && body) {
    r.l->row_state_flags |= ROW_STATE_REPEAT_ROW;
    s = render(r, r.repeat_row, RENDER_SECTION_BODY, kUseRepeat, 0, ROW_MARK_SPAN_START,
               r.m->oda_row_value);
    r.l->row_state_flags &= ~ROW_STATE_REPEAT_ROW;
    if (hard_failure(s)) return s;
  }
  return repeat_section(r, RENDER_SECTION_FOOT, kUseExtra);
}

bool rendered(Status s) {
  const RowAnswer a = row_answer(s, false, 0, PanelStrategy::RowChunk);
  return a.outcome == RowOutcome::Emitted || a.outcome == RowOutcome::PageComplete;
}

// What became of a row after its answer.
enum class Next : uint8_t { Emitted, Skipped, SectionEnds, Stop };

// The page break before a row of the row-chunk or panel-flow strategy, the
// headers repeated, and the row emitted on the new page. `answer` gets the
// row's last answer.
Status break_before(Run& r, void* row, int32_t section, int32_t use, int32_t index,
                    int32_t argument5, bool panel_new_page, Next* next, Status* answer) {
  const bool body = section == RENDER_SECTION_BODY;
  r.l->body_used = 0;
  r.page_broken = true;
  Status s = ST_OK;
  const int32_t body_index = body ? index : -1;
  if (r.strategy == PanelStrategy::RowChunk) {
    s = send_break(r.doc, chunk_break_event(body_index, r.panel));
    r.l->body_used += r.l->parskip_height;
  } else if (!r.final_pass ||
             !(section == RENDER_SECTION_HEAD && r.panel == 0 && r.l->fresh_page != 0)) {
    s = send_break(r.doc, flow_break_event(r.l->fresh_page != 0, body_index, r.panel));
  }
  if (status_failed(s)) return s;
  // A pass before the table end stops at the break, and the next pass lays
  // the rows out again from the first one not released; a row chunk stops
  // so only before anything of its cycle was shown, or the next pass would
  // show the cycle's rows in the earlier panels twice.
  const bool cycle_untouched =
      r.strategy != PanelStrategy::RowChunk || (r.panel == 0 && index == r.index_base);
  if (!r.final_pass && body && cycle_untouched) {
    r.l->row_state_flags |= ROW_STATE_FIRST_ROW;
    r.stopped = true;
    *next = Next::Stop;
    return ST_OK;
  }
  if (!r.final_pass && !body && r.strategy == PanelStrategy::RowChunk && !panel_new_page) {
    // The head row waits for the page the next pass begins.
    *next = Next::Skipped;
    return ST_OK;
  }
  bool repeat = r.repeat_heads && body;
  if (r.strategy == PanelStrategy::PanelFlow) {
    if (section == RENDER_SECTION_HEAD && r.panel == 0 && r.l->fresh_page != 0 && r.final_pass) {
      // A break inside the head section of the first panel on a fresh page:
      // the rest of the head section follows on the next page.
      s = break_event(r.doc, kBreakPartial);
      if (status_failed(s)) return s;
      r.partial_sent = true;
    }
    if (r.partial_sent || r.l->fresh_page != 0) repeat = false;
  }
  if (repeat) {
    s = repeat_heads(r, row, body);
    if (status_failed(s)) return s;
  } else if ((r.l->first_row_flags & FIRST_ROW_FAKE_SPACER) != 0 ||
             (r.strategy == PanelStrategy::PanelFlow && body && index == 0 &&
              r.l->fresh_page != 0)) {
    r.l->row_state_flags |= ROW_STATE_PAGE_START;
  }
  r.l->row_state_flags |= ROW_STATE_FIRST_ROW;
  s = render(r, row, section, use, index, ROW_MARK_SPAN_START, argument5);
  if (soft(s)) {
    table_message_row_failed(&r.m->message_flags, r.strategy);
    r.l->body_used = 0;
    s = publish(r.doc);
    if (!status_failed(s)) s = break_event(r.doc, {});
    if (status_failed(s)) return s;
    r.l->row_state_flags |= ROW_STATE_PAGE_START;
    s = render(r, row, section, use, index, ROW_MARK_SPAN_START, argument5);
    r.l->row_state_flags &= ~ROW_STATE_PAGE_START;
    r.repeat_heads = false;
    if (r.strategy == PanelStrategy::PanelFlow) r.l->fresh_page = 1;
  }
  r.l->row_state_flags &= ~ROW_STATE_FIRST_ROW;
  *answer = s;
  if (!rendered(s)) {
    if (hard_failure(s)) return s;
    table_message_render_failed();
    r.stopped = true;
    *next = Next::Stop;
    return ST_OK;
  }
  *next = Next::Emitted;
  return ST_OK;
}

// One row of the row-chunk or panel-flow strategy: the flags before it,
// its render, and what its answer means.
Status emit_row(Run& r, int32_t section, int32_t index, bool panel_new_page, bool* first_on_page,
                bool force, Next* next) {
  void* row = section_row(r.table, section, index);
  *next = Next::Emitted;
  const bool body = section == RENDER_SECTION_BODY;
  const int32_t head_rows = section_count(r.table, RENDER_SECTION_HEAD);
  const int32_t body_rows = section_count(r.table, RENDER_SECTION_BODY);
  r.l->first_row_flags = first_row_flags_for(
      body ? index : -1, head_rows, body_rows,
      table_style(r) != nullptr ? record_int(&table_style(r)[kStyleFlags], 0) : 0);
  if (!body && has_panels(r) &&
      !head_row_shown(attr_int(row, ARG_ROW_PANEL_BITS, 0), r.panel, r.g->panel_count)) {
    *next = Next::Skipped;
    return ST_OK;
  }
  if (body) {
    if (r.strategy == PanelStrategy::PanelFlow && r.m->defer_rows != 0) {
      r.l->row_state_flags |= ROW_STATE_REPEAT;
    } else if (attr_int(row, ARG_ROW_REPEAT_KIND, 0) == ROW_REPEAT_KIND) {
      r.repeat_row = row;
      r.l->row_state_flags |= ROW_STATE_RENDERING;
    }
  }
  const int32_t use = section == RENDER_SECTION_HEAD ? kUseHead : body ? kUseBody : kUseExtra;
  const int32_t argument5 = argument5_of(r, section);
  const bool last_of_section = index + 1 == section_count(r.table, section);

  Status s = ST_OK;
  bool broke = false;
  if (*first_on_page) {
    // The first row of a panel that begins a new page.
    *first_on_page = false;
    s = send_break(r.doc, chunk_break_event(body ? index : -1, r.panel));
    if (status_failed(s)) return s;
    r.l->body_used = 0;
    r.page_broken = true;
  }
  // A rows-per-page limit breaks the page of the panel-flow strategy.
  if (body && r.strategy == PanelStrategy::PanelFlow && r.l->furniture_kind == 0 &&
      r.l->fixed_rows_per_page > 0 && r.body_renders >= r.l->fixed_rows_per_page &&
      r.body_renders != body_rows) {
    Status answer = ST_OK;
    s = break_before(r, row, section, use, index, argument5, panel_new_page, next, &answer);
    r.body_renders = 0;
    if (status_failed(s) || *next == Next::Stop) return s;
    broke = true;
    s = answer;
  } else {
    s = render(r, row, section, use, index, ROW_MARK_SPAN_START, argument5);
  }
  RowAnswer a = row_answer(s, last_of_section, r.l->furniture_kind, r.strategy);
  if (force && body &&
      (a.outcome == RowOutcome::BreakBefore || a.outcome == RowOutcome::SectionEnds)) {
    a.outcome = RowOutcome::Emitted;  // the first row of a forced cycle goes on regardless
  }
  if (a.outcome == RowOutcome::BreakBefore && !broke) {
    Status answer = ST_OK;
    s = break_before(r, row, section, use, index, argument5, panel_new_page, next, &answer);
    r.body_renders = 0;
    if (status_failed(s) || *next != Next::Emitted) return s;
    a = row_answer(answer, last_of_section, r.l->furniture_kind, r.strategy);
    if (a.outcome == RowOutcome::BreakBefore) a.outcome = RowOutcome::Emitted;
  }
  switch (a.outcome) {
    case RowOutcome::Failed:
      return s;
    case RowOutcome::SectionEnds:
      *next = Next::SectionEnds;
      return ST_OK;
    case RowOutcome::PageComplete:
      s = publish(r.doc);
      if (!status_failed(s) && a.break_after) s = break_event(r.doc, {});
      if (status_failed(s)) return s;
      r.m->message_flags |= TABLE_PAGE_COMPLETED;
      r.l->body_used = 0;
      r.body_renders = 0;
      break;
    default:
      break;
  }
  if (body) {
    ++r.body_renders;
    if (index == 0) r.l->fresh_page = 0;
  }
  if (r.final_pass) r.l->row_state_flags &= ~(FIRST_ROW_FAKE_SPACER | ROW_STATE_PAGE_START);
  // A body row of row chunks is done with once the last panel showed it:
  // a row released earlier would be missing from the later panels.
  if (body && r.strategy == PanelStrategy::RowChunk && r.panel + 1 < r.g->panel_count) {
    return ST_OK;
  }
  if (body) {
    const Status s = remember_emitted(r, index, row);
    if (status_failed(s)) return s;
  }
  return mark_emitted(row);
}

// Emits the sections of one panel: head rows, extra head rows, the end of
// the head section, then body rows `from` to `to`. `advanced` gets the body
// rows shown.
Status emit_panel(Run& r, int32_t from, int32_t to, bool new_page, bool force, int32_t* shown,
                  int32_t* section_end) {
  bool first_on_page = new_page;
  Next next = Next::Emitted;
  constexpr int32_t kHeadOrder[] = {RENDER_SECTION_HEAD, RENDER_SECTION_FOOT};
  for (int32_t section : kHeadOrder) {
    for (int32_t i = 0; i < section_count(r.table, section); ++i) {
      const Status s = emit_row(r, section, i, new_page, &first_on_page, false, &next);
      if (status_failed(s)) return s;
      if (next == Next::Stop) return ST_OK;
      if (next == Next::SectionEnds) break;
    }
  }
  if (section_count(r.table, RENDER_SECTION_HEAD) > 0) {
    const Status s = event_named(r.doc, "end_head_section", {arg_int(ARG_ONE_CALL, 1)});
    if (status_failed(s)) return s;
  }
  *shown = 0;
  for (int32_t i = from; i < to; ++i) {
    const Status s =
        emit_row(r, RENDER_SECTION_BODY, i, new_page, &first_on_page, force && i == from, &next);
    if (status_failed(s)) return s;
    if (next == Next::Stop) return ST_OK;
    if (next == Next::SectionEnds) {
      if (section_end != nullptr) *section_end = i;
      break;
    }
    ++*shown;
  }
  return ST_OK;
}

Status open_panel(Run& r, int32_t panel) {
  r.panel = panel;
  return panel_open({.table = r.table,
                     .document = r.doc,
                     .oda = r.oda,
                     .panel = panel,
                     .select = has_panels(r),
                     .skip_before = true},
                    r.l);
}

// Every panel whole, its rows flowing over the pages.
Status panel_flow(Run& r) {
  r.l->fresh_page = r.l->body_used != 0 && r.l->body_used > r.l->byline_height ? 0 : 1;
  r.m->unpaneled = 0;
  const int32_t panels = has_panels(r) ? r.g->panel_count : 1;
  const int32_t body_rows = section_count(r.table, RENDER_SECTION_BODY);
  for (int32_t p = 0; p < panels; ++p) {
    Status s = open_panel(r, p);
    if (status_failed(s)) return s;
    r.body_renders = 0;
    int32_t shown = 0;
    s = emit_panel(r, 0, body_rows, false, false, &shown, nullptr);
    if (status_failed(s) || r.stopped) return s;
    s = panel_close(r.doc);
    if (status_failed(s)) return s;
  }
  return ST_OK;
}

// Body rows in chunks of a page, each chunk shown in every panel.
Status row_chunk(Run& r) {
  PageLayoutState* l = r.l;
  if (l->continuing_marker != 0) l->panels_per_page = l->continuing_marker;
  l->panel_group_size = l->panels_per_page != 0 ? l->panels_per_page : r.g->panel_count;
  r.m->unpaneled = 0;
  const int32_t body_rows = section_count(r.table, RENDER_SECTION_BODY);
  if (body_rows == 0) return ST_OK;
  int32_t chunk = l->fixed_rows_per_page;
  int32_t done = 0;
  int32_t on_page = 0;
  bool force = false;
  for (;;) {
    bool advanced = false;
    r.page_broken = false;
    // The rows the first panel showed this cycle are the chunk every later
    // panel shows: a later panel showing more would take rows the first
    // never shows. The cycle advances by the fewest any panel showed.
    int32_t cycle_to = -1;
    int32_t fewest = -1;
    for (int32_t p = 0; p < r.g->panel_count; ++p) {
      bool new_page = false;
      if (on_page == l->panel_group_size) {
        on_page = 1;
        new_page = true;
      } else {
        ++on_page;
      }
      Status s = open_panel(r, p);
      if (status_failed(s)) return s;
      // The first panel's slot starts empty each cycle and the row it
      // breaks at is found again: what the later panels of the last cycle
      // used, and where the last cycle broke, are not this cycle's.
      if (p == 0) {
        l->panel_used = 0;
        l->panel_break_row = 0;
        r.index_base = done;
      }
      // Without a fixed count the first panel shows what its slot holds
      // each cycle (the slot grows when fewer panels share a page).
      const int32_t size = force && chunk == 0 ? 1 : chunk;
      int32_t to = size > 0 ? min_int(done + size, body_rows) : body_rows;
      if (cycle_to >= 0) to = min_int(to, cycle_to);
      int32_t shown = 0, section_end = -1;
      s = emit_panel(r, done, to, new_page, force, &shown, &section_end);
      if (status_failed(s)) return s;
      if (r.stopped) return ST_OK;
      if (p == 0 && done == 0 && section_end >= 0 && l->measured_rows_per_page == 0) {
        l->measured_rows_per_page = section_end;
      }
      s = panel_close(r.doc);
      if (status_failed(s)) return s;
      if (p == 0) cycle_to = done + shown;
      fewest = fewest < 0 ? shown : min_int(fewest, shown);
      if (p + 1 == r.g->panel_count && fewest > 0) {
        done += fewest;
        advanced = true;
      }
    }
    force = false;
    switch (chunk_after_cycle(done, body_rows, advanced, r.page_broken)) {
      case ChunkStep::Complete:
        return ST_OK;
      case ChunkStep::RepeatCycle:
        continue;
      case ChunkStep::ForceRow:
        force = true;
        continue;
      case ChunkStep::NextChunk:
        break;
    }
    const Status s = break_event(r.doc, {});
    if (status_failed(s)) return s;
    l->body_used = 0;
    on_page = 0;
    if (!r.final_pass) {
      ArgRecord select[] = {arg_int(0, 0), arg_int(0, 0), arg_pointer(0, nullptr)};
      return invoke_method(r.table, nullptr, MID_PANEL_SELECT, 3, select);
    }
  }
}

// Across pages: a head row's 861 before its render, a body row's after.
Status ready_row(void* row, bool head) {
  const Status s =
      head ? call(row, nullptr, MID_ROW_MARK_PANEL, {arg_int(ARG_CONTINUATION_FLAGS, 0)})
           : call(row, nullptr, MID_ROW_MARK_PANEL, {arg_int(0, ROW_MARK_MEASURE)});
  return s == ST_NO_METHOD ? ST_OK : s;
}

Status select_panel(Run& r, int32_t panel) {
  ArgRecord select[] = {arg_int(0, panel), arg_int(0, 0), arg_pointer(0, nullptr)};
  const Status s = invoke_method(r.table, nullptr, MID_PANEL_SELECT, 3, select);
  r.panel = panel;
  r.g->current_panel = panel;
  r.l->current_panel = panel;
  return s;
}

Status frame_open(Run& r) {
  return panel_open({.table = r.table, .document = r.doc, .panel = r.panel, .select = false}, r.l);
}

// The headers of every panel again after a break inside the body.
Status across_repeat(Run& r) {
  const int32_t panels = r.g->panel_count;
  for (int32_t section : {RENDER_SECTION_HEAD, RENDER_SECTION_FOOT}) {
    const int32_t n = section_count(r.table, section);
    for (int32_t p = 0; p < panels; ++p) {
      for (int32_t i = section == RENDER_SECTION_HEAD && p > 0 ? n - 1 : 0; i < n && i >= 0; ++i) {
        void* row = section_row(r.table, section, i);
        if (!head_row_shown(attr_int(row, ARG_ROW_PANEL_BITS, 0), p, panels)) continue;
        Status s = select_panel(r, p);
        if (!status_failed(s) && section == RENDER_SECTION_HEAD) s = ready_row(row, true);
        if (status_failed(s)) return s;
        r.l->row_state_flags |= ROW_STATE_PAGE_START;
        render(r, row, section, section == RENDER_SECTION_HEAD ? kUseHead : kUseExtra, i,
               ROW_MARK_SPAN_START, r.m->oda_row_value);
        r.l->row_state_flags &= ~ROW_STATE_PAGE_START;
        if (section == RENDER_SECTION_HEAD && !(i == 0 && p == 0)) {
          s = row_mark_panel(row, r.g->layout_flags, p, panels);
          if (status_failed(s)) return s;
        }
      }
    }
  }
  return ST_OK;
}

// Every row once per panel, a row's panels one after another.
Status across_pages(Run& r) {
  PageLayoutState* l = r.l;
  l->fresh_page = l->body_used != 0 && l->body_used > l->byline_height ? 0 : 1;
  r.m->unpaneled = 0;
  const int32_t panels = r.g->panel_count;
  const int32_t head_rows = section_count(r.table, RENDER_SECTION_HEAD);
  const int32_t body_rows = section_count(r.table, RENDER_SECTION_BODY);
  bool broke_before_first = false;
  for (int32_t section : {RENDER_SECTION_HEAD, RENDER_SECTION_BODY, RENDER_SECTION_FOOT}) {
    const bool body = section == RENDER_SECTION_BODY;
    const int32_t n = section_count(r.table, section);
    if (n == 0) continue;
    Status s = ST_OK;
    if (!body) {
      s = frame_open(r);
      if (status_failed(s)) return s;
    }
    for (int32_t i = 0; i < n; ++i) {
      void* row = section_row(r.table, section, i);
      l->first_row_flags = 0;
      // Head rows meant for the first or the last panel only are tested
      // against each panel they would be emitted in, as in the other
      // strategies.
      const int32_t bits = body ? 0 : attr_int(row, ARG_ROW_PANEL_BITS, 0);
      if (body) {
        if (i > 0 && r.oda != nullptr) {
          s = call(r.oda, nullptr, MID_PARSKIP, {arg_int(ARG_PARSKIP_LINES, 1)});
          if (status_failed(s)) return s;
        }
        if (head_rows > 0) {
          s = event_named(r.doc, "end_head_section", {arg_int(ARG_ONE_CALL, 1)});
          if (!status_failed(s)) s = frame_open(r);
          if (status_failed(s)) return s;
        }
      }
      for (int32_t p = 0; p < panels; ++p) {
        if (section == RENDER_SECTION_HEAD && p > 0 && i != n - 1) continue;
        if (!body && !head_row_shown(bits, p, panels)) continue;
        s = select_panel(r, p);
        if (status_failed(s)) return s;
        const bool head = section == RENDER_SECTION_HEAD;
        if (!head) {
          s = row_mark_panel(row, r.g->layout_flags, p, panels);
          if (status_failed(s)) return s;
        }
        const int32_t use = head ? kUseHead : body ? kUseBody : kUseExtra;
        const int32_t argument5 = argument5_of(r, section);
        // A rows-per-page limit counts each panel of a body row.
        bool break_first = body && l->furniture_kind == 0 && l->fixed_rows_per_page > 0 &&
                           r.body_renders >= l->fixed_rows_per_page && r.body_renders != body_rows;
        Status answer = ST_OK;
        if (!break_first) {
          s = ready_row(row, head);
          if (status_failed(s)) return s;
          answer = render(r, row, section, use, i, 0, argument5);
        }
        RowAnswer a = break_first ? RowAnswer{RowOutcome::BreakBefore, false}
                                  : row_answer(answer, i + 1 == n, l->furniture_kind,
                                               PanelStrategy::AcrossPages);
        if (a.outcome == RowOutcome::BreakBefore) {
          l->body_used = 0;
          r.body_renders = 0;
          s = send_break(r.doc, across_break_event(l->fresh_page != 0, body ? i : -1));
          if (status_failed(s)) return s;
          // A body row whose earlier panels are shown goes on past the
          // break: stopping would show those panels twice.
          if (!r.final_pass && (!body || p == 0)) {
            l->row_state_flags |= ROW_STATE_FIRST_ROW;
            r.stopped = true;
            return ST_OK;
          }
          if (body && i == 0) broke_before_first = true;
          if (body && i > 0 && !broke_before_first && r.repeat_heads) {
            s = across_repeat(r);
            if (!status_failed(s)) s = select_panel(r, p);
            if (status_failed(s)) return s;
          }
          l->row_state_flags |= ROW_STATE_FIRST_ROW;
          if (body && i == 0 && p == 0) l->row_state_flags |= ROW_STATE_PAGE_START;
          answer = render(r, row, section, use, i, 0, argument5);
          if (rendered(answer)) {
            l->fresh_page = 0;
          } else if (hard_failure(answer)) {
            return answer;
          } else {
            table_message_row_failed(&r.m->message_flags, PanelStrategy::AcrossPages);
            l->body_used = 0;
            s = publish(r.doc);
            if (!status_failed(s)) s = break_event(r.doc, kBreakFlush);
            if (status_failed(s)) return s;
            l->row_state_flags |= ROW_STATE_PAGE_START;
            answer = render(r, row, section, use, i, 0, argument5);
            l->row_state_flags &= ~ROW_STATE_PAGE_START;
            l->fresh_page = 1;
            r.repeat_heads = false;
            if (!rendered(answer)) {
              table_message_render_failed();
              l->row_state_flags &= ~ROW_STATE_FIRST_ROW;
              return ST_OK;
            }
          }
          l->row_state_flags &= ~ROW_STATE_FIRST_ROW;
          a = row_answer(answer, i + 1 == n, l->furniture_kind, PanelStrategy::AcrossPages);
          if (a.outcome == RowOutcome::BreakBefore) a.outcome = RowOutcome::Emitted;
        }
        if (a.outcome == RowOutcome::PageComplete) {
          s = publish(r.doc);
          if (!status_failed(s) && a.break_after) s = break_event(r.doc, {});
          if (status_failed(s)) return s;
          r.m->message_flags |= TABLE_PAGE_COMPLETED;
          l->body_used = 0;
        } else if (a.outcome == RowOutcome::Failed || a.outcome == RowOutcome::SectionEnds) {
          return answer;
        }
        if (head && !(i == 0 && p == 0)) {
          s = row_mark_panel(row, r.g->layout_flags, p, panels);
          if (status_failed(s)) return s;
        }
        if (body) {
          ++r.body_renders;
          if (i == 0) l->fresh_page = 0;
        }
      }
      s = mark_emitted(row);
      if (!status_failed(s) && body) s = remember_emitted(r, i, row);
      if (status_failed(s)) return s;
      if (r.final_pass) l->row_state_flags &= ~(FIRST_ROW_FAKE_SPACER | ROW_STATE_PAGE_START);
      if (body) {
        s = panel_close(r.doc);
        if (status_failed(s)) return s;
      }
    }
    if (!body) {
      s = panel_close(r.doc);
      if (status_failed(s)) return s;
    }
  }
  return ST_OK;
}

// The attribute-block entry 82 under key 675, zeroed: a table without a
// row limit has no fixed width.
Status width_cleared(void* table) {
  auto* style = static_cast<ArgRecord*>(gt(table)->attributes);
  if (style == nullptr) return ST_OK;
  ArgRecord& e = style[kStyleWidth];
  if (e.type == AT_POINTER && e.as_ptr() != nullptr) {
    static_cast<StyleMeasurement*>(e.as_ptr())->value = 0;
    e.key = ARG_CELL_WIDTH;
    return ST_OK;
  }
  HostAllocator* allocator = host_pool_current();
  auto* m = static_cast<StyleMeasurement*>(pool_alloc(allocator, sizeof(StyleMeasurement), 0x3006));
  if (m == nullptr) return kArraysMissing;
  *m = StyleMeasurement{0.0, 0};
  e = arg_pointer(ARG_CELL_WIDTH, m);
  return ST_OK;
}

Status run_strategy(void* table, PageLayoutState* l, void* doc) {
  MeasuredTablePart* m = mt(table);
  GendocTablePart* g = gt(table);
  const int32_t body_rows = section_count(table, RENDER_SECTION_BODY);
  const PanelStrategy strategy = panel_strategy_choose({.layout_flags = g->layout_flags,
                                                        .panel_count = g->panel_count,
                                                        .body_rows = body_rows,
                                                        .defer_rows = m->defer_rows != 0},
                                                       l);
  Run r{.table = table,
        .z = zt(table),
        .g = g,
        .m = m,
        .l = l,
        .doc = doc,
        .oda = zt(table)->driver,
        .strategy = strategy,
        .final_pass = m->panel_pass == TABLE_FINAL_PASS,
        .marked_left = g->marked_rows};
  switch (strategy) {
    case PanelStrategy::AcrossPages:
      return across_pages(r);
    case PanelStrategy::RowChunk: {
      const Status s = row_chunk(r);
      if (!r.final_pass) l->panels_per_page = l->panel_group_size;
      return s;
    }
    case PanelStrategy::PanelFlow:
      // Each panel is shown whole before the next: no row can be released
      // before the last panel has shown it, so several panels wait for the
      // table end.
      if (!r.final_pass && g->panel_count > 1) return ST_OK;
      return panel_flow(r);
  }
  return ST_OK;
}

// --- methods

Status table_create(void* first, const BindingData* data, int32_t, int32_t count, ArgRecord* args) {
  void* table = nullptr;
  Status s = create_through_parent(first, data, count, args, &table);
  if (status_failed(s) || table == nullptr) return s;
  // The parent's start takes the document and the driver.
  s = invoke_method(table, data->parent, MID_TABLE_START, count, args);
  if (status_failed(s) && s != ST_NO_METHOD) return s;
  MeasuredTablePart* m = mt(table);
  GendocTablePart* g = gt(table);
  // A table whose parent does not hand it its rows by section is laid out
  // by the document's own grid.
  if (g->body_rows == nullptr) return ST_OK;
  int32_t defer = record_int(arg_find(count, args, ARG_DEFER_ROWS), 0);
  if (g->format_record != nullptr && g->defer_flag != 0) defer = 1;
  m->defer_rows = defer != 0 ? 1 : 0;
  zt(table)->mode = 24;
  m->unpaneled = 1;
  m->column_array_size = 0;
  m->event_list = kPartEvents;
  ptr_array_init(&m->emitted_rows, 0, host_pool_current());
  void* doc = zt(table)->context.document;
  void* oda = zt(table)->driver;
  if (doc != nullptr) m->measured_state = markup_document_part(doc)->doc_state;
  if (m->measured_state == nullptr || m->measured_state->layout == nullptr) return ST_OK;
  if (oda != nullptr) (void)call(oda, nullptr, MID_ROWS_PER_PAGE, {});
  s = call(table, nullptr, MID_TABLE_NOTES_BEFORE, {});
  if (status_failed(s)) return s;
  const int32_t skips = record_int(arg_find(count, args, ARG_SKIP_371), -1);
  return table_announce(doc, oda, skips, m->measured_state->layout);
}

Status table_destroy(void* table, const BindingData* data, int32_t, int32_t count,
                     ArgRecord* args) {
  MeasuredTablePart* m = mt(table);
  for (void**& a : m->column_arrays) {
    if (a != nullptr) pool_free(host_pool_current(), a, static_cast<uint64_t>(-1), FREE_UNSIZED);
    a = nullptr;
  }
  ptr_array_free(&m->emitted_rows);
  return destroy_through_parent(table, data, count, args);
}

Status table_panel(void* table, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  MeasuredTablePart* m = mt(table);
  GendocTablePart* g = gt(table);
  ZodirTablePart* z = zt(table);
  if (m->measured_state == nullptr || m->measured_state->layout == nullptr) return ST_OK;
  PageLayoutState* l = m->measured_state->layout;
  void* doc = z->context.document;
  Status s = ST_OK;
  {
    const int32_t capacity = record_int(arg_find(count, args, ARG_PAGE_CAPACITY), 0);
    if (capacity == 0 && doc != nullptr) {
      ArgRecord estimate = arg_int(ARG_ROWS_ESTIMATE, 0);
      s = object_get_attributes(doc, 1, &estimate);
    }
  }
  int32_t hint = 0;
  if (!status_failed(s) && z->driver != nullptr) {
    m->oda_row_value = attr_int(z->driver, ARG_ROW_PANEL_SPACE, 0);
    hint = attr_int(z->driver, ARG_BREAK_HINT, 0);
    (void)call(z->driver, nullptr, MID_ROWS_PER_PAGE, {});
  }
  // The panels fit the document's body width.
  if (!status_failed(s)) {
    s = m->measured_state->body_width > 0
            ? call(table, nullptr, MID_PANELS_COMPUTE,
                   {arg_int(ARG_CELL_WIDTH, m->measured_state->body_width)})
            : call(table, nullptr, MID_PANELS_COMPUTE, {});
  }
  if (!status_failed(s) && m->panel_pass == TABLE_FINAL_PASS) {
    s = call(table, nullptr, MID_TABLE_END, {arg_int(ARG_FINAL_TABLE_END, 1)});
  }
  if (!status_failed(s) && g->format_record != nullptr && g->skip_measure == 0) {
    s = call(table, nullptr, MID_TABLE_MEASURE, {});
    m->measure_mark = g->measure_value;
  }
  if (!status_failed(s) && (g->layout_flags & TABLE_MEASURE_PANELS) != 0 && g->panel_count > 1) {
    s = call(table, nullptr, MID_TABLE_MEASURE, {});
    m->measure_mark = g->measure_value;
  }
  if (!status_failed(s) && hint == kBreakHintNoLimit) {
    g->row_limit = kRowLimitNone;
    s = width_cleared(table);
  }
  if (!status_failed(s)) {
    const int32_t size = g->column_array_width != 0 ? g->column_array_width : z->column_count;
    if (m->column_array_size == 0) m->column_array_size = size;
    for (void**& a : m->column_arrays) {
      if (a != nullptr) continue;
      const auto bytes =
          static_cast<uint64_t>(m->column_array_size > 0 ? m->column_array_size : 1) *
          sizeof(void*);
      a = static_cast<void**>(pool_alloc(host_pool_current(), bytes, ALLOC_BYTES));
      if (a == nullptr) {
        s = kArraysMissing;
        break;
      }
      std::memset(a, 0, bytes);
    }
  }
  if (!status_failed(s)) {
    l->table_head_rows = section_count(table, RENDER_SECTION_HEAD);
    l->table_body_rows = section_count(table, RENDER_SECTION_BODY);
    l->table_extra_head_rows = section_count(table, RENDER_SECTION_FOOT);
    l->table_panel_count = g->panel_count;
    s = run_strategy(table, l, doc);
    if (g->page_multiple > 1 && z->driver != nullptr) {
      const Status w = attr_set(z->driver, arg_int(ARG_SKIP_371, -1));
      if (!status_failed(s) && status_failed(w)) s = w;
    }
  }
  l->panel_group_size = 0;
  l->panel_used_at_break = 0;
  return s;
}

Status table_end(void* table, const BindingData* data, int32_t number, int32_t count,
                 ArgRecord* args) {
  // The final pass's own call on the parent (2354).
  if (arg_find(count, args, ARG_FINAL_TABLE_END) != nullptr) {
    return parent(table, data, number, count, args);
  }
  MeasuredTablePart* m = mt(table);
  if (m->measured_state == nullptr || m->measured_state->layout == nullptr) {
    return parent(table, data, number, count, args);
  }
  PageLayoutState* l = m->measured_state->layout;
  void* doc = zt(table)->context.document;
  m->panel_pass = TABLE_FINAL_PASS;
  Status s = invoke_method(table, nullptr, MID_TABLE_PANEL, count, args);
  m->panel_pass = 0;
  if (!status_failed(s)) {
    table_message_end(&m->message_flags);
    l->row_state_flags = 0;
    for (void**& a : m->column_arrays) {
      if (a != nullptr) pool_free(host_pool_current(), a, static_cast<uint64_t>(-1), FREE_UNSIZED);
      a = nullptr;
    }
    m->column_array_size = 0;
    for (TableColumnRecord* c = zt(table)->first_column; c != nullptr; c = c->next) {
      c->panel_next = c->next;
    }
    s = parent(table, data, number, count, args);
    if (!status_failed(s)) {
      ArgRecord block = arg_pointer(0, gt(table)->attributes);
      block.type = AT_POINTER;
      s = invoke_method(table, nullptr, MID_TABLE_NOTES_AFTER, 1, &block);
    }
  }
  return table_finish(doc, s, l);
}

Status table_start(void* table, const BindingData* data, int32_t number, int32_t count,
                   ArgRecord* args) {
  return parent(table, data, number, count, args);
}

// Releases the rows a pass emitted and readies the rest to be measured
// again.
Status rows_released(void* table) {
  ZodirTablePart* z = zt(table);
  GendocTablePart* g = gt(table);
  MeasuredTablePart* m = mt(table);
  g->panel_count = 0;
  for (TableColumnRecord* c = z->first_column; c != nullptr; c = c->next) {
    c->panel_next = c->next;
    c->fill_count = c->span_count = c->row_end_a = c->row_end_b = 0;
  }
  Status s = ST_OK;
  for (int32_t section : {RENDER_SECTION_HEAD, RENDER_SECTION_FOOT}) {
    for (int32_t i = 0; i < section_count(table, section) && !status_failed(s); ++i) {
      s = call(section_row(table, section, i), nullptr, MID_ROW_REMEASURE,
               {arg_int(ARG_REMEASURE_1060, 0), arg_int(ARG_REMEASURE_1754, 1),
                arg_int(ARG_REMEASURE_2046, -3)});
      if (s == ST_NO_METHOD) s = ST_OK;
    }
  }
  if (status_failed(s)) return s;
  // Emitted rows lead the body; they are dropped from it and released.
  auto* body = static_cast<PtrArray*>(g->body_rows);
  int32_t released = 0;
  while (body != nullptr && released < body->count &&
         (body->entries[released] == nullptr ||
          attr_int(body->entries[released], ARG_ROW_EMITTED, 0) != 0)) {
    ++released;
  }
  for (int32_t i = released; body != nullptr && i < body->count; ++i) {
    void* row = body->entries[i];
    if (row == nullptr || attr_int(row, ARG_ROW_EMITTED, 0) != 0) continue;
    if (attr_int(row, ARG_ROW_MEASURE_STATE, 0) < 0) {
      s = attr_set(row, arg_int(ARG_ROW_MEASURE_STATE, 0));
    }
    if (!status_failed(s)) {
      s = call(row, nullptr, MID_ROW_MARK_PANEL,
               {arg_int(0, ROW_MARK_MEASURE), arg_int(ARG_MARK_SET, 1), arg_int(ARG_MARK_2357, 1)});
      if (s == ST_NO_METHOD) s = ST_OK;
    }
    if (!status_failed(s)) {
      s = call(row, nullptr, MID_ROW_REMEASURE,
               {arg_int(ARG_REMEASURE_1060, 0), arg_int(ARG_REMEASURE_1754, 1),
                arg_int(ARG_REMEASURE_2046, -3)});
      if (s == ST_NO_METHOD) s = ST_OK;
    }
    if (status_failed(s)) return s;
  }
  if (released > 0) ptr_array_remove_range(body, 0, released);
  PtrArray& e = m->emitted_rows;
  for (int32_t i = 0; i < min_int(released, e.count); ++i) {
    void* row = e.entries[i];
    if (row == nullptr) continue;
    if (z->current_row == row) z->current_row = nullptr;
    s = call(row, nullptr, MID_ITEM_RELEASE, {});
    if (status_failed(s) && s != ST_NO_METHOD) return s;
  }
  e.count = 0;
  return ST_OK;
}

Status row_end(void* table, const BindingData* data, int32_t number, int32_t count,
               ArgRecord* args) {
  MeasuredTablePart* m = mt(table);
  GendocTablePart* g = gt(table);
  Status pass = ST_OK;
  void* doc = zt(table)->context.document;
  PageLayoutState* l = m->measured_state != nullptr ? m->measured_state->layout : nullptr;
  ArgRecord held = arg_int(ARG_DOC_2232, 0);
  const bool readable =
      doc != nullptr && l != nullptr && !status_failed(object_get_attributes(doc, 1, &held));
  if (readable && held.as_int() == 0 && m->defer_rows == 0) {
    const int32_t body_rows = section_count(table, RENDER_SECTION_BODY);
    const int32_t last_flag =
        body_rows > 0
            ? attr_int(section_row(table, RENDER_SECTION_BODY, body_rows - 1), ARG_ROW_LAST_FLAG, 0)
            : 0;
    ArgRecord estimate = arg_int(ARG_ROWS_ESTIMATE, 0);
    if (l->fixed_rows_per_page == 0) pass = object_get_attributes(doc, 1, &estimate);
    const int32_t capacity = row_end_capacity(l->fixed_rows_per_page, estimate.as_int());
    if (!status_failed(pass) && row_end_pass_due({.flush_mode = g->flush_mode,
                                                  .layout_flags = g->layout_flags,
                                                  .body_rows = body_rows,
                                                  .capacity = capacity,
                                                  .page_multiple = g->page_multiple,
                                                  .last_row_flag = last_flag})) {
      const int32_t counter = g->row_end_counter;
      const int32_t multiple = g->page_multiple;
      pass = call(table, nullptr, MID_TABLE_PANEL,
                  {arg_int(ARG_PANEL_CALLER, 4), arg_int(ARG_PAGE_CAPACITY, capacity)});
      if (!status_failed(pass)) pass = rows_released(table);
      g->page_multiple = multiple;
      g->row_end_counter = counter;
    }
  }
  const Status s = parent(table, data, number, count, args);
  return status_failed(pass) ? pass : s;
}

Status notes_before(void* table, const BindingData*, int32_t, int32_t, ArgRecord*) {
  return table_notes_before(zt(table)->context.document, zt(table)->driver,
                            static_cast<const ArgRecord*>(gt(table)->attributes));
}

Status notes_after(void* table, const BindingData*, int32_t, int32_t, ArgRecord*) {
  return table_notes_after(zt(table)->context.document, zt(table)->driver,
                           static_cast<const ArgRecord*>(gt(table)->attributes));
}

constexpr MethodSpec kMethods[] = {{MID_CREATE, &table_create},
                                   {MID_DESTROY, &table_destroy},
                                   {MID_TABLE_PANEL, &table_panel},
                                   {MID_TABLE_END, &table_end},
                                   {MID_TABLE_START, &table_start},
                                   {MID_ROW_END, &row_end},
                                   {MID_TABLE_NOTES_BEFORE, &notes_before},
                                   {MID_TABLE_NOTES_AFTER, &notes_after}};

#define MT(field) static_cast<int32_t>(kMeasuredTableOffset + offsetof(MeasuredTablePart, field))
constexpr AttrSpec kAttributes[] = {
    {ARG_PENDING_PRESENT, MT(pending_present), ATTR_PLAIN, AT_INT},
    {ARG_EVENT_ROW, MT(event_list), ATTR_PLAIN, AT_POINTER},
};
#undef MT

}  // namespace

Status measured_table_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "MEASURED",
                                      .class_name = "TABLE",
                                      .parent = "GENDOC.TABLE",
                                      .module_text = kModuleText,
                                      .methods = kMethods,
                                      .method_count = row_count(kMethods),
                                      .attributes = kAttributes,
                                      .attribute_count = row_count(kAttributes),
                                      .instance_size = kMeasuredTableChainSize};
  return class_define(request, kSpec);
}

}  // namespace qor::measured
