// TEMPLATE.SCRIPT: a script (a scripted tagset's Lua text) kept in the
// template store. The definition names where the script comes from
// (IMPORT_FILENAME or IMPORT_FILEREF); the store copies it into the member
// "__NAME__" of the template's own item, as runs of at most 256 bytes or,
// with BINARY, as what the host's script compiler writes there. After a
// load the template hands the script out run by run (136) and lists it line
// by line as its source (1810).
#include "template/compile/template_script.h"

#include <cstring>
#include <string>

#include "common/abi/script_template.h"
#include "common/abi/store.h"
#include "common/abi/template_part.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "script_grammar.h"
#include "template/compile/template_completion.h"
#include "template/compile/template_family.h"
#include "template/compile/template_pool.h"
#include "template/compile/template_shared.h"

namespace qor::tmpl {

namespace {

constexpr char kTypeName[] = "Base.Template.SCRIPT";
// The separator that host_store_member_text puts around the member path.
constexpr char kPathSeparator[] = "\\";
// A stream that answers no bytes this many times running ends the copy.
constexpr int kMaxEmptyReads = 16;

constexpr int32_t kOffsetMember =
    static_cast<int32_t>(sizeof(TemplatePart) + offsetof(ScriptPart, member_name));
constexpr int32_t kOffsetPath =
    static_cast<int32_t>(sizeof(TemplatePart) + offsetof(ScriptPart, member_path));
constexpr int32_t kOffsetEntry =
    static_cast<int32_t>(sizeof(TemplatePart) + offsetof(ScriptPart, entry_name));
constexpr int32_t kOffsetLibrary =
    static_cast<int32_t>(sizeof(TemplatePart) + offsetof(ScriptPart, library_name));

constexpr AttrSpec kAttributes[] = {
    {ATTR_SCRIPT_BINARY, -1, ATTR_PLAIN, AT_YESNO, kScriptBinaryBit},
    {ATTR_SCRIPT_MEMBER, kOffsetMember, ATTR_OWNED, AT_TEXT},
    {ATTR_SCRIPT_PATH, kOffsetPath, ATTR_OWNED, AT_TEXT},
    {ATTR_SCRIPT_ENTRY, kOffsetEntry, ATTR_OWNED, AT_TEXT},
    {ATTR_SCRIPT_LIBRARY, kOffsetLibrary, ATTR_OWNED, AT_TEXT},
};
static_assert(row_count(kAttributes) == 5);

ScriptPart* script_part(void* instance, const BindingData* data) {
  return reinterpret_cast<ScriptPart*>(instance_part<uint8_t>(instance, data) +
                                       sizeof(TemplatePart));
}

TemplatePart* base_part(void* instance, const BindingData* data) {
  return instance_part<TemplatePart>(instance, data);
}

std::string text_of(const OwnedText& t) {
  return t.address != nullptr ? std::string(t.address, t.length) : std::string();
}

Status set_text(void* instance, int16_t key, const char* text, size_t length) {
  ArgRecord r = arg_text(key, text, static_cast<uint32_t>(length));
  return object_set_attributes(instance, 1, &r);
}

// A string attribute of the template's attribute list (empty when unset or
// not a string value, such as a variable's reference).
std::string string_attribute(void* instance, int16_t key) {
  ArgRecord r = arg_empty(key);
  object_get_attributes(instance, 1, &r);
  if (r.type != AT_STRING || r.as_ptr() == nullptr) return {};
  return string_text(static_cast<const HostString*>(r.as_ptr()));
}

// Forgets the item handle when it is the caller's, closes it when it is ours;
// the member path and member under it end with it.
Status release_root(ScriptPart* p) {
  Status s = ST_OK;
  if (p->root_member != nullptr && p->root_borrowed == 0) {
    s = host_store_close(p->root_member, STORE_CLOSE_KEEP);
  }
  p->root_member = nullptr;
  p->root_borrowed = 0;
  p->script_member = nullptr;
  p->inner_member = nullptr;
  return s;
}

// --- compile

Status template_script_compile(void* instance, const BindingData* data, int32_t, int32_t count,
                               ArgRecord* args) {
  const TemplateTraceScope scope(instance);
  return compile_with_setting_off(instance, data, reinterpret_cast<void*>(&template_script_grammar),
                                  count, args);
}

// --- where the script lives

// 163: a store handle names the store a following save writes to; any other
// argument is a dotted-name search, which the parent answers.
Status template_script_note_target(void* instance, const BindingData* data, int32_t, int32_t count,
                                   ArgRecord* args) {
  const TemplateTraceScope scope(instance);
  if (count >= 1 && args != nullptr && args[0].type == AT_HANDLE) {
    script_part(instance, data)->inner_member = args[0].as_ptr();
    return ST_OK;
  }
  return invoke_method(instance, data->parent, MID_FIND_DOTTED, count, args);
}

// 326: argument 0 is the store item the save writes.
Status template_script_save_to_store(void* instance, const BindingData* data, int32_t,
                                     int32_t count, ArgRecord* args) {
  const TemplateTraceScope scope(instance);
  ScriptPart* p = script_part(instance, data);
  if (count >= 1 && args != nullptr) p->inner_member = args[0].as_ptr();
  const Status s = invoke_method(instance, data->parent, MID_SAVE_TO_STORE, count, args);
  // The item belongs to the caller, who closes it.
  if (p->root_borrowed != 0) release_root(p);
  p->inner_member = nullptr;
  return s;
}

// 5053: the member name, path, entry and library of the script, from the
// template's name and the store handle in inner_member.
Status template_script_locate(void* instance, const BindingData* data, int32_t, int32_t,
                              ArgRecord*) {
  const TemplateTraceScope scope(instance);
  ScriptPart* p = script_part(instance, data);
  const std::string name = "__" + string_attribute(instance, ARG_NAME) + "__";
  Status s = set_text(instance, ATTR_SCRIPT_MEMBER, name.data(), name.size());
  if (s < 0) return s;
  StoreMemberInfo info{};
  s = host_store_member_text(p->inner_member, kPathSeparator,
                             static_cast<int32_t>(sizeof kPathSeparator - 1), MEMBER_TEXT_LOCATION,
                             &info);
  if (s < 0) return s;
  const size_t separators = 2 * (sizeof kPathSeparator - 1);
  const size_t path_length = info.path_length > static_cast<int32_t>(separators)
                                 ? static_cast<size_t>(info.path_length) - separators
                                 : 0;
  s = set_text(instance, ATTR_SCRIPT_PATH, info.path + (sizeof kPathSeparator - 1), path_length);
  if (s >= 0)
    s = set_text(instance, ATTR_SCRIPT_ENTRY, info.entry, static_cast<size_t>(info.entry_length));
  size_t library_length = info.library_length > 0 ? static_cast<size_t>(info.library_length) : 0;
  while (library_length > 0 && info.library[library_length - 1] == ' ') --library_length;
  if (s >= 0) s = set_text(instance, ATTR_SCRIPT_LIBRARY, info.library, library_length);
  if (s < 0) return s;
  if (p->root_member != info.root) release_root(p);
  p->root_member = info.root;
  p->root_borrowed = 1;
  p->inner_member = nullptr;
  return ST_OK;
}

// 708: opens the entry (unless open), the member path and the script
// member, for reading ({708, 1} or no argument) or for writing ({708, 8}).
Status template_script_open(void* instance, const BindingData* data, int32_t, int32_t count,
                            ArgRecord* args) {
  const TemplateTraceScope scope(instance);
  ScriptPart* p = script_part(instance, data);
  const ArgRecord* access_record = arg_find(count, args, ARG_OPEN_ACCESS);
  const int32_t access = access_record != nullptr ? access_record->as_int() : STORE_READ;
  const std::string library = text_of(p->library_name);
  const std::string entry =
      library.empty() ? text_of(p->entry_name) : library + "." + text_of(p->entry_name);
  const std::string path = text_of(p->member_path);
  const std::string member = text_of(p->member_name);
  Status s = ST_OK;
  if (p->root_member == nullptr) {
    s = host_store_open(nullptr, &p->root_member, entry.data(), static_cast<int32_t>(entry.size()),
                        0, STORE_OPEN_ENTRY, access, nullptr);
    if (s < 0) {
      p->root_member = nullptr;
      return s;
    }
    p->root_borrowed = 0;
    if (p->chunk_buffer == nullptr) {
      p->chunk_buffer =
          static_cast<uint8_t*>(template_alloc(base_part(instance, data), kScriptRunBytes, 0));
      if (p->chunk_buffer == nullptr) return ST_NO_MEMORY;
      p->chunk_capacity = kScriptRunBytes;
    }
  }
  if (p->inner_member != nullptr) host_store_close(p->inner_member, STORE_CLOSE_KEEP);
  p->inner_member = nullptr;
  p->script_member = nullptr;
  s = host_store_open(p->root_member, &p->inner_member, path.data(),
                      static_cast<int32_t>(path.size()), 0, STORE_OPEN_PATH, access, nullptr);
  if (s < 0) {
    p->inner_member = nullptr;
    return s;
  }
  s = host_store_open(p->inner_member, &p->script_member, member.data(),
                      static_cast<int32_t>(member.size()), 0, STORE_OPEN_MEMBER, access, nullptr);
  if (s < 0) p->script_member = nullptr;
  return s;
}

// --- store

Status new_object(const char* family, const char* class_name, int32_t extra_count,
                  const ArgRecord* extra, void** out) {
  ArgRecord args[5] = {arg_text(ARG_FAMILY, family), arg_text(ARG_CLASS, class_name),
                       arg_object(ARG_OUT_OBJECT, nullptr)};
  for (int32_t i = 0; i < extra_count && i < 2; ++i) args[3 + i] = extra[i];
  const Status s =
      invoke_method(host_class_manager(), nullptr, MID_NEW_OBJECT, 3 + extra_count, args);
  if (s < 0) return s;
  *out = args[2].as_ptr();
  return *out != nullptr ? s : ST_CREATE_FAILED;
}

// Copies the stream into the script member as runs of at most 256 bytes.
Status copy_text(void* stream, void* member) {
  uint8_t buffer[kScriptRunBytes];
  int empty = 0;
  for (;;) {
    ArgRecord args[3] = {arg_handle(ARG_CHUNK_BUFFER, buffer),
                         arg_int(ARG_CHUNK_ROOM, kScriptRunBytes), arg_int(ARG_CHUNK_LENGTH, 0)};
    const Status s = invoke_method(stream, nullptr, MID_READ_CHUNK, 3, args);
    if (status_is(s, ST_END_OF_FILE)) return ST_OK;
    if (s != ST_OK) return s < 0 ? s : ST_STORE_FAILED;
    const int32_t n = args[2].as_int();
    if (n < 0 || n > kScriptRunBytes) return ST_STORE_FAILED;
    if (n == 0) {
      // A stream that keeps answering nothing would hold the copy for ever.
      if (++empty >= kMaxEmptyReads) return ST_STREAM_STALLED;
      continue;
    }
    empty = 0;
    const Status w = host_store_write(member, "*c", n, buffer);
    if (w < 0) return w;
  }
}

// The script compiler writes the chunk; the member is then marked binary.
// With compiled scripts not allowed it stores the text itself.
Status compile_into(void* stream, void* member) {
  void* luac = nullptr;
  Status s = new_object("rpx", "luac", 0, nullptr, &luac);
  if (s < 0) return s;
  ArgRecord args[3] = {arg_object(ARG_COMPILE_STREAM, stream),
                       arg_handle(ARG_COMPILE_MEMBER, member), arg_yesno(ARG_COMPILE_STRIP, true)};
  s = invoke_method(luac, nullptr, MID_SCRIPT_COMPILE, 3, args);
  destroy_object(luac);
  if (s != ST_OK) return s < 0 ? s : ST_OK;
  const int32_t one = 1;
  return host_store_attach(member, kStoreBinaryMarker,
                           static_cast<int32_t>(sizeof kStoreBinaryMarker - 1), 0,
                           STORE_ATTACH_FLAG, 1, &one);
}

Status copy_script(void* instance, const BindingData* data, bool binary, const std::string& source,
                   bool by_reference) {
  TemplatePart* part = base_part(instance, data);
  ScriptPart* p = script_part(instance, data);
  ArgRecord named[2] = {arg_text(by_reference ? ARG_FILE_REF : ARG_FILE_PATH, source.data(),
                                 static_cast<uint32_t>(source.size())),
                        arg_handle(ARG_STREAM_POOL, part->memory_context)};
  void* stream = nullptr;
  Status s = new_object("rpx", "stream_flatfile", 2, named, &stream);
  if (s < 0) return s;
  ArgRecord mode = arg_flag(0, static_cast<uint8_t>(kStreamInput));
  s = invoke_method(stream, nullptr, MID_STREAM_OPEN, 1, &mode);
  if (s >= 0) {
    ArgRecord access = arg_int(ARG_OPEN_ACCESS, STORE_UPDATE);
    s = invoke_method(instance, nullptr, MID_STREAM_OPEN, 1, &access);
  }
  if (s >= 0)
    s = binary ? compile_into(stream, p->script_member) : copy_text(stream, p->script_member);
  invoke_method(stream, nullptr, MID_STREAM_CLOSE, 0, nullptr);
  destroy_object(stream);
  // Written whole or not at all: a failed copy leaves no member behind.
  const int32_t keep = s >= 0 ? STORE_CLOSE_KEEP : STORE_CLOSE_DROP;
  if (p->script_member != nullptr) {
    const Status closed = host_store_close(p->script_member, keep);
    if (s >= 0 && closed < 0) s = closed;
  }
  p->script_member = nullptr;
  if (p->inner_member != nullptr) host_store_close(p->inner_member, keep);
  p->inner_member = nullptr;
  return s;
}

Status template_script_save(void* instance, const BindingData* data, int32_t, int32_t count,
                            ArgRecord* args) {
  const TemplateTraceScope scope(instance);
  TemplatePart* part = base_part(instance, data);
  ScriptPart* p = script_part(instance, data);
  Status s = invoke_method(instance, data->parent, MID_SAVE, count, args);
  if (s >= 0) {
    ArgRecord binary = arg_empty(ATTR_SCRIPT_BINARY);
    object_get_attributes(instance, 1, &binary);
    const std::string file = string_attribute(instance, ATTR_IMPORT_FILENAME);
    const std::string ref = file.empty() ? string_attribute(instance, ATTR_IMPORT_FILEREF) : "";
    if (!file.empty() || !ref.empty()) {
      // Saved inside another object, the script lies in that object's item.
      if (p->inner_member == nullptr && count >= 1 && args != nullptr) {
        p->inner_member = args[0].as_ptr();
      }
      s = invoke_method(instance, nullptr, MID_SCRIPT_LOCATE, 0, nullptr);
      if (s >= 0) {
        s = copy_script(instance, data, binary.type == AT_YESNO && binary.value.yesno.yes != 0,
                        file.empty() ? ref : file, file.empty());
      }
      if (p->root_borrowed != 0) release_root(p);
    }
  }
  if (s < 0) {
    host_status_report(part->memory_context, s);
    return ST_STORE_FAILED;
  }
  return ST_OK;
}

// --- load, runs and source

Status template_script_load(void* instance, const BindingData* data, int32_t, int32_t count,
                            ArgRecord* args) {
  const TemplateTraceScope scope(instance);
  ScriptPart* p = script_part(instance, data);
  Status s = invoke_method(instance, data->parent, MID_LOAD, count, args);
  if (s < 0) return s;
  // The member being read lies in the item the script member lies in.
  if (p->inner_member == nullptr && count >= 1 && args != nullptr) {
    p->inner_member = args[0].as_ptr();
  }
  s = invoke_method(instance, nullptr, MID_SCRIPT_LOCATE, 0, nullptr);
  // The item is the loader's: the first run read opens it again by name.
  p->root_member = nullptr;
  p->root_borrowed = 0;
  p->inner_member = nullptr;
  return s;
}

// The end of the runs: every member closes, so that the next read starts
// again from the first run.
Status end_of_runs(ScriptPart* p) {
  const Status s = release_root(p);
  return s < 0 ? s : ST_END_OF_DATA;
}

Status answer_run(ArgRecord* args, int32_t count, const uint8_t* bytes, int32_t length) {
  if (args == nullptr || count < 2) return ST_OK;
  args[0] = arg_handle(ARG_CHUNK_ADDRESS, const_cast<uint8_t*>(bytes));
  args[1] = arg_int(ARG_CHUNK_LENGTH, length);
  return ST_OK;
}

Status template_script_read_chunk(void* instance, const BindingData* data, int32_t, int32_t count,
                                  ArgRecord* args) {
  const TemplateTraceScope scope(instance);
  ScriptPart* p = script_part(instance, data);
  if (p->script_member == nullptr) {
    const Status s = invoke_method(instance, nullptr, MID_STREAM_OPEN, 0, nullptr);
    if (s < 0) return s;
  }
  int32_t length = 0;
  Status s = host_store_read(p->script_member, "i", &length);
  if (s == ST_END_OF_DATA) return end_of_runs(p);
  if (s < 0) return s;
  // A run can never be longer than what is left of its member.
  const auto* reader = static_cast<const StoreReader*>(p->script_member);
  if (length < 0 || length > reader->length - reader->position) return ST_STORE_DAMAGED;
  if (p->chunk_capacity < length || p->chunk_buffer == nullptr) {
    TemplatePart* part = base_part(instance, data);
    template_free(part, p->chunk_buffer);
    const int32_t room = (length + kScriptRunBytes - 1) / kScriptRunBytes * kScriptRunBytes;
    p->chunk_capacity = 0;
    p->chunk_buffer = static_cast<uint8_t*>(
        template_alloc(part, static_cast<uint64_t>(room > 0 ? room : kScriptRunBytes), 0));
    if (p->chunk_buffer == nullptr) {
      answer_run(args, count, nullptr, 0);
      return ST_NO_MEMORY;
    }
    p->chunk_capacity = room > 0 ? room : kScriptRunBytes;
  }
  s = host_store_read(p->script_member, "*b", length, p->chunk_buffer);
  if (s == ST_END_OF_DATA) return end_of_runs(p);
  if (s < 0) return s;
  answer_run(args, count, p->chunk_buffer, length);
  return s;
}

// Puts a line as a word followed by a line break.
Status put_line(void* list, const std::string& line) {
  Status s = put_word(list, line);
  if (s >= 0) s = put_mark(list, MARK_BLOCK);
  return s;
}

// 1810: the script's lines, one word each. A line that crosses a run's end
// is carried into the next run and put whole; empty lines are lines too, so
// the listing holds every byte of the script but the line feeds.
Status template_script_write_source(void* instance, const BindingData* data, int32_t, int32_t count,
                                    ArgRecord* args) {
  const TemplateTraceScope scope(instance);
  if (count < 1 || args == nullptr) return ST_ARG_REJECTED;
  if (count >= 3 && args[2].as_int() == SOURCE_PART_HEAD) return ST_OK;
  void* list = args[0].as_ptr();
  ScriptPart* p = script_part(instance, data);
  // A definition that imports nothing stored no script: nothing to list.
  if (string_attribute(instance, ATTR_IMPORT_FILENAME).empty() &&
      string_attribute(instance, ATTR_IMPORT_FILEREF).empty()) {
    return ST_OK;
  }
  if (p->script_member == nullptr) {
    const Status s = invoke_method(instance, nullptr, MID_STREAM_OPEN, 0, nullptr);
    if (s < 0) return s;
  }
  StoreMemberInfo info{};
  Status s = host_store_member_text(p->script_member, nullptr, 0, MEMBER_TEXT_BINARY, &info);
  if (s < 0) return s;
  if (info.binary != 0) {
    message_issue(580, 942);
    release_root(p);
    return ST_END_OF_DATA;
  }
  std::string line;
  for (;;) {
    ArgRecord run[2] = {arg_empty(0), arg_empty(0)};
    s = invoke_method(instance, nullptr, MID_READ_CHUNK, 2, run);
    if (s == ST_END_OF_DATA) break;
    if (s < 0) {
      release_root(p);
      return s;
    }
    const auto* bytes = static_cast<const char*>(run[0].as_ptr());
    const char* end = bytes + (run[1].as_int() > 0 ? run[1].as_int() : 0);
    for (const char* at = bytes; at < end && s >= 0;) {
      const auto* feed =
          static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)));
      line.append(at, feed != nullptr ? feed : end);
      if (feed == nullptr) break;
      s = put_line(list, line);
      line.clear();
      at = feed + 1;
    }
    if (s < 0) {
      release_root(p);
      return s;
    }
  }
  // A last line without a line feed.
  if (!line.empty()) return put_line(list, line);
  return ST_OK;
}

// --- type name and destroy

Status template_script_type_name(void*, const BindingData*, int32_t, int32_t count,
                                 ArgRecord* args) {
  if (count < 1 || args == nullptr) return ST_ARG_REJECTED;
  HostString* name = host_string_intern(nullptr, kTypeName, sizeof kTypeName - 1);
  if (name == nullptr) return ST_NO_MEMORY;
  args[0] = arg_string(ARG_TYPE_NAME, name);
  return ST_OK;
}

Status template_script_destroy(void* instance, const BindingData* data, int32_t, int32_t count,
                               ArgRecord* args) {
  ScriptPart* p = script_part(instance, data);
  const Status closed = release_root(p);
  template_free(base_part(instance, data), p->chunk_buffer);
  p->chunk_buffer = nullptr;
  p->chunk_capacity = 0;
  const Status s = destroy_through_parent(instance, data, count, args);
  return closed < 0 ? closed : s;
}

// The rows in the order the class declares them; 263 and 264 are declared
// again without a body of their own.
constexpr MethodSpec kMethods[] = {
    {MID_SCRIPT_LOCATE, &template_script_locate},
    {MID_SAVE_TO_STORE, &template_script_save_to_store},
    {MID_SAVE, &template_script_save},
    {MID_FIND_DOTTED, &template_script_note_target},
    {MID_LOAD, &template_script_load},
    {MID_GET_ATTRIBUTE, nullptr, MethodKind::DeclaredOnly},
    {MID_FIND_NESTED, nullptr, MethodKind::DeclaredOnly},
    {MID_STREAM_OPEN, &template_script_open},
    {MID_READ_CHUNK, &template_script_read_chunk},
    {MID_COMPILE, &template_script_compile},
    {MID_TYPE_NAME, &template_script_type_name},
    {MID_WRITE_SOURCE, &template_script_write_source},
    {MID_DESTROY, &template_script_destroy},
};
static_assert(row_count(kMethods) == 13);

}  // namespace

Status template_script_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec =
      module_template_spec("SCRIPT", kScriptInstanceSize, kMethods, kAttributes);
  return class_define(request, kSpec);
}

}  // namespace qor::tmpl
