// SCRIPT.DOCUMENT's pictures (809): the image's file and type, its size
// fitted into the current viewport frame, and one of three roads: an SVG
// picture the output cannot show goes to the output driver, a picture of a
// spreadsheet layout becomes the driver's picture item, any other fires
// "image" and moves the frame down past it. HTML output may post an image
// file record for a picture that is not written inline.
#include "script/document/script_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "common/abi/easel.h"
#include "common/abi/event_record.h"
#include "common/abi/measured.h"
#include "common/abi/media.h"
#include "common/abi/output.h"
#include "common/abi/script_document.h"
#include "common/abi/script_oda.h"
#include "common/abi/script_template.h"
#include "common/abi/tagset_oda.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/image_records.h"
#include "common/invoke.h"
#include "common/support.h"
#include "script/document/script_color_env.h"
#include "script/document/script_layout.h"
#include "script/table/table_support.h"

namespace qor::script {

namespace {

// A null record, a record that is not text and a text without an address all give an empty view,
// so callers need only test empty(). The view borrows the record's bytes and copies nothing.
std::string_view text_of(const ArgRecord* r) {
  if (r == nullptr || r->type != AT_TEXT || r->address == nullptr) return {};
  return {r->text(), r->text_length()};
}

// The record points at the text's bytes, so the string behind the view must stay alive and
// unchanged until the call that receives the record has returned.
ArgRecord text_record(int16_t key, std::string_view text) {
  return arg_text(key, text.data(), static_cast<uint32_t>(text.size()));
}

bool equal_nocase(std::string_view a, std::string_view b) {
  return name_equal_nocase(a.data(), static_cast<int32_t>(a.size()), b.data(),
                           static_cast<int32_t>(b.size())) != 0;
}

// Rounds down, so 99.7 gives 99 and -0.5 gives -1. The range check comes before the cast because
// casting an infinite, NaN or too large double to int32_t is undefined; such values give 0.
int32_t floor_whole(double v) {
  const double f = std::floor(v);
  return std::isfinite(f) && std::fabs(f) < 2147483648.0 ? static_cast<int32_t>(f) : 0;
}

// The caller's records this method reads (the last of each key counts).
struct ImageArguments {
  // The views and record pointers here refer to the caller's records, so the structure is good
  // only while that call runs.
  std::string_view path;
  const ArgRecord* type = nullptr;
  const ArgRecord* height = nullptr;
  const ArgRecord* width = nullptr;
  // Replaces the frame's own width in fitting and alignment when it is above 0.
  int32_t available_width = 0;  // 3110
  int32_t offset = 0;           // 3198
  std::string_view element;     // 380
  int32_t picture_item = 0;     // 6118
  int32_t key_811 = 0;
  std::string_view extra_773, alt_2982, id_102, name_138, file_526, record_name_2023;
  const ArgRecord* style_object = nullptr;  // 1830
  const ArgRecord* attributes = nullptr;    // 427
  const ArgRecord* border = nullptr;        // 667
};

// The path is taken by position and the other values by key, so args must hold at least one
// record. A later record with the same key overwrites the earlier one, and unknown keys are passed
// over.
void gather(int32_t count, ArgRecord* args, ImageArguments* a) {
  a->path = text_of(&args[0]);
  ArgScan scan(count, args, 1);
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
    switch (r->key) {
      case ARG_TYPE:
        a->type = r;
        break;
      case ARG_IMAGE_HEIGHT:
        a->height = r;
        break;
      case EVK_WIDTH:
        a->width = r;
        break;
      case ARG_CALLER_WIDTH:
        a->available_width = arg_whole_number(r, 0);
        break;
      case ARG_CALLER_3198:
        a->offset = arg_whole_number(r, 0);
        break;
      case ARG_STYLE_ELEMENT:
        a->element = text_of(r);
        break;
      case ATTR_CELL_CONTENT_SCALED:
        a->picture_item = arg_whole_number(r, 0);
        break;
      case ARG_IMAGE_PASSED:
        a->key_811 = arg_whole_number(r, 0);
        break;
      case ARG_IMAGE_EXTRA:
        a->extra_773 = text_of(r);
        break;
      case ARG_ALT_TEXT:
        a->alt_2982 = text_of(r);
        break;
      case ARG_IMAGE_ID:
        a->id_102 = text_of(r);
        break;
      case ARG_LAYOUT_NAME:
        a->name_138 = text_of(r);
        break;
      case ARG_FILE_REF:
        a->file_526 = text_of(r);
        break;
      case ARG_IMAGE_FILE:
        a->record_name_2023 = text_of(r);
        break;
      case ARG_STYLE_OVERRIDES:
        a->style_object = r;
        break;
      case ARG_BORDER_COLOUR:
        a->attributes = r;
        break;
      case ARG_BORDER_WIDTH:
        a->border = r;
        break;
      default:
        break;
    }
  }
}

// A requested size as a length (a whole number is one of unit 0) and as a
// whole number, negative counting as 0.
struct Requested {
  // Both forms are needed: value serves the fitting and position arithmetic, while length keeps
  // its unit for length_units. Code that changes one must change the other.
  LengthRecord length{};
  int32_t value = 0;
  bool given = false;
};
Requested requested(const ArgRecord* r) {
  Requested q;
  q.given = requested_length(r, &q.length);
  if (q.given) {
    // The fraction is cut off and the unit is ignored here: 12.9 gives 12, and -3 gives 0. The
    // comparisons also keep values that int32_t cannot hold away from the cast.
    const double v = std::trunc(q.length.value);
    q.value = std::isfinite(v) && v > 0 && v < 2147483648.0 ? static_cast<int32_t>(v) : 0;
  }
  return q;
}

// The file reference the method uses, and whether it assigned it itself.
struct Reference {
  // A name of fixed width filled up with blanks, so it is passed with its length. Its bytes mean
  // nothing until known is true.
  char name[kFilerefNameLength];
  bool known = false;
  bool owned = false;
  // Releases the reference on each way out of the method, including the early returns of
  // SCRIPT_TRY. A reference named by the caller has owned false and stays assigned.
  ~Reference() {
    if (owned) host_fileref_free(name);
  }
  Status assign(void* document, std::string_view path) {
    std::memset(name, ' ', sizeof name);
    SCRIPT_TRY(host_fileref_assign(document, name, kDeviceDisk, path.data(),
                                   static_cast<int32_t>(path.size())));
    // Set only after the assignment succeeded, so the destructor does not try to free a reference
    // that was never made.
    known = owned = true;
    return ST_OK;
  }
};

// What the file says of itself (4833).
struct FileFacts {
  // The buffer is kept beside type_text, not inside query_file, because the view can point into it
  // after that function has returned.
  char type[kImageTypeBufferSize];
  std::string_view type_text;
  int32_t width = 0, height = 0;
  double x_resolution = 0, y_resolution = 0;
};

Status query_file(void* document, const Reference& ref, FileFacts* f) {
  // The answers come back in the same records and are read by position, so the order of this array
  // and the indexes below must change together.
  ArgRecord q[7] = {arg_text(ARG_FILE_REF, ref.name, kFilerefNameLength),
                    arg_int(ARG_IMAGE_QUERY, 1),
                    arg_make(ARG_IMAGE_TYPE_BUFFER, AT_BUFFER, 0, kImageTypeBufferSize, f->type),
                    arg_int(ARG_IMAGE_HEIGHT, 0),
                    arg_int(EVK_WIDTH, 0),
                    arg_double(ARG_IMAGE_X_RESOLUTION, 0),
                    arg_double(ARG_IMAGE_Y_RESOLUTION, 0)};
  SCRIPT_TRY(invoke_method(document, nullptr, MID_IMAGE_SIZE, 7, q));
  // The type record goes in as a buffer and counts as an answer only when it comes back as text;
  // otherwise the type stays empty.
  f->type_text = q[2].type == AT_TEXT ? text_of(&q[2]) : std::string_view();
  f->height = arg_whole_number(&q[3], 0);
  f->width = arg_whole_number(&q[4], 0);
  // A resolution that does not come back as a double becomes 0, which the later steps replace by
  // 96.
  f->x_resolution = q[5].type == AT_DOUBLE ? q[5].as_double() : 0;
  f->y_resolution = q[6].type == AT_DOUBLE ? q[6].as_double() : 0;
  return ST_OK;
}

// A requested length in output units by the document's 5662 (unit 0 counts
// as pixels).
Status length_units(void* document, LengthRecord length, int32_t* out) {
  // length is passed by value, so the caller's record keeps its unit.
  if (length.unit == LU_NONE) length.unit = LU_PIXELS;
  // Record 1 is the reference size, 0 here, where the function of the same name in
  // script_layout.cpp passes the frame's size. The result is read from record 3.
  ArgRecord r[4] = {arg_pointer(0, &length), arg_int(0, 0), arg_pointer(0, nullptr),
                    arg_double(0, 0)};
  SCRIPT_TRY(invoke_method(document, nullptr, MID_LENGTH_PIXELS, 4, r));
  *out = floor_whole(r[3].as_double());
  return ST_OK;
}

// Posts the image file record of an HTML picture that is not written
// inline. Its failure does not stop the picture.
void post_image_record(void* document, const ImageArguments& a, std::string_view type) {
  GenericDocumentPart* g = generic_document_part(document);
  if (!image_records_wanted(document) || !tagset_writes_html(document)) return;
  // The two settings are asked for in separate calls, so a failure of one does not lose the other.
  // A setting that cannot be read stays empty, which counts as not inline.
  ArgRecord options[2] = {arg_text(ARG_SVG_INLINE, nullptr, 0),
                          arg_text(ARG_IMAGE_INLINE, nullptr, 0)};
  std::string_view svg_inline, png_inline;
  if (invoke_method(document, nullptr, MID_TAGSET_SETTING, 1, &options[0]) >= 0) {
    svg_inline = text_of(&options[0]);
  }
  if (invoke_method(document, nullptr, MID_TAGSET_SETTING, 1, &options[1]) >= 0) {
    png_inline = text_of(&options[1]);
  }
  // An SVG or PNG picture is posted unless its own setting says "inline". Any other type, such as
  // "gif", is posted whatever the settings are, and an empty type is not posted.
  const bool svg = equal_nocase(type, "SVG"), png = equal_nocase(type, "PNG");
  const bool post = (svg && !equal_nocase(svg_inline, "inline")) ||
                    (png && !equal_nocase(png_inline, "inline")) || (!svg && !png && !type.empty());
  // The fallback is the path as the caller gave it, not the file name that step 7 may have put in
  // its place.
  const std::string_view name = !a.record_name_2023.empty() ? a.record_name_2023 : a.path;
  if (!post || name.empty()) return;
  image_file_record_post(g->allocator, name, type, a.alt_2982, kImageFileRecordExtra);
}

}  // namespace

// 809 [0] path, [103 type] [924 height] [278 width] [3110] [3198] [380]
// [6118] ...: the picture.
Status script_document_image(void* object, const BindingData*, int32_t, int32_t count,
                             ArgRecord* args) {
  if (args == nullptr || count < 1) return ST_ARG_REJECTED;
  GenericDocumentPart* g = generic_document_part(object);
  ScriptDocumentPart* p = script_document_part(object);
  void* driver = g->owner;
  void* stack = p->viewport_stack;
  // The count is compared with 0 inclusively: 0 already means an open layout, and only a negative
  // count means none.
  const bool layout = g->open_layout_count >= 0;
  ImageArguments a;
  gather(count, args, &a);
  std::string_view path = a.path;
  // A copy, because later steps replace the type and turn it to lower case in place; the caller's
  // record is left alone.
  std::string type(text_of(a.type));
  // Fixed before type can change. It decides between step 6, which asks the file, and step 7,
  // which looks at the extension, so at most one of them runs.
  const bool type_given = !type.empty();
  Requested height = requested(a.height), width = requested(a.width);
  int32_t mode = 0;
  SCRIPT_TRY(attribute_int(driver, ARG_EXTENT_MODE, &mode));

  // 2. A picture item of a spreadsheet layout.
  const bool picture =
      !a.element.empty()
          ? blank_padded_compare_nocase(a.element.data(), static_cast<int32_t>(a.element.size()),
                                        "IMAGE", 5, 0) == 0
          : a.picture_item != 0;
  // A style element, when given, decides alone: with an element other than "IMAGE", a nonzero 6118
  // does not make a picture item.
  const bool driver_road = picture && mode == EXTENT_ACTUAL && layout && driver != nullptr;

  // 3. An SVG picture the output does not show goes to the driver.
  if (driver_road && equal_nocase(type, "svg")) {
    // An empty list of formats says nothing about SVG, so the picture then continues on the normal
    // way. When the driver takes over, it receives the caller's records unchanged.
    const std::string_view shown(g->image_formats.address, g->image_formats.length);
    if (!shown.empty() &&
        find_substring(shown.data(), static_cast<int32_t>(shown.size()), "svg", 3) < 0) {
      return invoke_method(driver, nullptr, MID_EMF_PICTURE, count, args);
    }
  }

  // 4. The file reference: named by the caller, or assigned to the file in
  // a layout region. A query or a URL is no file.
  Reference ref;
  // Stays -1 when the path has no '?', and also when the path names a file reference, which is not
  // searched.
  int32_t query = -1;
  const bool url = text_has_url_scheme(path);
  if (fileref_named(path, ref.name)) {
    ref.known = true;
  } else if (!path.empty()) {
    query = find_char(path.data(), static_cast<int32_t>(path.size()), '?');
    // Outside a layout region the file is not assigned here; step 6 does it later if the caller
    // gave a type.
    if (query < 0 && !url && g->layout_region >= 0) SCRIPT_TRY(ref.assign(object, path));
  }

  // 5. Fitting into the frame: both sizes requested, one of them too large.
  int32_t frame_width = 0;
  // Read even when no fitting follows, because the alignment in step 11 needs the available width
  // too.
  SCRIPT_TRY(attribute_int(stack, EVK_WIDTH, &frame_width));
  const int32_t available_width = a.available_width > 0 ? a.available_width : frame_width;
  if (ref.known && g->layout_region >= 0) {
    int32_t available_height = 0, refuse = 0;
    SCRIPT_TRY(attribute_int(stack, VP_AVAILABLE, &available_height));
    SCRIPT_TRY(attribute_int(object, ARG_NO_FITTING, &refuse));
    const int32_t h = height.value, w = width.value;
    if (h > 0 && w > 0 && (h > available_height || w > available_width) && refuse == 0) {
      // The smaller ratio makes both sides fit and keeps the proportions. A picture 400 high and
      // 800 wide in a space 300 high and 400 wide has the ratios 0.75 and 0.5, so it becomes 200
      // by 400. As one side is too large, the ratio is below 1 and the picture is never enlarged.
      const double r = std::min(static_cast<double>(available_height) / h,
                                static_cast<double>(available_width) / w);
      height.value = floor_whole(h * r);
      width.value = floor_whole(w * r);
      // Step 12 converts the length records, so they must carry the fitted sizes as well. Unit
      // LU_NONE makes length_units treat them as pixels.
      height.length = LengthRecord{static_cast<double>(height.value), LU_NONE, 0, 0};
      width.length = LengthRecord{static_cast<double>(width.value), LU_NONE, 0, 0};
    }
  }

  // 6. A given type: the file's own, when the file tells one.
  FileFacts facts;
  if (type_given && !path.empty() && !url && (ref.known || query < 0)) {
    // Step 4 assigns a reference only in a layout region, so elsewhere it is made here. It is
    // released when the method returns.
    if (!ref.known) SCRIPT_TRY(ref.assign(object, path));
    SCRIPT_TRY(query_file(object, ref, &facts));
    // The caller's type is kept unless the file gives both a size and a type. The text is copied,
    // so type does not depend on the buffer in facts.
    if ((facts.width != 0 || facts.height != 0) && !facts.type_text.empty()) {
      type.assign(facts.type_text);
    }
  }

  // 7. No type: the extension of the file behind the reference, or of the
  // path before its query.
  std::string inspected;
  // Declared outside the block because path may be pointed at it and is still read when the event
  // fires.
  std::string file_name;
  if (!type_given) {
    if (ref.known) {
      char device[kFilerefNameLength];
      char buffer[kPathLimit];
      int32_t n = 0;
      const Status s =
          host_fileref_info(ref.name, FILEREF_INFO_PATH, device, buffer, kPathLimit, &n);
      // A path too long for the buffer is accepted in its cut form; the clamp below keeps the
      // length within the buffer.
      if (s < 0 && s != ST_FIELD_OVERFLOW) return s;
      inspected.assign(buffer, static_cast<size_t>(std::clamp(n, 0, kPathLimit)));
      // Only for a disk reference named by the caller: path then holds the reference's name, which
      // is replaced by the file name from the split. With a reference assigned here, path is the
      // file already.
      if (!ref.owned && std::memcmp(device, kDeviceDisk, kFilerefNameLength) == 0) {
        char first[kPathLimit];
        int32_t first_length = 0;
        SCRIPT_TRY(host_path_split(inspected.data(), static_cast<int32_t>(inspected.size()), first,
                                   kPathLimit, &first_length));
        file_name.assign(first, static_cast<size_t>(std::clamp(first_length, 0, kPathLimit)));
        inspected = file_name;
        path = file_name;
      }
    } else {
      // "pic.png?v=2" has its query at 7 and leaves "pic.png". A path that begins with '?' is
      // taken whole.
      inspected.assign(query > 0 ? path.substr(0, static_cast<size_t>(query)) : path);
    }
    // The last dot counts, so "a.b.png" gives "png". Without a dot the type stays empty.
    const size_t dot = inspected.rfind('.');
    if (dot != std::string::npos) type = inspected.substr(dot + 1);
  }

  // 8. The type in lower case; what the driver says of its output.
  if (!type.empty()) SCRIPT_TRY(host_text_lower(type.data(), static_cast<int32_t>(type.size())));
  // Without a driver the base name stays empty and the numbers stay 0, and the event still carries
  // them.
  std::string_view base;
  double scale = 0, units_per_inch = 0;
  int32_t key_1792 = 0, key_554 = 0;
  if (driver != nullptr) {
    ArgRecord texts = arg_text(ARG_BASENAME, nullptr, 0);
    SCRIPT_TRY(object_get_attributes(driver, 1, &texts));
    base = arg_not_held(texts) == 0 ? text_of(&texts) : std::string_view();
    SCRIPT_TRY(attribute_double(driver, ARG_GRAPH_SCALE_BASE, &scale));
    SCRIPT_TRY(attribute_int(driver, ARG_GRAPH_FOOTNOTES, &key_1792));
    SCRIPT_TRY(attribute_int(driver, ARG_TITLES_IN_GRAPHS, &key_554));
  }
  SCRIPT_TRY(script_document_output_resolution(object, &units_per_inch));

  // 9. The event's records, in their order.
  ArgRecord event[28];
  int32_t n = 0;
  event[n++] = arg_int(ARG_MAIN, EV_IMAGE);
  event[n++] = arg_int(ARG_ONE_CALL, 1);
  event[n++] = arg_int(ARG_PART_2541, 0);
  event[n++] = arg_int(ARG_IMAGE_PASSED, a.key_811);
  event[n++] = text_record(ARG_STYLE_ELEMENT, a.element);
  event[n++] = text_record(ARG_URL, path);
  event[n++] = text_record(ARG_LAYOUT_NAME, a.name_138);
  event[n++] = text_record(ARG_BASENAME, base);
  event[n++] = text_record(ARG_REF_ID, a.id_102);
  event[n++] = text_record(ARG_ALT_TEXT, a.alt_2982);
  event[n++] = text_record(ARG_IMAGE_EXTRA, a.extra_773);
  event[n++] = text_record(ARG_IMAGE_TYPE, type);
  if (a.style_object != nullptr) event[n++] = *a.style_object;
  if (!a.file_526.empty()) event[n++] = text_record(ARG_FILE_REF, a.file_526);
  // A zeroed block from which only bytes 8 to 11 and 13 to 19 are taken over from the caller; the
  // others, byte 12 included, stay 0. It is declared here because the event record points at it.
  uint8_t attributes[24] = {};
  if (a.attributes != nullptr && a.attributes->type == AT_POINTER &&
      a.attributes->as_ptr() != nullptr) {
    const auto* from = static_cast<const uint8_t*>(a.attributes->as_ptr());
    std::memcpy(attributes + 8, from + 8, 4);
    std::memcpy(attributes + 13, from + 13, 7);
    event[n++] = arg_pointer(ARG_BORDER_COLOUR, attributes);
  }
  // Outside the condition for the same reason: the event record holds its address, not its value.
  double border = 0;
  if (a.border != nullptr) {
    border = arg_whole_number(a.border, 0);
    event[n++] = arg_pointer(ARG_BORDER_WIDTH, &border);
  }
  event[n++] = arg_int(ARG_TITLES_IN_GRAPHS, key_554);
  event[n++] = arg_int(ARG_FOOTNOTES_IN_GRAPHS, key_1792);

  // 10 and 11. The position in the frame by the style's alignment.
  ArgRecord once = arg_int(ARG_ADVANCE_ONCE, 1);
  // Runs before the position is read, so that any change it makes to the frame is in the numbers
  // below.
  SCRIPT_TRY(invoke_method(object, nullptr, MID_LINE_ADVANCE, 1, &once));
  int32_t x0 = 0, y0 = 0, top = 0, left = 0, used = 0, available = 0;
  SCRIPT_TRY(attribute_int(stack, LA_X, &x0));
  SCRIPT_TRY(attribute_int(stack, LA_Y, &y0));
  SCRIPT_TRY(attribute_int(stack, VP_TOP_INSET, &top));
  SCRIPT_TRY(attribute_int(stack, VP_LEFT_INSET, &left));
  SCRIPT_TRY(attribute_int(stack, VP_USED, &used));
  // Read again although step 5 may have read it, because step 14 computes the frame's new values
  // from this one and from used.
  SCRIPT_TRY(attribute_int(stack, VP_AVAILABLE, &available));
  const ArgRecord* style = g->style_record;
  // The table makes 'r' and 'R' alike. Without a style the letter is 0, which the tests below
  // treat as centred.
  const uint8_t align =
      style != nullptr ? g_host->upper_table[style[kStyleJustify].value.flag] : uint8_t{0};
  double x = x0;
  const int32_t w = width.value;
  // With 600 available and a width of 200, 'R' adds 400 to x, 'L' adds nothing and any other
  // letter adds 200.
  if (align == 'R') {
    x += available_width - w;
  } else if (align != 'L') {
    x += (available_width - w) * 0.5;
  }
  event[n++] = arg_double(LA_X, std::floor(x + a.offset + left));
  // Adding the used height places the picture below what the frame already holds.
  event[n++] = arg_double(LA_Y, std::floor(static_cast<double>(y0) + top + used));

  // 12. The size in output units: the requested one, else the file's.
  int32_t units = 0;
  // Width and height are decided separately, so one may come from the request and the other from
  // the file. When neither source has a value, that record is left out of the event.
  if (width.value != 0) {
    SCRIPT_TRY(length_units(object, width.length, &units));
    event[n++] = arg_int(ARG_IMAGE_WIDTH_UNITS, units);
  } else if (facts.width != 0) {
    const double r = facts.x_resolution != 0 ? facts.x_resolution : 96.0;
    // The file's pixels become inches and then output units: 300 pixels at 150 per inch with 96
    // units per inch give 192.
    event[n++] = arg_int(ARG_IMAGE_WIDTH_UNITS, floor_whole(facts.width * units_per_inch / r));
  }
  if (height.value != 0) {
    SCRIPT_TRY(length_units(object, height.length, &units));
    event[n++] = arg_int(ARG_IMAGE_HEIGHT_UNITS, units);
  } else if (facts.height != 0) {
    const double r = facts.y_resolution != 0 ? facts.y_resolution : 96.0;
    event[n++] = arg_int(ARG_IMAGE_HEIGHT_UNITS, floor_whole(facts.height * units_per_inch / r));
  }

  // 13. The image file record of an HTML picture.
  post_image_record(object, a, type);

  // 14. The road: the driver's picture item, or the event and the frame
  // moved down past the picture.
  if (driver_road) {
    // The driver receives the file's own size and resolution, not the requested or fitted size.
    // This way returns at once, so the event is not fired and the frame's used height is not
    // changed here.
    ArgRecord item[11] = {
        arg_int(ARG_TABLE_KIND, 28),
        arg_text(ARG_STYLE_ELEMENT, "", 0),
        arg_text(ARG_TEXT, "", 0),
        text_record(ARG_IMAGE_TEXT_4999, path),
        text_record(ARG_IMAGE_TEXT_2953, type),
        arg_int(ARG_ITEM_WIDTH, facts.width),
        arg_int(ARG_ITEM_HEIGHT, facts.height),
        arg_double(ARG_IMAGE_X_RESOLUTION, facts.x_resolution != 0 ? facts.x_resolution : 96.0),
        arg_double(ARG_IMAGE_Y_RESOLUTION, facts.y_resolution != 0 ? facts.y_resolution : 96.0),
        arg_int(ATTR_CELL_CONTENT_SCALED, 1),
        a.style_object != nullptr ? *a.style_object : arg_object(ARG_STYLE_OVERRIDES, nullptr)};
    return invoke_method(driver, nullptr, MID_IMAGE_ITEM, 11, item);
  }
  SCRIPT_TRY(invoke_method(object, nullptr, MID_EVENT, n, event));
  if (stack != nullptr) {
    // With 100 used, 250 available and a height of 80, the frame then has 180 used and 170
    // available. The available height stops at 0 when the picture is taller than the rest. Without
    // a requested height both values stay as they were.
    ArgRecord moved[2] = {arg_int(VP_USED, used + height.value),
                          arg_int(VP_AVAILABLE, std::max(available - height.value, 0))};
    SCRIPT_TRY(object_set_attributes(stack, 2, moved));
  }
  // Comes after the frame's new heights are stored, so the line advance works with the space below
  // the picture. Its status is the method's result.
  return invoke_method(object, nullptr, MID_LINE_ADVANCE, 0, nullptr);
}

}  // namespace qor::script
