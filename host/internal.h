// Pieces of the host that its own files share.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/abi/arg_record.h"
#include "common/abi/class_node.h"
#include "common/abi/class_register.h"
#include "common/abi/host_types.h"
#include "common/abi/host_vector.h"
#include "common/abi/status.h"

namespace qor::host {

HostAllocator* host_allocator();
// An owned text set empty points here instead of at a block of its own
// (capacity 0): most texts a cell or event keeps are empty, and each used
// to cost an allocation. owned_text_release frees a text's block, never
// this one, and leaves the text unset.
char* owned_text_empty();
void owned_text_release(OwnedText* t);
uint64_t live_block_count();
// The most blocks live at once since the last reset (which makes it the
// blocks live then).
uint64_t live_block_peak();
void live_block_peak_reset();
// Blocks the host allocator has handed out since the host started.
uint64_t allocation_count();
void* task_handle();
OsServices* os_services();
void classes_start();
// An object destroyed before the heap pool that holds it leaves the pool;
// a pool attached to an object is destroyed with it.
void heap_pool_forget(void* object);
void heap_pool_attach(void* object, void* pool);
void collections_start();
void text_builder_start();
// How many text builders wait on the free list for reuse: they are not
// live objects, although their memory is kept.
uint64_t text_builder_free_count();
void string_manager_start();
void host_classes_start();

// The function a callback made with host_callback_make wraps; null when freed.
void* callback_function(void* callback);
// The data folder: QOR_DATA_DIR from the environment, else the source tree's.
std::string data_folder();
void name_tables_start();
// Counts the starts of the name tables: what a slot of them held (the colour
// cache, ...) may be gone once the count moved.
uint64_t name_tables_generation();

// Records a message issued by the host itself.
Status host_message(int32_t group, int32_t number, std::initializer_list<std::string_view> inserts);
Status host_message_list(int32_t group, int32_t number, const std::vector<std::string>& inserts);
// Points the next message at a place in a definition text.
void message_location_set(int32_t line, int32_t column);

// Method 522 of TEMPLATE.TEMPLATE: builds the class's grammar and parses.
Status template_compile(void* instance, const BindingData* data, int32_t closure_int, int32_t count,
                        ArgRecord* args);

// Whether the GENERIC option is on: fixed placeholders instead of run
// dates, times and random identifiers.
bool generic_option_on();
// TABLEPAGES: a collecting document's tables are cut into pages.
bool table_pages_on();
// Whether the switch option of that number is on (set, and not 0, NO...).
bool option_flag_on(int32_t number);
// Whether COMPILED_SCRIPTS is on: a script stored with BINARY is compiled.
bool compiled_scripts_on();
bool url_import_on();
// "scheme://...": a URL, which the host never fetches anything from.
bool is_url(std::string_view text);
// The flat-file stream and the script compiler classes.
void script_classes_start();
// The scripted-tagset runner ("rpx"/"lua") and its event class.
void lua_runner_classes_start();

// The run's clock: fixed by clock_set, else the system's local time.
struct ClockTime;
ClockTime clock_now();

// Writes n characters right-aligned in a blank-padded field of `width`
// (not terminated); a text too wide fills the field with "*" and gives
// ST_FIELD_OVERFLOW.
Status field_right_align(const char* text, int32_t n, char* field, int32_t width);

// Upper-cases through the host's case table.
std::string upper(std::string_view text);

// The text of a record that holds a counted text or a string value; false
// for any other record (and for a text whose address is missing).
bool record_text(const ArgRecord* r, std::string_view* out);
// host_string_intern of many texts in one call (the string values of a load).
void string_intern_many(const std::string_view* texts, size_t count, HostString** out);
// The entries of an associative array in the order they were put: name and
// value (empty for any other object).
std::vector<std::pair<std::string, ArgRecord>> collection_named_items(void* object);
bool is_associative_array(const void* object);

// A style gradient text as gradient notation; false for a text that is no
// gradient text.
bool gradient_spec_notation(std::string_view spec, std::string* out);

}  // namespace qor::host
