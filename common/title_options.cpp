#include "common/title_options.h"

#include <cstring>

namespace qor {
namespace {

int32_t read_int(const uint8_t* at) {
  int32_t v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

}  // namespace

int32_t title_option_next(const uint8_t* stream, int32_t length, int32_t* position,
                          int32_t text_length, TitleOption* out) {
  if (stream == nullptr || position == nullptr || out == nullptr || *position < 0 ||
      length - *position < kTitleOptionEntrySize) {
    return TITLE_OPTION_END;
  }
  const uint8_t* e = stream + *position;
  std::memset(out, 0, sizeof *out);
  out->code = static_cast<char>(e[0]);
  int32_t size = kTitleOptionEntrySize;
  int32_t result = TITLE_OPTION_OK;
  switch (out->code) {
    case 'D':
    case 'M':
      size += 24;
      break;
    case 'J':
      out->letter = static_cast<char>(e[1]);
      break;
    case 'I':
      out->letter = static_cast<char>(e[3]);
      break;
    case 'C':
    case 'O':
      std::memcpy(out->colour, e + 1, sizeof out->colour);
      break;
    case 'U':
      out->value = read_int(e + 4);
      break;
    case 'H':
      std::memcpy(&out->height, e + 8, sizeof out->height);
      break;
    case 'T':
    case 'X':
      out->offset = read_int(e + 4);
      out->length = read_int(e + 8);
      if (out->offset < 0 || out->length < 0 || out->offset > text_length ||
          out->length > text_length - out->offset) {
        result = TITLE_OPTION_OUTSIDE;
      }
      break;
    case 'F':
    case 'V': {
      out->length = read_int(e + 16);
      const int32_t room = length - *position - kTitleOptionTextAt;
      if (out->length < 0 || out->length > room) {
        result = TITLE_OPTION_OUTSIDE;
        out->length = 0;
      }
      out->text = reinterpret_cast<const char*>(e + kTitleOptionTextAt);
      out->text_length = out->length;
      const int32_t used = kTitleOptionTextAt + out->length;
      size = (used + kTitleOptionEntrySize - 1) / kTitleOptionEntrySize * kTitleOptionEntrySize;
      break;
    }
    default:
      break;
  }
  if (length - *position < size) size = length - *position;
  *position += size;
  return result;
}

}  // namespace qor
