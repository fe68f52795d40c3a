// Fuzz target for the reader of event scripts (`qor events --script`): every
// line of the input is read; a line read without error gives the records
// its call is made of, a line refused says why.
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/abi/document.h"
#include "common/abi/vocabulary.h"
#include "host/document/event_script.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qor::fuzz::start(false);
  return 0;
}

namespace {

void check_line(std::string_view line) {
  qor::host::ScriptCall call;
  std::string error;
  if (!qor::host::event_script_line(line, &call, &error)) {
    if (error.empty()) std::abort();
    return;
  }
  if (!error.empty()) std::abort();
  const std::vector<qor::ArgRecord> records = qor::host::event_script_records(call);
  size_t expected = call.arguments.size();
  switch (call.kind) {
    case qor::host::ScriptCall::Kind::None:
      if (!records.empty()) std::abort();
      return;
    case qor::host::ScriptCall::Kind::Call:
      if (!call.by_number) std::abort();
      break;
    case qor::host::ScriptCall::Kind::Event:
      expected += call.part == 0 ? 1 : 2;
      if (records.empty() || records[0].key != 0) std::abort();
      if (call.part == 1 && records[1].key != qor::ARG_FINISH) std::abort();
      if (call.part < 0 && records[1].key != qor::ARG_ONE_CALL) std::abort();
      break;
    case qor::host::ScriptCall::Kind::Document:
      if (call.file_kind < 1 || call.file_kind > qor::kStreamCount) std::abort();
      break;
    case qor::host::ScriptCall::Kind::Style:
      if (call.name.empty()) std::abort();
      break;
    case qor::host::ScriptCall::Kind::Owner:
    case qor::host::ScriptCall::Kind::Set:
      break;
    case qor::host::ScriptCall::Kind::Source:
      // Each field once named, its value of the field's form.
      for (const qor::host::ScriptArgument& a : call.arguments) {
        using F = qor::host::SourceField;
        const auto f = static_cast<F>(a.key);
        if (a.key < static_cast<int16_t>(F::Label) || a.key > static_cast<int16_t>(F::Width)) {
          std::abort();
        }
        const bool whole = a.value.kind == qor::host::ScriptValue::Kind::Integer;
        if ((f == F::Width) != whole) std::abort();
        if (f == F::Just && (a.value.text.size() != 1 ||
                             std::string_view("LCRD").find(a.value.text[0]) == std::string::npos)) {
          std::abort();
        }
        if (f == F::Band && a.value.text != "T" && a.value.text != "B") std::abort();
      }
      break;
    default:
      break;
  }
  if (records.size() != expected) std::abort();
  // A number list is a pointer to the numbers read, its length their count.
  for (size_t i = 0; i < call.arguments.size(); ++i) {
    const qor::host::ScriptValue& v = call.arguments[i].value;
    const qor::ArgRecord& r = records[records.size() - call.arguments.size() + i];
    if (v.kind == qor::host::ScriptValue::Kind::Doubles &&
        (r.length != v.numbers.size() || r.as_ptr() != v.numbers.data())) {
      std::abort();
    }
  }
  // Texts point into the call, which holds them whole.
  for (const qor::ArgRecord& r : records) {
    if (r.type == qor::AT_TEXT && r.text_length() > 0 && r.address == nullptr) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    check_line(text.substr(start, end - start));
    start = end + 1;
  }
  return 0;
}
