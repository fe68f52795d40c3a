// qor: the command-line driver. It starts the stand-in host and runs one
// command; every failure prints the host's message line and exits non-zero.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/abi/host_vector.h"
#include "host/host.h"

namespace {

using Args = std::vector<std::string_view>;

struct Command {
  const char* name;
  const char* usage;
  const char* summary;
  int (*run)(const Args& args);
};

constexpr const char* kTableNames[qor::HT_COUNT] = {
    "reserved", "modules and callbacks", "class system", "memory", "strings",
    "formatting", "messages", "options", "files", "scanner",
    "stores", "named slots", "graphics", "windows", "process"};

int run_host(const Args&) {
  qor::HostVector* v = qor::host::host_start();
  std::printf("host vector: %u service tables\n", v->table_count);
  for (uint32_t t = 1; t < v->table_count; ++t) {
    uint32_t n = 0;
    for (uint32_t e = 0; e < qor::kHostTableEntries; ++e) n += v->tables[t][e] != nullptr;
    std::printf("  table %2u %-22s %3u services\n", t, kTableNames[t], n);
  }
  std::printf("classes:\n");
  for (const std::string& name : qor::host::class_names()) std::printf("  %s\n", name.c_str());
  return 0;
}

int run_help(const Args&);

constexpr Command kCommands[] = {
    {"host", "qor host", "show the loaded host, its service tables and classes", &run_host},
    {"help", "qor help", "show this help", &run_help},
};

int run_help(const Args&) {
  std::printf("usage: qor COMMAND [ARGS...]\n\ncommands:\n");
  for (const Command& c : kCommands) std::printf("  %-40s %s\n", c.usage, c.summary);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Args args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h") return run_help(args);
  qor::host::host_start();
  qor::host::host_set_echo(stderr);
  for (const Command& c : kCommands) {
    if (args[0] == c.name) return c.run(Args(args.begin() + 1, args.end()));
  }
  std::fprintf(stderr, "qor: unknown command '%.*s'; see qor --help\n",
               static_cast<int>(args[0].size()), args[0].data());
  return 2;
}
