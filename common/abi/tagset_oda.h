// The tagset output driver's record (TAGSET.ODA): GENDOC.ODA's part, then
// the tagset driver's own fields. A driver derived from it (the spreadsheet
// driver) begins its record with the whole of this one.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/abi/class_node.h"
#include "common/abi/class_register.h"
#include "common/abi/document.h"
#include "common/abi/host_types.h"
#include "common/abi/output.h"
#include "common/abi/vocabulary.h"

namespace qor {

// --- methods of the tagset driver that no other header names
inline constexpr int32_t MID_TAGSET_SETTINGS = 5112;
inline constexpr int32_t MID_CLOSE_BRACKET = 4568;
inline constexpr int32_t MID_DOCUMENT_OPTIONS = 2749;  // the destination's whole argument list
inline constexpr int32_t MID_PAGE_ITEMS = 5741;        // around a page's items: 1 start, 0 finish
inline constexpr int32_t MID_FILE_INTERVAL = 947;
inline constexpr int32_t MID_INTERVAL_CLOSE = 5178;
inline constexpr int32_t MID_BODY_FILE_SWITCH = 5467;
inline constexpr int32_t MID_GENERIC_START = 3162;
inline constexpr int32_t MID_GENERIC_END = 3163;
inline constexpr int32_t MID_GENERIC_DATA = 504;
inline constexpr int32_t MID_GRAPH_MAP = 5729;
inline constexpr int32_t MID_TAGSET_OPTIONS = 5038;            // the tagset hears the options array
inline constexpr int32_t MID_TAGSET_BYVARS = 5041;             // the tagset hears the by-variables
inline constexpr int32_t MID_LIST_REMOVE_ALL = MID_APPLY_ALL;  // {171: 4} on a list
inline constexpr int32_t MID_REMOVE_ENTRY = MID_REMOVE_ITEM;   // an associative array's entry
inline constexpr int32_t MID_STYLE_OBJECT = 1848;              // a style object's style
inline constexpr int32_t MID_ANCHOR_IN_USE =
    6779;  // the anchor option: answers non-zero when taken

// --- argument keys and attributes of the driver
inline constexpr int16_t ARG_CLOSE_ROLE = 772;      // 2963's role to close; 0 all
inline constexpr int16_t ARG_CLOSE_BRACKET = 4568;  // 1 before, 0 after the documents close
inline constexpr int16_t ARG_OPTION_NAME = 288;     // an option's name; its value follows as 287
inline constexpr int16_t ARG_NEW_FILE = 559;        // the new-file interval
inline constexpr int16_t ARG_QUIET = 427;
inline constexpr int16_t ARG_STATEMENT = 543;
inline constexpr int16_t ARG_STATEMENT_START_ONLY = 440;
inline constexpr int16_t ARG_STATEMENT_FINISH_ONLY = 2723;
inline constexpr int16_t ARG_EVENT_KIND = 1810;  // "statement", "internal"
inline constexpr int16_t ARG_STATEMENT_FLAG = 2724;
inline constexpr int16_t ARG_MARK_TEXT = 558;
inline constexpr int16_t ARG_STYLE_OPTIONS = 2296;
inline constexpr int16_t ARG_DOM_FILE = 5765;  // the flag record follows: 1 a file reference
inline constexpr int16_t ARG_DOM_VALUE = 5764;
// What a view's set-up reads of an output's attribute source besides its
// flag word (bit 0x40: the output writes its own anchor, 435, and decides no
// byline; bit 0x4: a byline is wanted).
inline constexpr int16_t ARG_OUTPUT_ATTRIBUTE_371 = 371;
inline constexpr int16_t ARG_OUTPUT_ATTRIBUTE_619 = 619;
inline constexpr uint32_t kOutputOwnAnchor = 0x40;
inline constexpr uint32_t kOutputWantsByline = 0x4;
// A document text; its characters 5 to 8 may give a code page.
inline constexpr int16_t ARG_DOCUMENT_TEXT_898 = 898;
inline constexpr int16_t ARG_OPTIONS_SET = 105;  // settings hook: options were given
inline constexpr int16_t ARG_INITIALISED = 298;  // settings hook: documents initialised
inline constexpr int16_t ARG_LOG_TEXT = 3064;
inline constexpr int16_t ARG_DEFAULT_STYLE = 2269;
inline constexpr int16_t ARG_OUTPUT_TYPE_TEXT = 2647;
inline constexpr int16_t ARG_PACKAGE_NAME = 4753;
// The package archive the parent's 4748 opens.
inline constexpr int16_t ARG_ARCHIVE_OPEN = 708;
inline constexpr int16_t ARG_ARCHIVE_NAME = 339;
inline constexpr int16_t ARG_ARCHIVE_2640 = 2640;
inline constexpr int16_t ARG_ARCHIVE_ACCESS = 6239;  // the body's access method, 8 characters
inline constexpr int16_t ARG_ARCHIVE_BODY = 6240;    // the body file as given
inline constexpr int16_t ARG_ARCHIVE_4981 = 4981;
inline constexpr int16_t ARG_STYLE_ATTRIBUTE_6280 = 6280;
inline constexpr int16_t ARG_BODY_ATTRIBUTE_2280 = 2280;
inline constexpr int16_t ARG_DOCUMENT_SCOPE = 132;  // creation: 3888
inline constexpr int16_t ARG_ALLOCATION = 139;
inline constexpr int16_t ARG_PROPERTIES = 3028;
inline constexpr int16_t ARG_BODY_NAMED = 3102;
inline constexpr int16_t ARG_ORIENTATION_ANY = 6109;
inline constexpr int16_t ARG_NO_PROC_EVENT = 2842;  // 298: non-zero fires no proc event
inline constexpr int16_t ARG_PROC_BRANCH_OFF = 3204;
inline constexpr int16_t ARG_PROC_ANCHOR = 5811;
inline constexpr int16_t ARG_NO_INTERVAL_CLOSE = 4574;
inline constexpr int16_t ARG_FOOTNOTES_IN_GRAPHS = 1642;
inline constexpr int16_t ARG_TITLES_IN_GRAPHS = 554;
inline constexpr int16_t ARG_EVENT_FLAG_1035 = 1035;
inline constexpr int16_t ARG_EVENT_FLAG_2442 = 2442;
inline constexpr int16_t ARG_PAGE_COUNT_ALL = 2964;
inline constexpr int16_t ARG_PAGE_COUNT_MAIN = 2965;
inline constexpr int16_t ARG_WRITE_FOOTNOTES = 950;
inline constexpr int16_t ARG_PAGE_STARTED = 951;
inline constexpr int16_t ARG_PAGE_FINISH_OFF = 2481;
inline constexpr int16_t ARG_NO_BYLINE = 2989;
inline constexpr int16_t ARG_PAGE_FORCE = 6041;
inline constexpr int16_t ARG_PAGE_6754 = 6754;
inline constexpr int16_t ARG_PAGE_AUX = 494;
inline constexpr int16_t ARG_PAGE_ANCHOR_KIND = 435;
inline constexpr int16_t ARG_CONTENTS_NEW = 1022;
inline constexpr int16_t ARG_FOLDER = 1021;
inline constexpr int16_t ARG_CONTENTS_ANCHOR = 4852;
inline constexpr int16_t ARG_TARGET = 2332;
inline constexpr int16_t ARG_LEAF_FLAG = 293;
inline constexpr int16_t ARG_STYLE_RESULT = 852;
inline constexpr int16_t ARG_SELECTOR = 103;  // 779: titles 0, footnotes 1
inline constexpr int16_t ARG_TITLES_2779 = 2779;
inline constexpr int16_t ARG_CLEAR_FOOTERS_309 = 309;
inline constexpr int16_t ARG_BYGROUP_END_845 = 845;
inline constexpr int16_t ARG_GENERIC_TAG = 2968;
inline constexpr int16_t ARG_GENERIC_ATTRIBUTE = 2969;
inline constexpr int16_t ARG_GENERIC_ATTRIBUTE_VALUE = 2970;
inline constexpr int16_t ARG_GENERIC_DATA = 577;
inline constexpr int16_t ARG_VIEW_ATTRIBUTE_946 = 946;
inline constexpr int16_t ARG_STAT_GRAPH_KIND = 4232;
inline constexpr int16_t ARG_DOCUMENT_COMPANION = 5727;
inline constexpr int16_t ARG_TITLE_MARK = 2460;
inline constexpr int16_t ARG_TITLE_NOTES = 358;
inline constexpr int16_t ARG_TITLE_CONTENTS = 292;
inline constexpr int16_t ARG_TITLE_PARENT_ONLY = 442;
inline constexpr int16_t ARG_TITLE_START_LIST = 2418;
inline constexpr int16_t ARG_TITLE_END_LIST = 2419;
inline constexpr int16_t ARG_TITLE_TEXT_KIND = 5447;
inline constexpr int16_t ARG_TITLE_LIST_510 = 510;
inline constexpr int16_t ARG_BYLINE_BY_ENTRY = 3262;

// --- graph output and graph archives
// A graph template's attributes: texts that keep a statistical graph out
// of an archive when either is set.
inline constexpr int16_t ARG_GRAPH_NO_ARCHIVE_A = 4235;
inline constexpr int16_t ARG_GRAPH_NO_ARCHIVE_B = 4236;
inline constexpr int16_t ARG_GRAPH_KIND_TEXT = 620;  // the template's view kind
inline constexpr int16_t ARG_NODE_NAME = 2701;       // a target node's (or template's) name
// The output item's attribute object answers 317 for {311: "___FACTOID___"}.
inline constexpr int32_t MID_OUTPUT_ATTRIBUTE = 317;
// A by-group view item's label, name and link, set on the driver.
inline constexpr int16_t ARG_BYVIEW_LABEL = 2987;
inline constexpr int16_t ARG_BYVIEW_NAME = 2986;
inline constexpr int16_t ARG_BYVIEW_LINK = 2988;
inline constexpr int16_t ARG_NO_OUTPUT_FINISH = 4576;  // 428: no output finish event
inline constexpr int16_t ARG_OUTPUT_ENDED = 4844;      // a document: an output ended on it
// The archive target: the procedure end's node identity, an archive
// declaration ({138} {4759} {708} {4982} {2937}), an archive entry ({138}
// {527} {791} {4759} {164}) and the archive itself ({4749} {103} {105},
// then {494} {4750}).
inline constexpr int16_t ARG_NODE_IDENTITY = 545;
inline constexpr int16_t ARG_ARCHIVE_MIME = 4759;
inline constexpr int16_t ARG_ARCHIVE_4982 = 4982;
inline constexpr int16_t ARG_ARCHIVE_2937 = 2937;
inline constexpr int16_t ARG_ENTRY_LABEL = 791;
inline constexpr int16_t ARG_ENTRY_FILE = 164;
inline constexpr int16_t ARG_ARCHIVE_DECLARE = 4749;
inline constexpr int16_t ARG_ARCHIVE_OPTIONS = 105;
inline constexpr int16_t ARG_ARCHIVE_WRITE = 4750;
// A graph document's file name, split, set on the driver (with 4849, its
// whole name).
inline constexpr int16_t ARG_GRAPH_FILE_NUMBER = 4848;
inline constexpr int16_t ARG_GRAPH_FILE_BASE = 4850;
inline constexpr int16_t ARG_GRAPH_FILE_EXTENSION = 4851;
inline constexpr int16_t ARG_DOCUMENT_HANDLE = 515;
inline constexpr int16_t ARG_DATA_DOCUMENT = 504;  // the driver's data document

// Table kinds of the title and note tables.
inline constexpr int32_t TABLE_KIND_PARAGRAPH = 8;
inline constexpr int32_t TABLE_KIND_PROC_TITLE_REDEF = 11;
inline constexpr int32_t TABLE_KIND_NOTE = 12;
inline constexpr int32_t TABLE_KIND_WARNING = 13;
inline constexpr int32_t TABLE_KIND_ERROR = 14;
inline constexpr int32_t TABLE_KIND_FATAL = 15;
inline constexpr int32_t TABLE_KIND_TEXT = 16;

// The seven output files by role (the stream number of their document).
inline constexpr int32_t kOdaRoles = 7;
inline constexpr int32_t kContentsLevels = 10;

// TAGSET.ODA's own fields, after GENDOC.ODA's part.
struct TagsetOdaPart {
  // Documents of roles 4 to 7 (1 to 3 are the parent's fields).
  void* frame_document;       // 676
  void* stylesheet_document;  // 2397
  void* code_document;        // 1646
  void* data_document;        // 504
  void* options;              // 3885: associative array of the options
  void* by_variables;
  void* properties;  // 3028: "options" and "byvars"
  void* style_list;
  void* tagset;        // 3136
  void* item_table;    // the item "_O_TAGS"
  void* item_strings;  // 3698
  ItemRef item_ref;    // 3886 publishes its address
  void* item_ref_address;
  void* string_pool;
  void* style;
  DocumentEventEntry* event_table;  // 2718
  int32_t event_count;              // 2721
  int32_t package_open;             // 6004
  int32_t body_file_kind;           // 526, 527 or 1866
  int32_t nesting_registered;
  void* output_request;
  void* contents_seen;  // keyed set of the contents items written
  void* dom_stream;
  char dom_name[8];
  int32_t dom_value;
  int32_t options_seen;
  int32_t body_name_numbered;
  int32_t new_file_interval;
  int32_t output_pending;
  int32_t output_carried;
  int32_t graph_mode;
  int32_t footnote_graph_mode;
  int32_t graph_written;  // the output start has run since the last 422
  int32_t graph_unused;
  int32_t title_setup_guard;
  int32_t proc_named;
  int32_t proc_branch_off;
  int32_t page_started;
  int32_t page_finish_off;
  int32_t view_since_boundary;
  int32_t view_anchor_done;
  int32_t page_counter_all;
  int32_t page_counter_main;
  int32_t page_layout_done;
  int32_t bygroup_ended;
  int32_t bygroup_folder_open;
  int32_t layout_page_mark;
  int32_t layout_page_number;
  int32_t view_page_count;
  int32_t contents_level_count;
  int32_t contents_levels[kContentsLevels];
  int32_t option_3035;
  int32_t option_3035_set;
  int32_t body_attribute_2280;
  int32_t document_attribute_6280;
  int32_t package_mode_seen;
  int32_t output_attribute_371;
  CountedText media;
  // Integer, object and pointer attributes.
  int32_t attr_1879;
  int32_t attr_4287;
  int32_t attr_1015;
  int32_t attr_5559;  // graph_name_flag
  void* attr_621;
  void* attr_1893;
  // Owned texts (the attribute table's texts, 33).
  OwnedText text_527;
  OwnedText code_texts[3];        // 2139, 3070, 2651
  OwnedText data_texts[3];        // 268, 3072, 3037
  OwnedText pages_texts[3];       // 3038, 3074, 3039
  OwnedText stylesheet_texts[3];  // 2047, 3066, 2048
  OwnedText contents_texts[3];    // 3040, 3075, 3041
  OwnedText frame_texts[3];       // 971, 3076, 3042
  OwnedText text_3103;
  OwnedText text_1030;
  OwnedText view_type;  // 3671
  OwnedText text_1645;
  OwnedText text_1586;
  OwnedText text_1017;
  OwnedText texts_4020[5];  // 4020, 5209, 2834, 2610, 2609
  OwnedText body_named;     // 3102
  OwnedText text_6002;
  OwnedText text_6003;
  // Filled from a scripted tagset's settings by the spreadsheet driver and
  // read by its sheet and page rules.
  double scale;  // 4314: 1.0 when the setting is 0
  void* viewport_stack;
  void* page_lists[2];  // two host lists, each with its current entry
  void* page_list_current[2];
  int32_t setting_5907;
  int32_t setting_6022;
  int32_t setting_6023;
  int32_t setting_6030;
  int32_t setting_6775;   // 1 when the tagset's setting is false
  int32_t viewport_mode;  // 5083: the viewport stack gives the page areas
  int32_t page_mode_a;    // either set: the output is laid out as fixed pages
  int32_t page_mode_b;
  int32_t sheet_switch;  // 1 a new sheet before the next table, 0 none, -1 fixed
  int32_t sheet_hold;    // non-zero: the next view stays on the current sheet
};

struct TagsetOdaRecord {
  GendocOdaPart gendoc;
  TagsetOdaPart tagset;
};
static_assert(offsetof(TagsetOdaRecord, tagset) == sizeof(GendocOdaPart));
static_assert(offsetof(TagsetOdaPart, item_ref) % 8 == 0);
static_assert(sizeof(TagsetOdaPart) % 8 == 0);

inline TagsetOdaRecord* tagset_oda_record(void* object) {
  return reinterpret_cast<TagsetOdaRecord*>(static_cast<uint8_t*>(object) + kInstanceDataOffset);
}

}  // namespace qor
