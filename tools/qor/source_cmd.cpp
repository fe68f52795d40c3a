// qor source NAME --store DIR: loads a stored template and prints its
// definition, as `qor compile` reads it back; a script template prints the
// lines of its script, one a line.
#include <cstdio>
#include <string>

#include "common/host.h"
#include "host/host.h"
#include "host/store/store.h"
#include "tools/qor/commands.h"

namespace qor::cli {

int run_source(const Args& args) {
  std::string_view name, store;
  bool usage_error = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--store" && i + 1 < args.size()) {
      store = args[++i];
    } else if (name.empty() && args[i].substr(0, 2) != "--") {
      name = args[i];
    } else {
      usage_error = true;
    }
  }
  if (usage_error || name.empty() || store.empty()) {
    std::fprintf(stderr, "usage: qor source NAME --store DIR\n");
    return 2;
  }
  if (host::modules_load_default() < 0) return 1;
  host::store_set_root(std::string(store));
  void* object = nullptr;
  Status s = host::store_load_object(name, &object);
  std::string text;
  if (s >= 0) {
    const char *family = nullptr, *kind = nullptr;
    int32_t family_length = 0, kind_length = 0;
    host_object_class_name(object, &family, &family_length, &kind, &kind_length);
    const std::string_view k(kind, static_cast<size_t>(kind_length));
    s = k == "SCRIPT" ? host::script_source(object, &text)
                      : host::template_source(object, k, name, &text);
    host::object_destroy(object);
  }
  if (s < 0) {
    std::fprintf(stderr, "%s\n", host::status_text(s).c_str());
    return 1;
  }
  std::fputs(text.c_str(), stdout);
  return 0;
}

}  // namespace qor::cli
