// Fuzz target for the inline formatting reader: the first byte picks the
// escape character, the mode and the percent and legacy flags, the rest is
// the text. Spans open and close in pairs, never deeper than the limit,
// runs of the text lie inside it, counts are positive, and the detection
// says "no escape" only for texts that read as runs and blanks alone.
#include <cstdlib>
#include <string_view>

#include "common/inline_reader.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

namespace in = qor::inline_syntax;

class Checks : public in::Sink {
 public:
  explicit Checks(std::string_view text) : text_(text) {}
  bool formatted = false;

  qor::Status text(std::string_view run) override {
    // A run lies in the text, or in the copy of a function text whose name
    // was folded; either way it is never longer than the text.
    if (run.size() > text_.size()) std::abort();
    return qor::ST_OK;
  }
  qor::Status blanks(int32_t count, bool single) override {
    if (count < 1 || (single && count != 1)) std::abort();
    formatted |= single;
    return qor::ST_OK;
  }
  qor::Status line_break() override { return mark(); }
  qor::Status function(std::string_view t, std::string_view) override {
    if (t.size() < 2) std::abort();
    return mark();
  }
  qor::Status nbsp(int32_t count) override {
    if (count < 1 || count > 255) std::abort();
    return mark();
  }
  qor::Status raw_text(std::string_view, std::string_view raw) override {
    if (raw.empty()) std::abort();
    return mark();
  }
  qor::Status message(int32_t number) override {
    if (number < 95 || number > 98) std::abort();
    return mark();
  }
  qor::Status span_open(const in::Span&) override {
    if (++depth_ > in::kMaxDepth) std::abort();
    return mark();
  }
  qor::Status span_close(const in::Span&, qor::Status) override {
    if (--depth_ < 0) std::abort();
    return qor::ST_OK;
  }
  int32_t depth() const { return depth_; }

 private:
  qor::Status mark() {
    formatted = true;
    return qor::ST_OK;
  }
  std::string_view text_;
  int32_t depth_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qor::fuzz::start(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t pick = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  static constexpr char kEscapes[] = {0, '^', '~', '{'};
  const in::Syntax syntax{.escape = kEscapes[pick & 3],
                          .percent_codes = (pick & 4) != 0,
                          .legacy_text = (pick & 8) != 0,
                          .control_escape = (pick & 64) == 0,
                          .marker_any_case = (pick & 128) != 0};
  const auto mode = static_cast<in::Mode>((pick >> 4) % 3);
  Checks checks(text);
  if (in::inline_read(syntax, text, mode, checks) != qor::ST_OK) std::abort();
  if (checks.depth() != 0) std::abort();
  if (checks.formatted && !in::inline_has_escape(syntax, text)) std::abort();
  return 0;
}
