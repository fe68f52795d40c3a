// The stylesheet reader's door: the entries the style template calls, the
// reading and joining of a sheet's records, the diagnostics and the blank
// skipping every part of the reader shares. A sheet that is being read is
// not read again, and sheets nest at most kNestingMax deep: both are told
// with a message and end the nested read quietly.
#include "template/css/css_import.h"

#include <cstring>
#include <filesystem>
#include <string>

#include "common/host.h"
#include "common/support.h"
#include "template/css/css_reader.h"

namespace qor::css {
namespace {

// The outermost sheet has depth 1, so sixteen sheets can be open inside one another and the
// seventeenth is refused.
constexpr int32_t kNestingMax = 16;
constexpr int32_t kMessageGroup = 990;
constexpr int32_t kMessageRereading = 444;
constexpr int32_t kMessageTooDeep = 445;
constexpr int32_t kMessageReadError = 447;
constexpr uint32_t kAllocFlags = 0x2004;

// The sheets being read on this thread, innermost first.
struct SheetFrame {
  // Made by location_key or fileref_key, whose prefixes "file " and "fileref " keep a path and a
  // fileref of the same spelling apart.
  std::string key;
  // Not owned: it points into the enclosing SheetScope on the stack, and is null for the outermost
  // sheet.
  const SheetFrame* outer;
  int32_t depth;
};
thread_local const SheetFrame* t_sheets = nullptr;

// Holds one sheet's place in the thread's list for as long as the sheet is read and parsed. The
// frame lies inside the object and t_sheets points at it, so the object must neither be copied nor
// outlive the scopes around it.
class SheetScope {
 public:
  // A sheet already in the list is told as rereading before the depth is looked at, so each
  // refusal gives one message. After a refusal entered() stays false and the list is unchanged.
  SheetScope(std::string key, const char* shown) {
    const int32_t depth = t_sheets != nullptr ? t_sheets->depth + 1 : 1;
    for (const SheetFrame* f = t_sheets; f != nullptr; f = f->outer) {
      if (f->key == key) {
        message_issue(kMessageGroup, kMessageRereading,
                      {{shown, static_cast<uint32_t>(std::strlen(shown))}});
        return;
      }
    }
    if (depth > kNestingMax) {
      const std::string limit = std::to_string(kNestingMax);
      message_issue(kMessageGroup, kMessageTooDeep,
                    {{limit.c_str(), static_cast<uint32_t>(limit.size())},
                     {shown, static_cast<uint32_t>(std::strlen(shown))}});
      return;
    }
    // The old head must be stored as the outer frame before t_sheets is moved to this one, or the
    // chain to the enclosing sheets would be lost.
    frame_ = {std::move(key), t_sheets, depth};
    t_sheets = &frame_;
    entered_ = true;
  }
  ~SheetScope() {
    // A refused scope has a null outer frame; restoring from it would drop the enclosing sheets
    // from the list.
    if (entered_) t_sheets = frame_.outer;
  }
  SheetScope(const SheetScope&) = delete;
  SheetScope& operator=(const SheetScope&) = delete;
  bool entered() const { return entered_; }

 private:
  SheetFrame frame_{};
  bool entered_ = false;
};

// Canonical paths give different spellings of one existing file the same key, such as
// "css/../main.css" and "main.css". When the path cannot be resolved, the location serves as
// written.
std::string location_key(const std::string& location) {
  std::error_code error;
  const std::filesystem::path p = std::filesystem::weakly_canonical(location, error);
  return "file " + (error ? location : p.string());
}

// Reads the full fileref length without looking for a NUL, so the name must already be blank
// padded. The key ignores padding and case: "mycss" followed by blanks becomes "fileref MYCSS".
std::string fileref_key(const char* fileref) {
  std::string name(fileref, kFilerefNameLength);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
  // toupper is undefined for negative values other than EOF, which a plain char above 127 can be;
  // hence the unsigned cast.
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return "fileref " + name;
}

// Both entries call this again to free the joined text, so the options must not change between the
// read and the free.
HostAllocator* allocator_of(const CssReadOptions& options) {
  return options.allocator != nullptr ? options.allocator : g_host->allocator;
}

void text_free(HostAllocator* allocator, char* text) {
  if (text != nullptr) allocator->free(allocator, text, 0, kCssFreeFlags);
}

}  // namespace

bool css_is_alnum(char c) {
  // The cast keeps bytes above 127 from becoming negative indexes where char is signed.
  return (g_host->class_table[static_cast<uint8_t>(c)] & CC_ALNUM) != 0;
}

bool css_is_letter(char c) {
  return (g_host->class_table[static_cast<uint8_t>(c)] & (CC_ALNUM & ~CC_DIGIT)) != 0;
}

// The line told is the context's base line plus the line breaks counted so far, so text that is
// skipped without counting shifts later messages.
void css_report(const CssReaderContext* context, const char* message, const char* text) {
  if (context->diagnostics == 0) return;
  host_log_printf("%s (%s) on line %d", message, text != nullptr ? text : "",
                  context->base_line + context->line);
}

char* css_skip_blanks_and_comments(CssReaderContext* context, char* position) {
  // Blanks and comments may alternate, so the loop goes on until neither is found at the position.
  for (;;) {
    while (css_is_blank(position)) {
      if (*position == '\n') ++context->line;
      ++position;
    }
    if (position[0] != '/' || position[1] != '*') return position;
    position += 2;
    while (*position != '\0' && !(position[0] == '*' && position[1] == '/')) ++position;
    // An unclosed comment ends on the NUL; stepping two further would leave the text.
    if (*position == '\0') return position;
    position += 2;
  }
}

// On success the caller owns the text and frees it with the allocator of the same options; on
// failure the outputs stay null and 0. Records "a" and "b" become "\na\nb", so every record begins
// after a line break, the first included.
Status css_read_joined(const char* fileref, const CssReadOptions* options, const char* shown,
                       char** out_text, int32_t* out_length) {
  *out_text = nullptr;
  *out_length = 0;
  HostAllocator* allocator = allocator_of(*options);
  FileStreamRequest request{4241, 32, 32767, 0, options->stream_word, 38, 0};
  void* stream = nullptr;
  Status s = host_file_open_stream(&stream, fileref, allocator, &request);
  if (s != 0) {
    host_file_close_stream(stream);
    return s;
  }
  // The text grows geometrically: each record is joined as "\n" + record.
  char* text = nullptr;
  uint64_t length = 0;
  uint64_t room = 0;
  int32_t records = 0;
  for (;;) {
    const char* record = nullptr;
    int32_t record_length = 0;
    int32_t flag = 0;
    const Status rc = host_file_read_record(stream, &record, &record_length, &flag);
    // A read error only cuts the sheet short: the message gives the number of records joined so
    // far, and these are still returned with ST_OK. If the very first read fails, that is a null
    // text of length 0.
    if (rc != 0 && rc != kStreamEnd) {
      const std::string at = std::to_string(records);
      message_issue(kMessageGroup, kMessageReadError,
                    {{shown, static_cast<uint32_t>(std::strlen(shown))},
                     {at.c_str(), static_cast<uint32_t>(at.size())}});
      break;
    }
    if (record_length < 0) record_length = 0;
    // The two extra bytes are for the line break before the record and the NUL after it.
    const uint64_t needed = length + static_cast<uint64_t>(record_length) + 2;
    if (needed > room) {
      // With 200 bytes joined in a room of 256, a record of 100 needs 302, so the room doubles to
      // 512. A record too long even for the doubled room gets exactly what it needs.
      uint64_t grown = room < 256 ? 256 : room * 2;
      if (grown < needed) grown = needed;
      auto* block = static_cast<char*>(allocator->allocate(allocator, grown, kAllocFlags, 0));
      if (block == nullptr) {
        text_free(allocator, text);
        host_file_close_stream(stream);
        return ST_NO_MEMORY;
      }
      // The old NUL is not copied, since a new one is written after the record.
      if (text != nullptr) std::memcpy(block, text, length);
      text_free(allocator, text);
      text = block;
      room = grown;
    }
    text[length++] = '\n';
    if (record_length > 0) std::memcpy(text + length, record, static_cast<size_t>(record_length));
    length += static_cast<uint64_t>(record_length);
    text[length] = '\0';
    ++records;
    // Tested only after the joining, so a record delivered together with the end status is kept;
    // an empty one still adds its line break.
    if (rc == kStreamEnd) break;
  }
  host_file_close_stream(stream);
  // The length is returned as an int32_t; this limit leaves room to count the NUL in one as well.
  if (length > 0x7FFFFFFE) {
    text_free(allocator, text);
    return ST_NO_MEMORY;
  }
  *out_text = text;
  *out_length = static_cast<int32_t>(length);
  return ST_OK;
}

// Assigns a fileref to the path, reads and parses through it, then releases it. A sheet refused by
// the scope leaves s at zero, so it counts as success and the importing sheet goes on.
Status css_import_file(const char* name, int32_t name_length, const char* media,
                       int32_t media_length, const CssReadOptions* options, CssImportTarget* target,
                       void* media_rule_label) {
  if (name == nullptr) return ST_ARG_REJECTED;
  if (name_length < 0) name_length = static_cast<int32_t>(std::strlen(name));
  const CssReadOptions own{};
  const CssReadOptions& opts = options != nullptr ? *options : own;
  const void* settings = options != nullptr ? options->file_access : nullptr;
  char fileref[kFilerefNameLength + 1];
  std::memset(fileref, ' ', kFilerefNameLength);
  fileref[kFilerefNameLength] = '\0';
  Status s = host_fileref_assign_path(name, name_length, settings, fileref);
  if (s != 0) return s;
  // The location as a terminated text: it becomes the sheet's location.
  const std::string location(name, static_cast<size_t>(name_length));
  {
    // The scope spans the parse as well as the read, so that a sheet imported from within this one
    // finds it in the list.
    const SheetScope scope(location_key(location), location.c_str());
    if (scope.entered()) {
      char* text = nullptr;
      int32_t length = 0;
      s = css_read_joined(fileref, &opts, location.c_str(), &text, &length);
      if (s == 0) {
        s = css_parse_sheet(text, length, media, media_length, location.c_str(), name_length, &opts,
                            target, static_cast<CssMediaCondition*>(media_rule_label));
      }
      // Freed only after the parse, which works on this text; after a failed read it is null and
      // text_free does nothing.
      text_free(allocator_of(opts), text);
    }
  }
  // Every path after the assignment comes through here, refused and failed reads included, and
  // passes the same settings as the assignment did.
  host_fileref_release(fileref, settings);
  return s;
}

// The fileref belongs to the caller, so it is neither assigned nor released here, and the parse
// gets no location.
Status css_import_fileref(const char* fileref, const char* media, int32_t media_length,
                          const CssReadOptions* options, CssImportTarget* target,
                          void* media_rule_label) {
  if (fileref == nullptr) return ST_ARG_REJECTED;
  char name[kFilerefNameLength + 1];
  std::memset(name, ' ', kFilerefNameLength);
  name[kFilerefNameLength] = '\0';
  int32_t n = 0;
  while (n < kFilerefNameLength && fileref[n] != '\0') ++n;
  while (n > 0 && fileref[n - 1] == ' ') --n;
  // The name was cut at a NUL or the full length and then stripped of trailing blanks; copying it
  // over a blank-filled buffer gives the padded form that fileref_key reads.
  std::memcpy(name, fileref, static_cast<size_t>(n));
  const CssReadOptions own{};
  const CssReadOptions& opts = options != nullptr ? *options : own;
  const std::string shown(name, static_cast<size_t>(n));
  const SheetScope scope(fileref_key(name), shown.c_str());
  if (!scope.entered()) return ST_OK;
  char* text = nullptr;
  int32_t length = 0;
  Status s = css_read_joined(name, &opts, shown.c_str(), &text, &length);
  if (s == 0) {
    s = css_parse_sheet(text, length, media, media_length, nullptr, 0, &opts, target,
                        static_cast<CssMediaCondition*>(media_rule_label));
  }
  text_free(allocator_of(opts), text);
  return s;
}

// The -1 makes css_import_file measure the name, so it must end in a NUL.
void css_import_location(const char* resolved, const char* media, int32_t media_length,
                         const CssReadOptions* options, CssImportTarget* target,
                         CssMediaCondition* label) {
  // An @import that cannot be read reads nothing: its failure is not the
  // import's.
  css_import_file(resolved, -1, media, media_length, options, target, label);
}

}  // namespace qor::css
