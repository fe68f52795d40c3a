// Result codes shared by the host and every module. 0 is success; a negative
// value is a failure that callers pass up unchanged.
#pragma once
#include <cstdint>

namespace qor {

using Status = int32_t;

inline constexpr Status ST_OK = 0;
inline constexpr Status ST_NO_METHOD = static_cast<Status>(0x80008001u);
inline constexpr Status ST_UNKNOWN_CLASS = static_cast<Status>(0x80008008u);
inline constexpr Status ST_CREATE_FAILED = static_cast<Status>(0x8000801Fu);
inline constexpr Status ST_ARG_REJECTED = static_cast<Status>(0x80008021u);
inline constexpr Status ST_NOT_FOUND = static_cast<Status>(0x80008026u);
inline constexpr Status ST_NO_MEMORY = static_cast<Status>(0x80000803u);
inline constexpr Status ST_FIELD_OVERFLOW = static_cast<Status>(0x8000200Du);
inline constexpr Status ST_LOAD_FAILED = static_cast<Status>(0x80122018u);
inline constexpr Status ST_STORE_FAILED = static_cast<Status>(0x80122019u);
inline constexpr Status ST_BAD_AM_OPTION = static_cast<Status>(0x80040803u);
// Output that could not be measured or placed (the measured destination).
inline constexpr Status ST_OUTPUT_FAILED = static_cast<Status>(0x8012213Fu);
inline constexpr Status ST_WRITER_REFUSED = static_cast<Status>(0x80000805u);
// A definition did not compile: the parse reported its errors as messages.
inline constexpr Status ST_PARSE_FAILED = static_cast<Status>(0x80045800u);
// A text that the host's expression compiler cannot read.
inline constexpr Status ST_EXPR_SYNTAX = static_cast<Status>(0x8001D008u);

// Bits 22 to 30 of a status carry the host's severity and origin; a caller
// that looks for one particular code compares with those bits cleared.
inline constexpr uint32_t kStatusCodeMask = 0x803FFFFFu;

constexpr bool status_failed(Status s) {
  return s < 0;
}
constexpr bool status_is(Status s, Status code) {
  return (static_cast<uint32_t>(s) & kStatusCodeMask) ==
         (static_cast<uint32_t>(code) & kStatusCodeMask);
}

}  // namespace qor
