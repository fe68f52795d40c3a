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
#include "common/abi/vocabulary.h"
#include "common/colour.h"
#include "common/graph_options.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "tagset/document/tagset_document.h"
#include "tagset/document/tagset_document_fire.h"

namespace qor::tagset {

namespace {

// Blocks go back to the pool with the same size and flags they were allocated with, so the
// allocation in map_area_collect and the release in nodes_free must change together.
constexpr uint32_t kNodeFlags = 0x2006;
constexpr uint32_t kTextFlags = 0x2004;
// A base name cut to 16 characters plus the four of "_map" exactly fills the 20 of the name field,
// so the suffix survives the final cut in graph_body.
constexpr int32_t kMapBaseLimit = 16;
constexpr int32_t kMapNameField = 20;

// The collector's callback: a node for each area, newest first. The point
// count is checked before anything is copied.
Status map_area_collect(const MapAreaRecord* area) {
  // The collector travels inside the area record, since the callback gets no other argument;
  // without it there is neither a list nor an allocator to work with.
  if (area == nullptr || area->collector == nullptr) return kMapAreaNoMemory;
  auto* c = static_cast<MapCollector*>(area->collector);
  const double n = area->point_count;
  // The tests are written as negated ranges because a comparison with NaN is false: a NaN count is
  // rejected here, before the conversion to an integer, just like a negative one.
  if (!(n >= 0 && n <= kMapAreaPointLimit) || !(area->text_length >= 0) ||
      area->text_length > 65535) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%g", n);
    // An unusable area is reported and left out of the map, and ST_OK keeps it from counting as a
    // failure of the collecting.
    message_issue(990, 465, {TextInsert{digits, static_cast<uint32_t>(std::strlen(digits)), 0}});
    return ST_OK;
  }
  const int32_t count = static_cast<int32_t>(n);
  const int32_t length = static_cast<int32_t>(area->text_length);
  // The node is a 32-byte head followed by 16 bytes, two doubles, for each point: three points
  // take 32 + 48 = 80 bytes.
  const uint64_t size = 32 + 16 * static_cast<uint64_t>(count);
  auto* node = static_cast<MapAreaNode*>(pool_alloc(c->allocator, size, kNodeFlags));
  char* text = node != nullptr
                   ? static_cast<char*>(pool_alloc(c->allocator, length + 1, kTextFlags))
                   : nullptr;
  // The text is requested only once the node exists, so the one partial case to undo is a node
  // without its text.
  if (node == nullptr || text == nullptr) {
    if (node != nullptr) pool_free(c->allocator, node, size, kNodeFlags);
    return kMapAreaNoMemory;
  }
  if (length > 0 && area->text != nullptr) std::memcpy(text, area->text, length);
  text[length] = '\0';
  node->text = text;
  node->text_length = length;
  // The shape is four bytes without a terminator; write_map therefore passes it on with an
  // explicit length of 4.
  std::memcpy(node->shape, area->shape, 4);
  // nodes_free works out the block's size from this count, and the text's size from text_length,
  // so neither may change after the node is linked.
  node->count = count;
  std::memcpy(node->points, area->points, 16 * static_cast<size_t>(count));
  node->next = c->head;
  c->head = node;
  return ST_OK;
}

// Empties the list and leaves the head null, so an unused or already emptied collector passes
// through without effect. The next pointer and the text are taken from a node before its own block
// is released.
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
  // Sends the map as separate method calls on the document. The nodes keep ownership of their
  // texts and points, which the records merely refer to, so the list must stay alive until this
  // returns.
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

// The border's colour: the graphics options block's colour name (8
// characters used); a blank one is white unless GSTYLE leaves the colour
// to the style.
Status border_start(void* self, const GraphOptionsBlock* block, MarkupColour* colour) {
  char name[16];
  // The buffer is blanked to its full 16 characters first, so that after the 8 copied ones the
  // rest is padding; with no options block the name simply stays blank and takes the same path as
  // an empty colour.
  std::memset(name, ' ', sizeof name);
  if (block != nullptr) std::memcpy(name, block->colour_name, 8);
  const bool blank = trailing_blanks_cut(std::string_view(name, sizeof name)).empty();
  // On this path *colour is left untouched. stored_body relies on that: its zeroed hash then does
  // not begin with '#', and no colour is passed to the image.
  if (blank && host_option_get_flag("GSTYLE", 0) != 0) {
    return fire_named(self, "graph_border",
                      {text_arg(ARG_STYLE_ELEMENT, "graph"), arg_int(ARG_STYLE_FLAG, 1)});
  }
  if (blank) blank_pad_copy("CXFFFFFF", 8, name, 16);
  ResolvedColour resolved{};
  graph_colour_resolve(name, &resolved, 16);
  *colour = MarkupColour{};
  std::memcpy(colour->bytes, resolved.rgba, 4);
  char hash[8];
  // Seven characters and the terminator fill the 8-byte buffer: 255, 128, 0 gives "#FF8000".
  std::snprintf(hash, sizeof hash, "#%02X%02X%02X", resolved.rgba[0], resolved.rgba[1],
                resolved.rgba[2]);
  std::memcpy(colour->hash, hash, sizeof colour->hash);
  // The event gets a pointer to the caller's colour, not to a local one, so the value still exists
  // after this function returns.
  return fire_named(self, "graph_border",
                    {text_arg(ARG_STYLE_ELEMENT, "graph"), arg_pointer(ARG_BORDER_COLOUR, colour),
                     arg_int(ARG_STYLE_FLAG, 1)});
}

// What graph_body acquires and its caller must release. It is kept outside the body because the
// body returns from many places through TRY, and the release has to happen after each of them.
struct GraphCall {
  MapCollector collector{};
  char temp_ref[kFilerefNameLength];
  bool temp = false;
};

// Works in three stages: settle where the output goes, let the parent class render and answer
// through the records, then write the markup from those answers. A failing step returns at once
// and leaves the release to the caller.
Status graph_body(void* self, const BindingData* data, GraphCall* call) {
  GenericDocumentPart* g = doc_generic(self);
  void* owner = g->owner;
  std::string_view texts[4];
  int32_t kind = 0, kind2 = 0;
  if (owner != nullptr) {
    TRY(owner_texts(owner, {ARG_OUTPUT_PATH, ARG_DEVICE, ARG_OUTPUT_PATH_2}, texts));
    TRY(owner_int(owner, ARG_OUTPUT_KIND, &kind));
    // The second kind is needed only when the first is 0, which means the first output path is not
    // in use.
    if (kind == 0) TRY(owner_int(owner, ARG_OUTPUT_KIND_2, &kind2));
  }
  std::string path(trailing_blanks_cut(texts[0]));
  const std::string_view device = trailing_blanks_cut(texts[1]);
  // Tells the owner, in the later MID_BODY_RELATIVE calls, which setting the path came from: 1 for
  // the first output path, 0 for the second. Without an owner the paths are empty and both kinds
  // 0, so this becomes 0.
  int32_t source_flag = 1;
  if (kind == 0) {
    path.assign(trailing_blanks_cut(texts[2]));
    kind = kind2;
    source_flag = 0;
  }
  MapCollector& c = call->collector;
  // The callback allocates from this pool while the parent renders, so both the allocator and the
  // callback must be in place before that call.
  c.allocator = g->allocator;
  TRY(host_callback_make(reinterpret_cast<void*>(&map_area_collect), &c.callback, nullptr,
                         g_module_data));

  // Inline: the graph goes into a temporary file the markup takes in.
  std::string_view setting;
  // A prefix test, so "SVGZ" also selects the SVG setting here; the next condition then keeps it
  // from being inlined whatever that setting says.
  const bool svg = device.size() >= 3 && texts_equal_nocase(device.substr(0, 3), "SVG");
  TRY(setting_text(self, svg ? ARG_SVG_INLINE : ARG_IMAGE_INLINE, &setting));
  const bool inline_graph =
      texts_equal_nocase(setting, "inline") && !texts_equal_nocase(device, "SVGZ");
  int16_t path_key = ARG_OUTPUT_PATH;
  std::string_view temp_name;
  if (inline_graph) {
    std::memset(call->temp_ref, ' ', kFilerefNameLength);
    // The name buffer is blank going in and holds the assigned reference afterwards. A failure is
    // reported with its own status, but the caller gets the fixed status below.
    const Status s = host_fileref_assign(self, call->temp_ref, kDeviceTemp, nullptr, 0);
    if (s < 0) {
      host_status_report(self, s);
      return static_cast<Status>(0x80008020u);
    }
    // Set only after the assignment succeeded, so the caller never releases a reference that was
    // not made.
    call->temp = true;
    // From here the temporary file replaces the owner's output: the kind is forced and the path
    // record goes under the file reference key. temp_name is a view into call->temp_ref, which
    // outlives this function.
    kind = kOutputKindWeb;
    temp_name = trailing_blanks_cut(std::string_view(call->temp_ref, kFilerefNameLength));
    path_key = ARG_FILE_REF;
  } else if (kind == kOutputKindWeb && texts_equal_nocase(path, "_WEBOUT")) {
    // Here "_WEBOUT" names a file reference and not a path, so it has to go under the other key.
    path_key = ARG_FILE_REF;
  }

  char dir[kPathLimit];
  char member[kFilerefNameLength];
  std::memset(member, ' ', sizeof member);
  GraphDescriptionText description{};
  // This array carries both questions and answers. After the call the positions 2 and 3 (name and
  // type), 7 and 8 (size), 9 (physical path) and 11 (border) are read by index, so inserting or
  // moving a record means changing those reads too.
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
  // An inline graph has no file name of its own; u1 and u2 stay empty and the image is found
  // through ARG_FILE_REF.
  if (!inline_graph && !base.empty()) {
    // With base "plot1" and type "png" this gives plot1.png, or 'plot1' in quotes and without the
    // type when the parent answered that the name is a physical path.
    std::string text = r[9].as_int() != 0 ? "'" + std::string(base) + "'"
                                          : std::string(base) + "." + std::string(type);
    text.resize(std::min<size_t>(text.size(), kPathLimit));
    u1 = u2 = text;
    if (owner != nullptr) {
      // The owner is asked twice about the same text, first for u1 and then for u2. The records
      // are built anew each time because q[0] receives the answer. Without an owner both names
      // stay as the plain text.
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
    // A base of "SalesByRegionNorth" is cut to "SalesByRegionNor" and ends as
    // "salesbyregionnor_map". With no areas the map name stays empty, and no map is written.
    map_name.assign(inline_graph ? std::string_view() : base.substr(0, kMapBaseLimit));
    map_name += "_map";
    map_name.resize(std::min<size_t>(map_name.size(), kMapNameField));
    host_text_lower(map_name.data(), static_cast<int32_t>(map_name.size()));
    TRY(write_map(self, c, map_name));
  }

  // The events nest as object, alignment, border, image, and the finish parts below run in the
  // reverse order; a new step has to keep that pairing.
  TRY(fire(self, EV_OUTPUT_OBJECT,
           {arg_int(ARG_KEEP_SCOPE, 0), text_arg(ARG_STYLE_ELEMENT, "graph"),
            text_arg(ARG_TYPE, device), text_arg(TAG_PATH, u2)}));
  TRY(fire_named(self, "align_output", {text_arg(ARG_STYLE_ELEMENT, "graph")}));
  MarkupColour colour{};
  // The options block is opened only when a border is wanted; border_start copes with a null one.
  if (border) TRY(border_start(self, graph_options_block_open(0), &colour));
  // Ten records are unconditional and two conditional, so at most 12 of the 13 slots are used.
  ArgRecord image[13];
  int32_t n = 0;
  image[n++] = text_arg(0, u2);
  image[n++] = text_arg(ARG_ALT_TEXT, desc);
  image[n++] = text_arg(ARG_NAME, map_name);
  image[n++] = arg_int(ARG_ITEM_POSITION, 1);
  image[n++] = text_arg(ARG_MAP_TIP, desc);
  image[n++] = text_arg(ARG_STYLE_ELEMENT, "Graph");
  // The renderer answers with doubles; the cast drops the fraction, so 640.9 becomes 640.
  image[n++] = arg_int(EVK_WIDTH, static_cast<int32_t>(r[7].as_double()));
  image[n++] = arg_int(ARG_IMAGE_HEIGHT, static_cast<int32_t>(r[8].as_double()));
  image[n++] = text_arg(ARG_TYPE, type);
  image[n++] = text_arg(ARG_IMAGE_FILE, u1);
  if (inline_graph) image[n++] = text_arg(ARG_FILE_REF, temp_name);
  // Sent only without a border, to state a width of zero; with one, the graph_border event around
  // the image does the work.
  if (!border) image[n++] = arg_int(ARG_BORDER_WIDTH, 0);
  TRY(invoke_method(self, nullptr, MID_IMAGE, n, image));
  // A border opened here is closed inside the alignment it belongs to.
  if (border) TRY(fire_named(self, "graph_border", {}, Part::Finish));
  TRY(fire_named(self, "align_output", {}, Part::Finish));
  return fire(self, EV_OUTPUT_OBJECT, {}, Part::Finish);
}

// The stored graph's 1786: its own steps between the renderer and the image.
struct StoredCall {
  // Besides what has to be released, this keeps u2 for the caller, which passes it to the owner
  // after stored_body has returned.
  MapCollector collector{};
  char temp_ref[kFilerefNameLength];
  bool temp = false;
  std::string u2;
};

// Option 4325 while an XHTML graph is made: replaced by setting 6021 unless
// that is "default"; put back only when it was replaced.
struct OptionSwap {
  bool changed = false;
  // Tells a saved text from an option that could not be read as text; the first is written back,
  // the second is reset.
  bool had_text = false;
  char saved[520];
  int32_t saved_length = 0;
};

Status option_swap(void* self, int32_t kind, OptionSwap* swap) {
  TagsetDocumentPart* tp = doc_part(self);
  const std::string_view name(tp->tagset_name.address != nullptr ? tp->tagset_name.address : "",
                              tp->tagset_name.length);
  // Nothing is swapped for web output or for a tagset whose name is not XHTML in either case;
  // swap->changed stays false and the later put-back does nothing.
  if (kind == kOutputKindWeb ||
      blank_padded_compare_nocase(name.data(), static_cast<int32_t>(name.size()), "XHTML", 5, 0) !=
          0) {
    return ST_OK;
  }
  std::string_view setting;
  TRY(setting_text(self, ARG_XHTML_GRAPH_SETTING, &setting));
  if (texts_equal_nocase(setting, "default")) return ST_OK;
  // The length goes in as the size of the buffer and is used afterwards as the length of the saved
  // text, so it must be set before each read.
  swap->saved_length = sizeof swap->saved;
  swap->had_text = host_option_get_text(nullptr, OPT_GRAPH_MARKUP, swap->saved, &swap->saved_length,
                                        nullptr) >= 0;
  TRY(host_option_set_text(nullptr, OPT_GRAPH_MARKUP, setting.data(),
                           static_cast<int32_t>(setting.size()), 0));
  // Marked only after the new text was accepted, so a failed set leaves nothing to put back.
  swap->changed = true;
  return ST_OK;
}

Status option_put_back(const OptionSwap& swap) {
  if (!swap.changed) return ST_OK;
  if (swap.had_text) {
    return host_option_set_text(nullptr, OPT_GRAPH_MARKUP, swap.saved, swap.saved_length, 0);
  }
  return host_option_reset(nullptr, OPT_GRAPH_MARKUP);
}

Status stored_body(void* self, const BindingData* data, int32_t count, ArgRecord* args,
                   StoredCall* call) {
  GenericDocumentPart* g = doc_generic(self);
  void* owner = g->owner;
  // In this case the parent handles the whole request with the caller's own records. Nothing has
  // been collected or assigned yet, so the clean-up in the caller finds nothing to release.
  if (last_int(count, args, ARG_PARENT_GRAPH, 0) != 0) {
    return parent(self, data, MID_STORED_GRAPH_IMAGE, count, args);
  }
  // The graph's name: the caller's levels, or its dotted 1791 name.
  std::string library(last_text(count, args, ARG_GRAPH_LIBRARY));
  std::string catalog(last_text(count, args, ARG_GRAPH_CATALOG));
  std::string entry(last_text(count, args, ARG_GRAPH_ENTRY));
  ArgRecord* dotted = last_record(count, args, ARG_GRAPH_NAME);
  std::string_view dotted_text;
  // The name may come as a pointer to a text and length pair or as a counted text; both are
  // brought to one view here.
  if (dotted != nullptr && dotted->type == AT_POINTER && dotted->as_ptr() != nullptr) {
    const auto* pair = static_cast<const ParameterText*>(dotted->as_ptr());
    dotted_text = std::string_view(pair->text != nullptr ? pair->text : "", pair->length);
  } else if (dotted != nullptr) {
    dotted_text = record_text_of(*dotted);
  }
  if (!dotted_text.empty()) {
    // Three fixed fields of 32 characters: level i starts at 32 * i and its real length is in
    // lengths[i].
    char levels[3 * 32];
    int32_t lengths[3] = {0, 0, 0}, n = 0;
    TRY(host_name_split_levels(dotted_text.data(), static_cast<int32_t>(dotted_text.size()), 32,
                               levels, lengths, &n));
    // The row is chosen by the number of levels, aligned to the right: "WORK.GSEG.PLOT" sets
    // library, catalog and entry, while "PLOT" alone sets the entry and leaves the caller's
    // library and catalog as they were.
    std::string* targets[3][3] = {
        {&entry, nullptr, nullptr}, {&catalog, &entry, nullptr}, {&library, &catalog, &entry}};
    for (int32_t i = 0; i < n; ++i) targets[n - 1][i]->assign(levels + 32 * i, lengths[i]);
  }
  std::string_view texts[4];
  int32_t kind = 0, stop = 0;
  double upi = 0, base_upi = 0;
  if (owner != nullptr) {
    TRY(owner_texts(owner, {ARG_OUTPUT_PATH, ARG_DEVICE}, texts));
    TRY(owner_int(owner, ARG_OUTPUT_KIND, &kind));
    TRY(owner_int(owner, ARG_GRAPH_STOP, &stop));
    ArgRecord d[2] = {arg_empty(ARG_UPI, AT_DOUBLE), arg_empty(ARG_GRAPH_SCALE_BASE, AT_DOUBLE)};
    TRY(object_get_attributes(owner, 2, d));
    upi = d[0].as_double();
    base_upi = d[1].as_double();
    // With no first output the web path is tried next and, when it is not blank, fixes the kind as
    // web; otherwise the second path is used together with its own kind.
    if (kind == 0) {
      TRY(owner_texts(owner, {ARG_GRAPH_WEB_PATH}, &texts[2]));
      if (!trailing_blanks_cut(texts[2]).empty()) {
        texts[0] = texts[2];
        kind = kOutputKindWeb;
      } else {
        TRY(owner_texts(owner, {ARG_OUTPUT_PATH_2}, &texts[0]));
        TRY(owner_int(owner, ARG_OUTPUT_KIND_2, &kind));
      }
    }
  }
  const std::string path(trailing_blanks_cut(texts[0]));
  const std::string device(trailing_blanks_cut(texts[1]));
  MapCollector& c = call->collector;
  c.allocator = g->allocator;
  TRY(host_callback_make(reinterpret_cast<void*>(&map_area_collect), &c.callback, nullptr,
                         g_module_data));
  // The graphics options block: the border flag and the size in pixels.
  const GraphOptionsBlock* block = graph_options_block_open(0);
  // A null options block counts as no border and a size of 0 by 0.
  const bool border_flag = block != nullptr && (block->flags_758 & 0x20) != 0;
  const int32_t block_width = block != nullptr ? block->width_pixels : 0;
  const int32_t block_height = block != nullptr ? block->height_pixels : 0;
  // Compared with regard to case and as a prefix, so a longer device name that starts this way
  // also counts.
  const bool metacode = device.size() >= 8 && device.substr(0, 8) == "JAVAMETA";
  if (metacode) {
    // For this device the alignment, border and applet are opened before the rendering, so the
    // parent's work falls between the start and finish of metacode_parameter. The matching finish
    // parts are in the second metacode branch below.
    TRY(fire_named(self, "align_output", {text_arg(ARG_STYLE_ELEMENT, "graph")}));
    if (border_flag) {
      TRY(fire_named(self, "graph_border",
                     {text_arg(ARG_STYLE_ELEMENT, "graph"), arg_int(ARG_STYLE_FLAG, 1)}));
    }
    ArgRecord applet[7] = {text_arg(ARG_APPLET_ARCHIVE, kMetacodeArchive),
                           text_arg(ARG_APPLET_CODE, kMetacodeClass),
                           arg_int(ARG_BORDER_FLAG, 0),
                           arg_int(EVK_COLWIDTH, block_width),
                           arg_int(ARG_APPLET_HEIGHT, block_height),
                           text_arg(ARG_STYLE_ELEMENT, "Graph"),
                           text_arg(ARG_DEVICE, device)};
    TRY(invoke_method(self, nullptr, MID_GRAPH_APPLET, 7, applet));
    TRY(fire_named(self, "metacode_parameter"));
  }
  const int16_t path_key = kind == kOutputKindWeb && texts_equal_nocase(path, "_WEBOUT")
                               ? ARG_FILE_REF
                               : ARG_OUTPUT_PATH;
  // The option is replaced just before the rendering. No step from the swap to the put-back may
  // return early, or the replaced text would stay in force.
  OptionSwap swap;
  TRY(option_swap(self, kind, &swap));

  char dir[kPathLimit];
  char member[kFilerefNameLength];
  std::memset(member, ' ', sizeof member);
  // Blanked first, so that any text found here after the call is a reference the parent assigned.
  std::memset(call->temp_ref, ' ', sizeof call->temp_ref);
  GraphDescriptionText description{};
  // The caller's name record is passed along unchanged as a continuation of one record, or of none
  // when the caller gave no name. The array must live until the parent returns.
  ArgRecord caller_name[1] = {dotted != nullptr ? *dotted : arg_empty(0, AT_NONE)};
  // As in graph_body, the answers are read back by position: 4 and 5 for the name and type, 10 to
  // 13 for the measurements, 14 for the physical path and 15 for the answer tested below.
  ArgRecord r[17] = {text_arg(ARG_GRAPH_LIBRARY, library),
                     text_arg(ARG_GRAPH_CATALOG, catalog),
                     text_arg(ARG_GRAPH_ENTRY, entry),
                     arg_pointer(ARG_IMAGE_EXTRA, &c),
                     arg_text(ARG_MEDIA_SOURCE, dir, kPathLimit),
                     arg_text(ARG_OUTPUT_MEMBER, member, kFilerefNameLength),
                     arg_pointer(ARG_ALT_TEXT, &description),
                     text_arg(path_key, path),
                     arg_int(ARG_OUTPUT_KIND, kind),
                     arg_text(ARG_GRAPH_TEMP_REF, call->temp_ref, kFilerefNameLength),
                     arg_double(ARG_GRAPH_ANSWER_3405, 0),
                     arg_double(ARG_GRAPH_ANSWER_3406, 0),
                     arg_double(EVK_WIDTH, 0),
                     arg_double(ARG_IMAGE_HEIGHT, 0),
                     arg_int(ARG_PHYSICAL_PATH, 0),
                     arg_int(ARG_GRAPH_ANSWER_4958, 0),
                     arg_ref(ARG_MORE, caller_name, dotted != nullptr ? 1 : 0)};
  // The status is kept and not returned at once, because the option may have to be put back first.
  Status s = parent(self, data, MID_STORED_GRAPH_IMAGE, 17, r);
  if (s >= 0 && upi > 1.0 && base_upi > 0) {
    // Scales the four measurements and keeps their keys: with upi 200 and a base of 100, a width
    // of 400 becomes 800. The test above also guards the division against a zero base.
    for (int i : {10, 11, 12, 13}) r[i] = arg_double(r[i].key, r[i].as_double() * upi / base_upi);
  }
  const int32_t answer_4958 = r[15].as_int();
  if (answer_4958 != 4) {
    const Status put = option_put_back(swap);
    // A failed rendering takes precedence; the status of the put-back counts only when the
    // rendering succeeded.
    if (s >= 0) s = put;
  }
  TRY(s);
  call->temp = trailing_blanks_cut(std::string_view(call->temp_ref, kFilerefNameLength)).size() > 0;
  // The graph has been rendered, but the image and its map are not written. u2 is still empty, so
  // the caller sends no address notice either.
  if (stop != 0) return ST_OK;

  const std::string_view base = trailing_blanks_cut(record_text_of(r[4]));
  const std::string_view type = trailing_blanks_cut(record_text_of(r[5]));
  std::string u1;
  if (!base.empty()) {
    std::string text = r[14].as_int() != 0 ? "'" + std::string(base) + "'"
                                           : std::string(base) + "." + std::string(type);
    text.resize(std::min<size_t>(text.size(), kPathLimit));
    u1 = call->u2 = text;
    if (owner != nullptr) {
      ArgRecord q[4] = {arg_text(0, nullptr, 0), text_arg(ARG_OUTPUT_TEXT, text),
                        arg_int(ARG_SOURCE_FLAG, 1), arg_int(ARG_ADDRESS_MODE, 0)};
      // Two separate questions: this answer becomes u2, the reference used in the markup, and the
      // next one u1, the name passed as ARG_IMAGE_FILE. Both start out as the plain text, which
      // remains when there is no owner.
      TRY(invoke_method(owner, nullptr, MID_BODY_RELATIVE, 4, q));
      call->u2.assign(record_text_of(q[0]));
      ArgRecord p[5] = {arg_text(0, nullptr, 0), text_arg(ARG_OUTPUT_TEXT, text),
                        arg_int(ARG_SOURCE_FLAG, 1), arg_int(ARG_IMAGE_FILE, 1),
                        arg_int(ARG_URL, 0)};
      TRY(invoke_method(owner, nullptr, MID_BODY_RELATIVE, 5, p));
      u1.assign(record_text_of(p[0]));
    }
  }
  TRY(fire(self, EV_OUTPUT_OBJECT,
           {arg_int(ARG_KEEP_SCOPE, 0), text_arg(ARG_STYLE_ELEMENT, "graph"),
            text_arg(ARG_TYPE, device), text_arg(TAG_PATH, call->u2)}));
  // Closes what the earlier branch opened, innermost first, and returns: this device writes no
  // image record and no map.
  if (metacode) {
    TRY(fire_named(self, "metacode_parameter", {}, Part::Finish));
    TRY(fire_named(self, "java_unsupported"));
    ArgRecord d = arg_int(ARG_BORDER_FLAG, 0);
    TRY(invoke_method(self, nullptr, MID_GRAPH_DESCRIPTION, 1, &d));
    if (border_flag) TRY(fire_named(self, "graph_border", {}, Part::Finish));
    TRY(fire_named(self, "align_output", {}, Part::Finish));
    return fire(self, EV_OUTPUT_OBJECT, {}, Part::Finish);
  }
  std::string map_name;
  // Named after the catalog entry and not after the file, so entry "GPLOT1" gives "gplot1_map".
  // Collected areas are left unused when the parent answered 4 or 27.
  if (c.head != nullptr && answer_4958 != 4 && answer_4958 != 27) {
    map_name.assign(trailing_blanks_cut(entry));
    map_name += "_map";
    map_name.resize(std::min<size_t>(map_name.size(), kMapNameField));
    host_text_lower(map_name.data(), static_cast<int32_t>(map_name.size()));
    TRY(write_map(self, c, map_name));
  }
  TRY(fire_named(self, "align_output", {text_arg(ARG_STYLE_ELEMENT, "graph")}));
  MarkupColour colour{};
  if (border_flag) TRY(border_start(self, block, &colour));
  // The options block keeps no description flag here: the description is
  // not passed on.
  const std::string_view desc;
  // The records up to ARG_IMAGE_FILE number at most 14, which leaves at least six slots for those
  // taken from the caller.
  ArgRecord image[20];
  int32_t n = 0;
  image[n++] = text_arg(0, call->u2);
  image[n++] = text_arg(ARG_ALT_TEXT, desc);
  // Without a map the tip comes from the generic document's default text, and no map name is sent.
  if (!map_name.empty()) {
    image[n++] = text_arg(ARG_NAME, map_name);
    image[n++] = text_arg(ARG_MAP_TIP, desc);
  } else {
    const OwnedText& t = g->default_text_555;
    image[n++] =
        text_arg(ARG_MAP_TIP, std::string_view(t.address != nullptr ? t.address : "", t.length));
  }
  image[n++] = arg_int(ARG_ITEM_POSITION, 1);
  image[n++] = text_arg(ARG_STYLE_ELEMENT, "Graph");
  if (!border_flag) image[n++] = arg_int(ARG_BORDER_WIDTH, 0);
  // The hash begins with '#' only when border_start resolved a colour; when the style decides, it
  // is still zero.
  if (border_flag && colour.hash[0] == '#') image[n++] = arg_pointer(ARG_BORDER_COLOUR, &colour);
  image[n++] = arg_int(ARG_IMAGE_X, static_cast<int32_t>(r[10].as_double()));
  image[n++] = arg_int(ARG_IMAGE_Y, static_cast<int32_t>(r[11].as_double()));
  image[n++] = arg_int(EVK_WIDTH, static_cast<int32_t>(r[12].as_double()));
  image[n++] = arg_int(ARG_IMAGE_HEIGHT, static_cast<int32_t>(r[13].as_double()));
  image[n++] = text_arg(ARG_TYPE, type);
  if (call->temp) {
    image[n++] = text_arg(ARG_FILE_REF, trailing_blanks_cut(std::string_view(call->temp_ref, 8)));
  }
  image[n++] = text_arg(ARG_IMAGE_FILE, u1);
  ArgScan scan(count, args);
  for (ArgRecord* a = scan.next(); a != nullptr && n < 20; a = scan.next()) {
    // The caller's width goes under a key of its own, beside the rendered width added above.
    // Repeated records are each passed on until the array is full, and the rest are dropped.
    if (a->key == EVK_WIDTH) image[n++] = arg_int(ARG_CALLER_WIDTH, a->as_int());
    if (a->key == ARG_CALLER_3198 && n < 20) image[n++] = arg_int(ARG_CALLER_3198, a->as_int());
  }
  TRY(invoke_method(self, nullptr, MID_IMAGE, n, image));
  if (border_flag) TRY(fire_named(self, "graph_border", {}, Part::Finish));
  TRY(fire_named(self, "align_output", {}, Part::Finish));
  return fire(self, EV_OUTPUT_OBJECT, {}, Part::Finish);
}

}  // namespace

// 1786: a stored graph named by its library, catalog and entry.
Status tagset_document_stored_graph_image(void* self, const BindingData* data, int32_t,
                                          int32_t count, ArgRecord* args) {
  StoredCall call;
  const Status s = stored_body(self, data, count, args, &call);
  // Runs after success and failure alike. The callback is null and temp false when stored_body
  // returned before making them.
  nodes_free(&call.collector);
  if (call.collector.callback != nullptr) host_callback_free(call.collector.callback);
  if (call.temp) host_fileref_free(call.temp_ref);
  void* owner = doc_generic(self)->owner;
  // Depends on u2 and not on s, so the owner also hears of the address when a later step failed.
  // The notice's own status does not change the result.
  if (!call.u2.empty() && owner != nullptr) {
    ArgRecord a = text_arg(0, call.u2);
    invoke_method(owner, nullptr, MID_ADDRESS_NOTICE, 1, &a);
  }
  return s;
}

// 5729: the graph the generic document holds, written as an image with its
// map. The owner's mark 5757 is set while it is written; the first failure
// is returned after the mark is reset.
Status tagset_document_graph_image(void* self, const BindingData* data, int32_t, int32_t,
                                   ArgRecord*) {
  GenericDocumentPart* g = doc_generic(self);
  // With no graph pending there is nothing to write, and that is a success.
  if (g->graph_pending == 0) return ST_OK;
  if (g->owner != nullptr) attr_set_int(g->owner, ARG_GRAPH_WRITING, 1);
  GraphCall call;
  // The status is held and not passed through TRY, since the release and the reset of the owner's
  // mark must follow in any case.
  Status s = graph_body(self, data, &call);
  nodes_free(&call.collector);
  if (call.collector.callback != nullptr) host_callback_free(call.collector.callback);
  if (call.temp) host_fileref_free(call.temp_ref);
  if (g->owner != nullptr) {
    const Status reset = attr_set_int(g->owner, ARG_GRAPH_WRITING, 0);
    // A failed reset is reported only if the graph itself was written without error.
    if (s >= 0) s = reset;
  }
  return s;
}

}  // namespace qor::tagset
