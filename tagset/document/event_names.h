// The markup events of the built-in vocabulary: 332 names whose position is
// their event number, a contract between every module that fires events by
// number; and the DocumentEventTable a document builds from them.
#pragma once
#include <cstdint>
#include <string_view>

#include "common/abi/document.h"
#include "common/abi/status.h"

namespace qor::tagset {

struct EventName {
  const char* text;  // NUL terminated; readers use the length
  uint64_t length;
};

// The names by event number. The module's two readers (the document and the
// output driver) both build their tables from this one list.
extern const EventName kEventNames[kEventNameCount];

// Fills a DocumentEventTable of kEventNameCount entries: each built-in name,
// its length and no cached event.
void event_table_fill(DocumentEventEntry* table);

// Allocates a DocumentEventTable from `allocator` and fills it; null when
// there is no room.
DocumentEventEntry* event_table_build(HostAllocator* allocator);

}  // namespace qor::tagset
