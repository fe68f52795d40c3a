// Records of the host's graphics system that the modules read and write by
// position: the named-slot tables, the graph control block, the graphics
// options block, the graph library entry with its colour record, the graph
// record fields the colour resolution tests, and a device description.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/abi/class_register.h"
#include "common/abi/host_vector.h"
#include "common/abi/status.h"

namespace qor {

// --- named slots
// A host name table starts with this header. An entry id names a slot: its
// high 16 bits choose a bucket, its low 16 bits a slot in that bucket.
struct NameTableHeader {
  NameTableHeader* parent;  // the shared table above a task's table, and so on
  HostAllocator* allocator;
  void* const* const* buckets;
  uint32_t bucket_count;
  uint32_t bucket_size;
};
static_assert(sizeof(NameTableHeader) == 32);
static_assert(offsetof(NameTableHeader, buckets) == 16);

// The value stored under an id; null for an id outside the table.
inline void* named_slot_value(const void* table, uint32_t id) {
  const auto* t = static_cast<const NameTableHeader*>(table);
  if (t == nullptr || t->buckets == nullptr) return nullptr;
  const uint32_t bucket = id >> 16;
  const uint32_t slot = id & 0xFFFFu;
  if (bucket >= t->bucket_count || slot >= t->bucket_size) return nullptr;
  return t->buckets[bucket][slot];
}

// What the host calls, through a callback made with host_callback_make, when
// the table that holds a slot ends.
using SlotDestructor = Status (*)(void* table, uint32_t id);

// --- graph control block (made by the host, one per task)
struct GraphOptionsBlock;
struct GraphControlBlock {
  uint8_t host_part[24];
  GraphOptionsBlock* options;  // null until first use
};
static_assert(sizeof(GraphControlBlock) == 32);
static_assert(offsetof(GraphControlBlock, options) == 24);

// --- graphics options block: 6368 bytes shared with the host's graphics
// system, which reads and sets its fields by position. Fields named after
// their offset have no use in this system beyond their default.
struct GraphOptionsBlock {
  int16_t value_0;  // 1
  uint16_t pad_2;
  int32_t converter_count;  // handed on with the buffer at 256
  double width_inches;
  double height_inches;
  double value_24;  // -1.0
  uint8_t pad_32[40];
  double text_height;  // unit code at 644, or at 612 when 644 is 0
  double value_80;     // -1.0
  double value_88;     // 0.0625
  double value_96;     // -0.0625
  uint8_t pad_104[32];
  int32_t name_counter;  // counter of graph_entry_name_make
  uint32_t pad_140;
  void* buffer_144;
  void* buffer_152;
  void* buffer_160;
  void* buffer_168;
  uint8_t pad_176[80];
  void* converter_buffer;  // 256
  char text_264[16];
  char device[8];  // the output device, from the DEVICE option
  char text_288[72];
  char colour_name[16];  // 360: handed to the graph template
  char text_376[8];      // "8.00    "
  uint8_t byte_384;
  uint8_t bytes_385[4];  // 10, 1, 13, 5
  uint8_t pad_389[3];
  char text_392[8];
  char text_400[16];
  char text_416[8];
  char text_424[8];  // "DEFAULT "
  char text_432[8];
  char template_name[16];  // 440: handed to the graph template
  char font_name[8];       // 456: "HWSYS" selects the long font name at 3618
  char text_464[8];        // "DEFAULT "
  char text_472[16];
  char text_488[16];
  char text_504[8];  // "LOCAL   "
  char text_512[8];  // "QORHEB  "
  char text_520[24];
  char text_544[8];  // "WORK    "
  uint8_t pad_552[16];
  int16_t values_568[13];  // -1 each
  int16_t value_594;       // 1200
  uint8_t pad_596[12];
  int16_t value_608;        // 2
  int16_t value_610;        // -1
  int16_t unit_612;         // a unit code, 4
  int16_t unit_letter_614;  // the default unit letter in its low byte
  uint8_t pad_616[20];
  int16_t value_636;  // 3
  uint8_t pad_638[4];
  int16_t value_642;         // 20
  int16_t text_height_unit;  // 644
  uint8_t pad_646[8];
  int16_t value_654;  // 3
  int16_t value_656;  // 3
  uint8_t pad_658[6];
  int16_t value_664;  // 3
  int16_t value_666;  // 3
  uint8_t pad_668[86];
  char name_stamp[4];  // 754: date stamp of the last graph entry name
  uint8_t flags_758;   // 0x20 asks for a border around the graph
  uint8_t byte_759;
  uint8_t flags_760;
  uint8_t flags_761;
  uint8_t byte_762;
  char text_763[4];
  char letter_767;            // "N"
  char letter_768;            // "G"
  uint8_t accessible_switch;  // 769: not 0 when accessible graphs are asked for
  char border_colour[16];     // 770: the graph border's colour, blank padded
  // 786: bit 0 on (the default): a graph's description may serve as its
  // image's alternative text.
  uint8_t description_switch;
  uint8_t pad_787[573];
  int32_t width_pixels;   // 1360
  int32_t height_pixels;  // 1364
  uint8_t pad_1368[1077];
  uint8_t option_2445;  // a yes/no option handed to the graph template
  uint8_t pad_2446[26];
  void* buffer_2472;
  uint8_t pad_2480[8];
  void* buffer_2488;
  uint8_t pad_2496[8];
  void* buffer_2504;
  uint8_t pad_2512[8];
  void* buffer_2520;
  uint8_t pad_2528[8];
  void* buffer_2536;
  uint8_t pad_2544[1064];
  void* buffer_3608;
  int16_t long_font_length;  // 3616
  char long_font_name[256];  // 3618
  uint8_t pad_3874[517];
  char name_4391[8];  // handed to the graph template
  uint8_t pad_4399[259];
  uint8_t byte_4658;  // 1
  uint8_t pad_4659[3];
  // The image flags: 0x20 an unknown colour name here is replaced by the
  // default; 0x40 and 0x80 set by the image writer.
  uint8_t flags_4662;
  uint8_t pad_4663[4];
  uint8_t byte_4667;  // 1
  uint8_t pad_4668[776];
  int16_t text_5444_length;
  char text_5446[258];
  void* name_table;           // 5704: the name table in which the block is filed
  uint8_t statistic_columns;  // 5712: percent and mean text columns beside the bars
  uint8_t pad_5713[15];
  int32_t image_name_length;  // 5728
  uint32_t pad_5732;
  void* image_name;  // 5736: the background image name
  uint8_t pad_5744[32];
  int32_t image_setting;  // 5776: a background image setting, 1
  uint8_t pad_5780[532];
  void* style_context;  // 6312: used by texture_location_resolve
  uint8_t pad_6320[36];
  uint8_t option_6356;
  uint8_t pad_6357[11];
};
static_assert(sizeof(GraphOptionsBlock) == 6368);
static_assert(offsetof(GraphOptionsBlock, border_colour) == 770);
static_assert(offsetof(GraphOptionsBlock, width_pixels) == 1360);
inline constexpr uint8_t kDescriptionAsAlt = 0x1;
inline constexpr uint8_t kImageWriterFlags = 0xC0;
static_assert(offsetof(GraphOptionsBlock, unit_letter_614) == 614);
static_assert(offsetof(GraphOptionsBlock, statistic_columns) == 5712);
static_assert(offsetof(GraphOptionsBlock, converter_count) == 4);
static_assert(offsetof(GraphOptionsBlock, width_inches) == 8);
static_assert(offsetof(GraphOptionsBlock, height_inches) == 16);
static_assert(offsetof(GraphOptionsBlock, value_24) == 24);
static_assert(offsetof(GraphOptionsBlock, text_height) == 72);
static_assert(offsetof(GraphOptionsBlock, value_96) == 96);
static_assert(offsetof(GraphOptionsBlock, name_counter) == 136);
static_assert(offsetof(GraphOptionsBlock, buffer_144) == 144);
static_assert(offsetof(GraphOptionsBlock, buffer_168) == 168);
static_assert(offsetof(GraphOptionsBlock, converter_buffer) == 256);
static_assert(offsetof(GraphOptionsBlock, text_264) == 264);
static_assert(offsetof(GraphOptionsBlock, device) == 280);
static_assert(offsetof(GraphOptionsBlock, colour_name) == 360);
static_assert(offsetof(GraphOptionsBlock, text_376) == 376);
static_assert(offsetof(GraphOptionsBlock, bytes_385) == 385);
static_assert(offsetof(GraphOptionsBlock, text_392) == 392);
static_assert(offsetof(GraphOptionsBlock, text_424) == 424);
static_assert(offsetof(GraphOptionsBlock, text_432) == 432);
static_assert(offsetof(GraphOptionsBlock, template_name) == 440);
static_assert(offsetof(GraphOptionsBlock, font_name) == 456);
static_assert(offsetof(GraphOptionsBlock, text_464) == 464);
static_assert(offsetof(GraphOptionsBlock, text_504) == 504);
static_assert(offsetof(GraphOptionsBlock, text_512) == 512);
static_assert(offsetof(GraphOptionsBlock, text_520) == 520);
static_assert(offsetof(GraphOptionsBlock, text_544) == 544);
static_assert(offsetof(GraphOptionsBlock, values_568) == 568);
static_assert(offsetof(GraphOptionsBlock, value_594) == 594);
static_assert(offsetof(GraphOptionsBlock, value_608) == 608);
static_assert(offsetof(GraphOptionsBlock, unit_612) == 612);
static_assert(offsetof(GraphOptionsBlock, value_636) == 636);
static_assert(offsetof(GraphOptionsBlock, value_642) == 642);
static_assert(offsetof(GraphOptionsBlock, text_height_unit) == 644);
static_assert(offsetof(GraphOptionsBlock, value_654) == 654);
static_assert(offsetof(GraphOptionsBlock, value_664) == 664);
static_assert(offsetof(GraphOptionsBlock, name_stamp) == 754);
static_assert(offsetof(GraphOptionsBlock, flags_758) == 758);
static_assert(offsetof(GraphOptionsBlock, flags_760) == 760);
static_assert(offsetof(GraphOptionsBlock, text_763) == 763);
static_assert(offsetof(GraphOptionsBlock, letter_767) == 767);
static_assert(offsetof(GraphOptionsBlock, letter_768) == 768);
static_assert(offsetof(GraphOptionsBlock, width_pixels) == 1360);
static_assert(offsetof(GraphOptionsBlock, height_pixels) == 1364);
static_assert(offsetof(GraphOptionsBlock, option_2445) == 2445);
static_assert(offsetof(GraphOptionsBlock, buffer_2472) == 2472);
static_assert(offsetof(GraphOptionsBlock, buffer_2488) == 2488);
static_assert(offsetof(GraphOptionsBlock, buffer_2504) == 2504);
static_assert(offsetof(GraphOptionsBlock, buffer_2520) == 2520);
static_assert(offsetof(GraphOptionsBlock, buffer_2536) == 2536);
static_assert(offsetof(GraphOptionsBlock, buffer_3608) == 3608);
static_assert(offsetof(GraphOptionsBlock, long_font_length) == 3616);
static_assert(offsetof(GraphOptionsBlock, long_font_name) == 3618);
static_assert(offsetof(GraphOptionsBlock, name_4391) == 4391);
static_assert(offsetof(GraphOptionsBlock, byte_4658) == 4658);
static_assert(offsetof(GraphOptionsBlock, flags_4662) == 4662);
static_assert(offsetof(GraphOptionsBlock, byte_4667) == 4667);
static_assert(offsetof(GraphOptionsBlock, text_5444_length) == 5444);
static_assert(offsetof(GraphOptionsBlock, text_5446) == 5446);
static_assert(offsetof(GraphOptionsBlock, name_table) == 5704);
static_assert(offsetof(GraphOptionsBlock, image_name_length) == 5728);
static_assert(offsetof(GraphOptionsBlock, image_name) == 5736);
static_assert(offsetof(GraphOptionsBlock, image_setting) == 5776);
static_assert(offsetof(GraphOptionsBlock, style_context) == 6312);
static_assert(offsetof(GraphOptionsBlock, option_6356) == 6356);

// --- graph library entry (made by the host) and its colour record
// A colour substitution: a style colour name and the name used instead.
struct ColourSubstitution {
  char from[16];
  char to[16];
};
// The colour record: the default colour, then `count` substitutions.
struct ColourRecord {
  char default_colour[16];
  int32_t count;
  uint8_t default_legend;  // nonzero: converters make a legend nobody asked for (an area
                           // bar chart's subgroups get one)
  uint8_t unused[3];
};
static_assert(sizeof(ColourRecord) == 24);
inline const ColourSubstitution* colour_record_pairs(const ColourRecord* r) {
  return reinterpret_cast<const ColourSubstitution*>(r + 1);
}

// A colour name already warned about (message 280/5), kept on the library
// entry so that each name is warned once.
struct WarnedColourNode {
  int16_t length;
  char name[256];
  uint8_t unused[6];
  WarnedColourNode* next;
};
static_assert(sizeof(WarnedColourNode) == 272);
static_assert(offsetof(WarnedColourNode, next) == 264);

struct GraphLibraryEntry {
  uint8_t* graph_record;  // the graph record of the graph conversion
  uint8_t* unused_8;
  uint8_t* style_record;  // 16: its byte 432 holds the bits 0x10 and 0x01
  ColourRecord* colours;  // 24: substitutions and the default colour
  uint8_t* unused_32[2];
  GraphOptionsBlock* options;  // 48: filled by graph_options_block_get when null
  WarnedColourNode* warned;    // 56: names warned about with 280/5
};
static_assert(sizeof(GraphLibraryEntry) == 64);
static_assert(offsetof(GraphLibraryEntry, style_record) == 16);
static_assert(offsetof(GraphLibraryEntry, colours) == 24);
static_assert(offsetof(GraphLibraryEntry, options) == 48);

// Positions in the host's graph record and style record that the colour
// resolution reads; their meaning is the host's.
inline constexpr size_t kGraphRecordSize = 848;
inline constexpr size_t kGraphRecordCount = 740;  // 32-bit
inline constexpr size_t kGraphRecordMode = 792;   // 32-bit mode word
inline constexpr size_t kGraphRecordFlags = 842;  // bit 0x40: 280/71 issued
inline constexpr uint8_t kGraphColourWarned = 0x40;
inline constexpr size_t kStyleRecordSize = 440;
inline constexpr size_t kStyleRecordFlags = 432;

// --- device descriptions read from the device catalogs
struct DeviceRecord {
  char name[8];
  char description[40];
  uint8_t host_part[128];
  uint32_t device_class;  // 176
  uint8_t rest[76];
};
static_assert(sizeof(DeviceRecord) == 256);
static_assert(offsetof(DeviceRecord, device_class) == 176);

// Device classes the graph views act on; 0 means no description was found.
inline constexpr uint32_t DEVICE_CONTROL = 7200;
inline constexpr uint32_t DEVICE_CONTROL_IMAGE = 7201;
inline constexpr uint32_t DEVICE_APPLET = 7202;
inline constexpr uint32_t DEVICE_APPLET_IMAGE = 7203;

}  // namespace qor
