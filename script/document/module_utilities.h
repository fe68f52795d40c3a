// Small routines the script module's classes share: the text of a host
// status-message object put into the log in the session encoding, filling a buffer with copies of
// an element and reading a signed decimal integer. The blank-padded compare without regard to case
// is the support library's (common/support.h).
#pragma once
#include <cstdarg>
#include <cstdint>

#include "common/abi/host_vector.h"
#include "common/abi/script_document.h"
#include "common/abi/status.h"
#include "common/ptr_array.h"

namespace qor::script {

// --- status-message text into the log
// Puts the object's text into the log of `context`, in the session
// encoding (UTF-8); 0, or 0x80000805 when the object refuses the writer.
Status attach_session_transcoder(void* context, StatusMessage* object, int32_t mode);
int32_t log_writer_wide(MessageWriter* writer, const uint16_t* text, int64_t length, int32_t kind);
int32_t log_writer_bytes(MessageWriter* writer, const char* bytes, int64_t length);
// The object's format operation with a and b and the further arguments.
Status stream_printf(StatusMessage* object, int32_t a, int32_t b, ...);

// --- buffers and numbers
void fill_with_element(const void* element, int32_t width, void* destination, int32_t n);
// States: 0 a number read, 1 nothing but blanks, 2 a sign and no digits,
// 3 overflow.
enum DecimalState : int32_t {
  DECIMAL_READ = 0,
  DECIMAL_BLANK = 1,
  DECIMAL_SIGN_ONLY = 2,
  DECIMAL_OVERFLOW = 3,
};
int32_t parse_decimal_int(const char* text, int32_t length, int32_t signs, int32_t* consumed,
                          int32_t* value);

}  // namespace qor::script
