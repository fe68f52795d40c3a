// The graph views' instance record: the host view's graph fields, the base
// graph view's tables and the generic-document graph view's state, one
// struct chain that every class of the chain extends in place.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/abi/class_node.h"
#include "common/abi/class_register.h"
#include "common/abi/document.h"
#include "common/abi/host_types.h"
#include "common/abi/output.h"

namespace qor {

// Methods of the graph views.
inline constexpr int32_t MID_GRAPH_TEMPLATE_DUMP = 1405;
inline constexpr int32_t MID_GRAPH_DATA_DUMP = 1406;
inline constexpr int32_t MID_GRAPH_MODEL_VALUES = 767;

// The generic-document graph view's slots and the host methods its writers call.
inline constexpr int32_t MID_GV_WRITE_BODY = 1407;
inline constexpr int32_t MID_GV_ACCESSIBLE = 3814;
inline constexpr int32_t MID_GV_GRAPH_DATA = 2592;
inline constexpr int32_t MID_GV_CHART_DATA_LIST = 2593;
inline constexpr int32_t MID_GV_ESCAPE_TEXT = 2106;
inline constexpr int32_t MID_GV_EMBED_CONTROL = 2913;
inline constexpr int32_t MID_GV_APPLET_CLASSES = 2243;
inline constexpr int32_t MID_GV_COLOUR_TO_CX = 1409;
inline constexpr int32_t MID_GV_GRAPH_ID = 2605;
inline constexpr int32_t MID_GV_CHOOSE_DEVICE = 6165;
inline constexpr int32_t MID_GV_PREPARE_FILES = 6167;
inline constexpr int32_t MID_GV_REGISTER_OUTPUT = 6168;
inline constexpr int32_t MID_GV_MAP_NAME_LENGTH = 6169;
inline constexpr int32_t MID_GV_MAP_FLAG = 6163;
inline constexpr int32_t MID_GV_MAP_PATH = 6164;
inline constexpr int32_t MID_GV_DEVICE_HOOK = 6185;
inline constexpr int32_t MID_GV_IMAGE_STREAM = 5475;
inline constexpr int32_t MID_GV_STYLE_SCHEME = 2594;
inline constexpr int32_t MID_GV_AXES = 1665;
inline constexpr int32_t MID_GV_ANNOTATIONS = 2923;
inline constexpr int32_t MID_GV_LEGENDS = 1725;
inline constexpr int32_t MID_GV_TICK_VALUES = 1759;
inline constexpr int32_t MID_GV_TEXT_ATTRIBUTES = 2784;
inline constexpr int32_t MID_GV_FONT_ATTRIBUTES = 2098;
inline constexpr int32_t MID_GV_LABEL_TEXT = 2063;
inline constexpr int32_t MID_GV_DECODE_TEXT_RUN = 1761;
inline constexpr int32_t MID_GV_ENTRY_LABELS = 1762;
// Given non-zero to the text writers: neither "TextValue" nor "TextVisible".
inline constexpr int16_t ARG_NO_TEXT_VALUE = 3002;
inline constexpr int32_t MID_RENDER_TEXT = 915;
inline constexpr int32_t MID_IMAGE_PIXEL_SIZE = 4963;
inline constexpr int16_t ARG_EVENT_GRAPH_PARAMETER = 47;
inline constexpr int16_t ATTR_RENDERED_TEXT = 915;

// Attributes of the data object a graph view reads.
inline constexpr int16_t DA_RECORD_LENGTH = 335;
inline constexpr int16_t DA_FIRST_COLUMN = 331;
inline constexpr int16_t DA_COLUMN_COUNT = 330;
inline constexpr int16_t DA_DESCRIPTION = 296;
inline constexpr int16_t DA_PROPERTIES = 311;
// Attributes of the graph view itself.
inline constexpr int16_t GV_GRAPH_FILE = 526;
inline constexpr int16_t GV_DESTINATION = 3221;
inline constexpr int16_t GV_ACCESSIBLE_DOCUMENT = 3813;

// Keys of the description's events: the attribute lookup callback (type
// 14), the attribute list (type 17) or the list as an object (type 12).
inline constexpr int16_t ARG_ATTRIBUTE_LOOKUP = 764;
inline constexpr int16_t ARG_ATTRIBUTE_LIST = 2485;
inline constexpr int16_t ARG_ATTRIBUTE_OBJECT = 3027;

// The attribute lookup callback a graph view hands out with its events:
// the value of a pair of `list` by name (empty when the list has none).
using GraphAttributeLookup = Status (*)(void* list, const char* name, int32_t name_length,
                                        const char** out_text, int32_t* out_length);

// Device classes of a graph view.
inline constexpr int32_t kDeviceClientControl = 7200;
inline constexpr int32_t kDeviceServerHelper = 7201;
inline constexpr int32_t kDeviceClientApplet = 7202;
inline constexpr int32_t kDeviceServerApplication = 7203;
inline constexpr int32_t kOutputKindClient = 28;
inline constexpr int32_t kOutputKindMarkup = 43;

// Attributes of the output object and its document that the set-up reads.
inline constexpr int16_t OA_DOCUMENT = 765;
inline constexpr int16_t OA_STYLE = 380;
inline constexpr int16_t OA_GRAPH_TAGSET = 897;
inline constexpr int16_t OA_DEVICE = 771;
// The output's by-group object (none outside by-groups); its byline text is
// its ARG_BYLINE_TEXT (444).
inline constexpr int16_t OA_BY_GROUP = 4004;
inline constexpr int16_t DOC_SEPARATE = 3695;
inline constexpr int16_t DOC_BODY_STREAM = 907;
inline constexpr int16_t DOC_KIND = 2914;
inline constexpr int16_t DOC_DESTINATION = 2752;
inline constexpr int16_t DOC_ENCODING = 2578;
inline constexpr int16_t DOC_CREATE_1879 = 1879;
inline constexpr int16_t GV_KIND = 103;
inline constexpr int16_t GV_FALLBACK = 6166;
inline constexpr int32_t MID_DOC_FLUSH = 355;
inline constexpr int32_t MID_DOC_CLOSE = 494;

// What the image writer (4237) reads of the output object besides: the
// output's anchor text (555), the image scale (3351 base, 4953
// resolution) and the image location (media.h: 1012/1882, 1870/1880);
// of the output document: the tagset's name (3103), the image hand-over
// switch (5083) and the object that registers image files (443, method
// 4748 with {164: 1} and {527: the file}).
inline constexpr int16_t OA_ANCHOR_TEXT = 555;
inline constexpr int16_t OA_SCALE_RESOLUTION = 4953;
inline constexpr int16_t DOC_TAGSET_NAME = 3103;
inline constexpr int16_t DOC_IMAGE_HANDOVER = 5083;
inline constexpr int16_t DOC_IMAGE_REGISTRY = 443;
inline constexpr int32_t MID_IMAGE_REGISTER = 4748;
inline constexpr int16_t ARG_REGISTER_FLAG = 164;
// The output object's file reference of an image (1992: {0 out text},
// {309: 0}, {1993: the location is usable}, {527: the file name}) and its
// release (4291: {0: the reference}).
inline constexpr int32_t MID_FILE_REFERENCE = 1992;
inline constexpr int32_t MID_FILE_REFERENCE_RELEASE = 4291;
inline constexpr int16_t ARG_REFERENCE_MODE = 309;
inline constexpr int16_t ARG_LOCATION_USABLE = 1993;
inline constexpr int16_t ARG_IMAGE_FILE_NAME = 527;
// The style element's width and height (LengthRecord pointers).
inline constexpr int16_t ARG_STYLE_WIDTH = 675;
inline constexpr int16_t ARG_STYLE_HEIGHT = 690;
// Status words of a style value that the element does not hold.
inline constexpr uint32_t kStyleValueAbsent = 0x8030;
inline constexpr uint32_t kStyleValueInherited = 0x8038;
// The record the image hand-over hook (3694) is given.
inline constexpr int32_t MID_IMAGE_HANDOVER = 3694;
inline constexpr int16_t ARG_HANDOVER_ANCHOR = 102;  // the output's 555
// The map-file name of the client map an image names ("CLIENTMAP").
inline constexpr char kClientMapPair[] = "CLIENTMAP";

// The line-break mark a URL's text is joined at.
inline constexpr int16_t ARG_LINE_BREAK_MARK = 3253;

// Role attributes the data model values read.
inline constexpr int16_t GA_MAP_ID_LENGTH = 2444;
inline constexpr int16_t GA_MAP_ARRAYS = 503;
// Chart-data attributes naming server-held data.
inline constexpr int16_t GA_DATA_SERVER = 1818;
inline constexpr int16_t GA_DATA_FILE = 1886;
inline constexpr int16_t GA_DATA_ENGINE = 1887;

// Map geometry: a 12-byte reference into a role's map arrays.
struct MapAreaReference {
  int32_t point_offset;  // bytes into the point array
  int32_t id_offset;     // bytes into the id array
  int32_t point_count;
};
static_assert(sizeof(MapAreaReference) == 12);
// The two arrays a map role's 503 points at.
struct MapArrays {
  const double* points;  // x, y pairs
  const uint8_t* ids;    // one id per point that is not a break
};

// Trace bits of a graph view's trace word.
inline constexpr uint32_t kGraphTraceLines = 0x1;
inline constexpr uint32_t kGraphTraceDumps = 0x4000;

// One column of a data object, linked to the next.
struct ColumnDescription {
  ColumnDescription* next;
  HostString* name;
  HostString* label;
  int32_t type;  // 1 or 20 character; 2, 3, 4 integers; 5 double; 17 16 bytes; 66 string value
  int32_t storage_width;
  int32_t decimals;       // of the format
  int32_t display_width;  // of the format
  int32_t offset;         // of the value in an observation record
  int32_t unused;
  HostString* format_name;
};
static_assert(offsetof(ColumnDescription, type) == 24);
static_assert(offsetof(ColumnDescription, format_name) == 48);
static_assert(sizeof(ColumnDescription) == 56);

inline bool column_is_character(const ColumnDescription* c) {
  return c != nullptr && (c->type == 1 || c->type == 20);
}

// The graph fields of the host's view record, in its kind fields.
struct GraphViewHostFields {
  uint32_t* trace_flags;  // the view's trace word
  uint32_t trace_word;    // what trace_flags points at unless the host says otherwise
  uint32_t unused;
  // graph_item_record: the record from here on, as the host lays it out.
  void* item_lead;
  void* view_data;       // the data object
  void* graph_template;  // TEMPLATE.GRAPH or a statistical graph
  void* string_context;  // answers MID_STRING_VALUE_TEXT
  void* output_object;
  void* view_style;
};
static_assert(offsetof(GraphViewHostFields, view_data) == 24);
static_assert(sizeof(GraphViewHostFields) <= sizeof(GendocViewRecord::kind_fields));

struct ChartDataEntry;

struct ChartEntry {
  void* chart;
  HostString* name;  // left empty by the set-up
  ChartDataEntry* data;
};

struct RoleEntry {
  void* role;
  HostString* name;
  int32_t role_kind;  // a row of the chart role names
  int32_t text_mark;
  ColumnDescription* column;  // none when no column matches
  char* value;
  int32_t value_length;
  int32_t duplicate;  // the role repeats a column an earlier role describes
  void* store_handle;
  int32_t data_type;  // a row of the data type names
  int32_t statistic;
  void* format;  // the host format of a formatted role, once looked up
};

struct ChartDataEntry {
  void* chart_data;
  int32_t role_count;
  int32_t unused;
  RoleEntry* roles;
};

struct AxisEntry {
  void* axis;
  int32_t kind;
  int32_t occurrence;  // earlier axes of the list of the same kind
  int32_t refline_count;
  int32_t unused;
  void* reflines;
};

struct LegendRow {
  void* legend;
  int32_t entry_count;
  int32_t unused;
  void** entries;
};

// A text of an encoded text run as the decoder leaves it: the pieces of
// the text, its angles, height, alignment, colour and font. The record owns
// no memory: its texts point into the run or at the view's blocks.
struct TextRunRecord {
  int32_t index;           // 0 plain; the 'T' value; -1 while a 'T' is expected; 1 whole-run mode
  int32_t alignment;       // 0 none, 1 left, 2 right, 4 centre
  double baseline_angle;   // degrees in [0, 360), or the missing value
  double character_angle;  // likewise
  double height;           // after the unit factor; 0 none
  int32_t height_unit;     // a row of the unit names
  int32_t text_length;     // -1 no text, 0 an empty text
  const char* text;
  char colour[16];  // unset when its first character is 0 or a blank
  const char* font;
  int32_t font_length;
  int32_t unused;
};
static_assert(sizeof(TextRunRecord) == 80);
static_assert(offsetof(TextRunRecord, text) == 40);
static_assert(offsetof(TextRunRecord, colour) == 48);

// The missing value of a text run's angles.
inline constexpr uint64_t kTextRunMissingBits = 0xFFFFD10000000000ull;

// The colour a caller hands the next text writer: a "CX" text; length 0 empty.
struct TextAttributeState {
  char text[20];
  int32_t length;
};
static_assert(sizeof(TextAttributeState) == 24);

// The base graph view's part.
struct GraphViewBasePart {
  ChartEntry* charts;
  ChartDataEntry* chart_data;
  AxisEntry* axes;
  LegendRow* legends;
  int16_t chart_count;
  int16_t chart_data_count;
  int16_t axis_count;
  int16_t legend_count;
  int32_t device_class;  // 7200 to 7203; 0 until chosen
  int32_t unused;
  void* blocks;  // the view's own blocks, returned at destroy
};

// The generic-document graph view's part.
struct GendocGraphViewPart {
  void* graph_document;
  int32_t symbol_count;
  int32_t added_symbol_count;
  int32_t pattern_count;
  int32_t map_pattern_count;
  void* pattern_list;
  void* map_pattern_list;
  void* symbol_list;
  int16_t* name_length_list;
  int32_t graph_id_serial;
  int16_t failed;
  int16_t style_scheme_written;
  int32_t output_kind;  // 28 client road, 43 otherwise
  int32_t default_text_unit;
  int32_t xml_param_counter;
  int32_t data_model_position;
  TextAttributeState text_attribute_state;
  uint8_t unused_state[64 - sizeof(TextAttributeState)];
  int32_t description_head_pending;
  int32_t graph_border_flag;
  int16_t statgraph;
  int16_t unused_a;
  void* attribute_list;
  void* attribute_lookup;
  int32_t* format_ids;
  int16_t format_id_count;
  int16_t unused_b;
  int32_t graph_kind;  // the template's kind, read at set-up
  OwnedText graph_file;
  OwnedText destination_name;
  int32_t plot_series_counter;
  int16_t needle_primary_axis;
  int16_t needle_secondary_axis;
  int16_t empty_fill_pattern;
  int16_t unused_c;
  int32_t geometry_capacity;
  uint8_t* geometry_buffer;
  int32_t server_data;
  int32_t subgroup_numeric;
  int32_t separate_document;
  int16_t ms2k_mode;
  int16_t unused_d;
  void* accessible_document;
  int32_t accessible_started;
  int32_t image_mode;
  HostString* osm_style;
  int32_t auto_project;
  int32_t temp_file_path_length;
  void* output_document;
  char* temp_file_path;
  char temp_fileref[8];
  char image_fileref[8];
  char aux_fileref[8];
};

struct GraphViewInstance {
  GendocViewRecord view;
  GraphViewBasePart base;
  GendocGraphViewPart gendoc;
};
static_assert(offsetof(GraphViewInstance, base) == sizeof(GendocViewRecord));

inline constexpr uint32_t kGraphViewBaseSize = offsetof(GraphViewInstance, gendoc);
inline constexpr uint32_t kGendocGraphViewSize = sizeof(GraphViewInstance);

// MARKUP.GRAPH_VIEW: the generic-document view and the output document's
// kind (2914), read at set-up.
struct MarkupGraphViewInstance {
  GraphViewInstance gendoc_view;
  int32_t markup_document_kind;
  int32_t unused;
};
inline constexpr uint32_t kMarkupGraphViewSize = sizeof(MarkupGraphViewInstance);

inline GraphViewInstance* graph_view_instance(void* view) {
  return reinterpret_cast<GraphViewInstance*>(static_cast<uint8_t*>(view) + kInstanceDataOffset);
}
inline GraphViewHostFields* graph_view_host(GraphViewInstance* v) {
  return view_kind_fields<GraphViewHostFields>(&v->view);
}

}  // namespace qor
