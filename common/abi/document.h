// The data of a markup document's class chain: the host's generic document
// (ZODIR.DOCUMENT) first, then the tagset document's part (TAGSET.DOCUMENT),
// which the script document extends in its turn. The host, the tagset module
// and the script module all read these fields directly, so the layout lives
// here once.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/abi/arg_record.h"
#include "common/abi/class_node.h"
#include "common/abi/class_register.h"
#include "common/abi/host_types.h"
#include "common/abi/host_vector.h"

namespace qor {

// Methods of the documents.
inline constexpr int32_t MID_CLASS_CREATE = 145;  // class manager: a new object of a class
inline constexpr int32_t MID_OPEN_FILE = 708;
inline constexpr int32_t MID_STREAM_CHANGE = 494;
inline constexpr int32_t MID_PREPARE_TEXT = 918;
inline constexpr int32_t MID_CHARACTER_MAP = 925;
inline constexpr int32_t MID_SET_CONTEXT = 168;
inline constexpr int32_t MID_DOCUMENT_SETUP_HOOK = 2557;
inline constexpr int32_t MID_TAGSET_SETTING = 5961;
inline constexpr int32_t MID_ATTACH_TAGSET = 3697;
inline constexpr int32_t MID_VARIABLE_VALUE = 5042;
inline constexpr int32_t MID_PASS_TO_PARENT = 4845;
inline constexpr int32_t MID_OWNER_ANCHOR = 5165;
inline constexpr int32_t MID_DERIVED_SETUP = 5099;
inline constexpr int32_t MID_PROLOGUE = 1896;
inline constexpr int32_t MID_NOOP_5045 = 5045;
inline constexpr int32_t MID_PUSH_VALUE = 5110;
inline constexpr int32_t MID_OUTPUT_BY_NAME = 5586;
// What a driver and the script document ask of the generic document beyond
// its tables and streams; a plain markup document has nothing to do for
// them.
inline constexpr int32_t MID_SIDE_BLOCK_START = 1627;
inline constexpr int32_t MID_SIDE_BLOCK_END = 1632;
inline constexpr int32_t MID_DOC_STYLE_SET = 1894;  // {380: style object} {443: driver}
inline constexpr int32_t MID_DOC_STYLE_CHANGE = 1895;
inline constexpr int32_t MID_DEST_CLOSE = 5605;
inline constexpr int32_t MID_SECTION_CLOSE = 438;
inline constexpr int32_t MID_PAGE_BOUNDARY = 2920;
inline constexpr int32_t MID_OUTPUT_DONE = 5763;  // after an output's end
inline constexpr int32_t MID_FONT_NAME = 5187;    // {2328: font name}
inline constexpr int32_t MID_FONT_READY = 4988;

// Document start and end, the companion files' starts and the content
// methods of a markup document.
inline constexpr int32_t MID_INITIALIZE = 5162;
inline constexpr int32_t MID_DOC_EVENT = 5286;
inline constexpr int32_t MID_CODE_START = 2582;
inline constexpr int32_t MID_DATA_START = 3036;
inline constexpr int32_t MID_STYLESHEET_START = 3171;
inline constexpr int32_t MID_CONTENTS_START = 1024;
inline constexpr int32_t MID_FRAME_START = 900;
inline constexpr int32_t MID_ADDRESS_NOTICE = 4291;  // a file's address is known
inline constexpr int32_t MID_WRITE_VALUE = 6093;     // 820 under a second number
inline constexpr int32_t MID_IS_MARKUP = 818;
inline constexpr int32_t MID_LIST_START = 980;
inline constexpr int32_t MID_LIST_END = 982;
inline constexpr int32_t MID_LIST_ENTRY = 983;
inline constexpr int32_t MID_LINE = 812;
inline constexpr int32_t MID_FORMAT_SECTION = 838;
inline constexpr int32_t MID_MAP_START = 992;
inline constexpr int32_t MID_MAP_END = 993;
inline constexpr int32_t MID_MAP_AREA = 994;
inline constexpr int32_t MID_PARAGRAPH = 996;
inline constexpr int32_t MID_PARAGRAPH_START = 817;
inline constexpr int32_t MID_PARAGRAPH_END = 819;
inline constexpr int32_t MID_HEADING_START = 6716;
inline constexpr int32_t MID_HEADING_END = 6717;
inline constexpr int32_t MID_VERBATIM_START = 997;
inline constexpr int32_t MID_VERBATIM_END = 998;
inline constexpr int32_t MID_CENTER_START = 999;
inline constexpr int32_t MID_CENTER_END = 1000;
inline constexpr int32_t MID_ITEM_TEXT = 810;  // text for the current text item
inline constexpr int32_t MID_STYLES = 2049;
inline constexpr int32_t MID_STYLE_PART = 1897;
inline constexpr int32_t MID_SPLIT_TEXT = 848;
inline constexpr int32_t MID_BLANK_TEXT = 849;
inline constexpr int32_t MID_ASSOCIATION_START = 1630;
inline constexpr int32_t MID_ASSOCIATION_END = 1631;
inline constexpr int32_t MID_CONTAINER_ROW_START = 4117;
inline constexpr int32_t MID_CONTAINER_ROW_END = 4118;
inline constexpr int32_t MID_DATA_NOTE_START = 4178;
inline constexpr int32_t MID_DATA_NOTE_END = 4180;
inline constexpr int32_t MID_GRAPH_ONLOAD_START = 1032;
inline constexpr int32_t MID_GRAPH_ONLOAD_END = 1033;
inline constexpr int32_t MID_GRAPH_FILLIN = 1034;
inline constexpr int32_t MID_COLSPECS_START = 826;
inline constexpr int32_t MID_COLSPECS_END = 828;

// Events of the built-in vocabulary that documents fire by number (their
// position in the event-name table; the names are the module's list).
enum MarkupEvent : int32_t {
  EV_CONTENTS = 0,
  EV_PARAGRAPH = 1,
  EV_ACTIVEX_GRAPH = 2,
  EV_ACTIVEX_UNSUPPORTED = 3,
  EV_ANCHOR = 4,
  EV_ASSOCIATION = 6,
  EV_AUTH_OPER = 7,
  EV_BODY_FRAME = 8,
  EV_BRANCH = 9,
  EV_BREAKLINE = 10,
  EV_CENTER = 16,
  EV_CODE_BODY = 17,
  EV_CODE_FILE = 18,
  EV_CODE_HEAD = 19,
  EV_CODE_META = 20,
  EV_CODE_TITLE = 21,
  EV_CODE_STYLESHEET_LINK = 22,
  EV_COLSPEC_ENTRY = 25,
  EV_COLSPECS = 26,
  EV_CONTENT_FRAME = 27,
  EV_CONTENTS_BODY = 28,
  EV_CONTENTS_HEAD = 29,
  EV_CONTENTS_TITLE = 30,
  EV_CONTENTS_STYLESHEET_LINK = 31,
  EV_DOC = 33,
  EV_DOC_BODY = 34,
  EV_DOC_HEAD = 35,
  EV_DOC_META = 36,
  EV_DOC_TITLE = 37,
  EV_DYNAMIC = 38,
  EV_FORMAT = 41,
  EV_GRAPH_ATTRIBUTE = 42,
  EV_GRAPH_FILLIN_BLOCK = 43,
  EV_GRAPH_FXD_ATTRIBUTES = 44,
  EV_GRAPH_FXD_PARAMETERS = 45,
  EV_GRAPH_ONLOAD = 46,
  EV_GRAPH_PARAMETER = 47,
  EV_IMAGE = 50,
  EV_JAVASCRIPT = 53,
  EV_LEAF = 54,
  EV_LINE = 55,
  EV_LIST = 56,
  EV_LIST_ENTRY = 57,
  EV_MAP = 58,
  EV_OUTPUT = 61,
  EV_OUTPUT_OBJECT = 62,
  EV_PAGEBREAK = 63,
  EV_PROC = 64,
  EV_ROW = 66,
  EV_SHORTSTYLES = 68,
  EV_SHUTDOWN_FUNCTION = 69,
  EV_STARTUP_FUNCTION = 70,
  EV_STYLE_CLASS = 71,
  EV_STYLE_INLINE = 72,
  EV_STYLES = 73,
  EV_STYLESHEET = 74,
  EV_STYLESHEET_LINK = 75,
  EV_CODE_LINK = 76,
  EV_TABLE = 79,
  EV_TABLE_BODY = 80,
  EV_TOP_CODE = 84,
  EV_TOP_FILE = 85,
  EV_TOP_HEAD = 86,
  EV_TOP_META = 87,
  EV_TOP_TITLE = 88,
  EV_VERBATIM = 89,
  EV_WINDOWLOAD = 91,
  EV_EMBEDDED_STYLESHEET = 100,
  EV_BYGROUP = 101,
  EV_DATA_BODY = 115,
  EV_DATA_FILE = 116,
  EV_DATA_HEAD = 117,
  EV_DATA_META = 118,
  EV_DATA_TITLE = 119,
  EV_DATA_STYLESHEET_LINK = 120,
  EV_PAGE_SETUP = 125,
  EV_START_GENERIC_TAG = 127,
  EV_END_GENERIC_TAG = 128,
  EV_GENERIC_ATTRIBUTE = 129,
  EV_GENERIC_DATA = 130,
  EV_CONTENTS_LIST = 131,
  EV_PUT_VALUE = 132,
  EV_MAP_AREA = 143,
  EV_MAP_COORDINATE = 144,
  EV_PAGES_FRAME = 145,
  EV_CONTENT_TITLE = 146,
  EV_CONTENTS_AUTH_OPER = 147,
  EV_CODE_AUTH_OPER = 148,
  EV_DATA_AUTH_OPER = 149,
  EV_PAGE_ANCHOR = 150,
  EV_PROC_BRANCH = 177,
  EV_PUT_VALUE_CR = 182,
  EV_BYGROUP_END = 185,
  EV_NO_TOP = 186,
  EV_NO_BOTTOM = 187,
  EV_DATA_NOTE = 223,
  EV_INTERVAL_START = 234,
  EV_INTERVAL_FINISH = 235,
  EV_EXPORT_LAYOUT = 267,
  EV_TERM_LAYOUT = 285,
  EV_VIDEO = 306,
  EV_VIDEO_FILE = 307,
  EV_AUDIO = 308,
  EV_AUDIO_FILE = 309,
  EV_HEADING = 330,
};

// The hooks the event engine invokes on its document, in its order.
inline constexpr int32_t MID_HOOK_RESOLVE = 5100;
inline constexpr int32_t MID_HOOK_LOAD_TAGSET = 5101;
inline constexpr int32_t MID_HOOK_PREPARE = 5104;
inline constexpr int32_t MID_HOOK_FILTER = 5105;
inline constexpr int32_t MID_HOOK_CONTRIBUTE = 5106;
inline constexpr int32_t MID_HOOK_START = 5107;
inline constexpr int32_t MID_HOOK_END = 5108;
inline constexpr int32_t MID_HOOK_NUMBER = 5114;
inline constexpr int32_t MID_HOOK_YESNO = 5164;
inline constexpr int32_t MID_HOOK_POST_PASS = 5602;
inline constexpr int32_t MID_HOOK_OUTPUT = 5036;

// Attributes and creation keys of the documents.
inline constexpr int16_t ARG_OWNER = 443;
// What a driver reads of a document's layout.
inline constexpr int16_t ARG_FILE_NAME_KEY = 1973;     // 526 file reference, 527 path, 1866
inline constexpr int16_t ARG_LAYOUT_RECORD = 2842;     // the page-layout record (below)
inline constexpr int16_t ARG_COMPANION_OBJECT = 5727;  // an object of its own
inline constexpr int16_t ARG_LAYOUT_FLAGS_887 = 887;
inline constexpr int16_t ARG_LINK_KIND_2914 = 2914;
inline constexpr int16_t ARG_DEFAULT_TAGSET = 2752;
inline constexpr int16_t ARG_FILE_KIND = 3324;
inline constexpr int16_t ARG_IMAGE_FORMATS = 3203;
inline constexpr int16_t ARG_OUTPUT_TYPE = 2751;
inline constexpr int16_t ARG_OUTPUT_OBJECT = 4975;
// The document's flag word (bit 0x100: the host asks for image file
// records), a pointer to the record that holds its output object, the
// registry of image files registered so far (an associative array keyed by
// path) and the tagset's settings for writing SVG and PNG images ("inline").
inline constexpr int16_t ARG_DOCUMENT_FLAGS = 6796;
inline constexpr int16_t ARG_OUTPUT_RECORD = 3710;
inline constexpr int16_t ARG_IMAGE_REGISTRY = 6797;
inline constexpr int16_t ARG_SVG_MODE = 6798;
inline constexpr int16_t ARG_PNG_MODE = 6799;
inline constexpr uint32_t kDocumentImageRecordsFlag = 0x100;
// The output object's kinds (its 4975) that want image file records.
inline constexpr int32_t kImageRecordKinds = 0x31;
inline constexpr int16_t ARG_STYLE_ELEMENT_TEXT = 4791;
inline constexpr int16_t ARG_TAGSET_NAME = 3103;
inline constexpr int16_t ARG_TAGSET = 3136;
inline constexpr int16_t ARG_TAGSET_POOL = 3698;
inline constexpr int16_t ARG_TAGSET_ITEM_REF = 3886;
inline constexpr int16_t ARG_OPTION_COLLECTION = 3028;
inline constexpr int16_t ARG_OPTIONS_ARRAY = 3885;
inline constexpr int16_t ARG_EVENT_TABLE = 2718;
inline constexpr int16_t ARG_EVENT_COUNT = 2721;
inline constexpr int16_t ARG_SHARE_OUTPUT = 385;
inline constexpr int16_t ARG_CREATION_FLAG = 6267;
inline constexpr int16_t ARG_BLANK_TEXT = 1780;
inline constexpr int16_t ARG_OUTPUT_NAME = 451;
inline constexpr int16_t ARG_OUT_FOUND = 765;
inline constexpr int16_t ARG_CONTEXT_HANDLE = 139;
inline constexpr int16_t ARG_CONTEXT_METHOD = 132;
inline constexpr int16_t ARG_FLUSH_ALL = 2534;
inline constexpr int16_t ARG_HOST_INFO = 2611;
inline constexpr int16_t ARG_STYLE_MODE = 486;
inline constexpr int16_t ARG_STYLE_OFF = 1879;
inline constexpr int16_t ARG_IMAGE_FORMAT = 4951;
inline constexpr int16_t ARG_UPI = 4314;
inline constexpr int16_t ARG_REPORT_WIDTHS = 5725;
inline constexpr int16_t ARG_ONE_CALL = 2712;
inline constexpr int16_t ARG_FOUND_SHARED = 907;
inline constexpr int16_t ARG_SCOPE_ELEMENT = 380;
// Attributes a driver reads of its documents. The document's start state
// has the number of the open-file method (708).
inline constexpr int16_t ARG_DOCUMENT_STARTED = 708;
inline constexpr int16_t ARG_DOCUMENT_URL = 2023;
inline constexpr int16_t ARG_DOCUMENT_LOCALE = 2578;
inline constexpr int16_t ARG_STYLE_CHANGEABLE = 4943;
inline constexpr int16_t ARG_GENERIC_FLAVOUR = 5083;  // views and managers take their generic forms

// Keys of document start and end, the companion files and content methods.
inline constexpr int16_t ARG_SCOPE_FLAG = 425;
inline constexpr int16_t ARG_URL = 551;         // a link or a frame's source
inline constexpr int16_t ARG_POST_PASS = 818;   // 0: the text goes through the post-pass
inline constexpr int16_t ARG_LINE_END = 821;    // the value ends a line
inline constexpr int16_t ARG_UNCHANGED = 1779;  // write the text as it is
inline constexpr int16_t ARG_CONTENTS_LIST = 2628;
inline constexpr int16_t ARG_CSS_ADDRESS = 2048;  // the owner's stylesheet address
inline constexpr int16_t ARG_CSS_PATH = 2047;     // and path
inline constexpr int16_t ARG_CODE_ADDRESS = 2651;
inline constexpr int16_t ARG_CODE_PATH = 2139;
inline constexpr int16_t ARG_META_TEXT = 1877;
inline constexpr int16_t ARG_HEAD_TEXT = 1878;
inline constexpr int16_t ARG_DOC_TITLE = 292;
inline constexpr int16_t ARG_GRAPH_COUNT = 1015;  // graphs that need a load function
inline constexpr int16_t ARG_LAYOUT_TEXT = 2701;
inline constexpr int16_t ARG_FOR_DOCUMENT = 1776;
inline constexpr int16_t ARG_ADDRESS_MODE = 309;
inline constexpr int16_t ARG_BODY_ADDRESS = 4849;
inline constexpr int16_t ARG_FRAME_SPLIT = 2542;
inline constexpr int16_t ARG_FRAME_POSITION = 103;
inline constexpr int16_t ARG_PAGES_PATH = 3038;
inline constexpr int16_t ARG_CONTENTS_PATH = 3040;
inline constexpr int16_t ARG_FRAME_PAGES = 6598;
inline constexpr int16_t ARG_FRAME_BASE = 6600;
inline constexpr int16_t ARG_FRAME_CONTENTS = 6597;
inline constexpr int16_t ARG_KEEP_SCOPE = 2541;
inline constexpr int16_t ARG_CONTAINER_CELL = 3034;
inline constexpr int16_t ARG_MAP_SHAPE = 1583;
inline constexpr int16_t ARG_MAP_POINTS = 1584;
inline constexpr int16_t ARG_MAP_COORDS = 1585;
inline constexpr int16_t ARG_MAP_LINK = 810;
inline constexpr int16_t ARG_MAP_TIP = 102;
inline constexpr int16_t ARG_MAP_ALT = 789;
inline constexpr int16_t ARG_MAP_TEXT = 995;
inline constexpr int16_t ARG_MAP_TARGET = 1860;
inline constexpr int16_t ARG_COORDINATE = 3251;
inline constexpr int16_t ARG_ITEM_POSITION = 811;
inline constexpr int16_t ARG_STYLE_INLINE = 2761;

// The stream codes of a document: its own file and the companion files.
enum DocumentStream : int32_t {
  STREAM_BODY = 1,
  STREAM_CONTENTS = 2,
  STREAM_PAGES = 3,
  STREAM_FRAME = 4,
  STREAM_STYLESHEET = 5,
  STREAM_CODE = 6,
  STREAM_DATA = 7,
};
inline constexpr int32_t kStreamCount = 7;
// The names of the streams by code (DEST_FILE of an event, the files' names).
inline constexpr const char* kStreamNames[kStreamCount + 1] = {
    "", "body", "contents", "pages", "frame", "stylesheet", "code", "data"};
// The current style attribute record holds one record per style attribute
// number, 0 to 153.
inline constexpr int32_t kStyleRecordEntries = 154;

// A page region of a layout: its flags and its kind code. The document's
// `layout_region` indexes the records its layout side gives it.
struct LayoutRegionRecord {
  uint32_t flags;
  int32_t kind;
};
static_assert(sizeof(LayoutRegionRecord) == 8);
inline constexpr uint32_t kRegionFitImages = 1u << 0;   // pictures are fitted into the viewport
inline constexpr uint32_t kRegionKeepKinds = 1u << 20;  // titles and footnotes keep their kinds

// What the class chain keeps between one table of a document and the next:
// the table the next one registers in (1049), its number (3796) and label
// (555), and how captions, nesting and side blocks behave.
struct DocumentTableChain {
  void* enclosing_table;
  const char* label;  // not owned: the text of whoever set it
  int32_t label_length;
  int32_t number;
  int32_t after_captions;  // tables of kind 10 are after-captions
  uint8_t nest_tables;     // every table but a side block nests
  uint8_t side_blocks_enabled;
  uint8_t side_letter;  // 'T', 'B', 'L' or 'R' of the side block being built
  uint8_t unused;
  int32_t side_id;
  int32_t unused_tail;
};
static_assert(sizeof(DocumentTableChain) == 40);
inline constexpr int16_t ARG_SIDE_LETTER = 1628;  // a side block's letter (a byte)
inline constexpr int16_t ARG_SIDE_ID = 576;       // a side block's integer

// The generic document's part: the first fields of every markup document.
struct GenericDocumentPart {
  HostAllocator* allocator;  // the instance's memory pool
  void* owner;               // 443: the output driver that made the document, or none
  void* output_object;       // 4975
  void* style_object;        // receives 1879 and 486 at set-up
  void* stylesheet_object;   // writes the styles (method 2049)
  void* current_table;
  void* current_text_item;
  ArgRecord* style_record;  // current style attributes: kStyleRecordEntries records by number
  void* default_string_pool;
  void* shared_output_value;  // 907 of an output object shared by name
  void* streams;              // the host's files and stream state
  void* event_state;          // the event interpreter's state for the document's lifetime
  void (*event_state_release)(void* state);  // how the document frees event_state
  OwnedText file_path;
  OwnedText default_tagset_name;  // 2752
  OwnedText image_formats;        // 3203
  OwnedText output_type;          // 2751
  OwnedText text_2578;
  OwnedText style_element_text;  // 4791
  OwnedText default_text_555;
  OwnedText output_folder;   // where the stream files go
  TextInsert prepared_text;  // a counted text: what method 918 left
  int32_t file_kind;         // 3324: 1 body ... 7 data
  int32_t current_stream;    // 1 to 7
  // Tagset settings kept for the generic document.
  int32_t setting_5083;
  int32_t setting_2342;
  int32_t setting_5016;
  int32_t setting_3756;
  int32_t setting_3684;
  int32_t setting_3685;
  double setting_3686;
  int32_t shared_output_mark;
  int32_t style_value_83;
  int32_t style_value_139;
  int32_t no_top_matter;
  int32_t no_bottom_matter;
  int32_t dynamic;
  int32_t stream_change_notice;
  int32_t open_layout_count;  // at least 0 while a layout region is open
  uint32_t flags;             // bit 0x100 kept for callers
  uint8_t association_flag;
  uint8_t unused0[3];
  int32_t style_scope_depth;  // 803 scopes open
  int32_t started;            // attribute 708: the document's start (805) has run
  double layout_width;        // the current layout region's usable size
  double layout_height;
  void* scope_state;         // the host's style scopes and event tables of the document
  int32_t table_columns;     // 391: the columns of the last container table
  int32_t style_changeable;  // attribute 4943: the style may be changed (1 unless refused)
  int32_t layout_region;     // the current layout region's index; negative when none
  int32_t graph_pending;     // nonzero: the host holds a graph for method 5729 to write
  // The page regions `layout_region` indexes (none: no region has a record).
  const LayoutRegionRecord* layout_regions;
  DocumentTableChain table_chain;
};
static_assert(offsetof(GenericDocumentPart, owner) == 8);
static_assert(offsetof(GenericDocumentPart, file_path) == 104);
static_assert(sizeof(GenericDocumentPart) % 8 == 0);

// Whether the document writes into a layout container now.
inline bool document_layout_mode(const GenericDocumentPart* part) {
  return part->open_layout_count >= 0;
}

// The record of the current page region, or null.
inline const LayoutRegionRecord* current_layout_region(const GenericDocumentPart* part) {
  return part->layout_region >= 0 && part->layout_regions != nullptr
             ? &part->layout_regions[part->layout_region]
             : nullptr;
}

// One entry of a DocumentEventTable.
struct DocumentEventEntry {
  char name[32];   // not terminated
  int32_t length;  // 0: no event
  int32_t unused;
  void* event;  // the object that runs the event, cached by the resolver
};
static_assert(sizeof(DocumentEventEntry) == 48);
static_assert(offsetof(DocumentEventEntry, length) == 32);
static_assert(offsetof(DocumentEventEntry, event) == 40);
inline constexpr int32_t kEventNameCount = 332;
inline constexpr uint64_t kEventTableBytes = kEventNameCount * sizeof(DocumentEventEntry);
static_assert(kEventTableBytes == 15936);

// The character substitution map of method 925.
struct CharacterMapEntry {
  char text[20];
  int32_t length;
};
static_assert(sizeof(CharacterMapEntry) == 24);
struct CharacterMap {
  int32_t count;
  int32_t unused;
  uint8_t* characters;
  CharacterMapEntry* entries;
};
static_assert(sizeof(CharacterMap) == 24);

inline constexpr int32_t kValueStackSize = 100;

// The tagset document's part: the attribute fields in the order of its
// attribute rows, then its own fields.
struct TagsetDocumentPart {
  int32_t attr_6291;
  int32_t unused0;
  OwnedText tagset_name;  // 3103
  void* tagset;           // 3136
  void* string_pool;      // 3698
  int32_t flag_3695;
  int32_t flag_2753;
  int32_t flag_3047;
  int32_t flag_5268;
  OwnedText blank_text;     // 1780
  OwnedText split_text;     // 396
  OwnedText prefix_marker;  // 3748
  OwnedText suffix_marker;  // 3749
  void* option_collection;  // 4451
  OwnedText text_2542;      // set by the event engine
  OwnedText text_946;       // set by the event engine
  OwnedText run_date;       // 1338
  OwnedText run_time;       // 2738
  OwnedText host_id;        // 613
  OwnedText release;        // 2739
  OwnedText language;       // 653
  OwnedText creation_2774;  // 2774
  OwnedText creation_2768;  // 2768
  OwnedText creation_3244;  // 3244
  int32_t attr_5109;
  int32_t unused1;
  OwnedText stamp_date;     // 3637
  OwnedText stamp_time;     // 3638
  OwnedText association_a;  // 2942
  OwnedText association_b;  // 2943
  void* handle_630;         // a handle is two words
  uint64_t handle_630_word;
  int32_t attr_5721;
  int32_t creation_flag;  // 6267
  int32_t flag_6272;
  int32_t setting_6766;
  void* object_6797;
  // Own fields.
  void* options_array;
  void* variable_dictionary;
  void* text_builder;
  void* tagset_item;
  ItemRef tagset_item_ref;
  void* variable_lookup_fn;
  void* variable_lookup_context;
  DocumentEventEntry* event_table;
  int32_t event_count;
  int32_t embed_stylesheet;
  int32_t value_stack[kValueStackSize];
  int32_t value_count;
  // What the document made itself and releases at destroy, whoever owns
  // the tagset: the character-map blocks of 925 (a chain), a string pool
  // made when a tagset was attached, and whether it built its event table.
  int32_t owns_string_pool;
  void* map_blocks;
  int32_t owns_event_table;
  int32_t owns_options;  // the option collection and its array were made here
  // The style value the event engine last saw for the same-style flag.
  int32_t same_style_value;
  // 1: the class's hook 5106 writes no slot of the event record beyond what
  // the engine marks itself, so a derived class spares the engine its scan
  // of every slot after the hook (the script document sets it).
  int32_t hook_writes_no_slots;
};
static_assert(sizeof(TagsetDocumentPart) % 8 == 0);

// Where each part begins in the chain's data region.
inline constexpr uint32_t kGenericDocumentOffset = 0;
inline constexpr uint32_t kTagsetDocumentOffset = sizeof(GenericDocumentPart);
inline constexpr uint32_t kTagsetDocumentChainSize =
    sizeof(GenericDocumentPart) + sizeof(TagsetDocumentPart);

inline GenericDocumentPart* generic_document_part(void* object) {
  return reinterpret_cast<GenericDocumentPart*>(static_cast<uint8_t*>(object) +
                                                kInstanceDataOffset + kGenericDocumentOffset);
}
inline TagsetDocumentPart* tagset_document_part(void* object) {
  return reinterpret_cast<TagsetDocumentPart*>(static_cast<uint8_t*>(object) + kInstanceDataOffset +
                                               kTagsetDocumentOffset);
}

// The page-layout record a document answers as its attribute 2842 (none
// for a document that does not lay out pages). Every reader takes it
// directly (no further reference) and reads the words it needs:
// - `state`: 1 while a layout is open (the sheet rules end and restart it);
// - `flags`: the flag word, bits below;
// - `entry_count` and `owner`: the layout's kept entries (`owner`'s
//   attribute 859 is the first of them; 0x7FFFFFFF: none kept);
// - `layout_kind`: 1 to 3 for the page layouts a procedure start marks;
// - `options`: two option words; bit 3 of either means a table that runs
//   over its page may not continue on the next one;
// - `width`: the width that limits list items; above 1 it is also the
//   width cell content is fitted to.
struct PageLayoutRecord {
  int32_t state;
  uint32_t flags;
  int32_t entry_count;
  int32_t layout_kind;
  void* owner;
  uint32_t options[2];
  int32_t width;
  int32_t unused;
};
static_assert(sizeof(PageLayoutRecord) == 40);
static_assert(offsetof(PageLayoutRecord, owner) == 16);
static_assert(offsetof(PageLayoutRecord, options) == 24);
inline constexpr int32_t kLayoutOpen = 1;
inline constexpr int32_t kLayoutNoEntries = 0x7FFFFFFF;
// Bits of PageLayoutRecord::flags.
inline constexpr uint32_t kLayoutPaginates = 0x1;           // collected tables cut into pages
inline constexpr uint32_t kLayoutPagesMarked = 0x2;         // an item marked the layout
inline constexpr uint32_t kLayoutPageMarkPending = 0x4;     // a new page number was seen
inline constexpr uint32_t kLayoutBylinePending = 0x40;      // cleared once a by-line is written
inline constexpr uint32_t kLayoutBreaking = 0x80000;        // a sheet break ended the layout
inline constexpr uint32_t kLayoutHoldsTables = 0x10000000;  // collected tables wait at their end
inline constexpr uint32_t kLayoutGraphFootnotes = 0x40000000;
inline constexpr uint32_t kLayoutNoBoundary = 0x40081;
inline constexpr uint32_t kLayoutRestartClear = 0xC0101;
inline constexpr uint32_t kLayoutNoContinuation = 0x8;  // in either option word

}  // namespace qor
