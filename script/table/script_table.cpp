// SCRIPT.TABLE: every table, container, title block, note group and layout
// of a script document. A streaming table (collect flag clear) hands each
// section call to TAGSET.TABLE and follows it at once with the matching
// events method on itself, so the events reach the document as the table
// arrives; a collecting table lets the parent record the structure and
// produces the whole table at its end through the renderer its kind picks.
#include "script/table/script_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "common/abi/easel.h"
#include "common/abi/script_table.h"
#include "common/abi/tagset_table.h"
#include "common/abi/template_part.h"
#include "common/abi/viewport.h"
#include "common/class_define.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "script/document/module_utilities.h"
#include "script/script_classes.h"
#include "script/table/table_bands.h"
#include "script/table/table_pagination.h"
#include "script/table/table_render.h"
#include "script/table/table_support.h"

namespace qor::script {
namespace {

#define TRY SCRIPT_TRY

// Each method begins by fetching this record from the table object. Its generic, tagset and own
// parts hold all the state that has to last from one call to the next, since the methods are free
// functions.
ScriptTableRecord* rec(void* table) {
  return table_part<ScriptTableRecord>(table);
}

// Passes the same method number up with the binding data of the running call. That data tells the
// call which class to go up from, so a method must hand on the one it was given.
Status parent(void* self, const BindingData* data, int32_t number, int32_t count, ArgRecord* args) {
  return parent_call(self, data, number, count, args);
}
// Calls by number on the object itself, not on a parent class. Called on the table, it reaches the
// handlers in kMethods, which is how a section call gets to its events method.
Status call(void* object, int32_t number, int32_t count = 0, ArgRecord* args = nullptr) {
  return object_call(object, number, count, args);
}
// Placed last in a local array so that the caller's records follow the ones set here. The count
// passed along is then the length of the local array, such as 5 in row_start, and not the caller's
// count.
ArgRecord more(int32_t count, ArgRecord* args) {
  return continuation(count, args);
}
Status read_int(void* object, int16_t key, int32_t* out) {
  return attribute_int(object, key, out);
}

// Asked after the parent's call in the start, section, row and cell methods: a true answer ends
// the method there or only records, a false one sends the events at once.
bool collecting(const ScriptTableRecord* t) {
  return t->generic.mode != 0;
}

void* document_of(const ScriptTableRecord* t) {
  return t->generic.context.document;
}

int32_t find_int(int32_t count, ArgRecord* args, int16_t key, int32_t fallback) {
  return arg_whole_number(arg_find(count, args, key), fallback);
}

Status fire(const ScriptTableRecord* t, int32_t event, std::initializer_list<ArgRecord> records);

Status fire(const ScriptTableRecord* t, int32_t event, std::initializer_list<ArgRecord> records) {
  return fire_event(t->generic.context.document, event, records);
}

// Kinds that table_end does not render: it finishes them as an item of the driver's runner and
// then places them.
bool layout_kind(int32_t kind) {
  return kind == 3 || kind == 31 || kind == 32 || kind == 33 || kind == 34 || kind == 36;
}

// --- create, start and end

Status table_create(void* first, const BindingData* data, int32_t, int32_t count, ArgRecord* args) {
  // The parent makes the object, so there is no record to fill before this call has succeeded.
  void* table = nullptr;
  TRY(create_through_parent(first, data, count, args, &table));
  ScriptTableRecord* t = rec(table);
  // A role other than 0 makes table_place ask MID_FURNITURE_POSITION for the place instead of
  // working it out from the viewport. Paired kinds share a role, for example 22 and 23 both get 4,
  // and a kind not listed keeps the value its record began with.
  switch (t->generic.kind) {
    case 4:
    case 6:
      t->own.furniture_role = 1;
      break;
    case 5:
    case 7:
      t->own.furniture_role = 2;
      break;
    case 20:
    case 21:
      t->own.furniture_role = 3;
      break;
    case 22:
    case 23:
      t->own.furniture_role = 4;
      break;
    case 10:
      t->own.furniture_role = 5;
      break;
    default:
      break;
  }
  // Without a driver there is nobody to ask for the two settings below, and the table is still
  // created successfully.
  if (t->generic.driver == nullptr) return ST_OK;
  ArgRecord settings[] = {arg_int(ATTR_ODA_EXTENT_MODE, 0), arg_int(ATTR_ODA_BORDER_COLLAPSE, 0)};
  TRY(object_get_attributes(t->generic.driver, 2, settings));
  // An attribute the driver does not hold counts as 0. The mode decides later whether colspecs and
  // row_events_end follow the printable grid or the plain column list.
  t->own.extent_mode = arg_not_held(settings[0]) != 0 ? 0 : arg_whole_number(&settings[0], 0);
  t->own.border_collapse = arg_not_held(settings[1]) != 0 ? 0 : arg_whole_number(&settings[1], 0);
  return ST_OK;
}

Status table_start(void* table, const BindingData* data, int32_t number, int32_t count,
                   ArgRecord* args) {
  ScriptTableRecord* t = rec(table);
  // Inside create the document is still only among the arguments.
  void* document = document_of(t);
  if (document == nullptr) {
    const ArgRecord* d = arg_find(count, args, ARG_DOCUMENT);
    if (d != nullptr && d->type == AT_OBJECT) document = d->as_ptr();
  }
  // A kind among the arguments goes before the one in the record, for the same reason as the
  // document above: inside create the record may not be filled yet.
  const int32_t kind = find_int(count, args, ARG_TABLE_KIND, t->generic.kind);
  // The document's collect setting is kept in the record because hold and table_end need the same
  // answer for the notes after the table.
  TRY(read_int(document, ATTR_DOC_COLLECT, &t->own.notes_wanted));
  if (kind == 1 && t->own.notes_wanted != 0) TRY(call(table, MID_TABLE_NOTES_BEFORE));
  // Label and start value are taken before the parent runs. The label is set as an owned
  // attribute, and the body, group and table events send it later; the start value goes out with
  // the table's start event.
  ArgScan scan(count, args);
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
    if (r->key == ARG_TABLE_LABEL && r->type == AT_TEXT) {
      ArgRecord label = arg_text(ARG_TABLE_LABEL, r->text(), r->text_length());
      TRY(object_set_attributes(table, 1, &label));
    } else if (r->key == ARG_START_VALUE) {
      t->own.start_value_6341 = arg_whole_number(r, 0);
    }
  }
  TRY(parent(table, data, number, count, args));
  // Read after the parent's start, so the label the record holds by then is the one kept. The
  // table's start and finish events both send it as ARG_SOURCE_LABEL.
  ArgRecord label = arg_text(ARG_SOURCE_LABEL, t->generic.label.text,
                             static_cast<uint32_t>(t->generic.label.length));
  TRY(object_set_attributes(table, 1, &label));
  if (collecting(t)) return ST_OK;
  // With a layout, extents that arrive as doubles are rewritten in place to whole numbers before
  // the start events see them. 120.9 becomes 120 and a value that is not finite becomes 0. A slot
  // extent also leaves here under the column extent key.
  if (t->generic.layout != nullptr && args != nullptr && count > 0) {
    ArgScan widths(count, args);
    for (ArgRecord* r = widths.next(); r != nullptr; r = widths.next()) {
      if ((r->key == ARG_COLUMN_EXTENT || r->key == ARG_SLOT_EXTENT) && r->type == AT_DOUBLE) {
        const double v = r->as_double();
        *r = arg_int(ARG_COLUMN_EXTENT, std::isfinite(v) ? static_cast<int32_t>(v) : 0);
      }
    }
  }
  return call(table, MID_TABLE_OPEN, count, args);
}

// A held table registers with its group record and leaves its production
// for later.
Status hold(void* table, ScriptTableRecord* t) {
  // The table is prepared even though nothing is written yet. A failure here leaves the group
  // record and its depth untouched.
  TRY(call(table, MID_TABLE_PREPARE));
  // Cleared first, so that a table without a group, or with a group that does not hold the
  // attribute, does not keep a pointer from before.
  t->own.group_record = nullptr;
  if (t->generic.group != nullptr) {
    ArgRecord r = arg_pointer(ARG_STYLE_RECORD, nullptr);
    TRY(object_get_attributes(t->generic.group, 1, &r));
    if (arg_not_held(r) == 0) t->own.group_record = r.as_ptr();
  }
  // Counts the held tables of a group. The first one marks the group as held and sets the depth to
  // 1, each later one adds 1, so three held tables give a depth of 3. A group whose depth is below
  // 1 is not kept at all.
  if (auto* g = static_cast<TableGroupRecord*>(t->own.group_record); g != nullptr) {
    if (g->depth < 1) {
      t->own.group_record = nullptr;
    } else if (g->state != kGroupHeldState) {
      g->state = kGroupHeldState;
      g->code = kGroupHeldCode;
      g->depth = 1;
    } else {
      ++g->depth;
    }
  }
  // table_end returns straight after hold and so never gets to its own call for these notes.
  if (t->generic.kind == 1 && t->own.notes_wanted != 0) TRY(call(table, MID_TABLE_NOTES_AFTER));
  return ST_OK;
}

// The bits of `fired`: the table's start events went out, its end events.
constexpr int32_t kOpened = 1;
constexpr int32_t kClosed = 2;

// Ends the table in one of four ways: by the parent alone, by the closing events of a streaming
// table, by holding it, or by placing or rendering it now. A held table and one with output still
// pending return before the parent's end is called.
Status table_end(void* table, const BindingData* data, int32_t number, int32_t count,
                 ArgRecord* args) {
  ScriptTableRecord* t = rec(table);
  // The fallbacks describe a plain end call: render the table, and take it as not ended yet.
  const int32_t render = find_int(count, args, MID_RENDER, 1);
  int32_t ended = find_int(count, args, ARG_TABLE_ENDED, 0);
  int32_t redefine = 0;
  TRY(read_int(t->generic.driver, ATTR_ODA_REDEFINE_TITLES, &redefine));
  const int32_t kind = t->generic.kind;
  // Nothing is produced when rendering is switched off, when the table has already ended, or for
  // kind 11 while the driver does not redefine titles. The parent still has to end the table in
  // these cases.
  if (render == 0 || ended != 0 || (kind == 11 && redefine == 0)) {
    return parent(table, data, number, count, args);
  }
  // The rows of a streaming table are already out, so only its finish events are missing. Setting
  // ended to 1 tells the parent, and a caller who asked, that the table was ended here.
  if (!collecting(t)) {
    TRY(call(table, MID_TABLE_CLOSE, count, args));
    ended = 1;
  } else {
    // Three things can hold a table: the driver's hold count, a kind 27 table with its layout flag
    // set in a document that does not hold, and a page layout flagged to hold its tables. Only
    // zero or not zero matters in the end, so the additions just make the count nonzero.
    int32_t held = 0;
    int32_t doc_hold = 0;
    TRY(read_int(t->generic.driver, ATTR_ODA_HOLD_COUNT, &held));
    TRY(read_int(document_of(t), ATTR_DOC_HOLD, &doc_hold));
    const PageLayoutRecord* layout = nullptr;
    TRY(document_layout(document_of(t), &layout));
    if (kind == 27 && t->own.layout_flag != 0 && doc_hold == 0) {
      ++held;
    } else if (layout != nullptr && (layout->flags & kLayoutHoldsTables) != 0) {
      ++held;
    }
    if (held != 0) return hold(table, t);
    ArgRecord self = arg_object(ARG_MAIN, table);
    // A layout finishes its runner item before it is placed. Other kinds start an item and then
    // render, except kind 27, which is placed without one.
    if (layout_kind(kind)) {
      TRY(call(t->generic.driver, MID_RUNNER_ITEM_FINISH, 1, &self));
      TRY(call(table, MID_PLACE));
    } else {
      if (kind == 27) {
        TRY(call(table, MID_PLACE));
      } else {
        TRY(call(t->generic.driver, MID_RUNNER_ITEM_START, 1, &self));
        // A table whose player already wrote its events is not rendered
        // again; one that stopped at a page's end goes on from there.
        if (kind == 28 || (t->own.fired & kClosed) == 0 || t->generic.resume_pending != 0) {
          // Kind 28 wraps a content object and writes that; every other kind that gets here goes
          // to the renderer.
          TRY(call(table, kind == 28 ? MID_CONTENT_WRITE : MID_COLLECTED_RENDER, count, args));
        }
      }
      int32_t pending = 0;
      // Output still pending means the table is not done. The call returns success without the
      // parent's end and without the notes, which leaves the table open for a later end call.
      TRY(read_int(table, ATTR_PENDING_OUTPUT, &pending));
      if (pending != 0) return ST_OK;
    }
  }
  // The caller's own ended record is brought in line with the one put in front for the parent. It
  // becomes 1 for a streaming table and stays 0 for a collecting one.
  ArgScan scan(count, args);
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
    if (r->key == ARG_TABLE_ENDED) *r = arg_int(ARG_TABLE_ENDED, ended);
  }
  ArgRecord records[] = {arg_int(ARG_TABLE_ENDED, ended), more(count, args)};
  TRY(parent(table, data, number, 2, records));
  if (kind == 1 && t->own.notes_wanted != 0) TRY(call(table, MID_TABLE_NOTES_AFTER));
  return ST_OK;
}

// --- section calls

struct FollowUp {
  // The pair of a structure method and the events method that follows it on the same table. When
  // pass_arguments is false the follow-up gets no records at all.
  int32_t method;
  int32_t follow_up;
  bool pass_arguments;
};
// Holds one row for each method bound to section_call. Row start and cell start and end are not
// here, because their own methods build extra records for the events.
constexpr FollowUp kFollowUps[] = {
    {MID_COLSPECS_END, MID_COLSPECS_WRITE, false}, {MID_HEAD_START, MID_HEAD_OPEN, true},
    {MID_HEAD_END, MID_HEAD_CLOSE, true},          {MID_BODY_START, MID_BODY_OPEN, true},
    {MID_BODY_END, MID_BODY_CLOSE, true},          {MID_FOOT_START, MID_FOOT_OPEN, true},
    {MID_FOOT_END, MID_FOOT_CLOSE, true},          {MID_ROW_END, MID_ROW_CLOSE, true},
};

// The section is set before the parent runs, so that code called from there already sees it: 0 for
// head, 1 for body, 2 for foot. It stays until the next section starts, and row_start and
// record_spanning_cell depend on it.
Status section_call(void* table, const BindingData* data, int32_t number, int32_t count,
                    ArgRecord* args) {
  ScriptTableRecord* t = rec(table);
  if (number == MID_HEAD_START) t->own.section = 0;
  if (number == MID_BODY_START) t->own.section = 1;
  if (number == MID_FOOT_START) t->own.section = 2;
  const Status s = parent(table, data, number, count, args);
  // If the parent refused the call, its events must not go out either, or the document would show
  // a section the structure does not have.
  if (status_failed(s) || collecting(t)) return s;
  for (const FollowUp& f : kFollowUps) {
    if (f.method != number) continue;
    return f.pass_arguments ? call(table, f.follow_up, count, args) : call(table, f.follow_up);
  }
  return s;
}

// 5130 and 5131: the body's start and finish events carry the table's
// owned text 555.
Status body_events(void* table, const BindingData*, int32_t number, int32_t count,
                   ArgRecord* args) {
  // Start and finish use the same event number and differ by ARG_ADDRESS_MODE against ARG_FINISH.
  // Only the start passes on the caller's records.
  ScriptTableRecord* t = rec(table);
  const OwnedText& text = t->own.label_555;
  const ArgRecord label =
      arg_text(ARG_TABLE_LABEL, text.address, static_cast<uint32_t>(text.length));
  if (number == MID_BODY_OPEN) {
    return fire(t, table_role_event(t, TEC_BODY),
                {arg_int(ARG_ADDRESS_MODE, 1), label, more(count, args)});
  }
  return fire(t, table_role_event(t, TEC_BODY), {arg_int(ARG_FINISH, 1), label});
}

// --- colspecs

bool panel_visible(const ScriptTableRecord* t, const TableColumnRecord* c) {
  // A column with panel -1 belongs to every panel; any other column shows only while its own panel
  // is the current one.
  return c->panel == -1 || c->panel == t->own.panel_number;
}

Status colspecs(void* table, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  ScriptTableRecord* t = rec(table);
  // A table with a delegate view leaves the whole job to it, including the opening and closing
  // calls.
  if (t->tagset.delegate_view != nullptr) return call(t->tagset.delegate_view, MID_COLSPECS_WRITE);
  TRY(call(table, MID_COLSPECS_OPEN, count, args));
  // The printable mode walks the grid_next chain and takes every column on it. The other modes
  // walk the plain list and drop the columns of other panels.
  const bool printable = t->own.extent_mode == EXTENT_PRINTABLE;
  for (TableColumnRecord* c = t->generic.first_column; c != nullptr;
       c = printable ? c->grid_next : c->next) {
    if (!printable && !panel_visible(t, c)) continue;
    // The separator goes out ahead of a column, not after it, so none is left over behind the last
    // one.
    if (c != t->generic.first_column) {
      TRY(fire(t, table_role_event(t, TEC_COLSPECSEP),
               {arg_int(ARG_ONE_CALL, 1), arg_int(ARG_KEEP_SCOPE, 1)}));
    }
    ArgRecord column = arg_pointer(ARG_COLUMN_RECORD, c);
    TRY(call(table, MID_COLSPEC_ENTRY, 1, &column));
  }
  return call(table, MID_COLSPECS_CLOSE, count, args);
}

Status colspec_entry(void* table, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  ScriptTableRecord* t = rec(table);
  const ArgRecord* given = arg_find(count, args, ARG_COLUMN_RECORD);
  // A direct call may leave out the column record; then the table's current column is described.
  // With neither there is nothing to send and the call is rejected.
  const auto* c = given != nullptr && given->type == AT_POINTER
                      ? static_cast<const TableColumnRecord*>(given->as_ptr())
                      : t->generic.current_column;
  if (c == nullptr) return ST_ARG_REJECTED;
  // The width goes out twice, once as stored and once with negative values raised to 0. A column
  // of width -1 sends -1 as ARG_COLUMN_WIDTH and 0 as ARG_EXTRA_VALUE.
  TRY(fire(
      t, table_role_event(t, TEC_COLSPEC_ENTRY),
      {arg_int(ARG_ONE_CALL, 1), arg_int(ARG_KEEP_SCOPE, 1), arg_int(ARG_COLUMN_NUMBER, c->number),
       arg_int(ARG_COLUMN_WIDTH, c->width), arg_flag(ARG_JUST, static_cast<uint8_t>(c->just)),
       arg_int(ARG_COLSPEC_FIELD_103, c->type), arg_yesno(ARG_UPPER_FLAG, true),
       arg_int(ARG_EXTRA_VALUE, c->width < 0 ? 0 : c->width)}));
  // At the break column the running column group is finished and the next one started. With five
  // columns and a break at 2, both events follow the entry of column 2; with a break at 5 no
  // column follows, so no second group is opened.
  if (c->number != t->generic.colgroup_break || c->next == nullptr) return ST_OK;
  const int32_t colgroup = table_role_event(t, TEC_COLGROUP);
  TRY(fire(t, colgroup, {arg_int(ARG_KEEP_SCOPE, 1), arg_int(ARG_FINISH, 1)}));
  return fire(
      t, colgroup,
      {arg_int(ARG_HEADER_COLUMNS, t->generic.colgroup_break),
       arg_int(ARG_SECOND_COLUMN_COUNT, t->generic.second_count), arg_int(ARG_KEEP_SCOPE, 1)});
}

// --- rows and cells

Status row_start(void* table, const BindingData* data, int32_t number, int32_t count,
                 ArgRecord* args) {
  ScriptTableRecord* t = rec(table);
  // Both counters go up before the parent's call, so the parent and the events get the number of
  // the row now starting. The second one counts rows of section 1, which is the body.
  ++t->tagset.rows_started;
  if (t->own.section == 1) ++t->tagset.header_rows_started;
  ArgRecord records[] = {arg_int(ARG_CELL_EVENT, table_role_event(t, TEC_ROW)),
                         arg_int(ARG_ROWS_STARTED, t->tagset.rows_started),
                         arg_int(ARG_HEADER_ROWS_STARTED, t->tagset.header_rows_started),
                         arg_pointer(ARG_FIRST_COLUMN, t->generic.first_column), more(count, args)};
  TRY(parent(table, data, number, 5, records));
  if (collecting(t)) return ST_OK;
  // The parent took the row number as a whole number, while the row's start event takes it as
  // text. Only record 1 is replaced; its text lies in this local buffer and holds just for the
  // call below. 25 characters are enough for any 32-bit number with its sign.
  char text[25];
  const int n = std::snprintf(text, sizeof text, "%d", t->tagset.rows_started);
  records[1] = arg_text(ARG_ROWS_STARTED, text, static_cast<uint32_t>(n));
  return call(table, MID_ROW_OPEN, 5, records);
}

Status row_events_end(void* table, const BindingData* data, int32_t number, int32_t count,
                      ArgRecord* args) {
  ScriptTableRecord* t = rec(table);
  TableColumnRecord* first = t->generic.first_column;
  TableColumnRecord* c = first != nullptr ? first->next : nullptr;
  // Looks at the second column only: if its span is not filled yet, fill events go out for it and
  // for every column after it. They are sent ahead of the parent's row close.
  if (t->own.extent_mode == EXTENT_PRINTABLE && c != nullptr && c->fill_count < c->span_count) {
    const ArgRecord one = arg_int(ARG_ONE_CALL, 1);
    while (c != nullptr) {
      if (c->number > 1) TRY(fire(t, EV_ROWSPANFILLSEP, {one}));
      TRY(fire(t, EV_ROWSPANCOLSPANFILL, {one, arg_int(ARG_SPAN_COLUMNS, c->column_span)}));
      TRY(fire(t, EV_ROWSPANFILL, {one}));
      // A column span of 2 sends one ROWSPANCOLSPANFILL and three ROWSPANFILL events, one before
      // this loop and two in it, and moves on by two columns. A span of 0 or less counts as 1,
      // since otherwise the outer loop would never advance.
      const int32_t span = c->column_span > 0 ? c->column_span : 1;
      for (int32_t i = 0; i < span && c != nullptr; ++i) {
        TRY(fire(t, EV_ROWSPANFILL, {one}));
        c = c->next;
      }
    }
  }
  return parent(table, data, number, count, args);
}

// The data column of a column number; ST_NOT_FOUND when none was made.
Status data_column_of(const ScriptTableRecord* t, int32_t number, void** out) {
  *out = nullptr;
  // The collection exists only once a spanning cell has been recorded, so a table without one
  // answers the same way as a column without an entry.
  if (t->own.data_columns == nullptr) return ST_NOT_FOUND;
  ArgRecord get[] = {arg_int(ARG_ENTRY_NAME, number), arg_object(ARG_VALUE, nullptr)};
  TRY(invoke_method(t->own.data_columns, nullptr, MID_GET, 2, get));
  *out = get[1].as_ptr();
  // A lookup that succeeds but brings no object also counts as not found, so callers never get
  // ST_OK with a null pointer.
  return *out != nullptr ? ST_OK : ST_NOT_FOUND;
}

// A collecting table keeps every cell that reaches over later rows in the
// data column of the column it starts in, under the section it belongs to.
Status record_spanning_cell(void* table, ScriptTableRecord* t, int32_t count, ArgRecord* args) {
  int32_t row_span = 1;
  int32_t col_span = 1;
  int32_t first = 0;
  int32_t last = 0;
  int32_t continued = 0;
  ArgScan scan(count, args);
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
    if (r->key == ARG_ROW_SPAN) row_span = arg_whole_number(r, 1);
    if (r->key == ARG_SPAN_COLUMNS) col_span = arg_whole_number(r, 1);
    if (r->key == ARG_COLUMN_NUMBER) first = arg_whole_number(r, 0);
    if (r->key == ARG_LAST_COLUMN) last = arg_whole_number(r, 0);
    if (r->key == ARG_CONTINUED_CELL) continued = arg_whole_number(r, 0);
  }
  // Known first and last columns override a given span: columns 2 to 4 make a span of 3, and a
  // last column before the first still gives 1. The all-columns code goes first and becomes the
  // table's column count.
  if (col_span == kSpanAllColumns) {
    col_span = t->generic.column_count;
  } else if (first >= 1 && last >= 1) {
    col_span = std::max(1, last - first + 1);
  }
  void* cell = t->generic.current_cell;
  TableColumnRecord* column = nullptr;
  if (continued != 0) {
    // The cell goes on from an earlier row: the last column whose span is
    // still being filled holds it, and its span counter is the rows left.
    column = t->generic.current_column;
    // Steps on while a column's fill has begun and is not complete. If the current column and the
    // next one are each at 1 of 3 and the third is at 0, the second is chosen. If the current
    // column fails the test at once, it is taken itself.
    for (TableColumnRecord* c = column; c != nullptr; c = c->next) {
      if (c->fill_count == 0 || c->fill_count >= c->span_count) break;
      column = c;
    }
    if (column == nullptr) return ST_OK;
    row_span = column->span_count;
    TRY(attribute_set_int(cell, ATTR_CELL_SPAN_5970, row_span));
  } else {
    TRY(attribute_pointer(cell, ATTR_CELL_COLUMN, reinterpret_cast<void**>(&column)));
  }
  // A cell of a single row reaches over nothing later and needs no record, so most plain tables
  // never make the collection.
  if (row_span < 2 || column == nullptr || cell == nullptr) return ST_OK;
  // Made on the first spanning cell and kept until table_destroy, which ends the data columns
  // before the collection.
  if (t->own.data_columns == nullptr) {
    TRY(class_new("Collection", "AssociativeArray",
                  {arg_pointer(ARG_MEMORY_CONTEXT, host_pool_current())}, &t->own.data_columns));
  }
  void* data_column = nullptr;
  // The first spanning cell of a column makes its data column. Until the put succeeds it belongs
  // to this method alone, so a failure to number or store it destroys it here.
  if (status_failed(data_column_of(t, column->number, &data_column))) {
    TRY(class_new("Script", "Dcol", {}, &data_column));
    const Status s = attribute_set_int(data_column, ATTR_DCOL_NUMBER, column->number);
    ArgRecord put[] = {arg_int(ARG_ENTRY_NAME, column->number), arg_object(ARG_VALUE, data_column)};
    const Status kept =
        status_failed(s) ? s : invoke_method(t->own.data_columns, nullptr, MID_PUT, 2, put);
    if (status_failed(kept)) {
      destroy_object(data_column);
      return kept;
    }
  }
  const int32_t section = t->own.section;
  // A continued cell may already have a data cell in this section. The answer comes back in the
  // third record; if there is one, only its row span is updated, so the same cell is not listed
  // twice. Otherwise a new data cell is made as for any other cell.
  if (continued != 0) {
    ArgRecord ask[] = {arg_int(ARG_MAIN, section), arg_object(ARG_MAIN, cell),
                       arg_object(ARG_MAIN, nullptr)};
    TRY(call(data_column, MID_DCOL_LAST_FOR, 3, ask));
    if (void* known = ask[2].as_ptr(); known != nullptr) {
      ArgRecord span = arg_int(ARG_ROW_SPAN, row_span);
      return object_set_attributes(known, 1, &span);
    }
  }
  void* data_cell = nullptr;
  TRY(class_new("Script", "Dcell",
                {arg_object(ARG_FILL_CELL, cell), arg_int(ARG_SPAN_COLUMNS, col_span),
                 arg_int(ARG_ROW_SPAN, row_span), arg_pointer(ARG_COLUMN_RECORD, column)},
                &data_cell));
  ArgRecord put[] = {arg_int(ARG_MAIN, section), arg_object(ARG_MAIN, data_cell)};
  const Status s = call(data_column, MID_PUT, 2, put);
  // A data cell that was not stored has no other holder and is destroyed here; a stored one stays
  // with the data column.
  if (status_failed(s)) destroy_object(data_cell);
  return s;
}

Status cell_start(void* table, const BindingData* data, int32_t number, int32_t count,
                  ArgRecord* args) {
  ScriptTableRecord* t = rec(table);
  ArgRecord records[] = {arg_int(ARG_TABLE_KIND, t->generic.kind),
                         arg_int(ARG_COLLECT, t->generic.mode), more(count, args)};
  // Must come before the recording below, which reads the current cell from the record.
  TRY(parent(table, data, number, 3, records));
  if (collecting(t)) return record_spanning_cell(table, t, count, args);
  return call(table, MID_CELL_OPEN, count, args);
}

Status cell_end(void* table, const BindingData* data, int32_t number, int32_t count,
                ArgRecord* args) {
  ScriptTableRecord* t = rec(table);
  ArgRecord records[] = {arg_int(ARG_COLLECT, t->generic.mode),
                         arg_pointer(ARG_STYLE_RECORD, t->generic.notes), more(count, args)};
  TRY(parent(table, data, number, 3, records));
  if (collecting(t)) return ST_OK;
  // The close gets the kind's empty-cell event number and none of the caller's records, so the
  // cell can send that event.
  ArgRecord empty = arg_int(ARG_EMPTY_EVENT, table_role_event(t, TEC_EMPTY_CELL));
  return call(table, MID_CELL_CLOSE, 1, &empty);
}

// Texts and line breaks go to the open cell; so does the document's inline
// style (5190), which the table does not bind on its own.
Status write_text(void* table, const BindingData*, int32_t number, int32_t count, ArgRecord* args) {
  ScriptTableRecord* t = rec(table);
  // Without an open cell there is no place for the text, so the call is rejected and not dropped
  // in silence. The method number is passed on unchanged, which lets one handler serve both texts
  // and inline styles.
  if (t->generic.current_cell == nullptr) return ST_ARG_REJECTED;
  ArgRecord records[] = {arg_int(ARG_COLLECT, t->generic.mode), more(count, args)};
  return call(t->generic.current_cell, number, 2, records);
}

Status line_break(void* table, const BindingData*, int32_t number, int32_t, ArgRecord*) {
  ScriptTableRecord* t = rec(table);
  if (t->generic.current_cell == nullptr) return ST_ARG_REJECTED;
  ArgRecord collect = arg_int(ARG_COLLECT, t->generic.mode);
  return call(t->generic.current_cell, number, 1, &collect);
}

Status emit_cells(void* table, const BindingData*, int32_t number, int32_t count, ArgRecord* args) {
  ScriptTableRecord* t = rec(table);
  if (t->generic.current_row == nullptr) return ST_ARG_REJECTED;
  // A collecting table flushes the row before its cells are written; if the flush fails, no cells
  // go out.
  if (collecting(t)) {
    ArgRecord flush = arg_int(ARG_FLUSH_MODE, 0);
    TRY(call(t->generic.current_row, MID_ROW_FLUSH, 1, &flush));
  }
  return call(t->generic.current_row, number, count, args);
}

// 5869: the columns before a starting cell. Without data columns, a body
// cell after a gap gets the kind's empty-cell event for every column not
// excluded, or the cells kept per column are replayed.
Status fill_before_cell(void* table, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  ScriptTableRecord* t = rec(table);
  // A nested call returns at once, so cells opened or rendered from here cannot start another fill
  // in the middle of this one.
  if (t->own.render_depth > 0) return ST_OK;
  // These arguments are read by position and not by key: 1 is the section, 2 the column to fill
  // from, 3 the column of the starting cell, 4 the cell and 5 the suppress switch. A missing
  // position gives null.
  auto positional = [&](int32_t i) -> ArgRecord* {
    return args != nullptr && i < count ? &args[i] : nullptr;
  };
  const int32_t section = arg_whole_number(positional(1), 0);
  auto* from =
      positional(2) != nullptr ? static_cast<TableColumnRecord*>(positional(2)->as_ptr()) : nullptr;
  auto* column =
      positional(3) != nullptr ? static_cast<TableColumnRecord*>(positional(3)->as_ptr()) : nullptr;
  void* cell = positional(4) != nullptr ? positional(4)->as_ptr() : nullptr;
  const int32_t suppress = arg_whole_number(positional(5), 0);
  if (column == nullptr) return ST_ARG_REJECTED;
  ++t->own.render_depth;
  // Lowers the depth again on every way out, early error returns included. Were it left raised,
  // all later fills of this table would be skipped.
  struct Guard {
    int32_t* depth;
    ~Guard() { --*depth; }
  } guard{&t->own.render_depth};
  // Keeps the latest body cell of each column for a later replay. Column numbers begin at 1, so
  // the cell of column 3 goes into entry 2. This happens before the branches below and so also
  // when nothing is filled.
  if (t->own.column_cells != nullptr && section == 1 && column->number >= 1 &&
      column->number <= t->own.column_cells_count) {
    t->own.column_cells[column->number - 1] = cell;
  }
  if (t->own.data_columns != nullptr) {
    if (from == nullptr) return ST_OK;
    const ArgRecord* limit = nullptr;
    // The row limit is found by its key from position 5 on, and the last one given counts. Without
    // one the limit is INT32_MAX, which in practice is none.
    for (int32_t i = 5; args != nullptr && i < count; ++i) {
      if (args[i].key == ARG_ROW_LIMIT) limit = &args[i];
    }
    // Goes from the given column up to the starting cell's column without including it: from 2 to
    // 5 covers 2, 3 and 4. The comparison of numbers also ends the walk when the starting column
    // is a different record from the one in the list.
    for (TableColumnRecord* c = from; c != nullptr && c != column && c->number < column->number;
         c = c->next) {
      void* data_column = nullptr;
      const Status found = data_column_of(t, c->number, &data_column);
      // A column that never had a spanning cell has no data column and is passed over. Any other
      // failure ends the fill.
      if (status_is(found, ST_NOT_FOUND)) continue;
      TRY(found);
      ArgRecord records[] = {
          arg_int(ARG_MAIN, section),
          arg_object(ARG_MAIN, positional(0) != nullptr ? positional(0)->as_ptr() : nullptr),
          arg_pointer(ARG_MAIN, column),
          arg_int(ARG_COLLECT, t->generic.mode),
          arg_int(ARG_ROW_LIMIT, arg_whole_number(limit, INT32_MAX)),
          arg_object(ARG_FILL_CELL, cell)};
      TRY(call(data_column, MID_RENDER, 6, records));
    }
    return ST_OK;
  }
  if (from == nullptr || suppress != 0 || section != 1) return ST_OK;
  TableColumnRecord* first = t->generic.first_column;
  // A cell in the first column has no gap before it. The replay switch is cleared all the same,
  // since it holds for one starting cell only.
  if (first == nullptr || column->number <= first->number) {
    t->own.replay_cells = 0;
    return ST_OK;
  }
  // Position counts hidden columns too, because it is the index into the kept cells. Hidden
  // columns send nothing but must still move it on.
  int32_t position = 0;
  for (TableColumnRecord* c = first; c != nullptr && c != column; c = c->next, ++position) {
    if (c->hidden == 0) {
      if (t->own.replay_cells == 0) {
        TRY(fire(t, table_role_event(t, TEC_EMPTY_CELL), {arg_int(ARG_ONE_CALL, 1)}));
      } else if (position < t->own.column_cells_count && t->own.column_cells[position] != nullptr) {
        TRY(call(t->own.column_cells[position], MID_CELL_OPEN, count, args));
        TRY(call(t->own.column_cells[position], MID_CELL_CLOSE, count, args));
      }
    }
    // Stops at the last column before the starting one. For a cell in column 3, the walk ends
    // after column 2.
    if (c->next == nullptr || c->next->number >= column->number) break;
  }
  t->own.replay_cells = 0;
  return ST_OK;
}

// --- the kind-28 wrapper and the other kinds' extents

Status table_extent(void* table, const BindingData* data, int32_t number, int32_t count,
                    ArgRecord* args) {
  ScriptTableRecord* t = rec(table);
  if (t->generic.kind != 28) return parent(table, data, number, count, args);
  // Cleared first, so a wrapper without content reports a size of 0 by 0. For kind 28, current_row
  // holds the wrapped content object.
  std::memset(t->generic.extent, 0, sizeof t->generic.extent);
  if (void* content = t->generic.current_row; content != nullptr) {
    ArgRecord sizes[] = {arg_int(ARG_MAIN, 0), arg_int(ARG_MAIN, 0)};
    TRY(call(content, MID_CONTENT_SIZE, 2, sizes));
    t->generic.extent[0] = sizes[0].as_int();
    t->generic.extent[1] = sizes[1].as_int();
  }
  ArgScan scan(count, args);
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
    // The caller gets a pointer into the table's record and no copy, so it is good only while the
    // table lives and shows the next measurement as well.
    if (r->key == ARG_EXTENT_OUT) *r = arg_pointer(ARG_EXTENT_OUT, t->generic.extent);
  }
  return ST_OK;
}

Status content_write(void* table, const BindingData*, int32_t number, int32_t count,
                     ArgRecord* args) {
  ScriptTableRecord* t = rec(table);
  if (t->generic.current_row == nullptr) return ST_OK;
  TRY(call(t->generic.current_row, number, count, args));
  // Dropped once written, so a second call writes nothing and succeeds. After a failed write the
  // content is still there.
  t->generic.current_row = nullptr;
  return ST_OK;
}

// --- tracking, broadcast, destroy, source value and slots

Status table_track(void* table, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  ScriptTableRecord* t = rec(table);
  if (args == nullptr || count < 1) return ST_ARG_REJECTED;
  void* object = args[0].as_ptr();
  PtrArray& tracked = t->own.tracked;
  // Objects are compared by address, and tracking one a second time succeeds without adding it.
  for (int32_t i = 0; i < tracked.count; ++i) {
    if (tracked.entries[i] == object) return ST_OK;
  }
  // The array is set up on the first tracked object. Its capacity also tells table_destroy whether
  // there is anything to free.
  if (tracked.capacity == 0) ptr_array_init(&tracked, 50, host_pool_current());
  if (ptr_array_push(&tracked, object) == 0) return ST_OUTPUT_FAILED;
  return ST_OK;
}

Status broadcast(void* table, const BindingData*, int32_t number, int32_t, ArgRecord*) {
  ScriptTableRecord* t = rec(table);
  // The document is marked even when the table has no data columns. After that the same method
  // number is applied to every data column, which is why one handler serves all four broadcasts.
  if (document_of(t) != nullptr) {
    ArgRecord mark = arg_int(ATTR_DOC_BROADCAST, 1);
    TRY(object_set_attributes(document_of(t), 1, &mark));
  }
  if (t->own.data_columns == nullptr) return ST_OK;
  ArgRecord records[] = {arg_int(ARG_METHOD, number), arg_object(ARG_FOR_DOCUMENT, document_of(t))};
  return call(t->own.data_columns, MID_APPLY_ALL, 2, records);
}

Status table_destroy(void* table, const BindingData* data, int32_t, int32_t count,
                     ArgRecord* args) {
  // Everything this class holds goes first and the parent's destroy comes last, as the record may
  // not be touched after it.
  ScriptTableRecord* t = rec(table);
  if (t->own.tracked.capacity != 0) ptr_array_free(&t->own.tracked);
  // Captions and side blocks handed to the table and never written go
  // with it: the table owns them once its document handed them over.
  for (void** held : {&t->own.second_region, &t->own.first_region, &t->own.slots[0].object,
                      &t->own.slots[1].object, &t->own.slots[2].object, &t->own.slots[3].object}) {
    if (*held != nullptr) destroy_object(*held);
    *held = nullptr;
  }
  // The data columns are destroyed through the collection while it can still reach them, and only
  // then the collection itself. In the other order they could no longer be found.
  if (t->own.data_columns != nullptr) {
    ArgRecord method = arg_int(ARG_METHOD, MID_DESTROY);
    TRY(call(t->own.data_columns, MID_APPLY_ALL, 1, &method));
    TRY(destroy_object(t->own.data_columns));
    t->own.data_columns = nullptr;
  }
  if (t->own.column_cells != nullptr) {
    // Only the array is freed. The cells it points to were merely remembered by fill_before_cell.
    pool_free_unsized(host_pool_current(), t->own.column_cells);
    t->own.column_cells = nullptr;
    t->own.column_cells_count = 0;
  }
  return destroy_through_parent(table, data, count, args);
}

Status source_value(void* table, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  const ArgRecord& v = rec(table)->generic.source_value;
  int32_t value = 0;
  // The test for range and finiteness comes before the cast, which is undefined for values an
  // int32_t cannot hold. 12.9 gives 12; a value that is missing, not finite or out of range gives
  // 0.
  if (v.type == AT_DOUBLE && std::isfinite(v.as_double()) &&
      std::fabs(v.as_double()) < 2147483648.0) {
    value = static_cast<int32_t>(v.as_double());
  }
  // The answer replaces the first record but keeps the caller's key, so any key may be used to
  // ask.
  if (args != nullptr && count > 0) args[0] = arg_int(args[0].key, value);
  return ST_OK;
}

Status table_slot(void* table, const BindingData*, int32_t number, int32_t count, ArgRecord* args) {
  ScriptTableRecord* t = rec(table);
  if (args == nullptr || count < 2) return ST_OK;
  // The first record is the slot's index by position, and the rest are read by key. An index
  // outside 0 to kTableSlots - 1 is rejected before the array is touched.
  const int32_t index = arg_whole_number(&args[0], -1);
  if (index < 0 || index >= kTableSlots) return ST_ARG_REJECTED;
  TableSlot& slot = t->own.slots[index];
  for (int32_t i = 1; i < count; ++i) {
    ArgRecord& r = args[i];
    if (number == MID_TABLE_SLOT_SET) {
      if (r.key == ARG_SLOT_OBJECT) slot.object = r.as_ptr();
      if (r.key == ARG_STYLE_RECORD) slot.pointer = r.as_ptr();
      if (r.key == ARG_SLOT_CODE) slot.code = arg_whole_number(&r, 0);
      continue;
    }
    switch (r.key) {
      case ARG_SLOT_OBJECT:
        r = arg_object(ARG_SLOT_OBJECT, slot.object);
        break;
      case ARG_STYLE_RECORD:
        r = arg_pointer(ARG_STYLE_RECORD, slot.pointer);
        break;
      case ARG_SLOT_CODE:
        r = arg_int(ARG_SLOT_CODE, slot.code);
        break;
      case ARG_SLOT_EXTENT:
        // The extent is measured when first asked for and then kept. A measured 0 looks the same
        // as not measured, so such an object is asked again each time.
        if (slot.extent == 0 && slot.object != nullptr) {
          ArgRecord extent = arg_int(ARG_SLOT_EXTENT, 0);
          TRY(call(slot.object, MID_GET_SIZE, 1, &extent));
          slot.extent = arg_whole_number(&extent, 0);
        }
        r = arg_int(ARG_SLOT_EXTENT, slot.extent);
        break;
      default:
        break;
    }
  }
  return ST_OK;
}

// 5127: the table's finish event with its texts, then its group's.
Status table_end_events(const ScriptTableRecord* t, int32_t count, ArgRecord* args) {
  auto owned = [](int16_t key, const OwnedText& text) {
    return arg_text(key, text.address, static_cast<uint32_t>(text.length));
  };
  ArgRecord texts[2];
  document_texts(document_of(t), texts);
  // The table's finish goes out before the group's, the reverse of the order in which
  // table_events_open starts them.
  TRY(fire(t, table_role_event(t, TEC_CONTAINER),
           {arg_int(ARG_FINISH, 1), owned(ARG_TABLE_LABEL, t->own.label_555),
            owned(ARG_SOURCE_LABEL, t->own.label_6274), texts[0], texts[1], more(count, args)}));
  return fire(
      t, table_role_event(t, TEC_GROUP),
      {arg_int(ARG_FINISH, 1), owned(ARG_TABLE_LABEL, t->own.label_555), more(count, args)});
}

// A width (278) or x offset (3198) among the table-start records: read and
// hidden from the events (key 0) for the call, their keys put back after.
struct HiddenPlace {
  ArgRecord* records[4] = {};
  int16_t keys[4] = {};
  int32_t hidden = 0;
  int32_t width = -1;  // -1: none asked
  int32_t x_offset = 0;
  // Runs on every exit, failures included, so the caller finds its records under the keys it
  // passed.
  ~HiddenPlace() {
    for (int32_t i = 0; i < hidden; ++i) records[i]->key = keys[i];
  }
};

// A width given as a dimension (a pointer) in the document's units.
Status place_width(void* document, const ArgRecord& r, int32_t* width) {
  if (r.type != AT_POINTER) {
    *width = arg_whole_number(&r, 0);
    return ST_OK;
  }
  // The records go by position: the dimension is the first and the converted length comes back as
  // a double in the fourth. The clamp keeps a huge length within the range of the cast, and one
  // that is not finite becomes 0.
  ArgRecord convert[] = {arg_pointer(0, r.as_ptr()), arg_int(0, 0), arg_pointer(0, nullptr),
                         arg_double(0, 0.0)};
  TRY(call(document, MID_LENGTH_CONVERT, 4, convert));
  const double v = convert[3].as_double();
  *width = std::isfinite(v) ? static_cast<int32_t>(std::clamp(v, -2147483647.0, 2147483647.0)) : 0;
  return ST_OK;
}

// Where the table stands on the page and how large it is there: the
// furniture's place from 5797, any other table's from the viewport, its
// visible columns and the page's block height.
Status table_place(void* table, ScriptTableRecord* t, const HiddenPlace& asked, int32_t place[4]) {
  if (t->own.furniture_role != 0) {
    // The first two records are the question and the last four take the answer. They are copied in
    // order into place as x, top, width and height. A width that was not asked for is -1 and goes
    // in as 0.
    ArgRecord position[] = {arg_int(ARG_X_OFFSET, asked.x_offset),
                            arg_int(ARG_FURNITURE_WIDTH, std::max(0, asked.width)),
                            arg_int(ATTR_VP_X, 0),
                            arg_int(ATTR_VP_TOP, 0),
                            arg_int(ATTR_VP_WIDTH, 0),
                            arg_int(ATTR_VP_HEIGHT, 0)};
    TRY(call(table, MID_FURNITURE_POSITION, 6, position));
    for (int32_t i = 0; i < 4; ++i) place[i] = arg_whole_number(&position[2 + i], 0);
    return ST_OK;
  }
  // Only a collecting table is placed on its page (a streaming table's
  // rows are written before its place is known), and a table without a
  // document, or in a document that lays nothing out, is placed at 0.
  void* viewport = nullptr;
  if (collecting(t) && (document_of(t) != nullptr || t->own.viewport != nullptr)) {
    TRY(table_viewport(t, &viewport));
  }
  // With no viewport all of these stay 0, so the place comes from the asked offset and the
  // justification alone.
  int32_t vx = 0, vy = 0, y = 0, vw = 0, top = 0, left = 0;
  if (viewport != nullptr) {
    TRY(read_int(viewport, ATTR_VP_X, &vx));
    TRY(read_int(viewport, ATTR_VP_TOP, &vy));
    TRY(read_int(viewport, ATTR_VP_Y, &y));
    TRY(read_int(viewport, ATTR_VP_WIDTH, &vw));
    TRY(read_int(viewport, VP_TOP_INSET, &top));
    TRY(read_int(viewport, VP_LEFT_INSET, &left));
  }
  // A width asked for goes before the viewport's, even when it is 0; only -1 means that none was
  // asked.
  const int32_t avail = asked.width >= 0 ? asked.width : vw;
  int32_t width = table_visible_width(t);
  // Kinds 8 and 9 take the whole available width, unless the table paginates or its source value
  // gives a finite width other than 0.
  if (t->generic.kind == 8 || t->generic.kind == 9) {
    bool paginates = false, no_continuation = false;
    TRY(script_table_paginates(t, &paginates, &no_continuation));
    const ArgRecord& source = t->generic.source_value;
    const bool source_width =
        source.type == AT_DOUBLE && std::isfinite(source.as_double()) && source.as_double() != 0;
    if (!paginates && !source_width) width = avail;
  }
  t->own.table_width = width;
  // Here a code that is none of L, C, R and D offsets by the whole width.
  const int32_t code = t->generic.just_code >= 'a' && t->generic.just_code <= 'z'
                           ? t->generic.just_code - 'a' + 'A'
                           : t->generic.just_code;
  const bool known = code == 'L' || code == 'C' || code == 'R' || code == 'D';
  // With an offset of 10, a viewport x of 20, 500 available and an unknown code, table_x is 530. A
  // left inset of 5 then gives place[0] as 535: the insets go into the place sent with the event
  // but not into the stored attributes.
  t->own.table_x = asked.x_offset + vx + (known ? justify_offset(code, avail, width) : avail);
  t->own.table_y = y + vy;
  place[0] = left + t->own.table_x;
  place[1] = top + t->own.table_y;
  place[2] = width;
  place[3] = t->own.block_height;
  return ST_OK;
}

// 5126: the host's table start once more (as the tagset table's open runs
// it), the group start event, then the table start event with the table's
// place and size on the page.
Status table_events_open(void* table, const BindingData* data, int32_t count, ArgRecord* args) {
  ScriptTableRecord* t = rec(table);
  // Two steps up from this class, past TAGSET.TABLE, so the host's start runs without the
  // tagset's. A host class without that method is no failure.
  const ClassNode* host = data->parent != nullptr ? data->parent->parent : nullptr;
  if (const Status s = invoke_method(table, host, MID_TABLE_START, count, args);
      status_failed(s) && s != ST_NO_METHOD) {
    return s;
  }
  HiddenPlace asked;
  ArgScan scan(count, args);
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
    // At most four such records are hidden; further ones stay visible to the events and are not
    // read. Of several widths or offsets among the first four, the last one counts.
    if ((r->key != ARG_WIDTH && r->key != ARG_X_OFFSET) || asked.hidden == 4) continue;
    if (r->key == ARG_WIDTH) {
      TRY(place_width(document_of(t), *r, &asked.width));
    } else {
      asked.x_offset = arg_whole_number(r, 0);
    }
    asked.records[asked.hidden] = r;
    asked.keys[asked.hidden++] = r->key;
    r->key = 0;
  }
  auto owned = [](int16_t key, const OwnedText& text) {
    return arg_text(key, text.address, static_cast<uint32_t>(text.length));
  };
  // The group opens before the place is worked out, while width and offset are already hidden.
  // They stay hidden until this function returns, so the table start event below gets the placed
  // values and not the asked ones.
  TRY(fire(t, table_role_event(t, TEC_GROUP),
           {arg_int(ARG_ADDRESS_MODE, 1), arg_int(ARG_DEPTH, t->tagset.sequence),
            arg_int(ARG_COLUMN_TOTAL, t->generic.column_count), arg_yesno(ARG_UPPER_FLAG, true),
            owned(ARG_TABLE_LABEL, t->own.label_555), more(count, args)}));
  int32_t place[4] = {};
  TRY(table_place(table, t, asked, place));
  ArgRecord texts[2];
  document_texts(document_of(t), texts);
  int32_t container = 0;
  TRY(read_int(table, ATTR_TABLE_3034, &container));
  return fire(
      t, table_role_event(t, TEC_CONTAINER),
      {arg_int(ARG_PAGE_FIRST_ROW, t->own.first_body_row),
       arg_int(ARG_PLACED_WIDTH, std::max(0, place[2])), arg_int(ARG_PLACED_HEIGHT, place[3]),
       arg_double(ATTR_VP_X, place[0]), arg_double(ATTR_VP_TOP, place[1]),
       arg_text(ARG_TYPE, "table"), arg_int(ARG_ADDRESS_MODE, 1),
       arg_int(ARG_DEPTH, t->tagset.sequence), arg_yesno(ARG_UPPER_FLAG, true), texts[0], texts[1],
       owned(ARG_TABLE_LABEL, t->own.label_555), owned(ARG_SOURCE_LABEL, t->own.label_6274),
       arg_int(ATTR_TABLE_3034, container), arg_int(ARG_START_VALUE, t->own.start_value_6341),
       more(count, args)});
}

// The table's own start and end events go out once each: a table the host
// plays at its end after it streamed its start does not open twice, and
// its end does not close twice.
Status table_events_once(void* table, const BindingData* data, int32_t number, int32_t count,
                         ArgRecord* args) {
  ScriptTableRecord* t = rec(table);
  const int32_t bit = number == MID_TABLE_OPEN ? kOpened : kClosed;
  if ((t->own.fired & bit) != 0) return ST_OK;
  const Status s = number == MID_TABLE_OPEN ? table_events_open(table, data, count, args)
                                            : table_end_events(t, count, args);
  // The bit is set only on success, so a start or finish that failed can be tried again. table_end
  // reads the closing bit to see whether the table still has to be rendered.
  if (!status_failed(s)) t->own.fired |= bit;
  return s;
}

// Methods whose bodies belong to pagination, layouts, furniture and notes:
// until those land, the parent's answer (or none) stands.
Status pass(void* table, const BindingData* data, int32_t number, int32_t count, ArgRecord* args) {
  return parent(table, data, number, count, args);
}

// Own table, body and row events: the tagset table's.
constexpr MethodSpec kMethods[] = {
    {MID_CREATE, &table_create},
    {MID_TABLE_EXTENT, &table_extent},
    {MID_TABLE_START, &table_start},
    {MID_TABLE_OPEN, &table_events_once},
    {MID_TABLE_CLOSE, &table_events_once},
    {MID_BODY_OPEN, &body_events},
    {MID_BODY_CLOSE, &body_events},
    {MID_SIZE_UPDATE, &script_table_size_update},
    {MID_FURNITURE_WIDTH, &script_table_furniture_width},
    {MID_FURNITURE_BAND, &script_table_furniture_band},
    {MID_FURNITURE_POSITION, &script_table_furniture_position},
    {MID_MEASURE_AT_WIDTH, &script_table_measure_at_width},
    {MID_GET_SIZE, &script_table_get_size},
    {MID_COLUMN_MEASURE, &script_table_column_measure},
    {MID_LAYOUT_ALL, &script_table_layout_all},
    {MID_TABLE_PREPARE, &script_table_prepare},
    {MID_PAGE_FIT, &script_table_page_fit},
    {MID_COLLECTED_RENDER, &script_table_collected_render},
    {MID_PLACE, &pass},
    {MID_TABLE_END, &table_end},
    {MID_COLSPEC_ENTRY, &colspec_entry},
    {MID_COLSPECS_WRITE, &colspecs},
    {MID_COLSPECS_END, &section_call},
    {MID_HEAD_START, &section_call},
    {MID_HEAD_END, &section_call},
    {MID_BODY_START, &section_call},
    {MID_BODY_END, &section_call},
    {MID_FOOT_START, &section_call},
    {MID_FOOT_END, &section_call},
    {MID_ROW_START, &row_start},
    {MID_ROW_END, &section_call},
    {MID_ROW_CELLS, &emit_cells},
    {MID_ROW_CLOSE, &row_events_end},
    {MID_CELL_START, &cell_start},
    {MID_CELL_END, &cell_end},
    {MID_WRITE_TEXT, &write_text},
    {MID_LINE_BREAK, &line_break},
    {MID_FILL_BEFORE_CELL, &fill_before_cell},
    {MID_DCOL_BROADCAST_1, &broadcast},
    {MID_DCOL_BROADCAST_2, &broadcast},
    {MID_DCOL_BROADCAST_3, &broadcast},
    {MID_DCOL_BROADCAST_4, &broadcast},
    {MID_TABLE_TRACK, &table_track},
    {MID_CONTENT_WRITE, &content_write},
    {MID_DESTROY, &table_destroy},
    {MID_TABLE_NOTES_BEFORE, &pass},
    {MID_TABLE_NOTES_AFTER, &pass},
    {MID_SOURCE_VALUE, &source_value},
    {MID_TABLE_SLOT_GET, &table_slot},
    {MID_TABLE_SLOT_SET, &table_slot},
    // The document's inline style put reaches the open cell as a text does.
    {MID_PUT_TEXT, &write_text},
};
// Adding or removing a binding means changing this number too; a mismatch stops the build.
static_assert(row_count(kMethods) == 51);

// Attribute offsets count from the start of the whole record, so the offset of the own part is
// added to the field's offset inside it.
#define OWN(field) \
  static_cast<int32_t>(offsetof(ScriptTableRecord, own) + offsetof(ScriptTablePart, field))
constexpr AttrSpec kAttributes[] = {
    {ATTR_TABLE_VIEWPORT, OWN(viewport), ATTR_PLAIN, AT_OBJECT},
    {ATTR_TABLE_2508, OWN(value_2508), ATTR_PLAIN, AT_INT},
    {ATTR_BLOCK_HEIGHT, OWN(block_height), ATTR_PLAIN, AT_INT},
    {ATTR_TABLE_WIDTH, OWN(table_width), ATTR_PLAIN, AT_INT},
    {ATTR_TABLE_X, OWN(table_x), ATTR_PLAIN, AT_INT},
    {ATTR_TABLE_Y, OWN(table_y), ATTR_PLAIN, AT_INT},
    {ATTR_REGION_SWITCH, OWN(region_switch), ATTR_PLAIN, AT_FLAG},
    {ATTR_REPLAY_CELLS, OWN(replay_cells), ATTR_PLAIN, AT_INT},
    {ATTR_COLUMN_CELLS, OWN(column_cells), ATTR_PLAIN, AT_POINTER},
    {ATTR_GROUP_RECORD, OWN(group_record), ATTR_PLAIN, AT_POINTER},
    {ATTR_LAYOUT_FLAG, OWN(layout_flag), ATTR_PLAIN, AT_INT},
    {ATTR_TABLE_6152, OWN(value_6152), ATTR_PLAIN, AT_INT},
    {ATTR_PANEL_NUMBER, OWN(panel_number), ATTR_PLAIN, AT_INT},
    {ARG_TABLE_LABEL, OWN(label_555), ATTR_OWNED, AT_TEXT},
    {ARG_SOURCE_LABEL, OWN(label_6274), ATTR_OWNED, AT_TEXT},
    {ATTR_TABLE_3034, OWN(value_3034), ATTR_PLAIN, AT_INT},
    {ATTR_HANDED_OBJECT, OWN(handed_object), ATTR_PLAIN, AT_OBJECT},
    {ATTR_SECOND_REGION, OWN(second_region), ATTR_PLAIN, AT_OBJECT},
    {ATTR_SECOND_REGION_RECORD, OWN(second_region_record), ATTR_PLAIN, AT_POINTER},
    {ATTR_FIRST_REGION, OWN(first_region), ATTR_PLAIN, AT_OBJECT},
    {ATTR_FIRST_REGION_RECORD, OWN(first_region_record), ATTR_PLAIN, AT_POINTER},
    {ATTR_CHILD_TABLE, OWN(child_table), ATTR_PLAIN, AT_OBJECT},
    // Read by the rows; the host's table does not keep it.
    {ATTR_TABLE_NO_SPAN, OWN(no_span), ATTR_PLAIN, AT_INT},
    // Read by the cells: the section the arriving rows belong to.
    {ARG_SECTION, OWN(section), ATTR_PLAIN, AT_INT},
};
static_assert(row_count(kAttributes) == 24);
#undef OWN

}  // namespace

Status script_table_define_class(ClassRequest* request) {
  // Static, so the spec and the tables it points to outlive this call. The instance size covers
  // the whole record with the parents' parts, because an object of this class is one block shared
  // by all of them.
  static constexpr ClassSpec kSpec = {.family = "SCRIPT",
                                      .class_name = "TABLE",
                                      .parent = "TAGSET.TABLE",
                                      .module_text = kModuleText,
                                      .methods = kMethods,
                                      .method_count = row_count(kMethods),
                                      .attributes = kAttributes,
                                      .attribute_count = row_count(kAttributes),
                                      .instance_size = sizeof(ScriptTableRecord)};
  return class_define(request, kSpec);
}

}  // namespace qor::script
