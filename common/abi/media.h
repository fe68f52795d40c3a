// Pictures in markup documents: the records and keys of images, video and
// audio, the lengths and colours they carry, the image file record posted
// to the host, and the map areas a graph renderer reports.
#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "common/abi/arg_record.h"
#include "common/abi/document.h"
#include "common/abi/host_types.h"

namespace qor {

// Methods.
inline constexpr int32_t MID_VIDEO = 6281;
inline constexpr int32_t MID_AUDIO = 6287;
inline constexpr int32_t MID_IMAGE_SIZE = 4833;     // generic document: an image's pixel size
inline constexpr int32_t MID_LENGTH_PIXELS = 5662;  // generic document: a length in pixels

// Keys of the media methods and their events.
inline constexpr int16_t ARG_IMAGE_EXTRA = 773;   // a text passed on (809); the collector (graphs)
inline constexpr int16_t ARG_IMAGE_FILE = 2023;   // the image file's name
inline constexpr int16_t ARG_ALT_TEXT = 2982;     // the description
inline constexpr int16_t ARG_IMAGE_HEIGHT = 924;  // the requested height (width is EVK_WIDTH)
inline constexpr int16_t ARG_BORDER_WIDTH = 667;
inline constexpr int16_t ARG_BORDER_COLOUR = 427;
inline constexpr int16_t ARG_REF_ID = 2755;
inline constexpr int16_t ARG_IMAGE_TYPE = 5612;
inline constexpr int16_t ARG_BASENAME = 3921;      // the owner's base name
inline constexpr int16_t ARG_OUTPUT_WIDTH = 675;   // the written width (a length record)
inline constexpr int16_t ARG_OUTPUT_HEIGHT = 690;  // the written height
inline constexpr int16_t ARG_MEDIA_SOURCE = 772;   // a video or audio source
inline constexpr int16_t ARG_MEDIA_FILE = 6282;    // a video's own file (may be FILEREF:name)
inline constexpr int16_t ARG_MEDIA_TEXT = 6283;    // a text passed on
inline constexpr int16_t ARG_MEDIA_NUMBERS[3] = {6284, 6285, 6286};  // passed on when not -1
inline constexpr int16_t ARG_FLYOVER = 789;

// A text that begins with a URL scheme ("http:", "data:", ...: two or more
// letters, digits, "+", "-" or "." from a letter, then ":"): a reference that
// is never a file of this host and is never fetched.
constexpr bool text_has_url_scheme(std::string_view text) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon < 2) return false;
  for (size_t i = 0; i < colon; ++i) {
    const char c = text[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!(letter || (i > 0 && other))) return false;
  }
  return true;
}
static_assert(text_has_url_scheme("https://h/a.png") && !text_has_url_scheme("C:/a.png"));

// Keys of the graph applet and control methods (2910, 2911) and of their
// options object.
inline constexpr int16_t ARG_CLASS_ID = 1586;
inline constexpr int16_t ARG_APPLET_ARCHIVE = 1645;
inline constexpr int16_t ARG_APPLET_CODE = 1646;  // the class, or the graph's description (2911)
inline constexpr int16_t ARG_DEVICE = 771;
inline constexpr int16_t ARG_BORDER_FLAG = 1026;
inline constexpr int16_t ARG_APPLET_HEIGHT = 785;  // the width is EVK_COLWIDTH
inline constexpr int16_t ARG_OPTIONS_OBJECT = 5669;
inline constexpr int16_t ARG_APPLET_PARAMETER = 1031;  // a name; the next record its value
inline constexpr int16_t ARG_MAX_OBS = 3522;
inline constexpr int16_t ARG_DESCRIPTION_EVENT = 3812;
inline constexpr int16_t ARG_CODE_BASE = 1030;
inline constexpr int16_t ARG_APPLET_ATTRIBUTES = 621;   // a parameter list
inline constexpr int16_t ARG_APPLET_PARAMETERS = 1893;  // a parameter list
inline constexpr int16_t ARG_CLIENT = 1139;
inline constexpr int16_t ARG_CLIENT_FLAG = 2396;
inline constexpr int16_t ARG_STYLE_FLAG = 2342;
inline constexpr int16_t ARG_POP_SCOPE = 2442;  // 0: the finish keeps the style scope

// A parameter list: a count of texts (names and values together, so n pairs
// count 2n) and the pairs.
struct ParameterText {
  uint64_t unused;
  uint64_t length;
  const char* text;
};
struct ParameterPair {
  ParameterText name;
  ParameterText value;
};
static_assert(sizeof(ParameterPair) == 48);
struct ParameterList {
  int32_t count;
  int32_t unused;
  ParameterPair* pairs;
};
static_assert(sizeof(ParameterList) == 16);

// The archive an applet names when nothing else names one, and the
// metacode viewer's archive and class.
inline constexpr char kDefaultAppletArchive[] = "qorgraph.jar";
inline constexpr char kMetacodeArchive[] = "qormeta.jar";
inline constexpr char kMetacodeClass[] = "QorMetacodeViewer";

// The client road of graph views: the class identifier of the graph's
// client control, the five applet classes and the eight archives an applet
// may list (the graph archive is the one an applet gets when nothing names
// one; the statistical graph's class names "statgraph", which the tagset
// document looks for).
inline constexpr char kGraphControlClassId[] = "CLSID:7B3E1A52-4C9D-4E80-B6F1-0D2A9C5E8F13";
inline constexpr char kGraphAppletClass[] = "qor.graph.GraphApplet";
inline constexpr char kContourAppletClass[] = "qor.graph.contour.ContourApplet";
inline constexpr char kMapAppletClass[] = "qor.graph.map.MapApplet";
inline constexpr char kTileAppletClass[] = "qor.graph.tile.TileApplet";
inline constexpr char kStatgraphAppletClass[] = "qor.graph.statgraph.StatgraphApplet";
inline constexpr const char* kGraphArchive = kDefaultAppletArchive;
inline constexpr char kContourArchive[] = "qorcontour.jar";
inline constexpr char kMapArchive[] = "qormap.jar";
inline constexpr char kTileArchive[] = "qortile.jar";
inline constexpr char kStatgraphArchive[] = "qorstatgraph.jar";
inline constexpr char kXmlArchive[] = "qorxml.jar";
inline constexpr char kAnnotationArchive[] = "qorannotate.jar";
inline constexpr char kSupportArchive[] = "qorsupport.jar";

// Graph images (5729 and 1786) and their keys.
inline constexpr int32_t MID_GRAPH_IMAGE = 5729;
inline constexpr int32_t MID_STORED_GRAPH_IMAGE = 1786;
inline constexpr int16_t ARG_GRAPH_NAME = 1791;
inline constexpr int16_t ARG_GRAPH_299 = 299;
inline constexpr int16_t ARG_OUTPUT_MEMBER = 774;  // the renderer's member name (8)
inline constexpr int16_t ARG_OUTPUT_PATH = 1012;
inline constexpr int16_t ARG_OUTPUT_KIND = 1882;
inline constexpr int16_t ARG_OUTPUT_PATH_2 = 1870;
inline constexpr int16_t ARG_OUTPUT_KIND_2 = 1880;
inline constexpr int16_t ARG_PHYSICAL_PATH = 4911;  // nonzero: 772 is a physical path
inline constexpr int16_t ARG_GRAPH_BORDER = 6788;
inline constexpr int16_t ARG_GRAPH_WRITING = 5757;  // the owner's mark while a graph is written
inline constexpr int16_t ARG_OUTPUT_TEXT = 527;
inline constexpr int16_t ARG_SOURCE_FLAG = 1993;
inline constexpr int16_t ARG_SVG_INLINE = 5962;    // tagset settings: "inline" writes the graph
inline constexpr int16_t ARG_IMAGE_INLINE = 5963;  // into the document
// Kinds of an image location (1882, 1880): a file reference's name, a
// folder, a catalog ("library.catalog"); 0 none.
inline constexpr int32_t kOutputKindWeb = 526;
inline constexpr int32_t kOutputKindFolder = 527;
inline constexpr int32_t kOutputKindCatalog = 1866;
inline constexpr int16_t ARG_GRAPH_LIBRARY = 305;
inline constexpr int16_t ARG_GRAPH_CATALOG = 306;
inline constexpr int16_t ARG_GRAPH_ENTRY = 1787;
inline constexpr int16_t ARG_GRAPH_ANSWER_4958 = 4958;
inline constexpr int16_t ARG_GRAPH_ANSWER_3405 = 3405;
inline constexpr int16_t ARG_GRAPH_ANSWER_3406 = 3406;
inline constexpr int16_t ARG_GRAPH_TEMP_REF = 5964;  // a temporary reference's name (8)
inline constexpr int16_t ARG_GRAPH_SCALE_BASE = 3351;
inline constexpr int16_t ARG_GRAPH_STOP = 5726;  // nonzero: end after the renderer
inline constexpr int16_t ARG_GRAPH_WEB_PATH = 6095;
inline constexpr int16_t ARG_XHTML_GRAPH_SETTING = 6021;
inline constexpr int16_t ARG_IMAGE_X = 1050;
inline constexpr int16_t ARG_IMAGE_Y = 1051;
inline constexpr int16_t ARG_CALLER_WIDTH = 3110;
inline constexpr int16_t ARG_CALLER_3198 = 3198;
inline constexpr int16_t ARG_PARENT_GRAPH = 5083;  // nonzero: the generic document's 1786 serves
// The map-area record a renderer hands the collector's callback, the
// collector and the nodes it keeps (newest first).
inline constexpr int32_t kMapAreaPointLimit = 100;
struct MapAreaRecord {
  double point_count;
  double points[2 * kMapAreaPointLimit];
  double text_length;
  const char* text;
  char shape[4];
  int32_t unused;
  void* collector;
};
struct MapAreaNode {
  MapAreaNode* next;
  int32_t text_length;
  int32_t unused;
  char* text;
  char shape[4];
  int32_t count;
  double points[1];  // count pairs
};
static_assert(offsetof(MapAreaNode, points) == 32);
struct MapCollector {
  uint64_t zero[2];
  void* callback;  // from host_callback_make: called with the MapAreaRecord
  HostAllocator* allocator;
  MapAreaNode* head;
};
using MapAreaCollect = Status (*)(const MapAreaRecord* area);
// What a collector's callback answers when it could not keep an area.
inline constexpr Status kMapAreaNoMemory = static_cast<Status>(0x80000000u);

// The description a renderer answers under 2982: a 16-bit length and the text.
struct GraphDescriptionText {
  uint16_t length;
  char text[254];
};
static_assert(sizeof(GraphDescriptionText) == 256);

// A length: a value and its unit. A caller's whole number travels with unit
// 0 (pixels, written bare); sizes the document computes have unit 4.
struct LengthRecord {
  double value;
  int32_t unit;
  int32_t unused;
  uint64_t unused2;
};
static_assert(sizeof(LengthRecord) == 24);

// Unit codes of a length and how they are written after the number. One
// table for the host's conversion to pixels and the event variables.
enum LengthUnit : int32_t {
  LU_NONE = 0,
  LU_POINTS = 1,
  LU_INCHES = 2,
  LU_CENTIMETRES = 3,
  LU_PIXELS = 4,
  LU_MILLIMETRES = 5,
  LU_PICAS = 6,
  LU_PERCENT = 7,
  LU_EM = 8,
  LU_EX = 9,
};
struct LengthUnitName {
  const char* suffix;
  int32_t unit;
};
inline constexpr LengthUnitName kLengthUnitNames[] = {
    {"", LU_NONE},     {"pt", LU_POINTS},      {"in", LU_INCHES}, {"cm", LU_CENTIMETRES},
    {"px", LU_PIXELS}, {"mm", LU_MILLIMETRES}, {"pc", LU_PICAS},  {"%", LU_PERCENT},
    {"em", LU_EM},     {"ex", LU_EX},
};
static_assert(std::size(kLengthUnitNames) == LU_EX + 1);

// A colour: the four colour bytes as the colour parser returns them, and
// "#RRGGBB" in upper-case hexadecimal.
struct MarkupColour {
  uint8_t zero[8];
  uint8_t bytes[4];
  uint8_t zero1;
  char hash[7];  // not terminated
  uint8_t zero2[4];
};
static_assert(sizeof(MarkupColour) == 24);
static_assert(offsetof(MarkupColour, hash) == 13);

// The image file record posted to the host (host_record_post): this head,
// then the name, a zero byte, the type, a zero byte, the third text and a
// zero byte. Offsets count from the first byte of the name.
struct ImageFileRecordHead {
  uint32_t total_size;  // the three texts' lengths plus 35
  uint32_t name_type_length;
  uint32_t zero0;
  uint32_t zero1;
  uint32_t type_offset;  // name length + 1
  uint32_t zero2;
  uint32_t third_offset;  // name length + type length + 2
};
static_assert(sizeof(ImageFileRecordHead) == 28);
inline constexpr uint32_t kImageFileRecordExtra = 35;
// A record of a path and its extension only (an image a style names): the
// two lengths plus 34, the third text empty.
inline constexpr uint32_t kImageFileRecordPathExtra = 34;
// The descriptor the record is posted with.
inline constexpr RecordPostDescriptor kImageFileRecordPost = {8, 0x200000, 64};

// What host_fileref_info answers for item 9: the device (8 characters,
// blank padded) and the physical path.
inline constexpr int32_t FILEREF_INFO_PATH = 9;
// Item 8: the reference's record; the device is its access method.
inline constexpr int32_t FILEREF_INFO_RECORD = 8;
// Flag bits of host_fileref_info's items 0x40 (a path) and 0x49 (a named
// reference): the path exists, is a directory, cannot be written.
inline constexpr int32_t FILEREF_INFO_FLAGS = 0x40;
inline constexpr int32_t FILEREF_INFO_NAMED_FLAGS = 0x49;
inline constexpr int32_t kFilerefExists = 0x2;
inline constexpr int32_t kFilerefDirectory = 0x8;
inline constexpr int32_t kFilerefReadOnly = 0x10;
inline constexpr int32_t kPathLimit = 260;
inline constexpr char kDeviceDisk[] = "DISK    ";
inline constexpr char kDeviceTemp[] = "TEMP    ";

// Style keywords that an event's own records answer before the style does:
// the keyword's event style number, the key read (last record wins) and a
// key read when that one is absent. A length record is written as "600px"
// (unit 0 bare), a colour record as its "#RRGGBB".
struct EventStyleAnswer {
  const char* keyword;
  int32_t style_number;
  int16_t key;
  int16_t second_key;
};
inline constexpr EventStyleAnswer kEventStyleAnswers[] = {
    {"URL", 110, ARG_URL, ARG_MEDIA_SOURCE},  {"FLYOVER", 104, ARG_FLYOVER, 0},
    {"OUTPUTWIDTH", 8, ARG_OUTPUT_WIDTH, 0},  {"OUTPUTHEIGHT", 9, ARG_OUTPUT_HEIGHT, 0},
    {"BORDERWIDTH", 85, ARG_BORDER_WIDTH, 0}, {"BORDERCOLOR", 134, ARG_BORDER_COLOUR, 0},
};

// The answer of host_context_object_query: lists of records.
struct ContextAnswerList {
  int32_t count;
  int32_t unused;
  ArgRecord* records;
};
struct ContextAnswer {
  int32_t list_count;
  int32_t unused;
  ContextAnswerList* lists;
};

}  // namespace qor
