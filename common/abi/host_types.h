// Small records that pass through host services.
#pragma once
#include <cstdarg>
#include <cstdint>

namespace qor {

// A message or error insert: a counted text.
struct TextInsert {
  const char* text;
  uint32_t length;
  uint32_t unused;
};
static_assert(sizeof(TextInsert) == 16);

// A host string value (type 66 in an argument record). Equal texts interned
// in one pool give the same value; values compare by their number.
struct HostString {
  int32_t number;
  uint32_t length;
  const char* text;
};
static_assert(sizeof(HostString) == 16);

}  // namespace qor
