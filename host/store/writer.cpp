// The record writer: format letters with their alignment, typed values and
// objects written whole. Every write also notes its layout in the writer, so
// that the printer can show the records without knowing the writing class.
#include <cstring>
#include <new>

#include "common/abi/vocabulary.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/internal.h"
#include "host/services.h"
#include "host/store/format.h"
#include "host/store/store.h"

namespace qor::host {
namespace {

// The reader record counts positions in 32 bits.
constexpr uint64_t kMaxMemberSize = 0x7FFFFFFF;

void pad(StoreWriter* w, uint32_t alignment) {
  w->data.resize(w->data.size() + padding_to(w->data.size(), alignment), 0);
}

void put_le(StoreWriter* w, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) w->data.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void put_aligned(StoreWriter* w, uint64_t v, int bytes) {
  pad(w, static_cast<uint32_t>(bytes));
  put_le(w, v, bytes);
}

void put_double(StoreWriter* w, double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  put_aligned(w, bits, 8);
}

void put_raw(StoreWriter* w, const void* bytes, size_t size) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  w->data.insert(w->data.end(), p, p + size);
}

void note(StoreWriter* w, char kind, size_t offset, std::string_view text = {}) {
  w->layout += kind;
  w->layout += ' ';
  w->layout += std::to_string(offset);
  if (!text.empty()) {
    w->layout += ' ';
    w->layout += text;
  }
  w->layout += '\n';
}

Status format_refused(std::string_view format, size_t at, std::string_view why) {
  host_message(990, 49, {format, format.substr(at), why});
  return ST_ARG_REJECTED;
}

// A counted letter: the count, then the elements from the caller's address.
Status put_counted(StoreWriter* w, Letter l, int32_t count, const void* address) {
  if (count < 0 || (count > 0 && address == nullptr)) return ST_ARG_REJECTED;
  const uint32_t size = element_size(l);
  if (w->data.size() + 8 + static_cast<uint64_t>(count) * (size + 7) > kMaxMemberSize) {
    return ST_NO_MEMORY;
  }
  put_aligned(w, static_cast<uint32_t>(count), 4);
  if (size == 1) {
    put_raw(w, address, static_cast<size_t>(count));
    return ST_OK;
  }
  const auto* p = static_cast<const uint8_t*>(address);
  for (int32_t i = 0; i < count; ++i) {
    uint64_t v = 0;
    std::memcpy(&v, p + static_cast<size_t>(i) * size, size);
    put_aligned(w, v, static_cast<int>(size));
  }
  return ST_OK;
}

Status put_letter(StoreWriter* w, Letter l, va_list* args) {
  switch (l) {
    case Letter::Short:
      put_aligned(w, static_cast<uint16_t>(va_arg(*args, int)), 2);
      return ST_OK;
    case Letter::Int:
    case Letter::Long:
      put_aligned(w, static_cast<uint32_t>(va_arg(*args, int32_t)), 4);
      return ST_OK;
    case Letter::Char:
    case Letter::Byte:
      put_le(w, static_cast<uint8_t>(va_arg(*args, int)), 1);
      return ST_OK;
    case Letter::Double:
      put_double(w, va_arg(*args, double));
      return ST_OK;
    case Letter::Chars16: {
      const char* text = va_arg(*args, const char*);
      if (text == nullptr) return ST_ARG_REJECTED;
      put_raw(w, text, 16);
      return ST_OK;
    }
    case Letter::GroupEnd:
      return ST_OK;
    default: {
      const int32_t count = va_arg(*args, int32_t);
      const void* address = va_arg(*args, const void*);
      return put_counted(w, l, count, address);
    }
  }
}

Status put_value(void* handle, StoreWriter* w, const ArgRecord& r, void* table, int depth);

Status put_reference(void* handle, StoreWriter* w, const ArgRecord& r, void* table, int depth) {
  const uint64_t n = r.address == nullptr ? 0 : (r.length == 0 ? 1 : r.length);
  if (n > static_cast<uint64_t>(kStoreMaxInnerRecords) || depth >= kStoreMaxValueDepth) {
    host_message(990, 47, {std::to_string(r.type), std::to_string(r.key)});
    return ST_ARG_REJECTED;
  }
  put_aligned(w, static_cast<uint32_t>(n), 4);
  const auto* inner = static_cast<const ArgRecord*>(r.address);
  for (uint64_t i = 0; i < n; ++i) {
    Status s = put_value(handle, w, inner[i], table, depth + 1);
    if (s < 0) return s;
  }
  return ST_OK;
}

// Layout of a typed value: "s" key, "b" type, then by type: 1 "b"; 3 "i";
// 5 "d"; 13 "i" (the yes word); 20 "*c"; 66 "i" the object-table index;
// 28 "i" the number of inner records, then each inner record the same way;
// 12 the object as host_store_write_object writes it; 0 nothing.
Status put_value(void* handle, StoreWriter* w, const ArgRecord& r, void* table, int depth) {
  note(w, 'v', w->data.size());
  put_aligned(w, static_cast<uint16_t>(r.key), 2);
  put_le(w, r.type, 1);
  switch (r.type) {
    case AT_NONE:
      return ST_OK;
    case AT_FLAG:
      put_le(w, r.value.flag, 1);
      return ST_OK;
    case AT_INT:
      put_aligned(w, static_cast<uint32_t>(r.value.i32), 4);
      return ST_OK;
    case AT_DOUBLE:
      put_double(w, r.value.dbl);
      return ST_OK;
    case AT_YESNO:
      put_aligned(w, static_cast<uint32_t>(r.value.yesno.yes), 4);
      return ST_OK;
    case AT_TEXT:
      return put_counted(w, Letter::CountedChars, static_cast<int32_t>(r.text_length()), r.address);
    case AT_STRING: {
      int32_t index = 0;
      Status s = hostimpl::host_store_object_index(table, r.value.ptr, &index, 1);
      if (s < 0) return s;
      put_aligned(w, static_cast<uint32_t>(index), 4);
      return ST_OK;
    }
    case AT_REF:
      return put_reference(handle, w, r, table, depth);
    case AT_OBJECT:
      return writer_put_object(handle, r.value.ptr, table);
    default:
      host_message(990, 47, {std::to_string(r.type), std::to_string(r.key)});
      return ST_ARG_REJECTED;
  }
}

}  // namespace

// A failing letter writes nothing; the letters before it stay written and
// noted, so that the listing still matches the data.
Status writer_put_format(StoreWriter* w, const char* format, va_list args) {
  if (format == nullptr) return ST_ARG_REJECTED;
  const std::string_view f(format);
  va_list ap;
  va_copy(ap, args);
  Status s = ST_OK;
  size_t at = 0;
  size_t written_to = 0;  // end of the letters written so far
  size_t group_start = 0;
  size_t group_offset = w->data.size();
  Letter l;
  while (at < f.size()) {
    const size_t letter_at = at;
    if (!format_next(f, &at, &l)) {
      s = format_refused(f, letter_at, "unknown letter");
      break;
    }
    if (l == Letter::GroupEnd) {
      if (written_to > group_start) {
        note(w, 'w', group_offset, f.substr(group_start, written_to - group_start));
      }
      group_start = written_to = at;
      group_offset = w->data.size();
      continue;
    }
    s = put_letter(w, l, &ap);
    if (s < 0) {
      if (s != ST_NO_MEMORY) s = format_refused(f, letter_at, "a negative count or no address");
      break;
    }
    written_to = at;
  }
  if (written_to > group_start) {
    note(w, 'w', group_offset, f.substr(group_start, written_to - group_start));
  }
  va_end(ap);
  return s;
}

Status writer_put_value(void* handle, const ArgRecord& record, void* table) {
  StoreWriter* w = store_handle_writer(handle);
  if (w == nullptr) return ST_ARG_REJECTED;
  try {
    return put_value(handle, w, record, table, 0);
  } catch (const std::bad_alloc&) {
    return ST_NO_MEMORY;
  }
}

// Layout of an object: "*c" its family, "*c" its class, then what the
// object's own save (MID_SAVE) writes. A null object is two empty names.
Status writer_put_object(void* handle, void* object, void* table) {
  StoreWriter* w = store_handle_writer(handle);
  if (w == nullptr) return ST_ARG_REJECTED;
  if (w->depth >= kStoreMaxObjectDepth) {
    host_message(990, 50, {std::to_string(kStoreMaxObjectDepth)});
    return ST_ARG_REJECTED;
  }
  const HostClass* cls = object != nullptr ? class_of(object_class(object)) : nullptr;
  const std::string family = cls != nullptr ? cls->family : "";
  const std::string name = cls != nullptr ? cls->name : "";
  note(w, 'o', w->data.size(), cls != nullptr ? std::string_view(cls->full) : "-");
  put_counted(w, Letter::CountedChars, static_cast<int32_t>(family.size()), family.data());
  put_counted(w, Letter::CountedChars, static_cast<int32_t>(name.size()), name.data());
  Status s = ST_OK;
  if (object != nullptr) {
    ArgRecord args[2] = {arg_handle(0, handle), arg_handle(0, table)};
    ++w->depth;
    s = invoke_method(object, nullptr, MID_SAVE, 2, args);
    --w->depth;
    if (s == ST_NO_METHOD) host_message(990, 48, {cls->full, std::to_string(MID_SAVE)});
  }
  note(w, 'e', w->data.size());
  return s;
}

}  // namespace qor::host

namespace qor::hostimpl {

// The store version: frames carry it (or it plus 1) so that a reader can
// tell old layouts from new ones.
int32_t host_store_version() {
  return 1;
}

Status host_store_vwrite(void* writer, const char* format, va_list args) {
  host::StoreWriter* w = host::store_handle_writer(writer);
  if (w == nullptr) return ST_ARG_REJECTED;
  try {
    return host::writer_put_format(w, format, args);
  } catch (const std::bad_alloc&) {
    return ST_NO_MEMORY;
  }
}

Status host_store_write_value(void* writer, const ArgRecord* record, void* table) {
  if (record == nullptr) return ST_ARG_REJECTED;
  return host::writer_put_value(writer, *record, table);
}

Status host_store_write_object(void* writer, void* object, void* table) {
  try {
    return host::writer_put_object(writer, object, table);
  } catch (const std::bad_alloc&) {
    return ST_NO_MEMORY;
  }
}

}  // namespace qor::hostimpl
