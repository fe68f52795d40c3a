/*
 * Carries the text of status messages to the host log, and adds small helpers for formatting,
 * filling memory and reading integers. attach_session_transcoder lends a message a temporary
 * writer, lets it emit, and takes the writer off again. Wide text passes through log_writer_wide,
 * which drops labels and converts to UTF-8 before print_piece; byte text is only cut into pieces
 * by log_writer_bytes. Both paths end in log_line, and nothing is kept between calls.
 */
#include "script/document/module_utilities.h"

#include <cstring>

#include "common/host.h"
#include "common/support.h"

namespace qor::script {

namespace {

// Counted in UTF-16 units; at 4 bytes each plus the ending zero, the stack buffer takes 32721
// bytes.
constexpr int64_t kWidePiece = 8180;
constexpr int64_t kBytePiece = 999;
constexpr int32_t kBreakBytes = 8;
constexpr char kBreakByte = 5;

Status log_line(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const Status s = host_log_vprintf(format, args);
  va_end(args);
  return s;
}

// One piece of converted text, ended with a zero byte, printed with its
// prefix; a break line (mode 1) is printed as nothing.
void print_piece(const MessageWriter* w, const char* prefix, const char* bytes, size_t length) {
  const size_t prefix_length = std::strlen(prefix);
  if ((w->mode & WRITER_BREAK_LINES) != 0 && prefix_length + length >= kBreakBytes) {
    bool all = length >= kBreakBytes;
    // Looks back from the end of the piece: it is a break when its last eight bytes all hold
    // kBreakByte.
    for (size_t i = 0; all && i < kBreakBytes; ++i) all = bytes[length - 1 - i] == kBreakByte;
    if (all) return;
  }
  // The text is never the format.
  log_line("%s%s", prefix, bytes);
}

// UTF-16 code units to UTF-8 (the session encoding); a lone surrogate
// becomes U+FFFD. Returns the bytes written into out (room for 4 per unit).
size_t utf16_to_utf8(const uint16_t* text, int64_t units, char* out) {
  size_t n = 0;
  for (int64_t i = 0; i < units; ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is U+1F600.
      // The extra step of i passes over the second half.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out[n++] = static_cast<char>(c);
    } else if (c < 0x800) {
      out[n++] = static_cast<char>(0xC0 | (c >> 6));
      out[n++] = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
      out[n++] = static_cast<char>(0xE0 | (c >> 12));
      out[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out[n++] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out[n++] = static_cast<char>(0xF0 | (c >> 18));
      out[n++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out[n++] = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return n;
}

int32_t do_nothing(MessageWriter*) {
  return 0;
}

}  // namespace

Status attach_session_transcoder(void* context, StatusMessage* object, int32_t mode) {
  if (object == nullptr || object->has_text(object) == 0) return ST_OK;
  MessageWriter writer;
  // Fields not set below read as zero or null.
  std::memset(&writer, 0, sizeof writer);
  std::memcpy(writer.tag, "nevo", 4);
  writer.nothing_a = &do_nothing;
  writer.nothing_b = &do_nothing;
  writer.write_bytes = &log_writer_bytes;
  writer.write_wide = &log_writer_wide;
  writer.context = context;
  writer.transcoder = nullptr;  // the session encoding is UTF-8: converted here
  writer.mode = mode;
  // The writer lives in this stack frame, so it has to be taken off again before the return.
  if (object->set_writer(object, 0x20000, 0, &writer) != 0) return ST_WRITER_REFUSED;
  object->emit(object);
  object->set_writer(object, 0x20000, 0, nullptr);
  return ST_OK;
}

int32_t log_writer_wide(MessageWriter* writer, const uint16_t* text, int64_t length, int32_t kind) {
  if (length < 1 || text == nullptr) return 0;
  const char* prefix = "";
  // Kinds 0 and 1 keep their label. Otherwise "Error: disk full" of kind 2 loses everything
  // through the first colon and one blank, leaving "disk full" behind the prefix "%3z", which is
  // printed literally.
  if ((writer->mode & WRITER_LABELS) != 0 && kind != 0 && kind != 1) {
    int64_t colon = -1;
    for (int64_t i = 0; i < length && colon < 0; ++i) {
      if (text[i] == u':') colon = i;
    }
    if (colon >= 0) {
      int64_t start = colon + 1;
      if (start < length && text[start] == u' ') ++start;
      text += start;
      length -= start;
      prefix = kind == 2 ? "%3z" : kind == 3 ? "%2z" : "%1z";
      if (length <= 0) return 0;
    }
  }
  char buffer[kWidePiece * 4 + 1];
  // 10000 units go out as 8180 and 1820, each piece with the prefix.
  for (int64_t at = 0; at < length; at += kWidePiece) {
    const int64_t units = length - at < kWidePiece ? length - at : kWidePiece;
    const size_t n = utf16_to_utf8(text + at, units, buffer);
    buffer[n] = '\0';
    print_piece(writer, prefix, buffer, n);
  }
  return 0;
}

int32_t log_writer_bytes(MessageWriter*, const char* bytes, int64_t length) {
  if (length <= 0 || bytes == nullptr) return 0;
  char buffer[kBytePiece + 1];
  for (int64_t at = 0; at < length; at += kBytePiece) {
    const int64_t n = length - at < kBytePiece ? length - at : kBytePiece;
    // Copied because "%s" needs an ending zero, which the caller's bytes need not have; 2500 bytes
    // go out as 999, 999 and 502.
    std::memcpy(buffer, bytes + at, static_cast<size_t>(n));
    buffer[n] = '\0';
    log_line("%s", buffer);
  }
  return 0;
}

Status stream_printf(StatusMessage* object, int32_t a, int32_t b, ...) {
  va_list args;
  va_start(args, b);
  const Status s = object->format(object, a, b, args);
  va_end(args);
  return s;
}

// The destination needs n * width bytes and must not overlap the element; n of 0 or less writes
// nothing.
void fill_with_element(const void* element, int32_t width, void* destination, int32_t n) {
  auto* out = static_cast<uint8_t*>(destination);
  for (int32_t i = 0; i < n; ++i, out += width) {
    std::memcpy(out, element, static_cast<size_t>(width));
  }
}

// A negative length means zero-ended text. The returned state tells blank, lone sign, number and
// overflow apart, and consumed is the index where reading stopped.
int32_t parse_decimal_int(const char* text, int32_t length, int32_t signs, int32_t* consumed,
                          int32_t* value) {
  if (length < 0) length = text == nullptr ? 0 : static_cast<int32_t>(std::strlen(text));
  int32_t state = DECIMAL_BLANK;
  bool negative = false;
  int32_t v = 0;
  int32_t at = 0;
  const auto take = [&](char c) {
    const int32_t d = c - '0';
    if (state == DECIMAL_OVERFLOW) return;
    // Tests before multiplying, so v cannot overflow: after 214748364 a 7 is accepted and an 8 is
    // not. Once overflowed, the value stays 0 while further digits are still consumed.
    if (v <= (2147483647 - d) / 10) {
      v = v * 10 + d;
      state = DECIMAL_READ;
    } else {
      v = 0;
      state = DECIMAL_OVERFLOW;
    }
  };
  for (; at < length; ++at) {
    const char c = text[at];
    const bool digit = c >= '0' && c <= '9';
    if (state == DECIMAL_BLANK) {
      if (c == ' ') continue;
      if (c == '-' || c == '+') {
        negative = c == '-';
        state = DECIMAL_SIGN_ONLY;
        // With signs disallowed, reading stops on the sign itself, which is not counted as
        // consumed.
        if (signs == 0) break;
        continue;
      }
      if (!digit) break;
      take(c);
    } else if (state == DECIMAL_SIGN_ONLY) {
      // Blanks may follow the sign: "- 12" reads as -12 with 4 characters consumed.
      if (c == ' ') continue;
      if (!digit) break;
      take(c);
    } else if (!digit) {
      break;
    } else {
      take(c);
    }
  }
  *consumed = at;
  *value = negative ? -v : v;
  return state;
}

}  // namespace qor::script
