// The object table of one save: every string value that the records refer to
// gets one index, the same wherever it is referred to in the save. At the end
// of the save the table is written, in index order, into its own member of
// the item ("_strings_"), where a load finds the texts again.
//
// Member layout: "i" the number of values, then "*c" each value's text.
#include <bit>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "common/abi/host_types.h"
#include "common/host.h"
#include "host/internal.h"
#include "host/services.h"
#include "host/store/store.h"

namespace qor::host {

// The index of each value is found in one flat array of slots (the value's
// address and its index, probed in turn), so that a save of tens of
// thousands of names neither allocates per name nor follows chains of nodes.
struct ObjectTable {
  struct Slot {
    const void* value;  // null: free
    int32_t index;
  };
  void* entry;
  std::string member;
  std::vector<Slot> slots;                // a power of two, at most half full
  std::vector<const HostString*> values;  // index i at values[i - 1]

  static size_t hash(const void* value) {
    // Addresses of values are multiples of 8 and spread widely: a
    // multiplication mixes their middle bits into the top.
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(value) >> 3) * 0x9E3779B97F4A7C15ull);
  }
  void grow() {
    std::vector<Slot> old(slots.empty() ? 256 : slots.size() * 2, Slot{nullptr, 0});
    old.swap(slots);
    for (const Slot& s : old) {
      if (s.value != nullptr) *free_slot(s.value) = s;
    }
  }
  // The slot that holds `value`, else the free slot where it belongs.
  Slot* free_slot(const void* value) {
    const size_t mask = slots.size() - 1;
    const int shift = 64 - std::countr_zero(slots.size());
    size_t i = hash(value) >> shift & mask;
    while (slots[i].value != nullptr && slots[i].value != value) i = (i + 1) & mask;
    return &slots[i];
  }
};

namespace {

std::set<const void*>& live_tables() {
  static std::set<const void*> tables;
  return tables;
}

}  // namespace

ObjectTable* object_table_new(void* entry, std::string_view member) {
  auto* t = new ObjectTable{entry, std::string(member), {}, {}};
  t->grow();
  live_tables().insert(t);
  return t;
}

void object_table_free(ObjectTable* table) {
  if (live_tables().erase(table) != 0) delete table;
}

bool object_table_valid(const void* table) {
  return live_tables().count(table) != 0;
}

Status object_table_index(ObjectTable* table, const void* value, int32_t* out_index) {
  *out_index = 0;
  if (value == nullptr) return ST_OK;
  ObjectTable::Slot* slot = table->free_slot(value);
  if (slot->value == nullptr) {
    if ((table->values.size() + 1) * 2 > table->slots.size()) {
      table->grow();
      slot = table->free_slot(value);
    }
    table->values.push_back(static_cast<const HostString*>(value));
    *slot = ObjectTable::Slot{value, static_cast<int32_t>(table->values.size())};
  }
  *out_index = slot->index;
  return ST_OK;
}

Status object_table_write(ObjectTable* table) {
  void* member = nullptr;
  Status s = hostimpl::host_store_open(table->entry, &member, table->member.data(),
                                       static_cast<int32_t>(table->member.size()), 0,
                                       STORE_OPEN_MEMBER, STORE_WRITE, nullptr);
  if (s < 0) return s;
  s = host_store_write(member, "i", static_cast<int32_t>(table->values.size()));
  for (size_t i = 0; s >= 0 && i < table->values.size(); ++i) {
    const HostString* v = table->values[i];
    s = host_store_write(member, "*c", static_cast<int32_t>(v->length), v->text);
  }
  const Status closed =
      hostimpl::host_store_close(member, s >= 0 ? STORE_CLOSE_KEEP : STORE_CLOSE_DROP);
  return s < 0 ? s : closed;
}

}  // namespace qor::host

namespace qor::hostimpl {

// The index of a string value in the save's object table; 0 for no value.
// A value not yet in the table is added whatever `add` says: the writers
// that pass 0 go on to store the index, and an index that named nothing
// would lose the text.
Status host_store_object_index(void* table, const void* value, int32_t* out_index, int32_t) {
  if (out_index == nullptr) return ST_ARG_REJECTED;
  *out_index = 0;
  if (!host::object_table_valid(table)) return ST_ARG_REJECTED;
  return host::object_table_index(static_cast<host::ObjectTable*>(table), value, out_index);
}

}  // namespace qor::hostimpl
