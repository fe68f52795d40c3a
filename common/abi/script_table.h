// The script table's record and the numbers its methods answer to. The
// record extends TAGSET.TABLE's in place: the host lays the generic part,
// the tagset part and then this part in one instance record.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/abi/class_register.h"
#include "common/abi/inline_element.h"
#include "common/abi/script_document.h"
#include "common/abi/tagset_table.h"
#include "common/abi/viewport.h"

namespace qor {

// --- methods of SCRIPT.TABLE beyond the tagset table's
inline constexpr int32_t MID_TABLE_EXTENT = 1054;  // kind 28: the content's size
inline constexpr int32_t MID_SIZE_UPDATE = 5794;
inline constexpr int32_t MID_FURNITURE_WIDTH = 5795;
inline constexpr int32_t MID_FURNITURE_BAND = 5796;
inline constexpr int32_t MID_FURNITURE_POSITION = 5797;
inline constexpr int32_t MID_MEASURE_AT_WIDTH = 5798;
inline constexpr int32_t MID_GET_SIZE = 3636;
inline constexpr int32_t MID_COLUMN_MEASURE = 5800;
inline constexpr int32_t MID_LAYOUT_ALL = 5817;
inline constexpr int32_t MID_TABLE_PREPARE = 1753;
inline constexpr int32_t MID_PAGE_FIT = 6170;
inline constexpr int32_t MID_COLLECTED_RENDER = 813;
inline constexpr int32_t MID_PLACE = 5722;
inline constexpr int32_t MID_ROW_FLUSH = 2509;  // a collecting row before its cells are emitted
inline constexpr int32_t MID_FILL_BEFORE_CELL = 5869;
inline constexpr int32_t MID_DCOL_BROADCAST_1 = 5865;
inline constexpr int32_t MID_DCOL_BROADCAST_2 = 5866;
inline constexpr int32_t MID_DCOL_BROADCAST_3 = 5867;
inline constexpr int32_t MID_DCOL_BROADCAST_4 = 5868;
inline constexpr int32_t MID_TABLE_TRACK = 5755;
inline constexpr int32_t MID_CONTENT_WRITE = 5989;
inline constexpr int32_t MID_CONTENT_SIZE = 5990;
inline constexpr int32_t MID_TABLE_NOTES_BEFORE = 4197;
inline constexpr int32_t MID_TABLE_NOTES_AFTER = 4198;
inline constexpr int32_t MID_SOURCE_VALUE = 6318;
inline constexpr int32_t MID_TABLE_SLOT_GET = 5155;
inline constexpr int32_t MID_TABLE_SLOT_SET = 5156;
static_assert(MID_TABLE_SLOT_GET == MID_FRAME_ITEM_GET && MID_TABLE_SLOT_SET == MID_FRAME_ITEM_SET);

// --- argument keys and attributes of the script table
inline constexpr int16_t ARG_COLLECT = 854;
inline constexpr int16_t ARG_SOURCE_LABEL = 6274;  // the table's label (owned string)
inline constexpr int16_t ARG_START_VALUE = 6341;   // kept from the table start
// The table event's placement: the first body row of the page, the
// table's width and height on it (the row events carry their heights under
// the same 5225).
inline constexpr int16_t ARG_PAGE_FIRST_ROW = 4848;
inline constexpr int16_t ARG_PLACED_WIDTH = 5226;
inline constexpr int16_t ARG_PLACED_HEIGHT = 5225;
inline constexpr int16_t ARG_TABLE_ENDED = 2355;  // the table's own end already ran
inline constexpr int16_t ARG_SLOT_OBJECT = 1446;
inline constexpr int16_t ARG_SLOT_EXTENT = 924;  // the slot object's extent, answered on demand
inline constexpr int16_t ARG_SLOT_CODE = ARG_SIDE_ID;  // a side block's id in its slot
inline constexpr int16_t ARG_EXTENT_OUT = 1055;        // rewritten into the table's extent block
inline constexpr int16_t ARG_FLUSH_MODE = 2515;
inline constexpr int16_t ARG_ROW_LIMIT = 1147;
inline constexpr int16_t ARG_FILL_CELL = 597;
inline constexpr int16_t ARG_EMPTY_EVENT = 5169;  // the kind's cell_is_empty event
inline constexpr int16_t ARG_FIRST_COLUMN = 859;
inline constexpr int16_t ARG_COLSPEC_FIELD_103 = 103;
inline constexpr int16_t ATTR_TABLE_VIEWPORT = 5143;
inline constexpr int16_t ATTR_TABLE_2508 = 2508;
inline constexpr int16_t ATTR_BLOCK_HEIGHT = 5756;
inline constexpr int16_t ATTR_TABLE_WIDTH = 3848;
inline constexpr int16_t ATTR_TABLE_X = 5860;
inline constexpr int16_t ATTR_TABLE_Y = 5861;
inline constexpr int16_t ATTR_REGION_SWITCH = 5906;
inline constexpr int16_t ATTR_REPLAY_CELLS = 5897;
inline constexpr int16_t ATTR_COLUMN_CELLS = 5930;
inline constexpr int16_t ATTR_GROUP_RECORD = 5676;
inline constexpr int16_t ATTR_LAYOUT_FLAG = 6051;
inline constexpr int16_t ATTR_TABLE_6152 = 6152;  // the running row span (the table as 662)
inline constexpr int16_t ATTR_PANEL_NUMBER = 6153;
inline constexpr int16_t ATTR_TABLE_3034 = 3034;
inline constexpr int16_t ATTR_HANDED_OBJECT = 6309;
inline constexpr int16_t ATTR_SECOND_REGION = 444;
inline constexpr int16_t ATTR_SECOND_REGION_RECORD = 6520;
inline constexpr int16_t ATTR_FIRST_REGION = 2558;
inline constexpr int16_t ATTR_FIRST_REGION_RECORD = 6521;
inline constexpr int16_t ATTR_PENDING_OUTPUT = ARG_PENDING_OUTPUT;
// The document's and the output driver's settings the table reads.
inline constexpr int16_t ATTR_DOC_COLLECT = 5083;
inline constexpr int16_t ATTR_DOC_HOLD = 5721;
inline constexpr int16_t ATTR_DOC_BROADCAST = 6112;
inline constexpr int16_t ATTR_ODA_EXTENT_MODE = 6275;
inline constexpr int16_t ATTR_ODA_BORDER_COLLAPSE = 5969;
inline constexpr int16_t ATTR_ODA_REDEFINE_TITLES = 6184;
inline constexpr int16_t ATTR_ODA_HOLD_COUNT = 6050;

// Events the row-end span fill fires by number.
inline constexpr int32_t EV_ROWSPANFILLSEP = 92;
inline constexpr int32_t EV_ROWSPANCOLSPANFILL = 93;
inline constexpr int32_t EV_ROWSPANFILL = 67;

// The group record a held table registers with (the group object's 2479).
struct TableGroupRecord {
  int16_t state;  // 3 once a table is held
  int16_t code;   // 2131 while held
  int32_t depth;  // held tables
};
static_assert(sizeof(TableGroupRecord) == 8);
inline constexpr int16_t kGroupHeldState = 3;
inline constexpr int16_t kGroupHeldCode = 2131;

// One pending region of the table: object, its pointer, its extent (filled on
// first request) and its code.
struct TableSlot {
  void* object;    // 1446
  void* pointer;   // 2479
  int32_t extent;  // 924
  int32_t code;    // 576
};
static_assert(sizeof(TableSlot) == 24);
inline constexpr int32_t kTableSlots = 4;

// SCRIPT.TABLE's own fields, after TAGSET.TABLE's.
struct ScriptTablePart {
  int32_t next_panel;
  int32_t panel_number;  // 6153
  int32_t block_height;  // 5756
  int32_t table_width;   // 3848
  int32_t rows_on_page;
  int32_t prepared;
  int32_t next_body_row;
  int32_t first_pass_rows;
  int32_t first_body_row;
  int32_t value_2508;      // 2508
  int32_t furniture_role;  // 0 none, 1 title, 2 footer, 3 page number, 4 date, 5 procedure title
  int32_t table_x;         // 5860
  int32_t table_y;         // 5861
  int32_t render_depth;    // the guard of 5869
  void* data_columns;
  int32_t extent_mode;    // the driver's 6275
  uint8_t region_switch;  // 5906
  uint8_t unused[3];
  int32_t replay_cells;        // 5897
  int32_t column_cells_count;  // entries of column_cells
  void** column_cells;         // 5930: one object per column
  int32_t trailing_space;
  int32_t border_collapse;  // the driver's 5969
  void* group_record;       // 5676
  PtrArray tracked;         // objects registered by 5755
  int32_t notes_wanted;     // the document's 5083
  int32_t layout_flag;      // 6051
  int32_t value_6152;       // 6152
  int32_t value_3034;       // 3034
  OwnedText label_555;      // 555
  OwnedText label_6274;     // 6274
  int32_t start_value_6341;
  int32_t section;             // 0 head, 1 body, 2 foot: where the arriving rows belong
  int32_t no_span;             // 2353: rows send no span value
  int32_t fired;               // 1: its table-start events went out, 2: its table-end events
  void* handed_object;         // 6309
  void* second_region;         // 444
  void* second_region_record;  // 6520
  void* first_region;          // 2558
  void* first_region_record;   // 6521
  void* viewport;              // 5143
  TableSlot slots[kTableSlots];
  int32_t panel_count;  // the panels the columns were cut into at 1753
  int32_t unused_tail;
  void* child_table;  // 662: the last table registered in this one
};
static_assert(offsetof(ScriptTablePart, data_columns) == 56);
static_assert(offsetof(ScriptTablePart, tracked) == 104);
static_assert(offsetof(ScriptTablePart, slots) == 256);
static_assert(sizeof(ScriptTablePart) == 368);

struct ScriptTableRecord {
  ZodirTablePart generic;
  TagsetTablePart tagset;
  ScriptTablePart own;
};
static_assert(offsetof(ScriptTableRecord, tagset) == offsetof(TagsetTableRecord, own));
static_assert(offsetof(ScriptTableRecord, own) == sizeof(TagsetTableRecord));

// --- SCRIPT.DCELL and SCRIPT.DCOL: the cells of a collecting table that
// reach down over later rows, kept per column and section.
inline constexpr int32_t MID_DCELL_STANDS_FOR = 6171;  // {0: object} -> int32 1 or 0
inline constexpr int32_t MID_DCOL_LAST_FOR = 6172;     // {0: section, 1: object, 2: out}
inline constexpr int16_t ATTR_DCELL_REPEAT = 5864;
inline constexpr int16_t ATTR_DCELL_CELL = 5999;
inline constexpr int16_t ATTR_DCOL_NUMBER = ARG_COLUMN_INDEX;  // 347
inline constexpr int16_t ATTR_CELL_FITS = 5994;
inline constexpr int16_t ARG_CONTINUED_CELL = 2196;  // a cell start continuing a row span
inline constexpr int32_t kSections = 3;              // head, body, foot
// The span of a cell that reaches every column.
inline constexpr int32_t kSpanAllColumns = -1;

struct DataCellRecord {
  void* cell;                 // 597, attribute 5999
  int32_t row_span;           // 843, at least 1
  int32_t col_span;           // 842, at least 1
  int32_t rows_left;          // rows still to fill below the first
  int32_t rows_left_saved;    // kept by 5865
  TableColumnRecord* column;  // 827: where the cell starts
  int32_t repeat;             // 5864: show the cell again rather than fill
  int32_t unused;
};
static_assert(sizeof(DataCellRecord) == 40);

struct DataColumnRecord {
  int32_t column_number;  // 347
  int32_t unused;
  void* lists[kSections];           // "Collection"/"List", made on first use
  int32_t cursor[kSections];        // 1-based: the data cell the next rendering serves
  int32_t cursor_saved[kSections];  // kept by 5865
  int32_t cursor_marked[2];         // head and body positions of the last 5865
  int32_t marked;
  int32_t unused2;
};
static_assert(offsetof(DataColumnRecord, cursor) == 32);
static_assert(sizeof(DataColumnRecord) == 72);

// --- SCRIPT.TROW
inline constexpr int32_t MID_CELL_SIZE = 5803;
inline constexpr int32_t MID_GROUP_FIT = 5924;
inline constexpr int32_t MID_CELL_GROUP_FIT = 5925;
inline constexpr int32_t MID_BORDER_QUERY = 5972;
inline constexpr int32_t MID_CELL_LAYOUT = 5436;
inline constexpr int32_t MID_PAGE_ADVANCE = 5499;
inline constexpr int16_t ARG_LIST_STYLE_TEXT = 3916;
inline constexpr int16_t ARG_LIST_INDENT = 3889;
inline constexpr int16_t ARG_LIST_MARKER = 5085;
inline constexpr int16_t ARG_LIST_FLAGS = 4885;
inline constexpr int16_t ARG_LIST_STYLE = 1823;  // the list's style record
inline constexpr int16_t ARG_ROW_SPAN_VALUE = ARG_PLACED_HEIGHT;
inline constexpr int16_t ARG_ROW_NUMBER_309 = 309;
inline constexpr int16_t ARG_ROW_NUMBER_785 = 785;
inline constexpr int16_t ARG_TAGSET_SPAN_SETTING = 3789;
inline constexpr int16_t ATTR_TABLE_NO_SPAN = 2353;
inline constexpr int16_t ARG_COLUMN_GROUP = 799;
inline constexpr int16_t ARG_NEXT_ROW = 195;
inline constexpr int16_t ARG_ROW_OBJECT = 1371;
inline constexpr int16_t ARG_SIDE = 573;
inline constexpr int16_t ARG_FIRST_MARK = 234;
inline constexpr int16_t ARG_LAST_MARK = 235;
inline constexpr int16_t ARG_HEIGHT = 924;
inline constexpr int16_t ARG_WIDTH = 278;
inline constexpr int16_t ARG_SPANNING = 3260;
inline constexpr int16_t ARG_WIDTH_LIMIT = 5224;
inline constexpr int16_t ARG_NO_SPLIT = 5315;
inline constexpr int16_t ARG_MEASURE_1754 = 1754;
inline constexpr int16_t ATTR_ROW_HEIGHT = 4575;
inline constexpr int16_t ATTR_GROUP_FIT_HEIGHT = 5923;
inline constexpr int16_t ATTR_EMIT_MARK = 5983;
inline constexpr int16_t ATTR_NEXT_ROW_CELLS = 2236;  // a row's cells as an ObjectList
// Attributes of a script cell the row reads and writes.
inline constexpr int16_t ATTR_CELL_COLUMN = 859;
inline constexpr int16_t ATTR_CELL_STYLE = 852;
inline constexpr int16_t ATTR_CELL_GAP_COPY = 5870;
inline constexpr int16_t ATTR_CELL_SPAN_5970 = 5970;
inline constexpr int16_t ATTR_CELL_SPAN_5971 = 5971;
// Document and viewport attributes of a placement.
inline constexpr int16_t ATTR_DOC_VIEWPORT = 5143;
inline constexpr int16_t ATTR_DOC_TAGSET = 3136;
inline constexpr int16_t ATTR_DOC_ROW_START = 5792;
inline constexpr int16_t ATTR_DOC_PAGE_FULL = 6091;
inline constexpr int32_t EV_LAYOUT_ROW = 205;
// Style record entries a row reads.
inline constexpr int32_t SE_STYLE_TEXT = 27;
inline constexpr int32_t SE_BORDER_WIDTH = 65;
inline constexpr int32_t SE_BORDER_TOP_WIDTH = 66;
inline constexpr int32_t SE_BORDER_BOTTOM_WIDTH = 67;
inline constexpr int32_t SE_CELL_HEIGHT = 81;
inline constexpr int32_t SE_LIST_INDENT = 86;
inline constexpr int32_t SE_PADDING_BOTTOM = 91;
inline constexpr int32_t SE_PADDING_TOP = 94;
inline constexpr int32_t SE_MARKER_TEXT = 113;
// Row flags of the edges of a table.
inline constexpr int32_t ROW_FLAG_TOP = 0x4;
inline constexpr int32_t ROW_FLAG_BOTTOM = 0x8;

// A list of objects another object answers as an attribute.
struct ObjectList {
  void** items;
  int32_t count;
  int32_t unused;
};

// SCRIPT.TROW's own fields, after TAGSET.TROW's.
struct ScriptRowPart {
  int32_t height;  // 4575
  int32_t width;
  int32_t spanning_height;
  int32_t kind;                // of the last cell start
  uint64_t list_style_length;  // 3916 of the last cell start, copied
  char* list_style_text;
  int32_t list_indent;
  int32_t group_fit_height;     // 5923
  uint64_t list_marker_length;  // entry 113 of the current cell's style
  const char* list_marker_text;
  OwnedText style_text;  // 6274
  int32_t emit_mark;     // 5983
  int32_t unused;
};
struct ScriptRowRecord {
  ZodirRowPart generic;
  TagsetRowPart tagset;
  ScriptRowPart own;
};
static_assert(offsetof(ScriptRowRecord, own) == sizeof(TagsetRowRecord));

// --- SCRIPT.TCELL
inline constexpr int32_t MID_PUT_TEXT = 5190;
inline constexpr int32_t MID_VISIBLE_SPAN = 5871;
inline constexpr int16_t ARG_LINE_BREAK = 821;
inline constexpr int16_t ARG_CELL_ALT_TEXT = 2796;  // int: the style's alternative text
inline constexpr int16_t ARG_NO_LEADING = 3065;
inline constexpr int16_t ARG_BLANK_IF_EMPTY = 845;
inline constexpr int16_t ARG_FILEREF_NAME = 526;
inline constexpr int16_t ARG_RAW_VALUE = 2539;
inline constexpr int16_t ARG_RAW_LENGTH = 2543;
inline constexpr int16_t ARG_VALUE_KIND = 3360;
inline constexpr int16_t ARG_ENCODED_VALUE = 2660;
inline constexpr int16_t ARG_MISSING_LETTER = 2211;
inline constexpr int16_t ARG_ROW_SPAN = 843;
inline constexpr int16_t ARG_PANEL = 5714;
inline constexpr int16_t ARG_PASSED_TEXT = 6389;
inline constexpr int16_t ARG_DOC_TEXT_1 = 2942;
inline constexpr int16_t ARG_DOC_TEXT_2 = 2943;
inline constexpr int16_t ARG_ASIS_818 = 818;
inline constexpr int16_t ATTR_DOC_CURRENT_TABLE = 662;
inline constexpr int16_t ATTR_CHILD_TABLE = ATTR_DOC_CURRENT_TABLE;  // of a table: a table in it
inline constexpr int16_t ATTR_DOC_VALUE_POOL = 802;
inline constexpr int16_t ATTR_DOC_RAW_MODE = 5205;
inline constexpr int16_t ATTR_DOC_RENDER_MODE = 5268;
inline constexpr int16_t ATTR_CELL_HEIGHT = 5547;
inline constexpr int16_t ATTR_CELL_FIXED_WIDTH = 5813;
inline constexpr int16_t ATTR_CELL_CONTENT_SCALED = 6118;
inline constexpr int16_t ATTR_CELL_TABLE = 2356;
inline constexpr int32_t EV_COLSPANFILLSEP = 94;
inline constexpr int32_t EV_COLSPANFILL = 24;
inline constexpr int32_t EV_LAYOUT_REGION = 206;
// Cell measurement: the answers of 1054 and the keys the sizing reads.
inline constexpr int16_t ARG_SIZE_RECORD = ARG_EXTENT_OUT;  // 1055: the cached CellSizeRecord
inline constexpr int16_t ARG_SIZE_3116 = 3116;
inline constexpr int16_t ARG_NATURAL_WIDTH = 824;
inline constexpr int16_t ARG_SIZE_5139 = 5139;
inline constexpr int16_t ARG_MEASURE_AGAIN = 2046;
inline constexpr int16_t ARG_STORE_WIDTHS = 3110;
// The page fit's answers and the document and viewport values it reads.
inline constexpr int16_t ARG_FIT_HEADS_DROPPED = 5815;
inline constexpr int16_t ARG_FIT_FURNITURE_STOP = 5802;
inline constexpr int16_t ARG_FIT_OVERFLOW = 6522;
inline constexpr int16_t ATTR_DOC_PAGE_CONTENT = 4852;  // content was written on this page
inline constexpr int16_t ATTR_DOC_TITLE_Y = 5782;
inline constexpr int16_t ATTR_DOC_FOOTER_BASE = 5810;
inline constexpr int16_t ATTR_DOC_PAGE_NUMBER_HEIGHT = 5778;
// The document's attributes of one furniture item: its width, band and
// justification codes (one character each), position and height.
struct FurnitureAttributes {
  int16_t width, band, just, x, y, height;
};
inline constexpr FurnitureAttributes kFurnitureTitle = {5783, 5780, 5779, 5781, 5782, 5784};
inline constexpr FurnitureAttributes kFurnitureFooter = {5789, 5786, 5785, 5787, 5788, 5790};
inline constexpr FurnitureAttributes kFurniturePageNumber = {5777, 5774, 5773, 5775, 5776, 5778};
inline constexpr FurnitureAttributes kFurnitureDate = {5771, 5768, 5767, 5769, 5770, 5772};
static_assert(kFurnitureTitle.y == ATTR_DOC_TITLE_Y);
static_assert(kFurniturePageNumber.height == ATTR_DOC_PAGE_NUMBER_HEIGHT);
inline constexpr int16_t ARG_FURNITURE_WIDTH = 5080;  // 5797: the requested width
inline constexpr int16_t ARG_X_OFFSET = 3198;
inline constexpr int32_t MSG_GROUP_TABLES = 580;
inline constexpr int32_t MSG_TITLE_DOES_NOT_FIT = 1042;  // 1043 footer, 1044 page number, 1045 date
inline constexpr int32_t MSG_HEADS_DROPPED = 1047;
inline constexpr int32_t MSG_SECOND_REGION_GIVEN_BACK = 1067;
inline constexpr int32_t MSG_NO_CONTINUATION = 1104;  // insert: the output's text (2701)
inline constexpr int32_t MSG_FIRST_REGION_GIVEN_BACK = 1260;
// The collected renderer's row records (815) beside the kind's row numbers.
inline constexpr int16_t ARG_ROW_FIRST_MARK = 220;                // Y on the first row of its part
inline constexpr int16_t ARG_ROW_LAST_MARK = 1589;                // Y on the last row of its part
inline constexpr int16_t ARG_GROUP_BOTTOM = ARG_HEADER_POSITION;  // 209: "GROUP_BOTTOM", or empty
inline constexpr int16_t ARG_COLUMN_TOTAL = 2542;                 // the table's column count
inline constexpr int16_t ARG_ADVANCE_FIRST = 2164;  // a slot produced after a line advance
inline constexpr char kGroupBottom[] = "GROUP_BOTTOM";
static_assert(sizeof(kGroupBottom) - 1 == 12);
inline constexpr int16_t ARG_GROUP_FIT_MODE = 5086;
inline constexpr int16_t ARG_NO_PADDING = 6177;  // the tagset setting that switches paddings off
inline constexpr int16_t ATTR_DOC_GUTTER = 3225;
inline constexpr int16_t ATTR_TABLE_GROUPS = 6001;
inline constexpr int32_t SE_CELL_WIDTH = 82;
inline constexpr int32_t SE_PADDING_LEFT = 92;
inline constexpr int32_t SE_PADDING_RIGHT = 93;
inline constexpr int32_t SE_WIDTH_SWITCH = kStyleIndentEntry;  // 95; a list's indent too
// The cached natural size of a cell: four int32 of the host's cell part.
struct CellSizeRecord {
  int32_t natural_width;
  int32_t minimum_width;
  int32_t natural_height;
  int32_t extra_height;
};
static_assert(sizeof(CellSizeRecord) == 16);
static_assert(offsetof(ZodirCellPart, minimum_width) == offsetof(ZodirCellPart, natural_width) + 4);
static_assert(offsetof(ZodirCellPart, extra_height) == offsetof(ZodirCellPart, natural_width) + 12);
// A file reference name is at most this long.
inline constexpr int32_t kFilerefNameBytes = 8;
// Style entries of the cell's texts and borders.
inline constexpr int32_t SE_LEADING_TEXT = 55;
inline constexpr int32_t SE_TRAILING_TEXT = 53;
inline constexpr int32_t SE_NBSP_BLANKS = 138;
inline constexpr int32_t SE_RAW_MODE = 139;
inline constexpr int32_t SE_ALT_TEXT = 128;
inline constexpr int32_t SE_BORDER_LEFT_WIDTH = 68;
inline constexpr int32_t SE_BORDER_RIGHT_WIDTH = 69;
inline constexpr int32_t SE_BORDER_TOP_COLOUR = 109;
inline constexpr int32_t SE_BORDER_BOTTOM_COLOUR = 103;
inline constexpr int32_t SE_BORDER_LEFT_COLOUR = 107;
inline constexpr int32_t SE_BORDER_RIGHT_COLOUR = 108;
inline constexpr int32_t SE_BORDER_TOP_STYLE = 12;
inline constexpr int32_t SE_BORDER_BOTTOM_STYLE = 9;
inline constexpr int32_t SE_BORDER_LEFT_STYLE = 10;
inline constexpr int32_t SE_BORDER_RIGHT_STYLE = 11;

// The texts a cell start keeps, in the order of their attributes; the cell
// keeps those the host's cell does not (268, 296, 138, 287, 2660) as well.
inline constexpr int16_t kCellTextKeys[] = {2984, 2985, 2982, 949,  2983, 2211, 3095,
                                            3359, 4177, 3357, 4999, 2953, 2755, 6274,
                                            268,  296,  138,  287,  2660};
inline constexpr int32_t kCellTexts = 19;
static_assert(sizeof(kCellTextKeys) / sizeof(kCellTextKeys[0]) == kCellTexts);
// The numbers a cell start keeps beside them (-1 when not given, 103: 0).
inline constexpr int16_t kCellNumberKeys[] = {3772, 2754, 2713, 1989, 103};
inline constexpr int32_t kCellNumbers = 5;

// SCRIPT.TCELL's own fields, after TAGSET.TCELL's.
struct ScriptCellPart {
  void* element_manager;
  void* text_object;
  OwnedText texts[kCellTexts];    // in the order of kCellTextKeys
  int32_t numbers[kCellNumbers];  // in the order of kCellNumberKeys
  int32_t height;                 // 5547
  int32_t width;
  int32_t number_903, row_number_2967;
  int32_t column_span, first_column_number, last_column_number;
  int32_t visible_span;  // 5971
  int32_t first_visible_column, last_visible_column;
  int32_t flag_2542, number_2537;
  int32_t row_span;  // 5970
  int32_t section;   // 858
  int32_t number_396, number_2538, number_3361, value_kind_3360, number_1605, number_2712,
      number_917, number_922, number_3478;
  int32_t collect_at_end;
  void* end_style;
  int32_t fixed_width_flag;  // 5813
  int32_t kind;
  void* fill_start;  // 5870
  int32_t list_level;
  uint8_t flag_1628;
  uint8_t all_hidden;
  uint8_t placed;
  uint8_t unused;
  int32_t narrow_height;
  int32_t content_width, content_height;
  int32_t content_scaled;  // 6118
  int32_t number_231;
  int32_t flag_288, flag_292, flag_296;
  int32_t table_section;
  int32_t container_flag;
  int32_t unused2;
  char fileref_name[kFilerefNameBytes];
  int64_t fileref_name_length;
  void* gap;          // 1698: where a gap before the cell starts
  int32_t mark_1700;  // 1700
  int32_t size_3116;  // sent as 3116 with the natural size
  int32_t pad_top, pad_bottom, pad_left, pad_right;
};
struct ScriptCellRecord {
  ZodirCellPart generic;
  TagsetCellPart tagset;
  ScriptCellPart own;
};
static_assert(offsetof(ScriptCellRecord, own) == 296);
static_assert(sizeof(TagsetCellRecord) == 296);

}  // namespace qor
