// Fuzz target for script elements: the first byte picks the escape
// character and the put's flags, the rest is a text put into a real element
// manager of a real script document, then collected as text and rendered.
// A put fails only for a text that is not UTF-8; the manager and its
// elements are destroyed after every input. The elements are then laid out
// at widths of 0, 1, -1 and one the last byte gives, with and without
// splitting, each twice; a layout without a limit afterwards gives back the
// texts the put made.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/abi/document.h"
#include "common/abi/inline_element.h"
#include "common/abi/script_table.h"
#include "common/abi/vocabulary.h"
#include "common/inline_reader.h"
#include "common/invoke.h"
#include "common/object_list.h"
#include "host/host.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void* document = nullptr;

// What the elements hold, laid out or not: the texts of the runs, the
// blanks, the non-breaking blanks and the other functions, spans in
// brackets; neither wrap breaks nor hidden flags.
void texts_of(void* list, std::string* out) {
  using namespace qor;
  for (void* item : object_list_items(list)) {
    ArgRecord r[5] = {arg_text(ATTR_EL_TEXT, nullptr, 0), arg_object(ATTR_EL_CHILDREN, nullptr),
                      arg_int(ATTR_EL_KIND, 0), arg_int(ATTR_EL_BREAK_KIND, 0),
                      arg_int(ATTR_EL_COUNT, 0)};
    object_get_attributes(item, 5, r);
    const std::string_view text =
        r[0].address != nullptr ? std::string_view(r[0].text(), r[0].text_length()) : "";
    switch (r[2].as_int()) {
      case ELK_WRAP:
        break;
      case ELK_TEXT:
        *out += text;
        break;
      case ELK_BLANKS:
        out->append(static_cast<size_t>(r[4].as_int()), ' ');
        break;
      case ELK_NBSP:
        out->append(static_cast<size_t>(r[4].as_int()), '+');
        break;
      case ELK_FUNCTION:
        // Neighbouring non-breaking functions come back joined.
        if (r[3].as_int() == 2) {
          if (out->empty() || out->back() != '~') *out += '~';
        } else {
          *out += "{" + std::string(text) + "}";
        }
        break;
      default:
        *out += "[";
        texts_of(r[1].as_ptr(), out);
        *out += "]";
    }
  }
}

std::string texts(void* manager) {
  qor::ArgRecord list = qor::arg_object(qor::ATTR_EL_CHILDREN, nullptr);
  qor::object_get_attributes(manager, 1, &list);
  std::string out;
  texts_of(list.as_ptr(), &out);
  return out;
}

void lay_out(void* manager, int32_t limit, bool no_split) {
  qor::ArgRecord r[4] = {qor::arg_int(qor::ARG_WIDTH_LIMIT, limit),
                         qor::arg_yesno(qor::ARG_NO_SPLIT, no_split),
                         qor::arg_int(qor::ARG_HEIGHT, 0), qor::arg_int(qor::ARG_WIDTH, 0)};
  if (qor::invoke_method(manager, nullptr, qor::MID_CELL_LAYOUT, 4, r) < 0) std::abort();
  if (r[2].as_int() < 0 || (limit == -1 && r[3].as_int() < 0)) std::abort();
}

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
    const std::string put_texts = texts(manager);
    const int32_t limits[] = {0, 1, -1, data[size - 1] * 20};
    for (int pass = 0; pass < 2; ++pass) {
      for (const int32_t limit : limits) {
        lay_out(manager, limit, false);
        lay_out(manager, limit, true);
      }
    }
    invoke_method(manager, nullptr, MID_ELEMENT_RENDER, 1, &event);
    lay_out(manager, -1, false);
    if (texts(manager) != put_texts) std::abort();
  }
  host::object_destroy(manager);
  host::inline_escape_set(0);
  return 0;
}
