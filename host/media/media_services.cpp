// Host services of pictures in documents: file references assigned at run
// time (a path on disk, or a new temporary file), the file name of a path,
// posted records, dotted names cut into levels, an option put back, and the
// settings query "MARKUP".
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "common/abi/media.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/services.h"

namespace qor::host {
namespace {

// One set of state for the whole process, with `mutex` guarding every other field. The mutex is
// not recursive: code that holds it must use picture_path_allowed and temporary_file_make, since
// functions such as picture_path_readable and temporary_fileref lock it themselves.
struct MediaState {
  std::mutex mutex;
  std::string picture_root;  // empty: no limit
  // Single paths allowed even outside `picture_root`.
  std::vector<std::string> pictures_given;
  std::map<std::string, std::string> temporary;  // reference name -> its file
  // Shared by temporary_fileref_make and host_fileref_assign, so that the names they make come
  // from one sequence.
  int32_t next_name = 1;
  std::vector<std::vector<uint8_t>> posted;
};
MediaState& media() {
  static MediaState m;
  return m;
}

// The name is a field of fixed width padded with blanks, not a C string: exactly
// kFilerefNameLength characters are read, whatever they hold. "pic" with its padding becomes
// "PIC", and an all-blank field becomes empty.
std::string trimmed_name(const char* name) {
  std::string n(name, kFilerefNameLength);
  while (!n.empty() && n.back() == ' ') n.pop_back();
  return upper(n);
}

// A new empty file in the temporary directory (TMPDIR, else /tmp) whose
// name ends in `suffix`, kept as the temporary file of reference `ref` (an
// earlier one of that reference removed); the caller holds the mutex.
bool temporary_file_make(const std::string& ref, std::string_view suffix, std::string* path) {
  const char* dir = std::getenv("TMPDIR");
  std::string pattern = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/qorXXXXXX";
  pattern += suffix;
  // mkstemps needs the suffix length to find the six X's before it, four for ".png". It creates
  // the file as well, which keeps the name taken after the descriptor is closed.
  const int fd = mkstemps(pattern.data(), static_cast<int>(suffix.size()));
  if (fd < 0) return false;
  close(fd);
  // The earlier file is removed only once the new one exists, so a failure above leaves the
  // reference as it was.
  auto old = media().temporary.find(ref);
  if (old != media().temporary.end()) std::remove(old->second.c_str());
  media().temporary[ref] = pattern;
  fileref_set(ref, pattern);
  *path = pattern;
  return true;
}

// Looks at whole parts between slashes: "a/../b" holds one, "a..b" does not.
bool holds_parent_part(std::string_view path) {
  size_t at = 0;
  // The `<=` lets the last part be looked at even when it is empty; `at` then becomes one more
  // than the size, which ends the loop.
  while (at <= path.size()) {
    const size_t end = std::min(path.find('/', at), path.size());
    if (path.substr(at, end - at) == "..") return true;
    at = end + 1;
  }
  return false;
}

// Whether a picture's path may be read under the limit in force (the
// caller holds the mutex).
bool picture_path_allowed(const MediaState& m, const std::string& path) {
  if (m.picture_root.empty()) return true;
  // Compared as plain text, so another spelling of the same file does not match.
  if (std::find(m.pictures_given.begin(), m.pictures_given.end(), path) != m.pictures_given.end()) {
    return true;
  }
  if (!path.empty() && path[0] != '/' && !holds_parent_part(path)) return true;
  // What gets this far is an absolute path, one with a ".." part, or an empty one.
  return path_under(m.picture_root, path);
}

}  // namespace

// Both paths are made canonical first, which resolves links and ".." and also works when the end
// of the path does not exist yet. A path that cannot be resolved counts as not under the root.
bool path_under(std::string_view root, std::string_view path) {
  std::error_code error;
  const std::filesystem::path r = std::filesystem::weakly_canonical(root, error);
  if (error) return false;
  const std::filesystem::path file = std::filesystem::weakly_canonical(path, error);
  if (error) return false;
  // Compared part by part, not as text: under "/srv/pics" the path "/srv/pics/b.png" passes, while
  // "/srv/pics2/b.png" differs in its second part. The root itself does not pass, because
  // something must remain after it.
  const auto [in_root, in_file] = std::mismatch(r.begin(), r.end(), file.begin(), file.end());
  return in_root == r.end() && in_file != file.end();
}

void picture_path_allow(std::string path) {
  std::lock_guard lock(media().mutex);
  media().pictures_given.push_back(std::move(path));
}

// Answers only for the limit in force; it does not look whether the file exists or can be opened.
bool picture_path_readable(std::string_view path) {
  std::lock_guard lock(media().mutex);
  return picture_path_allowed(media(), std::string(path));
}

// Judges the text alone, without the disk or the limit: true for an absolute path or one with a
// ".." part.
bool picture_path_unsafe(std::string_view path) {
  return (!path.empty() && path[0] == '/') || holds_parent_part(path);
}

// Takes the extension in capitals, with JPEG shortened: "a/b.jpeg" gives "JPG". A dot before the
// last slash belongs to a directory, so "dir.x/pic" gives "PNG", as does a name ending in a dot.
std::string picture_type(const std::string& path) {
  const size_t dot = path.rfind('.');
  const size_t slash = path.rfind('/');
  std::string type = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                         ? std::string("PNG")
                         : path.substr(dot + 1);
  for (char& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (type == "JPEG" || type.empty()) type = type.empty() ? "PNG" : "JPG";
  return type;
}

// Replaces the whole limit: paths added earlier by picture_path_allow are dropped unless they are
// in `given`. An empty root lifts the limit.
void picture_paths_limit(std::string_view root, std::vector<std::string> given) {
  std::lock_guard lock(media().mutex);
  media().picture_root = std::string(root);
  media().pictures_given = std::move(given);
}

bool url_scheme_present(std::string_view text) {
  return text_has_url_scheme(text);
}

void posted_record_keep(const void* record, uint32_t size) {
  const auto* bytes = static_cast<const uint8_t*>(record);
  std::lock_guard lock(media().mutex);
  // The bytes are copied, so the caller's record need not outlive the call.
  media().posted.emplace_back(bytes, bytes + size);
}

std::vector<std::vector<uint8_t>> posted_records_take() {
  std::lock_guard lock(media().mutex);
  std::vector<std::vector<uint8_t>> out;
  // The swap empties the queue under the same lock, so each record is handed out once, in the
  // order it was posted.
  out.swap(media().posted);
  return out;
}

void temporary_filerefs_clear() {
  std::lock_guard lock(media().mutex);
  for (const auto& [name, path] : media().temporary) {
    std::remove(path.c_str());
    fileref_set(name, "");
  }
  // Cleared after the loop, since erasing entries inside it would upset the iteration.
  media().temporary.clear();
}

// Only the letter case is evened out here; a name still padded with blanks would not be found.
bool temporary_fileref(std::string_view name) {
  std::lock_guard lock(media().mutex);
  return media().temporary.count(upper(name)) != 0;
}

bool temporary_fileref_make(std::string_view suffix, std::string* name, std::string* path) {
  std::lock_guard lock(media().mutex);
  char made[kFilerefNameLength + 1];
  // Gives "#LN00001" first; the remainder keeps the number at five digits.
  std::snprintf(made, sizeof made, "#LN%05u", static_cast<unsigned>(media().next_name++) % 100000u);
  if (!temporary_file_make(made, suffix, path)) return false;
  *name = made;
  return true;
}

}  // namespace qor::host

namespace qor::hostimpl {

// Binds a reference to a path on disk or to a new temporary file, for which `path` is not used. A
// blank `name` asks for a made one, which is written back into the caller's field.
Status host_fileref_assign(void*, char* name, const char* device, const char* path,
                           int32_t path_length) {
  if (name == nullptr || device == nullptr || path_length < 0 ||
      (path == nullptr && path_length > 0)) {
    return ST_ARG_REJECTED;
  }
  // Devices are fixed-width fields like names, so `device` must have kFilerefNameLength readable
  // bytes.
  const bool temp = std::memcmp(device, kDeviceTemp, kFilerefNameLength) == 0;
  if (!temp && std::memcmp(device, kDeviceDisk, kFilerefNameLength) != 0) return ST_ARG_REJECTED;
  std::string file(path != nullptr ? path : "", static_cast<size_t>(path_length));
  if (!temp && (file.empty() || host::url_scheme_present(file))) {
    host::host_message(990, 460, {file});
    return ST_ARG_REJECTED;
  }
  std::string ref = host::trimmed_name(name);
  // Held to the end, because picture_path_allowed, temporary_file_make and the name counter all
  // need it.
  std::lock_guard lock(host::media().mutex);
  if (!temp && !host::picture_path_allowed(host::media(), file)) {
    host::host_message(990, 744, {file});
    return ST_ARG_REJECTED;
  }
  if (ref.empty()) {
    char made[kFilerefNameLength + 1];
    std::snprintf(made, sizeof made, "#LN%05u",
                  static_cast<unsigned>(host::media().next_name++) % 100000u);
    ref = made;
    // Copies the characters without a closing null, as the field has no room for one.
    std::memcpy(name, made, kFilerefNameLength);
  }
  if (temp) {
    if (!host::temporary_file_make(ref, "", &file)) {
      host::host_message(990, 461, {ref});
      return ST_STORE_IO;
    }
    return ST_OK;
  }
  host::fileref_set(ref, file);
  return ST_OK;
}

// Copies the path without a closing null. If it does not fit, the part that does is still written
// and the status is ST_FIELD_OVERFLOW: 8 of 12 characters for a size of 8. `out_length` receives
// the number copied, not the full length, or for the flag items the flag word.
Status host_fileref_info(const char* name, int32_t item, char* out_device, char* out_path,
                         int32_t size, int32_t* out_length) {
  const bool flags = item == FILEREF_INFO_FLAGS || item == FILEREF_INFO_NAMED_FLAGS;
  if (name == nullptr || (item != FILEREF_INFO_PATH && item != FILEREF_INFO_RECORD && !flags) ||
      out_path == nullptr || size <= 0) {
    return ST_ARG_REJECTED;
  }
  const std::string ref = host::trimmed_name(name);
  std::string path;
  if (ref.empty() || !host::fileref_get(ref, &path)) {
    host::host_message(990, 462, {ref});
    return ST_NOT_FOUND;
  }
  // Takes the mutex itself, so it must not be held here.
  const bool temp = host::temporary_fileref(ref);
  if (out_device != nullptr) {
    std::memcpy(out_device, temp ? kDeviceTemp : kDeviceDisk, kFilerefNameLength);
  }
  const int32_t n = std::min<int32_t>(size, static_cast<int32_t>(path.size()));
  std::memcpy(out_path, path.data(), static_cast<size_t>(n));
  if (flags) {
    // The path's flag word instead of its length.
    std::error_code ec;
    const auto st = std::filesystem::status(path, ec);
    int32_t word = 0;
    if (!ec && std::filesystem::exists(st)) word |= kFilerefExists;
    if (!ec && std::filesystem::is_directory(st)) word |= kFilerefDirectory;
    // Asked only of a path that exists: the access test fails for a missing one too and would mark
    // it read-only.
    if ((word & kFilerefExists) != 0 && access(path.c_str(), W_OK) != 0) word |= kFilerefReadOnly;
    if (out_length != nullptr) *out_length = word;
    return n < static_cast<int32_t>(path.size()) ? ST_FIELD_OVERFLOW : ST_OK;
  }
  if (out_length != nullptr) *out_length = n;
  return n < static_cast<int32_t>(path.size()) ? ST_FIELD_OVERFLOW : ST_OK;
}

// Deletes the file only when the reference is a temporary one; a file assigned by its path stays
// on disk. Freeing an unknown reference is also ST_OK.
Status host_fileref_free(const char* name) {
  if (name == nullptr) return ST_ARG_REJECTED;
  const std::string ref = host::trimmed_name(name);
  {
    std::lock_guard lock(host::media().mutex);
    auto it = host::media().temporary.find(ref);
    if (it != host::media().temporary.end()) {
      std::remove(it->second.c_str());
      host::media().temporary.erase(it);
    }
  }
  host::fileref_set(ref, "");
  return ST_OK;
}

// No token gives ST_NOT_FOUND, while a token other than TEMPFILE, in any letter case, is rejected.
Status host_fileref_options_parse(char* name, void*, const char* device, int32_t, void* track,
                                  char* out_options, int32_t size) {
  if (name == nullptr || device == nullptr || track == nullptr || out_options == nullptr ||
      size < 1) {
    return ST_ARG_REJECTED;
  }
  const Token* token = host_tokens_peek(track);
  if (token == nullptr || token->length <= 0 || token->text == nullptr) return ST_NOT_FOUND;
  const std::string option =
      host::upper(std::string_view(token->text, static_cast<size_t>(token->length)));
  // The eight letters need a closing null too, so `size` must be at least 9.
  if (option != "TEMPFILE" || size <= static_cast<int32_t>(option.size())) return ST_ARG_REJECTED;
  std::memcpy(out_options, option.c_str(), option.size() + 1);
  return ST_OK;
}

Status host_fileref_assign_options(void* context, char* name, const char* device, const char* path,
                                   int32_t path_length, const char* options) {
  // Has to come before the lock below, since it locks the same mutex.
  const Status s = host_fileref_assign(context, name, device, path, path_length);
  if (s < 0 || options == nullptr || std::strcmp(options, "TEMPFILE") != 0) return s;
  // A temporary file: removed when its reference is freed.
  std::lock_guard lock(host::media().mutex);
  // The name is read from the field after the assignment, which may have filled in a made one. The
  // entry makes host_fileref_free and temporary_filerefs_clear delete the file.
  host::media().temporary[host::trimmed_name(name)] =
      std::string(path, static_cast<size_t>(path_length));
  return s;
}

// Tells whether the reference has a path, not whether a file is there.
Status host_fileref_check(const char* name) {
  if (name == nullptr) return ST_ARG_REJECTED;
  std::string path;
  const std::string ref = host::trimmed_name(name);
  return !ref.empty() && host::fileref_get(ref, &path) && !path.empty() ? ST_OK : ST_NOT_FOUND;
}

// Returns 0 when the reference has a path that exists on disk, and 1 in every other case, a null
// name included.
int32_t host_fileref_in_use(const char* name) {
  if (name == nullptr) return 1;
  std::string path;
  const std::string ref = host::trimmed_name(name);
  if (ref.empty() || !host::fileref_get(ref, &path) || path.empty()) return 1;
  std::error_code ec;
  return std::filesystem::exists(path, ec) ? 0 : 1;
}

// Cuts a name into base, trailing number and extension. For "pics/fig12.png" the base length is 8,
// the number 12 and the extension starts at 10, the place of the dot. Without an extension that
// start is the length of the name.
Status host_filename_split(const char* name, int32_t length, int32_t* out_base_length,
                           int64_t* out_number, int32_t* out_extension_start) {
  if (out_base_length == nullptr || out_number == nullptr || out_extension_start == nullptr ||
      length < 0 || (name == nullptr && length > 0)) {
    return ST_ARG_REJECTED;
  }
  const std::string_view text(name != nullptr ? name : "", static_cast<size_t>(length));
  const size_t slash = text.find_last_of('/');
  const size_t dot = text.find_last_of('.');
  size_t base_end = text.size();
  // A dot left of the last slash belongs to a directory.
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    base_end = dot;
  }
  *out_extension_start = static_cast<int32_t>(base_end);
  const size_t stem_start = slash == std::string_view::npos ? 0 : slash + 1;
  size_t digits = base_end;
  while (digits > stem_start && text[digits - 1] >= '0' && text[digits - 1] <= '9') --digits;
  *out_number = -1;
  // Nine digits at most are read as a number; a longer run stays in the base and the number stays
  // -1. Leading zeros are lost in the value: "fig007" gives 7.
  if (digits < base_end && base_end - digits <= 9) {
    int64_t number = 0;
    for (size_t i = digits; i < base_end; ++i) number = number * 10 + (text[i] - '0');
    *out_number = number;
    base_end = digits;
  }
  *out_base_length = static_cast<int32_t>(base_end);
  return ST_OK;
}

// Gives the part after the last slash. A name too long for `size` is cut with ST_OK, and no
// closing null is written.
Status host_path_split(const char* path, int32_t length, char* out_first, int32_t size,
                       int32_t* out_length) {
  if (path == nullptr || length < 0 || out_first == nullptr || size <= 0) return ST_ARG_REJECTED;
  std::string_view p(path, static_cast<size_t>(length));
  const size_t slash = p.find_last_of('/');
  if (slash != std::string_view::npos) p.remove_prefix(slash + 1);
  const int32_t n = std::min<int32_t>(size, static_cast<int32_t>(p.size()));
  std::memcpy(out_first, p.data(), static_cast<size_t>(n));
  if (out_length != nullptr) *out_length = n;
  return ST_OK;
}

// Cuts a dotted name into at most three levels, each in its own slot of `limit` bytes, so `levels`
// needs room for three slots and `lengths` for three numbers. The slots are not padded; the
// lengths tell what is valid. An empty text gives one level of length 0.
Status host_name_split_levels(const char* text, int32_t length, int32_t limit, char* levels,
                              int32_t* lengths, int32_t* out_count) {
  if (text == nullptr || length < 0 || limit <= 0 || levels == nullptr || lengths == nullptr ||
      out_count == nullptr) {
    return ST_ARG_REJECTED;
  }
  std::string_view rest(text, static_cast<size_t>(length));
  while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
  int32_t n = 0;
  while (n < 3) {
    // The third level takes all that remains, dots included: "work.pics.a.b" becomes "work",
    // "pics" and "a.b".
    const size_t dot = n < 2 ? rest.find('.') : std::string_view::npos;
    std::string_view piece = rest.substr(0, dot);
    while (!piece.empty() && piece.front() == ' ') piece.remove_prefix(1);
    // Levels before the one that is too long have already been written by now, but `out_count` is
    // not set.
    if (static_cast<int32_t>(piece.size()) > limit) {
      host::host_message(990, 463, {std::string(text, static_cast<size_t>(length))});
      return ST_FIELD_OVERFLOW;
    }
    std::memcpy(levels + static_cast<size_t>(n) * static_cast<size_t>(limit), piece.data(),
                piece.size());
    lengths[n++] = static_cast<int32_t>(piece.size());
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  *out_count = n;
  return ST_OK;
}

// A given name wins over `number`, which counts only when the name is null.
Status host_option_reset(const char* name, int32_t number) {
  if (name != nullptr) number = host::option_number(name);
  if (number < 0) return ST_NOT_FOUND;
  return host::option_reset(number);
}

// Answers one query, "MARKUP" in any letter case, taken from the first record alone. List, records
// and texts all come from the caller's pool, so nothing is freed here, even when memory runs out
// halfway. The answer is filled in last and until then stays empty.
Status host_context_object_query(void*, int32_t count, const ArgRecord* query, void* pool,
                                 ContextAnswer* out_answer) {
  if (count < 1 || query == nullptr || pool == nullptr || out_answer == nullptr) {
    return ST_ARG_REJECTED;
  }
  *out_answer = ContextAnswer{};
  std::string_view name;
  if (!host::record_text(&query[0], &name) || host::upper(name) != "MARKUP") return ST_NOT_FOUND;
  const std::vector<std::string> texts = host::settings_texts("MARKUP");
  // No settings is a valid result: ST_OK with the empty answer.
  if (texts.empty()) return ST_OK;
  auto* list =
      static_cast<ContextAnswerList*>(host_heap_pool_alloc(pool, sizeof(ContextAnswerList)));
  auto* records =
      static_cast<ArgRecord*>(host_heap_pool_alloc(pool, sizeof(ArgRecord) * texts.size()));
  if (list == nullptr || records == nullptr) return ST_NO_MEMORY;
  for (size_t i = 0; i < texts.size(); ++i) {
    // The texts are copied because `texts` ends with this function, while the answer goes on
    // pointing at them.
    auto* copy = static_cast<char*>(host_heap_pool_alloc(pool, texts[i].size() + 1));
    if (copy == nullptr) return ST_NO_MEMORY;
    std::memcpy(copy, texts[i].data(), texts[i].size());
    records[i] = arg_text(0, copy, static_cast<uint32_t>(texts[i].size()));
  }
  *list = ContextAnswerList{static_cast<int32_t>(texts.size()), 0, records};
  *out_answer = ContextAnswer{1, 0, list};
  return ST_OK;
}

}  // namespace qor::hostimpl
