// The host objects that a script template reads and stores its script with:
// file references by name, the flat-file input stream ("rpx",
// "stream_flatfile") and the script compiler ("rpx", "luac").
//
// The stream reads a file named by a path (relative to the current folder)
// or by a file reference. A URL is refused: nothing is fetched. The compiler
// reads a whole stream and writes a compiled Lua 5.4 chunk into a store
// member, as runs of at most kScriptRunBytes bytes, only when the host's
// COMPILED_SCRIPTS setting is on; off, it writes the text itself and warns.
// It compiles text chunks only and runs nothing.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "common/abi/media.h"
#include "common/abi/script_template.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/host.h"
#include "host/internal.h"

namespace qor::host {
namespace {

// The read buffer of a flat-file stream.
constexpr size_t kStreamReadBuffer = 1 << 16;

struct FileRefs {
  std::mutex mutex;
  std::map<std::string, std::string> paths;  // by upper-case name
};
FileRefs& filerefs() {
  static FileRefs refs;
  return refs;
}

// --- the flat-file stream

struct FlatFilePart {
  std::FILE* file;
  std::string* source;  // the file name or the reference's name, as given
  std::string* path;    // the file read or written
  int32_t by_reference;
  int32_t record_size;  // ARG_RECORD_SIZE: the most bytes a reader asks of one read
  char* read_buffer;    // the open file's buffer, freed after it is closed
  // An output file named by a folder (1870) and a name (138) instead: the
  // folder, its kind (527 a folder, 526 a file reference naming one, 0 the
  // current folder) and the name.
  std::string* folder;
  int32_t folder_kind;
  int32_t line_flag;  // 3248: records end lines (never, for these files)
  std::string* name;
  StreamHandle handle;           // 3219
  std::vector<uint8_t>* record;  // the bytes the handle's read delivers
};

HostClass*& stream_class() {
  static HostClass* cls = nullptr;
  return cls;
}

FlatFilePart* stream_part(void* object) {
  return instance_part<FlatFilePart>(object, &stream_class()->binding);
}

Status handle_read(StreamHandle* handle, uint8_t** buffer, int32_t* length, int32_t);
Status handle_write(StreamHandle* handle, const uint8_t* buffer, int32_t length, int32_t);

Status stream_create(void* first, const BindingData* data, int32_t, int32_t count,
                     ArgRecord* args) {
  std::string_view text;
  std::string_view folder;
  std::string_view name;
  bool by_reference = false;
  const bool placed = record_text(arg_find(count, args, ARG_STREAM_NAME), &name) &&
                      arg_find(count, args, ARG_STREAM_FOLDER) != nullptr;
  if (placed) record_text(arg_find(count, args, ARG_STREAM_FOLDER), &folder);
  if (!placed && !record_text(arg_find(count, args, ARG_FILE_PATH), &text)) {
    by_reference = record_text(arg_find(count, args, ARG_FILE_REF), &text);
    if (!by_reference) {
      host_message(990, 4, {std::to_string(MID_CREATE)});
      return ST_ARG_REJECTED;
    }
  }
  void* object = nullptr;
  Status s = create_through_parent(first, data, count, args, &object);
  if (s < 0) return s;
  FlatFilePart* p = instance_part<FlatFilePart>(object, data);
  try {
    p->source = new std::string(placed ? name : text);
    p->path = new std::string();
    p->record = new std::vector<uint8_t>();
    if (placed) {
      p->folder = new std::string(folder);
      p->name = new std::string(name);
    }
  } catch (const std::bad_alloc&) {
    return ST_NO_MEMORY;  // the destroy frees what was made
  }
  p->by_reference = by_reference ? 1 : 0;
  p->record_size = kStreamRecordSize;
  const ArgRecord* kind = arg_find(count, args, ARG_STREAM_FOLDER_KIND);
  p->folder_kind = kind != nullptr ? kind->as_int() : 0;
  p->handle = StreamHandle{&handle_read, &handle_write, object};
  return s;
}

void stream_close_file(FlatFilePart* p) {
  if (p->file != nullptr) std::fclose(p->file);
  p->file = nullptr;
  delete[] p->read_buffer;
  p->read_buffer = nullptr;
}

Status stream_destroy(void* object, const BindingData* data, int32_t, int32_t count,
                      ArgRecord* args) {
  FlatFilePart* p = instance_part<FlatFilePart>(object, data);
  stream_close_file(p);
  delete p->source;
  delete p->path;
  delete p->folder;
  delete p->name;
  delete p->record;
  p->source = p->path = p->folder = p->name = nullptr;
  p->record = nullptr;
  return destroy_through_parent(object, data, count, args);
}

// The path the stream reads: the file name, or the path of the reference.
Status stream_resolve(FlatFilePart* p) {
  if (p->name != nullptr) {
    // A name of one part only: a name holding a folder, or "." or "..",
    // would put the file elsewhere.
    const std::string& n = *p->name;
    if (n.empty() || n == "." || n == ".." || n.find_first_of("/\\") != std::string::npos ||
        std::any_of(n.begin(), n.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
      host_message(990, 340, {n, "the name is no plain file name"});
      return ST_ARG_REJECTED;
    }
    // The folder: a folder's name (527), the folder a file reference names
    // (526), else the current folder.
    std::string folder = ".";
    if (p->folder_kind == kOutputKindFolder && !p->folder->empty()) folder = *p->folder;
    if (p->folder_kind == kOutputKindWeb &&
        !fileref_get(std::string_view(*p->folder).substr(0, p->folder->find_last_not_of(' ') + 1),
                     &folder)) {
      host_message(990, 342, {*p->folder});
      return ST_NOT_FOUND;
    }
    *p->path = folder + "/" + n;
  } else if (p->by_reference == 0) {
    *p->path = *p->source;
  } else if (!fileref_get(
                 std::string_view(*p->source).substr(0, p->source->find_last_not_of(' ') + 1),
                 p->path)) {
    host_message(990, 342, {*p->source});
    return ST_NOT_FOUND;
  }
  if (is_url(*p->path)) {
    host_message(990, 341, {*p->path});
    return ST_ARG_REJECTED;
  }
  if (p->path->empty()) {
    host_message(990, 340, {*p->source, "no file is named"});
    return ST_NOT_FOUND;
  }
  return ST_OK;
}

// 708: {0, type 1, 'I'} opens the file for input, {0, type 1, 'O'} makes
// it anew for output (a folder that does not stand is not made).
Status stream_open(void* object, const BindingData* data, int32_t, int32_t count, ArgRecord* args) {
  FlatFilePart* p = instance_part<FlatFilePart>(object, data);
  if (count < 1 || args == nullptr || args[0].type != AT_FLAG ||
      (args[0].value.flag != static_cast<uint8_t>(kStreamInput) &&
       args[0].value.flag != static_cast<uint8_t>(kStreamOutput))) {
    host_message(990, 4, {std::to_string(MID_STREAM_OPEN)});
    return ST_ARG_REJECTED;
  }
  stream_close_file(p);
  Status s = stream_resolve(p);
  if (s < 0) return s;
  if (args[0].value.flag == static_cast<uint8_t>(kStreamOutput)) {
    p->file = std::fopen(p->path->c_str(), "wb");
    if (p->file == nullptr) {
      host_message(990, 340, {*p->path, std::strerror(errno)});
      return ST_STORE_IO;
    }
    return ST_OK;
  }
  struct stat st {};
  if (stat(p->path->c_str(), &st) != 0) {
    host_message(990, 340, {*p->path, std::strerror(errno)});
    return errno == ENOENT ? ST_NOT_FOUND : ST_STORE_IO;
  }
  if (S_ISDIR(st.st_mode)) {
    host_message(990, 340, {*p->path, "it is a folder"});
    return ST_STORE_IO;
  }
  p->file = std::fopen(p->path->c_str(), "rb");
  if (p->file == nullptr) {
    host_message(990, 340, {*p->path, std::strerror(errno)});
    return ST_STORE_IO;
  }
  // Readers ask for records that need not fall on the library's blocks: a
  // large buffer reads the file in few calls whatever the record size.
  p->read_buffer = new (std::nothrow) char[kStreamReadBuffer];
  if (p->read_buffer != nullptr) std::setvbuf(p->file, p->read_buffer, _IOFBF, kStreamReadBuffer);
  return ST_OK;
}

// 136: {504, the buffer}, {937, its size}, {939, out: the bytes read}.
// ST_END_OF_FILE with length 0 at the end of the file.
Status stream_read(void* object, const BindingData* data, int32_t, int32_t count, ArgRecord* args) {
  FlatFilePart* p = instance_part<FlatFilePart>(object, data);
  ArgRecord* buffer = arg_find(count, args, ARG_CHUNK_BUFFER);
  ArgRecord* room = arg_find(count, args, ARG_CHUNK_ROOM);
  ArgRecord* length = arg_find(count, args, ARG_CHUNK_LENGTH);
  if (buffer == nullptr || room == nullptr || length == nullptr || buffer->as_ptr() == nullptr ||
      room->as_int() <= 0) {
    host_message(990, 4, {std::to_string(MID_READ_CHUNK)});
    return ST_ARG_REJECTED;
  }
  *length = arg_int(ARG_CHUNK_LENGTH, 0);
  if (p->file == nullptr) return ST_ARG_REJECTED;
  const size_t n = std::fread(buffer->as_ptr(), 1, static_cast<size_t>(room->as_int()), p->file);
  *length = arg_int(ARG_CHUNK_LENGTH, static_cast<int32_t>(n));
  if (n > 0) return ST_OK;
  if (std::ferror(p->file) != 0) {
    host_message(990, 340, {*p->path, std::strerror(errno)});
    return ST_STORE_IO;
  }
  return ST_END_OF_FILE;
}

Status stream_close(void* object, const BindingData* data, int32_t, int32_t, ArgRecord*) {
  stream_close_file(instance_part<FlatFilePart>(object, data));
  return ST_OK;
}

// The handle's read: the next record of at most the record size into the
// stream's own buffer.
Status handle_read(StreamHandle* handle, uint8_t** buffer, int32_t* length, int32_t) {
  if (handle == nullptr || buffer == nullptr || length == nullptr) return ST_ARG_REJECTED;
  FlatFilePart* p = stream_part(handle->stream);
  *length = 0;
  if (p->file == nullptr || p->record == nullptr) return ST_ARG_REJECTED;
  p->record->resize(static_cast<size_t>(std::max(p->record_size, 1)));
  const size_t n = std::fread(p->record->data(), 1, p->record->size(), p->file);
  *buffer = p->record->data();
  *length = static_cast<int32_t>(n);
  if (n > 0) return ST_OK;
  if (std::ferror(p->file) != 0) {
    host_message(990, 340, {*p->path, std::strerror(errno)});
    return ST_STORE_IO;
  }
  return ST_END_OF_FILE;
}

Status handle_write(StreamHandle* handle, const uint8_t* buffer, int32_t length, int32_t) {
  if (handle == nullptr || length < 0 || (buffer == nullptr && length > 0)) return ST_ARG_REJECTED;
  FlatFilePart* p = stream_part(handle->stream);
  if (p->file == nullptr) return ST_ARG_REJECTED;
  if (length > 0 &&
      std::fwrite(buffer, 1, static_cast<size_t>(length), p->file) != static_cast<size_t>(length)) {
    host_message(990, 340, {*p->path, std::strerror(errno)});
    return ST_STORE_IO;
  }
  return ST_OK;
}

// 3219 (the handle's address) and 2023 (the path, once opened).
Status stream_attribute(void* object, const BindingData*, int32_t op, int32_t, ArgRecord* record) {
  if (op != OP_GET_ATTRIBUTES) return ST_ARG_REJECTED;
  FlatFilePart* p = stream_part(object);
  if (record->key == ARG_STREAM_HANDLE) {
    *record = arg_pointer(record->key, &p->handle);
  } else {
    // The stream's own text: it lives as long as the stream.
    if (p->path == nullptr) {
      *record = arg_text(record->key, "", 0);
    } else {
      *record = arg_text(record->key, p->path->data(), static_cast<uint32_t>(p->path->size()));
    }
  }
  return ST_OK;
}
constexpr MethodClosure kStreamAccessor{&stream_attribute, 0, 0};

constexpr HostMethod kStreamMethods[] = {
    {MID_CREATE, &stream_create},      {MID_DESTROY, &stream_destroy},
    {MID_STREAM_OPEN, &stream_open},   {MID_READ_CHUNK, &stream_read},
    {MID_STREAM_CLOSE, &stream_close},
};

const AttrRow kStreamAttributes[] = {
    host_attr_row(ARG_RECORD_SIZE, static_cast<int32_t>(offsetof(FlatFilePart, record_size)),
                  ATTR_PLAIN, AT_INT),
    host_attr_row(ARG_STREAM_LINE_FLAG, static_cast<int32_t>(offsetof(FlatFilePart, line_flag)),
                  ATTR_PLAIN, AT_INT),
};

// --- the script compiler

// A stream object's file name for messages.
std::string stream_name(void* stream) {
  if (stream == nullptr || stream_class() == nullptr ||
      object_class(stream) != &stream_class()->node) {
    return "script";
  }
  const FlatFilePart* p = stream_part(stream);
  return p->path != nullptr && !p->path->empty() ? *p->path : *p->source;
}

// Reads a stream to its end. A stream that keeps answering no bytes without
// ending stops the read.
Status read_all(void* stream, std::string* out) {
  constexpr int kMaxEmptyReads = 16;
  std::vector<char> buffer(64 * 1024);
  int empty = 0;
  for (;;) {
    ArgRecord args[3] = {arg_handle(ARG_CHUNK_BUFFER, buffer.data()),
                         arg_int(ARG_CHUNK_ROOM, static_cast<int32_t>(buffer.size())),
                         arg_int(ARG_CHUNK_LENGTH, 0)};
    const Status s = invoke_method(stream, nullptr, MID_READ_CHUNK, 3, args);
    if (status_is(s, ST_END_OF_FILE)) return ST_OK;
    if (s < 0) return s;
    const int32_t n = args[2].as_int();
    if (n < 0 || n > static_cast<int32_t>(buffer.size())) return ST_ARG_REJECTED;
    if (n == 0) {
      if (++empty >= kMaxEmptyReads) return ST_STREAM_STALLED;
      continue;
    }
    empty = 0;
    out->append(buffer.data(), static_cast<size_t>(n));
  }
}

Status write_runs(void* member, const std::string& bytes) {
  for (size_t at = 0; at < bytes.size(); at += kScriptRunBytes) {
    const size_t n = std::min(bytes.size() - at, static_cast<size_t>(kScriptRunBytes));
    const Status s = host_store_write(member, "*c", static_cast<int32_t>(n), bytes.data() + at);
    if (s < 0) return s;
  }
  return ST_OK;
}

int chunk_writer(lua_State*, const void* p, size_t size, void* out) {
  static_cast<std::string*>(out)->append(static_cast<const char*>(p), size);
  return 0;
}

// 4087: {5089, the stream}, {5090, the member open for writing},
// {5092, yes: leave the debugging information out of the chunk}.
Status luac_compile(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  ArgRecord* stream = arg_find(count, args, ARG_COMPILE_STREAM);
  ArgRecord* member = arg_find(count, args, ARG_COMPILE_MEMBER);
  ArgRecord* strip = arg_find(count, args, ARG_COMPILE_STRIP);
  if (stream == nullptr || member == nullptr || stream->as_ptr() == nullptr ||
      member->as_ptr() == nullptr) {
    host_message(990, 4, {std::to_string(MID_SCRIPT_COMPILE)});
    return ST_ARG_REJECTED;
  }
  std::string text;
  Status s = read_all(stream->as_ptr(), &text);
  if (s < 0) return s;
  if (!compiled_scripts_on()) {
    host_message(990, 343, {"COMPILED_SCRIPTS"});
    s = write_runs(member->as_ptr(), text);
    return s < 0 ? s : ST_STORED_AS_TEXT;
  }
  lua_State* L = luaL_newstate();
  if (L == nullptr) return ST_NO_MEMORY;
  const std::string name = stream_name(stream->as_ptr());
  const std::string chunk_name = "=" + name;
  std::string chunk;
  if (luaL_loadbufferx(L, text.data(), text.size(), chunk_name.c_str(), "t") != LUA_OK) {
    const char* why = lua_tostring(L, -1);
    host_message(990, 344, {name, why != nullptr ? why : "unknown error"});
    lua_close(L);
    return ST_SCRIPT_SYNTAX;
  }
  const int stripped = strip != nullptr && strip->type == AT_YESNO && strip->value.yesno.yes != 0;
  const int dumped = lua_dump(L, &chunk_writer, &chunk, stripped);
  lua_close(L);
  if (dumped != 0) return ST_NO_MEMORY;
  return write_runs(member->as_ptr(), chunk);
}

constexpr HostMethod kLuacMethods[] = {{MID_SCRIPT_COMPILE, &luac_compile}};

}  // namespace

// "scheme://...": a URL, which the host never fetches a script or a
// stylesheet from.
bool is_url(std::string_view text) {
  const size_t colon = text.find("://");
  return colon != std::string_view::npos && text_has_url_scheme(text.substr(0, colon + 1));
}

void fileref_set(std::string_view name, std::string_view path) {
  std::lock_guard lock(filerefs().mutex);
  if (path.empty()) {
    filerefs().paths.erase(upper(name));
  } else {
    filerefs().paths[upper(name)] = std::string(path);
  }
}

void filerefs_clear() {
  std::lock_guard lock(filerefs().mutex);
  filerefs().paths.clear();
}

bool fileref_get(std::string_view name, std::string* out) {
  std::lock_guard lock(filerefs().mutex);
  auto it = filerefs().paths.find(upper(name));
  if (it == filerefs().paths.end()) return false;
  *out = it->second;
  return true;
}

void script_classes_start() {
  stream_class() =
      host_class_define({"RPX", "STREAM_FLATFILE", "RPX.RPX", sizeof(FlatFilePart), kStreamMethods,
                         static_cast<uint32_t>(std::size(kStreamMethods)), kStreamAttributes,
                         static_cast<uint32_t>(std::size(kStreamAttributes))});
  for (int16_t key : {ARG_STREAM_HANDLE, ARG_STREAM_PATH}) {
    stream_class()->attributes.push_back(
        host_attr_row(key, -1, ATTR_PLAIN, key == ARG_STREAM_HANDLE ? AT_POINTER : AT_TEXT));
    stream_class()->accessors[key] = &kStreamAccessor;
  }
  host_class_define(
      {"RPX", "LUAC", "RPX.RPX", 0, kLuacMethods, static_cast<uint32_t>(std::size(kLuacMethods))});
}

}  // namespace qor::host
