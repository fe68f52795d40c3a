// Data columns SCRIPT.DCOL and data cells SCRIPT.DCELL. A collecting table
// keeps, for every column that ever held a cell reaching over two or more
// rows, one data column; it holds that column's data cells per section in
// order. The rows below such a cell ask the data column to fill (or, after a
// page or panel break, to show the cell again), and the cursors move on once
// a cell has covered every row of its span.
#include "script/table/data_columns.h"

#include <algorithm>
#include <iterator>

#include "common/abi/script_table.h"
#include "common/abi/template_part.h"
#include "common/class_define.h"
#include "common/host.h"
#include "common/invoke.h"
#include "script/script_classes.h"
#include "script/table/table_support.h"

namespace qor::script {
namespace {

#define TRY SCRIPT_TRY

DataCellRecord* dcell(void* object) {
  return table_part<DataCellRecord>(object);
}
DataColumnRecord* dcol(void* object) {
  return table_part<DataColumnRecord>(object);
}

// Answers null for a record that was not passed, which lets the callers treat trailing records as
// optional.
const ArgRecord* positional(int32_t count, const ArgRecord* args, int32_t i) {
  return args != nullptr && i < count ? &args[i] : nullptr;
}

// A lookup past a list's end is no failure for the walks below.
bool past_the_end(Status s) {
  return status_is(s, ST_NOT_FOUND);
}

// --- SCRIPT.DCELL

Status dcell_create(void* first, const BindingData* data, int32_t, int32_t count, ArgRecord* args) {
  void* object = nullptr;
  TRY(create_through_parent(first, data, count, args, &object));
  DataCellRecord* d = dcell(object);
  // Starts at 1: the record at index 0 is not read as a setting. Settings are found by key, so
  // their order is free and those absent leave their fields alone.
  for (int32_t i = 1; args != nullptr && i < count; ++i) {
    const ArgRecord& r = args[i];
    if (r.key == ARG_FILL_CELL) d->cell = r.as_ptr();
    if (r.key == ARG_SPAN_COLUMNS) d->col_span = arg_whole_number(&r, 1);
    if (r.key == ARG_ROW_SPAN) d->row_span = arg_whole_number(&r, 1);
    if (r.key == ARG_COLUMN_RECORD) d->column = static_cast<TableColumnRecord*>(r.as_ptr());
  }
  // Raises absent, zero and negative spans to 1, which the fill and the count of rows left rely
  // on.
  d->col_span = std::max(1, d->col_span);
  d->row_span = std::max(1, d->row_span);
  // The cell itself occupies the first row, so a span of 3 leaves 2 rows to fill and a span of 1
  // leaves none.
  d->rows_left = d->rows_left_saved = d->row_span - 1;
  return ST_OK;
}

// Attribute 843: the row span; a write (at least 1) starts the rows to fill
// again.
Status dcell_row_span(void* object, const BindingData*, int32_t op, int32_t, ArgRecord* record) {
  // One handler serves reading and writing; the operation tells them apart. It replaces plain
  // field access because a new span must also restart the two row counts.
  DataCellRecord* d = dcell(object);
  if (op == OP_GET_ATTRIBUTES) {
    *record = arg_int(record->key, d->row_span);
    return ST_OK;
  }
  d->row_span = std::max(1, arg_whole_number(record, 1));
  d->rows_left = d->rows_left_saved = d->row_span - 1;
  return ST_OK;
}

Status dcell_stands_for(void* object, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  if (args == nullptr || count < 1) return ST_ARG_REJECTED;
  // A data cell without a cell stands for nothing, so asking about null answers 0 even though the
  // pointers would be equal.
  const bool same = dcell(object)->cell != nullptr && args[0].as_ptr() == dcell(object)->cell;
  args[0] = arg_int(args[0].key, same ? 1 : 0);
  return ST_OK;
}

// 5865 keeps the rows left and asks for the cell to be shown again; 5866
// takes the kept rows back.
Status dcell_mark(void* object, const BindingData*, int32_t number, int32_t, ArgRecord*) {
  DataCellRecord* d = dcell(object);
  // The repeat mark set here is used up by the next render. Taking the kept rows back does not
  // touch the mark.
  if (number == MID_DCOL_BROADCAST_1) {
    d->rows_left_saved = d->rows_left;
    d->repeat = 1;
  } else {
    d->rows_left = d->rows_left_saved;
  }
  return ST_OK;
}

// The columns the fill covers: from the cell's own column up to (not
// including) the column being filled, at most the cell's column span.
int32_t fill_span(const DataCellRecord* d, const TableColumnRecord* filled) {
  if (d->col_span <= 1 || d->column == nullptr) return 1;
  int32_t span = 1;
  // With a column span of 3 over columns A, B and C, filling C counts A and B and gives 2. Filling
  // A itself gives 3, because the walk begins after A and never meets it. A null column lets the
  // walk run to the span or the end of the chain.
  for (const TableColumnRecord* c = d->column->next; c != nullptr && c != filled; c = c->next) {
    if (span >= d->col_span) break;
    ++span;
  }
  return span;
}

// 788 {0: document, 1: the column being filled, 2: out finished, then 597,
// 854, 1147}: fills the row once or shows the cell again.
Status dcell_render(void* object, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  DataCellRecord* d = dcell(object);
  const ArgRecord* doc = positional(count, args, 0);
  const ArgRecord* column = positional(count, args, 1);
  void* document = doc != nullptr ? doc->as_ptr() : nullptr;
  // Set when the cell passed along belongs to section 1 and reports that it fits. The fill then
  // covers a single column whatever the data cell's own span is.
  bool fits = false;
  if (count > 2) {
    const ArgRecord* other = arg_find(count, args, ARG_FILL_CELL);
    if (other != nullptr && other->type == AT_OBJECT && other->as_ptr() != nullptr) {
      int32_t section = 0;
      int32_t fit = 0;
      TRY(attribute_int(other->as_ptr(), ARG_SECTION, &section));
      TRY(attribute_int(other->as_ptr(), ATTR_CELL_FITS, &fit));
      fits = section == 1 && fit == 1;
    }
  }
  const int32_t span =
      fits ? 1
           : fill_span(d, column != nullptr ? static_cast<TableColumnRecord*>(column->as_ptr())
                                            : nullptr);
  if (d->repeat != 0) {
    const int32_t collect = arg_whole_number(arg_find(count, args, ARG_COLLECT), 0);
    const int32_t limit = arg_whole_number(arg_find(count, args, ARG_ROW_LIMIT), INT32_MAX);
    // The cell is opened below with the rows left as its row span, so this attribute is saved
    // first and written back after the close.
    int32_t kept = 0;
    TRY(attribute_int(d->cell, ATTR_CELL_SPAN_5970, &kept));
    ArgRecord start[] = {arg_int(ARG_ROW_SPAN, d->rows_left), arg_int(ARG_ROW_LIMIT, limit),
                         arg_int(ARG_COLLECT, collect)};
    // Opened with the remaining rows, not the full span: a cell over 5 rows with 2 left comes back
    // as one over 2.
    TRY(object_call(d->cell, MID_CELL_OPEN, 3, start));
    TRY(object_call(d->cell, MID_CELL_CLOSE));
    TRY(attribute_set_int(d->cell, ATTR_CELL_SPAN_5970, kept));
    // Cleared only after the cell was opened, closed and restored, so a failure on the way leaves
    // the request standing.
    d->repeat = 0;
  } else {
    // One event for the first column and one for each further column: a span of 3 fires the first
    // event once and the second twice.
    TRY(fire_event(document, EV_ROWSPANFILL,
                   {arg_int(ARG_SPAN_COLUMNS, span), arg_int(ARG_ONE_CALL, 1)}));
    for (int32_t i = 1; i < span; ++i) {
      TRY(fire_event(document, EV_ROWSPANCOLSPANFILL, {arg_int(ARG_ONE_CALL, 1)}));
    }
  }
  // A cell with one row or fewer left has covered its span: it is finished
  // and starts over (a span written as 0 or 1 leaves none to fill).
  bool finished = false;
  // A span of 3 starts with 2 rows left. The first render lowers that to 1; the second finds 1,
  // sets it back to 2 and reports finished.
  if (d->rows_left > 1) {
    --d->rows_left;
  } else {
    d->rows_left = d->row_span - 1;
    finished = true;
  }
  if (ArgRecord* out = args != nullptr && count > 2 ? &args[2] : nullptr; out != nullptr) {
    *out = arg_yesno(out->key, finished);
  }
  return ST_OK;
}

// --- SCRIPT.DCOL

// The data cell at a 1-based position of a section's list; past the end
// answers the lookup's status.
Status cell_at(const DataColumnRecord* d, int32_t section, int32_t position, void** out) {
  *out = nullptr;
  // The list writes the item into the second record. The caller's pointer is null from the start,
  // so it stays null when the lookup fails.
  ArgRecord get[] = {arg_int(ARG_INDEX, position), arg_object(ARG_ITEM, nullptr)};
  const Status s = invoke_method(d->lists[section], nullptr, MID_GET, 2, get);
  if (s < 0) return s;
  *out = get[1].as_ptr();
  return ST_OK;
}

int32_t list_count(const DataColumnRecord* d, int32_t section) {
  int32_t n = 0;
  if (d->lists[section] != nullptr) attribute_int(d->lists[section], ATTR_ITEM_COUNT, &n);
  return n;
}

// Guards the fixed arrays of lists and cursors. The callers default a missing section to -1, which
// fails here.
bool section_ok(int32_t section) {
  return section >= 0 && section < kSections;
}

Status dcol_create(void* first, const BindingData* data, int32_t, int32_t count, ArgRecord* args) {
  void* object = nullptr;
  // Makes no lists. A section gets its list with its first data cell, so a null list means that
  // the column has no spanning cell there.
  return create_through_parent(first, data, count, args, &object);
}

Status dcol_put(void* object, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  DataColumnRecord* d = dcol(object);
  if (args == nullptr || count < 2) return ST_ARG_REJECTED;
  const int32_t section = arg_whole_number(&args[0], -1);
  if (!section_ok(section)) return ST_ARG_REJECTED;
  if (d->lists[section] == nullptr) {
    TRY(class_new("Collection", "List", {arg_object(ARG_MEMORY_CONTEXT, host_pool_current())},
                  &d->lists[section]));
    // Positions count from 1. This runs just once per section, so adding cells later leaves the
    // cursor where it is.
    d->cursor[section] = d->cursor_saved[section] = 1;
  }
  ArgRecord put = arg_object(ARG_MAIN, args[1].as_ptr());
  return invoke_method(d->lists[section], nullptr, MID_PUT, 1, &put);
}

Status dcol_last_for(void* object, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  DataColumnRecord* d = dcol(object);
  if (args == nullptr || count < 3) return ST_ARG_REJECTED;
  // Null is set before anything else, so each early return below already carries the answer for no
  // match.
  args[2] = arg_object(ARG_MAIN, nullptr);
  const int32_t section = arg_whole_number(&args[0], -1);
  if (!section_ok(section) || d->lists[section] == nullptr) return ST_OK;
  const int32_t n = list_count(d, section);
  if (n < 1) return ST_OK;
  void* last = nullptr;
  // Only the newest data cell is asked. An older one that stands for the same cell is not found.
  TRY(cell_at(d, section, n, &last));
  ArgRecord ask = arg_object(ARG_MAIN, args[1].as_ptr());
  TRY(object_call(last, MID_DCELL_STANDS_FOR, 1, &ask));
  if (arg_whole_number(&ask, 0) == 1) args[2] = arg_object(ARG_MAIN, last);
  return ST_OK;
}

// 788 {0: section, 1: document, 2: the column being filled, then 854, 1147,
// 597}: the data cell at the section's cursor fills once; the cursor moves
// on when it is finished.
Status dcol_render(void* object, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  DataColumnRecord* d = dcol(object);
  if (args == nullptr || count < 3) return ST_ARG_REJECTED;
  const int32_t section = arg_whole_number(&args[0], -1);
  // Nothing to fill is not an error: a missing section, a missing list and a lookup without result
  // each return success.
  if (!section_ok(section) || d->lists[section] == nullptr) return ST_OK;
  void* cell = nullptr;
  if (cell_at(d, section, d->cursor[section], &cell) < 0 || cell == nullptr) return ST_OK;
  const ArgRecord* fill = arg_find(count, args, ARG_FILL_CELL);
  // The data cell reads the first three records by position, so they must stay in this order; all
  // three share one key. The other three are found by key.
  ArgRecord records[] = {
      arg_object(ARG_MAIN, args[1].as_ptr()),
      arg_pointer(ARG_MAIN, args[2].as_ptr()),
      arg_yesno(ARG_MAIN, false),
      arg_int(ARG_COLLECT, arg_whole_number(arg_find(count, args, ARG_COLLECT), 0)),
      arg_int(ARG_ROW_LIMIT, arg_whole_number(arg_find(count, args, ARG_ROW_LIMIT), INT32_MAX)),
      arg_object(ARG_FILL_CELL, fill != nullptr ? fill->as_ptr() : nullptr)};
  TRY(object_call(cell, MID_RENDER, 6, records));
  // Moves to the next data cell after the last filled row. A cell over 3 rows at position 1 thus
  // takes two renders, and the third serves position 2.
  if (arg_whole_number(&records[2], 0) != 0) ++d->cursor[section];
  return ST_OK;
}

// 5865 marks the column for a continuation on a new page or panel, 5866
// puts it back where the mark left it.
Status dcol_mark(void* object, const BindingData*, int32_t number, int32_t count, ArgRecord* args) {
  DataColumnRecord* d = dcol(object);
  // Both broadcasts arrive here. True stands for marking, false for going back.
  const bool mark = number == MID_DCOL_BROADCAST_1;
  int32_t first_of_broadcast = 0;
  int32_t panel = 0;
  if (const ArgRecord* doc = positional(count, args, 0);
      doc != nullptr && doc->type == AT_OBJECT && doc->as_ptr() != nullptr) {
    void* document = doc->as_ptr();
    void* table = nullptr;
    TRY(attribute_int(document, ATTR_DOC_BROADCAST, &first_of_broadcast));
    TRY(attribute_pointer(document, ATTR_DOC_CURRENT_TABLE, &table));
    // Reading the flag also clears it, so the next data column to receive the broadcast reads 0
    // unless the document sets it again.
    TRY(attribute_set_int(document, ATTR_DOC_BROADCAST, 0));
    if (table != nullptr) TRY(attribute_int(table, ATTR_PANEL_NUMBER, &panel));
  }
  void* cell = nullptr;
  // The head.
  if (d->lists[0] != nullptr) {
    if (mark) {
      d->marked = 1;
      // Keeps the position before it can be reset below, as the way back starts from it.
      d->cursor_saved[0] = d->cursor_marked[0] = d->cursor[0];
      const Status s = cell_at(d, 0, d->cursor[0], &cell);
      if (past_the_end(s)) {
        // All head cells were used up, so the head starts again from its first.
        d->cursor[0] = 1;
      } else {
        TRY(s);
        // Even while marking, a head cell takes its kept rows back. Unlike a body cell, it is not
        // asked to show itself again.
        TRY(object_call(cell, MID_DCOL_BROADCAST_2));
      }
    } else {
      int32_t found = 0;
      TableColumnRecord* last_column = nullptr;
      // Restores each cell passed since the mark, the one at the cursor included. Positions past
      // the end are skipped, and the last cell found supplies the column record used below.
      for (int32_t p = d->cursor_saved[0]; p <= d->cursor[0]; ++p) {
        const Status s = cell_at(d, 0, p, &cell);
        if (past_the_end(s)) continue;
        TRY(s);
        TRY(object_call(cell, MID_DCOL_BROADCAST_2));
        TRY(attribute_pointer(cell, ARG_COLUMN_RECORD, reinterpret_cast<void**>(&last_column)));
        // Column 1 returns to the first head cell, other columns to the saved position. Zero means
        // that no cell was found, and the cursor is then left alone.
        found = d->column_number == 1 ? 1 : d->cursor_saved[0];
      }
      // The three cases are tried in order. The first needs a column that is not marked yet and
      // belongs to no panel or to the current one; it sets the mark itself, which shuts it out on
      // later broadcasts.
      if (d->marked == 0 && last_column != nullptr &&
          (last_column->panel == 0 || last_column->panel == panel)) {
        d->cursor[0] = 0;
        d->marked = 1;
      } else if (first_of_broadcast == 1 && d->column_number != 1) {
        // The column that received the broadcast flag keeps its head cursor, unless it is column
        // 1.
        d->marked = 1;
      } else if (found != 0) {
        d->marked = 1;
        d->cursor[0] = found;
      }
    }
  }
  // The foot starts again from its first cell.
  if (d->lists[2] != nullptr) {
    // Runs for both broadcasts. The saved foot position is set to 1 when the list is made and is
    // not moved in this method, so the walk covers the foot cells from the first to the cursor.
    for (int32_t p = d->cursor_saved[2]; p <= d->cursor[2]; ++p) {
      const Status s = cell_at(d, 2, p, &cell);
      if (past_the_end(s)) continue;
      TRY(s);
      TRY(object_call(cell, MID_DCOL_BROADCAST_2));
    }
    d->cursor[2] = 1;
  }
  // The body.
  if (d->lists[1] == nullptr) return ST_OK;
  if (mark) {
    d->cursor_saved[1] = d->cursor_marked[1] = d->cursor[1];
    const Status s = cell_at(d, 1, d->cursor[1], &cell);
    // All body cells were used up, so there is none to continue on the new page or panel.
    if (past_the_end(s)) {
      d->cursor[1] = 1;
      return ST_OK;
    }
    TRY(s);
    // The cell keeps its rows left and shows itself again at its next render.
    return object_call(cell, MID_DCOL_BROADCAST_1);
  }
  // Gives the rows back to each body cell between the saved position and the cursor, and counts
  // the positions looked at for the case below.
  for (int32_t p = d->cursor_saved[1], visited = 1; p <= d->cursor[1]; ++p, ++visited) {
    const Status s = cell_at(d, 1, p, &cell);
    if (past_the_end(s)) {
      // With 3 cells, a saved position of 3 and the cursor at 4, the lookup at 4 is the second and
      // fails. Column 1 then returns to the marked position; other columns and other counts start
      // again at 1.
      d->cursor[1] = d->column_number == 1 && visited == 2 ? d->cursor_marked[1] : 1;
      return ST_OK;
    }
    TRY(s);
    TRY(object_call(cell, MID_DCOL_BROADCAST_2));
  }
  // Comes after the loop, which needs the old cursor as its upper end.
  d->cursor[1] = d->cursor_saved[1];
  return ST_OK;
}

// 5867 and 5868: set or clear the repeat mark of the body cell at the
// cursor.
Status dcol_repeat(void* object, const BindingData*, int32_t number, int32_t, ArgRecord*) {
  DataColumnRecord* d = dcol(object);
  if (d->lists[1] == nullptr) return ST_OK;
  void* cell = nullptr;
  const Status s = cell_at(d, 1, d->cursor[1], &cell);
  if (past_the_end(s)) return ST_OK;
  TRY(s);
  // Writes the repeat mark alone. Unlike the marking broadcast, it leaves the kept rows as they
  // are.
  return attribute_set_int(cell, ATTR_DCELL_REPEAT, number == MID_DCOL_BROADCAST_3 ? 1 : 0);
}

Status dcol_destroy(void* object, const BindingData* data, int32_t, int32_t count,
                    ArgRecord* args) {
  DataColumnRecord* d = dcol(object);
  Status first = ST_OK;
  // The data cells go first, then the list that reaches them. A failure does not stop the loop, so
  // the remaining sections are still released.
  for (void*& list : d->lists) {
    if (list == nullptr) continue;
    ArgRecord method = arg_int(ARG_METHOD, MID_DESTROY);
    const Status applied = object_call(list, MID_APPLY_ALL, 1, &method);
    const Status destroyed = destroy_object(list);
    // Keeps the earliest failure, and within one section a failure of the cells ranks before that
    // of the list.
    if (first == ST_OK) first = applied < 0 ? applied : destroyed < 0 ? destroyed : ST_OK;
    list = nullptr;
  }
  // Runs last because it ends the object itself; its fields must not be used afterwards. Its
  // status counts only if the sections were released without a failure.
  const Status parent = destroy_through_parent(object, data, count, args);
  return first < 0 ? first : parent;
}

// The two broadcasts share one handler, which tells them apart by the method number it is given,
// so both rows are needed.
constexpr MethodSpec kCellMethods[] = {
    {MID_CREATE, &dcell_create},         {MID_DCELL_STANDS_FOR, &dcell_stands_for},
    {MID_DCOL_BROADCAST_1, &dcell_mark}, {MID_DCOL_BROADCAST_2, &dcell_mark},
    {MID_RENDER, &dcell_render},
};
static_assert(row_count(kCellMethods) == 5);

// Turns a field name into its offset in the record, so plain attributes are read and written
// without a handler.
#define CELL(field) static_cast<int32_t>(offsetof(DataCellRecord, field))
// The row span has no offset and goes through its handler, because writing the field alone would
// leave the rows left out of step with it.
constexpr AttrSpec kCellAttributes[] = {
    {ATTR_DCELL_REPEAT, CELL(repeat), ATTR_PLAIN, AT_INT},
    {ATTR_DCELL_CELL, CELL(cell), ATTR_PLAIN, AT_OBJECT},
    {ARG_ROW_SPAN, -1, ATTR_SPECIAL, AT_INT, 0, &dcell_row_span},
    {ARG_COLUMN_RECORD, CELL(column), ATTR_PLAIN, AT_POINTER},
};
static_assert(row_count(kCellAttributes) == 4);
#undef CELL

// Broadcasts 1 and 2 share the marking handler, and 3 and 4 the repeat handler. The destroy row is
// needed because the column has lists to release before its parent's part.
constexpr MethodSpec kColumnMethods[] = {
    {MID_CREATE, &dcol_create},           {MID_PUT, &dcol_put},
    {MID_DCOL_LAST_FOR, &dcol_last_for},  {MID_RENDER, &dcol_render},
    {MID_DCOL_BROADCAST_1, &dcol_mark},   {MID_DCOL_BROADCAST_2, &dcol_mark},
    {MID_DCOL_BROADCAST_3, &dcol_repeat}, {MID_DCOL_BROADCAST_4, &dcol_repeat},
    {MID_DESTROY, &dcol_destroy},
};
static_assert(row_count(kColumnMethods) == 9);

constexpr AttrSpec kColumnAttributes[] = {
    {ATTR_DCOL_NUMBER, static_cast<int32_t>(offsetof(DataColumnRecord, column_number)), ATTR_PLAIN,
     AT_INT},
};

}  // namespace

Status script_dcol_define_class(ClassRequest* request) {
  // Static, so the specification and the tables it points to remain valid after the call returns.
  // The instance size must cover the whole record, as the attribute offsets reach into it.
  static constexpr ClassSpec kSpec = {.family = "SCRIPT",
                                      .class_name = "DCOL",
                                      .parent = "BASE.OBJECT",
                                      .module_text = kModuleText,
                                      .methods = kColumnMethods,
                                      .method_count = row_count(kColumnMethods),
                                      .attributes = kColumnAttributes,
                                      .attribute_count = row_count(kColumnAttributes),
                                      .instance_size = sizeof(DataColumnRecord)};
  return class_define(request, kSpec);
}

Status script_dcell_define_class(ClassRequest* request) {
  // Lists no destroy method: a data cell only refers to its cell and column record and leaves both
  // alone when it goes.
  static constexpr ClassSpec kSpec = {.family = "SCRIPT",
                                      .class_name = "DCELL",
                                      .parent = "BASE.OBJECT",
                                      .module_text = kModuleText,
                                      .methods = kCellMethods,
                                      .method_count = row_count(kCellMethods),
                                      .attributes = kCellAttributes,
                                      .attribute_count = row_count(kCellAttributes),
                                      .instance_size = sizeof(DataCellRecord)};
  return class_define(request, kSpec);
}

}  // namespace qor::script
