/*
 * Drives host list objects by sending them numbered methods with argument records, so no list data
 * is kept on this side. Results come back in the same records: a function prepares a record with
 * an empty value, makes the call and reads the record if the status is not negative.
 * ObjectListWalk does the same through an iterator object that it owns, and its start must succeed
 * before the other calls make sense.
 */
#include "common/object_list.h"

#include <vector>

#include "common/abi/template_part.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"

namespace qor {

Status object_list_new(void* pool, void** out) {
  *out = nullptr;
  ArgRecord r[4] = {arg_text(ARG_FAMILY, "collection"), arg_text(ARG_CLASS, "list"),
                    arg_object(ARG_OUT_OBJECT, nullptr), arg_handle(ARG_MEMORY_CONTEXT, pool)};
  const Status s = invoke_method(host_class_manager(), nullptr, MID_NEW_OBJECT, 4, r);
  if (s < 0) return s;
  *out = r[2].as_ptr();
  // A call that succeeds but hands back no object is turned into a failure, so callers can rely on
  // the status alone.
  return *out != nullptr ? s : ST_CREATE_FAILED;
}

Status object_list_count(void* list, int32_t* out) {
  *out = 0;
  if (list == nullptr) return ST_OK;
  ArgRecord r = arg_int(ATTR_ITEM_COUNT, 0);
  const Status s = object_get_attributes(list, 1, &r);
  if (s >= 0) *out = r.as_int();
  return s;
}

Status object_list_at(void* list, int32_t position, void** out) {
  *out = nullptr;
  ArgRecord r[2] = {arg_int(ARG_MAIN, position), arg_object(ARG_MAIN, nullptr)};
  const Status s = invoke_method(list, nullptr, MID_GET, 2, r);
  // The record's type is checked because the host may return another kind of value; *out then
  // stays null while the status still reports success.
  if (s >= 0 && (r[1].type == AT_OBJECT || r[1].type == AT_POINTER)) *out = r[1].as_ptr();
  return s;
}

std::vector<void*> object_list_items(void* list) {
  std::vector<void*> out;
  int32_t n = 0;
  if (object_list_count(list, &n) < 0) return out;
  out.reserve(static_cast<size_t>(n));
  for (int32_t i = 1; i <= n; ++i) {
    void* item = nullptr;
    // A failed read ends the loop, so the result may be shorter than the count. Items that hold no
    // object are kept as null entries, which keeps index i - 1 matched to position i.
    if (object_list_at(list, i, &item) < 0) break;
    out.push_back(item);
  }
  return out;
}

// Without an ARG_INDEX record the same method appends; object_list_insert adds one to name the
// position.
Status object_list_append(void* list, void* object) {
  ArgRecord r = arg_object(ARG_MAIN, object);
  return invoke_method(list, nullptr, MID_PUT, 1, &r);
}

Status object_list_insert(void* list, int32_t position, void* object) {
  ArgRecord r[2] = {arg_object(ARG_MAIN, object), arg_int(ARG_INDEX, position)};
  return invoke_method(list, nullptr, MID_PUT, 2, r);
}

Status object_list_remove_at(void* list, int32_t position) {
  ArgRecord r = arg_int(ARG_INDEX, position);
  return invoke_method(list, nullptr, MID_REMOVE, 1, &r);
}

Status object_list_remove(void* list, void* object) {
  ArgRecord r = arg_object(ARG_MAIN, object);
  return invoke_method(list, nullptr, MID_REMOVE_ITEM, 1, &r);
}

Status object_list_apply(void* list, int32_t number, int32_t count, const ArgRecord* args) {
  // The method number goes first; the list hands each object the rest.
  constexpr int32_t kLocal = 8;
  ArgRecord local[kLocal];
  std::vector<ArgRecord> many;
  ArgRecord* call = local;
  // One record is needed for the method number, so up to 7 arguments fit the local array; 8 make 9
  // records and go to the vector.
  if (count + 1 > kLocal) {
    many.resize(static_cast<size_t>(count) + 1);
    call = many.data();
  }
  call[0] = arg_int(ARG_METHOD, number);
  for (int32_t i = 0; i < count; ++i) call[i + 1] = args[i];
  return invoke_method(list, nullptr, MID_APPLY_ALL, count + 1, call);
}

Status object_list_destroy(void* list) {
  if (list == nullptr) return ST_OK;
  // The list is destroyed even if destroying its objects failed, and the earlier failure is the
  // one reported.
  const Status first = object_list_apply(list, MID_DESTROY, 0, nullptr);
  const Status s = destroy_object(list);
  return first < 0 ? first : s;
}

ObjectListWalk::~ObjectListWalk() {
  destroy_object(iterator_);
}

Status ObjectListWalk::start(void* list) {
  destroy_object(iterator_);
  // Cleared before the call, so a failed start does not leave the destroyed iterator to be
  // destroyed again by the destructor.
  iterator_ = nullptr;
  ArgRecord r = arg_object(ARG_MAIN, nullptr);
  const Status s = invoke_method(list, nullptr, MID_ITERATOR, 1, &r);
  if (s < 0) return s;
  iterator_ = r.as_ptr();
  return iterator_ != nullptr ? s : ST_CREATE_FAILED;
}

Status ObjectListWalk::current(void** out) {
  *out = nullptr;
  ArgRecord item = arg_object(ARG_MAIN, nullptr);
  const Status s = invoke_method(iterator_, nullptr, MID_ITER_ITEM, 1, &item);
  if (s >= 0) {
    if (item.type == AT_OBJECT || item.type == AT_POINTER) *out = item.as_ptr();
    return s;
  }
  // No item: at the end of the list that is no failure.
  ArgRecord end = arg_yesno(ARG_MAIN, false);
  const Status asked = invoke_method(iterator_, nullptr, MID_ITER_AT_END, 1, &end);
  // If the iterator does not confirm the end, the status of the item call is returned and not that
  // of the question.
  return asked >= 0 && end.as_yes() ? ST_OK : s;
}

Status ObjectListWalk::next() {
  return invoke_method(iterator_, nullptr, MID_ITERATOR_NEXT, 0, nullptr);
}

Status ObjectListWalk::seek(int32_t position) {
  ArgRecord r = arg_int(ARG_MAIN, position);
  return invoke_method(iterator_, nullptr, MID_ITERATOR_SEEK, 1, &r);
}

}  // namespace qor
