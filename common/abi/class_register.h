// Records that a class constructor hands to the host to register a class.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qor {

// The host's request for one class. Dispatchers read the two parts;
// constructors read and set the three fields after them.
struct ClassRequest {
  const char* class_text;
  uint32_t class_length;
  uint32_t unused0;
  const char* family_text;
  uint32_t family_length;
  uint32_t unused1;
  void* registration;  // null until the class is registered in this process
  uint32_t bind_word;  // set to 1 by constructors when 0
  uint32_t unused2;
  void* closure_context;  // context of every closure of the class; filled with the task handle when
                          // null
};
static_assert(sizeof(ClassRequest) == 56);

// One method row: twenty words.
struct MethodRow {
  int32_t number;
  int32_t minus_one_a;  // -1
  int32_t zero_a;       // 0
  int32_t minus_one_b;  // -1
  int32_t zero_b[3];
  int32_t declared_only;  // 0, or the row's own number for a method listed but not bound
  int32_t zero_c[12];
};
static_assert(sizeof(MethodRow) == 80);
static_assert(offsetof(MethodRow, declared_only) == 28);

inline constexpr int32_t ATTR_PLAIN = 0x200;
inline constexpr int32_t ATTR_OWNED = 0xA00;  // owned value, released through the owned rows
inline constexpr int32_t ATTR_OWNED_BIT = 0x800;
inline constexpr int32_t ATTR_SPECIAL = 0x100;

struct AttrRow {
  int32_t number;
  int32_t offset;  // in the class chain's data region, or -1 when not kept there
  int32_t flags;
  int32_t minus_one;  // -1
  int32_t zero_a;
  int32_t type;  // ArgRecord type code
  int32_t bit;   // bit number for a single-bit yes/no attribute
  int32_t zero_b[13];
};
static_assert(sizeof(AttrRow) == 80);
static_assert(offsetof(AttrRow, type) == 20);
static_assert(offsetof(AttrRow, bit) == 24);

struct OwnedRow {
  int32_t flag;    // 0x800
  int32_t offset;  // offset of the owned value
};
static_assert(sizeof(OwnedRow) == 8);

// An owned text value kept in an instance (24 bytes).
struct OwnedText {
  uint64_t length;
  char* address;
  uint64_t capacity;
};
static_assert(sizeof(OwnedText) == 24);

inline constexpr uint32_t kDescriptorConstA = 701;
inline constexpr uint32_t kDescriptorConstB = 64;
inline constexpr uint32_t CLASS_FLAG_BASE = 0x1;
inline constexpr uint32_t CLASS_FLAG_OWNED_ROWS = 0x800;

// The 31 fields of a class descriptor, in order.
struct ClassDescriptor {
  ClassRequest* request;            // 1
  const MethodRow* methods;         // 2
  const AttrRow* attributes;        // 3
  const void* reserved4;            // 4
  const char* const* module_texts;  // 5
  const char* const* parent_names;  // 6
  const char* family;               // 7
  const char* class_name;           // 8
  uint32_t class_length;            // 9
  uint32_t family_length;           // 10
  uint32_t module_text_count;       // 11
  uint32_t parent_count;            // 12
  uint32_t zero13;                  // 13
  uint32_t create_flag;             // 14
  uint32_t method_count;            // 15
  uint32_t zero16;                  // 16
  uint32_t attribute_count;         // 17
  uint32_t create_flag_again;       // 18
  uint32_t bound_method_count;      // 19
  uint32_t zero20;                  // 20
  uint32_t attribute_count_again;   // 21
  uint32_t field22;                 // 22
  uint32_t instance_size;           // 23
  uint32_t flags;                   // 24
  uint32_t const701;                // 25
  uint32_t const64;                 // 26
  uint64_t zero27;                  // 27
  uint32_t owned_count;             // 28
  uint32_t zero29;                  // 29
  const OwnedRow* owned;            // 30
  uint64_t zero31;                  // 31
};
static_assert(offsetof(ClassDescriptor, class_length) == 64);
static_assert(offsetof(ClassDescriptor, instance_size) == 120);
static_assert(offsetof(ClassDescriptor, zero27) == 136);
static_assert(offsetof(ClassDescriptor, owned_count) == 144);
static_assert(offsetof(ClassDescriptor, owned) == 152);
static_assert(sizeof(ClassDescriptor) == 168);

// Binding modes of host_class_bind_method.
inline constexpr int32_t BIND_CREATE = 0;
inline constexpr int32_t BIND_METHOD = 1;
inline constexpr int32_t BIND_ACCESSOR = 3;

}  // namespace qor
