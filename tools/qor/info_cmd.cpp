// qor info [MODULE...]: what the host read from each module (its image
// information record, its module record and the version record that
// zqvercn1 copies) and the classes it serves, each asked for by name.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/abi/module_frame.h"
#include "graph/graph_classes.h"
#include "host/host.h"
#include "measured/measured_classes.h"
#include "script/script_classes.h"
#include "tagset/tagset_classes.h"
#include "template/template_classes.h"
#include "tools/qor/commands.h"

namespace qor::cli {
namespace {

// Loads modules and prints, for each one, its records and then the classes it serves. run_info
// picks the modules, print_records writes the image, module and version data, and print_classes
// takes its family and part pairs from class_asks and looks each one up in the host. Lookups that
// fail are counted and printed in place, and the total decides the exit status.
struct ClassAsk {
  std::string family, part;
};

// N is deduced from the array, so part lists of different lengths need no separate count.
template <size_t N>
void ask_family(std::vector<ClassAsk>* out, const char* family, const ClassPartName (&parts)[N]) {
  for (const ClassPartName& p : parts) out->push_back({family, p.text});
}

// The requests that reach each module's classes, from the lists its
// dispatcher serves.
std::vector<ClassAsk> class_asks(std::string_view module) {
  std::vector<ClassAsk> out;
  if (module == "qorgraf") {
    ask_family(&out, graph::kTemplateFamily.text, graph::kTemplateParts);
    // Here the family varies and the part is fixed, the reverse of what ask_family does.
    for (const ClassPartName& f : graph::kGraphViewFamilies) {
      out.push_back({f.text, graph::kGraphViewPart.text});
    }
    out.push_back({graph::kPrinterFamily.text, graph::kPrinterGraphPart.text});
    out.push_back({"RPX", graph::kGraphImagePart.text});
  } else if (module == "qortmpc") {
    // The template compiler ignores the family; the host's crosstab title
    // text class is the one that lives outside the template family.
    for (const ClassPartName& p : tmpl::kClassParts) {
      out.push_back({std::string_view(p.text) == "xtitltext" ? "RPX" : "template", p.text});
    }
  } else if (module == "qormkup") {
    ask_family(&out, tagset::kFamily.text, tagset::kClassParts);
  } else if (module == "qordc") {
    ask_family(&out, script::kFamily.text, script::kClassParts);
  } else if (module == "qorpagd") {
    ask_family(&out, measured::kFamily.text, measured::kClassParts);
  }
  // A module name that matches no branch gives an empty list, which prints as "classes (0)" and
  // counts as no failure.
  return out;
}

// A fixed-size field may be filled to its end with no terminator. strnlen stops at the field size,
// so an 8-byte field holding "ABC" and a zero gives 3 characters, and a full one gives all 8.
std::string field_text(const char* field, size_t size) {
  return std::string(field, strnlen(field, size));
}

// Passing a null pointer to printf for %s is undefined, so optional texts go through here and
// print as nothing.
const char* text_or_empty(const char* text) {
  return text != nullptr ? text : "";
}

void print_version_record(const host::ModuleInfo& m) {
  VersionRecord v;
  // The record is copied out of the byte buffer rather than cast in place, which avoids alignment
  // and aliasing trouble. The copy's text pointers still point at the original strings.
  std::memcpy(&v, m.version, sizeof v);
  uint64_t trailing;
  // This word sits directly behind the record in the same buffer.
  std::memcpy(&trailing, m.version + sizeof v, sizeof trailing);
  std::printf("  zqvercn1        result %d, %zu bytes\n", m.version_result, kVersionCopySize);
  std::printf("    release stamp   %s\n", text_or_empty(v.release_stamp));
  std::printf("    build stream    %s\n", text_or_empty(v.build_stream));
  std::printf("    build time      %" PRIu64 "\n", v.build_time);
  std::printf("    component area  %s\n", text_or_empty(v.component_area));
  std::printf("    version         %s %s\n", text_or_empty(v.version_word),
              text_or_empty(v.separator));
  std::printf("    hotfix key      \"%s\"\n", text_or_empty(v.hotfix_key));
  std::printf("    coded text      \"%s\"\n", text_or_empty(v.coded_text));
  std::printf("    image key       \"%s\"\n", text_or_empty(v.image_key));
  std::printf("    platform        %s\n", text_or_empty(v.platform));
  std::printf("    built           %s\n", text_or_empty(v.build_date_time));
  std::printf("    trailing word   %" PRIu64 "\n", trailing);
}

void print_records(const host::ModuleInfo& m) {
  const ImageInfoRecord& r = *m.image;
  std::printf("%s  %s\n", m.name.c_str(), m.file.c_str());
  std::printf("  marker          \"%s\"\n", field_text(r.marker, sizeof r.marker).c_str());
  std::printf("  magic           0x%08X\n", r.magic);
  // The name is taken as exactly 8 bytes without looking for a terminator, so any padding shows
  // inside the quotes.
  std::printf("  module name     \"%s\"\n", std::string(m.entry->name, 8).c_str());
  std::printf("  module record   %u entr%s, value 0x%08X\n", m.entry_count,
              m.entry_count == 1 ? "y" : "ies", m.entry->module_value);
  std::printf("  version         %s\n", field_text(r.version, sizeof r.version).c_str());
  std::printf("  release stamp   %s\n",
              field_text(r.release_stamp, sizeof r.release_stamp).c_str());
  std::printf("  build date      %s\n", field_text(r.build_date, sizeof r.build_date).c_str());
  std::printf("  notice          %s\n", text_or_empty(r.notice));
  print_version_record(m);
  std::printf("  load call       status %d", m.load_call_status);
  const void* table = nullptr;
  void* data = nullptr;
  // The data pointer tells whose table is published: only the module whose own ModuleInfo address
  // was registered gets this note.
  if (host::function_vector(kConverterVectorId, &table, &data) && data == &m) {
    std::printf(", converter table published under 0x%X (%u entries)", kConverterVectorId,
                kConverterEntryCount);
  }
  std::printf("\n");
}

// Asks for each class by name and prints what the host registered.
int print_classes(const host::ModuleInfo& m) {
  const std::vector<ClassAsk> asks = class_asks(m.name);
  std::printf("  classes (%zu)\n", asks.size());
  int failures = 0;
  for (const ClassAsk& a : asks) {
    const std::string request = a.family + "." + a.part;
    const ClassNode* node = nullptr;
    const Status s = host::class_find(a.family, a.part, &node);
    host::ClassInfo info;
    // class_find takes the two names apart, while class_info takes them joined as "family.part".
    // The order of the tests matters, since class_info is asked only once the class is known to
    // exist.
    if (s < 0 || node == nullptr || !host::class_info(request, &info)) {
      std::printf("    %-30s %s\n", request.c_str(), host::status_text(s).c_str());
      ++failures;
      continue;
    }
    // The quotes set a real module text apart from the bare word none, which stands for an empty
    // one.
    const std::string module_text =
        info.module_text.empty() ? "none" : "\"" + info.module_text + "\"";
    std::printf("    %-30s %-28s parent %-20s module %-10s %u bytes\n", request.c_str(),
                (info.family + "." + info.name).c_str(), info.parent.c_str(), module_text.c_str(),
                info.instance_size);
  }
  return failures;
}

}  // namespace

int run_info(const Args& args) {
  // The default modules are loaded even when the command names its own.
  Status s = host::modules_load_default();
  if (s < 0) return 1;
  std::vector<const host::ModuleInfo*> shown;
  for (std::string_view name : args) {
    const host::ModuleInfo* m = nullptr;
    // One name that can't be loaded ends the command before anything is printed, because printing
    // starts only after this loop.
    if (host::module_load(name, &m) < 0) return 1;
    shown.push_back(m);
  }
  if (args.empty()) shown = host::loaded_modules();
  int failures = 0;
  for (const host::ModuleInfo* m : shown) {
    print_records(*m);
    failures += print_classes(*m);
  }
  // The count is folded to 0 or 1 because an exit status keeps only its low 8 bits on POSIX
  // systems; 256 failures would otherwise read as success.
  return failures == 0 ? 0 : 1;
}

}  // namespace qor::cli
