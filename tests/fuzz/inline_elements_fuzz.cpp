// Fuzz target for script elements: the first byte picks the escape
// character and the put's flags, the rest is a text put into a real element
// manager of a real script document, then collected as text and rendered.
// A put fails only for a text that is not UTF-8; the manager and its
// elements are destroyed after every input.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/abi/document.h"
#include "common/abi/inline_element.h"
#include "common/abi/vocabulary.h"
#include "common/inline_reader.h"
#include "common/invoke.h"
#include "host/host.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void* document = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qor::fuzz::start(true);
  std::string folder = (std::filesystem::temp_directory_path() / "qor-inline-fuzz-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) std::abort();
  qor::host::document_output_folder_set(folder);
  const std::string tagset = std::string(QOR_TEST_DATA) + "/script/easel.lua";
  qor::ArgRecord extra[2] = {qor::arg_text(qor::ARG_TAGSET_NAME, tagset.c_str()),
                             qor::arg_int(qor::ARG_FILE_KIND, qor::STREAM_BODY)};
  if (qor::host::object_new("script", "document", &document, 2, extra) < 0) std::abort();
  std::atexit([] { qor::host::object_destroy(document); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qor;
  if (size == 0) return 0;
  const uint8_t pick = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  static constexpr char kEscapes[] = {0, '^', '~', '('};
  host::inline_escape_set(kEscapes[pick & 3]);
  void* manager = nullptr;
  ArgRecord create = arg_object(ARG_FOR_DOCUMENT, document);
  if (host::object_new("script", "elementmgr", &manager, 1, &create) < 0) std::abort();
  ArgRecord put[6] = {arg_int(ARG_PERCENT_CODES, (pick >> 2) & 1),
                      arg_int(ARG_LEGACY_TEXT, (pick >> 3) & 1),
                      arg_int(ARG_KEEP_BLANKS, (pick >> 4) & 1),
                      arg_int(ARG_EL_NO_MEASURE, (pick >> 5) & 1),
                      arg_int(ARG_EL_RAW_MODE, (pick >> 6) & 3),
                      arg_text(ARG_PUT_TEXT, text.data(), static_cast<uint32_t>(text.size()))};
  const Status s = invoke_method(manager, nullptr, MID_PUT, 6, put);
  if (s < 0 && inline_syntax::inline_utf8_valid(text)) std::abort();
  if (s >= 0) {
    ArgRecord as_text = arg_text(0, nullptr, 0);
    invoke_method(manager, nullptr, MID_ELEMENT_AS_TEXT, 1, &as_text);
    ArgRecord event = arg_int(0, 32);
    invoke_method(manager, nullptr, MID_ELEMENT_RENDER, 1, &event);
  }
  host::object_destroy(manager);
  host::inline_escape_set(0);
  return 0;
}
