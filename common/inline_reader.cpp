/*
 * Splits a text into ordinary runs, blanks, escape codes, percent codes and nested spans, and
 * reports them to a Sink in text order. inline_read starts scan at depth 0; scan passes what
 * follows an introducer to after_introducer, which picks a brace function or a short code, and the
 * spans these open send their content back through scan one level deeper. The handlers share the
 * position i by reference: moving it consumes input, leaving it makes scan read the same
 * characters again. The sink receives views of the text or of local buffers, good for the length
 * of the call. The code point and UTF-8 helpers at the end work without the Reader.
 */
#include "common/inline_reader.h"

#include <cstring>
#include <string>

namespace qor::inline_syntax {

namespace {

constexpr std::string_view kMarker = "(*ESC*)";
constexpr size_t kNone = std::string_view::npos;

// Bytes of the character that starts at `i`; a stray byte counts as one.
size_t char_length(std::string_view t, size_t i) {
  const auto b = static_cast<unsigned char>(t[i]);
  size_t n = b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  // A character cut short by the end of the text gives just the bytes left, so i plus the result
  // never passes t.size(): 0xE2 with one byte after it gives 2, not 3.
  return i + n <= t.size() ? n : t.size() - i;
}

// Whether at least `k` characters lie from byte `i` to the end.
bool chars_at_least(std::string_view t, size_t i, int32_t k) {
  // Stops after k characters, so a small minimum is tested without walking the whole text.
  for (int32_t seen = 0; seen < k; ++seen) {
    if (i >= t.size()) return false;
    i += char_length(t, i);
  }
  return true;
}

size_t skip_blanks(std::string_view t, size_t i) {
  while (i < t.size() && t[i] == ' ') ++i;
  return i;
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// A name ends after `k` bytes unless a letter, digit or "_" follows; any
// character outside ASCII counts as a letter.
bool word_ends_after(std::string_view t, size_t k) {
  if (k >= t.size()) return true;
  const auto c = static_cast<unsigned char>(t[k]);
  return !(c == '_' || c >= 0x80 || is_digit(static_cast<char>(c)) ||
           ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'));
}

bool marker_at(const Syntax& syntax, std::string_view t, size_t i) {
  // The subtraction is unsigned, so i must not lie beyond the end of the text.
  if (t.size() - i < kMarker.size()) return false;
  if (!syntax.marker_any_case) return t.compare(i, kMarker.size(), kMarker) == 0;
  for (size_t k = 0; k < kMarker.size(); ++k) {
    const auto c = static_cast<unsigned char>(t[i + k]);
    // The marker's "(", "*" and ")" already have bit 0x20 set, so the OR changes just its letters.
    // On the text side only A to Z are folded; otherwise byte 0x08 would pass for "(".
    if ((c >= 'A' && c <= 'Z' ? c | 0x20 : c) != (kMarker[k] | 0x20)) return false;
  }
  return true;
}

class Reader {
 public:
  Reader(const Syntax& syntax, Sink& sink) : syntax_(syntax), sink_(sink) {}

  Status scan(std::string_view t, Mode mode, int32_t depth);

 private:
  // The first nested escape in `t`: the escape character wherever it is,
  // else the control character 3, else the marker; kNone without any.
  size_t find_nested_escape(std::string_view t) const {
    size_t at = syntax_.escape != 0 ? t.find(syntax_.escape) : kNone;
    if (at == kNone && syntax_.control_escape) at = t.find('\x03');
    if (at == kNone) {
      for (size_t i = t.find('('); i != kNone; i = t.find('(', i + 1)) {
        if (marker_at(syntax_, t, i)) return i;
      }
    }
    return at;
  }

  // The text between the brace at `i` and its matching closing brace (the
  // rest of the text when unclosed); `i` moves past what was read. Empty
  // when the group holds fewer than two characters with its closing brace.
  std::string_view function_text(std::string_view t, size_t& i) const {
    size_t j = i + 1;
    const size_t start = j;
    int32_t depth = 1;
    while (depth > 0 && j < t.size()) {
      if (t[j] == syntax_.open) {
        ++depth;
      } else if (t[j] == syntax_.close) {
        --depth;
      }
      j += char_length(t, j);
    }
    i = j;
    // For "{a}" start is 1 and j ends at 3, which gives "a". For "{}" and for the unclosed "{a",
    // start plus one character reaches j, and the group counts as empty.
    if (j == start || start + char_length(t, start) >= j) return {};
    // In a closed group j is one past the closing brace, hence the 1 taken off the length.
    return depth == 0 ? t.substr(start, j - 1 - start) : t.substr(start);
  }

  Status after_introducer(std::string_view t, size_t& i, Mode mode, int32_t depth,
                          std::string_view pattern, size_t& run);
  Status function_dispatch(std::string_view t, size_t& i, bool restricted, int32_t depth);
  Status short_code(std::string_view t, size_t& i, int32_t depth, std::string_view pattern);
  Status raw_code(std::string_view t, size_t& i);
  Status style_code(std::string_view t, size_t& i, int32_t depth, std::string_view pattern);
  Status percent(std::string_view t, size_t& i, bool& made);
  Status span(const Span& span, std::string_view content, Mode mode, int32_t depth,
              bool scan_empty);
  Status shift_span(SpanKind kind, std::string_view arg, int32_t depth);
  Status dest_span(std::string_view arg, int32_t depth);
  Status style_span(std::string_view arg, int32_t depth);

  const Syntax& syntax_;
  Sink& sink_;
  std::string_view written_;  // the brace function being dispatched, as written
};

Status Reader::span(const Span& given, std::string_view content, Mode mode, int32_t depth,
                    bool scan_empty) {
  Span s = given;
  // The copy keeps this span's own group text: a brace function nested in the content overwrites
  // written_ before span_close is called. A style code is no brace function, so it must not pick
  // up the text of an earlier one.
  if (s.kind != SpanKind::StyleCode) s.written = written_;
  Status status = sink_.span_open(s);
  if (status < 0) return status;
  // Scanning an empty text still reports one empty run, so callers pass scan_empty as false when
  // an empty span should hold no run at all.
  if (scan_empty || !content.empty()) status = scan(content, mode, depth + 1);
  const Status closed = sink_.span_close(s, status);
  // A failure in the content takes precedence over whatever span_close returns.
  return status < 0 ? status : closed;
}

Status Reader::shift_span(SpanKind kind, std::string_view arg, int32_t depth) {
  arg.remove_prefix(skip_blanks(arg, 0));
  // With nothing but blanks after the name no span is opened; the group is still consumed, because
  // the caller has moved past it.
  if (arg.empty()) return ST_OK;
  Span s{.kind = kind};
  s.shift = kind == SpanKind::Super ? kSuperShift : kind == SpanKind::Sub ? kSubShift : 0;
  return span(s, arg, kBraceOnly, depth, true);
}

Status Reader::dest_span(std::string_view arg, int32_t depth) {
  arg.remove_prefix(skip_blanks(arg, 0));
  // Without a complete "[name]" the whole group yields neither span nor text. "[a]b" gives the
  // name "a" and the content "b".
  if (arg.empty() || arg[0] != '[') return ST_OK;
  arg.remove_prefix(1);
  const size_t close = arg.find(']');
  if (close == kNone) return ST_OK;
  const Span s{.kind = SpanKind::Dest, .name = arg.substr(0, close)};
  return span(s, arg.substr(close + 1), kBraceOnly, depth, false);
}

Status Reader::style_span(std::string_view w, int32_t depth) {
  w.remove_prefix(skip_blanks(w, 0));
  const size_t e = find_nested_escape(w);
  const size_t b = w.find('[');
  Span s{.kind = SpanKind::Style};
  std::string_view styled;
  // A bracket behind the first nested escape belongs to that nested code and not to this style.
  // kNone is the largest size_t, so these comparisons also hold when there is no escape.
  if (b == kNone || b > e) {
    const size_t blank = w.find(' ');
    if (blank == kNone || blank > e) return ST_OK;
    s.name = w.substr(0, blank);
    // The blank that ends the name stays in the content: "red text" gives the name "red" and the
    // content " text".
    styled = w.substr(blank);
  } else {
    const size_t blank = w.substr(0, b).find(' ');
    s.name = w.substr(0, blank == kNone ? b : blank);
    const size_t close = w.find(']', b + 1);
    if (close == kNone) return ST_OK;
    // The length close - b takes in the closing bracket: "[color=red]x" has b = 0 and close = 10,
    // which gives the ten characters "color=red]".
    s.settings = w.substr(b + 1, close - b);
    styled = w.substr(close + 1);
  }
  return span(s, styled, kBraceOnly, depth, true);
}

// Expects i at the opening brace and moves it past the group before anything is decided, so a
// group that is ignored leaves no text behind. The name tests run in order, and a group that
// matches none of them goes to the sink as a function.
Status Reader::function_dispatch(std::string_view t, size_t& i, bool restricted, int32_t depth) {
  const size_t brace = i;
  std::string_view ft = function_text(t, i);
  if (ft.empty()) return ST_OK;
  written_ = t.substr(brace, i - brace);
  ft.remove_prefix(skip_blanks(ft, 0));
  // Names match in any letter case: the name (up to a blank or "[") is
  // folded, its arguments keep theirs. A copy is made only when folding
  // changes something.
  std::string folded;
  const size_t name_end = ft.find_first_of(" [");
  const size_t name_length = name_end == kNone ? ft.size() : name_end;
  for (size_t k = 0; k < name_length; ++k) {
    if (ft[k] >= 'A' && ft[k] <= 'Z') {
      folded.assign(ft);
      for (size_t m = k; m < name_length; ++m) {
        if (folded[m] >= 'A' && folded[m] <= 'Z') folded[m] = static_cast<char>(folded[m] | 0x20);
      }
      // From here ft, and each name or content cut from it, views the local copy. That holds
      // because the nested scan finishes before this call returns.
      ft = folded;
      break;
    }
  }
  const auto starts = [&](std::string_view literal) { return ft.starts_with(literal); };
  // Groups reached through short_code are restricted: style, dest and raw get no span there and
  // end up as plain functions.
  if (!restricted) {
    if (starts("style ")) return style_span(ft.substr(6), depth);
    if (starts("style[")) return style_span(ft.substr(5), depth);
    if (starts("dest ")) return dest_span(ft.substr(5), depth);
    if (starts("dest[")) return dest_span(ft.substr(4), depth);
    if (starts("raw ")) return shift_span(SpanKind::Raw, ft.substr(4), depth);
    // The name may also end at punctuation: "raw(x" opens a span over "(x", while "rawhide" and a
    // bare "raw" go on to the function call below.
    if (ft.size() >= 4 && starts("raw") && word_ends_after(ft, 3)) {
      return shift_span(SpanKind::Raw, ft.substr(3), depth);
    }
  }
  const size_t e = find_nested_escape(ft);
  if (starts("super ")) return shift_span(SpanKind::Super, ft.substr(6), depth);
  // An escape right behind the name ends it even when the escape character is a digit, which
  // word_ends_after would take as part of the name.
  if (starts("super") && e == 5) return shift_span(SpanKind::Super, ft.substr(5), depth);
  if (ft.size() >= 6 && starts("super") && word_ends_after(ft, 5)) {
    return shift_span(SpanKind::Super, ft.substr(5), depth);
  }
  // These two names are shorthands: the sink sees the same "unicode" function text as for a
  // written-out code point, with the original group beside it.
  if (ft == "dagger") return sink_.function("unicode 2020", written_);
  if (ft == "sigma") return sink_.function("unicode 03C3", written_);
  if (starts("sub ")) return shift_span(SpanKind::Sub, ft.substr(4), depth);
  if (starts("sub") && e == 3) return shift_span(SpanKind::Sub, ft.substr(3), depth);
  if (ft.size() >= 4 && starts("sub") && word_ends_after(ft, 3)) {
    return shift_span(SpanKind::Sub, ft.substr(3), depth);
  }
  // A single character left after the blanks is too short to be a function and is dropped.
  if (!chars_at_least(ft, 0, 2)) return ST_OK;
  return sink_.function(ft, written_);
}

Status Reader::style_code(std::string_view t, size_t& i, int32_t depth, std::string_view pattern) {
  std::string_view group = function_text(t, i);
  group.remove_prefix(skip_blanks(group, 0));
  while (!group.empty() && group.back() == ' ') group.remove_suffix(1);
  // An empty group opens no span, yet its S code still ends the text covered by the one before it.
  if (group.empty()) return ST_OK;
  // The covered text runs to the next S code of the same introducer.
  size_t end = t.size();
  // With "^" as introducer, "^S={a}x^S={b}y" is searched from index 6 and the next code is found
  // at 7, so the first span covers "x". Style spans therefore follow one another instead of
  // nesting.
  for (size_t at = t.find(pattern, i); at != kNone; at = t.find(pattern, at + pattern.size())) {
    size_t k = at + pattern.size();
    if (k < t.size() && t[k] == 'S') {
      k = skip_blanks(t, k + 1);
      if (k < t.size() && t[k] == '=') {
        end = at;
        break;
      }
    }
  }
  const std::string_view covered = t.substr(i, end - i);
  // The covered text is consumed here and scanned inside the span, so the outer scan resumes at
  // the next S code or at the end.
  i = end;
  const Span s{.kind = SpanKind::StyleCode, .settings = group};
  return span(s, covered, kShortOnly, depth, true);
}

// Reads what follows the R: /X"ab" gives the destination "X" and the raw text "ab". The closing
// quote must be the same character as the opening one. i stays put unless both are found, which is
// how short_code tells that nothing was read.
Status Reader::raw_code(std::string_view t, size_t& i) {
  size_t j = i;
  std::string_view dest;
  const bool named = j < t.size() && t[j] == '/';
  if (named) ++j;
  const size_t quote = t.find_first_of("\"'", j);
  if (quote == kNone) return ST_OK;
  if (named) dest = t.substr(j, quote - j);
  const size_t close = t.find(t[quote], quote + 1);
  if (close == kNone) return ST_OK;
  i = close + 1;
  const std::string_view raw = t.substr(quote + 1, close - quote - 1);
  if (raw.empty()) return ST_OK;
  return sink_.raw_text(dest, raw);
}

Status Reader::short_code(std::string_view t, size_t& i, int32_t depth, std::string_view pattern) {
  const size_t entry = i;
  const char c = t[i];
  if (c == 'S' && chars_at_least(t, i, 4)) {
    size_t j = skip_blanks(t, i + 1);
    if (j < t.size() && t[j] == '=') {
      j = skip_blanks(t, j + 1);
      if (j < t.size() && t[j] == syntax_.open) {
        i = j;
        return style_code(t, i, depth, pattern);
      }
    }
    // i still points at the S, so scan reads it as ordinary text; just the introducer is lost.
    return ST_OK;
  }
  if (c == 'R' && chars_at_least(t, i, 4)) {
    ++i;
    const Status s = raw_code(t, i);
    // raw_code found no quoted text, so i goes back to the R and scan takes it as ordinary text.
    if (i == entry + 1) i = entry;
    return s;
  }
  if (c == '{' && chars_at_least(t, i, 2)) return function_dispatch(t, i, true, depth);
  size_t j = i;
  int64_t count = 0;
  while (j < t.size() && is_digit(t[j])) {
    // Adding stops once the count is past the int32_t range, so a long digit string cannot
    // overflow the 64-bit value; the clamp below then brings it into range.
    if (count <= 0x7fffffff) count = count * 10 + (t[j] - '0');
    ++j;
  }
  if (count > 0x7fffffff) count = 0x7fffffff;
  // No digits and a written 0 both mean one: "n" and "0n" give a single line break, "3n" gives
  // three.
  if (count == 0) count = 1;
  // Digits that run to the end of the text, or that an unknown letter follows, are not consumed
  // and so appear as text.
  if (j >= t.size()) return ST_OK;
  switch (t[j]) {
    case '_':
      i = j + 1;
      // A hostile count must not make millions of blanks.
      return sink_.nbsp(count > 255 ? 255 : static_cast<int32_t>(count));
    case 'n':
      i = j + 1;
      return sink_.line_breaks(static_cast<int32_t>(count));
    // These letters are consumed together with their count and produce nothing.
    case 'P':
    case 'p':
    case 'a':
    case 'h':
    case 'm':
    case 'w':
    case 'z':
      i = j + 1;
      return ST_OK;
    default:
      return ST_OK;
  }
}

Status Reader::after_introducer(std::string_view t, size_t& i, Mode mode, int32_t depth,
                                std::string_view pattern, size_t& run) {
  // The caller has checked that a character follows the introducer, so t[i] is in range. In
  // short-code mode a brace still reaches function_dispatch through short_code, but restricted.
  if (t[i] == syntax_.open) {
    if (mode != kShortOnly) return function_dispatch(t, i, false, depth);
    return short_code(t, i, depth, pattern);
  }
  if (mode != kBraceOnly) return short_code(t, i, depth, pattern);
  // Brace functions only: the introducer is dropped and the character
  // after it is ordinary text whatever it is.
  run = i;
  i += char_length(t, i);
  return ST_OK;
}

// Expects i at the "%" with at least one character after it. made is false when nothing was
// reported; scan then takes the character at the new i as plain text without testing it.
Status Reader::percent(std::string_view t, size_t& i, bool& made) {
  // Indexed by the digit minus one, so "%2z" gives message 97 and "%3z" gives 96.
  static constexpr int32_t kMessages[] = {95, 97, 96, 98};
  const size_t j = i + 1;
  made = true;
  if (syntax_.legacy_text && t[j] == 'w') {
    i = j + 1;
    return sink_.blanks(1, true);
  }
  if (t[j] == 'z') {
    i = j + 1;
    return sink_.message(95);
  }
  if (j + 1 < t.size() && t[j] >= '1' && t[j] <= '4' && t[j + 1] == 'z') {
    i = j + 2;
    return sink_.message(kMessages[t[j] - '1']);
  }
  size_t k = j;
  // The sign and digits are skipped and their value is not used: "%3n" breaks one line, just like
  // "%n".
  if (t[k] == '-') ++k;
  while (k < t.size() && is_digit(t[k])) ++k;
  if (k < t.size()) {
    const char c = t[k];
    if (c == 'n') {
      // A "%" first in the text or with one character after it breaks no line.
      const bool edge = i == 0 || j + char_length(t, j) == t.size();
      i = k + 1;
      made = !edge;
      return edge ? ST_OK : sink_.line_break();
    }
    if (c == '%') {
      i = k + 1;
      return sink_.text("%");
    }
    if (c == 'h' || c == 'm' || c == 'a') {
      i = k + 1;
      made = false;
      return ST_OK;
    }
  }
  // No code matched: the "%" is dropped, and reading goes on at the character right behind it,
  // digits included.
  i = j;
  made = false;
  return ST_OK;
}

Status Reader::scan(std::string_view t, Mode mode, int32_t depth) {
  if (t.empty()) return sink_.text({});
  const size_t n = t.size();
  // At the depth limit introducers are read as text, which bounds the recursion through span.
  // Percent codes and blanks are still handled there.
  const bool escapes = depth < kMaxDepth;
  size_t i = 0;
  size_t run = kNone;
  Status s = ST_OK;
  // run is the start of the text not yet reported, or kNone. Each branch that reports something
  // else flushes first, which keeps the sink's calls in text order.
  const auto flush = [&](size_t end) -> Status {
    const size_t start = run;
    run = kNone;
    if (start == kNone || end <= start) return ST_OK;
    return sink_.text(t.substr(start, end - start));
  };
  while (i < n) {
    const char c = t[i];
    if (c == ' ') {
      if ((s = flush(i)) < 0) return s;
      size_t j = i + 1;
      while (j < n && t[j] == ' ') ++j;
      const size_t count = j - i;
      i = j;
      if ((s = sink_.blanks(count > 0x7fffffff ? 0x7fffffff : static_cast<int32_t>(count), false)) <
          0) {
        return s;
      }
      continue;
    }
    // An escape of 0 means none is set, so a zero byte in the text must not match it. An
    // introducer that is the last character is ordinary text.
    if (escapes && ((c == syntax_.escape && c != 0) || (c == '\x03' && syntax_.control_escape)) &&
        i + 1 < n) {
      if ((s = flush(i)) < 0) return s;
      const std::string_view pattern = t.substr(i, 1);
      ++i;
      if ((s = after_introducer(t, i, mode, depth, pattern, run)) < 0) return s;
      continue;
    }
    if (escapes && c == '(' && i + kMarker.size() < n && marker_at(syntax_, t, i)) {
      if ((s = flush(i)) < 0) return s;
      i += kMarker.size();
      if ((s = after_introducer(t, i, mode, depth, kMarker, run)) < 0) return s;
      continue;
    }
    if (c == '%' && syntax_.percent_codes && i + 1 < n) {
      if ((s = flush(i)) < 0) return s;
      bool made = false;
      if ((s = percent(t, i, made)) < 0) return s;
      if (!made && i < n) {
        run = i;
        i += char_length(t, i);
      }
      continue;
    }
    if (run == kNone) run = i;
    i += char_length(t, i);
  }
  return flush(n);
}

}  // namespace

Status Sink::line_breaks(int32_t count) {
  char text[25];
  std::memcpy(text, "newline ", 8);
  const std::string digits = std::to_string(count);
  std::memcpy(text + 8, digits.data(), digits.size());
  std::memcpy(text + 8 + digits.size(), "  ", 2);
  // The buffer suffices: 8 bytes of name, at most 11 for an int32_t and 2 blanks make 21 of 25. A
  // count of 3 gives "newline 3  ", and the view ends with this call.
  return function(std::string_view(text, 10 + digits.size()), {});
}

Status inline_read(const Syntax& syntax, std::string_view text, Mode mode, Sink& sink) {
  Reader reader(syntax, sink);
  return reader.scan(text, mode, 0);
}

bool inline_has_escape(const Syntax& syntax, std::string_view text) {
  const size_t n = text.size();
  if (n < 2) return false;
  const char* data = text.data();
  // Applies the same condition as scan: an introducer counts when at least one character follows
  // it, so "50%" holds none.
  const auto followed = [&](char c, size_t width) {
    for (const void* at = std::memchr(data, c, n); at != nullptr;) {
      const size_t i = static_cast<size_t>(static_cast<const char*>(at) - data);
      if (i + width < n && (width == 1 || marker_at(syntax, text, i))) return true;
      if (i + 1 >= n) break;
      at = std::memchr(data + i + 1, c, n - i - 1);
    }
    return false;
  };
  return (syntax.escape != 0 && followed(syntax.escape, 1)) ||
         (syntax.control_escape && followed('\x03', 1)) || followed('(', kMarker.size()) ||
         (syntax.percent_codes && followed('%', 1));
}

int32_t inline_unicode_code_point(std::string_view args) {
  size_t i = skip_blanks(args, 0);
  size_t end = args.size();
  while (end > i && args[end - 1] == ' ') --end;
  // Six hex digits reach at most 0xFFFFFF, so the sum below cannot overflow; the range test after
  // the loop does the rest. "03C3" gives 963.
  if (end == i || end - i > 6) return -1;
  int32_t value = 0;
  for (; i < end; ++i) {
    const char c = args[i];
    int32_t digit;
    if (is_digit(c)) {
      digit = c - '0';
    } else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') {
      digit = (c | 0x20) - 'a' + 10;
    } else {
      return -1;
    }
    value = value * 16 + digit;
  }
  if (value < 1 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return -1;
  return value;
}

// Does not check its argument, so the code point must already be in range, as
// inline_unicode_code_point leaves it. 0x2020 becomes the three bytes E2 80 A0.
int32_t inline_utf8_encode(int32_t cp, char* out) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

bool inline_utf8_valid(std::string_view t) {
  size_t i = 0;
  const size_t n = t.size();
  while (i < n) {
    const auto b = static_cast<unsigned char>(t[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    size_t len;
    uint32_t cp;
    // The lead bytes C0 and C1 could only start overlong forms and those above F4 only values past
    // 10FFFF, so they fail here without decoding.
    if (b >= 0xC2 && b <= 0xDF) {
      len = 2;
      cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
      cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4;
      cp = b & 0x07;
    } else {
      return false;
    }
    if (i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      const auto c = static_cast<unsigned char>(t[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    // The remaining overlong forms, surrogates and values past 10FFFF show up in the decoded value
    // alone: ED A0 80 is well formed byte by byte but gives D800.
    if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) {
      return false;
    }
    i += len;
  }
  return true;
}

}  // namespace qor::inline_syntax
