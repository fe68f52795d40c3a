// Catalogued formats handed to a document as an idlist: a list begun for the
// document, items made of format identifiers and added, the list ended. The
// stand-in's documents keep no format definitions, so the host records each
// call (RecordKind::Idlist) with its numbers and keeps nothing after the end.
#include <string>
#include <vector>

#include "host/host.h"
#include "host/internal.h"
#include "host/services.h"

namespace qor::host {
namespace {

struct IdlistItem {
  int32_t identifier;
  int32_t mode;
};

struct Idlist {
  void* document;
  std::vector<int32_t> identifiers;
};

void idlist_record(int32_t identifier, std::string text) {
  Recorded r{RecordKind::Idlist};
  r.number = identifier;
  r.text = std::move(text);
  host_record_add(std::move(r));
}

}  // namespace
}  // namespace qor::host

namespace qor::hostimpl {

using host::Idlist;
using host::IdlistItem;

Status host_idlist_begin(void** out_list, void* document) {
  if (out_list == nullptr) return ST_ARG_REJECTED;
  *out_list = nullptr;
  if (document == nullptr) return ST_ARG_REJECTED;
  *out_list = new Idlist{document, {}};
  host::idlist_record(0, "begin");
  return ST_OK;
}

Status host_idlist_item_make(int32_t identifier, void** out_item, int32_t mode,
                             const int32_t* identifiers, int32_t count) {
  if (out_item == nullptr) return ST_ARG_REJECTED;
  *out_item = nullptr;
  if (count < 0 || (count > 0 && identifiers == nullptr)) return ST_ARG_REJECTED;
  *out_item = new IdlistItem{identifier, mode};
  host::idlist_record(identifier, "item " + std::to_string(identifier) + " mode " +
                                      std::to_string(mode) + " of " + std::to_string(count));
  return ST_OK;
}

Status host_idlist_add(void* list, void* item, int32_t flag) {
  if (list == nullptr || item == nullptr) return ST_ARG_REJECTED;
  const int32_t identifier = static_cast<IdlistItem*>(item)->identifier;
  static_cast<Idlist*>(list)->identifiers.push_back(identifier);
  host::idlist_record(identifier,
                      "add " + std::to_string(identifier) + " flag " + std::to_string(flag));
  return ST_OK;
}

Status host_idlist_item_release(void* item) {
  if (item == nullptr) return ST_ARG_REJECTED;
  auto* i = static_cast<IdlistItem*>(item);
  host::idlist_record(i->identifier, "release " + std::to_string(i->identifier));
  delete i;
  return ST_OK;
}

// Ends and releases the list; a count other than the items added is refused
// after the release, so the list never outlives its end.
Status host_idlist_end(void* list, int32_t count) {
  if (list == nullptr) return ST_ARG_REJECTED;
  auto* l = static_cast<Idlist*>(list);
  const bool agrees = static_cast<size_t>(count) == l->identifiers.size() && count >= 0;
  host::idlist_record(0, "end " + std::to_string(count));
  delete l;
  return agrees ? ST_OK : ST_ARG_REJECTED;
}

}  // namespace qor::hostimpl
