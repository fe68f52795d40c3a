// Open items and members. An item opened for writing collects its members in
// memory; closing it with STORE_CLOSE_KEEP replaces the item file as a whole,
// closing it with STORE_CLOSE_DROP leaves the file as it was. A member opened
// for writing replaces the member of that name when it is closed with
// STORE_CLOSE_KEEP.
#include <new>
#include <set>

#include "host/internal.h"
#include "host/services.h"
#include "host/store/store.h"

namespace qor::host {
namespace {

struct StoreHandle {
  StoreReader reader{};  // first: the handle of a read member is its reader record
  bool is_member = false;
  bool writing = false;
  std::string name;              // the item's dotted name, or the member's name
  StoreHandle* entry = nullptr;  // a member's item
  StoreItem item;                // an item's members
  std::vector<uint8_t> data;     // a read member's data, under the reader
  StoreWriter writer;            // a written member's records
};

std::set<StoreHandle*>& live_handles() {
  static std::set<StoreHandle*> handles;
  return handles;
}

StoreHandle* handle_of(void* h) {
  auto* handle = static_cast<StoreHandle*>(h);
  return live_handles().count(handle) != 0 ? handle : nullptr;
}

bool writing_access(int32_t access) {
  return access == STORE_WRITE || access == STORE_UPDATE;
}

Status open_item(std::string_view name, bool writing, StoreHandle* h) {
  h->name = std::string(name);
  // A new item starts empty; a damaged one is not silently replaced.
  return store_item_read(name, &h->item, writing);
}

Status open_member(StoreHandle* entry, std::string_view name, bool writing, StoreHandle* h) {
  Status s = store_check_name(name, "member");
  if (s < 0) return s;
  if (writing && !entry->writing) return ST_ARG_REJECTED;
  h->is_member = true;
  h->name = std::string(name);
  h->entry = entry;
  if (writing) return ST_OK;
  const StoreMember* m = entry->item.find(name);
  if (m == nullptr) {
    host_message(990, 45, {entry->name, name});
    return ST_NOT_FOUND;
  }
  if (m->data.size() > 0x7FFFFFFF) return ST_STORE_DAMAGED;
  h->data = m->data;
  h->reader = reader_over(h->data);
  return ST_OK;
}

void keep_member(StoreHandle* h) {
  StoreMember* m = h->entry->item.find(h->name);
  if (m == nullptr) m = &h->entry->item.members.emplace_back();
  m->name = h->name;
  m->flags = 0;
  m->data = std::move(h->writer.data);
  m->layout = std::move(h->writer.layout);
}

Status close_handle(StoreHandle* h, bool keep) {
  Status s = ST_OK;
  if (!h->is_member) {
    // Members still open belong to this item: they end with it.
    for (StoreHandle* other : std::set<StoreHandle*>(live_handles())) {
      if (other->entry == h) close_handle(other, keep);
    }
    if (h->writing && keep) s = store_item_write(h->name, h->item);
  } else if (h->writing && keep) {
    keep_member(h);
  }
  live_handles().erase(h);
  delete h;
  return s;
}

}  // namespace

StoreWriter* store_handle_writer(void* handle) {
  StoreHandle* h = handle_of(handle);
  return h != nullptr && h->is_member && h->writing ? &h->writer : nullptr;
}

StoreReader* store_handle_reader(void* handle) {
  StoreHandle* h = handle_of(handle);
  return h != nullptr && h->is_member && !h->writing ? &h->reader : nullptr;
}

uint64_t store_open_handle_count() {
  return live_handles().size();
}

}  // namespace qor::host

namespace qor::hostimpl {

using host::StoreHandle;

// Opens an item (STORE_OPEN_ENTRY, no parent; the name is dotted, "lib.item")
// or a member of an opened item (STORE_OPEN_MEMBER).
Status host_store_open(void* parent, void** out_handle, const char* name, int32_t length, int32_t,
                       int32_t mode, int32_t access, void*) {
  if (out_handle == nullptr) return ST_ARG_REJECTED;
  *out_handle = nullptr;
  if (name == nullptr || length < 0) return ST_ARG_REJECTED;
  if (access != STORE_READ && !host::writing_access(access)) return ST_ARG_REJECTED;
  const std::string_view n(name, static_cast<size_t>(length));
  StoreHandle* entry = parent != nullptr ? host::handle_of(parent) : nullptr;
  if (mode == STORE_OPEN_ENTRY
          ? parent != nullptr
          : mode != STORE_OPEN_MEMBER || entry == nullptr || entry->is_member) {
    host::host_message(990, 51, {std::to_string(mode)});
    return ST_ARG_REJECTED;
  }
  try {
    auto* h = new StoreHandle();
    h->writing = host::writing_access(access);
    Status s = mode == STORE_OPEN_ENTRY ? host::open_item(n, h->writing, h)
                                        : host::open_member(entry, n, h->writing, h);
    if (s < 0) {
      delete h;
      return s;
    }
    host::live_handles().insert(h);
    *out_handle = h;
    return s;
  } catch (const std::bad_alloc&) {
    return ST_NO_MEMORY;
  }
}

Status host_store_close(void* handle, int32_t keep) {
  StoreHandle* h = host::handle_of(handle);
  if (h == nullptr) return ST_ARG_REJECTED;
  try {
    return host::close_handle(h, keep == STORE_CLOSE_KEEP);
  } catch (const std::bad_alloc&) {
    return ST_NO_MEMORY;
  }
}

}  // namespace qor::hostimpl
