// The graphics state of a task kept in named slots: the graphics options
// block with its defaults, the graph library entry, names for stored graphs,
// device lookup in the device catalogs and the location of a background
// image.
#pragma once
#include <cstdint>

#include "common/abi/class_register.h"
#include "common/abi/graphics.h"
#include "common/abi/status.h"

namespace qor {

// Slot names in the task's name tables.
inline constexpr char kGraphControlSlot[] = "__GCB_GRAPH";
inline constexpr char kGraphOptionsSlot[] = "__GCB_GOPTIONS";
inline constexpr char kGraphLibrarySlot[] = "__RPX_GSUBLIB";
inline constexpr char kGraphLibrarySlotOld[] = "__GCB_GSUBLIB";

// --- named slots
struct NamedSlot {
  bool found;
  uint32_t id;
  void* owner;  // the table that holds the name
  void* value;  // what the slot holds; null when absent or empty
};
NamedSlot named_slot_find(void* table, const char* name);
// Makes the destructor callback, a slot and the name's binding; the slot is
// still empty.
Status named_slot_create(void* table, const char* name, SlotDestructor destroy, uint32_t* out_id);
void* task_name_table();               // null when there is no task
void* parent_name_table(void* table);  // the table itself when it has no parent
HostAllocator* name_table_allocator(void* table);

// --- the options block
GraphOptionsBlock* graph_options_block_open(uint32_t flags);
GraphOptionsBlock* graph_options_block_get(GraphLibraryEntry* entry, void* table);
GraphOptionsBlock* graph_options_block_create();
void graph_options_block_defaults(GraphOptionsBlock* block);
Status graph_options_block_free(void* table, uint32_t id);

GraphLibraryEntry* graph_library_entry_find(void* table);

// Writes an 8-character name (no NUL) for a stored graph.
void graph_entry_name_make(char* out);

// The device class of an 8-character device name, or 0.
uint32_t device_class_lookup(const char* name);

// Resolves the background image of a style element; 0 none, 1 the name as
// given, 2 joined to the TEXTURELOC location. `out` receives a text from the
// host allocator (flags 0x2006) that the caller frees.
int32_t texture_location_resolve(GraphLibraryEntry* entry, const char* element, int32_t length,
                                 OwnedText* out, int32_t* out_mode, int32_t* out_position);

}  // namespace qor
