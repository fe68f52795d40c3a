// The run's WORK library (a folder of its own, removed at exit), path joins
// and builds, the I/O service that removes a directory tree, UTF-16 paths
// and the diagnostics of system services.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <string>
#include <string_view>

#include "common/abi/media.h"
#include "common/abi/script_document.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/services.h"

namespace qor::host {
namespace {

// Eight characters with blank padding, because host_catalog_temp_ref compares the library field
// byte for byte: "WORK" filled up with zero bytes, or "work", does not match.
constexpr char kWorkLibrary[] = "WORK    ";

struct WorkFolder {
  // Guards path, so that two first requests at once make one folder between them.
  std::mutex mutex;
  std::string path;  // empty until first asked for
};

WorkFolder& work_folder() {
  static WorkFolder* w = new WorkFolder();  // lives past every static destructor
  return *w;
}

// Exit handler registered by work_folder_path. Errors go to ec and are dropped, so a folder that
// is already gone does not disturb the exit.
void work_folder_remove() {
  WorkFolder& w = work_folder();
  std::lock_guard lock(w.mutex);
  if (w.path.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(w.path, ec);
  w.path.clear();
}

// The WORK folder, made on first use (mkdtemp: a name of its own, made
// exclusively) and removed when the process exits.
bool work_folder_path(std::string* out) {
  WorkFolder& w = work_folder();
  std::lock_guard lock(w.mutex);
  if (w.path.empty()) {
    const char* base = std::getenv("TMPDIR");
    // An unset and an empty TMPDIR both give /tmp. The pattern is a modifiable string because
    // mkdtemp writes the final name over the six X characters in place.
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/qor-work-XXXXXX";
    // On failure path stays empty and *out is untouched, so the next request tries again.
    if (mkdtemp(pattern.data()) == nullptr) return false;
    w.path = pattern;
    // The mutex is held here, so the plain flag is enough to register the handler once.
    static bool registered = false;
    if (!registered) {
      registered = true;
      std::atexit(&work_folder_remove);
    }
  }
  *out = w.path;
  return true;
}

// The one I/O service object handed out by name.
struct IoService {
  char tag[8] = {'z', 'q', 'i', 'o', 'e', 0, 0, 0};
};
// The address of this object is the handle: host_sys_named_service gives it out and
// host_io_remove_tree accepts no other pointer.
IoService g_io_service;

// Exact, case-sensitive match; length counts UTF-16 units, so "zqioe" needs 5. The length test
// comes first and keeps both indexes in range.
bool utf16_name_is(const uint16_t* name, int32_t length, std::string_view ascii) {
  if (name == nullptr || length != static_cast<int32_t>(ascii.size())) return false;
  for (int32_t i = 0; i < length; ++i) {
    if (name[i] != static_cast<unsigned char>(ascii[static_cast<size_t>(i)])) return false;
  }
  return true;
}

// UTF-16 back to UTF-8; false for unpaired surrogates.
bool utf16_to_utf8(const uint16_t* text, int64_t units, std::string* out) {
  // The text is appended piece by piece, so after a false return *out holds only the part before
  // the bad unit.
  out->clear();
  for (int64_t i = 0; i < units; ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      // The bound is tested first, so a high surrogate in the last place is refused without
      // reading past the end.
      if (i + 1 >= units || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      // Each half carries 10 bits. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and
      // ++i consumes the second unit.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
    if (c < 0x80) {
      out->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      // Two bytes: 0xE9 becomes C3 A9.
      out->push_back(static_cast<char>(0xC0 | (c >> 6)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      // Three bytes: 0x20AC becomes E2 82 AC.
      out->push_back(static_cast<char>(0xE0 | (c >> 12)));
      out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      // Four bytes, reached only through a surrogate pair: 0x1F600 becomes F0 9F 98 80.
      out->push_back(static_cast<char>(0xF0 | (c >> 18)));
      out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return true;
}

// A diagnostic: the status-message operations first, then its text.
struct Diagnostic {
  StatusMessage ops;
  std::string label;
  std::string text;
  // Borrowed from the caller and not freed with the diagnostic.
  MessageWriter* writer = nullptr;
};

// The cast holds only while ops is the first member and the message came from host_sys_diagnostic.
Diagnostic* diagnostic_of(StatusMessage* m) {
  return reinterpret_cast<Diagnostic*>(m);
}

int32_t diagnostic_has_text(StatusMessage* m) {
  return diagnostic_of(m)->text.empty() ? 0 : 1;
}
// The two integers are ignored. A null writer is accepted here and refused later by
// diagnostic_emit.
Status diagnostic_set_writer(StatusMessage* m, int32_t, int32_t, MessageWriter* writer) {
  diagnostic_of(m)->writer = writer;
  return ST_OK;
}
Status diagnostic_emit(StatusMessage* m) {
  Diagnostic* d = diagnostic_of(m);
  if (d->writer == nullptr || d->writer->write_bytes == nullptr) return ST_ARG_REJECTED;
  // Label and text go out in one write, for example "STEP: ERROR 0x00000008". Without an earlier
  // diagnostic_format the part after the colon is empty.
  const std::string line = d->label + ": " + d->text;
  d->writer->write_bytes(d->writer, line.data(), static_cast<int64_t>(line.size()));
  return ST_OK;
}
// (1, status): the status's text.
Status diagnostic_format(StatusMessage* m, int64_t a, int64_t b, va_list) {
  // Only form 1 is known; any other leaves the earlier text in place.
  if (a != 1) return ST_ARG_REJECTED;
  char code[16];
  // The status is cut to its low 32 bits, so -1 prints as 0xFFFFFFFF. That is ten characters and
  // the terminator, which fit in code.
  std::snprintf(code, sizeof code, "0x%08X", static_cast<uint32_t>(b));
  diagnostic_of(m)->text = std::string("ERROR ") + code;
  return ST_OK;
}

}  // namespace

}  // namespace qor::host

namespace qor::hostimpl {

// Looking up WORK also makes the folder when it does not exist yet. The record's directory and
// length are written only on success.
Status host_catalog_temp_ref(void*, TempLibraryRecord* record) {
  if (record == nullptr) return ST_ARG_REJECTED;
  if (std::memcmp(record->library, host::kWorkLibrary, sizeof record->library) != 0) {
    return ST_NOT_FOUND;
  }
  static std::string kept;  // the record points at it; one WORK folder per run
  if (!host::work_folder_path(&kept)) {
    host::host_message(990, 1148, {"WORK"});
    return ST_CREATE_FAILED;
  }
  record->directory = kept.data();
  record->length = static_cast<int32_t>(kept.size());
  return ST_OK;
}

// Joins with exactly one added slash where it is needed: "/a" and "b" give "/a/b", length 4, while
// "/a/" gains none and an empty directory gives just "b".
Status host_path_join(const char* directory, int32_t directory_length, const char* name,
                      int32_t name_length, char* out, int32_t size, int32_t* out_length) {
  if (directory == nullptr || name == nullptr || out == nullptr || out_length == nullptr ||
      directory_length < 0 || name_length < 0 || size < 0) {
    return ST_ARG_REJECTED;
  }
  std::string path(directory, static_cast<size_t>(directory_length));
  if (!path.empty() && path.back() != '/') path.push_back('/');
  path.append(name, static_cast<size_t>(name_length));
  // The result has no terminator, so a path of exactly size bytes fits. On overflow neither out
  // nor *out_length has been touched.
  if (path.size() > static_cast<size_t>(size)) return ST_FIELD_OVERFLOW;
  std::memcpy(out, path.data(), path.size());
  *out_length = static_cast<int32_t>(path.size());
  return ST_OK;
}

// With a type the result is a file: "abc", "TXT" padded to eight and base "/w" give "/w/abc.TXT".
// With a null or blank type it is a folder: "a\b" under "/w" gives "/w/a/b".
Status host_path_build(const char* folders, int32_t folders_length, const char* type,
                       const char* base, int32_t base_length, char* out, int32_t size,
                       int32_t* out_length) {
  if (folders == nullptr || base == nullptr || out == nullptr || out_length == nullptr ||
      folders_length < 0 || base_length < 0 || size < 0) {
    return ST_ARG_REJECTED;
  }
  std::string relative(folders, static_cast<size_t>(folders_length));
  if (type != nullptr && std::memcmp(type, "        ", 8) != 0) {
    // A file of a type: the name, "." and the type as given (blanks cut),
    // in the base or else the run's own WORK folder, so that runs side by
    // side never share a temporary file even when their names agree (under
    // GENERIC every identifier, and so every temporary name, is the same).
    std::string_view kind(type, 8);
    while (!kind.empty() && kind.back() == ' ') kind.remove_suffix(1);
    // The name must be a single path component, so it cannot lead out of the folder; the ban on a
    // leading dot also covers "..".
    if (relative.empty() || relative.find_first_of("/\\") != std::string::npos ||
        relative.front() == '.') {
      return ST_ARG_REJECTED;
    }
    std::string folder(base, static_cast<size_t>(base_length));
    // work_folder_path leaves folder empty when it fails, and the shared temporary directory then
    // takes its place.
    if (folder.empty() && !host::work_folder_path(&folder)) {
      const char* dir = std::getenv("TMPDIR");
      folder = dir != nullptr && *dir != '\0' ? dir : "/tmp";
    }
    const std::string file = relative + "." + std::string(kind);
    return host_path_join(folder.data(), static_cast<int32_t>(folder.size()), file.data(),
                          static_cast<int32_t>(file.size()), out, size, out_length);
  }
  // Done before the checks below, which look for "/" only; otherwise "..\x" would pass as one
  // harmless name.
  std::replace(relative.begin(), relative.end(), '\\', '/');
  // The folder stays inside the base: no absolute name, no "..".
  if (!relative.empty() && relative.front() == '/') return ST_ARG_REJECTED;
  // Compares whole segments: "a/../b" is refused at its second segment, while "a..b" passes. The
  // min turns "no further slash" into the end of the text, and the last step moves at past the
  // size to end the loop.
  for (size_t at = 0; at <= relative.size();) {
    const size_t slash = std::min(relative.find('/', at), relative.size());
    if (relative.compare(at, slash - at, "..") == 0) return ST_ARG_REJECTED;
    at = slash + 1;
  }
  return host_path_join(base, base_length, relative.data(), static_cast<int32_t>(relative.size()),
                        out, size, out_length);
}

int32_t host_format_vtext_ctx(void*, char* buffer, int32_t size, const char* format, va_list args) {
  return host_format_vtext(buffer, size, format, args);
}

Status host_sys_named_service(const uint16_t* name, int32_t length, void** out_service) {
  if (out_service == nullptr) return ST_ARG_REJECTED;
  *out_service = nullptr;
  if (!host::utf16_name_is(name, length, "zqioe")) return ST_NOT_FOUND;
  *out_service = &host::g_io_service;
  return ST_OK;
}

// The service is a static object, so there is nothing to free and repeated releases do no harm.
Status host_sys_service_release(void*) {
  return ST_OK;
}

// Here units counts UTF-16 units, not bytes, and 1 is the only flags value accepted.
Status host_io_remove_tree(void* service, const uint16_t* path, int64_t units, int32_t flags) {
  if (service != &host::g_io_service || path == nullptr || units <= 0 || flags != 1) {
    return ST_ARG_REJECTED;
  }
  std::string utf8;
  if (!host::utf16_to_utf8(path, units, &utf8)) return ST_ARG_REJECTED;
  std::error_code ec;
  std::filesystem::remove_all(utf8, ec);
  // A path that did not exist counts as removed. symlink_status looks at a link itself, so a
  // dangling link left behind is still noticed.
  if (ec || std::filesystem::exists(std::filesystem::symlink_status(utf8, ec))) {
    return ST_STORE_FAILED;
  }
  return ST_OK;
}

// Strict UTF-8 to UTF-16: a bad lead byte or continuation byte ends the conversion. *out_bytes is
// set only on success, and no terminator is added.
Status host_text_to_wide(const char* text, int32_t length, uint16_t* out, int32_t size,
                         int32_t* out_bytes) {
  if (text == nullptr || out == nullptr || out_bytes == nullptr || length < 0 || size < 0) {
    return ST_ARG_REJECTED;
  }
  int32_t units = 0;
  // Here size is in bytes, so an odd byte is unused: 5 bytes hold 2 units.
  const int32_t room = size / 2;
  const auto put = [&](uint32_t u) {
    if (units >= room) return false;
    out[units++] = static_cast<uint16_t>(u);
    return true;
  };
  for (int32_t i = 0; i < length;) {
    const auto b = static_cast<unsigned char>(text[i]);
    uint32_t c = 0;
    int32_t n = 0;
    if (b < 0x80) {
      c = b, n = 1;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F, n = 2;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F, n = 3;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07, n = 4;
    } else {
      return ST_ARG_REJECTED;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (i + n > length) return ST_ARG_REJECTED;
    for (int32_t k = 1; k < n; ++k) {
      const auto f = static_cast<unsigned char>(text[i + k]);
      if ((f & 0xC0) != 0x80) return ST_ARG_REJECTED;
      c = (c << 6) | (f & 0x3F);
    }
    i += n;
    // Above 0xFFFF two units are needed: 0x1F600 gives D83D, then DE00. The && keeps that order
    // and stops if the first does not fit.
    const bool ok =
        c < 0x10000 ? put(c)
                    : put(0xD800 + ((c - 0x10000) >> 10)) && put(0xDC00 + ((c - 0x10000) & 0x3FF));
    if (!ok) return ST_FIELD_OVERFLOW;
  }
  *out_bytes = units * 2;
  return ST_OK;
}

Status host_sys_diagnostic(const ItemRef*, const char* label, StatusMessage** out_message) {
  if (out_message == nullptr) return ST_ARG_REJECTED;
  auto* d = new (std::nothrow) host::Diagnostic();
  if (d == nullptr) return ST_NO_MEMORY;
  // Filled by position, so the order must follow the members of StatusMessage.
  d->ops = StatusMessage{&host::diagnostic_has_text, &host::diagnostic_set_writer,
                         &host::diagnostic_emit, &host::diagnostic_format};
  d->label = label != nullptr ? label : "";
  *out_message = &d->ops;
  return ST_OK;
}

// The counterpart of host_sys_diagnostic, which leaves the object to its caller. Null is accepted,
// since deleting a null pointer does nothing.
Status host_sys_diagnostic_release(StatusMessage* message) {
  delete host::diagnostic_of(message);
  return ST_OK;
}

}  // namespace qor::hostimpl

namespace qor::hostimpl {

// Makes one level only: a missing parent and a directory that already exists both give
// ST_CREATE_FAILED. The copy adds the terminator mkdir needs.
Status host_directory_make(const char* path, int32_t length) {
  if (path == nullptr || length <= 0) return ST_ARG_REJECTED;
  const std::string p(path, static_cast<size_t>(length));
  return ::mkdir(p.c_str(), 0700) == 0 ? ST_OK : ST_CREATE_FAILED;
}

}  // namespace qor::hostimpl
