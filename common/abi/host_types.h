// Small records that pass through host services.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace qor {

// A message or error insert: a counted text.
struct TextInsert {
  const char* text;
  uint32_t length;
  uint32_t unused;
};
static_assert(sizeof(TextInsert) == 16);

// The task's encoding as the host describes it (host_context_encoding_get).
struct EncodingRecord {
  int32_t code;
  int32_t unused;
  const char* short_name;  // "utf-8"
  const char* long_name;
};

// A host string value (type 66 in an argument record). Equal texts interned
// in one pool give the same value; values compare by their number.
struct HostString {
  int32_t number;
  uint32_t length;
  const char* text;
};
static_assert(sizeof(HostString) == 16);

// The head of a format handle (host_format_find): the format's 32-bit
// identifier. Its class, ((identifier / 100, unsigned) >> 18) & 15, is
// kFormatClassCatalogued for a named format of the host's catalogue.
struct FormatHandle {
  int32_t identifier;
  int32_t unused;
};
static_assert(sizeof(FormatHandle) == 8);
inline constexpr uint32_t kFormatClassPlain = 1;
inline constexpr uint32_t kFormatClassCatalogued = 3;
inline constexpr uint32_t format_class(int32_t identifier) {
  return ((static_cast<uint32_t>(identifier) / 100) >> 18) & 15;
}

// A weak reference to a host item: its address and the serial it had; it
// resolves only while the item lives.
struct ItemRef {
  void* item;
  uint64_t serial;
};
static_assert(sizeof(ItemRef) == 16);

// What host_system_info_get fills: the 18-character release text and the
// host information text (not terminated).
struct HostSystemInfo {
  char release[18];
  char unused[6];
  char host_info[64];
  int32_t host_info_length;
  int32_t unused2;
};
static_assert(sizeof(HostSystemInfo) == 96);

// The host context record of an instance.
struct HostContext {
  void* object;           // answers method 5586: an output object by name
  const char* step_mode;  // the current step's mode text ("LIVE", ...)
  int32_t step_mode_length;
  int32_t unused;
};
static_assert(sizeof(HostContext) == 24);

// The session's inline formatting bytes: the escape character (0 when the
// session has none) and the opening and closing braces.
struct InlineContextRecord {
  char escape;
  char open;
  char close;
  char unused[5];
};
static_assert(sizeof(InlineContextRecord) == 8);

}  // namespace qor

namespace qor {

// What host_gfx_font_metrics fills for a measuring font (twips at its size).
struct GfxFontMetrics {
  int32_t ascent;
  int32_t descent;
  int32_t line_height;
  int32_t em_width;
  int32_t space_width;
  int32_t x_height;
  int32_t char_set;  // 0: the face's own
  int32_t face_name_length;
  char face_name[64];  // the face's family name (not terminated)
};
static_assert(sizeof(GfxFontMetrics) == 96);

// The length of a file reference's name (blank padded).
inline constexpr int32_t kFilerefNameLength = 8;

// How a record posted to the host (host_record_post) is described: its kind,
// flag word and size limit.
struct RecordPostDescriptor {
  int32_t kind;
  int32_t flags;
  int32_t size;
};
static_assert(sizeof(RecordPostDescriptor) == 12);

// The library record host_catalog_temp_ref fills: the library's name (8
// characters, blank padded), then its directory.
struct TempLibraryRecord {
  char library[8];
  const char* directory;
  int32_t length;
  int32_t unused;
};
static_assert(sizeof(TempLibraryRecord) == 24);
static_assert(offsetof(TempLibraryRecord, directory) == 8);

// A host diagnostic object (host_sys_diagnostic); its operations are the
// script module's view of a status message.
struct StatusMessage;

}  // namespace qor
