// What a spreadsheet's scripted tagset ("rpx"/"luatagset") writes its
// package with: `zip.open()` (the body file's package, built under a
// temporary name beside it and renamed into place by close()), entries from
// texts and spools, and `xml.escape`. Spools and entries are kept in memory
// while the package's bytes in memory stay within a fixed total; past it
// they go to files in the driver's temporary directory, so memory stays
// flat and a workbook of many small sheets makes no file per sheet. Every
// function raises a Lua error on bad input; no path comes from the script.
#include "host/lua_package.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <string_view>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "common/abi/script_oda.h"
#include "common/invoke.h"
#include "host/document/document.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/output/output.h"

namespace qor::host {
namespace {

constexpr char kPackageMeta[] = "qor.package";
constexpr char kSpoolMeta[] = "qor.spool";
// The registry's set of files the run's image events named (path -> true).
constexpr char kNamedFiles[] = "qor.package.files";
constexpr size_t kCopyBlock = 1 << 16;
// The bytes a package keeps in memory (spools and entries together).
constexpr size_t kMemoryLimit = size_t{2} << 20;

// What a package shares with its spools, which may outlive it: the bytes
// in memory, the folder of the files and the spool files made there.
struct Budget {
  size_t used = 0;
  std::string folder;
  std::vector<std::string> paths;  // removed with the package
  bool take(size_t n) {
    if (n > kMemoryLimit - used) return false;
    used += n;
    return true;
  }
  void give(size_t n) { used -= std::min(n, used); }
};

// A spool's bytes: in `bytes` while the budget allows, else in its file.
struct Spool {
  std::shared_ptr<Budget> budget;
  std::string bytes;
  std::string path;
  std::FILE* file = nullptr;
  bool added = false;  // its bytes are part of an entry: no more writes
  bool open() const { return !added; }
};

// One entry: its name, and its bytes in memory or in a file.
struct Entry {
  std::string name;
  std::string bytes;
  std::string file;      // non-empty: the bytes are this file's
  bool stored = false;   // kept as they are (a picture's bytes)
  bool spooled = false;  // made from spools: owner-only mode, wherever kept
};

struct Package {
  std::shared_ptr<Budget> budget = std::make_shared<Budget>();
  std::string target;         // the body file
  std::string content_types;  // the driver's name of the content-types part
  std::string temp;           // the package while it is built
  std::vector<Entry> entries;
  std::set<std::string> names;
  std::vector<std::string> files;  // made for entries; removed with the package
  bool closed = false;
};

void package_discard(Package* p) {
  for (const std::string& f : p->budget->paths) ::unlink(f.c_str());
  p->budget->paths.clear();
  for (const std::string& f : p->files) ::unlink(f.c_str());
  p->files.clear();
  if (!p->closed && !p->temp.empty()) ::unlink(p->temp.c_str());
  p->temp.clear();
}

Package* check_package(lua_State* L, int index) {
  auto** p = static_cast<Package**>(luaL_checkudata(L, index, kPackageMeta));
  if (*p == nullptr) luaL_error(L, "the package is gone");
  return *p;
}

Spool* check_spool(lua_State* L, int index) {
  return static_cast<Spool*>(luaL_checkudata(L, index, kSpoolMeta));
}

// A spool's file closes with it; the package removes the file.
int spool_gc(lua_State* L) {
  Spool* s = check_spool(L, 1);
  if (s->file != nullptr) std::fclose(s->file);
  if (s->budget != nullptr) s->budget->give(s->bytes.size());
  s->~Spool();
  return 0;
}

int package_gc(lua_State* L) {
  auto** p = static_cast<Package**>(luaL_checkudata(L, 1, kPackageMeta));
  if (*p != nullptr) {
    package_discard(*p);
    delete *p;
    *p = nullptr;
  }
  return 0;
}

// A file made exclusively in `folder` ("<folder>/.<stem>-XXXXXX").
bool temp_file(const std::string& folder, const char* stem, std::string* path, int* fd) {
  std::string pattern = folder + "/." + stem + "-XXXXXX";
  const int f = ::mkstemp(pattern.data());
  if (f < 0) return false;
  *path = pattern;
  *fd = f;
  return true;
}

// Entry names: relative, "/"-separated, without "\" or "..", unique.
const char* name_fault(std::string_view name, const std::set<std::string>& taken) {
  if (name.empty()) return "is empty";
  if (name.front() == '/') return "is not relative";
  if (name.find('\\') != std::string_view::npos) return "holds a \"\\\"";
  for (size_t at = 0; at <= name.size();) {
    const size_t slash = std::min(name.find('/', at), name.size());
    const std::string_view part = name.substr(at, slash - at);
    if (part == "..") return "holds \"..\"";
    if (part.empty() || part == ".") return "holds an empty or \".\" part";
    at = slash + 1;
  }
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 0x20) return "holds a control character";
  }
  if (taken.count(std::string(name)) != 0) return "is taken";
  return nullptr;
}

bool copy_file_into(std::FILE* to, const std::string& from) {
  std::FILE* in = std::fopen(from.c_str(), "rb");
  if (in == nullptr) return false;
  char block[kCopyBlock];
  bool ok = true;
  for (size_t n; (n = std::fread(block, 1, sizeof block, in)) > 0;) {
    if (std::fwrite(block, 1, n, to) != n) {
      ok = false;
      break;
    }
  }
  ok = ok && std::ferror(in) == 0;
  std::fclose(in);
  return ok;
}

// A spool's bytes moved from memory into its own file, which takes its
// writes from then on.
bool spool_spill(Spool* s) {
  int fd = -1;
  if (!temp_file(s->budget->folder, "spool", &s->path, &fd)) return false;
  s->budget->paths.push_back(s->path);
  s->file = ::fdopen(fd, "wb");
  if (s->file == nullptr) {
    ::close(fd);
    s->path.clear();
    return false;
  }
  if (std::fwrite(s->bytes.data(), 1, s->bytes.size(), s->file) != s->bytes.size()) return false;
  s->budget->give(s->bytes.size());
  std::string().swap(s->bytes);
  return true;
}

// The bytes of a spool going into an entry: no more writes; its file (if
// it has one) closed.
bool spool_take(Spool* s) {
  s->added = true;
  if (s->file == nullptr) return true;
  const bool ok = std::fclose(s->file) == 0;
  s->file = nullptr;
  return ok;
}

size_t spool_size(const Spool* s) {
  if (s->file == nullptr) return s->bytes.size();
  const long at = std::ftell(s->file);
  return at > 0 ? static_cast<size_t>(at) : 0;
}

// The package of argument 1, still open.
Package* open_package(lua_State* L) {
  Package* p = check_package(L, 1);
  if (p->closed) luaL_error(L, "the package is closed");
  return p;
}

// Argument 2: the name of a new entry (a Lua error when it may not be one).
std::string_view new_entry_name(lua_State* L, const Package* p) {
  size_t length = 0;
  const char* name = luaL_checklstring(L, 2, &length);
  const std::string_view n(name, length);
  if (const char* fault = name_fault(n, p->names)) {
    luaL_error(L, "the entry name \"%s\" %s", name, fault);
  }
  return n;
}

// pkg:add(name, piece...): a deflated entry of texts and spools in order.
int package_add(lua_State* L) {
  Package* p = open_package(L);
  const std::string_view n = new_entry_name(L, p);
  const int top = lua_gettop(L);
  // Texts (numbers read as Lua writes them) and spools; the bytes the
  // entry adds to memory, and whether a spool's bytes are in a file.
  const auto is_text = [L](int i) {
    return lua_type(L, i) == LUA_TSTRING || lua_type(L, i) == LUA_TNUMBER;
  };
  size_t text_bytes = 0, spool_bytes = 0;
  bool spool_files = false, spools = false;
  for (int i = 3; i <= top; ++i) {
    if (is_text(i)) {
      size_t k = 0;
      lua_tolstring(L, i, &k);
      text_bytes += k;
      continue;
    }
    Spool* s = check_spool(L, i);
    if (!s->open()) return luaL_error(L, "a spool goes into one entry only");
    spools = true;
    spool_bytes += spool_size(s);
    spool_files = spool_files || s->file != nullptr;
  }
  Entry e;
  e.name.assign(n);
  e.spooled = spools;
  if (top == 3 && !is_text(3)) {
    // One spool: its bytes, or its own file, are the entry's.
    Spool* s = check_spool(L, 3);
    if (!spool_take(s)) return luaL_error(L, "a spool could not be written");
    if (!s->path.empty()) {
      e.file = s->path;
    } else {
      e.bytes.swap(s->bytes);
    }
  } else if (!spool_files && p->budget->take(text_bytes)) {
    // In memory: the spools' bytes are already counted.
    e.bytes.reserve(text_bytes + spool_bytes);
    for (int i = 3; i <= top; ++i) {
      if (is_text(i)) {
        size_t k = 0;
        const char* piece = lua_tolstring(L, i, &k);
        e.bytes.append(piece, k);
      } else {
        Spool* s = check_spool(L, i);
        spool_take(s);
        e.bytes += s->bytes;
        std::string().swap(s->bytes);
      }
    }
  } else {
    std::string path;
    int fd = -1;
    if (!temp_file(p->budget->folder, "entry", &path, &fd)) {
      return luaL_error(L, "no file for the entry \"%s\"", e.name.c_str());
    }
    p->files.push_back(path);
    std::FILE* out = ::fdopen(fd, "wb");
    if (out == nullptr) {
      ::close(fd);
      return luaL_error(L, "no file for the entry \"%s\"", e.name.c_str());
    }
    bool ok = true;
    for (int i = 3; i <= top && ok; ++i) {
      if (is_text(i)) {
        size_t k = 0;
        const char* piece = lua_tolstring(L, i, &k);
        ok = std::fwrite(piece, 1, k, out) == k;
        continue;
      }
      Spool* s = check_spool(L, i);
      ok = spool_take(s);
      if (!s->path.empty()) {
        ok = ok && copy_file_into(out, s->path);
      } else {
        ok = ok && std::fwrite(s->bytes.data(), 1, s->bytes.size(), out) == s->bytes.size();
        p->budget->give(s->bytes.size());
        std::string().swap(s->bytes);
      }
    }
    ok = std::fclose(out) == 0 && ok;
    if (!ok) return luaL_error(L, "the entry \"%s\" could not be written", e.name.c_str());
    e.file = path;
  }
  p->names.insert(e.name);
  p->entries.push_back(std::move(e));
  return 0;
}

// Whether the run may put `path` into its package: a file an image event
// named (and the host's picture limit allows), or one under the driver's
// temporary directory.
bool file_addable(lua_State* L, const Package* p, const char* path) {
  bool named = false;
  if (lua_getfield(L, LUA_REGISTRYINDEX, kNamedFiles) == LUA_TTABLE) {
    named = lua_getfield(L, -1, path) == LUA_TBOOLEAN;
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  if (named && picture_path_readable(path)) return true;
  return path_under(p->budget->folder, path);
}

// pkg:add_file(name, path): a stored entry of a file's bytes (pictures are
// packed already). A path the run may not add is an error; a file that
// cannot be read answers nil and why, so the tagset can go on without it.
// No C++ object with a destructor lives across a call that may raise.
int package_add_file(lua_State* L) {
  Package* p = open_package(L);
  const std::string_view n = new_entry_name(L, p);
  size_t length = 0;
  const char* path = luaL_checklstring(L, 3, &length);
  if (length == 0 || std::strlen(path) != length || !file_addable(L, p, path)) {
    return luaL_error(L, "the file \"%s\" is not one this run may add", path);
  }
  struct stat info {};
  std::FILE* probe = std::fopen(path, "rb");
  const bool readable =
      probe != nullptr && ::fstat(::fileno(probe), &info) == 0 && S_ISREG(info.st_mode);
  if (probe != nullptr) std::fclose(probe);
  if (!readable) {
    lua_pushnil(L);
    lua_pushfstring(L, "the file \"%s\" cannot be read", path);
    return 2;
  }
  Entry e;
  e.name.assign(n);
  e.file.assign(path, length);
  e.stored = true;
  p->names.insert(e.name);
  p->entries.push_back(std::move(e));
  lua_pushboolean(L, 1);
  return 1;
}

// pkg:spool(): bytes that entries take, kept in memory until the package's
// total is reached, then in a file of the temporary directory.
int package_spool(lua_State* L) {
  Package* p = check_package(L, 1);
  if (p->closed) return luaL_error(L, "the package is closed");
  auto* s = new (lua_newuserdatauv(L, sizeof(Spool), 0)) Spool();
  luaL_setmetatable(L, kSpoolMeta);
  s->budget = p->budget;
  return 1;
}

// spool:write(text...): texts (and numbers, as Lua writes them) appended.
int spool_write(lua_State* L) {
  Spool* s = check_spool(L, 1);
  if (!s->open()) return luaL_error(L, "the spool is in an entry: it takes no more text");
  const int top = lua_gettop(L);
  for (int i = 2; i <= top; ++i) {
    size_t k = 0;
    const char* piece = luaL_checklstring(L, i, &k);
    if (s->file == nullptr && !s->budget->take(k) && !spool_spill(s)) {
      return luaL_error(L, "no file for a spool");
    }
    if (s->file == nullptr) {
      s->bytes.append(piece, k);
    } else if (std::fwrite(piece, 1, k, s->file) != k) {
      return luaL_error(L, "a spool could not be written");
    }
  }
  return 0;
}

// Entry times: the run's time, or a fixed one under GENERIC.
time_t entry_time() {
  return generic_option_on() ? static_cast<time_t>(315532800) : std::time(nullptr);
}

// pkg:close(): the entries written, deflated, and the package renamed onto
// the body file.
int package_close(lua_State* L) {
  Package* p = check_package(L, 1);
  if (p->closed) return luaL_error(L, "the package is closed");
  int error = 0;
  zip_t* z = zip_open(p->temp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (z == nullptr) return luaL_error(L, "the package could not be made");
  const time_t when = entry_time();
  const char* failed = nullptr;
  for (Entry& e : p->entries) {
    zip_source_t* src = nullptr;
    if (e.file.empty()) {
      src = zip_source_buffer(z, e.bytes.data(), e.bytes.size(), 0);
    } else {
      src = zip_source_file(z, e.file.c_str(), 0, -1);
    }
    if (src == nullptr) {
      failed = e.name.c_str();
      break;
    }
    const zip_int64_t index = zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(src);
      failed = e.name.c_str();
      break;
    }
    zip_set_file_compression(z, static_cast<zip_uint64_t>(index),
                             e.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, e.stored ? 0 : 6);
    zip_file_set_mtime(z, static_cast<zip_uint64_t>(index), when, 0);
    // A spooled entry has the mode of a spool file whether or not its
    // bytes went to one, so where they were kept never shows.
    if (e.spooled && e.file.empty()) {
      zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                       static_cast<zip_uint32_t>(S_IFREG | S_IRUSR | S_IWUSR)
                                           << 16);
    }
  }
  if (failed != nullptr) {
    zip_discard(z);
    return luaL_error(L, "the entry \"%s\" could not be added", failed);
  }
  if (zip_close(z) != 0) {
    const std::string why = zip_strerror(z);
    zip_discard(z);
    return luaL_error(L, "the package could not be written: %s", why.c_str());
  }
  // The workbook gets the mode any new file of the run gets.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::chmod(p->temp.c_str(), 0666 & ~mask);
  if (std::rename(p->temp.c_str(), p->target.c_str()) != 0) {
    return luaL_error(L, "the package could not be put in place: %s", std::strerror(errno));
  }
  p->closed = true;
  p->entries.clear();
  package_discard(p);
  lua_pushstring(L, p->target.c_str());
  return 1;
}

// pkg:content_types(): the name the driver gives the content-types part.
int package_content_types(lua_State* L) {
  Package* p = check_package(L, 1);
  if (p->content_types.empty()) return luaL_error(L, "the destination names no content-types part");
  lua_pushlstring(L, p->content_types.data(), p->content_types.size());
  return 1;
}

// zip.open(): the package of the body file of the runner's driver.
int zip_open_package(lua_State* L) {
  void* driver = lua_touserdata(L, lua_upvalueindex(1));
  auto document_of = reinterpret_cast<PackageDocumentFn>(lua_touserdata(L, lua_upvalueindex(2)));
  void* document = document_of != nullptr ? document_of(L) : nullptr;
  const GendocOdaPart* g = driver != nullptr ? driver_part(driver) : nullptr;
  if (document == nullptr && g != nullptr) document = g->document;
  std::string target;
  if (document != nullptr)
    target = document_stream_path(document, document_part(document)->file_kind);
  if (target.empty()) return luaL_error(L, "the destination has no body file");
  std::string folder;
  ArgRecord temp = arg_text(ARG_TEMP_DIRECTORY, nullptr, 0);
  std::string_view text;
  if (object_get_attributes(driver, 1, &temp) >= 0 && record_text(&temp, &text))
    folder.assign(text);
  if (folder.empty()) return luaL_error(L, "the destination has no temporary directory");
  auto** slot = static_cast<Package**>(lua_newuserdatauv(L, sizeof(Package*), 0));
  *slot = nullptr;
  luaL_setmetatable(L, kPackageMeta);
  auto* p = new Package();
  *slot = p;
  p->target = target;
  p->budget->folder = folder;
  ArgRecord part = arg_text(ARG_CONTENT_TYPES_PART, nullptr, 0);
  if (object_get_attributes(driver, 1, &part) >= 0 && record_text(&part, &text)) {
    p->content_types.assign(text);
  }
  // Built beside the body file, so that the rename is one step.
  const size_t slash = target.rfind('/');
  const std::string beside = slash == std::string::npos ? "." : target.substr(0, slash);
  int fd = -1;
  if (!temp_file(beside, "package", &p->temp, &fd)) {
    return luaL_error(L, "the package's temporary file could not be made");
  }
  ::close(fd);
  return 1;
}

// --- xml.escape

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

void put_hex_escape(std::string* out, uint32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "_x%04X_", c);
  out->append(text);
}

// The next character of UTF-8 text; an invalid byte reads as U+FFFD.
uint32_t next_char(std::string_view s, size_t* i) {
  const auto b = static_cast<unsigned char>(s[*i]);
  int n = 0;
  uint32_t c = 0;
  if (b < 0x80) {
    ++*i;
    return b;
  }
  if ((b & 0xE0) == 0xC0) {
    n = 1, c = b & 0x1F;
  } else if ((b & 0xF0) == 0xE0) {
    n = 2, c = b & 0x0F;
  } else if ((b & 0xF8) == 0xF0) {
    n = 3, c = b & 0x07;
  } else {
    ++*i;
    return 0xFFFD;
  }
  if (*i + static_cast<size_t>(n) >= s.size()) {
    ++*i;
    return 0xFFFD;
  }
  for (int k = 1; k <= n; ++k) {
    const auto f = static_cast<unsigned char>(s[*i + static_cast<size_t>(k)]);
    if ((f & 0xC0) != 0x80) {
      ++*i;
      return 0xFFFD;
    }
    c = (c << 6) | (f & 0x3F);
  }
  constexpr uint32_t kMinimum[4] = {0, 0x80, 0x800, 0x10000};
  if (c < kMinimum[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++*i;
    return 0xFFFD;
  }
  *i += static_cast<size_t>(n) + 1;
  return c;
}

// Whether the character at `i` is written as _xHHHH_ (so that a "_xHHHH"
// before it would read as an escape).
bool hex_escaped(std::string_view text, size_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  if (c < 0x20) return c != '\t' && c != '\n' && c != '\r';
  return text.compare(i, 3, "\xEF\xBF\xBE") == 0 || text.compare(i, 3, "\xEF\xBF\xBF") == 0;
}

}  // namespace

std::string package_xml_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '"') {
      out += "&quot;";
    } else if (c == '_' && i + 6 < text.size() && text[i + 1] == 'x' && is_hex(text[i + 2]) &&
               is_hex(text[i + 3]) && is_hex(text[i + 4]) && is_hex(text[i + 5]) &&
               (text[i + 6] == '_' || hex_escaped(text, i + 6))) {
      // A literal escape-like text keeps its meaning: its "_" is escaped.
      out += "_x005F_";
      ++i;
      continue;
    } else if (static_cast<unsigned char>(c) >= 0x80) {
      const size_t start = i;
      const uint32_t u = next_char(text, &i);
      if (u == 0xFFFE || u == 0xFFFF) {
        put_hex_escape(&out, u);
      } else if (u == 0xFFFD && !(i - start == 3 && text.compare(start, 3, "\xEF\xBF\xBD") == 0)) {
        out += "\xEF\xBF\xBD";
      } else {
        out.append(text.substr(start, i - start));
      }
      continue;
    } else if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') {
      put_hex_escape(&out, static_cast<unsigned char>(c));
    } else {
      out.push_back(c);
    }
    ++i;
  }
  return out;
}

namespace {

int xml_escape_lua(lua_State* L) {
  size_t length = 0;
  const char* text = luaL_checklstring(L, 1, &length);
  const std::string out = package_xml_escape(std::string_view(text, length));
  lua_pushlstring(L, out.data(), out.size());
  return 1;
}

}  // namespace

void lua_package_file_named(lua_State* L, std::string_view path) {
  if (path.empty()) return;
  if (lua_getfield(L, LUA_REGISTRYINDEX, kNamedFiles) != LUA_TTABLE) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, kNamedFiles);
  }
  lua_pushlstring(L, path.data(), path.size());
  lua_pushboolean(L, 1);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

void lua_package_open(lua_State* L, void* driver, PackageDocumentFn document_of) {
  luaL_newmetatable(L, kPackageMeta);
  lua_pushcfunction(L, &package_gc);
  lua_setfield(L, -2, "__gc");
  lua_newtable(L);
  lua_pushcfunction(L, &package_add);
  lua_setfield(L, -2, "add");
  lua_pushcfunction(L, &package_add_file);
  lua_setfield(L, -2, "add_file");
  lua_pushcfunction(L, &package_spool);
  lua_setfield(L, -2, "spool");
  lua_pushcfunction(L, &package_close);
  lua_setfield(L, -2, "close");
  lua_pushcfunction(L, &package_content_types);
  lua_setfield(L, -2, "content_types");
  lua_setfield(L, -2, "__index");
  lua_pushboolean(L, 0);
  lua_setfield(L, -2, "__metatable");
  lua_pop(L, 1);
  luaL_newmetatable(L, kSpoolMeta);
  lua_pushcfunction(L, &spool_gc);
  lua_setfield(L, -2, "__gc");
  lua_newtable(L);
  lua_pushcfunction(L, &spool_write);
  lua_setfield(L, -2, "write");
  lua_setfield(L, -2, "__index");
  lua_pushboolean(L, 0);
  lua_setfield(L, -2, "__metatable");
  lua_pop(L, 1);
  lua_newtable(L);
  lua_pushlightuserdata(L, driver);
  lua_pushlightuserdata(L, reinterpret_cast<void*>(document_of));
  lua_pushcclosure(L, &zip_open_package, 2);
  lua_setfield(L, -2, "open");
  lua_setglobal(L, "zip");
  lua_newtable(L);
  lua_pushcfunction(L, &xml_escape_lua);
  lua_setfield(L, -2, "escape");
  lua_setglobal(L, "xml");
}

}  // namespace qor::host
