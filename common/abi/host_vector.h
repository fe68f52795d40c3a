// The host vector handed to rur_main: the service tables with their used
// flags and the few host records that modules read directly.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/abi/status.h"

namespace qor {

// Service families, one table each. Table numbers are the host's; table 1
// entry 2 is fixed because module records hold the address of its binding.
enum HostTable : uint32_t {
  HT_RESERVED = 0,
  HT_MODULE = 1,     // callbacks, closures, module loading and function vectors
  HT_CLASS = 2,      // the class system
  HT_MEMORY = 3,     // memory pools, per-context slots and a global lock
  HT_STRING = 4,     // strings, case, double-byte text and encodings
  HT_FORMAT = 5,     // text formatting
  HT_MESSAGE = 6,    // messages, log and trace
  HT_OPTION = 7,     // options, named options and the settings store
  HT_FILE = 8,       // file references, paths and streams
  HT_SCANNER = 9,    // the token scanner
  HT_STORE = 10,     // item store, catalogs, parse engine, compiled expressions
  HT_SLOT = 11,      // named slots
  HT_GRAPHICS = 12,  // graphics devices, options, fonts and images
  HT_WINDOW = 13,    // automation and windows
  HT_PROCESS = 14,   // processes, environment, time and unique identifiers
  HT_COUNT = 15,
};
// Entries per service table (numbers up to 1023 are handed out to new services).
inline constexpr uint32_t kHostTableEntries = 1024;

// The host allocator object: its first entry allocates, its second frees.
struct HostAllocator {
  void* (*allocate)(HostAllocator* self, uint64_t size, uint32_t flags, uint64_t extra);
  Status (*free)(HostAllocator* self, void* block, uint64_t size, uint32_t flags);
};

// Allocation flags the modules pass (their meaning is the host's).
inline constexpr uint32_t ALLOC_FLAGGED = 0x2000;
inline constexpr uint32_t ALLOC_SESSION = 0x2004;
inline constexpr uint32_t ALLOC_BYTES = 0x2006;
inline constexpr uint32_t FREE_UNSIZED = 4;

// The current task: its handle is the closure context of class bindings and
// it names the table of the task's named slots.
struct TaskRecord {
  void* handle;
  void* name_table;
  HostAllocator* allocator;
};

// Double-byte text record; absent on a single-byte host.
struct DoubleByteRecord {
  uint8_t double_byte;  // nonzero: name comparisons go to the host
  uint8_t unused[7];
};

// Operating-system services of the host (registry values and the like).
struct OsServices {
  Status (*registry_value)(OsServices* self, const char* key, uint32_t key_length, const char* name,
                           uint32_t name_length, char* out, uint32_t* out_length);
};

struct HostVector {
  void* const* const* tables;  // tables[t][e]
  uint8_t* used;               // one flag per table
  uint32_t table_count;
  uint32_t mode_word;  // nonzero: there is no task record to use
  TaskRecord* task;
  HostAllocator* allocator;
  const uint8_t* upper_table;  // 256-byte case-folding table
  const uint8_t* class_table;  // 256-byte character-class table
  DoubleByteRecord* double_byte;
  OsServices* os;
};

// Character-class bits of the class table.
inline constexpr uint8_t CC_ALNUM = 0x07;
inline constexpr uint8_t CC_DIGIT = 0x04;
inline constexpr uint8_t CC_SPACE = 0x08;
inline constexpr uint8_t CC_HEX = 0x80;

}  // namespace qor
