// TAGSET.TABLE: the generic table's structural steps become markup events on
// the table's document. The table kind chooses one row of the kinds' event
// table at each table start; every later step fires the event that row names
// for its role (-1 when the kind has none, which the document ignores).
#include "tagset/driver/tagset_table.h"

#include <iterator>

#include "common/abi/tagset_table.h"
#include "common/class_define.h"
#include "common/invoke.h"
#include "tagset/document/tagset_document_fire.h"
#include "tagset/driver/tagset_records.h"
#include "tagset/tagset_classes.h"

namespace qor::tagset {
namespace {

// The generic table's mode word when the creation asks for the generic flavour.
constexpr int32_t kGenericTableMode = 24;

// The event of a role in the table's row. A table whose start failed has no
// row: its methods fail instead of firing anything.
Status role_event(const TagsetTableRecord* t, int32_t column, int32_t* out) {
  if (t->own.event_row == nullptr) return ST_OUTPUT_FAILED;
  *out = t->own.event_row->events[column];
  return ST_OK;
}

void* document_of(const TagsetTableRecord* t) {
  return t->generic.context.document;
}

// Fires the role's event: {0: event}, then the records in their order.
Status fire_role(TagsetTableRecord* t, int32_t column, std::initializer_list<ArgRecord> records) {
  int32_t event = -1;
  TRY(role_event(t, column, &event));
  ArgRecord all[16];
  // One of the 16 places goes to the event itself, so at most 15 records fit. The check has to
  // come before the copy loop, which has no bound of its own.
  if (records.size() >= std::size(all)) return ST_ARG_REJECTED;
  int32_t n = 0;
  all[n++] = event_arg(event);
  for (const ArgRecord& r : records) all[n++] = r;
  // Tested after the role lookup, so a table without an event row fails even when it has no
  // document, while one with a row succeeds and writes nothing.
  if (document_of(t) == nullptr) return ST_OK;
  return invoke_method(document_of(t), nullptr, MID_EVENT, n, all);
}

ArgRecord upper_flag() {
  return arg_yesno(ARG_UPPER_FLAG, true);
}
ArgRecord start_flag() {
  return arg_int(ARG_ADDRESS_MODE, 1);
}
// Every event of the column specification steps carries this record, from open to close,
// separators and group splits included.
ArgRecord colspec_flag() {
  return arg_int(ARG_KEEP_SCOPE, 1);
}

// The parent builds the object. The mode and the sequence are set before MID_TABLE_START goes to
// the new table with the same records, so the start already finds them in place. Without the
// generic flavour the mode stays as the parent left it.
Status table_create(void* first, const BindingData* data, int32_t, int32_t count, ArgRecord* args) {
  void* table = nullptr;
  TRY(create_through_parent(first, data, count, args, &table));
  TagsetTableRecord* t = table_record(table);
  if (last_int(count, args, ARG_GENERIC_FLAVOUR, 0) != 0) t->generic.mode = kGenericTableMode;
  t->own.sequence = last_int(count, args, ARG_DEPTH, 0);
  return invoke_method(table, nullptr, MID_TABLE_START, count, args);
}

Status table_start(void* table, const BindingData* data, int32_t number, int32_t count,
                   ArgRecord* args) {
  TagsetTableRecord* t = table_record(table);
  t->own.rows_started = 0;
  t->own.header_rows_started = 0;
  // A record that is present but null clears the view; with no record the earlier view stays.
  if (const ArgRecord* view = last_record(count, args, ARG_DELEGATE_VIEW); view != nullptr) {
    t->own.delegate_view = view->as_ptr();
  }
  t->own.sequence = last_int(count, args, ARG_DEPTH, t->own.sequence);
  // Has to come before the event row is looked up, because the kind that selects the row lies in
  // the parent's part of the record. A status that is no failure is handed back as it came, not
  // turned into ST_OK.
  const Status s = parent(table, data, number, count, args);
  if (status_failed(s)) return s;
  t->own.event_row = &table_kind_event_row(t->generic.kind);
  return s;
}

// The events nest, the group outside and the container within, so table_close finishes them in
// reverse order. The parent's step goes first, and if it fails neither event is fired.
Status table_open(void* table, const BindingData* data, int32_t, int32_t count, ArgRecord* args) {
  TagsetTableRecord* t = table_record(table);
  TRY(parent(table, data, MID_TABLE_START, count, args));
  TRY(fire_role(t, TEC_GROUP, {start_flag(), upper_flag(), callers(count, args)}));
  return fire_role(t, TEC_CONTAINER,
                   {text_arg(ARG_TYPE, "table"), start_flag(), upper_flag(), callers(count, args)});
}

Status table_close(void* table, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  TagsetTableRecord* t = table_record(table);
  TRY(fire_role(t, TEC_CONTAINER, {finish_arg(), upper_flag(), callers(count, args)}));
  return fire_role(t, TEC_GROUP, {finish_arg(), upper_flag(), callers(count, args)});
}

// The column group opens inside the column specifications and gets the two counts but not the
// caller's records. colspecs_close ends the pair the other way round.
Status colspecs_open(void* table, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  TagsetTableRecord* t = table_record(table);
  TRY(fire_role(t, TEC_COLSPECS,
                {start_flag(), colspec_flag(), arg_int(ARG_TABLE_COLUMNS, t->generic.column_count),
                 upper_flag(), callers(count, args)}));
  return fire_role(t, TEC_COLGROUP,
                   {arg_int(ARG_HEADER_COLUMNS, t->generic.header_columns),
                    arg_int(ARG_SECOND_COLUMN_COUNT, t->generic.second_count), colspec_flag()});
}

Status colspecs_close(void* table, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  TagsetTableRecord* t = table_record(table);
  TRY(fire_role(t, TEC_COLGROUP, {finish_arg(), colspec_flag()}));
  return fire_role(
      t, TEC_COLSPECS,
      {finish_arg(), start_flag(), colspec_flag(),
       arg_int(ARG_TABLE_COLUMNS, t->generic.column_count), upper_flag(), callers(count, args)});
}

// Fires one column's event and, at the last header column, also ends the column group and starts
// the next. The column comes from the caller's record, or from current_column when there is none.
Status colspec_entry(void* table, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  TagsetTableRecord* t = table_record(table);
  if (t->own.event_row == nullptr) return ST_OUTPUT_FAILED;
  // A record that is given but holds a null address is rejected; it does not fall back to
  // current_column.
  const ArgRecord* given = last_record(count, args, ARG_COLUMN_RECORD);
  const auto* column = given != nullptr ? static_cast<const TableColumnRecord*>(given->as_ptr())
                                        : t->generic.current_column;
  if (column == nullptr) return ST_ARG_REJECTED;
  ArgRecord name = arg_text(ARG_NAME_TEXT, nullptr, 0);
  if (column->column_object != nullptr) {
    TRY(object_get_attributes(column->column_object, 1, &name));
  }
  TRY(fire_role(
      t, TEC_COLSPEC_ENTRY,
      {one_call(), colspec_flag(), arg_int(ARG_COLUMN_NUMBER, column->number),
       arg_int(ARG_COLUMN_WIDTH, column->width), arg_flag(ARG_JUST, column->just),
       arg_int(ARG_TYPE, column->type),
       arg_text(ARG_NAME, name.text(), name.text() != nullptr ? name.text_length() : 0)}));
  // With header_columns 2 and columns numbered 1 to 5, the entry of column 2 ends the group and
  // starts another: 1 and 2 share the first, 3 to 5 the second, which colspecs_close finishes. If
  // no column has that number, a single group holds them all.
  if (column->number != t->generic.header_columns) return ST_OK;
  // The column group splits after the header columns.
  TRY(fire_role(t, TEC_COLGROUP, {colspec_flag(), finish_arg()}));
  return fire_role(t, TEC_COLGROUP, {colspec_flag()});
}

// Runs the whole column specification: open, one entry for each column in list order, close. An
// empty list still gives the open and the close.
Status colspecs_write(void* table, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  TagsetTableRecord* t = table_record(table);
  // The view then does the whole job: it gets none of the caller's records, and this table fires
  // no event for the step.
  if (t->own.delegate_view != nullptr) {
    return invoke_method(t->own.delegate_view, nullptr, MID_COLSPECS_WRITE, 0, nullptr);
  }
  if (t->own.event_row == nullptr) return ST_OUTPUT_FAILED;
  TRY(invoke_method(table, nullptr, MID_COLSPECS_OPEN, count, args));
  for (TableColumnRecord* c = t->generic.first_column; c != nullptr; c = c->next) {
    // Separators go between columns, so three columns get two. Where the group splits after the
    // header columns, the split comes first and the separator falls into the new group.
    if (c != t->generic.first_column) {
      TRY(fire_role(t, TEC_COLSPECSEP, {one_call(), colspec_flag()}));
    }
    ArgRecord record = arg_pointer(ARG_COLUMN_RECORD, c);
    TRY(invoke_method(table, nullptr, MID_COLSPEC_ENTRY, 1, &record));
  }
  return invoke_method(table, nullptr, MID_COLSPECS_CLOSE, count, args);
}

// 5128 to 5133: head, body and foot sections.
Status section_step(void* table, const BindingData*, int32_t number, int32_t count,
                    ArgRecord* args) {
  TagsetTableRecord* t = table_record(table);
  // The comparisons need the numbers to run head, body, foot: up to MID_HEAD_CLOSE is head, from
  // there up to MID_BODY_CLOSE is body, and the rest is foot.
  const int32_t column = number <= MID_HEAD_CLOSE   ? TEC_HEAD
                         : number <= MID_BODY_CLOSE ? TEC_BODY
                                                    : TEC_FOOT;
  const bool open = number == MID_HEAD_OPEN || number == MID_BODY_OPEN || number == MID_FOOT_OPEN;
  if (open) return fire_role(t, column, {start_flag(), callers(count, args)});
  return fire_role(t, column, {finish_arg()});
}

// The cell's event is chosen here and handed to the parent's cell start,
// where the cell keeps it.
Status cell_start(void* table, const BindingData* data, int32_t number, int32_t count,
                  ArgRecord* args) {
  TagsetTableRecord* t = table_record(table);
  // Both keys in one walk of the records (every cell of every row comes here).
  const ArgRecord* given = nullptr;
  const ArgRecord* header_flag = nullptr;
  ArgScan scan(count, args);
  // A later match overwrites an earlier one, so the last record of a key wins.
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
    if (r->key == ARG_CELL_EVENT) given = r;
    if (r->key == ARG_HEADER_CELL) header_flag = r;
  }
  // An event from the caller beats the table's row, which is then not looked at. With -1 or no
  // record the header flag decides: non-zero takes the TEC_HEADER event, zero or absent the
  // TEC_DATA one.
  int32_t event = arg_whole_number(given, -1);
  if (event == -1) {
    const bool header = arg_whole_number(header_flag, 0) != 0;
    TRY(role_event(t, header ? TEC_HEADER : TEC_DATA, &event));
  }
  ArgRecord detail = arg_empty(ARG_CELL_DETAIL, AT_DOUBLE);
  detail.value.i32 = t->own.cell_detail;
  detail.type = 4;
  // The table's own records stand before the caller's because the cell's methods take the first
  // ARG_CELL_EVENT they find, and that must be the one chosen here.
  ArgRecord records[] = {
      arg_int(ARG_CELL_EVENT, event), arg_int(ARG_ROWS_STARTED, t->own.rows_started),
      arg_int(ARG_HEADER_ROWS_STARTED, t->own.header_rows_started), detail, callers(count, args)};
  return parent(table, data, number, 5, records);
}

Status cell_open(void* table, const BindingData* data, int32_t number, int32_t count,
                 ArgRecord* args) {
  TagsetTableRecord* t = table_record(table);
  if (t->own.event_row == nullptr) return ST_OUTPUT_FAILED;
  ArgRecord records[] = {
      arg_int(ARG_DEPTH, t->own.sequence), arg_int(ARG_ROWS_STARTED, t->own.rows_started),
      arg_int(ARG_HEADER_ROWS_STARTED, t->own.header_rows_started), callers(count, args)};
  return parent(table, data, number, 4, records);
}

// Fires nothing itself; its one job is to refuse row steps and cell closings on a table that has
// no event row.
Status pass_to_parent(void* table, const BindingData* data, int32_t number, int32_t count,
                      ArgRecord* args) {
  if (table_record(table)->own.event_row == nullptr) return ST_OUTPUT_FAILED;
  return parent(table, data, number, count, args);
}

// 827: with the output context's flag set, each 294 of the list overwrites
// the caller's first record as {278: the same integer}.
Status table_column(void* table, const BindingData* data, int32_t number, int32_t count,
                    ArgRecord* args) {
  TagsetTableRecord* t = table_record(table);
  if (t->generic.context.flag != 0 && args != nullptr && count > 0) {
    ArgScan scan(count, args);
    for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
      // The integer is read before the store, so this works even when r is the first record
      // itself. With several 294s the last one stands: 4 and then 7 leave {278: 7}. The change is
      // made in the caller's own array and remains there after the call.
      if (r->key == ARG_COLUMN_SOURCE_EXTENT) args[0] = arg_int(ARG_COLUMN_EXTENT, r->as_int());
    }
  }
  return parent(table, data, number, count, args);
}

// In table order: the class's methods are registered in this order.
constexpr MethodSpec kMethods[] = {
    {MID_CREATE, &table_create},           {MID_COLSPECS_OPEN, &colspecs_open},
    {MID_TABLE_COLUMN, &table_column},     {MID_COLSPEC_ENTRY, &colspec_entry},
    {MID_COLSPECS_WRITE, &colspecs_write}, {MID_COLSPECS_CLOSE, &colspecs_close},
    {MID_TABLE_START, &table_start},       {MID_TABLE_OPEN, &table_open},
    {MID_TABLE_CLOSE, &table_close},       {MID_HEAD_OPEN, &section_step},
    {MID_HEAD_CLOSE, &section_step},       {MID_BODY_OPEN, &section_step},
    {MID_BODY_CLOSE, &section_step},       {MID_FOOT_OPEN, &section_step},
    {MID_FOOT_CLOSE, &section_step},       {MID_ROW_OPEN, &pass_to_parent},
    {MID_ROW_CLOSE, &pass_to_parent},      {MID_CELL_START, &cell_start},
    {MID_CELL_OPEN, &cell_open},           {MID_CELL_CLOSE, &pass_to_parent},
};
static_assert(row_count(kMethods) == 20);

// The offset counts from the start of the whole record, so the place of own and the place of
// event_row inside it are added.
constexpr AttrSpec kAttributes[] = {
    {ARG_EVENT_ROW,
     static_cast<int32_t>(offsetof(TagsetTableRecord, own) + offsetof(TagsetTablePart, event_row)),
     ATTR_PLAIN, AT_POINTER},
};

}  // namespace

Status tagset_table_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "TAGSET",
                                      .class_name = "TABLE",
                                      .parent = "ZODIR.TABLE",
                                      .module_text = kModuleText,
                                      .methods = kMethods,
                                      .method_count = row_count(kMethods),
                                      .attributes = kAttributes,
                                      .attribute_count = row_count(kAttributes),
                                      .instance_size = sizeof(TagsetTableRecord)};
  return class_define(request, kSpec);
}

}  // namespace qor::tagset
