// The typed argument record of which every method's argument array is made.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qor {

// Type codes of an ArgRecord.
enum ArgType : uint8_t {
  AT_NONE = 0,
  AT_FLAG = 1,        // a flag or byte, in the value's first byte
  AT_INT16 = 2,       // signed 16-bit integer, in the value's first two bytes
  AT_INT = 3,         // signed 32-bit integer, in the value's first four bytes
  AT_DOUBLE = 5,      // double
  AT_POINTER = 7,     // address of a record or buffer
  AT_OBJECT = 12,     // instance address
  AT_CALLBACK = 14,   // a host callback (host_callback_make)
  AT_YESNO = 13,      // 32-bit integer in bytes 12 to 15, nonzero for yes
  AT_HANDLE = 17,     // opaque host handle
  AT_BUFFER = 26,     // out buffer: length and address in the third and fourth words
  AT_TEXT = 20,       // counted text: length and address in the third and fourth words
  AT_REF = 28,        // reference to another record or, under ARG_MORE, a further array
  AT_DIMENSION = 30,  // a length: the double value and, in `length`, its unit code
  AT_STRING = 66,     // host string value
};

struct ArgRecord {
  int16_t key;
  uint8_t type;
  uint8_t unused[5];
  union Value {
    uint8_t flag;
    int32_t i32;
    double dbl;
    void* ptr;
    uint64_t bits;
    struct {
      int32_t unused;
      int32_t yes;
    } yesno;
  } value;
  uint64_t length;  // counted text length (low 32 bits) or count of a further array
  void* address;    // counted text address or referenced record / array

  // Readers; they do not check the type code, callers do.
  int32_t as_int() const { return value.i32; }
  bool as_yes() const { return value.yesno.yes != 0; }
  double as_double() const { return value.dbl; }
  void* as_ptr() const { return value.ptr; }
  const char* text() const { return static_cast<const char*>(address); }
  uint32_t text_length() const { return static_cast<uint32_t>(length); }
};
static_assert(sizeof(ArgRecord) == 32);
static_assert(offsetof(ArgRecord, key) == 0);
static_assert(offsetof(ArgRecord, type) == 2);
static_assert(offsetof(ArgRecord, value) == 8);
static_assert(offsetof(ArgRecord, length) == 16);
static_assert(offsetof(ArgRecord, address) == 24);

// The 32-bit word behind the type code: an attribute read marks a record
// whose attribute the object does not hold with a non-zero word there and
// leaves its value as it was.
inline uint32_t arg_not_held(const ArgRecord& r) {
  uint32_t word;
  std::memcpy(&word, reinterpret_cast<const uint8_t*>(&r) + 4, sizeof word);
  return word;
}
inline void arg_set_not_held(ArgRecord* r, uint32_t word) {
  std::memcpy(reinterpret_cast<uint8_t*>(r) + 4, &word, sizeof word);
}

// Writes a record in place, a word at a time (key and type, value, length,
// address): on the hooks that run for every event a record built whole and
// copied over stalls on its own partial stores.
inline void arg_write(ArgRecord& r, int16_t key, uint8_t type, uint64_t bits, uint64_t length = 0,
                      void* address = nullptr) {
  const uint64_t head = static_cast<uint16_t>(key) | static_cast<uint64_t>(type) << 16;
  std::memcpy(&r, &head, sizeof head);
  r.value.bits = bits;
  r.length = length;
  r.address = address;
}
inline uint64_t arg_bits(const void* p) {
  return reinterpret_cast<uintptr_t>(p);
}

// Builders for the common record forms. Each record is made of four whole
// words (unused bytes zero), so that a record built and then copied into
// place is stored as words: built field by field it would be read back
// whole right after its narrow stores, which stalls.
static_assert(std::endian::native == std::endian::little, "records are built as words");
inline ArgRecord arg_make(int16_t key, uint8_t type, uint64_t bits, uint64_t length = 0,
                          void* address = nullptr) {
  ArgRecord r;
  arg_write(r, key, type, bits, length, address);
  return r;
}
inline ArgRecord arg_empty(int16_t key, uint8_t type = AT_NONE) {
  return arg_make(key, type, 0);
}
inline ArgRecord arg_flag(int16_t key, uint8_t v) {
  return arg_make(key, AT_FLAG, v);
}
inline ArgRecord arg_int(int16_t key, int32_t v) {
  return arg_make(key, AT_INT, static_cast<uint32_t>(v));
}
inline ArgRecord arg_double(int16_t key, double v) {
  return arg_make(key, AT_DOUBLE, std::bit_cast<uint64_t>(v));
}
// A length: unit 0 twips, 1 points (others as the measured style says).
inline ArgRecord arg_dimension(int16_t key, double v, int32_t unit) {
  return arg_make(key, AT_DIMENSION, std::bit_cast<uint64_t>(v), static_cast<uint32_t>(unit));
}
inline ArgRecord arg_pointer(int16_t key, void* p) {
  return arg_make(key, AT_POINTER, arg_bits(p));
}
inline ArgRecord arg_object(int16_t key, void* obj) {
  return arg_make(key, AT_OBJECT, arg_bits(obj));
}
inline ArgRecord arg_yesno(int16_t key, bool yes) {
  return arg_make(key, AT_YESNO, uint64_t{yes ? 1u : 0u} << 32);
}
inline ArgRecord arg_handle(int16_t key, void* h) {
  return arg_make(key, AT_HANDLE, arg_bits(h));
}
inline ArgRecord arg_text(int16_t key, const char* text, uint32_t length) {
  return arg_make(key, AT_TEXT, 0, length, const_cast<char*>(text));
}
inline ArgRecord arg_text(int16_t key, const char* nul_terminated) {
  return arg_text(key, nul_terminated, static_cast<uint32_t>(std::strlen(nul_terminated)));
}
inline ArgRecord arg_string(int16_t key, void* string_value) {
  return arg_make(key, AT_STRING, arg_bits(string_value));
}
// A reference: to a single record (count 0) or, under ARG_MORE, to a further array.
inline ArgRecord arg_ref(int16_t key, void* target, uint64_t count = 0) {
  return arg_make(key, AT_REF, 0, count, target);
}

}  // namespace qor
