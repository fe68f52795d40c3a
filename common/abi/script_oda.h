// The spreadsheet output driver (SCRIPT.ODA): its record, which begins with
// the whole tagset driver's record, and the methods, keys and settings the
// driver, its scripted tagset ("rpx"/"luatagset") and the host share.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/abi/class_register.h"
#include "common/abi/host_types.h"
#include "common/abi/status.h"
#include "common/abi/tagset_oda.h"
#include "common/abi/viewport.h"
#include "common/abi/vocabulary.h"

namespace qor {

// An output path that is not a directory on disk.
inline constexpr Status ST_NOT_A_DIRECTORY = static_cast<Status>(0x80122406u);

// --- methods of the spreadsheet driver (beyond the tagset driver's)
inline constexpr int32_t MID_TEMP_REFS = 5655;     // {0: the scripted tagset}
inline constexpr int32_t MID_ITEM_PUSH = 6310;     // a new item of the tagset on the stack
inline constexpr int32_t MID_XML_DOCUMENT = 2408;  // {..}, {0: name}, 784, 6847: a role-9 document
inline constexpr int32_t MID_IMAGE_QUERY = 5987;   // 305, 306, 1787, 1794, 1795, 1793
inline constexpr int32_t MID_GRAPH_PLACEMENT = 4963;  // {3993} rotation; 1050, 1051, 278, 924
inline constexpr int32_t MID_IMAGE_ITEM = 816;        // an image item of the output driver
inline constexpr int32_t MID_DOCUMENT_CLOSE_CURRENT = 5471;
inline constexpr int32_t MID_FURNITURE_SPACE = 5007;
inline constexpr int32_t MID_FURNITURE_ITEMS = 4960;
inline constexpr int32_t MID_DRIVER_IMAGE_WRITE = 5455;
inline constexpr int32_t MID_DRIVER_IMAGE_FILE = 6119;
inline constexpr int32_t MID_IMAGE_REFERENCE = 5494;
inline constexpr int32_t MID_IMAGE_REFERENCE_FILE = 6121;
inline constexpr int32_t MID_GRAPH_FROM_REFERENCE = 5988;
inline constexpr int32_t MID_EMF_PICTURE = 6114;

// --- attributes and keys
inline constexpr int16_t ARG_CONTENT_TYPES_PART = 5658;
inline constexpr int16_t ARG_OBJECT_MODE = 5740;
inline constexpr int16_t ARG_SETTING_5872 = 5872;
inline constexpr int16_t ARG_SETTING_5969 = 5969;
inline constexpr int16_t ARG_SETTING_6184 = 6184;
inline constexpr int16_t ARG_PRINT_AREA = 6275;
inline constexpr int16_t ARG_IMAGE_TEXT_4999 = 4999;
inline constexpr int16_t ARG_IMAGE_TEXT_2953 = 2953;
inline constexpr int16_t ARG_IMAGE_TEXT_3069 = 3069;
inline constexpr int16_t ARG_COMPANION_OUTPUT = 6052;
inline constexpr int16_t ARG_ITEM_STACK_TOP = 6309;  // also the item of a script table
inline constexpr int16_t ARG_TEMP_DIRECTORY = 6770;
inline constexpr int16_t ARG_OUTPUT_FILEREF = 6095;
inline constexpr int16_t ARG_IMAGE_FOLDER = 5758;
inline constexpr int16_t ARG_ITEM_FINISHED = 2937;  // {2937: 1} with 6307 and 5038
inline constexpr int16_t ARG_DOCUMENT_NAME_784 = 784;
inline constexpr int16_t ARG_DOCUMENT_FLAG_6847 = 6847;
inline constexpr int16_t ARG_LIST_CLEAR_MODE = ARG_METHOD;
inline constexpr int16_t ARG_SHEET_OPTION_HIDDEN = 6749;  // ignored until options are applied
inline constexpr int16_t ARG_SHEET_NAME = 2842;
inline constexpr int16_t ARG_QUERY_BASE = 1787;
inline constexpr int16_t ARG_ITEM_HEIGHT = 4029;
inline constexpr int16_t ARG_ITEM_WIDTH = 4028;
inline constexpr int16_t ARG_PLACEMENT_ROTATION = 3993;
inline constexpr int16_t ARG_LAYOUT_CLOSE = 433;
inline constexpr int16_t ARG_LAYOUT_3639 = 3639;
inline constexpr int16_t ARG_VIEWPORT_5730 = 5730;
inline constexpr int16_t ARG_LAYOUT_ENTRIES = 859;

// --- pictures and graphs handed to the driver
// The records of the image-writing methods 5455 and 6119, by position.
inline constexpr int16_t ARG_PICTURE_FILEREF = 526;  // file reference, 8 characters
inline constexpr int16_t ARG_PICTURE_BASE = 527;     // the reference's base text
inline constexpr int16_t ARG_PICTURE_PASSED = 102;   // passed on as 2755 in image items
inline constexpr int16_t ARG_PICTURE_KIND = 103;
inline constexpr int16_t ARG_PICTURE_WIDTH = 278;
inline constexpr int16_t ARG_PICTURE_HEIGHT = 924;
inline constexpr int16_t ARG_PICTURE_LABEL = 296;  // a string value
inline constexpr int32_t kPictureRecords = 7;
inline constexpr int32_t kPictureKindRecord = 4;
inline constexpr int32_t kPictureWidthRecord = 5;
inline constexpr int32_t kPictureHeightRecord = 6;
// The kind whose format the tagset's setting 6021 may choose.
inline constexpr int32_t kPictureKindDevice = 7;
// The content type of a file handed to 4748.
inline constexpr int16_t ARG_OUTPUT_CONTENT_TYPE = 4759;
// Keys of an image item (816) beyond the table kind.
inline constexpr int16_t ARG_ITEM_PASSED = 2755;
inline constexpr int16_t ARG_ITEM_TEXT_2982 = 2982;
inline constexpr int16_t ARG_ITEM_REFERENCE = 5493;
inline constexpr int16_t ARG_ITEM_FILE_REFERENCE = 6120;
inline constexpr int32_t TABLE_KIND_IMAGE_ITEM = 28;
// 6114: a picture the output cannot show, placed as an EMF image file the
// host makes (6122).
inline constexpr int32_t MID_MAKE_IMAGE_FILE = 6122;
inline constexpr int16_t ARG_PICTURE_OBJECT = 1830;
inline constexpr int16_t ARG_ITEM_SCALED = 6118;
inline constexpr char kEmfType[] = "emf";
inline constexpr double kEmfPointDivisor = 72.0;
inline constexpr double kEmfDpi = 96.0;
// The image references' resolution when the output gives none.
inline constexpr double kDefaultImageDpi = 96.0;
// Host options the image methods set around the parent's call (texts of
// at most 520 bytes).
inline constexpr int32_t OPT_PICTURE_FORMAT = 4325;
inline constexpr int32_t OPT_PICTURE_TASK_TEXTS = 4508;
inline constexpr int32_t OPT_PICTURE_HEIGHT = 4509;
inline constexpr int32_t OPT_PICTURE_WIDTH = 4510;
inline constexpr int32_t kPictureOptionSize = 520;
inline constexpr uint32_t kPictureOptionFlags = 0x8000000;
// The graph-view name that only a workbook output type keeps.
inline constexpr char kWorkbookGraphView[] = "MSGraphView";
inline constexpr char kWorkbookOutputType[] = "XLSX";

// The placement of a graph named by a graph reference, handed to the
// document's 1786 under 1791: the reference's base part, then the
// rotation, position, size and border flag the reference gives.
struct GraphReferencePlacement {
  const char* base;
  int32_t base_length;  // the position of "?"
  int32_t rotation;
  double x;
  double y;
  double width;
  double height;
  int32_t border;
  int32_t unused;
};
static_assert(sizeof(GraphReferencePlacement) == 56);
static_assert(offsetof(GraphReferencePlacement, x) == 16);
static_assert(offsetof(GraphReferencePlacement, border) == 48);

// --- sheet intervals, by-lines and page breaks
inline constexpr int16_t ARG_INTERVAL_NAME = 1380;     // the interval events' name
inline constexpr int16_t ARG_INTERVAL_CLOSING = 5472;  // interval_finish: the caller's flag
inline constexpr int16_t ARG_INTERVAL_FILE_A = 4850;   // texts handed to interval_start
inline constexpr int16_t ARG_INTERVAL_FILE_B = 4851;
inline constexpr int16_t ARG_SHEET_BREAK = 2128;   // page set-up: a sheet break
inline constexpr int16_t ARG_PAGE_PROC_END = 299;  // page set-up: passed to 2920
inline constexpr int16_t ATTR_DOC_SHEET_5782 = 5782;
inline constexpr int16_t ATTR_DOC_SHEET_5810 = 5810;
inline constexpr int16_t ATTR_DOC_SHEET_4852 = 4852;

// --- header and footer items of a sheet
inline constexpr int16_t ATTR_PAGE_NUMBER_GIVEN = 5563;  // non-zero: take 5562 once
inline constexpr int16_t ATTR_PAGE_NUMBER_VALUE = 5562;
inline constexpr int16_t ATTR_PAGE_SERIAL_SEEN = 5004;
inline constexpr int16_t ATTR_NEXT_PAGE_NUMBER = 5697;
inline constexpr int16_t ATTR_RUN_DATE = 3035;
inline constexpr int16_t ATTR_DRIVER_SCALE = 3351;
inline constexpr int16_t ARG_ITEM_FURNITURE = 5813;  // a text item of the page furniture
inline constexpr int16_t ARG_ITEM_RUN_DATE = 3478;
inline constexpr int16_t ARG_PLACEMENT_NO_SETUP = 5653;
inline constexpr int32_t MID_DOCUMENT_355 = 355;
inline constexpr int32_t TABLE_KIND_PAGE_NUMBER = 20;
inline constexpr int32_t TABLE_KIND_PAGE_NUMBER_SETUP = 21;
inline constexpr int32_t TABLE_KIND_DATE = 22;
inline constexpr int32_t TABLE_KIND_DATE_SETUP = 23;
// The host's date format of the sheet's date item, kind 0x46.
inline constexpr char kWeekdateFormat[] = "WEEKDATE";
inline constexpr int32_t kWeekdateWidth = 37;
inline constexpr char kFakeDateSwitch[] = "-ruv_fake_date";
inline constexpr char kFakeDateText[] = "1:00pm Saturday, August 3, 1985";
// The target for which no page items are written and no space reserved.
inline constexpr char kTargetNoFurniture[] = "Excel";

// --- settings of the scripted tagset read by the driver (5035)
inline constexpr int16_t SET_COMPANION = 4949;
inline constexpr int16_t SET_5907 = 5907;
inline constexpr int16_t SET_DOCUMENT_CHECK = 5725;
inline constexpr int16_t SET_VIEWPORT_MODE = 5083;
inline constexpr int16_t SET_6022 = 6022;
inline constexpr int16_t SET_6023 = 6023;
inline constexpr int16_t SET_6030 = 6030;
inline constexpr int16_t SET_SCALE = 4314;
inline constexpr int16_t SET_OBJECT_MODE = 5740;
inline constexpr int16_t SET_6775 = 6775;
inline constexpr int16_t SET_TEMP_DIRECTORY = 5654;
inline constexpr int16_t SET_IMAGE_FOLDER = 1993;

// The host option whose value 1.0 registers the driver's nesting.
inline constexpr int32_t OPT_NESTING = 4710;

// An entry of the page-layout record's chain (PageLayoutRecord, document.h)
// as the sheet break keeps and restores it.
struct SheetLayoutEntry {
  SheetLayoutEntry* next;
  int32_t count;
  int32_t unused;
  void* object;
};
inline constexpr int16_t ARG_PACKAGE_SETTING = 4748;  // the tagset's package name

// The spreadsheet driver's own fields, after the tagset driver's record.
struct ScriptOdaPart {
  OwnedText content_types;  // 5658
  int32_t object_mode;      // 5740
  int32_t setting_5872;
  int32_t byline_written;
  int32_t print_area;  // 6275: 0 ACTUAL, 1 UNBOUNDED, 2 PRINTABLE, 3 PANELPRINTABLE
  int32_t title_block_only;
  int32_t proc_sheet_rule;  // 5811
  int32_t setting_5969;
  int32_t setting_6050;
  int32_t setting_6184;
  int32_t page_serial_seen;  // 5004: the shared output's page serial last taken
  OwnedText text_4999;
  OwnedText text_2953;
  OwnedText text_3069;
  void* item_stack;
  void* item_handed;
  uint8_t temp_made;
  uint8_t new_sheet_pending;
  uint8_t sheet_break_pending;
  uint8_t sheet_name_pending;
  int32_t options_applied;
  int32_t page_setup_state;     // 1 a page set-up is due before a placement, 2 done
  int32_t placement_busy;       // 1 while a placement runs
  int32_t frame_split_request;  // the page set-up re-divides the frames
  uint8_t* trace_flags;         // bit 0: "Exited." trace lines of the furniture methods
  // The exact directory the driver made (from the driver's memory), so that
  // only that directory is ever removed.
  char* temp_made_path;
  uint64_t temp_made_length;
  // Image references: the resolution when the output's is 0, the current
  // image format, and the mark a deferred 5455 sets.
  double default_image_dpi;
  CountedText image_type;
  int32_t graph_items_deferred;
  int32_t unused_tail;
};

struct ScriptOdaRecord {
  TagsetOdaRecord tagset;
  ScriptOdaPart script;
};
static_assert(offsetof(ScriptOdaRecord, script) == sizeof(TagsetOdaRecord));
static_assert(sizeof(ScriptOdaPart) % 8 == 0);

inline ScriptOdaRecord* script_oda_record(void* object) {
  return reinterpret_cast<ScriptOdaRecord*>(static_cast<uint8_t*>(object) + kInstanceDataOffset);
}

}  // namespace qor
