// Host collections created by name: ("collection", "list"),
// ("collection", "associativeArray") and ("collection", "stack"). Items are
// argument records; texts put into a collection are copied into it.
#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/abi/host_types.h"
#include "common/abi/output.h"
#include "common/abi/script_document.h"
#include "common/abi/vocabulary.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/internal.h"

namespace qor::host {
namespace {

// The texts put into a collection, in blocks that never move: an item's
// record points at its text here. A list written line by line (the source
// of a large script) makes no allocation per line and frees a few blocks at
// the end instead of every line on its own.
class TextStore {
 public:
  char* place(size_t size) {
    if (size > kBlock / 4) return large_.emplace_back(new char[size]).get();
    if (blocks_.empty() || used_ + size > block_) {
      // Blocks grow from a small first one: a collection of a few short
      // texts (an observation, an element's pairs) keeps a few bytes, not
      // a whole block.
      block_ = blocks_.empty() ? kFirstBlock : std::min(block_ * 2, kBlock);
      while (block_ < size) block_ *= 2;
      blocks_.emplace_back(new char[block_]);
      used_ = 0;
    }
    char* at = blocks_.back().get() + used_;
    used_ += size;
    return at;
  }
  void clear() {
    blocks_.clear();
    large_.clear();
    used_ = 0;
    block_ = 0;
  }

 private:
  static constexpr size_t kFirstBlock = 256;
  static constexpr size_t kBlock = 16 * 1024;
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::vector<std::unique_ptr<char[]>> large_;
  size_t used_ = 0;   // in the last block
  size_t block_ = 0;  // the last block's size
};

struct Item {
  ArgRecord record;
  uint32_t room = 0;  // bytes of its text's place (the text and a zero after it); 0: none
};

struct Collection {
  std::deque<Item> items;                 // in insertion order; indexes from 1
  std::map<std::string, size_t> by_name;  // associative arrays only
  TextStore texts;
};

struct CollectionPart {
  Collection* collection;
};

Collection* collection_of(void* object, const BindingData* data) {
  return instance_part<CollectionPart>(object, data)->collection;
}

bool name_of(const ArgRecord& r, std::string* out) {
  std::string_view text;
  if (!record_text(&r, &text)) return false;
  out->assign(text);
  return true;
}
// The name of an entry given as {507: name}: a text, or a whole number
// written in decimal (the frames of a viewport keep their items by number).
bool entry_name_of(const ArgRecord* r, std::string* out) {
  if (r == nullptr) return false;
  if (r->type == AT_INT) {
    *out = std::to_string(r->as_int());
    return true;
  }
  return name_of(*r, out);
}

// A value put after its name keeps its key (a compile name table records a
// kind there); one put under ARG_ITEM or ARG_VALUE is kept under key 0.
void store(Collection* c, Item& item, const ArgRecord& value, bool keep_key = false) {
  char* place = item.room > 0 ? static_cast<char*>(item.record.address) : nullptr;
  const uint32_t room = item.room - (item.room > 0 ? 1 : 0);
  item.record = value;
  if (!keep_key) item.record.key = 0;
  if (value.type == AT_TEXT) {
    const uint32_t length = value.text() != nullptr ? value.text_length() : 0;
    if (place == nullptr || room < length) {
      place = c->texts.place(static_cast<size_t>(length) + 1);
      item.room = length + 1;
    }
    // The text may lie in this collection already (an item put again).
    if (length > 0) std::memmove(place, value.text(), length);
    place[length] = '\0';  // as callers may pass the text on to C functions
    item.record.address = place;
  } else {
    item.room = 0;
  }
}

Status collection_create(void* first, const BindingData* data, int32_t, int32_t count,
                         ArgRecord* args) {
  void* object = nullptr;
  Status s = create_through_parent(first, data, count, args, &object);
  if (s < 0) return s;
  instance_part<CollectionPart>(object, data)->collection = new Collection();
  return s;
}

Status collection_destroy(void* object, const BindingData* data, int32_t, int32_t count,
                          ArgRecord* args) {
  delete collection_of(object, data);
  return destroy_through_parent(object, data, count, args);
}

// The value put under a name when no ARG_ITEM or ARG_VALUE record holds it:
// the record that follows the name, or the one record that a continuation
// there carries (as compile name tables are given their items).
ArgRecord* value_after(int32_t count, ArgRecord* args, const ArgRecord* name) {
  ArgScan scan(count, args);
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
    if (r != name) continue;
    ArgRecord* v = scan.next();
    if (v != nullptr && v->key == ARG_MAIN && v->type == AT_REF && v->length == 1 &&
        v->address != nullptr) {
      return static_cast<ArgRecord*>(v->address);
    }
    return v;
  }
  return nullptr;
}

// MID_PUT: key 0 names the item (associative arrays) or is the value
// (lists); ARG_ITEM or ARG_VALUE holds the value, else the record after the
// name does.
Status collection_put(void* object, const BindingData* data, int32_t, int32_t count,
                      ArgRecord* args) {
  Collection* c = collection_of(object, data);
  ArgRecord* main = arg_find(count, args, ARG_MAIN);
  ArgRecord* value = arg_find(count, args, ARG_ITEM);
  // An entry given as {507 its name, 287 its value}, or as a property
  // {311 its name, 287 its value}.
  if (main == nullptr) main = arg_find(count, args, ARG_ENTRY_NAME);
  if (main == nullptr) main = arg_find(count, args, ARG_ATTRIBUTE_NAME);
  if (value == nullptr) value = arg_find(count, args, ARG_VALUE);
  const bool associative = class_of(object_class(object))->name == "ASSOCIATIVEARRAY";
  if (!associative) {
    if (value == nullptr) value = main;
    if (value == nullptr) return ST_ARG_REJECTED;
    // With ARG_INDEX the item is inserted at that position (from 1; one past
    // the last appends).
    const ArgRecord* at = arg_find(count, args, ARG_INDEX);
    if (at != nullptr) {
      const int32_t i = at->as_int();
      if (i < 1 || static_cast<size_t>(i) > c->items.size() + 1) return ST_ARG_REJECTED;
      store(c, *c->items.emplace(c->items.begin() + (i - 1)), *value);
      return ST_OK;
    }
    store(c, c->items.emplace_back(), *value);
    return ST_OK;
  }
  std::string name;
  const bool named = main != nullptr && (main->key == ARG_ENTRY_NAME ? entry_name_of(main, &name)
                                                                     : name_of(*main, &name));
  if (!named) return ST_ARG_REJECTED;
  const bool positional = value == nullptr;
  if (positional) value = value_after(count, args, main);
  if (value == nullptr) return ST_ARG_REJECTED;
  auto it = c->by_name.find(name);
  if (it != c->by_name.end()) {
    store(c, c->items[it->second], *value, positional);
  } else {
    c->by_name[name] = c->items.size();
    store(c, c->items.emplace_back(), *value, positional);
  }
  return ST_OK;
}

}  // namespace

bool is_associative_array(const void* object) {
  const ClassNode* node = object != nullptr ? object_class(object) : nullptr;
  return node != nullptr && class_of(node)->name == "ASSOCIATIVEARRAY";
}

std::vector<std::pair<std::string, ArgRecord>> collection_named_items(void* object) {
  std::vector<std::pair<std::string, ArgRecord>> out;
  const ClassNode* node = object != nullptr ? object_class(object) : nullptr;
  if (node == nullptr || class_of(node)->name != "ASSOCIATIVEARRAY") return out;
  const Collection* c = instance_part<CollectionPart>(object, &class_of(node)->binding)->collection;
  std::vector<std::pair<size_t, std::string>> order;
  for (const auto& [name, at] : c->by_name) order.emplace_back(at, name);
  std::sort(order.begin(), order.end());
  for (const auto& [at, name] : order) out.emplace_back(name, c->items[at].record);
  return out;
}

namespace {

// MID_INDEX_OF: {0, the value (a pointer or object)}, {0, out: its position
// from 1, 0 when no item holds it}. Items are compared by address.
Status collection_index_of(void* object, const BindingData* data, int32_t, int32_t count,
                           ArgRecord* args) {
  if (args == nullptr || count < 2) return ST_ARG_REJECTED;
  const Collection* c = collection_of(object, data);
  int32_t position = 0;
  for (size_t i = 0; i < c->items.size(); ++i) {
    const ArgRecord& r = c->items[i].record;
    if ((r.type == AT_POINTER || r.type == AT_OBJECT) && r.as_ptr() == args[0].as_ptr()) {
      position = static_cast<int32_t>(i + 1);
      break;
    }
  }
  args[1] = arg_int(args[1].key, position);
  return ST_OK;
}

// MID_GET: by name (key 0) or by ARG_INDEX from 1. The answer goes to the
// ARG_ITEM record, else to the key-0 record of type AT_REF; a reference is
// pointed at the stored record, any other record is filled.
Status collection_get(void* object, const BindingData* data, int32_t, int32_t count,
                      ArgRecord* args) {
  Collection* c = collection_of(object, data);
  const Item* found = nullptr;
  ArgRecord* answer = arg_find(count, args, ARG_ITEM);
  ArgRecord* index = arg_find(count, args, ARG_INDEX);
  // A list's item asked for as {0, its position from 1}, {0, out}.
  if (index == nullptr && count >= 2 && args[0].key == ARG_MAIN && args[0].type == AT_INT &&
      !is_associative_array(object)) {
    index = &args[0];
    if (answer == nullptr && args[1].key == ARG_MAIN) answer = &args[1];
  }
  if (index != nullptr) {
    const int32_t i = index->as_int();
    if (i >= 1 && static_cast<size_t>(i) <= c->items.size()) found = &c->items[i - 1];
  } else {
    std::string name;
    ArgScan scan(count, args);
    ArgRecord* key = nullptr;
    for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
      if (r->key != ARG_MAIN) continue;
      if (key == nullptr && name_of(*r, &name)) {
        key = r;
      } else if (answer == nullptr) {
        // A reference is pointed at the entry; any other record after the
        // name receives the entry's value.
        answer = r;
      }
    }
    // An entry asked for as {507 its name, 287 its value out}.
    if (key == nullptr) {
      key = arg_find(count, args, ARG_ENTRY_NAME);
      if (!entry_name_of(key, &name)) return ST_ARG_REJECTED;
      if (answer == nullptr) answer = arg_find(count, args, ARG_VALUE);
    }
    auto it = c->by_name.find(name);
    if (it != c->by_name.end()) found = &c->items[it->second];
  }
  if (found == nullptr) return ST_NOT_FOUND;
  if (answer == nullptr) return ST_OK;
  if (answer->type == AT_REF) {
    answer->address = const_cast<ArgRecord*>(&found->record);
    answer->length = 0;
  } else {
    const int16_t key = answer->key;
    *answer = found->record;
    answer->key = key;
  }
  return ST_OK;
}

// MID_APPLY_ALL {171: method}, then the records the method gets: every item
// that holds an object receives the call; the first failure ends the walk.
// With MID_DESTROY every object item is destroyed and the collection empties.
Status collection_apply_all(void* object, const BindingData* data, int32_t, int32_t count,
                            ArgRecord* args) {
  Collection* c = collection_of(object, data);
  const ArgRecord* method = arg_find(count, args, ARG_METHOD);
  if (method == nullptr) return ST_ARG_REJECTED;
  const int32_t number = method->as_int();
  std::vector<ArgRecord> rest;
  for (int32_t i = 0; i < count; ++i) {
    if (&args[i] != method) rest.push_back(args[i]);
  }
  // The items are taken first: a called method may change the collection.
  std::vector<void*> targets;
  for (const Item& item : c->items) {
    if (item.record.type == AT_OBJECT && item.record.as_ptr() != nullptr) {
      targets.push_back(item.record.as_ptr());
    }
  }
  if (number == MID_DESTROY) {
    c->items.clear();
    c->by_name.clear();
    c->texts.clear();
    Status first = ST_OK;
    for (void* target : targets) {
      const Status s = destroy_object(target);
      if (s < 0 && first == ST_OK) first = s;
    }
    return first;
  }
  for (void* target : targets) {
    std::vector<ArgRecord> call = rest;
    const Status s =
        invoke_method(target, nullptr, number, static_cast<int32_t>(call.size()), call.data());
    if (s < 0 && s != ST_NO_METHOD) return s;
  }
  return ST_OK;
}

Status collection_clear(void* object, const BindingData* data, int32_t, int32_t, ArgRecord*) {
  Collection* c = collection_of(object, data);
  c->items.clear();
  c->by_name.clear();
  c->texts.clear();
  return ST_OK;
}

// Attribute-style count query: key 0 receives the number of items. Given a
// name and a second record, it answers the type code of that entry in the
// second record's value instead (ST_NOT_FOUND when there is none).
Status collection_count(void* object, const BindingData* data, int32_t, int32_t count,
                        ArgRecord* args) {
  if (args == nullptr || count < 1) return ST_ARG_REJECTED;
  Collection* c = collection_of(object, data);
  std::string name;
  if (count >= 2 && name_of(args[0], &name)) {
    auto it = c->by_name.find(name);
    if (it == c->by_name.end()) return ST_NOT_FOUND;
    args[1].value.i32 = c->items[it->second].record.type;
    return ST_OK;
  }
  args[0] = arg_int(args[0].key, static_cast<int32_t>(c->items.size()));
  return ST_OK;
}

// 182: replaces the item at ARG_INDEX (from 1) by the key-0 record.
Status collection_replace(void* object, const BindingData* data, int32_t, int32_t count,
                          ArgRecord* args) {
  Collection* c = collection_of(object, data);
  ArgRecord* index = arg_find(count, args, ARG_INDEX);
  ArgRecord* value = arg_find(count, args, ARG_MAIN);
  // An associative array's entry by name: {0: the name}, {0: its new value}.
  std::string name;
  if (index == nullptr && count >= 2 && is_associative_array(object) && name_of(args[0], &name)) {
    auto it = c->by_name.find(name);
    if (it == c->by_name.end()) return ST_NOT_FOUND;
    store(c, c->items[it->second], args[1]);
    return ST_OK;
  }
  if (index == nullptr || value == nullptr) return ST_ARG_REJECTED;
  const int32_t i = index->as_int();
  if (i < 1 || static_cast<size_t>(i) > c->items.size()) return ST_NOT_FOUND;
  store(c, c->items[static_cast<size_t>(i) - 1], *value);
  return ST_OK;
}

// 213: removes ARG_REMOVE_COUNT items (1 when absent) from ARG_INDEX (from 1).
Status collection_remove(void* object, const BindingData* data, int32_t, int32_t count,
                         ArgRecord* args) {
  Collection* c = collection_of(object, data);
  ArgRecord* index = arg_find(count, args, ARG_INDEX);
  ArgRecord* n = arg_find(count, args, ARG_REMOVE_COUNT);
  if (index == nullptr) return ST_ARG_REJECTED;
  const int64_t first = index->as_int();
  const int64_t how_many = n != nullptr ? n->as_int() : 1;
  if (how_many < 0 || first < 1 || first - 1 + how_many > static_cast<int64_t>(c->items.size())) {
    return ST_NOT_FOUND;
  }
  c->items.erase(c->items.begin() + (first - 1), c->items.begin() + (first - 1 + how_many));
  // The texts of removed items stay until the collection is empty.
  if (c->items.empty()) c->texts.clear();
  for (auto it = c->by_name.begin(); it != c->by_name.end();) {
    const auto at = static_cast<int64_t>(it->second);
    if (at >= first - 1 && at < first - 1 + how_many) {
      it = c->by_name.erase(it);
      continue;
    }
    if (at >= first - 1 + how_many) it->second -= static_cast<size_t>(how_many);
    ++it;
  }
  return ST_OK;
}

// Takes the entry at `at` out of an associative array; the positions of
// the entries after it move down.
void erase_entry(Collection* c, std::map<std::string, size_t>::iterator it) {
  const size_t at = it->second;
  c->items.erase(c->items.begin() + static_cast<std::ptrdiff_t>(at));
  c->by_name.erase(it);
  for (auto& [n, position] : c->by_name) {
    if (position > at) --position;
  }
}

// 179 {0: an object}: a list's first item holding it is taken out (not
// destroyed); ST_NOT_FOUND when no item holds it. On an associative array
// {0: a name} takes the entry of that name out (ST_NOT_FOUND when none).
Status collection_remove_item(void* object, const BindingData* data, int32_t, int32_t count,
                              ArgRecord* args) {
  if (args == nullptr || count < 1) return ST_ARG_REJECTED;
  if (is_associative_array(object)) {
    std::string name;
    if (!name_of(args[0], &name)) return ST_ARG_REJECTED;
    Collection* c = collection_of(object, data);
    auto it = c->by_name.find(name);
    if (it == c->by_name.end()) return ST_NOT_FOUND;
    erase_entry(c, it);
    return ST_OK;
  }
  const ArgRecord& wanted = args[0];
  if (wanted.key != ARG_MAIN || (wanted.type != AT_OBJECT && wanted.type != AT_POINTER)) {
    return ST_ARG_REJECTED;
  }
  Collection* c = collection_of(object, data);
  for (auto it = c->items.begin(); it != c->items.end(); ++it) {
    const ArgRecord& r = it->record;
    if ((r.type == AT_OBJECT || r.type == AT_POINTER) && r.as_ptr() == wanted.as_ptr()) {
      c->items.erase(it);
      if (c->items.empty()) c->texts.clear();
      return ST_OK;
    }
  }
  return ST_NOT_FOUND;
}

// 166 {507: name}, {out: 1 when the collection holds an entry of that
// name, else 0}. The name may also come first under key 0: {0: name},
// {0, out}.
Status collection_has(void* object, const BindingData* data, int32_t, int32_t count,
                      ArgRecord* args) {
  std::string name;
  ArgRecord* key = arg_find(count, args, ARG_ENTRY_NAME);
  if (key == nullptr && args != nullptr && count >= 2) key = &args[0];
  if (!entry_name_of(key, &name)) return ST_ARG_REJECTED;
  const Collection* c = collection_of(object, data);
  const int32_t present = c->by_name.count(name) != 0 ? 1 : 0;
  for (int32_t i = 0; i < count; ++i) {
    if (&args[i] != key) {
      args[i] = arg_int(args[i].key, present);
      break;
    }
  }
  return ST_OK;
}

// 181 {507: name}, {287 out: the entry's value}: takes the entry out.
Status collection_take(void* object, const BindingData* data, int32_t, int32_t count,
                       ArgRecord* args) {
  std::string name;
  if (!entry_name_of(arg_find(count, args, ARG_ENTRY_NAME), &name)) return ST_ARG_REJECTED;
  Collection* c = collection_of(object, data);
  auto it = c->by_name.find(name);
  if (it == c->by_name.end()) return ST_NOT_FOUND;
  const size_t at = it->second;
  if (ArgRecord* answer = arg_find(count, args, ARG_VALUE); answer != nullptr) {
    const int16_t key = answer->key;
    *answer = c->items[at].record;
    answer->key = key;
    // A text answered must outlive the entry: only objects, pointers and
    // numbers are taken out with their value.
    if (answer->type == AT_TEXT) *answer = arg_empty(key);
  }
  erase_entry(c, it);
  return ST_OK;
}

// --- iterators: method 178 on a collection gives a new iterator object in
// its first record; on the iterator, 185 answers the current item, 186 its
// name (associative arrays), 188 whether the walk is at its end, 195 moves
// on. An iterator must not outlive its collection.

struct IteratorPart {
  Collection* collection;
  size_t position;
};

IteratorPart* iterator_of(void* object, const BindingData* data) {
  return instance_part<IteratorPart>(object, data);
}

Status collection_iterator(void* object, const BindingData* data, int32_t, int32_t count,
                           ArgRecord* args) {
  if (args == nullptr || count < 1) return ST_ARG_REJECTED;
  void* it = nullptr;
  Status s = object_new("COLLECTION", "ITERATOR", &it);
  if (s < 0) return s;
  *iterator_of(it, &class_of(object_class(it))->binding) = {collection_of(object, data), 0};
  args[0] = arg_object(args[0].key, it);
  return ST_OK;
}

const Item* iterator_item(IteratorPart* p) {
  return p->position < p->collection->items.size() ? &p->collection->items[p->position] : nullptr;
}

Status iterator_item_get(void* object, const BindingData* data, int32_t, int32_t count,
                         ArgRecord* args) {
  const Item* item = iterator_item(iterator_of(object, data));
  if (args == nullptr || count < 1) return ST_ARG_REJECTED;
  if (item == nullptr) return ST_NOT_FOUND;
  const int16_t key = args[0].key;
  args[0] = item->record;
  args[0].key = key;
  return ST_OK;
}

Status iterator_name(void* object, const BindingData* data, int32_t, int32_t count,
                     ArgRecord* args) {
  IteratorPart* p = iterator_of(object, data);
  if (args == nullptr || count < 1) return ST_ARG_REJECTED;
  for (const auto& [name, index] : p->collection->by_name) {
    if (index == p->position) {
      args[0] = arg_text(args[0].key, name.data(), static_cast<uint32_t>(name.size()));
      return ST_OK;
    }
  }
  return ST_NOT_FOUND;
}

Status iterator_at_end(void* object, const BindingData* data, int32_t, int32_t count,
                       ArgRecord* args) {
  if (args == nullptr || count < 1) return ST_ARG_REJECTED;
  args[0] = arg_yesno(args[0].key, iterator_item(iterator_of(object, data)) == nullptr);
  return ST_OK;
}

Status iterator_next(void* object, const BindingData* data, int32_t, int32_t, ArgRecord*) {
  IteratorPart* p = iterator_of(object, data);
  if (p == nullptr || p->collection == nullptr) return ST_NOT_FOUND;
  if (p->position < p->collection->items.size()) ++p->position;
  return ST_OK;
}

// 194: {0, the collection}: the iterator walks that collection from now on.
Status iterator_bind(void* object, const BindingData* data, int32_t, int32_t count,
                     ArgRecord* args) {
  if (args == nullptr || count < 1 || args[0].as_ptr() == nullptr) return ST_ARG_REJECTED;
  void* target = args[0].as_ptr();
  const ClassNode* base = nullptr;
  if (class_find("COLLECTION", "COLLECTION", &base) < 0) return ST_ARG_REJECTED;
  const ClassNode* n = object_class(target);
  while (n != nullptr && n != base) n = n->parent;
  if (n == nullptr) return ST_ARG_REJECTED;
  *iterator_of(object, data) = {collection_of(target, &class_of(base)->binding), 0};
  return ST_OK;
}

// 196: back to the first item.
Status iterator_start(void* object, const BindingData* data, int32_t, int32_t, ArgRecord*) {
  iterator_of(object, data)->position = 0;
  return ST_OK;
}

// 215 {0: a position from 1}: the current item becomes the one there (one
// past the last: the end).
Status iterator_seek(void* object, const BindingData* data, int32_t, int32_t count,
                     ArgRecord* args) {
  IteratorPart* p = iterator_of(object, data);
  if (args == nullptr || count < 1 || p->collection == nullptr) return ST_ARG_REJECTED;
  const int32_t at = args[0].as_int();
  if (at < 1 || static_cast<size_t>(at) > p->collection->items.size() + 1) return ST_NOT_FOUND;
  p->position = static_cast<size_t>(at) - 1;
  return ST_OK;
}

std::string_view iterator_item_name(const IteratorPart* p) {
  for (const auto& [name, index] : p->collection->by_name) {
    if (index == p->position) return name;
  }
  return {};
}

// The current entry as attributes: 3343 its record (a pointer to it), 186
// its name (a text), 187 its value (as stored). Past the end, or without a
// collection, nothing is held.
Status iterator_attributes(void* object, const BindingData*, int32_t op, int32_t count,
                           ArgRecord* records) {
  if (op != OP_GET_ATTRIBUTES) return ST_ARG_REJECTED;
  IteratorPart* p = iterator_of(object, &class_of(object_class(object))->binding);
  const Item* item = p->collection != nullptr ? iterator_item(p) : nullptr;
  ArgScan scan(count, records);
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
    const int16_t key = r->key;
    if (item == nullptr) {
      arg_set_not_held(r, 1);
    } else if (key == ATTR_ENTRY_RECORD) {
      *r = arg_pointer(key, const_cast<ArgRecord*>(&item->record));
    } else if (key == ATTR_ENTRY_NAME) {
      const std::string_view name = iterator_item_name(p);
      *r = arg_text(key, name.data(), static_cast<uint32_t>(name.size()));
    } else if (key == ATTR_ENTRY_VALUE) {
      *r = item->record;
      r->key = key;
    } else {
      arg_set_not_held(r, 1);
    }
  }
  return ST_OK;
}

// Attribute 158 of a collection: its number of items.
Status collection_attributes(void* object, const BindingData*, int32_t op, int32_t count,
                             ArgRecord* records) {
  if (op != OP_GET_ATTRIBUTES) return ST_ARG_REJECTED;
  const ClassNode* base = nullptr;
  if (class_find("COLLECTION", "COLLECTION", &base) < 0) return ST_ARG_REJECTED;
  const Collection* c = collection_of(object, &class_of(base)->binding);
  ArgScan scan(count, records);
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
    if (r->key == ATTR_ITEM_COUNT) {
      *r = arg_int(r->key, static_cast<int32_t>(c->items.size()));
    } else {
      arg_set_not_held(r, 1);
    }
  }
  return ST_OK;
}

// A stack's push (218 {0: item}), pop (219, out {0}) and top (220, out
// {0}): the last item put; an empty stack answers no object. A text popped
// does not outlive its item: it comes out empty.
Status collection_push(void* object, const BindingData* data, int32_t, int32_t count,
                       ArgRecord* args) {
  if (args == nullptr || count < 1) return ST_ARG_REJECTED;
  Collection* c = collection_of(object, data);
  store(c, c->items.emplace_back(), args[0]);
  return ST_OK;
}

Status collection_pop_top(void* object, const BindingData* data, int32_t number, int32_t count,
                          ArgRecord* args) {
  if (args == nullptr || count < 1) return ST_ARG_REJECTED;
  Collection* c = collection_of(object, data);
  const int16_t key = args[0].key;
  if (c->items.empty()) {
    args[0] = arg_object(key, nullptr);
    return ST_OK;
  }
  args[0] = c->items.back().record;
  args[0].key = key;
  if (number == MID_VIEWPORT_POP) {
    if (args[0].type == AT_TEXT) args[0] = arg_empty(key);
    c->items.pop_back();
  }
  return ST_OK;
}

constexpr HostMethod kIteratorMethods[] = {
    {MID_ITER_ITEM, &iterator_item_get}, {MID_ITER_NAME, &iterator_name},
    {MID_ITER_AT_END, &iterator_at_end}, {MID_ITERATOR_NEXT, &iterator_next},
    {MID_ITERATOR_BIND, &iterator_bind}, {MID_ITERATOR_START, &iterator_start},
    {MID_ITERATOR_SEEK, &iterator_seek}};

constexpr HostMethod kCollectionMethods[] = {
    {MID_CREATE, &collection_create},
    {MID_DESTROY, &collection_destroy},
    {MID_PUT, &collection_put},
    {MID_GET, &collection_get},
    {MID_CLEAR, &collection_clear},
    {MID_COUNT, &collection_count},
    {MID_REPLACE, &collection_replace},
    {MID_ITERATOR, &collection_iterator},
    {MID_REMOVE, &collection_remove},
    {MID_REMOVE_ITEM, &collection_remove_item},
    {MID_INDEX_OF, &collection_index_of},
    {MID_ITEM_PRESENT, &collection_has},
    {MID_ITEM_REMOVE, &collection_take},
    {MID_APPLY_ALL, &collection_apply_all},
    {MID_VIEWPORT_PUSH, &collection_push},
    {MID_VIEWPORT_POP, &collection_pop_top},
    {MID_VIEWPORT_TOP, &collection_pop_top},
};

}  // namespace

void collections_start() {
  HostClass* base =
      host_class_define({"COLLECTION", "COLLECTION", "RPX.RPX", sizeof(CollectionPart),
                         kCollectionMethods, static_cast<uint32_t>(std::size(kCollectionMethods))});
  base->node.get_attributes = {&collection_attributes, &base->binding};
  for (const char* name : {"LIST", "ASSOCIATIVEARRAY", "STACK"}) {
    HostClass* c = host_class_define({"COLLECTION", name, "COLLECTION.COLLECTION", 0, nullptr, 0});
    c->node.get_attributes = {&collection_attributes, &c->binding};
  }
  HostClass* it =
      host_class_define({"COLLECTION", "ITERATOR", "RPX.RPX", sizeof(IteratorPart),
                         kIteratorMethods, static_cast<uint32_t>(std::size(kIteratorMethods))});
  it->node.get_attributes = {&iterator_attributes, &it->binding};
}

}  // namespace qor::host
