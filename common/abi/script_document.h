// The script document (SCRIPT.DOCUMENT) and the scripted-tagset runner it
// drives: the document's own part after the tagset document's, and the
// methods and keys the document, the runner ("rpx"/"lua") and the event
// class of scripted tagsets ("script"/"event") share. What the runner does
// with them is written in docs/scripted-tagsets.md.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "common/abi/arg_record.h"
#include "common/abi/document.h"
#include "common/abi/host_vector.h"
#include "common/abi/status.h"

namespace qor {

// The common failure of a script-document operation (a failing load of
// the tagset, a pop of the last viewport frame).
inline constexpr Status ST_SCRIPT_FAILED = static_cast<Status>(0x8012213fu);
// Bit of the generic document's flags: the body style is still to be set up.
inline constexpr uint32_t kBodyStylePending = 0x20;
inline constexpr int16_t ARG_IMAGE_OPTIONS = 2327;
inline constexpr int16_t ARG_ELEMENT_WHOLE = 5223;  // element manager: the text is whole
// Methods of a frame's items collection and of an item.
inline constexpr int32_t MID_ITEM_REMOVE = 181;
inline constexpr int32_t MID_ITEM_PRESENT = 166;
inline constexpr int32_t MID_ITEM_RELEASE = 855;

// Methods of the runner (sent to a document's tagset).
inline constexpr int32_t MID_RUNNER_LOAD = 3544;           // {0: name}, {116}, {5030}, {5031}
inline constexpr int32_t MID_TAGSET_REDIRECT = 5033;       // {0: "start_redirect"|"end_redirect"}
inline constexpr int32_t MID_TAGSET_ATTACH_DOC = 5043;     // {0: role}, {0: document}
inline constexpr int32_t MID_TAGSET_START = 5044;          // {0: 1} output starts
inline constexpr int32_t MID_TAGSET_ROLE = MID_NOOP_5045;  // {0: document role}
inline constexpr int32_t MID_RUNNER_ITEM_NEW = 6308;       // {0: object out}
inline constexpr int32_t MID_RUNNER_ITEM_FINISH = 6307;    // {0: item}
inline constexpr int32_t MID_RUNNER_ITEM_START = 5038;     // {0: item or dictionary}
inline constexpr int32_t MID_TAGSET_BY_VARIABLES = 5041;   // {0: by-variables}: nothing to do
// Methods of the script document beyond the tagset document's.
inline constexpr int32_t MID_OUTPUT_PREPARE = 2358;
inline constexpr int32_t MID_EASEL_SELECT = 5809;
inline constexpr int32_t MID_VIEWPORT_CREATE = 5144;
inline constexpr int32_t MID_DEPTH_ENTER = 6048;
inline constexpr int32_t MID_DEPTH_LEAVE = 6049;
inline constexpr int32_t MID_FORMAT_TEXT = 5606;
inline constexpr int32_t MID_ELEMENTS_CLEAR = 196;
inline constexpr int32_t MID_ELEMENTS_TEXT = 878;
// Rows of the script document whose bodies come with the layout, table and
// image work; declared so that the class's slot order is whole.
inline constexpr int32_t MID_STYLE_WORDS = 5641;
inline constexpr int32_t MID_EVENT_TO_TEXT = 2696;
inline constexpr int32_t MID_TRANSLATE_TEXT = 2691;
inline constexpr int32_t MID_PAGE_BREAK = 5499;
// Document attributes the spreadsheet driver's sheet rules read.
inline constexpr int16_t ATTR_DOC_LAYOUT_STEP = 4990;
inline constexpr int16_t ATTR_DOC_887 = 887;
inline constexpr int16_t ATTR_DOC_5444 = 5444;  // low byte set: no new sheet, no overflow
inline constexpr int32_t MID_LINE_ADVANCE = 2164;
inline constexpr int16_t ATTR_DOC_REGION = 377;  // the pending caption a table places around it
inline constexpr int32_t MID_SIDE_BLOCK_WRITE = 6529;
inline constexpr int32_t MID_PENDING_CAPTION_WRITE = 5900;
inline constexpr int32_t MID_AFTER_CAPTION_WRITE = 6516;
inline constexpr int32_t MID_BEFORE_CAPTION_WRITE = 6517;
inline constexpr int32_t MID_TABLE_HOLD = 5901;
inline constexpr int32_t MID_SIDE_BLOCK_KEEP = 5902;
inline constexpr int32_t MID_SIDE_BLOCK_LAYOUT = 6530;
inline constexpr int32_t MID_PENDING_CAPTION_LAYOUT = 5905;
inline constexpr int32_t MID_BEFORE_CAPTION_LAYOUT = 6518;
inline constexpr int32_t MID_AFTER_CAPTION_LAYOUT = 6519;
inline constexpr int32_t MID_LAYOUT_EVENT = 6027;
inline constexpr int32_t MID_LAYOUT_TERM = 6046;
inline constexpr int32_t MID_SCRIPT_IMAGE_SIZE = 6040;
inline constexpr int32_t MID_EASEL_DIGIT_WIDTH = 6755;
inline constexpr int32_t MID_EASEL_FONT_METRIC = 6757;
inline constexpr int32_t MID_EASEL_EM_WIDTH = 6756;
// Layout requests (6027) and the events they fire: the request's keys, the
// keys of its attribute list (621) and the event arguments they become.
inline constexpr int16_t ARG_LAYOUT_START = 440;
inline constexpr int16_t ARG_LAYOUT_END = 2723;
inline constexpr int16_t ARG_LAYOUT_KIND = 3124;
inline constexpr int16_t ARG_LAYOUT_NAME = 138;
inline constexpr int16_t ARG_LAYOUT_LABEL = 296;
inline constexpr int16_t ARG_LAYOUT_EXTRA = 5617;
inline constexpr int16_t ARG_LAYOUT_ATTRIBUTES = 621;  // a counted list of records
inline constexpr int16_t LA_Y = 1051;
inline constexpr int16_t LA_HEIGHT = 924;
inline constexpr int16_t LA_3107 = 3107;
inline constexpr int16_t LA_X = 1050;
inline constexpr int16_t LA_WIDTH = 278;
inline constexpr int16_t LA_3108 = 3108;
inline constexpr int16_t LA_HEIGHT_LIST = 3109;
inline constexpr int16_t LA_WIDTH_LIST = 3110;
inline constexpr int16_t LA_373 = 373;
inline constexpr int16_t LA_2352 = 2352;
inline constexpr int16_t LA_1371 = 1371;
inline constexpr int16_t LA_COLUMN_SPAN = 842;
inline constexpr int16_t LA_ROW_SPAN = 843;
inline constexpr int16_t LA_376 = 376;
inline constexpr int16_t LA_JUST = 273;
inline constexpr int16_t LA_VJUST = 274;
inline constexpr int16_t LA_TABLE_KIND = 4119;
inline constexpr int16_t LA_STYLE_ELEMENT = 380;
inline constexpr int16_t LA_STYLE_OVERRIDES = 1830;
inline constexpr int16_t LE_HEIGHT = 5079;
inline constexpr int16_t LE_WIDTH = 5080;
inline constexpr int16_t LE_3078 = 3078;
inline constexpr int16_t LE_ROLE_FLAG = 818;
inline constexpr int16_t LE_ROLE = 153;
// Image size (6040): the file's resolutions and the answer 4833 gives.
inline constexpr int16_t ARG_IMAGE_X_RESOLUTION = 4947;
inline constexpr int16_t ARG_IMAGE_Y_RESOLUTION = 4948;
inline constexpr int16_t ARG_IMAGE_TYPE_BUFFER = 771;  // 50 characters, out: the file's type
inline constexpr int16_t ARG_IMAGE_QUERY = 2937;       // 1: the type is asked too
inline constexpr uint32_t kImageTypeBufferSize = 50;
// Pictures (809): keys of the call and of its "image" event.
inline constexpr int16_t ARG_IMAGE_ID = 102;             // the event carries it as 2755
inline constexpr int16_t ARG_IMAGE_PASSED = 811;         // passed on to the event
inline constexpr int16_t ARG_NO_FITTING = 6272;          // document: nonzero forbids fitting
inline constexpr int16_t ARG_IMAGE_WIDTH_UNITS = 5226;   // the width in output units
inline constexpr int16_t ARG_IMAGE_HEIGHT_UNITS = 5225;  // the height in output units

// The event "dest_close" by number.
inline constexpr int32_t EV_DEST_CLOSE = 236;

// Keys of the runner's load and of its event run.
inline constexpr int16_t ARG_RUNNER_TRACE = 116;     // a log line per event
inline constexpr int16_t ARG_RUNNER_TAGSET = 5030;   // a log line per load
inline constexpr int16_t ARG_RUNNER_PROFILE = 5031;  // calls and time per event at the end
inline constexpr int16_t ARG_REDIRECT_OUT = 5034;
inline constexpr int16_t ARG_EVENT_NAME_KEY = 138;
inline constexpr int16_t ARG_EVENT_POOLED_NAME = 507;
inline constexpr int16_t ARG_NO_STYLE = 2342;  // event setting: no style scope of its own
inline constexpr int16_t ARG_ELEMENT_CONTEXT = 866;
inline constexpr int16_t ARG_TELL_TAGSET = 5043;  // creation: tell the tagset of the document
inline constexpr int16_t ARG_DEPTH_COUNTER = 5721;

// A table held back for a later one (layout mode): the table, the style
// record it was built in (its use count retained) and, for a side block,
// its integer.
struct HeldTable {
  void* table;
  ArgRecord* style;
  int32_t id;
  int32_t unused;
};
static_assert(sizeof(HeldTable) == 24);
// Side blocks by index: T 0, B 1, L 2, R 3.
inline constexpr int32_t kSideBlockCount = 4;
inline constexpr char kSideLetters[kSideBlockCount + 1] = "TBLR";
// Methods, arguments and attributes of tables, captions and side blocks.
inline constexpr int16_t ARG_CAPTION_FLAG = 2418;  // 823: the table is the pending caption

// The script document's own part, after TagsetDocumentPart.
struct ScriptDocumentPart {
  void* element_manager;
  void* text_value;
  void* easel;  // 5213
  void* container_stack;
  void* viewport_stack;  // 5143
  // Event objects made for names, kept for the document's life (one per
  // name): a "collection"/"associativeArray" by name.
  void* named_events;
  uint64_t translate_capacity;
  uint64_t translate_length;
  char* translate_buffer;
  int32_t attr_5611;
  int32_t depth_counter;  // 5721
  int32_t attr_6091;
  int32_t measure_setting;  // 3225
  int32_t advance_done;     // 5792
  int32_t attr_4852;
  // The byte attributes of the four groups, each in a word of its own so
  // that a write through the host's attribute rows touches nothing else.
  int32_t group_5773[2];
  int32_t group_5767[2];
  int32_t group_5779[2];
  int32_t group_5785[2];
  int32_t values_5775[4];
  int32_t values_5769[4];
  int32_t values_5781[4];
  int32_t values_5787[4];
  int32_t attr_5810;
  int32_t attr_6112;
  int32_t attr_6210;
  // What the spreadsheet driver's sheet rules read: 5444 (low byte set: the
  // document keeps its sheet), 887 and the layout step 4990.
  int32_t attr_5444;
  int32_t attr_887;
  int32_t attr_4990;
  int32_t unused_sheet;
  int32_t redirecting;       // 1 while 2696 captures an event's output
  void* pending_caption;     // 377 (ATTR_DOC_REGION)
  void* font_list;           // the measuring fonts: a "collection"/"list"
  void* measuring_font;      // the font of the easel, in font_list
  int32_t page_break_guard;  // 1 while a page break runs
  int32_t char_map_count;    // entries of the character map (925), 0: none
  CharacterMapEntry* char_map_entries;
  // For each byte: 0 keep it, n: entry n - 1 of the character map.
  uint8_t char_map[256];
  // Settings its tables and cells read.
  int32_t render_mode;  // 5268: cells render their elements when non-zero
  int32_t raw_mode;     // 5205: the default raw mode of texts
  void* value_pool;     // 802: the memory context for values
  void* pagination;     // 2842: the host's pagination record
  int32_t no_fitting;   // 6272: nonzero, pictures keep the size asked
  int32_t unused_6272;
  // Captions waiting for their table, the style of the pending caption
  // (whose table is 377) and the kept side blocks.
  HeldTable before_caption;
  HeldTable after_caption;
  ArgRecord* pending_caption_style;
  HeldTable side_blocks[kSideBlockCount];
  // The style scope depth and value-stack count right after the last body
  // start, and what that start added to each: a later body start of the
  // same document finding them still on top closes them first.
  int32_t body_depth;
  int32_t body_values;
  int32_t body_scopes_added;
  int32_t body_values_added;
};
static_assert(sizeof(ScriptDocumentPart) % 8 == 0);

inline constexpr uint32_t kScriptDocumentOffset = kTagsetDocumentChainSize;
inline constexpr uint32_t kScriptDocumentChainSize =
    kTagsetDocumentChainSize + sizeof(ScriptDocumentPart);

inline ScriptDocumentPart* script_document_part(void* object) {
  return reinterpret_cast<ScriptDocumentPart*>(static_cast<uint8_t*>(object) + kInstanceDataOffset +
                                               kScriptDocumentOffset);
}

// The viewport stack (SCRIPT.VIEWPORT) and its frames
// (SCRIPT.VIEWPORTINSTANCE).
inline constexpr int32_t MID_FRAME_ITEM_GET = 5155;
inline constexpr int32_t MID_FRAME_ITEM_SET = 5156;
inline constexpr int32_t MID_FRAME_ITEM_TAKE = 5157;
inline constexpr int32_t MID_FRAME_ITEM_CALL = 5158;
inline constexpr int32_t MID_FRAME_ITEM_HAS = 5159;
inline constexpr int32_t MID_VIEWPORT_POP_ALL = 196;
inline constexpr int16_t ARG_VIEWPORT_STACK = 5143;
inline constexpr int16_t ARG_EXTENT_MODE = 6275;
inline constexpr int16_t ARG_FRAME_BELOW = 233;
inline constexpr int16_t ARG_FRAME_BOTTOM = 3260;
inline constexpr int16_t ARG_FRAME_NESTED = 5160;
inline constexpr int16_t ARG_FRAME_SELECT = 209;
inline constexpr int16_t ARG_FRAME_REUSE = 196;   // push: refill the addressed frame
inline constexpr int16_t ARG_FRAME_MERGE = 4496;  // pop: merge the vertical progress
inline constexpr int32_t kUnboundedSize = 2147483647;
enum ExtentMode : int32_t {
  EXTENT_ACTUAL = 0,
  EXTENT_UNBOUNDED = 1,
  EXTENT_PRINTABLE = 2,
  EXTENT_PANELPRINTABLE = 3,
};
inline constexpr int32_t kFrameAttributeCount = 53;

// A frame: one 8-byte cell per attribute, in attribute order, and its items.
struct ViewportFrameRecord {
  uint64_t cells[kFrameAttributeCount];
  void* items;
};

// The stack: its frames (a vector of the module's, top last), the addressed
// position (0: the top) and the output driver's extent mode.
struct ViewportStackRecord {
  void* frames;
  uint32_t selected_index;
  uint32_t extent_mode;
};

// A growable array of pointers that a record embeds (every field 0 at the
// start).
struct PtrArray {
  void** entries;
  int32_t count;
  int32_t capacity;
  HostAllocator* allocator;
};
static_assert(sizeof(PtrArray) == 24);

// A host status-message object, as the script module uses it: whether it
// has text, the writer it emits its text to, the emit and the format.
struct MessageWriter;
struct StatusMessage {
  int32_t (*has_text)(StatusMessage* self);
  Status (*set_writer)(StatusMessage* self, int32_t flags, int32_t a, MessageWriter* writer);
  Status (*emit)(StatusMessage* self);
  Status (*format)(StatusMessage* self, int64_t a, int64_t b, va_list args);
};

// The writer a status-message object calls while it emits its text.
struct MessageWriter {
  char tag[4];  // "nevo"
  uint8_t unset_a[12];
  int32_t (*nothing_a)(MessageWriter*);
  int32_t (*nothing_b)(MessageWriter*);
  uint8_t unset_b[16];
  int32_t (*write_bytes)(MessageWriter*, const char* bytes, int64_t length);
  int32_t (*write_wide)(MessageWriter*, const uint16_t* text, int64_t length, int32_t kind);
  uint8_t unset_c[48];
  void* context;
  void* transcoder;
  int32_t mode;
  int32_t unused;
};
static_assert(offsetof(MessageWriter, nothing_a) == 16);
static_assert(offsetof(MessageWriter, write_bytes) == 48);
static_assert(offsetof(MessageWriter, write_wide) == 56);
static_assert(offsetof(MessageWriter, context) == 112);
static_assert(offsetof(MessageWriter, transcoder) == 120);
static_assert(offsetof(MessageWriter, mode) == 128);
// Mode flags of a writer.
inline constexpr int32_t WRITER_BREAK_LINES = 1;  // a line ending in eight bytes 5 is a break
inline constexpr int32_t WRITER_ALT = 4;          // the alternative log
inline constexpr int32_t WRITER_LABELS = 8;       // labels cut, a line-class prefix put

}  // namespace qor
