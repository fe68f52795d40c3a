// A graph image in a markup document (5729): the generic document renders
// the graph it holds into an image file and reports its clickable areas to
// a collector; the document writes "output_object", the alignment, the
// border, the image map and the image itself (809).
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "common/abi/colour.h"
#include "common/abi/event_record.h"
#include "common/abi/media.h"
#include "common/abi/output.h"
#include "common/abi/package_template.h"
#include "common/abi/script_template.h"
#include "common/colour.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "tagset/document/tagset_document.h"
#include "tagset/document/tagset_document_fire.h"

namespace qor::tagset {

namespace {

constexpr uint32_t kNodeFlags = 0x2006;
constexpr uint32_t kTextFlags = 0x2004;
constexpr int32_t kMapBaseLimit = 16;
constexpr int32_t kMapNameField = 20;

// The collector's callback: a node for each area, newest first. The point
// count is checked before anything is copied.
Status map_area_collect(const MapAreaRecord* area) {
  if (area == nullptr || area->collector == nullptr) return kMapAreaNoMemory;
  auto* c = static_cast<MapCollector*>(area->collector);
  const double n = area->point_count;
  if (!(n >= 0 && n <= kMapAreaPointLimit) || !(area->text_length >= 0) ||
      area->text_length > 65535) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%g", n);
    message_issue(990, 465, {TextInsert{digits, static_cast<uint32_t>(std::strlen(digits)), 0}});
    return ST_OK;
  }
  const int32_t count = static_cast<int32_t>(n);
  const int32_t length = static_cast<int32_t>(area->text_length);
  const uint64_t size = 32 + 16 * static_cast<uint64_t>(count);
  auto* node = static_cast<MapAreaNode*>(pool_alloc(c->allocator, size, kNodeFlags));
  char* text = node != nullptr
                   ? static_cast<char*>(pool_alloc(c->allocator, length + 1, kTextFlags))
                   : nullptr;
  if (node == nullptr || text == nullptr) {
    if (node != nullptr) pool_free(c->allocator, node, size, kNodeFlags);
    return kMapAreaNoMemory;
  }
  if (length > 0 && area->text != nullptr) std::memcpy(text, area->text, length);
  text[length] = '\0';
  node->text = text;
  node->text_length = length;
  std::memcpy(node->shape, area->shape, 4);
  node->count = count;
  std::memcpy(node->points, area->points, 16 * static_cast<size_t>(count));
  node->next = c->head;
  c->head = node;
  return ST_OK;
}

void nodes_free(MapCollector* c) {
  while (c->head != nullptr) {
    MapAreaNode* next = c->head->next;
    pool_free(c->allocator, c->head->text, static_cast<uint64_t>(c->head->text_length) + 1,
              kTextFlags);
    pool_free(c->allocator, c->head, 32 + 16 * static_cast<uint64_t>(c->head->count), kNodeFlags);
    c->head = next;
  }
}

// The image map: 992, one 994 per node in list order, 993.
Status write_map(void* self, const MapCollector& c, std::string_view name) {
  ArgRecord start = text_arg(ARG_NAME, name);
  TRY(invoke_method(self, nullptr, MID_MAP_START, 1, &start));
  for (const MapAreaNode* n = c.head; n != nullptr; n = n->next) {
    ArgRecord area[4] = {text_arg(ARG_MAP_SHAPE, std::string_view(n->shape, 4)),
                         arg_pointer(ARG_MAP_COORDS, const_cast<double*>(n->points)),
                         arg_int(ARG_MAP_POINTS, n->count),
                         text_arg(ARG_MAP_TEXT, std::string_view(n->text, n->text_length))};
    TRY(invoke_method(self, nullptr, MID_MAP_AREA, 4, area));
  }
  return invoke_method(self, nullptr, MID_MAP_END, 0, nullptr);
}

// The border: white unless GSTYLE leaves the colour to the style.
Status border_start(void* self, MarkupColour* colour) {
  if (host_option_get_flag("GSTYLE", 0) != 0) {
    return fire_named(self, "graph_border",
                      {text_arg(ARG_STYLE_ELEMENT, "graph"), arg_int(ARG_STYLE_FLAG, 1)});
  }
  char name[16];
  blank_pad_copy("CXFFFFFF", 8, name, 16);
  ResolvedColour resolved{};
  graph_colour_resolve(name, &resolved, 16);
  *colour = MarkupColour{};
  std::memcpy(colour->bytes, resolved.rgba, 4);
  char hash[8];
  std::snprintf(hash, sizeof hash, "#%02X%02X%02X", resolved.rgba[0], resolved.rgba[1],
                resolved.rgba[2]);
  std::memcpy(colour->hash, hash, sizeof colour->hash);
  return fire_named(self, "graph_border",
                    {text_arg(ARG_STYLE_ELEMENT, "graph"), arg_pointer(ARG_BORDER_COLOUR, colour),
                     arg_int(ARG_STYLE_FLAG, 1)});
}

struct GraphCall {
  MapCollector collector{};
  char temp_ref[kFilerefNameLength];
  bool temp = false;
};

Status graph_body(void* self, const BindingData* data, GraphCall* call) {
  GenericDocumentPart* g = doc_generic(self);
  void* owner = g->owner;
  std::string_view texts[4];
  int32_t kind = 0, kind2 = 0;
  if (owner != nullptr) {
    TRY(owner_texts(owner, {ARG_OUTPUT_PATH, ARG_DEVICE, ARG_OUTPUT_PATH_2}, texts));
    TRY(owner_int(owner, ARG_OUTPUT_KIND, &kind));
    if (kind == 0) TRY(owner_int(owner, ARG_OUTPUT_KIND_2, &kind2));
  }
  std::string path(trailing_blanks_cut(texts[0]));
  const std::string_view device = trailing_blanks_cut(texts[1]);
  int32_t source_flag = 1;
  if (kind == 0) {
    path.assign(trailing_blanks_cut(texts[2]));
    kind = kind2;
    source_flag = 0;
  }
  MapCollector& c = call->collector;
  c.allocator = g->allocator;
  TRY(host_callback_make(reinterpret_cast<void*>(&map_area_collect), &c.callback, nullptr,
                         g_module_data));

  // Inline: the graph goes into a temporary file the markup takes in.
  std::string_view setting;
  const bool svg = device.size() >= 3 && texts_equal_nocase(device.substr(0, 3), "SVG");
  TRY(setting_text(self, svg ? ARG_SVG_INLINE : ARG_IMAGE_INLINE, &setting));
  const bool inline_graph =
      texts_equal_nocase(setting, "inline") && !texts_equal_nocase(device, "SVGZ");
  int16_t path_key = ARG_OUTPUT_PATH;
  std::string_view temp_name;
  if (inline_graph) {
    std::memset(call->temp_ref, ' ', kFilerefNameLength);
    const Status s = host_fileref_assign(self, call->temp_ref, kDeviceTemp, nullptr, 0);
    if (s < 0) {
      host_status_report(self, s);
      return static_cast<Status>(0x80008020u);
    }
    call->temp = true;
    kind = kOutputKindWeb;
    temp_name = trailing_blanks_cut(std::string_view(call->temp_ref, kFilerefNameLength));
    path_key = ARG_FILE_REF;
  } else if (kind == kOutputKindWeb && texts_equal_nocase(path, "_WEBOUT")) {
    path_key = ARG_FILE_REF;
  }

  char dir[kPathLimit];
  char member[kFilerefNameLength];
  std::memset(member, ' ', sizeof member);
  GraphDescriptionText description{};
  ArgRecord r[12] = {text_arg(ARG_GRAPH_NAME, ""),
                     arg_int(ARG_GRAPH_299, 0),
                     arg_text(ARG_MEDIA_SOURCE, dir, kPathLimit),
                     arg_text(ARG_OUTPUT_MEMBER, member, kFilerefNameLength),
                     arg_pointer(ARG_ALT_TEXT, &description),
                     text_arg(path_key, inline_graph ? temp_name : std::string_view(path)),
                     arg_int(ARG_OUTPUT_KIND, kind),
                     arg_double(EVK_WIDTH, 0),
                     arg_double(ARG_IMAGE_HEIGHT, 0),
                     arg_int(ARG_PHYSICAL_PATH, 0),
                     arg_pointer(ARG_IMAGE_EXTRA, &c),
                     arg_int(ARG_GRAPH_BORDER, 0)};
  TRY(parent(self, data, MID_GRAPH_IMAGE, 12, r));
  const std::string_view base = trailing_blanks_cut(record_text_of(r[2]));
  const std::string_view type = trailing_blanks_cut(record_text_of(r[3]));
  const std::string_view desc(description.text, description.length);
  const bool border = r[11].as_int() != 0;

  // The file's name (U1) and the reference the markup uses (U2).
  std::string u1, u2;
  if (!inline_graph && !base.empty()) {
    std::string text = r[9].as_int() != 0 ? "'" + std::string(base) + "'"
                                          : std::string(base) + "." + std::string(type);
    text.resize(std::min<size_t>(text.size(), kPathLimit));
    u1 = u2 = text;
    if (owner != nullptr) {
      for (int16_t which : {ARG_IMAGE_FILE, ARG_ADDRESS_MODE}) {
        ArgRecord q[4] = {arg_text(0, nullptr, 0), text_arg(ARG_OUTPUT_TEXT, text),
                          arg_int(ARG_SOURCE_FLAG, source_flag),
                          arg_int(which, which == ARG_IMAGE_FILE ? 1 : 0)};
        TRY(invoke_method(owner, nullptr, MID_BODY_RELATIVE, 4, q));
        (which == ARG_IMAGE_FILE ? u1 : u2).assign(record_text_of(q[0]));
      }
    }
  }

  // The map, named after the file (or "_map" inline), in lower case.
  std::string map_name;
  if (c.head != nullptr) {
    map_name.assign(inline_graph ? std::string_view() : base.substr(0, kMapBaseLimit));
    map_name += "_map";
    map_name.resize(std::min<size_t>(map_name.size(), kMapNameField));
    host_text_lower(map_name.data(), static_cast<int32_t>(map_name.size()));
    TRY(write_map(self, c, map_name));
  }

  TRY(fire(self, EV_OUTPUT_OBJECT,
           {arg_int(ARG_KEEP_SCOPE, 0), text_arg(ARG_STYLE_ELEMENT, "graph"),
            text_arg(ARG_TYPE, device), text_arg(TAG_PATH, u2)}));
  TRY(fire_named(self, "align_output", {text_arg(ARG_STYLE_ELEMENT, "graph")}));
  MarkupColour colour{};
  if (border) TRY(border_start(self, &colour));
  ArgRecord image[13];
  int32_t n = 0;
  image[n++] = text_arg(0, u2);
  image[n++] = text_arg(ARG_ALT_TEXT, desc);
  image[n++] = text_arg(ARG_NAME, map_name);
  image[n++] = arg_int(ARG_ITEM_POSITION, 1);
  image[n++] = text_arg(ARG_MAP_TIP, desc);
  image[n++] = text_arg(ARG_STYLE_ELEMENT, "Graph");
  image[n++] = arg_int(EVK_WIDTH, static_cast<int32_t>(r[7].as_double()));
  image[n++] = arg_int(ARG_IMAGE_HEIGHT, static_cast<int32_t>(r[8].as_double()));
  image[n++] = text_arg(ARG_TYPE, type);
  image[n++] = text_arg(ARG_IMAGE_FILE, u1);
  if (inline_graph) image[n++] = text_arg(ARG_FILE_REF, temp_name);
  if (!border) image[n++] = arg_int(ARG_BORDER_WIDTH, 0);
  TRY(invoke_method(self, nullptr, MID_IMAGE, n, image));
  // A border opened here is closed inside the alignment it belongs to.
  if (border) TRY(fire_named(self, "graph_border", {}, Part::Finish));
  TRY(fire_named(self, "align_output", {}, Part::Finish));
  return fire(self, EV_OUTPUT_OBJECT, {}, Part::Finish);
}

}  // namespace

// 5729: the graph the generic document holds, written as an image with its
// map. The owner's mark 5757 is set while it is written; the first failure
// is returned after the mark is reset.
Status tagset_document_graph_image(void* self, const BindingData* data, int32_t, int32_t,
                                   ArgRecord*) {
  GenericDocumentPart* g = doc_generic(self);
  if (g->graph_pending == 0) return ST_OK;
  if (g->owner != nullptr) attr_set_int(g->owner, ARG_GRAPH_WRITING, 1);
  GraphCall call;
  Status s = graph_body(self, data, &call);
  nodes_free(&call.collector);
  if (call.collector.callback != nullptr) host_callback_free(call.collector.callback);
  if (call.temp) host_fileref_free(call.temp_ref);
  if (g->owner != nullptr) {
    const Status reset = attr_set_int(g->owner, ARG_GRAPH_WRITING, 0);
    if (s >= 0) s = reset;
  }
  return s;
}

}  // namespace qor::tagset
