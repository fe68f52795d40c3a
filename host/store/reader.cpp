// The record reader: the writer's letters read back with the same alignment.
// Nothing is read past the end of the data: a value that would end there
// fails with ST_READ_PAST_END, noted in the reader record, and every later
// read of that reader fails the same way.
#include <bit>
#include <cstring>
#include <new>

#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/services.h"
#include "host/store/format.h"
#include "host/store/store.h"

namespace qor::host {
namespace {

// The smallest typed value: its key and its type.
constexpr int32_t kMinValueSize = 3;

// Object loads now running inside one another. A load re-enters reader_get_object through its
// class's own code, which has no depth parameter to hand on, so the count has to live outside the
// calls.
int g_object_depth = 0;

// Notes the failure as well as returning it: take refuses each claim once it is set, which makes
// the error last.
Status past_end(StoreReader* r) {
  r->failure = ST_READ_PAST_END;
  return ST_READ_PAST_END;
}

int64_t remaining(const StoreReader* r) {
  return static_cast<int64_t>(r->length) - static_cast<int64_t>(r->position);
}

// Claims `size` bytes at the next multiple of `alignment`; false (and the
// failure noted) when they do not fit.
bool take(StoreReader* r, uint32_t alignment, uint64_t size, const uint8_t** at) {
  if (r->failure != 0 || r->position < 0 || r->length < 0 || r->data == nullptr) {
    past_end(r);
    return false;
  }
  // At position 5 a 4-byte value starts at 8 and leaves the position at 12, given a length of at
  // least 12. The sums are made in 64 bits so that a large count cannot wrap past the check, and a
  // refused claim leaves the position where it was.
  const uint64_t start = static_cast<uint64_t>(r->position) + padding_to(r->position, alignment);
  if (start + size > static_cast<uint64_t>(r->length)) {
    past_end(r);
    return false;
  }
  *at = r->data + start;
  r->position = static_cast<int32_t>(start + size);
  return true;
}

// One little-endian value of the caller's type, at a multiple of its size.
template <class T>
Status get_scalar(StoreReader* r, T* out) {
  // The bytes are copied as they lie, which gives the right value only on a little-endian machine.
  static_assert(std::endian::native == std::endian::little);
  const uint8_t* at = nullptr;
  if (!take(r, sizeof(T), sizeof(T), &at)) return ST_READ_PAST_END;
  std::memcpy(out, at, sizeof(T));
  return ST_OK;
}

// The elements of a counted letter whose count the caller read before. A run
// that does not fit leaves the destination cleared.
Status get_counted(StoreReader* r, Letter l, int32_t count, void* dest) {
  if (count < 0 || (count > 0 && dest == nullptr)) return ST_ARG_REJECTED;
  const uint32_t size = element_size(l);
  auto* out = static_cast<uint8_t*>(dest);
  if (size == 1) {
    const uint8_t* at = nullptr;
    if (!take(r, 1, static_cast<uint64_t>(count), &at)) {
      std::memset(dest, 0, static_cast<size_t>(count));
      return ST_READ_PAST_END;
    }
    if (count > 0) std::memcpy(out, at, static_cast<size_t>(count));
    return ST_OK;
  }
  // Wider elements are claimed one by one, each aligned: three 4-byte elements from position 6 lie
  // at 8, 12 and 16. With a count of 0 nothing is claimed, not even padding.
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* at = nullptr;
    if (!take(r, size, size, &at)) {
      std::memset(dest, 0, static_cast<size_t>(count) * size);
      return ST_READ_PAST_END;
    }
    std::memcpy(out + static_cast<size_t>(i) * size, at, size);
  }
  return ST_OK;
}

// The list is passed by pointer so that an argument taken here is also gone for the caller, which
// goes on to the next letter with the same list.
template <class T>
T* destination(va_list* args) {
  return va_arg(*args, T*);
}

Status get_letter(StoreReader* r, Letter l, va_list* args) {
  switch (l) {
    case Letter::Short: {
      auto* p = destination<int16_t>(args);
      return p != nullptr ? reader_get_i16(r, p) : ST_ARG_REJECTED;
    }
    case Letter::Int:
    case Letter::Long: {
      auto* p = destination<int32_t>(args);
      return p != nullptr ? reader_get_i32(r, p) : ST_ARG_REJECTED;
    }
    case Letter::Char:
    case Letter::Byte: {
      auto* p = destination<uint8_t>(args);
      return p != nullptr ? reader_get_u8(r, p) : ST_ARG_REJECTED;
    }
    case Letter::Double: {
      auto* p = destination<double>(args);
      return p != nullptr ? reader_get_f64(r, p) : ST_ARG_REJECTED;
    }
    case Letter::Chars16:
      return get_counted(r, Letter::CountedChars, 16, destination<char>(args));
    case Letter::GroupEnd:
      return ST_OK;
    // The count is fetched in its own statement because the order in which call arguments are
    // evaluated is not fixed, and the list holds the count before the address.
    default: {
      const int32_t count = va_arg(*args, int32_t);
      return get_counted(r, l, count, va_arg(*args, void*));
    }
  }
}

// The destructor lowers the count also when an exception leaves the load, such as the
// std::bad_alloc that host_store_read_object catches.
struct DepthGuard {
  int* depth;
  explicit DepthGuard(int* d) : depth(d) { ++*depth; }
  ~DepthGuard() { --*depth; }
};

Status get_value(StoreReader* r, const LoadContext& context,
                 std::deque<std::vector<ArgRecord>>* arena, ArgRecord* out, int depth);

// Reads a count and then that many whole values as the inner records. They live in the arena, so
// the caller must keep it as long as it uses the record.
Status get_reference(StoreReader* r, const LoadContext& context,
                     std::deque<std::vector<ArgRecord>>* arena, int16_t key, ArgRecord* out,
                     int depth) {
  int32_t n = 0;
  Status s = reader_get_i32(r, &n);
  if (s < 0) return s;
  if (n < 0 || n > kStoreMaxInnerRecords || depth >= kStoreMaxValueDepth) return ST_STORE_DAMAGED;
  // Checked before the allocation, so that a damaged count cannot ask for a huge one: with 10
  // bytes left at most 3 values can follow.
  if (n > remaining(r) / kMinValueSize) return past_end(r);
  if (n == 0) {
    *out = arg_ref(key, nullptr);
    return ST_OK;
  }
  // Appending to a deque leaves its elements in place, so inner stays valid while nested
  // references add vectors of their own.
  std::vector<ArgRecord>& inner = arena->emplace_back(static_cast<size_t>(n));
  for (ArgRecord& rec : inner) {
    s = get_value(r, context, arena, &rec, depth + 1);
    if (s < 0) return s;
  }
  *out = arg_ref(key, inner.data(), static_cast<uint64_t>(n));
  return ST_OK;
}

// A key, a type byte and then what the type calls for. An int value at position 0 has its key at
// 0, its type at 2 and, after one byte of padding, its number at 4. Several cases fill out even
// when the read fails, so the status has to be checked before the record is used.
Status get_value(StoreReader* r, const LoadContext& context,
                 std::deque<std::vector<ArgRecord>>* arena, ArgRecord* out, int depth) {
  int16_t key = 0;
  uint8_t type = 0;
  Status s = reader_get_i16(r, &key);
  if (s >= 0) s = reader_get_u8(r, &type);
  if (s < 0) return s;
  switch (type) {
    case AT_NONE:
      *out = arg_empty(key);
      return ST_OK;
    case AT_FLAG: {
      uint8_t v = 0;
      s = reader_get_u8(r, &v);
      *out = arg_flag(key, v);
      return s;
    }
    case AT_INT:
    case AT_YESNO: {
      int32_t v = 0;
      s = reader_get_i32(r, &v);
      *out = type == AT_INT ? arg_int(key, v) : arg_empty(key, AT_YESNO);
      if (type == AT_YESNO) out->value.yesno.yes = v;
      return s;
    }
    case AT_DOUBLE: {
      double v = 0;
      s = reader_get_f64(r, &v);
      *out = arg_double(key, v);
      return s;
    }
    case AT_TEXT: {
      std::string text;
      s = reader_get_text(r, &text);
      if (s < 0) return s;
      // Interned texts live as long as the host, like the texts of a load.
      const HostString* kept =
          hostimpl::host_string_intern(nullptr, text.data(), static_cast<uint32_t>(text.size()));
      *out = arg_text(key, kept->text, kept->length);
      return ST_OK;
    }
    case AT_STRING: {
      int32_t index = 0;
      HostString* value = nullptr;
      s = reader_get_i32(r, &index);
      if (s >= 0) s = load_context_value(context, index, &value);
      *out = arg_string(key, value);
      return s;
    }
    case AT_REF:
      return get_reference(r, context, arena, key, out, depth);
    case AT_OBJECT: {
      void* object = nullptr;
      s = reader_get_object(r, context, &object);
      *out = arg_object(key, object);
      return s;
    }
    // The size of an unknown type's data is unknown too, so the reader could not step over it to
    // the next value.
    default:
      return ST_STORE_DAMAGED;
  }
}

}  // namespace

// The reader borrows the bytes: the vector must outlive it and must not be resized meanwhile.
StoreReader reader_over(const std::vector<uint8_t>& data) {
  StoreReader r{};
  r.data = data.data();
  r.length = static_cast<int32_t>(data.size());
  return r;
}

Status reader_get_i16(StoreReader* r, int16_t* out) {
  return get_scalar(r, out);
}
Status reader_get_i32(StoreReader* r, int32_t* out) {
  return get_scalar(r, out);
}
Status reader_get_u8(StoreReader* r, uint8_t* out) {
  return get_scalar(r, out);
}
Status reader_get_f64(StoreReader* r, double* out) {
  return get_scalar(r, out);
}

// A 4-byte count and then the bytes, with no terminator: "abc" at position 0 fills bytes 0 to 6,
// and a following int starts at 8.
Status reader_get_text(StoreReader* r, std::string* out) {
  int32_t n = 0;
  Status s = reader_get_i32(r, &n);
  if (s < 0) return s;
  const uint8_t* at = nullptr;
  if (n < 0 || !take(r, 1, static_cast<uint64_t>(n), &at)) return past_end(r);
  out->assign(reinterpret_cast<const char*>(at), static_cast<size_t>(n));
  return ST_OK;
}

Status reader_get_format(StoreReader* r, const char* format, va_list args) {
  if (format == nullptr) return ST_ARG_REJECTED;
  if (r->failure != 0) return r->failure;
  // Only a read that starts at the end gives ST_END_OF_DATA, so a caller can loop over groups
  // until it comes; data that runs out inside a group gives ST_READ_PAST_END.
  if (r->position >= r->length) return ST_END_OF_DATA;
  const std::string_view f(format);
  va_list ap;
  va_copy(ap, args);
  Status s = ST_OK;
  size_t at = 0;
  Letter l;
  while (s >= 0 && at < f.size()) {
    const size_t letter_at = at;
    if (!format_next(f, &at, &l)) {
      host_message(990, 49, {f, f.substr(letter_at), "unknown letter"});
      s = ST_ARG_REJECTED;
      break;
    }
    s = get_letter(r, l, &ap);
  }
  va_end(ap);
  return s;
}

Status reader_get_value(StoreReader* r, const LoadContext& context,
                        std::deque<std::vector<ArgRecord>>* arena, ArgRecord* out) {
  try {
    return get_value(r, context, arena, out, 0);
  } catch (const std::bad_alloc&) {
    return ST_NO_MEMORY;
  }
}

Status reader_get_object(StoreReader* r, const LoadContext& context, void** out,
                         int32_t extra_count, ArgRecord* extra) {
  *out = nullptr;
  std::string family, name;
  Status s = reader_get_text(r, &family);
  if (s >= 0) s = reader_get_text(r, &name);
  if (s < 0) return s;
  // Two empty names stand for no object: the result stays null and no load runs.
  if (family.empty() && name.empty()) return ST_OK;
  // Checked before the object is made, so there is nothing to destroy.
  if (g_object_depth >= kStoreMaxObjectDepth) {
    host_message(990, 50, {std::to_string(kStoreMaxObjectDepth)});
    return ST_STORE_DAMAGED;
  }
  void* object = nullptr;
  s = object_new(family, name, &object, extra_count, extra);
  if (s < 0) return s;
  // The object's load reads from the same reader; a reader record of an open
  // member is that member's handle.
  ArgRecord args[2] = {arg_handle(0, r), arg_handle(0, const_cast<LoadContext*>(&context))};
  {
    DepthGuard guard(&g_object_depth);
    s = invoke_method(object, nullptr, MID_LOAD, 2, args);
  }
  if (s == ST_NO_METHOD) host_message(990, 48, {family + "." + name, std::to_string(MID_LOAD)});
  // A half-loaded object is not handed out: it is destroyed here and the result stays null.
  if (s < 0) {
    object_destroy(object);
    return s;
  }
  *out = object;
  return s;
}

Status load_context_read(StoreReader* r, std::string_view item, std::string_view member,
                         LoadContext* out) {
  out->values.clear();
  int32_t count = 0;
  Status s = reader_get_i32(r, &count);
  // Each text takes at least its 4-byte count, so 20 bytes left allow 5 texts at most; this bounds
  // the reserve below.
  if (s >= 0 && (count < 0 || count > remaining(r) / 4)) s = past_end(r);
  // The texts are viewed where they lie, then interned together.
  std::vector<std::string_view> texts;
  if (s >= 0) texts.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; s >= 0 && i < count; ++i) {
    int32_t n = 0;
    const uint8_t* at = nullptr;
    s = reader_get_i32(r, &n);
    if (s >= 0 && (n < 0 || !take(r, 1, static_cast<uint64_t>(n), &at))) s = past_end(r);
    if (s >= 0) texts.emplace_back(reinterpret_cast<const char*>(at), static_cast<size_t>(n));
  }
  if (s >= 0) {
    // The values are stored only once all texts were read, so after a failed read the context is
    // empty. They keep the order of the table, on which load_context_value relies.
    out->values.resize(texts.size());
    string_intern_many(texts.data(), texts.size(), out->values.data());
  }
  if (s < 0) {
    host_message(990, 42, {item, "its member " + std::string(member) + " is not readable"});
    return ST_STORE_DAMAGED;
  }
  return ST_OK;
}

// Indexes start at 1, as object_table_index gives them: of three values, index 3 is values[2] and
// index 4 is damage.
Status load_context_value(const LoadContext& context, int32_t index, HostString** out) {
  *out = nullptr;
  if (index == 0) return ST_OK;
  if (index < 0 || static_cast<size_t>(index) > context.values.size()) return ST_STORE_DAMAGED;
  *out = context.values[static_cast<size_t>(index) - 1];
  return ST_OK;
}

}  // namespace qor::host

namespace qor::hostimpl {

// Reads values in the writer's letters from a member opened for reading. A
// counted letter takes the count (read before, with "i") and the address of
// room for that many elements. At the end of the data: ST_END_OF_DATA.
Status host_store_vread(void* reader, const char* format, va_list args) {
  // Unlike host_store_read_object, this takes nothing but a handle that store_handle_reader knows.
  StoreReader* r = host::store_handle_reader(reader);
  if (r == nullptr) return ST_ARG_REJECTED;
  return host::reader_get_format(r, format, args);
}

}  // namespace qor::hostimpl
