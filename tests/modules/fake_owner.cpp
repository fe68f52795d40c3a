#include "tests/modules/fake_owner.h"

#include <iterator>

#include "common/abi/class_register.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/host.h"

namespace qor::testing {

namespace {

// Every attribute has a slot wide enough for an owned text.
constexpr int32_t kSlot = sizeof(OwnedText);
constexpr size_t kAttributeCount = std::size(kFakeOwnerTexts) + std::size(kFakeOwnerInts) +
                                   std::size(kFakeOwnerDoubles) + std::size(kFakeOwnerObjects) +
                                   std::size(kFakeOwnerPointers);

Status record_call(void*, const BindingData*, int32_t number, int32_t, ArgRecord*) {
  fake_owner_calls().push_back(number);
  return ST_OK;
}

// 1992: the address of a companion file, under its key.
Status file_address(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  fake_owner_calls().push_back(1992);
  ArgRecord* out = arg_find(count, args, 1993);
  if (out != nullptr) *out = arg_text(1993, "address.html");
  return ST_OK;
}

template <int32_t N>
Status recorded(void* o, const BindingData* d, int32_t, int32_t c, ArgRecord* a) {
  return record_call(o, d, N, c, a);
}

constexpr host::HostMethod kMethods[] = {{1992, &file_address},
                                         {4291, &recorded<4291>},
                                         {5165, &recorded<5165>},
                                         {2963, &recorded<2963>},
                                         {850, &recorded<850>}};

}  // namespace

std::vector<int32_t>& fake_owner_calls() {
  static std::vector<int32_t> calls;
  return calls;
}

void fake_owner_define() {
  static bool defined = false;
  if (defined) return;
  defined = true;
  static std::vector<AttrRow> rows;
  int32_t offset = 0;
  auto add = [&](const int16_t* keys, size_t n, int32_t flags, uint8_t type) {
    for (size_t i = 0; i < n; ++i, offset += kSlot) {
      rows.push_back(host::host_attr_row(keys[i], offset, flags, type));
    }
  };
  add(kFakeOwnerTexts, std::size(kFakeOwnerTexts), ATTR_OWNED, AT_TEXT);
  add(kFakeOwnerInts, std::size(kFakeOwnerInts), ATTR_PLAIN, AT_INT);
  add(kFakeOwnerDoubles, std::size(kFakeOwnerDoubles), ATTR_PLAIN, AT_DOUBLE);
  add(kFakeOwnerObjects, std::size(kFakeOwnerObjects), ATTR_PLAIN, AT_OBJECT);
  add(kFakeOwnerPointers, std::size(kFakeOwnerPointers), ATTR_PLAIN, AT_POINTER);
  host::host_class_define({"TEST", "FAKE_ODA", "RPX.RPX",
                           static_cast<uint32_t>(kAttributeCount * kSlot), kMethods,
                           static_cast<uint32_t>(std::size(kMethods)), rows.data(),
                           static_cast<uint32_t>(rows.size())});
}

void* fake_owner_new() {
  fake_owner_define();
  void* owner = nullptr;
  host::object_new("test", "fake_oda", &owner);
  return owner;
}

void fake_owner_destroy(void* owner) {
  host::object_destroy(owner);
}

}  // namespace qor::testing
