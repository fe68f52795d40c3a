// The graphics system as far as the modules need it: start-up, which files
// the task's graph control block; graph library entries for tests and the
// driver; display colours and window sessions, of which this machine has
// none.
#include <atomic>
#include <cstring>

#include "host/host.h"
#include "host/internal.h"
#include "host/services.h"

namespace qor::host {
namespace {

std::atomic<bool> g_init_fails{false};

constexpr char kControlBlockName[] = "__GCB_GRAPH";

void* host_block(size_t size) {
  return host_allocator()->allocate(host_allocator(), size, ALLOC_BYTES, 0);
}
void host_block_free(void* block) {
  host_allocator()->free(host_allocator(), block, 0, FREE_UNSIZED);
}

Status control_block_free(void* table, uint32_t id) {
  host_block_free(named_slot_value(table, id));
  return ST_OK;
}

// The library entry owns its records and the list of names warned about.
void library_entry_release(GraphLibraryEntry* entry) {
  if (entry == nullptr) return;
  for (WarnedColourNode* n = entry->warned; n != nullptr;) {
    WarnedColourNode* next = n->next;
    host_block_free(n);
    n = next;
  }
  host_block_free(entry->graph_record);
  host_block_free(entry->style_record);
  host_block_free(entry->colours);
  host_block_free(entry);
}
Status library_entry_free(void* table, uint32_t id) {
  library_entry_release(static_cast<GraphLibraryEntry*>(named_slot_value(table, id)));
  return ST_OK;
}

void blank_name(char* field, std::string_view text) {
  std::memset(field, ' ', 16);
  std::memcpy(field, text.data(), text.size() < 16 ? text.size() : 16);
}

}  // namespace

void graphics_init_fail(bool fail) {
  g_init_fails = fail;
}

GraphLibraryEntry* graph_library_install(std::string_view slot_name,
                                         std::string_view default_colour,
                                         const std::vector<ColourPair>& substitutions) {
  auto* entry = static_cast<GraphLibraryEntry*>(host_block(sizeof(GraphLibraryEntry)));
  entry->graph_record = static_cast<uint8_t*>(host_block(kGraphRecordSize));
  entry->style_record = static_cast<uint8_t*>(host_block(kStyleRecordSize));
  entry->colours = static_cast<ColourRecord*>(
      host_block(sizeof(ColourRecord) + substitutions.size() * sizeof(ColourSubstitution)));
  blank_name(entry->colours->default_colour, default_colour);
  entry->colours->count = static_cast<int32_t>(substitutions.size());
  auto* pairs = const_cast<ColourSubstitution*>(colour_record_pairs(entry->colours));
  for (size_t i = 0; i < substitutions.size(); ++i) {
    blank_name(pairs[i].from, substitutions[i].from);
    blank_name(pairs[i].to, substitutions[i].to);
  }
  if (named_slot_put(name_table_task(), slot_name, entry, &library_entry_free) < 0) {
    library_entry_release(entry);
    return nullptr;
  }
  return entry;
}

}  // namespace qor::host

namespace qor::hostimpl {

// Files the task's control block on first use. The cell's first word names
// the table that holds it.
int32_t host_graphics_init(void** cell, uint32_t) {
  if (host::g_init_fails) return 1;
  void* table = host::name_table_task();
  if (table == nullptr) return 1;
  uint32_t id = 0;
  void* owner = nullptr;
  if (host_named_id_find(table, 0, host::kControlBlockName, sizeof host::kControlBlockName - 1, &id,
                         &owner) < 0 ||
      owner != table) {
    void* block = host::host_block(sizeof(GraphControlBlock));
    if (block == nullptr) return 1;
    if (host::named_slot_put(table, host::kControlBlockName, block, &host::control_block_free) <
        0) {
      host::host_block_free(block);
      return 1;
    }
  }
  if (cell != nullptr && cell[0] == nullptr) cell[0] = table;
  return 0;
}

// No windowing system: display colours cannot be had.
Status host_display_color_get(int32_t, uint16_t* out_intensities) {
  if (out_intensities != nullptr) std::memset(out_intensities, 0, 3 * sizeof(uint16_t));
  return ST_NOT_FOUND;
}
void* host_window_record_get(void*) {
  return nullptr;
}
Status host_window_session_begin(void*, int32_t) {
  return ST_NOT_FOUND;
}
Status host_window_session_end(void*) {
  return ST_OK;
}

// No graphics system answers symbol queries here: the answer area stays as
// the caller cleared it.
Status host_graph_template_query(void*, void*, void*, void* const*, int32_t*, void*) {
  return ST_OK;
}

}  // namespace qor::hostimpl
