// The generic table, its rows and cells (ZODIR.TABLE, ZODIR.TROW,
// ZODIR.TCELL): a table of a document's family is made at the document's
// table start, filled with columns, rows and cells, and at the table end
// played through its numbered methods, each invoked on the object itself so
// that a destination's table, row and cell classes see every step.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <deque>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "common/abi/document.h"
#include "common/abi/measured.h"
#include "common/abi/script_table.h"
#include "common/abi/tagset_table.h"
#include "common/abi/vocabulary.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/measured/markup_document.h"
#include "host/output/output.h"

namespace qor::host {
namespace {

// True for the host's markup document (the measured destination's).
bool markup_document_of(void* doc) {
  for (const HostClass* c = doc != nullptr ? class_of(object_class(doc)) : nullptr; c != nullptr;
       c = c->parent) {
    if (c->full == "MARKUP.DOCUMENT") return true;
  }
  return false;
}

// What a row keeps beside its record: its cells and their texts, released
// with the row.
struct RowStore {
  std::vector<void*> cells;
  std::deque<std::string> texts;
};

// What a table keeps beside its record: its columns, texts, column objects
// and rows by section, and each row's cells.
struct TableState {
  void* building_row = nullptr;    // the row a document's 835 opened
  int32_t section = SECTION_BODY;  // where a document's rows go (831)
  std::deque<TableColumnRecord> columns;
  std::deque<std::string> texts;
  std::vector<void*> column_objects;
  std::vector<void*> rows[3];  // head, body, foot
  // The rows of each section as the measured table reads and shortens them
  // (a view of `rows`); attached to a GENDOC table that lays its rows out.
  PtrArray sections[3] = {};
  bool sections_attached = false;
  bool widths_fixed = false;  // the columns' widths, at the first paneling pass
  std::deque<RowStore> row_stores;
  std::vector<RowStore*> free_stores;  // of rows released
  bool started = false;
  bool playing = false;  // play_table is writing the table
  // The table's opening (columns, column specifications, head rows, body
  // open) went out before its end: its filler plays each body row as it is
  // complete and releases it. `play_status` is the first failure of those
  // steps.
  bool opened = false;
  Status play_status = ST_OK;
  // The table's class ran its start once more at its start (a destination's
  // table opening its events): it writes each step as the document hands it
  // over, so its rows are released after their end and it is not played.
  bool writes_as_it_goes = false;
  // Whether the document hands the table each call: a table that writes
  // as it goes, or one that collects (its cells gather their texts).
  bool takes_calls(const ZodirTablePart* t) const { return writes_as_it_goes || t->mode != 0; }
  // Placing a row's cells: the column after the row's last cell, and per
  // column the rows below that a row span above still covers.
  int32_t next_column = 1;
  std::vector<int32_t> covered;
  // The row and cell classes of the table's family, found at the first row
  // and cell: a table makes one object a cell.
  const ClassNode* row_class = nullptr;
  const ClassNode* cell_class = nullptr;
};

// A new object of the class `name` of `of`'s family, else of the nearest
// family up `of`'s class chain that has one; found once per table.
Status family_object_new(void* of, const ClassNode** found, const char* name, void** out) {
  *out = nullptr;
  if (*found == nullptr) {
    Status s = ST_NOT_FOUND;
    for (const HostClass* c = class_of(object_class(of)); c != nullptr; c = c->parent) {
      s = class_find(c->family, name, found);
      if (!status_failed(s)) break;
    }
    if (status_failed(s)) return s;
  }
  return object_new_of_class(*found, out);
}

TableState* state_of(void* table) {
  return static_cast<TableState*>(part_of<ZodirTablePart>(table)->state);
}

// The rows a section still holds: a table that lays its rows out releases
// the ones it emitted from the front of its section arrays.
std::vector<void*>& section_synced(TableState* state, int32_t index) {
  std::vector<void*>& rows = state->rows[index];
  if (state->sections_attached) rows.resize(static_cast<size_t>(state->sections[index].count));
  return rows;
}

// The section's array view follows its rows after each change.
void section_view_update(TableState* state, int32_t index) {
  std::vector<void*>& rows = state->rows[index];
  PtrArray& a = state->sections[index];
  a.entries = rows.data();
  a.count = static_cast<int32_t>(rows.size());
  a.capacity = static_cast<int32_t>(rows.capacity());
}

void section_push(TableState* state, int32_t index, void* row) {
  section_synced(state, index).push_back(row);
  section_view_update(state, index);
}

void section_erase(TableState* state, int32_t index, void* row) {
  std::erase(section_synced(state, index), row);
  section_view_update(state, index);
}

// The documents' open tables, innermost last.
std::map<void*, std::vector<void*>>& table_stacks() {
  static std::map<void*, std::vector<void*>> stacks;
  return stacks;
}

int32_t int_record(int32_t count, ArgRecord* args, int16_t key, int32_t fallback) {
  const ArgRecord* r = arg_find(count, args, key);
  return r != nullptr && (r->type == AT_INT || r->type == AT_FLAG) ? r->as_int() : fallback;
}

void* object_record(int32_t count, ArgRecord* args, int16_t key) {
  const ArgRecord* r = arg_find(count, args, key);
  return r != nullptr && r->type == AT_OBJECT ? r->as_ptr() : nullptr;
}

// The cells a row keeps, in column order.
std::vector<void*>& row_cells_of(void* row) {
  return static_cast<RowStore*>(part_of<ZodirRowPart>(row)->state)->cells;
}

// A row and its cells go; the row's store is kept by its table for the
// next row, so a table that releases its rows as it goes stays small.
void row_destroy(void* row) {
  auto* r = part_of<ZodirRowPart>(row);
  auto* store = static_cast<RowStore*>(r->state);
  if (store == nullptr) {
    // A row made elsewhere and adopted by the table holds its own cells.
    for (int32_t i = 0; i < r->cell_count; ++i) destroy_object(r->cells[i]);
  } else {
    for (void* cell : store->cells) destroy_object(cell);
    store->cells.clear();
    store->texts.clear();
    if (r->table != nullptr && state_of(r->table) != nullptr) {
      state_of(r->table)->free_stores.push_back(store);
    }
    r->state = nullptr;
  }
  r->cells = nullptr;
  r->cell_count = 0;
  destroy_object(row);
}

// The page-layout records the host gives collecting documents whose tables
// are cut into pages (TABLEPAGES), released with the document's tables.
std::map<void*, PageLayoutRecord>& page_layouts() {
  static std::map<void*, PageLayoutRecord> layouts;
  return layouts;
}

// The document's page-layout record (2842), null when it keeps none.
const PageLayoutRecord* layout_of(void* document) {
  if (document == nullptr || attribute_row_find(document, ARG_LAYOUT_RECORD) == nullptr) {
    return nullptr;
  }
  ArgRecord r = arg_pointer(ARG_LAYOUT_RECORD, nullptr);
  if (status_failed(object_get_attributes(document, 1, &r)) || r.type != AT_POINTER) return nullptr;
  return static_cast<const PageLayoutRecord*>(r.as_ptr());
}

// Under TABLEPAGES a collecting document without a page-layout record gets
// one that cuts its collected tables into pages.
void page_layout_give(void* document) {
  if (!table_pages_on() || layout_of(document) != nullptr ||
      attribute_row_find(document, ARG_LAYOUT_RECORD) == nullptr) {
    return;
  }
  PageLayoutRecord& layout = page_layouts()[document];
  layout = PageLayoutRecord{};
  layout.flags = kLayoutPaginates;
  layout.entry_count = kLayoutNoEntries;
  ArgRecord r = arg_pointer(ARG_LAYOUT_RECORD, &layout);
  if (status_failed(object_set_attributes(document, 1, &r)) || layout_of(document) != &layout) {
    page_layouts().erase(document);
  }
}

// The pending source records of the documents' next tables.
std::map<void*, TableSource>& pending_sources() {
  static std::map<void*, TableSource> sources;
  return sources;
}

// The source record a document's `source` asked for, on its next table.
void source_apply(void* table, TableState* state) {
  auto* t = part_of<ZodirTablePart>(table);
  auto& pending = pending_sources();
  auto it = pending.find(t->context.document);
  if (it == pending.end()) return;
  const TableSource source = std::move(it->second);
  pending.erase(it);
  auto keep = [&](const std::string& text) {
    const std::string& kept = state->texts.emplace_back(text);
    return CountedText{kept.size(), kept.data()};
  };
  if (!source.label.empty()) t->label = keep(source.label);
  for (size_t i = 0; i < std::size(t->notes); ++i) {
    if (!source.notes[i].empty()) t->notes[i] = keep(source.notes[i]);
  }
  t->just_code = source.just;
  t->band_code = source.band;
  if (source.has_width) t->source_value = arg_double(0, source.width);
}

// 829 to 834 (and 831 with 858 or a first integer): where the rows that
// follow go. A section's end sends them back to the body.
int32_t section_after(int32_t number, int32_t count, ArgRecord* args, int32_t section) {
  switch (number) {
    case MID_HEAD_START:
      return SECTION_HEAD;
    case MID_FOOT_START:
      return SECTION_FOOT;
    case MID_SECTION_START: {
      const ArgRecord* r = arg_find(count, args, ARG_SECTION);
      if (r == nullptr && count > 0 && args[0].type == AT_INT) r = &args[0];
      if (r != nullptr && r->as_int() >= SECTION_HEAD && r->as_int() <= SECTION_FOOT) {
        return r->as_int();
      }
      return SECTION_BODY;
    }
    case MID_HEAD_END:
    case MID_SECTION_END:
    case MID_FOOT_END:
      return SECTION_BODY;
    default:
      return section;
  }
}

// --- ZODIR.TABLE

Status table_create(void* first, const BindingData* data, int32_t, int32_t count, ArgRecord* args) {
  void* table = nullptr;
  const Status s = create_through_parent(first, data, count, args, &table);
  if (status_failed(s)) return s;
  part_of<ZodirTablePart>(table)->state = new TableState;
  return s;
}

Status table_destroy(void* table, const BindingData* data, int32_t, int32_t count,
                     ArgRecord* args) {
  auto* t = part_of<ZodirTablePart>(table);
  if (auto* state = static_cast<TableState*>(t->state); state != nullptr) {
    for (int32_t index = 0; index < 3; ++index) {
      for (void* row : section_synced(state, index)) row_destroy(row);
    }
    for (void* c : state->column_objects) destroy_object(c);
    delete state;
    t->state = nullptr;
  }
  return destroy_through_parent(table, data, count, args);
}

// The table start: kind, number, label, enclosing table, delegate view,
// depth and document from the records. A start without a record keeps what
// the table has: a destination's table open runs this start once more with
// none of them.
Status table_start_method(void* table, const BindingData*, int32_t, int32_t count,
                          ArgRecord* args) {
  auto* t = part_of<ZodirTablePart>(table);
  const bool first = state_of(table) == nullptr || !state_of(table)->started;
  t->kind = int_record(count, args, ARG_TABLE_KIND, first ? TABLE_KIND_PLAIN : t->kind);
  t->number = int_record(count, args, ARG_TABLE_NUMBER, t->number);
  t->depth = int_record(count, args, ARG_DEPTH, t->depth);
  if (void* e = object_record(count, args, ARG_ENCLOSING_TABLE); e != nullptr) t->enclosing = e;
  if (void* v = object_record(count, args, ARG_DELEGATE_VIEW); v != nullptr) t->delegate = v;
  if (void* d = object_record(count, args, ARG_DOCUMENT); d != nullptr) t->context.document = d;
  // The output driver whose settings the table reads: the one given, else
  // the one that made its document.
  if (void* o = object_record(count, args, ARG_OWNER); o != nullptr) t->driver = o;
  if (t->driver == nullptr && t->context.document != nullptr &&
      attribute_row_find(t->context.document, ARG_OWNER) != nullptr) {
    t->driver = generic_document_part(t->context.document)->owner;
  }
  std::string_view label;
  if (record_text(arg_find(count, args, ARG_TABLE_LABEL), &label) && state_of(table) != nullptr) {
    const std::string& kept = state_of(table)->texts.emplace_back(label);
    t->label = CountedText{kept.size(), kept.data()};
  }
  if (TableState* state = state_of(table); state != nullptr) {
    if (first) source_apply(table, state);
    if (!first && !state->playing) state->writes_as_it_goes = true;
    state->started = true;
  }
  return ST_OK;
}

// 829 to 834 on the table: the section of the rows that follow.
Status table_section(void* table, const BindingData*, int32_t number, int32_t count,
                     ArgRecord* args) {
  if (TableState* state = state_of(table); state != nullptr) {
    state->section = section_after(number, count, args, state->section);
    std::fill(state->covered.begin(), state->covered.end(), 0);
  }
  return ST_OK;
}

// 835 on the table: a row of the current section, the table's current row,
// started with the caller's records.
Status table_row_begin(void* table, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  TableState* state = state_of(table);
  if (state == nullptr) return ST_OK;
  void* row = table_row_add(table, state->section);
  if (row == nullptr) return ST_CREATE_FAILED;
  part_of<ZodirTablePart>(table)->current_row = row;
  part_of<ZodirTablePart>(table)->current_cell = nullptr;
  state->next_column = 1;
  return invoke_method(row, nullptr, MID_ROW_START, count, args);
}

// 837 on the table: the current row ends; it stays current for the row's
// end events. The row spans above count one row down.
Status table_row_finish(void* table, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  void* row = part_of<ZodirTablePart>(table)->current_row;
  if (row == nullptr) return ST_OK;
  if (TableState* state = state_of(table); state != nullptr) {
    for (int32_t& c : state->covered) c = c > 0 ? c - 1 : 0;
  }
  const Status s = invoke_method(row, nullptr, MID_ROW_END, count, args);
  return s == ST_NO_METHOD ? ST_OK : s;
}

// A cell of the current row from a document's records: its text (287 or
// 153; a double is written as a number), header flag, event, missing letter
// and style element.
CellContent cell_from_records(int32_t count, ArgRecord* args, std::string* number_text) {
  CellContent cell;
  ArgScan scan(count, args);
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
    std::string_view text;
    switch (r->key) {
      case ARG_VALUE:
      case ARG_TEXT:
        if (r->type == AT_DOUBLE) {
          char buffer[40];
          std::snprintf(buffer, sizeof buffer, "%.15g", r->as_double());
          *number_text = buffer;
          cell.text = *number_text;
          cell.numeric = true;
          cell.value = r->as_double();
        } else if (record_text(r, &text)) {
          cell.text = text;
        }
        break;
      case ARG_HEADER_CELL:
        cell.header = r->as_int() != 0;
        break;
      case ARG_CELL_EVENT:
        cell.event = r->as_int();
        break;
      case ARG_FLAG_MISSING:
        if (record_text(r, &text) && !text.empty()) cell.missing = text[0];
        break;
      case ARG_STYLE_ELEMENT:
        if (record_text(r, &text)) cell.style_element = text;
        break;
      default:
        break;
    }
  }
  return cell;
}

// A new cell of the current row, placed at the first column the caller
// names (840), else at the next column no row span from above covers; it
// spans to the last column named (841), else the columns 842 gives, and the
// rows 843 gives. A column skipped before it is where its gap starts (1698).
// A cell with no open row, or past the last column declared, is refused.
Status cell_place(void* table, int32_t count, ArgRecord* args, void** out) {
  *out = nullptr;
  auto* t = part_of<ZodirTablePart>(table);
  TableState* state = state_of(table);
  void* row = t->current_row;
  if (state == nullptr || row == nullptr) return ST_ARG_REJECTED;
  const auto columns = static_cast<int32_t>(state->columns.size());
  state->covered.resize(state->columns.size(), 0);
  int32_t next = state->next_column;
  while (next <= columns && state->covered[next - 1] > 0) ++next;
  int32_t first = int_record(count, args, ARG_COLUMN_NUMBER, next);
  if (first < 1) first = next;
  int32_t span = int_record(count, args, ARG_SPAN_COLUMNS, 1);
  if (const int32_t last = int_record(count, args, ARG_LAST_COLUMN, 0); last >= first) {
    span = last - first + 1;
  }
  if (span < 1) span = 1;
  if (columns > 0 && first <= columns && int64_t{first} + span - 1 > columns) {
    span = columns - first + 1;
  }
  if (columns > 0 && first > columns) return ST_ARG_REJECTED;
  int32_t rows = int_record(count, args, ARG_SPAN_ROWS, 1);
  if (rows < 1) rows = 1;

  std::string number_text;
  CellContent content = cell_from_records(count, args, &number_text);
  // A cell written as it goes takes its texts through the document; the
  // table keeps none of a cell it releases.
  if (state->writes_as_it_goes) content.text = {};
  void* cell = table_cell_add(row, content);
  if (cell == nullptr) return ST_CREATE_FAILED;
  auto* c = part_of<ZodirCellPart>(cell);
  c->column_number = first;
  c->span_columns = span;
  c->span_rows = rows;
  c->column = first <= columns ? &state->columns[first - 1] : nullptr;
  if (c->column != nullptr) {
    c->column->column_span = span;
    c->column->row_span = rows;
    for (int32_t k = first; k < first + span; ++k) {
      TableColumnRecord& col = state->columns[k - 1];
      col.span_next = k + 1 < first + span ? &state->columns[k] : nullptr;
      // This row and the ones below; each row end counts one off.
      if (rows > 1) state->covered[k - 1] = std::max(state->covered[k - 1], rows);
    }
    if (first > next && next <= columns && attribute_row_find(cell, ATTR_CELL_GAP) != nullptr) {
      ArgRecord gap = arg_pointer(ATTR_CELL_GAP, &state->columns[next - 1]);
      object_set_attributes(cell, 1, &gap);
    }
  }
  state->next_column = static_cast<int32_t>(std::min<int64_t>(int64_t{first} + span, INT32_MAX));
  t->current_cell = cell;
  part_of<ZodirRowPart>(row)->current_cell = cell;
  *out = cell;
  return ST_OK;
}

// The cell start on the table: the cell keeps the event it fires, the one
// the caller names, else the header or data cell's.
// A table that writes as it goes makes the cell here, in its current row.
Status table_cell_start(void* table, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  void* cell = object_record(count, args, ARG_MAIN);
  const TableState* state = state_of(table);
  if (cell == nullptr && state != nullptr && state->takes_calls(part_of<ZodirTablePart>(table)) &&
      !state->playing) {
    const Status s = cell_place(table, count, args, &cell);
    if (status_failed(s)) return s;
  }
  if (cell == nullptr) cell = part_of<ZodirTablePart>(table)->current_cell;
  if (cell == nullptr) return ST_OK;
  int32_t event = int_record(count, args, ARG_CELL_EVENT, -1);
  if (event == -1) {
    event = int_record(count, args, ARG_HEADER_CELL, 0) != 0 ? EVENT_HEADER_CELL : EVENT_DATA_CELL;
  }
  ArgRecord records[] = {arg_int(ARG_CELL_EVENT, event), arg_ref(ARG_MORE, args, count)};
  return invoke_method(cell, nullptr, MID_CELL_START, 2, records);
}

// 847 on the table: the current cell ends; it stays current for its end
// events.
Status table_cell_finish(void* table, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  void* cell = part_of<ZodirTablePart>(table)->current_cell;
  if (cell == nullptr) return ST_OK;
  const Status s = invoke_method(cell, nullptr, MID_CELL_END, count, args);
  return s == ST_NO_METHOD ? ST_OK : s;
}

// Row steps on the table reach its current row. A played table opens all
// the row's cells at once; a table that writes as it goes opens its current
// cell, with its index in the row.
Status table_row_step(void* table, const BindingData*, int32_t number, int32_t count,
                      ArgRecord* args) {
  auto* t = part_of<ZodirTablePart>(table);
  void* row = t->current_row;
  if (row == nullptr) return ST_OK;
  const TableState* state = state_of(table);
  const bool at_once = state == nullptr || state->playing || !state->writes_as_it_goes;
  if (number == MID_CELL_OPEN && at_once) {
    return invoke_method(row, nullptr, MID_ROW_CELLS, count, args);
  }
  if ((number == MID_CELL_OPEN || number == MID_CELL_CLOSE) && !at_once) {
    const std::vector<void*>& cells = row_cells_of(row);
    const auto at = std::find(cells.begin(), cells.end(), t->current_cell);
    if (at == cells.end()) return ST_OK;
    ArgRecord records[] = {arg_int(ARG_CELL_INDEX, static_cast<int32_t>(at - cells.begin())),
                           arg_ref(ARG_MORE, args, count)};
    return invoke_method(row, nullptr, number, 2, records);
  }
  return invoke_method(row, nullptr, number, count, args);
}

Status method_nothing(void*, const BindingData*, int32_t, int32_t, ArgRecord*) {
  return ST_OK;
}

// 5168: the table's delegate view, when it has one, writes the column
// specifications (the table view its colspecs, the print view its
// headings); a view that writes none is no step.
Status table_colspecs(void* table, const BindingData*, int32_t, int32_t, ArgRecord*) {
  void* delegate = part_of<ZodirTablePart>(table)->delegate;
  if (delegate == nullptr) return ST_OK;
  const Status s = invoke_method(delegate, nullptr, MID_COLSPECS_WRITE, 0, nullptr);
  return s == ST_NO_METHOD ? ST_OK : s;
}

// --- ZODIR.TROW

Status row_start(void* row, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  auto* r = part_of<ZodirRowPart>(row);
  r->event = int_record(count, args, ARG_CELL_EVENT, r->event);
  r->section = int_record(count, args, ARG_SECTION, r->section);
  return ST_OK;
}

// Opens and closes each cell in column order, each the current cell.
Status row_cells(void* row, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  auto* r = part_of<ZodirRowPart>(row);
  for (int32_t i = 0; i < r->cell_count; ++i) {
    r->current_cell = r->cells[i];
    if (r->table != nullptr) part_of<ZodirTablePart>(r->table)->current_cell = r->cells[i];
    ArgRecord records[] = {arg_int(211, i), arg_ref(ARG_MORE, args, count)};
    Status s = invoke_method(row, nullptr, MID_CELL_OPEN, 2, records);
    if (status_failed(s)) return s;
    s = invoke_method(row, nullptr, MID_CELL_CLOSE, 2, records);
    if (status_failed(s)) return s;
  }
  return ST_OK;
}

Status row_cell_step(void* row, const BindingData*, int32_t number, int32_t count,
                     ArgRecord* args) {
  void* cell = part_of<ZodirRowPart>(row)->current_cell;
  if (cell == nullptr) return ST_OK;
  return invoke_method(cell, nullptr, number, count, args);
}

// --- ZODIR.TCELL

Status cell_start(void* cell, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  auto* c = part_of<ZodirCellPart>(cell);
  c->event = int_record(count, args, ARG_CELL_EVENT, c->event);
  return ST_OK;
}

// Fires the cell's event on the document: its text, type, missing letter,
// place and style, then the table's records.
Status cell_open(void* cell, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  auto* c = part_of<ZodirCellPart>(cell);
  if (c->document == nullptr) return ST_OK;
  // A cell that no cell start reached fires the header or data cell's event.
  if (c->event < 0) c->event = c->header != 0 ? EVENT_HEADER_CELL : EVENT_DATA_CELL;
  const bool numeric =
      c->header == 0 && (c->numeric != 0 || (c->column != nullptr && c->column->type == 2));
  // At most ten records: made in place, one event a cell.
  ArgRecord records[10];
  int32_t n = 0;
  records[n++] = arg_int(ARG_MAIN, c->event);
  records[n++] = arg_text(ARG_VALUE, c->text.text, static_cast<uint32_t>(c->text.length));
  records[n++] = arg_int(ARG_TYPE, numeric ? AT_DOUBLE : AT_TEXT);
  if (c->missing != 0) records[n++] = arg_text(ARG_FLAG_MISSING, &c->missing, 1);
  records[n++] = arg_int(ARG_COLUMN_NUMBER, c->column_number);
  records[n++] = arg_int(ARG_ROW_NUMBER, c->row_number);
  records[n++] = arg_int(ARG_SPAN_COLUMNS, c->span_columns);
  records[n++] = arg_int(ARG_SPAN_ROWS, c->span_rows);
  if (c->style_element.length > 0) {
    records[n++] = arg_text(ARG_STYLE_ELEMENT, c->style_element.text,
                            static_cast<uint32_t>(c->style_element.length));
  }
  records[n++] = arg_ref(ARG_MORE, args, count);
  return invoke_method(c->document, nullptr, MID_EVENT, n, records);
}

Status cell_close(void* cell, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  auto* c = part_of<ZodirCellPart>(cell);
  if (c->document == nullptr) return ST_OK;
  ArgRecord records[] = {arg_int(ARG_MAIN, c->event), arg_int(ARG_FINISH, 1),
                         arg_ref(ARG_MORE, args, count)};
  return invoke_method(c->document, nullptr, MID_EVENT, 3, records);
}

// --- playing a table

// The row event of the table's event row (attribute 1467), -1 without one.
int32_t row_event(void* table) {
  if (attribute_row_find(table, ARG_EVENT_ROW) == nullptr) return -1;
  ArgRecord r = arg_pointer(ARG_EVENT_ROW, nullptr);
  if (status_failed(object_get_attributes(table, 1, &r)) || r.as_ptr() == nullptr) return -1;
  return static_cast<const int32_t*>(r.as_ptr())[kEventRowRowColumn];
}

Status play_row(void* table, void* row) {
  auto* t = part_of<ZodirTablePart>(table);
  auto* r = part_of<ZodirRowPart>(row);
  t->current_row = row;
  ArgRecord section = arg_int(ARG_SECTION, r->section);
  ArgRecord start[2];
  int32_t n_start = 0;
  if (const int32_t event = row_event(table); event >= 0) {
    start[n_start++] = arg_int(ARG_CELL_EVENT, event);
  }
  start[n_start++] = section;
  Status s = invoke_method(row, nullptr, MID_ROW_START, n_start, start);
  for (int32_t i = 0; i < r->cell_count && !status_failed(s); ++i) {
    auto* c = part_of<ZodirCellPart>(r->cells[i]);
    ArgRecord records[3] = {arg_object(ARG_MAIN, r->cells[i]), arg_int(ARG_HEADER_CELL, c->header)};
    const int32_t n = c->event >= 0 ? 3 : 2;
    if (c->event >= 0) records[2] = arg_int(ARG_CELL_EVENT, c->event);
    s = invoke_method(table, nullptr, MID_CELL_START, n, records);
  }
  if (!status_failed(s)) s = invoke_method(table, nullptr, MID_ROW_OPEN, 1, &section);
  ArgRecord depth = arg_int(ARG_DEPTH, t->depth);
  if (!status_failed(s)) s = invoke_method(table, nullptr, MID_CELL_OPEN, 1, &depth);
  if (!status_failed(s)) s = invoke_method(table, nullptr, MID_ROW_CLOSE, 1, &section);
  if (!status_failed(s)) s = invoke_method(row, nullptr, MID_ROW_END, 1, &section);
  t->current_row = nullptr;
  t->current_cell = nullptr;
  return s;
}

// Invokes a table method with no records; a method that no class binds is
// no step for this table.
Status step(void* table, int32_t number) {
  const Status s = invoke_method(table, nullptr, number, 0, nullptr);
  return s == ST_NO_METHOD ? ST_OK : s;
}

// True for a table the host plays at its end; a table that lays its rows
// out renders them itself, one that writes as it goes wrote them already.
bool played_at_end(void* table) {
  const TableState* state = state_of(table);
  return state != nullptr && !state->sections_attached && !state->writes_as_it_goes &&
         !table_renders_collected(table);
}

// The table's opening: its open, columns, column specifications, head rows
// and the body's open.
Status play_opening(void* table, TableState* state) {
  state->playing = true;
  Status s = step(table, MID_TABLE_OPEN);
  for (TableColumnRecord& c : state->columns) {
    if (status_failed(s)) return s;
    ArgRecord records[] = {arg_pointer(ARG_MAIN, &c), arg_int(ARG_COLUMN_NUMBER, c.number)};
    s = invoke_method(table, nullptr, MID_TABLE_COLUMN, 2, records);
  }
  if (!status_failed(s)) s = step(table, MID_COLSPECS_WRITE);
  if (!status_failed(s)) s = step(table, MID_HEAD_OPEN);
  for (void* row : section_synced(state, SECTION_HEAD - 1)) {
    if (status_failed(s)) break;
    s = play_row(table, row);
  }
  if (!status_failed(s)) s = step(table, MID_HEAD_CLOSE);
  if (!status_failed(s)) s = step(table, MID_BODY_OPEN);
  return s;
}

Status play_table(void* table) {
  TableState* state = state_of(table);
  // A table that lays its rows out renders them itself at its end.
  if (state->sections_attached) return step(table, MID_TABLE_END);
  Status s = state->opened ? state->play_status : play_opening(table, state);
  if (status_failed(s)) return s;
  for (void* row : section_synced(state, SECTION_BODY - 1)) {
    if (status_failed(s)) break;
    s = play_row(table, row);
  }
  if (!status_failed(s)) s = step(table, MID_BODY_CLOSE);
  // A foot opens only when it has rows.
  if (!status_failed(s) && !state->rows[SECTION_FOOT - 1].empty()) {
    s = step(table, MID_FOOT_OPEN);
    for (void* row : section_synced(state, SECTION_FOOT - 1)) {
      if (status_failed(s)) break;
      s = play_row(table, row);
    }
    if (!status_failed(s)) s = step(table, MID_FOOT_CLOSE);
  }
  if (!status_failed(s)) s = step(table, MID_TABLE_CLOSE);
  if (!status_failed(s)) s = step(table, MID_TABLE_END);
  return s;
}

// A table that renders its collected rows ends page by page: while its
// output stays pending (3689) at the end of a page, the document breaks
// the page and the table goes on from its resume record. A call that
// leaves the table where it was ends the loop, so it always ends.
Status table_end_pages(void* document, void* table, int32_t count, ArgRecord* args) {
  Status s = invoke_method(table, nullptr, MID_TABLE_END, count, args);
  const auto* t = part_of<ZodirTablePart>(table);
  int32_t last_row = -1, last_panel = -1;
  while (!status_failed(s) && document != nullptr && t->resume_pending != 0 &&
         (t->resume_row != last_row || t->resume_panel != last_panel)) {
    last_row = t->resume_row;
    last_panel = t->resume_panel;
    s = invoke_method(document, nullptr, MID_PAGE_ADVANCE, 0, nullptr);
    if (!status_failed(s)) s = invoke_method(table, nullptr, MID_TABLE_END, count, args);
  }
  return s;
}

}  // namespace

Status document_table_start(void* document, int32_t count, ArgRecord* args, void** table) {
  *table = nullptr;
  const std::string family =
      document != nullptr ? class_of(object_class(document))->family : std::string("ZODIR");
  std::vector<ArgRecord> records = {arg_object(ARG_DOCUMENT, document)};
  auto& stack = table_stacks()[document];
  if (arg_find(count, args, ARG_ENCLOSING_TABLE) == nullptr && !stack.empty()) {
    records.push_back(arg_object(ARG_ENCLOSING_TABLE, stack.back()));
  }
  // A collecting document makes collecting tables.
  if (document != nullptr && arg_find(count, args, ARG_GENERIC_FLAVOUR) == nullptr &&
      attribute_row_find(document, ARG_GENERIC_FLAVOUR) != nullptr &&
      generic_document_part(document)->setting_5083 != 0) {
    records.push_back(arg_int(ARG_GENERIC_FLAVOUR, generic_document_part(document)->setting_5083));
    page_layout_give(document);
  }
  records.push_back(arg_ref(ARG_MORE, args, count));
  void* t = nullptr;
  Status s = object_new(family, "table", &t, static_cast<int32_t>(records.size()), records.data());
  if (status_failed(s)) return s;
  // A destination's table starts itself at creation; the generic one is
  // started here.
  if (state_of(t) != nullptr && !state_of(t)->started) {
    s = invoke_method(t, nullptr, MID_TABLE_START, static_cast<int32_t>(records.size()),
                      records.data());
    if (status_failed(s)) {
      destroy_object(t);
      return s;
    }
  }
  part_of<ZodirTablePart>(t)->context.document = document;
  stack.push_back(t);
  *table = t;
  if (ArgRecord* out = arg_find(count, args, ARG_OUT_OBJECT); out != nullptr) {
    *out = arg_object(ARG_OUT_OBJECT, t);
  }
  return ST_OK;
}

void* document_table_current(void* document) {
  auto& stacks = table_stacks();
  auto it = stacks.find(document);
  return it == stacks.end() || it->second.empty() ? nullptr : it->second.back();
}

Status document_table_end(void* document, void* table, int32_t count, ArgRecord* args) {
  auto& stacks = table_stacks();
  auto it = stacks.find(document);
  const bool stacked = it != stacks.end() && !it->second.empty();
  if (table == nullptr && !stacked) return ST_OK;
  if (table == nullptr) table = it->second.back();
  // A table the document's caller took off the stack (held back to be
  // written later) is still the document's current table; any other object
  // is no table of this document.
  const bool on_stack =
      stacked && std::find(it->second.begin(), it->second.end(), table) != it->second.end();
  const GenericDocumentPart* part = document != nullptr ? generic_document_part(document) : nullptr;
  if (!on_stack && (part == nullptr || part->current_table != table)) return ST_OK;
  if (on_stack) {
    std::erase(it->second, table);
    if (it->second.empty()) stacks.erase(it);
  }
  // A table that wrote as it went, or one that renders its collected rows
  // itself, ends with the caller's records; any other is played now.
  const TableState* state = state_of(table);
  const bool ends_itself =
      state != nullptr && (state->writes_as_it_goes || table_renders_collected(table));
  const Status s = ends_itself ? table_end_pages(document, table, count, args) : play_table(table);
  destroy_object(table);
  return s == ST_NO_METHOD ? ST_OK : s;
}

bool table_play_open(void* table, Status* status) {
  *status = ST_OK;
  TableState* state = state_of(table);
  if (!played_at_end(table) || state->playing || state->opened ||
      !state->rows[SECTION_BODY - 1].empty()) {
    return false;
  }
  state->opened = true;
  state->play_status = play_opening(table, state);
  *status = state->play_status;
  return true;
}

Status table_play_row(void* table, void* row) {
  TableState* state = state_of(table);
  if (state == nullptr || !state->opened || row == nullptr ||
      part_of<ZodirRowPart>(row)->section != SECTION_BODY) {
    return ST_ARG_REJECTED;
  }
  if (!status_failed(state->play_status)) state->play_status = play_row(table, row);
  section_erase(state, SECTION_BODY - 1, row);
  row_destroy(row);
  return state->play_status;
}

bool table_renders_collected(void* table) {
  if (table == nullptr) return false;
  const auto* t = part_of<ZodirTablePart>(table);
  if (t->mode == 0 || method_find(object_class(table), MID_COLLECTED_RENDER) == nullptr) {
    return false;
  }
  const PageLayoutRecord* layout = layout_of(t->context.document);
  return layout != nullptr && (layout->flags & kLayoutPaginates) != 0;
}

Status table_row_call(void* table, int32_t section, const std::vector<CellContent>& cells) {
  const bool edge = section == SECTION_HEAD || section == SECTION_FOOT;
  Status s = ST_OK;
  if (edge)
    s = invoke_method(table, nullptr, section == SECTION_HEAD ? MID_HEAD_START : MID_FOOT_START, 0,
                      nullptr);
  if (!status_failed(s)) s = invoke_method(table, nullptr, MID_ROW_START, 0, nullptr);
  for (const CellContent& cell : cells) {
    if (status_failed(s)) break;
    ArgRecord records[4] = {
        arg_text(ARG_VALUE, cell.text.data(), static_cast<uint32_t>(cell.text.size())),
        arg_int(ARG_HEADER_CELL, cell.header ? 1 : 0)};
    int32_t n = 2;
    if (cell.missing != 0) records[n++] = arg_text(ARG_FLAG_MISSING, &cell.missing, 1);
    if (!cell.style_element.empty()) {
      records[n++] = arg_text(ARG_STYLE_ELEMENT, cell.style_element.data(),
                              static_cast<uint32_t>(cell.style_element.size()));
    }
    s = invoke_method(table, nullptr, MID_CELL_START, n, records);
    // The typed value the text stands for stays with the cell.
    if (void* made = part_of<ZodirTablePart>(table)->current_cell;
        !status_failed(s) && made != nullptr) {
      part_of<ZodirCellPart>(made)->numeric = cell.numeric ? 1 : 0;
      part_of<ZodirCellPart>(made)->value = cell.value;
    }
    // The text goes into the open cell as a document writes it, so the
    // cell holds what it measures and renders.
    if (!status_failed(s) && !cell.text.empty()) {
      ArgRecord text =
          arg_text(ARG_TEXT, cell.text.data(), static_cast<uint32_t>(cell.text.size()));
      s = invoke_method(table, nullptr, MID_WRITE_TEXT, 1, &text);
    }
    if (!status_failed(s)) s = invoke_method(table, nullptr, MID_CELL_END, 0, nullptr);
  }
  if (!status_failed(s)) s = invoke_method(table, nullptr, MID_ROW_END, 0, nullptr);
  if (edge && !status_failed(s)) {
    s = invoke_method(table, nullptr, section == SECTION_HEAD ? MID_HEAD_END : MID_FOOT_END, 0,
                      nullptr);
  }
  return s;
}

Status document_table_hold(void* document, void* table, void** out_current) {
  *out_current = nullptr;
  auto& stacks = table_stacks();
  auto it = stacks.find(document);
  if (it == stacks.end()) return ST_NOT_FOUND;
  const auto at = std::find(it->second.begin(), it->second.end(), table);
  if (at == it->second.end()) return ST_NOT_FOUND;
  it->second.erase(at);
  if (!it->second.empty()) *out_current = it->second.back();
  if (it->second.empty()) stacks.erase(it);
  return ST_OK;
}

void document_table_source_set(void* document, TableSource source) {
  pending_sources()[document] = std::move(source);
}

void document_tables_release(void* document) {
  pending_sources().erase(document);
  if (auto at = page_layouts().find(document); at != page_layouts().end()) {
    ArgRecord r = arg_pointer(ARG_LAYOUT_RECORD, nullptr);
    if (layout_of(document) == &at->second) object_set_attributes(document, 1, &r);
    page_layouts().erase(at);
  }
  auto& stacks = table_stacks();
  auto it = stacks.find(document);
  if (it == stacks.end()) return;
  const std::vector<void*> open = std::move(it->second);
  stacks.erase(it);
  for (auto t = open.rbegin(); t != open.rend(); ++t) destroy_object(*t);
}

Status table_start(void* document, const TableStart& start, void** table) {
  void* out = nullptr;
  std::vector<ArgRecord> records = {
      arg_int(ARG_TABLE_KIND, start.kind), arg_int(ARG_TABLE_NUMBER, start.number),
      arg_text(ARG_TABLE_LABEL, start.label.data(), static_cast<uint32_t>(start.label.size())),
      arg_int(ARG_DEPTH, start.depth), arg_object(ARG_OUT_OBJECT, out)};
  if (start.enclosing != nullptr)
    records.push_back(arg_object(ARG_ENCLOSING_TABLE, start.enclosing));
  if (start.delegate_view != nullptr) {
    records.push_back(arg_object(ARG_DELEGATE_VIEW, start.delegate_view));
  }
  const auto n = static_cast<int32_t>(records.size());
  Status s = invoke_method(document, nullptr, MID_TABLE_START, n, records.data());
  if (s == ST_NO_METHOD) return document_table_start(document, n, records.data(), table);
  *table = status_failed(s) ? nullptr : arg_find(n, records.data(), ARG_OUT_OBJECT)->as_ptr();
  return s;
}

Status table_end(void* document, void* table) {
  ArgRecord record = arg_object(ARG_MAIN, table);
  const Status s = invoke_method(document, nullptr, MID_TABLE_END, 1, &record);
  return s == ST_NO_METHOD ? document_table_end(document, table) : s;
}

TableColumnRecord* table_column_add(void* table, std::string_view name, int32_t width, char just,
                                    int32_t type, int32_t decimals) {
  auto* t = part_of<ZodirTablePart>(table);
  TableState* state = state_of(table);
  if (state == nullptr) return nullptr;
  TableColumnRecord& c = state->columns.emplace_back();
  c.number = static_cast<int32_t>(state->columns.size());
  c.width = width;
  c.just = just;
  c.type = type;
  c.decimals = decimals;
  c.row_span = c.column_span = 1;
  c.column_group = -1;
  c.panel = -1;
  const std::string& kept = state->texts.emplace_back(name);
  void* column = nullptr;
  const CountedText text{kept.size(), kept.data()};
  if (!status_failed(object_new("ZODIR", "COLUMN", &column)) && column != nullptr) {
    *part_of<CountedText>(column) = text;
    state->column_objects.push_back(column);
  }
  c.column_object = column;
  if (state->columns.size() > 1) {
    state->columns[state->columns.size() - 2].next = &c;
    state->columns[state->columns.size() - 2].grid_next = &c;
    state->columns[state->columns.size() - 2].panel_next = &c;
  }
  if (t->first_column == nullptr) t->first_column = &c;
  t->current_column = &c;
  t->column_count = static_cast<int32_t>(state->columns.size());
  return &c;
}

void* table_row_add(void* table, int32_t section) {
  TableState* state = state_of(table);
  if (state == nullptr || section < SECTION_HEAD || section > SECTION_FOOT) return nullptr;
  auto* t = part_of<ZodirTablePart>(table);
  void* row = nullptr;
  if (status_failed(family_object_new(table, &state->row_class, "trow", &row)) || row == nullptr) {
    return nullptr;
  }
  auto* r = part_of<ZodirRowPart>(row);
  r->table = table;
  r->section = section;
  r->event = -1;
  r->document = t->context.document;
  r->context = &t->context;
  r->number = ++t->row_count;
  if (section == SECTION_HEAD) ++t->head_count;
  if (section == SECTION_BODY) ++t->body_count;
  // A row store a released row left is taken again, so that a table that
  // releases its rows as it goes keeps about a page of them.
  RowStore* store = nullptr;
  if (!state->free_stores.empty()) {
    store = state->free_stores.back();
    state->free_stores.pop_back();
  } else {
    store = &state->row_stores.emplace_back();
  }
  r->state = store;
  section_push(state, section - 1, row);
  return row;
}

Status table_row_built(void* table, int32_t section) {
  TableState* state = state_of(table);
  if (state == nullptr || !state->sections_attached) return ST_OK;
  ArgRecord record = arg_int(ARG_SECTION, section);
  const Status s = invoke_method(table, nullptr, MID_ROW_END, 1, &record);
  return s == ST_NO_METHOD ? ST_OK : s;
}

Status table_row_adopt(void* table, int32_t section, void* row) {
  TableState* state = state_of(table);
  if (state == nullptr || row == nullptr || section < SECTION_HEAD || section > SECTION_FOOT) {
    return ST_ARG_REJECTED;
  }
  section_push(state, section - 1, row);
  return ST_OK;
}

// The style a cell of a measuring table measures with; its natural width
// widens its column (the widest text and the widest word).
void* column_measure(void* document, TableColumnRecord* column, bool header, bool numeric_value,
                     std::string_view text, int32_t* natural) {
  const bool numeric = !header && (numeric_value || (column != nullptr && column->type == 2));
  ArgRecord* style = measured::markup_document_cell_style(document, header, numeric);
  if (style != nullptr && column != nullptr) {
    const measured::CellNatural n = measured::cell_natural_width(document, style, text);
    if (natural != nullptr) *natural = n.width;
    column->largest_width = std::max(column->largest_width, n.width);
    column->min_width = std::max(column->min_width, n.longest_word);
  }
  return style;
}

bool table_sizes_columns(void* table) {
  const TableState* state = state_of(table);
  return state != nullptr && state->sections_attached &&
         markup_document_of(part_of<ZodirTablePart>(table)->context.document);
}

Status table_column_texts(void* table, int32_t column, const std::vector<std::string_view>& texts) {
  TableState* state = state_of(table);
  if (state == nullptr || column < 1 || static_cast<size_t>(column) > state->columns.size()) {
    return ST_ARG_REJECTED;
  }
  if (!table_sizes_columns(table)) return ST_OK;
  void* document = part_of<ZodirTablePart>(table)->context.document;
  TableColumnRecord* c = &state->columns[static_cast<size_t>(column) - 1];
  for (std::string_view text : texts) column_measure(document, c, false, false, text, nullptr);
  return ST_OK;
}

void* table_cell_add(void* row, const CellContent& content) {
  auto* r = part_of<ZodirRowPart>(row);
  if (r->table == nullptr) return nullptr;
  TableState* state = state_of(r->table);
  void* cell = nullptr;
  if (status_failed(family_object_new(row, &state->cell_class, "tcell", &cell)) ||
      cell == nullptr) {
    return nullptr;
  }
  auto* c = part_of<ZodirCellPart>(cell);
  auto& store = *static_cast<RowStore*>(r->state);
  std::vector<void*>& cells = store.cells;
  cells.push_back(cell);
  r->cells = cells.data();
  r->cell_count = static_cast<int32_t>(cells.size());
  c->row = row;
  c->table = r->table;
  c->document = r->document;
  c->column_number = r->cell_count;
  c->row_number = r->number;
  c->span_columns = 1;
  c->span_rows = 1;
  c->header = content.header ? 1 : 0;
  c->event = content.event;
  c->missing = content.missing;
  c->numeric = content.numeric ? 1 : 0;
  c->value = content.value;
  size_t index = 0;
  for (TableColumnRecord& col : state->columns) {
    if (++index == static_cast<size_t>(r->cell_count)) c->column = &col;
  }
  // A table that lays its rows out measures every cell against its column:
  // a cell past the declared columns (a one-cell table, a ragged row) gets
  // a column of its own.
  if (c->column == nullptr && state->sections_attached) {
    c->column = table_column_add(r->table, "", 0, 'L', 1, 0);
  }
  // A table that lays its rows out measures its cells with the document's
  // cell styles.
  if (state->sections_attached && markup_document_of(c->document)) {
    c->style = column_measure(c->document, c->column, content.header, content.numeric, content.text,
                              &c->natural_width);
  }
  // A cell of a table that writes as it goes gets its text later, through
  // the document: no empty text is kept for it.
  if (!content.text.empty()) {
    const std::string& text = store.texts.emplace_back(content.text);
    c->text = CountedText{text.size(), text.data()};
  } else {
    c->text = CountedText{0, ""};
  }
  if (!content.style_element.empty()) {
    const std::string& style = store.texts.emplace_back(content.style_element);
    c->style_element = CountedText{style.size(), style.data()};
  }
  return cell;
}

// --- the generic document's table methods: building the current table

namespace {

void* current_table(void* document) {
  return document_table_current(document);
}

}  // namespace

Status document_table_start_method(void* document, const BindingData*, int32_t, int32_t count,
                                   ArgRecord* args) {
  void* table = nullptr;
  const Status s = document_table_start(document, count, args, &table);
  if (!status_failed(s)) generic_document_part(document)->current_table = table;
  return s;
}

Status document_table_end_method(void* document, const BindingData*, int32_t, int32_t count,
                                 ArgRecord* args) {
  const ArgRecord* given = arg_find(count, args, ARG_MAIN);
  void* table = given != nullptr && given->type == AT_OBJECT ? given->as_ptr() : nullptr;
  // {788: 0} writes the document's current table, which its caller may have
  // held back from the stack of open tables.
  if (table == nullptr && arg_find(count, args, MID_RENDER) != nullptr) {
    table = generic_document_part(document)->current_table;
  }
  const Status s = document_table_end(document, table, count, args);
  generic_document_part(document)->current_table = current_table(document);
  return s;
}

namespace {

// The current table when it takes the document's calls one by one.
void* calls_table(void* document) {
  void* table = current_table(document);
  const TableState* state = table != nullptr ? state_of(table) : nullptr;
  return state != nullptr && state->takes_calls(part_of<ZodirTablePart>(table)) ? table : nullptr;
}

// A body row of a table that writes as it goes is released after its end,
// so a long table takes no more memory than its longest row.
void written_row_release(void* table, void* row) {
  auto* t = part_of<ZodirTablePart>(table);
  TableState* state = state_of(table);
  auto* r = part_of<ZodirRowPart>(row);
  if (r->section != SECTION_BODY) return;
  section_erase(state, SECTION_BODY - 1, row);
  if (t->current_row == row) {
    t->current_row = nullptr;
    t->current_cell = nullptr;
  }
  if (state->building_row == row) state->building_row = nullptr;
  row_destroy(row);
}

}  // namespace

// 826 to 828 on a generic table: 827 declares a column (its name 646, width
// 3772, justification 273 and type 103); a table that writes as it goes
// writes its column specifications at 828.
Status document_column_method(void* document, const BindingData*, int32_t number, int32_t count,
                              ArgRecord* args) {
  void* table = current_table(document);
  if (table == nullptr) return ST_OK;
  if (number == MID_TABLE_COLUMN) {
    std::string_view name;
    record_text(arg_find(count, args, ARG_NAME_TEXT), &name);
    const ArgRecord* just = arg_find(count, args, ARG_JUST);
    char j = 'L';
    std::string_view jt;
    if (just != nullptr && just->type == AT_FLAG) j = static_cast<char>(just->value.flag);
    if (just != nullptr && record_text(just, &jt) && !jt.empty()) j = jt[0];
    return table_column_add(table, name, int_record(count, args, ARG_COLUMN_WIDTH, 0), j,
                            int_record(count, args, ARG_TYPE, 1), 0) != nullptr
               ? ST_OK
               : ST_CREATE_FAILED;
  }
  if (number == MID_COLSPECS_END && calls_table(document) != nullptr) {
    return invoke_method(table, nullptr, number, count, args);
  }
  return ST_OK;
}

// 831 and 832: rows that follow go to the section given (858, else the
// first integer), until the section ends.
Status document_section_method(void* document, const BindingData*, int32_t number, int32_t count,
                               ArgRecord* args) {
  void* table = current_table(document);
  if (table == nullptr) return ST_OK;
  if (calls_table(document) != nullptr) return invoke_method(table, nullptr, number, count, args);
  TableState* state = state_of(table);
  state->section = section_after(number, count, args, state->section);
  return ST_OK;
}

Status document_row_method(void* document, const BindingData*, int32_t number, int32_t count,
                           ArgRecord* args) {
  void* table = current_table(document);
  if (table == nullptr) return ST_OK;
  TableState* state = state_of(table);
  if (calls_table(document) != nullptr) {
    void* row = part_of<ZodirTablePart>(table)->current_row;
    const Status s = invoke_method(table, nullptr, number, count, args);
    if (number != MID_ROW_END || row == nullptr || status_failed(s)) return s;
    // The row's end events went out: a cell now has no row to go to.
    if (state->writes_as_it_goes) written_row_release(table, row);
    auto* t = part_of<ZodirTablePart>(table);
    if (t->current_row == row) t->current_row = t->current_cell = nullptr;
    return s;
  }
  if (number == MID_ROW_END) {
    state->building_row = nullptr;
    // A table that lays its rows out sees each row end: it may lay out and
    // release the rows it holds.
    if (!state->sections_attached) return ST_OK;
    const Status s = invoke_method(table, nullptr, MID_ROW_END, count, args);
    return s == ST_NO_METHOD ? ST_OK : s;
  }
  state->building_row = table_row_add(table, state->section);
  if (state->building_row == nullptr) return ST_CREATE_FAILED;
  part_of<ZodirRowPart>(state->building_row)->event = int_record(count, args, ARG_CELL_EVENT, -1);
  return ST_OK;
}

// 846 a cell of the current row; 839 a one-cell item: a cell of the open
// row, else a row of its own.
Status document_cell_method(void* document, const BindingData*, int32_t number, int32_t count,
                            ArgRecord* args) {
  void* table = current_table(document);
  if (table == nullptr) return ST_OK;
  if (number == MID_CELL_START && calls_table(document) != nullptr) {
    return invoke_method(table, nullptr, number, count, args);
  }
  TableState* state = state_of(table);
  std::string number_text;
  const CellContent cell = cell_from_records(count, args, &number_text);
  // A one-cell item in a table that declared no columns (a by-line, a page
  // number, a date) gets its one column.
  if (number == MID_TEXT_ITEM && state->columns.empty() &&
      table_column_add(table, cell.style_element,
                       std::max<int32_t>(1, static_cast<int32_t>(cell.text.size())), 'L', 1,
                       0) == nullptr) {
    return ST_CREATE_FAILED;
  }
  void* row = state->building_row;
  const bool own_row = row == nullptr && number == MID_TEXT_ITEM;
  if (row == nullptr) row = table_row_add(table, state->section);
  if (row == nullptr) return ST_CREATE_FAILED;
  if (!own_row && state->building_row == nullptr) state->building_row = row;
  return table_cell_add(row, cell) != nullptr ? ST_OK : ST_CREATE_FAILED;
}

Status document_cell_end_method(void* document, const BindingData*, int32_t number, int32_t count,
                                ArgRecord* args) {
  void* table = calls_table(document);
  if (table == nullptr) return ST_OK;
  const Status s = invoke_method(table, nullptr, number, count, args);
  // The cell's end events went out: a text now has no cell to go to.
  auto* t = part_of<ZodirTablePart>(table);
  if (t->current_row != nullptr) part_of<ZodirRowPart>(t->current_row)->current_cell = nullptr;
  t->current_cell = nullptr;
  return s;
}

namespace {

// --- GENDOC.TABLE: the panels of a measuring destination's table

GendocTablePart* gendoc_of(void* table) {
  return reinterpret_cast<GendocTablePart*>(
      reinterpret_cast<uint8_t*>(part_of<ZodirTablePart>(table)) + sizeof(ZodirTablePart));
}

// The panel a column belongs to, as its panel bits; panels past the 31st
// share the last bit.
int32_t panel_bit(size_t panel) {
  return static_cast<int32_t>(1u << std::min<size_t>(panel, 30));
}

// True for the host's markup document while its page writer lays its
// tables out as a grid from the cells' events (tables not laid out by the
// destination's own classes).
bool grid_tables(void* doc) {
  return markup_document_of(doc) && !measured::measured_module_tables();
}

Status gendoc_table_create(void* first, const BindingData* data, int32_t, int32_t count,
                           ArgRecord* args) {
  void* table = nullptr;
  const Status s = create_through_parent(first, data, count, args, &table);
  if (status_failed(s) || table == nullptr) return s;
  GendocTablePart* g = gendoc_of(table);
  g->flush_mode = 1;
  g->page_multiple = 1;
  // A table that lays its rows out itself reads them by section.
  TableState* state = state_of(table);
  void* doc = object_record(count, args, ARG_DOCUMENT);
  if (state != nullptr && !grid_tables(doc)) {
    state->sections_attached = true;
    g->head_rows = &state->sections[0];
    g->body_rows = &state->sections[1];
    g->extra_head_rows = &state->sections[2];
    if (markup_document_of(doc)) g->layout_flags = measured::measured_table_layout_flags();
  }
  return s;
}

// --- rows of a table that lays its rows out

// 855: the row is done with; its cells and the row go.
Status row_release(void* row, const BindingData*, int32_t, int32_t, ArgRecord*) {
  row_destroy(row);
  return ST_OK;
}

// 861: marks a row (the panel marks, or readies it to be measured again);
// a row asked whether it holds a mark (2361) answers no.
Status row_mark(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  if (ArgRecord* answer = arg_find(count, args, ARG_MARK_ANSWER); answer != nullptr) {
    *answer = arg_int(answer->key, 0);
  }
  return ST_OK;
}

// The body width the panels must fit: key 675 when given, else the measured
// document's, else no limit (one panel).
int32_t panels_body_width(void* table, int32_t count, ArgRecord* args) {
  if (const ArgRecord* r = arg_find(count, args, kSlotRightEdge.key); r != nullptr) {
    if (r->type == AT_INT && r->as_int() > 0) return r->as_int();
    if (r->type == AT_DIMENSION && r->as_double() >= 1 && r->as_double() < 2147483647.0) {
      return static_cast<int32_t>(r->as_double());
    }
  }
  void* doc = part_of<ZodirTablePart>(table)->context.document;
  for (const HostClass* c = doc != nullptr ? class_of(object_class(doc)) : nullptr; c != nullptr;
       c = c->parent) {
    if (c->full != "MARKUP.DOCUMENT") continue;
    const MeasuredDocState* st = markup_document_part(doc)->doc_state;
    if (st != nullptr && st->body_width > 0) return st->body_width;
    break;
  }
  return INT32_MAX;
}

// 1753: groups the columns into panels that fit the body width; each panel's
// columns are chained through panel_next and placed from the panel's left
// edge; panel 0 is selected.
Status gendoc_panels_compute(void* table, const BindingData*, int32_t, int32_t count,
                             ArgRecord* args) {
  TableState* state = state_of(table);
  if (state == nullptr) return ST_ARG_REJECTED;
  const int32_t body_width = panels_body_width(table, count, args);
  // The columns of a measured document's table are as wide as their cells'
  // text on one line, at least the widest word, at most a cap, with the
  // cell insets; fixed at the first pass so every page shows the same
  // panels.
  void* document = part_of<ZodirTablePart>(table)->context.document;
  if (state->sections_attached && !state->widths_fixed && markup_document_of(document)) {
    state->widths_fixed = true;
    const int32_t inset =
        markup_document_part(document)->doc_state != nullptr ? measured::cell_inset_x(document) : 0;
    const int32_t cap = std::min(measured::kColumnCap, body_width);
    for (TableColumnRecord& c : state->columns) {
      if (c.declared_width > 0) continue;
      c.left_pad = c.right_pad = inset;
      const int32_t natural = std::min(c.largest_width + 2 * inset, cap);
      c.width = std::max({natural, std::min(c.min_width + 2 * inset, body_width), 2 * inset + 1});
    }
  }
  std::vector<int32_t> widths;
  for (const TableColumnRecord& c : state->columns) {
    widths.push_back(std::max(1, c.declared_width > 0 ? c.declared_width : c.width));
  }
  const auto panels = table_panels_split(widths, body_width);
  for (size_t p = 0; p < panels.size(); ++p) {
    int32_t x = 0;
    for (int32_t i = panels[p].first; i < panels[p].second; ++i) {
      TableColumnRecord& c = state->columns[static_cast<size_t>(i)];
      c.panel = panel_bit(p);
      c.x_position = x;
      x += widths[static_cast<size_t>(i)];
      c.panel_next =
          i + 1 < panels[p].second ? &state->columns[static_cast<size_t>(i) + 1] : nullptr;
    }
  }
  GendocTablePart* g = gendoc_of(table);
  g->panel_count = static_cast<int32_t>(panels.size());
  g->current_panel = 0;
  part_of<ZodirTablePart>(table)->first_column =
      state->columns.empty() ? nullptr : &state->columns.front();
  return ST_OK;
}

// 5671 {panel, 0, out: first column}: the panel's columns become the table's.
Status gendoc_panel_select(void* table, const BindingData*, int32_t, int32_t count,
                           ArgRecord* args) {
  TableState* state = state_of(table);
  GendocTablePart* g = gendoc_of(table);
  if (state == nullptr || args == nullptr || count < 1 || args[0].as_int() < 0 ||
      args[0].as_int() >= std::max(1, g->panel_count)) {
    return ST_ARG_REJECTED;
  }
  const int32_t panel = args[0].as_int();
  TableColumnRecord* first = nullptr;
  for (TableColumnRecord& c : state->columns) {
    if (g->panel_count == 0 || (c.panel & panel_bit(static_cast<size_t>(panel))) != 0) {
      first = &c;
      break;
    }
  }
  part_of<ZodirTablePart>(table)->first_column = first;
  g->current_panel = panel;
  if (count >= 3) args[2] = arg_pointer(args[2].key, first);
  return ST_OK;
}

// 2635: tables begin at the body's left edge, so their rows take no offset.
Status gendoc_table_measure(void* table, const BindingData*, int32_t, int32_t, ArgRecord*) {
  gendoc_of(table)->measure_value = 0;
  return ST_OK;
}

// --- column sizing of the tables whose cells measure themselves

// The width the columns must fit: key 278 when given, else the document's
// current viewport's width, else no limit.
int32_t sizing_width(void* table, int32_t count, ArgRecord* args) {
  if (const ArgRecord* r = arg_find(count, args, ARG_WIDTH); r != nullptr) {
    const int32_t w = arg_whole_number(r, 0);
    if (w > 0) return w;
  }
  void* document = part_of<ZodirTablePart>(table)->context.document;
  if (document == nullptr) return INT32_MAX;
  ArgRecord viewport = arg_object(ATTR_DOC_VIEWPORT, nullptr);
  if (object_get_attributes(document, 1, &viewport) < 0 || arg_not_held(viewport) != 0 ||
      viewport.as_ptr() == nullptr) {
    return INT32_MAX;
  }
  ArgRecord width = arg_int(ARG_WIDTH, 0);
  if (object_get_attributes(viewport.as_ptr(), 1, &width) < 0 || arg_not_held(width) != 0) {
    return INT32_MAX;
  }
  const int32_t w = arg_whole_number(&width, 0);
  return w > 0 ? w : INT32_MAX;
}

}  // namespace

std::vector<int32_t> table_column_widths(const std::vector<int32_t>& preferred,
                                         const std::vector<int32_t>& minimum, int32_t width,
                                         std::vector<int32_t>* panels) {
  const size_t n = preferred.size();
  std::vector<int32_t> out(n, 0);
  panels->assign(n, 0);
  int64_t sum_preferred = 0;
  int64_t sum_minimum = 0;
  int64_t room = 0;  // what the columns would take beyond their minimums
  for (size_t i = 0; i < n; ++i) {
    const int64_t lo = std::max(1, minimum[i]);
    const int64_t hi = std::max<int64_t>(lo, preferred[i]);
    sum_preferred += hi;
    sum_minimum += lo;
    room += hi - lo;
  }
  if (sum_preferred <= width) {
    for (size_t i = 0; i < n; ++i) out[i] = std::max({1, minimum[i], preferred[i]});
    return out;
  }
  if (sum_minimum <= width) {
    // Each minimum, and a share of what is left in proportion to what the
    // column would take beyond it; the rounding remainder goes left to right.
    const int64_t spare = width - sum_minimum;
    int64_t given = 0;
    for (size_t i = 0; i < n; ++i) {
      const int64_t lo = std::max(1, minimum[i]);
      const int64_t want = std::max<int64_t>(lo, preferred[i]) - lo;
      const int64_t share = room > 0 ? spare * want / room : 0;
      out[i] = static_cast<int32_t>(lo + share);
      given += share;
    }
    for (size_t i = 0; i < n && given < spare; ++i) {
      if (out[i] < std::max({1, minimum[i], preferred[i]})) {
        ++out[i];
        ++given;
      }
    }
    return out;
  }
  // The minimums do not fit: panels cut in column order, each column at its
  // minimum; a column wider than the width stands alone at the width.
  int32_t panel = 0;
  int64_t used = 0;
  for (size_t i = 0; i < n; ++i) {
    const int32_t w = std::min(std::max(1, minimum[i]), width);
    if (used > 0 && used + w > width) {
      ++panel;
      used = 0;
    }
    out[i] = w;
    (*panels)[i] = panel;
    used += w;
  }
  return out;
}

namespace {

// ZODIR.TABLE 1753 {278 width, 2046}: every row measures itself, then the
// columns take their widths from what the cells raised, cut into panels
// when their minimums do not fit; x positions count from each panel's left
// edge and panel 0 is selected.
Status table_columns_size(void* table, const BindingData*, int32_t, int32_t count,
                          ArgRecord* args) {
  TableState* state = state_of(table);
  if (state == nullptr) return ST_ARG_REJECTED;
  // Every cell of every row measures itself (the rows' own 1054 is the
  // measured destination's re-measure, which raises no column widths).
  for (const std::vector<void*>& section : state->rows) {
    for (void* row : section) {
      for (void* cell : row_cells_of(row)) {
        const Status s = invoke_method(cell, nullptr, MID_TABLE_EXTENT, 0, nullptr);
        if (s < 0 && s != ST_NO_METHOD) return s;
      }
    }
  }
  const int32_t width = sizing_width(table, count, args);
  std::vector<int32_t> preferred, minimum;
  for (const TableColumnRecord& c : state->columns) {
    const int32_t fixed = c.declared_width > 0 ? c.declared_width : 0;
    const int32_t pads = c.left_pad + c.right_pad;
    preferred.push_back(fixed > 0 ? fixed : std::max(c.preferred_width, pads + 1));
    minimum.push_back(fixed > 0 ? fixed : std::max(c.min_width, pads + 1));
  }
  std::vector<int32_t> panels;
  const std::vector<int32_t> widths = table_column_widths(preferred, minimum, width, &panels);
  const int32_t panel_count = panels.empty() ? 0 : panels.back() + 1;
  int32_t x = 0;
  for (size_t i = 0; i < state->columns.size(); ++i) {
    TableColumnRecord& c = state->columns[i];
    if (i > 0 && panels[i] != panels[i - 1]) x = 0;
    c.width = widths[i];
    c.x_position = x;
    x += widths[i];
    // One panel: every column shows on it.
    c.panel = panel_count > 1 ? panels[i] : -1;
    c.column_group = c.panel;
    c.grid_next = i + 1 < state->columns.size() ? &state->columns[i + 1] : nullptr;
    c.span_next = c.grid_next;
    c.panel_next = c.grid_next != nullptr && panels[i + 1] == panels[i] ? c.grid_next : nullptr;
  }
  part_of<ZodirTablePart>(table)->first_column =
      state->columns.empty() ? nullptr : &state->columns.front();
  return ST_OK;
}

// ZODIR.TABLE 5671 {panel, 0, out: first column}: the panel's columns
// become the table's; a panel past the last is refused.
Status table_panel_select(void* table, const BindingData*, int32_t, int32_t count,
                          ArgRecord* args) {
  TableState* state = state_of(table);
  if (state == nullptr || args == nullptr || count < 1) return ST_ARG_REJECTED;
  const int32_t panel = arg_whole_number(&args[0], -1);
  TableColumnRecord* first = nullptr;
  for (TableColumnRecord& c : state->columns) {
    if (c.panel == -1 || c.panel == panel) {
      first = &c;
      break;
    }
  }
  if (panel < 0 || (first == nullptr && !state->columns.empty())) return ST_ARG_REJECTED;
  // The columns of the other panels are hidden while this one shows: their
  // cells write nothing.
  for (TableColumnRecord& c : state->columns) c.hidden = c.panel != -1 && c.panel != panel ? 1 : 0;
  part_of<ZodirTablePart>(table)->first_column = first;
  if (count >= 3) args[2] = arg_pointer(args[2].key, first);
  return ST_OK;
}

}  // namespace

std::vector<std::pair<int32_t, int32_t>> table_panels_split(const std::vector<int32_t>& widths,
                                                            int32_t body_width) {
  std::vector<std::pair<int32_t, int32_t>> panels;
  const auto columns = static_cast<int32_t>(widths.size());
  for (int32_t c = 0; c < columns;) {
    int32_t end = c;
    int64_t used = 0;
    while (end < columns && (end == c || used + widths[static_cast<size_t>(end)] <= body_width)) {
      used += widths[static_cast<size_t>(end)];
      ++end;
    }
    panels.emplace_back(c, end);
    c = end;
  }
  return panels;
}

// Methods of the table, row and cell classes, bound by output_class_start.
struct TableMethodRow {
  const char* cls;
  int32_t number;
  MethodFn fn;
};
constexpr TableMethodRow kTableMethods[] = {
    {"ZODIR.TABLE", MID_CREATE, &table_create},
    {"ZODIR.TABLE", MID_DESTROY, &table_destroy},
    {"ZODIR.TABLE", MID_TABLE_START, &table_start_method},
    {"ZODIR.TABLE", MID_TABLE_END, &method_nothing},
    {"ZODIR.TABLE", MID_TABLE_OPEN, &method_nothing},
    {"ZODIR.TABLE", MID_TABLE_CLOSE, &method_nothing},
    {"ZODIR.TABLE", MID_TABLE_COLUMN, &method_nothing},
    {"ZODIR.TABLE", MID_COLSPECS_WRITE, &table_colspecs},
    {"ZODIR.TABLE", MID_HEAD_OPEN, &method_nothing},
    {"ZODIR.TABLE", MID_HEAD_CLOSE, &method_nothing},
    {"ZODIR.TABLE", MID_BODY_OPEN, &method_nothing},
    {"ZODIR.TABLE", MID_BODY_CLOSE, &method_nothing},
    {"ZODIR.TABLE", MID_FOOT_OPEN, &method_nothing},
    {"ZODIR.TABLE", MID_FOOT_CLOSE, &method_nothing},
    {"ZODIR.TABLE", MID_CELL_START, &table_cell_start},
    {"ZODIR.TABLE", MID_CELL_END, &table_cell_finish},
    {"ZODIR.TABLE", MID_COLSPECS_END, &method_nothing},
    {"ZODIR.TABLE", MID_HEAD_START, &table_section},
    {"ZODIR.TABLE", MID_HEAD_END, &table_section},
    {"ZODIR.TABLE", MID_SECTION_START, &table_section},
    {"ZODIR.TABLE", MID_SECTION_END, &table_section},
    {"ZODIR.TABLE", MID_FOOT_START, &table_section},
    {"ZODIR.TABLE", MID_FOOT_END, &table_section},
    {"ZODIR.TABLE", MID_ROW_START, &table_row_begin},
    {"ZODIR.TABLE", MID_ROW_END, &table_row_finish},
    {"ZODIR.TABLE", MID_ROW_OPEN, &table_row_step},
    {"ZODIR.TABLE", MID_ROW_CLOSE, &table_row_step},
    {"ZODIR.TABLE", MID_CELL_OPEN, &table_row_step},
    {"ZODIR.TABLE", MID_CELL_CLOSE, &table_row_step},
    {"ZODIR.TABLE", MID_PANELS_COMPUTE, &table_columns_size},
    {"ZODIR.TABLE", MID_PANEL_SELECT, &table_panel_select},
    {"ZODIR.TROW", MID_ROW_REMEASURE, &method_nothing},
    {"ZODIR.TROW", MID_ROW_START, &row_start},
    {"ZODIR.TROW", MID_ROW_END, &method_nothing},
    {"ZODIR.TROW", MID_ROW_OPEN, &method_nothing},
    {"ZODIR.TROW", MID_ROW_CLOSE, &method_nothing},
    {"ZODIR.TROW", MID_ROW_CELLS, &row_cells},
    {"ZODIR.TROW", MID_CELL_OPEN, &row_cell_step},
    {"ZODIR.TROW", MID_CELL_CLOSE, &row_cell_step},
    {"ZODIR.TROW", MID_ITEM_RELEASE, &row_release},
    {"ZODIR.TROW", MID_ROW_MARK_PANEL, &row_mark},
    {"ZODIR.TROW", MID_ROW_MARK, &method_nothing},
    {"GENDOC.TABLE", MID_CREATE, &gendoc_table_create},
    {"GENDOC.TABLE", MID_PANELS_COMPUTE, &gendoc_panels_compute},
    {"GENDOC.TABLE", MID_PANEL_SELECT, &gendoc_panel_select},
    {"GENDOC.TABLE", MID_TABLE_MEASURE, &gendoc_table_measure},
    {"ZODIR.TCELL", MID_CELL_START, &cell_start},
    {"ZODIR.TCELL", MID_CELL_OPEN, &cell_open},
    {"ZODIR.TCELL", MID_CELL_CLOSE, &cell_close},
    {"ZODIR.TCELL", MID_CELL_END, &method_nothing},
};

// 6001 on a table: its column groups (panels), at least 1; the groups are
// numbered when the columns are sized (1753), -1 standing for every group.
Status table_groups_get(void* table, const BindingData*, int32_t op, int32_t, ArgRecord* record) {
  if (op == OP_SET_ATTRIBUTES) return ST_ARG_REJECTED;
  int32_t groups = 1;
  if (const TableState* state = state_of(table); state != nullptr) {
    for (const TableColumnRecord& c : state->columns) groups = std::max(groups, c.column_group + 1);
  }
  *record = arg_int(record->key, groups);
  return ST_OK;
}
constexpr MethodClosure kGroupsAccessor{&table_groups_get, 0, 0};

void table_classes_bind(HostClass* cls) {
  for (const TableMethodRow& m : kTableMethods) {
    if (cls->full == m.cls) host_bind(cls, m.number, m.fn);
  }
  // The table's kind and whether output is pending, for the classes that
  // derive from it and the rows that read them.
  if (cls->full == "ZODIR.TABLE") {
    cls->attributes.push_back(
        host_attr_row(ARG_TABLE_KIND, offsetof(ZodirTablePart, kind), ATTR_PLAIN, AT_INT));
    cls->attributes.push_back(host_attr_row(
        ARG_PENDING_OUTPUT, offsetof(ZodirTablePart, resume_pending), ATTR_PLAIN, AT_INT));
    // Where the table registered and its number, read back at its end.
    cls->attributes.push_back(host_attr_row(
        ARG_ENCLOSING_TABLE, offsetof(ZodirTablePart, enclosing), ATTR_PLAIN, AT_OBJECT));
    cls->attributes.push_back(
        host_attr_row(ARG_TABLE_NUMBER, offsetof(ZodirTablePart, number), ATTR_PLAIN, AT_INT));
    cls->attributes.push_back(host_attr_row(ATTR_TABLE_GROUPS, -1, ATTR_PLAIN, AT_INT));
    cls->accessors[ATTR_TABLE_GROUPS] = &kGroupsAccessor;
  }
  if (cls->full == "ZODIR.COLUMN") {
    cls->attributes.push_back(host_attr_row(ARG_NAME_TEXT, 0, ATTR_PLAIN, AT_TEXT));
  }
}

}  // namespace qor::host

namespace qor::hostimpl {

Status host_table_hold(void* document, void* table, void** out_current) {
  return host::document_table_hold(document, table, out_current);
}

Status host_table_section_rows(void* table, int32_t section, void* const** out_rows,
                               int32_t* out_count) {
  *out_rows = nullptr;
  *out_count = 0;
  host::TableState* state = table != nullptr ? host::state_of(table) : nullptr;
  if (state == nullptr || section < 0 || section > 2) return ST_ARG_REJECTED;
  const std::vector<void*>& rows = state->rows[section];
  *out_rows = rows.data();
  *out_count = static_cast<int32_t>(rows.size());
  return ST_OK;
}

}  // namespace qor::hostimpl
