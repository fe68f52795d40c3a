// Fuzz target for the stored-item reader and the template loaders: the input
// is an item file without its checksum; the target puts the right checksum
// after it, so the mutations reach the members (their framing, the record
// stream of "_def_", the strings and object tables) and not only the check.
// The item must load or fail with a message, never crash or read out of
// bounds; what loads is written back as source, and its records listed.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/store/store.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qor::fuzz::start(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path& root = qor::fuzz::fresh_store();
  qor::host::host_records_clear();
  std::vector<uint8_t> bytes(data, data + size);
  const uint32_t crc = qor::host::store_crc32(bytes.data(), bytes.size());
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(crc >> (8 * i)));
  {
    std::ofstream out(root / "fuzzed.qit", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  const uint64_t objects = qor::host::live_object_count();
  qor::fuzz::load_and_write_source("fuzzed");
  if (qor::host::live_object_count() != objects) {
    std::fprintf(stderr, "fuzz: a load left objects behind\n");
    std::abort();
  }
  qor::host::host_records_clear();
  std::string text;
  if (qor::host::store_records_text("fuzzed", &text) < 0) qor::fuzz::require_message("a listing");
  return 0;
}
