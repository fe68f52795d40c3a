// MEASURED.DOC's pictures, graphs and watermark: a picture becomes a graph
// placement; a placement finds or inserts the image and decides whether it
// still fits on the page; an insertion asks the image module for the
// image's type, resolution and size, sends the file as hexadecimal text and
// records an ImageEntry, written or not; the watermark inserts the style's
// background image.
#include "measured/document/measured_images.h"

#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "common/abi/easel.h"
#include "common/abi/image_module.h"
#include "common/abi/measured.h"
#include "common/abi/media.h"
#include "common/abi/script_template.h"
#include "common/abi/style_template.h"
#include "common/abi/tagset_oda.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "measured/document/doc_calls.h"

namespace qor::measured {
namespace {

MarkupDocumentPart* markup(void* doc) {
  return markup_document_part(doc);
}
PageLayoutState* layout_of(void* doc) {
  MeasuredDocState* st = markup(doc)->doc_state;
  return st != nullptr ? st->layout : nullptr;
}
HostAllocator* allocator_of(void* doc) {
  return generic_document_part(doc)->allocator;
}

// Keeps the top bit and the low 22 bits of a status, so two codes that differ only in bits 22 to
// 30 compare as equal.
constexpr uint32_t kStatusMask = 0x803fffffu;
// Exactly as long as a file reference name, which the assertion below checks, so it needs no blank
// padding before use.
constexpr char kTempReference[] = "_#RPXTMP";
static_assert(sizeof kTempReference - 1 == kFilerefNameLength);
constexpr char kDeviceTemp[] = "TEMP    ";
constexpr int32_t kImageNameLimit = 259;
constexpr int32_t kReferenceNameLimit = 255;

TextInsert insert_of(std::string_view text) {
  return TextInsert{text.data(), static_cast<uint32_t>(text.size()), 0};
}

// Reads a number from a double, dimension or integer record. The unit of a dimension is ignored; a
// missing record, another type or a value that is not finite gives the fallback.
double record_number(const ArgRecord* r, double fallback) {
  if (r == nullptr) return fallback;
  if (r->type == AT_DOUBLE || r->type == AT_DIMENSION) {
    return std::isfinite(r->as_double()) ? r->as_double() : fallback;
  }
  if (r->type == AT_INT) return r->as_int();
  return fallback;
}

// The text a builder holds (attribute 646).
std::string_view builder_read(void* builder) {
  // A null builder or a failed read gives empty text. The view does not own its characters, so it
  // should be compared or copied while the builder exists.
  if (builder == nullptr) return {};
  ArgRecord r = arg_empty(ARG_NAME_TEXT, AT_TEXT);
  if (status_failed(object_get_attributes(builder, 1, &r))) return {};
  return record_text_of(&r);
}

// A type is accepted when it is one of the blank-separated words of the
// document's accepted types: "PN" is no type of "PNG JPG".
bool type_accepted(const CountedText& accepted, std::string_view type) {
  if (type.empty() || accepted.text == nullptr) return false;
  const std::string_view list(accepted.text, accepted.length);
  size_t at = 0;
  // For "PNG JPG" the words found are 0 to 3 and 4 to 7. Whole words are compared without regard
  // to case, and the test end > at skips the empty word that trailing blanks would leave.
  while (at < list.size()) {
    while (at < list.size() && list[at] == ' ') ++at;
    size_t end = at;
    while (end < list.size() && list[end] != ' ') ++end;
    if (end > at && host_text_equal_nocase(list.data() + at, static_cast<int32_t>(end - at),
                                           type.data(), static_cast<int32_t>(type.size())) != 0) {
      return true;
    }
    at = end;
  }
  return false;
}

// The style slot's length as an integer; 0 when not set or not finite.
bool slot_is_length(const ArgRecord& r) {
  // True for a dimension record with a finite value. The insertion uses it to decide whether a
  // saved page size can be put back as it was.
  return r.type == AT_DIMENSION && std::isfinite(r.as_double());
}

// --- the image module

Status image_module_ready(void* doc, PageLayoutState* p, ImageModuleRecord** out) {
  *out = static_cast<ImageModuleRecord*>(p->image_module);
  // The module is loaded once per page layout and reused until images_release lets it go.
  if (*out != nullptr) return ST_OK;
  attr_object(doc, ARG_STYLE_CELLS);
  // Marks the module as unavailable, tells the user and gives the status to return. Nothing is
  // stored in the layout, so a later picture tries the load again.
  auto unavailable = [&]() {
    p->image_flags |= 1;
    message_issue(580, 503);
    return ST_OUTPUT_FAILED;
  };
  void* context = nullptr;
  void* handle = nullptr;
  void* entry = nullptr;
  if (status_failed(host_loader_context(1, &context)) ||
      status_failed(
          host_module_load(context, kImageModuleName, kImageModuleLoadFlags, 1, &handle))) {
    return unavailable();
  }
  if (status_failed(host_module_entry(handle, &entry)) || entry == nullptr) {
    host_module_unload(handle);
    return unavailable();
  }
  ImageModuleRecord* record = reinterpret_cast<ImageModuleEntryFn>(entry)(nullptr, nullptr);
  if (record == nullptr) {
    host_module_unload(handle);
    return unavailable();
  }
  // The handle is kept in the record for images_release to unload with. The version has to be set
  // before init, which receives it.
  record->handle = handle;
  record->version = 4;
  if (record->init == nullptr || record->query == nullptr ||
      record->init(record, record->version) != 0) {
    // The module's own term function has to run before the unload, since its code lies in the
    // module.
    if (record->term != nullptr) record->term(record);
    host_module_unload(handle);
    return unavailable();
  }
  // The record is stored only after init succeeded, so a later call that finds it can use it
  // without further checks.
  p->image_flags &= ~1;
  p->image_module = record;
  *out = record;
  return ST_OK;
}

struct ImageQuery {
  std::string type;
  double x_dpi = 0, y_dpi = 0, width = 0, height = 0;
};

// The module takes its arguments as an array of addresses: the property's name, then the double
// that receives the value. It returns 0 on success.
Status query_number(ImageModuleRecord* m, const char* name, double* out) {
  void* args[] = {const_cast<char*>(name), out};
  return m->query(m, IMAGE_QUERY_NUMBER, 2, args) == 0 ? ST_OK : ST_OUTPUT_FAILED;
}

// Opens the image by its reference (or its name) and reads its format.
Status image_open(void* doc, ImageModuleRecord* m, std::string_view reference,
                  std::string_view name, std::string* format) {
  const std::string_view by = reference.empty() ? name : reference;
  char* encoded = nullptr;
  int32_t length = 0;
  // The text is encoded into a new buffer from the document's allocator; this function has to free
  // it.
  Status s = host_text_encode(by.data(), static_cast<int32_t>(by.size()), allocator_of(doc),
                              &encoded, &length);
  if (status_failed(s)) return s;
  void* open_args[] = {encoded};
  const int32_t opened = m->query(m, IMAGE_QUERY_OPEN, 1, open_args);
  // Freed before the outcome of the open is looked at, so both paths release it. The size given is
  // the encoded length plus one.
  pool_free(allocator_of(doc), encoded, static_cast<uint64_t>(length) + 1, ALLOC_BYTES);
  if (opened != 0) {
    message_issue(990, 741, {insert_of(name)});
    return ST_ARG_REJECTED;
  }
  char text[kImagePropertyTextSize] = {};
  void* format_args[] = {const_cast<char*>("FORMAT"), text};
  // From here the image is open. If its format cannot be read it is closed at once; on success it
  // stays open, and the caller has to close it after its own queries.
  if (m->query(m, IMAGE_QUERY_TEXT, 2, format_args) != 0) {
    m->query(m, IMAGE_QUERY_CLOSE, 2, format_args);
    return ST_OUTPUT_FAILED;
  }
  // Forces an end into the buffer, so the assignment below cannot run past it.
  text[sizeof text - 1] = '\0';
  format->assign(text);
  // The two other names of the format are brought to "JPG", the spelling then looked up in the
  // accepted types.
  if (*format == "JFIF" || *format == "JPEG") *format = "JPG";
  return ST_OK;
}

// --- the image entry

Status entry_record(void* doc, PageLayoutState* p, std::string_view name, std::string_view type,
                    int32_t written, double width, double height, ImageEntry** out) {
  *out = nullptr;
  auto* e = static_cast<ImageEntry*>(pool_alloc(allocator_of(doc), sizeof(ImageEntry), 0));
  if (e == nullptr) return ST_NO_MEMORY;
  // Zeroed so that the failure path can tell which builders exist, and so that the entry ends the
  // list when it is appended.
  std::memset(e, 0, sizeof *e);
  std::string_view kept;
  Status s = builder_new(doc, &e->name_text);
  if (!status_failed(s)) s = builder_text(e->name_text, name, &kept);
  if (!status_failed(s)) s = builder_new(doc, &e->type_text);
  if (!status_failed(s)) s = builder_text(e->type_text, type, &kept);
  if (status_failed(s)) {
    if (e->name_text != nullptr) destroy_object(e->name_text);
    if (e->type_text != nullptr) destroy_object(e->type_text);
    pool_free(allocator_of(doc), e, sizeof *e, 0);
    return s;
  }
  // Numbered only after both texts are stored, so a failed entry does not use up a number.
  e->number = ++p->image_count;
  e->written = written;
  // Sizes are cut to whole numbers, 12.9 to 12, and a value that is not finite becomes 0. A finite
  // value must fit into 32 bits.
  e->width = std::isfinite(width) ? static_cast<int32_t>(width) : 0;
  e->height = std::isfinite(height) ? static_cast<int32_t>(height) : 0;
  // Walks the links rather than the entries, so an empty list needs no special case. New entries
  // go to the end.
  ImageEntry** tail = &p->image_list;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = e;
  *out = e;
  return ST_OK;
}

// Name and type must both match exactly, case included. If two entries match, the one inserted
// first is found.
ImageEntry* entry_find(PageLayoutState* p, std::string_view name, std::string_view type) {
  for (ImageEntry* e = p->image_list; e != nullptr; e = e->next) {
    if (builder_read(e->name_text) == name && builder_read(e->type_text) == type) return e;
  }
  return nullptr;
}

}  // namespace

// --- 4240: image insertion

Status measured_doc_image_insert(void* doc, const BindingData*, int32_t, int32_t count,
                                 ArgRecord* args) {
  // Works in four steps: read the records, settle type and size, send the start, data and finish
  // events, and record an entry. A failure after the length checks still leaves an entry, marked
  // as not written.
  MarkupDocumentPart* m = markup(doc);
  PageLayoutState* p = layout_of(doc);
  if (p == nullptr) return ST_OUTPUT_FAILED;
  // Without the write flag nothing is sent and the image is merely recorded.
  int32_t write = 0;
  std::string_view reference, name, type;
  double width = 0, height = 0, resolution_arg = 0;
  bool height_given = false;
  ArgRecord* answer = nullptr;
  ArgScan scan(count, args);
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
    switch (r->key) {
      case ARG_IMAGE_WRITE_FLAG:
        write = record_int(r, 0);
        break;
      case ARG_FILE_REF:
        reference = record_text_of(r);
        break;
      case ARG_ENTRY_ANSWER:
        answer = r;
        break;
      case ARG_GRAPH_NAME:
        name = record_text_of(r);
        break;
      case ARG_WIDTH_278:
        width = record_number(r, 0);
        break;
      case ARG_IMAGE_HEIGHT:
        height = record_number(r, 0);
        // Remembers that the caller asked for a height of its own, because only such a height is
        // later cut to the room on the page.
        height_given = height != 0;
        break;
      case ARG_GRAPH_SCALE_BASE:
        resolution_arg = record_number(r, 0);
        break;
      case ARG_IMAGE_TYPE_TEXT:
        type = record_text_of(r);
        break;
      default:
        break;
    }
  }
  // Names of exactly 259 and references of exactly 255 characters still pass. The message quotes
  // the first 40 characters of the one that is too long, the name first if both are.
  if (name.size() > static_cast<size_t>(kImageNameLimit) ||
      reference.size() > static_cast<size_t>(kReferenceNameLimit)) {
    const bool long_name = name.size() > static_cast<size_t>(kImageNameLimit);
    char limit[16];
    const int32_t n = int_to_text(long_name ? kImageNameLimit : kReferenceNameLimit, limit);
    message_issue(990, 740,
                  {insert_of(long_name ? name.substr(0, 40) : reference.substr(0, 40)),
                   TextInsert{limit, static_cast<uint32_t>(n), 0}});
    return ST_ARG_REJECTED;
  }
  void* driver = m->output_driver;
  const double resolution = attr_double(driver, ARG_RESOLUTION, 0.0);
  double image_resolution = attr_double(driver, ARG_GRAPH_SCALE_BASE, 0.0);
  // A copy, because the format found in the file may replace it below.
  std::string type_text(type.empty() ? attr_text(driver, ARG_IMAGE_TYPE_TEXT) : type);
  // A nonzero resolution from the caller replaces the driver's. If both are 0, the file itself is
  // asked further down.
  if (resolution_arg != 0) image_resolution = resolution_arg;
  Status s = ST_OK;
  ImageModuleRecord* module = nullptr;
  // The file is opened only when a size is missing and the image is to be sent. With both sizes
  // given, the caller's or the driver's type is used without a look into the file.
  if ((width == 0 || height == 0) && write != 0) {
    s = image_module_ready(doc, p, &module);
    std::string format;
    if (!status_failed(s)) s = image_open(doc, module, reference, name, &format);
    if (!status_failed(s) && !type_accepted(m->accepted_image_types, format)) {
      message_issue(580, 827, {insert_of(name)});
      // An unaccepted type is not a failure: the status stays good, nothing is sent, and the entry
      // is recorded as not written, which keeps the graph placement from using it.
      write = 0;
      if (resolution != 0) {
        // Converts from the document's resolution to the image's: a width of 200 at 100 becomes
        // 100 for an image resolution of 50.
        width = width / resolution * image_resolution;
        height = height / resolution * image_resolution;
      }
      module->query(module, IMAGE_QUERY_CLOSE, 0, nullptr);
    } else if (!status_failed(s)) {
      type_text = format;
      if (image_resolution == 0) {
        double x = 0, y = 0;
        s = query_number(module, "XDPI", &x);
        if (!status_failed(s)) s = query_number(module, "YDPI", &y);
        // A file that states no resolution counts as 100 per direction.
        if (x == 0) x = 100.0;
        if (y == 0) y = 100.0;
        // One value serves both directions: 72 and 96 give 84.
        image_resolution = (x + y) / 2;
      }
      // Both sizes come from the file, so a single size given by the caller is replaced too.
      if (!status_failed(s)) s = query_number(module, "WIDTH", &width);
      if (!status_failed(s)) s = query_number(module, "HEIGHT", &height);
      // image_open left the image open, so it is closed here whether or not the sizes could be
      // read.
      if (status_failed(s)) {
        void* none[] = {nullptr, nullptr};
        module->query(module, IMAGE_QUERY_CLOSE, 2, none);
      } else {
        module->query(module, IMAGE_QUERY_CLOSE, 0, nullptr);
      }
    }
  }
  if (!status_failed(s) && write != 0) {
    ArgRecord* style = m->style_record;
    // The document's style record is about to carry the picture's size in its page size slots, so
    // their present contents are saved first.
    const ArgRecord kept_height =
        style != nullptr ? style[kStyleSlotPageHeight] : arg_empty(ARG_PAGE_HEIGHT);
    const ArgRecord kept_width =
        style != nullptr ? style[kStyleSlotPageWidth] : arg_empty(ARG_PAGE_WIDTH);
    // If a size is still missing, the driver is asked for it; a size already known is kept.
    if (width == 0 || height == 0) {
      ArgRecord sizes[] = {arg_int(ARG_WIDTH_278, 0), arg_int(ARG_IMAGE_HEIGHT, 0)};
      invoke_method(driver, nullptr, MID_OBJECT_BEGIN, 2, sizes);
      if (width == 0) width = record_number(&sizes[0], 0);
      if (height == 0) height = record_number(&sizes[1], 0);
    }
    // No resolution of the image's own: its sizes count in the document's units.
    if (image_resolution > 0 && resolution > 0) {
      // Converts to the document's resolution: a width of 300 in an image of resolution 150
      // becomes 200 in a document of resolution 100.
      width = width * resolution / image_resolution;
      height = height * resolution / image_resolution;
    }
    if (p->body_used == 0 && height_given) {
      // A page with no room left at all keeps the picture's own height
      // rather than a height of nothing or less.
      const int32_t room = p->remaining_height - (p->byline_height + 2 * p->parskip_height);
      // Applies to the first content on a page. With 500 left, a byline of 20 and a skip of 10,
      // the room is 500 - (20 + 20) = 460, so a height of 600 is cut to 460. The width is left as
      // it is.
      if (room > 0 && height > room) height = room;
    }
    // The pending flag is set by measured_doc_watermark around its own insertion, and it decides
    // which pair of events is sent.
    const std::string_view event = own_watermark_pending(doc) ? "watermark" : "new_image_start";
    const ArgRecord type_record =
        arg_text(ARG_FAMILY_MODULE, type_text.data(), static_cast<uint32_t>(type_text.size()));
    const ArgRecord name_record =
        arg_text(ARG_VALUE, name.data(), static_cast<uint32_t>(name.size()));
    if (style != nullptr) {
      // The start event finds the picture's size in these two slots, cut to whole numbers, with 0
      // for a value that is not finite.
      style[kStyleSlotPageHeight] =
          arg_dimension(ARG_PAGE_HEIGHT, std::isfinite(height) ? std::trunc(height) : 0, 0);
      style[kStyleSlotPageWidth] =
          arg_dimension(ARG_PAGE_WIDTH, std::isfinite(width) ? std::trunc(width) : 0, 0);
    }
    s = event_named(doc, event, {type_record, name_record});
    if (style != nullptr) {
      // The borrowed slots are restored right after the start event, even if it failed. An empty
      // slot or a finite length comes back unchanged; other contents become a zero length.
      style[kStyleSlotPageHeight] = slot_is_length(kept_height) || kept_height.type == AT_NONE
                                        ? kept_height
                                        : arg_dimension(ARG_PAGE_HEIGHT, 0, 0);
      style[kStyleSlotPageWidth] = slot_is_length(kept_width) || kept_width.type == AT_NONE
                                       ? kept_width
                                       : arg_dimension(ARG_PAGE_WIDTH, 0, 0);
    }
    if (!status_failed(s)) {
      Status w = ST_OK;
      // The file's data is sent from here only when graphics are not delegated; the start and
      // finish events are sent in both cases.
      if (m->delegate_graphics == 0) {
        w = call(
            doc, nullptr, MID_IMAGE_WRITE,
            {arg_text(ARG_FILE_REF, reference.data(), static_cast<uint32_t>(reference.size()))});
      }
      // The finish is sent after a failed write too: the image's events
      // stay paired and the reader drops the incomplete image.
      const Status f =
          event == "watermark"
              ? event_named(doc, event, {arg_int(ARG_FINISH, 1), type_record, name_record})
              : event_named(doc, event, {arg_int(ARG_FINISH, 1), name_record});
      // A failed write is the status that counts, even if the finish event succeeded.
      s = status_failed(w) ? w : f;
    }
  }
  // The failure is reported here, and clearing the flag makes the entry say that the image was not
  // written.
  if (status_failed(s)) {
    host_status_report(nullptr, s);
    write = 0;
  }
  ImageEntry* entry = nullptr;
  const Status e = entry_record(doc, p, name, type_text, write, width, height, &entry);
  if (status_failed(e)) return e;
  // The answer refers to the entry in the layout's list. The list keeps ownership, so the caller
  // must not free it.
  if (answer != nullptr) *answer = arg_ref(ARG_ENTRY_ANSWER, entry);
  return s;
}

// --- 4626: the file as hexadecimal events

Status measured_doc_image_write(void* doc, const BindingData*, int32_t, int32_t count,
                                ArgRecord* args) {
  const std::string_view reference = record_text_of(arg_find(count, args, ARG_FILE_REF));
  char name[kFilerefNameLength + 1];
  // File reference names have a fixed width of eight: "PIC" is followed by five blanks. The zero
  // after them ends the string for the host.
  blank_pad_copy(reference.data(), static_cast<int32_t>(reference.size()), name,
                 kFilerefNameLength);
  name[kFilerefNameLength] = '\0';
  FileStreamRequest request{};
  request.kind = kStreamKindFixed;
  // Equal minimum and maximum lengths make the host read the file in blocks of one size, whatever
  // its contents.
  request.record_minimum = kImageRecordLength;
  request.record_maximum = kImageRecordLength;
  request.mode = 2;
  void* stream = nullptr;
  Status s = host_file_open_stream(&stream, name, allocator_of(doc), &request);
  if (status_failed(s)) return s;
  // Each byte becomes two hexadecimal digits, so the buffer holds twice the record length.
  const uint64_t size = 2 * static_cast<uint64_t>(kImageRecordLength);
  auto* hex = static_cast<char*>(pool_alloc(allocator_of(doc), size, ALLOC_BYTES));
  if (hex == nullptr) {
    host_file_close_stream(stream);
    return ST_NO_MEMORY;
  }
  for (;;) {
    const char* record = nullptr;
    int32_t length = 0;
    s = host_file_read_record(stream, &record, &length, nullptr);
    // The end of the file arrives as a status. It is tested before the general failure test and
    // turned into success.
    if ((static_cast<uint32_t>(s) & kStatusMask) == static_cast<uint32_t>(kStreamEnd)) {
      s = ST_OK;
      break;
    }
    if (status_failed(s)) break;
    // Keeps the digits within the buffer allocated above.
    length = std::min(length, kImageRecordLength);
    s = host_hex_encode(record, length, 2, 1, hex);
    if (status_failed(s)) break;
    // One record is sent in pieces of at most kImageHexChunk digits. If that were 60, a record of
    // 100 bytes would go out as 60, 60, 60 and 20 digits.
    for (int32_t at = 0; at < 2 * length && !status_failed(s); at += kImageHexChunk) {
      const int32_t n = std::min(kImageHexChunk, 2 * length - at);
      s = event_named(doc, "image_write",
                      {arg_int(ARG_ONE_CALL, 1),
                       arg_text(ARG_FAMILY_MODULE, hex + at, static_cast<uint32_t>(n))});
    }
    if (status_failed(s)) break;
  }
  // Reached from each way out of the loop, so the buffer and the stream are released after a
  // failure as well. A read or event failure takes precedence over the status of the close.
  pool_free(allocator_of(doc), hex, size, ALLOC_BYTES);
  const Status closed = host_file_close_stream(stream);
  if (status_failed(s)) return s;
  if (status_failed(closed)) host_status_report(nullptr, closed);
  return closed;
}

// --- 1786: graph placement

namespace {

// The texts are views into the caller's records and hold only as long as those do. A field without
// a record keeps its empty or zero default.
struct GraphArgs {
  std::string_view type, library, catalog, entry, name, path;
  double width = 0, height = 0, resolution = 0;
  int32_t hold = 0;  // 2726: recorded, not placed
  // Tells a resolution given as 0 from one not given; in the second case the insertion receives an
  // empty record instead.
  bool resolution_given = false;
};

GraphArgs graph_args(int32_t count, ArgRecord* args) {
  GraphArgs g;
  ArgScan scan(count, args);
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
    switch (r->key) {
      case ARG_TYPE:
        g.type = record_text_of(r);
        break;
      case ARG_GRAPH_LIBRARY:
        g.library = record_text_of(r);
        break;
      case ARG_GRAPH_CATALOG:
        g.catalog = record_text_of(r);
        break;
      case ARG_GRAPH_ENTRY:
        g.entry = record_text_of(r);
        break;
      case ARG_GRAPH_NAME:
        g.name = record_text_of(r);
        break;
      case ARG_GRAPH_PATH:
        g.path = record_text_of(r);
        break;
      case ARG_WIDTH_278:
        g.width = record_number(r, 0);
        break;
      case ARG_IMAGE_HEIGHT:
        g.height = record_number(r, 0);
        break;
      case ARG_GRAPH_SCALE_BASE:
        g.resolution = record_number(r, 0);
        g.resolution_given = true;
        break;
      case ARG_FORCE_PAGE:
        g.hold = record_int(r, 0);
        break;
      default:
        break;
    }
  }
  return g;
}

// Builds the option text of the graph event, such as "VALUES*NOGTITLE**NOGFOOT*". It also starts a
// new page in the layout's count when the graph does not fit, so it must run before the graph's
// height is added.
std::string graph_options(void* driver, PageLayoutState* p, int32_t h) {
  std::string options = "VALUES";
  const int32_t titles = attr_int(driver, ARG_TITLES_IN_GRAPHS, 0);
  int32_t footnotes = attr_int(driver, ARG_GRAPH_FOOTNOTES, 0);
  // Style mode 2 turns off titles and footnotes whatever the two driver attributes say.
  if (attr_int(driver, ARG_GRAPH_STYLE_MODE, 0) == 2) {
    footnotes = 0;
    options += "*NOGTITLE*";
  } else if (titles == 0) {
    options += "*NOGTITLE*";
  }
  if (footnotes == 0) options += "*NOGFOOT*";
  // With 500 remaining and 250 used, a graph of 300 needs 550 and breaks the page; with 200 used
  // it fills the page exactly and stays.
  if (h + p->body_used > p->remaining_height) {
    p->body_used = 0;
    options += "*PAGEBREAK*";
  }
  return options;
}

}  // namespace

Status measured_doc_graph_output(void* doc, const BindingData* data, int32_t number, int32_t count,
                                 ArgRecord* args) {
  // Gets the graph into a file, finds or inserts its image, then sends the "graph" event and
  // counts its height on the page. An image already in the list is placed again without its data
  // being sent twice.
  MarkupDocumentPart* m = markup(doc);
  void* builder = nullptr;
  Status s = builder_new(doc, &builder);
  if (status_failed(s)) return s;
  // Used by the exits before the style is pushed: releases the builder and reports a failure.
  auto finish = [&](Status result) {
    destroy_object(builder);
    if (status_failed(result)) host_status_report(nullptr, result);
    return result;
  };
  const int32_t has_state = m->doc_state != nullptr ? 1 : 0;
  if (m->delegate_graphics != 0) {
    ArgRecord records[] = {arg_int(ARG_PARENT_GRAPH, has_state),
                           arg_ref(ARG_MORE, args, static_cast<uint64_t>(count > 0 ? count : 0))};
    return finish(invoke_method(doc, data->parent, number, 2, records));
  }
  PageLayoutState* p = layout_of(doc);
  if (p == nullptr) return finish(ST_OUTPUT_FAILED);
  s = call(doc, nullptr, MID_STYLE_PUSH,
           {arg_int(ARG_CONTEXT_METHOD, MID_GRAPH_OUTPUT), arg_flag(ARG_FURNITURE_ALIGN, 'C'),
            arg_text(ARG_STYLE_ELEMENT, "Graph")});
  // Nothing was pushed, so this exit still uses finish; the later ones go through close.
  if (status_failed(s)) return finish(s);
  void* driver = m->output_driver;
  const GraphArgs g = graph_args(count, args);
  const std::string type(g.type.empty() ? attr_text(driver, ARG_IMAGE_TYPE_TEXT) : g.type);
  char reference[kFilerefNameLength + 1];
  std::memcpy(reference, kTempReference, sizeof reference);
  bool assigned = false;
  // Pops the style and frees the file reference if one was assigned, then finishes. A failure to
  // free it shows only when the work itself succeeded.
  auto close = [&](Status result) {
    const Status popped = call(doc, nullptr, MID_STYLE_POP, {arg_int(ARG_CONTEXT_METHOD, 1786)});
    (void)popped;
    if (assigned) {
      const Status released = host_fileref_free(reference);
      if (!status_failed(result)) result = released;
    }
    return finish(result);
  };
  if (!g.path.empty()) {
    // A picture that already exists as a file is reached through the reference, with no rendering
    // by the parent.
    s = host_fileref_assign(nullptr, reference, kDeviceDisk, g.path.data(),
                            static_cast<int32_t>(g.path.size()));
    if (status_failed(s)) return close(s);
    assigned = true;
  } else {
    // A temporary file the parent renders the graph into; without one there
    // is nothing to render into and the placement stops.
    s = host_fileref_assign(nullptr, reference, kDeviceTemp, nullptr, 0);
    if (status_failed(s)) return close(s);
    assigned = true;
    const double resolution = g.resolution;
    ArgRecord render[] = {
        arg_text(ARG_GRAPH_LIBRARY, g.library.data(), static_cast<uint32_t>(g.library.size())),
        arg_text(ARG_GRAPH_CATALOG, g.catalog.data(), static_cast<uint32_t>(g.catalog.size())),
        arg_text(ARG_GRAPH_ENTRY, g.entry.data(), static_cast<uint32_t>(g.entry.size())),
        arg_text(ARG_GRAPH_NAME, g.name.data(), static_cast<uint32_t>(g.name.size())),
        arg_text(ARG_FILE_REF, reference, kFilerefNameLength),
        arg_double(ARG_GRAPH_SCALE_BASE, resolution),
        arg_int(ARG_PARENT_GRAPH, has_state),
        arg_double(ARG_GRAPH_ANSWER_3405, 0.0),
        arg_double(ARG_GRAPH_ANSWER_3406, 0.0),
        arg_double(ARG_WIDTH_278, 0.0),
        arg_double(ARG_IMAGE_HEIGHT, 0.0)};
    s = invoke_method(doc, data->parent, number, 11, render);
    if (status_failed(s)) return close(s);
  }
  // This name is the image's key in the layout's list, so the same order of choice must hold each
  // time: entry, then path, then name.
  const std::string_view image_name = !g.entry.empty()  ? g.entry
                                      : !g.path.empty() ? g.path
                                                        : g.name;
  ImageEntry* entry = entry_find(p, image_name, type);
  if (entry == nullptr) {
    // The answer is read back by its position, 8. That is why a missing resolution is filled with
    // an empty record instead of being left out.
    ArgRecord insert[] = {
        arg_text(ARG_GRAPH_NAME, image_name.data(), static_cast<uint32_t>(image_name.size())),
        arg_text(ARG_FILE_REF, reference, kFilerefNameLength),
        arg_text(ARG_IMAGE_TYPE_TEXT, type.data(), static_cast<uint32_t>(type.size())),
        g.resolution_given ? arg_double(ARG_GRAPH_SCALE_BASE, g.resolution) : arg_empty(ARG_MAIN),
        arg_double(ARG_WIDTH_278, g.width),
        arg_double(ARG_IMAGE_HEIGHT, g.height),
        arg_int(ARG_FORCE_PAGE, g.hold),
        arg_int(ARG_IMAGE_WRITE_FLAG, 1),
        arg_empty(ARG_ENTRY_ANSWER)};
    s = invoke_method(doc, nullptr, MID_IMAGE_INSERT, 9, insert);
    if (insert[8].type == AT_REF) entry = static_cast<ImageEntry*>(insert[8].address);
    if (entry == nullptr) return close(s);
  }
  // Nothing is placed for an image that was not written, for an entry under another name, or when
  // the caller asked to hold it. A failed insertion ends here as well, with its status.
  if (entry->written == 0 || builder_read(entry->name_text) != image_name || g.hold != 0) {
    return close(s);
  }
  // The space the graph takes on the page. A file of height 200 with a skip of 10 and a byline of
  // 15 counts 200 + 20 + 15 = 235 when titles stay outside the graph.
  int32_t h = entry->height;
  if (!g.path.empty()) h += 2 * p->parskip_height;
  if (attr_int(driver, ARG_TITLES_IN_GRAPHS, 0) == 0) h += p->byline_height;
  std::string_view options;
  s = builder_text(builder, graph_options(driver, p, h), &options);
  if (status_failed(s)) return close(s);
  s = event_named(
      doc, "graph",
      {arg_int(ARG_ONE_CALL, 1),
       arg_text(ARG_PLACED_IMAGE, image_name.data(), static_cast<uint32_t>(image_name.size())),
       arg_text(ARG_VALUE, options.data(), static_cast<uint32_t>(options.size()))});
  if (status_failed(s)) return close(s);
  // Counted only after the event succeeded. After a page break the options step has already set
  // the used height to 0, so the sum is then the graph's height alone.
  p->body_used += h;
  attr_set(driver, arg_int(ARG_LAST_BODY_USED, p->body_used));
  return close(s);
}

// --- 809: a picture

Status measured_doc_image(void* doc, const BindingData* data, int32_t number, int32_t count,
                          ArgRecord* args) {
  // Turns a picture request into a graph placement by path, with sizes as plain numbers. Delegated
  // graphics go to the parent instead; both ways end in picture_status.
  MarkupDocumentPart* m = markup(doc);
  if (m->image_failed != 0) return ST_OUTPUT_FAILED;
  Status s = ST_OK;
  if (m->delegate_graphics != 0) {
    s = invoke_method(doc, data->parent, number, count, args);
  } else {
    double resolution = attr_double(m->output_driver, ARG_GRAPH_SCALE_BASE, 0.0);
    // The driver's resolution, or 100 if it has none, is used unless the caller gives a positive
    // one.
    if (resolution == 0) resolution = 100.0;
    const ArgRecord* given = arg_find(count, args, ARG_GRAPH_SCALE_BASE);
    if (given != nullptr && record_number(given, 0) > 0) resolution = record_number(given, 0);
    // Turns a size record into a whole number at the chosen resolution; an integer is taken as it
    // is. A missing, unusable or unconvertible size becomes 0, which the insertion treats as not
    // given.
    auto size_of = [&](int16_t key) {
      const ArgRecord* r = arg_find(count, args, key);
      if (r == nullptr) return 0.0;
      if (r->type == AT_INT) return static_cast<double>(r->as_int());
      // A length record: its value and, in `length`, its unit code.
      LengthValue length{};
      if (r->type == AT_DIMENSION) {
        length = {r->as_double(), static_cast<int64_t>(r->length), 0, 0};
      } else if (r->type == AT_DOUBLE) {
        length = {r->as_double(), SU_NONE, 0, 0};
      } else {
        return 0.0;
      }
      double v = 0;
      if (status_failed(host_length_to_number(&length, resolution, -1, nullptr, 0, &v)) ||
          !std::isfinite(v)) {
        return 0.0;
      }
      return std::trunc(v);
    };
    const double width = size_of(ARG_WIDTH_278);
    const double height = size_of(ARG_IMAGE_HEIGHT);
    const std::string_view file = record_text_of(arg_find(count, args, ARG_NAME));
    const std::string_view type = record_text_of(arg_find(count, args, ARG_TYPE));
    // File and type are both needed; without one of them nothing is placed and the call succeeds.
    if (!file.empty() && !type.empty()) {
      s = call(doc, nullptr, MID_GRAPH_OUTPUT,
               {arg_text(ARG_GRAPH_PATH, file.data(), static_cast<uint32_t>(file.size())),
                arg_text(ARG_TYPE, type.data(), static_cast<uint32_t>(type.size())),
                arg_double(ARG_WIDTH_278, width), arg_double(ARG_IMAGE_HEIGHT, height),
                arg_double(ARG_GRAPH_SCALE_BASE, resolution)});
    }
  }
  return picture_status(m, s);
}

// --- 1845: the watermark

namespace {

// The text must be longer than the prefix, so a bare "FILEREF:" does not match and something is
// left once the prefix is removed.
bool starts_nocase(std::string_view text, std::string_view prefix) {
  return text.size() > prefix.size() &&
         host_text_equal_nocase(text.data(), static_cast<int32_t>(prefix.size()), prefix.data(),
                                static_cast<int32_t>(prefix.size())) != 0;
}

}  // namespace

Status measured_doc_watermark(void* doc, const BindingData*, int32_t, int32_t, ArgRecord*) {
  // Finds the background image in the style record, gets a file reference for it and inserts it
  // while the pending flag is set. A document without a style or without such an image succeeds
  // with nothing done.
  MarkupDocumentPart* m = markup(doc);
  const ArgRecord* style = m->style_record;
  if (style == nullptr) return ST_OK;
  std::string_view text;
  bool reference_named = false;
  // A string object in the first slot takes precedence and is read as the name of a file
  // reference. The text in the second slot counts only if it is not the default marker.
  if (style[0].type == AT_STRING && style[0].as_ptr() != nullptr) {
    const char* t = nullptr;
    uint32_t n = 0;
    if (!status_failed(host_string_text_pooled(
            m->string_pool, static_cast<const HostString*>(style[0].as_ptr()), &t, &n))) {
      text = std::string_view(t, n);
      reference_named = true;
    }
  } else if (style[1].type == AT_TEXT && arg_not_held(style[1]) != kDefaultMarker) {
    text = record_text_of(&style[1]);
  }
  if (text.empty()) return ST_OK;
  // An image named as a catalog entry is passed over without an error.
  if (starts_nocase(text, "ENTRY:")) return ST_OK;
  if (starts_nocase(text, "FILEREF:")) {
    // The prefix "FILEREF:" is eight characters long; what remains is the reference name.
    text.remove_prefix(8);
    reference_named = true;
  }
  char reference[kFilerefNameLength + 1] = "        ";
  bool assigned = false;
  if (reference_named) {
    // A name of eight characters still passes; a longer one would not fit into the fixed-width
    // name.
    if (text.size() > static_cast<size_t>(kFilerefNameLength)) {
      char limit[4];
      const int32_t n = int_to_text(kFilerefNameLength, limit);
      message_issue(
          990, 740,
          {insert_of(text.substr(0, 40)), TextInsert{limit, static_cast<uint32_t>(n), 0}});
      return ST_ARG_REJECTED;
    }
    blank_pad_copy(text.data(), static_cast<int32_t>(text.size()), reference, kFilerefNameLength);
  } else {
    const Status s = host_fileref_assign(nullptr, reference, kDeviceDisk, text.data(),
                                         static_cast<int32_t>(text.size()));
    if (status_failed(s)) {
      host_status_report(nullptr, s);
      return s;
    }
    assigned = true;
  }
  // Set just around the insertion, which reads it to send "watermark" events instead of picture
  // events. It is cleared before the outcome is looked at, so a failure cannot leave it set for
  // the next picture.
  measured_doc_part(doc)->watermark_pending = 1;
  // No size is passed, so the insertion opens the file to learn its type and dimensions.
  ArgRecord insert[] = {arg_text(ARG_GRAPH_NAME, text.data(), static_cast<uint32_t>(text.size())),
                        arg_text(ARG_FILE_REF, reference, kFilerefNameLength),
                        arg_int(ARG_FORCE_PAGE, 1), arg_int(ARG_IMAGE_WRITE_FLAG, 1),
                        arg_empty(ARG_ENTRY_ANSWER)};
  const Status s = invoke_method(doc, nullptr, MID_IMAGE_INSERT, 5, insert);
  measured_doc_part(doc)->watermark_pending = 0;
  // A reference named by the style was not assigned here and is therefore not freed here.
  if (!assigned) return s;
  const Status released = host_fileref_free(reference);
  if (status_failed(released)) host_status_report(nullptr, released);
  return released;
}

void images_release(void* doc, PageLayoutState* p) {
  if (auto* module = static_cast<ImageModuleRecord*>(p->image_module); module != nullptr) {
    // Term has to run while the module is still loaded, as its code is part of it.
    if (module->term != nullptr) module->term(module);
    host_module_unload(module->handle);
  }
  p->image_module = nullptr;
  for (ImageEntry* e = p->image_list; e != nullptr;) {
    // Read before the entry is freed, since the link lies inside it.
    ImageEntry* next = e->next;
    if (e->type_text != nullptr) destroy_object(e->type_text);
    if (e->name_text != nullptr) destroy_object(e->name_text);
    pool_free(allocator_of(doc), e, sizeof *e, 0);
    e = next;
  }
  // With the module pointer and the list both cleared, a second call finds nothing to release.
  p->image_list = nullptr;
}

// Makes the same choice of slots as measured_doc_watermark, but does not read the string object or
// look at prefixes.
bool background_image_set(const ArgRecord* style) {
  if (style == nullptr) return false;
  if (style[0].type == AT_STRING && style[0].as_ptr() != nullptr) return true;
  return style[1].type == AT_TEXT && arg_not_held(style[1]) != kDefaultMarker &&
         style[1].text_length() > 0;
}

// True only while measured_doc_watermark is inserting its image.
bool own_watermark_pending(void* doc) {
  return measured_doc_part(doc)->watermark_pending != 0;
}

// Narrows a picture's status for the caller. A failure is remembered in the document, so later
// pictures stop at once, and it comes back as ST_OUTPUT_FAILED.
Status picture_status(MarkupDocumentPart* m, Status s) {
  const uint32_t masked = static_cast<uint32_t>(s) & kStatusMask;
  if (status_failed(s)) m->image_failed = 1;
  if (masked == 0x00008005u) return ST_OK;
  if (!status_failed(s)) return s;
  // Both sides are masked, so bits the mask drops cannot hide a match. These codes are returned
  // without a report; other failures are reported below.
  if (masked == (static_cast<uint32_t>(ST_OUTPUT_FAILED) & kStatusMask) ||
      masked == (0x80008020u & kStatusMask) || masked == (0x8000801eu & kStatusMask)) {
    return ST_OUTPUT_FAILED;
  }
  host_status_report(nullptr, s);
  return ST_OUTPUT_FAILED;
}

}  // namespace qor::measured
