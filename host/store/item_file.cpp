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

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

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

void put_u32(std::vector<uint8_t>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void put_counted(std::vector<uint8_t>* out, const void* bytes, size_t size) {
  put_u32(out, static_cast<uint32_t>(size));
  const auto* p = static_cast<const uint8_t*>(bytes);
  out->insert(out->end(), p, p + size);
}

// Reads the file form front to back; every length is checked against what is
// left before it is used.
struct Cursor {
  const std::vector<uint8_t>& bytes;
  size_t at;
  size_t end;

  bool u32(uint32_t* v) {
    if (end - at < 4) return false;
    *v = 0;
    for (int i = 0; i < 4; ++i) *v |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
    at += 4;
    return true;
  }
  bool counted(std::string* text) {
    uint32_t n;
    if (!u32(&n) || end - at < n) return false;
    text->assign(reinterpret_cast<const char*>(bytes.data() + at), n);
    at += n;
    return true;
  }
  bool counted(std::vector<uint8_t>* data) {
    uint32_t n;
    if (!u32(&n) || end - at < n) return false;
    data->assign(bytes.begin() + static_cast<ptrdiff_t>(at),
                 bytes.begin() + static_cast<ptrdiff_t>(at + n));
    at += n;
    return true;
  }
};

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

// Writes all of `bytes` to a new temporary file beside `target` and renames
// it over the target. On any failure the temporary file is removed.
Status replace_file(const std::filesystem::path& target, const std::vector<uint8_t>& bytes,
                    std::string_view name) {
  std::string temp = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX"));
  const int fd = mkstemp(temp.data());
  if (fd < 0) return io_failure(name, std::strerror(errno));
  size_t done = 0;
  int error = 0;
  // mkstemp makes the file for its owner only.
  if (fchmod(fd, item_file_mode(target)) != 0) error = errno;
  while (done < bytes.size() && error == 0) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno != EINTR) error = errno;
    if (n > 0) done += static_cast<size_t>(n);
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
  const auto& t = kCrcTables;
  uint32_t c = 0xFFFFFFFFu;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    const uint32_t lo =
        c ^ (static_cast<uint32_t>(data[i]) | static_cast<uint32_t>(data[i + 1]) << 8 |
             static_cast<uint32_t>(data[i + 2]) << 16 | static_cast<uint32_t>(data[i + 3]) << 24);
    c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
        t[3][data[i + 4]] ^ t[2][data[i + 5]] ^ t[1][data[i + 6]] ^ t[0][data[i + 7]];
  }
  for (; i < size; ++i) c = t[0][(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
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
  std::vector<uint8_t> out(std::begin(kMagic), std::end(kMagic));
  put_u32(&out, static_cast<uint32_t>(item.members.size()));
  for (const StoreMember& m : item.members) {
    put_counted(&out, m.name.data(), m.name.size());
    put_u32(&out, m.flags);
    put_counted(&out, m.data.data(), m.data.size());
    put_counted(&out, m.layout.data(), m.layout.size());
  }
  put_u32(&out, store_crc32(out.data(), out.size()));
  return out;
}

bool store_item_decode(const std::vector<uint8_t>& bytes, StoreItem* out, std::string* why) {
  out->members.clear();
  if (bytes.size() < sizeof kMagic + 8 || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
    *why = "it is not an item file or it is truncated";
    return false;
  }
  Cursor check{bytes, bytes.size() - 4, bytes.size()};
  uint32_t stored_crc = 0;
  check.u32(&stored_crc);
  if (stored_crc != store_crc32(bytes.data(), bytes.size() - 4)) {
    *why = "its checksum does not match (truncated or corrupted)";
    return false;
  }
  Cursor c{bytes, sizeof kMagic, bytes.size() - 4};
  uint32_t count = 0;
  if (!c.u32(&count) || count > (c.end - c.at) / 16) {
    *why = "its member count is wrong";
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    StoreMember m;
    if (!c.counted(&m.name) || !c.u32(&m.flags) || !c.counted(&m.data) || !c.counted(&m.layout) ||
        !plain_name(m.name)) {
      *why = "member " + std::to_string(i + 1) + " is not readable";
      return false;
    }
    out->members.push_back(std::move(m));
  }
  if (c.at != c.end) {
    *why = "it has bytes after its last member";
    return false;
  }
  return true;
}

Status store_item_read(std::string_view name, StoreItem* out, bool missing_is_empty) {
  out->members.clear();
  std::filesystem::path path;
  Status s = store_item_path(name, &path);
  if (s < 0) return s;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
      if (missing_is_empty) return ST_OK;
      host_message(990, 44, {name, store_root().string()});
      return ST_NOT_FOUND;
    }
    host_message(990, 42, {name, std::string("it cannot be read: ") + std::strerror(errno)});
    return ST_STORE_IO;
  }
  // The whole file in one read.
  std::vector<uint8_t> bytes;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  if (size > 0) {
    bytes.resize(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), size);
    if (in.gcount() != size) in.setstate(std::ios::badbit);
  }
  std::string why;
  if (in.bad() || !store_item_decode(bytes, out, &why)) {
    host_message(990, 42, {name, in.bad() ? "it cannot be read" : why});
    return ST_STORE_DAMAGED;
  }
  return ST_OK;
}

Status store_item_write(std::string_view name, const StoreItem& item) {
  std::filesystem::path path;
  Status s = store_item_path(name, &path);
  if (s < 0) return s;
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) {
    host_message(990, 41, {path.parent_path().string(), ec.message()});
    return ST_STORE_IO;
  }
  return replace_file(path, store_item_encode(item), name);
}

}  // namespace qor::host
