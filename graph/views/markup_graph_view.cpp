// MARKUP.GRAPH_VIEW: the graph view of tagset documents of kinds 28 and 43.
// Its set-up runs the parent's device choice and file preparation before
// the parent's set-up and names the destination "XML"; its final write has
// the image made and the accessible document generated; its hooks give
// report tagsets server-side images, image maps and the registration of
// image files.
#include "graph/views/markup_graph_view.h"

#include <cstring>
#include <string_view>

#include "common/abi/document.h"
#include "common/abi/graph_view.h"
#include "common/abi/script_template.h"
#include "common/abi/vocabulary.h"
#include "common/class_define.h"
#include "common/graph_options.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "graph/graph_classes.h"
#include "graph/views/graph_view.h"
#include "graph/views/temp_fileref.h"

namespace qor::graph {
namespace {

// The report tagset whose control devices become image devices, with and
// without its library.
constexpr std::string_view kReportTagset = "TAGSETS.RADIDEDUD_HTML";
constexpr std::string_view kReportTagsetShort = "RADIDEDUD_HTML";
// The report tagsets that get a map file: "RADIDEDUD" and a level of at
// least 12 after it.
constexpr std::string_view kReportStem = "RADIDEDUD";
// Checked only when characters follow the stem, so a tagset named by the bare stem passes without
// a level.
constexpr int32_t kReportMapLevel = 12;
// The stem takes nine characters, which leaves at most three for the level. RADIDEDUD_HTML has
// fourteen and so falls outside this limit.
constexpr int32_t kReportPartMax = 12;
constexpr char kImageControlDevice[] = "ACTXIMG ";
constexpr Status ST_VIEW_WRITE_FAILED = static_cast<Status>(0x80000000u);

// The cast relies on the instance having been allocated with the size given in the class
// specification at the end, so it must be used only on views of this class.
MarkupGraphViewInstance* markup_instance(void* view) {
  return reinterpret_cast<MarkupGraphViewInstance*>(graph_view_instance(view));
}

// The record carries the key and expected type in and the value out. A null object is turned into
// a failure status here, so callers need no check of their own.
Status read_attribute(void* object, ArgRecord* r) {
  if (object == nullptr) return ST_ARG_REJECTED;
  return object_get_attributes(object, 1, r);
}

// The result borrows the record's text and is not a copy, so it must not be used after that text
// is gone. A record of another type or with null text gives an empty view.
std::string_view text_of(const ArgRecord& r) {
  return r.type == AT_TEXT && r.text() != nullptr ? std::string_view(r.text(), r.text_length())
                                                  : std::string_view();
}

bool is_markup_kind(int32_t kind) {
  return kind == kOutputKindClient || kind == kOutputKindMarkup;
}

// Each step runs only if the one before it succeeded. The document kind is stored before it is
// tested because the write and image methods read it later; for kinds other than the two handled
// here, set-up ends with success and the parent's set-up is not run.
Status view_init(void* view, const BindingData* data, int32_t number, int32_t count,
                 ArgRecord* args) {
  MarkupGraphViewInstance* m = markup_instance(view);
  GendocGraphViewPart& g = m->gendoc_view.gendoc;
  Status s = invoke_method(view, nullptr, MID_GV_CHOOSE_DEVICE, 0, nullptr);
  if (s < 0) return s;
  ArgRecord kind = arg_empty(DOC_KIND, AT_INT);
  if ((s = read_attribute(g.output_document, &kind)) < 0) return s;
  m->markup_document_kind = kind.as_int();
  if (!is_markup_kind(m->markup_document_kind)) return ST_OK;
  ArgRecord body = arg_empty(DOC_BODY_STREAM, AT_OBJECT);
  if ((s = read_attribute(g.output_document, &body)) < 0) return s;
  ArgRecord prepare[2] = {arg_int(ARG_MAIN, m->markup_document_kind),
                          arg_object(DOC_BODY_STREAM, body.as_ptr())};
  if ((s = invoke_method(view, nullptr, MID_GV_PREPARE_FILES, 2, prepare)) < 0) return s;
  if ((s = invoke_method(view, nullptr, MID_GV_REGISTER_OUTPUT, 0, nullptr)) < 0) return s;
  // Set before the parent call below, so that the parent's set-up already finds the destination in
  // place.
  ArgRecord destination = arg_text(GV_DESTINATION, "XML");
  if ((s = object_set_attributes(view, 1, &destination)) < 0) return s;
  return invoke_method(view, data->parent, number, count, args);
}

// Wrapping view_init keeps the closing trace on every path, since that function has many early
// returns.
Status markup_view_init(void* view, const BindingData* data, int32_t number, int32_t count,
                        ArgRecord* args) {
  graph_view_trace(view, number, "Entered.");
  const Status s = view_init(view, data, number, count, args);
  graph_view_trace(view, number, "Exited.");
  return s;
}

// The image and the accessible document of the final write.
Status finish_graph(void* view) {
  GendocGraphViewPart& g = markup_instance(view)->gendoc_view.gendoc;
  Status s = ST_OK;
  // The call carries no arguments because markup_make_image supplies the document kind itself. A
  // failure here returns before the accessible document is touched.
  if (g.image_mode == 1 && (s = invoke_method(view, nullptr, MID_MAKE_IMAGE, 0, nullptr)) < 0) {
    return s;
  }
  if (g.accessible_document == nullptr) return s;
  // The output document is flushed before the accessible one is asked to generate. The same record
  // then serves to flush the accessible document before it is destroyed.
  ArgRecord flush = arg_int(ARG_FLUSH_ALL, 1);
  if ((s = invoke_method(g.output_document, nullptr, MID_FLUSH, 1, &flush)) < 0) return s;
  ArgRecord generate[2] = {arg_text(ARG_MAIN, "Generate"), arg_int(ARG_ONE_CALL, 1)};
  if ((s = invoke_method(g.accessible_document, nullptr, MID_EVENT, 2, generate)) < 0) return s;
  if ((s = invoke_method(g.accessible_document, nullptr, MID_FLUSH, 1, &flush)) < 0) return s;
  s = destroy_object(g.accessible_document);
  // Cleared even when destruction reports a failure, so a later final write cannot reach the
  // destroyed object. The earlier returns leave the pointer set.
  g.accessible_document = nullptr;
  return s;
}

Status markup_view_write(void* view, const BindingData* data, int32_t number, int32_t count,
                         ArgRecord* args) {
  graph_view_trace(view, number, "Entered.");
  MarkupGraphViewInstance* m = markup_instance(view);
  GendocGraphViewPart& g = m->gendoc_view.gendoc;
  Status result = ST_OK;
  if (is_markup_kind(m->markup_document_kind)) {
    invoke_method(view, data->parent, number, count, args);
  }
  // The third argument marks the last write. With fewer than three arguments the call counts as an
  // ordinary write and nothing is finished or freed.
  const bool final_call = count >= 3 && args != nullptr && args[2].as_int() != 0;
  if (final_call) {
    const Status s = finish_graph(view);
    if (s < 0) {
      // The specific status goes to the host's report, while the caller gets only the general
      // write failure. Control then continues, so the temporary file reference is released after a
      // failure too.
      host_status_report(nullptr, s);
      result = ST_VIEW_WRITE_FAILED;
    }
    // The stored reference is eight characters without a guaranteed terminator; the ninth byte
    // stays zero and ends the string. An empty name, or one the host's check does not confirm, is
    // not freed.
    char name[9] = {};
    std::memcpy(name, g.temp_fileref, 8);
    if (name[0] != '\0' && host_fileref_check(name) == ST_OK) host_fileref_free(name);
  }
  graph_view_trace(view, number, "Exited.");
  return result;
}

// Incoming arguments are dropped and replaced by one record with the stored kind, which is the
// form the parent method receives.
Status markup_make_image(void* view, const BindingData* data, int32_t number, int32_t, ArgRecord*) {
  ArgRecord kind = arg_int(ARG_MAIN, markup_instance(view)->markup_document_kind);
  return invoke_method(view, data->parent, number, 1, &kind);
}

// The output document's tagset name, upper case, into `out`.
Status tagset_name(void* view, char* out, int32_t size, int32_t* length) {
  GendocGraphViewPart& g = markup_instance(view)->gendoc_view.gendoc;
  ArgRecord name = arg_empty(DOC_TAGSET_NAME, AT_TEXT);
  *length = 0;
  const Status s = read_attribute(g.output_document, &name);
  if (s < 0) return s;
  const std::string_view text = text_of(name);
  *length = static_cast<int32_t>(std::min<size_t>(text.size(), static_cast<size_t>(size)));
  // No terminator is added, so callers must go by the length. A name longer than the buffer is
  // cut: 70 characters with a size of 64 give a length of 64.
  std::memcpy(out, text.data(), static_cast<size_t>(*length));
  host_text_upper(out, *length);
  return s;
}

// 6185: the report tagset turns control devices into image devices.
Status markup_adjust_device(void* view, const BindingData*, int32_t, int32_t, ArgRecord*) {
  // The longer name compared below has 22 characters, so a name cut at 64 cannot match by
  // accident.
  char name[64];
  int32_t length = 0;
  const Status s = tagset_name(view, name, sizeof name, &length);
  if (s < 0) return s;
  const std::string_view tagset(name, static_cast<size_t>(length));
  if (tagset != kReportTagset && tagset != kReportTagsetShort) return s;
  // A reference, so the assignments below change the view's own device. Devices other than the two
  // tested keep their value.
  int32_t& device = markup_instance(view)->gendoc_view.base.device_class;
  if (device == kDeviceClientApplet) {
    device = kDeviceServerApplication;
  } else if (device == kDeviceClientControl) {
    // The helper is chosen only if the image control device can be looked up; otherwise the server
    // application takes its place.
    device = device_class_lookup(kImageControlDevice) != 0 ? kDeviceServerHelper
                                                           : kDeviceServerApplication;
  }
  return s;
}

// 6164: a map file for the report tagsets of a high enough level.
Status markup_map_file(void* view, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  if (count < 1 || args == nullptr) return ST_ARG_REJECTED;
  // Cleared first, keeping the key, so that each early return leaves a null path, meaning no map
  // file.
  args[0] = arg_string(args[0].key, nullptr);
  GendocGraphViewPart& g = markup_instance(view)->gendoc_view.gendoc;
  ArgRecord name = arg_empty(DOC_TAGSET_NAME, AT_TEXT);
  Status s = read_attribute(g.output_document, &name);
  if (s < 0) return s;
  const std::string_view text = text_of(name);
  if (text.empty()) return ST_OK;
  // Only the part after the first dot is judged: TAGSETS.RADIDEDUD12 becomes RADIDEDUD12, and a
  // name without a dot is taken whole.
  const size_t dot = text.find('.');
  const std::string_view part = dot == std::string_view::npos ? text : text.substr(dot + 1);
  // The length test must come first, because the comparison reads nine characters of the part. A
  // comparison result of zero means the texts differ.
  if (part.size() < kReportStem.size() || part.size() > static_cast<size_t>(kReportPartMax) ||
      host_text_equal_nocase(part.data(), static_cast<int32_t>(kReportStem.size()),
                             kReportStem.data(), static_cast<int32_t>(kReportStem.size())) == 0) {
    return ST_OK;
  }
  if (part.size() > kReportStem.size()) {
    const std::string_view level = part.substr(kReportStem.size());
    int32_t consumed = 0;
    int32_t value = 0;
    s = host_text_to_int(level.data(), static_cast<int32_t>(level.size()), 0, &consumed, &value);
    // The whole remainder must be a number. RADIDEDUD12 gives 12 and goes on, RADIDEDUD9 gives 9
    // and ends without a map file, and a level such as 1X is an error instead of being read as 1.
    if (s >= 0 && consumed != static_cast<int32_t>(level.size())) s = ST_ARG_REJECTED;
    if (s < 0) return s;
    if (value < kReportMapLevel) return ST_OK;
  }
  TempFileInfo info{};
  // The reference field passed here is the one markup_map_name_length later inspects and edits.
  s = make_temp_fileref(nullptr, "MAP     ", g.aux_fileref, &info);
  if (s >= 0 && info.path != nullptr) {
    args[0] = arg_string(
        args[0].key, host_string_new(nullptr, info.path, static_cast<uint32_t>(info.path_length)));
  }
  return s;
}

// 5475: the image file is registered with the output document's owner.
Status markup_image_stream_opened(void* view, const BindingData*, int32_t, int32_t count,
                                  ArgRecord* args) {
  GendocGraphViewPart& g = markup_instance(view)->gendoc_view.gendoc;
  ArgRecord owner = arg_empty(DOC_IMAGE_REGISTRY, AT_OBJECT);
  const Status s = read_attribute(g.output_document, &owner);
  if (s < 0) return s;
  // A document without a registry is normal and ends with success, with nothing registered.
  if (owner.as_ptr() == nullptr) return ST_OK;
  ArgRecord path = arg_empty(ARG_STREAM_PATH, AT_TEXT);
  void* stream = count >= 1 && args != nullptr ? args[0].as_ptr() : nullptr;
  // A missing stream or an unreadable path does not stop the registration; the image is then
  // entered with an empty file name.
  if (stream == nullptr || read_attribute(stream, &path) < 0) path = arg_text(ARG_STREAM_PATH, "");
  const std::string_view file = text_of(path);
  ArgRecord entry[2] = {
      arg_int(ARG_REGISTER_FLAG, 1),
      arg_text(ARG_IMAGE_FILE_NAME, file.data(), static_cast<uint32_t>(file.size()))};
  return invoke_method(owner.as_ptr(), nullptr, MID_IMAGE_REGISTER, 2, entry);
}

// 6169: a map file reference named with a leading "#" is named without it.
Status markup_map_name_length(void* view, const BindingData*, int32_t, int32_t count,
                              ArgRecord* args) {
  char* reference = markup_instance(view)->gendoc_view.gendoc.aux_fileref;
  if (reference[0] != '#') return ST_OK;
  // The regions overlap, hence memmove. The field keeps its eight characters: "#ABCDEFG" becomes
  // "ABCDEFG ", and the reported length is 7.
  std::memmove(reference, reference + 1, 7);
  reference[7] = ' ';
  if (count >= 1 && args != nullptr) args[0] = arg_int(args[0].key, 7);
  return ST_OK;
}

constexpr MethodSpec kMethods[] = {
    {MID_VIEW_INIT, &markup_view_init},
    {MID_VIEW_WRITE, &markup_view_write},
    {MID_MAKE_IMAGE, &markup_make_image},
    {MID_GV_MAP_PATH, &markup_map_file},
    {MID_GV_DEVICE_HOOK, &markup_adjust_device},
    {MID_GV_IMAGE_STREAM, &markup_image_stream_opened},
    {MID_GV_MAP_NAME_LENGTH, &markup_map_name_length},
};
// Adding or removing a row above fails the build until this count is changed with it.
static_assert(row_count(kMethods) == 7, "the markup graph view has seven slots");

}  // namespace

// The instance size has to cover the markup fields as well as the inherited part, because the
// methods reach both through markup_instance.
Status markup_graph_view_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "MARKUP",
                                      .class_name = "GRAPH_VIEW",
                                      .parent = "GENDOC.GRAPH_VIEW",
                                      .module_text = kModuleText,
                                      .methods = kMethods,
                                      .method_count = row_count(kMethods),
                                      .instance_size = kMarkupGraphViewSize};
  return class_define(request, kSpec);
}

}  // namespace qor::graph
