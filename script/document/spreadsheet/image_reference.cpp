// Image and graph references: built in one pass into a text of the
// driver's memory, read without ever looking past the given length.
#include "script/document/spreadsheet/image_reference.h"

#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include "common/abi/css.h"
#include "common/abi/script_oda.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "script/document/module_utilities.h"

namespace qor::script {

namespace {

// The resolution at which one size unit becomes one pixel, for image types other than the two
// vector ones.
constexpr double kDefaultDivisor = 150;
constexpr double kVectorDivisor = 96;

// Keys of an image reference, in the order they are written and read.
constexpr std::string_view kFileref = "fileref=";
constexpr std::string_view kWidth = "width=";
constexpr std::string_view kHeight = "height=";
constexpr std::string_view kType = "type=";
constexpr std::string_view kLabel = "label=";
constexpr std::string_view kPixels = "px";

// Truncates twice: size 301.9 at resolution 96 with divisor 150 becomes 301, then 192.64, then
// 192.
int32_t pixels(double size, double resolution, double divisor) {
  const auto whole = static_cast<double>(static_cast<int64_t>(size));
  const double scaled = whole * resolution / divisor;
  // Written as a negated range test so that a NaN fails it too. The result 0 makes the builder
  // leave the size out.
  if (!(scaled > -2147483648.0 && scaled < 2147483648.0)) return 0;
  return static_cast<int32_t>(scaled);
}

void append_number(std::string* out, std::string_view key, int32_t value, std::string_view unit) {
  // An int32_t needs at most 11 characters with its sign, so to_chars cannot run out of room and
  // its error code needs no check.
  char digits[16];
  const auto r = std::to_chars(digits, digits + sizeof digits, value);
  out->push_back('&');
  out->append(key);
  out->append(digits, r.ptr);
  out->append(unit);
}

// The remaining length is checked before the comparison, so a key cut off by the end of the text,
// or a position at the end, is simply no match.
bool key_at(const char* text, int32_t pos, int32_t n, std::string_view key) {
  const auto k = static_cast<int32_t>(key.size());
  return n - pos >= k && name_equal_nocase(text + pos, k, key.data(), k) != 0;
}

// The end of the value starting at `from`: the next "&" or the end.
int32_t value_end(const char* text, int32_t from, int32_t n) {
  // find_char counts from the pointer it is given, so a hit has to be shifted by `from` to become
  // a position in the whole text.
  const int32_t amp = find_char(text + from, n - from, '&');
  return amp < 0 ? n : from + amp;
}

}  // namespace

Status image_reference_build(void* pool, int32_t count, const ArgRecord* args, double resolution,
                             const char* image_type, int32_t type_length, char** out_text,
                             int32_t* out_length) {
  *out_text = nullptr;
  *out_length = 0;
  // Views into the caller's records, not copies; the records must stay unchanged until both have
  // been appended below.
  std::string_view fileref, base;
  int32_t kind = 0;
  double width = 0, height = 0;
  const ArgRecord* label = nullptr;
  ArgScan scan(count, const_cast<ArgRecord*>(args));
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
    const bool text = r->type == AT_TEXT && r->address != nullptr;
    switch (r->key) {
      case ARG_PICTURE_FILEREF:
        // A later record that is not text clears an earlier name, so the last record decides even
        // when it is unusable.
        fileref = text ? std::string_view(r->text(), r->text_length()) : std::string_view();
        break;
      case ARG_PICTURE_BASE:
        base = text ? std::string_view(r->text(), r->text_length()) : std::string_view();
        break;
      case ARG_PICTURE_KIND:
        kind = r->as_int();
        break;
      case ARG_PICTURE_WIDTH:
        width = r->type == AT_DOUBLE ? r->as_double() : r->as_int();
        break;
      case ARG_PICTURE_HEIGHT:
        height = r->type == AT_DOUBLE ? r->as_double() : r->as_int();
        break;
      case ARG_PICTURE_LABEL:
        // Only the record is remembered. Its string is read after the scan, so a label replaced by
        // a later one is never fetched.
        label = r;
        break;
      default:
        break;
    }
  }
  // A null type or a length of zero or less gives an empty type and so the default divisor.
  const std::string_view type(
      image_type != nullptr ? image_type : "",
      image_type != nullptr && type_length > 0 ? static_cast<size_t>(type_length) : 0);
  // The comparison is exact: "emf" in lower case gets 150, not 96.
  const double divisor = type == "EMF" || type == "SVG" ? kVectorDivisor : kDefaultDivisor;
  const int32_t px_width = pixels(width, resolution, divisor);
  const int32_t px_height = pixels(height, resolution, divisor);
  std::string out;
  out.reserve(base.size() + fileref.size() + 64);
  out.append(base);
  // Only a file reference brings the "?". Without one, base "a" and width 200 give
  // "a&width=200px", a form the reader accepts as well.
  if (!fileref.empty()) {
    out.push_back('?');
    out.append(kFileref);
    out.append(fileref);
  }
  // Zero means absent, so a size that truncates to 0 pixels writes no key.
  if (px_width != 0) append_number(&out, kWidth, px_width, kPixels);
  if (px_height != 0) append_number(&out, kHeight, px_height, kPixels);
  if (kind != 0) append_number(&out, kType, kind, {});
  // The label must be a host string, while base and file reference are plain text. With another
  // type, or without a pool, it is left out and no error is raised.
  if (label != nullptr && label->type == AT_STRING && label->address != nullptr &&
      pool != nullptr) {
    const char* text = nullptr;
    uint32_t length = 0;
    const Status s = host_string_text_pooled(pool, static_cast<const HostString*>(label->address),
                                             &text, &length);
    // No result block exists yet, so there is nothing to free and the outputs stay null and 0.
    if (s < 0) return s;
    if (length > 0) {
      // The label has to come last: it is written without escaping and the reader takes everything
      // up to the end, so it may contain "&" itself.
      out.append("&");
      out.append(kLabel);
      out.append(text, length);
    }
  }
  // Taken from the current host pool, not from `pool`, because image_reference_free returns it
  // there. The extra byte holds a terminator that the reported length does not count.
  auto* block = static_cast<char*>(pool_alloc(host_pool_current(), out.size() + 1, 0));
  if (block == nullptr) return ST_NO_MEMORY;
  std::memcpy(block, out.data(), out.size());
  block[out.size()] = '\0';
  *out_text = block;
  *out_length = static_cast<int32_t>(out.size());
  return ST_OK;
}

// The pool current at this call must be the one that was current at the build. Null is accepted.
void image_reference_free(char* text, int32_t) {
  if (text != nullptr) pool_free_unsized(host_pool_current(), text);
}

Status image_reference_parse(const char* text, int32_t* length, char* fileref, double* width,
                             double* height, int32_t* kind, const char** label,
                             int32_t* label_length) {
  // A null text is allowed only together with length 0.
  if (length == nullptr || *length < 0 || (text == nullptr && *length > 0)) {
    return ST_ARG_REJECTED;
  }
  const int32_t n = *length;
  // A "?" takes precedence over an earlier "&", so "a&b?type=1" has the base "a&b". With neither,
  // the whole text is base and no key matches.
  const int32_t q = find_char(text, n, '?');
  int32_t base = n;
  int32_t pos = n;
  if (q >= 0) {
    base = q;
    pos = q + 1;
  } else if (const int32_t amp = find_char(text, n, '&'); amp >= 0) {
    base = amp;
    pos = amp + 1;
  }
  Status status = ST_OK;
  const auto past = [&](int32_t end) { return end < n ? end + 1 : n; };
  // The keys are optional but are tried once each in written order. With height before width, the
  // height is read and the width after it is not.
  if (key_at(text, pos, n, kFileref)) {
    const int32_t from = pos + static_cast<int32_t>(kFileref.size());
    const int32_t end = value_end(text, from, n);
    if (fileref != nullptr) {
      // The buffer must hold 8 bytes. "AB" becomes AB and six blanks, a longer name is cut at 8,
      // and no terminator is written.
      std::memset(fileref, ' ', kFilerefLength);
      std::memcpy(fileref, text + from, static_cast<size_t>(std::min(end - from, kFilerefLength)));
    }
    pos = past(end);
  }
  for (const auto& [key, out] : {std::pair{kWidth, width}, std::pair{kHeight, height}}) {
    if (!key_at(text, pos, n, key)) continue;
    const int32_t from = pos + static_cast<int32_t>(key.size());
    const int32_t end = value_end(text, from, n);
    double value = 0;
    status = host_query_part_add(text + from, end - from, &value, 0);
    // This early return leaves *length as the caller passed it, so the base length may be used
    // only when the status is not negative.
    if (status < 0) return status;
    if (out != nullptr) *out = value;
    pos = past(end);
  }
  if (key_at(text, pos, n, kType)) {
    const int32_t from = pos + static_cast<int32_t>(kType.size());
    const int32_t end = value_end(text, from, n);
    int32_t consumed = 0, value = 0;
    // Unlike a size, a failure here does not end the read: the label and the base length are still
    // set, and the status is returned at the end.
    status = parse_decimal_int(text + from, end - from, 0, &consumed, &value);
    if (kind != nullptr) *kind = value;
    pos = past(end);
  }
  if (key_at(text, pos, n, kLabel)) {
    const int32_t from = pos + static_cast<int32_t>(kLabel.size());
    // Points into the caller's text, so it lives only as long as that text does.
    if (label != nullptr) *label = text + from;
    if (label_length != nullptr) *label_length = n - from;
  }
  *length = base;
  return status;
}

Status graph_reference_parse(const char* text, int32_t length, GraphReference* out) {
  if (text == nullptr || length <= 0 || out == nullptr) return ST_ARG_REJECTED;
  *out = GraphReference{};
  const int32_t q = find_char(text, length, '?');
  // A graph reference must have its "?", whereas an image reference can do without.
  if (q < 0) return ST_ARG_REJECTED;
  out->base = text;
  out->base_length = q;
  int32_t pos = q + 1;
  // Each key in its fixed place; its value runs to the next "&" (the last
  // to the end).
  const auto value = [&](std::string_view key, bool first, std::string_view* v) {
    if (!first) {
      // The previous value left `pos` on its "&". In "b?library=L&member=M" the library value ends
      // at position 11, and the member call expects the "&" there.
      if (pos >= length || text[pos] != '&') return false;
      ++pos;
    }
    if (!key_at(text, pos, length, key)) return false;
    const int32_t from = pos + static_cast<int32_t>(key.size());
    const int32_t end = value_end(text, from, length);
    *v = std::string_view(text + from, static_cast<size_t>(end - from));
    pos = end;
    return true;
  };
  const auto number = [](std::string_view v, double* d) {
    // An empty value is refused here instead of being left to the host's conversion.
    if (v.empty()) return false;
    TextToNumberRequest request{};
    request.length = sizeof request;
    request.text = v.data();
    request.text_length = static_cast<int32_t>(v.size());
    request.out_value = d;
    request.value_size = sizeof(double);
    return host_text_to_number(&request) >= 0;
  };
  const auto flag = [](std::string_view v, bool* b) {
    // Exactly one character, 0 or 1, is accepted; "01" or "true" refuses the whole reference.
    if (v.size() != 1 || (v[0] != '0' && v[0] != '1')) return false;
    *b = v[0] == '1';
    return true;
  };
  std::string_view library, member, x, y, w, h, rotate, title, footnote, border;
  // The || chain runs from left to right and stops at the first miss, so this order is the order
  // required in the text.
  if (!value("library=", true, &library) || !value("member=", false, &member) ||
      !value("x=", false, &x) || !value("y=", false, &y) || !value("width=", false, &w) ||
      !value("height=", false, &h) || !value("rotate=", false, &rotate) ||
      !value("title=", false, &title) || !value("footnote=", false, &footnote) ||
      !value("border=", false, &border)) {
    return ST_ARG_REJECTED;
  }
  int32_t consumed = 0;
  // Numbers and flags go straight into `out`, so after a refusal it may be partly filled; use it
  // only on ST_OK.
  if (!number(x, &out->x) || !number(y, &out->y) || !number(w, &out->width) ||
      !number(h, &out->height) || rotate.empty() ||
      host_text_to_int(rotate.data(), static_cast<int32_t>(rotate.size()), 0, &consumed,
                       &out->rotation) < 0 ||
      consumed != static_cast<int32_t>(rotate.size()) || !flag(title, &out->title) ||
      !flag(footnote, &out->footnote) || !flag(border, &out->border)) {
    return ST_ARG_REJECTED;
  }
  // Library and member are pointers into the given text with no terminator, so they need their
  // lengths and the text must outlive `out`.
  out->library = library.data();
  out->library_length = static_cast<int32_t>(library.size());
  out->member = member.data();
  out->member_length = static_cast<int32_t>(member.size());
  return ST_OK;
}

}  // namespace qor::script
