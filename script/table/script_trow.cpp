// SCRIPT.TROW: a row of a script table. On top of the tagset row it carries
// the list style and marker texts of list rows into the row's start event,
// measures itself from its cells, places its cells side by side in a layout,
// and emits its cells with their first and last marks and, when borders
// collapse, the border of the right neighbour and of the cell below.
#include "script/table/script_trow.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

#include "common/abi/css.h"
#include "common/abi/script_table.h"
#include "common/class_define.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "script/script_classes.h"
#include "script/table/table_support.h"

namespace qor::script {
namespace {

// Supplies the row class's handlers, which the method table at the end binds to message numbers; a
// handler gets the row as an untyped pointer plus a run of argument records. Cell start and row
// start store list and style texts in the row before calling the parent, and the open event reads
// them back, so they have to run first. Measuring leaves its results in the row's own part, where
// the size query reuses them until one is zero. Emission and placement walk the cells in index
// order; placement passes positions to and from the cells through attributes of the document's
// viewport.
#define TRY SCRIPT_TRY

ScriptRowRecord* rec(void* row) {
  return table_part<ScriptRowRecord>(row);
}

// The context's document takes precedence; the row's own document field is used only when the row
// has no context.
void* document_of(const ScriptRowRecord* r) {
  return r->generic.context != nullptr ? r->generic.context->document : r->generic.document;
}

// Reads the kind from the table at the time of the call, with 0 for a row without a table. It is
// separate from own.kind, which row_cell_start takes from its arguments, so the two can differ.
int32_t table_kind(const ScriptRowRecord* r) {
  return r->generic.table != nullptr ? table_part<ZodirTablePart>(r->generic.table)->kind : 0;
}

// One test for three callers that feed it different sources: cell start passes own.kind, the open
// event passes own.kind and the caller's or table's kind, and measuring passes the table's kind.
bool list_kind(int32_t kind) {
  return kind == 8 || kind == 9;
}

// These kinds make place clear the page-full value, fire the layout row events and add bottom
// padding instead of the viewport's row gap.
bool layout_kind(int32_t kind) {
  return kind == 3 || kind == 31 || kind == 32 || kind == 33 || kind == 34 || kind == 36;
}

// Gives null for a missing cell array or an index outside 0 to cell_count - 1. indexed_cell and
// content depend on that null to recognise a bad index or an empty row.
void* cell_at(const ScriptRowRecord* r, int32_t i) {
  return r->generic.cells != nullptr && i >= 0 && i < r->generic.cell_count ? r->generic.cells[i]
                                                                            : nullptr;
}

const ArgRecord* row_style(const ScriptRowRecord* r) {
  return static_cast<const ArgRecord*>(r->generic.style);
}

// --- list rows

// Keeps a copy of the list style text: the caller's text need not outlive
// the cell start.
Status keep_list_style(ScriptRowRecord* r, const ArgRecord& text) {
  HostAllocator* allocator = host_pool_current();
  if (r->own.list_style_text != nullptr) pool_free_unsized(allocator, r->own.list_style_text);
  // Both fields are cleared before any return below, so an empty text or a failed allocation
  // leaves no pointer to freed memory for row_destroy to free again.
  r->own.list_style_text = nullptr;
  r->own.list_style_length = 0;
  const uint32_t n = text.text_length();
  if (n == 0 || text.text() == nullptr) return ST_OK;
  // The copy is exactly n bytes with no terminator, so list_style_length must travel with the
  // pointer wherever the text is used.
  auto* copy = static_cast<char*>(pool_alloc(allocator, n, 6));
  if (copy == nullptr) return ST_OUTPUT_FAILED;
  std::memcpy(copy, text.text(), n);
  r->own.list_style_text = copy;
  r->own.list_style_length = n;
  return ST_OK;
}

// Picks the list values out of the arguments, calls the parent with the row number placed ahead of
// the caller's records, then takes the marker text from the row's current cell.
Status row_cell_start(void* row, const BindingData* data, int32_t number, int32_t count,
                      ArgRecord* args) {
  ScriptRowRecord* r = rec(row);
  const ArgRecord* list_style = nullptr;
  ArgScan scan(count, args);
  for (ArgRecord* a = scan.next(); a != nullptr; a = scan.next()) {
    if (a->key == ARG_LIST_STYLE_TEXT && a->type == AT_TEXT) TRY(keep_list_style(r, *a));
    // The present kind is the fallback, so a record without a usable number leaves own.kind as it
    // was.
    if (a->key == ARG_TABLE_KIND) r->own.kind = arg_whole_number(a, r->own.kind);
    if (a->key == ARG_LIST_STYLE && a->type == AT_POINTER) {
      list_style = static_cast<const ArgRecord*>(a->as_ptr());
    }
  }
  // A list kind alone is not enough: without a style pointer among the arguments, the indent and
  // marker of an earlier cell start stay in the row.
  const bool list = list_kind(r->own.kind) && list_style != nullptr;
  if (list) r->own.list_indent = style_int(list_style, SE_LIST_INDENT);
  ArgRecord records[] = {arg_int(ARG_ROW_NUMBER_785, r->tagset.value_785),
                         continuation(count, args)};
  const Status s = parent_call(row, data, number, 2, records);
  // current_cell is consulted only after the parent call has succeeded, because that call handles
  // the start of the cell whose style is wanted.
  if (status_failed(s) || !list || r->generic.current_cell == nullptr) return s;
  void* style = nullptr;
  TRY(attribute_pointer(r->generic.current_cell, ATTR_CELL_STYLE, &style));
  if (style != nullptr) {
    const std::string_view marker =
        style_text(static_cast<const ArgRecord*>(style), SE_MARKER_TEXT);
    // Unlike the list style text, the marker is a view into the cell's style and not a copy. It is
    // usable only while that style text lives, and row_destroy must not free it.
    r->own.list_marker_text = marker.data();
    r->own.list_marker_length = marker.size();
  }
  return s;
}

// Copies the document's style text into the row's source label attribute before the parent runs,
// so that row_events_start can later read it from the row itself.
Status row_start(void* row, const BindingData* data, int32_t number, int32_t count,
                 ArgRecord* args) {
  void* style = nullptr;
  TRY(attribute_pointer(document_of(rec(row)), ARG_STYLE_RECORD, &style));
  const std::string_view text = style_text(static_cast<const ArgRecord*>(style), SE_STYLE_TEXT);
  ArgRecord own = arg_text(ARG_SOURCE_LABEL, text.data(), static_cast<uint32_t>(text.size()));
  TRY(object_set_attributes(row, 1, &own));
  return parent_call(row, data, number, count, args);
}

// The row's start event: its numbers and style text, the list texts of list
// rows, the caller's span and style records, and the row's span value where
// the table allows it.
Status row_events_start(void* row, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  ScriptRowRecord* r = rec(row);
  const ArgRecord* given_style = nullptr;
  int32_t kind = 0;
  int32_t flags = 0;
  ArgScan scan(count, args);
  // These three values are noted here and not forwarded as they stand. If a key is repeated, the
  // last record wins.
  for (ArgRecord* a = scan.next(); a != nullptr; a = scan.next()) {
    if (a->key == ARG_LIST_STYLE_TEXT && a->type == AT_TEXT) given_style = a;
    if (a->key == ARG_TABLE_KIND) kind = arg_whole_number(a, 0);
    if (a->key == ARG_LIST_FLAGS) flags = arg_whole_number(a, 0);
  }
  ArgRecord style = arg_text(ARG_SOURCE_LABEL, nullptr, 0);
  TRY(object_get_attributes(row, 1, &style));
  // Fixed room for the event's records. The five below are sent for any row, and list rows add
  // four more before the caller's records are copied in.
  constexpr int32_t kRoom = 48;
  ArgRecord records[kRoom];
  int32_t n = 0;
  records[n++] = arg_int(ARG_MAIN, r->tagset.row_event);
  records[n++] = arg_int(ARG_SECTION, r->generic.section);
  records[n++] = arg_int(ARG_ROW_NUMBER_785, r->tagset.value_785);
  records[n++] = arg_int(ARG_ROW_NUMBER_309, r->tagset.value_5384);
  records[n++] =
      arg_text(ARG_SOURCE_LABEL, style.text(), style.text() != nullptr ? style.text_length() : 0);
  // Either the kind kept since cell start or the kind given in this call is enough. The table's
  // own kind is looked up only further down and has no say here.
  if (list_kind(r->own.kind) || list_kind(kind)) {
    // A non-empty text from the caller beats the row's stored copy; an empty one counts as not
    // given.
    records[n++] = given_style != nullptr && given_style->text_length() != 0
                       ? *given_style
                       : arg_text(ARG_LIST_STYLE_TEXT, r->own.list_style_text,
                                  static_cast<uint32_t>(r->own.list_style_length));
    records[n++] = arg_int(ARG_LIST_INDENT, r->own.list_indent);
    records[n++] = arg_text(ARG_LIST_MARKER, r->own.list_marker_text,
                            static_cast<uint32_t>(r->own.list_marker_length));
    records[n++] = arg_int(ARG_LIST_FLAGS, flags);
  }
  // Position of the caller's span record among the outgoing ones, or -1 if there is none, so that
  // it can be replaced or blanked in place later.
  int32_t span_at = -1;
  ArgScan copies(count, args);
  for (ArgRecord* a = copies.next(); a != nullptr; a = copies.next()) {
    if (a->key != ARG_ROW_SPAN_VALUE && a->key != ARG_STYLE_ELEMENT &&
        a->key != ARG_STYLE_OBJECT_1830) {
      continue;
    }
    // Stops one short of the array's end because the span record appended below may still need a
    // slot. With nine records already in place for a list row, 38 copies bring n to 47 and one
    // more is rejected; the row's span can then still use index 47.
    if (n == kRoom - 1) return ST_ARG_REJECTED;
    if (a->key == ARG_ROW_SPAN_VALUE) span_at = n;
    records[n++] = *a;
  }
  void* tagset = nullptr;
  int32_t setting = 0;
  TRY(attribute_pointer(document_of(r), ATTR_DOC_TAGSET, &tagset));
  if (tagset != nullptr) {
    ArgRecord flag = arg_yesno(ARG_TAGSET_SPAN_SETTING, false);
    TRY(object_call(tagset, MID_TAGSET_GET, 1, &flag));
    // The tagset may answer with a yes/no record or with a number, so both forms are reduced to
    // zero or non-zero.
    setting = flag.type == AT_YESNO ? (flag.as_yes() ? 1 : 0) : arg_whole_number(&flag, 0);
  }
  if (kind == 0) kind = table_kind(r);
  int32_t no_span = 0;
  TRY(attribute_int(r->generic.table, ATTR_TABLE_NO_SPAN, &no_span));
  // The row's own span wins where the table allows it: with span_value 3, kind 1 and no_span 0, a
  // caller's 2 becomes 3, and without a caller's record the 3 is appended. If no_span is 1, the
  // caller's 2 is blanked when the tagset setting is on and passes through unchanged when it is
  // off.
  if (r->generic.span_value >= 1 && no_span == 0 && (kind == 1 || list_kind(kind))) {
    if (span_at >= 0) {
      records[span_at] = arg_int(ARG_ROW_SPAN_VALUE, r->generic.span_value);
    } else {
      records[n++] = arg_int(ARG_ROW_SPAN_VALUE, r->generic.span_value);
    }
  } else if (setting != 0 && span_at >= 0) {
    records[span_at].key = 0;  // the event engine skips a later record of key 0
  }
  return invoke_method(document_of(r), nullptr, MID_EVENT, n, records);
}

// --- cell emission

struct Border {
  // One edge as a neighbouring cell reports it. The defaults, width 0 and null texts, stand for no
  // border and are what a cell closes with when nothing was queried.
  int32_t width = 0;
  ArgRecord colour = arg_text(0, nullptr, 0);
  ArgRecord style = arg_text(0, nullptr, 0);
};

Status query_border(void* cell, int32_t side, int16_t colour_key, int16_t style_key,
                    int16_t width_key, Border* out) {
  // The cell answers by filling these records in place, and they are read back by position, so
  // their order must match the indexes used after the call.
  ArgRecord records[] = {arg_int(ARG_SIDE, side), arg_text(colour_key, nullptr, 0),
                         arg_text(style_key, nullptr, 0), arg_int(width_key, 0)};
  TRY(object_call(cell, MID_BORDER_QUERY, 4, records));
  out->colour = records[1];
  out->style = records[2];
  out->width = arg_whole_number(&records[3], 0);
  return ST_OK;
}

// The column may come back null even on success; callers test it before use.
Status cell_column(void* cell, TableColumnRecord** out) {
  void* column = nullptr;
  TRY(attribute_pointer(cell, ATTR_CELL_COLUMN, &column));
  *out = static_cast<TableColumnRecord*>(column);
  return ST_OK;
}

// Gives -1 for a cell without a column, which emit_cells accepts as a candidate for the first mark
// whatever group is asked for.
int32_t column_group(const TableColumnRecord* c) {
  return c != nullptr ? c->column_group : -1;
}

// A cell whose span reaches past it: its 5970 above 0 and 5971 above 1.
Status spans_on(void* cell, bool* out) {
  int32_t a = 0;
  int32_t b = 0;
  TRY(attribute_int(cell, ATTR_CELL_SPAN_5970, &a));
  TRY(attribute_int(cell, ATTR_CELL_SPAN_5971, &b));
  *out = a > 0 && b > 1;
  return ST_OK;
}

// Prepares the gap copies, then finds the cells that carry the first and last marks, and only then
// opens and closes the cells one by one. The first two passes have to finish before emission,
// since they look at cells further along the row.
Status emit_cells(void* row, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  ScriptRowRecord* r = rec(row);
  const int32_t group = arg_whole_number(arg_find(count, args, ARG_COLUMN_GROUP), 0);
  const ArgRecord* next = arg_find(count, args, ARG_NEXT_ROW);
  void* next_row = next != nullptr ? next->as_ptr() : nullptr;
  const bool collapse = arg_whole_number(arg_find(count, args, ATTR_ODA_BORDER_COLLAPSE), 0) != 0;
  r->own.emit_mark = 0;
  const int32_t cells = r->generic.cells != nullptr ? r->generic.cell_count : 0;
  // Resets the gap copy of each cell to its own gap. The group step below overrides one cell's
  // copy, and without this reset an override from an earlier emission for another group would
  // remain.
  for (int32_t i = 0; i < cells; ++i) {
    void* gap = nullptr;
    TRY(attribute_pointer(cell_at(r, i), ATTR_CELL_GAP, &gap));
    ArgRecord copy = arg_pointer(ATTR_CELL_GAP_COPY, gap);
    TRY(object_set_attributes(cell_at(r, i), 1, &copy));
  }
  // Hands the gap of a hidden column to the first cell of the wanted group. With column groups 1,
  // 1, 2, the second column hidden and group 2 asked for, cell 2 gets cell 1's gap. The nearest
  // hidden column before the group wins, and if no cell is in the group the last cell receives the
  // gap.
  if (group > 0 && cells > 0) {
    void* hidden_gap = nullptr;
    int32_t stop = cells - 1;
    for (int32_t i = 0; i < cells; ++i) {
      TableColumnRecord* column = nullptr;
      void* gap = nullptr;
      TRY(cell_column(cell_at(r, i), &column));
      TRY(attribute_pointer(cell_at(r, i), ATTR_CELL_GAP, &gap));
      if (column_group(column) == group) {
        stop = i;
        break;
      }
      if (column != nullptr && column->hidden != 0 && gap != nullptr) hidden_gap = gap;
    }
    if (hidden_gap != nullptr) {
      ArgRecord copy = arg_pointer(ATTR_CELL_GAP_COPY, hidden_gap);
      TRY(object_set_attributes(cell_at(r, stop), 1, &copy));
    }
  }
  int32_t first_index = -1;
  int32_t last_index = -1;
  // Turns false at the first cell with a non-zero 1700 value, before that same cell is tested, so
  // neither it nor a later cell can become the first. The last index ignores this value. For
  // groups 1, 2, 2, 1 with group 2 and no such values, first is 1 and last is 2.
  bool before_marked = true;
  for (int32_t i = 0; i < cells; ++i) {
    TableColumnRecord* column = nullptr;
    int32_t mark = 0;
    TRY(cell_column(cell_at(r, i), &column));
    TRY(attribute_int(cell_at(r, i), ATTR_CELL_1700, &mark));
    const int32_t g = column_group(column);
    if (g == group) last_index = i;
    if (mark != 0) before_marked = false;
    if (before_marked && first_index < 0 && (g == group || g == -1)) first_index = i;
  }
  // Declared outside the loop because the border found under one cell can also serve the cells to
  // its right, for as long as countdown lasts.
  Border below;
  int32_t countdown = 0;
  Status s = ST_OK;
  for (int32_t i = 0; i < cells; ++i) {
    void* cell = cell_at(r, i);
    // Set before the open call, so the row's current cell matches the cell being emitted while the
    // open and close methods run.
    r->generic.current_cell = cell;
    ArgRecord start[] = {arg_object(ARG_ROW_OBJECT, row), arg_int(ARG_CELL_INDEX, i),
                         continuation(count, args)};
    TRY(s = invoke_method(row, nullptr, MID_CELL_OPEN, 3, start));
    char last = i == last_index ? 'Y' : ' ';
    bool spanning = false;
    // The row's final cell loses the last mark if its span reaches on. When no cell belongs to the
    // group, the cell before it is then marked instead.
    if (i == cells - 1) {
      TRY(spans_on(cell, &spanning));
      if (spanning) last = ' ';
    } else if (last_index == -1 && i == cells - 2) {
      TRY(spans_on(cell_at(r, cells - 1), &spanning));
      if (spanning) last = 'Y';
    }
    Border right;
    // In collapsed mode the left edge of the next cell is sent as this cell's right edge. The
    // final cell has no neighbour and closes with the empty defaults.
    if (collapse && i < cells - 1) {
      TRY(query_border(cell_at(r, i + 1), 1, SA_BORDER_LEFT_COLOR, SA_BORDER_LEFT_STYLE,
                       SA_BORDER_LEFT_WIDTH, &right));
    }
    if (collapse && next_row != nullptr) {
      TableColumnRecord* column = nullptr;
      void* list = nullptr;
      TRY(cell_column(cell, &column));
      TRY(attribute_pointer(next_row, ATTR_NEXT_ROW_CELLS, &list));
      const auto* cells_below = static_cast<const ObjectList*>(list);
      // The cell below is matched by column record, not by index, since the two rows may hold
      // different numbers of cells. The first match ends the search.
      for (int32_t k = 0; column != nullptr && cells_below != nullptr &&
                          cells_below->items != nullptr && k < cells_below->count;
           ++k) {
        TableColumnRecord* other = nullptr;
        TRY(cell_column(cells_below->items[k], &other));
        if (other != column) continue;
        TRY(query_border(cells_below->items[k], 4, SA_BORDER_TOP_COLOR, SA_BORDER_TOP_STYLE,
                         SA_BORDER_TOP_WIDTH, &below));
        // The border covers as many cells as the column spans. With 3, this cell and the next two
        // use it while countdown goes 3, 2, 1, 0, and the cell after that starts from an empty
        // border, unless a match of its own replaces it sooner.
        countdown = column->span_count;
        break;
      }
    }
    Border bottom;
    if (countdown >= 1) {
      --countdown;
      bottom = below;
    } else {
      below = Border{};
    }
    // Lengths are read only where a text is present, so an unqueried edge goes out as a null text
    // of length 0. The row's nine entries include the caller's records, linked in last.
    ArgRecord end[] = {arg_int(SA_BORDER_RIGHT_WIDTH, right.width),
                       arg_text(SA_BORDER_RIGHT_COLOR, right.colour.text(),
                                right.colour.text() != nullptr ? right.colour.text_length() : 0),
                       arg_text(SA_BORDER_RIGHT_STYLE, right.style.text(),
                                right.style.text() != nullptr ? right.style.text_length() : 0),
                       arg_text(SA_BORDER_BOTTOM_COLOR, bottom.colour.text(),
                                bottom.colour.text() != nullptr ? bottom.colour.text_length() : 0),
                       arg_int(SA_BORDER_BOTTOM_WIDTH, bottom.width),
                       arg_text(SA_BORDER_BOTTOM_STYLE, bottom.style.text(),
                                bottom.style.text() != nullptr ? bottom.style.text_length() : 0),
                       arg_flag(ARG_FIRST_MARK, i == first_index ? 'Y' : ' '),
                       arg_flag(ARG_LAST_MARK, static_cast<uint8_t>(last)),
                       continuation(count, args)};
    TRY(s = invoke_method(row, nullptr, MID_CELL_CLOSE, 9, end));
  }
  return s;
}

// --- placement in a layout's viewport

Status viewport_int(void* viewport, int16_t key, int32_t* out) {
  return attribute_int(viewport, key, out);
}

// A side entry of 0 falls back to the general border width: side 0 with general 2 gives 2, while
// side 3 gives 3 whatever the general width is.
int32_t edge_border(const ArgRecord* style, int32_t entry) {
  const int32_t width = style_int(style, entry);
  if (width == 0 && style_int(style, SE_BORDER_WIDTH) > 0) return style_int(style, SE_BORDER_WIDTH);
  return width;
}

// Takes its first two arguments by position: the horizontal value handed to the cells, then the
// retry number. The rest go on to each cell. On return the viewport's Y and remaining height
// describe the space under the row.
Status place(void* row, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  ScriptRowRecord* r = rec(row);
  void* document = document_of(r);
  void* viewport = nullptr;
  TRY(attribute_pointer(document, ATTR_DOC_VIEWPORT, &viewport));
  const int32_t kind = table_kind(r);
  const ArgRecord x = args != nullptr && count > 0 ? args[0] : arg_int(0, 0);
  const int32_t retry = args != nullptr && count > 1 ? arg_whole_number(&args[1], 0) : 0;
  int32_t y = 0;
  int32_t gap = 0;
  int32_t offset_before = 0;
  int32_t height = 0;
  // A retry advances the page before the viewport is read, so the values below are those that hold
  // after the advance.
  if (retry != 0) TRY(object_call(r->generic.page_target, MID_PAGE_ADVANCE, count, args));
  TRY(viewport_int(viewport, ATTR_VP_Y, &y));
  TRY(viewport_int(viewport, ATTR_VP_ROW_GAP, &gap));
  TRY(viewport_int(viewport, ATTR_VP_OFFSET, &offset_before));
  TRY(viewport_int(viewport, ATTR_VP_HEIGHT_LEFT, &height));
  const ArgRecord* style = row_style(r);
  // The edge border counts only if the row and the table both carry the flag; the bottom edge
  // follows the same rule.
  const bool top_edge =
      (r->generic.flags & ROW_FLAG_TOP) != 0 && (r->generic.table_flags & ROW_FLAG_TOP) != 0;
  const bool bottom_edge =
      (r->generic.flags & ROW_FLAG_BOTTOM) != 0 && (r->generic.table_flags & ROW_FLAG_BOTTOM) != 0;
  // Top padding and border are taken from the viewport on the first attempt only, so a retried row
  // does not pay for them twice. From Y 100 and height 500, a top of 10 gives 110 and 490.
  if (retry == 0) {
    if (kind != 27) {
      int32_t top = style_int(style, SE_PADDING_TOP);
      if (top_edge) top += edge_border(style, SE_BORDER_TOP_WIDTH);
      y += top;
      height -= top;
    }
    TRY(attribute_set_int(viewport, ATTR_VP_Y, y));
    TRY(attribute_set_int(viewport, ATTR_VP_HEIGHT_LEFT, height));
  }
  // Common starting line for the cells. Each begins at y0, and lowest keeps the furthest Y that
  // any of them reached.
  const int32_t y0 = y;
  int32_t lowest = y;
  const bool layout = layout_kind(kind);
  if (layout) TRY(fire_event(document, EV_LAYOUT_ROW, {}));
  int32_t row_start_value = 0;
  TRY(attribute_int(document, ATTR_DOC_ROW_START, &row_start_value));
  const int32_t cells = r->generic.cells != nullptr ? r->generic.cell_count : 0;
  for (int32_t i = 0; i < cells; ++i) {
    int32_t fresh = 0;
    if (retry == 0 && layout) {
      TRY(attribute_set_int(document, ATTR_DOC_PAGE_FULL, 0));
      fresh = 1;
    }
    ArgRecord records[] = {x, arg_int(0, fresh),
                           continuation(count > 2 ? count - 2 : 0, count > 2 ? args + 2 : nullptr)};
    // x is a copy of the caller's record and may carry a key; clearing it makes the value purely
    // positional, like the second record.
    records[0].key = 0;
    TRY(object_call(cell_at(r, i), MID_PLACE, 3, records));
    int32_t reached = 0;
    TRY(viewport_int(viewport, ATTR_VP_Y, &reached));
    lowest = std::max(lowest, reached);
    // Puts the viewport back to the row's top for the next cell. Without this the cells would be
    // stacked below each other instead of standing side by side.
    TRY(attribute_set_int(viewport, ATTR_VP_Y, y0));
    TRY(attribute_set_int(viewport, ATTR_VP_HEIGHT_LEFT, height));
    // Restored between cells but not after the last one, so what the last cell leaves in the
    // document stays in force.
    if (i + 1 < cells) TRY(attribute_set_int(document, ATTR_DOC_ROW_START, row_start_value));
  }
  int32_t below = 0;
  if (layout) {
    below = style_int(style, SE_PADDING_BOTTOM);
    if (bottom_edge) below += edge_border(style, SE_BORDER_BOTTOM_WIDTH);
    TRY(fire_event(document, EV_LAYOUT_ROW, {arg_int(ARG_FINISH, 1)}));
  } else if (kind != 27) {
    below = gap;
  }
  int32_t offset_after = 0;
  TRY(viewport_int(viewport, ATTR_VP_OFFSET, &offset_after));
  // Space below is added only on a first attempt in which some cell moved Y, so a row that placed
  // nothing takes no bottom padding or gap.
  if (retry == 0 && y0 < lowest) lowest += below;
  // Starting from the row's bottom limit, this subtracts any growth in the viewport's offset and
  // the Y reached, and stops at 0. With y0 110, height 490 and lowest 160, 440 is left; if the
  // offset grew by 50 meanwhile, 390.
  const int32_t left = std::max(0, y0 + height + offset_before - offset_after - lowest);
  TRY(attribute_set_int(viewport, ATTR_VP_Y, lowest));
  return attribute_set_int(viewport, ATTR_VP_HEIGHT_LEFT, left);
}

// --- measuring

Status each_cell(void* row, int32_t number, int32_t count, ArgRecord* args) {
  ScriptRowRecord* r = rec(row);
  Status s = ST_OK;
  for (int32_t i = 0; r->generic.cells != nullptr && i < r->generic.cell_count; ++i) {
    TRY(s = object_call(cell_at(r, i), number, count, args));
  }
  return s;
}

Status layout_all(void* row, const BindingData*, int32_t, int32_t, ArgRecord*) {
  return each_cell(row, MID_CELL_LAYOUT, 0, nullptr);
}

Status cell_size(void* cell, int32_t* height, int32_t* width) {
  // Zeros are what the caller gets if the cell leaves a record untouched; the answers are read by
  // position.
  ArgRecord sizes[] = {arg_int(ARG_HEIGHT, 0), arg_int(ARG_WIDTH, 0)};
  TRY(object_call(cell, MID_GET_SIZE, 2, sizes));
  *height = arg_whole_number(&sizes[0], 0);
  *width = arg_whole_number(&sizes[1], 0);
  return ST_OK;
}

// Adds up the cell widths and takes the greatest heights. For body rows of kind 1 it also counts
// cells kept from rows above that fill columns this row skips, which is why spanning_height can
// exceed height.
Status size_update(void* row, const BindingData*, int32_t, int32_t, ArgRecord*) {
  ScriptRowRecord* r = rec(row);
  ScriptTablePart* table = nullptr;
  if (r->own.kind == 1 && r->generic.table != nullptr) {
    table = &table_part<ScriptTableRecord>(r->generic.table)->own;
  }
  const int32_t cells = r->generic.cells != nullptr ? r->generic.cell_count : 0;
  if (cells == 0) {
    r->own.height = 0;
    r->own.width = std::max(0, r->own.width);
    r->own.spanning_height = 0;
    return ST_OK;
  }
  // The lowest column number not yet accounted for. Column numbers start at 1, so column_cells is
  // indexed with number - 1.
  int32_t next = 1;
  int32_t own = 0;
  int32_t all = 0;
  int32_t sum = 0;
  Status s = ST_OK;
  for (int32_t i = 0; i < cells; ++i) {
    void* cell = cell_at(r, i);
    if (table != nullptr && r->generic.section == SECTION_BODY) {
      TableColumnRecord* column = nullptr;
      TRY(cell_column(cell, &column));
      // Only entries within the array's count are written and read; a gap
      // column without a kept cell adds nothing.
      if (column != nullptr) {
        const int32_t number = column->number;
        // Records this cell as the latest one in its column, where a later row that skips the
        // column will find it.
        if (table->column_cells != nullptr && number >= 1 && number <= table->column_cells_count) {
          table->column_cells[number - 1] = cell;
        }
        // Suppose this row has cells in columns 1 and 3, 20 and 25 wide and 12 high, and column 2
        // keeps a cell 30 wide and 40 high. At column 3, next is 2, so the kept cell is added:
        // width 75, height 12, spanning height 40.
        for (int32_t k = next; k < number && column->hidden == 0; ++k) {
          if (table->column_cells == nullptr || k > table->column_cells_count) break;
          void* above = table->column_cells[k - 1];
          if (above == nullptr) continue;
          int32_t h = 0;
          int32_t w = 0;
          TRY(cell_size(above, &h, &w));
          all = std::max(all, h);
          sum += w;
        }
        next = number + 1;
      }
    }
    int32_t h = 0;
    int32_t w = 0;
    TRY(s = cell_size(cell, &h, &w));
    own = std::max(own, h);
    all = std::max(all, h);
    sum += w;
  }
  r->own.height = own;
  // Width only grows from one update to the next, while both heights are replaced by the values
  // just found.
  r->own.width = std::max(r->own.width, sum);
  r->own.spanning_height = all;
  return s;
}

Status get_size(void* row, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  ScriptRowRecord* r = rec(row);
  const bool spanning = arg_whole_number(arg_find(count, args, ARG_SPANNING), 0) != 0;
  // Zero stands for not measured yet. A row whose height or width really is zero is therefore
  // measured again on each query; otherwise the stored sizes are returned without asking the
  // cells.
  if (r->own.height == 0 || r->own.width == 0) {
    TRY(invoke_method(row, nullptr, MID_SIZE_UPDATE, 0, nullptr));
  }
  rewrite_int(count, args, ARG_HEIGHT, spanning ? r->own.spanning_height : r->own.height);
  rewrite_int(count, args, ARG_WIDTH, r->own.width);
  rewrite_int(count, args, ATTR_GROUP_FIT_HEIGHT, r->own.group_fit_height);
  return ST_OK;
}

// The cell index of 5798 and 5803: the first record's value, within the row.
void* indexed_cell(ScriptRowRecord* r, int32_t count, ArgRecord* args) {
  if (args == nullptr || count < 1) return nullptr;
  // The fallback -1 lies outside any row, so a first record without a usable number yields null
  // instead of cell 0.
  return cell_at(r, arg_whole_number(&args[0], -1));
}

// Measures one cell under a width limit and reports its size to the caller. A bad index is
// rejected here, whereas one_cell_size answers it with zeros.
Status measure_at_width(void* row, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  ScriptRowRecord* r = rec(row);
  void* cell = indexed_cell(r, count, args);
  if (cell == nullptr) return ST_ARG_REJECTED;
  const int32_t limit = arg_whole_number(arg_find(count, args, ARG_WIDTH_LIMIT, 1), -1);
  const ArgRecord* split = arg_find(count, args, ARG_NO_SPLIT, 1);
  // Without a record from the caller, no-split defaults to yes and the limit to -1.
  ArgRecord records[] = {split != nullptr ? *split : arg_yesno(ARG_NO_SPLIT, true),
                         arg_int(ARG_WIDTH_LIMIT, limit), arg_int(ARG_WIDTH, 0),
                         arg_int(ARG_HEIGHT, 0)};
  TRY(object_call(cell, MID_MEASURE_AT_WIDTH, 4, records));
  const int32_t width = arg_whole_number(&records[2], 0);
  const int32_t height = arg_whole_number(&records[3], 0);
  // The result also raises the row's stored size. Once both values are non-zero, get_size returns
  // them without running size_update, and spanning_height is not changed here.
  r->own.height = std::max(r->own.height, height);
  r->own.width = std::max(r->own.width, width);
  rewrite_int(count, args, ARG_HEIGHT, height, 1);
  rewrite_int(count, args, ARG_WIDTH, width, 1);
  return ST_OK;
}

Status one_cell_size(void* row, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  int32_t height = 0;
  int32_t width = 0;
  if (void* cell = indexed_cell(rec(row), count, args); cell != nullptr) {
    TRY(cell_size(cell, &height, &width));
  }
  rewrite_int(count, args, ARG_HEIGHT, height, 1);
  rewrite_int(count, args, ARG_WIDTH, width, 1);
  return ST_OK;
}

// Each cell gets a fresh height record ahead of the caller's records. The greatest answer stays in
// group_fit_height, which is never lowered here and is later handed out by get_size.
Status group_fit(void* row, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  ScriptRowRecord* r = rec(row);
  Status s = ST_OK;
  for (int32_t i = 0; r->generic.cells != nullptr && i < r->generic.cell_count; ++i) {
    ArgRecord records[] = {arg_int(ARG_HEIGHT, 0), continuation(count, args)};
    TRY(s = object_call(cell_at(r, i), MID_CELL_GROUP_FIT, 2, records));
    r->own.group_fit_height = std::max(r->own.group_fit_height, arg_whole_number(&records[0], 0));
  }
  return s;
}

// 1054: an explicit cell height makes the caller's 1754 zero for ordinary
// and list tables that keep their spans.
Status measure(void* row, const BindingData* data, int32_t number, int32_t count, ArgRecord* args) {
  ScriptRowRecord* r = rec(row);
  ArgRecord* marker = nullptr;
  ArgScan scan(count, args);
  for (ArgRecord* a = scan.next(); a != nullptr; a = scan.next()) {
    // Points into the caller's own array, so setting it to zero below changes what the parent call
    // receives.
    if (a->key == ARG_MEASURE_1754) marker = a;
  }
  const int32_t kind = table_kind(r);
  int32_t no_span = 0;
  TRY(attribute_int(r->generic.table, ATTR_TABLE_NO_SPAN, &no_span));
  if (marker != nullptr && no_span == 0 && (kind == 1 || list_kind(kind))) {
    for (int32_t i = 0; r->generic.cells != nullptr && i < r->generic.cell_count; ++i) {
      void* style = nullptr;
      // A cell whose style cannot be read is passed over instead of failing the measurement.
      if (status_failed(attribute_pointer(cell_at(r, i), ATTR_CELL_STYLE, &style))) continue;
      if (style == nullptr) continue;
      if (style_int(static_cast<const ArgRecord*>(style), SE_CELL_HEIGHT) != 0) {
        *marker = arg_int(ARG_MEASURE_1754, 0);
        break;
      }
    }
  }
  return parent_call(row, data, number, count, args);
}

// Serves both content numbers by passing the call on, number included, to the first cell; the
// other cells are not asked. For an empty row a size request gets its first two records
// overwritten with zeros, and a write succeeds without doing anything.
Status content(void* row, const BindingData*, int32_t number, int32_t count, ArgRecord* args) {
  ScriptRowRecord* r = rec(row);
  void* first = cell_at(r, 0);
  if (first == nullptr) {
    if (number == MID_CONTENT_SIZE) {
      for (int32_t i = 0; args != nullptr && i < count && i < 2; ++i) args[i] = arg_int(0, 0);
    }
    return ST_OK;
  }
  r->generic.current_cell = first;
  return object_call(first, number, count, args);
}

// The row frees its copy of the list style text; the host frees the rest.
Status row_destroy(void* row, const BindingData* data, int32_t, int32_t count, ArgRecord* args) {
  // The copy is freed before the parent's destroy runs, since the row's fields must not be touched
  // after that. The marker text is left alone because the row only borrows it.
  ScriptRowRecord* r = rec(row);
  if (r->own.list_style_text != nullptr) {
    pool_free_unsized(host_pool_current(), r->own.list_style_text);
    r->own.list_style_text = nullptr;
  }
  return destroy_through_parent(row, data, count, args);
}

// Binds message numbers to the handlers above. The two content numbers share one function, which
// tells them apart by the number it is given.
constexpr MethodSpec kMethods[] = {
    {MID_CELL_START, &row_cell_start},
    {MID_ROW_START, &row_start},
    {MID_ROW_OPEN, &row_events_start},
    {MID_ROW_CELLS, &emit_cells},
    {MID_PLACE, &place},
    {MID_LAYOUT_ALL, &layout_all},
    {MID_TABLE_EXTENT, &measure},
    {MID_SIZE_UPDATE, &size_update},
    {MID_MEASURE_AT_WIDTH, &measure_at_width},
    {MID_CELL_SIZE, &one_cell_size},
    {MID_GET_SIZE, &get_size},
    {MID_CONTENT_SIZE, &content},
    {MID_CONTENT_WRITE, &content},
    {MID_GROUP_FIT, &group_fit},
    {MID_DESTROY, &row_destroy},
};
// Adding or removing a handler breaks the build until this count is changed too, so an accidental
// change to the table is noticed.
static_assert(row_count(kMethods) == 15);

// Gives a field's offset from the start of the whole record, not from the row's own part, by
// adding the offsets of the two levels.
#define OWN(field) \
  static_cast<int32_t>(offsetof(ScriptRowRecord, own) + offsetof(ScriptRowPart, field))
// Exposes fields directly by offset, so the declared type must match the field. Reading the height
// here returns the stored value without the measuring that get_size may trigger.
constexpr AttrSpec kAttributes[] = {
    {ATTR_ROW_HEIGHT, OWN(height), ATTR_PLAIN, AT_INT},
    {ATTR_GROUP_FIT_HEIGHT, OWN(group_fit_height), ATTR_PLAIN, AT_INT},
    {ATTR_EMIT_MARK, OWN(emit_mark), ATTR_PLAIN, AT_INT},
    {ARG_SOURCE_LABEL, OWN(style_text), ATTR_OWNED, AT_TEXT},
};
#undef OWN

}  // namespace

Status script_trow_define_class(ClassRequest* request) {
  // Static, so the description and the tables it points to remain in place after the function
  // returns. The instance size covers the whole record, including the generic and tagset parts
  // that lie beside the row's own.
  static constexpr ClassSpec kSpec = {.family = "SCRIPT",
                                      .class_name = "TROW",
                                      .parent = "TAGSET.TROW",
                                      .module_text = kModuleText,
                                      .methods = kMethods,
                                      .method_count = row_count(kMethods),
                                      .attributes = kAttributes,
                                      .attribute_count = row_count(kAttributes),
                                      .instance_size = sizeof(ScriptRowRecord)};
  return class_define(request, kSpec);
}

}  // namespace qor::script
