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
#include "common/abi/vocabulary.h"

namespace qor {

// --- methods of the output classes (method numbers, argument keys and
// attributes share one number space)
inline constexpr int32_t MID_ROW_CELLS = 815;      // a row opens and closes its cells
inline constexpr int32_t MID_TABLE_COLUMN = 827;   // a column of the table
inline constexpr int32_t MID_SECTION_START = 831;  // a table section on a document
// A table's head and body sections.
inline constexpr int32_t MID_HEAD_START = 829;
inline constexpr int32_t MID_HEAD_END = 830;
inline constexpr int32_t MID_BODY_START = MID_SECTION_START;  // 831
inline constexpr int32_t MID_SECTION_END = 832;
inline constexpr int32_t MID_BODY_END = MID_SECTION_END;  // 832
inline constexpr int32_t MID_FOOT_START = 833;
inline constexpr int32_t MID_FOOT_END = 834;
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
// A measuring destination's table: its panels (groups of columns that fit
// the page width), the panel shown, and the table's left offset.
inline constexpr int32_t MID_PANELS_COMPUTE = 1753;  // 675: the body width, when given
inline constexpr int32_t MID_TABLE_MEASURE = 2635;   // measure_value: the table's left offset
inline constexpr int32_t MID_PANEL_SELECT = 5671;    // {panel, 0, out: its first column}
inline constexpr int32_t MID_BODY_FILE_START = 5468;
inline constexpr int32_t MID_BODY_FILE_END = 5473;
inline constexpr int32_t MID_BYLINE_TABLE = 5549;
inline constexpr int32_t MID_PRINT_HEADINGS = 4831;
inline constexpr int32_t MID_PRINT_COLUMNS = 5565;
inline constexpr int32_t MID_ANCHOR_NAME = 6779;
inline constexpr int32_t MID_HEADER_LEVELS = 2991;  // 2991 to 2995: the table view's heading steps
// Asked of a driver by a destination's driver deriving from it.
inline constexpr int32_t MID_ANCHOR_OUTPUT = 435;  // the anchor of a new body file
inline constexpr int32_t MID_CONTENTS_LIST = 292;
inline constexpr int32_t MID_CONTENTS_ENTRY_START = 953;
inline constexpr int32_t MID_CONTENTS_ENTRY_END = 957;
inline constexpr int32_t MID_CONTENTS_ITEM = 780;
inline constexpr int32_t MID_VIEW_NOTICE = 531;    // a view set-up, told to the shared output
inline constexpr int32_t MID_CONTENTS_LINK = 543;  // (link kind, item, value, link text)
inline constexpr int32_t MID_ENV_RESOLVE = 878;
inline constexpr int32_t MID_ENV_FINAL = 879;
inline constexpr int32_t MID_ENV_COLOUR = 883;
inline constexpr int32_t MID_ENV_FONT = 884;
inline constexpr int32_t MID_COLUMN_JUST = 317;    // a print column's justification
inline constexpr int32_t MID_COLUMN_FORMAT = 331;  // a print column's format

inline constexpr int16_t ARG_TYPE = 103;
inline constexpr int16_t ARG_LABEL = 296;
inline constexpr int16_t ARG_FLAG_MISSING = 2211;  // a cell's missing letter
inline constexpr int16_t ARG_COLUMN_NUMBER = 840;
inline constexpr int16_t ARG_ROW_NUMBER = 841;
inline constexpr int16_t ARG_SPAN_COLUMNS = 842;
inline constexpr int16_t ARG_SPAN_ROWS = 843;
// Attributes of a cell of the generic table.
inline constexpr int16_t ATTR_CELL_GAP = 1698;  // where a gap before the cell starts
inline constexpr int16_t ATTR_CELL_1700 = 1700;
// A cell start's last column (with 840 its first), instead of a span 842.
inline constexpr int16_t ARG_LAST_COLUMN = ARG_ROW_NUMBER;  // 841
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
inline constexpr int16_t ARG_PENDING_OUTPUT = 3689;  // a table's output is pending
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
inline constexpr int16_t ARG_BYLINE_ENTRY = 4752;
inline constexpr int16_t ARG_NEW_PAGE = 949;
// A table end that writes a held-back table carries {788: 0} (MID_RENDER's
// number) and ARG_TABLE_ENDED (script_table.h) as 1.

// Table kinds of the generic table.
inline constexpr int32_t TABLE_KIND_PLAIN = 1;
inline constexpr int32_t TABLE_KIND_TITLES = 4;
inline constexpr int32_t TABLE_KIND_FOOTNOTES = 5;
inline constexpr int32_t TABLE_KIND_TITLE_SETUP = 6;
inline constexpr int32_t TABLE_KIND_FOOTNOTE_SETUP = 7;
inline constexpr int32_t TABLE_KIND_PROC_TITLE = 10;
inline constexpr int32_t TABLE_KIND_BYLINE = 19;
inline constexpr int32_t TABLE_KIND_CAPTION = 26;         // a side block's one-cell table
inline constexpr int32_t TABLE_KIND_BODY_TITLES = 29;     // titles inside a page region
inline constexpr int32_t TABLE_KIND_BODY_FOOTNOTES = 30;  // footnotes inside a page region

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
  CountedText archive_text_4981;  // sent as 4981 when file_sequence is -1
  CountedText archive_second;     // ... and this is empty
  // What the documents are made with and what they are told.
  CountedText document_text_898;  // encoding names and locale texts
  CountedText document_text_897;
  CountedText document_text_2578;
  CountedText document_text_2020;
  void* document_handle_515;
  void* style_peer;           // told of style changes (1894, 1895) with the body document
  void* document_properties;  // "_operator_", "_author_", ...: a host attribute array
  void* page_geometry;        // attributes 5254 to 5259
  CountedText operator_text;
  CountedText author_text;
  CountedText procedure_label;
  CountedText url_base;
  void* bygroup_info;     // the by-group view a view set-up keeps
  int32_t orientation;    // 0 portrait, 1 landscape, 2 and 3 reversed
  uint32_t content_flag;  // the mark record's content kind when no type maps
  int32_t no_abort;
  int32_t unused_tail;
  SharedOutputRecord shared_output_record;  // the one shared_output points at by default
  // What a page's furniture asks of the host: the output's target (a
  // driver writes no page items for the target "Excel"), the two page flags
  // a page set-up is built from, and the resolutions of a placement.
  CountedText target_name;
  int32_t page_state_a;
  int32_t page_state_b;
  double image_dpi;
  double output_dpi;
};
static_assert(offsetof(GendocOdaPart, destination_name) == 40);
static_assert(offsetof(GendocOdaPart, stored_title_lines) == 216);
static_assert(offsetof(GendocOdaPart, anchor_serial) == 232);
static_assert(offsetof(GendocOdaPart, parent_flags) == 264);
static_assert(offsetof(GendocOdaPart, shared_output) == 304);
static_assert(offsetof(GendocOdaPart, body_link) == 352);
static_assert(offsetof(GendocOdaPart, archive_mode) == 400);
static_assert(offsetof(GendocOdaPart, document_text_898) == 496);
static_assert(sizeof(GendocOdaPart) == 792);

// A list of title items (TEMPLATE.TITLE objects answering 263 for 0, 273,
// 2343, 380 and 577), as 439 takes it under 944.
struct TitleItemList {
  int32_t count;
  int32_t unused;
  void* const* items;
};
static_assert(sizeof(TitleItemList) == 16);

// The shared output object's node list (its attribute 443): a node per
// output target, with its id, its 48-byte identity and an object answering
// its attributes (765 a document, 1012 and 1882 an alternative path and its
// kind, 1870 and 1880 a path and its kind, 880 a style name, 3351 a scale,
// 2701 the node's name).
inline constexpr int16_t ARG_OUTPUT_NODES = 443;
inline constexpr int32_t kOutputNodeIdentity = 48;
struct OutputNode {
  uint8_t identity[kOutputNodeIdentity];
  int32_t id;
  int32_t unused;
  void* attributes;
};
static_assert(sizeof(OutputNode) == 64);
struct OutputNodeList {
  int32_t count;
  int32_t unused;
  OutputNode* nodes;
};
static_assert(sizeof(OutputNodeList) == 16);

// MARKUP.ODA's part follows GENDOC.ODA's (the measured driver's parent):
// the page, title and furniture state the measured driver reads and writes.
struct MarkupOdaPart {
  int32_t page_state;  // 0 to 6
  int32_t titles_done;
  int32_t footnotes_done;
  int32_t new_page_pending;
  int32_t page_forced;
  int32_t setup_suppressed;
  int32_t proc_title_pending;
  int32_t title_mode;  // 1 or 3: titles_done and footnotes_done hold
  int32_t title_sequence;
  int32_t anchor_serial;
  int32_t skip_lines;  // -1: default_skip_lines applies
  int32_t default_skip_lines;
  int32_t break_lines;  // fewer lines left than this: a view starts a page
  int32_t footnote_area_a;
  int32_t footnote_area_b;
  int32_t page_request;  // 948 sets 2 when a call forces a page
  // The object-state flags 4963 reads (in_object it also writes).
  int32_t proc_started;
  int32_t furniture_forced;
  int32_t in_object;
  int32_t furniture_tracked;
  int32_t columns_option;      // text columns the options set
  int32_t option_page_state;   // the page state seen with option 559
  int32_t anchor_serial_seen;  // cleared by option 555
  uint32_t driver_flags_word;
  uint32_t* driver_flags;    // bits 0x40000000 and 0x8000000 of driver_flags_word
  double column_gap_source;  // half of it, truncated, is the column gap
  void* job;                 // page number, start value, flag bit 0x4000, object for 2327
  void* by_group;            // its 444 gives the byline, its 3352 fills title texts
  void* proc_titles;
  void* title_services;
  void* doc_link;  // the document's attribute 1777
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
static_assert(offsetof(MarkupOdaPart, driver_flags) == 96);
static_assert(sizeof(MarkupOdaPart) == 392);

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
  // Layout, which measuring destinations fill and read.
  int32_t row_span;     // 1
  int32_t column_span;  // 1
  int32_t x_position;
  int32_t declared_width;  // a width the column or a cell was given
  int32_t second_width;
  int32_t largest_width;
  int32_t preferred_width;
  int32_t min_width;
  int32_t max_flag_width;
  int32_t as_is_width;
  int32_t left_pad;  // the largest paddings of the column's cells
  int32_t right_pad;
  int32_t column_group;  // -1: every group
  int32_t panel;         // all bits set: every panel
  int32_t hidden;
  int32_t fill_count;  // zeroed by a row-end pass, with the three after it
  int32_t span_count;
  int32_t row_end_a;
  int32_t row_end_b;
  TableColumnRecord* span_next;   // the next column of a cell's span
  TableColumnRecord* grid_next;   // the next column of the grid
  TableColumnRecord* panel_next;  // the next column of the same panel
};
static_assert(offsetof(TableColumnRecord, next) == 16);
static_assert(offsetof(TableColumnRecord, row_span) == 36);
static_assert(offsetof(TableColumnRecord, span_next) == 112);
static_assert(sizeof(TableColumnRecord) == 136);

// The document a table writes to and the flag that 827 tests.
struct TableOutputContext {
  void* document;
  int32_t flag;
  int32_t text_written;  // an open cell wrote a value (its end reads it)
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
  int32_t collect;     // rows are collected before they are written
  int32_t head_count;  // rows of the head and of the body so far
  int32_t body_count;
  int32_t colgroup_break;  // the column after which the column group splits
  void* delegate;          // 5650: the view that writes the column specifications
  void* group;             // 2479: its record holds the state, code 2131 and depth
  int32_t resume_panel;    // where a paneled table resumes
  int32_t resume_section;
  int32_t resume_row;
  int32_t resume_pending;  // 3689: output is pending
  // The source record: label, four note texts, justification and band
  // codes, a typed numeric width or value.
  CountedText notes[4];
  int32_t just_code;
  int32_t band_code;
  ArgRecord source_value;
  int64_t extent[8];
  void* layout;  // layout type 0 to 3, a flag byte, a fixed panel width
};
static_assert(offsetof(ZodirTablePart, first_column) == 16);
static_assert(offsetof(ZodirTablePart, context) == 40);
static_assert(offsetof(ZodirTablePart, collect) == 120);
static_assert(sizeof(ZodirTablePart) == 344);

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
  int32_t panel_count;
  int32_t current_panel;  // set by the panel select (5671)
  int32_t measure_value;  // set by 2635
  int32_t row_end_counter;
  void* format_record;  // its skip_measure and defer_flag
  void* attributes;     // the table's style record (argument records by style position)
};
static_assert(offsetof(GendocTablePart, panel_count) == 56);
static_assert(sizeof(GendocTablePart) == 88);
// Bits of GendocTablePart::layout_flags.
inline constexpr int32_t TABLE_PANELS_ACROSS = 0x80;    // panels across pages
inline constexpr int32_t TABLE_MEASURE_PANELS = 0x04;   // 2635 for several panels
inline constexpr int32_t TABLE_NO_ROW_END_PASS = 0x10;  // exactly this value: no row-end pass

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
  int32_t table_flags;          // 0x4, 0x8 of the table
  int32_t span_value;
  void* page_target;
};
static_assert(offsetof(ZodirRowPart, table_flags) == 80);
static_assert(sizeof(ZodirRowPart) == 96);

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
  // Layout, which measuring destinations fill and read.
  void* style;  // the cell's style record and the one it inherits
  void* inherited_style;
  int32_t natural_width;  // the size record: four values in this order
  int32_t minimum_width;
  int32_t natural_height;
  int32_t extra_height;
  void* container;
  void* driver;
  void* context;
  void* sources[3];  // the content's source handles
  void* width_limit;
};
static_assert(offsetof(ZodirCellPart, text) == 32);
static_assert(offsetof(ZodirCellPart, style) == 104);
static_assert(sizeof(ZodirCellPart) == 192);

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

// A heading that spans columns first..last of the table view.
struct SpanningHeading {
  CountedText label;
  TableViewColumn* first;  // its number is the first column's
  TableViewColumn* last;
  void* vjust_source;  // its attribute 274 is the vertical justification
  const void* style;   // a host string value
  int32_t value_396;
  int32_t value_override;  // non-zero: 0 is sent for 396
  char just;               // 0 none
  uint8_t flag_1779;
  uint8_t unused[6];
};
static_assert(offsetof(SpanningHeading, first) == 16);
static_assert(sizeof(SpanningHeading) == 64);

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

// The generic views' record: one layout for every generic view class. Its
// first kViewKindFields bytes are shared by every view (the owner at 272
// among them); after them each kind of view keeps its own fields at the
// offsets the destinations' views read (TreeViewFields, TextViewFields,
// BatchViewFields, GrsegViewFields, ReportViewFields, FreqViewFields), so
// the record is as large as the largest of them.
inline constexpr size_t kViewKindFields = 280;
struct GendocViewRecord {
  // 0: the byte whose bit 0 asks a view to trace; it points at trace_byte
  // below from the view's creation on.
  uint8_t* trace_flags;
  void* listing;            // 8: the host's listing this view plays
  void* document;           // 16
  void* table;              // 24
  int32_t group;            // 32: the listing's by-group
  int32_t view_kind;        // 36
  int32_t line_count;       // 40: batch lines written
  int32_t set_up;           // 44
  void* column_attributes;  // 48: the print view's column attribute object
  // The print view's four style objects: header and data alternatives, each
  // plain and in the identifier form (answering 138 and 5859). The
  // frequency view keeps its string pool at 56 instead.
  union {
    void* header_style_plain;  // 56
    void* freq_string_pool;
  };
  void* header_style_id;                // 64
  void* style;                          // 72: the view's style
  void* data_style_plain;               // 80
  void* data_style_id;                  // 88
  struct ListedColumn* listed_columns;  // 96: the print view's columns
  void* string_pool;                    // 104
  // The table view's fields.
  uint8_t no_2753;     // 112: the document's attribute 2753 read 0
  uint8_t centring;    // 113: bit 1: centred data columns keep "C"
  uint8_t trace_byte;  // 114: what trace_flags points at; 0: no trace
  uint8_t unused_tv;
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
  void* state;                           // 184: the host's storage of the view
  void* by_group;  // 192: a by-group view's by-group object (RPX.BYGROUP), which it answers for
  uint8_t unused_a[72];
  void* owner;               // 272
  uint8_t kind_fields[840];  // 280: the fields of the view's kind
};
static_assert(offsetof(GendocViewRecord, style) == 72);
static_assert(offsetof(GendocViewRecord, header_style_plain) == 56);
static_assert(offsetof(GendocViewRecord, owner) == 272);
static_assert(offsetof(GendocViewRecord, kind_fields) == kViewKindFields);
static_assert(sizeof(GendocViewRecord) == 1120);

// The fields of one kind of view, from kViewKindFields on.
// Tree and text views: the header block's text and the entry list.
struct TreeViewEntry {
  TreeViewEntry* next;
  uint64_t unused;
  int32_t width;  // 16
  int32_t unused2;
};
static_assert(offsetof(TreeViewEntry, width) == 16);
struct TreeViewFields {
  uint8_t unused_a[32];
  char title_text[256];  // 312
  int32_t title_length;  // 568
  uint8_t unused_b[36];
  void* header_style;  // 608: passed as 1830
  uint8_t unused_c[56];
  TreeViewEntry* entry_list;  // 672
};
struct TextViewFields {
  uint8_t unused_a[200];
  void* source_object;  // 480: its attribute 443 is read
};
// The batch view: the current line (its length counts the carriage-control
// character, the line's first) with its kind letter, and three state words
// a destination's batch view keeps between lines.
struct BatchViewFields {
  uint8_t unused_a[132];
  int32_t batch_flag;    // 412: 1 after creation
  int32_t open;          // 416: 0 never, 1 a block is open, -1 closed after being open
  int32_t started;       // 420: a line went into the open block
  int32_t page_pending;  // 424
  char kind;             // 428: "t", "h", "d", "f", ...
  uint8_t unused_b[3];
  int32_t line_length;  // 432
  int32_t unused_c;
  const char* line;  // 440: carriage control, then the text
};
// A graph segment's names: each a counted text with room behind it.
struct SegmentName {
  uint64_t length;
  const char* text;
  uint64_t unused;
};
struct GrsegViewFields {
  void* graph_object;  // 280: its attributes 554 and 1792 say what the graph shows
  uint8_t unused_a[32];
  SegmentName names[3];  // 320, 344, 368: library, member and base text
};
struct ReportViewFields {
  uint8_t unused_a[40];
  uint64_t title_word;  // 320: not 0 when the report has a title text
  uint8_t unused_b[100];
  int32_t value_428;  // 428
  uint8_t unused_c[56];
  int32_t value_488;  // 488: added to the column count of 680
  uint8_t unused_d[164];
  void* document;  // 656
  uint8_t unused_e[16];
  int16_t column_count;  // 680
  int16_t row_headers;   // 682: sent as 1612
  uint8_t unused_f[44];
  uint8_t flag_728;  // 728
  uint8_t unused_g[7];
  const void* generic_text;  // 736: a host string value, the generic document's text
  uint8_t unused_h[24];
  void* pointer_768;  // 768
  uint8_t unused_i[82];
  uint8_t style_applied;  // 858: set once the report's style is applied
};
// What a report view's heading is styled by: the style element's name (a
// 16-bit length, then the characters) and a style overrides object.
struct ViewStyleReference {
  int16_t length;
  char name[38];
  void* overrides;
};
static_assert(offsetof(ViewStyleReference, overrides) == 40);

// One entry of a frequency view's entries (56 bytes) and of its label
// cell's entries (64 bytes).
struct FreqEntry {
  uint8_t unused_a[16];
  uint64_t label_length;   // 16
  const char* label;       // 24
  double value;            // 32
  uint64_t value_length;   // 40
  const char* value_text;  // 48
};
static_assert(sizeof(FreqEntry) == 56);
struct FreqLabelEntry {
  uint8_t unused_a[16];
  const void* text;  // 16: a host string value
  uint8_t unused_b[33];
  uint8_t shown;     // 57
  uint8_t labelled;  // 58
  uint8_t unused_c[5];
};
static_assert(offsetof(FreqLabelEntry, shown) == 57);
static_assert(sizeof(FreqLabelEntry) == 64);
struct FreqViewFields {
  uint8_t unused_a[64];
  const char* buffer;     // 344: the formatting output buffer
  int32_t buffer_length;  // 352
  uint8_t unused_b[84];
  FreqEntry* entries;             // 440
  FreqLabelEntry* label_entries;  // 448
  uint8_t unused_c[8];
  int32_t label_count;  // 464
  uint8_t unused_d[8];
  int32_t entry_count;   // 476
  int32_t column_count;  // 480
  int32_t unused_e;
  int32_t row_flag;  // 488
  uint8_t unused_f[28];
  void* table_style;     // 520
  void* table_override;  // 528
  uint8_t unused_g[80];
  void* cell_style;       // 616
  void* format_object;    // 624
  int32_t format_switch;  // 632
  int32_t format_key;     // 636: the key the format object goes to a cell under
  uint8_t unused_h[104];
  void* label_style;     // 744
  void* label_override;  // 752
  uint8_t unused_i[8];
  void* pointer_768;  // 768
  uint8_t unused_j[8];
  void* pointer_784;  // 784
  uint8_t unused_k[16];
  const char* header1;     // 808
  int32_t header1_length;  // 816
  uint8_t unused_l[12];
  void* header1_style;     // 832
  void* header1_override;  // 840
  uint8_t unused_m[24];
  const char* header2;     // 872
  int32_t header2_length;  // 880
  uint8_t unused_n[12];
  void* header2_style;     // 896
  void* header2_override;  // 904
  uint8_t unused_o[120];
  void* table;  // 1032: every table method goes to it
  uint8_t unused_p[48];
  int32_t state[4];  // 1088, 1092, 1096, 1100
  int32_t unused_q;
  int32_t value_kind;  // 1108: 5 when the values are doubles
};
// Each kind's offsets, counted from the record's start.
#define QOR_VIEW_AT(kind, field) (kViewKindFields + offsetof(kind, field))
static_assert(QOR_VIEW_AT(TreeViewFields, title_text) == 312);
static_assert(QOR_VIEW_AT(TreeViewFields, title_length) == 568);
static_assert(QOR_VIEW_AT(TreeViewFields, header_style) == 608);
static_assert(QOR_VIEW_AT(TreeViewFields, entry_list) == 672);
static_assert(QOR_VIEW_AT(TextViewFields, source_object) == 480);
static_assert(QOR_VIEW_AT(BatchViewFields, batch_flag) == 412);
static_assert(QOR_VIEW_AT(BatchViewFields, kind) == 428);
static_assert(QOR_VIEW_AT(BatchViewFields, line) == 440);
static_assert(QOR_VIEW_AT(GrsegViewFields, names) == 320);
static_assert(QOR_VIEW_AT(GrsegViewFields, graph_object) == 280);
static_assert(QOR_VIEW_AT(GrsegViewFields, names[1].text) == 352);
static_assert(QOR_VIEW_AT(GrsegViewFields, names[2].text) == 376);
static_assert(QOR_VIEW_AT(ReportViewFields, title_word) == 320);
static_assert(QOR_VIEW_AT(ReportViewFields, value_428) == 428);
static_assert(QOR_VIEW_AT(ReportViewFields, value_488) == 488);
static_assert(QOR_VIEW_AT(ReportViewFields, document) == 656);
static_assert(QOR_VIEW_AT(ReportViewFields, column_count) == 680);
static_assert(QOR_VIEW_AT(ReportViewFields, row_headers) == 682);
static_assert(QOR_VIEW_AT(ReportViewFields, flag_728) == 728);
static_assert(QOR_VIEW_AT(ReportViewFields, generic_text) == 736);
static_assert(QOR_VIEW_AT(ReportViewFields, pointer_768) == 768);
static_assert(QOR_VIEW_AT(ReportViewFields, style_applied) == 858);
static_assert(QOR_VIEW_AT(FreqViewFields, buffer) == 344);
static_assert(QOR_VIEW_AT(FreqViewFields, buffer_length) == 352);
static_assert(QOR_VIEW_AT(FreqViewFields, entries) == 440);
static_assert(QOR_VIEW_AT(FreqViewFields, label_entries) == 448);
static_assert(QOR_VIEW_AT(FreqViewFields, label_count) == 464);
static_assert(QOR_VIEW_AT(FreqViewFields, entry_count) == 476);
static_assert(QOR_VIEW_AT(FreqViewFields, column_count) == 480);
static_assert(QOR_VIEW_AT(FreqViewFields, row_flag) == 488);
static_assert(QOR_VIEW_AT(FreqViewFields, table_style) == 520);
static_assert(QOR_VIEW_AT(FreqViewFields, cell_style) == 616);
static_assert(QOR_VIEW_AT(FreqViewFields, format_switch) == 632);
static_assert(QOR_VIEW_AT(FreqViewFields, format_key) == 636);
static_assert(QOR_VIEW_AT(FreqViewFields, label_style) == 744);
static_assert(QOR_VIEW_AT(FreqViewFields, pointer_784) == 784);
static_assert(QOR_VIEW_AT(FreqViewFields, header1) == 808);
static_assert(QOR_VIEW_AT(FreqViewFields, header1_style) == 832);
static_assert(QOR_VIEW_AT(FreqViewFields, header2) == 872);
static_assert(QOR_VIEW_AT(FreqViewFields, header2_override) == 904);
static_assert(QOR_VIEW_AT(FreqViewFields, table) == 1032);
static_assert(QOR_VIEW_AT(FreqViewFields, state) == 1088);
static_assert(QOR_VIEW_AT(FreqViewFields, value_kind) == 1108);
#undef QOR_VIEW_AT
// Every kind's fields fit the record.
static_assert(sizeof(TreeViewFields) <= sizeof(GendocViewRecord::kind_fields));
static_assert(sizeof(ReportViewFields) <= sizeof(GendocViewRecord::kind_fields));
static_assert(sizeof(FreqViewFields) <= sizeof(GendocViewRecord::kind_fields));

// A view's kind fields.
template <class Fields>
Fields* view_kind_fields(GendocViewRecord* view) {
  return reinterpret_cast<Fields*>(view->kind_fields);
}

// --- environment manager, fonts and colours

// Slots of a style record (154 ArgRecords) that the environment reads.
inline constexpr int32_t kStyleRecordSlots = 154;
inline constexpr int32_t kStyleSlotFontFamily = 41;
inline constexpr int32_t kStyleSlotFontSize = 74;
inline constexpr int32_t kStyleSlotFontRecord = 126;
// The font's weight, style and width (keys 3411, 3412, 3905: indexes into
// the style words), the foreground and background colours (texts).
inline constexpr int32_t kStyleSlotFontWeight = 42;
inline constexpr int32_t kStyleSlotFontStyle = 43;
inline constexpr int32_t kStyleSlotFontWidth = 44;
inline constexpr int32_t kStyleSlotForeground = 45;
inline constexpr int32_t kStyleSlotBackground = 46;
inline constexpr int32_t kStyleSlotUseCount = 151;
// The image-valued entries (paths as texts): background, pre- and post-image.
inline constexpr int32_t kStyleSlotBackgroundImage = 1;
inline constexpr int32_t kStyleSlotPreImage = 4;
inline constexpr int32_t kStyleSlotPostImage = 5;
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
  void* context;            // its attributes 2397 and 1139 give the document
  void* document;           // 765 of the creation, else the context's; none: no document
  void* fonts;              // the host's storage of the font and colour objects made
  uint32_t flags;           // bit 0: a conversion copies the records' extra word
  int32_t destination_set;  // attribute 2752 has been set
  void* query_object;       // handed to the tagset's queries (284)
  void* length_converter;   // answers 5662: the manager itself
  CountedText destination;  // attribute 2752 (ARG_DEFAULT_TAGSET): the destination's name
};
static_assert(offsetof(EnvManagerPart, flags) == 24);
static_assert(offsetof(EnvManagerPart, length_converter) == 40);
static_assert(sizeof(EnvManagerPart) == 64);
inline constexpr int32_t MID_ENV_ATTRIBUTES = 5644;  // a style's attributes resolved
inline constexpr int32_t MID_LENGTH_CONVERT = 5662;  // a length in the destination's units
inline constexpr int16_t ARG_STYLESHEET_DOCUMENT = 2397;
inline constexpr int16_t ARG_CLIENT_OBJECT = 1139;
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
  void* root;  // the procedure's top entry; the top entry is its own root
};
static_assert(offsetof(ContentsItemRecord, parent) == 8);
static_assert(offsetof(ContentsItemRecord, names) == 24);
static_assert(offsetof(ContentsItemRecord, root) == 56);
static_assert(sizeof(ContentsItemRecord) == 64);

// The by-group object's record: its byline "COL=value" (attribute 444), the
// number of by-variables (768), the by-variable's name and value (what 4002
// puts into an associative array) and the group's number. A by-group view
// (GENDOC.BY_VIEW) answers for the by-group object it holds.
struct ByGroupRecord {
  CountedText byline;  // 444
  CountedText column;
  CountedText value;
  int32_t number;          // from 1
  int32_t variable_count;  // 768: 1, the by-column
};
static_assert(sizeof(ByGroupRecord) == 56);
inline constexpr int16_t ARG_BY_COUNT = 768;

// The output object (an output item): what a destination's driver reads of
// it at the output's start, end and view set-up, then the host's own
// fields. The texts of the first part are host string values that its
// resolver (644) turns into texts.
struct OutputObjectRecord {
  void* template_object;  // a graph's template (class part "STATGRAPH": statistical); none for a
                          // table
  void* resolver;         // answers 644 for the string values below
  const void* label;      // 296
  const void* name;       // 138
  const void* link;       // 310
  const void* kind;       // the view kind: "BY_VIEW" marks a by-group view item
  void* attributes;       // answers 317 for "___FACTOID___"; none
  void* start_list;       // contents list items written with the output's start (2418)
  void* end_list;         // ... and with its end (2419)
  int32_t written;        // the output has been written: no output event
  int32_t group;          // the listing's by-group
  void* contents;         // the output's contents node (its leaf)
  void* const* items;     // the node's items: the leaf's ancestors from the top
  int32_t item_count;
  int32_t view_kind;
  // The host's own fields.
  void* driver;
  void* view;
  void* listing;
  CountedText anchor;  // given by 1020
  // What a graph view reads of its output object: the destination's
  // document (765), its style (380) and the device name (771).
  void* document;
  void* style;
  CountedText device;
  // Where a graph's image goes: the image location (1012) and its kind
  // (1882: 526 a file reference, 527 a folder, 1866 a catalog, 0 none),
  // else the body's folder (1870) and its kind (1880); the image's scale
  // (3351 the base, 4953 the resolution: pixel sizes are multiplied by
  // 4953 / 3351, a base of 0 does not scale).
  CountedText image_location;
  int32_t image_location_kind;
  int32_t body_folder_kind;
  CountedText body_folder;
  double scale_base;
  double scale_resolution;
};
static_assert(offsetof(OutputObjectRecord, kind) == 40);
static_assert(offsetof(OutputObjectRecord, written) == 72);
static_assert(offsetof(OutputObjectRecord, contents) == 80);
static_assert(offsetof(OutputObjectRecord, image_location) == 176);
static_assert(sizeof(OutputObjectRecord) == 232);

}  // namespace qor
