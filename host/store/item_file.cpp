// Items on disk: names, the store directory, the file form of an item and its
// atomic replacement.
//
// File form (integers little-endian):
//   "QORITEM" 0x01                       8 bytes
//   member count                         4
//   per member: name length, name; flags; data length, data;
//               layout length, layout    4 + n each
//   CRC-32 of every byte before it       4
// The checksum makes a truncated or corrupted file detectable before any
// member is read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <optional>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "host/internal.h"
#include "host/store/store.h"

namespace qor::host {
namespace {

constexpr char kMagic[8] = {'Q', 'O', 'R', 'I', 'T', 'E', 'M', 1};
constexpr const char* kItemSuffix = ".qit";

std::filesystem::path& root_cell() {
  static std::filesystem::path root;
  return root;
}

// Eight tables: the checksum takes eight bytes a step (slicing by eight),
// as items holding scripts of several MB are read and written whole.
constexpr std::array<std::array<uint32_t, 256>, 8> crc_tables() {
  std::array<std::array<uint32_t, 256>, 8> t{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][n] = c;
  }
  for (uint32_t n = 0; n < 256; ++n) {
    for (size_t k = 1; k < 8; ++k) t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
  }
  return t;
}
constexpr std::array<std::array<uint32_t, 256>, 8> kCrcTables = crc_tables();

uint32_t crc_by_table(uint32_t c, const uint8_t* data, size_t size) {
  const auto& t = kCrcTables;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    const uint32_t lo =
        c ^ (static_cast<uint32_t>(data[i]) | static_cast<uint32_t>(data[i + 1]) << 8 |
             static_cast<uint32_t>(data[i + 2]) << 16 | static_cast<uint32_t>(data[i + 3]) << 24);
    c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
        t[3][data[i + 4]] ^ t[2][data[i + 5]] ^ t[1][data[i + 6]] ^ t[0][data[i + 7]];
  }
  for (; i < size; ++i) c = t[0][(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c;
}

#if defined(__x86_64__)
// Carry-less multiplication folds sixteen bytes a step into a 128-bit
// remainder (four lanes in parallel over 64-byte blocks), which is then
// reduced to the same 32-bit CRC that the tables give. The constants are
// powers of x modulo the bit-reflected CRC-32 polynomial: x^(512+-32) and
// x^(512+32) for the four-lane fold, x^(128+-32) and x^(128+32) for the
// single fold, x^64 for 64 to 32 bits, and the polynomial with its Barrett
// quotient. `size` is a multiple of 16, at least 64.
#define QOR_CLMUL __attribute__((target("pclmul,sse4.1")))

QOR_CLMUL inline __m128i load(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Both halves of x times their constants, added to the block they are
// folded onto.
QOR_CLMUL inline __m128i fold(__m128i x, __m128i k, __m128i next) {
  return _mm_xor_si128(
      _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

QOR_CLMUL uint32_t crc_by_folding(uint32_t c, const uint8_t* data, size_t size) {
  const __m128i k512 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
  const __m128i k128 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
  const __m128i k64 = _mm_set_epi64x(0, 0x0163cd6124);
  const __m128i barrett = _mm_set_epi64x(0x01f7011641, 0x01db710641);
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
  __m128i x1 = _mm_xor_si128(load(data), _mm_cvtsi32_si128(static_cast<int>(c)));
  __m128i x2 = load(data + 16);
  __m128i x3 = load(data + 32);
  __m128i x4 = load(data + 48);
  size_t at = 64;
  for (; at + 64 <= size; at += 64) {
    x1 = fold(x1, k512, load(data + at));
    x2 = fold(x2, k512, load(data + at + 16));
    x3 = fold(x3, k512, load(data + at + 32));
    x4 = fold(x4, k512, load(data + at + 48));
  }
  x1 = fold(x1, k128, x2);
  x1 = fold(x1, k128, x3);
  x1 = fold(x1, k128, x4);
  for (; at + 16 <= size; at += 16) x1 = fold(x1, k128, load(data + at));
  // 128 bits to 64, then to 32 by Barrett reduction.
  __m128i x = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k128, 0x10));
  x = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x, low32), k64, 0x00), _mm_srli_si128(x, 4));
  __m128i q = _mm_clmulepi64_si128(_mm_and_si128(x, low32), barrett, 0x10);
  q = _mm_clmulepi64_si128(_mm_and_si128(q, low32), barrett, 0x00);
  return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x, q), 1));
}

bool folding_available() {
  static const bool yes = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return yes;
}
#endif

// The running CRC register (not yet inverted at the end) over more bytes.
uint32_t crc_update(uint32_t c, const uint8_t* data, size_t size) {
#if defined(__x86_64__)
  if (size >= 64 && folding_available()) {
    const size_t folded = size & ~static_cast<size_t>(15);
    c = crc_by_folding(c, data, folded);
    data += folded;
    size -= folded;
  }
#endif
  return crc_by_table(c, data, size);
}

uint32_t read_u32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Reads the file form front to back; every length is checked against what is
// left before it is used.
struct Cursor {
  const uint8_t* bytes;
  size_t at;
  size_t end;

  bool u32(uint32_t* v) {
    if (end - at < 4) return false;
    *v = read_u32(bytes + at);
    at += 4;
    return true;
  }
  bool counted(const uint8_t** data, size_t* size) {
    uint32_t n;
    if (!u32(&n) || end - at < n) return false;
    *data = bytes + at;
    *size = n;
    at += n;
    return true;
  }
  bool counted(std::string_view* text) {
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (!counted(&data, &size)) return false;
    *text = std::string_view(reinterpret_cast<const char*>(data), size);
    return true;
  }
};

// Writes the file form of `members` to a sink (a byte vector or a file),
// computing the checksum on the way. A long piece goes in slices, each
// checked and written while it is still in the cache.
template <class Sink>
void emit_item(const std::vector<StoreMemberView>& members, Sink& sink) {
  constexpr size_t kSlice = 64 * 1024;
  uint32_t c = 0xFFFFFFFFu;
  auto put = [&](const void* bytes, size_t size) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    while (size > 0) {
      const size_t n = std::min(size, kSlice);
      c = crc_update(c, p, n);
      sink.put(p, n);
      p += n;
      size -= n;
    }
  };
  auto put_u32 = [&](uint32_t v) {
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                          static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    put(b, 4);
  };
  put(kMagic, sizeof kMagic);
  put_u32(static_cast<uint32_t>(members.size()));
  for (const StoreMemberView& m : members) {
    put_u32(static_cast<uint32_t>(m.name.size()));
    put(m.name.data(), m.name.size());
    put_u32(m.flags);
    put_u32(static_cast<uint32_t>(m.size));
    put(m.data, m.size);
    put_u32(static_cast<uint32_t>(m.layout.size()));
    put(m.layout.data(), m.layout.size());
  }
  c ^= 0xFFFFFFFFu;
  const uint8_t b[4] = {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8),
                        static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 24)};
  sink.put(b, 4);
}

size_t encoded_size(const std::vector<StoreMemberView>& members) {
  size_t size = sizeof kMagic + 4 + 4;
  for (const StoreMemberView& m : members) size += 16 + m.name.size() + m.size + m.layout.size();
  return size;
}

struct VectorSink {
  std::vector<uint8_t>* out;
  void put(const uint8_t* p, size_t n) { out->insert(out->end(), p, p + n); }
};

// Small pieces gather in a buffer; a long one is written straight from where
// it lies. The first failure is kept and ends the writing.
struct FileSink {
  int fd;
  int error = 0;
  size_t used = 0;
  std::unique_ptr<uint8_t[]> buffer{new uint8_t[kSize]};
  static constexpr size_t kSize = 64 * 1024;

  void write_all(const uint8_t* p, size_t n) {
    while (n > 0 && error == 0) {
      const ssize_t done = ::write(fd, p, n);
      if (done < 0) {
        if (errno != EINTR) error = errno;
        continue;
      }
      p += done;
      n -= static_cast<size_t>(done);
    }
  }
  void flush() {
    write_all(buffer.get(), used);
    used = 0;
  }
  void put(const uint8_t* p, size_t n) {
    if (used + n > kSize) flush();
    if (n >= kSize) {
      write_all(p, n);
      return;
    }
    std::memcpy(buffer.get() + used, p, n);
    used += n;
  }
};

std::vector<StoreMemberView> views_of(const StoreItem& item) {
  std::vector<StoreMemberView> views;
  views.reserve(item.members.size());
  for (const StoreMember& m : item.members) {
    views.push_back({m.name, m.flags, m.data.data(), m.data.size(), m.layout});
  }
  return views;
}

void copy_members(const std::vector<StoreMemberView>& views, StoreItem* out) {
  out->members.clear();
  out->members.reserve(views.size());
  for (const StoreMemberView& v : views) {
    StoreMember& m = out->members.emplace_back();
    m.name = std::string(v.name);
    m.flags = v.flags;
    m.data.assign(v.data, v.data + v.size);
    m.layout = std::string(v.layout);
  }
}

bool plain_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    if (c == '/' || c == '\\' || c == '\0') return false;
  }
  return true;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

Status io_failure(std::string_view name, std::string_view what) {
  host_message(990, 43, {name, what});
  return ST_STORE_IO;
}

// The process's file-creation mask, read without changing it (Linux reports
// it in /proc/self/status); where that is not readable, set and restored.
mode_t creation_mask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, 6, "Umask:") == 0)
      return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  }
  const mode_t mask = umask(022);
  umask(mask);
  return mask;
}

// The permissions the item file gets: those of the item it replaces, else
// those of a normally created file.
mode_t item_file_mode(const std::filesystem::path& target) {
  struct stat existing {};
  if (stat(target.c_str(), &existing) == 0) return existing.st_mode & 07777;
  return static_cast<mode_t>(0666 & ~creation_mask());
}

// Writes the item to a new temporary file beside `target` and renames it
// over the target. On any failure the temporary file is removed.
Status replace_file(const std::filesystem::path& target,
                    const std::vector<StoreMemberView>& members, std::string_view name) {
  std::string temp = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX"));
  const int fd = mkstemp(temp.data());
  if (fd < 0) return io_failure(name, std::strerror(errno));
  int error = 0;
  // mkstemp makes the file for its owner only.
  if (fchmod(fd, item_file_mode(target)) != 0) error = errno;
  if (error == 0) {
    FileSink sink{fd};
    emit_item(members, sink);
    sink.flush();
    error = sink.error;
  }
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(temp.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    unlink(temp.c_str());
    return io_failure(name, std::strerror(error));
  }
  // The rename is durable once the folder itself is synced.
  const int dir = open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return ST_OK;
}

// The whole file into a buffer that is not cleared first, read in slices
// whose checksum is taken while they are still in the cache. `crc` receives
// the checksum of every byte but the last four (the stored checksum); it is
// left unset when the file turned out shorter than it was. False with errno
// set when the file cannot be read.
bool read_whole(int fd, StoreFileBytes* out, std::optional<uint32_t>* crc) {
  constexpr size_t kSlice = 256 * 1024;
  struct stat info {};
  if (fstat(fd, &info) != 0) return false;
  const size_t size = info.st_size > 0 ? static_cast<size_t>(info.st_size) : 0;
  out->data.reset(new (std::nothrow) uint8_t[size > 0 ? size : 1]);
  if (out->data == nullptr) {
    errno = ENOMEM;
    return false;
  }
  const size_t checked_end = size >= 4 ? size - 4 : 0;
  uint32_t c = 0xFFFFFFFFu;
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, out->data.get() + done, std::min(kSlice, size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;  // shorter than it was: the checks find it
    const size_t from = std::min(done, checked_end);
    done += static_cast<size_t>(n);
    c = crc_update(c, out->data.get() + from, std::min(done, checked_end) - from);
  }
  out->size = done;
  if (done == size) *crc = c ^ 0xFFFFFFFFu;
  return true;
}

Status name_refused(std::string_view name, std::string_view what) {
  host_message(990, 40, {what, name});
  return ST_STORE_NAME;
}

}  // namespace

StoreMember* StoreItem::find(std::string_view name) {
  for (StoreMember& m : members) {
    if (m.name == name) return &m;
  }
  return nullptr;
}

const StoreMember* StoreItem::find(std::string_view name) const {
  return const_cast<StoreItem*>(this)->find(name);
}

uint32_t store_crc32(const uint8_t* data, size_t size) {
  return crc_update(0xFFFFFFFFu, data, size) ^ 0xFFFFFFFFu;
}

void store_set_root(const std::filesystem::path& directory) {
  root_cell() = directory;
}
const std::filesystem::path& store_root() {
  return root_cell();
}

Status store_check_name(std::string_view name, std::string_view what) {
  return plain_name(name) ? ST_OK : name_refused(name, what);
}

Status store_item_path(std::string_view dotted_name, std::filesystem::path* out) {
  if (store_root().empty()) {
    host_message(990, 41, {"", "no store directory was given"});
    return ST_STORE_IO;
  }
  if (dotted_name.empty()) return name_refused(dotted_name, "item");
  std::filesystem::path p = store_root();
  size_t start = 0;
  while (true) {
    const size_t dot = dotted_name.find('.', start);
    const std::string_view part = dotted_name.substr(start, dot - start);
    if (!plain_name(part)) return name_refused(dotted_name, "item");
    if (dot == std::string_view::npos) {
      p /= lower(part) + kItemSuffix;
      break;
    }
    p /= lower(part);
    start = dot + 1;
  }
  *out = p;
  return ST_OK;
}

std::vector<uint8_t> store_item_encode(const StoreItem& item) {
  const std::vector<StoreMemberView> views = views_of(item);
  std::vector<uint8_t> out;
  out.reserve(encoded_size(views));
  VectorSink sink{&out};
  emit_item(views, sink);
  return out;
}

bool store_item_index(const uint8_t* bytes, size_t size, std::vector<StoreMemberView>* out,
                      std::string* why, std::optional<uint32_t> crc) {
  out->clear();
  if (size < sizeof kMagic + 8 || std::memcmp(bytes, kMagic, sizeof kMagic) != 0) {
    *why = "it is not an item file or it is truncated";
    return false;
  }
  if (read_u32(bytes + size - 4) != (crc ? *crc : store_crc32(bytes, size - 4))) {
    *why = "its checksum does not match (truncated or corrupted)";
    return false;
  }
  Cursor c{bytes, sizeof kMagic, size - 4};
  uint32_t count = 0;
  if (!c.u32(&count) || count > (c.end - c.at) / 16) {
    *why = "its member count is wrong";
    return false;
  }
  out->reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    StoreMemberView m;
    if (!c.counted(&m.name) || !c.u32(&m.flags) || !c.counted(&m.data, &m.size) ||
        !c.counted(&m.layout) || !plain_name(m.name)) {
      *why = "member " + std::to_string(i + 1) + " is not readable";
      out->clear();
      return false;
    }
    out->push_back(m);
  }
  if (c.at != c.end) {
    *why = "it has bytes after its last member";
    out->clear();
    return false;
  }
  return true;
}

bool store_item_decode(const std::vector<uint8_t>& bytes, StoreItem* out, std::string* why) {
  out->members.clear();
  std::vector<StoreMemberView> views;
  if (!store_item_index(bytes.data(), bytes.size(), &views, why)) return false;
  copy_members(views, out);
  return true;
}

Status store_item_read_views(std::string_view name, StoreFileBytes* bytes,
                             std::vector<StoreMemberView>* members, bool missing_is_empty) {
  members->clear();
  bytes->data.reset();
  bytes->size = 0;
  std::filesystem::path path;
  Status s = store_item_path(name, &path);
  if (s < 0) return s;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
      if (missing_is_empty) return ST_OK;
      host_message(990, 44, {name, store_root().string()});
      return ST_NOT_FOUND;
    }
    host_message(990, 42, {name, std::string("it cannot be read: ") + std::strerror(error)});
    return ST_STORE_IO;
  }
  std::optional<uint32_t> crc;
  const bool read = read_whole(fd, bytes, &crc);
  close(fd);
  std::string why;
  if (!read || !store_item_index(bytes->data.get(), bytes->size, members, &why, crc)) {
    host_message(990, 42, {name, !read ? "it cannot be read" : why});
    return ST_STORE_DAMAGED;
  }
  return ST_OK;
}

Status store_item_read(std::string_view name, StoreItem* out, bool missing_is_empty) {
  out->members.clear();
  StoreFileBytes bytes;
  std::vector<StoreMemberView> views;
  const Status s = store_item_read_views(name, &bytes, &views, missing_is_empty);
  if (s >= 0) copy_members(views, out);
  return s;
}

Status store_item_write_views(std::string_view name, const std::vector<StoreMemberView>& members) {
  std::filesystem::path path;
  Status s = store_item_path(name, &path);
  if (s < 0) return s;
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) {
    host_message(990, 41, {path.parent_path().string(), ec.message()});
    return ST_STORE_IO;
  }
  return replace_file(path, members, name);
}

Status store_item_write(std::string_view name, const StoreItem& item) {
  return store_item_write_views(name, views_of(item));
}

}  // namespace qor::host
