// The support library every module carries: names and comparison, field
// editing, numbers, floating point, allocation through a host allocator
// object, web texts and debug names. Comparisons and case changes follow the
// host's tables so that they agree with the host.
//
// Field modes: a routine that writes into a caller's field takes a signed
// size; n >= 0 is a fixed field of n characters padded with blanks, -(n+1) a
// buffer for n characters and a NUL.
#pragma once
#include <cstdint>

#include "common/abi/host_vector.h"
#include "common/abi/status.h"

namespace qor {

// The host's missing number: a NaN with these bits.
inline constexpr uint64_t kMissingValueBits = 0xFFFFD10000000000ull;

// --- names and comparison
// The host works with a double-byte character set (its double-byte record
// says so).
bool host_double_byte();
int32_t name_equal_nocase(const char* a, int32_t a_length, const char* b, int32_t b_length);
int32_t blank_padded_compare(const char* a, int32_t a_length, const char* b, int32_t b_length);
int32_t blank_padded_compare_nocase(const char* a, int32_t a_length, const char* b,
                                    int32_t b_length, int32_t extra);
int32_t blank_key_binary_search(const char* key, int32_t key_length, const void* table,
                                int32_t row_count, int32_t row_key_length, int32_t row_width);
int32_t trimmed_length(const char* text, int32_t length);
int32_t all_bytes_equal(int32_t character, const char* text, int32_t n);
int32_t find_char(const char* text, int32_t n, int32_t character);
int32_t first_char_not(const char* text, int32_t n, int32_t character);
int32_t first_char_in_set(const char* text, int32_t n, const char* set, int32_t set_length,
                          int32_t default_char);
int32_t find_first_in_set(const char* text, int32_t n, const char* set, int32_t set_length);
int32_t find_substring(const char* text, int32_t length, const char* pattern,
                       int32_t pattern_length);

// --- field editing
void upcase_in_place(char* text, int32_t length);
void translate_chars(char* text, int32_t length, const char* to_list, const char* from_list,
                     int32_t list_length);
void replace_char(char* text, int32_t length, int32_t new_byte, int32_t old_byte);
int32_t remove_chars(char* text, int32_t length, const char* set, int32_t set_length);
int32_t collapse_doubled_quotes(char* text, int32_t length);
void blank_pad_copy(const char* source, int32_t source_length, char* field, int32_t width);
int32_t copy_to_field(const char* source, int32_t source_length, char* field, int32_t size);
// The variable part is `count` pairs (const char* text, int32_t length).
int32_t join_fields(char* buffer, int32_t size, int32_t separator, int32_t count, ...);
void align_in_field(char* field, int32_t width, int32_t how, int32_t* out_length,
                    int32_t* out_offset);
int32_t aligned_length(char* field, int32_t width, int32_t how);

// --- numbers
int32_t int_to_text(int32_t value, char* buffer);
void int_to_digits(int32_t value, int32_t width, char* buffer);
Status int_to_field(int32_t value, char* field, int32_t width);
int32_t hex_to_int(char* text, int32_t length);
inline int32_t min_int(int32_t a, int32_t b) {
  return a < b ? a : b;
}

// --- floating point
int32_t is_nan_or_inf(double value);
int32_t any_nan(const double* values, int32_t count);
double asin_checked(double x);
double missing_value_nan();
// The missing-value character a missing double stands for: the complement
// of its byte 5 when its top 16 bits are all ones ("." for the ordinary
// missing value, "-" read as "_"), else 0.
char missing_value_character(double value);

// --- allocation through a host allocator object
void* pool_alloc(HostAllocator* allocator, uint64_t size, uint32_t flags);
void* pool_alloc_flagged(HostAllocator* allocator, uint64_t size);
void* pool_alloc_session(HostAllocator* allocator, uint64_t size, uint64_t extra);
void* pool_alloc_bytes(HostAllocator* allocator, uint64_t size);
void* colour_cache_block_alloc(HostAllocator* allocator);
Status pool_free(HostAllocator* allocator, void* block, uint64_t size, uint32_t flags);
Status pool_free_unsized(HostAllocator* allocator, void* block);

// --- web texts
int32_t url_encode(const char* text, int32_t length, char* output);
void url_decode(const char* text, int32_t length, char* output, int32_t* out_length);

// --- debug names: 0, 1 or the number given to the matching name in the
// host's debug-name list
int32_t debug_list_match(const char* name);

// Days from 1 January 1970 to the given civil date (proleptic Gregorian).
constexpr int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2 ? 1 : 0;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

}  // namespace qor
