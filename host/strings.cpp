// Case changes, number reading and interned string values.
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "common/support.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/services.h"

namespace qor::host {

Status field_right_align(const char* text, int32_t n, char* field, int32_t width) {
  if (n > width) {
    std::memset(field, '*', static_cast<size_t>(width));
    return ST_FIELD_OVERFLOW;
  }
  std::memset(field, ' ', static_cast<size_t>(width - n));
  std::memcpy(field + (width - n), text, static_cast<size_t>(n));
  return ST_OK;
}

namespace {

// A hash of a text eight bytes at a time: interned texts are mostly short
// words and numbers. The last bytes are read as whole words too (a word
// assembled in memory from single bytes stalls the load that follows).
uint64_t text_hash(std::string_view text) {
  constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
  uint64_t h = (text.size() + 1) * kMul;
  const char* p = text.data();
  const size_t n = text.size();
  const auto mix = [&](uint64_t word) {
    h ^= word;
    h *= kMul;
    h ^= h >> 29;
  };
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t word;
    std::memcpy(&word, p + i, 8);
    mix(word);
  }
  const size_t rest = n - i;
  if (rest >= 4) {
    uint32_t a, b;
    std::memcpy(&a, p + i, 4);
    std::memcpy(&b, p + n - 4, 4);
    mix(a | static_cast<uint64_t>(b) << 32);
  } else if (rest > 0) {
    const auto byte = [&](size_t at) { return static_cast<uint64_t>(static_cast<uint8_t>(p[at])); };
    mix(byte(i) | byte(i + rest / 2) << 8 | byte(n - 1) << 16);
  }
  h *= kMul;
  return h ^ (h >> 32);
}

// The texts a thread interned last, by hash: the same few hundred texts
// come again and again, and are found here without the pool's lock.
// Interned values live as long as the process, so an entry never goes
// stale.
struct RecentStrings {
  static constexpr size_t kSize = 1024;
  struct Entry {
    uint64_t hash;
    HostString* value;
  };
  Entry entries[kSize] = {};
};
thread_local RecentStrings t_recent;

// Interned values live as long as the host. Each value lies in front of its
// text in blocks that never move, and the index is one flat array of slots
// (the text's hash and its value, probed in turn): a lookup reads a slot and
// then the one place where the value and its text lie, which keeps the
// lookups of a large load (tens of thousands of names) cheap on the cache;
// at most three slots in four are taken, so that the index stays small.
struct StringPool {
  struct Slot {
    uint64_t hash;
    HostString* value;  // null: free
  };
  static constexpr size_t kBlockWords = 8192;  // 64 KB

  std::mutex mutex;
  std::vector<std::unique_ptr<uint64_t[]>> blocks;
  std::vector<std::unique_ptr<uint64_t[]>> large;
  size_t block_used = kBlockWords;  // in words of the last block
  std::vector<Slot> slots;          // a power of two
  size_t count = 0;

  // Room for a value and its text (with a terminating zero).
  HostString* place(std::string_view text) {
    const size_t words = (sizeof(HostString) + text.size() + 1 + 7) / 8;
    uint64_t* at;
    if (words > kBlockWords / 4) {
      at = large.emplace_back(new uint64_t[words]).get();  // a long text: a block of its own
    } else {
      if (block_used + words > kBlockWords) {
        blocks.emplace_back(new uint64_t[kBlockWords]);
        block_used = 0;
      }
      at = blocks.back().get() + block_used;
      block_used += words;
    }
    char* chars = reinterpret_cast<char*>(at) + sizeof(HostString);
    if (!text.empty()) std::memcpy(chars, text.data(), text.size());
    chars[text.size()] = '\0';
    return new (at)
        HostString{static_cast<int32_t>(count + 1), static_cast<uint32_t>(text.size()), chars};
  }

  void grow() {
    std::vector<Slot> old(slots.empty() ? 1024 : slots.size() * 2, Slot{0, nullptr});
    old.swap(slots);
    const size_t mask = slots.size() - 1;
    for (const Slot& s : old) {
      if (s.value == nullptr) continue;
      size_t i = s.hash & mask;
      while (slots[i].value != nullptr) i = (i + 1) & mask;
      slots[i] = s;
    }
  }

  static uint64_t hash(std::string_view text) { return text_hash(text); }

  HostString* intern(std::string_view text, uint64_t hash) {
    if ((count + 1) * 4 > slots.size() * 3) grow();
    const size_t mask = slots.size() - 1;
    size_t i = hash & mask;
    for (; slots[i].value != nullptr; i = (i + 1) & mask) {
      const HostString* v = slots[i].value;
      if (slots[i].hash == hash && v->length == text.size() &&
          (text.empty() || std::memcmp(v->text, text.data(), text.size()) == 0)) {
        return slots[i].value;
      }
    }
    HostString* value = place(text);
    slots[i] = Slot{hash, value};
    ++count;
    return value;
  }

  // The slots of the texts a few places ahead are fetched while the current
  // text is looked up: the lookups of a large load wait for memory once per
  // batch rather than once per text.
  void intern_many(const std::string_view* texts, size_t n, HostString** out) {
    constexpr size_t kAhead = 8;
    uint64_t ahead[kAhead];
    for (size_t i = 0; i < n && i < kAhead; ++i) ahead[i] = hash(texts[i]);
    for (size_t i = 0; i < n; ++i) {
      const uint64_t h = ahead[i % kAhead];
      if (i + kAhead < n) {
        const uint64_t next = hash(texts[i + kAhead]);
        ahead[i % kAhead] = next;
        if (!slots.empty()) __builtin_prefetch(&slots[next & (slots.size() - 1)]);
      }
      out[i] = intern(texts[i], h);
    }
  }
};
StringPool& global_pool() {
  static StringPool p;
  return p;
}

}  // namespace

void string_intern_many(const std::string_view* texts, size_t count, HostString** out) {
  StringPool& pool = global_pool();
  std::lock_guard lock(pool.mutex);
  pool.intern_many(texts, count, out);
}

namespace {

uint8_t fold(uint8_t c) {
  return host_vector()->upper_table[c];
}

}  // namespace

bool record_text(const ArgRecord* r, std::string_view* out) {
  if (r == nullptr) return false;
  if (r->type == AT_TEXT && (r->address != nullptr || r->length == 0)) {
    *out =
        r->address != nullptr ? std::string_view(r->text(), r->text_length()) : std::string_view();
    return true;
  }
  if (r->type == AT_STRING && r->value.ptr != nullptr) {
    const auto* s = static_cast<const HostString*>(r->value.ptr);
    *out = std::string_view(s->text, s->length);
    return true;
  }
  return false;
}

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(fold(static_cast<uint8_t>(c)));
  return out;
}

}  // namespace qor::host

namespace qor::hostimpl {

Status host_text_upper(char* text, int32_t length) {
  if (text == nullptr || length <= 0) return ST_OK;
  for (int32_t i = 0; i < length; ++i) {
    text[i] = static_cast<char>(host::fold(static_cast<uint8_t>(text[i])));
  }
  return ST_OK;
}

Status host_text_lower(char* text, int32_t length) {
  if (text == nullptr || length <= 0) return ST_OK;
  for (int32_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 'A' && c <= 'Z') text[i] = static_cast<char>(c - 'A' + 'a');
  }
  return ST_OK;
}

// Reads an optionally signed decimal integer after leading blanks.
int32_t host_text_check(int32_t, const char* text, int32_t length) {
  int32_t ends = 0;
  for (int32_t i = 0; text != nullptr && i < length; ++i) ends += text[i] == '\n' ? 1 : 0;
  return ends;
}

Status host_text_line_next(int32_t, const char* text, int32_t length, int32_t limit, int32_t* more,
                           int32_t* offset, int32_t* piece_length, int32_t* resume) {
  if (text == nullptr || more == nullptr || offset == nullptr || piece_length == nullptr ||
      resume == nullptr || *resume < 0 || *resume > length) {
    return ST_ARG_REJECTED;
  }
  const int32_t start = *resume;
  int32_t end = start;
  while (end < length && end - start < limit && text[end] != '\n') ++end;
  const bool line_end = end < length && text[end] == '\n';
  *offset = start;
  *piece_length = end - start - (line_end && end > start && text[end - 1] == '\r' ? 1 : 0);
  *resume = line_end ? end + 1 : end;
  *more = line_end ? 1 : (*resume < length ? 0 : -1);
  return ST_OK;
}

Status host_text_to_int(const char* text, int32_t length, int32_t, int32_t* out_consumed,
                        int32_t* out_value) {
  if (out_consumed != nullptr) *out_consumed = 0;
  if (out_value != nullptr) *out_value = 0;
  if (text == nullptr || length <= 0) return ST_ARG_REJECTED;
  int32_t i = 0;
  while (i < length && text[i] == ' ') ++i;
  bool negative = false;
  if (i < length && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  const int32_t first_digit = i;
  int64_t value = 0;
  while (i < length && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + (text[i++] - '0');
    if (value > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1) {
      return ST_ARG_REJECTED;
    }
  }
  if (i == first_digit) return ST_ARG_REJECTED;
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return ST_ARG_REJECTED;
  if (out_consumed != nullptr) *out_consumed = i;
  if (out_value != nullptr) *out_value = static_cast<int32_t>(value);
  return ST_OK;
}

Status host_query_part_add(const char* text, int32_t length, double* out_pixels, int32_t) {
  if (out_pixels == nullptr || length < 0 || (text == nullptr && length > 0)) {
    return ST_ARG_REJECTED;
  }
  int32_t i = 0;
  while (i < length && text[i] == ' ') ++i;
  double value = 0;
  int32_t digits = 0;
  while (i < length && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + (text[i++] - '0');
    ++digits;
  }
  if (i < length && text[i] == '.') {
    double scale = 0.1;
    for (++i; i < length && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10) {
      value += (text[i] - '0') * scale;
      ++digits;
    }
  }
  if (digits == 0) return ST_ARG_REJECTED;
  if (length - i >= 2 && (text[i] == 'p' || text[i] == 'P') &&
      (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    i += 2;
  }
  while (i < length && text[i] == ' ') ++i;
  if (i != length) return ST_ARG_REJECTED;
  *out_pixels = value;
  return ST_OK;
}

int32_t host_text_equal_nocase(const char* a, int32_t a_length, const char* b, int32_t b_length) {
  return name_equal_nocase(a, a_length, b, b_length);
}

// A single-byte host: the double-byte comparisons fold bytes like the rest.
int32_t host_mbcs_equal_nocase(const char* a, int32_t a_length, const char* b, int32_t b_length) {
  return name_equal_nocase(a, a_length, b, b_length);
}

int32_t host_mbcs_compare_padded_nocase(const char* a, int32_t a_length, const char* b,
                                        int32_t b_length, int32_t extra) {
  return blank_padded_compare_nocase(a, a_length, b, b_length, extra);
}

HostString* host_string_intern(void*, const char* text, uint32_t length) {
  host::StringPool& pool = host::global_pool();
  const std::string_view key(text != nullptr ? text : "", text != nullptr ? length : 0);
  const uint64_t hash = host::text_hash(key);
  host::RecentStrings::Entry& recent =
      host::t_recent.entries[hash & (host::RecentStrings::kSize - 1)];
  if (recent.hash == hash && recent.value != nullptr && recent.value->length == key.size() &&
      (key.empty() || std::memcmp(recent.value->text, key.data(), key.size()) == 0)) {
    return recent.value;
  }
  std::lock_guard lock(pool.mutex);
  HostString* value = pool.intern(key, hash);
  recent = {hash, value};
  return value;
}

// A literal keeps its text as written: the words of a colour name stay
// joined by "_" and in their case, for the holder to read as a colour.
HostString* host_string_from_literal(void* pool, const char* text, int32_t length) {
  return host_string_intern(pool, text, length > 0 ? static_cast<uint32_t>(length) : 0);
}

HostString* host_string_new(void* pool, const char* text, uint32_t length) {
  return host_string_intern(pool, text, length);
}

Status host_string_text_pooled(void*, const HostString* value, const char** out_text,
                               uint32_t* out_length) {
  if (out_text == nullptr || out_length == nullptr) return ST_ARG_REJECTED;
  *out_text = value != nullptr ? value->text : nullptr;
  *out_length = value != nullptr && value->text != nullptr ? value->length : 0;
  return value != nullptr ? ST_OK : ST_NOT_FOUND;
}

namespace {
// The names a set holds (upper case), and per name the next suffix to try,
// so that many repeats of one name do not search from 2 each time.
struct NameSet {
  std::unordered_set<std::string> names;
  std::unordered_map<std::string, int32_t> next;
};
}  // namespace

Status host_unique_names_new(void** out_set) {
  if (out_set == nullptr) return ST_ARG_REJECTED;
  *out_set = new NameSet();
  return ST_OK;
}

Status host_unique_name_make(void* generator, void*, void* set, HostString** value, int32_t limit,
                             int32_t, int32_t) {
  if (set == nullptr || value == nullptr || *value == nullptr || limit < 8) return ST_ARG_REJECTED;
  auto* names = static_cast<NameSet*>(set);
  const HostString* v = *value;
  std::string base(v->text, std::min<size_t>(v->length, static_cast<size_t>(limit)));
  const std::string key = host::upper(base);
  if (names->names.insert(key).second) {
    if (base.size() < v->length) {
      *value = host_string_intern(generator, base.data(), static_cast<uint32_t>(base.size()));
    }
    return ST_OK;
  }
  // The first free suffix, the name cut so that name and suffix fit the limit.
  int32_t& n = names->next.try_emplace(key, 2).first->second;
  for (;; ++n) {
    const std::string suffix = "_" + std::to_string(n);
    const std::string name =
        base.substr(0, std::min(base.size(), static_cast<size_t>(limit) - suffix.size())) + suffix;
    if (names->names.insert(host::upper(name)).second) {
      ++n;
      *value = host_string_intern(generator, name.data(), static_cast<uint32_t>(name.size()));
      return *value != nullptr ? ST_OK : ST_NO_MEMORY;
    }
  }
}

Status host_unique_names_free(void* set) {
  delete static_cast<NameSet*>(set);
  return ST_OK;
}

int32_t host_text_needs_quotes(const char* text, int32_t length) {
  if (text == nullptr || length <= 0) return 1;
  const uint8_t* classes = host::host_vector()->class_table;
  constexpr uint8_t kLetter = CC_ALNUM & ~CC_DIGIT;
  auto letter = [&](uint8_t c) { return c == '_' || (classes[c] & kLetter) != 0; };
  if (!letter(static_cast<uint8_t>(text[0]))) return 1;
  for (int32_t i = 1; i < length; ++i) {
    const auto c = static_cast<uint8_t>(text[i]);
    if (c != '_' && (classes[c] & CC_ALNUM) == 0) return 1;
  }
  return 0;
}

// Writes each byte as `width` hexadecimal digits (leading zeros), upper or
// lower case.
Status host_hex_encode(const void* bytes, int32_t count, int32_t width, int32_t upper, char* out) {
  if (bytes == nullptr || out == nullptr || count < 0 || width < 2) return ST_ARG_REJECTED;
  const char* digits = upper != 0 ? "0123456789ABCDEF" : "0123456789abcdef";
  const auto* b = static_cast<const uint8_t*>(bytes);
  for (int32_t i = 0; i < count; ++i) {
    char* at = out + static_cast<int64_t>(i) * width;
    std::memset(at, '0', static_cast<size_t>(width - 2));
    at[width - 2] = digits[b[i] >> 4];
    at[width - 1] = digits[b[i] & 0x0F];
  }
  return ST_OK;
}

Status host_text_scan_next(const char* text, int32_t length, int32_t* position, char delimiter,
                           const char** out_piece, int32_t* out_length) {
  if (position == nullptr || out_piece == nullptr || out_length == nullptr || length < 0 ||
      (text == nullptr && length > 0)) {
    return ST_ARG_REJECTED;
  }
  *out_piece = nullptr;
  *out_length = 0;
  if (*position < 0 || *position >= length) return ST_NOT_FOUND;
  const int32_t start = *position;
  int32_t end = start;
  while (end < length && text[end] != delimiter) ++end;
  *out_piece = text + start;
  *out_length = end - start;
  *position = end < length ? end + 1 : length;
  return ST_OK;
}

}  // namespace qor::hostimpl
