// The records of the host's generic output classes, which every destination
// derives from: the output driver's part (GENDOC.ODA), the generic table with
// its column, row and cell records (ZODIR.TABLE, GENDOC.TABLE, ZODIR.TROW,
// ZODIR.TCELL), the view parents, and the output object with its contents
// items and by-group object. A derived class's record begins with its
// parent's part and adds its own fields after it, so the offsets below are
// shared with the modules.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/abi/arg_record.h"
#include "common/abi/class_register.h"

namespace qor {

// --- methods of the output classes (method numbers, argument keys and
// attributes share one number space)
inline constexpr int32_t MID_ROW_CELLS = 815;      // a row opens and closes its cells
inline constexpr int32_t MID_TABLE_COLUMN = 827;   // a column of the table
inline constexpr int32_t MID_SECTION_START = 831;  // a table section on a document
inline constexpr int32_t MID_SECTION_END = 832;
inline constexpr int32_t MID_TEXT_ITEM = 839;  // a one-cell item on a document
inline constexpr int32_t MID_OUTPUT_END = 428;
inline constexpr int32_t MID_BYGROUP_END = 431;
inline constexpr int32_t MID_TITLE_LINES = 439;
inline constexpr int32_t MID_BYLINE = 444;
inline constexpr int32_t MID_DESTINATION_OPTIONS = 525;
inline constexpr int32_t MID_BYGROUP_START = 529;
inline constexpr int32_t MID_CONTENTS_CLOSE = 530;
inline constexpr int32_t MID_TITLE_RESOLVE = 644;
inline constexpr int32_t MID_VIEW_LINE = 767;  // a batch view's line
inline constexpr int32_t MID_SYSTEM_TITLES = 779;
inline constexpr int32_t MID_VIEW_COLUMNS = 958;  // the table view's columns onto the table
inline constexpr int32_t MID_NEXT_ANCHOR = 1020;
inline constexpr int32_t MID_BODY_RELATIVE = 1992;
inline constexpr int32_t MID_OUTPUT_START = 2945;
inline constexpr int32_t MID_OUTPUT_CLOSE = 2963;
inline constexpr int32_t MID_BY_SUBSTITUTE = 3352;
inline constexpr int32_t MID_BY_VARIABLES = 4002;
inline constexpr int32_t MID_OUTPUT_ENTRY = 4748;
inline constexpr int32_t MID_DOCUMENT_CLOSE = 5113;
inline constexpr int32_t MID_ROW_OPEN = 5119;
inline constexpr int32_t MID_ROW_CLOSE = 5120;
inline constexpr int32_t MID_CELL_OPEN = 5121;
inline constexpr int32_t MID_CELL_CLOSE = 5122;
inline constexpr int32_t MID_TABLE_OPEN = 5126;
inline constexpr int32_t MID_TABLE_CLOSE = 5127;
inline constexpr int32_t MID_HEAD_OPEN = 5128;
inline constexpr int32_t MID_HEAD_CLOSE = 5129;
inline constexpr int32_t MID_BODY_OPEN = 5130;
inline constexpr int32_t MID_BODY_CLOSE = 5131;
inline constexpr int32_t MID_FOOT_OPEN = 5132;
inline constexpr int32_t MID_FOOT_CLOSE = 5133;
inline constexpr int32_t MID_COLSPECS_WRITE = 5168;
inline constexpr int32_t MID_BODY_FILE_START = 5468;
inline constexpr int32_t MID_BODY_FILE_END = 5473;
inline constexpr int32_t MID_BYLINE_TABLE = 5549;
inline constexpr int32_t MID_PRINT_HEADINGS = 4831;
inline constexpr int32_t MID_PRINT_COLUMNS = 5565;
inline constexpr int32_t MID_ANCHOR_NAME = 6779;
inline constexpr int32_t MID_HEADER_LEVELS = 2991;  // 2991 to 2995: the table view's heading steps
inline constexpr int32_t MID_ENV_RESOLVE = 878;
inline constexpr int32_t MID_ENV_FINAL = 879;
inline constexpr int32_t MID_ENV_COLOUR = 883;
inline constexpr int32_t MID_ENV_FONT = 884;
inline constexpr int32_t MID_COLUMN_JUST = 317;    // a print column's justification
inline constexpr int32_t MID_COLUMN_FORMAT = 331;  // a print column's format

inline constexpr int16_t ARG_TYPE = 103;
inline constexpr int16_t ARG_LABEL = 296;
inline constexpr int16_t ARG_FLAG_MISSING = 2211;  // a cell's missing letter
inline constexpr int16_t ARG_JUST = 273;
inline constexpr int16_t ARG_COLUMN_NUMBER = 840;
inline constexpr int16_t ARG_ROW_NUMBER = 841;
inline constexpr int16_t ARG_SPAN_COLUMNS = 842;
inline constexpr int16_t ARG_SPAN_ROWS = 843;
inline constexpr int16_t ARG_SECTION = 858;
inline constexpr int16_t ARG_HEADER_CELL = 922;
inline constexpr int16_t ARG_ENCLOSING_TABLE = 1049;
inline constexpr int16_t ARG_EVENT_ROW = 1467;
inline constexpr int16_t ARG_BODY_FILE = 527;
inline constexpr int16_t ARG_TABLE_LABEL = 555;
inline constexpr int16_t ARG_DOCUMENT = 765;
inline constexpr int16_t ARG_DEPTH = 2538;
inline constexpr int16_t ARG_FOOTNOTES_WRITTEN = 2778;
inline constexpr int16_t ARG_CELL_EVENT = 3164;
inline constexpr int16_t ARG_TABLE_NUMBER = 3796;
inline constexpr int16_t ARG_TABLE_KIND = 4119;
inline constexpr int16_t ARG_DELEGATE_VIEW = 5650;
inline constexpr int16_t ARG_LINK = 310;
inline constexpr int16_t ARG_VIEW_TYPE = 3671;
inline constexpr int16_t ARG_CONTENTS_DOCUMENT = 295;
inline constexpr int16_t ARG_BODY_BASE = 1008;
inline constexpr int16_t ARG_BODY_EXTENSION = 1009;
// A name as a text: a column object's name (attribute 646) and what a
// resolver's 644 answers.
inline constexpr int16_t ARG_NAME_TEXT = 646;
inline constexpr int16_t ARG_TITLE_TEXT = 577;  // a title item's text
inline constexpr int16_t ARG_RESOLVE_VALUE = 507;
inline constexpr int16_t ARG_RESOLVER = 284;
inline constexpr int16_t ARG_TITLE_LIST = 944;
inline constexpr int16_t ARG_STYLE_NAME = 880;
inline constexpr int16_t ARG_ANCHOR_BASE = 4847;
inline constexpr int16_t ARG_BYLINE_TEXT = 444;
inline constexpr int16_t ARG_BY_COLUMN = 768;
inline constexpr int16_t ARG_BYLINE_ENTRY = 4752;
inline constexpr int16_t ARG_NEW_PAGE = 949;

// Table kinds of the generic table.
inline constexpr int32_t TABLE_KIND_PLAIN = 1;
inline constexpr int32_t TABLE_KIND_TITLES = 4;
inline constexpr int32_t TABLE_KIND_FOOTNOTES = 5;
inline constexpr int32_t TABLE_KIND_PROC_TITLE = 10;
inline constexpr int32_t TABLE_KIND_BYLINE = 19;

// Cell events when a cell names none: data and header cells.
inline constexpr int32_t EVENT_DATA_CELL = 32;
inline constexpr int32_t EVENT_HEADER_CELL = 48;
// Column of the row event in a table's event row (attribute 1467).
inline constexpr int32_t kEventRowRowColumn = 15;
inline constexpr int32_t kEventRowWords = 24;

// A counted text kept in a record, laid out as a plain text attribute (its
// length, then its address); the text belongs to the record's owner.
struct CountedText {
  uint64_t length;
  const char* text;
};
static_assert(sizeof(CountedText) == 16);
static_assert(offsetof(CountedText, text) == 8);

// --- the output driver: GENDOC.ODA's part, at the start of every driver's
// record (TAGSET.ODA's record begins with it)

// The record the drivers of one output request share.
struct SharedOutputRecord {
  int32_t file_counter;  // body files numbered so far ("qorhtml" names)
  int32_t page_number;
  int32_t page_serial;
  uint32_t flags;         // bit 0x4000
  void* companion;        // the companion output object
  void* output;           // the shared output object: receiver of 4748
  CountedText base_name;  // archives' base name
  int32_t short_names;    // short file names wanted
  int32_t second_extension;
  char graph_name[8];
  int32_t nesting_count;  // destinations counted in the host's nesting counter
  int32_t unused;
};
static_assert(sizeof(SharedOutputRecord) == 72);

struct GendocOdaPart {
  void* document;           // attribute 765: the body document
  void* contents_document;  // attribute 295
  void* pages_document;     // the pages document (a destination's driver names it)
  void* output;             // the output object that plays to this driver (525)
  void* state;              // the host's storage of the texts below
  CountedText destination_name;
  CountedText style_name;      // attribute 880
  CountedText anchor_base;     // attribute 4847: "IDX" unless set
  CountedText anchor_name;     // the current anchor: "IDX", "IDX1", ...
  CountedText body_base;       // attribute 1008: the body file's base name
  CountedText body_extension;  // attribute 1009: its extension, with the "."
  CountedText body_file;       // the current body file's path
  // The by-group entry the next by-group contents item writes (138, 296, 310).
  CountedText pending_bygroup_name;
  CountedText pending_bygroup_label;  // "COL=value"
  CountedText pending_bygroup_link;
  CountedText tagset_name;                   // attribute 3103, set by the output object
  struct TitleItemList* stored_title_lines;  // the procedure title's items (439)
  void* title_resolver;                      // the object that resolves title items (644)
  int32_t anchor_serial;                     // anchors handed out so far
  int32_t contents_depth;                    // the open contents level
  int32_t file_sequence;                     // body files started so far
  int32_t document_check_b;
  int32_t footnotes_written;  // answered as 2778 by 779
  int32_t byline_wanted;      // asks for a byline with each view
  int32_t generic_page_open;  // the generic page set-up has started a page
  int32_t proc_open;
  // Fields the destination's driver reads.
  uint32_t* parent_flags;  // bits 0x8000000, 0x100, 0x100000 of parent_flags_word
  uint32_t parent_flags_word;
  int32_t titles_in_graphs;
  int32_t footnotes_in_graphs;
  int32_t document_check_a;
  int32_t companion_flag;
  int32_t page_layout_mode;
  void* companion_object;
  SharedOutputRecord* shared_output;
  void* footer_holder;        // none: the footnote set-up fires clear_footers
  void* substitution_values;  // what the companion output's byline reads
  int32_t body_open_value;
  int32_t page_state;  // non-zero: the next view set-up starts a page (435)
  int32_t page_flags_pending;
  int32_t page_break_allowed;  // -1: the view set-up starts no page
  int32_t byline_by_page;
  int32_t layout_step;
  CountedText body_link;          // sent as 551 with contents events
  CountedText body_file_spec;     // the body file as the user named it
  CountedText graph_name_source;  // a name whose first part names graphs
  // Archives of statistical graphs.
  int32_t archive_mode;
  int32_t archive_target;
  int32_t archive_sequence;
  int32_t archive_add_node_name;
  void* archive_record;  // 48 bytes: the current archive target node
  CountedText archive_name_path;
  int32_t archive_name_kind;  // 527 path, 526 file reference
  int32_t archive_alt_kind;
  CountedText archive_alt_path;
  SharedOutputRecord shared_output_record;  // the one shared_output points at by default
};
static_assert(offsetof(GendocOdaPart, destination_name) == 40);
static_assert(offsetof(GendocOdaPart, stored_title_lines) == 216);
static_assert(offsetof(GendocOdaPart, anchor_serial) == 232);
static_assert(offsetof(GendocOdaPart, parent_flags) == 264);
static_assert(offsetof(GendocOdaPart, shared_output) == 304);
static_assert(offsetof(GendocOdaPart, body_link) == 352);
static_assert(offsetof(GendocOdaPart, archive_mode) == 400);
static_assert(sizeof(GendocOdaPart) == 536);

// A list of title items (TEMPLATE.TITLE objects answering 263 for 0, 273,
// 2343, 380 and 577), as 439 takes it under 944.
struct TitleItemList {
  int32_t count;
  int32_t unused;
  void* const* items;
};
static_assert(sizeof(TitleItemList) == 16);

// MARKUP.ODA's part follows GENDOC.ODA's (the measured driver's parent).
struct MarkupOdaPart {
  int32_t page_state;  // 0 to 6
  int32_t titles_done;
  int32_t footnotes_done;
  int32_t new_page_pending;
  int32_t page_forced;
  int32_t setup_suppressed;
  int32_t proc_title_pending;
  int32_t driver_flags;  // bits 0x40000000 and 0x8000000
  int32_t title_sequence;
  int32_t anchor_serial;
  int32_t skip_lines;
  int32_t default_skip_lines;
  void* job;  // page number, start value, flag bit 0x4000, object for 2327
  void* by_group;
  void* proc_titles;
  void* title_services;
  CountedText byline;
  // What a measured document reads and sets on its driver.
  double resolution;         // 4314: dots per inch; a measured document needs it non-zero
  double image_resolution;   // 3351
  int32_t row_spacing;       // 3225
  int32_t device_set;        // 4957
  OwnedText device_name;     // 2328
  int32_t footnotes_wanted;  // 559
  int32_t footnotes_372;     // 372
  int32_t record_373[2];     // 373 refers to it
  int32_t started_4287;      // 4287
  int32_t settings_5004;     // 5004
  int32_t regions_on;        // 4949
  int32_t unused_measured;
  OwnedText title_292;   // 292
  OwnedText text_2608;   // 2608
  OwnedText text_2611;   // 2611
  OwnedText code_meta;   // 1877
  OwnedText code_head;   // 1878
  OwnedText code_title;  // 3070
};
static_assert(sizeof(MarkupOdaPart) == 320);

// MARKUP.DOCUMENT's part (the measured document's parent), after the generic
// document's part.
struct MarkupDocumentPart {
  struct MeasuredDocState* doc_state;
  void* env_manager;
  void* container_table;
  void* container_cell;
  ArgRecord* style_record;  // 154 ArgRecords
  void* output_driver;
  void* viewport;
  void* string_pool;
  CountedText converted_text;        // what 915 left
  CountedText accepted_image_types;  // image types the destination embeds
  int32_t restart_flags;             // 0x08, 0x20, 0x40
  int32_t output_kind;               // 2 contents, 3 pages
  int32_t image_failed;
  int32_t delegate_graphics;
  int32_t row_spacing_percent;
  int32_t body_restart;
  char doc_kind;  // 'T': text blocks as tables
  char escape_char, open_char, close_char;
  int32_t settings_value;  // passed as 5004 by the document start
  void* host_state;        // the host's own state of the document
};
static_assert(sizeof(MarkupDocumentPart) == 136);

// --- the generic table

// One column of a table.
struct TableColumnRecord {
  int32_t number;  // from 1; sent as 840
  int32_t width;   // sent as 3772
  char just;       // 'L', 'R', 'C'; sent as 273
  uint8_t unused[3];
  int32_t type;  // 1 text, 2 number; sent as 103
  TableColumnRecord* next;
  void* column_object;  // its attribute 646 is the column's name
  int32_t decimals;
  int32_t unused2;
};
static_assert(offsetof(TableColumnRecord, next) == 16);
static_assert(sizeof(TableColumnRecord) == 40);

// The document a table writes to and the flag that 827 tests.
struct TableOutputContext {
  void* document;
  int32_t flag;
  int32_t unused;
};
static_assert(sizeof(TableOutputContext) == 16);

// ZODIR.TABLE's part: at the start of every table's record.
struct ZodirTablePart {
  int32_t kind;            // 4119
  int32_t column_count;    // sent as 391
  int32_t header_columns;  // sent as 1612
  int32_t second_count;    // sent as 6273
  TableColumnRecord* first_column;
  TableColumnRecord* current_column;
  int32_t mode;    // 24 when created with 5083
  int32_t number;  // 3796
  TableOutputContext context;
  void* enclosing;    // 1049
  CountedText label;  // 555
  void* driver;
  void* state;  // the host's storage: rows by section, cells, texts
  void* current_row;
  void* current_cell;
  int32_t depth;  // 2538
  int32_t row_count;
};
static_assert(offsetof(ZodirTablePart, first_column) == 16);
static_assert(offsetof(ZodirTablePart, context) == 40);
static_assert(sizeof(ZodirTablePart) == 120);

// GENDOC.TABLE's part follows ZODIR.TABLE's (the measured table's parent).
struct GendocTablePart {
  int32_t flush_mode;
  int32_t layout_flags;
  int32_t marked_rows;
  int32_t page_multiple;
  int32_t row_limit;
  int32_t column_array_width;
  int32_t skip_measure;
  int32_t defer_flag;
  void* head_rows;
  void* body_rows;
  void* extra_head_rows;
};
static_assert(sizeof(GendocTablePart) == 56);

// Sections of a table's rows (sent as 858).
inline constexpr int32_t SECTION_HEAD = 1;
inline constexpr int32_t SECTION_BODY = 2;
inline constexpr int32_t SECTION_FOOT = 3;

// ZODIR.TROW's part.
struct ZodirRowPart {
  void* table;
  void** cells;  // in column order
  int32_t cell_count;
  int32_t section;
  int32_t flags;  // 0x4, 0x8
  int32_t event;  // 3164: the row event, -1 for none
  void* style;
  void* document;
  int32_t number;  // from 1 within the table; sent as 841
  int32_t unused;
  void* state;                  // the host's storage of the cells
  void* current_cell;           // written by 815 as it opens each cell
  TableOutputContext* context;  // the table's: its document receives the events
};
static_assert(sizeof(ZodirRowPart) == 80);

// ZODIR.TCELL's part.
struct ZodirCellPart {
  TableColumnRecord* column;
  void* row;
  void* table;
  void* document;
  CountedText text;
  CountedText style_element;  // 380
  double value;
  int32_t event;          // 3164
  int32_t header;         // 922
  int32_t span_columns;   // 842
  int32_t span_rows;      // 843
  int32_t column_number;  // 840
  int32_t row_number;     // 841
  char missing;           // the missing letter, 0 for a value
  uint8_t numeric;        // 1: the value is a number (type 5), whatever the column
  uint8_t unused[6];
};
static_assert(offsetof(ZodirCellPart, text) == 32);
static_assert(sizeof(ZodirCellPart) == 104);

// --- views

// A leaf column of the table view.
struct TableViewColumn {
  CountedText label;
  TableViewColumn* next;
  TableViewColumn* stacked;  // sub-columns under this one
  const void* data_style;    // host string values
  const void* header_style;
  void* vjust_source;    // its attribute 274 is the vertical justification
  const void* names[3];  // host string values, made texts by 644
  int32_t type;          // 2 to 5 numeric
  int32_t second_code;
  int32_t raw_width;
  int32_t width2;
  int32_t width3;
  int32_t width4;
  int32_t format_code;
  char format_name[32];  // blank padded
  int32_t value_396;
  int32_t value_override;
  int32_t number;  // from 1
  char data_just;  // 0 none
  char header_just;
  uint8_t flags;   // TVC_* bits
  uint8_t flags2;  // TVC2_KEEP_CENTRED
  int32_t unused;
  void* extra;  // its integer goes as 5226
};
static_assert(offsetof(TableViewColumn, type) == 80);
static_assert(offsetof(TableViewColumn, format_name) == 108);
static_assert(offsetof(TableViewColumn, data_just) == 152);
static_assert(sizeof(TableViewColumn) == 168);
inline constexpr uint8_t TVC_DATA_JUST_EXPLICIT = 0x1;
inline constexpr uint8_t TVC_HEADER_JUST_EXPLICIT = 0x2;
inline constexpr uint8_t TVC_FLAG_1779 = 0x4;
inline constexpr uint8_t TVC_ROW_HEADER = 0x8;
inline constexpr uint8_t TVC_HEADER_SHOWN = 0x10;
inline constexpr uint8_t TVC2_KEEP_CENTRED = 0x1;

// An entry of a header level: a column record (kind 1), a spanning heading
// (2), a heading without a record of its own (3), a position a lower
// heading reaches up into (4); no record: an empty position.
struct HeaderLevelEntry {
  void* record;
  int32_t kind;
  int32_t integer;  // sent as 843
};
static_assert(sizeof(HeaderLevelEntry) == 16);
inline constexpr int16_t ARG_LEVEL_COUNT = 158;
// The header rows of a table view and each level (MID_GET by index).
struct HeaderRowsRecord {
  void* levels;   // the host's storage
  int32_t count;  // attribute 158
  int32_t unused;
};
struct HeaderLevelRecord {
  HeaderLevelEntry* entries;
  int32_t count;
  int32_t unused;
};

// A column the print view lists.
struct ListedColumn {
  ListedColumn* next;
  const void* name;  // a host string value
  int32_t type;      // 5 numeric, 20 character
  int32_t format_width;
  int32_t index;  // among the listing's column attributes, from 1
  int32_t unused;
};
static_assert(sizeof(ListedColumn) == 32);

// The listing's column attribute object (methods 317 and 331, attribute
// 330: the column count plus 3) and the print view's style objects.
struct ListingColumnsRecord {
  void* listing;
  void* columns;         // the host's storage of the listed columns
  int32_t count_plus_3;  // attribute 330
  int32_t vertical;      // "vertical_opt"
};
static_assert(sizeof(ListingColumnsRecord) == 24);
struct PrintStyleRecord {
  CountedText name;  // 138
  void* object;      // 5859
};
static_assert(sizeof(PrintStyleRecord) == 24);
inline constexpr int16_t ARG_ATTRIBUTE_NAME = 311;
inline constexpr int16_t ARG_COLUMN_INDEX = 347;
inline constexpr int16_t ARG_COLUMN_COUNT = 330;
inline constexpr int16_t ARG_STYLE_OBJECT = 5859;

// The fixed offsets derived views read.
struct ViewOffsets {
  static constexpr size_t kStyle = 72, kOwner = 272, kTitleText = 312, kBatchFlag = 412,
                          kSourceObject = 480, kTitleLength = 568, kHeaderStyle = 608,
                          kReportDocument = 656, kEntryList = 672;
};

// The generic views' record: one layout for every generic view class, large
// enough for each derived view's fixed offsets (the tree view's title at
// 312..568, the batch flag at 412 of the batch view, the report view's
// fields up to 858).
struct GendocViewRecord {
  uint8_t* trace_flags;     // 0
  void* listing;            // 8: the host's listing this view plays
  void* document;           // 16
  void* table;              // 24
  int32_t group;            // 32: the listing's by-group
  int32_t view_kind;        // 36
  int32_t line_count;       // 40: batch lines written
  int32_t set_up;           // 44
  void* column_attributes;  // 48: the print view's column attribute object
  // The print view's four style objects: header and data alternatives, each
  // plain and in the identifier form (answering 138 and 5859).
  void* header_style_plain;             // 56
  void* header_style_id;                // 64
  void* style;                          // 72: the view's style
  void* data_style_plain;               // 80
  void* data_style_id;                  // 88
  struct ListedColumn* listed_columns;  // 96: the print view's columns
  void* string_pool;                    // 104
  // The table view's fields.
  uint8_t no_2753;   // 112: the document's attribute 2753 read 0
  uint8_t centring;  // 113: bit 1: centred data columns keep "C"
  uint8_t unused_tv[2];
  int32_t column_count;      // 116: leaf columns
  int32_t row_header_count;  // 120
  int32_t unused_tv2;
  const void* view_style;                // 128: a host string value
  void* view_style_object;               // 136
  void* string_service;                  // 144: resolves the columns' name strings (644)
  void* string_handle;                   // 152: passed as 645
  void* header_rows;                     // 160: the header levels (attribute 158; item n = level n)
  struct TableViewColumn* first_column;  // 168
  void* columns_storage;                 // 176: the host's storage of the above
  uint8_t unused_a[88];
  void* owner;  // 272
  uint8_t unused_b[32];
  uint8_t title_text[100];  // 312
  int32_t batch_flag;       // 412
  uint8_t unused_c[64];
  void* source_object;  // 480
  uint8_t unused_d[80];
  int32_t title_length;  // 568
  uint8_t unused_e[36];
  void* header_style;  // 608
  uint8_t unused_f[40];
  void* report_document;  // 656
  uint8_t unused_g[8];
  void* entry_list;  // 672
  uint8_t unused_h[184];
  uint8_t report_style_applied;  // 864
  uint8_t unused_i[7];
  void* state;  // 872: the host's storage of the view
};
static_assert(offsetof(GendocViewRecord, style) == ViewOffsets::kStyle);
static_assert(offsetof(GendocViewRecord, owner) == ViewOffsets::kOwner);
static_assert(offsetof(GendocViewRecord, title_text) == ViewOffsets::kTitleText);
static_assert(offsetof(GendocViewRecord, batch_flag) == ViewOffsets::kBatchFlag);
static_assert(offsetof(GendocViewRecord, source_object) == ViewOffsets::kSourceObject);
static_assert(offsetof(GendocViewRecord, title_length) == ViewOffsets::kTitleLength);
static_assert(offsetof(GendocViewRecord, header_style) == ViewOffsets::kHeaderStyle);
static_assert(offsetof(GendocViewRecord, report_document) == ViewOffsets::kReportDocument);
static_assert(offsetof(GendocViewRecord, entry_list) == ViewOffsets::kEntryList);
static_assert(sizeof(GendocViewRecord) == 880);

// --- environment manager, fonts and colours

// Slots of a style record (154 ArgRecords) that the environment reads.
inline constexpr int32_t kStyleRecordSlots = 154;
inline constexpr int32_t kStyleSlotFontFamily = 41;
inline constexpr int32_t kStyleSlotFontSize = 74;
inline constexpr int32_t kStyleSlotFontRecord = 126;
inline constexpr int32_t kStyleSlotUseCount = 151;
inline constexpr int16_t ARG_TARGET_FONT = 852;
inline constexpr int16_t ARG_SOURCE_FONT = 864;
inline constexpr int16_t ARG_STYLE_RECORD = 2479;
inline constexpr int16_t ARG_FONT_RECORD = 626;
inline constexpr int16_t ARG_COLOUR_RECORD = 1816;

// A font as the environment manager resolves it: identification words,
// the size (a value and a unit; size kind 0 when none), the size word a
// destination gives it and the name.
struct FontRecord {
  uint64_t id[4];     // family, weight, style and width words
  uint8_t size_kind;  // 0 no size, 1 a size record, 7 given as a word
  uint8_t unused[7];
  double size;  // in points when unit is 0
  int32_t unit;
  int32_t unused2;
  CountedText size_word;
  ArgRecord name;  // {138: name}
};
static_assert(offsetof(FontRecord, size_kind) == 32);
static_assert(offsetof(FontRecord, size) == 40);
static_assert(offsetof(FontRecord, size_word) == 56);
static_assert(sizeof(FontRecord) == 104);

// What a font object answers as attribute 626.
struct FontMetrics {
  void* handle;
  int32_t baseline_skip;
  int32_t widths;
  int32_t height;
  int32_t depth;
  int32_t xheight;
  int32_t deci_points;
  int32_t index;
  int32_t builtin;
  CountedText name;
  int32_t best_family;
  int32_t family;
  int32_t arial;
  int32_t unused;
};
static_assert(sizeof(FontMetrics) == 72);

// What a colour object answers as attribute 1816; kind 99 is no colour.
struct ColourBytes {
  uint8_t r, g, b, kind;
};
static_assert(sizeof(ColourBytes) == 4);
inline constexpr uint8_t COLOUR_NONE = 99;

// ZODIR.ENV_MGR's part, ZODIR.FONT's and ZODIR.COLOR's.
struct EnvManagerPart {
  void* context;  // its attributes 2397 and 1139 give the document
  void* document;
  void* fonts;  // the host's storage of the font and colour objects made
};
struct FontPart {
  FontMetrics metrics;
  FontRecord record;
};
struct ColourPart {
  ColourBytes colour;
  uint32_t unused;
};

// --- the output object and what it hands to drivers

// A contents item (an object of class RPX.CONTENTS_ITEM): the procedure's
// folder, a by-group folder (flag 0x1000) or an output's leaf (flag 0x2; a
// folder has the bit clear). Its name and label are stored one after the
// other, the name, a terminating byte, the label, with their lengths.
inline constexpr uint32_t CONTENTS_LEAF = 0x2;
inline constexpr uint32_t CONTENTS_BYGROUP = 0x1000;
struct ContentsItemRecord {
  uint32_t flags;
  int32_t id;
  void* parent;  // the parent item; none for a procedure's top entry
  int32_t name_length;
  int32_t label_length;
  const char* names;  // name, 0, label
  CountedText anchor;
  int32_t depth;  // 1 for the top entry
  int32_t unused;
};
static_assert(offsetof(ContentsItemRecord, parent) == 8);
static_assert(offsetof(ContentsItemRecord, names) == 24);
static_assert(sizeof(ContentsItemRecord) == 56);

// The by-group object's record: its byline "COL=value", the column and the
// value, and the group's number.
struct ByGroupRecord {
  CountedText byline;  // 444
  CountedText column;  // 768
  CountedText value;
  int32_t number;  // from 1
  int32_t unused;
};
static_assert(sizeof(ByGroupRecord) == 56);

// The output object's record.
struct OutputObjectRecord {
  void* driver;
  void* view;
  void* contents;  // the output's leaf (a contents item)
  void* listing;
  CountedText name;    // "Print"
  CountedText label;   // the output's label
  CountedText anchor;  // given by 1020
  int32_t group;
  int32_t view_kind;
  // The output's contents items: the leaf's ancestors from the top.
  void* const* items;
  int32_t item_count;
  int32_t unused;
};
static_assert(sizeof(OutputObjectRecord) == 104);

}  // namespace qor
