// qor events TAGSET --store DIR --describe [--generic]: makes a free-standing
// tagset document for a stored tagset and prints what it holds: its
// attributes ("attr N VALUE"; objects as their class name, none as "-"),
// its event table ("event N NAME") and its character map with the blank
// entry ("map XX TEXT", XX the byte in lower-case hex); then destroys it.
#include <cstdio>
#include <string>

#include "common/abi/document.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/host.h"
#include "host/store/store.h"
#include "tools/qor/commands.h"

namespace qor::cli {

namespace {

std::string object_text(void* object) {
  if (object == nullptr) return "-";
  const char *family = nullptr, *name = nullptr;
  int32_t family_length = 0, name_length = 0;
  if (host_object_class_name(object, &family, &family_length, &name, &name_length) < 0) return "?";
  return std::string(family, static_cast<size_t>(family_length)) + "." +
         std::string(name, static_cast<size_t>(name_length));
}

std::string value_text(const ArgRecord& r) {
  switch (r.type) {
    case AT_INT:
      return std::to_string(r.as_int());
    case AT_TEXT:
      return r.text_length() == 0 ? "-" : std::string(r.text(), r.text_length());
    case AT_OBJECT:
      return object_text(r.as_ptr());
    case AT_HANDLE:
      return r.as_ptr() == nullptr ? "-" : "handle";
    default:
      return "-";
  }
}

int describe(void* document) {
  const ClassNode* node = object_class(document);
  for (const AttrRow& row : host::class_of(node)->attributes) {
    ArgRecord r = arg_empty(static_cast<int16_t>(row.number), static_cast<uint8_t>(row.type));
    if (object_get_attributes(document, 1, &r) < 0) return 1;
    std::printf("attr %d %s\n", row.number, value_text(r).c_str());
  }
  const TagsetDocumentPart* tp = tagset_document_part(document);
  for (int32_t i = 0; tp->event_table != nullptr && i < tp->event_count; ++i) {
    const DocumentEventEntry& e = tp->event_table[i];
    if (e.length > 0) std::printf("event %d %.*s\n", i, e.length, e.name);
  }
  CharacterMap map{};
  ArgRecord args[2] = {arg_pointer(0, &map), arg_int(ARG_BLANK_TEXT, 1)};
  const Status s = invoke_method(document, nullptr, MID_CHARACTER_MAP, 2, args);
  if (s < 0) {
    std::fprintf(stderr, "%s\n", host::status_text(s).c_str());
    return 1;
  }
  for (int32_t i = 0; i < map.count; ++i) {
    std::printf("map %02x %.*s\n", map.characters[i], map.entries[i].length, map.entries[i].text);
  }
  return 0;
}

}  // namespace

int run_events(const Args& args) {
  std::string_view name, store;
  bool describe_it = false, generic = false, usage_error = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--store" && i + 1 < args.size()) {
      store = args[++i];
    } else if (args[i] == "--describe") {
      describe_it = true;
    } else if (args[i] == "--generic") {
      generic = true;
    } else if (name.empty() && args[i].substr(0, 2) != "--") {
      name = args[i];
    } else {
      usage_error = true;
    }
  }
  if (usage_error || name.empty() || store.empty() || !describe_it) {
    std::fprintf(stderr, "usage: qor events TAGSET --store DIR --describe [--generic]\n");
    return 2;
  }
  if (host::modules_load_default() < 0) return 1;
  host::store_set_root(std::string(store));
  if (generic) host::option_set(OPT_GENERIC, "1");
  void* document = nullptr;
  ArgRecord extra = arg_text(ARG_TAGSET_NAME, name.data(), static_cast<uint32_t>(name.size()));
  Status s = host::object_new("tagset", "document", &document, 1, &extra);
  if (s < 0) {
    std::fprintf(stderr, "%s\n", host::status_text(s).c_str());
    return 1;
  }
  const int rc = describe(document);
  host::object_destroy(document);
  return rc;
}

}  // namespace qor::cli
