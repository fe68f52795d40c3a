// The DocumentEventTable a document builds from the built-in event names
// (common/event_names.h).
#pragma once
#include <cstdint>
#include <string_view>

#include "common/abi/document.h"
#include "common/abi/status.h"
#include "common/event_names.h"

namespace qor::tagset {

// Fills a DocumentEventTable of kEventNameCount entries: each built-in name,
// its length and no cached event.
void event_table_fill(DocumentEventEntry* table);

// Allocates a DocumentEventTable from `allocator` and fills it; null when
// there is no room.
DocumentEventEntry* event_table_build(HostAllocator* allocator);

}  // namespace qor::tagset
