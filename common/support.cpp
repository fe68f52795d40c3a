#include "common/support.h"

#include <cmath>
#include <cstdarg>
#include <cstring>

#include "common/abi/vocabulary.h"
#include "common/host.h"

namespace qor {

bool host_double_byte() {
  return g_host->double_byte != nullptr && g_host->double_byte->double_byte != 0;
}

namespace {

uint8_t fold(uint8_t c) {
  return g_host->upper_table[c];
}
uint8_t char_class(uint8_t c) {
  return g_host->class_table[c];
}
bool double_byte_names() {
  return host_double_byte();
}

int32_t signed_length(int32_t size) {
  return size >= 0 ? size : -(size + 1);
}

bool in_set(uint8_t c, const char* set, int32_t set_length) {
  return std::memchr(set, c, static_cast<size_t>(set_length)) != nullptr;
}

}  // namespace

// --- names and comparison

int32_t name_equal_nocase(const char* a, int32_t a_length, const char* b, int32_t b_length) {
  if (a_length != b_length) return 0;
  if (double_byte_names()) return host_mbcs_equal_nocase(a, a_length, b, b_length);
  for (int32_t i = 0; i < a_length; ++i) {
    if (fold(static_cast<uint8_t>(a[i])) != fold(static_cast<uint8_t>(b[i]))) return 0;
  }
  return 1;
}

int32_t blank_padded_compare(const char* a, int32_t a_length, const char* b, int32_t b_length) {
  if (a == nullptr || a_length < 0) a_length = 0;
  if (b == nullptr || b_length < 0) b_length = 0;
  const int32_t n = a_length > b_length ? a_length : b_length;
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t x = i < a_length ? static_cast<uint8_t>(a[i]) : ' ';
    const uint8_t y = i < b_length ? static_cast<uint8_t>(b[i]) : ' ';
    if (x != y) return x < y ? -(i + 1) : i + 1;
  }
  return 0;
}

int32_t blank_padded_compare_nocase(const char* a, int32_t a_length, const char* b,
                                    int32_t b_length, int32_t extra) {
  if (double_byte_names()) return host_mbcs_compare_padded_nocase(a, a_length, b, b_length, extra);
  if (a == nullptr || a_length < 0) a_length = 0;
  if (b == nullptr || b_length < 0) b_length = 0;
  const int32_t common = a_length < b_length ? a_length : b_length;
  for (int32_t i = 0; i < common; ++i) {
    const uint8_t x = fold(static_cast<uint8_t>(a[i]));
    const uint8_t y = fold(static_cast<uint8_t>(b[i]));
    if (x != y) return x < y ? -(i + 1) : i + 1;
  }
  // The rest of the longer text is compared with blanks.
  const bool a_shorter = a_length < b_length;
  const char* rest = a_shorter ? b : a;
  const int32_t rest_length = a_shorter ? b_length : a_length;
  for (int32_t i = common; i < rest_length; ++i) {
    const uint8_t c = fold(static_cast<uint8_t>(rest[i]));
    if (c == ' ') continue;
    const int32_t longer_is_greater = c > ' ' ? i + 1 : -(i + 1);
    return a_shorter ? -longer_is_greater : longer_is_greater;
  }
  return 0;
}

int32_t blank_key_binary_search(const char* key, int32_t key_length, const void* table,
                                int32_t row_count, int32_t row_key_length, int32_t row_width) {
  const char* rows = static_cast<const char*>(table);
  int32_t low = 0;
  int32_t high = row_count - 1;
  while (low <= high) {
    const int32_t middle = (low + high) / 2;
    const char* row = rows + static_cast<int64_t>(middle) * row_width;
    const int32_t length =
        row_key_length < 0 ? static_cast<int32_t>(std::strlen(row)) : row_key_length;
    const int32_t c = blank_padded_compare(key, key_length, row, length);
    if (c == 0) return middle;
    if (c < 0) {
      high = middle - 1;
    } else {
      low = middle + 1;
    }
  }
  return -low - 1;
}

int32_t trimmed_length(const char* text, int32_t length) {
  if (text == nullptr || length <= 0) return 0;
  while (length > 0 && text[length - 1] == ' ') --length;
  return length;
}

int32_t all_bytes_equal(int32_t character, const char* text, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    if (static_cast<uint8_t>(text[i]) != static_cast<uint8_t>(character)) return 0;
  }
  return 1;
}

int32_t find_char(const char* text, int32_t n, int32_t character) {
  if (text == nullptr) return -1;
  for (int32_t i = 0; i < n; ++i) {
    if (static_cast<uint8_t>(text[i]) == static_cast<uint8_t>(character)) return i;
  }
  return -1;
}

int32_t first_char_not(const char* text, int32_t n, int32_t character) {
  if (text == nullptr) return -1;
  for (int32_t i = 0; i < n; ++i) {
    if (static_cast<uint8_t>(text[i]) != static_cast<uint8_t>(character)) return i;
  }
  return -1;
}

int32_t first_char_in_set(const char* text, int32_t n, const char* set, int32_t set_length,
                          int32_t default_char) {
  if (text != nullptr && set != nullptr) {
    for (int32_t i = 0; i < n; ++i) {
      if (in_set(static_cast<uint8_t>(text[i]), set, set_length)) {
        return static_cast<uint8_t>(text[i]);
      }
    }
  }
  return static_cast<uint8_t>(default_char);
}

int32_t find_first_in_set(const char* text, int32_t n, const char* set, int32_t set_length) {
  if (text == nullptr || set == nullptr) return -1;
  for (int32_t i = 0; i < n; ++i) {
    if (in_set(static_cast<uint8_t>(text[i]), set, set_length)) return i;
  }
  return -1;
}

int32_t find_substring(const char* text, int32_t length, const char* pattern,
                       int32_t pattern_length) {
  if (pattern_length < 0) {
    if (pattern == nullptr) return 0;
    pattern_length = static_cast<int32_t>(std::strlen(pattern));
  }
  if (text == nullptr || length <= 0) return -1;
  if (pattern_length == 0) return 0;
  if (pattern_length > length) return -1;
  for (int32_t i = 0; i + pattern_length <= length; ++i) {
    if (std::memcmp(text + i, pattern, static_cast<size_t>(pattern_length)) == 0) return i;
  }
  return -1;
}

// --- field editing

void upcase_in_place(char* text, int32_t length) {
  if (text == nullptr || length <= 0) return;
  if (g_host->double_byte != nullptr) {
    host_text_upper(text, length);
    return;
  }
  for (int32_t i = 0; i < length; ++i)
    text[i] = static_cast<char>(fold(static_cast<uint8_t>(text[i])));
}

void translate_chars(char* text, int32_t length, const char* to_list, const char* from_list,
                     int32_t list_length) {
  if (text == nullptr || to_list == nullptr || from_list == nullptr) return;
  for (int32_t i = 0; i < length; ++i) {
    const void* at = std::memchr(from_list, static_cast<uint8_t>(text[i]),
                                 static_cast<size_t>(list_length > 0 ? list_length : 0));
    if (at != nullptr) text[i] = to_list[static_cast<const char*>(at) - from_list];
  }
}

void replace_char(char* text, int32_t length, int32_t new_byte, int32_t old_byte) {
  if (text == nullptr || length < 1) return;
  for (int32_t i = 0; i < length; ++i) {
    if (static_cast<uint8_t>(text[i]) == static_cast<uint8_t>(old_byte)) {
      text[i] = static_cast<char>(new_byte);
    }
  }
}

int32_t remove_chars(char* text, int32_t length, const char* set, int32_t set_length) {
  if (text == nullptr || length == 0) return 0;
  const bool terminated = length < 0;
  if (terminated) length = static_cast<int32_t>(std::strlen(text));
  if (set_length < 0) set_length = set != nullptr ? static_cast<int32_t>(std::strlen(set)) : 0;
  int32_t kept = 0;
  for (int32_t i = 0; i < length; ++i) {
    if (set != nullptr && in_set(static_cast<uint8_t>(text[i]), set, set_length)) continue;
    text[kept++] = text[i];
  }
  if (terminated) {
    text[kept] = '\0';
  } else {
    std::memset(text + kept, ' ', static_cast<size_t>(length - kept));
  }
  return kept;
}

int32_t collapse_doubled_quotes(char* text, int32_t length) {
  if (text == nullptr || length <= 0) return 0;
  if (length < 2) {
    text[0] = '\0';
    return 0;
  }
  const char quote = text[0];
  int32_t out = 0;
  for (int32_t i = 1; i < length - 1; ++i) {
    text[out++] = text[i];
    if (text[i] == quote && i + 1 < length - 1 && text[i + 1] == quote) ++i;
  }
  text[out] = '\0';
  return out;
}

void blank_pad_copy(const char* source, int32_t source_length, char* field, int32_t width) {
  if (field == nullptr || width <= 0) return;
  int32_t n = source != nullptr && source_length > 0 ? source_length : 0;
  if (n > width) n = width;
  if (n > 0) std::memmove(field, source, static_cast<size_t>(n));
  std::memset(field + n, ' ', static_cast<size_t>(width - n));
}

int32_t copy_to_field(const char* source, int32_t source_length, char* field, int32_t size) {
  if (field == nullptr) return 0;
  const int32_t room = signed_length(size);
  int32_t n = source != nullptr && source_length > 0 ? source_length : 0;
  if (n > room) n = room;
  if (n > 0) std::memmove(field, source, static_cast<size_t>(n));
  if (size >= 0) {
    std::memset(field + n, ' ', static_cast<size_t>(room - n));
  } else {
    field[n] = '\0';
  }
  return n;
}

int32_t join_fields(char* buffer, int32_t size, int32_t separator, int32_t count, ...) {
  if (buffer == nullptr) return 0;
  const int32_t room = signed_length(size);
  int32_t used = 0;
  va_list args;
  va_start(args, count);
  for (int32_t k = 0; k < count && used < room; ++k) {
    const char* text = va_arg(args, const char*);
    int32_t length = va_arg(args, int32_t);
    if (text == nullptr || length < 0) length = 0;
    if (length > room - used) length = room - used;
    if (length > 0) std::memmove(buffer + used, text, static_cast<size_t>(length));
    used += length;
    if (k + 1 < count && separator >= 0 && used < room)
      buffer[used++] = static_cast<char>(separator);
  }
  va_end(args);
  if (size >= 0) {
    std::memset(buffer + used, ' ', static_cast<size_t>(room - used));
  } else {
    buffer[used] = '\0';
  }
  return used;
}

void align_in_field(char* field, int32_t width, int32_t how, int32_t* out_length,
                    int32_t* out_offset) {
  int32_t first = field != nullptr && width > 0 ? first_char_not(field, width, ' ') : -1;
  if (first < 0) {
    if (out_length != nullptr) *out_length = 0;
    if (out_offset != nullptr) *out_offset = 0;
    return;
  }
  const int32_t t = trimmed_length(field, width) - first;
  int32_t target = first;
  switch (how) {
    case 'L':
    case 'l':
      target = 0;
      break;
    case 'R':
    case 'r':
      target = width - t;
      break;
    case 'C':
    case 'c':
      target = (width - t) / 2;
      break;
    default:
      break;
  }
  if (target != first) {
    std::memmove(field + target, field + first, static_cast<size_t>(t));
    std::memset(field, ' ', static_cast<size_t>(target));
    std::memset(field + target + t, ' ', static_cast<size_t>(width - target - t));
  }
  if (out_length != nullptr) *out_length = t;
  if (out_offset != nullptr) *out_offset = target;
}

int32_t aligned_length(char* field, int32_t width, int32_t how) {
  int32_t length = 0;
  int32_t offset = 0;
  align_in_field(field, width, how, &length, &offset);
  return length;
}

// --- numbers

int32_t int_to_text(int32_t value, char* buffer) {
  char digits[12];
  int32_t n = 0;
  // Work on the negative magnitude so that the most negative value fits.
  int64_t v = value;
  const bool negative = v < 0;
  if (negative) v = -v;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  int32_t out = 0;
  if (negative) buffer[out++] = '-';
  while (n > 0) buffer[out++] = digits[--n];
  return out;
}

void int_to_digits(int32_t value, int32_t width, char* buffer) {
  uint32_t v = value < 0 ? 0u : static_cast<uint32_t>(value);
  for (int32_t i = width - 1; i >= 0; --i) {
    buffer[i] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
}

Status int_to_field(int32_t value, char* field, int32_t width) {
  if (field == nullptr || width < 1) return ST_FIELD_OVERFLOW;
  char text[12];
  const int32_t n = int_to_text(value, text);
  if (n > width) {
    std::memset(field, '*', static_cast<size_t>(width));
    return ST_FIELD_OVERFLOW;
  }
  std::memset(field, ' ', static_cast<size_t>(width - n));
  std::memcpy(field + width - n, text, static_cast<size_t>(n));
  return ST_OK;
}

int32_t hex_to_int(char* text, int32_t length) {
  if (text == nullptr || length <= 0) return 0;
  host_text_upper(text, length);
  static constexpr char kDigits[] = "0123456789ABCDEF";
  uint32_t result = 0;
  for (int32_t i = 0; i < length; ++i) {
    const char* at = std::strchr(kDigits, text[i]);
    const uint32_t digit = at != nullptr && *at != '\0' ? static_cast<uint32_t>(at - kDigits) : 0;
    result = result * 16 + digit;
  }
  return static_cast<int32_t>(result);
}

// --- floating point

int32_t is_nan_or_inf(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return (bits & 0x7FF0000000000000ull) == 0x7FF0000000000000ull ? 1 : 0;
}

int32_t any_nan(const double* values, int32_t count) {
  if (values == nullptr) return 0;
  for (int32_t i = 0; i < count; ++i) {
    if (std::isnan(values[i])) return 1;
  }
  return 0;
}

double asin_checked(double x) {
  if (x >= -1.0 && x <= 1.0) return std::asin(x);
  return missing_value_nan();
}

double missing_value_nan() {
  // Raise the overflow condition the way the host expects a missing result to.
  volatile double big = 1e300;
  volatile double overflow = big * big;
  (void)overflow;
  double missing;
  std::memcpy(&missing, &kMissingValueBits, sizeof missing);
  return missing;
}

char missing_value_character(double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  if ((bits >> 48) != 0xFFFF) return '\0';
  const char c = static_cast<char>(~(bits >> 40) & 0xFF);
  return c == '-' ? '_' : c;
}

// --- allocation

void* pool_alloc(HostAllocator* allocator, uint64_t size, uint32_t flags) {
  return allocator->allocate(allocator, size, flags, 0);
}
void* pool_alloc_flagged(HostAllocator* allocator, uint64_t size) {
  return allocator->allocate(allocator, size, ALLOC_FLAGGED, 0);
}
void* pool_alloc_session(HostAllocator* allocator, uint64_t size, uint64_t extra) {
  return allocator->allocate(allocator, size, ALLOC_SESSION, extra);
}
void* pool_alloc_bytes(HostAllocator* allocator, uint64_t size) {
  return allocator->allocate(allocator, size, ALLOC_BYTES, 0);
}
void* colour_cache_block_alloc(HostAllocator* allocator) {
  return allocator->allocate(allocator, 144, ALLOC_BYTES, 0);
}
Status pool_free(HostAllocator* allocator, void* block, uint64_t size, uint32_t flags) {
  allocator->free(allocator, block, size, flags);
  return ST_OK;
}
Status pool_free_unsized(HostAllocator* allocator, void* block) {
  allocator->free(allocator, block, 0, FREE_UNSIZED);
  return ST_OK;
}

// --- web texts

int32_t url_encode(const char* text, int32_t length, char* output) {
  static constexpr char kKept[] = "_-.*(),$@!";
  static constexpr char kHex[] = "0123456789ABCDEF";
  int32_t n = 0;
  for (int32_t i = 0; text != nullptr && i < length; ++i) {
    const uint8_t c = static_cast<uint8_t>(text[i]);
    if ((char_class(c) & CC_ALNUM) != 0 || (c != 0 && std::strchr(kKept, c) != nullptr)) {
      if (output != nullptr) output[n] = static_cast<char>(c);
      n += 1;
    } else if (c == ' ') {
      if (output != nullptr) output[n] = '+';
      n += 1;
    } else {
      if (output != nullptr) {
        output[n] = '%';
        output[n + 1] = kHex[c >> 4];
        output[n + 2] = kHex[c & 15];
      }
      n += 3;
    }
  }
  return n;
}

namespace {
int32_t hex_value(uint8_t c) {
  if ((char_class(c) & CC_DIGIT) != 0) return c - '0';
  return fold(c) - 'A' + 10;
}
}  // namespace

void url_decode(const char* text, int32_t length, char* output, int32_t* out_length) {
  int32_t n = 0;
  for (int32_t i = 0; text != nullptr && i < length; ++i) {
    const uint8_t c = static_cast<uint8_t>(text[i]);
    if (c == '%' && i + 2 < length && (char_class(static_cast<uint8_t>(text[i + 1])) & CC_HEX) &&
        (char_class(static_cast<uint8_t>(text[i + 2])) & CC_HEX)) {
      output[n++] = static_cast<char>(hex_value(static_cast<uint8_t>(text[i + 1])) * 16 +
                                      hex_value(static_cast<uint8_t>(text[i + 2])));
      i += 2;
    } else if (c == '+') {
      output[n++] = ' ';
    } else if (c != 0) {
      output[n++] = static_cast<char>(c);
    }
  }
  if (out_length != nullptr) *out_length = n;
}

// --- debug names

int32_t debug_list_match(const char* name) {
  char list[1025];
  int32_t length = 1024;
  if (host_option_get_text(nullptr, OPT_DEBUG_LIST, list, &length, current_task_handle()) != 0 ||
      length <= 0) {
    return 0;
  }
  if (length > 1024) length = 1024;
  list[length] = '\0';

  if (name == nullptr) return 0;
  if (*name == '-') {
    ++name;
    while (*name == ' ') ++name;
  }
  auto name_ended = [](char c) { return c == '\0' || c == ' '; };

  int32_t result = 0;
  const char* p = list;
  while (*p != '\0') {
    while (*p != '\0' && (char_class(static_cast<uint8_t>(*p)) & CC_SPACE) != 0) ++p;
    if (*p == '\0') break;
    const char* n = name;
    bool ended = false;
    while (!name_ended(*n) && fold(static_cast<uint8_t>(*n)) == fold(static_cast<uint8_t>(*p))) {
      ++n;
      ++p;
    }
    if (!name_ended(*n) && *p == '*') {
      ++p;
      ended = true;
    }
    ended = ended || name_ended(*n);
    const uint8_t at = static_cast<uint8_t>(*p);
    const bool matched = ended && (char_class(at) & CC_ALNUM) == 0 && at != '_';
    if (matched) result = 1;
    while (*p != '\0' && *p != ' ') {
      if (matched && *p == '=') {
        int32_t consumed = 0;
        int32_t value = 0;
        const char* number = p + 1;
        if (host_text_to_int(number, static_cast<int32_t>(std::strlen(number)), 0, &consumed,
                             &value) == 0) {
          result = value;
        }
      }
      ++p;
    }
  }
  if (result != 0) {
    host_print_route(0, -1);
    host_print_code(0, 28, 1);
    host_print_route(0, 0);
  }
  return result;
}

}  // namespace qor
