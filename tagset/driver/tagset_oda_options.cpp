// TAGSET.ODA's destination options (525): the option records, the output
// files and their lists, the shared resources of the documents, the
// settings hook, the style, and the documents made and started for the
// files named in the call, with the events the options ask for.
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "common/abi/style_template.h"
#include "common/support.h"
#include "tagset/document/event_names.h"
#include "tagset/driver/tagset_oda_internal.h"

namespace qor::tagset {

namespace {

// These limits cut a longer text without a message; none of them rejects a record. kNameMax also
// sizes the path buffer that package mode hands to the host.
constexpr int32_t kNameMax = 260;
constexpr int32_t kNumberedMax = 256;
constexpr int32_t kUrlMax = 512;
constexpr int32_t kItemCapacity = 1024;
constexpr char kItemName[] = "_O_TAGS";
constexpr char kTitleMark[] = "999999999";
constexpr int32_t kDocumentScope = 3888;
// The DOM file's record stream: its kind and mode.
constexpr int32_t kDomStreamKind = 4242;
constexpr int32_t kDomStreamMode = 28;

// The three keys naming each role's file (path, file reference, third
// form) and the attributes its name, second text and URL set.
// `member` is the tagset setting that names the file inside a package.
struct FileKeys {
  int16_t path, fileref, third, name, second, url, member;
};
// Indexed directly by role number, so row 0 is only a placeholder and searches start at 1. A new
// role needs its row here, an entry in one of the start tables or in the body branch, and a list
// in Call.
constexpr FileKeys kFiles[kOdaRoles + 1] = {
    {0, 0, 0, 0, 0, 0, 0},
    {527, 526, 1866, ARG_BODY_NAMED, 292, ARG_BODY_ADDRESS, 1139},
    {973, 974, 1867, 3040, 3075, 3041, 295},
    {975, 976, 1868, 3038, 3074, 3039, 1007},
    {971, 972, 1869, 971, 3076, 3042, 676},
    {1874, 1875, 1876, 2047, 3066, 2048, 2047},
    {2070, 2071, 2072, 2139, 3070, 2651, 1646},
    {3044, 3045, 3046, 268, 3072, 3037, 504},
};
// The form a naming record takes in its file's list.
constexpr int16_t kFormOf[3] = {527, 526, 1866};

// The output path and the image path: lists without a document.
struct PathKeys {
  int16_t keys[3];
  int16_t attribute, form_key, url_key;
};
// The first three keys name the path. Each naming adds a second record under form_key that tells
// which form was used, and a URL that follows is stored under url_key.
constexpr PathKeys kOutputPath{{1870, 1871, 1872}, 1870, 1880, 1881};
constexpr PathKeys kImagePath{{1012, 1013, 1873}, 1012, 1882, 1014};

// Records applied as they stand through the attribute set.
constexpr int16_t kSetDirectly[] = {5068, 5069, 5071, 6749, 2700, 897,  898,  1877, 1878,
                                    621,  1893, 1645, 1030, 1586, 2608, 2609, 2610, 2611,
                                    2020, 3489, 2578, 3351, 554,  1792, 771,  1989, 5011,
                                    5204, 4020, 5209, 2834, 5559, 5942, 3921, 1815};
// Records appended to the current list as they stand.
constexpr int16_t kAppended[] = {772, 789, 296, 153, 845, 596};

// Per-file start: the role order of creation and each role's message and
// start call.
struct RoleStart {
  int32_t role;
  int32_t message;
  int32_t method;
  const char* element;  // {380: element} when not null
};
// These roles are created before the body and the late ones after it. The order decides which
// document receives "initialize", since that call goes to the first document made when the
// settings hook reports none initialised.
constexpr RoleStart kEarlyRoles[] = {{STREAM_CODE, 510, MID_CODE_START, nullptr},
                                     {STREAM_DATA, 578, MID_DATA_START, nullptr},
                                     {STREAM_STYLESHEET, 513, MID_STYLESHEET_START, nullptr}};
// Contents and pages share one start method; the style element and the file kind passed with the
// call tell them apart.
constexpr RoleStart kLateRoles[] = {{STREAM_CONTENTS, 509, MID_CONTENTS_START, "Contents"},
                                    {STREAM_PAGES, 618, MID_CONTENTS_START, "Pages"},
                                    {STREAM_FRAME, 508, MID_FRAME_START, "Frame"}};
constexpr int32_t kBodyMessage = 511;

// A package: member names are cut to this length; its body file must be
// on one of these access methods (compared byte for byte).
constexpr size_t kMemberMax = 32;
// Each entry is blank-padded to the full width because it is compared byte for byte with the
// padded text the host returns. An entry without its padding, or in other case, would not match.
constexpr char kPackageAccess[][kFilerefNameLength + 1] = {
    "DISK    ", "TEMP    ", "QORMOVAK", "WebDaV  ", "STREAM  ", "FTP     ", "QORTELUN"};
constexpr Status kPackageRefused = static_cast<Status>(0x8012241d);
constexpr int32_t kPackageQuiet = 2937;

// Values 1 to 7 are the file roles themselves, so one index serves both a role and its list. The
// paths and statements follow from 8, and the lists array in Call has 11 places to hold the
// highest code, 10.
enum ListCode : int32_t { kNoList = 0, kOutputList = 8, kImageList = 9, kStatementList = 10 };

// What one options call collects.
struct Call {
  // The records gathered for a file are not sent at once: document_create passes the whole list of
  // a role by reference when its document is made, so the list must stay unchanged during that
  // call.
  std::vector<ArgRecord> lists[11];  // by ListCode (roles 1 to 7, paths, statements)
  bool named[kOdaRoles + 1] = {};
  // These views do not own their text. They point either into the caller's records or into `kept`,
  // and so stay valid only for the duration of the options call.
  std::string_view names[kOdaRoles + 1];
  // Records such as URL or the second text have no role of their own and belong to whatever was
  // named last. The order of the caller's records therefore matters: a URL after the contents file
  // is the contents file's URL.
  int32_t current = kNoList;
  bool options_given = false;
  bool quiet = false;
  bool quiet_given = false;
  bool package = false;         // the files are members of a package
  std::string_view body_given;  // the body file as given, for its message in package mode
  std::string_view tagset_name;
  std::string_view style_name;
  bool style_named = false;
  void* style_object = nullptr;  // a style given as an object (380, through its 1848)
  std::string_view mark;
  bool mark_given = false;
  int32_t orientation_6109 = 0;
  bool orientation_given = false;
  // A deque, since adding at its end leaves earlier strings where they are. In a vector a growing
  // array would move short strings and leave the views and records that point at them dangling.
  std::deque<std::string> kept;  // texts made here that records point at
  std::vector<ArgRecord> statements;
  // An object still held here was never handed over to the driver, for instance when a later
  // record ended the call early. style_lookup clears the field when it takes the object, so it is
  // not destroyed twice.
  ~Call() {
    if (style_object != nullptr) destroy_object(style_object);
  }
};

bool key_in(int16_t key, const int16_t* list, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (list[i] == key) return true;
  }
  return false;
}

std::string_view text_of_record(const ArgRecord& r) {
  return record_text_of(r);
}

// The DOM file: a record stream on a file reference (taken as named, or
// assigned to a path on disk); any earlier one is closed first.
Status dom_file(void* self, std::string_view text, bool fileref) {
  TagsetOdaPart* t = own(self);
  // Releasing first also blanks dom_name, which the steps below rely on, and it means that an
  // empty text simply switches the DOM file off.
  dom_release(self);
  if (text.empty()) return ST_OK;
  if (fileref) {
    if (text.size() > sizeof t->dom_name) {
      message_580(541, {"DOM", text});
      return ST_OK;
    }
    // dom_release has just filled the field with blanks, so a shorter name is left blank-padded to
    // the full width without a terminating zero.
    std::memcpy(t->dom_name, text.data(), text.size());
  } else {
    // With a blank dom_name the host is asked for a file reference on the path. A failure is
    // reported and the name blanked again, but the options call goes on without a DOM file.
    const Status s = host_fileref_assign(nullptr, t->dom_name, kDeviceDisk, text.data(),
                                         static_cast<int32_t>(text.size()));
    if (s < 0) {
      host_status_report(nullptr, s);
      std::memset(t->dom_name, ' ', sizeof t->dom_name);
      return ST_OK;
    }
  }
  const FileStreamRequest request{kDomStreamKind, 32, 32767, 0, 0, kDomStreamMode, 0};
  const Status s = host_file_open_stream(&t->dom_stream, t->dom_name, nullptr, &request);
  // Unlike a failed assignment, a failed open ends the call. The stream is set to null before the
  // release so that only the file reference is given up and no unopened stream is closed.
  if (s < 0) {
    t->dom_stream = nullptr;
    dom_release(self);
    return s;
  }
  return ST_OK;
}

// The current list ends with a statement: its next-to-last record is 543.
bool statement_open(const Call& c) {
  // A statement is stored as a pair, its own record and a post-pass record, so right after it the
  // next-to-last record is the statement. Once one more record is appended this no longer holds,
  // and a further title text or unknown record is not taken.
  const std::vector<ArgRecord>& l = c.lists[kStatementList];
  return c.current == kStatementList && l.size() >= 2 && l[l.size() - 2].key == ARG_STATEMENT;
}

void append_current(Call* c, const ArgRecord& r) {
  if (c->current != kNoList) c->lists[c->current].push_back(r);
}

bool letter_digit_or_underscore(char ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
         ch == '_';
}

// A file name split into its base (folder and stem), the numeric suffix at
// the end of the base (-1 when none) and the extension with its ".".
struct NameParts {
  // For "out/report12.htm" the parts are base "out/report", number 12 and extension ".htm";
  // without digits at the end of the stem the number stays -1.
  std::string base;
  int64_t number = -1;
  std::string extension;
};

// The host splits the name; a name it cannot split is all base.
NameParts name_split(std::string_view name) {
  NameParts p;
  int32_t base_length = static_cast<int32_t>(name.size());
  int32_t extension_start = base_length;
  // The host returns the length of the base and the start of the extension; the digits between
  // them are left out of both and come back as the number.
  if (host_filename_split(name.data(), static_cast<int32_t>(name.size()), &base_length, &p.number,
                          &extension_start) < 0) {
    p.base = std::string(name);
    p.number = -1;
    return p;
  }
  // The base ends before the digits, so base, number and extension can be joined again with
  // another number in the middle.
  p.base = std::string(name.substr(0, static_cast<size_t>(base_length)));
  p.extension = std::string(name.substr(static_cast<size_t>(extension_start)));
  return p;
}

// A base name the driver numbers: it ends with "qorhtml" or "qorxml", as a
// whole name or after a character other than a letter, digit or "_".
bool default_base_name(std::string_view base) {
  // Only the part after the last slash is judged. "/out/qorhtml" and "my-qorxml" count as default
  // names; "myqorhtml" and "my_qorhtml" do not, because a letter or an underscore stands before
  // the ending.
  const size_t slash = base.find_last_of('/');
  const std::string_view stem = slash == std::string_view::npos ? base : base.substr(slash + 1);
  // Six is the length of "qorxml", the shorter ending, so a shorter stem cannot match either.
  if (stem.size() < 6) return false;
  for (std::string_view ending : {std::string_view("qorhtml"), std::string_view("qorxml")}) {
    if (stem.size() < ending.size() || stem.substr(stem.size() - ending.size()) != ending) {
      continue;
    }
    if (stem.size() == ending.size()) return true;
    // The stem is longer than the ending here, which the line above has made sure of, so the index
    // of the character before the ending cannot fall below 0.
    if (!letter_digit_or_underscore(stem[stem.size() - ending.size() - 1])) return true;
  }
  return false;
}

}  // namespace

// Splits a body file's name and numbers it through the shared counter
// when its base name is a default one; the numbered name is returned.
std::string tagset_oda_file_name_split(void* self, std::string_view name, int64_t* number,
                                       std::string* base, std::string* extension) {
  // Called for a body file named by the user and again for a package's body member. For a default
  // name the call changes the shared counter, so calling it twice for one file would use up two
  // numbers.
  NameParts p = name_split(name);
  if (default_base_name(p.base)) {
    own(self)->body_name_numbered = 1;
    SharedOutputRecord* shared = gen(self)->shared_output;
    if (shared != nullptr) {
      if (p.number >= 0) {
        shared->file_counter = static_cast<int32_t>(p.number);
      } else if (shared->file_counter > 0) {
        // With the counter at 1, an unnumbered "qorhtml.htm" becomes "qorhtml1.htm" and the
        // counter moves to 2, so the next such name gets 2.
        p.number = shared->file_counter++;
      } else {
        // The first default name keeps its plain form. Raising the counter from 0 to 1 is what
        // makes the next unnumbered one take the branch above.
        ++shared->file_counter;
      }
    }
  }
  *number = p.number;
  *base = p.base;
  *extension = p.extension;
  // A number of -1 adds nothing, so a name without digits that was not numbered above comes back
  // as it was given.
  std::string numbered = p.base;
  if (p.number >= 0) numbered += std::to_string(p.number);
  numbered += p.extension;
  if (numbered.size() > static_cast<size_t>(kNumberedMax)) numbered.resize(kNumberedMax);
  return numbered;
}

// The media the tagset's name asks for.
void media_from_tagset(void* self, Call* c, std::string_view name) {
  auto equal = [&](std::string_view word) {
    if (word.size() != name.size()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
      if (std::toupper(static_cast<unsigned char>(name[i])) != word[i]) return false;
    }
    return true;
  };
  const char* media = nullptr;
  if (name.find("LATEX") != std::string_view::npos) {
    media = "print";
  } else if (equal("PWRPOINT") || equal("ODP")) {
    media = "projection";
  } else if (equal("MSWORD") || equal("WORD") || equal("ODT")) {
    media = "print";
  }
  // The text is a string literal, so the driver may keep the pointer after this call. A tagset
  // name that matches nothing leaves the earlier media in place.
  if (media != nullptr) own(self)->media = CountedText{std::strlen(media), media};
  (void)c;
}

namespace {

// A file named under one of its three keys.
Status name_file(void* self, Call* c, int32_t role, int32_t form, const ArgRecord& r) {
  // Stores the name as an attribute, starts the role's record list afresh and makes the role the
  // current one. Creating the document waits until all options have been read.
  const std::string_view text = text_of_record(r);
  if ((r.type != AT_TEXT && r.type != AT_STRING) || text.empty()) {
    // A file is named by a text; anything else would name no file.
    message_990(433, {std::to_string(r.key)});
    return ST_ARG_REJECTED;
  }
  const FileKeys& k = kFiles[role];
  const std::string_view cut = text.substr(0, std::min<size_t>(text.size(), kNameMax));
  TRY(set_text(self, k.name, role == STREAM_BODY ? text : cut));
  // Works on a copy, so the caller's record keeps its key. Whatever the role, the list gets one of
  // three common keys: a contents file named by file reference arrives as 974 and is stored as
  // 526.
  ArgRecord naming = r;
  naming.key = kFormOf[form];
  // Naming a role twice in one call keeps the last name only; records collected for it so far, the
  // earlier URL among them, go with the first name.
  c->lists[role].clear();
  c->named[role] = true;
  c->names[role] = text;
  c->current = role;
  if (role == STREAM_STYLESHEET) own(self)->attr_1879 = 1;
  if (role == STREAM_BODY) {
    own(self)->body_file_kind = kFormOf[form];
    // A file reference is no file name: it has no stem or extension to split and is not numbered.
    // The other two forms are split, and the parts are kept as attributes.
    if (kFormOf[form] != 526) {
      own(self)->body_name_numbered = 0;
      int64_t number = -1;
      std::string base, extension;
      const std::string numbered =
          tagset_oda_file_name_split(self, cut, &number, &base, &extension);
      gen(self)->file_sequence = static_cast<int32_t>(number);
      TRY(set_text(self, ARG_BODY_BASE, base));
      TRY(set_text(self, ARG_BODY_EXTENSION, extension));
      // The counter may have changed the name, so both the naming record and the name shown in
      // messages must switch to the numbered text. It is put in `kept` because the local string
      // ends with this block.
      if (own(self)->body_name_numbered != 0) {
        const std::string& kept = c->kept.emplace_back(numbered);
        naming = text_arg(naming.key, kept);
        c->names[role] = kept;
      }
    }
  }
  c->lists[role].push_back(naming);
  return ST_OK;
}

Status name_path(void* self, Call* c, const PathKeys& k, int32_t form, const ArgRecord& r,
                 int32_t code) {
  // Same rule as for the files: a path must be a text that is not empty, or the record is refused
  // and the options call ends.
  if ((r.type != AT_TEXT && r.type != AT_STRING) || text_of_record(r).empty()) {
    message_990(433, {std::to_string(r.key)});
    return ST_ARG_REJECTED;
  }
  ArgRecord naming = r;
  naming.key = kFormOf[form];
  // The naming record is directly followed by the number of its form, and a URL may come after.
  // Naming the path again appends another group, and the list is applied from front to back in one
  // attribute call.
  c->lists[code].push_back(naming);
  c->lists[code].push_back(arg_int(k.form_key, kFormOf[form]));
  c->current = code;
  return set_text(self, k.attribute, text_of_record(r));
}

Status url_record(void* self, Call* c, const ArgRecord& r) {
  if (c->current == kNoList) return ST_OK;  // no list yet: dropped
  const std::string_view url = text_of_record(r);
  c->lists[c->current].push_back(r);
  // Roles other than the body get the driver's URL base put in front: base "http/" and URL
  // "toc.htm" give "http/toc.htm". The record in the list keeps the URL as given; only the
  // attribute holds the joined form.
  if (c->current >= 2 && c->current <= kOdaRoles) {
    const std::string_view base = view_of(gen(self)->url_base);
    std::string full = base.empty() ? std::string(url) : std::string(base) + std::string(url);
    if (full.size() > static_cast<size_t>(kUrlMax)) full.resize(kUrlMax);
    if (c->current == STREAM_STYLESHEET) own(self)->attr_1879 = 1;
    return set_text(self, kFiles[c->current].url, full);
  }
  if (c->current == STREAM_BODY) {
    TRY(set_text(self, ARG_BODY_ADDRESS, url));
    // The body's URL is also split, so that base and extension are on hand separately; a number at
    // the end of the stem is in neither of the two attributes.
    const NameParts p = name_split(url);
    TRY(set_text(self, 4850, p.base));
    return set_text(self, 4851, p.extension);
  }
  if (c->current == kOutputList || c->current == kImageList) {
    std::vector<ArgRecord>& l = c->lists[c->current];
    // The URL was just appended under its general key. It is renamed to the key of this path
    // before the whole list is applied, since the general key does not say which path it belongs
    // to.
    l.back().key = c->current == kOutputList ? kOutputPath.url_key : kImagePath.url_key;
    return object_set_attributes(self, static_cast<int32_t>(l.size()), l.data());
  }
  return ST_OK;
}

// The whole number of a numeric option (an integer, flag, yes/no or
// double); anything else is refused with a message.
bool option_number(const ArgRecord& r, int32_t* out) {
  // On failure the out value is left alone and the message names the key, so callers must give up
  // on a false answer.
  switch (r.type) {
    case AT_INT:
      *out = r.as_int();
      return true;
    case AT_FLAG:
      *out = r.value.flag;
      return true;
    case AT_YESNO:
      *out = r.as_yes() ? 1 : 0;
      return true;
    case AT_DOUBLE:
      // The range is tested before the cast because converting a double outside it is undefined in
      // C++. A NaN fails both comparisons and is refused. A fraction is cut toward zero, so 2.9
      // gives 2.
      if (r.as_double() >= INT32_MIN && r.as_double() <= INT32_MAX) {
        *out = static_cast<int32_t>(r.as_double());
        return true;
      }
      break;
    default:
      break;
  }
  message_990(434, {std::to_string(r.key)});
  return false;
}

// Step 3: one option record.
// A style given with options: the host builds the style from the group of
// records that starts here; its name (138) is the requested style name.
// The record after the group's first is consumed.
Status style_options(void* self, Call* c, ArgRecord* args, int32_t count, int32_t* i) {
  // Consumes the first record of the group and the one after it, moving the caller's index. The
  // driver's string pool must exist first and is made here if no earlier step has done so.
  TagsetOdaPart* t = own(self);
  if (t->string_pool == nullptr) TRY(new_object(self, "rpx", "string_manager", &t->string_pool));
  // A later style replaces an earlier one of the same call, and the earlier object, not yet handed
  // to the driver, has to be destroyed here.
  if (c->style_object != nullptr) destroy_object(c->style_object);
  c->style_object = nullptr;
  // The third record of the group may ask for media without naming any. It is then filled in place
  // from the media the tagset name led to, so a tagset named before the style has an effect and
  // one named after it has none.
  if (*i + 2 < count && args[*i + 2].key == ARG_IMPORT_MEDIA &&
      record_text_of(args[*i + 2]).empty() && t->media.length > 0) {
    args[*i + 2] = text_arg(ARG_IMPORT_MEDIA, view_of(t->media));
  }
  void* object = nullptr;
  TRY(host_option_value_object(nullptr, &args[*i], count - *i, &object));
  if (object != nullptr) {
    // The name is asked for as an interned string of the host and turned into text. An object
    // without a name leaves an empty style name, but the object itself still counts as the
    // requested style.
    ArgRecord name = arg_string(ARG_NAME, nullptr);
    object_get_attributes(object, 1, &name);
    const char* text = nullptr;
    uint32_t length = 0;
    if (name.type == AT_STRING && name.as_ptr() != nullptr) {
      host_string_text_pooled(nullptr, static_cast<const HostString*>(name.as_ptr()), &text,
                              &length);
    }
    c->style_name = c->kept.emplace_back(text != nullptr ? text : "", length);
    c->style_object = object;
    c->style_named = true;
  }
  // Together with the step of the reading loop this skips the second record of the group. The test
  // keeps the index inside the array when the group's first record is the last of all.
  if (*i + 1 < count) ++*i;
  return ST_OK;
}

// Tests a record in a fixed order: numeric check, file keys, path keys, the two plain tables, then
// the switch. A key found in an earlier step never reaches a later one, so a key added to a table
// hides a case of the switch.
Status read_option(void* self, Call* c, ArgRecord* args, int32_t count, int32_t* i) {
  ArgRecord& r = args[*i];
  const int16_t key = r.key;
  int32_t number = 0;
  switch (key) {
    // These keys need a whole number. Converting here, before anything is changed, means a record
    // of the wrong type is refused without leaving half an option behind.
    case ARG_ORIENTATION_ANY:
    case ARG_BODY_ATTRIBUTE_2280:
    case ARG_STYLE_ATTRIBUTE_6280:
    case 5764:
    case ARG_NEW_FILE:
    case ARG_QUIET:
    case 3035:
      if (!option_number(r, &number)) return ST_ARG_REJECTED;
      break;
    default:
      break;
  }
  // Starts at role 1, so the zeros of the placeholder row cannot match a record whose key is 0.
  for (int32_t role = 1; role <= kOdaRoles; ++role) {
    const FileKeys& k = kFiles[role];
    const int16_t keys[3] = {k.path, k.fileref, k.third};
    for (int32_t form = 0; form < 3; ++form) {
      if (key == keys[form]) return name_file(self, c, role, form, r);
    }
  }
  for (int32_t form = 0; form < 3; ++form) {
    if (key == kOutputPath.keys[form]) return name_path(self, c, kOutputPath, form, r, kOutputList);
    if (key == kImagePath.keys[form]) return name_path(self, c, kImagePath, form, r, kImageList);
  }
  if (key_in(key, kSetDirectly, std::size(kSetDirectly))) return object_set_attributes(self, 1, &r);
  if (key_in(key, kAppended, std::size(kAppended))) {
    append_current(c, r);
    return ST_OK;
  }
  switch (key) {
    case ARG_LAYOUT_TEXT:  // applied before every other record
    case 508:
    case 600:
    case ARG_STYLE_OFF:
      return ST_OK;
    case ARG_OPTION_NAME:
      return ST_OK;  // taken with its value
    case ARG_VALUE: {
      // The name is the record before, when that is a 288 record.
      const bool named = *i > 1 && args[*i - 1].key == ARG_OPTION_NAME;
      // Record 0 is the output request and not an option, hence the index must be above 1 before
      // the record in front may serve as the name. A value without a name is stored under an empty
      // one.
      const std::string_view name = named ? text_of_record(args[*i - 1]) : std::string_view();
      c->options_given = true;
      return object_call(own(self)->options, MID_PUT,
                         {text_arg(0, name), text_arg(0, text_of_record(r))});
    }
    case ARG_ORIENTATION_ANY:
      // An existing body document is told at once. The number is also remembered, because a body
      // file named in the same call makes a new document that has to be given it again.
      c->orientation_6109 = number;
      c->orientation_given = true;
      if (gen(self)->document != nullptr) {
        return set_int(gen(self)->document, ARG_ORIENTATION_ANY, number);
      }
      return ST_OK;
    case ARG_BODY_ATTRIBUTE_2280:
      own(self)->body_attribute_2280 = number;
      return ST_OK;
    case ARG_STYLE_ATTRIBUTE_6280:
      own(self)->document_attribute_6280 = number;
      return ST_OK;
    case ARG_URL:
      return url_record(self, c, r);
    case ARG_TITLE_CONTENTS:  // 292: the second text of the current file
      if (c->current >= 1 && c->current <= kOdaRoles) {
        return set_text(self, kFiles[c->current].second, text_of_record(r));
      }
      return ST_OK;
    case ARG_STATEMENT:
      // A statement with this mark is a title and no event, so it is not put in the list.
      // option_titles finds it later by going through the caller's records again.
      if (text_of_record(r).size() == 9 &&
          host_text_equal_nocase(text_of_record(r).data(), 9, kTitleMark, 9) != 0) {
        c->current = kStatementList;
        return ST_OK;
      }
      c->lists[kStatementList].push_back(r);
      c->lists[kStatementList].push_back(arg_int(ARG_POST_PASS, 0));
      c->current = kStatementList;
      return ST_OK;
    case ARG_TITLE_TEXT:
      // The text that follows a statement is stored as the statement's value. A title text
      // anywhere else is left to the later pass over the titles.
      if (statement_open(*c)) {
        ArgRecord v = r;
        v.key = ARG_VALUE;
        c->lists[kStatementList].push_back(v);
      }
      return ST_OK;
    case 268: {
      ArgRecord v = r;
      v.key = ARG_NAME;
      append_current(c, v);
      return ST_OK;
    }
    case ARG_STATEMENT_START_ONLY:
    case ARG_STATEMENT_FINISH_ONLY:
      append_current(c, arg_int(key, 1));
      return ST_OK;
    case 887:
    case 888:
      if (c->current != kOutputList && c->current != kImageList) append_current(c, r);
      return ST_OK;
    case 2232:
      // Makes the body current without naming a file, so records that follow attach to it. Since
      // naming the body clears its list, this record lasts only when it comes after the body's
      // name.
      c->current = STREAM_BODY;
      c->lists[STREAM_BODY].push_back(r);
      return ST_OK;
    case ARG_TABLE_LABEL:  // 555: the anchor
    {
      ArgRecord ask = r;
      // A positive answer means the anchor is already in use. The base is then left as it is, and
      // the next anchor is asked for with the flag 1; otherwise the text becomes the new base and
      // the flag is 0.
      const Status taken = invoke_method(self, nullptr, MID_ANCHOR_IN_USE, 1, &ask);
      int32_t f = 0;
      if (taken > 0) {
        f = 1;
      } else {
        TRY(set_text(self, ARG_ANCHOR_BASE, text_of_record(r)));
      }
      return self_call(self, MID_NEXT_ANCHOR, {arg_int(2024, f)});
    }
    case MID_OUTPUT_ENTRY:  // 4748
      if (r.type == AT_TEXT) return set_text(self, ARG_PACKAGE_NAME, text_of_record(r));
      return ST_OK;
    case ARG_STYLE_ELEMENT:
      if (c->current == kStatementList) {
        append_current(c, r);
        return ST_OK;
      }
      if (r.type == AT_OBJECT && r.as_ptr() != nullptr) {
        // The record may hold an object that is not itself the style; it is asked for one, which
        // comes back in the first record. A null answer leaves the call without a requested style.
        ArgRecord ask[] = {arg_object(0, nullptr), arg_yesno(169, true)};
        TRY(invoke_method(r.as_ptr(), nullptr, MID_STYLE_OBJECT, 2, ask));
        if (c->style_object != nullptr) destroy_object(c->style_object);
        c->style_object = ask[0].as_ptr();
        c->style_named = c->style_object != nullptr;
        return ST_OK;
      }
      if (r.type == AT_TEXT || r.type == AT_STRING) {
        if (c->style_object != nullptr) destroy_object(c->style_object);
        c->style_object = nullptr;
        c->style_name = text_of_record(r);
        c->style_named = true;
        // Only when a style is current, a document exists and the new name differs is the document
        // told that its style may change. style_lookup takes this back when the name is not found.
        // Case and trailing blanks make no difference.
        if (own(self)->style != nullptr && gen(self)->document != nullptr &&
            host_mbcs_compare_padded_nocase(
                c->style_name.data(), static_cast<int32_t>(c->style_name.size()),
                gen(self)->style_name.text, static_cast<int32_t>(gen(self)->style_name.length),
                0) != 0) {
          TRY(set_int(gen(self)->document, ARG_STYLE_CHANGEABLE, 1));
        }
      }
      return ST_OK;
    case ARG_STYLE_OPTIONS:
      if (c->current == kStatementList) {
        append_current(c, r);
        return ST_OK;
      }
      return style_options(self, c, args, count, i);
    case ARG_DOM_VALUE:
      own(self)->dom_value = number;
      return ST_OK;
    case ARG_DOM_FILE: {
      // The DOM file: the flag is in the following record, read only when
      // the list holds it.
      const bool has_flag = *i + 1 < count;
      // The flag decides whether the text is a file reference or a path on disk; without a
      // following record it is a path. The flag record is consumed so that it is not read as an
      // option of its own.
      const bool fileref = has_flag && args[*i + 1].as_int() != 0;
      if (has_flag) ++*i;
      return dom_file(self, text_of_record(r), fileref);
    }
    case ARG_MARK_TEXT:
      c->mark = text_of_record(r);
      c->mark_given = true;
      return ST_OK;
    case ARG_NEW_FILE:
      own(self)->new_file_interval = number;
      return ST_OK;
    case ARG_TYPE:
      c->tagset_name = text_of_record(r);
      media_from_tagset(self, c, c->tagset_name);
      return ST_OK;
    case ARG_QUIET:
      c->quiet = number != 0;
      c->quiet_given = true;
      return ST_OK;
    case 3035:
      // Once set, this option is fixed for as long as a body document exists. A later attempt
      // gives a message and changes nothing, but does not fail the call.
      if (own(self)->option_3035_set != 0 && gen(self)->document != nullptr) {
        message_580(576);
        return ST_OK;
      }
      own(self)->option_3035 = number;
      own(self)->option_3035_set = 1;
      return ST_OK;
    default:
      // An unknown key is accepted only directly after a statement, where it travels with the
      // event; elsewhere it is ignored without a message.
      if (statement_open(*c)) c->lists[kStatementList].push_back(r);
      return ST_OK;
  }
}

// Step 8: the item, its string manager and the event table.
Status shared_resources(void* self) {
  // Each resource is made on first use and found again by its non-null field, so later options
  // calls reuse it. The order matters: the string manager is created with the item as its
  // allocation, so the item has to come first.
  TagsetOdaPart* t = own(self);
  if (t->item_table == nullptr) {
    // The length passed leaves out the terminating zero of the name.
    TRY(host_item_create(self, kItemName, sizeof kItemName - 1, kItemCapacity, &t->item_table));
    TRY(host_item_open(t->item_table, &t->item_ref));
    t->item_ref_address = &t->item_ref;
  }
  if (t->item_strings == nullptr) {
    ArgRecord r[] = {arg_text(ARG_FAMILY, "rpx"), arg_text(ARG_CLASS, "string_manager"),
                     arg_object(ARG_OUT_OBJECT, nullptr),
                     arg_handle(ARG_ALLOCATION, t->item_table)};
    TRY(invoke_method(host_class_manager(), nullptr, MID_NEW_OBJECT, 4, r));
    t->item_strings = r[2].as_ptr();
  }
  if (t->event_table == nullptr) {
    t->event_table = event_table_build(host_pool_current());
    if (t->event_table == nullptr) return ST_NO_MEMORY;
    t->event_count = kEventNameCount;
  }
  return ST_OK;
}

// --- style

// A style by name: as given, then behind "Styles.".
Status style_find(std::string_view name, void** out) {
  *out = nullptr;
  // For "Mine" the search tries "Mine" and then "Styles.Mine". Success needs both a good status
  // and an object, as a good status alone may come with a null.
  Status s = host_style_element_find(nullptr, name.data(), static_cast<int32_t>(name.size()), out);
  if (s >= 0 && *out != nullptr) return ST_OK;
  const std::string prefixed = "Styles." + std::string(name);
  s = host_style_element_find(nullptr, prefixed.data(), static_cast<int32_t>(prefixed.size()), out);
  return s >= 0 && *out != nullptr ? ST_OK : ST_NOT_FOUND;
}

// A style object of another class than a style is no style.
bool is_style(void* object) {
  const char* family = nullptr;
  const char* part = nullptr;
  int32_t family_length = 0, part_length = 0;
  // An object whose class cannot be read is taken to be no style, so the caller falls back to the
  // default.
  if (host_object_class_name(object, &family, &family_length, &part, &part_length) < 0) {
    return false;
  }
  return host_mbcs_compare_padded_nocase(part, part_length, "STYLE", 5, 0) == 0;
}

// The style asked for: an object given, the name as given or behind
// "Styles.", an earlier style record of the call, else "Styles.Default";
// `taken` is its name. Not found while a style is current: the current one
// stays (null answer, `kept`).
Status style_lookup(void* self, Call* c, ArgRecord* args, int32_t count, std::string_view wanted,
                    void** style, std::string* taken, bool* kept) {
  *style = nullptr;
  *kept = false;
  taken->assign(wanted);
  // A style object goes before any name. Clearing the field in Call passes ownership to the
  // caller; if the object turns out not to be a style, it is destroyed here and the default is
  // looked up in its place.
  if (c->style_object != nullptr) {
    *style = c->style_object;
    c->style_object = nullptr;
    if (is_style(*style)) return ST_OK;
    destroy_object(*style);
    *style = nullptr;
    taken->assign("Styles.Default");
    if (style_find("Styles.Default", style) >= 0) return ST_OK;
    message_580(226);
    return ST_OK;
  }
  if (style_find(wanted, style) >= 0) return ST_OK;
  // A misspelt name should not cost the driver a working style: a message names both styles and
  // the document is told that its style stays. The caller then returns without touching anything.
  if (own(self)->style != nullptr) {
    message_580(225, {wanted, view_of(gen(self)->style_name)});
    if (gen(self)->document != nullptr) {
      TRY(set_int(gen(self)->document, ARG_STYLE_CHANGEABLE, 0));
    }
    *kept = true;
    return ST_OK;
  }
  // The earlier style records of the call, from the last to the first.
  for (int32_t i = count - 1; i >= 1; --i) {
    // Only styles named by text can be tried again. The wanted name is skipped because it has just
    // failed.
    if (args[i].key != ARG_STYLE_ELEMENT || args[i].type != AT_TEXT) continue;
    const std::string_view earlier = text_of_record(args[i]);
    if (earlier == wanted) continue;
    if (style_find(earlier, style) >= 0) {
      message_580(225, {wanted, earlier});
      taken->assign(earlier);
      return ST_OK;
    }
  }
  // Asking for the default itself gives no message 225, since it would name the same style twice;
  // if the default is missing too, message 226 alone reports it.
  if (wanted != "Styles.Default" && wanted != "Default") {
    message_580(225, {wanted, "Styles.Default"});
  }
  taken->assign("Styles.Default");
  if (style_find("Styles.Default", style) < 0) message_580(226);
  return ST_OK;
}

// Must run before any document is made, because document_create hands over the driver's current
// style. It settles the style, disposes of the earlier one and tells a body document that already
// exists.
Status style_resolve(void* self, Call* c, ArgRecord* args, int32_t count,
                     std::string_view default_name) {
  TagsetOdaPart* t = own(self);
  const bool named = c->style_named;
  // The tagset's default style serves only a driver that has no style yet; a later call that names
  // none keeps what is current.
  if (!named && (default_name.empty() || t->style != nullptr)) return ST_OK;
  const std::string_view wanted = named ? c->style_name : default_name;
  void* document = gen(self)->document;
  void* style = nullptr;
  std::string taken;
  bool kept = false;
  TRY(style_lookup(self, c, args, count, wanted, &style, &taken, &kept));
  if (kept) return ST_OK;
  // The current style stays alive while documents may refer to it.
  if (t->style != nullptr) {
    // Contents and pages documents may still use the old style, as may a body that has started or
    // one without a new-file interval. In those cases the old style moves to the style list
    // instead of being destroyed.
    const bool keep_alive =
        gen(self)->contents_document != nullptr || gen(self)->pages_document != nullptr ||
        (document != nullptr &&
         (t->new_file_interval == 0 || get_int(document, ARG_DOCUMENT_STARTED) != 0));
    if (keep_alive) {
      const Status s = object_call(t->style_list, MID_PUT, {arg_object(0, t->style)});
      if (s < 0) {
        // If the old style cannot be stored, the new one has no owner yet and would be lost, so it
        // is destroyed before the error is returned. The old style stays current.
        if (style != nullptr) destroy_object(style);
        return s;
      }
    } else {
      object_call(document, MID_DOC_STYLE_CHANGE);
      destroy_object(t->style);
    }
    t->style = nullptr;
  }
  if (style == nullptr) return ST_OK;
  t->style = style;
  TRY(set_text(self, ARG_STYLE_NAME, taken));
  if (document != nullptr) {
    TRY(object_call(document, MID_DOC_STYLE_SET,
                    {arg_object(ARG_STYLE_ELEMENT, style), arg_object(ARG_OWNER, self)}));
  }
  return ST_OK;
}

// --- documents

// Creates the document of a role with its 21 records.
Status document_create(void* self, Call* c, int32_t role, std::string_view output_type,
                       void** out) {
  GendocOdaPart* g = gen(self);
  TagsetOdaPart* t = own(self);
  const std::string text_3103(view_of(t->text_3103));
  std::vector<ArgRecord>& list = c->lists[role];
  // The record that differs by role: the body gets its own attribute, the others a creation flag
  // of 1.
  const ArgRecord last = role == STREAM_BODY
                             ? arg_int(ARG_BODY_ATTRIBUTE_2280, t->body_attribute_2280)
                             : arg_int(ARG_CREATION_FLAG, 1);
  // The documents are of the driver's own family: a derived driver's
  // documents are its own family's.
  std::string_view family;
  object_class_part(self, &family);
  if (family.empty()) family = "TAGSET";
  ArgRecord r[] = {
      text_arg(ARG_FAMILY, family),
      arg_text(ARG_CLASS, "document"),
      arg_object(ARG_OUT_OBJECT, nullptr),
      arg_handle(ARG_ALLOCATION, nullptr),
      text_arg(ARG_TYPE, output_type),
      text_arg(ARG_TAGSET_NAME, text_3103),
      arg_object(ARG_TAGSET, t->tagset),
      arg_object(ARG_TAGSET_POOL, t->item_strings),
      text_arg(ARG_DOCUMENT_TEXT_898, view_of(g->document_text_898)),
      text_arg(897, view_of(g->document_text_897)),
      text_arg(ARG_DOCUMENT_LOCALE, view_of(g->document_text_2578)),
      text_arg(2020, view_of(g->document_text_2020)),
      arg_int(ARG_STYLE_OFF, t->attr_1879),
      last,
      arg_object(ARG_OWNER, self),
      arg_object(ARG_STYLE_ELEMENT, t->style),
      arg_handle(515, g->document_handle_515),
      arg_int(ARG_FILE_KIND, role),
      arg_int(ARG_DOCUMENT_SCOPE, kDocumentScope),
      arg_int(ARG_STYLE_ATTRIBUTE_6280, t->document_attribute_6280),
      arg_ref(ARG_MORE, list.data(), list.size()),
  };
  // The count is written out in the call below; this check stops the build when a record is added
  // or removed without changing it.
  static_assert(std::size(r) == 21);
  TRY(invoke_method(host_class_manager(), nullptr, MID_NEW_OBJECT, 21, r));
  *out = r[2].as_ptr();
  // A good status without an object is turned into an error, so callers need not test for both.
  return *out != nullptr ? ST_OK : ST_CREATE_FAILED;
}

// Carries the two flags the settings hook returned through all document starts of one call, so
// that "initialize" or "options_set" happens once and not once for each file.
struct Settings {
  int32_t options_set = 0;
  int32_t initialised = 0;
};

// "initialize" on the first document, else "options_set" when options
// were given.
Status initialise_or_tell(void* self, void* document, Settings* s) {
  // Initialising already takes in the options, so the pending notice is dropped. With a code file
  // and a body named in a first call, the code document is initialised and the body then gets
  // neither call.
  if (s->initialised == 0) {
    TRY(object_call(document, MID_INITIALIZE));
    s->initialised = 1;
    s->options_set = 0;
    return ST_OK;
  }
  // The notice is an event on the body document. While there is none the flag stays set, and a
  // later document start or the end of the options call delivers it.
  if (s->options_set != 0 && gen(self)->document != nullptr) {
    TRY(object_call(own(self)->tagset, MID_TAGSET_OPTIONS, {arg_object(0, own(self)->options)}));
    TRY(body_event_named(self, "options_set", {one_call()}));
    s->options_set = 0;
  }
  return ST_OK;
}

// A role not named in this call is passed over. When one of these documents cannot be created, the
// failure is reported, its field is cleared and the call goes on; only a missing body is fatal.
Status start_role(void* self, Call* c, const RoleStart& rs, std::string_view output_type,
                  Settings* settings) {
  if (!c->named[rs.role]) return ST_OK;
  if (!c->quiet) message_580(rs.message, {view_of(gen(self)->destination_name), c->names[rs.role]});
  void** field = document_field(self, rs.role);
  const Status s = document_create(self, c, rs.role, output_type, field);
  if (s != ST_OK) host_status_report(nullptr, s);
  // A status above zero is reported like an error but does not stop the start; only a negative one
  // means there is no document.
  if (s < 0) {
    *field = nullptr;
    return ST_OK;
  }
  TRY(initialise_or_tell(self, *field, settings));
  if (rs.element != nullptr) {
    return object_call(*field, rs.method,
                       {arg_text(ARG_STYLE_ELEMENT, rs.element), arg_int(ARG_FILE_KIND, rs.role)});
  }
  return object_call(*field, rs.method, {arg_int(ARG_FILE_KIND, rs.role)});
}

// The orientation words by number; "REVSERSELANDSCAPE" is spelt as tagsets
// match it.
constexpr const char* kOrientations[] = {"PORTRAIT", "LANDSCAPE", "REVERSEPORTRAIT",
                                         "REVSERSELANDSCAPE"};
// The page geometry's attributes and the properties they put.
struct Geometry {
  int16_t attribute;
  const char* property;
};
constexpr Geometry kGeometry[] = {{5258, "_topmargin_"},  {5259, "_bottommargin_"},
                                  {5256, "_leftmargin_"}, {5257, "_rightmargin_"},
                                  {5255, "_pagewidth_"},  {5254, "_pageheight_"}};

Status property_put(void* self, std::string_view name, const ArgRecord& value) {
  // The property set is addressed by interned strings of the driver's own pool, so writing and
  // looking up both have to intern the name through the same pool.
  HostString* interned =
      host_string_intern(own(self)->string_pool, name.data(), static_cast<uint32_t>(name.size()));
  if (interned == nullptr) return ST_NO_MEMORY;
  return object_call(gen(self)->document_properties, MID_PUT,
                     {arg_string(ARG_ATTRIBUTE_NAME, interned), value});
}

bool property_held(void* self, std::string_view name) {
  HostString* interned =
      host_string_intern(own(self)->string_pool, name.data(), static_cast<uint32_t>(name.size()));
  ArgRecord found;
  // No value type in the answer means that the property is absent; a held property counts whatever
  // its value is.
  find_pst_property(&found, gen(self)->document_properties, interned, false);
  return found.type != AT_NONE;
}

// Step 7: the operator, author, orientation and page geometry as document
// properties, when the driver has a companion output and a property set.
Status document_properties(void* self) {
  GendocOdaPart* g = gen(self);
  // Operator, author and page measures are put only when the property is not held yet, so a value
  // set earlier wins. The orientation is put each time and replaces an earlier one.
  if (g->companion_object == nullptr || g->document_properties == nullptr) return ST_OK;
  if (g->operator_text.length > 0 && !property_held(self, "_operator_")) {
    TRY(property_put(self, "_operator_", text_arg(ARG_VALUE, view_of(g->operator_text))));
  }
  if (g->author_text.length > 0 && !property_held(self, "_author_")) {
    TRY(property_put(self, "_author_", text_arg(ARG_VALUE, view_of(g->author_text))));
  }
  // The number indexes the word table, 1 giving "LANDSCAPE". Anything outside the table puts no
  // property at all.
  if (g->orientation >= 0 && g->orientation < static_cast<int32_t>(std::size(kOrientations))) {
    TRY(property_put(self, "_orientation_", arg_text(ARG_VALUE, kOrientations[g->orientation])));
  }
  for (const Geometry& geometry : kGeometry) {
    // 0 stands for a measure that is not set, also when there is no page geometry, and is not
    // written as a property.
    const int32_t value =
        g->page_geometry != nullptr ? get_int(g->page_geometry, geometry.attribute) : 0;
    if (value != 0 && !property_held(self, geometry.property)) {
      TRY(property_put(self, geometry.property, arg_int(ARG_VALUE, value)));
    }
  }
  return ST_OK;
}

// The content kinds of the mark record by the body document's content type.
struct ContentKind {
  const char* type;
  uint32_t flag;
};
// Searched from the top with the first match taken, without regard to case or trailing blanks. A
// type that is not listed keeps the content flag the driver already has.
constexpr ContentKind kContentKinds[] = {{"HTML", 0x8},     {"HTM", 0x8},     {"XML", 0x100},
                                         {"CSV", 0x80000},  {"XLS", 0x4000},  {"WML", 0x10000},
                                         {"RTF", 0x40},     {"LATEX", 0x400}, {"TROFF", 0x20000},
                                         {"TEXT", 0x40000}, {"PYX", 0x100000}};
constexpr int32_t kMarkKind = 8;
constexpr int32_t kMarkLimit = 256;
constexpr uint32_t kParentMarkFlag = 0x100;

// Step 11: the mark record posted to the host, then the "mark" event.
// The encoding of the body document: by its encoding name; else, when
// that names none, by the code page in characters 5 to 8 of its 898 text.
// 0 when neither is known (the session's encoding). Both texts are the
// ones the driver hands its body documents when it makes them (the
// generic document keeps neither for reading back).
int32_t mark_encoding(const GendocOdaPart* g) {
  int32_t encoding = 0;
  const std::string_view name = view_of(g->document_text_2578);
  if (!name.empty()) host_encoding_find(name.data(), static_cast<int32_t>(name.size()), &encoding);
  const std::string_view text = view_of(g->document_text_898);
  // Characters 5 to 8 exist only when the text is longer than 4. A text of 6 characters yields the
  // two it has, as substr stops at the end.
  if (encoding == 0 && text.size() > 4) {
    const std::string_view page = text.substr(4, 4);
    host_encoding_find(page.data(), static_cast<int32_t>(page.size()), &encoding);
  }
  return encoding;
}

Status mark_post(void* self, std::string_view mark) {
  GendocOdaPart* g = gen(self);
  void* document = g->document;
  // The record goes to the host only when the parent's flags ask for it; the "mark" event on the
  // body is raised either way.
  if (g->parent_flags != nullptr && (*g->parent_flags & kParentMarkFlag) != 0) {
    const std::string type = get_text(document, ARG_DEFAULT_TAGSET);
    uint32_t flag = g->content_flag;
    for (const ContentKind& k : kContentKinds) {
      if (host_mbcs_compare_padded_nocase(type.data(), static_cast<int32_t>(type.size()), k.type,
                                          static_cast<int32_t>(std::strlen(k.type)), 0) == 0) {
        flag = k.flag;
        break;
      }
    }
    // Size, the file's naming key, the encoding, 0, the mark and a
    // terminating zero, in a block of the mark's length and 21.
    const uint32_t size = static_cast<uint32_t>(mark.size()) + 21;
    // The block starts zeroed, which supplies the bytes after the mark. A mark of 4 characters
    // gives a size of 25: 16 bytes for the four words, 4 for the mark and 5 zeros.
    std::vector<uint8_t> record(size, 0);
    const uint32_t words[4] = {size, static_cast<uint32_t>(get_int(document, ARG_FILE_NAME_KEY)),
                               static_cast<uint32_t>(mark_encoding(g)), 0};
    std::memcpy(record.data(), words, sizeof words);
    std::memcpy(record.data() + sizeof words, mark.data(), mark.size());
    const RecordPostDescriptor descriptor{kMarkKind, static_cast<int32_t>(flag), kMarkLimit};
    TRY(host_record_post(document, &descriptor, record.data()));
  }
  return body_event_named(self, "mark", {text_arg(ARG_VALUE, mark)});
}

// Step 12: each statement with its records and one flag record.
Status statements_fire(void* self, Call* c) {
  // The list is flat: each statement runs up to the next statement record or the end of the list.
  // One event is sent for each such group, in the order given.
  std::vector<ArgRecord>& l = c->lists[kStatementList];
  for (size_t i = 0; i < l.size();) {
    // Records in front of the first statement belong to no group and are skipped.
    if (l[i].key != ARG_STATEMENT) {
      ++i;
      continue;
    }
    size_t end = i + 1;
    while (end < l.size() && l[end].key != ARG_STATEMENT) ++end;
    std::vector<ArgRecord> call;
    call.push_back(l[i]);
    call.push_back(arg_int(ARG_STATEMENT_FLAG, 1));
    bool start_only = false, finish_only = false;
    for (size_t j = i + 1; j < end; ++j) {
      if (l[j].key == ARG_STATEMENT_START_ONLY) start_only = true;
      if (l[j].key == ARG_STATEMENT_FINISH_ONLY) finish_only = true;
      // The two markers are for this function only and are not passed on; what they ask for is
      // added after the group has been read.
      if (l[j].key == ARG_STATEMENT_START_ONLY || l[j].key == ARG_STATEMENT_FINISH_ONLY) continue;
      call.push_back(l[j]);
    }
    // Finish alone sends a finishing event and start alone a plain one. With both markers, or with
    // neither, the event is sent as one complete call.
    if (finish_only && !start_only) {
      call.push_back(arg_int(ARG_FINISH, 1));
    } else if (!(start_only && !finish_only)) {
      call.push_back(one_call());
    }
    call.push_back(arg_text(ARG_EVENT_KIND, "statement"));
    // The statement's text names the event: the 543 record is key 0.
    call[0].key = ARG_MAIN;
    // Without a body document the statement is dropped quietly, but the walk through the list
    // still goes on.
    if (gen(self)->document != nullptr) {
      TRY(invoke_method(gen(self)->document, nullptr, MID_EVENT, static_cast<int32_t>(call.size()),
                        call.data()));
    }
    i = end;
  }
  return ST_OK;
}

// Step 13: a title given as a statement named "999999999": a title item
// handed to the contents list, then destroyed.
Status option_titles(void* self, int32_t count, ArgRecord* args) {
  // Looks at pairs of neighbours. Record 0 is no option, so the first possible pair is records 1
  // and 2.
  for (int32_t i = 2; i < count; ++i) {
    const ArgRecord& title = args[i];
    const ArgRecord& mark = args[i - 1];
    if (title.key != ARG_TITLE_TEXT || mark.key != ARG_STATEMENT) continue;
    const std::string_view m = text_of_record(mark);
    if (m.size() != 9 || host_text_equal_nocase(m.data(), 9, kTitleMark, 9) == 0) continue;
    if (text_of_record(title).empty()) continue;
    ArgRecord make[] = {arg_text(ARG_FAMILY, "template"),
                        arg_text(ARG_CLASS, "title"),
                        arg_object(ARG_OUT_OBJECT, nullptr),
                        arg_int(148, -1),
                        arg_text(2343, "B"),
                        text_arg(ARG_TITLE_TEXT, text_of_record(title)),
                        arg_text(ARG_STYLE_ELEMENT, "UserText"),
                        arg_text(ARG_NAME, "Text")};
    // A title that cannot be made is left out, and the remaining titles are still handled.
    if (invoke_method(host_class_manager(), nullptr, MID_NEW_OBJECT, 8, make) < 0 ||
        make[2].as_ptr() == nullptr) {
      continue;
    }
    void* item = make[2].as_ptr();
    void* items[1] = {item};
    // A list of one item on the stack, borrowing the title for the length of the call below.
    TitleItemList one{1, 0, items};
    const Status s = self_call(
        self, MID_CONTENTS_LIST,
        {arg_object(0, own(self)->string_pool), arg_pointer(0, &one), arg_int(ARG_TITLE_MARK, 0),
         arg_yesno(ARG_TITLE_NOTES, true), arg_yesno(ARG_TITLE_CONTENTS, false),
         arg_yesno(ARG_TITLE_TEXT_KIND, true), arg_handle(ARG_TITLE_LIST_510, nullptr)});
    // The title is destroyed before its status is looked at, so that a failing contents call does
    // not leave it behind.
    destroy_object(item);
    TRY(s);
  }
  return ST_OK;
}

// The package failed before its archive opened: the tagset is released.
Status package_refuse(void* self, Status status) {
  if (own(self)->tagset != nullptr) destroy_object(own(self)->tagset);
  own(self)->tagset = nullptr;
  return status;
}

// Package mode: the files become members of an archive the parent opens;
// the tagset names each member.
Status package_files(void* self, const BindingData* data, Call* c, std::string_view package) {
  TagsetOdaPart* t = own(self);
  GendocOdaPart* g = gen(self);
  if (t->body_file_kind == kFormOf[2]) return kPackageRefused;
  char access[kFilerefNameLength] = {};
  std::memset(access, ' ', sizeof access);
  // Only a body given by file reference has an access method to check. The name is blank-padded to
  // its full width first, as the host works with fixed-width names.
  if (t->body_file_kind == kFormOf[1] && c->named[STREAM_BODY]) {
    char name[kFilerefNameLength];
    std::memset(name, ' ', sizeof name);
    const std::string_view ref = c->names[STREAM_BODY];
    std::memcpy(name, ref.data(), std::min(ref.size(), sizeof name));
    char path[kNameMax];
    int32_t length = 0;
    const Status s =
        host_fileref_info(name, FILEREF_INFO_RECORD, access, path, sizeof path, &length);
    if (s < 0) return package_refuse(self, s);
    // Only a status of exactly 0 has the method checked against the table. A higher status is
    // accepted as it is, and a negative one has already refused the package.
    if (s == 0) {
      bool known = false;
      for (const auto& method : kPackageAccess) {
        known = known || std::memcmp(method, access, sizeof access) == 0;
      }
      if (!known) return package_refuse(self, kPackageRefused);
    }
  }
  std::string_view members[kOdaRoles + 1];
  for (int32_t role = 1; role <= kOdaRoles; ++role) {
    // The tagset is asked for the member name of each role, whether or not the caller named a file
    // for it. Any name that comes back also marks the role as named, so its document will be
    // started.
    ArgRecord ask[2] = {arg_text(kFiles[role].member, nullptr, 0),
                        arg_object(ARG_RESOLVER, t->item_strings)};
    const Status s = invoke_method(t->tagset, nullptr, MID_TAGSET_GET, 2, ask);
    if (s < 0) return package_refuse(self, s);
    const std::string_view member = record_text_of(ask[0]);
    // Copied into `kept`, because the text belongs to the record of this round of the loop while
    // the names are needed until the documents are made.
    members[role] = c->kept.emplace_back(member.substr(0, std::min(member.size(), kMemberMax)));
    if (!members[role].empty()) c->named[role] = true;
  }
  // The caller's own quiet option comes first; only without it does the tagset's setting decide. A
  // failing query leaves the messages on.
  if (!c->quiet_given) {
    ArgRecord ask = arg_yesno(kPackageQuiet, false);
    if (invoke_method(t->tagset, nullptr, MID_TAGSET_GET, 1, &ask) >= 0) c->quiet = ask.as_yes();
  }
  t->package_open = 1;
  t->package_mode_seen = 1;
  // Saved before the loop below replaces the body's name with its member name. The archive and the
  // body message both need the file the caller gave.
  const std::string_view body_given = c->names[STREAM_BODY];
  c->body_given = body_given;
  c->package = true;
  ArgRecord archive[7] = {
      arg_int(ARG_ARCHIVE_OPEN, 1),
      text_arg(ARG_NAME, view_of(g->destination_name)),
      text_arg(ARG_ARCHIVE_NAME, package),
      arg_int(ARG_ARCHIVE_2640, 1),
      arg_text(ARG_ARCHIVE_ACCESS, access, sizeof access),
      text_arg(ARG_ARCHIVE_BODY, body_given),
      arg_text(ARG_ARCHIVE_4981, "", 0),
  };
  // The archive has to be open before the documents are created, as their files are then members
  // in it.
  TRY(parent(self, data, MID_OUTPUT_ENTRY, 7, archive));
  for (int32_t role = 1; role <= kOdaRoles; ++role) {
    if (members[role].empty()) continue;
    std::string_view name = members[role];
    if (role == STREAM_BODY) {
      // The member name of the body goes through the same splitting and numbering as a plain body
      // file, so the attributes and the sequence used for later files agree with it.
      int64_t number = -1;
      std::string base, extension;
      const std::string numbered =
          tagset_oda_file_name_split(self, name, &number, &base, &extension);
      g->file_sequence = static_cast<int32_t>(number);
      TRY(set_text(self, ARG_BODY_BASE, base));
      TRY(set_text(self, ARG_BODY_EXTENSION, extension));
      name = c->kept.emplace_back(numbered);
    } else {
      TRY(set_text(self, kFiles[role].name, name));
    }
    c->names[role] = name;
    std::vector<ArgRecord>& list = c->lists[role];
    bool replaced = false;
    // Whatever form the caller used, the naming record becomes a path that holds the member's
    // name, since the caller's file is now the archive and not this document.
    for (ArgRecord& r : list) {
      if (r.key == kFormOf[0] || r.key == kFormOf[1] || r.key == kFormOf[2]) {
        r = text_arg(kFormOf[0], name);
        replaced = true;
      }
    }
    if (!replaced && list.empty()) list.push_back(text_arg(kFormOf[0], name));
  }
  return ST_OK;
}

// Runs in a fixed order: read the options, close files being replaced, prepare shared resources,
// ask the tagset for settings, then style, early documents, body, late documents and the events.
// Most steps use what an earlier one left in Call or the driver, so moving one needs care.
Status options_steps(void* self, const BindingData* data, int32_t count, ArgRecord* args) {
  GendocOdaPart* g = gen(self);
  TagsetOdaPart* t = own(self);
  Call c;
  t->page_counter_all = t->page_counter_main = 0;
  // The first record is the output request and not an option, which is why the loops over the
  // options begin at 1.
  if (args != nullptr && count > 0) t->output_request = args[0].as_ptr();
  t->options_seen = 1;
  for (int32_t i = 1; i < count; ++i) {
    if (args[i].key == ARG_LAYOUT_TEXT) {
      TRY(object_set_attributes(self, 1, &args[i]));
      break;
    }
  }
  // The index is passed by address because a style group or a DOM file takes the following record
  // as well.
  for (int32_t i = 1; i < count; ++i) TRY(read_option(self, &c, args, count, &i));
  t->attr_1879 = 1;
  for (int32_t code : {kOutputList, kImageList}) {
    std::vector<ArgRecord>& l = c.lists[code];
    if (!l.empty()) TRY(object_set_attributes(self, static_cast<int32_t>(l.size()), l.data()));
  }
  if (g->anchor_base.length == 0) TRY(set_text(self, ARG_ANCHOR_BASE, "IDX"));
  // A new body file while a procedure is still open: its contents and its event are finished
  // first, as the loop below closes the body document they belong to.
  if (c.named[STREAM_BODY] && t->proc_named != 0) {
    self_call(self, MID_CONTENTS_CLOSE, {arg_handle(0, nullptr)});
    TRY(body_event(
        self, EV_PROC,
        {arg_int(ARG_KEEP_SCOPE, 1), arg_int(ARG_FINISH, 1), arg_int(ARG_EVENT_FLAG_2442, 0)}));
  }
  // Closes from the highest role down, so the body goes last. Roles not named in this call keep
  // their open documents.
  for (int32_t role = kOdaRoles; role >= 1; --role) {
    if (c.named[role]) TRY(self_call(self, MID_OUTPUT_CLOSE, {arg_int(ARG_CLOSE_ROLE, role)}));
  }
  TRY(shared_resources(self));

  // Step 9: the settings hook.
  char default_style[64] = {};
  char output_type[256] = {};
  char package[64] = {};
  ArgRecord hook[7] = {
      text_arg(ARG_TAGSET_NAME, c.tagset_name),
      arg_int(ARG_OPTIONS_SET, c.options_given ? 1 : 0),
      arg_int(ARG_INITIALISED, 0),
      arg_text(ARG_LOG_TEXT, nullptr, 0),
      arg_text(ARG_DEFAULT_STYLE, default_style, 0),
      arg_text(ARG_OUTPUT_TYPE_TEXT, output_type, sizeof output_type),
      arg_text(ARG_PACKAGE_NAME, package, 0),
  };
  // Called on the instance, so a derived driver can answer in its own way. The same records carry
  // the answers back, and the options flag may return changed.
  TRY(invoke_method(self, nullptr, MID_TAGSET_SETTINGS, 7, hook));
  Settings settings{hook[1].as_int(), hook[2].as_int()};
  const std::string type(record_text_of(hook[5]));
  const std::string default_name(record_text_of(hook[4]));
  const std::string log_text(record_text_of(hook[3]));
  // A package name among the answers switches to package mode. This has to come before any
  // document is created, as it rewrites the names and naming records they are made from.
  if (!record_text_of(hook[6]).empty()) {
    TRY(package_files(self, data, &c, record_text_of(hook[6])));
  }

  // Part two: style, documents, events.
  TRY(style_resolve(self, &c, args, count, default_name));
  void* body = g->document;
  if (body != nullptr) {
    // Interval 6 asks for one change of file now: it counts as 1 while the method runs and is 0
    // afterwards, so no further files are split off.
    if (t->new_file_interval == 6) {
      t->new_file_interval = 1;
      TRY(self_call(self, MID_FILE_INTERVAL, {arg_int(0, 1)}));
      t->new_file_interval = 0;
    } else if (t->new_file_interval == 0 && get_int(body, ARG_DOCUMENT_STARTED) == 0 &&
               !c.named[STREAM_BODY]) {
      TRY(self_call(self, MID_FILE_INTERVAL, {arg_int(0, 0)}));
    }
  }
  for (const RoleStart& rs : kEarlyRoles) TRY(start_role(self, &c, rs, type, &settings));
  if (c.named[STREAM_BODY]) {
    t->output_pending = t->output_carried = 0;
    if (!c.quiet) {
      message_580(kBodyMessage,
                  {view_of(g->destination_name), c.package ? c.body_given : c.names[STREAM_BODY]});
    }
    void* document = nullptr;
    // Unlike the other roles, a body that cannot be created ends the options call through the
    // failure exit. The field is cleared first so that nobody finds an unfinished document.
    if (document_create(self, &c, STREAM_BODY, type, &document) < 0 || document == nullptr) {
      g->document = nullptr;
      return failure_exit(self, ST_CREATE_FAILED);
    }
    // The document is stored before it is initialised, because the "options_set" notice and later
    // events look it up through this field.
    g->document = document;
    if (c.orientation_given) TRY(set_int(document, ARG_ORIENTATION_ANY, c.orientation_6109));
    TRY(initialise_or_tell(self, document, &settings));
    TRY(object_call(document, MID_DOC_START, {arg_text(ARG_STYLE_ELEMENT, "Body")}));
  } else if (c.style_named) {
    // A style without a body file changes the document that is already open; with none open there
    // is nothing to apply it to and the call fails.
    if (g->document == nullptr) return failure_exit(self, ST_ARG_REJECTED);
    ArgRecord all = callers(count, args);
    TRY(invoke_method(self, nullptr, MID_DOCUMENT_OPTIONS, 1, &all));
  }
  // Also covers a call that names only other files: without a body document, new or earlier, the
  // destination cannot be used.
  if (g->document == nullptr) return failure_exit(self, ST_ARG_REJECTED);
  TRY(document_properties(self));
  // A body named by file reference cannot be split into several files here; a message says so and
  // the interval goes back to 0.
  if (get_int(g->document, ARG_FILE_NAME_KEY) == 526 && t->new_file_interval != 0) {
    message_580(233);
    t->new_file_interval = 0;
  }
  for (const RoleStart& rs : kLateRoles) TRY(start_role(self, &c, rs, type, &settings));
  // Still set when no document start could deliver the notice, for example when the call changed
  // options but named no file.
  if (settings.options_set != 0) {
    TRY(object_call(t->tagset, MID_TAGSET_OPTIONS, {arg_object(0, t->options)}));
    TRY(body_event_named(self, "options_set", {one_call()}));
  }
  if (c.mark_given) TRY(mark_post(self, c.mark));
  TRY(statements_fire(self, &c));
  TRY(option_titles(self, count, args));
  if (!log_text.empty())
    host_log_printf("%.*s", static_cast<int>(log_text.size()), log_text.data());
  return ST_OK;
}

}  // namespace

void dom_release(void* self) {
  TagsetOdaPart* t = own(self);
  // The stream is closed before its file reference is freed, as it was opened on that reference.
  if (t->dom_stream != nullptr) host_file_close_stream(t->dom_stream);
  t->dom_stream = nullptr;
  // A name of blanks or zeros means no reference is held, which makes repeated calls harmless.
  // Resetting the name below restores that state.
  bool blank = true;
  for (char ch : t->dom_name) blank = blank && (ch == ' ' || ch == '\0');
  if (!blank) {
    // The field has no terminating zero, so the name is copied into a zeroed buffer one byte
    // longer before it goes to the host.
    char name[sizeof t->dom_name + 1] = {};
    std::memcpy(name, t->dom_name, sizeof t->dom_name);
    host_fileref_free(name);
  }
  std::memset(t->dom_name, ' ', sizeof t->dom_name);
  t->dom_value = 0;
}

Status tagset_oda_options(void* self, const BindingData* data, int32_t, int32_t count,
                          ArgRecord* args) {
  const Status s = options_steps(self, data, count, args);
  // Errors returned directly by a step still have to go through the failure exit when no body
  // document is left. Its own status is excluded, so a failure that already passed through it is
  // not handled twice; with a document open the error is returned as it is.
  if (s < 0 && gen(self)->document == nullptr && s != static_cast<Status>(0x8012213f)) {
    return failure_exit(self, s);
  }
  return s;
}

}  // namespace qor::tagset
