// The text builder ("Rpx", "Genstr"): a growing text that methods append to.
// Attribute 0 sets the text, attribute 646 reads it (counted); method 943
// appends a counted text or string value, method 196 empties it. The text is
// an owned value of the instance, released with it.
#include <cstring>

#include "common/abi/host_types.h"
#include "common/abi/vocabulary.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/internal.h"

namespace qor::host {
namespace {

constexpr int32_t ATTR_TEXT_SET = 0;
constexpr int32_t ATTR_TEXT_GET = 646;
constexpr int32_t MID_TEXT_CLEAR = 196;

struct TextBuilderPart {
  OwnedText text;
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
Status text_append(void* object, const BindingData* data, int32_t, int32_t count, ArgRecord* args) {
  OwnedText* t = text_of(object, data);
  ArgScan scan(count, args);
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
    const char* piece = nullptr;
    uint64_t n = 0;
    if (!piece_of(*r, &piece, &n)) return ST_ARG_REJECTED;
    if (t->length + n + 1 > t->capacity) {
      const uint64_t capacity = (t->length + n + 1) * 2;
      HostAllocator* a = host_allocator();
      auto* grown = static_cast<char*>(a->allocate(a, capacity, ALLOC_BYTES, 0));
      if (grown == nullptr) return ST_NO_MEMORY;
      if (t->length > 0) std::memcpy(grown, t->address, t->length);
      if (t->address != nullptr) a->free(a, t->address, t->capacity, 0);
      t->address = grown;
      t->capacity = capacity;
    }
    if (n > 0) std::memcpy(t->address + t->length, piece, n);
    t->length += n;
    t->address[t->length] = '\0';
  }
  return ST_OK;
}

Status text_clear(void* object, const BindingData* data, int32_t, int32_t, ArgRecord*) {
  OwnedText* t = text_of(object, data);
  t->length = 0;
  if (t->address != nullptr) t->address[0] = '\0';
  return ST_OK;
}

constexpr HostMethod kMethods[] = {{MID_STRING_APPEND, &text_append},
                                   {MID_TEXT_CLEAR, &text_clear}};

}  // namespace

void text_builder_start() {
  static const AttrRow kRows[] = {host_attr_row(ATTR_TEXT_SET, 0, ATTR_OWNED, AT_TEXT),
                                  host_attr_row(ATTR_TEXT_GET, 0, ATTR_OWNED, AT_TEXT)};
  host_class_define({"RPX", "GENSTR", "RPX.RPX", sizeof(TextBuilderPart), kMethods,
                     static_cast<uint32_t>(std::size(kMethods)), kRows, 2});
}

}  // namespace qor::host
