// The spreadsheet driver's scripted tagset: made once by the settings hook
// (5112), which reads from it the settings a compiled tagset would give; its
// temporary directory and file references (5655); the sheet options of the
// document options (525); and the items it is told of (6310, 6307, 5038).
#include <algorithm>
#include <cstring>
#include <string_view>

#include "common/abi/measured.h"
#include "common/abi/script_document.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "script/document/spreadsheet/script_oda_internal.h"
#include "script/table/table_support.h"

namespace qor::script {

#define TRY SCRIPT_TRY

// One setting of the scripted tagset.
Status oda_setting(void* tagset, int16_t key, uint8_t type, ArgRecord* out) {
  *out = arg_empty(key, type);
  // The record is both question and answer: it goes out with only key and type filled in, and the
  // tagset writes the value into it. Its contents mean something only when the returned status is
  // no failure.
  return invoke_method(tagset, nullptr, MID_TAGSET_GET, 1, out);
}
// The answer is reduced to 1 or 0 so that callers can store it straight into the integer fields of
// the driver's parts. When the call fails, *out keeps what it held before.
Status oda_setting_yes(void* tagset, int16_t key, int32_t* out) {
  ArgRecord r;
  TRY(oda_setting(tagset, key, AT_YESNO, &r));
  *out = r.as_yes() ? 1 : 0;
  return ST_OK;
}
// The view points at the memory named in the answer record and nothing is copied here. A caller
// that needs the text to last must copy it, as tagset_make does with the log text. An answer
// without an address becomes an empty view.
Status oda_setting_text(void* tagset, int16_t key, std::string_view* out) {
  ArgRecord r;
  TRY(oda_setting(tagset, key, AT_TEXT, &r));
  *out = r.address != nullptr ? std::string_view(r.text(), r.text_length()) : std::string_view();
  return ST_OK;
}

namespace {

constexpr char kGeneric[] = "GENERIC";
// Blank-padded to eight characters. work_directory copies as many bytes as the record's library
// field holds, so that field must not be longer than this array.
constexpr char kWorkLibrary[] = "WORK    ";
// The directive is filled with the driver's own address, so two drivers alive in one process get
// different directory names.
constexpr char kTempFormat[] = "_T%-0p";
constexpr char kBlankType[] = "        ";
// Room for "_T" and sixteen more characters, which is what a 64-bit address takes in hexadecimal.
// The name is passed on with its length, not as a terminated string.
constexpr int32_t kTempNameSize = 18;
// Size of the path buffers on the stack. temp_directory_make turns to the pool for anything
// longer, while image_folder cuts the folder name to this size.
constexpr int32_t kLocalPath = 260;
// Limit for the default style and package texts that 5112 hands back. No capacity travels with the
// caller's buffers, so each must have room for this many bytes; kOutputTypeLimit asks the same of
// the output type buffer.
constexpr int32_t kTextCopyLimit = 32;
constexpr int32_t kOutputTypeLimit = 256;

// The print-area keywords; first match wins, no match gives 0.
struct PrintArea {
  const char* word;
  int32_t value;
};
// The values go out under ARG_PRINT_AREA. The sheet page set-up compares its print_area field with
// 3, the value of the last keyword here, so the two must stay in step.
constexpr PrintArea kPrintAreas[] = {
    {"ACTUAL", 0}, {"UNBOUNDED", 1}, {"PRINTABLE", 2}, {"PANELPRINTABLE", 3}};

// A text into the caller's buffer record, cut to `limit` bytes.
void answer_buffer(ArgRecord* r, std::string_view text, int32_t limit) {
  // The record comes in holding the address of a buffer the caller owns and goes out as a text at
  // that same address. With a limit of 32, a text of 40 bytes comes back as its first 32 with
  // length 32 and no terminator added.
  if (r == nullptr || r->address == nullptr) return;
  const size_t n = std::min(text.size(), static_cast<size_t>(limit));
  // An empty view may have a null data pointer, so the copy is left out for it; the record still
  // gets length 0.
  if (n > 0) std::memcpy(r->address, text.data(), n);
  *r = arg_text(r->key, static_cast<const char*>(r->address), static_cast<uint32_t>(n));
}

// Whole words are compared without regard to case: "panelprintable" gives 3, while "PANEL" matches
// no entry and gives 0, the same value as ACTUAL.
int32_t print_area_of(std::string_view word) {
  if (word.empty()) return 0;
  for (const PrintArea& p : kPrintAreas) {
    if (name_equal_nocase(word.data(), static_cast<int32_t>(word.size()), p.word,
                          static_cast<int32_t>(std::strlen(p.word))) != 0) {
      return p.value;
    }
  }
  return 0;
}

// Step 3 of 5112: the settings read on every call, in their order.
Status every_call_settings(void* self, void* tagset, ArgRecord* output_type) {
  // Settings take two routes. Those with a field in the driver's parts are written there at once;
  // the others are gathered and set as attributes of the driver in one call. A failure part-way
  // leaves the settings already written at their new values.
  GendocOdaPart* g = oda_gen(self);
  TagsetOdaPart* t = oda_tagset(self);
  ScriptOdaPart* s = oda_own(self);
  std::string_view text;
  TRY(oda_setting_text(tagset, ARG_OUTPUT_TYPE, &text));
  // The output type is copied out before `text` is used again for the next text setting.
  answer_buffer(output_type, text, kOutputTypeLimit);
  TRY(oda_setting_yes(tagset, SET_COMPANION, &g->companion_flag));
  TRY(oda_setting_yes(tagset, SET_5907, &t->setting_5907));
  TRY(oda_setting_yes(tagset, SET_DOCUMENT_CHECK, &g->document_check_a));
  TRY(oda_setting_yes(tagset, SET_VIEWPORT_MODE, &t->viewport_mode));
  // Slots 0, 1 and 2 hold 5872, 5969 and 6184 until the attribute call below; the order here must
  // match the order in `set`.
  int32_t flags[3] = {};
  TRY(oda_setting_yes(tagset, ARG_SETTING_5872, &flags[0]));
  TRY(oda_setting_yes(tagset, ARG_SETTING_5969, &flags[1]));
  TRY(oda_setting_yes(tagset, SET_6022, &t->setting_6022));
  TRY(oda_setting_yes(tagset, SET_6023, &t->setting_6023));
  TRY(oda_setting_yes(tagset, SET_6030, &t->setting_6030));
  TRY(oda_setting_yes(tagset, ARG_SETTING_6184, &flags[2]));
  TRY(oda_setting_text(tagset, ARG_PRINT_AREA, &text));
  ArgRecord set[4] = {arg_int(ARG_SETTING_5872, flags[0]), arg_int(ARG_SETTING_5969, flags[1]),
                      arg_int(ARG_SETTING_6184, flags[2]),
                      arg_int(ARG_PRINT_AREA, print_area_of(text))};
  TRY(object_set_attributes(self, 4, set));
  ArgRecord scale;
  TRY(oda_setting(tagset, SET_SCALE, AT_INT, &scale));
  // Zero counts as no scale and becomes 1.0. Other values are taken as they are, so 50 is stored
  // as 50.0 and not as 0.5.
  t->scale = scale.as_int() == 0 ? 1.0 : static_cast<double>(scale.as_int());
  TRY(oda_setting_text(tagset, SET_OBJECT_MODE, &text));
  // This block only switches object mode on. The sheet code needs the mode at 1 to start a new
  // sheet for a view unless one has been asked for explicitly.
  if (name_equal_nocase(text.data(), static_cast<int32_t>(text.size()), "object", 6) != 0) {
    s->object_mode = 1;
  }
  int32_t wanted = 0;
  TRY(oda_setting_yes(tagset, SET_6775, &wanted));
  // Stored the other way round: a yes from the tagset gives 0 and a no gives 1.
  t->setting_6775 = wanted != 0 ? 0 : 1;
  return ST_OK;
}

// Steps 2 to 5 of making the tagset: switches, the object, its load, its
// temporary references and the texts it hands back.
Status tagset_make(void* self, std::string_view name, void** out, ArgRecord* log_text,
                   ArgRecord* default_style, ArgRecord* package) {
  uint8_t trace = 0, tagset_switch = 0, profile = 0;
  // Profiling shuts out the other switches: with "luaprofl" listed they are not looked up and stay
  // 0. Otherwise "tagset" sets both the tagset switch and the trace, and "tagsetl" alone sets only
  // the trace.
  if (debug_list_match("luaprofl") != 0) {
    profile = 1;
  } else {
    tagset_switch = debug_list_match("tagset") != 0 ? 1 : 0;
    trace = tagset_switch != 0 || debug_list_match("tagsetl") != 0 ? 1 : 0;
  }
  const GendocOdaPart* g = oda_gen(self);
  // There may be no shared output record; the companion and output arguments are then null.
  const SharedOutputRecord* shared = g->shared_output;
  TRY(class_new(
      "rpx", "luatagset",
      {arg_object(0, self), arg_object(0, shared != nullptr ? shared->companion : nullptr),
       arg_object(ARG_IMAGE_OPTIONS, shared != nullptr ? shared->output : nullptr),
       arg_handle(ARG_CONTEXT_HANDLE, oda_tagset(self)->item_table)},
      out));
  // From here on the caller can see the new object through `out`. When a later step fails,
  // script_oda_load_tagset relies on that to destroy it, so nothing is destroyed in this method.
  void* tagset = *out;
  ArgRecord load[4] = {arg_text(0, name.data(), static_cast<uint32_t>(name.size())),
                       arg_flag(ARG_RUNNER_TRACE, trace),
                       arg_flag(ARG_RUNNER_TAGSET, tagset_switch),
                       arg_flag(ARG_RUNNER_PROFILE, profile)};
  // The load has to come before the temporary references, because that step already asks the
  // tagset for its settings.
  TRY(invoke_method(tagset, nullptr, MID_RUNNER_LOAD, 4, load));
  // The tagset travels as an argument because the driver's own field for it is filled only after
  // this method has succeeded.
  TRY(oda_self_call(self, MID_TEMP_REFS, {arg_object(0, tagset)}));
  std::string_view text;
  TRY(oda_setting_text(tagset, ARG_LOG_TEXT, &text));
  if (!text.empty()) {
    // The log text gets a pool copy of exactly its own size, without a terminator. It is freed by
    // script_oda_load_tagset when the call fails and otherwise handed to that method's caller. An
    // empty text allocates nothing and leaves the address null.
    auto* copy = static_cast<char*>(pool_alloc_bytes(host_pool_current(), text.size()));
    if (copy == nullptr) return ST_NO_MEMORY;
    std::memcpy(copy, text.data(), text.size());
    *log_text = arg_text(log_text->key, copy, static_cast<uint32_t>(text.size()));
  }
  TRY(oda_setting_text(tagset, ARG_DEFAULT_STYLE, &text));
  answer_buffer(default_style, text, kTextCopyLimit);
  TRY(oda_setting_text(tagset, ARG_PACKAGE_SETTING, &text));
  answer_buffer(package, text, kTextCopyLimit);
  return ST_OK;
}

}  // namespace

// 5112 (3103, 105, 298, 3064, 2269, 2647, 4753): the tagset made once, its
// settings read on every call, the results written back.
Status script_oda_load_tagset(void* self, const BindingData*, int32_t, int32_t count,
                              ArgRecord* args) {
  ArgRecord *name = nullptr, *options = nullptr, *made = nullptr, *log_text = nullptr;
  ArgRecord *style = nullptr, *type = nullptr, *package = nullptr;
  ArgScan scan(count, args);
  // The records may come in any order, unknown keys are passed over, and the last record wins when
  // a key is repeated.
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
    switch (r->key) {
      case ARG_TAGSET_NAME:
        name = r;
        break;
      case ARG_OPTIONS_SET:
        options = r;
        break;
      case ARG_INITIALISED:
        made = r;
        break;
      case ARG_LOG_TEXT:
        log_text = r;
        break;
      case ARG_DEFAULT_STYLE:
        style = r;
        break;
      case ARG_OUTPUT_TYPE_TEXT:
        type = r;
        break;
      case ARG_PACKAGE_NAME:
        package = r;
        break;
      default:
        break;
    }
  }
  // These three records must bring buffers on every call, even when the tagset already exists and
  // two of them are only emptied. The name, options, initialised and log text records may be
  // missing.
  if (style == nullptr || type == nullptr || package == nullptr || style->address == nullptr ||
      type->address == nullptr || package->address == nullptr) {
    return ST_ARG_REJECTED;
  }
  TagsetOdaPart* t = oda_tagset(self);
  // The log text is gathered here first, so the caller's record stays as it was when a later step
  // fails.
  ArgRecord copy = arg_text(ARG_LOG_TEXT, nullptr, 0);
  void* created = nullptr;
  Status s = ST_OK;
  if (t->tagset == nullptr) {
    // A name that is missing, not a text or without an address is loaded as an empty name.
    const std::string_view n = name != nullptr && name->type == AT_TEXT && name->address != nullptr
                                   ? std::string_view(name->text(), name->text_length())
                                   : std::string_view();
    s = tagset_make(self, n, &created, &copy, style, package);
    // Stored only once all steps of the making have succeeded, so after a failed attempt the field
    // is still null and the next call makes the tagset afresh.
    if (s >= 0) t->tagset = created;
  } else {
    // The style and package texts are answered only by the call that makes the tagset; later calls
    // report them with length 0.
    style->length = 0;
    package->length = 0;
  }
  // Both paths meet here. This must run before the item push below, which depends on the companion
  // flag read from the tagset.
  if (s >= 0) s = every_call_settings(self, t->tagset, type);
  // A non-zero options record asks for the options dictionary to be given to the tagset; only when
  // the tagset takes it is an item pushed.
  if (s >= 0 && options != nullptr && options->as_int() != 0) {
    ArgRecord dictionary = arg_object(0, t->options);
    s = object_call(t->tagset, MID_TAGSET_OPTIONS, 1, &dictionary);
    if (s >= 0) s = oda_self_call(self, MID_ITEM_PUSH);
  }
  if (s < 0) {
    // Only an object this call made is undone.
    if (copy.address != nullptr) {
      // Freed with the length it was allocated with; the record carries that size.
      pool_free(host_pool_current(), copy.address, copy.length, 0);
    }
    if (created != nullptr) {
      destroy_object(created);
      // The field is cleared along with the object, or the next call would take a destroyed tagset
      // for one already made. A tagset from an earlier call has `created` null and so survives a
      // failure in its settings.
      if (t->tagset == created) t->tagset = nullptr;
    }
    return s;
  }
  // 1 says that the tagset was already there, 0 that this call made it.
  if (made != nullptr) *made = arg_int(made->key, created != nullptr ? 0 : 1);
  // The pool copy now belongs to the caller. A call that made no tagset gives a null text of
  // length 0.
  if (log_text != nullptr) *log_text = copy;
  if (options != nullptr) *options = arg_int(options->key, 0);
  return ST_OK;
}

namespace {

// The directory "_T<address>" under `parent`, made exclusively; attributes
// 6770 and 1880 (527) set, and the exact path kept for the destroy.
Status temp_directory_make(void* self, std::string_view parent) {
  char name[kTempNameSize];
  const int32_t name_length = host_format_text_ctx(nullptr, name, sizeof name, kTempFormat, self);
  char local[kLocalPath];
  char* buffer = local;
  // Parent, one separator and name. A parent of 241 bytes with a name of 18 needs exactly 260 and
  // stays on the stack; one of 250 needs 269 and goes to the pool.
  const int64_t needed = static_cast<int64_t>(parent.size()) + 1 + name_length;
  if (needed > kLocalPath) {
    buffer =
        static_cast<char*>(pool_alloc_bytes(host_pool_current(), static_cast<uint64_t>(needed)));
    if (buffer == nullptr) return ST_NO_MEMORY;
  }
  int32_t length = 0;
  // The capacity given is the true size of either buffer: 260 for the local one, and `needed` for
  // the pool one, which is larger than 260.
  Status s =
      host_path_join(parent.data(), static_cast<int32_t>(parent.size()), name, name_length, buffer,
                     static_cast<int32_t>(std::max<int64_t>(needed, kLocalPath)), &length);
  ScriptOdaPart* own = oda_own(self);
  if (s >= 0) {
    // Made here, exclusively: an existing directory of that name is no
    // directory of this driver's and is never removed.
    s = host_directory_make(buffer, length);
  }
  if (s >= 0) {
    // Set only once the directory has been made. image_folder later reads the path back from this
    // attribute.
    ArgRecord set[2] = {arg_text(ARG_TEMP_DIRECTORY, buffer, static_cast<uint32_t>(length)),
                        arg_int(ARG_OUTPUT_KIND_2, ARG_BODY_FILE)};
    s = object_set_attributes(self, 2, set);
  }
  if (s >= 0) {
    // The path needs a copy of its own, because `buffer` is either on the stack or freed at the
    // end of this method.
    auto* kept =
        static_cast<char*>(pool_alloc_bytes(host_pool_current(), static_cast<uint64_t>(length)));
    if (kept == nullptr) {
      s = ST_NO_MEMORY;
    } else {
      std::memcpy(kept, buffer, static_cast<size_t>(length));
      own->temp_made_path = kept;
      own->temp_made_length = static_cast<uint64_t>(length);
      // The flag is raised only after the path and its length are in place.
      own->temp_made = 1;
    }
  }
  // The steps above carry a failure along in `s` instead of returning, so that the pool buffer is
  // released here on success and failure alike.
  if (buffer != local) pool_free(host_pool_current(), buffer, static_cast<uint64_t>(needed), 0);
  return s;
}

// The WORK library's directory; "GENERIC" is off while it is asked for and
// back on at every exit.
Status work_directory(std::string_view* out) {
  double generic = 0;
  // When the option cannot be read it counts as off, and it is then neither changed nor put back.
  const bool was_generic = host_option_get_number(kGeneric, 0, &generic) >= 0 && generic != 0;
  if (was_generic) host_option_set_number(kGeneric, 0, 0);
  TempLibraryRecord record{};
  std::memcpy(record.library, kWorkLibrary, sizeof record.library);
  const Status s = host_catalog_temp_ref(nullptr, &record);
  if (was_generic) host_option_set_number(kGeneric, 0, 1.0);
  if (s < 0) return s;
  *out = std::string_view(record.directory, static_cast<size_t>(record.length));
  return ST_OK;
}

// The message inserts are the length of the name in digits and the name itself: a path of 12
// characters gives "12" and the path. The status is returned as well, so a caller can return this
// call's result directly.
Status not_a_directory(std::string_view name) {
  // A 32-bit number needs at most 12 bytes: a sign, ten digits and the terminator.
  char length[16];
  const int32_t n = host_format_text(length, sizeof length, "%d", static_cast<int>(name.size()));
  const TextInsert inserts[2] = {{length, static_cast<uint32_t>(n)},
                                 {name.data(), static_cast<uint32_t>(name.size())}};
  host_error_set_inserts(2, inserts);
  return ST_NOT_A_DIRECTORY;
}

// An output path given as a file reference name (526) or a path (527): the
// directory it names, which must exist (and, for a reference, be writable).
Status output_directory(void* self, std::string_view path, int32_t form, char* out,
                        int32_t* out_length) {
  int32_t flags = 0;
  char device[kFilerefNameLength];
  // A reference is checked as it stands and the host supplies its path. A plain path has no
  // reference yet, so a temporary one is assigned below just to ask the host about it.
  if (form == 526) {
    char reference[kFilerefNameLength];
    // Names longer than eight characters are cut and shorter ones padded with blanks.
    blank_pad_copy(path.data(), static_cast<int32_t>(std::min<size_t>(path.size(), 8)), reference,
                   kFilerefNameLength);
    const Status s =
        host_fileref_info(reference, FILEREF_INFO_NAMED_FLAGS, device, out, kPathLimit, &flags);
    // A failed lookup, a device other than disk, a target that is missing or no directory, and a
    // read-only one all end in the same message, with the reference as its name.
    if (s < 0 || std::memcmp(device, kDeviceDisk, kFilerefNameLength) != 0 ||
        (flags & (kFilerefExists | kFilerefDirectory)) != (kFilerefExists | kFilerefDirectory) ||
        (flags & kFilerefReadOnly) != 0) {
      return not_a_directory(std::string_view(reference, kFilerefNameLength));
    }
    ArgRecord set = arg_text(ARG_OUTPUT_FILEREF, reference,
                             static_cast<uint32_t>(trimmed_length(reference, kFilerefNameLength)));
    TRY(object_set_attributes(self, 1, &set));
    // Asked a second time because the last argument returned the flags before; with this selector
    // it returns the length of the path.
    return host_fileref_info(reference, FILEREF_INFO_PATH, device, out, kPathLimit, out_length);
  }
  char reference[kFilerefNameLength];
  // The reference goes in blank, and the calls below use whatever name the host has put there.
  std::memset(reference, ' ', sizeof reference);
  TRY(host_fileref_assign(nullptr, reference, kDeviceDisk, path.data(),
                          static_cast<int32_t>(path.size())));
  Status s = host_fileref_info(reference, FILEREF_INFO_FLAGS, device, out, kPathLimit, &flags);
  if (s >= 0 &&
      (flags & (kFilerefExists | kFilerefDirectory)) != (kFilerefExists | kFilerefDirectory)) {
    s = not_a_directory(path);
  }
  // Freed before a failure of the check is returned, so the temporary reference does not outlive
  // this call. A failure to free counts only when the check itself passed.
  const Status freed = host_fileref_free(reference);
  if (s >= 0) s = freed;
  if (s < 0) return s;
  // The answer is the path as the caller gave it, written over what the check left in `out`, and
  // cut to kPathLimit.
  const size_t n = std::min<size_t>(path.size(), kPathLimit);
  std::memcpy(out, path.data(), n);
  *out_length = static_cast<int32_t>(n);
  return ST_OK;
}

// The image folder of setting 1993 under the temporary directory: a
// relative name without "..", every "/" made "\" for the host's builder.
Status image_folder(void* self, void* tagset) {
  std::string_view folder;
  TRY(oda_setting_text(tagset, SET_IMAGE_FOLDER, &folder));
  // Without a folder setting no image attribute is set, and this is no failure.
  if (folder.empty()) return ST_OK;
  ArgRecord set = arg_text(ARG_IMAGE_FOLDER, folder.data(), static_cast<uint32_t>(folder.size()));
  TRY(object_set_attributes(self, 1, &set));
  std::string_view temp;
  TRY(oda_get_text(self, ARG_TEMP_DIRECTORY, &temp));
  // The separators are changed in a copy, because `folder` is a view of text this method does not
  // own. The attribute set above keeps the spelling the tagset gave.
  char copy[kLocalPath];
  const auto n = static_cast<int32_t>(std::min<size_t>(folder.size(), kLocalPath));
  std::memcpy(copy, folder.data(), static_cast<size_t>(n));
  replace_char(copy, n, '\\', '/');
  char path[kLocalPath * 2];
  int32_t length = 0;
  const Status s = host_path_build(copy, n, kBlankType, temp.data(),
                                   static_cast<int32_t>(temp.size()), path, sizeof path, &length);
  // The message names the folder, and the status still goes back: through 5655 it reaches
  // tagset_make, so 5112 gives up the new tagset.
  if (s < 0) {
    const TextInsert insert{folder.data(), static_cast<uint32_t>(folder.size())};
    host_message_issue(990, 1150, 1, &insert);
    return s;
  }
  ArgRecord image[2] = {arg_text(ARG_OUTPUT_PATH, path, static_cast<uint32_t>(length)),
                        arg_int(ARG_OUTPUT_KIND, ARG_BODY_FILE)};
  return object_set_attributes(self, 2, image);
}

}  // namespace

// 5655 {0: the scripted tagset}: the temporary directory under WORK or
// under the destination's output path, and the image path of setting 1993.
Status script_oda_make_temp_refs(void* self, const BindingData*, int32_t, int32_t count,
                                 ArgRecord* args) {
  if (args == nullptr || count < 1 || args[0].type != AT_OBJECT || args[0].as_ptr() == nullptr) {
    return ST_ARG_REJECTED;
  }
  void* tagset = args[0].as_ptr();
  std::string_view output;
  TRY(oda_get_text(self, ARG_OUTPUT_PATH_2, &output));
  int32_t form = 0;
  // Read before temp_directory_make runs, since that sets this same attribute to ARG_BODY_FILE.
  TRY(attribute_int(self, ARG_OUTPUT_KIND_2, &form));
  int32_t wanted = 0;
  TRY(oda_setting_yes(tagset, SET_TEMP_DIRECTORY, &wanted));
  // With neither a directory wanted nor an output path, the image folder is skipped too. An output
  // path alone leads straight to the image folder. A wanted directory goes under WORK without an
  // output path, or under the path when its kind is 526 or 527; with another kind none is made,
  // but the image folder is still handled.
  if (wanted == 0 && output.empty()) return ST_OK;
  if (wanted != 0) {
    if (output.empty()) {
      std::string_view work;
      TRY(work_directory(&work));
      TRY(temp_directory_make(self, work));
    } else if (form == 526 || form == ARG_BODY_FILE) {
      char directory[kPathLimit + 1] = {};
      int32_t length = 0;
      TRY(output_directory(self, output, form, directory, &length));
      TRY(temp_directory_make(self, std::string_view(directory, static_cast<size_t>(length))));
    }
  }
  return image_folder(self, tagset);
}

// 525: the tagset driver's options, then the sheet options.
Status script_oda_set_options(void* self, const BindingData* data, int32_t number, int32_t count,
                              ArgRecord* args) {
  ScriptOdaPart* s = oda_own(self);
  TagsetOdaPart* t = oda_tagset(self);
  void* companion = oda_companion(self);
  // Until options have been applied once, and while nesting is registered, the hidden record loses
  // its key so that the tagset driver does not act on it. The caller's own record is changed, not
  // a copy.
  if (s->options_applied == 0 && t->nesting_registered != 0) {
    for (int32_t i = 1; i < count; ++i) {
      if (args[i].key == ARG_SHEET_OPTION_HIDDEN) args[i].key = 0;
    }
  }
  TRY(parent_call(self, data, number, count, args));
  // Fetched again because the parent call may have changed the companion, and the refusals below
  // depend on the current one.
  companion = oda_companion(self);
  bool sheet_name = false;
  for (int32_t i = 1; i < count; ++i) {
    if (args[i].key == ARG_SHEET_NAME && args[i].type == AT_TEXT && args[i].text_length() > 0) {
      sheet_name = true;
    }
  }
  // A non-empty sheet name needs sheets, so with the switch at 0 it turns them on, releases the
  // hold and says so in a message. A switch with any other value is left as it is.
  if (sheet_name && t->sheet_switch == 0) {
    s->sheet_name_pending = 1;
    t->sheet_switch = 1;
    t->sheet_hold = 0;
    host_message_issue(580, 1276, 0, nullptr);
  }
  const auto refuse = [](const char* word) {
    const TextInsert insert{word, static_cast<uint32_t>(std::strlen(word))};
    host_message_issue(580, 1275, 1, &insert);
  };
  // Records are taken in the order given, so the later one decides: an accepted NOW followed by
  // OFF leaves no sheet pending.
  for (int32_t i = 1; i < count; ++i) {
    switch (args[i].key) {
      case ARG_START_ON:
        if (companion != nullptr) {
          refuse("YES");
        } else if (t->sheet_switch != -1) {
          // A switch at -1 is not touched by this option, and neither is the hold.
          t->sheet_switch = 1;
          t->sheet_hold = 0;
        }
        break;
      case ARG_START_NOW:
        if (companion != nullptr || sheet_name) {
          refuse("NOW");
        } else if (t->page_mode_a != 0 || t->page_mode_b != 0) {
          // With both page modes at 0 the request is dropped without a message.
          s->new_sheet_pending = 1;
          t->sheet_hold = 0;
        }
        break;
      case ARG_START_OFF:
        if (companion != nullptr || sheet_name) {
          refuse("NO");
        } else {
          t->sheet_switch = t->sheet_hold = 0;
          s->new_sheet_pending = 0;
        }
        break;
      default:
        break;
    }
  }
  // The options count as applied here only when no new sheet is waiting; otherwise the outcome is
  // that of script_oda_break_sheet.
  if (s->new_sheet_pending == 0) {
    s->options_applied = 1;
    return ST_OK;
  }
  return script_oda_break_sheet(self);
}

// 6310: a new item of the tagset on the item stack (with a companion only).
Status script_oda_push_item(void* self, const BindingData*, int32_t, int32_t, ArgRecord*) {
  if (oda_gen(self)->companion_flag == 0) return ST_OK;
  ScriptOdaPart* s = oda_own(self);
  ArgRecord made = arg_object(0, nullptr);
  TRY(object_call(oda_tagset(self)->tagset, MID_RUNNER_ITEM_NEW, 1, &made));
  void* item = made.as_ptr();
  // No item from the tagset is not an error; there is simply nothing to push.
  if (item == nullptr) return ST_OK;
  Status st = ST_OK;
  // The stack is made when the first item needs it and then kept for later ones.
  if (s->item_stack == nullptr) {
    st = class_new("collection", "list", {arg_handle(ARG_CONTEXT_HANDLE, nullptr)}, &s->item_stack);
  }
  if (st >= 0) {
    ArgRecord put = arg_object(0, item);
    st = invoke_method(s->item_stack, nullptr, MID_PUT, 1, &put);
  }
  // Until the list has taken the item, it is still this method's to destroy.
  if (st < 0) destroy_object(item);
  return st;
}

namespace {
// Missing arguments, a first argument that is no object, and a failed attribute read all give
// null, which both callers treat as "no item" and not as an error.
void* item_of(int32_t count, ArgRecord* args) {
  if (args == nullptr || count < 1 || args[0].type != AT_OBJECT || args[0].as_ptr() == nullptr) {
    return nullptr;
  }
  void* item = nullptr;
  if (attribute_pointer(args[0].as_ptr(), ARG_ITEM_STACK_TOP, &item) < 0) return nullptr;
  return item;
}

Status hand_over(void* self, void* item) {
  ScriptOdaPart* s = oda_own(self);
  ArgRecord hand[2] = {arg_object(0, item), arg_int(ARG_ITEM_FINISHED, 1)};
  TRY(object_call(oda_tagset(self)->tagset, MID_RUNNER_ITEM_START, 2, hand));
  // Remembered only after the tagset has accepted the item, so a failed start can be tried again
  // by 5038.
  s->item_handed = item;
  return ST_OK;
}
}  // namespace

// 6307 {0: the caller}: the current item ends; the caller's item is next.
Status script_oda_finish_item(void* self, const BindingData*, int32_t, int32_t count,
                              ArgRecord* args) {
  ArgRecord finish = arg_int(ARG_ITEM_FINISHED, 1);
  TRY(object_call(oda_tagset(self)->tagset, MID_RUNNER_ITEM_FINISH, 1, &finish));
  // Cleared before the caller's item is looked up. If there is none, the next 5038 hands over
  // whatever item it finds, even the one just finished.
  oda_own(self)->item_handed = nullptr;
  void* item = item_of(count, args);
  return item != nullptr ? hand_over(self, item) : ST_OK;
}

// 5038 {0: the caller}: its item, when new, goes to the tagset.
Status script_oda_hand_item(void* self, const BindingData*, int32_t, int32_t count,
                            ArgRecord* args) {
  if (oda_gen(self)->companion_flag == 0) return ST_OK;
  if (oda_companion(self) == nullptr && oda_layout_state(self) == nullptr) return ST_OK;
  void* item = item_of(count, args);
  // The item last handed over is not handed over again until 6307 has finished it.
  if (item == nullptr || item == oda_own(self)->item_handed) return ST_OK;
  return hand_over(self, item);
}

}  // namespace qor::script
