// The reader of inline formatting in text values: escape introducers (the
// session's escape character, the control character 3 and the marker
// "(*ESC*)"), blank runs, legacy percent codes, brace functions with their
// spans and short codes. It reads a UTF-8 text in place and reports what it
// finds to a sink; the script element manager and the measured converter are
// two sinks over the same reading.
#pragma once
#include <cstdint>
#include <string_view>

#include "common/abi/status.h"

namespace qor::inline_syntax {

// What the session's context gives the reader.
struct Syntax {
  char escape = 0;  // the inline escape character; 0 = none
  char open = '{';
  char close = '}';
  bool percent_codes = false;  // legacy "%" codes
  bool legacy_text = false;    // "%w" as a blank
  // The measured converter's reading: the control character 3 is text
  // there, and the marker is matched in any letter case.
  bool control_escape = true;
  bool marker_any_case = false;
};

// Modes of a scan: brace functions only, short codes only, both.
enum Mode : int32_t { kBraceOnly = 0, kShortOnly = 1, kAll = 2 };

enum class SpanKind : uint8_t { Dest, Super, Sub, Raw, Style, StyleCode };

// A span the reader opens around a nested scan.
struct Span {
  SpanKind kind;
  int32_t shift = 0;          // Super 30000, Sub -25000
  std::string_view name;      // Dest: the destination; Style: the style element name
  std::string_view settings;  // Style: the bracket text up to and with "]";
                              // StyleCode: the trimmed group (no "]")
  std::string_view written;   // brace functions: the group as written, braces included
};

inline constexpr int32_t kSuperShift = 30000;
inline constexpr int32_t kSubShift = -25000;
inline constexpr int32_t kMaxDepth = 64;  // spans deeper than this stay text

class Sink {
 public:
  virtual ~Sink() = default;
  // A run of ordinary text (possibly empty: the one run of an empty text).
  virtual Status text(std::string_view run) = 0;
  // A run of blanks; `single_w` marks the legacy "%w" blank, always breakable.
  virtual Status blanks(int32_t count, bool single_w) = 0;
  // A line break of the percent code "n".
  virtual Status line_break() = 0;
  // An inline-function element's text ("unicode 2020", "newline 3  ", ...)
  // and, for a brace function, the group as written (braces included).
  virtual Status function(std::string_view text, std::string_view written) = 0;
  // The short code "n" with its count (1 to 2147483647); by default the
  // function "newline N  ".
  virtual Status line_breaks(int32_t count);
  // The short code "_": non-breaking blanks.
  virtual Status nbsp(int32_t count) = 0;
  // The short code "R": raw text, in a destination span when `dest` is not empty.
  virtual Status raw_text(std::string_view dest, std::string_view raw) = 0;
  // The percent codes "z", "1z" to "4z": host message 205/number, then ": ".
  virtual Status message(int32_t number) = 0;
  // A span opens; its content follows, then span_close. A negative status
  // ends the reading; span_close is still called when open succeeded, with
  // the failing status, so that the sink can undo the span.
  virtual Status span_open(const Span& span) = 0;
  virtual Status span_close(const Span& span, Status status) = 0;
};

// Reads `text` in `mode` and reports to `sink`. The first negative status
// of the sink ends the reading and is returned.
Status inline_read(const Syntax& syntax, std::string_view text, Mode mode, Sink& sink);

// Whether the text holds anything the reader treats as an escape
// introducer (or a percent code when they are on).
bool inline_has_escape(const Syntax& syntax, std::string_view text);

// The code point of a "unicode" argument (1 to 6 hex digits, blanks around
// allowed), or -1 when it names none (0, above 10FFFF, a surrogate).
int32_t inline_unicode_code_point(std::string_view args);

// Appends the UTF-8 form of a code point to `out` (4 bytes of room);
// returns the number of bytes.
int32_t inline_utf8_encode(int32_t code_point, char* out);

// Whether the text is valid UTF-8.
bool inline_utf8_valid(std::string_view text);

}  // namespace qor::inline_syntax
