// The spreadsheet driver's graphs and pictures on their way to the parent:
// which graphs (422) and files (4748) go on at all, and the two
// image-writing methods (5455, 6119), which prepare host options around the
// parent's call. Every option a method changes is put back on every exit,
// also after a failed preparation, so that no picture leaks its format or
// size into the next one.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "common/abi/document.h"
#include "common/abi/measured.h"
#include "common/abi/media.h"
#include "common/abi/output.h"
#include "common/abi/script_document.h"
#include "common/abi/viewport.h"
#include "common/host.h"
#include "common/image_records.h"
#include "common/invoke.h"
#include "common/support.h"
#include "script/document/script_layout.h"
#include "script/document/spreadsheet/image_reference.h"
#include "script/document/spreadsheet/script_oda_internal.h"
#include "script/table/table_support.h"

namespace qor::script {

#define TRY SCRIPT_TRY

namespace {

constexpr char kDefaultFormat[] = "default";
constexpr char kImagePrefix[] = "image/";
constexpr char kSvgEnd[] = "svg";
constexpr char kInline[] = "inline";
constexpr size_t kSvgTypeLength = 9;
constexpr int32_t kNumberText = 200;
constexpr int32_t kTaskTextLimit = 256;
constexpr char kOutputItemClass[] = "OUTPUT";

std::string_view text_of(const ArgRecord& r) {
  if (r.type != AT_TEXT || r.address == nullptr) return {};
  return std::string_view(r.text(), r.text_length());
}

bool equal_nocase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         host_text_equal_nocase(a.data(), static_cast<int32_t>(a.size()), b.data(),
                                static_cast<int32_t>(b.size())) != 0;
}

// The view name of a graph output item: its kind handle's text through the
// item's resolver, else its graph template's view kind (620).
Status graph_view_name(void* item, std::string* out) {
  out->clear();
  const char* family = nullptr;
  const char* part = nullptr;
  int32_t family_length = 0, part_length = 0;
  if (item == nullptr ||
      host_object_class_name(item, &family, &family_length, &part, &part_length) < 0 ||
      !equal_nocase(std::string_view(part, static_cast<size_t>(part_length)), kOutputItemClass)) {
    return ST_OK;
  }
  const auto* r = reinterpret_cast<const OutputObjectRecord*>(static_cast<uint8_t*>(item) +
                                                              kInstanceDataOffset);
  if (r->kind != nullptr) {
    if (r->resolver == nullptr) return ST_OK;
    ArgRecord pair[2] = {arg_string(ARG_RESOLVE_VALUE, const_cast<void*>(r->kind)),
                         arg_text(ARG_NAME_TEXT, "", 0)};
    TRY(invoke_method(r->resolver, nullptr, MID_TITLE_RESOLVE, 2, pair));
    out->assign(text_of(pair[1]));
    return ST_OK;
  }
  if (r->template_object != nullptr) {
    std::string_view kind;
    TRY(oda_get_text(r->template_object, ARG_GRAPH_KIND_TEXT, &kind));
    out->assign(kind);
  }
  return ST_OK;
}

// --- host options around a picture's parent call

// An option's text into a 520-byte buffer; an unset option reads empty.
Status option_read(int32_t number, char* buffer, int32_t* length) {
  *length = kPictureOptionSize;
  const Status s = host_option_get_text(nullptr, number, buffer, length, nullptr);
  if (status_is(s, ST_NOT_FOUND)) {
    *length = 0;
    return ST_OK;
  }
  return s;
}
Status option_write(int32_t number, std::string_view text) {
  return host_option_set_text(nullptr, number, text.data(), static_cast<int32_t>(text.size()),
                              kPictureOptionFlags);
}
Status option_is_empty(int32_t number, bool* empty) {
  char buffer[kPictureOptionSize];
  int32_t length = 0;
  TRY(option_read(number, buffer, &length));
  *empty = length == 0;
  return ST_OK;
}

// Where an empty option 4508 takes its text from.
enum class TaskTexts { None, HostTask, StringValue };

// What a preparation changed, so that exactly that is put back.
struct PicturePrep {
  char saved_format[kPictureOptionSize];
  int32_t saved_length = 0;
  bool format_saved = false;
  bool tasks_filled = false;
  bool width_filled = false;
  bool height_filled = false;
};

// The task's texts joined as "text; " into at most 256 bytes of the
// driver's memory, then set as option 4508 when not empty.
Status fill_from_task(PicturePrep* p) {
  int32_t count = 0;
  const char* text = nullptr;
  int32_t length = 0;
  if (host_task_text(nullptr, 0, &text, &length, &count) < 0 || count <= 0) return ST_OK;
  uint64_t size = 0;
  for (int32_t i = 0; i < count; ++i) {
    TRY(host_task_text(nullptr, i, &text, &length, &count));
    size += static_cast<uint64_t>(std::max(length, 0)) + 2;
  }
  size = std::min<uint64_t>(size, kTaskTextLimit);
  HostAllocator* pool = host_pool_current();
  char* block = static_cast<char*>(pool_alloc(pool, size + 1, 0));
  if (block == nullptr) return ST_NO_MEMORY;
  int32_t written = 0;
  for (int32_t i = 0; i < count && written < kTaskTextLimit; ++i) {
    if (host_task_text(nullptr, i, &text, &length, &count) < 0) break;
    const int32_t n = host_format_text(block + written, static_cast<int32_t>(size) + 1 - written,
                                       "%.*s; ", length, text);
    written = std::min(written + std::max(n, 0), static_cast<int32_t>(size));
  }
  Status s = ST_OK;
  if (written > 0) {
    s = option_write(OPT_PICTURE_TASK_TEXTS, std::string_view(block, static_cast<size_t>(written)));
    p->tasks_filled = s >= 0;
  }
  pool_free(pool, block, size + 1, 0);
  return s;
}

// 6119's text for 4508: a string value in record 6 (only when the record
// holds one).
Status fill_from_string(void* self, const ArgRecord& record, PicturePrep* p) {
  if (record.type != AT_STRING || record.address == nullptr) return ST_OK;
  const char* text = nullptr;
  uint32_t length = 0;
  TRY(host_string_text_pooled(oda_tagset(self)->string_pool,
                              static_cast<const HostString*>(record.address), &text, &length));
  if (length == 0) return ST_OK;
  TRY(option_write(OPT_PICTURE_TASK_TEXTS, std::string_view(text, length)));
  p->tasks_filled = true;
  return ST_OK;
}

// A size option set from "%.0f" of the value when the option is empty
// (and, unless `always`, the value positive).
Status fill_size(int32_t number, double value, bool always, bool* filled) {
  if (!always && !(value > 0)) return ST_OK;
  bool empty = false;
  TRY(option_is_empty(number, &empty));
  if (!empty) return ST_OK;
  char text[kNumberText];
  const int32_t n = host_format_text(text, kNumberText, "%.0f", value);
  TRY(option_write(number, std::string_view(text, static_cast<size_t>(std::clamp(n, 0, 199)))));
  *filled = true;
  return ST_OK;
}

// The preparation of a kind-7 picture: the tagset's setting 6021 chooses
// the format (empty: nothing prepared; "default": the host's own; other
// text: option 4325 for the parent's call, the kind 0), then the task texts
// and the sizes. `kind` is rewritten to 0 when the format is set.
Status prepare(void* self, int32_t* kind, double width, double height, TaskTexts tasks,
               const ArgRecord* string_record, bool sizes_always, PicturePrep* p) {
  if (*kind != kPictureKindDevice) return ST_OK;
  std::string_view format;
  void* tagset = oda_tagset(self)->tagset;
  if (tagset != nullptr) TRY(oda_setting_text(tagset, ARG_XHTML_GRAPH_SETTING, &format));
  if (format.empty()) return ST_OK;
  if (!equal_nocase(format, kDefaultFormat)) {
    TRY(option_read(OPT_PICTURE_FORMAT, p->saved_format, &p->saved_length));
    p->format_saved = true;
    *kind = 0;
    TRY(option_write(OPT_PICTURE_FORMAT,
                     format.substr(0, static_cast<size_t>(kPictureOptionSize))));
  }
  if (tasks != TaskTexts::None) {
    bool empty = false;
    TRY(option_is_empty(OPT_PICTURE_TASK_TEXTS, &empty));
    if (empty && tasks == TaskTexts::HostTask) TRY(fill_from_task(p));
    if (empty && tasks == TaskTexts::StringValue) TRY(fill_from_string(self, *string_record, p));
  }
  TRY(fill_size(OPT_PICTURE_WIDTH, width, sizes_always, &p->width_filled));
  return fill_size(OPT_PICTURE_HEIGHT, height, sizes_always, &p->height_filled);
}

// Everything a preparation changed, back in order: the format (the kind
// read 7 again), then the texts and sizes emptied. The status of the last
// restore, ST_OK when none ran.
Status restore(const PicturePrep& p, int32_t* kind) {
  Status last = ST_OK;
  if (p.format_saved) {
    *kind = kPictureKindDevice;
    last = option_write(OPT_PICTURE_FORMAT,
                        std::string_view(p.saved_format, static_cast<size_t>(p.saved_length)));
  }
  if (p.tasks_filled) last = option_write(OPT_PICTURE_TASK_TEXTS, {});
  if (p.width_filled) last = option_write(OPT_PICTURE_WIDTH, {});
  if (p.height_filled) last = option_write(OPT_PICTURE_HEIGHT, {});
  return last;
}

double number_of(const ArgRecord& r) {
  if (r.type == AT_DOUBLE) return r.as_double();
  if (r.type == AT_INT) return r.as_int();
  return 0;
}

// The direct road of 5455 and 6119: options prepared around the parent's
// call with the caller's records, the kind record rewritten while a format
// is chosen.
Status write_direct(void* self, const BindingData* data, int32_t number, int32_t count,
                    ArgRecord* args, TaskTexts tasks) {
  if (args == nullptr || count < kPictureRecords)
    return parent_call(self, data, number, count, args);
  int32_t kind = args[kPictureKindRecord].as_int();
  PicturePrep p;
  const Status prepared =
      prepare(self, &kind, number_of(args[kPictureWidthRecord]),
              number_of(args[kPictureHeightRecord]), tasks, &args[kPictureHeightRecord], false, &p);
  if (prepared < 0) {
    // A failed preparation still puts back what it changed.
    int32_t ignored = kind;
    restore(p, &ignored);
    return prepared;
  }
  if (p.format_saved) args[kPictureKindRecord] = arg_int(0, 0);
  const Status parent = parent_call(self, data, number, count, args);
  const Status restored = restore(p, &kind);
  if (p.format_saved) args[kPictureKindRecord] = arg_int(0, kPictureKindDevice);
  if (parent < 0) return parent;
  return p.format_saved || p.tasks_filled || p.width_filled || p.height_filled ? restored : parent;
}

// A cell's image reference resolved: record 0 the reference (handed over:
// it is freed here on every exit), records 1 and 2 texts passed on.
struct Resolving {
  char fileref[kFilerefLength];
  double width = 0;
  double height = 0;
  int32_t kind = 0;
  const char* label = nullptr;
  int32_t label_length = 0;
  char* text = nullptr;
  int32_t text_length = 0;
  int32_t base = 0;
};

Status resolve_parse(int32_t count, ArgRecord* args, Resolving* r) {
  std::memset(r->fileref, ' ', kFilerefLength);
  if (args == nullptr || count < 6) return ST_ARG_REJECTED;
  if (args[0].type == AT_TEXT && args[0].address != nullptr) {
    r->text = static_cast<char*>(args[0].address);
    r->text_length = static_cast<int32_t>(args[0].text_length());
  }
  r->base = r->text_length;
  return image_reference_parse(r->text, &r->base, r->fileref, &r->width, &r->height, &r->kind,
                               &r->label, &r->label_length);
}

// The end of a resolution: the file reference freed when assigned, and the
// reference text (the caller's, handed over) freed whatever its base.
void resolve_release(ArgRecord* args, Resolving* r) {
  char name[kFilerefLength + 1];
  std::memcpy(name, r->fileref, kFilerefLength);
  name[kFilerefLength] = '\0';
  if (host_fileref_check(name) == ST_OK) host_fileref_free(name);
  if (r->text != nullptr) {
    image_reference_free(r->text, r->text_length);
    args[0] = arg_text(args[0].key, nullptr, 0);
  }
}

// The parent's image method with the seven records of a resolved reference.
Status resolve_parent(void* self, const BindingData* data, int32_t number, ArgRecord* args,
                      const Resolving& r) {
  ArgRecord seven[kPictureRecords] = {
      arg_text(ARG_PICTURE_FILEREF, r.fileref, kFilerefLength),
      arg_text(ARG_PICTURE_BASE, r.text != nullptr ? r.text : "", static_cast<uint32_t>(r.base)),
      arg_text(ARG_IMAGE_TEXT_4999, text_of(args[1]).data(),
               static_cast<uint32_t>(text_of(args[1]).size())),
      arg_text(ARG_PICTURE_PASSED, text_of(args[2]).data(),
               static_cast<uint32_t>(text_of(args[2]).size())),
      arg_int(ARG_PICTURE_KIND, r.kind),
      arg_double(ARG_PICTURE_WIDTH, r.width),
      arg_double(ARG_PICTURE_HEIGHT, r.height)};
  return parent_call(self, data, number, kPictureRecords, seven);
}

// The deferred road of 5455 and 6119: an image item carrying the
// reference (5493, or 6120 for the file method), which the item's receiver
// owns; nothing without a base text.
Status write_deferred(void* self, int32_t count, ArgRecord* args, int16_t reference_key) {
  if (args == nullptr || count < kPictureRecords || text_of(args[1]).empty()) return ST_OK;
  const GendocOdaPart* g = oda_gen(self);
  const ScriptOdaPart* own = oda_own(self);
  const double dpi = g->image_dpi != 0 ? g->image_dpi : own->default_image_dpi;
  char* reference = nullptr;
  int32_t length = 0;
  TRY(image_reference_build(oda_tagset(self)->string_pool, count, args, dpi, own->image_type.text,
                            static_cast<int32_t>(own->image_type.length), &reference, &length));
  ArgRecord texts[3] = {arg_text(ARG_IMAGE_TEXT_4999, nullptr, 0),
                        arg_text(ARG_IMAGE_TEXT_2953, nullptr, 0),
                        arg_text(ARG_IMAGE_TEXT_3069, nullptr, 0)};
  Status s = object_get_attributes(self, 3, texts);
  if (s >= 0) {
    const auto text_arg = [](int16_t key, std::string_view v) {
      return arg_text(key, v.data(), static_cast<uint32_t>(v.size()));
    };
    s = oda_self_call(
        self, MID_IMAGE_ITEM,
        {arg_int(ARG_TABLE_KIND, TABLE_KIND_IMAGE_ITEM), arg_text(ARG_STYLE_ELEMENT, ""),
         arg_text(ARG_TEXT, ""), text_arg(ARG_IMAGE_TEXT_4999, text_of(texts[0])),
         text_arg(ARG_IMAGE_TEXT_2953, text_of(texts[1])),
         text_arg(ARG_ITEM_TEXT_2982, text_of(texts[2])),
         text_arg(ARG_ITEM_PASSED, text_of(args[3])),
         arg_int(ARG_ITEM_WIDTH, static_cast<int32_t>(number_of(args[kPictureWidthRecord]))),
         arg_int(ARG_ITEM_HEIGHT, static_cast<int32_t>(number_of(args[kPictureHeightRecord]))),
         arg_text(reference_key, reference, static_cast<uint32_t>(length))});
  }
  // The receiver owns a reference it was handed; one it never got is ours.
  if (s < 0) image_reference_free(reference, length);
  return s;
}

// Document attribute 5083: images go into cells as references.
Status deferred_images(void* self, bool* deferred) {
  *deferred = false;
  void* document = oda_gen(self)->document;
  if (document == nullptr) return ST_OK;
  int32_t value = 0;
  TRY(attribute_int(document, ARG_GENERIC_FLAVOUR, &value));
  *deferred = value != 0;
  return ST_OK;
}

}  // namespace

// 5494: the image a cell's reference names, written now by the host's 5455
// (the parent's, not this driver's), with the kind-7 options whatever the
// size; width, height and kind come back in records 3 to 5.
Status script_oda_resolve_image(void* self, const BindingData* data, int32_t, int32_t count,
                                ArgRecord* args) {
  Resolving r;
  Status s = resolve_parse(count, args, &r);
  if (s < 0) {
    if (args != nullptr && count > 0) resolve_release(args, &r);
    return s;
  }
  PicturePrep p;
  s = prepare(self, &r.kind, r.width, r.height, TaskTexts::None, nullptr, true, &p);
  Status result = s;
  if (s >= 0) {
    result = resolve_parent(self, data, MID_DRIVER_IMAGE_WRITE, args, r);
    args[3] = arg_double(0, r.width);
    args[4] = arg_double(0, r.height);
    args[5] = arg_int(0, r.kind);
  }
  int32_t kind = r.kind;
  const Status restored = restore(p, &kind);
  resolve_release(args, &r);
  if (s < 0) return s;
  return restored < 0 ? restored : result;
}

// 6121: the same through the host's 6119, without option preparation;
// width and height come back in records 3 and 4.
Status script_oda_resolve_image_file(void* self, const BindingData* data, int32_t, int32_t count,
                                     ArgRecord* args) {
  Resolving r;
  Status s = resolve_parse(count, args, &r);
  if (s >= 0) {
    s = resolve_parent(self, data, MID_DRIVER_IMAGE_FILE, args, r);
    if (s >= 0) {
      args[3] = arg_double(0, r.width);
      args[4] = arg_double(0, r.height);
    }
  }
  if (args != nullptr && count > 0) resolve_release(args, &r);
  return s;
}

// 5988: the stored graph a graph reference names, drawn by the document's
// graph method with the reference's placement and the caller's records; a
// reference that does not read is refused and nothing is drawn.
Status script_oda_draw_graph_reference(void* self, const BindingData*, int32_t, int32_t count,
                                       ArgRecord* args) {
  if (args == nullptr || count < 1) return ST_ARG_REJECTED;
  const std::string_view text = text_of(args[0]);
  GraphReference g{};
  TRY(graph_reference_parse(text.data(), static_cast<int32_t>(text.size()), &g));
  GraphReferencePlacement place{g.base,  g.base_length, g.rotation,       g.x, g.y,
                                g.width, g.height,      g.border ? 1 : 0, 0};
  void* document = oda_gen(self)->document;
  if (document == nullptr) return ST_ARG_REJECTED;
  ArgRecord records[7] = {
      arg_text(ARG_GRAPH_LIBRARY, g.library, static_cast<uint32_t>(g.library_length)),
      arg_text(ARG_GRAPH_CATALOG, g.member, static_cast<uint32_t>(g.member_length)),
      arg_pointer(ARG_GRAPH_NAME, &place),
      arg_yesno(ARG_GRAPH_NO_TITLE, g.title),
      arg_yesno(ARG_GRAPH_NO_FOOT, g.footnote),
      arg_yesno(ARG_GRAPH_1793, false),
      arg_ref(ARG_MORE, args, static_cast<uint64_t>(count))};
  return invoke_method(document, nullptr, MID_STORED_GRAPH_IMAGE, 7, records);
}

// 6114: a picture the output cannot show, placed as an EMF image file: its
// size in output units shrunk (both sides alike) into the top frame, in
// pixels at 96 dpi, the file made by the host (6122), written by the
// parent and placed as an image item.
Status script_oda_place_emf(void* self, const BindingData* data, int32_t number, int32_t count,
                            ArgRecord* args) {
  if (args == nullptr || count < 1) return ST_ARG_REJECTED;
  const ArgRecord* width = arg_find(count, args, ARG_PICTURE_WIDTH, 1);
  const ArgRecord* height = arg_find(count, args, ARG_PICTURE_HEIGHT, 1);
  const ArgRecord* object = arg_find(count, args, ARG_PICTURE_OBJECT, 1);
  LengthRecord w{}, h{};
  if (!requested_length(width, &w) || !requested_length(height, &h) || w.value == 0 ||
      h.value == 0) {
    host_message_issue(580, 1118, 0, nullptr);
    return ST_OK;
  }
  GendocOdaPart* g = oda_gen(self);
  int32_t frame[2] = {0, 0};
  TRY(oda_frame_ints(oda_tagset(self)->viewport_stack, {ATTR_VP_HEIGHT, ATTR_VP_WIDTH}, frame));
  double ch = 0, cw = 0;
  TRY(length_units(g->document, *height, frame[0], &ch));
  TRY(length_units(g->document, *width, frame[1], &cw));
  if ((ch > frame[0] || cw > frame[1]) && ch > 0 && cw > 0) {
    const double f = std::min(frame[0] / ch, frame[1] / cw);
    ch = std::floor(ch * f);
    cw = std::floor(cw * f);
  }
  const double scale = oda_tagset(self)->scale;
  const double divisor = scale == 1.0 || scale == 0 ? kEmfPointDivisor : scale;
  const double px_width = cw / divisor * kEmfDpi;
  const double px_height = ch / divisor * kEmfDpi;
  char name[kPictureOptionSize] = {};
  char fileref[kPictureOptionSize] = {};
  ArgRecord make[3] = {arg_text(ARG_PICTURE_KIND, kEmfType), arg_text(ARG_IMAGE_TEXT_4999, name, 0),
                       arg_text(ARG_PICTURE_FILEREF, fileref, 0)};
  TRY(object_call(self, MID_MAKE_IMAGE_FILE, 3, make));
  const std::string made_name(text_of(make[1]).substr(0, sizeof name - 1));
  std::string made_ref(text_of(make[2]).substr(0, kFilerefLength));
  const std::string_view source = text_of(args[0]);
  ArgRecord write[5] = {
      arg_text(ARG_PICTURE_BASE, source.data(), static_cast<uint32_t>(source.size())),
      arg_text(ARG_IMAGE_TEXT_4999, made_name.c_str()), arg_int(ARG_PICTURE_KIND, 1),
      arg_double(ARG_PICTURE_WIDTH, px_width), arg_double(ARG_PICTURE_HEIGHT, px_height)};
  TRY(parent_call(self, data, number, 5, write));
  return oda_self_call(
      self, MID_IMAGE_ITEM,
      {arg_int(ARG_TABLE_KIND, TABLE_KIND_IMAGE_ITEM), arg_text(ARG_STYLE_ELEMENT, ""),
       arg_text(ARG_TEXT, ""), arg_text(ARG_IMAGE_TEXT_4999, made_name.c_str()),
       arg_text(ARG_IMAGE_TEXT_2953, kEmfType), arg_text(ARG_PICTURE_FILEREF, made_ref.c_str()),
       arg_int(ARG_ITEM_WIDTH, static_cast<int32_t>(px_width)),
       arg_int(ARG_ITEM_HEIGHT, static_cast<int32_t>(px_height)),
       arg_double(ARG_IMAGE_X_RESOLUTION, kEmfDpi), arg_double(ARG_IMAGE_Y_RESOLUTION, kEmfDpi),
       arg_int(ARG_ITEM_SCALED, 1),
       arg_object(ARG_PICTURE_OBJECT, object != nullptr ? object->as_ptr() : nullptr)});
}

// 422: a graph whose view name is the workbook graph view goes on only to a
// workbook output type.
Status script_oda_add_graph(void* self, const BindingData* data, int32_t number, int32_t count,
                            ArgRecord* args) {
  void* item = nullptr;
  if (args != nullptr && count > 0 && (args[0].type == AT_OBJECT || args[0].type == AT_HANDLE)) {
    item = args[0].as_ptr();
  }
  std::string view;
  TRY(graph_view_name(item, &view));
  std::string_view output_type;
  void* tagset = oda_tagset(self)->tagset;
  if (tagset != nullptr) TRY(oda_setting_text(tagset, ARG_OUTPUT_TYPE, &output_type));
  const std::string_view workbook = kWorkbookOutputType;
  if (equal_nocase(view, kWorkbookGraphView) &&
      !(output_type.size() >= workbook.size() &&
        equal_nocase(output_type.substr(0, workbook.size()), workbook))) {
    return ST_OK;
  }
  return parent_call(self, data, number, count, args);
}

// 4748: an image file the tagset writes inline is not added to the output.
Status script_oda_add_file(void* self, const BindingData* data, int32_t number, int32_t count,
                           ArgRecord* args) {
  std::string_view type;
  for (int32_t i = 0; args != nullptr && i < count; ++i) {
    if (args[i].key == ARG_OUTPUT_CONTENT_TYPE) type = text_of(args[i]);
  }
  const std::string_view prefix = kImagePrefix;
  void* tagset = oda_tagset(self)->tagset;
  if (type.size() > prefix.size() && type.substr(0, prefix.size()) == prefix && tagset != nullptr) {
    ArgRecord settings[2] = {arg_empty(ARG_SVG_INLINE, AT_TEXT),
                             arg_empty(ARG_IMAGE_INLINE, AT_TEXT)};
    // A failed read leaves both settings empty: the file goes on.
    if (invoke_method(tagset, nullptr, MID_TAGSET_GET, 2, settings) < 0) {
      settings[0] = arg_empty(ARG_SVG_INLINE, AT_TEXT);
      settings[1] = arg_empty(ARG_IMAGE_INLINE, AT_TEXT);
    }
    const bool svg = type.size() == kSvgTypeLength && type.substr(6) == kSvgEnd;
    if ((text_of(settings[0]) == kInline && svg) || text_of(settings[1]) == kInline) {
      return ST_OK;
    }
  }
  return parent_call(self, data, number, count, args);
}

// 5455: the image written now by the parent, with the host options its
// kind asks for.
Status script_oda_write_image(void* self, const BindingData* data, int32_t number, int32_t count,
                              ArgRecord* args) {
  bool deferred = false;
  TRY(deferred_images(self, &deferred));
  if (!deferred) return write_direct(self, data, number, count, args, TaskTexts::HostTask);
  const Status s = write_deferred(self, count, args, ARG_ITEM_REFERENCE);
  if (s >= 0 && args != nullptr && count >= kPictureRecords && !text_of(args[1]).empty()) {
    oda_own(self)->graph_items_deferred = 1;
  }
  return s;
}

// 6119: as 5455, with option 4508 from record 6's string value.
Status script_oda_write_image_file(void* self, const BindingData* data, int32_t number,
                                   int32_t count, ArgRecord* args) {
  bool deferred = false;
  TRY(deferred_images(self, &deferred));
  if (deferred) return write_deferred(self, count, args, ARG_ITEM_FILE_REFERENCE);
  return write_direct(self, data, number, count, args, TaskTexts::StringValue);
}

}  // namespace qor::script
