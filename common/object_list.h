// Ordered lists of objects kept in host lists ("collection", "list"): made,
// counted, read, changed and walked through the list's own methods, with
// positions from 1.
#pragma once
#include <cstdint>
#include <vector>

#include "common/abi/arg_record.h"
#include "common/abi/status.h"

namespace qor {

// A new empty list made in the memory context `pool` (null: none given).
Status object_list_new(void* pool, void** out);
// The number of items (0 for no list).
Status object_list_count(void* list, int32_t* out);
// The object at a position (null when the item holds none).
Status object_list_at(void* list, int32_t position, void** out);
Status object_list_append(void* list, void* object);
// The object takes the position; the items from there on move back one.
Status object_list_insert(void* list, int32_t position, void* object);
// The item at a position, or the item holding the object, taken out of the
// list; the object itself stays.
Status object_list_remove_at(void* list, int32_t position);
Status object_list_remove(void* list, void* object);
// The objects of a list in order, for readers that look at them all (null
// or a failing list: none).
std::vector<void*> object_list_items(void* list);
// Method `number` on every object of the list with the same records, in
// order; the first failure ends the walk.
Status object_list_apply(void* list, int32_t number, int32_t count, const ArgRecord* args);
// Destroys every object of the list, then the list; null is accepted.
Status object_list_destroy(void* list);

// A walk over a list with the list's iterator, which may be moved to a
// position; the list may change under it (the walk goes by position).
class ObjectListWalk {
 public:
  ObjectListWalk() = default;
  ~ObjectListWalk();
  ObjectListWalk(const ObjectListWalk&) = delete;
  ObjectListWalk& operator=(const ObjectListWalk&) = delete;

  Status start(void* list);
  // The current object, null at the end.
  Status current(void** out);
  Status next();
  Status seek(int32_t position);

 private:
  void* iterator_ = nullptr;
};

}  // namespace qor
