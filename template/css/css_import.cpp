// The stylesheet reader's entries. The reader itself is not part of this
// module yet: an import says so with the stylesheet's name and media and
// fails, so that a definition importing a sheet is not stored without it,
// and a gradient notation is left as it was written.
#include "template/css/css_import.h"

#include <cstring>

#include "common/host.h"

namespace qor::css {
namespace {

constexpr int32_t kUnavailableGroup = 990;
constexpr int32_t kUnavailableNumber = 350;

uint32_t text_length(const char* text, int32_t length) {
  if (text == nullptr) return 0;
  return length < 0 ? static_cast<uint32_t>(std::strlen(text)) : static_cast<uint32_t>(length);
}

Status unavailable(const char* name, uint32_t name_length, const char* media,
                   int32_t media_length) {
  message_issue(kUnavailableGroup, kUnavailableNumber,
                {{name != nullptr ? name : "", name_length},
                 {media != nullptr ? media : "", text_length(media, media_length)}});
  return ST_NOT_FOUND;
}

}  // namespace

Status css_import_file(const char* name, int32_t name_length, const char* media,
                       int32_t media_length, const CssReadOptions*, CssImportTarget*, void*) {
  return unavailable(name, text_length(name, name_length), media, media_length);
}

Status css_import_fileref(const char* fileref, const char* media, int32_t media_length,
                          const CssReadOptions*, CssImportTarget*, void*) {
  uint32_t length = 0;
  while (fileref != nullptr && length < kCssFilerefLength && fileref[length] != '\0') ++length;
  while (length > 0 && fileref[length - 1] == ' ') --length;
  return unavailable(fileref, length, media, media_length);
}

char* css_parse_gradient(const char*, char*) {
  return nullptr;
}

}  // namespace qor::css
