// The collected renderer of a script table (813): at the table's end the
// collected rows are cut into pages that fit what the viewport has left,
// head and foot rows repeat on every page and every panel, the regions
// and slots the document keeps for the table are placed around it, and a
// table the document cannot break stops with a resume record that a later
// call continues from.
#include "script/table/table_render.h"

#include <algorithm>
#include <cstdio>

#include "common/abi/easel.h"
#include "common/abi/script_oda.h"
#include "common/abi/script_table.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "script/table/table_pagination.h"
#include "script/table/table_support.h"

namespace qor::script {
namespace {

#define TRY SCRIPT_TRY

ScriptTableRecord* rec(void* table) {
  return table_part<ScriptTableRecord>(table);
}

bool has_panels(const ScriptTableRecord* t) {
  return t->own.panel_count >= 2;
}

// The panels a page pass walks: one for a table without panels.
int32_t passes(const ScriptTableRecord* t) {
  return has_panels(t) ? t->own.panel_count : 1;
}

bool marks_page_content(int32_t kind) {
  return kind == 1 || kind == 8 || kind == 9 || kind == 16 || kind == 38;
}

// The viewport's remaining height (5149) and position (2174).
struct Place {
  int32_t left = 0, y = 0;
};

// One collected rendering: the table, its document and viewport, the
// caller's records and the parts of the table whose events are open.
struct Render {
  void* table;
  ScriptTableRecord* t;
  void* document;
  void* viewport;
  int32_t count;
  ArgRecord* args;
  void* const* rows[kSections] = {};
  int32_t rows_in[kSections] = {};
  int32_t width = 0;
  int32_t x_offset = 0;
  bool paginates = false;
  bool no_continuation = false;
  int32_t slot1_code = 0;
  void* region = nullptr;  // the document's 377 while it waits to be placed
  // Parts opened on the current page and not yet finished.
  bool table_open = false, head_open = false, body_open = false, foot_open = false;

  ArgRecord more() const { return continuation(count, args); }
  Status doc(int32_t number, std::initializer_list<ArgRecord> records = {}) const {
    ArgRecord all[12];
    int32_t n = 0;
    for (const ArgRecord& r : records) all[n++] = r;
    return object_call(document, number, n, all);
  }
  Status self(int32_t number, std::initializer_list<ArgRecord> records = {}) const {
    ArgRecord all[20];
    int32_t n = 0;
    for (const ArgRecord& r : records) all[n++] = r;
    return object_call(table, number, n, all);
  }
  Status read_place(Place* p) const {
    TRY(attribute_int(viewport, ATTR_VP_HEIGHT_LEFT, &p->left));
    return attribute_int(viewport, ATTR_VP_Y, &p->y);
  }
  // Moves the viewport down by `height`.
  Status move_down(int32_t height) const {
    Place p;
    TRY(read_place(&p));
    ArgRecord w[] = {arg_int(ATTR_VP_HEIGHT_LEFT, std::max(0, p.left - height)),
                     arg_int(ATTR_VP_Y, p.y + height)};
    return object_set_attributes(viewport, 2, w);
  }
  Status advance(bool once) const {
    if (!once) return doc(MID_LINE_ADVANCE);
    return doc(MID_LINE_ADVANCE, {arg_int(ARG_ADVANCE_ONCE, 1)});
  }
  // Produces slot `index` at x, after a line advance when `advance_first`.
  Status produce_slot(int32_t index, int32_t x, int32_t advance_first) const {
    return doc(MID_SIDE_BLOCK_LAYOUT,
               {arg_object(ARG_MAIN, table), arg_int(ARG_MAIN, index), arg_int(ARG_X_OFFSET, x),
                arg_int(ARG_ADVANCE_FIRST, advance_first)});
  }
  Status close_slot(int32_t index) const {
    return doc(MID_SIDE_BLOCK_WRITE, {arg_object(ARG_MAIN, table), arg_int(ARG_MAIN, index)});
  }
  Status page_break() const {
    ArgRecord all[1] = {more()};
    return object_call(document, MID_PAGE_ADVANCE, 1, all);
  }
  // The table's resume record cleared with the page pass state.
  void finished() const {
    t->generic.resume_panel = 0;
    t->generic.resume_section = 0;
    t->generic.resume_row = 0;
    t->generic.resume_pending = 0;
    t->own.next_panel = 0;
    t->own.first_body_row = 0;
  }
};

// A failure inside the page loop finishes every part of the table it left
// open, innermost first, so that the events written stay balanced; the
// failure is what the renderer returns.
Status close_open_parts(Render& r, Status failure) {
  const std::pair<bool*, int32_t> parts[] = {{&r.foot_open, MID_FOOT_CLOSE},
                                             {&r.body_open, MID_BODY_CLOSE},
                                             {&r.head_open, MID_HEAD_CLOSE},
                                             {&r.table_open, MID_TABLE_CLOSE}};
  r.t->generic.current_row = nullptr;
  for (const auto& [open, number] : parts) {
    if (!*open) continue;
    *open = false;
    ArgRecord all[1] = {r.more()};
    object_call(r.table, number, 1, all);
  }
  return failure;
}

// The next row whose borders meet this one's when borders collapse.
void* next_row(const Render& r, int32_t section, int32_t index, int32_t page_end) {
  const ScriptTableRecord* t = r.t;
  if (t->own.border_collapse == 0) return nullptr;
  const int32_t last = section == 1 ? page_end : r.rows_in[section];
  if (index + 1 < last) return r.rows[section][index + 1];
  if (section == 0 && t->own.first_body_row < r.rows_in[1]) {
    return r.rows[1][std::max(0, t->own.first_body_row)];
  }
  if (section <= 1 && r.rows_in[2] > 0) return r.rows[2][0];
  return nullptr;
}

// One row's events: 5119 with its records, its cells (815), 5120.
struct RowPlace {
  int32_t section;  // 0 head, 1 body, 2 foot
  int32_t index;
  int32_t height;
  char first_mark, last_mark;
  bool group_bottom;
  int32_t rows_left;  // in the section on this page, this row included
  void* next;
};

Status emit_row(Render& r, const RowPlace& p) {
  ScriptTableRecord* t = r.t;
  void* row = r.rows[p.section][p.index];
  ++t->tagset.rows_started;
  if (p.section == 1) ++t->tagset.header_rows_started;
  char text[25];
  const int n = std::snprintf(text, sizeof text, "%d", t->tagset.rows_started);
  t->generic.current_row = row;
  if (p.section == 0) {
    TRY(r.self(MID_ROW_OPEN, {arg_int(ARG_ROW_SPAN_VALUE, p.height)}));
  } else {
    TRY(r.self(MID_ROW_OPEN, {arg_int(ARG_CELL_EVENT, table_role_event(t, TEC_ROW)),
                              arg_text(ARG_ROWS_STARTED, text, static_cast<uint32_t>(n)),
                              arg_int(ARG_HEADER_ROWS_STARTED, t->tagset.header_rows_started),
                              arg_int(ARG_ROW_SPAN_VALUE, p.height), r.more()}));
  }
  TRY(r.self(
      MID_ROW_CELLS,
      {arg_int(ATTR_ODA_BORDER_COLLAPSE, t->own.border_collapse), arg_object(ARG_NEXT_ROW, p.next),
       arg_flag(ARG_ROW_FIRST_MARK, p.first_mark), arg_flag(ARG_ROW_LAST_MARK, p.last_mark),
       arg_text(ARG_GROUP_BOTTOM, kGroupBottom, p.group_bottom ? 12u : 0u),
       arg_int(ARG_COLUMN_TOTAL, t->generic.column_count),
       arg_int(ARG_COLUMN_GROUP, t->own.panel_number), arg_int(ARG_PANEL, t->own.panel_count),
       arg_int(ARG_COLLECT, t->generic.mode), arg_int(ARG_DEPTH, t->generic.depth),
       arg_int(ARG_ROWS_STARTED, t->tagset.rows_started),
       arg_int(ARG_HEADER_ROWS_STARTED, t->tagset.header_rows_started),
       arg_int(ARG_ROW_LIMIT, p.rows_left), r.more()}));
  TRY(r.self(MID_ROW_CLOSE, {r.more()}));
  t->generic.current_row = nullptr;
  return ST_OK;
}

// The head or foot rows of the page (section 0 or 2) with their events.
Status emit_edge(Render& r, int32_t section) {
  ScriptTableRecord* t = r.t;
  const int32_t n = r.rows_in[section];
  const bool head = section == 0;
  TRY(r.self(head ? MID_HEAD_OPEN : MID_FOOT_OPEN, {r.more()}));
  (head ? r.head_open : r.foot_open) = true;
  for (int32_t i = 0; i < n; ++i) {
    int32_t height = 0;
    TRY(attribute_int(r.rows[section][i], ATTR_ROW_HEIGHT, &height));
    RowPlace p{section, i, height, ' ', ' ', i == n - 1, n - i, next_row(r, section, i, 0)};
    if (head) {
      p.first_mark = i == 0 ? 'Y' : 'N';
    } else {
      p.first_mark = i == 0 && r.rows_in[0] == 0 && r.rows_in[1] == 0 ? 'Y' : ' ';
      p.last_mark = i == n - 1 ? 'Y' : ' ';
    }
    TRY(emit_row(r, p));
    if (t->own.furniture_role == 0) TRY(r.move_down(height));
  }
  (head ? r.head_open : r.foot_open) = false;
  return r.self(head ? MID_HEAD_CLOSE : MID_FOOT_CLOSE, {r.more()});
}

// The body rows placed on this page, from `first_body_row`.
Status emit_body(Render& r) {
  ScriptTableRecord* t = r.t;
  TRY(r.self(MID_BODY_OPEN, {r.more()}));
  r.body_open = true;
  TRY(r.self(MID_DCOL_BROADCAST_3));
  t->own.next_body_row = 0;
  const int32_t first = t->own.first_body_row;
  const int32_t end = std::min(r.rows_in[1], first + t->own.rows_on_page);
  for (int32_t i = first; i < end; ++i) {
    int32_t height = 0;
    TRY(script_row_height(r.rows[1][i], i == first, &height));
    RowPlace p{1, i, height, ' ', ' ', i == end - 1, end - i, nullptr};
    if (i == first && r.rows_in[0] == 0) p.first_mark = 'Y';
    if (i == end - 1 && r.rows_in[2] == 0) p.last_mark = 'Y';
    if (p.last_mark != 'Y') p.next = next_row(r, 1, i, end);
    TRY(emit_row(r, p));
    t->own.replay_cells = 0;
    if (t->own.furniture_role == 0 || t->own.furniture_role == 5) TRY(r.move_down(height));
    if (i == first) TRY(r.self(MID_DCOL_BROADCAST_4));
    t->own.next_body_row = i + 1;
  }
  r.body_open = false;
  return r.self(MID_BODY_CLOSE, {r.more()});
}

// One panel's share of a page: regions, slot 0, the table's events.
Status emit_panel(Render& r, bool dropped, bool first_on_page) {
  ScriptTableRecord* t = r.t;
  if (first_on_page) {
    for (int32_t number : {MID_AFTER_CAPTION_LAYOUT, MID_BEFORE_CAPTION_LAYOUT}) {
      ArgRecord all[] = {arg_object(ARG_MAIN, r.table), arg_int(ARG_X_OFFSET, r.x_offset),
                         arg_int(ARG_WIDTH, r.width), r.more()};
      TRY(object_call(r.document, number, 4, all));
    }
  }
  const int32_t x =
      r.x_offset + justify_offset(t->generic.just_code, r.width, table_visible_width(t));
  TRY(r.produce_slot(0, x, 0));
  if (r.region != nullptr) TRY(r.doc(MID_PENDING_CAPTION_LAYOUT));
  // Every page and panel holds a whole table: its start and finish events
  // go out for each.
  t->own.fired = 0;
  TRY(r.self(MID_TABLE_OPEN, {r.more()}));
  r.table_open = true;
  TRY(r.self(MID_COLSPECS_WRITE));
  if (!dropped && r.rows_in[0] > 0) TRY(emit_edge(r, 0));
  TRY(emit_body(r));
  if (marks_page_content(t->generic.kind)) {
    TRY(attribute_set_int(r.document, ATTR_DOC_PAGE_CONTENT, 1));
  }
  if (!dropped && r.rows_in[2] > 0) TRY(emit_edge(r, 2));
  r.table_open = false;
  return r.self(MID_TABLE_CLOSE, {r.more()});
}

Status select_panel(const Render& r, int32_t panel) {
  ArgRecord select[] = {arg_int(ARG_MAIN, panel), arg_int(ARG_MAIN, 0),
                        arg_pointer(ARG_MAIN, nullptr)};
  return object_call(r.table, MID_PANEL_SELECT, 3, select);
}

// Past the last panel the next page starts with the first again, and the
// data columns mark where the page starts.
Status wrap_panels(const Render& r) {
  if (r.t->own.next_panel < passes(r.t)) return ST_OK;
  r.t->own.next_panel = 0;
  return r.self(MID_DCOL_BROADCAST_1);
}

// After a page: another page, the finish (step 8), or an end at once.
enum class Next { kLoop, kFinish, kStop };

// Steps 5 to 7 of one page: the fit, the panel loop, the regions closed
// and what follows the page.
Status render_page(Render& r, bool* continued, Next* next) {
  ScriptTableRecord* t = r.t;
  const bool collecting = t->generic.mode != 0;
  const int32_t body = r.rows_in[1];
  int32_t dropped = 0, stop = 0, overflow = 0;
  if (collecting) {
    ArgRecord fit[] = {arg_int(ARG_FIT_HEADS_DROPPED, 0), arg_int(ARG_FIT_FURNITURE_STOP, 0),
                       arg_int(ARG_FIT_OVERFLOW, 0), r.more()};
    TRY(object_call(r.table, MID_PAGE_FIT, 4, fit));
    dropped = arg_whole_number(&fit[0], 0);
    stop = arg_whole_number(&fit[1], 0);
    overflow = arg_whole_number(&fit[2], 0);
  } else {
    t->own.rows_on_page = body;
  }
  // Furniture that does not fit is not written at all.
  if (stop != 0) {
    *next = Next::kStop;
    return ST_OK;
  }
  const int32_t page_first = t->own.first_body_row;
  bool produced = false;
  bool broke = false;
  const bool ordinary = t->own.furniture_role == 0 || t->own.furniture_role == 5;
  for (t->own.panel_number = t->own.next_panel;;) {
    Place place;
    TRY(r.read_place(&place));
    if (has_panels(t)) {
      TRY(select_panel(r, t->own.panel_number));
      if (t->own.panel_number > 0 || *continued) {
        TRY(r.self(MID_DCOL_BROADCAST_2));
        if (produced) {
          TRY(r.advance(false));
          TRY(r.read_place(&place));
        }
      }
    }
    int32_t page_content = 0;
    TRY(attribute_int(r.document, ATTR_DOC_PAGE_CONTENT, &page_content));
    if (ordinary && place.left < t->own.block_height && page_content != 0) {
      if (r.paginates) break;
      if (t->own.rows_on_page > 0) TRY(r.produce_slot(1, t->own.table_x, 0));
      TRY(r.page_break());
      TRY(r.advance(true));
      TRY(r.read_place(&place));
      overflow = 0;
      produced = false;
      broke = true;
    }
    if (t->own.rows_on_page > 0) {
      TRY(emit_panel(r, dropped != 0, !produced));
      t->own.next_panel = t->own.panel_number + 1;
      produced = true;
      if (t->own.extent_mode == EXTENT_PANELPRINTABLE && t->own.next_panel < t->own.panel_count) {
        TRY(r.produce_slot(1, t->own.table_x, 0));
      }
      if (r.region != nullptr) {
        TRY(r.doc(MID_PENDING_CAPTION_WRITE));
        r.region = nullptr;
      }
    }
    ++t->own.panel_number;
    if (t->own.panel_number >= passes(t)) break;
  }
  // What follows the panels of the page.
  if (r.slot1_code == 0) TRY(r.close_slot(1));
  const bool panels_done = t->own.next_panel >= passes(t);
  const bool rows_done = t->own.next_body_row >= body;
  if (panels_done && rows_done) {
    TRY(r.doc(MID_BEFORE_CAPTION_WRITE, {arg_object(ARG_MAIN, r.table)}));
    TRY(r.doc(MID_AFTER_CAPTION_WRITE, {arg_object(ARG_MAIN, r.table)}));
    TRY(r.close_slot(0));
    TRY(r.close_slot(1));
  }
  const bool placed = t->own.rows_on_page > 0;
  if ((t->own.furniture_role >= 1 && t->own.furniture_role <= 4) || !collecting) {
    // Every row was placed or the fit stopped: no further page.
    const bool moved = t->own.next_body_row > page_first;
    t->own.first_body_row = t->own.next_body_row;
    *next = moved && t->own.next_body_row < body ? Next::kLoop : Next::kFinish;
    if (*next == Next::kFinish) r.finished();
    return ST_OK;
  }
  if (panels_done && rows_done) {
    r.finished();
    *next = Next::kFinish;
    return ST_OK;
  }
  if (placed && t->own.next_body_row > page_first && panels_done) {
    t->own.first_body_row = t->own.next_body_row;
  }
  // A pass that placed nothing on a page that took content already moves
  // on to a fresh page all the same: a page loop always advances.
  if (!produced && !broke && !r.paginates) overflow = 1;
  if (overflow != 0 || (!produced && r.paginates)) {
    if (r.paginates && r.no_continuation) {
      void* driver = t->generic.driver;
      ArgRecord text = arg_text(ARG_LAYOUT_TEXT, nullptr, 0);
      if (driver != nullptr) TRY(object_get_attributes(driver, 1, &text));
      TextInsert insert{arg_not_held(text) == 0 ? text.text() : "",
                        arg_not_held(text) == 0 ? text.text_length() : 0u, 0};
      host_message_issue(MSG_GROUP_TABLES, MSG_NO_CONTINUATION, 1, &insert);
      TRY(attribute_set_int(r.document, ATTR_DOC_PAGE_FULL, 1));
      r.finished();
      *next = Next::kFinish;
      return ST_OK;
    }
    if (r.paginates) {
      if (placed) {
        TRY(r.produce_slot(1, t->own.table_x, !has_panels(t) || !produced ? 1 : 0));
      }
      TRY(wrap_panels(r));
      t->generic.resume_panel = t->own.next_panel;
      t->generic.resume_section = 1;
      t->generic.resume_row = t->own.first_body_row;
      t->generic.resume_pending = 1;
      *next = Next::kFinish;
      return ST_OK;
    }
    if (placed) TRY(r.produce_slot(1, t->own.table_x, 1));
    TRY(r.page_break());
    TRY(r.advance(true));
    TRY(wrap_panels(r));
    *continued = true;
    *next = Next::kLoop;
    return ST_OK;
  }
  if (placed) TRY(r.produce_slot(1, t->own.table_x, 1));
  TRY(wrap_panels(r));
  TRY(r.advance(false));
  *continued = true;
  t->own.next_body_row = 0;
  *next = Next::kLoop;
  return ST_OK;
}

}  // namespace

Status script_table_paginates(const ScriptTableRecord* t, bool* paginates, bool* no_continuation) {
  *paginates = false;
  *no_continuation = false;
  if (t->generic.mode == 0) return ST_OK;
  void* pagination = nullptr;
  const PageLayoutRecord* layout = nullptr;
  Status s = attribute_pointer(t->generic.driver, ARG_COMPANION_OUTPUT, &pagination);
  if (s >= 0 && pagination == nullptr) s = document_layout(t->generic.context.document, &layout);
  if (s < 0) {
    host_status_report(nullptr, s);
    return ST_OK;
  }
  if (pagination != nullptr) {
    *paginates = true;
  } else if (layout != nullptr && (layout->flags & kLayoutPaginates) != 0) {
    *paginates = true;
    *no_continuation = ((layout->options[0] | layout->options[1]) & kLayoutNoContinuation) != 0;
  }
  return ST_OK;
}

// 813 {278 width, 3198 x offset, the table-end records}.
Status script_table_collected_render(void* table, const BindingData*, int32_t, int32_t count,
                                     ArgRecord* args) {
  ScriptTableRecord* t = rec(table);
  Render r{table, t, t->generic.context.document, nullptr, count, args};
  // A call that goes on from the resume record continues the table from an
  // earlier page.
  const bool resumed = t->generic.resume_pending != 0;
  TRY(table_viewport(t, &r.viewport));
  TRY(attribute_int(r.viewport, ATTR_VP_WIDTH, &r.width));
  r.width = arg_whole_number(arg_find(count, args, ARG_WIDTH), r.width);
  r.x_offset = arg_whole_number(arg_find(count, args, ARG_X_OFFSET), 0);
  TRY(script_table_paginates(t, &r.paginates, &r.no_continuation));
  t->tagset.rows_started = 0;
  t->tagset.header_rows_started = 0;
  const bool collecting = t->generic.mode != 0;
  const int32_t role = t->own.furniture_role;
  if (role == 5) TRY(r.advance(true));
  if (r.paginates && role == 0) {
    int32_t full = 0;
    TRY(attribute_int(r.document, ATTR_DOC_PAGE_FULL, &full));
    if (full != 0) {
      r.finished();
      return ST_OK;
    }
  }
  if (collecting && role != 0) {
    ArgRecord width = arg_int(ARG_MAIN, r.width);
    TRY(object_call(table, MID_FURNITURE_WIDTH, 1, &width));
  } else {
    if (t->generic.kind != 26) {
      ArgRecord code[] = {arg_int(ARG_MAIN, 1), arg_int(ARG_SLOT_CODE, 0)};
      TRY(object_call(table, MID_TABLE_SLOT_GET, 2, code));
      r.slot1_code = arg_whole_number(&code[1], 0);
    }
    if (t->own.region_switch == 0) TRY(attribute_pointer(r.document, ATTR_DOC_REGION, &r.region));
    if (collecting && t->own.prepared == 0) {
      const bool printable = t->own.extent_mode == EXTENT_PRINTABLE;
      ArgRecord prepare[] = {
          arg_int(ARG_WIDTH, r.width),
          arg_int(ARG_MEASURE_AGAIN, printable && t->generic.column_count == 1 ? 1 : 0)};
      TRY(object_call(table, MID_TABLE_PREPARE, 2, prepare));
      if (printable) {
        int32_t total = 0;
        for (const TableColumnRecord* c = t->generic.first_column; c != nullptr; c = c->grid_next)
          ++total;
        t->generic.column_count = total;
      }
    }
    TRY(r.advance(true));
  }
  // A table that goes on from its resume record had its rows brought up
  // to date by the call that began it, and they have not changed since: a
  // long table is not walked whole again for every page.
  if (t->generic.resume_pending == 0) TRY(object_call(table, MID_SIZE_UPDATE));
  for (int32_t i = 0; i < kSections; ++i) {
    TRY(host_table_section_rows(table, i, &r.rows[i], &r.rows_in[i]));
  }
  bool placed_last = false;
  if (t->own.next_body_row < r.rows_in[1]) {
    bool continued = resumed;
    // Every pass either places a row, breaks the page or stops: the body's
    // rows bound the passes, with room for the panels of every page.
    const int64_t bound = (int64_t{r.rows_in[1]} + 2) * (passes(t) + 1) * 2;
    for (int64_t pass = 0; pass < bound; ++pass) {
      Next next = Next::kFinish;
      const Status s = render_page(r, &continued, &next);
      if (s < 0) return close_open_parts(r, s);
      if (next == Next::kStop) return ST_OK;
      placed_last = t->own.rows_on_page > 0;
      if (next == Next::kFinish) break;
    }
  }
  t->own.next_body_row = 0;
  if (collecting && role != 0) {
    TRY(object_call(table, MID_FURNITURE_BAND));
  } else if (collecting && role == 0 && placed_last) {
    TRY(r.advance(false));
  }
  if (t->own.trailing_space != 0) TRY(r.move_down(t->own.trailing_space));
  return ST_OK;
}

}  // namespace qor::script
