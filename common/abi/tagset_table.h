// The tagset destination's table, row, cell and view records and the table
// kinds' event table. Each record begins with the host's generic part
// (common/abi/output.h) and adds the tagset class's own fields after it; the
// script table classes extend these records in turn, so the order and widths
// of the fields are shared between modules.
#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "common/abi/output.h"

namespace qor {

// --- methods of the tagset table, row, cell and view classes
inline constexpr int32_t MID_COLSPECS_OPEN = 5123;
inline constexpr int32_t MID_COLSPEC_ENTRY = 5124;
inline constexpr int32_t MID_COLSPECS_CLOSE = 5125;
inline constexpr int32_t MID_CELL_RAW_VALUE = 5603;
inline constexpr int32_t MID_FONT_STYLE = 5829;
// The table view's own steps, invoked on the view itself (positional
// arguments), after MID_HEADER_LEVELS (2991, one column's specification).
inline constexpr int32_t MID_VIEW_COLUMN_SPEC = 2991;
inline constexpr int32_t MID_VIEW_COLSPECS = 2992;
inline constexpr int32_t MID_VIEW_HEADER_CELLSPECS = 2993;
inline constexpr int32_t MID_VIEW_COLUMN_RANGE = 2994;
inline constexpr int32_t MID_VIEW_HEADER_SPEC = 2995;
static_assert(MID_VIEW_COLUMN_SPEC == MID_HEADER_LEVELS);
inline constexpr int32_t MID_STRING_RESOLVE = 644;  // a string service's texts of string values
inline constexpr int32_t MID_REPORT_GAP = 5873;
inline constexpr int32_t MID_REPORT_TABLE = 967;
inline constexpr int32_t MID_INNER_VIEW_INIT = 775;  // a business-report view's set-up
inline constexpr int32_t MID_REPORT_TITLE = 1831;
inline constexpr int32_t MID_REPORT_BODY = 859;
inline constexpr int32_t MID_STYLE_ASK = 4061;  // a data style's answer to a question (132)

// --- argument keys of the table events (method numbers and keys share one
// number space; keys named elsewhere are used under their names there)
inline constexpr int16_t ARG_TABLE_COLUMNS = 391;
inline constexpr int16_t ARG_HEADER_COLUMNS = 1612;
inline constexpr int16_t ARG_SECOND_COLUMN_COUNT = 6273;
inline constexpr int16_t ARG_ROWS_STARTED = 2537;
inline constexpr int16_t ARG_HEADER_ROWS_STARTED = 2967;
inline constexpr int16_t ARG_CELL_DETAIL = 903;
inline constexpr int16_t ARG_COLUMN_WIDTH = 3772;
inline constexpr int16_t ARG_UPPER_FLAG = 5312;  // 1 in the upper half of the value
inline constexpr int16_t ARG_COLUMN_RECORD = 827;
inline constexpr int16_t ARG_COLUMN_EXTENT = 278;
inline constexpr int16_t ARG_COLUMN_SOURCE_EXTENT = 294;
inline constexpr int16_t ARG_ROW_VALUE = 785;
inline constexpr int16_t ARG_ROW_VALUE_2 = 5384;
inline constexpr int16_t ARG_CELL_INDEX = 211;
inline constexpr int16_t ARG_ROW_STYLE_FLAGS = 4885;
inline constexpr int16_t ARG_VJUST = 274;
inline constexpr int16_t ARG_STYLE_OBJECT_1830 = 1830;  // a style object sent with a style element
inline constexpr int16_t ARG_ROW_TEXT_1 = 3916;
inline constexpr int16_t ARG_ROW_TEXT_2 = 3939;
inline constexpr int16_t ARG_SPAN_FLAG = 2442;
inline constexpr int16_t ARG_SPAN_TOTAL = 824;
inline constexpr int16_t ARG_COLUMN_MEASURE = 277;
inline constexpr int16_t ARG_COLUMN_LABEL_NAME = 268;
inline constexpr int16_t ARG_COLUMN_POSITION = 2754;
inline constexpr int16_t ARG_SECOND_CODE = 3361;
inline constexpr int16_t ARG_TYPE_CODE = 3360;
inline constexpr int16_t ARG_RAW_WIDTH = 1989;
inline constexpr int16_t ARG_EXTRA_VALUE = 5226;
inline constexpr int16_t ARG_FORMAT_WIDTH = 2713;
inline constexpr int16_t ARG_FORMAT_NAME = 3359;
inline constexpr int16_t ARG_EXPLICIT_JUST = 2343;
inline constexpr int16_t ARG_DEFAULT_VJUST = 2634;
inline constexpr int16_t ARG_OVERRIDDEN_VALUE = 396;
inline constexpr int16_t ARG_STRING_HANDLE = 645;
inline constexpr int16_t ARG_HEADER_POSITION = 209;  // "top" on a column heading
inline constexpr int16_t ARG_STYLED_DATA = 2392;
inline constexpr int16_t ARG_PAGES_DOCUMENT = 1007;
inline constexpr int16_t ARG_NO_VIEW_2753 = 2753;
inline constexpr int16_t ARG_BUSINESS_REPORT = 3047;
inline constexpr int16_t ARG_INNER_DOCUMENT = 776;
inline constexpr int16_t ARG_INNER_ITEM = 505;
inline constexpr int16_t ARG_TITLE_POINTER = 675;
inline constexpr int16_t ARG_TITLE_FLAG = 576;
inline constexpr int16_t ARG_ROW_SPAN_TOTAL = 619;
inline constexpr int16_t ARG_OWNER_BATCH_STOP = 3379;
inline constexpr int16_t ARG_PAGE_FLAG_950 = 950;
inline constexpr int16_t ARG_PAGE_FLAG_2024 = 2024;
inline constexpr int16_t ARG_POOL_INDEX = 148;
inline constexpr int16_t ARG_CREATE_FLAG_1864 = 1864;
inline constexpr int16_t ARG_STYLE_OUT = 864;  // a style push's out slot for its record

// The events of the table view and the views of listings (their number in
// the document's built-in event list).
inline constexpr int32_t EV_COLGROUP = 23;
inline constexpr int32_t EV_ROWSPEC = 95;
inline constexpr int32_t EV_CELLSPEC = 96;
inline constexpr int32_t EV_CELLSPECSEP = 97;
inline constexpr int32_t EV_CELLSPECSPAN = 98;
inline constexpr int32_t EV_COLSPECSEP = 99;
inline constexpr int32_t EV_TABLE_HEADERS = 102;
inline constexpr int32_t EV_HEADER_SPEC = 103;
inline constexpr int32_t EV_SUB_HEADER_COLSPEC = 104;
inline constexpr int32_t EV_ROW_GROUP = 105;
inline constexpr int32_t EV_ROW_HEADER_SPEC = 106;
inline constexpr int32_t EV_SUB_ROWHEADER_COLSPEC = 107;
inline constexpr int32_t EV_SUB_COLSPEC_HEADER = 108;
inline constexpr int32_t EV_SPAN_HEADER_COLSPEC = 110;
inline constexpr int32_t EV_SPAN_GROUP = 111;
inline constexpr int32_t EV_COL_HEADER_LABEL = 175;
inline constexpr int32_t EV_STACKED_COLSPEC_ENTRY = 191;
inline constexpr int32_t EV_SUB_STACKED_COLSPEC_HEADER = 192;
inline constexpr int32_t EV_SUB_HEADER_STACKED_COLSPEC_ENTRY = 221;
inline constexpr int32_t EV_SUB_HEADER_STACKED_COLSPEC_HEAD = 222;

// --- the table kinds' event table

// The roles of a row of the table: each column names the event fired for
// that role (-1: the kind has none).
enum TableEventColumn : int32_t {
  TEC_CONTAINER = 0,
  TEC_COLSPECS = 1,
  TEC_COLGROUP = 2,
  TEC_COLSPEC_ENTRY = 3,
  TEC_ROWSPEC = 4,
  TEC_COLSPECSEP = 5,
  TEC_CELLSPEC = 6,
  TEC_CELLSPECSEP = 7,
  TEC_CELLSPECSPAN = 8,
  TEC_ROWSPANFILLSEP = 9,
  TEC_ROWSPANFILL = 10,
  TEC_ROWSPANCOLSPANFILL = 11,
  TEC_HEAD = 12,
  TEC_BODY = 13,
  TEC_FOOT = 14,
  TEC_ROW = 15,
  TEC_DATA = 16,
  TEC_HEADER = 17,
  TEC_FORMAT = 18,
  TEC_EMPTY_CELL = 19,
  TEC_GROUP = 20,
};
inline constexpr int32_t kTableEventRoles = 21;
inline constexpr int32_t kTableEventRows = 32;
struct TableEventRow {
  int32_t events[kTableEventRoles];
  int32_t reserved[3];
};
static_assert(sizeof(TableEventRow) == kEventRowWords * sizeof(int32_t));
static_assert(TEC_ROW == kEventRowRowColumn);

namespace table_events {
// A row with only the roles given; every other role -1.
struct Role {
  int32_t column;
  int32_t event;
};
template <size_t N>
constexpr TableEventRow row(const Role (&roles)[N]) {
  TableEventRow r{};
  for (int32_t& e : r.events) e = -1;
  for (const Role& role : roles) r.events[role.column] = role.event;
  return r;
}
// The layouts' row, with its container event.
constexpr TableEventRow layout(int32_t container) {
  return row({{0, container},
              {1, 201},
              {2, 302},
              {3, 203},
              {5, 202},
              {13, 204},
              {15, 205},
              {16, 206},
              {17, 206},
              {18, 41}});
}
// A container of title or footnote lines (body titles, system titles,
// footers and their set-up forms): the same roles, their own events.
constexpr TableEventRow lines(int32_t container, int32_t specs, int32_t spec, int32_t body,
                              int32_t row_event, int32_t cell, int32_t format, int32_t group) {
  return row({{0, container},
              {1, specs},
              {3, spec},
              {13, body},
              {15, row_event},
              {16, cell},
              {17, cell},
              {18, format},
              {20, group}});
}
// A one-line container (bylines, page numbers, dates, ...).
constexpr TableEventRow single(int32_t container, int32_t body, int32_t row_event, int32_t cell) {
  return row({{0, container}, {13, body}, {15, row_event}, {16, cell}});
}
// Procedure notes, warnings, errors and fatal messages.
constexpr TableEventRow note(int32_t cell, int32_t banner) {
  return row({{0, 166}, {15, 230}, {16, cell}, {17, banner}});
}
}  // namespace table_events

// Row 2 is the plain table's: every kind without a row of its own uses it.
inline constexpr int32_t kPlainTableRow = 2;
inline constexpr TableEventRow kTableKindEventTable[kTableEventRows] = {
    table_events::lines(286, 287, 288, 289, 290, 291, 292, 293),  // 0: kind 29
    table_events::lines(133, 134, 135, 211, 136, 78, 142, 112),   // 1: kind 4
    table_events::row(
        {{0, 79},  {1, 26},  {2, 23},  {3, 25},  {4, 95},  {5, 99},  {6, 96},
         {7, 97},  {8, 98},  {9, 92},  {10, 67}, {11, 93}, {12, 82}, {13, 80},
         {14, 81}, {15, 66}, {16, 32}, {17, 48}, {18, 41}, {19, 15}}),  // 2: the plain table
    table_events::row({{0, 188},
                       {1, 193},
                       {3, 194},
                       {5, 195},
                       {13, 196},
                       {15, 197},
                       {16, 189},
                       {17, 190},
                       {18, 41},
                       {19, 15}}),                                // 3: kind 2
    table_events::layout(200),                                    // 4: kind 3
    table_events::layout(303),                                    // 5: kind 31
    table_events::layout(304),                                    // 6: kind 32
    table_events::layout(305),                                    // 7: kind 33
    table_events::layout(200),                                    // 8: kind 34
    table_events::layout(200),                                    // 9: kind 36
    table_events::lines(207, 208, 209, 210, 212, 77, 220, 114),   // 10: kind 5
    table_events::lines(137, 138, 139, 216, 140, 121, 141, 122),  // 11: kind 6
    table_events::lines(213, 214, 215, 217, 218, 123, 219, 124),  // 12: kind 7
    table_events::row({{16, 1}}),                                 // 13: kind 8
    table_events::row({{0, 56}, {15, 224}, {16, 1}}),             // 14: kind 9
    table_events::row({{0, 113}, {15, 232}, {16, 65}}),           // 15: kind 10
    table_events::row({{0, 261}, {15, 262}, {16, 263}}),          // 16: kind 16
    table_events::note(59, 226),                                  // 17: kind 12
    table_events::note(90, 227),                                  // 18: kind 13
    table_events::note(39, 228),                                  // 19: kind 14
    table_events::note(40, 229),                                  // 20: kind 15
    table_events::row({{0, 225}, {15, 231}, {16, 126}}),          // 21: kind 11
    table_events::single(237, 238, 239, 11),                      // 22: kind 19
    table_events::single(241, 242, 243, 244),                     // 23: kind 21
    table_events::single(245, 246, 247, 248),                     // 24: kind 20
    table_events::single(249, 250, 251, 252),                     // 25: kind 23
    table_events::single(253, 254, 255, 256),                     // 26: kind 22
    table_events::single(257, 258, 259, 260),                     // 27: kind 24
    table_events::single(264, 265, 266, 12),                      // 28: kind 26
    table_events::lines(294, 295, 296, 297, 298, 299, 300, 301),  // 29: kind 30
    table_events::row({{0, 327}, {16, 328}}),                     // 30: kind 37
    table_events::row({{16, 330}}),                               // 31: kind 38
};
static_assert(sizeof(kTableKindEventTable) == kTableEventRows * kEventRowWords * sizeof(int32_t));

// The row of each table kind from 2 to 38; -1: the plain table's row.
inline constexpr int32_t kFirstRowKind = 2;
inline constexpr int32_t kLastRowKind = 38;
inline constexpr int8_t kTableKindRow[kLastRowKind - kFirstRowKind + 1] = {
    3,  4,  1,  10, 11, 12, 13, 14, 15, 21, 17, 18, 19, 20, 16, -1, -1, 22, 24,  // kinds 2 to 20
    23, 26, 25, 27, -1, 28, -1, -1, 0,  29, 5,  6,  7,  8,  -1, 9,  30, 31       // kinds 21 to 38
};
static_assert(std::size(kTableKindRow) == 37);

// The event row of a table kind.
constexpr const TableEventRow& table_kind_event_row(int32_t kind) {
  if (kind < kFirstRowKind || kind > kLastRowKind) return kTableKindEventTable[kPlainTableRow];
  const int32_t row = kTableKindRow[kind - kFirstRowKind];
  return kTableKindEventTable[row < 0 ? kPlainTableRow : row];
}
static_assert(table_kind_event_row(4).events[TEC_GROUP] == 112);
static_assert(table_kind_event_row(38).events[TEC_DATA] == 330);
static_assert(table_kind_event_row(29).events[TEC_CONTAINER] == 286);
static_assert(table_kind_event_row(26).events[TEC_DATA] == 12);

// --- records

// TAGSET.TABLE: the generic table's part, then these fields.
struct TagsetTablePart {
  int32_t rows_started;         // counted by derived table classes; sent as 2537
  int32_t header_rows_started;  // sent as 2967
  int32_t cell_detail;          // sent as 903; set only by derived classes
  int32_t unused;
  void* delegate_view;             // 5650: the view that writes the column specifications
  const TableEventRow* event_row;  // attribute 1467; none until a table start succeeds
  int32_t sequence;                // 2538 of the creation or the table start
  int32_t unused2;
};
static_assert(sizeof(TagsetTablePart) == 40);
struct TagsetTableRecord {
  ZodirTablePart generic;
  TagsetTablePart own;
};
static_assert(offsetof(TagsetTableRecord, own) == 344);
static_assert(offsetof(TagsetTableRecord, own.event_row) == 368);

// TAGSET.TROW: the row event and two values kept for derived row classes.
struct TagsetRowPart {
  int32_t row_event;  // 3164 of the row start
  int32_t value_785;
  int32_t value_5384;
  int32_t unused;
};
struct TagsetRowRecord {
  ZodirRowPart generic;
  TagsetRowPart own;
};
static_assert(offsetof(TagsetRowRecord, own) == 96);

// TAGSET.TCELL: the cell event and the text of its raw value.
inline constexpr int32_t kCellValueTextBytes = 100;
struct TagsetCellPart {
  int32_t cell_event;                    // 3164 of the creation or the cell start
  char value_text[kCellValueTextBytes];  // base64 of the number's bytes, not terminated
};
struct TagsetCellRecord {
  ZodirCellPart generic;
  TagsetCellPart own;
};
static_assert(offsetof(TagsetCellRecord, own) == 192);
static_assert(sizeof(TagsetCellRecord) == 296);

// TAGSET.TABLE_VIEW: the generic view's record, then the owner's two objects
// kept at set-up.
struct TagsetTableViewPart {
  void* contents_object;  // the owner's 295
  void* pages_document;   // the owner's 1007
};
struct TagsetTableViewRecord {
  GendocViewRecord generic;
  TagsetTableViewPart own;
};
static_assert(offsetof(TagsetTableViewRecord, own) == 1120);

// TAGSET.REPORT_VIEW: the document, the business-report mode and the view
// that serves it, with the pool it was made in.
struct TagsetReportViewPart {
  void* document;
  int32_t business_report;  // the document's 3047
  int32_t unused;
  void* business_view;
  void* link;  // what the business-report view refers back to the view through
  void* pool;
};
struct TagsetReportViewRecord {
  GendocViewRecord generic;
  TagsetReportViewPart own;
};
static_assert(offsetof(TagsetReportViewRecord, own) == 1120);

// The style of a report's table (967's fifth record): a counted name (its
// 16-bit length, then the text) and the style object.
struct ReportStyleDescription {
  uint16_t name_length;
  char name[30];
  void* style_object;
};
static_assert(sizeof(ReportStyleDescription) == 40);

}  // namespace qor
