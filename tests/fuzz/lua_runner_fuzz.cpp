// Fuzz target for the runner of Lua tagsets: the input is a chunk, a NUL,
// then bytes that make a random event variable record (types, keys, texts,
// numbers) and kept arguments. The chunk is loaded under small limits and,
// when it loads, its event "e" runs on the record with its output captured.
// Whatever the chunk does, the runner answers a status, a failure leaves a
// message, and nothing it writes escapes the capture.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "common/abi/event_record.h"
#include "common/abi/script_document.h"
#include "common/abi/vocabulary.h"
#include "common/invoke.h"
#include "common/support.h"
#include "host/host.h"
#include "host/internal.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qor::fuzz::start(false);
  qor::host::option_set_by_name("LUASTEPS", "200000");
  qor::host::option_set_by_name("LUAMEMORY", "16000000");
  return 0;
}

namespace {

using qor::ArgRecord;

// Reads the record bytes: for each slot a type byte, then its value.
struct Bytes {
  const uint8_t* at;
  const uint8_t* end;
  uint8_t next() { return at < end ? *at++ : 0; }
  bool more() const { return at < end; }
};

ArgRecord random_record(Bytes& b, int16_t key) {
  switch (b.next() % 6) {
    case 0: {
      const size_t n = b.next() % 16;
      const auto* text = reinterpret_cast<const char*>(b.at);
      const size_t take = std::min(n, static_cast<size_t>(b.end - b.at));
      b.at += take;
      return qor::arg_text(key, text, static_cast<uint32_t>(take));
    }
    case 1:
      return qor::arg_int(key, static_cast<int8_t>(b.next()) * 1000);
    case 2: {
      ArgRecord r = qor::arg_double(key, static_cast<int8_t>(b.next()) / 7.0);
      if (b.next() == 0) r.value.bits = qor::kMissingValueBits;
      return r;
    }
    case 3:
      return qor::arg_yesno(key, (b.next() & 1) != 0);
    case 4:
      return qor::arg_flag(key, b.next());
    default:
      return qor::arg_empty(key);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  const size_t chunk_size = nul != nullptr ? static_cast<size_t>(nul - data) : size;
  const std::filesystem::path file = qor::fuzz::fresh_store() / "fuzz.lua";
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(chunk_size));
  qor::host::host_records_clear();
  void* runner = nullptr;
  if (qor::host::object_new("rpx", "lua", &runner) < 0 || runner == nullptr) std::abort();
  const std::string name = file.string();
  ArgRecord load[4] = {qor::arg_text(0, name.data(), static_cast<uint32_t>(name.size())),
                       qor::arg_flag(qor::ARG_RUNNER_TRACE, 0),
                       qor::arg_flag(qor::ARG_RUNNER_TAGSET, 0),
                       qor::arg_flag(qor::ARG_RUNNER_PROFILE, 0)};
  qor::Status s = qor::invoke_method(runner, nullptr, qor::MID_RUNNER_LOAD, 4, load);
  if (s < 0) {
    qor::fuzz::require_message("a load");
  } else {
    Bytes b{nul != nullptr ? nul + 1 : data + size, data + size};
    static qor::EventVariableRecord record;
    std::memset(&record, 0, sizeof record);
    for (int32_t i = 0; i < qor::kEventRecordSlots && b.more(); ++i) {
      record.slot[i] = random_record(b, qor::kEventSlotTable[i].key);
    }
    record.slot[qor::ES_EVENT_NAME] = qor::arg_text(qor::EVK_EVENT_NAME, "e");
    std::vector<ArgRecord> kept;
    while (b.more() && kept.size() < 8) kept.push_back(random_record(b, 9000 + b.next()));
    ArgRecord capture[2] = {qor::arg_text(0, "start_redirect"), qor::arg_empty(0)};
    if (qor::invoke_method(runner, nullptr, qor::MID_TAGSET_REDIRECT, 1, capture) < 0) {
      std::abort();
    }
    ArgRecord run[3] = {qor::arg_ref(0, &record, qor::kEventRecordSlots),
                        qor::arg_ref(0, nullptr, 0),
                        qor::arg_ref(qor::EVK_EXTRA_LIST, kept.data(), kept.size())};
    qor::host::host_records_clear();
    s = qor::invoke_method(runner, nullptr, qor::MID_HOOK_OUTPUT, 3, run);
    if (s < 0) qor::fuzz::require_message("an event");
    capture[0] = qor::arg_text(0, "end_redirect");
    if (qor::invoke_method(runner, nullptr, qor::MID_TAGSET_REDIRECT, 2, capture) < 0 ||
        capture[1].type != qor::AT_POINTER || capture[1].as_ptr() == nullptr) {
      std::abort();
    }
  }
  qor::host::object_destroy(runner);
  return 0;
}
