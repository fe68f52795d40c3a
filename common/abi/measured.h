// The records and numbers of the measured destination that the measured
// module and the host's markup document both read: the document's state
// (MeasuredDocState, which the host lays out), the page layout state the
// document allocates (PageLayoutState, in its fixed field order), image
// entries, the font and colour table entries, layout regions, and the
// method, argument and attribute numbers the measured classes use.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/abi/arg_record.h"
#include "common/abi/document.h"
#include "common/abi/output.h"
#include "common/abi/template_part.h"
#include "common/abi/vocabulary.h"

namespace qor {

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
