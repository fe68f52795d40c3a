// Open items, member paths and members. An item opened for writing collects
// its members in memory; closing it with STORE_CLOSE_KEEP replaces the item
// file as a whole, closing it with STORE_CLOSE_DROP leaves the file as it
// was. A member opened for writing replaces the member of that name when it
// is closed with STORE_CLOSE_KEEP. A member path groups members inside an
// item: a member opened under the path P is the item's member "P.NAME" (the
// empty path is the item itself); closing the path closes its members.
#include <algorithm>
#include <new>
#include <set>

#include "host/internal.h"
#include "host/services.h"
#include "host/store/store.h"

namespace qor::host {
namespace {

// A member of an open item: as the item file held it (viewing the file's
// bytes, which the item keeps while it is open) or as written since.
struct OpenMember {
  std::string name;
  uint32_t flags = 0;
  bool written = false;
  const uint8_t* file_data = nullptr;
  size_t file_size = 0;
  std::string_view file_layout;
  std::vector<uint8_t> data;
  std::string layout;

  const uint8_t* bytes() const { return written ? data.data() : file_data; }
  size_t size() const { return written ? data.size() : file_size; }
  std::string_view layout_text() const { return written ? std::string_view(layout) : file_layout; }
};

struct StoreHandle {
  StoreReader reader{};  // first: the handle of a read member is its reader record
  bool is_member = false;
  bool is_path = false;
  bool writing = false;
  std::string name;                 // the item's dotted name, the path, or the member's name
  StoreHandle* entry = nullptr;     // a member's or a path's item
  StoreHandle* parent = nullptr;    // a member's path or item
  StoreFileBytes file;              // an item's file as read
  std::vector<OpenMember> members;  // an item's members, in their order
  std::vector<uint8_t> data;        // a read member's data, under the reader
  StoreWriter writer;               // a written member's records
  uint32_t member_flags = 0;        // kept with a written member; a read member's flags
  std::string answer_path;          // the path text of the last host_store_member_text
};

std::set<StoreHandle*>& live_handles() {
  static std::set<StoreHandle*> handles;
  return handles;
}

StoreHandle* handle_of(void* h) {
  auto* handle = static_cast<StoreHandle*>(h);
  return live_handles().count(handle) != 0 ? handle : nullptr;
}

// The buffers of written members go back here when their item closes, and
// the next member written takes the largest: a save of several MB then
// neither grows its records step by step nor asks the system for fresh
// pages every time. Only a few are kept.
struct Recycled {
  static constexpr size_t kKept = 2;
  std::vector<std::vector<uint8_t>> data;
  std::vector<std::string> layouts;
};

Recycled& recycled() {
  static Recycled r;
  return r;
}

template <class Buffer>
void give_back(std::vector<Buffer>* kept, Buffer&& buffer) {
  if (buffer.capacity() == 0) return;
  buffer.clear();
  if (kept->size() < Recycled::kKept) {
    kept->push_back(std::move(buffer));
    return;
  }
  // The smallest kept buffer makes room for a larger one.
  auto smallest = std::min_element(
      kept->begin(), kept->end(),
      [](const Buffer& a, const Buffer& b) { return a.capacity() < b.capacity(); });
  if (smallest->capacity() < buffer.capacity()) *smallest = std::move(buffer);
}

template <class Buffer>
void take_largest(std::vector<Buffer>* kept, Buffer* out) {
  if (kept->empty()) return;
  auto largest = std::max_element(kept->begin(), kept->end(), [](const Buffer& a, const Buffer& b) {
    return a.capacity() < b.capacity();
  });
  if (largest->capacity() <= out->capacity()) return;
  *out = std::move(*largest);
  kept->erase(largest);
}

void recycle_members(StoreHandle* item);

OpenMember* find_member(StoreHandle* item, std::string_view name) {
  for (OpenMember& m : item->members) {
    if (m.name == name) return &m;
  }
  return nullptr;
}

bool writing_access(int32_t access) {
  return access == STORE_WRITE || access == STORE_UPDATE;
}

Status open_item(std::string_view name, bool writing, StoreHandle* h) {
  h->name = std::string(name);
  // A new item starts empty; a damaged one is not silently replaced.
  std::vector<StoreMemberView> views;
  const Status s = store_item_read_views(name, &h->file, &views, writing);
  if (s < 0) return s;
  h->members.reserve(views.size());
  for (const StoreMemberView& v : views) {
    OpenMember& m = h->members.emplace_back();
    m.name = std::string(v.name);
    m.flags = v.flags;
    m.file_data = v.data;
    m.file_size = v.size;
    m.file_layout = v.layout;
  }
  return s;
}

Status open_path(StoreHandle* entry, std::string_view name, bool writing, StoreHandle* h) {
  if (!name.empty()) {
    Status s = store_check_name(name, "member path");
    if (s < 0) return s;
  }
  if (writing && !entry->writing) return ST_ARG_REJECTED;
  h->is_path = true;
  h->name = std::string(name);
  h->entry = entry;
  h->parent = entry;
  return ST_OK;
}

Status open_member(StoreHandle* parent, std::string_view name, bool writing, StoreHandle* h) {
  Status s = store_check_name(name, "member");
  if (s < 0) return s;
  StoreHandle* entry = parent->is_path ? parent->entry : parent;
  if (writing && (!entry->writing || (parent->is_path && !parent->writing))) {
    return ST_ARG_REJECTED;
  }
  h->is_member = true;
  h->name = parent->is_path && !parent->name.empty() ? parent->name + "." + std::string(name)
                                                     : std::string(name);
  h->entry = entry;
  h->parent = parent;
  const OpenMember* m = find_member(entry, h->name);
  if (writing) {
    take_largest(&recycled().data, &h->writer.data);
    take_largest(&recycled().layouts, &h->writer.layout);
    // A member written again is usually about as long as before: room for
    // that much saves growing the records step by step.
    if (m != nullptr) {
      h->writer.data.reserve(m->size());
      h->writer.layout.reserve(m->layout_text().size());
    }
    return ST_OK;
  }
  if (m == nullptr) {
    host_message(990, 45, {entry->name, h->name});
    return ST_NOT_FOUND;
  }
  if (m->size() > 0x7FFFFFFF) return ST_STORE_DAMAGED;
  h->member_flags = m->flags;
  if (m->written) {
    // A member written since the item was opened may be written again
    // while this reader is open: the reader keeps a copy.
    h->data = m->data;
    h->reader = reader_over(h->data);
  } else {
    // The item's file bytes never change while it is open, and its members
    // close with it: the reader reads the member where it lies.
    h->reader = StoreReader{};
    h->reader.data = m->file_data;
    h->reader.length = static_cast<int32_t>(m->file_size);
  }
  return ST_OK;
}

void keep_member(StoreHandle* h) {
  OpenMember* m = find_member(h->entry, h->name);
  if (m == nullptr) {
    m = &h->entry->members.emplace_back();
    m->name = h->name;
  }
  m->flags = h->member_flags;
  m->written = true;
  m->data = std::move(h->writer.data);
  m->layout = std::move(h->writer.layout);
}

void recycle_members(StoreHandle* item) {
  for (OpenMember& m : item->members) {
    if (!m.written) continue;
    give_back(&recycled().data, std::move(m.data));
    give_back(&recycled().layouts, std::move(m.layout));
  }
}

Status write_item(StoreHandle* h) {
  std::vector<StoreMemberView> views;
  views.reserve(h->members.size());
  for (const OpenMember& m : h->members) {
    views.push_back({m.name, m.flags, m.bytes(), m.size(), m.layout_text()});
  }
  return store_item_write_views(h->name, views);
}

Status close_handle(StoreHandle* h, bool keep) {
  Status s = ST_OK;
  if (!h->is_member) {
    // Members and paths still open belong to this item or path: they end
    // with it. Closing a path closes its members, so each is looked up again.
    for (StoreHandle* other : std::set<StoreHandle*>(live_handles())) {
      if (live_handles().count(other) != 0 && other->parent == h) close_handle(other, keep);
    }
    if (h->writing && keep && !h->is_path) s = write_item(h);
  } else if (h->writing && keep) {
    keep_member(h);
  }
  live_handles().erase(h);
  if (!h->is_member && !h->is_path) recycle_members(h);
  delete h;
  return s;
}

}  // namespace

// The answer of host_store_member_text.
Status member_info(StoreHandle* h, std::string_view separator, StoreMemberInfo* out) {
  StoreHandle* item = h->is_member || h->is_path ? h->entry : h;
  const std::string_view dotted = item->name;
  const size_t dot = dotted.rfind('.');
  const std::string_view library =
      dot == std::string_view::npos ? std::string_view() : dotted.substr(0, dot);
  const std::string_view entry = dot == std::string_view::npos ? dotted : dotted.substr(dot + 1);
  h->answer_path = std::string(separator);
  if (h->is_path) h->answer_path += h->name;
  if (h->is_member && h->parent != nullptr && h->parent->is_path) h->answer_path += h->parent->name;
  h->answer_path += separator;
  *out = StoreMemberInfo{};
  out->path = h->answer_path.data();
  out->path_length = static_cast<int32_t>(h->answer_path.size());
  out->binary = h->is_member && (h->member_flags & STORE_MEMBER_BINARY) != 0 ? 1 : 0;
  out->entry = entry.data();
  out->entry_length = static_cast<int32_t>(entry.size());
  out->library = library.data();
  out->library_length = static_cast<int32_t>(library.size());
  out->root = item;
  return ST_OK;
}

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
  const bool parent_fits = mode == STORE_OPEN_ENTRY ? parent == nullptr
                           : mode == STORE_OPEN_PATH
                               ? entry != nullptr && !entry->is_member && !entry->is_path
                           : mode == STORE_OPEN_MEMBER ? entry != nullptr && !entry->is_member
                                                       : false;
  if (!parent_fits) {
    host::host_message(990, 51, {std::to_string(mode)});
    return ST_ARG_REJECTED;
  }
  try {
    auto* h = new StoreHandle();
    h->writing = host::writing_access(access);
    Status s = mode == STORE_OPEN_ENTRY  ? host::open_item(n, h->writing, h)
               : mode == STORE_OPEN_PATH ? host::open_path(entry, n, h->writing, h)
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

Status host_store_member_text(void* handle, const char* separator, int32_t separator_length,
                              int32_t, StoreMemberInfo* out) {
  StoreHandle* h = host::handle_of(handle);
  if (h == nullptr || out == nullptr || separator_length < 0 ||
      (separator == nullptr && separator_length > 0)) {
    return ST_ARG_REJECTED;
  }
  try {
    return host::member_info(h, std::string_view(separator, static_cast<size_t>(separator_length)),
                             out);
  } catch (const std::bad_alloc&) {
    return ST_NO_MEMORY;
  }
}

Status host_store_attach(void* member, const char* marker, int32_t marker_length, int32_t, int32_t,
                         int32_t count, const int32_t* values) {
  StoreHandle* h = host::handle_of(member);
  if (h == nullptr || !h->is_member || !h->writing || marker == nullptr || marker_length < 0) {
    return ST_ARG_REJECTED;
  }
  const std::string_view m(marker, static_cast<size_t>(marker_length));
  if (m != kStoreBinaryMarker || count < 1 || values == nullptr) return ST_ARG_REJECTED;
  if (values[0] != 0) {
    h->member_flags |= STORE_MEMBER_BINARY;
  } else {
    h->member_flags &= ~STORE_MEMBER_BINARY;
  }
  return ST_OK;
}

}  // namespace qor::hostimpl
