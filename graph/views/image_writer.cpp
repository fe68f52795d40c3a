// The image mode of the generic-document graph view (4237): the graph
// description the view wrote to its temporary file is rendered into an
// image by a graph image object, the image is copied to where the output
// object wants images, and the output document hears of it through markup
// events: the frame ("align_output", "graph_border"), the image map ("map",
// "map_area", "map_coordinate") and the "image" itself.
#include "graph/views/image_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "common/abi/document.h"
#include "common/abi/graph_image.h"
#include "common/abi/graph_procs.h"
#include "common/abi/graph_view.h"
#include "common/abi/graphics.h"
#include "common/abi/media.h"
#include "common/abi/script_template.h"
#include "common/abi/text_service.h"
#include "common/abi/vocabulary.h"
#include "common/colour.h"
#include "common/graph_options.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "graph/templates/template_frame.h"
#include "graph/views/graph_view.h"
#include "graph/views/temp_fileref.h"
#include "graph/views/transcoding_copy.h"

namespace qor::graph {
namespace {

constexpr int32_t kMessageGroup = 580;
constexpr int32_t kDriverGroup = 990;
// Caps the copied description at 256 bytes. The copy has no room for a terminator when it is full,
// so its length travels beside it.
constexpr int32_t kDescriptionMax = 256;
constexpr int32_t kTypeMax = 8;
// Bounds the catalog entry path and also the temporary image's base path; both buffers are one
// byte longer, for the terminator.
constexpr int32_t kCatalogEntryMax = 260;
constexpr int32_t kStreamOpenImage = 27;
constexpr Status ST_IMAGE_COPY_FAILED = static_cast<Status>(0x80008020u);
constexpr char kWebOutput[] = "_WEBOUT";
constexpr char kCatalogReference[] = "CLINTPNG";
constexpr char kCatalogDevice[] = "CATALOG ";
// Eight blanks stand for "no file reference assigned". The view's reference fields are set to this
// value and compared with it over all eight bytes, so the width must stay 8.
constexpr char kBlankReference[] = "        ";
// The image types the renderer draws as themselves; any other is drawn as
// the first.
constexpr std::string_view kDrawnTypes[] = {"png", "svg", "gif"};

// The result borrows the record's text and copies nothing. A record of another type, or one with
// null text, gives an empty view, so callers test for emptiness instead of type.
std::string_view text_of(const ArgRecord& r) {
  return r.type == AT_TEXT && r.text() != nullptr ? std::string_view(r.text(), r.text_length())
                                                  : std::string_view();
}

std::string_view string_of(HostString* s) {
  return s != nullptr ? graph_string_text(s) : std::string_view();
}

// Reads one attribute into the record, whose key and type the caller has set beforehand. The null
// test turns a missing object into a status, which lets callers chain reads and check only the
// result.
Status read_attribute(void* object, ArgRecord* r) {
  if (object == nullptr) return ST_ARG_REJECTED;
  return object_get_attributes(object, 1, r);
}

// Drops the fraction, so 1200.9 becomes 1200. The clamp keeps the value within int32_t, since
// converting a double outside that range is undefined; NaN and the infinities give 0.
int32_t cut(double d) {
  return std::isfinite(d) ? static_cast<int32_t>(std::clamp(d, -2e9, 2e9)) : 0;
}

// A file name part of letters, digits, "_" and "-" only: any other byte
// becomes "_", so that the name can neither leave the image location nor
// name a hidden file.
void plain_name(char* text, int32_t length) {
  // The text is changed in place and keeps its length, so callers need not recompute it: "a.b/c"
  // becomes "a_b_c". A character of several bytes turns into several underscores.
  for (int32_t i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == '-';
    if (!keep) text[i] = '_';
  }
}

// The state of one call, filled step by step by the functions below. The string views borrow their
// text. The image object, the buffer and the reference are given back by gendoc_make_image, while
// file_name stays among the view's blocks until the view is destroyed.
struct ImageCall {
  void* view;
  GraphViewInstance* v;
  GraphViewHostFields* h;
  GendocGraphViewPart* g;
  GraphOptionsBlock* options;
  int32_t old_width = 0, old_height = 0;
  HostString* link = nullptr;  // the first chart's link
  int32_t chart_kind = CHART_UNKNOWN;
  int32_t output_kind = 0;
  std::string_view image_type;  // the caller's 5612
  std::string_view anchor;      // the output object's 555
  void* document = nullptr;     // the output document
  // Zero sends the image as a markup event to the document; any other value sends it through the
  // view's MID_IMAGE_HANDOVER instead.
  int32_t handover = 0;         // its 5083
  int32_t encoding = 0;
  // Kept as the output object answered it. The resolution factor is applied to the option block's
  // size and not to these two.
  double wp = 0, hp = 0;         // pixel size
  // Taken from the template; a 0 there is replaced by the pixel size before anything is drawn.
  double width = 0, height = 0;  // display size
  int32_t border = 0;
  int32_t map_wanted = 0;
  std::string_view name, type_text, raw_description;
  char* file_name = nullptr;
  int32_t file_name_length = 0;
  char format[4] = {'P', 'N', 'G', 0};  // what the renderer draws
  std::string_view location;
  int32_t location_kind = 0;
  // Cleared by find_location when the target cannot be used. The call still goes on: copy_image
  // then writes to "." and the output object is told through ARG_LOCATION_USABLE.
  int32_t usable = 1;
  bool web_output = false;
  // Set when the renderer writes straight into a catalog entry, in which case copy_image is
  // skipped.
  bool catalog = false;
  char map_name[8] = {};
  int32_t map_name_length = 0;
  // Set once the closing "map" event has succeeded; write_image names the map on the image only
  // then.
  bool map_written = false;
  char description[kDescriptionMax] = {};
  int32_t description_length = 0;
  // Answered by the output object and owed back to it through MID_FILE_REFERENCE_RELEASE.
  const char* reference = nullptr;
  int32_t reference_length = 0;
  // Shared by the image copy and the map copy. The second allocates its own only when the first
  // has not run, as with a catalog image.
  uint8_t* buffer = nullptr;
  int32_t buffer_size = 0;
  char image_path[kCatalogEntryMax + 1] = {};
  void* image = nullptr;
};

// The records of one call, following ARG_MORE continuations: the first
// record with the key, or none.
const ArgRecord* scan(int32_t count, const ArgRecord* args, int16_t key) {
  const ArgRecord* list = args;
  int32_t n = count;
  for (int32_t i = 0; i < n; ++i) {
    if (list[i].key == ARG_MORE && list[i].as_ptr() != nullptr) {
      // The count must be read before list is replaced, because list[i] would then refer to the
      // new list.
      const int32_t more = static_cast<int32_t>(list[i].length);
      list = static_cast<const ArgRecord*>(list[i].as_ptr());
      n = more;
      // The loop's increment brings this to 0, the first record of the new list. Records that
      // follow ARG_MORE in the old list are not looked at.
      i = -1;
    } else if (list[i].key == key) {
      return &list[i];
    }
  }
  return nullptr;
}

// Sends one markup event. The records live until the call returns, which is long enough as nothing
// is read back from them; the cast is needed because an initializer list is const.
Status fire(void* document, std::initializer_list<ArgRecord> records) {
  return invoke_method(document, nullptr, MID_EVENT, static_cast<int32_t>(records.size()),
                       const_cast<ArgRecord*>(records.begin()));
}

// Marks an event as the end of the element that an earlier event of the same name opened. Events
// carrying ARG_ONE_CALL are complete in themselves and get no such partner.
ArgRecord finish() {
  return arg_int(ARG_FINISH, 1);
}

// Steps 1 to 4.
Status read_inputs(ImageCall& c, int32_t count, ArgRecord* args) {
  GraphViewInstance* v = c.v;
  void* chart = graph_view_first_chart(v);
  // Without a chart the link stays null and the kind stays CHART_UNKNOWN, so write_map has no link
  // to make an area from.
  if (chart != nullptr) {
    GraphAttrs a;
    a.add(GA_CHART_LINK, AT_STRING).add(GA_CHART_KIND, AT_INT);
    const Status s = a.read(chart);
    if (s < 0) return s;
    c.link = a.s(GA_CHART_LINK);
    c.chart_kind = a.i(GA_CHART_KIND);
  }
  // The output kind is found by position, not by key, so at least one record must be present;
  // gendoc_make_image sees to that. The optional image type is searched for in the records after
  // it.
  c.output_kind = args[0].as_int();
  if (const ArgRecord* t = scan(count - 1, args + 1, ARG_IMAGE_TYPE); t != nullptr) {
    c.image_type = text_of(*t);
  }
  // The pixel size on the output object, scaled by its resolution.
  ArgRecord document = arg_empty(OA_DOCUMENT, AT_OBJECT);
  ArgRecord anchor = arg_empty(OA_ANCHOR_TEXT, AT_TEXT);
  Status s = read_attribute(c.h->output_object, &document);
  if (s >= 0) s = read_attribute(c.h->output_object, &anchor);
  if (s < 0) return s;
  c.document = document.as_ptr();
  c.anchor = text_of(anchor);
  ArgRecord encoding = arg_empty(DOC_ENCODING, AT_TEXT);
  ArgRecord handover = arg_empty(DOC_IMAGE_HANDOVER, AT_INT);
  // A missing document ends the call here, since read_attribute rejects a null object; later steps
  // can send events without testing for it.
  if ((s = read_attribute(c.document, &encoding)) < 0) return s;
  if ((s = read_attribute(c.document, &handover)) < 0) return s;
  c.handover = handover.as_int();
  ArgRecord scale[2] = {arg_empty(ARG_GRAPH_SCALE_BASE, AT_DOUBLE),
                        arg_empty(OA_SCALE_RESOLUTION, AT_DOUBLE)};
  if ((s = read_attribute(c.h->output_object, &scale[0])) < 0) return s;
  if ((s = read_attribute(c.h->output_object, &scale[1])) < 0) return s;
  // These records carry the answer back: they start at 0 and the output object writes the pixel
  // size into them.
  ArgRecord size[2] = {arg_double(GA_OPT_WIDTH, 0), arg_double(GA_OPT_HEIGHT, 0)};
  if ((s = invoke_method(c.h->output_object, nullptr, MID_IMAGE_PIXEL_SIZE, 2, size)) < 0) {
    return s;
  }
  c.wp = size[0].as_double();
  c.hp = size[1].as_double();
  // A base of 0 (or one that is no number) does not scale.
  const double base = scale[0].as_double();
  // With a base of 96 and a resolution of 192 the factor is 2, so a width of 640 is stored in the
  // options as 1280 while c.wp stays 640. A resolution that is not a positive finite number also
  // gives a factor of 1.
  const double resolution = scale[1].as_double();
  const double factor =
      std::isfinite(base) && base > 0 && std::isfinite(resolution) && resolution > 0
          ? resolution / base
          : 1.0;
  // The option block outlives this call, so the caller has saved the old size and puts it back at
  // the end.
  c.options->width_pixels = cut(c.wp * factor);
  c.options->height_pixels = cut(c.hp * factor);
  c.options->flags_4662 |= kImageWriterFlags;
  const std::string_view e = text_of(encoding);
  host_encoding_find(e.data(), static_cast<int32_t>(e.size()), &c.encoding);
  // The template's values.
  GraphAttrs t;
  t.add(ARG_NAME, AT_STRING)
      .add(GA_OPT_WIDTH, AT_INT)
      .add(GA_OPT_HEIGHT, AT_INT)
      .add(GA_LEGEND_BORDER, AT_INT)
      .add(GA_OPT_774, AT_STRING)
      .add(DA_DESCRIPTION, AT_STRING)
      .add(GA_OPT_3320, AT_INT);
  if ((s = t.read(c.h->graph_template)) < 0) return s;
  c.width = t.i(GA_OPT_WIDTH);
  c.height = t.i(GA_OPT_HEIGHT);
  c.border = t.i(GA_LEGEND_BORDER) != 0 ? 1 : 0;
  // A first value only: render passes it to the view, which may change it.
  c.map_wanted = t.i(GA_OPT_3320);
  c.name = string_of(t.s(ARG_NAME));
  c.type_text = string_of(t.s(GA_OPT_774));
  c.raw_description = string_of(t.s(DA_DESCRIPTION));
  return ST_OK;
}

// Step 6: the file name, lower case: the graph's name and the extension.
// The image type decides what is drawn: PNG, SVG and GIF as themselves,
// any other as PNG under ".png" (with a message).
Status make_file_name(ImageCall& c) {
  char extension[kTypeMax + 1] = {'p', 'n', 'g', 0};
  int32_t extension_length = 3;
  if (!c.type_text.empty()) {
    // A long type is cut to eight bytes, then trimmed, lowered and cleaned before the comparison,
    // so "PNG  " counts as "png".
    extension_length = static_cast<int32_t>(std::min<size_t>(c.type_text.size(), kTypeMax));
    std::memcpy(extension, c.type_text.data(), static_cast<size_t>(extension_length));
    extension_length = trimmed_length(extension, extension_length);
    host_text_lower(extension, extension_length);
    plain_name(extension, extension_length);
    const std::string_view e(extension, static_cast<size_t>(extension_length));
    // A type such as "JPEG" is lowered to "jpeg", is not found, and becomes "png" after message
    // 1440, which quotes the type as the template gave it.
    if (std::find(std::begin(kDrawnTypes), std::end(kDrawnTypes), e) == std::end(kDrawnTypes)) {
      message_issue(kDriverGroup, 1440, {text_insert(c.type_text), text_insert(".png")});
      // Four bytes take the terminator along, so that the buffer reads "png" even after a longer
      // type.
      std::memcpy(extension, "png", 4);
      extension_length = 3;
    }
  }
  // Clearing bit 0x20 turns an ASCII lower-case letter into upper case: 'p' (0x70) becomes 'P'
  // (0x50). By now the extension is one of the three drawn types, so it holds three letters.
  for (int32_t i = 0; i < 3 && i < extension_length; ++i) {
    c.format[i] = static_cast<char>(extension[i] & ~0x20);
  }
  // A graph without a name is "graph".
  const std::string_view name = c.name.empty() ? std::string_view("graph") : c.name;
  // Name, dot and extension: "sales" with "png" gives 5 + 1 + 3 = 9. The block is one byte longer
  // and comes zeroed, which terminates the text.
  c.file_name_length = static_cast<int32_t>(name.size()) + 1 + extension_length;
  c.file_name =
      static_cast<char*>(graph_view_alloc(c.v, static_cast<uint64_t>(c.file_name_length) + 1));
  if (c.file_name == nullptr) return ST_NO_MEMORY;
  std::memcpy(c.file_name, name.data(), name.size());
  // Runs before the dot is written, as it would replace the dot with an underscore.
  plain_name(c.file_name, static_cast<int32_t>(name.size()));
  c.file_name[name.size()] = '.';
  std::memcpy(c.file_name + name.size() + 1, extension, static_cast<size_t>(extension_length));
  host_text_lower(c.file_name, c.file_name_length);
  // The message is for a name that changed in more than case. "Sales" becomes "sales" silently,
  // whereas "My Sales" becomes "my_sales" and is reported. The default "graph" passes the first
  // test unchanged.
  if (std::memcmp(c.file_name, name.data(), name.size()) != 0 &&
      host_text_equal_nocase(c.file_name, static_cast<int32_t>(name.size()), name.data(),
                             static_cast<int32_t>(name.size())) == 0) {
    message_issue(
        kDriverGroup, 1441,
        {text_insert(c.name), text_insert({c.file_name, static_cast<size_t>(c.file_name_length)})});
  }
  return ST_OK;
}

// Step 7: where the image goes, and whether it can go there.
Status find_location(ImageCall& c, char* reference) {
  ArgRecord text = arg_empty(ARG_OUTPUT_PATH, AT_TEXT);
  ArgRecord kind = arg_empty(ARG_OUTPUT_KIND, AT_INT);
  Status s = read_attribute(c.h->output_object, &text);
  if (s >= 0) s = read_attribute(c.h->output_object, &kind);
  if (s < 0) return s;
  // A kind of 0 means the first pair of attributes names no place, so the second pair is read in
  // its stead.
  if (kind.as_int() == 0) {
    text = arg_empty(ARG_OUTPUT_PATH_2, AT_TEXT);
    kind = arg_empty(ARG_OUTPUT_KIND_2, AT_INT);
    if ((s = read_attribute(c.h->output_object, &text)) < 0) return s;
    if ((s = read_attribute(c.h->output_object, &kind)) < 0) return s;
  }
  c.location = text_of(text);
  c.location_kind = kind.as_int();
  char name[9] = {};
  switch (c.location_kind) {
    case kOutputKindWeb:
      // The web output stream is recognised in any letter case. It is written by its reference
      // name, so the check for a reference already in use is left out.
      if (c.location.size() == 7 &&
          host_text_equal_nocase(c.location.data(), 7, kWebOutput, 7) != 0) {
        c.web_output = true;
        break;
      }
      // A reference name is eight bytes padded with blanks; a longer location is cut. The ninth
      // byte remains zero from the initialisation.
      std::memset(name, ' ', 8);
      std::memcpy(name, c.location.data(), std::min<size_t>(c.location.size(), 8));
      if (host_fileref_in_use(name) != 0) {
        message_issue(kMessageGroup, 715);
        // The message does not end the call; copy_image writes to "." instead.
        c.usable = 0;
      }
      break;
    case kOutputKindFolder:
      // A trial assignment to learn whether the folder can be used. The name goes in blank and is
      // compared with blanks afterwards, so a reference is freed only if one was filled in;
      // copy_image later names the folder itself.
      std::memcpy(name, kBlankReference, 8);
      if (host_fileref_assign(nullptr, name, kDeviceDisk, c.location.data(),
                              static_cast<int32_t>(c.location.size())) < 0 ||
          host_fileref_in_use(name) != 0) {
        message_issue(kMessageGroup, 715);
        c.usable = 0;
      }
      if (std::memcmp(name, kBlankReference, 8) != 0) host_fileref_free(name);
      break;
    case kOutputKindCatalog: {
      // The renderer writes the image into the catalog entry itself.
      const int32_t n = host_format_text(c.image_path, kCatalogEntryMax, "%.*s.%.*s",
                                         static_cast<int>(c.location.size()), c.location.data(),
                                         c.file_name_length, c.file_name);
      host_text_upper(c.image_path, std::max(n, 0));
      // Fills eight of the caller's nine zeroed bytes, which leaves the text terminated. render
      // passes this reference to the image object and frees it after the drawing.
      std::memcpy(reference, kCatalogReference, 8);
      s = host_fileref_assign(nullptr, reference, kCatalogDevice, c.image_path, std::max(n, 0));
      // Unlike the web and folder cases this failure ends the call, because the renderer would
      // have no entry to write to.
      if (s < 0) {
        host_status_report(nullptr, s);
        return ST_IMAGE_COPY_FAILED;
      }
      c.catalog = true;
      break;
    }
    default:
      break;
  }
  return ST_OK;
}

// Steps 8 to 11: the temporary files, the image object and its render.
// Answers 1 when the image object refused to render.
Status render(ImageCall& c, const char* catalog_reference) {
  GendocGraphViewPart& g = *c.g;
  // Both references are blanked before use, since a blank one is how later steps tell that no file
  // was assigned; write_map tests aux_fileref this way.
  std::memcpy(g.image_fileref, kBlankReference, 8);
  std::memcpy(g.aux_fileref, kBlankReference, 8);
  // The type is passed as eight bytes padded with blanks, like the literal "MAP     " below.
  char type[8];
  std::memset(type, ' ', sizeof type);
  std::memcpy(type, c.format, 3);
  TempFileInfo image{};
  Status s = make_temp_fileref(nullptr, type, g.image_fileref, &image);
  if (s < 0) return s;
  // The renderer appends "." and the type to the path it is given.
  const int32_t base_length = std::max(image.path_length - 4, 0);
  // Checked before the copy, so the base fits its buffer with a terminator and is not empty.
  if (image.path == nullptr || base_length == 0 || base_length > kCatalogEntryMax) {
    return ST_CREATE_FAILED;
  }
  char image_base[kCatalogEntryMax + 1] = {};
  std::memcpy(image_base, image.path, static_cast<size_t>(base_length));
  // Step 9: the description, cut to its buffer.
  c.description_length = static_cast<int32_t>(
      std::min<size_t>(c.raw_description.size(), static_cast<size_t>(kDescriptionMax)));
  std::memcpy(c.description, c.raw_description.data(), static_cast<size_t>(c.description_length));
  // Step 10.
  ArgRecord create[6] = {
      arg_text(ARG_FAMILY, "rpx"),         arg_text(ARG_CLASS, "graph_image"),
      arg_object(ARG_OUT_OBJECT, nullptr), arg_int(GI_DEVICE_CLASS, c.v->base.device_class),
      arg_int(GI_WIDTH, cut(c.wp)),        arg_int(GI_HEIGHT, cut(c.hp))};
  if ((s = invoke_method(host_class_manager(), nullptr, MID_NEW_OBJECT, 6, create)) < 0) return s;
  // Stored in the call state at once, so the object is destroyed by gendoc_make_image whichever
  // later step fails.
  c.image = create[2].as_ptr();
  if (c.image == nullptr) return ST_CREATE_FAILED;
  // Step 11: the map file, made here for a client document that wants one.
  ArgRecord flag = arg_int(ARG_MAIN, c.map_wanted);
  // The record goes in with the template's wish and comes back with the view's decision, which the
  // rest of the call uses.
  if ((s = invoke_method(c.view, nullptr, MID_GV_MAP_FLAG, 1, &flag)) < 0) return s;
  c.map_wanted = flag.as_int();
  TempFileInfo map{};
  HostString* map_path = nullptr;
  // A client document that wants a map gets a new file under aux_fileref, which write_map reads
  // afterwards. In the other cases the view is asked for a path, and an answer that is not a held
  // string leaves the renderer without a map file.
  if (c.output_kind == kOutputKindClient && c.map_wanted != 0) {
    if ((s = make_temp_fileref(nullptr, "MAP     ", g.aux_fileref, &map)) < 0) return s;
    map_path = graph_string(map.path, static_cast<uint32_t>(map.path_length));
  } else {
    ArgRecord path = arg_empty(ARG_MAIN, AT_STRING);
    if ((s = invoke_method(c.view, nullptr, MID_GV_MAP_PATH, 1, &path)) < 0) return s;
    if (path.type == AT_STRING && arg_not_held(path) == 0) {
      map_path = static_cast<HostString*>(path.as_ptr());
    }
  }
  const std::string_view description_file =
      g.temp_file_path != nullptr ? std::string_view(g.temp_file_path) : std::string_view();
  ArgRecord records[9] = {
      arg_string(GI_DESCRIPTION_FILE,
                 graph_string(description_file.data(),
                              static_cast<uint32_t>(g.temp_file_path_length + 1))),
      arg_int(GI_CHART_KIND, c.chart_kind),
      arg_string(GI_FORMAT, graph_string(c.format, 3)),
      arg_string(GI_OUTPUT_PATH, graph_string(image_base, static_cast<uint32_t>(base_length))),
      arg_string(GI_MAP_FILE, map_path),
      arg_string(GI_CATALOG_REF,
                 catalog_reference != nullptr ? graph_string(catalog_reference, 8) : nullptr),
      arg_int(GI_IGNORED_3787, c.encoding == ENCODING_UTF8 ? 1 : 0),
      arg_string(GI_MAP_STYLE, g.osm_style),
      arg_int(GI_AUTO_PROJECT, g.auto_project)};
  s = invoke_method(c.image, nullptr, MID_RENDER, 9, records);
  // Freed whatever the render answered, as the reference serves the drawing alone.
  if (catalog_reference != nullptr) host_fileref_free(catalog_reference);
  return s;
}

// Step 12: the image file copied to its location.
Status copy_image(ImageCall& c) {
  GendocGraphViewPart& g = *c.g;
  // Both start as null so that the clean-up loop can skip a stream that was not created.
  void* in = nullptr;
  void* out = nullptr;
  ArgRecord create_in[4] = {arg_text(ARG_FAMILY, "rpx"), arg_text(ARG_CLASS, "stream_flatfile"),
                            arg_object(ARG_OUT_OBJECT, nullptr),
                            arg_text(ARG_FILE_REF, g.image_fileref, 8)};
  Status s = invoke_method(host_class_manager(), nullptr, MID_NEW_OBJECT, 4, create_in);
  if (s < 0) return s;
  in = create_in[2].as_ptr();
  std::string_view location = c.location;
  int32_t kind = c.location_kind;
  // An unusable location is replaced by ".". The folder kind is kept, and any other kind becomes
  // 0.
  if (!c.web_output && c.usable == 0) {
    location = ".";
    if (kind != kOutputKindFolder) kind = 0;
  }
  ArgRecord create_out[6] = {
      arg_text(ARG_FAMILY, "rpx"),
      arg_text(ARG_CLASS, "stream_flatfile"),
      arg_object(ARG_OUT_OBJECT, nullptr),
      arg_text(ARG_STREAM_FOLDER, location.data(), static_cast<uint32_t>(location.size())),
      arg_int(ARG_STREAM_FOLDER_KIND, kind),
      arg_text(ARG_STREAM_NAME, c.file_name, static_cast<uint32_t>(c.file_name_length))};
  if (c.web_output) {
    // The web stream is opened by reference, so the fourth record is replaced and the folder kind
    // and file name are left out by passing a count of 4.
    create_out[3] = arg_text(ARG_FILE_REF, location.data(), static_cast<uint32_t>(location.size()));
    s = invoke_method(host_class_manager(), nullptr, MID_NEW_OBJECT, 4, create_out);
  } else {
    s = invoke_method(host_class_manager(), nullptr, MID_NEW_OBJECT, 6, create_out);
  }
  // After a failed creation out stays null; s then keeps the steps below from touching it, and
  // control still reaches the clean-up.
  out = s >= 0 ? create_out[2].as_ptr() : nullptr;
  ArgRecord open_in[2] = {arg_flag(ARG_MAIN, kStreamInput),
                          arg_int(ARG_STREAM_OPEN_KIND, kStreamOpenImage)};
  ArgRecord open_out[2] = {arg_flag(ARG_MAIN, kStreamOutput),
                           arg_int(ARG_STREAM_OPEN_KIND, kStreamOpenImage)};
  ArgRecord handle_in = arg_empty(ARG_STREAM_HANDLE, AT_POINTER);
  ArgRecord handle_out = arg_empty(ARG_STREAM_HANDLE, AT_POINTER);
  ArgRecord size = arg_empty(ARG_RECORD_SIZE, AT_INT);
  if (s >= 0) s = invoke_method(in, nullptr, MID_STREAM_OPEN, 2, open_in);
  if (s >= 0) s = invoke_method(out, nullptr, MID_STREAM_OPEN, 2, open_out);
  if (s >= 0) s = read_attribute(in, &handle_in);
  if (s >= 0) s = read_attribute(out, &handle_out);
  if (s >= 0) {
    // The view is handed the output stream once it is open and before the first byte is written.
    ArgRecord stream = arg_object(ARG_MAIN, out);
    s = invoke_method(c.view, nullptr, MID_GV_IMAGE_STREAM, 1, &stream);
  }
  // The input's record size decides the size of the copy buffer, so it is read after the opening.
  if (s >= 0) s = read_attribute(in, &size);
  auto* reader = static_cast<StreamHandle*>(handle_in.as_ptr());
  auto* writer = static_cast<StreamHandle*>(handle_out.as_ptr());
  // Without both handles and a positive record size nothing can be copied; setting s instead of
  // returning lets the streams be closed first.
  if (s >= 0 && (reader == nullptr || writer == nullptr || size.as_int() <= 0)) {
    s = ST_ARG_REJECTED;
  }
  if (s >= 0) {
    c.buffer_size = size.as_int();
    c.buffer = static_cast<uint8_t*>(graph_view_alloc(c.v, static_cast<uint64_t>(c.buffer_size)));
    if (c.buffer == nullptr) s = ST_NO_MEMORY;
  }
  // Kept apart from s because an error in the loop is already reported here, and the temporary
  // file must still be freed before the failure is returned.
  bool copy_failed = false;
  if (s >= 0) {
    uint8_t* at = c.buffer;
    int32_t length = c.buffer_size;
    for (;;) {
      // The reader gets the addresses of both variables, so the write must use the pointer and
      // length it left there, not c.buffer and its size. A length of 0 or less ends the copy.
      const Status r = reader->read(reader, &at, &length, 0);
      if (r < 0) {
        host_status_report(nullptr, r);
        copy_failed = true;
        break;
      }
      if (length <= 0) break;
      const Status w = writer->write(writer, at, length, 0);
      if (w < 0) {
        host_status_report(nullptr, w);
        copy_failed = true;
        break;
      }
    }
  }
  // Runs after success and failure alike, and before the file reference is freed, so that no
  // stream is still open on it.
  for (void* stream : {in, out}) {
    if (stream == nullptr) continue;
    invoke_method(stream, nullptr, MID_STREAM_CLOSE, 0, nullptr);
    destroy_object(stream);
  }
  if (s < 0) return s;
  host_fileref_free(g.image_fileref);
  // Blank again, which marks the freed reference as unassigned.
  std::memcpy(g.image_fileref, kBlankReference, 8);
  return copy_failed ? ST_IMAGE_COPY_FAILED : ST_OK;
}

// Step 13: the image map, from the map file or as one area of the
// chart's link.
Status write_map(ImageCall& c) {
  GendocGraphViewPart& g = *c.g;
  void* doc = c.document;
  // The map file is used when a reference was assigned and is not in use. Otherwise the first
  // chart's link is tried, and with neither the image goes out without a map.
  if (std::memcmp(g.aux_fileref, kBlankReference, 8) != 0 &&
      host_fileref_in_use(g.aux_fileref) == 0) {
    // A local copy, so the name that opens the stream is also the one freed at the end, whatever
    // the view's methods do to its field in between.
    char copied[8];
    std::memcpy(copied, g.aux_fileref, 8);
    // Eight goes in as the proposed length and the view may answer another. The clamp keeps the
    // answer within map_name, which has eight bytes and no terminator.
    ArgRecord length = arg_int(ARG_MAIN, 8);
    Status s = invoke_method(c.view, nullptr, MID_GV_MAP_NAME_LENGTH, 1, &length);
    if (s < 0) return s;
    c.map_name_length = std::clamp(length.as_int(), 0, 8);
    std::memcpy(c.map_name, g.aux_fileref, 8);
    ArgRecord create[4] = {arg_text(ARG_FAMILY, "rpx"), arg_text(ARG_CLASS, "stream_flatfile"),
                           arg_object(ARG_OUT_OBJECT, nullptr), arg_text(ARG_FILE_REF, copied, 8)};
    if ((s = invoke_method(host_class_manager(), nullptr, MID_NEW_OBJECT, 4, create)) < 0) {
      return s;
    }
    void* stream = create[2].as_ptr();
    ArgRecord open = arg_flag(ARG_MAIN, kStreamInput);
    // A map file that cannot be opened costs the map and not the image: the message is issued,
    // map_written stays false and the call goes on.
    if (invoke_method(stream, nullptr, MID_STREAM_OPEN, 1, &open) < 0) {
      message_issue(kMessageGroup, 702);
      destroy_object(stream);
      host_fileref_free(copied);
      return ST_OK;
    }
    s = fire(doc, {arg_text(ARG_MAIN, "map"),
                   arg_text(ARG_NAME, c.map_name, static_cast<uint32_t>(c.map_name_length))});
    ArgRecord line = arg_empty(ARG_STREAM_LINE_FLAG, AT_INT);
    ArgRecord size = arg_empty(ARG_RECORD_SIZE, AT_INT);
    if (s >= 0) s = read_attribute(stream, &line);
    // The image copy's buffer is used again if there is one. After a catalog image there is none,
    // so one is made to this stream's record size.
    if (s >= 0 && c.buffer == nullptr) {
      if ((s = read_attribute(stream, &size)) >= 0 && size.as_int() > 0) {
        c.buffer_size = size.as_int();
        c.buffer =
            static_cast<uint8_t*>(graph_view_alloc(c.v, static_cast<uint64_t>(c.buffer_size)));
        if (c.buffer == nullptr) s = ST_NO_MEMORY;
      }
    }
    const int32_t device = c.v->base.device_class;
    // The test takes in both end values and any class numbered between them. For these the
    // transcoding copy is tried first, and a result of 0 leaves the work to the plain loop.
    const bool transcode = device >= kDeviceClientControl && device <= kDeviceServerApplication;
    if (s >= 0 && (!transcode || transcoding_stream_copy(stream, doc, host_pool_current()) == 0)) {
      for (;;) {
        ArgRecord read[3] = {arg_handle(ARG_CHUNK_BUFFER, c.buffer),
                             arg_int(ARG_CHUNK_ROOM, c.buffer_size), arg_int(ARG_CHUNK_LENGTH, 0)};
        const Status r = invoke_method(stream, nullptr, MID_READ_CHUNK, 3, read);
        const int32_t n = read[2].as_int();
        // End of file is recognised by the low 16 bits of the status and is not an error. Bytes
        // delivered along with it are still written, and the loop ends at the next empty chunk.
        if (r < 0 && (r & 0xFFFF) != ST_END_OF_FILE) {
          s = r;
          break;
        }
        if (n <= 0) break;
        ArgRecord write[3] = {
            arg_text(ARG_TEXT, reinterpret_cast<const char*>(c.buffer), static_cast<uint32_t>(n)),
            arg_int(ARG_UNCHANGED, 1), arg_int(ARG_LINE_END, line.as_int())};
        if ((s = invoke_method(doc, nullptr, MID_WRITE_TEXT, 3, write)) < 0) break;
      }
    }
    // The stream is closed and its reference freed on failure too; the closing "map" event is sent
    // only if the copy succeeded.
    invoke_method(stream, nullptr, MID_STREAM_CLOSE, 0, nullptr);
    destroy_object(stream);
    if (s >= 0) s = fire(doc, {arg_text(ARG_MAIN, "map"), finish()});
    host_fileref_free(copied);
    if (s < 0) return s;
    c.map_written = true;
    return ST_OK;
  }
  if (c.link != nullptr) {
    const std::string_view link = string_of(c.link);
    // A leading "#" is not part of the map's name: "#ABCDEFG" gives the seven bytes "ABCDEFG".
    // Without it all eight bytes are taken.
    if (g.aux_fileref[0] == '#') {
      std::memcpy(c.map_name, g.aux_fileref + 1, 7);
      c.map_name_length = 7;
    } else {
      std::memcpy(c.map_name, g.aux_fileref, 8);
      c.map_name_length = 8;
    }
    const uint32_t name_length = static_cast<uint32_t>(c.map_name_length);
    Status s = fire(doc, {arg_text(ARG_MAIN, "map"), arg_text(ARG_NAME, c.map_name, name_length)});
    if (s >= 0) {
      s = fire(doc,
               {arg_text(ARG_MAIN, "map_area"), arg_text(ARG_MAP_SHAPE, "rect"),
                arg_text(ARG_DOC_TITLE, c.description, static_cast<uint32_t>(c.description_length)),
                arg_text(ARG_URL, link.data(), static_cast<uint32_t>(link.size()))});
    }
    // One rectangle over the whole image, from the origin to the pixel size: 640 by 480 gives 0,
    // 0, 640, 480. The order matters, as each number is sent in its own event under the same key.
    const ArgRecord corners[4] = {arg_int(ARG_COORDINATE, 0), arg_int(ARG_COORDINATE, 0),
                                  arg_double(ARG_COORDINATE, c.wp),
                                  arg_double(ARG_COORDINATE, c.hp)};
    for (const ArgRecord& corner : corners) {
      if (s >= 0) {
        s = fire(doc, {arg_text(ARG_MAIN, "map_coordinate"), arg_int(ARG_ONE_CALL, 1), corner});
      }
    }
    // The area is closed before the map that contains it. After a failed event neither is sent.
    if (s >= 0) s = fire(doc, {arg_text(ARG_MAIN, "map_area"), finish()});
    if (s >= 0) s = fire(doc, {arg_text(ARG_MAIN, "map"), finish()});
    if (s < 0) return s;
    c.map_written = true;
    return ST_OK;
  }
  // Reached with neither a map file nor a link. The message is limited to this device and output
  // kind when a map was wanted; the call succeeds either way.
  if (c.v->base.device_class == kDeviceServerHelper && c.output_kind == kOutputKindClient &&
      c.map_wanted != 0) {
    message_issue(kMessageGroup, 702);
  }
  return ST_OK;
}

// Step 14: the frame and the image.
Status write_image(ImageCall& c) {
  void* doc = c.document;
  ArgRecord reference[4] = {
      arg_text(ARG_MAIN, "", 0), arg_int(ARG_REFERENCE_MODE, 0),
      arg_int(ARG_LOCATION_USABLE, c.usable),
      arg_text(ARG_IMAGE_FILE_NAME, c.file_name, static_cast<uint32_t>(c.file_name_length))};
  Status s = invoke_method(c.h->output_object, nullptr, MID_FILE_REFERENCE, 4, reference);
  if (s < 0) return s;
  // Stored before any further step can fail, so that the caller can release it on every way out.
  c.reference = reference[0].text();
  c.reference_length = static_cast<int32_t>(reference[0].text_length());
  const uint32_t reference_length = static_cast<uint32_t>(c.reference_length);
  if ((s = fire(doc, {arg_text(ARG_MAIN, "align_output"), arg_text(ARG_STYLE_ELEMENT, "graph")})) <
      0) {
    return s;
  }
  // Declared outside the block because the image record below points to it as well as the frame's
  // event.
  MarkupColour colour{};
  bool coloured = false;
  if (c.border != 0) {
    // A blank colour name still gives a frame, but with no colour record on the frame or on the
    // image.
    if (trimmed_length(c.options->border_colour, 8) > 0) {
      char name[16];
      std::memcpy(name, c.options->border_colour, sizeof name);
      ResolvedColour rgb{};
      graph_colour_resolve(name, &rgb, 16);
      std::memcpy(colour.bytes, rgb.rgba, 4);
      // Seven characters and the terminator fill the eight bytes: 255, 128, 0 gives "#FF8000". The
      // seven characters alone are copied into the colour.
      char hex[8];
      host_format_text(hex, sizeof hex, "#%02X%02X%02X", rgb.rgba[0], rgb.rgba[1], rgb.rgba[2]);
      std::memcpy(colour.hash, hex, 7);
      coloured = true;
      s = fire(doc, {arg_text(ARG_MAIN, "graph_border"), arg_text(ARG_STYLE_ELEMENT, "graph"),
                     arg_pointer(ARG_BORDER_COLOUR, &colour), arg_yesno(ARG_STYLE_INHERIT, true)});
    } else {
      s = fire(doc, {arg_text(ARG_MAIN, "graph_border"), arg_text(ARG_STYLE_ELEMENT, "graph"),
                     arg_yesno(ARG_STYLE_INHERIT, true)});
    }
    if (s < 0) return s;
  }
  // Without this option the alternative text is sent empty. The full description still goes out
  // under ARG_REF_ID.
  if ((c.options->description_switch & kDescriptionAsAlt) == 0) c.description_length = 0;
  // The event's records hold pointers to these three, so they must live until it has been sent.
  LengthRecord border{0.0, LU_PIXELS, 0, 0};
  LengthRecord width{c.width, LU_PIXELS, 0, 0};
  LengthRecord height{c.height, LU_PIXELS, 0, 0};
  // At most eleven of the twelve are used, since a zero border width and a border colour exclude
  // each other. A new optional record may need a larger array.
  ArgRecord image[12];
  int32_t n = 0;
  image[n++] = arg_text(ARG_MAIN, "image");
  image[n++] = arg_text(ARG_REF_ID, c.raw_description.data(),
                        static_cast<uint32_t>(c.raw_description.size()));
  image[n++] = arg_text(ARG_URL, c.reference, reference_length);
  image[n++] = arg_text(ARG_ALT_TEXT, c.description, static_cast<uint32_t>(c.description_length));
  image[n++] = arg_text(ARG_STYLE_ELEMENT, "Graph");
  if (!c.image_type.empty()) {
    image[n++] =
        arg_text(ARG_IMAGE_TYPE, c.image_type.data(), static_cast<uint32_t>(c.image_type.size()));
  }
  if (c.map_written) {
    ArgRecord put[2] = {arg_text(ARG_MAIN, kClientMapPair),
                        arg_text(ARG_MAIN, c.map_name, static_cast<uint32_t>(c.map_name_length))};
    // The map name is also put into the view's attribute list, paired with kClientMapPair, before
    // the image names it.
    if ((s = invoke_method(c.g->attribute_list, nullptr, MID_PUT, 2, put)) < 0) return s;
    image[n++] = arg_text(ARG_NAME, c.map_name, static_cast<uint32_t>(c.map_name_length));
  }
  // The image gets an explicit width of 0 when there is no frame; otherwise the "graph_border"
  // event provides the border.
  if (c.border == 0) image[n++] = arg_pointer(ARG_BORDER_WIDTH, &border);
  if (coloured) image[n++] = arg_pointer(ARG_BORDER_COLOUR, &colour);
  if (c.width != 0) image[n++] = arg_pointer(ARG_OUTPUT_WIDTH, &width);
  if (c.height != 0) image[n++] = arg_pointer(ARG_OUTPUT_HEIGHT, &height);
  image[n++] = arg_int(ARG_ONE_CALL, 1);
  if (c.handover == 0) {
    s = invoke_method(doc, nullptr, MID_EVENT, n, image);
  } else {
    // The handover takes its own records, so the list built above is not sent. Its size is the
    // pixel size and not the display size, and its format is the drawn type, such as "PNG".
    ArgRecord hand[6] = {
        arg_text(ARG_NAME, c.reference, reference_length),
        arg_text(GV_KIND, c.format),
        arg_text(DA_DESCRIPTION, c.description, static_cast<uint32_t>(c.description_length)),
        arg_text(ARG_HANDOVER_ANCHOR, c.anchor.data(), static_cast<uint32_t>(c.anchor.size())),
        arg_int(GA_OPT_WIDTH, cut(c.wp)),
        arg_int(GA_OPT_HEIGHT, cut(c.hp))};
    s = invoke_method(c.view, nullptr, MID_IMAGE_HANDOVER, 6, hand);
  }
  if (s < 0) return s;
  // The elements close in the reverse of the order they were opened, the border inside the
  // alignment.
  if (c.border != 0 && (s = fire(doc, {arg_text(ARG_MAIN, "graph_border"), finish()})) < 0) {
    return s;
  }
  return fire(doc, {arg_text(ARG_MAIN, "align_output"), finish()});
}

// Runs the steps in the order their data demands: the file name comes before the location because
// a catalog path contains it, and the map before the image because the image refers to it by name.
Status make_image(ImageCall& c, int32_t count, ArgRecord* args) {
  Status s = read_inputs(c, count, args);
  if (s < 0) return s;
  // A template size of 0 means the pixel size. The display size keeps its fraction: 640.5 stays
  // 640.5 here, while the image object is given 640.
  if (c.width == 0) c.width = c.wp;
  if (c.height == 0) c.height = c.hp;
  if ((s = make_file_name(c)) < 0) return s;
  char catalog_reference[9] = {};
  if ((s = find_location(c, catalog_reference)) < 0) return s;
  s = render(c, c.catalog ? catalog_reference : nullptr);
  // Tested against ST_OK and not for a negative value, because a positive answer means nothing was
  // drawn. Copying and markup are skipped and that answer goes back to the caller.
  if (s != ST_OK) return s;
  if (!c.catalog && (s = copy_image(c)) < 0) return s;
  if ((s = write_map(c)) < 0) return s;
  return write_image(c);
}

}  // namespace

Status gendoc_make_image(void* view, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  // The set-up of a view that writes a gauge whole asks for the image
  // without a document kind: only a view in image mode makes one then.
  ArgRecord no_kind = arg_int(ARG_MAIN, 0);
  if (count < 1 || args == nullptr) {
    if (graph_view_instance(view)->gendoc.image_mode == 0) return ST_OK;
    count = 1;
    args = &no_kind;
  }
  GraphOptionsBlock* options = graph_options_block_open(0);
  if (options == nullptr) return ST_CREATE_FAILED;
  ImageCall c{};
  c.view = view;
  c.v = graph_view_instance(view);
  c.h = graph_view_host(c.v);
  c.g = &c.v->gendoc;
  c.options = options;
  // Saved before read_inputs overwrites the size in the block.
  c.old_width = options->width_pixels;
  c.old_height = options->height_pixels;
  Status s = make_image(c, count, args);
  // Step 15: the options' pixel size is given back on every way out.
  options->width_pixels = c.old_width;
  options->height_pixels = c.old_height;
  if (c.image != nullptr) destroy_object(c.image);
  // Returned now instead of being held until the view is destroyed, since each call may make a new
  // one.
  if (c.buffer != nullptr) graph_view_free(c.v, c.buffer);
  if (c.reference != nullptr) {
    ArgRecord release = arg_text(ARG_MAIN, c.reference, static_cast<uint32_t>(c.reference_length));
    // Released after the last event that used the reference. An error here is passed on only when
    // the call itself did not fail, so the first error is the one reported.
    const Status r =
        invoke_method(c.h->output_object, nullptr, MID_FILE_REFERENCE_RELEASE, 1, &release);
    if (s >= 0 && r < 0) s = r;
  }
  return s;
}

}  // namespace qor::graph
