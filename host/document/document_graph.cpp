// The generic document's graph renderer behind 5729: the graph the host
// holds for the document is drawn as a real image file in the output
// folder (or into the temporary file a reference names), one map area per
// bar reported through the caller's collector, and its answers written back.
#include <cstring>
#include <filesystem>
#include <string>

#include "common/abi/event_record.h"
#include "common/abi/media.h"
#include "common/abi/script_oda.h"
#include "common/abi/script_template.h"
#include "common/invoke.h"
#include "host/document/document.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/media/graph_render.h"
#include "host/services.h"

namespace qor::host {
namespace {

constexpr int kGraphWidth = 400;
constexpr int kGraphHeight = 300;

// A text answer into the caller's buffer record (its length the room).
void answer_text(ArgRecord* r, std::string_view text) {
  if (r == nullptr || r->type != AT_TEXT || r->address == nullptr) return;
  const size_t n = std::min<size_t>(text.size(), r->text_length());
  std::memcpy(const_cast<char*>(r->text()), text.data(), n);
  *r = arg_text(r->key, r->text(), static_cast<uint32_t>(n));
}

// The first base name "graph", "graph1", ... free in the folder.
std::string free_base(const std::string& folder, const char* type) {
  for (int i = 0; i < 10000; ++i) {
    const std::string base = i == 0 ? "graph" : "graph" + std::to_string(i);
    if (!std::filesystem::exists(folder + "/" + base + "." + type)) return base;
  }
  return "graph";
}

// Reports the areas through the collector's callback, in bar order.
Status report_areas(const ArgRecord* collector_record, const std::vector<GraphArea>& areas) {
  if (collector_record == nullptr || collector_record->as_ptr() == nullptr) return ST_OK;
  auto* collector = static_cast<MapCollector*>(collector_record->as_ptr());
  auto fn = reinterpret_cast<MapAreaCollect>(callback_function(collector->callback));
  if (fn == nullptr) return ST_OK;
  for (const GraphArea& a : areas) {
    MapAreaRecord r{};
    r.point_count = 2;
    r.points[0] = a.x0;
    r.points[1] = a.y0;
    r.points[2] = a.x1;
    r.points[3] = a.y1;
    r.text_length = static_cast<double>(a.text.size());
    r.text = a.text.c_str();
    std::memcpy(r.shape, "RECT", 4);
    r.collector = collector;
    if (fn(&r) < 0) return ST_NO_MEMORY;
  }
  return ST_OK;
}

}  // namespace

namespace {

// Draws `graph` and answers: {772: out text}, {774: out text (8)}, {2982:
// description record}, {1012: path} or {526: temporary reference}, {278,
// 924: out doubles}, {4911: out}, {773: collector}, {6788: out}; for stored
// graphs also {4958: out}, {3405, 3406: out doubles} and {5964: out (8)}.
Status render_answering(void* object, const GraphDescription& graph, int32_t count,
                        ArgRecord* args) {
  GenericDocumentPart* part = document_part(object);
  std::string_view device;
  if (part->owner != nullptr) {
    ArgRecord d = arg_empty(ARG_DEVICE, AT_TEXT);
    if (object_get_attributes(part->owner, 1, &d) >= 0) record_text(&d, &device);
  }
  while (!device.empty() && device.back() == ' ') device.remove_suffix(1);
  const GraphFormat format = graph_format_of(device);
  const char* type = graph_format_type(format);
  std::string file, base;
  std::string_view temp_ref, path;
  if (record_text(arg_find(count, args, ARG_FILE_REF), &temp_ref) && !temp_ref.empty()) {
    std::string name(temp_ref.substr(0, kFilerefNameLength));
    if (!fileref_get(name, &file)) {
      host_message(990, 462, {name});
      return ST_NOT_FOUND;
    }
    base = std::filesystem::path(file).filename().string();
  } else {
    record_text(arg_find(count, args, ARG_OUTPUT_PATH), &path);
    const std::string folder(path.empty() ? document_output_folder() : std::string(path));
    base = free_base(folder, type);
    file = folder + "/" + base + "." + type;
  }
  std::vector<GraphArea> areas;
  std::string error;
  if (!graph_render(graph, format, file, kGraphWidth, kGraphHeight, &areas, &error)) {
    host_message(990, 466, {graph.title, error});
    return ST_STORE_IO;
  }
  answer_text(arg_find(count, args, ARG_MEDIA_SOURCE), base);
  if (ArgRecord* member = arg_find(count, args, ARG_OUTPUT_MEMBER)) {
    char padded[kFilerefNameLength];
    std::memset(padded, ' ', sizeof padded);
    std::memcpy(padded, type, std::strlen(type));
    answer_text(member, std::string_view(padded, sizeof padded));
  }
  if (ArgRecord* r = arg_find(count, args, ARG_ALT_TEXT); r != nullptr && r->as_ptr() != nullptr) {
    auto* d = static_cast<GraphDescriptionText*>(r->as_ptr());
    d->length = static_cast<uint16_t>(std::min(graph.title.size(), sizeof d->text));
    std::memcpy(d->text, graph.title.data(), d->length);
  }
  if (ArgRecord* r = arg_find(count, args, EVK_WIDTH)) *r = arg_double(r->key, kGraphWidth);
  if (ArgRecord* r = arg_find(count, args, ARG_IMAGE_HEIGHT)) *r = arg_double(r->key, kGraphHeight);
  if (ArgRecord* r = arg_find(count, args, ARG_PHYSICAL_PATH)) *r = arg_int(r->key, 0);
  if (ArgRecord* r = arg_find(count, args, ARG_GRAPH_BORDER)) {
    *r = arg_int(r->key, graph.border ? 1 : 0);
  }
  for (int16_t key : {ARG_GRAPH_ANSWER_4958}) {
    if (ArgRecord* r = arg_find(count, args, key)) *r = arg_int(key, 0);
  }
  for (int16_t key : {ARG_GRAPH_ANSWER_3405, ARG_GRAPH_ANSWER_3406}) {
    if (ArgRecord* r = arg_find(count, args, key)) *r = arg_double(key, 0);
  }
  answer_text(arg_find(count, args, ARG_GRAPH_TEMP_REF), std::string(kFilerefNameLength, ' '));
  return report_areas(arg_find(count, args, ARG_IMAGE_EXTRA), areas);
}

// Whether a stored graph goes to the owner's image method: the owner is a
// script driver (it places images in workbooks), the caller passed its own
// records on (5083 set, among them or their continuations, where a cell's
// records travel under 174; the last one wins) and gave no file reference,
// path or out record to draw into.
bool image_handed_over(void* owner, int32_t count, ArgRecord* args) {
  const char *family = nullptr, *name = nullptr;
  int32_t family_length = 0, name_length = 0;
  if (owner == nullptr ||
      hostimpl::host_object_class_name(owner, &family, &family_length, &name, &name_length) < 0 ||
      std::string_view(family, static_cast<size_t>(family_length)) != "SCRIPT") {
    return false;
  }
  for (int16_t key : {ARG_FILE_REF, ARG_OUTPUT_PATH, ARG_MEDIA_SOURCE}) {
    if (arg_find(count, args, key) != nullptr) return false;
  }
  bool serve = false;
  ArgScan scan(count, args);
  for (const ArgRecord* a = scan.next(); a != nullptr; a = scan.next()) {
    if (a->key == ARG_PARENT_GRAPH && a->type == AT_INT) serve = a->as_int() != 0;
  }
  return serve;
}

// A stored graph drawn for a caller that passed its own records on (5083
// set: no out records say where the image went): the image is drawn into a
// temporary file and handed to the owner's image method (5455) with the
// seven picture records, the graph's name as the base text and the graph
// kind, so the driver writes it now or places it as an image item. The
// driver's image item is resolved when it is made, so the temporary file is
// removed when the call returns.
Status stored_graph_hand_over(void* owner, const std::string& name, const GraphDescription& graph) {
  std::string reference, file;
  if (!temporary_fileref_make(".png", &reference, &file)) {
    host_message(990, 461, {name});
    return ST_STORE_IO;
  }
  std::vector<GraphArea> areas;
  std::string error;
  Status s = ST_OK;
  if (!graph_render(graph, GraphFormat::Png, file, kGraphWidth, kGraphHeight, &areas, &error)) {
    host_message(990, 466, {graph.title, error});
    s = ST_STORE_IO;
  } else {
    ArgRecord picture[kPictureRecords] = {
        arg_text(ARG_PICTURE_FILEREF, reference.data(), static_cast<uint32_t>(reference.size())),
        arg_text(ARG_PICTURE_BASE, name.data(), static_cast<uint32_t>(name.size())),
        arg_text(ARG_IMAGE_TEXT_4999, "", 0),
        arg_text(ARG_PICTURE_PASSED, graph.title.data(), static_cast<uint32_t>(graph.title.size())),
        arg_int(ARG_PICTURE_KIND, kPictureKindDevice),
        arg_double(ARG_PICTURE_WIDTH, kGraphWidth),
        arg_double(ARG_PICTURE_HEIGHT, kGraphHeight)};
    s = invoke_method(owner, nullptr, MID_DRIVER_IMAGE_WRITE, kPictureRecords, picture);
  }
  if (hostimpl::host_fileref_check(reference.c_str()) == ST_OK) {
    hostimpl::host_fileref_free(reference.c_str());
  }
  return s;
}

}  // namespace

// 5729: the graph the host holds for the document.
Status document_graph_image(void* object, const BindingData*, int32_t, int32_t count,
                            ArgRecord* args) {
  GraphDescription graph;
  document_part(object)->graph_pending = 0;
  if (GraphRendererOverride renderer = graph_renderer_current()) {
    return renderer(object, count, args);
  }
  if (!graph_pending_take(object, &graph)) return ST_OK;
  return render_answering(object, graph, count, args);
}

// 1786: the stored graph {305: library}, {306: catalog}, {1787: entry}.
Status document_stored_graph_image(void* object, const BindingData*, int32_t, int32_t count,
                                   ArgRecord* args) {
  std::string name;
  for (int16_t key : {ARG_GRAPH_LIBRARY, ARG_GRAPH_CATALOG, ARG_GRAPH_ENTRY}) {
    std::string_view level;
    record_text(arg_find(count, args, key), &level);
    while (!level.empty() && level.back() == ' ') level.remove_suffix(1);
    if (level.empty()) continue;
    if (!name.empty()) name += ".";
    name += level;
  }
  GraphDescription graph;
  if (!graph_stored_get(name, &graph)) {
    host_message(990, 466, {name, "no graph is stored under that name"});
    return ST_NOT_FOUND;
  }
  void* owner = document_part(object)->owner;
  if (image_handed_over(owner, count, args)) return stored_graph_hand_over(owner, name, graph);
  return render_answering(object, graph, count, args);
}

}  // namespace qor::host
