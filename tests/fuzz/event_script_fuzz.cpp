// Fuzz target for the reader of event scripts (`qor events --script`): every
// line of the input is read; a line that is refused says why, and a line
// that is read becomes records whose texts and number lists are the ones
// read.
#include <cstdlib>
#include <sstream>
#include <string>

#include "common/abi/arg_record.h"
#include "host/document/event_script.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qor::fuzz::start(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qor;
  std::istringstream lines(std::string(reinterpret_cast<const char*>(data), size));
  std::string line;
  while (std::getline(lines, line)) {
    host::ScriptCall call;
    std::string error;
    if (!host::event_script_line(line, &call, &error)) {
      if (error.empty()) std::abort();
      continue;
    }
    const std::vector<ArgRecord> records = host::event_script_records(call);
    size_t at =
        call.kind == host::ScriptCall::Kind::Event ? records.size() - call.arguments.size() : 0;
    for (const host::ScriptArgument& a : call.arguments) {
      const ArgRecord& r = records[at++];
      if (r.key != a.key) std::abort();
      if (a.value.kind == host::ScriptValue::Kind::Doubles &&
          (r.length != a.value.numbers.size() || r.as_ptr() != a.value.numbers.data())) {
        std::abort();
      }
      if (a.value.kind == host::ScriptValue::Kind::Text && r.text_length() != a.value.text.size()) {
        std::abort();
      }
    }
  }
  return 0;
}
