/*
 * Creates a file reference for a temporary file: it generates a unique name, has the host build a
 * path from that name and the caller's file type, and assigns the path to a blank reference with
 * options parsed from a token track. The track is destroyed on each way out that follows its
 * creation. The final status is that of the query that reads the assigned path back.
 */
#include "graph/views/temp_fileref.h"

#include <cstring>

#include "common/abi/media.h"
#include "common/abi/store.h"
#include "common/host.h"

namespace qor::graph {

namespace {
constexpr int32_t kPathBufferSize = 256;
constexpr char kTempOption[] = "TEMPFILE";
}  // namespace

Status make_temp_fileref(void* context, const char* type, char* reference, TempFileInfo* info) {
  if (type == nullptr || reference == nullptr || info == nullptr) return ST_ARG_REJECTED;
  void* task = current_task_handle();
  if (context == nullptr) context = task;
  std::memset(info, 0, sizeof *info);
  // The reference goes to the host as blanks, not zeros, since it is a fixed-width field without a
  // terminator.
  std::memset(reference, ' ', kFilerefNameLength);
  char path[kPathBufferSize] = {};
  // The unique name: the identifier's text without its hyphens, "_" first.
  char name[kTempNameLength + 1] = {};
  uint8_t uuid[16];
  char text[kUuidTextLength + 1] = {};
  Status result = host_uuid_generate(uuid);
  if (result >= 0) result = host_uuid_format(uuid, text, sizeof text);
  if (result >= 0) {
    int32_t n = 0;
    for (uint32_t i = 0; i < kUuidTextLength && n < kTempNameLength; ++i) {
      if (text[i] != '-') name[n++] = text[i];
    }
    name[0] = '_';
  }
  int32_t path_length = 0;
  host_path_build(name, static_cast<int32_t>(std::strlen(name)), type, "", 0, path,
                  kPathBufferSize - 1, &path_length);
  void* track = nullptr;
  if (host_tokens_create(task, &track) < 0 || track == nullptr) {
    host_log_printf("%1zWTEST(ttrack): can't create token track");
    return ST_CREATE_FAILED;
  }
  if (host_tokens_init(track) < 0) {
    host_log_printf("%1zWTEST(ttrack): can't initialize token track");
    host_tokens_destroy(track);
    return ST_CREATE_FAILED;
  }
  host_tokens_set_text(track, kTempOption, sizeof kTempOption - 1);
  host_tokens_next(track, 2, nullptr, 2);
  char options[16] = {};
  host_fileref_options_parse(reference, task, kDeviceDisk, 4, track, options, sizeof options);
  host_fileref_assign_options(context, reference, kDeviceDisk, path, path_length, options);
  // The path as the host holds it, kept in the host's part of the record.
  std::memset(info, 0, sizeof *info);
  int32_t length = 0;
  // One byte less than the field is offered, so the zeroed record keeps a terminating zero behind
  // the path.
  result = host_fileref_info(reference, FILEREF_INFO_PATH, nullptr,
                             reinterpret_cast<char*>(info->host_part),
                             static_cast<int32_t>(sizeof info->host_part) - 1, &length);
  if (result >= 0) {
    // The pointer leads into the record itself, so a byte copy of `info` would still point at the
    // first record's buffer.
    info->path = reinterpret_cast<const char*>(info->host_part);
    info->path_length = length;
  }
  host_tokens_destroy(track);
  return result;
}

}  // namespace qor::graph
