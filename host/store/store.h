// The template store inside the host: items on disk, open handles, the record
// writer and reader, object tables and load contexts, the save and load of a
// whole template, and the record printer of `qor records`.
//
// On disk the store is a directory. An item is one file; the dotted name
// "lib.name" is the file lib/name.qit below the store directory (a library is
// a folder). An item holds named members ("_def_", "_strings_", ...); each
// member keeps its data and the layout of its writes, so that the records can
// be printed without knowing the classes that wrote them.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/abi/arg_record.h"
#include "common/abi/host_types.h"
#include "common/abi/status.h"
#include "common/abi/store.h"

namespace qor::host {

// --- items and their files

struct StoreMember {
  std::string name;
  uint32_t flags = 0;
  std::vector<uint8_t> data;
  // One line per write: "w OFFSET LETTERS" for a group of format letters,
  // "v OFFSET" for a typed value, "o OFFSET FAMILY.CLASS" and "e OFFSET"
  // around an object written whole.
  std::string layout;
};

struct StoreItem {
  std::vector<StoreMember> members;
  StoreMember* find(std::string_view name);
  const StoreMember* find(std::string_view name) const;
};

// The store directory that host_store_open works in; the driver sets it.
void store_set_root(const std::filesystem::path& directory);
const std::filesystem::path& store_root();

// A plain name: not empty, no path separator, not "." or "..". Issues the
// refusal message (with `what` and the name) and returns ST_STORE_NAME.
Status store_check_name(std::string_view name, std::string_view what);
// The file of an item, from its dotted name; every part must be a plain name.
Status store_item_path(std::string_view dotted_name, std::filesystem::path* out);

// Reads an item file. A missing file gives ST_NOT_FOUND (or, with
// `missing_is_empty`, an empty item), a truncated or corrupted one
// ST_STORE_DAMAGED; both with a message naming the item.
Status store_item_read(std::string_view name, StoreItem* out, bool missing_is_empty = false);
// Replaces the item file: the bytes go to a temporary file in the same
// folder, which is renamed over the old file once complete, so a failed
// write leaves the old item as it was.
Status store_item_write(std::string_view name, const StoreItem& item);

// A member as the file form holds it: views of its parts.
struct StoreMemberView {
  std::string_view name;
  uint32_t flags = 0;
  const uint8_t* data = nullptr;
  size_t size = 0;
  std::string_view layout;
};
// The bytes of an item file as read.
struct StoreFileBytes {
  std::unique_ptr<uint8_t[]> data;
  size_t size = 0;
};
// store_item_read without copies: the members view `bytes`, which the caller
// keeps as long as it uses them.
Status store_item_read_views(std::string_view name, StoreFileBytes* bytes,
                             std::vector<StoreMemberView>* members, bool missing_is_empty);
// store_item_write of members that lie anywhere.
Status store_item_write_views(std::string_view name, const std::vector<StoreMemberView>& members);
// Checks the file form of an item (checksum included) and views its members;
// `crc`, when known, is the checksum of every byte but the last four.
bool store_item_index(const uint8_t* bytes, size_t size, std::vector<StoreMemberView>* out,
                      std::string* why, std::optional<uint32_t> crc = std::nullopt);

// The checksum that ends an item file: CRC-32 of every byte before it.
uint32_t store_crc32(const uint8_t* data, size_t size);
// The file form of an item, and back; exposed for the damage tests.
std::vector<uint8_t> store_item_encode(const StoreItem& item);
bool store_item_decode(const std::vector<uint8_t>& bytes, StoreItem* out, std::string* why);

// --- the record writer and reader

// Limits shared by the writer and the reader: objects nested deeper than
// this are refused (a stored template is never nested that deep, and a cycle
// must not recurse for ever); references are followed no deeper and no wider.
inline constexpr int kStoreMaxObjectDepth = 64;
inline constexpr int kStoreMaxValueDepth = 16;
inline constexpr int32_t kStoreMaxInnerRecords = 4096;

struct StoreWriter {
  std::vector<uint8_t> data;
  std::string layout;
  int depth = 0;  // objects being written inside one another
};

// host_store_write's work on a writer.
Status writer_put_format(StoreWriter* w, const char* format, va_list args);
// host_store_write_value and host_store_write_object on a member handle open
// for writing; an object's own save receives the same handle.
Status writer_put_value(void* handle, const ArgRecord& record, void* table);
Status writer_put_object(void* handle, void* object, void* table);

// host_store_read's work on a reader record.
Status reader_get_format(StoreReader* r, const char* format, va_list args);
// Typed reads with the writer's alignment; each fails with ST_READ_PAST_END
// (noted in the reader) when the value would end past the data.
Status reader_get_i16(StoreReader* r, int16_t* out);
Status reader_get_i32(StoreReader* r, int32_t* out);
Status reader_get_u8(StoreReader* r, uint8_t* out);
Status reader_get_f64(StoreReader* r, double* out);
// A "*c" run: its count, then the characters.
Status reader_get_text(StoreReader* r, std::string* out);
StoreReader reader_over(const std::vector<uint8_t>& data);

// --- object tables (one per save) and load contexts (one per load)

struct ObjectTable;
ObjectTable* object_table_new(void* entry, std::string_view member);
void object_table_free(ObjectTable* table);
bool object_table_valid(const void* table);
Status object_table_index(ObjectTable* table, const void* value, int32_t* out_index);
// Writes the table's string values into its member of its item.
Status object_table_write(ObjectTable* table);

struct LoadContext {
  std::vector<HostString*> values;  // index i at values[i - 1]
};
// Reads the string values that a save's object table wrote into a member.
Status load_context_read(StoreReader* r, std::string_view item, std::string_view member,
                         LoadContext* out);
// The string value of an index; index 0 is no value.
Status load_context_value(const LoadContext& context, int32_t index, HostString** out);

// Reads a typed value written by host_store_write_value. Inner records of a
// reference are kept in `arena`; an object is created and loaded.
Status reader_get_value(StoreReader* r, const LoadContext& context,
                        std::deque<std::vector<ArgRecord>>* arena, ArgRecord* out);
// Reads an object written by host_store_write_object: creates an object of
// the stored class and runs its MID_LOAD. A stored null object gives null.
// `extra` records go to the object's create (a memory context, ...).
Status reader_get_object(StoreReader* r, const LoadContext& context, void** out,
                         int32_t extra_count = 0, ArgRecord* extra = nullptr);

// --- open handles

// The handle of a member opened for writing holds a writer; the handle of a
// member opened for reading begins with its reader record.
StoreWriter* store_handle_writer(void* handle);
StoreReader* store_handle_reader(void* handle);
uint64_t store_open_handle_count();

// --- whole templates

// Saves a template object as item `name`: the object's own save (method 326)
// with a save manager, the class of the object in member "_class_". The item
// file is replaced only when every step succeeded.
Status store_save_object(std::string_view name, void* object);
// Creates an object of the class stored in item `name` and runs its load
// (MID_LOAD) on member "_def_" with the string values of "_strings_".
Status store_load_object(std::string_view name, void** out);

// The records of every member of an item, one record a line.
Status store_records_text(std::string_view name, std::string* out);

// Host classes of the store (the save manager).
void store_classes_start();

}  // namespace qor::host
