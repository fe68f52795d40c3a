/*
 * Keeps a task's graphics options in one block, reached through named slots in the host's name
 * tables. The control block caches the address of the options block, which is filed in the parent
 * table with graph_options_block_free as its destructor. Freeing clears the slot and the cached
 * addresses before the memory goes back. Stored graph names rely on a stamp and counter in the
 * block, and background images on its style context. Device lookup uses none of this and searches
 * the device catalogs directly.
 */
#include "common/graph_options.h"

#include <cstring>
#include <iterator>

#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/scratch.h"
#include "common/support.h"

namespace qor {

// --- named slots

namespace {

int32_t name_length(const char* name) {
  return static_cast<int32_t>(std::strlen(name));
}

}  // namespace

NamedSlot named_slot_find(void* table, const char* name) {
  NamedSlot slot{false, 0, nullptr, nullptr};
  if (table == nullptr) return slot;
  if (host_named_id_find(table, 0, name, name_length(name), &slot.id, &slot.owner) < 0) {
    return slot;
  }
  // A slot that exists but is empty still counts as found, with a null value; options_block_file
  // treats that case differently from an absent name.
  slot.found = true;
  if (slot.owner == nullptr) slot.owner = table;
  slot.value = named_slot_value(slot.owner, slot.id);
  return slot;
}

Status named_slot_create(void* table, const char* name, SlotDestructor destroy, uint32_t* out_id) {
  void* callback = nullptr;
  // The slot is allocated with the callback and the name is bound to the slot's id, which fixes
  // the order. An error in either of the first two steps returns before the name is bound.
  Status s = host_callback_make(reinterpret_cast<void*>(destroy), &callback, table, g_module_data);
  if (s < 0) return s;
  s = host_slot_alloc(table, out_id, 0, callback);
  if (s < 0) return s;
  host_named_id_bind(table, 1, name, name_length(name), *out_id);
  return ST_OK;
}

void* task_name_table() {
  if (g_host == nullptr || g_host->mode_word != 0 || g_host->task == nullptr) return nullptr;
  return g_host->task->name_table;
}

void* parent_name_table(void* table) {
  if (table == nullptr) return nullptr;
  NameTableHeader* parent = static_cast<NameTableHeader*>(table)->parent;
  return parent != nullptr ? parent : table;
}

HostAllocator* name_table_allocator(void* table) {
  // A null table or one without an allocator falls back on the host's own. The options block is
  // allocated and released through the slot owner's answer, so both sides must keep passing that
  // table.
  HostAllocator* a = table != nullptr ? static_cast<NameTableHeader*>(table)->allocator : nullptr;
  return a != nullptr ? a : g_host->allocator;
}

// --- the options block

namespace {

enum class Fill : uint8_t { I16, I32, F64, Byte, Bits, Text };
struct OptionDefault {
  uint16_t offset;
  uint16_t width;  // bytes; an I16 row fills width / 2 values
  Fill fill;
  double number;
  const char* text;  // blank padded to the width
};

// The defaults a module stores in a new block; every other byte is 0.
constexpr OptionDefault kOptionDefaults[] = {
    {0, 2, Fill::I16, 1, nullptr},       {24, 8, Fill::F64, -1.0, nullptr},
    {72, 8, Fill::F64, -1.0, nullptr},   {80, 8, Fill::F64, -1.0, nullptr},
    {88, 8, Fill::F64, 0.0625, nullptr}, {96, 8, Fill::F64, -0.0625, nullptr},
    {264, 112, Fill::Text, 0, ""},       {376, 8, Fill::Text, 0, "8.00"},
    {385, 1, Fill::Byte, 10, nullptr},   {386, 1, Fill::Byte, 1, nullptr},
    {387, 1, Fill::Byte, 13, nullptr},   {388, 1, Fill::Byte, 5, nullptr},
    {392, 8, Fill::Text, 0, ""},         {400, 16, Fill::Text, 0, ""},
    {416, 8, Fill::Text, 0, ""},         {424, 8, Fill::Text, 0, "DEFAULT"},
    {432, 32, Fill::Text, 0, ""},        {464, 8, Fill::Text, 0, "DEFAULT"},
    {472, 16, Fill::Text, 0, ""},        {488, 16, Fill::Text, 0, ""},
    {504, 8, Fill::Text, 0, "LOCAL"},    {512, 8, Fill::Text, 0, "QORHEB"},
    {520, 24, Fill::Text, 0, ""},        {544, 8, Fill::Text, 0, "WORK"},
    {568, 26, Fill::I16, -1, nullptr},   {594, 2, Fill::I16, 1200, nullptr},
    {608, 2, Fill::I16, 2, nullptr},     {610, 2, Fill::I16, -1, nullptr},
    {612, 2, Fill::I16, 4, nullptr},     {636, 2, Fill::I16, 3, nullptr},
    {642, 2, Fill::I16, 20, nullptr},    {654, 2, Fill::I16, 3, nullptr},
    {656, 2, Fill::I16, 3, nullptr},     {664, 2, Fill::I16, 3, nullptr},
    {666, 2, Fill::I16, 3, nullptr},     {758, 1, Fill::Bits, 0x4A, nullptr},
    {760, 1, Fill::Bits, 0x07, nullptr}, {761, 1, Fill::Bits, 0x88, nullptr},
    {763, 4, Fill::Text, 0, ""},         {767, 1, Fill::Text, 0, "N"},
    {768, 1, Fill::Text, 0, "G"},        {770, 16, Fill::Text, 0, ""},
    {786, 1, Fill::Bits, 0x01, nullptr}, {4658, 1, Fill::Byte, 1, nullptr},
    {4667, 1, Fill::Byte, 1, nullptr},   {5776, 4, Fill::I32, 1, nullptr},
};

void default_apply(uint8_t* bytes, const OptionDefault& d) {
  uint8_t* at = bytes + d.offset;
  switch (d.fill) {
    case Fill::I16:
      // The width counts bytes, so the row at offset 568 with width 26 stores thirteen values of
      // -1.
      for (uint16_t i = 0; i < d.width; i += 2) {
        const int16_t v = static_cast<int16_t>(d.number);
        std::memcpy(at + i, &v, 2);
      }
      break;
    case Fill::I32: {
      const int32_t v = static_cast<int32_t>(d.number);
      std::memcpy(at, &v, 4);
      break;
    }
    case Fill::F64:
      std::memcpy(at, &d.number, 8);
      break;
    case Fill::Byte:
      *at = static_cast<uint8_t>(d.number);
      break;
    case Fill::Bits:
      *at |= static_cast<uint8_t>(d.number);
      break;
    case Fill::Text:
      // The width is filled to its end: "DEFAULT" in 8 bytes gets one trailing blank, "8.00" gets
      // four.
      blank_pad_copy(d.text, static_cast<int32_t>(std::strlen(d.text)), reinterpret_cast<char*>(at),
                     d.width);
      break;
  }
}

// The twelve buffers a block owns; the host's graphics system fills them.
constexpr void* GraphOptionsBlock::*kOwnedBuffers[] = {
    &GraphOptionsBlock::buffer_144,       &GraphOptionsBlock::buffer_152,
    &GraphOptionsBlock::buffer_160,       &GraphOptionsBlock::buffer_168,
    &GraphOptionsBlock::converter_buffer, &GraphOptionsBlock::buffer_2472,
    &GraphOptionsBlock::buffer_2488,      &GraphOptionsBlock::buffer_2504,
    &GraphOptionsBlock::buffer_2520,      &GraphOptionsBlock::buffer_2536,
    &GraphOptionsBlock::buffer_3608,      &GraphOptionsBlock::image_name,
};
// graph_options_block_free releases only the buffers listed above, so a new owned buffer needs a
// row there or it leaks, and this count has to change with the list.
static_assert(std::size(kOwnedBuffers) == 12);

// Copies the DEVICE option into the device field, blank padded to 8
// characters; with `only_when_set`, an absent or empty value changes nothing.
void device_from_option(GraphOptionsBlock* block, bool only_when_set) {
  Status status = ST_OK;
  const char* value = host_option_get_string("DEVICE", &status);
  const int32_t n = value != nullptr ? static_cast<int32_t>(std::strlen(value)) : 0;
  if (only_when_set && n == 0) return;
  blank_pad_copy(value, n, block->device, sizeof block->device);
}

GraphOptionsBlock* options_block_alloc(void* table) {
  auto* block = static_cast<GraphOptionsBlock*>(
      pool_alloc_bytes(name_table_allocator(table), sizeof(GraphOptionsBlock)));
  if (block == nullptr) host_memory_report_failure(0);
  return block;
}

// The block filed under "__GCB_GOPTIONS" in (or above) the shared table; a
// table without one gets a new block with the defaults. A slot that exists
// but holds no block gets a block without defaults.
GraphOptionsBlock* options_block_file(void* shared) {
  NamedSlot slot = named_slot_find(shared, kGraphOptionsSlot);
  if (slot.found && slot.value != nullptr) {
    auto* block = static_cast<GraphOptionsBlock*>(slot.value);
    block->name_table = slot.owner;
    return block;
  }
  if (!slot.found) {
    slot.owner = shared;
    if (named_slot_create(shared, kGraphOptionsSlot, &graph_options_block_free, &slot.id) < 0) {
      return nullptr;
    }
  }
  GraphOptionsBlock* block = options_block_alloc(slot.owner);
  if (block == nullptr) return nullptr;
  host_slot_set(slot.owner, slot.id, block);
  // Freeing a block clears its slot but keeps the name, so a block filed again after that arrives
  // here with found true and skips the defaults.
  if (!slot.found) graph_options_block_defaults(block);
  block->name_table = slot.owner;
  return block;
}

GraphControlBlock* control_block_find(void* table) {
  return static_cast<GraphControlBlock*>(named_slot_find(table, kGraphControlSlot).value);
}

}  // namespace

// Writes only the offsets in the table and leaves other bytes as they are, so on a used block this
// is not a full reset.
void graph_options_block_defaults(GraphOptionsBlock* block) {
  if (block == nullptr) return;
  auto* bytes = reinterpret_cast<uint8_t*>(block);
  for (const OptionDefault& d : kOptionDefaults) default_apply(bytes, d);
}

GraphOptionsBlock* graph_options_block_open(uint32_t flags) {
  void* cell[2] = {nullptr, nullptr};
  if (host_graphics_init(cell, flags | 0xF) != 0) {
    host_log_printf("%1zCould not initialize GRAPH.");
    return nullptr;
  }
  void* table = cell[0] != nullptr ? cell[0] : task_name_table();
  GraphControlBlock* control = control_block_find(table);
  if (control == nullptr) return nullptr;
  if (control->options != nullptr) return control->options;
  GraphOptionsBlock* block = options_block_file(parent_name_table(table));
  if (block == nullptr) return nullptr;
  control->options = block;
  device_from_option(block, true);
  return block;
}

// A block already filed is returned instead of a new one, and its device is set from the DEVICE
// option either way. Attaching the result to the control block is left to graph_options_block_get.
GraphOptionsBlock* graph_options_block_create() {
  void* shared = parent_name_table(task_name_table());
  if (shared == nullptr) return nullptr;
  GraphOptionsBlock* block = options_block_file(shared);
  if (block != nullptr) device_from_option(block, false);
  return block;
}

// The first call with a control block fills its options pointer and later calls return it. Without
// a control block nothing is created; if creation fails the pointer stays null and the next call
// tries again.
GraphOptionsBlock* graph_options_block_get(GraphLibraryEntry* entry, void* table) {
  if (table == nullptr) table = task_name_table();
  GraphControlBlock* control = control_block_find(table);
  if (control == nullptr) return nullptr;
  if (control->options == nullptr) control->options = graph_options_block_create();
  if (entry == nullptr) entry = graph_library_entry_find(task_name_table());
  if (entry != nullptr && entry->options == nullptr) entry->options = control->options;
  return control->options;
}

// Serves as the slot's destructor and as a direct call. The id is ignored because the slot is
// looked up by name. An empty slot returns ST_OK, so a second call does nothing.
Status graph_options_block_free(void* table, uint32_t) {
  if (table == nullptr) table = parent_name_table(task_name_table());
  NamedSlot slot = named_slot_find(table, kGraphOptionsSlot);
  auto* block = static_cast<GraphOptionsBlock*>(slot.value);
  if (block == nullptr) return ST_OK;
  // The buffers go back to the current pool, while the block itself goes to the allocator of the
  // slot's owner; the two must not be mixed.
  HostAllocator* pool = host_pool_current();
  for (void* GraphOptionsBlock::*buffer : kOwnedBuffers) {
    if (block->*buffer != nullptr) pool_free_unsized(pool, block->*buffer);
  }
  // The slot is emptied while the block still exists, so a lookup from here on cannot return the
  // address about to be freed.
  host_slot_set(slot.owner, slot.id, nullptr);
  // Nothing of the task may keep the address of the freed block.
  void* task = task_name_table();
  GraphControlBlock* control = control_block_find(task);
  if (control != nullptr && control->options == block) control->options = nullptr;
  GraphLibraryEntry* entry = graph_library_entry_find(task);
  if (entry != nullptr && entry->options == block) entry->options = nullptr;
  return pool_free(name_table_allocator(slot.owner), block, sizeof *block, ALLOC_BYTES);
}

GraphLibraryEntry* graph_library_entry_find(void* table) {
  if (table == nullptr) table = task_name_table();
  if (table == nullptr) return nullptr;
  NamedSlot slot = named_slot_find(table, kGraphLibrarySlot);
  if (slot.found && slot.value != nullptr) return static_cast<GraphLibraryEntry*>(slot.value);
  return static_cast<GraphLibraryEntry*>(named_slot_find(table, kGraphLibrarySlotOld).value);
}

// --- names of stored graphs

namespace {

// Values wrap modulo 36, and a negative remainder is lifted into range: 45 gives '9', -1 gives
// 'Z'.
char base36_digit(int32_t k) {
  static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  k %= 36;
  return kDigits[k < 0 ? k + 36 : k];
}

}  // namespace

// The name is 'G', four characters of date and hour that form the stamp, then three base 36 digits
// of a counter seeded from minutes and seconds.
void graph_entry_name_make(char* out) {
  void* task = task_name_table();
  NamedSlot control = named_slot_find(task, kGraphControlSlot);
  void* table = control.found ? control.owner : task;
  void* cell[2] = {table, nullptr};
  host_graphics_init(cell, 2);
  GraphOptionsBlock* block = graph_options_block_get(nullptr, table);

  int32_t a = 0, b = 0, year = 0;
  host_date_today_parts(&a, &b, &year);
  const double t = host_time_of_day();
  out[0] = 'G';
  out[1] = base36_digit(year % 34);
  out[2] = base36_digit(a + 1);
  out[3] = base36_digit(b + 1);
  out[4] = base36_digit(host_time_hour(t));
  // Successive seconds lie ten apart, which leaves room for extra names between them. The largest
  // start, 59 minutes 59 seconds, is 35990, within the 46655 that three base 36 digits can hold.
  int32_t n = 600 * host_time_minute(t) + 10 * host_time_second(t);
  // Within one stamp (date and hour) the counter only moves forward, so two
  // names made in the same second still differ.
  if (block != nullptr && std::memcmp(out + 1, block->name_stamp, 4) == 0 &&
      block->name_counter >= n) {
    // At 34 minutes 56 seconds n starts as 20960, which the lines below write as "G68"; a second
    // name in that second takes 20961, "G69".
    n = block->name_counter + 1;
  }
  out[5] = base36_digit((n / 1296) % 36);
  out[6] = base36_digit((n % 1296) / 36);
  out[7] = base36_digit(n % 36);
  if (block != nullptr) {
    // Stamp and counter are stored together for comparison with the next name; a new hour or date
    // changes the stamp, and the count then starts afresh from the clock.
    std::memcpy(block->name_stamp, out + 1, 4);
    block->name_counter = n;
  }
}

// --- device lookup

namespace {

// Tried in this order; the help library last.
constexpr const char* kDeviceLibraries[] = {"GDEVICE0", "GDEVICE1", "GDEVICE2", "GDEVICE3",
                                            "GDEVICE4", "GDEVICE5", "GDEVICE6", "GDEVICE7",
                                            "GDEVICE8", "GDEVICE9", "QORHELP "};
constexpr char kDeviceMember[] = "DEVICES";
constexpr char kDeviceEntryType[] = "DEV     ";

// The class of the entry in one library; 0 when the library does not have it.
uint32_t device_class_in(const char* library, const char* entry, int32_t length) {
  void* catalog = nullptr;
  if (host_catalog_open(library, kDeviceMember, 7, &catalog) < 0) return 0;
  uint32_t device_class = 0;
  // Asking first separates a missing entry, which is passed over silently, from an entry that
  // exists but cannot be read, which is reported.
  if (host_catalog_entry_check(catalog, entry, length, kDeviceEntryType) >= 0) {
    void* handle = nullptr;
    DeviceRecord record{};
    int32_t read = 0;
    Status s = host_catalog_entry_open(catalog, entry, length, kDeviceEntryType, &handle);
    if (s >= 0) s = host_catalog_entry_read(handle, &record, sizeof record, &read);
    if (s < 0) {
      host_status_report(nullptr, s);
    } else {
      device_class = record.device_class;
    }
  }
  host_catalog_close(catalog);
  return device_class;
}

}  // namespace

uint32_t device_class_lookup(const char* name) {
  if (name == nullptr) return 0;
  // The name may fill all eight characters without a NUL, so the scan stops there. Trailing blanks
  // do not count, and a blank name finds nothing.
  int32_t n = 0;
  while (n < 8 && name[n] != '\0') ++n;
  n = trimmed_length(name, n);
  if (n == 0) return 0;
  for (const char* library : kDeviceLibraries) {
    // Class 0 means no match, so a record that itself holds 0 does not end the search and a later
    // library can still answer.
    const uint32_t device_class = device_class_in(library, name, n);
    if (device_class != 0) return device_class;
  }
  return 0;
}

// --- background image location

namespace {

constexpr int32_t kStyleScope = 733;
constexpr int32_t ATTR_IMAGE = 1;
constexpr int32_t ATTR_BACKGROUND_IMAGE = 2;
constexpr int32_t ATTR_JUST = 124;
constexpr int32_t ATTR_VJUST = 125;

struct StyleAttributes {
  const ArgRecord* records;
  uint64_t count;
  // Attribute numbers index the array directly. A number beyond it yields null, and the cast turns
  // a negative number into a huge one that fails the same test.
  const ArgRecord* at(int32_t number) const {
    return records != nullptr && static_cast<uint64_t>(number) < count ? &records[number] : nullptr;
  }
};

bool has_text(const ArgRecord* r) {
  return r != nullptr && r->type == AT_TEXT && r->address != nullptr && r->text_length() > 0;
}

// A justification letter, counted only when its record has a type.
char justification(const ArgRecord* r) {
  if (r == nullptr || r->type == AT_NONE) return 0;
  // Clearing bit 0x20 folds ASCII lower case to upper: 'l' (0x6C) becomes 'L' (0x4C). Only the
  // first character of a text counts.
  if (r->type == AT_TEXT) return has_text(r) ? static_cast<char>(r->text()[0] & ~0x20) : 0;
  return static_cast<char>(r->value.flag & ~0x20);
}

// Cells are numbered 1 to 9 from the top left, row by row, and an unknown or missing letter means
// the middle: 'R' with 'B' gives 3 + 6 = 9, 'L' with 0 gives 1 + 3 = 4.
int32_t position_of(char h, char v) {
  const int32_t across = h == 'L' ? 1 : h == 'R' ? 3 : 2;
  const int32_t down = v == 'T' ? 0 : v == 'B' ? 6 : 3;
  return across + down;
}

Status owned_text_make(const char* a, int32_t a_length, const char* b, int32_t b_length,
                       OwnedText* out) {
  const uint64_t total = static_cast<uint64_t>(a_length) + static_cast<uint64_t>(b_length);
  // The extra byte is for the NUL. The resulting length leaves it out but the capacity includes
  // it, because the capacity is the size later given to pool_free.
  auto* text = static_cast<char*>(pool_alloc_bytes(g_host->allocator, total + 1));
  if (text == nullptr) {
    host_memory_report_failure(total + 1);
    return ST_NO_MEMORY;
  }
  if (a_length > 0) std::memcpy(text, a, static_cast<size_t>(a_length));
  if (b_length > 0) std::memcpy(text + a_length, b, static_cast<size_t>(b_length));
  text[total] = '\0';
  *out = OwnedText{total, text, total + 1};
  return ST_OK;
}

// Reads QORROOT into `area` and returns its length; an unreadable variable
// counts as empty. A value longer than the first 260 bytes is read again into
// an area of its size.
int32_t qorroot_read(Scratch& area) {
  int32_t size = 260;
  // The second round asks for the reported length plus one: a value of 300 characters is read
  // again with 301 bytes. If that is too small as well, the result is 0.
  for (int attempt = 0; attempt < 2 && area.reset(size); ++attempt) {
    int32_t length = 0;
    const Status s = host_env_get("QORROOT", 7, area.data(), size, &length);
    if (s >= 0 && length >= 0 && length < size) return length;
    if (!status_is(s, ST_FIELD_OVERFLOW) || length < size) break;
    size = length + 1;
  }
  return 0;
}

// Joins the TEXTURELOC location and a bare file name. "!QORROOT" at the start
// of the location stands for the QORROOT environment variable. Between
// location and name goes the location's own separator: its first "\" or "/",
// else its first ".", else "/".
Status texture_join(const char* location, const char* name, int32_t name_length, OwnedText* out) {
  const int32_t loc_length = static_cast<int32_t>(std::strlen(location));
  Scratch root(1);
  int32_t root_length = 0;
  int32_t rest = 0;
  if (loc_length >= 8 && name_equal_nocase(location, 8, "!QORROOT", 8)) {
    root_length = qorroot_read(root);
    rest = 8;
  }
  // With location "!QORROOT/tex" and a root of "/opt/q" this is 6 + (12 - 8) = 10, the text
  // "/opt/q/tex".
  const int64_t joined_length = root_length + (loc_length - rest);
  Scratch joined(joined_length + 2);
  if (!joined.ok()) return ST_NO_MEMORY;
  if (root_length > 0) std::memcpy(joined.data(), root.data(), static_cast<size_t>(root_length));
  std::memcpy(joined.data() + root_length, location + rest, static_cast<size_t>(loc_length - rest));
  int32_t n = static_cast<int32_t>(joined_length);
  const int32_t slash = find_first_in_set(joined.data(), n, "\\/", 2);
  const int32_t dot = find_first_in_set(joined.data(), n, ".", 1);
  const char separator = slash >= 0 ? joined.data()[slash] : dot >= 0 ? '.' : '/';
  // A location that already ends in the separator does not get a second one, and an empty one
  // becomes just '/'. "a/b" with the name "c.png" ends up as "a/b/c.png".
  if (n == 0 || joined.data()[n - 1] != separator) joined.data()[n++] = separator;
  return owned_text_make(joined.data(), n, name, name_length, out);
}

// Takes the image text and its mode and position from the attributes.
const ArgRecord* image_attribute(const StyleAttributes& attrs, int32_t* mode, int32_t* position) {
  // A background image wins over a plain one because it is examined last and overwrites all three
  // results. When neither has text the outputs stay as they were.
  const ArgRecord* image = nullptr;
  if (has_text(attrs.at(ATTR_IMAGE))) {
    image = attrs.at(ATTR_IMAGE);
    *mode = 0;
    *position = 0;
  }
  if (has_text(attrs.at(ATTR_BACKGROUND_IMAGE))) {
    image = attrs.at(ATTR_BACKGROUND_IMAGE);
    // Only the background image uses justification. With neither letter the mode is 1 and the
    // position 0; with 'T' alone the mode is 0 and the position 2 + 0 = 2.
    const char h = justification(attrs.at(ATTR_JUST));
    const char v = justification(attrs.at(ATTR_VJUST));
    *mode = h == 0 && v == 0 ? 1 : 0;
    *position = *mode == 1 ? 0 : position_of(h, v);
  }
  return image;
}

int32_t image_location(const ArgRecord* image, OwnedText* out) {
  const char* name = image->text();
  const int32_t length = static_cast<int32_t>(image->text_length());
  if (find_first_in_set(name, length, "\\/]", 3) < 0) {
    Status status = ST_OK;
    const char* location = host_option_get_string("TEXTURELOC", &status);
    if (location != nullptr && location[0] != '\0') {
      return texture_join(location, name, length, out) < 0 ? 0 : 2;
    }
  }
  return owned_text_make(name, length, nullptr, 0, out) < 0 ? 0 : 1;
}

}  // namespace

int32_t texture_location_resolve(GraphLibraryEntry* entry, const char* element, int32_t length,
                                 OwnedText* out, int32_t* out_mode, int32_t* out_position) {
  *out = OwnedText{0, nullptr, 0};
  GraphOptionsBlock* block = entry != nullptr ? entry->options : nullptr;
  void* context = block != nullptr ? block->style_context : nullptr;
  // This exit leaves the mode and position untouched, so callers should read them only with a
  // nonzero result.
  if (context == nullptr) return 0;
  // The last record goes in with a null address and comes back with the attribute array in its
  // address and the number of records in its length.
  ArgRecord push[4] = {
      arg_int(ARG_STYLE_SCOPE, kStyleScope),
      arg_text(ARG_STYLE_ELEMENT, element, static_cast<uint32_t>(length > 0 ? length : 0)),
      arg_yesno(ARG_STYLE_INHERIT, true),
      arg_ref(ARG_STYLE_RECORDS, nullptr),
  };
  const Status pushed = invoke_method(context, nullptr, MID_STYLE_PUSH, 4, push);
  // A failed push is not popped; every other outcome, including a positive status whose records
  // are not read, must reach the pop below.
  if (pushed < 0) return 0;
  int32_t result = 0;
  if (pushed == 0 && push[3].address != nullptr) {
    const StyleAttributes attrs{static_cast<const ArgRecord*>(push[3].address), push[3].length};
    const ArgRecord* image = image_attribute(attrs, out_mode, out_position);
    if (image != nullptr) result = image_location(image, out);
  }
  ArgRecord pop[1] = {arg_int(ARG_STYLE_SCOPE, kStyleScope)};
  // A failed pop cancels a result already found, and the block below then gives back its text, so
  // a result of 0 leaves out empty.
  if (invoke_method(context, nullptr, MID_STYLE_POP, 1, pop) < 0) result = 0;
  if (result == 0 && out->address != nullptr) {
    pool_free(g_host->allocator, out->address, out->capacity, ALLOC_BYTES);
    *out = OwnedText{0, nullptr, 0};
  }
  return result;
}

}  // namespace qor
