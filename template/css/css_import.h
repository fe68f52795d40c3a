// The stylesheet reader's entries as the style template calls them: a
// stylesheet imported by file name or URL, or by an assigned file reference,
// into a style template; a gradient text read into the style gradient text.
#pragma once
#include <cstdint>

#include "common/abi/class_node.h"
#include "common/abi/host_vector.h"
#include "common/abi/status.h"

namespace qor::css {

// The reading options the style template builds for every import and that
// every entry passes on unchanged to nested reads.
struct CssReadOptions {
  uint64_t file_access[4];  // the template's file-access settings, else zero
  uint64_t stream_word;     // handed to the host in every stream-open request
  uint64_t zero;
  HostAllocator* allocator;  // the reader's scratch blocks come from here
  void* name_pool;           // the style template's string pool
};
static_assert(sizeof(CssReadOptions) == 64);

// The style template being filled, for the whole import.
struct CssImportTarget {
  void* style;                 // the template the import method was called on
  void* element;               // the element being filled, per selector
  const BindingData* binding;  // the import method's binding
  void* selector;              // the subject selector being applied
};
static_assert(sizeof(CssImportTarget) == 32);

// The length of a fileref name.
inline constexpr int32_t kCssFilerefLength = 8;
// The room of a gradient text.
inline constexpr int32_t kCssGradientBuffer = 512;

// Imports the sheet named by a physical file name or URL (a negative length:
// up to the NUL). 0 when the sheet was read, else the failure.
Status css_import_file(const char* name, int32_t name_length, const char* media,
                       int32_t media_length, const CssReadOptions* options, CssImportTarget* target,
                       void* media_rule_label);
// Imports the sheet behind an assigned file reference (its first eight
// characters, blank padded).
Status css_import_fileref(const char* fileref, const char* media, int32_t media_length,
                          const CssReadOptions* options, CssImportTarget* target,
                          void* media_rule_label);
// Reads a gradient notation into the style gradient text in `buffer`
// (kCssGradientBuffer bytes, cleared by the caller); the buffer, or null
// when nothing was read.
char* css_parse_gradient(const char* text, char* buffer);

}  // namespace qor::css
