// The template store as the modules see it: open modes and access values of
// host_store_open, the frame tags of the record stream, the reader record
// that a load method receives, and the statuses of the store services.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/abi/status.h"

namespace qor {

// Open modes of host_store_open.
inline constexpr int32_t STORE_OPEN_ENTRY = 1;    // an item of the store, by its dotted name
inline constexpr int32_t STORE_OPEN_PATH = 4;     // a member path inside an opened item
inline constexpr int32_t STORE_OPEN_MEMBER = 16;  // a member inside an opened item or member path

// Access values of host_store_open. Both writing values replace the member
// (or, for an item, its members one by one) when the handle is closed with
// STORE_CLOSE_KEEP.
inline constexpr int32_t STORE_READ = 1;
inline constexpr int32_t STORE_WRITE = 2;
inline constexpr int32_t STORE_UPDATE = 8;

// Second argument of host_store_close: keep what was written, or drop it.
inline constexpr int32_t STORE_CLOSE_DROP = 0;
inline constexpr int32_t STORE_CLOSE_KEEP = 1;

// Frame tags of the record stream: every class's part of an object opens
// with "sl" TAG_FRAME_BEGIN and its save version and closes with "s"
// TAG_FRAME_END.
inline constexpr int16_t TAG_FRAME_BEGIN = 613;
inline constexpr int16_t TAG_FRAME_END = 614;

// host_store_read at the end of a member's data: no more records.
inline constexpr Status ST_END_OF_DATA = 0x1F8AF;
// host_store_read when the data ends inside a value.
inline constexpr Status ST_READ_PAST_END = static_cast<Status>(0x80000000u);
// A store or member name that is not a plain name.
inline constexpr Status ST_STORE_NAME = static_cast<Status>(0x80009001u);
// An item file that is truncated or corrupted.
inline constexpr Status ST_STORE_DAMAGED = static_cast<Status>(0x80009002u);
// The store directory or an item file could not be read or written.
inline constexpr Status ST_STORE_IO = static_cast<Status>(0x80009003u);

// The reader record: what a load method (MID_LOAD) receives as its reader
// handle and hands on to host_store_read. `failure` is 0 until a read runs
// past the end of the data; it then holds ST_READ_PAST_END.
struct StoreReader {
  int32_t position;
  uint32_t unused;
  const uint8_t* data;
  int32_t length;
  Status failure;
};
static_assert(offsetof(StoreReader, position) == 0);
static_assert(offsetof(StoreReader, data) == 8);
static_assert(offsetof(StoreReader, length) == 16);
static_assert(offsetof(StoreReader, failure) == 20);
static_assert(sizeof(StoreReader) == 24);

// What host_store_member_text answers about a handle (an item, a member
// path or a member). The texts belong to the handle's item and stay valid
// while it is open.
struct StoreMemberInfo {
  const char* path;  // the separator, the member path, the separator
  int32_t path_length;
  int32_t binary;     // 1 when the member carries the binary mark
  const char* entry;  // the item's own name (after its last ".")
  int32_t entry_length;
  int32_t library_length;
  const char* library;  // the item's library (before its last "."), may be empty
  void* root;           // the item's handle
};
static_assert(sizeof(StoreMemberInfo) == 48);

// Flags of host_store_member_text: what the caller asks about.
inline constexpr int32_t MEMBER_TEXT_LOCATION = 1;
inline constexpr int32_t MEMBER_TEXT_BINARY = 0x400;

// The marker host_store_attach keeps with a member written with a compiled
// script: the member holds a chunk, not lines.
inline constexpr char kStoreBinaryMarker[] = "binary";
inline constexpr int32_t STORE_ATTACH_FLAG = 16;
// Member flags kept in the item file.
inline constexpr uint32_t STORE_MEMBER_BINARY = 1;

// Length of the text of a unique identifier (8-4-4-4-12 hexadecimal digits).
inline constexpr uint32_t kUuidTextLength = 36;

}  // namespace qor
