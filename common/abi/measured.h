// The records and numbers of the measured destination that the measured
// module and the host's markup document both read: the document's state
// (MeasuredDocState, which the host lays out), the page layout state the
// document allocates (PageLayoutState, in its fixed field order), image
// entries, the font and colour table entries, layout regions, and the
// method, argument and attribute numbers the measured classes use.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/abi/arg_record.h"
#include "common/abi/document.h"
#include "common/abi/output.h"
#include "common/abi/script_document.h"
#include "common/abi/tagset_table.h"
#include "common/abi/template_part.h"
#include "common/abi/vocabulary.h"

namespace qor {

// --- what a measured row answers about the page
// The row does not fit the page: break before it.
inline constexpr Status ST_ROW_BREAK_BEFORE = static_cast<Status>(0x80000001u);
// The page slot of the current panel is full (rows laid out in chunks).
inline constexpr Status ST_PANEL_SLOT_FULL = static_cast<Status>(0x80000002u);
// The row went on the page, and the page is now complete.
inline constexpr Status ST_PAGE_COMPLETE = static_cast<Status>(0x0012209du);

// --- methods of the measured document and its host parent
inline constexpr int32_t MID_DOC_ENCODING = MID_OPEN_FILE;  // 708
inline constexpr int32_t MID_VIEWPORT_RESET = 196;          // the number iterators start by too
inline constexpr int32_t MID_CELL_TEXT_STYLED = 810;
inline constexpr int32_t MID_SYSTEM_CONTAINER = 812;
inline constexpr int32_t MID_STYLED_TEXT = 838;
inline constexpr int32_t MID_LINE_BREAK_TEXT = 848;
inline constexpr int32_t MID_NBSP_TEXT = 849;
inline constexpr int32_t MID_CONVERT_TEXT = 915;
inline constexpr int32_t MID_USER_TEXT = 996;
inline constexpr int32_t MID_PAGES_FILE_START = 1024;
inline constexpr int32_t MID_TEXT_BLOCK = 1627;
inline constexpr int32_t MID_STYLE_MARK = 1707;
inline constexpr int32_t MID_GRAPH_OUTPUT = 1786;
inline constexpr int32_t MID_WATERMARK = 1845;
inline constexpr int32_t MID_PARSKIP = 2164;
inline constexpr int32_t MID_MEASURING_SETUP = 2240;
inline constexpr int32_t MID_DOC_PAGE_SETUP = 2358;
inline constexpr int32_t MID_NEXT_NUMBER = 2504;
inline constexpr int32_t MID_CODE_FILE_START = 2582;
inline constexpr int32_t MID_INLINE_FUNCTION = 2696;
inline constexpr int32_t MID_LAYOUT_REGION = 2920;
inline constexpr int32_t MID_DATA_FILE_START = 3036;
inline constexpr int32_t MID_PARENT_3171 = 3171;
inline constexpr int32_t MID_ANNOUNCE_AGAIN = 4025;
inline constexpr int32_t MID_RECORD_COLOUR = 4026;
inline constexpr int32_t MID_CONTAINER_TEXT = 4117;
inline constexpr int32_t MID_CONTAINER_BREAK = 4118;
inline constexpr int32_t MID_IMAGE_INSERT = 4240;
inline constexpr int32_t MID_IMAGE_WRITE = 4626;
inline constexpr int32_t MID_DIMENSION_TO_TWIPS = 5662;

// --- argument keys and attributes
inline constexpr int16_t ARG_DESTINATION_NAME = ARG_DEFAULT_TAGSET;  // 2752
inline constexpr int16_t ARG_MEASURE_MODE = ARG_FILE_KIND;           // 3324
inline constexpr int16_t ARG_RESOLUTION = ARG_UPI;                   // 4314 (a double)
inline constexpr int16_t ARG_FRESH_VIEWPORT = 196;
inline constexpr int16_t ARG_REGION_VALUE = 2128;
inline constexpr int16_t ARG_PASSED_2280 = 2280;
inline constexpr int16_t ARG_ROW_SPACING = 3225;
inline constexpr int16_t ARG_DEVICE_SET = 4957;
inline constexpr int16_t ARG_DEVICE_NAME = 2328;
inline constexpr int16_t ARG_SETUP_627 = 627;
inline constexpr int16_t ARG_SETUP_2264 = 2264;
inline constexpr int16_t ARG_SETUP_2335 = 2335;
inline constexpr int16_t ARG_ENCODING_NAME = 2578;
inline constexpr int16_t ARG_STYLE_CELLS = 802;  // the object whose allocator serves style cells
inline constexpr int16_t ARG_PAGE_HEIGHT = 690;
inline constexpr int16_t ARG_PAGE_WIDTH = 675;
inline constexpr int16_t ARG_MARGIN_TOP = 3908;
inline constexpr int16_t ARG_MARGIN_BOTTOM = 3909;
inline constexpr int16_t ARG_MARGIN_LEFT = 3906;
inline constexpr int16_t ARG_MARGIN_RIGHT = 3907;
inline constexpr int16_t ARG_DRIVER_TEXT_2608 = 2608;
inline constexpr int16_t ARG_DRIVER_TEXT_2611 = ARG_HOST_INFO;  // 2611
inline constexpr int16_t ARG_CONVERT_442 = 442;
inline constexpr int16_t ARG_CONVERT_917 = 917;
inline constexpr int16_t ARG_SETTINGS_VALUE = 5004;
inline constexpr int16_t ARG_FOOTNOTES_WANTED = 559;
inline constexpr int16_t ARG_FOOTNOTES_372 = 372;
inline constexpr int16_t ARG_DRIVER_RECORD_373 = 373;
inline constexpr int16_t ARG_STARTED_4287 = 4287;
inline constexpr int16_t ARG_CODE_META = 1877;
inline constexpr int16_t ARG_CODE_HEAD = 1878;
inline constexpr int16_t ARG_CODE_TITLE = 3070;
inline constexpr int16_t ARG_REGIONS_ON = 4949;
inline constexpr int16_t ARG_LAYOUT_DEPTH = 4991;  // -1 outside layouts
inline constexpr int16_t ARG_REGION_X = 5075;  // 5075 to 5080: page x, page y, x, y, height, width
inline constexpr int16_t ARG_DOCUMENT_OBJECT = 1776;
inline constexpr int16_t ARG_RED = 3891;
inline constexpr int16_t ARG_GREEN = 3892;
inline constexpr int16_t ARG_BLUE = 3893;
inline constexpr int16_t ARG_ALPHA = 2935;
inline constexpr int16_t ARG_COLOUR_NUMBER = 309;
inline constexpr int16_t ARG_DBCS_FONTS = 3895;
inline constexpr int16_t ARG_FONT_NUMBER = 3889;
inline constexpr int16_t ARG_FAMILY_MODULE = 296;
inline constexpr int16_t ARG_CHARSET_TEXT = 1646;
inline constexpr int16_t ARG_CODE_PAGE_TEXT = 1030;
inline constexpr int16_t ARG_SUPPRESS_TEXT = 3260;
inline constexpr int16_t ARG_SUPPRESS_BREAK = 3262;
inline constexpr int16_t ARG_NEW_LINE_FIRST = 821;
inline constexpr int16_t ARG_STYLE_TEXT = 810;
inline constexpr int16_t ARG_STYLE_TEXT_811 = 811;
inline constexpr int16_t ARG_FUNCTION_NAME = 112;
inline constexpr int16_t ARG_FUNCTION_ARGS = 2697;
inline constexpr int16_t ARG_FUNCTION_RESULT = 2698;
inline constexpr int16_t ARG_FUNCTION_FLAGS = 516;
inline constexpr int16_t ARG_STYLE_MARK_5572 = 5572;
inline constexpr int16_t ARG_LENGTH_381 = 381;  // a length; 1707's flag out
inline constexpr int16_t ARG_SPACING_3410 = 3410;
inline constexpr int16_t ARG_HEIGHT_3586 = 3586;
inline constexpr int16_t ARG_STYLE_425 = 425;
inline constexpr int16_t ARG_STYLE_ARRAY = ARG_TARGET_FONT;  // 852: a continuation to 154 records
inline constexpr int16_t ARG_OUTPUT_TARGET = 1777;
inline constexpr int16_t ARG_MEASURING_DEVICE = 1856;
inline constexpr int16_t ARG_FOOTNOTES_PENDING = 4024;
inline constexpr int16_t ARG_PART_2541 = 2541;
inline constexpr int16_t ARG_STYLE_POOL = 866;
inline constexpr int16_t ARG_ENV_MANAGER = 867;
inline constexpr int16_t ARG_CONVERT_1778 = 1778;
inline constexpr int16_t ARG_FONT_INDEX = 3911;
inline constexpr int16_t ARG_DIMENSION_1858 = 1858;
inline constexpr int16_t ARG_DESTROY_TABLES = 573;
inline constexpr int16_t ARG_DOC_STATE = 1062;
inline constexpr int16_t ARG_ENV_FAMILY = ARG_DEFAULT_TAGSET;  // 2752 on the manager
inline constexpr int16_t ARG_PARSKIP_LINES = 280;
// The measured views and the table calls their headings make.
inline constexpr int32_t MID_VIEW_HEADING = MID_REPORT_TABLE;  // 967: report, tree, frequency
inline constexpr int32_t MID_VIEW_EMIT = MID_VIEW_LINE;  // 767: the graph segment view's output
inline constexpr int32_t MID_DOC_HEADING = 1630;         // the document's own step before a heading
inline constexpr int32_t MID_VIEW_TITLE = 4285;          // the frequency view's title rows
inline constexpr int32_t MID_VIEW_LEVEL_ROW = 5212;
inline constexpr int32_t MID_FORMAT_VALUE = 1826;  // a format object formats a value
inline constexpr int16_t ARG_CELL_FLAGS_2378 = 2378;
inline constexpr int16_t ARG_HEAD_JUST_1005 = 1005;
// Pictures, graphs and the watermark.
inline constexpr int16_t ARG_IMAGE_WRITE_FLAG = 503;  // 4240: write the image (else only record it)
inline constexpr int16_t ARG_ENTRY_ANSWER = 350;      // 4240: receives the new ImageEntry
inline constexpr int16_t ARG_IMAGE_TYPE_TEXT = 4952;  // an image type; the driver's default type
inline constexpr int16_t ARG_GRAPH_PATH = 809;        // 1786: the image file's path
inline constexpr int16_t ARG_GRAPH_FOOTNOTES = 1792;  // the driver: footnotes inside graphs
inline constexpr int16_t ARG_GRAPH_STYLE_MODE =
    5002;  // the driver: 2 drops graph titles and footnotes
inline constexpr int16_t ARG_GRAPH_NO_TITLE = 1794;  // the graph view's booleans for 1786
inline constexpr int16_t ARG_GRAPH_NO_FOOT = 1795;
inline constexpr int16_t ARG_GRAPH_1793 = 1793;

// Slots of the style record (154 records) that hold the page's lengths;
// each record carries the length's key (690, 675, 3908, 3909, 3906, 3907).
inline constexpr int32_t kStyleSlotPageHeight = 59;
inline constexpr int32_t kStyleSlotPageWidth = 60;
inline constexpr int32_t kStyleSlotMarginTop = 61;
inline constexpr int32_t kStyleSlotMarginBottom = 62;
inline constexpr int32_t kStyleSlotMarginLeft = 63;
inline constexpr int32_t kStyleSlotMarginRight = 64;

// Bits of the markup document's restart flags (set by its page set-up).
inline constexpr int32_t RESTART_NEW_BODY = 0x08;
inline constexpr int32_t RESTART_CONTINUED = 0x20;
inline constexpr int32_t RESTART_BODY_STYLE = 0x40;
inline constexpr int32_t RESTART_KEEP_MASK = 0x87;

// What is being measured (PageLayoutState::furniture_kind).
inline constexpr int32_t FURNITURE_BODY = 0;
inline constexpr int32_t FURNITURE_TITLES = 1;
inline constexpr int32_t FURNITURE_FOOTNOTES = 4;
inline constexpr int32_t FURNITURE_DATE_PAGE = 8;
inline constexpr int32_t FURNITURE_BYLINE = 16;
inline constexpr int32_t FURNITURE_PARSKIP = 32;
inline constexpr int32_t FURNITURE_CONTENTS_TITLE = 64;
inline constexpr int32_t FURNITURE_CONTINUED = 128;

// A record's default marker: the word after its key and type.
inline constexpr uint32_t kDefaultMarker = 0x8038;

// The first character of every mark in measured cell text.
inline constexpr char kMarkLead = 0x03;

// --- records

struct ImageEntry {
  int32_t number;
  int32_t written;  // 1 when the image was written into the document
  ImageEntry* next;
  void* type_text;  // string objects
  void* name_text;
  int32_t width;  // twips
  int32_t height;
};
static_assert(sizeof(ImageEntry) == 40);

struct FontEntry {
  FontEntry* next;
  FontEntry* previous;
  int32_t name_length;
  int32_t number;
  void* name_text;  // string objects: font name, code page, character set, PANOSE
  void* code_page_text;
  void* charset_text;
  void* panose_text;
  int32_t family;
  int32_t unused;
  char name[1];  // the table name, held inline (name_length bytes)
};
static_assert(offsetof(FontEntry, name) == 64);

struct ColourEntry {
  ColourEntry* next;
  int32_t number;
  int32_t red;
  int32_t blue;
  int32_t green;
  int32_t unused[2];
};
static_assert(sizeof(ColourEntry) == 32);

// The page layout state, fields in their fixed order; heights in twips.
struct PageLayoutState {
  int32_t fixed_rows_per_page;
  int32_t row_state_flags;
  int32_t first_row_flags;
  int32_t language_id;
  int32_t code_page;
  int32_t dbcs_fonts;
  ImageEntry* image_list;
  int32_t image_count;
  int32_t furniture_kind;
  int32_t table_head_rows;
  int32_t table_body_rows;
  int32_t table_extra_head_rows;
  int32_t current_row_index;
  int32_t panels_across_pages;
  int32_t contents_title_done;
  int32_t parskip_height;
  int32_t row_spacing_percent;
  int32_t continued_height;
  int32_t image_flags;
  int32_t font_mode;
  int32_t table_panel_count;
  int32_t current_panel;
  int32_t panels_per_page;
  int32_t page_height;
  int32_t remaining_height;
  int32_t body_used;
  int32_t body_used_at_table_end;
  int32_t panel_used;
  int32_t titles_height;
  int32_t reserved_top;
  int32_t reserved_bottom;
  int32_t footnotes_height;
  int32_t extra_height;
  int32_t row_height_max;
  int32_t row_wrap_lines;
  int32_t measured_rows_per_page;
  int32_t panel_group_size;
  int32_t panel_break_row;
  int32_t continuing_marker;
  int32_t panel_used_at_break;
  int32_t header_height;
  int32_t byline_height;
  void* image_module;
  FontEntry* font_list;
  ColourEntry* color_list;
  int32_t reserved_height;
  int32_t rtf_destination;
  int32_t fresh_page;
  int32_t unused;
};
static_assert(offsetof(PageLayoutState, image_list) == 24);
static_assert(offsetof(PageLayoutState, image_module) == 176);
static_assert(sizeof(PageLayoutState) == 216);

// One layout region of the page (twips).
struct LayoutRegion {
  int32_t x, y, width, height;
  int32_t state;  // 1: not placed by the measured document
  int32_t suppressed;
  int32_t value_2128;
  uint32_t flags;  // 0x1000: open
  int32_t placed;  // cleared when the region's viewport is pushed
  int32_t unused;
};
inline constexpr uint32_t REGION_OPEN = 0x1000;
inline constexpr int32_t kLayoutRegionCount = 16;

// The state of one measured document, laid out by the host and shared by
// every measured object of the document.
struct MeasuredDocState {
  void* document;  // where rows and graphs send their events
  int32_t min_margin_top, min_margin_bottom, min_margin_right, min_margin_left;
  int32_t offset_top, offset_bottom, offset_right, offset_left;
  int32_t margin_top, margin_bottom, margin_right, margin_left;  // beyond the offsets
  int32_t body_width, body_height;
  double spacing_height;  // a thirtieth of it spaces spacer rows
  LayoutRegion regions[kLayoutRegionCount];
  int32_t current_region;
  int32_t row_spacing_percent;
  PageLayoutState* layout;
  int32_t cleared_at_init;
  int32_t font_counter;
  int32_t colour_counter;
  int32_t unused;
  double resolution;  // dots per inch
};

// The page geometry sums of a state.
inline int32_t page_height_of(const MeasuredDocState& s) {
  return s.body_height + s.offset_top + s.offset_bottom + s.margin_top + s.margin_bottom;
}
inline int32_t page_width_of(const MeasuredDocState& s) {
  return s.body_width + s.offset_right + s.offset_left + s.margin_right + s.margin_left;
}

}  // namespace qor

namespace qor {

// The measured document's own fields, after MARKUP.DOCUMENT's part.
struct MeasuredDocPart {
  void* text_pool;            // 284 at creation
  int32_t footnotes_pending;  // attribute 4024
  int32_t code_page;          // 1252 unless the encoding says otherwise
  int32_t language_id;        // 1033
  int32_t dbcs_fonts;
  int32_t watermark_pending;
  int32_t unused;
};
static_assert(sizeof(MeasuredDocPart) == 32);

// Where each part begins in a measured document's data region.
inline constexpr uint32_t kMarkupDocumentOffset = sizeof(GenericDocumentPart);
inline constexpr uint32_t kMeasuredDocOffset = kMarkupDocumentOffset + sizeof(MarkupDocumentPart);
inline constexpr uint32_t kMeasuredDocChainSize = kMeasuredDocOffset + sizeof(MeasuredDocPart);
inline constexpr uint32_t kMarkupOdaOffset = sizeof(GendocOdaPart);
static_assert(sizeof(GenericDocumentPart) % 8 == 0 && sizeof(GendocOdaPart) % 8 == 0);

inline MarkupDocumentPart* markup_document_part(void* object) {
  return reinterpret_cast<MarkupDocumentPart*>(static_cast<uint8_t*>(object) + kInstanceDataOffset +
                                               kMarkupDocumentOffset);
}
inline MeasuredDocPart* measured_doc_part(void* object) {
  return reinterpret_cast<MeasuredDocPart*>(static_cast<uint8_t*>(object) + kInstanceDataOffset +
                                            kMeasuredDocOffset);
}
inline MarkupOdaPart* markup_oda_part(void* driver) {
  return reinterpret_cast<MarkupOdaPart*>(static_cast<uint8_t*>(driver) + kInstanceDataOffset +
                                          kMarkupOdaOffset);
}

// The environment manager's fields after ZODIR.ENV_MGR's part.
struct MeasuredEnvPart {
  MeasuredDocState* doc_state;  // attribute 1062
  int32_t counter;
  int32_t mode;  // 2 after initialisation
};
inline constexpr uint32_t kMeasuredEnvOffset = sizeof(EnvManagerPart);
// The colour object's fields after ZODIR.COLOR's part.
struct MeasuredColourPart {
  uint64_t colour[3];  // the colour record's three words, copied
  void* record;        // 1816: the copy
  int32_t number;      // 309: -1 until announced
  int32_t unused;
};
inline constexpr uint32_t kMeasuredColourOffset = sizeof(ColourPart);
// The font object's fields after ZODIR.FONT's part.
struct MeasuredFontPart {
  CountedText table_name;  // 577
};
inline constexpr uint32_t kMeasuredFontOffset = sizeof(FontPart);

}  // namespace qor

namespace qor {

// --- the measured output driver (MEASURED.ODA) and its host parent

// Methods of the driver.
inline constexpr int32_t MID_OBJECT_BEGIN = 4963;
inline constexpr int32_t MID_TITLES_REFRESH = 5825;
inline constexpr int32_t MID_USER_TEXT_FLUSH = 3451;
inline constexpr int32_t MID_ROWS_PER_PAGE = 3738;
inline constexpr int32_t MID_DOC_ATTRIBUTE_4568 = 4568;
inline constexpr int32_t MID_DRIVER_5178 = 5178;
inline constexpr int32_t MID_PAGE_RESET = 2749;
inline constexpr int32_t MID_PAGE_STATE_947 = 947;
inline constexpr int32_t MID_DOC_355 = 355;
inline constexpr int32_t MID_STYLE_ELEMENT_665 = 665;
inline constexpr int32_t MID_TITLE_PROVIDER_LINES = 5550;

// Argument keys of the driver's methods.
inline constexpr int16_t ARG_MAKE_FOOTNOTES = 950;
inline constexpr int16_t ARG_SKIP_AFTER = 435;  // page set-up: a paragraph skip follows the titles
inline constexpr int16_t ARG_FORCE_PAGE = 2726;
inline constexpr int16_t ARG_NO_HEADER = 2355;
inline constexpr int16_t ARG_MARKER_ONLY = 586;
inline constexpr int16_t ARG_ANCHOR_FIRST = 2024;
inline constexpr int16_t ARG_SETUP_2460 = 2460;
inline constexpr int16_t ARG_PROC_END_PAGE = 299;
inline constexpr int16_t ARG_REFRESH = 2481;
inline constexpr int16_t ARG_NO_SETUP = 5653;
inline constexpr int16_t ARG_OBJECT_924 = 924;
inline constexpr int16_t ARG_START_ON = 372;  // the same number as ARG_FOOTNOTES_372
inline constexpr int16_t ARG_START_OFF = 2703;
inline constexpr int16_t ARG_START_NOW = 2704;
inline constexpr int16_t ARG_START_NEVER = 5182;
inline constexpr int16_t ARG_USER_TEXT_543 = 543;
inline constexpr int16_t ARG_PRE_PAGE_TEXT = 3451;
inline constexpr int16_t ARG_COLUMNS = 2280;
inline constexpr int16_t ARG_ROWS_PER_PAGE = 3737;
inline constexpr int16_t ARG_CONTINUING_MARKER = 4290;
inline constexpr int16_t ARG_RESERVED_VALUE = 4853;
inline constexpr int16_t ARG_RESERVED_UNIT = 4854;
inline constexpr int16_t ARG_LAST_BODY_USED = 4241;
inline constexpr int16_t ARG_KEEP_PAGE_STATE = 4287;
inline constexpr int16_t ARG_PARSKIP_FORCE = 573;
inline constexpr int16_t ARG_SKIP_USER_TEXT = 516;
inline constexpr int16_t ARG_LINES_UPWARD = 1587;
inline constexpr int16_t ARG_NO_WIDTHS = 2780;
inline constexpr int16_t ARG_TITLE_RESERVE = 2802;
inline constexpr int16_t ARG_GROUP_START = 2442;
inline constexpr int16_t ARG_GROUP_SEGMENTS = 2542;
inline constexpr int16_t ARG_COLSPEC_COLUMNS = ARG_GROUP_SEGMENTS;  // 2542 on "colspecs"
inline constexpr int16_t ARG_COLSPEC_KIND = 103;  // "colspec_entry": the column's kind
// Note tables before and after a measured table: the images' names and
// the table's style positions they come from.
inline constexpr int16_t ARG_NOTE_IMAGE_BEFORE = 696;
inline constexpr int16_t ARG_NOTE_IMAGE_AFTER = 697;
inline constexpr int32_t kTableStyleImageBefore = 5;
inline constexpr int32_t kTableStyleImageAfter = 4;
inline constexpr int32_t NOTE_TABLE_KIND = 5;  // key 280 of a note table's start
// A row marked for its place among the panels of a table laid out across
// pages: method 861 with a mask under key 0 and the keys below; the row's
// attribute 836 takes 30 before a later panel.
inline constexpr int32_t MID_ROW_MARK_PANEL = 861;
inline constexpr int16_t ARG_MARK_SET = 862;
inline constexpr int16_t ARG_MARK_VALUE = 2360;
inline constexpr int16_t ARG_MARK_ANSWER = 2361;
inline constexpr int16_t ARG_ROW_PANEL_SPACE = 836;
inline constexpr int16_t ARG_CELL_WIDTH = 675;
inline constexpr int16_t ARG_FONT_FACE = 3409;
inline constexpr int16_t ARG_FONT_WEIGHT = 3411;
inline constexpr int16_t ARG_FONT_STYLE = 3412;
inline constexpr int16_t ARG_COLOUR = 666;
inline constexpr int16_t ARG_FONT_HEIGHT = 3410;
inline constexpr int16_t ARG_TEXT_DECORATION = 3898;
inline constexpr int16_t ARG_BACKGROUND = 427;
inline constexpr int16_t ARG_COLUMN_WIDTH_TEXT = 3772;
inline constexpr int16_t ARG_FURNITURE_ALIGN = 2343;
inline constexpr int16_t ARG_WIDTH_278 = 278;
inline constexpr int16_t ARG_INSET_674 = 674;
inline constexpr int16_t ARG_INSET_673 = 673;
inline constexpr int16_t ARG_ELEMENT_274 = 274;
inline constexpr int16_t ARG_PAGE_COLUMNS = 3894;
inline constexpr int16_t ARG_PAGE_NUMBER = 3889;  // the same number as ARG_FONT_NUMBER
inline constexpr int16_t ARG_HEADER_HEIGHT = 3585;
inline constexpr int16_t ARG_SETUP_1022 = 1022;
inline constexpr int16_t ARG_VIEWPORT_POP_ALL = 4496;
inline constexpr int16_t ARG_JOB_OBJECT = 2327;
inline constexpr int16_t ARG_GRAPHICS = 284;
inline constexpr int16_t ARG_PAGE_NAME = 2700;
inline constexpr int16_t ARG_TITLE_2441 = 2441;
inline constexpr int16_t ARG_BANNER_KIND = 2634;
inline constexpr int16_t ARG_CONTAINER_619 = 619;
inline constexpr int16_t ARG_SKIP_371 = 371;
inline constexpr int16_t ARG_BYLINE_MARKER = 2170;
inline constexpr int16_t ARG_MESSAGE_LINES = 358;
inline constexpr int16_t ARG_BYGROUP_FLAG = 292;
inline constexpr int16_t ARG_SKIP_2418 = 2418;
inline constexpr int16_t ARG_SKIP_2419 = 2419;
inline constexpr int16_t ARG_TITLE_5447 = 5447;
inline constexpr int16_t ARG_OBJECT_LIST = 510;
inline constexpr int16_t ARG_PROVIDER_COUNT = 3379;
inline constexpr int16_t ARG_PROVIDER_DROP = 5551;
inline constexpr int16_t ARG_PROVIDER_OPTIONS = 1334;
inline constexpr int16_t ARG_PROVIDER_OPTION_LENGTH = 5552;
inline constexpr int16_t ARG_ELEMENT_JUST = 124;
inline constexpr int16_t ARG_TOP_HEIGHT = 5021;
inline constexpr int16_t ARG_BOTTOM_HEIGHT = 5022;
inline constexpr int16_t ARG_SETUP_2989 = 2989;
inline constexpr int16_t ARG_SETUP_5448 = 5448;
inline constexpr int16_t ARG_SETUP_951 = 951;
inline constexpr int16_t ARG_ORIENTATION_CHANGED = 4973;
inline constexpr int16_t ARG_DOC_2648 = 2648;
inline constexpr int16_t ARG_DOC_5444 = 5444;
inline constexpr int16_t ARG_DOC_4568 = 4568;
inline constexpr int16_t ARG_DOC_2232 = 2232;
inline constexpr int16_t ARG_DRIVER_5562 = 5562;
inline constexpr int16_t ARG_DRIVER_5563 = 5563;

// Host options the driver reads.
inline constexpr int32_t OPT_ORIENTATION = 4313;  // "PORTRAIT" or "LANDSCAPE": its length counts
inline constexpr int32_t OPT_DATE = 4159;
inline constexpr int32_t OPT_NUMBER = 4305;
inline constexpr int32_t OPT_LANGUAGE_CHANGE =
    7110;  // the host's number of "RPXLANGCHG", read by name
inline constexpr char kOptionLanguageChange[] = "RPXLANGCHG";

// Driver flag bits.
inline constexpr uint32_t DRIVER_GRAPH_DEFAULTS = 0x40000000;
inline constexpr uint32_t DRIVER_TITLE_PROVIDER = 0x8000000;

// Numbered events of the furniture.
enum MeasuredFurnitureEvent : int32_t {
  EVM_ANCHOR = 4,
  EVM_PAGEBREAK = 63,
  EVM_SYSTEM_FOOTER = 77,
  EVM_SYSTEM_TITLE = 78,
  EVM_SYSTEM_TITLE_GROUP = 112,
  EVM_SYSTEM_FOOTER_GROUP = 114,
  EVM_SYSTEM_TITLE_SETUP = 121,
  EVM_SYSTEM_TITLE_SETUP_GROUP = 122,
  EVM_SYSTEM_FOOTER_SETUP = 123,
  EVM_SYSTEM_FOOTER_SETUP_GROUP = 124,
  EVM_PAGE_SETUP = 125,
  EVM_TITLE_CONTAINER = 133,
  EVM_TITLE_CONTAINER_SPECS = 134,
  EVM_TITLE_CONTAINER_SPEC = 135,
  EVM_TITLE_CONTAINER_ROW = 136,
  EVM_TITLE_SETUP_CONTAINER = 137,
  EVM_TITLE_SETUP_CONTAINER_SPECS = 138,
  EVM_TITLE_SETUP_CONTAINER_SPEC = 139,
  EVM_TITLE_SETUP_CONTAINER_ROW = 140,
  EVM_TITLE_SETUP_FORMAT_SECTION = 141,
  EVM_TITLE_FORMAT_SECTION = 142,
  EVM_NO_SYSTEM_TITLES = 178,
};

// The output job a markup driver keeps: page numbers, flags, the object
// the document's page set-up receives (2327) and the title provider.
struct MarkupJobRecord {
  int32_t page_number;
  int32_t page_start;
  uint32_t flags;  // bit 0x4000: titles and footnotes with every object
  int32_t unused;
  void* object;
  void* title_provider;
};
inline constexpr uint32_t JOB_FURNITURE_ALWAYS = 0x4000;

// The colour value of title segments and events (24 bytes): 8 zero
// bytes, red, green, blue, alpha, a zero byte, "#" and six hexadecimal
// digits.
struct MeasuredColourValue {
  uint8_t zero[8];
  uint8_t red, green, blue, alpha;
  uint8_t zero_byte;
  char hash;
  char hex[6];
  uint8_t unused[4];
};
static_assert(sizeof(MeasuredColourValue) == 24);

// Title lines: segments grouped into output lines by justification.
struct TitleSegment {
  int32_t kind;  // 0 new, 1 more text of its group, 2 first of an output line, 3 a further group
  int32_t statement;
  int32_t output_line;
  int32_t element_length;
  char element[16];
  char just;
  uint8_t bold;  // 255: "normal" from a font option
  uint8_t italic;
  uint8_t colour_set;
  int32_t underline;
  int32_t font_length;
  char font[256];
  int32_t link_length;
  char link[256];
  char* text;
  int32_t text_length;
  int32_t text_capacity;
  MeasuredColourValue colour;
  MeasuredColourValue background;
  uint8_t background_set;
  uint8_t height_not_own;
  uint8_t height_set;
  uint8_t unused;
  int32_t height_unit;
  double height;
  TitleSegment* next;
  TitleSegment* previous;
};

struct TitleLineList {
  TitleSegment* first;
  int32_t most_groups;  // on one output line
  int32_t output_lines;
  int32_t left_groups, centre_groups, right_groups;
  int32_t unused;
};

// A queued user or pre-page text.
struct UserTextEntry {
  UserTextEntry* next;
  void* text;  // a ("Rpx", "Gentext") object
};

// The measured driver's own fields, after MARKUP.ODA's part.
struct MeasuredOdaPart {
  uint8_t* trace_flags;  // bit 0: "Entered." and "Exited." trace lines
  void* style;
  void* graphics;
  CountedText page_name;
  int32_t landscape;
  int32_t columns;
  int32_t columns_in_effect;
  int32_t column_gap;
  int32_t title_lists_made[2];
  int32_t footnotes_made_once;
  int32_t anchor_done;
  int32_t titles_cleared;
  int32_t pages_set_up;
  int32_t last_page_start;
  int32_t startpage_state;
  int32_t startpage_never;
  int32_t bylines_on_page;
  int32_t parskip_state;  // -1 drop the next skip; > 0 the next view skips one fewer
  int32_t keep_page_state;
  int32_t rows_per_page;
  int32_t last_body_used;
  int32_t continuing_marker;
  int32_t reserved_unit;
  double reserved_value;
  int32_t table_value;
  int32_t last_usenum;
  int32_t last_usedate;
  int32_t anchor_pending;
  int32_t driver_5563;
  int32_t driver_5562;
  uint8_t trace_byte;
  uint8_t unused_bytes[7];
  UserTextEntry* user_text_queue;
  UserTextEntry* pre_page_queue;
  TitleLineList* title_lists[2];
  void* announced_objects;  // a keyed set
  int32_t byline_length;
  char byline_text[1024];
  int32_t unused_tail;
  // What the driver tells a table: the space a row keeps between panels
  // (836), a break hint (799; -4 lifts the row limit) and the paragraph
  // skips a table writes back (371).
  int32_t row_panel_space;
  int32_t break_hint;
  int32_t table_skips;
};
inline constexpr uint32_t kMeasuredOdaOffset = kMarkupOdaOffset + sizeof(MarkupOdaPart);
inline constexpr uint32_t kMeasuredOdaChainSize = kMeasuredOdaOffset + sizeof(MeasuredOdaPart);
static_assert(sizeof(MarkupOdaPart) % 8 == 0);

inline MeasuredOdaPart* measured_oda_part(void* driver) {
  return reinterpret_cast<MeasuredOdaPart*>(static_cast<uint8_t*>(driver) + kInstanceDataOffset +
                                            kMeasuredOdaOffset);
}

// The page-number field of the page furniture: the page writer puts each
// page's number in its place; text conversion keeps it as it stands.
inline constexpr std::string_view kPageNumberField = "\x03{THISPAGE}";

// --- measured rows and cells: the row render and what it passes its cells

inline constexpr int16_t ARG_CELL_POSITION = 2537;          // k, or -k for the row's last cell
inline constexpr int16_t ARG_TABLE_ATTRIBUTES = 232;        // the table's attribute block
inline constexpr int16_t ARG_PENDING_CELLS = 2236;          // the per-column pending cells
inline constexpr int16_t ARG_ROW_OFFSET = 3515;             // the row's horizontal offset
inline constexpr int16_t ARG_OWNING_TABLE = 662;            // the table rendering the row
inline constexpr int16_t ARG_RENDERED_ROW = 1371;           // the row rendering the cell
inline constexpr int16_t ARG_DRAW_RULE = 256;               // the cell draws a rule ("-" rows)
inline constexpr int16_t ARG_SPACER_DIGITS = 1589;          // a spacer of n units
inline constexpr int16_t ARG_SPACER_UNITS = 799;            // n, 0 for a measuring-only spacer
inline constexpr int16_t ARG_FAKE_SPACER = 3804;            // a measuring-only spacer row
inline constexpr int16_t ARG_ROW_CENTERING = 3354;          // "NOCENTER" or the offset's text
inline constexpr int16_t ARG_ROW_HEIGHT = ARG_PAGE_HEIGHT;  // 690
inline constexpr int16_t ARG_ROW_TYPE = 577;                // the spacer row's type character
inline constexpr int16_t ARG_CELL_KIND = 2196;
inline constexpr int16_t ARG_DECIMAL_OFFSET = 3890;  // a decimal-aligned cell's point
inline constexpr int16_t ARG_CELL_MARKED = 2507;     // the cell is not in a plain body row
inline constexpr int16_t ARG_CELL_NAME =
    1786;  // the cell's name text              // "1" row-span start, "2" pending cell
inline constexpr int16_t ARG_PLACED_IMAGE = ARG_CELL_NAME;  // 1786: "graph": the picture's name
inline constexpr int16_t ARG_ROW_STYLE_RECORD = 5676;       // a style object's record
inline constexpr int16_t ARG_CELL_STYLE = 852;              // a cell's style record
inline constexpr int16_t ARG_ROW_EMITTED = 435;             // the row's `emitted` attribute
inline constexpr int16_t ARG_PENDING_PRESENT = 5598;        // the table: pending cells exist
// Sections as a table renders its rows (the host's rows number them from 1).
inline constexpr int32_t RENDER_SECTION_HEAD = 0;
inline constexpr int32_t RENDER_SECTION_BODY = 1;
inline constexpr int32_t RENDER_SECTION_FOOT = 2;
inline constexpr int32_t EVENT_ROW = 66;            // "row" in the event numbering
inline constexpr int32_t kCellStyleRowHeight = 81;  // style position of the row height (690)

// A cell's geometry in a style record: position and key of each entry a
// cell that spans rows hands on to the rows it covers.
struct CellStyleSlot {
  int32_t position;
  int16_t key;
};
inline constexpr CellStyleSlot kSlotRightEdge{82, 675};
inline constexpr CellStyleSlot kSlotHeight{81, 690};
// A cell's insets in the order top, bottom, left, right. A cell's left
// inset goes under key 3907 and its right under 3906: the reverse of the
// page margins, whose left is ARG_MARGIN_LEFT (3906) and right
// ARG_MARGIN_RIGHT (3907). The keys name the slot; never mix the two.
inline constexpr CellStyleSlot kSlotInsets[4] = {{88, 3908}, {85, 3909}, {86, 3907}, {87, 3906}};
inline constexpr CellStyleSlot kSlotBorderWidths[4] = {
    {66, 3585}, {67, 3586}, {68, 3587}, {69, 3588}};
inline constexpr CellStyleSlot kSlotBorderStyles[4] = {
    {109, 3577}, {103, 3578}, {107, 3579}, {108, 3580}};
inline constexpr CellStyleSlot kSlotBorderColours[4] = {
    {12, 3581}, {9, 3582}, {10, 3583}, {11, 3584}};
inline constexpr CellStyleSlot kSlotBorderCode{102, 427};
inline constexpr CellStyleSlot kSlotValign{125, 274};

// Bits of PageLayoutState::first_row_flags and row_state_flags the rows test.
inline constexpr int32_t FIRST_ROW_FAKE_SPACER = 0x01;
inline constexpr int32_t FIRST_ROW_NO_SPACER = 0x02;
inline constexpr int32_t ROW_STATE_PAGE_START = 0x02;
inline constexpr int32_t ROW_STATE_RENDERING = 0x10;
inline constexpr int32_t ROW_STATE_REPEAT = 0x20;

// MEASURED.TROW's own fields, after ZODIR.TROW's part.
struct MeasuredRowPart {
  MeasuredDocState* doc_state;
  int32_t column_count;  // the table's
  int32_t emitted;       // attribute 435
  char row_type;         // "B", "1".."9", "-" or another character
  uint8_t unused[3];
  int32_t measure_state;  // attribute 2234: -1 once emitted, 0 ready to be measured
  int32_t panel_bits;     // attribute 2275: head rows of the first (1) or last (2) panel only
  int32_t repeat_kind;    // attribute 3804: 4 makes the row its table's repeat row
  int32_t last_row_flag;  // attribute 3116: the last row of a group
  int32_t panel_space;    // attribute 836: space before a later panel
  int32_t panel_marks;    // the 861 masks set on the row
  int32_t span_start;     // 2509's kind (2515)
};
static_assert(sizeof(MeasuredRowPart) == 48);
// Row attributes and methods the measured table reads and invokes.
inline constexpr int16_t ARG_ROW_MEASURE_STATE = 2234;
inline constexpr int16_t ARG_ROW_PANEL_BITS = 2275;
inline constexpr int16_t ARG_ROW_REPEAT_KIND = 3804;
inline constexpr int16_t ARG_ROW_LAST_FLAG = 3116;
inline constexpr int32_t ROW_REPEAT_KIND = 4;
inline constexpr int32_t MID_ROW_REMEASURE = 1054;  // {1060: 0, 1754: 1, 2046: -3}
inline constexpr int16_t ARG_REMEASURE_1060 = 1060;
inline constexpr int16_t ARG_REMEASURE_1754 = 1754;
inline constexpr int16_t ARG_REMEASURE_2046 = 2046;
inline constexpr int16_t ARG_MARK_2357 = 2357;
inline constexpr int32_t ROW_MARK_MEASURE = 12;  // 861's mask that readies a row
inline constexpr uint32_t kMeasuredRowOffset = sizeof(ZodirRowPart);
inline constexpr uint32_t kMeasuredRowChainSize = kMeasuredRowOffset + sizeof(MeasuredRowPart);

// The part of type T at `offset` into an instance's data.
template <class T>
T* instance_part_at(void* object, uint32_t offset) {
  return reinterpret_cast<T*>(static_cast<uint8_t*>(object) + kInstanceDataOffset + offset);
}

inline ZodirRowPart* zodir_row_part(void* row) {
  return instance_part_at<ZodirRowPart>(row, 0);
}
inline MeasuredRowPart* measured_row_part(void* row) {
  return instance_part_at<MeasuredRowPart>(row, kMeasuredRowOffset);
}

// --- the measured cell (MEASURED.TCELL)

// Methods and keys a cell uses on itself, its builders, table and document.
inline constexpr int32_t MID_CELL_SPAN_PREPARE = 2636;  // on the cell: a wide or spanning cell
inline constexpr int32_t MID_BUILDER_TEXT = 254;        // a builder's text (5708) by 234
inline constexpr int32_t MID_CONTINUATION_CELL = 1705;  // on the table: a row span's next cell
inline constexpr int32_t MID_ROW_MARK = 2509;           // on the cell: 2515 = 8, a row-span start
inline constexpr int16_t ARG_CELL_ASIS = 818;           // the cell's as-is mode (99: did not fit)
inline constexpr int16_t ARG_SPLIT_CHAR = 396;          // the split character
inline constexpr int16_t ARG_CELL_END_VALUE = 211;      // the cell end's value
inline constexpr int16_t ARG_TEXT_STORED = 234;         // 254: the text as stored
inline constexpr int16_t ARG_BUILDER_ANSWER = 5708;     // 254's answer
inline constexpr int16_t ARG_CONTINUED_ROW = 1706;      // 1705: the row the span starts in
inline constexpr int16_t ARG_ROW_MARK_KIND = 2515;
inline constexpr int16_t ARG_CONTINUATION_FLAGS = 857;  // the continuation cell's flags
inline constexpr int16_t ARG_SUPPRESSED_TEXT = 551;     // style entry 58 while text is suppressed
inline constexpr int32_t ROW_MARK_SPAN_START = 8;

// Style positions the cell reads beyond the geometry slots above.
inline constexpr int32_t kStylePostText = 53;
inline constexpr int32_t kStylePreText = 55;
inline constexpr int32_t kStyleSuppressed = 58;
inline constexpr int32_t kStyleJustify = 124;  // key ARG_JUST
inline constexpr int32_t kStyleFontRecord = 126;
inline constexpr int32_t kStyleTextAsStored = 128;
inline constexpr int32_t kStyleBlankSensitive = 138;

// What style entry 126 points to: the cell's font.
struct CellFontRecord {
  void* font;  // a measuring font (host_gfx_text_extent), or null
  int32_t line_height;
  int32_t second_height;
  int32_t size_tenths;  // tenths of a point
  int32_t number;       // the font's number in the document's table
};

// row_state_flags bits the cell tests beside the row's.
inline constexpr int32_t ROW_STATE_REPEAT_ROW = 0x04;  // the repeat row is re-emitted
inline constexpr int32_t ROW_STATE_FIRST_ROW = 0x08;   // pending cells start a page's rows
// cell_flags: the cell is skipped.
inline constexpr int32_t CELL_FLAG_SKIPPED = 0x10000000;

// MEASURED.TCELL's own fields, after ZODIR.TCELL's part.
struct MeasuredCellPart {
  MeasuredDocState* doc_state;  // null: the rendering row's
  void* text_builder;           // ("Rpx", "Gentext")
  void* content;                // ("Rpx", "Gentext"): the cell's text
  const uint8_t* special;       // the document's 256-entry special-character table, or null
  OwnedText name_text;          // 810 (ARG_STYLE_TEXT), sent as 1786
  int32_t cell_flags;
  int32_t split_char;  // 396
  int32_t asis_mode;   // 818
  int32_t blank_sensitive;
  int32_t percent_codes;  // 917
  int32_t span_width;
  int32_t end_value;  // 211 at the cell end
  int32_t suppress_text;
  int32_t keep_text_on_repeat;
  int32_t rule_bits;
  int32_t setting_811;
  char default_valign;
  uint8_t unused[3];
};
static_assert(sizeof(MeasuredCellPart) == 104);
inline constexpr uint32_t kMeasuredCellOffset = sizeof(ZodirCellPart);
inline constexpr uint32_t kMeasuredCellChainSize = kMeasuredCellOffset + sizeof(MeasuredCellPart);

inline ZodirCellPart* zodir_cell_part(void* cell) {
  return instance_part_at<ZodirCellPart>(cell, 0);
}
inline MeasuredCellPart* measured_cell_part(void* cell) {
  return instance_part_at<MeasuredCellPart>(cell, kMeasuredCellOffset);
}

// MEASURED.TABLE's own fields, after GENDOC.TABLE's part.
struct MeasuredTablePart {
  int32_t pending_present;    // attribute 5598: rows skip spacers while cells span rows
  int32_t panel_pass;         // 2 while the table end's final pass runs
  const int32_t* event_list;  // attribute 1467: the table's part events
  // Pending-cell arrays a column each, one per render use: head rows, body
  // rows, extra head rows, the remembered repeat row.
  void** column_arrays[4];
  int32_t column_array_size;
  int32_t oda_row_value;  // the driver's 836
  int32_t measure_mark;   // measure_value after 2635: the rows' offset
  int32_t unpaneled;      // 1 until a strategy has run
  int32_t message_flags;  // bit 0: 858 issued; bit 1: a row completed a page
  int32_t defer_rows;     // rows wait for the table end; PARTIAL is forced
  MeasuredDocState* measured_state;
  PtrArray emitted_rows;  // body rows emitted by a pass before the table end
};
static_assert(offsetof(MeasuredTablePart, column_arrays) == 16);
static_assert(sizeof(MeasuredTablePart) == 104);
// The measured table's methods beyond its parent's.
inline constexpr int32_t MID_TABLE_PANEL = 1057;
inline constexpr int16_t ARG_PAGE_CAPACITY = 211;  // 1057: body rows a page holds
inline constexpr int16_t ARG_PANEL_CALLER = 858;   // 1057 from a row end: 4
inline constexpr int16_t ARG_DEFER_ROWS = 5179;
inline constexpr int16_t ARG_FINAL_TABLE_END = 2354;
inline constexpr int16_t ARG_ROWS_ESTIMATE = 5713;  // the document: rows a page holds at most
inline constexpr int16_t ARG_BREAK_HINT = 799;      // the driver's; -4: no row limit
inline constexpr int32_t TABLE_FINAL_PASS = 2;
inline constexpr uint32_t kMeasuredTableOffset = sizeof(ZodirTablePart) + sizeof(GendocTablePart);
inline constexpr uint32_t kMeasuredTableChainSize =
    kMeasuredTableOffset + sizeof(MeasuredTablePart);

}  // namespace qor
