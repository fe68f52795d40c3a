// Fuzz target for title lines: the driver's option-bracket parser and the
// walker of option streams. The first byte picks the mode: even bytes give
// the rest as a title text with brackets, whose parsed stream is walked
// back (its pieces are the text, in order); odd bytes split the rest into
// a line text and a raw option stream, which the walker reads without
// leaving it, every piece inside the text.
#include <cstdlib>
#include <string>

#include "common/title_options.h"
#include "host/measured/title_brackets.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void walk(const std::string& text, const uint8_t* stream, int32_t length, std::string* pieces) {
  int32_t position = 0;
  qor::TitleOption o{};
  for (;;) {
    const int32_t before = position;
    const int32_t r =
        qor::title_option_next(stream, length, &position, static_cast<int32_t>(text.size()), &o);
    if (r == qor::TITLE_OPTION_END) break;
    if (position <= before || position > length) std::abort();
    if (r != qor::TITLE_OPTION_OK) continue;
    if (o.code == 'T' || o.code == 'X') {
      if (o.offset < 0 || o.length < 0 || o.offset + o.length > static_cast<int32_t>(text.size())) {
        std::abort();
      }
      pieces->append(text, static_cast<size_t>(o.offset), static_cast<size_t>(o.length));
    }
    if ((o.code == 'F' || o.code == 'V') &&
        (o.text_length < 0 ||
         reinterpret_cast<const uint8_t*>(o.text) + o.text_length > stream + length)) {
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qor::fuzz::start(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] % 2 == 0) {
    qor::host::TitleStoreLine line;
    qor::host::TitleBracketError error;
    if (!qor::host::title_brackets_parse(rest, &line, &error)) {
      if (error.column < 1 || error.column > static_cast<int32_t>(rest.size())) std::abort();
      return 0;
    }
    std::string pieces;
    walk(line.text, line.options.data(), static_cast<int32_t>(line.options.size()), &pieces);
    if (pieces != line.text) std::abort();
    return 0;
  }
  const size_t split = rest.empty() ? 0 : static_cast<uint8_t>(rest[0]) % (rest.size() + 1);
  const std::string text = rest.substr(0, split);
  const std::string stream = rest.substr(split);
  std::string pieces;
  walk(text, reinterpret_cast<const uint8_t*>(stream.data()), static_cast<int32_t>(stream.size()),
       &pieces);
  return 0;
}
