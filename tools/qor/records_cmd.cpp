// qor records NAME --store DIR: the record stream of a stored item, one record
// a line, member by member.
#include <cstdio>
#include <string>

#include "host/host.h"
#include "host/store/store.h"
#include "tools/qor/commands.h"

namespace qor::cli {

int run_records(const Args& args) {
  std::string_view name, store;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--store" && i + 1 < args.size()) {
      store = args[++i];
    } else if (args[i].substr(0, 8) == "--store=") {
      store = args[i].substr(8);
    } else if (name.empty() && args[i].substr(0, 2) != "--") {
      name = args[i];
    } else {
      name = {};
      break;
    }
  }
  if (name.empty() || store.empty()) {
    std::fprintf(stderr, "usage: qor records NAME --store DIR\n");
    return 2;
  }
  host::store_set_root(std::string(store));
  std::string text;
  const Status s = host::store_records_text(name, &text);
  std::fputs(text.c_str(), stdout);
  if (s < 0) {
    std::fprintf(stderr, "%s\n", host::status_text(s).c_str());
    return 1;
  }
  return 0;
}

}  // namespace qor::cli
