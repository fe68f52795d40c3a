// The class system: registration from class descriptors, method binding,
// closures and callbacks, class lookup by name across the loaded modules,
// instance creation and destruction, and attribute get and set.
#include "host/classes.h"

#include <atomic>
#include <cstring>
#include <memory>

#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/document/document.h"
#include "host/internal.h"
#include "host/output/graph_procs.h"
#include "host/services.h"
#include "host/store/store.h"

namespace qor::host {
namespace {

// Providers are asked in the order they were added, and the name is kept to record in `served_by`
// which of them answered.
struct Provider {
  ClassProvider fn;
  void* context;
  std::string name;
};

// Freeing a callback clears `fn` but leaves the record in the registry, so a handle still held
// reads as a null function rather than as released memory.
struct HostCallback {
  void* fn;
  void* context;
  void* module_data;
};

// Classes sit behind unique_ptr, and closures and callbacks in deques, so that their addresses
// stay fixed as more are added. Class nodes, method entries and modules hold plain pointers to
// them.
struct Registry {
  std::map<std::string, std::unique_ptr<HostClass>> classes;  // by full name
  std::map<std::string, HostClass*> aliases;  // request names served by another class name
  std::vector<Provider> providers;
  std::deque<MethodClosure> closures;
  std::deque<HostCallback> callbacks;
  uint64_t bind_handles = 0;
  void* bind_handle_last = nullptr;
  EntryHook entry_hook = nullptr;
  std::atomic<uint64_t> live_objects{0};
  void* class_manager = nullptr;
};
Registry& registry() {
  static Registry r;
  return r;
}

// What a create method receives as its first argument when the host creates
// an instance: the class of the new instance.
struct CreateContext {
  uint64_t magic;
  HostClass* target;
};
constexpr uint64_t kCreateMagic = 0x51'4F'52'43'52'45'41'54ull;

// This is the form of the registry's keys: "rpx" and "Class_Manager" give "RPX.CLASS_MANAGER".
std::string full_name(std::string_view family, std::string_view name) {
  return upper(family) + "." + upper(name);
}

// The split is at the first dot, and both sides must hold something: "BASE.OBJECT" passes, while
// "BASE.", ".OBJECT" and "BASE" fail. The views point into the caller's text.
bool split_name(std::string_view full, std::string_view* family, std::string_view* name) {
  const size_t dot = full.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == full.size()) return false;
  *family = full.substr(0, dot);
  *name = full.substr(dot + 1);
  return true;
}

// The key must already be in upper case. A class under its own name takes precedence over an
// alias.
HostClass* lookup(const std::string& key) {
  Registry& r = registry();
  auto it = r.classes.find(key);
  if (it != r.classes.end()) return it->second.get();
  auto alias = r.aliases.find(key);
  return alias != r.aliases.end() ? alias->second : nullptr;
}

// Masking picks the bucket, which works as a remainder because the bucket count is a power of two.
// The search covers this class alone, not its ancestors.
MethodEntry* find_entry(HostClass* cls, int32_t number) {
  for (MethodEntry* e = cls->buckets[static_cast<uint32_t>(number) & (kBucketCount - 1)];
       e != nullptr; e = e->next) {
    if (e->number == number) return e;
  }
  return nullptr;
}

// Walking the links rather than the entries lets the head of a bucket and a later entry be
// unlinked the same way. The entry's storage stays in `cls->entries`, so binding the number again
// adds a new entry.
void remove_entry(HostClass* cls, int32_t number) {
  MethodEntry** link = &cls->buckets[static_cast<uint32_t>(number) & (kBucketCount - 1)];
  while (*link != nullptr) {
    if ((*link)->number == number) {
      *link = (*link)->next;
      return;
    }
    link = &(*link)->next;
  }
}

// Direct entries of a class without its own create or destroy: the parent's.
Status inherited_create(void* first, const BindingData* data, int32_t op, int32_t count,
                        ArgRecord* args) {
  // `data` belongs to the class whose entry was called, and the parent's own data is passed on, so
  // that each further step climbs one class. Without this a chain of classes lacking a create
  // would keep asking the same parent. It ends at the first class with a create of its own.
  const ClassNode* parent = data->parent;
  if (parent == nullptr || parent->create.fn == nullptr) return ST_CREATE_FAILED;
  return parent->create.fn(first, parent->create.data, op, count, args);
}

Status inherited_destroy(void* object, const BindingData* data, int32_t op, int32_t count,
                         ArgRecord* args) {
  // Running out of parents is no failure here, unlike in inherited_create: there is nothing left
  // to undo.
  const ClassNode* parent = data->parent;
  if (parent == nullptr || parent->destroy.fn == nullptr) return ST_OK;
  return parent->destroy.fn(object, parent->destroy.data, op, count, args);
}

// --- attributes

// Moves whenever a value served as an attribute of an object of a watched
// class may have changed; readers that cache such values compare it.
uint64_t g_attribute_epoch = 1;

// A null row means that the chain has no such attribute; a null accessor means that the value is
// read and written directly.
struct FoundAttr {
  const AttrRow* row = nullptr;
  HostClass* owner = nullptr;
  const MethodClosure* accessor = nullptr;
};

// The accessor is sought in the class that holds the row, so one bound under the same number in a
// descendant does not serve an inherited row.
FoundAttr found_in(HostClass* c, uint32_t index) {
  const AttrRow& row = c->attributes[index];
  auto acc = c->accessors.find(row.number);
  return {&row, c, acc != c->accessors.end() ? acc->second : nullptr};
}

// Attributes are read per event by the documents' variable hooks: each
// class keeps where its chain holds each number, and the accessor serving
// it, found once by a walk.
FoundAttr find_attribute(HostClass* cls, int32_t number) {
  // The total of rows and accessors along the chain tells whether the cache still fits. Classes
  // may gain accessors after a first lookup, when their module binds them, and a changed total
  // empties the cache.
  size_t rows = 0;
  for (HostClass* c = cls; c != nullptr; c = c->parent) {
    rows += c->attributes.size() + c->accessors.size();
  }
  if (rows != cls->attr_cache_rows) {
    cls->attr_cache.clear();
    cls->attr_cache_rows = rows;
  }
  if (auto hit = cls->attr_cache.find(number); hit != cls->attr_cache.end()) {
    const HostClass::AttrHit& h = hit->second;
    // Misses are cached too, as a hit without an owner, so asking again for an unknown number
    // costs no walk.
    if (h.owner == nullptr) return {};
    return {&h.owner->attributes[h.index], h.owner, h.accessor};
  }
  // The walk starts at the object's own class, so a row there hides an ancestor's row with the
  // same number.
  for (HostClass* c = cls; c != nullptr; c = c->parent) {
    for (uint32_t i = 0; i < c->attributes.size(); ++i) {
      if (c->attributes[i].number == number) {
        const FoundAttr found = found_in(c, i);
        cls->attr_cache.emplace(number, HostClass::AttrHit{c, i, found.accessor});
        return found;
      }
    }
  }
  cls->attr_cache.emplace(number, HostClass::AttrHit{});
  return {};
}

// These are the bytes the value takes inside the instance, not in a record. A handle is two 8-byte
// halves, plain text a length and an address, and owned text the larger OwnedText.
uint32_t value_size(const AttrRow& row) {
  switch (row.type) {
    case AT_FLAG:
    case AT_INT:
      return 4;
    case AT_YESNO:
      return 1;
    case AT_HANDLE:
      return 16;
    case AT_TEXT:
      return (row.flags & ATTR_OWNED_BIT) != 0 ? 24 : 16;
    default:
      return 8;
  }
}

bool integer_type(uint8_t t) {
  return t == AT_FLAG || t == AT_INT || t == AT_YESNO;
}

int32_t record_integer(const ArgRecord& r) {
  switch (r.type) {
    case AT_FLAG:
      return r.value.flag;
    case AT_YESNO:
      return r.value.yesno.yes != 0 ? 1 : 0;
    default:
      return r.value.i32;
  }
}

// `more` must be empty or hold two texts, because the longer form reads inserts 2 and 3. The fixed
// result lets callers report and return in one statement.
Status attribute_error(int32_t group_number, HostClass* cls, int32_t number,
                       std::initializer_list<std::string_view> more = {}) {
  std::vector<std::string> ins = {std::to_string(number), cls->full};
  for (std::string_view m : more) ins.emplace_back(m);
  if (ins.size() == 2) {
    host_message(990, group_number, {ins[0], ins[1]});
  } else {
    host_message(990, group_number, {ins[0], ins[1], ins[2], ins[3]});
  }
  return ST_ARG_REJECTED;
}

void release_owned_text(OwnedText* t) {
  owned_text_release(t);
}

Status attribute_one(void* object, HostClass* cls, int32_t op, ArgRecord* rec) {
  // Moved before the set: a set that fails half way may still have changed
  // what a reader sees.
  if (op == OP_SET_ATTRIBUTES && cls->attributes_watched) ++g_attribute_epoch;
  FoundAttr found = find_attribute(cls, rec->key);
  if (found.row == nullptr) return attribute_error(2, cls, rec->key);
  const AttrRow& row = *found.row;
  // The accessor runs with the binding of the class that declares the row, not of the object's
  // class, so its parent link is the declaring class's. The key is put back afterwards, since the
  // accessor is free to overwrite the record.
  if (found.accessor != nullptr) {
    const int16_t key = rec->key;
    Status s = found.accessor->fn(object, &found.owner->binding, op, 1, rec);
    rec->key = key;
    return s;
  }
  auto* header = static_cast<InstanceHeader*>(object);
  // A negative offset marks a yes/no value kept as a bit in the instance header instead of in the
  // instance data.
  if (row.offset < 0) {
    if (row.type != AT_YESNO || row.bit < 0 || static_cast<uint32_t>(row.bit) >= kSwitchBitCount) {
      return attribute_error(2, cls, rec->key);
    }
    // Bits count from the high end of each byte: bit 10 is in byte 1 with mask 0x80 >> 2, which is
    // 0x20.
    uint8_t& byte = header->switch_bits[row.bit / 8];
    const uint8_t mask = static_cast<uint8_t>(0x80u >> (row.bit % 8));
    if (op == OP_GET_ATTRIBUTES) {
      const int16_t key = rec->key;
      *rec = arg_yesno(key, (byte & mask) != 0);
      return ST_OK;
    }
    if (!integer_type(rec->type)) {
      return attribute_error(3, cls, rec->key,
                             {std::to_string(row.type), std::to_string(rec->type)});
    }
    byte = record_integer(*rec) != 0 ? (byte | mask) : (byte & ~mask);
    return ST_OK;
  }
  const uint32_t size = value_size(row);
  // The limit is the size of the object's actual class, which covers its ancestors' data. The sum
  // is made in 64 bits so that a large offset cannot wrap: an owned text at offset 16 ends at 40
  // and needs an instance size of at least 40.
  if (static_cast<uint64_t>(row.offset) + size > class_of(object_class(object))->instance_size) {
    return attribute_error(2, cls, rec->key);
  }
  uint8_t* at = static_cast<uint8_t*>(object) + kInstanceDataOffset + row.offset;
  const int16_t key = rec->key;
  if (op == OP_GET_ATTRIBUTES) {
    *rec = arg_empty(key, static_cast<uint8_t>(row.type));
    switch (row.type) {
      case AT_FLAG:
      case AT_INT:
        std::memcpy(&rec->value.i32, at, 4);
        break;
      case AT_YESNO:
        rec->value.yesno.yes = at[0] != 0 ? 1 : 0;
        break;
      case AT_HANDLE:
        std::memcpy(&rec->value, at, 8);
        std::memcpy(&rec->length, at + 8, 8);
        break;
      // The record receives the stored address, not a copy, so text read from an owned attribute
      // lasts until the attribute is next set or the object destroyed.
      case AT_TEXT: {
        uint64_t length;
        void* address;
        std::memcpy(&length, at, 8);
        std::memcpy(&address, at + 8, 8);
        rec->length = length;
        rec->address = address;
        break;
      }
      default:
        std::memcpy(&rec->value, at, 8);
        break;
    }
    return ST_OK;
  }
  // Flag, integer and yes/no records may stand in for one another, with record_integer converting
  // between them. Other types must match the row exactly.
  const bool same = rec->type == row.type ||
                    (integer_type(rec->type) && integer_type(static_cast<uint8_t>(row.type)));
  if (!same) {
    return attribute_error(3, cls, rec->key, {std::to_string(row.type), std::to_string(rec->type)});
  }
  switch (row.type) {
    case AT_FLAG:
    case AT_INT: {
      const int32_t v = record_integer(*rec);
      std::memcpy(at, &v, 4);
      break;
    }
    case AT_YESNO:
      at[0] = record_integer(*rec) != 0 ? 1 : 0;
      break;
    case AT_HANDLE:
      std::memcpy(at, &rec->value, 8);
      std::memcpy(at + 8, &rec->length, 8);
      break;
    case AT_TEXT: {
      // The low 32 bits of the record's length are what counts here.
      const uint64_t length = static_cast<uint32_t>(rec->length);
      if (rec->address == nullptr && length > 0) {
        return attribute_error(3, cls, rec->key, {"20", "20"});
      }
      if ((row.flags & ATTR_OWNED_BIT) != 0) {
        auto* t = reinterpret_cast<OwnedText*>(at);
        if (length == 0) {
          release_owned_text(t);
          *t = OwnedText{0, owned_text_empty(), 0};
          break;
        }
        // The copy is made before the old text is released. That keeps the old value when memory
        // runs out, and lets a caller set an attribute from the very text a get returned.
        char* copy = static_cast<char*>(
            host_allocator()->allocate(host_allocator(), length + 1, ALLOC_BYTES, 0));
        if (copy == nullptr) return ST_NO_MEMORY;
        if (length > 0) std::memcpy(copy, rec->address, length);
        release_owned_text(t);
        *t = OwnedText{length, copy, length + 1};
      } else {
        // Text that is not owned is stored as the caller's address, so the caller must keep it
        // alive for as long as the attribute may be read.
        std::memcpy(at, &length, 8);
        std::memcpy(at + 8, &rec->address, 8);
      }
      break;
    }
    default:
      std::memcpy(at, &rec->value, 8);
      break;
  }
  return ST_OK;
}

Status attributes_entry(void* object, const BindingData*, int32_t op, int32_t count,
                        ArgRecord* records) {
  // A failing record does not stop the others, and the first failure is what returns. With three
  // records of which the second fails, the first and third are still set and the second's status
  // comes back.
  if (object == nullptr) return ST_ARG_REJECTED;
  HostClass* cls = class_of(object_class(object));
  Status result = ST_OK;
  ArgScan scan(count, records);
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
    Status s = attribute_one(object, cls, op, r);
    if (s < 0 && result == ST_OK) result = s;
  }
  return result;
}

}  // namespace

// The walk goes from the object's class to the root, so the nearest class's row is found first.
const AttrRow* attribute_row_find(const void* object, int32_t number) {
  for (HostClass* c = class_of(object_class(object)); c != nullptr; c = c->parent) {
    for (const AttrRow& row : c->attributes) {
      if (row.number == number) return &row;
    }
  }
  return nullptr;
}

// There is a single hook and a new one replaces it. It hears of bindings made from then on, not of
// those made before.
void entry_hook_set(EntryHook hook) {
  registry().entry_hook = hook;
}

std::vector<HostClass*> class_list() {
  std::vector<HostClass*> out;
  for (auto& [name, cls] : registry().classes) out.push_back(cls.get());
  return out;
}

const AttrRow* attribute_row_for_bit(const void* object, int32_t bit) {
  for (HostClass* c = class_of(object_class(object)); c != nullptr; c = c->parent) {
    for (const AttrRow& row : c->attributes) {
      if (row.type == AT_YESNO && row.bit == bit) return &row;
    }
  }
  return nullptr;
}

namespace {

// Releases the values an instance owns, class by class up the chain.
// The attribute row of each of the class's owned rows (the last owned row
// at its offset), found once for the rows the class has.
const std::vector<int32_t>& owned_rows_of(HostClass* c) {
  // The two counts are packed into one number to compare: 3 attributes and 2 owned rows give 3 *
  // 65536 + 2 = 196610.
  const size_t shape = c->attributes.size() * 65536 + c->owned.size();
  // Rows given again at a class's registration keep their counts: the
  // first owned row's match is checked too.
  const bool same =
      c->owned_rows_for == shape &&
      (c->owned.empty() || c->owned_rows[0] < 0 ||
       c->attributes[static_cast<size_t>(c->owned_rows[0])].offset == c->owned[0].offset);
  if (!same) {
    // -1 stands for an owned row without a matching attribute, which release_owned passes over.
    // There is no break in the search, so a later match at the same offset replaces an earlier
    // one.
    c->owned_rows.assign(c->owned.size(), -1);
    for (size_t k = 0; k < c->owned.size(); ++k) {
      for (size_t i = 0; i < c->attributes.size(); ++i) {
        const AttrRow& a = c->attributes[i];
        if (a.offset == c->owned[k].offset && (a.flags & ATTR_OWNED_BIT) != 0) {
          c->owned_rows[k] = static_cast<int32_t>(i);
        }
      }
    }
    c->owned_rows_for = shape;
  }
  return c->owned_rows;
}

// The attribute's type decides how its value is released: text through its own release, an object
// through destroy_object, a pointer as an allocator block. The object's header must still be
// intact, since the class chain is read from it.
void release_owned(void* object) {
  uint8_t* data = static_cast<uint8_t*>(object) + kInstanceDataOffset;
  for (HostClass* c = class_of(object_class(object)); c != nullptr; c = c->parent) {
    const std::vector<int32_t>& rows = owned_rows_of(c);
    for (size_t k = 0; k < c->owned.size(); ++k) {
      const OwnedRow& o = c->owned[k];
      if (rows[k] < 0 || o.offset < 0) continue;
      const AttrRow* row = &c->attributes[static_cast<size_t>(rows[k])];
      uint8_t* at = data + o.offset;
      if (row->type == AT_TEXT) {
        release_owned_text(reinterpret_cast<OwnedText*>(at));
      } else if (row->type == AT_OBJECT) {
        void* owned;
        std::memcpy(&owned, at, sizeof owned);
        if (owned != nullptr) destroy_object(owned);
        // Clearing the slot lets a second owned row at the same offset, here or in an ancestor,
        // find null instead of releasing the object twice.
        std::memset(at, 0, sizeof owned);
      } else if (row->type == AT_POINTER) {
        void* block;
        std::memcpy(&block, at, sizeof block);
        if (block != nullptr) host_allocator()->free(host_allocator(), block, 0, FREE_UNSIZED);
        std::memset(at, 0, sizeof block);
      }
    }
  }
}

// --- the root class

Status root_create(void* first, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  // The first argument is a CreateContext, not an object, and the magic number is compared before
  // the target is used. Args[0] is the slot for the new instance, so at least one record is
  // required.
  auto* ctx = static_cast<CreateContext*>(first);
  if (ctx == nullptr || ctx->magic != kCreateMagic || args == nullptr || count < 1) {
    return ST_CREATE_FAILED;
  }
  // The size is taken from the target class, not from the root, so one allocation covers the
  // header and the data of the whole chain.
  const uint64_t size = kInstanceDataOffset + ctx->target->instance_size;
  void* object = host_allocator()->allocate(host_allocator(), size, 0, 0);
  if (object == nullptr) return ST_NO_MEMORY;
  static_cast<InstanceHeader*>(object)->node = &ctx->target->node;
  // The new object may sit where a destroyed one was, so values cached by address have to be read
  // again.
  if (ctx->target->attributes_watched) ++g_attribute_epoch;
  args[0] = arg_object(0, object);
  ++registry().live_objects;
  return ST_OK;
}

Status root_destroy(void* object, const BindingData*, int32_t, int32_t, ArgRecord*) {
  if (object == nullptr) return ST_OK;
  // A later object at the same address must not be taken for this one.
  if (class_of(object_class(object))->attributes_watched) ++g_attribute_epoch;
  // The order matters: owned values and blocks are released while the object can still be read,
  // and its memory goes last. Calling release_owned after the free would read the class from
  // released memory.
  release_owned(object);
  object_blocks_release(object);
  heap_pool_forget(object);
  host_allocator()->free(host_allocator(), object, 0, FREE_UNSIZED);
  --registry().live_objects;
  return ST_OK;
}

// --- the class manager

// An instance of the class `node`: the instance record first, then the
// caller's records for the create methods of the chain to read.
Status create_instance(const ClassNode* node, int32_t count, ArgRecord* args, ArgRecord* out) {
  // With 3 caller records the create methods see 4: the instance slot at index 0 and the caller's
  // at 1 to 3. They are copies, so changes a create method makes to the record fields do not reach
  // the caller. The finished object is written to `out` separately.
  HostClass* target = class_of(node);
  CreateContext ctx{kCreateMagic, target};
  constexpr int32_t kInline = 8;
  ArgRecord inline_records[kInline + 1];
  std::vector<ArgRecord> more;
  ArgRecord* records = inline_records;
  // Up to 8 records fit the local array, which has a ninth place for the instance slot; more go to
  // the heap.
  if (count > kInline) {
    more.resize(static_cast<size_t>(count) + 1);
    records = more.data();
  }
  records[0] = arg_object(0, nullptr);
  for (int32_t i = 0; i < count; ++i) records[i + 1] = args[i];
  const Status s = node->create.fn(&ctx, node->create.data, OP_CREATE, count + 1, records);
  if (s < 0) return s;
  if (records[0].value.ptr == nullptr) return ST_CREATE_FAILED;
  *out = arg_object(out->key, records[0].value.ptr);
  return s;
}

Status class_manager_new_object(void*, const BindingData*, int32_t, int32_t count,
                                ArgRecord* args) {
  std::string_view family, name;
  // The records are found by key, so the caller may pass them in any order. `out` points into the
  // caller's array, which is how the new object gets back to object_new.
  ArgRecord* out = arg_find(count, args, ARG_OUT_OBJECT);
  if (!record_text(arg_find(count, args, ARG_FAMILY), &family) ||
      !record_text(arg_find(count, args, ARG_CLASS), &name) || out == nullptr) {
    host_message(990, 4, {std::to_string(MID_NEW_OBJECT)});
    return ST_ARG_REJECTED;
  }
  // A request for a graph document is settled before the class lookup, so it never reaches
  // class_find or create_instance.
  if (graph_document_wanted(count, args)) return graph_document_new(count, args);
  const ClassNode* node = nullptr;
  Status s = class_find(family, name, &node);
  if (s < 0) return s;
  return create_instance(node, count, args, out);
}

constexpr HostMethod kClassManagerMethods[] = {{MID_NEW_OBJECT, &class_manager_new_object}};

}  // namespace

// --- host-defined classes

void attribute_epoch_bump() {
  // This moves the epoch whether or not a class is watched, for changes that cannot be tied to one
  // object.
  ++g_attribute_epoch;
}

void attribute_epoch_touch(const void* object) {
  // Objects of classes nobody asked the epoch for are skipped, which spares readers of other
  // classes a needless refresh.
  if (object != nullptr && class_of(object_class(object))->attributes_watched) ++g_attribute_epoch;
}

// This goes straight to the attribute rows and their accessors, bypassing the set entry of the
// class node. The getter below does the same.
Status attribute_set_by_row(void* object, ArgRecord* record) {
  return attribute_one(object, class_of(object_class(object)), OP_SET_ATTRIBUTES, record);
}
Status attribute_get_by_row(void* object, ArgRecord* record) {
  return attribute_one(object, class_of(object_class(object)), OP_GET_ATTRIBUTES, record);
}

AttrRow host_attr_row(int32_t number, int32_t offset, int32_t flags, uint8_t type) {
  AttrRow r{};
  r.number = number;
  r.offset = offset;
  r.flags = flags;
  r.minus_one = -1;
  r.type = type;
  return r;
}

void host_bind(HostClass* cls, int32_t number, MethodFn fn) {
  Registry& r = registry();
  // The closure's integer is the number the method is bound under, so that
  // one body bound under several numbers can tell them apart.
  MethodClosure& closure = r.closures.emplace_back(MethodClosure{fn, number, 0});
  // Binding a number again reuses its entry and swaps the closure, so a bucket holds one entry for
  // a number. The earlier closure stays in the registry.
  MethodEntry* e = find_entry(cls, number);
  if (e == nullptr) {
    e = &cls->entries.emplace_back();
    e->number = number;
    MethodEntry*& head = cls->buckets[static_cast<uint32_t>(number) & (kBucketCount - 1)];
    e->next = head;
    head = e;
  }
  e->data = &cls->binding;
  e->closure = &closure;
  // Create and destroy are also held in the node, where create_instance and the inherited entries
  // call them without a bucket search.
  if (number == MID_CREATE) cls->node.create = {fn, &cls->binding};
  if (number == MID_DESTROY) cls->node.destroy = {fn, &cls->binding};
  if (r.entry_hook != nullptr) r.entry_hook(cls, e);
}

namespace {

// The class starts with create and destroy entries that defer to its parent, which binding later
// replaces. The name must not be registered yet: storing under an existing key destroys the class
// there while others may point to it.
HostClass* make_class(std::string_view family, std::string_view name, HostClass* parent,
                      uint32_t instance_size) {
  auto cls = std::make_unique<HostClass>();
  HostClass* c = cls.get();
  c->family = upper(family);
  c->name = upper(name);
  c->full = c->family + "." + c->name;
  c->parent = parent;
  c->parent_name = parent != nullptr ? parent->full : "";
  // An instance is never smaller than its parent's, since the ancestors' methods use their part of
  // it: a parent of 64 bytes and a request for 40 give 64.
  c->instance_size = parent != nullptr && parent->instance_size > instance_size
                         ? parent->instance_size
                         : instance_size;
  c->node.parent = parent != nullptr ? &parent->node : nullptr;
  c->node.buckets = c->buckets.data();
  c->node.hash_mask = kBucketCount - 1;
  c->node.private_offset = kInstanceDataOffset;
  c->binding = {&c->node, c->node.parent};
  c->node.create = {&inherited_create, &c->binding};
  c->node.destroy = {&inherited_destroy, &c->binding};
  // A class whose ancestor keeps attributes its own way (the base template)
  // keeps them the same way.
  const bool inherit = parent != nullptr && parent->node.set_attributes.fn != &attributes_entry;
  c->node.set_attributes = {inherit ? parent->node.set_attributes.fn : &attributes_entry,
                            &c->binding};
  c->node.get_attributes = {inherit ? parent->node.get_attributes.fn : &attributes_entry,
                            &c->binding};
  registry().classes[c->full] = std::move(cls);
  return c;
}

}  // namespace

HostClass* host_class_define(const HostClassDef& def) {
  // The parent must have been defined earlier, or the result is null. `own_size` is added to the
  // parent's size, but attribute offsets count from the start of the whole instance data, so a
  // class's own rows begin after the parent's part.
  HostClass* parent = nullptr;
  if (def.parent != nullptr) {
    parent = lookup(upper(def.parent));
    if (parent == nullptr) return nullptr;
  }
  const uint32_t size = (parent != nullptr ? parent->instance_size : 0) + def.own_size;
  HostClass* c = make_class(def.family, def.name, parent, size);
  c->host_owned = true;
  c->completed_by_modules = def.completed_by_modules;
  c->register_calls = 1;
  for (uint32_t i = 0; i < def.attribute_count; ++i) {
    c->attributes.push_back(def.attributes[i]);
    if ((def.attributes[i].flags & ATTR_OWNED_BIT) != 0) {
      // Owned attributes are listed a second time here because release_owned works from the
      // `owned` list, not from the attribute flags alone.
      c->owned.push_back({ATTR_OWNED_BIT, def.attributes[i].offset});
    }
  }
  for (uint32_t i = 0; i < def.method_count; ++i) {
    host_bind(c, def.methods[i].number, def.methods[i].fn);
  }
  return c;
}

void classes_start() {
  static constexpr HostMethod kRoot[] = {{MID_CREATE, &root_create}, {MID_DESTROY, &root_destroy}};
  // Parents come before children, as host_class_define looks the parent up at once. The manager
  // inherits its create through RPX.RPX from BASE.OBJECT.
  host_class_define({"BASE", "OBJECT", nullptr, 0, kRoot, 2});
  host_class_define({"RPX", "RPX", "BASE.OBJECT", 0, nullptr, 0});
  HostClass* mgr =
      host_class_define({"RPX", "CLASS_MANAGER", "RPX.RPX", 0, kClassManagerMethods, 1});
  CreateContext ctx{kCreateMagic, mgr};
  ArgRecord rec = arg_object(0, nullptr);
  // The manager is made through its create entry directly, because object_new would need a manager
  // to exist already.
  if (mgr->node.create.fn(&ctx, mgr->node.create.data, OP_CREATE, 1, &rec) == ST_OK) {
    registry().class_manager = rec.value.ptr;
    --registry().live_objects;  // the manager lives as long as the process
  }
  collections_start();
  text_builder_start();
  string_manager_start();
  host_classes_start();
  store_classes_start();
  script_classes_start();
  lua_runner_classes_start();
}

void class_provider_add(ClassProvider provider, void* context, const char* name) {
  registry().providers.push_back({provider, context, name != nullptr ? name : ""});
}

Status class_find(std::string_view family, std::string_view class_name, const ClassNode** out,
                  bool quiet) {
  *out = nullptr;
  // A known class is returned at once unless modules may still complete it. Otherwise the
  // providers are asked in turn, and the host's own class serves if none of them does. A name
  // nobody serves ends in ST_UNKNOWN_CLASS.
  const std::string key = full_name(family, class_name);
  Registry& r = registry();
  HostClass* found = lookup(key);
  // A class that the modules complete inherits their methods on its
  // ancestors too: those are offered first.
  if (found != nullptr && found->parent != nullptr && found->parent->completed_by_modules &&
      !found->parent->offered_to_modules && !r.providers.empty()) {
    const ClassNode* parent = nullptr;
    class_find(found->parent->family, found->parent->name, &parent);
  }
  if (found != nullptr &&
      !(found->completed_by_modules && !found->offered_to_modules && !r.providers.empty())) {
    *out = &found->node;
    return ST_OK;
  }
  // The mark is set before the providers run, so a lookup of the same class from inside a provider
  // returns the class instead of asking the providers again.
  if (found != nullptr) found->offered_to_modules = true;
  for (const Provider& p : r.providers) {
    ClassRequest request{};
    request.class_text = class_name.data();
    request.class_length = static_cast<uint32_t>(class_name.size());
    request.family_text = family.data();
    request.family_length = static_cast<uint32_t>(family.size());
    // The known class goes in as the registration, so a provider that succeeds without changing it
    // has served that class.
    request.registration = found;
    ClassRequest* cell = &request;
    Status s = p.fn(p.context, 1, &cell);
    if (s >= 0 && request.registration != nullptr) {
      HostClass* served = static_cast<HostClass*>(request.registration);
      ++served->request_count;
      served->served_by = p.name;
      // The alias lets later lookups of the requested name find the class without asking the
      // providers. It is needed when a provider answers with a class registered under another
      // name.
      if (found == nullptr && served->full != key) r.aliases[key] = served;
      *out = &served->node;
      return ST_OK;
    }
    // ST_UNKNOWN_CLASS moves on to the next provider; another failure ends the search, even when
    // the host has a class of its own to offer.
    if (s < 0 && !status_is(s, ST_UNKNOWN_CLASS)) return s;
    // A provider that does not serve the name recorded inserts for its own
    // answer; the next provider's answer, or the host's, replaces them.
    if (s < 0) host_take_error_inserts();
  }
  if (found != nullptr) {
    *out = &found->node;
    return ST_OK;
  }
  if (!quiet) host_message(990, 1, {key});
  return ST_UNKNOWN_CLASS;
}

Status object_new(std::string_view family, std::string_view class_name, void** out,
                  int32_t extra_count, ArgRecord* extra) {
  *out = nullptr;
  // The output record must stay third, because the result is read from recs[2] after the call.
  // Extra records follow it and reach the create methods.
  std::vector<ArgRecord> recs = {
      arg_text(ARG_FAMILY, family.data(), static_cast<uint32_t>(family.size())),
      arg_text(ARG_CLASS, class_name.data(), static_cast<uint32_t>(class_name.size())),
      arg_object(ARG_OUT_OBJECT, nullptr)};
  for (int32_t i = 0; i < extra_count; ++i) recs.push_back(extra[i]);
  Status s = invoke_method(class_manager(), nullptr, MID_NEW_OBJECT,
                           static_cast<int32_t>(recs.size()), recs.data());
  if (s < 0) return s;
  *out = recs[2].value.ptr;
  return s;
}

Status object_new_of_class(const ClassNode* node, void** out) {
  *out = nullptr;
  if (node == nullptr) return ST_ARG_REJECTED;
  const HostClass* c = class_of(node);
  // The node is already known, so this skips the manager and the class lookup. The family and
  // class records are still passed, so the create methods see the same leading records as through
  // object_new.
  ArgRecord recs[] = {
      arg_text(ARG_FAMILY, c->family.data(), static_cast<uint32_t>(c->family.size())),
      arg_text(ARG_CLASS, c->name.data(), static_cast<uint32_t>(c->name.size())),
      arg_object(ARG_OUT_OBJECT, nullptr)};
  const Status s = create_instance(node, 3, recs, &recs[2]);
  if (s < 0) return s;
  *out = recs[2].value.ptr;
  return s;
}

Status object_destroy(void* object) {
  return destroy_object(object);
}
void* class_manager() {
  return registry().class_manager;
}
uint64_t live_object_count() {
  return registry().live_objects.load() - text_builder_free_count();
}

bool class_info(std::string_view full, ClassInfo* out) {
  // The name may be an alias, in which case the family and name returned are those of the class
  // that serves it. When nothing is found, `out` is left as it was.
  HostClass* c = lookup(upper(full));
  if (c == nullptr) return false;
  out->family = c->family;
  out->name = c->name;
  out->parent = c->parent_name;
  out->module_text = c->module_text;
  out->instance_size = c->instance_size;
  out->flags = c->flags;
  out->register_calls = c->register_calls;
  out->request_count = c->request_count;
  out->descriptor = c->descriptor;
  out->bound = c->bound;
  out->host_owned = c->host_owned;
  out->had_methods = c->had_methods;
  out->had_attributes = c->had_attributes;
  out->had_module_list = c->had_module_list;
  out->had_owned = c->had_owned;
  out->served_by = c->served_by;
  return true;
}

std::vector<std::string> class_names() {
  std::vector<std::string> out;
  // The names come in the sorted order of the map, and aliases are not among them.
  for (const auto& [name, cls] : registry().classes) out.push_back(name);
  return out;
}

}  // namespace qor::host

namespace qor::host {
void* callback_function(void* callback) {
  return callback != nullptr ? static_cast<HostCallback*>(callback)->fn : nullptr;
}
}  // namespace qor::host

namespace qor::hostimpl {

using host::HostClass;
using host::registry;

Status host_class_register(ClassRequest* request, ClassDescriptor* d) {
  if (request == nullptr || d == nullptr || d->family == nullptr || d->class_name == nullptr ||
      d->family_length == 0 || d->class_length == 0) {
    host::host_message(990, 6, {});
    return ST_ARG_REJECTED;
  }
  const std::string_view family(d->family, d->family_length);
  const std::string_view name(d->class_name, d->class_length);
  const std::string key = host::full_name(family, name);
  // Registering a known class again counts the call and returns the class as it stands; the new
  // descriptor's size, rows and parent are not applied.
  if (HostClass* existing = host::lookup(key)) {
    ++existing->register_calls;
    request->registration = existing;
    return ST_OK;
  }
  HostClass* parent = nullptr;
  // The first parent name is the one used. It goes through class_find, so a parent not registered
  // yet can be brought in by a provider before this class is made.
  if (d->parent_count > 0 && d->parent_names != nullptr && d->parent_names[0] != nullptr) {
    std::string_view pf, pn;
    const std::string_view parent_full(d->parent_names[0]);
    const ClassNode* node = nullptr;
    Status s = host::split_name(parent_full, &pf, &pn) ? host::class_find(pf, pn, &node)
                                                       : ST_UNKNOWN_CLASS;
    if (s < 0 || node == nullptr) {
      host::host_message(990, 5, {parent_full, key});
      return s < 0 ? s : ST_UNKNOWN_CLASS;
    }
    parent = host::class_of(node);
  }
  HostClass* c = host::make_class(family, name, parent, d->instance_size);
  c->flags = d->flags;
  c->register_calls = 1;
  if (d->module_text_count > 0 && d->module_texts != nullptr && d->module_texts[0] != nullptr) {
    // The module text is read as exactly 8 characters, with no terminator looked for.
    c->module_text.assign(d->module_texts[0], 8);
  }
  if (d->attributes != nullptr) {
    // Attribute and owned rows are copied, so the class does not depend on the caller's arrays
    // after this call.
    c->attributes.assign(d->attributes, d->attributes + d->attribute_count);
  }
  if (d->owned != nullptr) c->owned.assign(d->owned, d->owned + d->owned_count);
  // These flags record which lists the descriptor had, as the pointers themselves are cleared from
  // the kept copy below.
  c->had_methods = d->methods != nullptr;
  c->had_attributes = d->attributes != nullptr;
  c->had_module_list = d->module_texts != nullptr;
  c->had_owned = d->owned != nullptr;
  c->descriptor = *d;
  // The kept descriptor retains its plain values, such as counts and lengths, while pointers to
  // the caller's data are dropped so that none can outlive what it points to.
  c->descriptor.request = nullptr;
  c->descriptor.methods = nullptr;
  c->descriptor.attributes = nullptr;
  c->descriptor.module_texts = nullptr;
  c->descriptor.parent_names = nullptr;
  c->descriptor.family = nullptr;
  c->descriptor.class_name = nullptr;
  c->descriptor.owned = nullptr;
  request->registration = c;
  return ST_OK;
}

void* host_class_bind_context() {
  // An opaque, distinct handle per constructor call.
  return reinterpret_cast<void*>(++registry().bind_handles);
}

Status host_class_bind_method(ClassRequest* request, int32_t number, MethodClosure* closure,
                              int32_t mode, void* bind_handle) {
  if (request == nullptr || request->registration == nullptr) return ST_ARG_REJECTED;
  HostClass* c = static_cast<HostClass*>(request->registration);
  // A new handle means a new constructor call, so the list starts afresh and `bound` shows the
  // numbers of the latest call rather than a sum over several.
  if (registry().bind_handle_last != bind_handle) {
    registry().bind_handle_last = bind_handle;
    c->bound.clear();
  }
  c->bound.push_back(number);
  // Accessors are kept apart from methods: find_attribute picks them up by number, and no method
  // entry or hook call is made. A null closure is just listed.
  if (mode == BIND_ACCESSOR) {
    if (closure != nullptr) c->accessors[number] = closure;
    return ST_OK;
  }
  if (closure == nullptr) {
    // Listed without a body: the parent's method serves.
    host::remove_entry(c, number);
    // The node's direct entries must go back to the inherited ones as well, or creation would
    // still run the body bound before.
    if (number == MID_CREATE) c->node.create = {&host::inherited_create, &c->binding};
    if (number == MID_DESTROY) c->node.destroy = {&host::inherited_destroy, &c->binding};
    return ST_OK;
  }
  MethodEntry* e = host::find_entry(c, number);
  if (e == nullptr) {
    e = &c->entries.emplace_back();
    e->number = number;
    MethodEntry*& head = c->buckets[static_cast<uint32_t>(number) & (host::kBucketCount - 1)];
    e->next = head;
    head = e;
  }
  // The method receives the binding of the class it is bound to, so it can reach that class's
  // parent even when called on an instance of a descendant.
  e->data = &c->binding;
  e->closure = closure;
  if (number == MID_CREATE) c->node.create = {closure->fn, &c->binding};
  if (number == MID_DESTROY) c->node.destroy = {closure->fn, &c->binding};
  if (registry().entry_hook != nullptr) registry().entry_hook(c, e);
  return ST_OK;
}

Status host_closure_make(const MethodFn* fn_cell, MethodClosure** out_closure, int32_t count, void*,
                         void*) {
  // One closure is made, from the first cell, whatever the count. The registry owns it, and it
  // stays valid as further closures are added.
  if (fn_cell == nullptr || out_closure == nullptr || count < 1) return ST_ARG_REJECTED;
  *out_closure = &registry().closures.emplace_back(MethodClosure{*fn_cell, 0, 0});
  return ST_OK;
}

Status host_callback_make(void* fn, void** out_callback, void* context, void* module_data) {
  if (fn == nullptr || out_callback == nullptr) return ST_ARG_REJECTED;
  *out_callback = &registry().callbacks.emplace_back(host::HostCallback{fn, context, module_data});
  return ST_OK;
}

Status host_callback_free(void* callback) {
  // The record is kept, so the handle can still be passed to host_callback_function, which then
  // returns null.
  if (callback != nullptr) static_cast<host::HostCallback*>(callback)->fn = nullptr;
  return ST_OK;
}

void* host_callback_function(void* callback) {
  return host::callback_function(callback);
}

Status host_class_find(const char* family, uint32_t family_length, const char* class_name,
                       uint32_t class_length, const ClassNode** out_node) {
  if (family == nullptr || class_name == nullptr || out_node == nullptr) return ST_ARG_REJECTED;
  return host::class_find(std::string_view(family, family_length),
                          std::string_view(class_name, class_length), out_node);
}

void* host_class_manager() {
  return host::class_manager();
}

Status host_object_destroy(void* object) {
  return host::object_destroy(object);
}

}  // namespace qor::hostimpl

namespace qor::hostimpl {

Status host_object_class_name(const void* object, const char** out_family,
                              int32_t* out_family_length, const char** out_class,
                              int32_t* out_class_length) {
  // The results point into the class's own strings and must not be freed by the caller; the
  // lengths are to be used with them.
  if (object == nullptr || out_family == nullptr || out_family_length == nullptr ||
      out_class == nullptr || out_class_length == nullptr) {
    return ST_ARG_REJECTED;
  }
  const host::HostClass* cls = host::class_of(object_class(object));
  *out_family = cls->family.data();
  *out_family_length = static_cast<int32_t>(cls->family.size());
  *out_class = cls->name.data();
  *out_class_length = static_cast<int32_t>(cls->name.size());
  return ST_OK;
}

}  // namespace qor::hostimpl

namespace qor::hostimpl {

Status host_class_switch_key(const void* object, int32_t bit, int32_t* out_key) {
  // This maps a bit to its attribute number, the reverse of host_class_switch_bit. The key is 0
  // when no yes/no row in the chain has the bit.
  if (object == nullptr || out_key == nullptr) return ST_ARG_REJECTED;
  const AttrRow* row = host::attribute_row_for_bit(object, bit);
  *out_key = row != nullptr ? row->number : 0;
  return row != nullptr ? ST_OK : ST_NOT_FOUND;
}

uint64_t host_attribute_epoch(const void* object) {
  if (object == nullptr) return 0;
  host::HostClass* cls = host::class_of(object_class(object));
  // Attributes kept some other way than through the host's rows give no
  // promise that a set moves the epoch.
  if (cls->node.set_attributes.fn != &host::attributes_entry) return 0;
  // Asking for the epoch is what makes the class watched: sets, creations and destructions of its
  // objects move the epoch from here on. The mark is on the object's exact class, so a descendant
  // is watched once one of its own objects is asked about.
  cls->attributes_watched = true;
  return host::g_attribute_epoch;
}

Status host_class_switch_bit(const void* object, int32_t key, int32_t* out_bit) {
  if (object == nullptr || out_bit == nullptr) return ST_ARG_REJECTED;
  *out_bit = -1;
  for (host::HostClass* c = host::class_of(object_class(object)); c != nullptr; c = c->parent) {
    for (const AttrRow& row : c->attributes) {
      // Rows of other types with the same number are passed over, and the search goes on up the
      // chain. `out_bit` stays -1 when nothing matches.
      if (row.number == key && row.type == AT_YESNO) {
        *out_bit = row.bit;
        return ST_OK;
      }
    }
  }
  return ST_NOT_FOUND;
}

}  // namespace qor::hostimpl
