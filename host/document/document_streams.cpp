// The document's streams: the body and the six companion files, each a real
// file FOLDER/NAME.EXT in the output folder, opened on the first write or by
// method 708, switched by 494, flushed by 850 and closed when the document
// goes.
#include <cctype>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "common/abi/output.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/document/document.h"
#include "host/internal.h"

namespace qor::host {
namespace {

// Writes collect in the stream's own buffer and reach the file a block at a
// time: events write many short pieces.
constexpr size_t kStreamBuffer = 1 << 16;

struct StreamFile {
  std::FILE* file = nullptr;
  bool line_start = true;
  std::string pending;
  std::string path;
  std::unique_ptr<char[]> buffer;  // the file's own, freed after it is closed
};

// The file's buffer holds a whole drain, which then reaches the file in one
// write instead of the library's default blocks and a remainder.
void file_buffer_give(StreamFile& f) {
  f.buffer.reset(new (std::nothrow) char[kStreamBuffer]);
  if (f.buffer != nullptr) std::setvbuf(f.file, f.buffer.get(), _IOFBF, kStreamBuffer);
}

bool drain(StreamFile& f) {
  if (f.pending.empty()) return true;
  const bool ok =
      fwrite_unlocked(f.pending.data(), 1, f.pending.size(), f.file) == f.pending.size();
  f.pending.clear();
  return ok;
}

struct DocumentStreams {
  StreamFile streams[kStreamCount + 1];  // by stream code; 0 unused
  std::string folder;
  void* forward = nullptr;  // a document whose stream takes the body's writes
};

std::string& default_folder() {
  static std::string folder = ".";
  return folder;
}

DocumentStreams* streams_of(GenericDocumentPart* part) {
  if (part->streams == nullptr) {
    auto* s = new DocumentStreams();
    s->folder = part->output_folder.length > 0 ? std::string(owned_text_view(part->output_folder))
                                               : default_folder();
    part->streams = s;
  }
  return static_cast<DocumentStreams*>(part->streams);
}

// The output type of the document, else of its tagset; only letters and
// digits make an extension (the text comes from a definition, and must not
// lead the file elsewhere).
std::string extension_of(void* document) {
  GenericDocumentPart* part = document_part(document);
  std::string type(owned_text_view(part->output_type));
  TagsetDocumentPart* tp = document_tagset_part(document);
  if (type.empty() && tp != nullptr && tp->tagset != nullptr) {
    ArgRecord recs[2] = {arg_text(ARG_OUTPUT_TYPE, nullptr, 0), arg_object(284, tp->string_pool)};
    if (invoke_method(tp->tagset, nullptr, MID_TAGSET_GET, 2, recs) >= 0 &&
        recs[0].type == AT_TEXT && recs[0].text() != nullptr) {
      type.assign(recs[0].text(), recs[0].text_length());
    }
  }
  bool plain = !type.empty() && type.size() <= 16;
  for (char& c : type) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0) plain = false;
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return plain ? type : "txt";
}

Status open_stream(void* document, int32_t code, StreamFile** out) {
  GenericDocumentPart* part = document_part(document);
  if (code < 1 || code > kStreamCount) return ST_ARG_REJECTED;
  StreamFile& f = streams_of(part)->streams[code];
  if (f.file == nullptr) {
    const std::string path = document_stream_path(document, code);
    f.file = std::fopen(path.c_str(), "wb");
    if (f.file == nullptr) {
      host_message(990, 130, {path});
      return ST_WRITER_REFUSED;
    }
    file_buffer_give(f);
    f.pending.reserve(kStreamBuffer);
    f.path = path;
    f.line_start = true;
    if (code == part->file_kind) owned_text_set(&part->file_path, path);
  }
  *out = &f;
  return ST_OK;
}

}  // namespace

void document_output_folder_set(std::string_view folder) {
  default_folder() = folder.empty() ? "." : std::string(folder);
}

std::string document_output_folder() {
  return default_folder();
}

std::string_view document_stream_name(int32_t code) {
  return code >= 1 && code <= kStreamCount ? kStreamNames[code] : std::string_view();
}

std::string document_stream_path(void* document, int32_t code) {
  GenericDocumentPart* part = document_part(document);
  if (code == part->file_kind && part->file_path.length > 0) {
    return std::string(owned_text_view(part->file_path));
  }
  return streams_of(part)->folder + "/" + std::string(document_stream_name(code)) + "." +
         extension_of(document);
}

Status document_write(void* document, const char* text, size_t length) {
  GenericDocumentPart* part = document_part(document);
  if (part->streams != nullptr && part->current_stream == part->file_kind) {
    void* forward = static_cast<DocumentStreams*>(part->streams)->forward;
    if (forward != nullptr) return document_write(forward, text, length);
  }
  StreamFile* f = nullptr;
  const Status s = open_stream(document, part->current_stream, &f);
  if (s < 0) return s;
  if (length == 0) return ST_OK;
  f->pending.append(text, length);
  f->line_start = text[length - 1] == '\n';
  if (f->pending.size() >= kStreamBuffer && !drain(*f)) {
    host_message(990, 131, {document_stream_path(document, part->current_stream)});
    return ST_WRITER_REFUSED;
  }
  return ST_OK;
}

std::string document_output_extension(void* document) {
  return extension_of(document);
}

void document_forward_set(void* document, void* target) {
  GenericDocumentPart* part = document_part(document);
  if (part != nullptr && target != document) streams_of(part)->forward = target;
}

bool document_at_line_start(void* document) {
  GenericDocumentPart* part = document_part(document);
  if (part->streams == nullptr || part->current_stream < 1 || part->current_stream > kStreamCount) {
    return true;
  }
  return static_cast<DocumentStreams*>(part->streams)->streams[part->current_stream].line_start;
}

Status document_streams_flush(void* document) {
  GenericDocumentPart* part = document_part(document);
  if (part->streams == nullptr) return ST_OK;
  Status result = ST_OK;
  for (StreamFile& f : static_cast<DocumentStreams*>(part->streams)->streams) {
    if (f.file != nullptr && (!drain(f) || std::fflush(f.file) != 0)) result = ST_WRITER_REFUSED;
  }
  return result;
}

void document_streams_release(GenericDocumentPart* part) {
  auto* s = static_cast<DocumentStreams*>(part->streams);
  if (s == nullptr) return;
  for (StreamFile& f : s->streams) {
    if (f.file == nullptr) continue;
    if (!drain(f)) host_message(990, 131, {f.path});
    std::fclose(f.file);
  }
  delete s;
  part->streams = nullptr;
}

// 708: opens the file of the document's own kind. A path under 527 names
// the file: the kind's file open so far is completed and closed first, so
// that a driver moves its body on to its next file.
Status document_open_file(void* object, const BindingData*, int32_t, int32_t count,
                          ArgRecord* args) {
  GenericDocumentPart* part = document_part(object);
  StreamFile* f = nullptr;
  std::string_view path;
  if (!record_text(arg_find(count, args, ARG_BODY_FILE), &path) || path.empty()) {
    return open_stream(object, part->file_kind, &f);
  }
  if (part->file_kind < 1 || part->file_kind > kStreamCount) return ST_ARG_REJECTED;
  StreamFile& stream = streams_of(part)->streams[part->file_kind];
  if (stream.file != nullptr) {
    const bool drained = drain(stream);
    if (std::fclose(stream.file) != 0 || !drained) host_message(990, 131, {stream.path});
    stream = StreamFile{};
  }
  stream.file = std::fopen(std::string(path).c_str(), "wb");
  if (stream.file == nullptr) {
    host_message(990, 130, {std::string(path)});
    return ST_WRITER_REFUSED;
  }
  file_buffer_give(stream);
  stream.path = path;
  stream.pending.reserve(kStreamBuffer);
  return owned_text_set(&part->file_path, path);
}

// 494 {3324: stream number}: later writes go to that stream.
Status document_stream_change(void* object, const BindingData*, int32_t, int32_t count,
                              ArgRecord* args) {
  const ArgRecord* r = arg_find(count, args, ARG_FILE_KIND);
  if (r == nullptr || r->type != AT_INT || r->as_int() < 1 || r->as_int() > kStreamCount) {
    host_message(990, 4, {std::to_string(MID_STREAM_CHANGE)});
    return ST_ARG_REJECTED;
  }
  GenericDocumentPart* part = document_part(object);
  part->current_stream = r->as_int();
  return ST_OK;
}

// 850: everything written so far reaches the files.
Status document_flush(void* object, const BindingData*, int32_t, int32_t, ArgRecord*) {
  return document_streams_flush(object);
}

}  // namespace qor::host
