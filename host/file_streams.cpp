// File references assigned to paths, record streams over files (a record a
// line) and locations resolved against the folder of a base location. A
// location with a scheme other than "file:" is refused unless the URL_IMPORT
// setting allows it; even then nothing is fetched: opening it fails.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <new>
#include <string>

#include "common/abi/image_module.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/services.h"

namespace qor::host {
namespace {

// A negative value turns the limit off. Zero makes the first read of a stream fail.
std::atomic<int32_t> g_read_failure_after{-1};
std::atomic<uint32_t> g_assigned{0};

// The whole file is held in text, and at is the offset of the next record to hand over. Closing
// the stream frees the text, and with it the bytes that earlier records point to.
struct RecordStream {
  std::string text;
  size_t at = 0;
  size_t fixed_length = 0;  // records of this many bytes (kind 4113); 0: a record a line
  int32_t records = 0;
};

// The text of a fileref name: up to eight characters, trailing blanks off.
std::string fileref_text(const char* name) {
  // The length test comes before the byte test, so a name that fills the field needs no terminator
  // and nothing past the field is read.
  size_t n = 0;
  while (n < kFilerefNameLength && name[n] != '\0') ++n;
  while (n > 0 && name[n - 1] == ' ') --n;
  return std::string(name, n);
}

// A negative length means the text ends at its NUL. A null pointer counts as empty whatever length
// comes with it.
size_t text_length(const char* text, int32_t length) {
  if (text == nullptr) return 0;
  return length < 0 ? std::strlen(text) : static_cast<size_t>(length);
}

// The comparison goes through upper, so "file:" and "File:" are accepted alike.
bool has_file_scheme(std::string_view text) {
  return text.size() >= 5 && upper(text.substr(0, 5)) == "FILE:";
}

// "file:///p" and "file:p" name the path p.
std::string file_path_of(std::string_view text) {
  if (!has_file_scheme(text)) return std::string(text);
  std::string_view rest = text.substr(5);
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    const size_t slash = rest.find('/');
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  }
  return std::string(rest);
}

}  // namespace

// The limit is shared by the process but compared with each stream's own record count, so it also
// affects streams that are already open.
void record_stream_fail_after(int32_t records) {
  g_read_failure_after = records;
}

}  // namespace qor::host

namespace qor::hostimpl {

// Gives the location a generated fileref name, which host_file_open_stream later turns back into
// the path. The file is not looked at here, so a missing one shows up only at opening.
Status host_fileref_assign_path(const char* name, int32_t length, const void*, char* out_name) {
  if (name == nullptr || out_name == nullptr) return ST_ARG_REJECTED;
  const std::string location(name, host::text_length(name, length));
  if (host::is_url(location) && !host::has_file_scheme(location) && !host::url_import_on()) {
    host::host_message(990, 440, {location});
    return ST_ARG_REJECTED;
  }
  const std::string path = host::file_path_of(location);
  if (path.empty()) {
    host::host_message(990, 441, {location, "no file is named"});
    return ST_NOT_FOUND;
  }
  char assigned[kFilerefNameLength + 1];
  // The first name is "#LN00001". The remainder keeps the number to five digits, so the name fills
  // the eight characters exactly.
  std::snprintf(assigned, sizeof assigned, "#LN%05u", (++host::g_assigned) % 100000u);
  host::fileref_set(assigned, path);
  // The terminator is left out: out_name receives a fixed-width field, the form fileref_text reads
  // back.
  std::memcpy(out_name, assigned, kFilerefNameLength);
  return ST_OK;
}

Status host_fileref_release(char* name, const void*) {
  if (name == nullptr) return ST_ARG_REJECTED;
  host::fileref_set(host::fileref_text(name), "");
  return ST_OK;
}

// Loads the whole file before returning, so later reads touch memory and not the disk. The output
// is set to null early and gets the stream only at the end, so a failed open leaves null there.
Status host_file_open_stream(void** out_stream, const char* name, HostAllocator*,
                             const FileStreamRequest* request) {
  if (out_stream == nullptr || name == nullptr) return ST_ARG_REJECTED;
  *out_stream = nullptr;
  const std::string ref = host::fileref_text(name);
  std::string path;
  if (!host::fileref_get(ref, &path)) {
    host::host_message(990, 442, {ref});
    return ST_NOT_FOUND;
  }
  // This has to precede file_path_of, which returns a location without the "file:" scheme
  // unchanged; a URL would then be tried as a local file name.
  if (host::is_url(path) && !host::has_file_scheme(path)) {
    host::host_message(990, 443, {path});
    return ST_ARG_REJECTED;
  }
  path = host::file_path_of(path);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    host::host_message(990, 441, {path, std::strerror(errno)});
    return ST_NOT_FOUND;
  }
  auto* stream = new (std::nothrow) host::RecordStream;
  if (stream == nullptr) return ST_NO_MEMORY;
  // Read straight into the stream's text, sized to the file when it can say.
  std::error_code size_error;
  // The size only serves to reserve memory. When it cannot be had, the append loop still grows the
  // text as needed.
  const auto size = std::filesystem::file_size(path, size_error);
  if (!size_error) stream->text.reserve(static_cast<size_t>(size));
  char block[1 << 16];
  // The last block is usually short: read then reports failure although gcount is above zero, and
  // without the second test those bytes would be lost. The next attempt reads nothing and ends the
  // loop.
  while (in.read(block, sizeof block) || in.gcount() > 0) {
    stream->text.append(block, static_cast<size_t>(in.gcount()));
  }
  // Any other kind, or no request, leaves fixed_length at 0, which selects a record a line.
  if (request != nullptr && request->kind == kStreamKindFixed) {
    stream->fixed_length = static_cast<size_t>(request->record_maximum > 0 ? request->record_maximum
                                                                           : kImageRecordLength);
  }
  *out_stream = stream;
  return ST_OK;
}

// Returns one record and moves past it. The outputs are set to an empty record first, so they are
// defined at the end of the stream and on the forced failure too.
Status host_file_read_record(void* stream, const char** out_record, int32_t* out_length,
                             int32_t* out_flag) {
  auto* s = static_cast<host::RecordStream*>(stream);
  if (s == nullptr || out_record == nullptr || out_length == nullptr) return ST_ARG_REJECTED;
  *out_record = "";
  *out_length = 0;
  if (out_flag != nullptr) *out_flag = 0;
  const int32_t fail_after = host::g_read_failure_after.load();
  // Tested before the end of the text: with a limit of 2, two records are read and the third call
  // fails, even if the file has just two.
  if (fail_after >= 0 && s->records >= fail_after) return ST_NOT_FOUND;
  if (s->at >= s->text.size()) return kStreamEnd;
  // Records are handed over where they stand in the stream's text (with
  // their length; they are not terminated), valid while the stream is open.
  if (s->fixed_length > 0) {
    // The last record may be short: 200 bytes at a length of 80 give records of 80, 80 and 40.
    const size_t n = std::min(s->fixed_length, s->text.size() - s->at);
    *out_record = s->text.data() + s->at;
    *out_length = static_cast<int32_t>(n);
    s->at += n;
    ++s->records;
    return ST_OK;
  }
  // A last line without a newline ends at the end of the text, since find then gives npos, the
  // larger value. A carriage return before the newline stays in the record.
  const size_t end = std::min(s->text.find('\n', s->at), s->text.size());
  *out_record = s->text.data() + s->at;
  *out_length = static_cast<int32_t>(end - s->at);
  // Steps over the newline. For "a\nbc" the offset goes 0, 2, 5; 5 is past the size of 4, which is
  // why the end test uses >=. A newline at the very end adds no empty record.
  s->at = end + 1;
  ++s->records;
  return ST_OK;
}

// Records handed out by this stream are invalid afterwards. A null stream is accepted, as delete
// ignores null.
Status host_file_close_stream(void* stream) {
  delete static_cast<host::RecordStream*>(stream);
  return ST_OK;
}

// Puts the base's folder in front of a relative reference: base "/a/b/c.html" and "img.png" give
// "/a/b/img.png". Segments such as ".." are kept as written.
Status host_url_resolve(const char* base, int32_t base_length, const char* reference,
                        int32_t reference_length, char** out, HostAllocator* allocator) {
  if (reference == nullptr || out == nullptr || allocator == nullptr) return ST_ARG_REJECTED;
  const std::string ref(reference, host::text_length(reference, reference_length));
  std::string resolved = ref;
  // A URL, a file location or an absolute path stays as it is.
  if (!host::is_url(ref) && !host::has_file_scheme(ref) && (ref.empty() || ref[0] != '/') &&
      base != nullptr) {
    const std::string b(base, host::text_length(base, base_length));
    const size_t slash = b.rfind('/');
    // The slash itself is kept. A base without one names no folder, so the reference stays as
    // given.
    if (slash != std::string::npos) resolved = b.substr(0, slash + 1) + ref;
  }
  // The result comes from the caller's allocator, with one byte more for the terminator.
  auto* block = static_cast<char*>(allocator->allocate(allocator, resolved.size() + 1, 0x2004, 0));
  if (block == nullptr) return ST_NO_MEMORY;
  std::memcpy(block, resolved.c_str(), resolved.size() + 1);
  *out = block;
  return ST_OK;
}

Status host_text_to_number(const TextToNumberRequest* request) {
  if (request == nullptr || request->text == nullptr || request->out_value == nullptr ||
      request->text_length <= 0) {
    return ST_ARG_REJECTED;
  }
  // strtod needs a terminated string and the request gives a counted one, hence the copy.
  const std::string text(request->text, static_cast<size_t>(request->text_length));
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // Nothing was converted if end did not move. Text after a number is accepted and ignored:
  // "12abc" gives 12.
  if (end == text.c_str()) return ST_ARG_REJECTED;
  *request->out_value = v;
  return ST_OK;
}

namespace {

// A format holding "%2o" is walked directive by directive: "%2o" takes a
// pointer to two bytes and writes them as four upper-case hexadecimal
// digits, the first byte first; every other directive is formatted by the
// C library with the argument its conversion takes.
int32_t format_with_byte_pairs(char* buffer, int32_t size, const char* format, va_list args) {
  std::string out;
  // Holds the output of one directive; longer output is cut to 511 bytes. Literal text goes
  // straight to out and has no such limit.
  char piece[512];
  for (const char* p = format; *p != '\0';) {
    if (*p != '%') {
      out += *p++;
      continue;
    }
    if (p[1] == '%') {
      out += '%';
      p += 2;
      continue;
    }
    // Matches just this exact spelling; an octal directive with another width takes the ordinary
    // path below. The bytes 0x1F and 0xA0 come out as "1FA0", and a null pointer as "0000".
    if (p[1] == '2' && p[2] == 'o') {
      const auto* bytes = va_arg(args, const unsigned char*);
      static constexpr char kHex[] = "0123456789ABCDEF";
      for (int i = 0; i < 2; ++i) {
        const unsigned char b = bytes != nullptr ? bytes[i] : 0;
        out += kHex[b >> 4];
        out += kHex[b & 15];
      }
      p += 3;
      continue;
    }
    // One directive: flags, width, precision, length, conversion.
    const char* start = p++;
    // Width and precision given as "*" are arguments that precede the value, so they are fetched
    // here in format order and passed on by put.
    int star[2] = {0, 0};
    int stars = 0;
    while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr) ++p;
    if (*p == '*') {
      star[stars++] = va_arg(args, int);
      ++p;
    }
    while (*p >= '0' && *p <= '9') ++p;
    if (*p == '.') {
      ++p;
      if (*p == '*') {
        star[stars++] = va_arg(args, int);
        ++p;
      }
      while (*p >= '0' && *p <= '9') ++p;
    }
    int longs = 0;
    bool size_t_arg = false;
    while (*p == 'l' || *p == 'h' || *p == 'z') {
      if (*p == 'l') ++longs;
      if (*p == 'z') size_t_arg = true;
      ++p;
    }
    const char conversion = *p;
    // The format ended inside a directive: the incomplete part is dropped.
    if (conversion == '\0') break;
    ++p;
    const std::string spec(start, static_cast<size_t>(p - start));
    int n = 0;
    const auto put = [&](auto value) {
      if (stars == 2)
        return std::snprintf(piece, sizeof piece, spec.c_str(), star[0], star[1], value);
      if (stars == 1) return std::snprintf(piece, sizeof piece, spec.c_str(), star[0], value);
      return std::snprintf(piece, sizeof piece, spec.c_str(), value);
    };
    // The type fetched must match what the caller passed, or the arguments after it are misread.
    // Values of char and short arrive as int, and float as double, so "h" needs no case of its
    // own.
    switch (conversion) {
      case 'd':
      case 'i':
      case 'c':
        n = size_t_arg   ? put(va_arg(args, size_t))
            : longs >= 2 ? put(va_arg(args, long long))
            : longs == 1 ? put(va_arg(args, long))
                         : put(va_arg(args, int));
        break;
      case 'u':
      case 'x':
      case 'X':
      case 'o':
        n = size_t_arg   ? put(va_arg(args, size_t))
            : longs >= 2 ? put(va_arg(args, unsigned long long))
            : longs == 1 ? put(va_arg(args, unsigned long))
                         : put(va_arg(args, unsigned int));
        break;
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G':
      case 'a':
      case 'A':
        n = put(va_arg(args, double));
        break;
      case 's':
      case 'p':
        n = put(va_arg(args, void*));
        break;
      // An unknown conversion prints nothing and takes no value from the arguments.
      default:
        n = 0;
        break;
    }
    // snprintf returns the length the full output would have had, so it is capped at what piece
    // really holds.
    if (n > 0) out.append(piece, std::min<size_t>(static_cast<size_t>(n), sizeof piece - 1));
  }
  // Needs a size of at least 1, which host_format_vtext has checked.
  const size_t kept = std::min(out.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, out.data(), kept);
  buffer[kept] = '\0';
  return static_cast<int32_t>(kept);
}

}  // namespace

// Returns the number of bytes written before the terminator, not the untruncated length. Rejected
// arguments give 0 and leave the buffer untouched.
int32_t host_format_vtext(char* buffer, int32_t size, const char* format, va_list args) {
  if (buffer == nullptr || size <= 0 || format == nullptr) return 0;
  // "%%2o" matches here as well; the walk then takes "%%" first and prints "%2o" literally.
  if (std::strstr(format, "%2o") != nullptr) {
    return format_with_byte_pairs(buffer, size, format, args);
  }
  const int n = std::vsnprintf(buffer, static_cast<size_t>(size), format, args);
  if (n < 0) {
    buffer[0] = '\0';
    return 0;
  }
  // vsnprintf reports the full length: 20 characters into a buffer of 8 return 7.
  return std::min(n, size - 1);
}

// Copies the format to give it a terminator, since a counted one may lack it; a negative length
// says it is already terminated.
int32_t host_format_vtext_counted(void*, char* buffer, int32_t room, const char* format,
                                  int32_t format_length, va_list args) {
  if (format == nullptr) return 0;
  const std::string f(format, host::text_length(format, format_length));
  return host_format_vtext(buffer, room, f.c_str(), args);
}

}  // namespace qor::hostimpl
