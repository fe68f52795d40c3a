// qor host: the loaded host, its service tables and its classes.
#include <cstdio>
#include <string>

#include "common/abi/host_vector.h"
#include "host/host.h"
#include "tools/qor/commands.h"

namespace qor::cli {
namespace {

// Lists the host's service tables with the number of filled entries in each, then the names of its
// registered classes. Names are looked up by table number, so their order must follow the
// numbering and table_count must stay within HT_COUNT.
constexpr const char* kTableNames[HT_COUNT] = {"reserved",     "modules and callbacks",
                                               "class system", "memory",
                                               "strings",      "formatting",
                                               "messages",     "options",
                                               "files",        "scanner",
                                               "stores",       "named slots",
                                               "graphics",     "windows",
                                               "process"};

}  // namespace

int run_host(const Args&) {
  HostVector* v = host::host_start();
  std::printf("host vector: %u service tables\n", v->table_count);
  // Counting starts at 1 because table 0 is the reserved one.
  for (uint32_t t = 1; t < v->table_count; ++t) {
    uint32_t n = 0;
    // Each comparison adds 0 or 1, so null entries don't count.
    for (uint32_t e = 0; e < kHostTableEntries; ++e) n += v->tables[t][e] != nullptr;
    std::printf("  table %2u %-22s %3u services\n", t, kTableNames[t], n);
  }
  std::printf("classes:\n");
  for (const std::string& name : host::class_names()) std::printf("  %s\n", name.c_str());
  return 0;
}

}  // namespace qor::cli
