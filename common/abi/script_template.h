// The script template (TEMPLATE.SCRIPT) and the host objects it works with:
// its instance fields, the flat-file input stream that reads an imported
// script ("rpx", "stream_flatfile") and the host's script compiler
// ("rpx", "luac").
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/abi/class_register.h"
#include "common/abi/status.h"
#include "common/abi/template_part.h"

namespace qor {

// Methods of the script template.
inline constexpr int32_t MID_SCRIPT_LOCATE = 5053;  // the script member's names and entry

// Methods of the flat-file stream (708 opens it, MID_READ_CHUNK reads the
// next piece) and of the script compiler.
inline constexpr int32_t MID_STREAM_OPEN = 708;
inline constexpr int32_t MID_STREAM_CLOSE = 494;
inline constexpr int32_t MID_SCRIPT_COMPILE = 4087;

// Attributes of the script template.
inline constexpr int16_t ATTR_SCRIPT_BINARY = 4761;  // switch: store a compiled chunk
inline constexpr int32_t kScriptBinaryBit = 157;
inline constexpr int16_t ATTR_SCRIPT_MEMBER = 5050;   // "__" NAME "__"
inline constexpr int16_t ATTR_SCRIPT_PATH = 5051;     // the member path inside the entry
inline constexpr int16_t ATTR_SCRIPT_ENTRY = 2117;    // the entry (item) name
inline constexpr int16_t ATTR_SCRIPT_LIBRARY = 5052;  // the library name
inline constexpr int16_t ATTR_IMPORT_FILENAME = 5054;
inline constexpr int16_t ATTR_IMPORT_FILEREF = 5055;

// Argument keys of the stream, of a read chunk and of the script compiler.
inline constexpr int16_t ARG_FILE_PATH = 527;      // a file name, as given
inline constexpr int16_t ARG_FILE_REF = 526;       // a file reference's name
inline constexpr int16_t ARG_STREAM_POOL = 139;    // the pool the stream allocates in
inline constexpr int16_t ARG_OPEN_ACCESS = 708;    // 708 on the template: 1 read, 8 update
inline constexpr int16_t ARG_CHUNK_BUFFER = 504;   // the caller's buffer
inline constexpr int16_t ARG_CHUNK_ROOM = 937;     // its size
inline constexpr int16_t ARG_CHUNK_LENGTH = 939;   // bytes read (answer)
inline constexpr int16_t ARG_CHUNK_ADDRESS = 646;  // a run's bytes (answer)
// The stream's record size: the most bytes a reader asks of one read.
inline constexpr int16_t ARG_RECORD_SIZE = 3173;
inline constexpr int32_t kStreamRecordSize = 8192;  // a new stream's
inline constexpr int16_t ARG_COMPILE_STREAM = 5089;
inline constexpr int16_t ARG_COMPILE_MEMBER = 5090;
inline constexpr int16_t ARG_COMPILE_STRIP = 5092;

// Open modes of the flat-file stream: input, and output to a new file.
inline constexpr char kStreamInput = 'I';
inline constexpr char kStreamOutput = 'O';
// Further keys of the flat-file stream: its record handle (3219), its line
// flag (3248: records end lines), the file's path (2023, read only), and an
// output file's place: a folder (1870) of a kind (1880: 527 a folder, 0 the
// current folder) and the file's name (138).
inline constexpr int16_t ARG_STREAM_HANDLE = 3219;
inline constexpr int16_t ARG_STREAM_LINE_FLAG = 3248;
inline constexpr int16_t ARG_STREAM_PATH = 2023;
inline constexpr int16_t ARG_STREAM_FOLDER = 1870;
inline constexpr int16_t ARG_STREAM_FOLDER_KIND = 1880;
inline constexpr int16_t ARG_STREAM_NAME = 138;
inline constexpr int16_t ARG_STREAM_OPEN_KIND = 2914;  // 27 on an image copy's open

// The record handle of a flat-file stream (its attribute 3219). The read
// operation delivers the next record: it points *buffer at the stream's own
// bytes and sets *length (0 and ST_END_OF_FILE at the end of the file,
// negative on failure); the write operation writes `length` bytes.
struct StreamHandle;
using StreamReadOp = Status (*)(StreamHandle* handle, uint8_t** buffer, int32_t* length,
                                int32_t reserved);
using StreamWriteOp = Status (*)(StreamHandle* handle, const uint8_t* buffer, int32_t length,
                                 int32_t reserved);
struct StreamHandle {
  StreamReadOp read;
  StreamWriteOp write;
  void* stream;  // the stream object
};
static_assert(sizeof(StreamHandle) == 24);

// The stream's answer at the end of its file (compared masked).
inline constexpr Status ST_END_OF_FILE = 0x801;
// The script compiler stored the text, not a chunk: compiled scripts are
// not allowed by the host's setting (a warning names it).
inline constexpr Status ST_STORED_AS_TEXT = 0x802;
// A script that the script compiler cannot read (its message was issued).
inline constexpr Status ST_SCRIPT_SYNTAX = static_cast<Status>(0x80122021u);
// A stream that answered no bytes again and again without ending.
inline constexpr Status ST_STREAM_STALLED = static_cast<Status>(0x80122020u);

// A stored script is a sequence of runs of at most this many bytes.
inline constexpr int32_t kScriptRunBytes = 256;

// The script template's fields after the base template's part.
struct ScriptPart {
  void* root_member;    // the store item (entry) that holds the script member
  void* script_member;  // the member that holds the script
  // The member path inside the entry; between a save request and the
  // locate (5053) it holds the store handle that the save names.
  void* inner_member;
  uint8_t* chunk_buffer;
  int32_t chunk_capacity;
  // 1 while root_member is a handle of the caller's (the item a save or a
  // load has open): it is forgotten, never closed, by this template.
  int32_t root_borrowed;
  OwnedText member_name;   // 5050
  OwnedText member_path;   // 5051
  OwnedText entry_name;    // 2117
  OwnedText library_name;  // 5052
};
static_assert(offsetof(ScriptPart, chunk_capacity) == 32);
static_assert(offsetof(ScriptPart, member_name) == 40);
static_assert(sizeof(ScriptPart) == 136);
inline constexpr uint32_t kScriptInstanceSize = sizeof(TemplatePart) + sizeof(ScriptPart);
static_assert(kScriptInstanceSize == 384);

}  // namespace qor
