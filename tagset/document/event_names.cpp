/*
 * Builds a document's event table with one pool allocation followed by a fill, so a failed
 * allocation returns null before any entry is written.
 */
#include "tagset/document/event_names.h"

#include <cstring>

#include "common/support.h"

namespace qor::tagset {

void event_table_fill(DocumentEventEntry* table) {
  for (int32_t i = 0; i < kEventNameCount; ++i) {
    DocumentEventEntry& e = table[i];
    // The copy adds no terminator; `length` marks where the name ends.
    std::memcpy(e.name, kEventNames[i].text, kEventNames[i].length);
    e.length = static_cast<int32_t>(kEventNames[i].length);
    e.event = nullptr;
  }
}

DocumentEventEntry* event_table_build(HostAllocator* allocator) {
  auto* table = static_cast<DocumentEventEntry*>(pool_alloc(allocator, kEventTableBytes, 4));
  if (table != nullptr) event_table_fill(table);
  return table;
}

}  // namespace qor::tagset
