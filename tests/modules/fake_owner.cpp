/*
 * Defines a host class whose own methods do no work beyond logging their calls, so that a test can
 * see afterwards what was asked of the owner. Making an owner registers the class first if need
 * be, with attribute slots laid behind the parent's fields; sharing then fills some of those slots
 * from a document. The logs are static and common to all owners, and nothing here empties them, so
 * a user who wants only new calls clears them through the returned references.
 */
#include "tests/modules/fake_owner.h"

#include <cstdio>
#include <iterator>

#include "common/abi/class_register.h"
#include "common/abi/vocabulary.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/host.h"

namespace qor::testing {

namespace {

// Every attribute has a slot wide enough for an owned text.
constexpr int32_t kSlot = sizeof(OwnedText);
// Sizes the instance, so it has to cover the same five lists that fake_owner_define lays out: 50 +
// 24 + 2 + 9 + 4 = 89 slots. A list added there but not here would put fields past the end of the
// object.
constexpr size_t kAttributeCount = std::size(kFakeOwnerTexts) + std::size(kFakeOwnerInts) +
                                   std::size(kFakeOwnerDoubles) + std::size(kFakeOwnerObjects) +
                                   std::size(kFakeOwnerPointers);

Status record_call(void*, const BindingData*, int32_t number, int32_t, ArgRecord*) {
  fake_owner_calls().push_back(number);
  return ST_OK;
}

// The number logged is the template argument, not the one passed in the call. These methods write
// to both logs, the plain numbers and the lines.
template <int32_t N>
Status recorded_line(void*, const BindingData*, int32_t, int32_t c, ArgRecord* a) {
  fake_owner_calls().push_back(N);
  fake_owner_call_lines().push_back(fake_owner_call_line(N, c, a));
  return ST_OK;
}

template <int32_t N>
Status recorded(void* o, const BindingData* d, int32_t, int32_t c, ArgRecord* a) {
  return record_call(o, d, N, c, a);
}

constexpr host::HostMethod kMethods[] = {
    {5165, &recorded<5165>}, {2963, &recorded<2963>},    {850, &recorded<850>},
    {948, &recorded<948>},   {820, &recorded<820>},      {807, &recorded<807>},
    {5190, &recorded<5190>}, {816, &recorded_line<816>}, {6114, &recorded_line<6114>}};

}  // namespace

std::vector<int32_t>& fake_owner_calls() {
  static std::vector<int32_t> calls;
  return calls;
}

std::vector<std::string>& fake_owner_call_lines() {
  static std::vector<std::string> lines;
  return lines;
}

// A single integer record with key 5 and value 7, sent to method 816, gives "816 5=7". A text with
// a null address leaves nothing after its equals sign, and doubles keep six significant digits, so
// 0.1234567 becomes 0.123457.
std::string fake_owner_call_line(int32_t number, int32_t count, ArgRecord* args) {
  std::string line = std::to_string(number);
  ArgScan scan(count, args);
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
    line += " " + std::to_string(r->key) + "=";
    char number_text[32];
    switch (r->type) {
      case AT_TEXT:
        if (r->address != nullptr) line.append(r->text(), r->text_length());
        break;
      case AT_INT:
        line += std::to_string(r->as_int());
        break;
      case AT_FLAG:
        line += std::to_string(r->value.flag);
        break;
      case AT_DOUBLE:
        std::snprintf(number_text, sizeof number_text, "%g", r->as_double());
        line += number_text;
        break;
      case AT_OBJECT:
        line += "@";
        break;
      default:
        line += "*";
        break;
    }
  }
  return line;
}

void fake_owner_define() {
  static bool defined = false;
  if (defined) return;
  defined = true;
  static std::vector<AttrRow> rows;
  // The fields follow the parent's.
  const ClassNode* parent = nullptr;
  if (host::class_find("GENDOC", "ODA", &parent) < 0 || parent == nullptr) return;
  int32_t offset = static_cast<int32_t>(host::class_of(parent)->instance_size);
  // The offset runs on from one list to the next: the first integer lies 50 slots behind the first
  // text. Every type takes a full slot, even where its value is smaller.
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
  host::host_class_define({"TEST", "FAKE_ODA", "GENDOC.ODA",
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

Status fake_owner_share(void* owner, void* document) {
  // The item reference is passed as the address of a field inside the document, which is one
  // reason why the document has to outlive the owner's use of it.
  TagsetDocumentPart* tp = tagset_document_part(document);
  ArgRecord set[] = {arg_object(ARG_TAGSET, tp->tagset),
                     arg_object(ARG_TAGSET_POOL, tp->string_pool),
                     arg_object(ARG_OPTION_COLLECTION, tp->option_collection),
                     arg_object(ARG_OPTIONS_ARRAY, tp->options_array),
                     arg_pointer(ARG_EVENT_TABLE, tp->event_table),
                     arg_int(ARG_EVENT_COUNT, tp->event_count),
                     arg_pointer(ARG_TAGSET_ITEM_REF, &tp->tagset_item_ref),
                     arg_text(ARG_TAGSET_NAME, tp->tagset_name.address,
                              static_cast<uint32_t>(tp->tagset_name.length))};
  return object_set_attributes(owner, static_cast<int32_t>(std::size(set)), set);
}

void fake_owner_destroy(void* owner) {
  host::object_destroy(owner);
}

}  // namespace qor::testing
