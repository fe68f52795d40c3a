// Image references: the short text an image item carries in place of an
// image ("base?fileref=NAME&width=Npx&height=Npx&type=N&label=TEXT"), its
// builder and its reader, and the reader of a graph reference
// ("base?library=L&member=M&x=..&y=..&width=..&height=..&rotate=..&title=..
// &footnote=..&border=..").
//
// Ownership: a built reference text belongs to its caller (allocated with
// image_reference_alloc); whoever resolves a reference frees it with
// image_reference_free, whether or not it has a base part.
#pragma once
#include <cstdint>

#include "common/abi/arg_record.h"
#include "common/abi/status.h"

namespace qor::script {

inline constexpr int32_t kFilerefLength = 8;

// The reference from the picture records (526, 527, 103, 278, 924, 296,
// continuations followed, the last of a key winning): pixel sizes are the
// sizes truncated, times resolution / 150 (/ 96 for the image type "EMF"
// or "SVG") and truncated again. `pool` reads the label's string value; the
// text answered is the caller's.
Status image_reference_build(void* pool, int32_t count, const ArgRecord* args, double resolution,
                             const char* image_type, int32_t type_length, char** out_text,
                             int32_t* out_length);
void image_reference_free(char* text, int32_t length);

// Reads a reference of *length bytes; *length becomes the base part's
// length. The file reference is left as it was unless the text names one
// (then blank padded to 8); the label runs to the end of the text. A width
// or height that does not convert ends the read with the host's status.
Status image_reference_parse(const char* text, int32_t* length, char* fileref, double* width,
                             double* height, int32_t* kind, const char** label,
                             int32_t* label_length);

// A graph reference read: the key names and every bound checked; a short,
// malformed or reordered reference is refused.
struct GraphReference {
  const char* base;
  int32_t base_length;
  const char* library;
  int32_t library_length;
  const char* member;
  int32_t member_length;
  double x, y, width, height;
  int32_t rotation;
  bool title, footnote, border;
};
Status graph_reference_parse(const char* text, int32_t length, GraphReference* out);

}  // namespace qor::script
