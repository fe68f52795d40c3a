// qor css FILE.css --store DIR [--name NAME] [--media M]... [--fileref]
// [--assign REF=PATH]... [--generic] [--diagnostics] [--dump]: makes a style
// template NAME (the file name less its extension) as qor compile makes a
// definition, imports the stylesheet into it through its import method
// (4251, a medium per --media) and stores it. With --fileref, FILE names a
// file reference that --assign gives a path. --diagnostics puts css_import
// in the debug list, so that the reader's findings go to the log;
// --dump prints the template's settings. A failed import prints the host's
// message and exits non-zero.
#include <cstdio>
#include <string>
#include <vector>

#include "common/abi/style_template.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/host.h"
#include "host/store/store.h"
#include "tools/qor/commands.h"

namespace qor::cli {

int run_css(const Args& args) {
  std::string file;
  std::string name;
  std::vector<std::string> media;
  bool stored = false;
  bool fileref = false;
  bool dumping = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    if (a == "--store" && i + 1 < args.size()) {
      host::store_set_root(std::string(args[++i]));
      stored = true;
    } else if (a == "--name" && i + 1 < args.size()) {
      name = args[++i];
    } else if (a == "--media" && i + 1 < args.size()) {
      media.emplace_back(args[++i]);
    } else if (a == "--fileref") {
      fileref = true;
    } else if (a == "--assign" && i + 1 < args.size()) {
      const std::string_view ref = args[++i];
      const size_t eq = ref.find('=');
      if (eq == std::string_view::npos || eq == 0) {
        std::fprintf(stderr, "qor css: --assign takes REF=PATH, not '%.*s'\n",
                     static_cast<int>(ref.size()), ref.data());
        return 2;
      }
      host::fileref_set(ref.substr(0, eq), ref.substr(eq + 1));
    } else if (a == "--generic") {
      host::option_set(OPT_GENERIC, "1");
    } else if (a == "--diagnostics") {
      host::option_set(OPT_DEBUG_LIST, "css_import");
    } else if (a == "--dump") {
      dumping = true;
    } else if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "qor css: unknown option '%.*s'\n", static_cast<int>(a.size()),
                   a.data());
      return 2;
    } else if (file.empty()) {
      file = a;
    } else {
      std::fprintf(stderr, "qor css: one stylesheet at a time\n");
      return 2;
    }
  }
  if (file.empty() || !stored) {
    std::fprintf(stderr,
                 "usage: qor css FILE.css --store DIR [--name NAME] [--media M]... [--fileref] "
                 "[--assign REF=PATH]... [--generic] [--diagnostics] [--dump]\n");
    return 2;
  }
  if (name.empty()) {
    const size_t slash = file.find_last_of('/');
    name = slash == std::string::npos ? file : file.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
  }
  if (host::modules_load_default() < 0) return 1;
  void* pool = nullptr;
  void* object = nullptr;
  if (definition_new("style", name, &pool, &object) < 0) return 1;
  std::vector<ArgRecord> records;
  records.push_back(arg_text(0, file.data(), static_cast<uint32_t>(file.size())));
  if (fileref) records.push_back(arg_int(ARG_IMPORT_FILEREF, 1));
  for (const std::string& m : media) {
    records.push_back(arg_text(ARG_IMPORT_MEDIA, m.data(), static_cast<uint32_t>(m.size())));
  }
  Status s = invoke_method(object, nullptr, MID_STYLE_IMPORT, static_cast<int32_t>(records.size()),
                           records.data());
  if (s != 0) {
    std::fprintf(stderr, "qor css: %s was not imported: %s\n", file.c_str(),
                 host::status_text(s).c_str());
  } else {
    s = host::store_save_object(name, object);
    if (s >= 0) {
      std::printf("stored %s\n", name.c_str());
      if (dumping) std::fputs(host::template_dump(object).c_str(), stdout);
    } else {
      std::fprintf(stderr, "qor css: %s was not stored: %s\n", name.c_str(),
                   host::status_text(s).c_str());
    }
  }
  host::object_destroy(object);
  host::object_destroy(pool);
  return s < 0 || s != 0 ? 1 : 0;
}

}  // namespace qor::cli
