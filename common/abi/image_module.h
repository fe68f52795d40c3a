// The image module: a host component loaded by name at run time that reads
// an image file's type, resolution and pixel size. Its entry, called with
// (0, 0), answers the function record below; the caller stores the module
// handle in the record's first word and sets `version` to 4 before `init`.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qor {

struct ImageModuleRecord;
using ImageModuleInitFn = int32_t (*)(ImageModuleRecord* record, int32_t version);
using ImageModuleTermFn = void (*)(ImageModuleRecord* record);
// (record, query code, argument count, arguments): 0 on success.
using ImageModuleQueryFn = int32_t (*)(ImageModuleRecord* record, int32_t code, int32_t count,
                                       void** args);
using ImageModuleEntryFn = ImageModuleRecord* (*)(void*, void*);

struct ImageModuleRecord {
  void* handle;  // the module handle, stored by whoever loaded it
  int32_t version;
  int32_t flags;  // the graph image object sets bit 2
  ImageModuleInitFn init;
  ImageModuleTermFn term;
  ImageModuleQueryFn query;
  void* state;  // the module's own
};
static_assert(sizeof(ImageModuleRecord) == 48);
static_assert(offsetof(ImageModuleRecord, version) == 8);

// Query codes. 4010: open the image named by args[0] (a NUL-terminated
// file reference name or path); 3011: a text property (args[0] the name,
// args[1] a buffer of kImagePropertyTextSize bytes); 3010: a numeric
// property (args[0] the name, args[1] a double*); 2040: close.
inline constexpr int32_t IMAGE_QUERY_OPEN = 4010;
inline constexpr int32_t IMAGE_QUERY_TEXT = 3011;
inline constexpr int32_t IMAGE_QUERY_NUMBER = 3010;
inline constexpr int32_t IMAGE_QUERY_CLOSE = 2040;
inline constexpr int32_t kImagePropertyTextSize = 16;
// Commands of a conversion: 3010 with "NEW_IID" (args[1] an int32_t*)
// makes a new image and answers its identifier; 2020 selects the image
// (args[0] the identifier's address); 4010 with a second argument
// "FORMAT=AUTODET" reads the file into it; 4020 writes it to args[0] in the
// format of args[1] ("FORMAT=PNG", "FORMAT=SVG", "FORMAT=GIF"); 5008
// resizes it (args[0], args[1] int32_t* width and height).
inline constexpr int32_t IMAGE_CMD_SELECT = 2020;
inline constexpr int32_t IMAGE_CMD_WRITE = 4020;
inline constexpr int32_t IMAGE_CMD_RESIZE = 5008;

// The image module's name as the document asks for it (8 characters).
inline constexpr char kImageModuleName[] = "QORPELX ";
// Flags of the document's module load.
inline constexpr int32_t kImageModuleLoadFlags = 0x4000;

// What the host hands an image module it loads (its exported
// "module_host_bind"): how a file reference name becomes a path. The
// resolver writes at most `size` bytes and answers the length, or -1 when
// the name is no file reference.
struct ImageModuleHost {
  int32_t (*fileref_path)(const char* name, char* out_path, int32_t size);
};
using ImageModuleHostBindFn = void (*)(const ImageModuleHost* host);

// The document's image list numbers and the hexadecimal chunks.
inline constexpr int32_t kImageRecordLength = 256;
inline constexpr int32_t kImageHexChunk = 128;
// The record stream kind of fixed-length binary records.
inline constexpr int32_t kStreamKindFixed = 4113;

}  // namespace qor
