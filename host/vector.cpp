// Builds the host vector: the service tables from the service list, the case
// and character-class tables, the task record and the allocator.
#include <array>
#include <cctype>
#include <mutex>

#include "common/host.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/services.h"

namespace qor::host {
namespace {

struct Slot {
  uint32_t table, entry;
};
// Expands the service list into its table and entry numbers alone, so that they can be checked at
// compile time.
constexpr Slot kSlots[] = {
#define HOST_SERVICE(table, entry, result, name, params) {table, entry},
#include "common/host_services.def"
#undef HOST_SERVICE
};

// Compares each slot with those after it. A repeated pair would otherwise let the later service
// silently replace the earlier one in fill_tables.
constexpr bool slots_valid() {
  for (size_t i = 0; i < std::size(kSlots); ++i) {
    if (kSlots[i].table == HT_RESERVED || kSlots[i].table >= HT_COUNT) return false;
    if (kSlots[i].entry >= kHostTableEntries) return false;
    for (size_t j = i + 1; j < std::size(kSlots); ++j) {
      if (kSlots[i].table == kSlots[j].table && kSlots[i].entry == kSlots[j].entry) return false;
    }
  }
  return true;
}
static_assert(slots_valid(), "host service list: a table/entry pair is repeated or out of range");

// Holds everything the vector points into, so it must stay at one address for as long as the
// vector is in use.
struct VectorStorage {
  std::array<std::array<void*, kHostTableEntries>, HT_COUNT> entries{};
  std::array<void* const*, HT_COUNT> tables{};
  std::array<uint8_t, HT_COUNT> used{};
  std::array<uint8_t, 256> upper{};
  std::array<uint8_t, 256> classes{};
  TaskRecord task{};
  HostVector vector{};
};

VectorStorage& storage() {
  static VectorStorage s;
  return s;
}

// The static_cast to the listed signature makes a service whose definition disagrees with the list
// fail to compile, before its type is lost in the void pointer. Entries the list does not name
// stay null.
void fill_tables(VectorStorage& s) {
#define HOST_SERVICE(table, entry, result, name, params) \
  s.entries[table][entry] =                              \
      reinterpret_cast<void*>(static_cast<result(*) params>(&::qor::hostimpl::name));
#include "common/host_services.def"
#undef HOST_SERVICE
  for (uint32_t t = 0; t < HT_COUNT; ++t) s.tables[t] = s.entries[t].data();
}

void fill_case_tables(VectorStorage& s) {
  for (int c = 0; c < 256; ++c) {
    const bool ascii = c < 128;
    // Bytes from 128 up map to themselves and get no class bits, so parts of multi-byte characters
    // are left alone; 'a' (0x61) maps to 0x41.
    s.upper[c] = static_cast<uint8_t>(ascii ? std::toupper(c) : c);
    uint8_t bits = 0;
    if (ascii && std::isalpha(c)) bits |= std::isupper(c) ? 0x01 : 0x02;
    if (ascii && std::isdigit(c)) bits |= CC_DIGIT;
    if (ascii && std::isspace(c)) bits |= CC_SPACE;
    if (ascii && std::isxdigit(c)) bits |= CC_HEX;
    s.classes[c] = bits;
  }
}

}  // namespace

// Hands out the same vector as host_start but does not fill it, so host_start must have run first.
HostVector* host_vector() {
  return &storage().vector;
}

HostVector* host_start() {
  static std::once_flag once;
  // Later calls skip the setup and return the same vector; concurrent first calls wait until it is
  // done.
  std::call_once(once, [] {
    VectorStorage& s = storage();
    fill_tables(s);
    fill_case_tables(s);
    s.task.handle = task_handle();
    s.task.name_table = nullptr;
    s.task.allocator = host_allocator();
    HostVector& v = s.vector;
    v.tables = s.tables.data();
    v.used = s.used.data();
    v.table_count = HT_COUNT;
    v.mode_word = 0;
    v.task = &s.task;
    v.allocator = host_allocator();
    v.upper_table = s.upper.data();
    v.class_table = s.classes.data();
    v.double_byte = nullptr;  // a single-byte host
    v.os = os_services();
    // The vector's fields are all set before this call and before the class and name table setup
    // that follows.
    module_state_set(&v, nullptr);
    classes_start();
    name_tables_start();
  });
  return &storage().vector;
}

}  // namespace qor::host
