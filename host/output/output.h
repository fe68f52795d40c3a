// The host's generic output classes, as the host's own code uses them: the
// generic table built and played on a document, the output driver's part,
// and the set-up of the classes' methods.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/abi/arg_record.h"
#include "common/abi/class_node.h"
#include "common/abi/output.h"
#include "common/abi/status.h"

namespace qor::host {

struct HostClass;

// The data region of a host output object (every class chain's data starts
// after the instance header), as the record of type T.
template <class T>
T* part_of(void* object) {
  return reinterpret_cast<T*>(static_cast<uint8_t*>(object) + kInstanceDataOffset);
}

// Binds the methods of the host's output classes; called as each of them is
// registered. The binders of each family of classes, which it calls:
void output_class_start(HostClass* cls);
void table_classes_bind(HostClass* cls);
void driver_classes_bind(HostClass* cls);
void view_classes_bind(HostClass* cls);
void play_classes_bind(HostClass* cls);
void environment_classes_bind(HostClass* cls);

// A host string value of a text (interned: it lives as long as the host).
const void* intern_text(std::string_view text);

// --- the generic table

// What a table is made from (the records of a document's table start).
struct TableStart {
  int32_t kind = TABLE_KIND_PLAIN;  // 4119
  int32_t number = 0;               // 3796
  std::string_view label;           // 555
  void* enclosing = nullptr;        // 1049
  void* delegate_view = nullptr;    // 5650
  int32_t depth = 0;                // 2538
};

// The table start of a document (its method 823): makes a table of the
// document's family, class part "table", from the records, stacked on the
// document's current table. `table` gets the new table.
Status document_table_start(void* document, int32_t count, ArgRecord* args, void** table);
// The table end of a document (825): plays the table and destroys it; a
// null table ends the document's innermost one. A table that wrote as it
// went is not played: it gets its own end with the caller's records.
Status document_table_end(void* document, void* table, int32_t count = 0,
                          ArgRecord* args = nullptr);
// The source record of the next table the document starts: its label, the
// four note texts (before, text before, text after, after), justification
// and band codes and a typed width.
struct TableSource {
  std::string label;
  std::string notes[4];
  int32_t just = 0;
  int32_t band = 0;
  bool has_width = false;
  double width = 0;
};
void document_table_source_set(void* document, TableSource source);
// A document that goes discards the tables it still has open, unwritten.
void document_tables_release(void* document);
// Takes a table off the document's open tables, held back to be written
// later (its end with {788: 0} writes it while it is the document's current
// table); `out_current` receives the innermost open table left, or null.
// ST_NOT_FOUND when the table is not open on the document.
Status document_table_hold(void* document, void* table, void** out_current);
// The document's innermost open table, or null.
void* document_table_current(void* document);
// The generic document's table methods, rows of its method table: they
// build the current table as the document's caller describes it. 823 and
// 825 start and end it; 831 and 832 a section (858); 835 and 837 a row;
// 846 a cell of the row (847 ends it); 839 a one-cell item.
Status document_table_start_method(void* document, const BindingData* data, int32_t number,
                                   int32_t count, ArgRecord* args);
Status document_table_end_method(void* document, const BindingData* data, int32_t number,
                                 int32_t count, ArgRecord* args);
Status document_section_method(void* document, const BindingData* data, int32_t number,
                               int32_t count, ArgRecord* args);
Status document_row_method(void* document, const BindingData* data, int32_t number, int32_t count,
                           ArgRecord* args);
Status document_cell_method(void* document, const BindingData* data, int32_t number, int32_t count,
                            ArgRecord* args);
Status document_cell_end_method(void* document, const BindingData* data, int32_t number,
                                int32_t count, ArgRecord* args);
// 826 to 828 of a generic table: 827 declares a column.
Status document_column_method(void* document, const BindingData* data, int32_t number,
                              int32_t count, ArgRecord* args);

// Starts a table on a document: the document's own 823 when its class has
// one, else the generic start above.
Status table_start(void* document, const TableStart& start, void** table);
// Ends it: the document's 825, else the generic end.
Status table_end(void* document, void* table);

// A table the host fills itself and plays at its end can be played as it
// is filled, so that a long table holds one body row at a time: its opening
// (columns, column specifications, head rows) once the head is complete,
// then each body row once its cells are in, the row released after it
// played; the table's end plays the rest. False (and nothing played) for a
// table its destination lays out or writes as it goes, or that already has
// body rows.
bool table_play_open(void* table, Status* status);
// Plays a complete body row of a table opened so and releases it; the first
// failure of the table's play is kept and returned.
Status table_play_row(void* table, void* row);

// Panels of columns of the given widths: consecutive columns whose widths
// fit `body_width` (one column at least each), as (first, end) indexes.
std::vector<std::pair<int32_t, int32_t>> table_panels_split(const std::vector<int32_t>& widths,
                                                            int32_t body_width);

// Column widths from the columns' preferred and minimum widths for a width
// to fit: the preferred widths when they fit; else each minimum and a share
// of the rest in proportion to preferred - minimum; else the minimums (at
// most the width each) cut into panels in column order, whose numbers from
// 0 land in `panels`.
std::vector<int32_t> table_column_widths(const std::vector<int32_t>& preferred,
                                         const std::vector<int32_t>& minimum, int32_t width,
                                         std::vector<int32_t>* panels);

// Columns, rows and cells of a table being built.
TableColumnRecord* table_column_add(void* table, std::string_view name, int32_t width, char just,
                                    int32_t type, int32_t decimals);
// A row of a section (SECTION_HEAD, SECTION_BODY, SECTION_FOOT).
void* table_row_add(void* table, int32_t section);
// Puts a row made elsewhere at the end of a section (1 head, 2 body, 3 the
// extra head rows); the table destroys it with the others.
Status table_row_adopt(void* table, int32_t section, void* row);
struct CellContent {
  std::string_view text;
  bool numeric = false;
  double value = 0;
  char missing = 0;  // the missing letter ('.'), 0 for a value
  bool header = false;
  int32_t event = -1;  // 3164 when the caller names one
  std::string_view style_element;
};
void* table_cell_add(void* row, const CellContent& content);
// A collecting table whose class renders its collected rows itself at its
// end, on a document whose page-layout record cuts tables into pages: it
// keeps every row, and its rows and cells reach it as a document's calls
// do, so that each cell sees its start.
bool table_renders_collected(void* table);
// Hands such a table one row of `section` as a document's calls would: the
// row's start, each cell's start (its text, header flag and missing letter)
// and end, the row's end; head and foot rows inside their section's start
// and end.
Status table_row_call(void* table, int32_t section, const std::vector<CellContent>& cells);
// A row built with table_row_add has its cells: a table that lays its rows
// out sees the row end (837) and may lay out and release the rows it holds.
Status table_row_built(void* table, int32_t section);
// Whether the table sizes its columns from their texts before its rows are
// laid out (a table laying out its rows on a measured document); only then
// are the texts worth gathering for table_column_texts.
bool table_sizes_columns(void* table);
// The body texts of a column known before its rows are built: a table
// that lays its rows out and releases them page by page sizes the column
// for all of them, not only for the rows of its first page.
Status table_column_texts(void* table, int32_t column, const std::vector<std::string_view>& texts);

// 5662 of the environment manager and the generic document: a length (a
// pointer to its double) into the last of four records, in the generic
// destination's units, which are the length's own.
Status length_convert_method(void* object, const BindingData* data, int32_t number, int32_t count,
                             ArgRecord* args);

// --- the output driver's part

// The GENDOC.ODA part of a driver, null when the object is not a driver.
GendocOdaPart* driver_part(void* driver);
// The entries handed to the driver's 4748 so far, each "NUMBER {KEY:VALUE}..."
// as the call log writes a call.
std::vector<std::string> driver_entries(void* driver);
// Whether a procedure or by-group start has made a page due that the next
// view's set-up begins.
bool driver_page_due(void* driver);
// Sets one of the part's texts (kept in the driver's storage).
void driver_text_set(void* driver, CountedText GendocOdaPart::*field, std::string_view text);

}  // namespace qor::host
