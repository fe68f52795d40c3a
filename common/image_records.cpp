/*
 * Decides whether a document wants image records, builds and posts such records, and reads two
 * attribute formats for its callers. The functions share no state: image_records_wanted only
 * answers the question, and image_file_record_post packs a head and three texts into one temporary
 * block.
 */
#include "common/image_records.h"

#include <cstring>

#include "common/abi/document.h"
#include "common/abi/media.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"

namespace qor {

bool image_records_wanted(void* document) {
  if (document == nullptr) return false;
  ArgRecord r[2] = {arg_int(ARG_DOCUMENT_FLAGS, 0), arg_pointer(ARG_OUTPUT_RECORD, nullptr)};
  if (object_get_attributes(document, 2, r) < 0) return false;
  if ((static_cast<uint32_t>(r[0].as_int()) & kDocumentImageRecordsFlag) == 0) return false;
  // The attribute holds the address of a pointer, so both levels are tested before use.
  void* const* record = static_cast<void* const*>(r[1].as_ptr());
  if (record == nullptr || *record == nullptr) return false;
  ArgRecord kinds = arg_empty(ARG_OUTPUT_OBJECT, AT_INT);
  return object_get_attributes(*record, 1, &kinds) >= 0 &&
         (kinds.as_int() & kImageRecordKinds) != 0;
}

Status image_file_record_post(HostAllocator* allocator, std::string_view name,
                              std::string_view type, std::string_view third, uint32_t extra) {
  // The extra bytes must cover the head and the three NULs, since the lengths summed here count
  // only characters.
  const uint32_t total = static_cast<uint32_t>(name.size() + type.size() + third.size()) + extra;
  auto* bytes = static_cast<uint8_t*>(pool_alloc(allocator, total, 0x2006));
  if (bytes == nullptr) return ST_NO_MEMORY;
  ImageFileRecordHead head{};
  head.total_size = total;
  head.name_type_length = static_cast<uint32_t>(name.size() + type.size());
  // Offsets count from the end of the head: a name of 5 and a type of 3 put the type at 6 and the
  // third text at 10.
  head.type_offset = static_cast<uint32_t>(name.size() + 1);
  head.third_offset = static_cast<uint32_t>(name.size() + type.size() + 2);
  // Zeroing the block first supplies the NUL after each text.
  std::memset(bytes, 0, total);
  std::memcpy(bytes, &head, sizeof head);
  uint8_t* texts = bytes + sizeof head;
  // Empty texts may have no address: only the bytes there are are copied.
  if (!name.empty()) std::memcpy(texts, name.data(), name.size());
  if (!type.empty()) std::memcpy(texts + head.type_offset, type.data(), type.size());
  if (!third.empty()) std::memcpy(texts + head.third_offset, third.data(), third.size());
  const Status s = host_record_post(nullptr, &kImageFileRecordPost, bytes);
  pool_free(allocator, bytes, total, 0x2006);
  return s;
}

bool fileref_named(std::string_view text, char* name) {
  constexpr std::string_view kPrefix = "FILEREF:";
  // The bare prefix is refused, so a match has at least one character after it; the rest is cut at
  // kFilerefNameLength.
  if (text.size() <= kPrefix.size() ||
      name_equal_nocase(text.data(), static_cast<int32_t>(kPrefix.size()), kPrefix.data(),
                        static_cast<int32_t>(kPrefix.size())) == 0) {
    return false;
  }
  const std::string_view rest = text.substr(kPrefix.size(), kFilerefNameLength);
  blank_pad_copy(rest.data(), static_cast<int32_t>(rest.size()), name, kFilerefNameLength);
  return true;
}

bool requested_length(const ArgRecord* r, LengthRecord* out) {
  if (r == nullptr) return false;
  if (r->type == AT_POINTER && r->as_ptr() != nullptr) {
    *out = *static_cast<const LengthRecord*>(r->as_ptr());
    return true;
  }
  // A plain number becomes a length without a unit.
  if (r->type == AT_INT || r->type == AT_DOUBLE) {
    *out = LengthRecord{r->type == AT_INT ? r->as_int() : r->as_double(), LU_NONE, 0, 0};
    return true;
  }
  return false;
}

}  // namespace qor
