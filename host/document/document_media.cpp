// The generic document's picture methods: 4833, an image file's pixel size
// (with its type and resolutions when asked), and 5662, a length in pixels
// in the current layout region, or in easel units on a document that
// measures on an easel.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/abi/easel.h"
#include "common/abi/event_record.h"
#include "common/abi/media.h"
#include "common/abi/script_document.h"
#include "common/abi/script_template.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/document/document.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/media/image_size.h"
#include "host/services.h"

namespace qor::host {

// 4833 {526: file reference name (8)}, {278: out whole number}, {924: out
// whole number}: the size of the file the reference names; with {4947} and
// {4948} (doubles) also its resolutions (0 when the file states none), with
// {771} (a buffer or a text record) its type ("PNG", "JPEG", "GIF", "SVG").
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
  std::ifstream in(file, std::ios::binary);
  const std::vector<uint8_t> bytes = in ? std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                                               std::istreambuf_iterator<char>())
                                        : std::vector<uint8_t>();
  ImageSize size;
  std::string error = "it cannot be read";
  if (!in || !image_size_of_bytes(bytes.data(), bytes.size(), part->layout_width,
                                  part->layout_height, &size, &error)) {
    host_message(990, 464, {file, error});
    return ST_ARG_REJECTED;
  }
  ImageFacts facts;
  std::string facts_error;
  if (!image_facts_of_bytes(bytes.data(), bytes.size(), &facts, &facts_error)) {
    facts = ImageFacts{};
    facts.format = "SVG";  // the one other kind image_size_of_bytes reads
  }
  *width = arg_int(width->key, size.width);
  *height = arg_int(height->key, size.height);
  ArgScan scan(count, args);
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
    if (r->key == ARG_IMAGE_X_RESOLUTION) {
      *r = arg_double(r->key, facts.x_dpi);
    } else if (r->key == ARG_IMAGE_Y_RESOLUTION) {
      *r = arg_double(r->key, facts.y_dpi);
    } else if (r->key == ARG_IMAGE_TYPE_BUFFER && (r->type == AT_BUFFER || r->type == AT_TEXT) &&
               r->address != nullptr) {
      // The type is written into the caller's buffer; the record then reads
      // as its text.
      const size_t n_type = std::min<size_t>(facts.format.size(), r->length);
      std::memcpy(r->address, facts.format.data(), n_type);
      *r = arg_text(r->key, static_cast<const char*>(r->address), static_cast<uint32_t>(n_type));
    }
  }
  return ST_OK;
}

// The resolution of the easel a document measures on (its attribute 5213),
// 0 when it has none.
double easel_resolution(void* document) {
  if (attribute_row_find(document, ARG_EASEL) == nullptr) return 0;
  ArgRecord easel = arg_object(ARG_EASEL, nullptr);
  if (object_get_attributes(document, 1, &easel) < 0 || arg_not_held(easel) != 0 ||
      easel.type != AT_OBJECT || easel.as_ptr() == nullptr) {
    return 0;
  }
  ArgRecord resolution = arg_double(ARG_EASEL_RESOLUTION, 0);
  if (object_get_attributes(easel.as_ptr(), 1, &resolution) < 0) return 0;
  return resolution.as_double();
}

// 5662 {0: pointer to a length record}, {0: 0 for a width, -1 for a height},
// {0: null}, {0: out double}. On a document with an easel of R dots to the
// inch the answer is in easel units and record 1 is the reference size of
// percentages: a length of unit 0 is already in those units, every other
// unit counts as its pixels at 96 to the inch times R / 96.
Status document_length_pixels(void* object, const BindingData*, int32_t, int32_t count,
                              ArgRecord* args) {
  GenericDocumentPart* part = document_part(object);
  if (count < 4 || args == nullptr || args[0].as_ptr() == nullptr) {
    host_message(990, 4, {std::to_string(MID_LENGTH_PIXELS)});
    return ST_ARG_REJECTED;
  }
  const auto* length = static_cast<const LengthRecord*>(args[0].as_ptr());
  const double resolution = easel_resolution(object);
  double pixels = 0;
  if (resolution > 0) {
    const double reference = args[1].as_int();
    if (length->unit == LU_NONE) {
      pixels = length->value;
    } else if (length->unit == LU_PERCENT) {
      pixels = length->value * reference / 100.0;
    } else if (length_to_pixels(length->value, length->unit, reference, &pixels)) {
      pixels = pixels * resolution / kPixelsPerInch;
    } else {
      host_message(990, 4, {std::to_string(MID_LENGTH_PIXELS)});
      return ST_ARG_REJECTED;
    }
    args[3] = arg_double(args[3].key, pixels);
    return ST_OK;
  }
  const double whole = args[1].as_int() == -1 ? part->layout_height : part->layout_width;
  if (!length_to_pixels(length->value, length->unit, whole, &pixels)) {
    host_message(990, 4, {std::to_string(MID_LENGTH_PIXELS)});
    return ST_ARG_REJECTED;
  }
  args[3] = arg_double(args[3].key, pixels);
  return ST_OK;
}

}  // namespace qor::host
