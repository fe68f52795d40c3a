// Method invocation by number, argument scanning and the create/destroy
// patterns that every class of the system follows.
#pragma once
#include <cstdint>

#include "common/abi/arg_record.h"
#include "common/abi/class_node.h"
#include "common/abi/status.h"
#include "common/abi/vocabulary.h"

namespace qor {

// Invokes method `number` on `object`, looking it up in `start` (or the
// object's own class when null) and then its ancestors. ST_NO_METHOD when no
// class of the chain binds the number.
Status invoke_method(void* object, const ClassNode* start, int32_t number, int32_t count,
                     ArgRecord* args);

// The two halves of invoke_method, for a caller that invokes the same
// numbers on objects of one class again and again: the entry that binds
// `number` for `start` and its ancestors (null when none does), and the call
// through it.
const MethodEntry* method_find(const ClassNode* start, int32_t number);
Status method_call(const MethodEntry* entry, void* object, int32_t number, int32_t count,
                   ArgRecord* args);

// Looks a property up by name in a property set (a host collection) and, when
// `climb` is set, in its chain of parent property sets ("^P_S_T^"). Fills `out`
// with the property's record, or clears it.
void find_pst_property(ArgRecord* out, void* property_set, void* name_value, bool climb);

// Walks an argument list, following ARG_MORE continuations: a record with key
// ARG_MORE and type AT_REF switches the walk to the further array it
// addresses; records after it in the first array are not seen.
class ArgScan {
 public:
  ArgScan(int32_t count, ArgRecord* args, int32_t start = 0)
      : records_(args), count_(args != nullptr && count > 0 ? count : 0), index_(start) {}
  // Inline: every argument reader walks its records through it.
  ArgRecord* next() {
    while (index_ < count_) {
      ArgRecord* r = &records_[index_++];
      if (r->key == ARG_MORE && r->type == AT_REF) {
        if (++continuations_ > kMaxContinuations) return nullptr;
        records_ = static_cast<ArgRecord*>(r->address);
        count_ = records_ != nullptr ? static_cast<int32_t>(r->length) : 0;
        index_ = 0;
        continue;
      }
      return r;
    }
    return nullptr;
  }

 private:
  static constexpr int kMaxContinuations = 64;
  ArgRecord* records_;
  int32_t count_;
  int32_t index_;
  int continuations_ = 0;
};

// The first record with the key, scanning as ArgScan does; null when absent.
ArgRecord* arg_find(int32_t count, ArgRecord* args, int16_t key, int32_t start = 0);
// arg_find for several keys in one scan: found[i] is the first record with
// keys[i], null when absent.
void arg_find_each(int32_t count, ArgRecord* args, const int16_t* keys, int32_t key_count,
                   ArgRecord** found);

// The whole number a record holds: an integer, a byte, a yes/no or a finite
// double within range truncated toward zero; `fallback` for a missing record
// and for any other type or value.
int32_t arg_whole_number(const ArgRecord* r, int32_t fallback);

// Create pattern: marks the first record as the instance record, runs the
// parent class's create entry and hands back the new instance.
Status create_through_parent(void* first, const BindingData* data, int32_t count, ArgRecord* args,
                             void** out_instance);

// Create pattern with a set-up of the class's own: the parent's create,
// then `set_up` on the new instance. The caller never sees an instance
// whose set-up failed: it is destroyed with what it made, and record 0
// holds no object.
using InstanceSetUp = Status (*)(void* instance, int32_t count, ArgRecord* args);
Status create_then_set_up(void* first, const BindingData* data, int32_t count, ArgRecord* args,
                          InstanceSetUp set_up);

// Destroy pattern: runs the parent class's destroy entry.
Status destroy_through_parent(void* object, const BindingData* data, int32_t count,
                              ArgRecord* args);

// Destroys an owned object through its own class's destroy entry.
Status destroy_object(void* object);

// Attribute get and set through the object's own class node.
Status object_set_attributes(void* object, int32_t count, ArgRecord* records);
Status object_get_attributes(void* object, int32_t count, ArgRecord* records);

}  // namespace qor
