// The generic document's picture methods: 4833, an image file's pixel size,
// and 5662, a length in pixels in the current layout region.
#include <string>

#include "common/abi/event_record.h"
#include "common/abi/media.h"
#include "common/abi/script_template.h"
#include "common/invoke.h"
#include "host/document/document.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/media/image_size.h"
#include "host/services.h"

namespace qor::host {

// 4833 {526: file reference name (8)}, {278: out whole number}, {924: out
// whole number}: the size of the file the reference names.
Status document_image_size(void* object, const BindingData*, int32_t, int32_t count,
                           ArgRecord* args) {
  GenericDocumentPart* part = document_part(object);
  std::string_view name;
  ArgRecord* width = arg_find(count, args, EVK_WIDTH);
  ArgRecord* height = arg_find(count, args, ARG_IMAGE_HEIGHT);
  if (!record_text(arg_find(count, args, ARG_FILE_REF), &name) || width == nullptr ||
      height == nullptr) {
    host_message(990, 4, {std::to_string(MID_IMAGE_SIZE)});
    return ST_ARG_REJECTED;
  }
  char padded[kFilerefNameLength];
  std::string n(name.substr(0, kFilerefNameLength));
  n.resize(kFilerefNameLength, ' ');
  n.copy(padded, kFilerefNameLength);
  char path[kPathLimit];
  int32_t length = 0;
  Status s =
      hostimpl::host_fileref_info(padded, FILEREF_INFO_PATH, nullptr, path, kPathLimit, &length);
  if (s < 0) return s;
  const std::string file(path, static_cast<size_t>(length));
  ImageSize size;
  std::string error;
  if (!image_size_of_file(file, part->layout_width, part->layout_height, &size, &error)) {
    host_message(990, 464, {file, error});
    return ST_ARG_REJECTED;
  }
  *width = arg_int(width->key, size.width);
  *height = arg_int(height->key, size.height);
  return ST_OK;
}

// 5662 {0: pointer to a length record}, {0: 0 for a width, -1 for a height},
// {0: null}, {0: out double}.
Status document_length_pixels(void* object, const BindingData*, int32_t, int32_t count,
                              ArgRecord* args) {
  GenericDocumentPart* part = document_part(object);
  if (count < 4 || args == nullptr || args[0].as_ptr() == nullptr) {
    host_message(990, 4, {std::to_string(MID_LENGTH_PIXELS)});
    return ST_ARG_REJECTED;
  }
  const auto* length = static_cast<const LengthRecord*>(args[0].as_ptr());
  const double whole = args[1].as_int() == -1 ? part->layout_height : part->layout_width;
  double pixels = 0;
  if (!length_to_pixels(length->value, length->unit, whole, &pixels)) {
    host_message(990, 4, {std::to_string(MID_LENGTH_PIXELS)});
    return ST_ARG_REJECTED;
  }
  args[3] = arg_double(args[3].key, pixels);
  return ST_OK;
}

}  // namespace qor::host
