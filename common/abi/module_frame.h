// The records through which the host finds a loaded module: the image
// information record that rur_main returns, the version record inside it, and
// the module record that names the module and its class dispatcher. The host
// reads all three by position, so every offset is fixed.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/abi/class_register.h"
#include "common/abi/host_vector.h"
#include "common/abi/status.h"

namespace qor {

// A module's class dispatcher: a flag (0 for the load-time call) and the
// address of a cell that holds the request's address.
using ClassDispatcher = Status (*)(int32_t flag, ClassRequest** request_cell);

// The exported entries, as the host calls them.
struct ImageInfoRecord;
using RurMainFn = ImageInfoRecord* (*)(HostVector* vector, void* module_data);
using VersionCopyFn = int32_t (*)(void* out);

inline constexpr char kImageMarker[] = "QOR_Image_Information=";  // 22 characters
inline constexpr uint32_t kImageMagic = 0xB0BDEBEDu;
inline constexpr uint32_t kImageWordEight = 8;
inline constexpr char kImageLevel[] = "001";

// Twenty-five eight-byte entries. Entry 4 and the zero entries are values;
// the others are addresses of NUL-terminated texts (entries 6 to 8 point at
// opaque stamp bytes).
struct VersionRecord {
  const char* release_stamp;    // 1: 18 characters
  const char* build_stream;     // 2
  const char* empty3;           // 3
  uint64_t build_time;          // 4: seconds since 1 January 1970, UTC
  const char* component_area;   // 5: "graph", "cbase" or "base"
  const void* build_stamps[3];  // 6 to 8
  const char* empty9;           // 9
  const char* version_word;     // 10: "version"
  const char* separator;        // 11: "::"
  const char* empty12;          // 12
  const char* hotfix_key;       // 13: "QOR_VERSION_HOTFIX_NUMBER=", blanks to 64
  const char* coded_text;       // 14: empty, or the tagset module's 25-character text
  const char* image_key;        // 15: a tag ending in "=", blanks to 64
  const char* platform;         // 16: 5 characters
  const char* build_date_time;  // 17: "Www Mmm d hh:mm:ss ZZZ yyyy"
  uint64_t zero[8];             // 18 to 25
};
static_assert(sizeof(VersionRecord) == 200);
static_assert(offsetof(VersionRecord, build_time) == 24);
static_assert(offsetof(VersionRecord, component_area) == 32);
static_assert(offsetof(VersionRecord, build_stamps) == 40);
static_assert(offsetof(VersionRecord, version_word) == 72);
static_assert(offsetof(VersionRecord, separator) == 80);
static_assert(offsetof(VersionRecord, hotfix_key) == 96);
static_assert(offsetof(VersionRecord, coded_text) == 104);
static_assert(offsetof(VersionRecord, image_key) == 112);
static_assert(offsetof(VersionRecord, platform) == 120);
static_assert(offsetof(VersionRecord, build_date_time) == 128);
static_assert(offsetof(VersionRecord, zero) == 136);

// What zqvercn1 copies: the version record and the zero word after it.
inline constexpr size_t kVersionCopySize = sizeof(VersionRecord) + 8;

struct ImageInfoRecord {
  char marker[24];                 // "QOR_Image_Information=", two NULs
  uint32_t magic;                  // 0xB0BDEBED
  uint32_t word_eight;             // 8
  char version[6];                 // 4 characters, NUL padded
  char release_stamp[20];          // 16 characters, NUL padded
  char build_date[30];             // "Mmm dd yyyy", NUL padded
  const void* const* module_list;  // address of module_record below
  const char* notice;              // the module's notice line
  char level[8];                   // "001", NUL padded
  const void* module_record;       // the ModuleRecord; the list ends with list_end
  uint64_t list_end;               // 0
  VersionRecord version_record;
  uint64_t after_version;  // 0
};
static_assert(sizeof(ImageInfoRecord) == 336);
static_assert(offsetof(ImageInfoRecord, magic) == 24);
static_assert(offsetof(ImageInfoRecord, word_eight) == 28);
static_assert(offsetof(ImageInfoRecord, version) == 32);
static_assert(offsetof(ImageInfoRecord, release_stamp) == 38);
static_assert(offsetof(ImageInfoRecord, build_date) == 58);
static_assert(offsetof(ImageInfoRecord, module_list) == 88);
static_assert(offsetof(ImageInfoRecord, notice) == 96);
static_assert(offsetof(ImageInfoRecord, level) == 104);
static_assert(offsetof(ImageInfoRecord, module_record) == 112);
static_assert(offsetof(ImageInfoRecord, list_end) == 120);
static_assert(offsetof(ImageInfoRecord, version_record) == 128);
static_assert(offsetof(ImageInfoRecord, after_version) == 328);

// One entry of a module record (48 bytes).
struct ModuleEntry {
  uint16_t zero0;   // 0
  uint16_t kind;    // 0xFFFF for the module's own entry, 1 for a second entry
  uint32_t word4;   // 0x400 (0 in a second entry)
  uint32_t word8;   // 0x400 (0x1000 in a second entry)
  char name[8];     // lower case, blank padded
  uint32_t zero20;  // 0
  ClassDispatcher dispatcher;
  uint32_t word32;        // 4 (1 in a second entry)
  uint32_t word36;        // 9683
  uint32_t module_value;  // particular to the module (and to a second entry)
  uint32_t word44;        // 15
};
static_assert(sizeof(ModuleEntry) == 48);
static_assert(offsetof(ModuleEntry, kind) == 2);
static_assert(offsetof(ModuleEntry, word4) == 4);
static_assert(offsetof(ModuleEntry, word8) == 8);
static_assert(offsetof(ModuleEntry, name) == 12);
static_assert(offsetof(ModuleEntry, zero20) == 20);
static_assert(offsetof(ModuleEntry, dispatcher) == 24);
static_assert(offsetof(ModuleEntry, word32) == 32);
static_assert(offsetof(ModuleEntry, word36) == 36);
static_assert(offsetof(ModuleEntry, module_value) == 40);
static_assert(offsetof(ModuleEntry, word44) == 44);

inline constexpr uint16_t kModuleEntryOwn = 0xFFFF;
inline constexpr uint16_t kModuleEntrySecond = 1;

using ReturnOneFn = int32_t (*)();

// The part of a module record that follows its entries.
struct ModuleTail {
  ReturnOneFn first;   // returns 1
  const void* hook;    // the module's binding of host_module_record_hook
  ReturnOneFn second;  // returns 1
  uint32_t three;      // 3
  uint32_t unused;
};
static_assert(sizeof(ModuleTail) == 32);

// A module record with one entry (four modules) or two (the script module).
template <int Entries>
struct ModuleRecordOf {
  ModuleEntry entries[Entries];
  ModuleTail tail;
};
using ModuleRecord = ModuleRecordOf<1>;
using ModuleRecord2 = ModuleRecordOf<2>;
static_assert(offsetof(ModuleRecord, tail.first) == 48);
static_assert(offsetof(ModuleRecord, tail.hook) == 56);
static_assert(offsetof(ModuleRecord, tail.second) == 64);
static_assert(offsetof(ModuleRecord, tail.three) == 72);
static_assert(offsetof(ModuleRecord2, entries[1]) == 48);
static_assert(offsetof(ModuleRecord2, entries[1].name) == 60);
static_assert(offsetof(ModuleRecord2, entries[1].dispatcher) == 72);
static_assert(offsetof(ModuleRecord2, entries[1].word32) == 80);
static_assert(offsetof(ModuleRecord2, entries[1].word44) == 92);
static_assert(offsetof(ModuleRecord2, tail.first) == 96);
static_assert(offsetof(ModuleRecord2, tail.hook) == 104);
static_assert(offsetof(ModuleRecord2, tail.second) == 112);
static_assert(offsetof(ModuleRecord2, tail.three) == 120);

// The graph module's converter table: four zero words, then fourteen entry
// points. Entry 0 forwards to the host; entries 1 to 13 are the converters,
// which take one to four of the arguments (the classic procedure's records).
using ConverterEntry = Status (*)(void* first, void* a, void* b, void* c);
inline constexpr uint32_t kConverterVectorId = 0x40115;
inline constexpr uint32_t kConverterEntryCount = 14;
struct GraphConverterTable {
  uint64_t zero[4];
  ConverterEntry entries[kConverterEntryCount];
};
static_assert(sizeof(GraphConverterTable) == 4 * 8 + kConverterEntryCount * 8);
static_assert(offsetof(GraphConverterTable, entries) == 32);

}  // namespace qor
