// The text builder ("Rpx", "Genstr"): a growing text that methods append to.
// Attribute 0 sets the text, attribute 646 reads it (counted); method 943
// appends a counted text or string value, method 196 empties it. The text is
// an owned value of the instance, released with it.
#include <cstddef>
#include <cstring>

#include "common/abi/easel.h"
#include "common/abi/host_types.h"
#include "common/abi/vocabulary.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/internal.h"

namespace qor::host {
namespace {

struct TextBuilderPart {
  OwnedText text;
  int32_t reusable;  // handed out by the create entry called through a builder
  int32_t unused;
};

OwnedText* text_of(void* object, const BindingData* data) {
  return &instance_part<TextBuilderPart>(object, data)->text;
}

bool piece_of(const ArgRecord& r, const char** text, uint64_t* length) {
  std::string_view piece;
  if (!record_text(&r, &piece)) return false;
  *text = piece.data();
  *length = piece.size();
  return true;
}
Status append_piece(OwnedText* t, const char* piece, uint64_t n) {
  if (t->length + n + 1 > t->capacity) {
    const uint64_t capacity = (t->length + n + 1) * 2;
    HostAllocator* a = host_allocator();
    auto* grown = static_cast<char*>(a->allocate(a, capacity, ALLOC_BYTES, 0));
    if (grown == nullptr) return ST_NO_MEMORY;
    const uint64_t length = t->length;
    if (length > 0) std::memcpy(grown, t->address, length);
    owned_text_release(t);
    *t = OwnedText{length, grown, capacity};
  }
  if (n > 0) std::memcpy(t->address + t->length, piece, n);
  t->length += n;
  t->address[t->length] = '\0';
  return ST_OK;
}

Status text_append(void* object, const BindingData* data, int32_t, int32_t count, ArgRecord* args) {
  OwnedText* t = text_of(object, data);
  ArgScan scan(count, args);
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
    const char* piece = nullptr;
    uint64_t n = 0;
    if (!piece_of(*r, &piece, &n)) return ST_ARG_REJECTED;
    const Status s = append_piece(t, piece, n);
    if (s < 0) return s;
  }
  return ST_OK;
}

Status text_clear(void* object, const BindingData* data, int32_t, int32_t, ArgRecord*) {
  OwnedText* t = text_of(object, data);
  t->length = 0;
  if (t->address != nullptr) t->address[0] = '\0';
  return ST_OK;
}

// 4077 {0: text} [{3550: nonzero: without regard to case}]: 0 when the
// builder holds that text, else 1.
Status text_compare(void* object, const BindingData* data, int32_t, int32_t count,
                    ArgRecord* args) {
  const OwnedText* t = text_of(object, data);
  std::string_view other;
  if (args == nullptr || count < 1 || !record_text(&args[0], &other)) return ST_ARG_REJECTED;
  const ArgRecord* nocase = arg_find(count, args, ARG_BUILDER_NOCASE, 1);
  const std::string_view own(t->address != nullptr ? t->address : "", t->length);
  if (nocase != nullptr && nocase->as_int() != 0) return upper(own) == upper(other) ? 0 : 1;
  return own == other ? 0 : 1;
}

constexpr HostMethod kMethods[] = {{MID_STRING_APPEND, &text_append},
                                   {MID_TEXT_CLEAR, &text_clear},
                                   {MID_BUILDER_COMPARE, &text_compare}};

// Builders are made and destroyed once per text of every markup event: the
// destroyed ones wait on a free list with their text buffers, and the
// create entry called with a builder as its first argument (the class's
// create entry reached through an existing builder) hands one out again.
constexpr size_t kFreeListMax = 64;
struct BuilderClass {
  HostClass* cls = nullptr;
  DirectEntry create{}, destroy{}, set_attributes{}, get_attributes{};
  void* free_list[kFreeListMax] = {};
  size_t free_count = 0;
};
BuilderClass& builder_class() {
  static BuilderClass b;
  return b;
}

Status builder_create(void* first, const BindingData* data, int32_t op, int32_t count,
                      ArgRecord* args) {
  BuilderClass& b = builder_class();
  const bool from_builder = first != nullptr && object_class(first) == &b.cls->node;
  if (!from_builder) return b.create.fn(first, b.create.data, op, count, args);
  if (args == nullptr || count < 1) return ST_ARG_REJECTED;
  void* builder = nullptr;
  if (b.free_count > 0) {
    builder = b.free_list[--b.free_count];
  } else {
    const Status s = object_new("rpx", "genstr", &builder, 0, nullptr);
    if (s < 0) return s;
  }
  instance_part<TextBuilderPart>(builder, data)->reusable = 1;
  // The answer field by field: its reader comes at once.
  ArgRecord& out = args[0];
  out.type = AT_OBJECT;
  std::memset(out.unused, 0, sizeof out.unused);
  out.value.ptr = builder;
  out.length = 0;
  out.address = nullptr;
  return ST_OK;
}

Status builder_destroy(void* object, const BindingData* data, int32_t op, int32_t count,
                       ArgRecord* args) {
  BuilderClass& b = builder_class();
  if (object != nullptr && instance_part<TextBuilderPart>(object, data)->reusable != 0 &&
      b.free_count < kFreeListMax) {
    text_clear(object, data, 0, 0, nullptr);
    b.free_list[b.free_count++] = object;
    return ST_OK;
  }
  return b.destroy.fn(object, b.destroy.data, op, count, args);
}

// Attribute 0 set from a counted text reuses the builder's buffer.
Status builder_set_attributes(void* object, const BindingData* data, int32_t op, int32_t count,
                              ArgRecord* args) {
  BuilderClass& b = builder_class();
  if (count == 1 && args != nullptr && args[0].key == ATTR_TEXT_SET && args[0].type == AT_TEXT &&
      (args[0].address != nullptr || args[0].text_length() == 0)) {
    OwnedText* t = text_of(object, data);
    t->length = 0;
    return append_piece(t, args[0].text(), args[0].text_length());
  }
  return b.set_attributes.fn(object, b.set_attributes.data, op, count, args);
}

// Attribute 646 alone is answered at once: every event text reads it.
Status builder_get_attributes(void* object, const BindingData* data, int32_t op, int32_t count,
                              ArgRecord* args) {
  BuilderClass& b = builder_class();
  if (count == 1 && args != nullptr && args[0].key == ATTR_TEXT_GET && args[0].type == AT_TEXT) {
    const OwnedText* t = text_of(object, data);
    args[0].length = t->length;
    args[0].address = t->address;
    arg_set_not_held(&args[0], 0);
    args[0].value.bits = 0;
    return ST_OK;
  }
  return b.get_attributes.fn(object, b.get_attributes.data, op, count, args);
}

}  // namespace

uint64_t text_builder_free_count() {
  return builder_class().free_count;
}

void text_builder_free_list_release() {
  BuilderClass& b = builder_class();
  while (b.free_count > 0) {
    void* object = b.free_list[--b.free_count];
    instance_part<TextBuilderPart>(object, &b.cls->binding)->reusable = 0;
    b.destroy.fn(object, b.destroy.data, OP_DESTROY, 0, nullptr);
  }
}

void text_builder_start() {
  // 289: the text's length (the low word of the owned text's length).
  static const AttrRow kRows[] = {
      host_attr_row(ATTR_TEXT_SET, 0, ATTR_OWNED, AT_TEXT),
      host_attr_row(ATTR_TEXT_GET, 0, ATTR_OWNED, AT_TEXT),
      host_attr_row(ARG_BUILDER_LENGTH, offsetof(OwnedText, length), ATTR_PLAIN, AT_INT)};
  HostClass* cls = host_class_define({"RPX", "GENSTR", "RPX.RPX", sizeof(TextBuilderPart), kMethods,
                                      static_cast<uint32_t>(std::size(kMethods)), kRows, 3});
  BuilderClass& b = builder_class();
  b.cls = cls;
  b.create = cls->node.create;
  b.destroy = cls->node.destroy;
  b.set_attributes = cls->node.set_attributes;
  b.get_attributes = cls->node.get_attributes;
  cls->node.create = {&builder_create, &cls->binding};
  cls->node.destroy = {&builder_destroy, &cls->binding};
  cls->node.set_attributes = {&builder_set_attributes, &cls->binding};
  cls->node.get_attributes = {&builder_get_attributes, &cls->binding};
}

}  // namespace qor::host
