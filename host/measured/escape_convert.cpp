#include "host/measured/escape_convert.h"

#include "common/abi/measured.h"
#include "common/inline_reader.h"

namespace qor::host::measured {
namespace {

namespace in = inline_syntax;

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr int32_t kNewlineLimit = 255;

// The converter's sink: what the common reader finds becomes the page
// writer's groups and the measured marks; the functions the document
// handles itself ("style", "dest", "raw", unknown names) are written as
// they came, with the escape character, and their content is not read.
class Converter : public in::Sink {
 public:
  Converter(const EscapeSyntax& syntax, std::array<uint8_t, 256>* special)
      : syntax_(syntax), special_(special) {}

  std::string out;

  Status text(std::string_view run) override {
    if (hidden_ != 0) return ST_OK;
    // The page-number field stays as it stands; any other 0x03 is no mark.
    for (size_t at = 0; at < run.size();) {
      if (run.substr(at, kPageNumberField.size()) == kPageNumberField) {
        out += kPageNumberField;
        at += kPageNumberField.size();
      } else {
        literal(run[at++]);
      }
    }
    return ST_OK;
  }
  Status blanks(int32_t count, bool) override {
    if (hidden_ == 0) out.append(static_cast<size_t>(count), ' ');
    return ST_OK;
  }
  Status line_break() override { return marks('n', 1); }
  Status line_breaks(int32_t count) override { return marks('n', count); }
  Status nbsp(int32_t count) override { return marks('_', count); }
  Status message(int32_t) override { return ST_OK; }
  Status raw_text(std::string_view, std::string_view raw) override { return text(raw); }
  Status function(std::string_view t, std::string_view written) override {
    if (hidden_ != 0) return ST_OK;
    const std::string_view name = t.substr(0, t.find(' '));
    const std::string_view args =
        name.size() < t.size() ? t.substr(name.size() + 1) : std::string_view();
    if (name == "newline") {
      int32_t n = 0;
      for (char c : args) {
        if (c < '0' || c > '9') break;
        n = std::min(kNewlineLimit, n * 10 + (c - '0'));
      }
      for (int32_t k = 0; k < (n == 0 ? 1 : n); ++k) out += "{\\line}";
      return ST_OK;
    }
    if (name == "nbspace") return marks('_', 1);
    if (name == "unicode") {
      // The character itself; an argument that names none is written as
      // the function's text, as the script elements write it.
      const int32_t cp = in::inline_unicode_code_point(args);
      if (cp < 0) return text(t);
      // A character of one byte goes through the same rules as the text's
      // own: a group character is escaped and 0x03, the mark byte, replaced.
      if (cp < 0x80) {
        literal(static_cast<char>(cp));
        return ST_OK;
      }
      char utf8[4];
      out.append(utf8, static_cast<size_t>(in::inline_utf8_encode(cp, utf8)));
      return ST_OK;
    }
    write_as_is(written);
    return ST_OK;
  }
  Status span_open(const in::Span& span) override {
    if (hidden_ != 0) {
      ++hidden_;
      return ST_OK;
    }
    switch (span.kind) {
      case in::SpanKind::Super:
        out += "{\\super ";
        break;
      case in::SpanKind::Sub:
        out += "{\\sub ";
        break;
      case in::SpanKind::StyleCode:
        break;
      default:
        write_as_is(span.written);
        ++hidden_;
    }
    return ST_OK;
  }
  Status span_close(const in::Span& span, Status) override {
    if (hidden_ != 0) {
      --hidden_;
      return ST_OK;
    }
    if (span.kind == in::SpanKind::Super || span.kind == in::SpanKind::Sub) out += '}';
    return ST_OK;
  }

 private:
  void literal(char c) {
    if (c == '\\' || c == '{' || c == '}') {
      out += '\\';
      out += c;
      if (special_ != nullptr) (*special_)[static_cast<unsigned char>(c)] = 1;
    } else if (c == 0x03) {
      out += kReplacement;
    } else {
      out += c;
    }
  }
  Status marks(char code, int32_t count) {
    if (hidden_ != 0) return ST_OK;
    for (int32_t k = 0; k < std::min(count, kNewlineLimit); ++k) {
      out += '\x03';
      out += code;
    }
    return ST_OK;
  }
  void write_as_is(std::string_view written) {
    out += syntax_.escape;
    for (char c : written) {
      if (c == 0x03) {
        out += kReplacement;
      } else {
        out += c;
      }
    }
  }

  const EscapeSyntax& syntax_;
  std::array<uint8_t, 256>* special_;
  int32_t hidden_ = 0;  // spans written as they came: their content is not converted
};

}  // namespace

std::string escape_convert(std::string_view text, const EscapeSyntax& syntax,
                           std::array<uint8_t, 256>* special) {
  Converter c(syntax, special);
  c.out.reserve(text.size() + 8);
  const in::Syntax reading{.escape = syntax.escape,
                           .open = syntax.open,
                           .close = syntax.close,
                           .control_escape = false,
                           .marker_any_case = true};
  in::inline_read(reading, text, in::kAll, c);
  return c.out;
}

}  // namespace qor::host::measured
