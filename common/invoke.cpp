/*
 * Finds the function that a class binds to an operation, calls it, and builds property lookup,
 * creation and destruction on such calls. Numbered methods go through method_find and method_call,
 * which search the class chain; create, destroy and the attribute calls use the direct entry of
 * one class. ArgRecord arrays carry arguments in and results out, with record 0 holding the new
 * instance on creation. A negative status means failure.
 */
#include "common/invoke.h"

#include <cmath>
#include <cstring>

namespace qor {

const MethodEntry* method_find(const ClassNode* start, int32_t number) {
  for (const ClassNode* node = start; node != nullptr; node = node->parent) {
    // The mask belongs to the node, so the bucket is worked out anew for each class: number 20
    // with mask 7 falls in bucket 4. The search starts at the derived class, so its binding hides
    // an ancestor's.
    for (const MethodEntry* e = node->buckets[static_cast<uint32_t>(number) & node->hash_mask];
         e != nullptr; e = e->next) {
      if (e->number == number) return e;
    }
  }
  return nullptr;
}

Status method_call(const MethodEntry* entry, void* object, int32_t number, int32_t count,
                   ArgRecord* args) {
  // method_find's null can be passed straight in; invoke_method relies on this for numbers that no
  // class binds.
  if (entry == nullptr) return ST_NO_METHOD;
  // A closure made without a value of its own hands the method the number
  // it was invoked under, so one body bound under two numbers knows which
  // one was called.
  const int32_t value = entry->closure->value != 0 ? entry->closure->value : number;
  return entry->closure->fn(object, entry->data, value, count, args);
}

Status invoke_method(void* object, const ClassNode* start, int32_t number, int32_t count,
                     ArgRecord* args) {
  // A null object is accepted when a start class is given, since the class is then not read from
  // the object.
  if (start == nullptr && object == nullptr) return ST_NO_METHOD;
  return method_call(method_find(start != nullptr ? start : object_class(object), number), object,
                     number, count, args);
}

void find_pst_property(ArgRecord* out, void* property_set, void* name_value, bool climb) {
  static constexpr char kParentItem[] = "^P_S_T^";
  void* set = property_set;
  // A property set chain is short; the bound guards against a cycle.
  for (int depth = 0; set != nullptr && depth < 256; ++depth) {
    ArgRecord recs[2] = {arg_string(ARG_MAIN, name_value), arg_ref(ARG_MAIN, nullptr)};
    Status s = invoke_method(set, nullptr, MID_GET, 2, recs);
    if (s == ST_OK) {
      // The set answers either with a reference to a record held elsewhere, which is copied out,
      // or with the value placed in the record itself. A null reference counts as no property.
      if (recs[1].type == AT_REF) {
        if (recs[1].address == nullptr) break;
        std::memcpy(out, recs[1].address, sizeof *out);
      } else {
        *out = recs[1];
      }
      return;
    }
    // Just a "not found" leads on to the parent set; any other failure ends the search with a
    // cleared record.
    if (!(status_is(s, ST_NOT_FOUND) && climb)) break;
    // The parent set is itself an item of the set under a reserved name, so the same method
    // fetches it. The length leaves out the terminating zero.
    ArgRecord parent[2] = {arg_text(ARG_MAIN, kParentItem, sizeof kParentItem - 1),
                           arg_ref(ARG_MAIN, nullptr)};
    if (invoke_method(set, nullptr, MID_GET, 2, parent) != ST_OK) break;
    const ArgRecord* answer =
        parent[1].type == AT_REF ? static_cast<const ArgRecord*>(parent[1].address) : &parent[1];
    set = answer != nullptr ? answer->value.ptr : nullptr;
  }
  std::memset(out, 0, sizeof *out);
}

ArgRecord* arg_find(int32_t count, ArgRecord* args, int16_t key, int32_t start) {
  // start applies to the first array alone; a continuation array is read from its first record.
  ArgScan scan(count, args, start);
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
    if (r->key == key) return r;
  }
  return nullptr;
}

void arg_find_each(int32_t count, ArgRecord* args, const int16_t* keys, int32_t key_count,
                   ArgRecord** found) {
  for (int32_t i = 0; i < key_count; ++i) found[i] = nullptr;
  int32_t left = key_count;
  ArgScan scan(count, args);
  for (ArgRecord* r = scan.next(); r != nullptr && left > 0; r = scan.next()) {
    for (int32_t i = 0; i < key_count; ++i) {
      // The null test keeps the first record of a key when later ones repeat it. left falls with
      // each key found, so the walk ends early once all are filled.
      if (found[i] == nullptr && keys[i] == r->key) {
        found[i] = r;
        --left;
      }
    }
  }
}

int32_t arg_whole_number(const ArgRecord* r, int32_t fallback) {
  if (r == nullptr) return fallback;
  switch (r->type) {
    case AT_INT:
      return r->as_int();
    case AT_FLAG:
      return r->value.flag;
    case AT_YESNO:
      return r->as_yes() ? 1 : 0;
    case AT_DOUBLE: {
      const double v = r->as_double();
      // The range is tested before the cast because converting a double that does not fit int32_t
      // is undefined. 2.9 gives 2, -2.9 gives -2, and 3e9 gives the fallback.
      return std::isfinite(v) && std::fabs(v) < 2147483648.0 ? static_cast<int32_t>(v) : fallback;
    }
    default:
      return fallback;
  }
}

Status create_through_parent(void* first, const BindingData* data, int32_t count, ArgRecord* args,
                             void** out_instance) {
  *out_instance = nullptr;
  if (args == nullptr || count < 1 || data == nullptr || data->parent == nullptr) {
    return ST_ARG_REJECTED;
  }
  // Record 0 serves as the output slot: the parent's create leaves the new instance in it, and it
  // is read back below.
  args[0].key = 0;
  args[0].type = AT_OBJECT;
  const DirectEntry& parent_create = data->parent->create;
  if (parent_create.fn == nullptr) return ST_CREATE_FAILED;
  Status s = parent_create.fn(first, parent_create.data, OP_CREATE, count, args);
  if (s < 0) return s;
  *out_instance = args[0].value.ptr;
  // Success without an instance is turned into a failure, so callers can use the pointer after any
  // status that is not negative.
  return *out_instance != nullptr ? s : ST_CREATE_FAILED;
}

Status create_then_set_up(void* first, const BindingData* data, int32_t count, ArgRecord* args,
                          InstanceSetUp set_up) {
  void* instance = nullptr;
  Status s = create_through_parent(first, data, count, args, &instance);
  if (s < 0) return s;
  if ((s = set_up(instance, count, args)) < 0) {
    // The instance is complete as far as the parent is concerned, so it goes through its own
    // class's destroy. The set-up's status is returned and that of the destroy is ignored.
    destroy_object(instance);
    args[0] = arg_object(0, nullptr);
    return s;
  }
  args[0] = arg_object(ARG_OUT_OBJECT, instance);
  return ST_OK;
}

Status destroy_through_parent(void* object, const BindingData* data, int32_t count,
                              ArgRecord* args) {
  // A class with no parent, or whose parent has no destroy entry, has nothing further to run, so
  // this is success. destroy_object, by contrast, reports a missing entry.
  if (data == nullptr || data->parent == nullptr || data->parent->destroy.fn == nullptr) {
    return ST_OK;
  }
  const DirectEntry& d = data->parent->destroy;
  return d.fn(object, d.data, OP_DESTROY, count, args);
}

Status destroy_object(void* object) {
  if (object == nullptr) return ST_OK;
  const DirectEntry& d = object_class(object)->destroy;
  if (d.fn == nullptr) return ST_NO_METHOD;
  return d.fn(object, d.data, OP_DESTROY, 0, nullptr);
}

Status object_set_attributes(void* object, int32_t count, ArgRecord* records) {
  // Takes the entry from the object's own class node and does not climb to ancestors as
  // method_find does. Null is not tested here, so the caller must pass an object.
  const DirectEntry& d = object_class(object)->set_attributes;
  if (d.fn == nullptr) return ST_NO_METHOD;
  return d.fn(object, d.data, OP_SET_ATTRIBUTES, count, records);
}

Status object_get_attributes(void* object, int32_t count, ArgRecord* records) {
  const DirectEntry& d = object_class(object)->get_attributes;
  if (d.fn == nullptr) return ST_NO_METHOD;
  return d.fn(object, d.data, OP_GET_ATTRIBUTES, count, records);
}

}  // namespace qor
