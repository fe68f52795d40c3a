// The generic views: set up on their owner (the output driver, whose
// attribute 765 is the document) and played into tables on that document.
// The table view and the print view make one table of the listing's
// by-group (a head row of the names, a body row per record); the batch view
// hands its lines to itself one at a time (767), where a destination's batch
// view writes them.
#include "common/views.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "common/abi/measured.h"
#include "common/abi/vocabulary.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/measured/markup_document.h"
#include "host/output/graph_output.h"
#include "host/output/listing.h"
#include "host/output/output.h"
#include "host/services.h"

namespace qor::host {
namespace {

GendocViewRecord* record(void* view) {
  return part_of<GendocViewRecord>(view);
}

// Every view's creation: its trace flags point at its own byte (clear), and
// a batch view marks itself as one.
Status view_create(void* first, const BindingData* data, int32_t, int32_t count, ArgRecord* args) {
  void* view = nullptr;
  const Status s = create_through_parent(first, data, count, args, &view);
  if (status_failed(s)) return s;
  GendocViewRecord* v = record(view);
  v->trace_flags = &v->trace_byte;
  return s;
}

// 733 on the view: its owner, and the owner's document.
Status view_set_up(void* view, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  GendocViewRecord* v = record(view);
  const ArgRecord* owner = arg_find(count, args, ARG_MAIN);
  if (owner != nullptr && owner->type == AT_OBJECT) v->owner = owner->as_ptr();
  v->document = nullptr;
  if (v->owner != nullptr && attribute_row_find(v->owner, ARG_DOCUMENT) != nullptr) {
    ArgRecord document = arg_object(ARG_DOCUMENT, nullptr);
    if (!status_failed(object_get_attributes(v->owner, 1, &document))) {
      v->document = document.as_ptr();
    }
  }
  v->set_up = 1;
  return ST_OK;
}

// Invokes a step the view offers to a destination's view class; a step
// nobody binds is none.
Status view_step(void* view, int32_t number, int32_t count, ArgRecord* args) {
  const Status s = invoke_method(view, nullptr, number, count, args);
  return s == ST_NO_METHOD ? ST_OK : s;
}

// The listing's group as one table on the view's document.
// `delegate`: the view that writes the table's column specifications (the
// table view its colspecs, the print view its headings through 4831).
Status play_listing_table(void* view, void* delegate) {
  GendocViewRecord* v = record(view);
  const auto* listing = static_cast<const Listing*>(v->listing);
  if (listing == nullptr || v->document == nullptr || v->group < 0 ||
      static_cast<size_t>(v->group) >= listing->groups.size()) {
    return ST_OK;
  }
  const ListingGroup& group = listing->groups[static_cast<size_t>(v->group)];
  TableStart start;
  start.kind = TABLE_KIND_PLAIN;
  start.number = v->group + 1;
  start.delegate_view = delegate;
  void* table = nullptr;
  Status s = table_start(v->document, start, &table);
  if (status_failed(s) || table == nullptr) return s;
  v->table = table;
  for (const ListingColumn& c : listing->columns) {
    table_column_add(table, c.name, c.numeric ? c.width : c.line_width, c.just, c.numeric ? 2 : 1,
                     c.decimals);
  }
  // Every body text sizes its column before the first rows are laid out,
  // on tables that lay out their rows; the others skip gathering them. The
  // texts go in pieces of a bounded size: a column's widths are the widest
  // of all its texts however they are handed over.
  if (table_sizes_columns(table)) {
    constexpr size_t kPiece = 1024;
    int32_t number = 0;
    std::vector<std::string_view> texts;
    texts.reserve(std::min(group.records.size(), kPiece));
    for (const ListingColumn& c : listing->columns) {
      ++number;
      for (size_t from = 0; from < group.records.size() && !status_failed(s); from += kPiece) {
        texts.clear();
        const size_t to = std::min(group.records.size(), from + kPiece);
        for (size_t i = from; i < to; ++i) texts.push_back(listing->cell(group.records[i], c).text);
        s = table_column_texts(table, number, texts);
      }
    }
  }
  // A table that renders its collected rows itself takes them as a
  // document's calls, one cell start at a time.
  const bool called = table_renders_collected(table);
  std::vector<CellContent> cells;
  if (!status_failed(s)) {
    for (const ListingColumn& c : listing->columns) {
      CellContent& cell = cells.emplace_back();
      cell.text = c.name;
      cell.header = true;
    }
    if (called) {
      s = table_row_call(table, SECTION_HEAD, cells);
    } else if (void* head = table_row_add(table, SECTION_HEAD)) {
      for (const CellContent& cell : cells) table_cell_add(head, cell);
    }
  }
  // A table the host plays goes out row by row, so a long group holds one
  // row at a time.
  const bool row_by_row = !called && table_play_open(table, &s);
  for (size_t r : group.records) {
    if (status_failed(s)) break;
    cells.clear();
    for (const ListingColumn& c : listing->columns) {
      const ListingCell value = listing->cell(r, c);
      CellContent& cell = cells.emplace_back();
      cell.text = value.text;
      cell.numeric = c.numeric;
      cell.value = value.value;
      cell.missing = value.missing ? '.' : 0;
    }
    if (called) {
      s = table_row_call(table, SECTION_BODY, cells);
      continue;
    }
    void* row = table_row_add(table, SECTION_BODY);
    if (row == nullptr) continue;
    for (const CellContent& cell : cells) table_cell_add(row, cell);
    // A table the host plays goes out row by row; a table that lays its
    // rows out releases them page by page.
    s = row_by_row ? table_play_row(table, row) : table_row_built(table, SECTION_BODY);
    // The row's cells hold their own texts: the record is not read again.
    if (listing->release_played) const_cast<Listing*>(listing)->data.release_before(r + 1);
  }
  const Status end = table_end(v->document, table);
  v->table = nullptr;
  return status_failed(s) ? s : end;
}

// --- the print view's listing: the column attribute object, the listed
// columns and the four style objects

struct ListingColumns {
  std::vector<ListedColumn> columns;
};

const ListingColumn* listing_column(const ListingColumnsRecord* r, int32_t index) {
  const auto* listing = static_cast<const Listing*>(r->listing);
  if (listing == nullptr || index < 1 || static_cast<size_t>(index) > listing->columns.size()) {
    return nullptr;
  }
  return &listing->columns[static_cast<size_t>(index - 1)];
}

// Answers one {311: name} {287: out} pair of a column.
void answer_attribute(const ListingColumnsRecord* r, const ListingColumn* c, ArgRecord* name,
                      ArgRecord* out) {
  std::string_view n;
  if (!record_text(name, &n)) return;
  const int16_t key = out->key;
  auto text = [&](std::string_view t) {
    *out = arg_text(key, t.data(), static_cast<uint32_t>(t.size()));
  };
  if (n == "vertical_opt") {
    *out = arg_int(key, r->vertical);
  } else if (n == "obstxt") {
    text("Obs");
  } else if (c == nullptr) {
    *out = arg_empty(key);
  } else if (n == "varlist_type") {
    *out = arg_int(key, 1);
  } else if (n == "markup_col_width" || n == "raw_width") {
    *out = arg_int(key, c->numeric ? c->width : c->line_width);
  } else if (n == "label") {
    text(c->name);
  } else if (n == "HeaderStyle" || n == "DataStyle") {
    *out = arg_object(key, nullptr);
  } else if (n == "fmtname") {
    text(c->numeric ? std::string_view() : std::string_view("$"));
  } else if (n == "format_specified_flag") {
    *out = arg_int(key, c->numeric ? 1 : 0);
  } else {
    *out = arg_empty(key);
  }
}

// 317 and 331: the named attributes of the listing, of a column when 347
// gives its index; the answers replace the records after each name.
Status columns_attributes(void* object, const BindingData*, int32_t, int32_t count,
                          ArgRecord* args) {
  const auto* r = part_of<ListingColumnsRecord>(object);
  const ArgRecord* index = arg_find(count, args, ARG_COLUMN_INDEX);
  const ListingColumn* c = listing_column(r, index != nullptr ? index->as_int() : 0);
  for (int32_t i = 0; i + 1 < count; ++i) {
    if (args[i].key == ARG_ATTRIBUTE_NAME && args[i + 1].key == ARG_VALUE) {
      answer_attribute(r, c, &args[i], &args[i + 1]);
      ++i;
    }
  }
  return ST_OK;
}

Status columns_destroy(void* object, const BindingData* data, int32_t, int32_t count,
                       ArgRecord* args) {
  auto* r = part_of<ListingColumnsRecord>(object);
  delete static_cast<ListingColumns*>(r->columns);
  r->columns = nullptr;
  return destroy_through_parent(object, data, count, args);
}

void* print_style_new(std::string_view name) {
  void* style = nullptr;
  if (status_failed(object_new("GENDOC", "PRINT_STYLE", &style))) return nullptr;
  part_of<PrintStyleRecord>(style)->name = CountedText{name.size(), name.data()};
  return style;
}

// The print view's listing as the tagset print view reads it.
void print_view_prepare(void* view) {
  GendocViewRecord* v = record(view);
  const auto* listing = static_cast<const Listing*>(v->listing);
  if (listing == nullptr || v->column_attributes != nullptr) return;
  void* columns = nullptr;
  if (status_failed(object_new("GENDOC", "LISTING_COLUMNS", &columns))) return;
  auto* r = part_of<ListingColumnsRecord>(columns);
  r->listing = v->listing;
  r->count_plus_3 = static_cast<int32_t>(listing->columns.size()) + 3;
  auto* kept = new ListingColumns;
  r->columns = kept;
  for (const ListingColumn& c : listing->columns) {
    ListedColumn& e = kept->columns.emplace_back();
    e.name = intern_text(c.name);
    e.type = c.numeric ? AT_DOUBLE : AT_TEXT;
    e.format_width = c.width;
    e.index = static_cast<int32_t>(kept->columns.size());
  }
  for (size_t i = 1; i < kept->columns.size(); ++i) kept->columns[i - 1].next = &kept->columns[i];
  v->column_attributes = columns;
  v->listed_columns = kept->columns.empty() ? nullptr : kept->columns.data();
  v->header_style_plain = print_style_new("Header");
  v->header_style_id = print_style_new("RowHeader");
  v->data_style_plain = print_style_new("Data");
  v->data_style_id = print_style_new("RowHeader");
}

Status print_view_destroy(void* view, const BindingData* data, int32_t, int32_t count,
                          ArgRecord* args) {
  GendocViewRecord* v = record(view);
  for (void** owned : {&v->column_attributes, &v->header_style_plain, &v->header_style_id,
                       &v->data_style_plain, &v->data_style_id}) {
    if (*owned != nullptr) destroy_object(*owned);
    *owned = nullptr;
  }
  v->listed_columns = nullptr;
  return destroy_through_parent(view, data, count, args);
}

// 5565: whether headings may stand vertically; the listing's never do.
Status print_view_vertical(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  if (args != nullptr && count > 0) args[0] = arg_yesno(args[0].key, false);
  return ST_OK;
}

// --- the table view's columns and header levels, as a destination's table
// view reads them

struct TableViewStorage {
  void* resolver = nullptr;  // the view's string service, when it made one
  std::deque<TableViewColumn> columns;
  std::vector<HeaderLevelEntry> entries;
  void* header_rows = nullptr;
  void* level = nullptr;
};

void table_view_prepare(void* view) {
  GendocViewRecord* v = record(view);
  const auto* listing = static_cast<const Listing*>(v->listing);
  if (listing == nullptr || v->columns_storage != nullptr) return;
  auto* kept = new TableViewStorage;
  v->columns_storage = kept;
  // The names of the columns resolve through a resolver of the view's own;
  // data and header cells take the "Data" and "Header" styles.
  if (v->string_service == nullptr &&
      !status_failed(object_new("GENDOC", "TITLE_RESOLVER", &kept->resolver))) {
    v->string_service = kept->resolver;
  }
  const void* data_style = intern_text("Data");
  const void* header_style = intern_text("Header");
  if (v->view_style == nullptr) v->view_style = intern_text("Table");
  for (const ListingColumn& c : listing->columns) {
    TableViewColumn& t = kept->columns.emplace_back();
    t.label = CountedText{c.name.size(), c.name.data()};
    t.names[0] = intern_text(c.name);
    t.data_style = data_style;
    t.header_style = header_style;
    t.type = c.numeric ? 2 : 1;
    t.raw_width = c.numeric ? c.width : c.line_width;
    t.width2 = t.raw_width;
    t.width3 = std::max(t.raw_width, static_cast<int32_t>(c.name.size()));
    t.width4 = t.width3;
    t.format_code = c.numeric ? c.decimals : 0;
    std::memset(t.format_name, ' ', sizeof t.format_name);
    if (!c.numeric) t.format_name[0] = '$';
    t.number = static_cast<int32_t>(kept->columns.size());
    t.data_just = c.just;
    t.flags = TVC_DATA_JUST_EXPLICIT | TVC_HEADER_SHOWN;
    if (kept->columns.size() > 1) kept->columns[kept->columns.size() - 2].next = &t;
  }
  // One header level: a leaf heading per column.
  for (TableViewColumn& t : kept->columns) kept->entries.push_back({&t, 1, 1});
  if (!status_failed(object_new("GENDOC", "HEADER_LEVEL", &kept->level))) {
    auto* level = part_of<HeaderLevelRecord>(kept->level);
    level->entries = kept->entries.data();
    level->count = static_cast<int32_t>(kept->entries.size());
  }
  if (!status_failed(object_new("GENDOC", "HEADER_ROWS", &kept->header_rows))) {
    auto* rows = part_of<HeaderRowsRecord>(kept->header_rows);
    rows->levels = kept->level;
    rows->count = kept->level != nullptr ? 1 : 0;
  }
  v->header_rows = kept->header_rows;
  v->column_count = static_cast<int32_t>(kept->columns.size());
  v->row_header_count = 0;
  v->first_column = kept->columns.empty() ? nullptr : &kept->columns.front();
}

Status table_view_destroy(void* view, const BindingData* data, int32_t, int32_t count,
                          ArgRecord* args) {
  GendocViewRecord* v = record(view);
  if (auto* kept = static_cast<TableViewStorage*>(v->columns_storage); kept != nullptr) {
    if (kept->resolver != nullptr) {
      destroy_object(kept->resolver);
      v->string_service = nullptr;
    }
    if (kept->header_rows != nullptr) destroy_object(kept->header_rows);
    if (kept->level != nullptr) destroy_object(kept->level);
    delete kept;
  }
  v->columns_storage = nullptr;
  v->header_rows = nullptr;
  v->first_column = nullptr;
  return destroy_through_parent(view, data, count, args);
}

// MID_GET on the header rows: level n; on a level: the entry at position n
// (1 to the column count), in the out record (an object, a handle).
Status header_rows_get(void* rows, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  const auto* r = part_of<HeaderRowsRecord>(rows);
  if (args == nullptr || count < 2 || args[0].as_int() < 1 || args[0].as_int() > r->count) {
    return ST_NOT_FOUND;
  }
  args[1] = arg_object(args[1].key, r->levels);
  return ST_OK;
}

Status header_level_get(void* level, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  const auto* l = part_of<HeaderLevelRecord>(level);
  if (args == nullptr || count < 2 || args[0].as_int() < 1 || args[0].as_int() > l->count) {
    return ST_NOT_FOUND;
  }
  args[1] = arg_handle(args[1].key, &l->entries[args[0].as_int() - 1]);
  return ST_OK;
}

// 958: makes the table, naming its delegate view (5650).
Status table_view_make_table(void* view, const BindingData*, int32_t, int32_t count,
                             ArgRecord* args) {
  const ArgRecord* delegate = arg_find(count, args, ARG_DELEGATE_VIEW);
  return play_listing_table(view, delegate != nullptr ? delegate->as_ptr() : view);
}

Status table_view_play(void* view, const BindingData*, int32_t, int32_t, ArgRecord*) {
  table_view_prepare(view);
  ArgRecord delegate = arg_object(ARG_DELEGATE_VIEW, view);
  return invoke_method(view, nullptr, MID_VIEW_COLUMNS, 1, &delegate);
}

// The print view is its table's delegate: at the table's column
// specifications it writes the listing's headings (4831, with the table).
Status print_view_play(void* view, const BindingData*, int32_t, int32_t, ArgRecord*) {
  print_view_prepare(view);
  return play_listing_table(view, view);
}

Status print_view_colspecs(void* view, const BindingData*, int32_t, int32_t, ArgRecord*) {
  ArgRecord table = arg_object(ARG_MAIN, record(view)->table);
  return view_step(view, MID_PRINT_HEADINGS, 1, &table);
}

// The batch view's lines, each through 767 on the view itself.
Status batch_view_play(void* view, const BindingData*, int32_t, int32_t, ArgRecord*) {
  GendocViewRecord* v = record(view);
  const auto* listing = static_cast<const Listing*>(v->listing);
  if (listing == nullptr || v->group < 0 ||
      static_cast<size_t>(v->group) >= listing->groups.size()) {
    return ST_OK;
  }
  // The current line as a destination's view reads it from the record: the
  // carriage control first, then the text; the records say the same.
  BatchViewFields* fields = view_kind_fields<BatchViewFields>(v);
  std::string current;
  for (const BatchLine& line :
       listing_batch_lines(*listing, listing->groups[static_cast<size_t>(v->group)])) {
    current.assign(1, line.control);
    current += line.text;
    fields->kind = line.kind;
    fields->line = current.data();
    fields->line_length = static_cast<int32_t>(current.size());
    ArgRecord records[] = {
        arg_text(ARG_TYPE, &line.kind, 1), arg_text(ARG_MAIN, &line.control, 1),
        arg_text(ARG_VALUE, line.text.data(), static_cast<uint32_t>(line.text.size()))};
    const Status s = view_step(view, MID_VIEW_LINE, 3, records);
    fields->line = nullptr;
    fields->line_length = 0;
    if (status_failed(s)) return s;
    ++v->line_count;
  }
  return ST_OK;
}

Status view_nothing(void*, const BindingData*, int32_t, int32_t, ArgRecord*) {
  return ST_OK;
}

Status log_line(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const Status s = hostimpl::host_log_vprintf(format, args);
  va_end(args);
  return s;
}

// A heading step whose content is the destination's: the call is recorded
// in the host's log as "view CLASS NUMBER COUNT" and answers 0.
Status view_recorded(void* view, const BindingData*, int32_t number, int32_t count, ArgRecord*) {
  const std::string name = class_of(object_class(view))->full;
  return log_line("view %s %d %d", name.c_str(), number, count);
}

struct ViewMethodRow {
  const char* cls;
  int32_t number;
  MethodFn fn;
};
constexpr ViewMethodRow kViewMethods[] = {
    {"RPX.VIEW", MID_CREATE, &view_create},
    {"RPX.VIEW", MID_VIEW_INIT, &view_set_up},
    {"GENDOC.BATCH_VIEW", MID_CREATE, &batch_view_create},
    {"RPX.VIEW", MID_VIEW_WRITE, &view_nothing},
    {"GENDOC.TABLE_VIEW", MID_VIEW_WRITE, &table_view_play},
    {"GENDOC.TABLE_VIEW", MID_VIEW_COLUMNS, &table_view_make_table},
    {"GENDOC.TABLE_VIEW", MID_DESTROY, &table_view_destroy},
    {"GENDOC.TABLE_VIEW", MID_HEADER_LEVELS, &view_nothing},
    {"GENDOC.TABLE_VIEW", MID_HEADER_LEVELS + 1, &view_nothing},
    {"GENDOC.TABLE_VIEW", MID_HEADER_LEVELS + 2, &view_nothing},
    {"GENDOC.TABLE_VIEW", MID_HEADER_LEVELS + 3, &view_nothing},
    {"GENDOC.TABLE_VIEW", MID_HEADER_LEVELS + 4, &view_nothing},
    {"GENDOC.HEADER_ROWS", MID_GET, &header_rows_get},
    {"GENDOC.HEADER_LEVEL", MID_GET, &header_level_get},
    {"GENDOC.TABLE_VIEW", MID_COLSPECS_WRITE, &view_nothing},
    {"GENDOC.PRINT_VIEW", MID_VIEW_WRITE, &print_view_play},
    {"GENDOC.PRINT_VIEW", MID_PRINT_COLUMNS, &print_view_vertical},
    {"GENDOC.PRINT_VIEW", MID_DESTROY, &print_view_destroy},
    {"GENDOC.LISTING_COLUMNS", MID_COLUMN_JUST, &columns_attributes},
    {"GENDOC.LISTING_COLUMNS", MID_COLUMN_FORMAT, &columns_attributes},
    {"GENDOC.LISTING_COLUMNS", MID_DESTROY, &columns_destroy},
    {"GENDOC.PRINT_VIEW", MID_PRINT_HEADINGS, &view_nothing},
    {"GENDOC.PRINT_VIEW", MID_COLSPECS_WRITE, &print_view_colspecs},
    {"GENDOC.BATCH_VIEW", MID_VIEW_WRITE, &batch_view_play},
    {"GENDOC.BATCH_VIEW", MID_VIEW_LINE, &view_nothing},
    {"GENDOC.TABLE_VIEW", MID_REPORT_BODY, &view_recorded},
    {"GENDOC.REPORT_VIEW", MID_REPORT_BODY, &view_recorded},
    {"GENDOC.REPORT_VIEW", MID_TEXT_ITEM, &view_recorded},
    {"GENDOC.FREQ_VIEW", MID_VIEW_TITLE, &view_recorded},
    {"GENDOC.FREQ_VIEW", MID_VIEW_LEVEL_ROW, &view_recorded},
};

}  // namespace

void view_classes_bind(HostClass* cls) {
  for (const ViewMethodRow& m : kViewMethods) {
    if (cls->full == m.cls) host_bind(cls, m.number, m.fn);
  }
  if (cls->full == "GENDOC.LISTING_COLUMNS") {
    cls->attributes.push_back(host_attr_row(
        ARG_COLUMN_COUNT, offsetof(ListingColumnsRecord, count_plus_3), ATTR_PLAIN, AT_INT));
  }
  if (cls->full == "GENDOC.HEADER_ROWS") {
    cls->attributes.push_back(
        host_attr_row(ARG_LEVEL_COUNT, offsetof(HeaderRowsRecord, count), ATTR_PLAIN, AT_INT));
  }
  // A level's entry count, the positions it has.
  if (cls->full == "GENDOC.HEADER_LEVEL") {
    cls->attributes.push_back(
        host_attr_row(ARG_LEVEL_COUNT, offsetof(HeaderLevelRecord, count), ATTR_PLAIN, AT_INT));
  }
  if (cls->full == "GENDOC.PRINT_STYLE") {
    cls->attributes.push_back(
        host_attr_row(ARG_NAME, offsetof(PrintStyleRecord, name), ATTR_PLAIN, AT_TEXT));
    cls->attributes.push_back(
        host_attr_row(ARG_STYLE_OBJECT, offsetof(PrintStyleRecord, object), ATTR_PLAIN, AT_OBJECT));
  }
}

const void* intern_text(std::string_view text) {
  return hostimpl::host_string_intern(nullptr, text.data(), static_cast<uint32_t>(text.size()));
}

void output_class_start(HostClass* cls) {
  table_classes_bind(cls);
  driver_classes_bind(cls);
  view_classes_bind(cls);
  play_classes_bind(cls);
  graph_output_classes_bind(cls);
  environment_classes_bind(cls);
  measured::measured_classes_bind(cls);
}

}  // namespace qor::host
