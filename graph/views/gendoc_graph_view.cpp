/*
 * Defines the graph view class that describes a graph as events of a markup document. Set-up
 * copies template and output object attributes into the view's gendoc part, then creates a graph
 * document or borrows the output document, and makes the attribute list and name length list that
 * later methods use. The device choice stores the output document and the image mode, which the
 * file preparation reads, so it has to run first. Methods reach each other by number through the
 * method table, whose description rows come from the describe headers. Destroying the view
 * releases its buffers, filerefs, list and callback before the parent's part.
 */
#include "graph/views/gendoc_graph_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "common/abi/document.h"
#include "common/abi/event_record.h"
#include "common/abi/graph_charts.h"
#include "common/abi/graph_procs.h"
#include "common/abi/graph_template.h"
#include "common/abi/graph_view.h"
#include "common/abi/media.h"
#include "common/class_define.h"
#include "common/colour.h"
#include "common/graph_options.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "graph/describe/describe_accessible.h"
#include "graph/describe/describe_axes.h"
#include "graph/describe/describe_charts.h"
#include "graph/describe/describe_data.h"
#include "graph/describe/describe_events.h"
#include "graph/describe/describe_legends.h"
#include "graph/describe/describe_text.h"
#include "graph/describe/describe_write.h"
#include "graph/graph_classes.h"
#include "graph/templates/template_frame.h"
#include "graph/views/graph_view.h"
#include "graph/views/image_writer.h"
#include "graph/views/temp_fileref.h"

namespace qor::graph {

namespace {

constexpr int32_t kMessageGroup = 580;
constexpr int32_t kKindPerformanceGauge = 13;
constexpr int32_t kLookupNameMax = 56;

// Template attributes the set-up reads.
constexpr int16_t GA_OSM_STYLE = 6110;
constexpr int16_t GA_AUTO_PROJECT = 6111;

// An unset text becomes an empty view, so callers can compare it with names without a null check
// of their own.
std::string_view owned_text(const OwnedText& t) {
  return t.address != nullptr ? std::string_view(t.address, t.length) : std::string_view();
}

// The first 8 characters of a device name, blank padded.
int32_t device_of(std::string_view name) {
  // The field has no terminator: a longer name is cut at 8 characters, and "ACTXIMG" is looked up
  // as its 7 letters and one blank.
  char field[8];
  std::memset(field, ' ', sizeof field);
  std::memcpy(field, name.data(), std::min<size_t>(name.size(), sizeof field));
  return static_cast<int32_t>(device_class_lookup(field));
}

// The device class the template names in its 771, 0 when it names none.
int32_t template_device(GraphViewHostFields* h) {
  ArgRecord r = arg_empty(OA_DEVICE, AT_STRING);
  // A missing template, a failed read and an attribute that is not held all give 0, so callers
  // have one value to test before they turn to their default device.
  if (h->graph_template == nullptr || graph_read(h->graph_template, &r, 1) < 0 ||
      arg_not_held(r) != 0) {
    return 0;
  }
  const std::string_view text = graph_string_text(static_cast<HostString*>(r.as_ptr()));
  return text.empty() ? 0 : device_of(text);
}

// A statistical graph's class name begins with "S".
bool template_is_statgraph(GraphViewHostFields* h) {
  const char* family = nullptr;
  const char* name = nullptr;
  int32_t fl = 0;
  int32_t nl = 0;
  // The tests run in this order because name[0] may be read only once the lookup has succeeded
  // with a non-empty name. A view without a template counts as not statistical.
  return h->graph_template != nullptr &&
         host_object_class_name(h->graph_template, &family, &fl, &name, &nl) >= 0 && nl > 0 &&
         name != nullptr && name[0] == 'S';
}

// Reads one attribute into the caller's record. A null object is refused here, so callers can pass
// on a document pointer they have just read without testing it.
Status read_attribute(void* object, ArgRecord* r) {
  if (object == nullptr) return ST_ARG_REJECTED;
  return object_get_attributes(object, 1, r);
}

// Creates an object through the host's class manager. The caller's records must have the out
// object at index 2, because the result is picked up there. Success without an object is turned
// into ST_CREATE_FAILED, so a status of 0 or more means that *out is not null.
Status new_object(ArgRecord* args, int32_t count, void** out) {
  *out = nullptr;
  const Status s = invoke_method(host_class_manager(), nullptr, MID_NEW_OBJECT, count, args);
  if (s < 0) return s;
  *out = args[2].as_ptr();
  return *out != nullptr ? s : ST_CREATE_FAILED;
}

// The lookup the document's event engine calls to read a pair by name.
Status attribute_lookup_callback(void* list, const char* name, int32_t name_length,
                                 const char** out_text, int32_t* out_length) {
  *out_text = nullptr;
  *out_length = 0;
  // A name longer than the lookup's buffer cannot be held: it reads as absent.
  if (name == nullptr || name_length <= 0 || name_length > kLookupNameMax) return ST_OK;
  // The copy carries no terminator. Its length travels in the record, so a name of exactly 56
  // characters still fits.
  char buffer[kLookupNameMax];
  std::memcpy(buffer, name, static_cast<size_t>(name_length));
  ArgRecord count = arg_empty(ATTR_ITEM_COUNT, AT_INT);
  const Status c = object_get_attributes(list, 1, &count);
  // An empty list is answered as absent without a get; a failed count is passed on as the failure
  // it is.
  if (c < 0 || count.as_int() == 0) return c < 0 ? c : ST_OK;
  ArgRecord get[2] = {arg_text(ARG_MAIN, buffer, static_cast<uint32_t>(name_length)),
                      arg_empty(ARG_MAIN, AT_TEXT)};
  const Status s = invoke_method(list, nullptr, MID_GET, 2, get);
  // A name that is not in the list is an ordinary answer: the outputs keep the null and 0 set at
  // the start and the status is ST_OK. Other failures reach the caller.
  if (s == ST_NOT_FOUND) return ST_OK;
  if (s < 0) return s;
  *out_text = get[1].text();
  *out_length = static_cast<int32_t>(get[1].text_length());
  return ST_OK;
}

// Step 7: no file of its own; a document beside the output document or the
// output document itself.
Status set_up_on_output_document(GraphViewInstance* v, void* d, void* style, ArgRecord& tagset) {
  // DOC_SEPARATE selects the case. Non-zero creates a second document on the output document's own
  // stream; zero makes graph_document an alias of the output document, which is why
  // write_gauge_now closes and destroys it only when the view has a file of its own.
  GendocGraphViewPart& g = v->gendoc;
  ArgRecord separate = arg_empty(DOC_SEPARATE, AT_INT);
  Status s = read_attribute(d, &separate);
  if (s < 0) return s;
  g.separate_document = separate.as_int();
  ArgRecord kind = arg_empty(DOC_KIND, AT_INT);
  if (g.separate_document != 0) {
    ArgRecord stream = arg_empty(DOC_BODY_STREAM, AT_OBJECT);
    if ((s = read_attribute(d, &stream)) < 0) return s;
    // Both documents write to the same stream, so what the output document still holds is flushed
    // before the second one is created, to keep the text in order.
    if ((s = invoke_method(d, nullptr, MID_DOC_FLUSH, 0, nullptr)) < 0) return s;
    ArgRecord create[10] = {arg_text(ARG_FAMILY, "markup"),
                            arg_text(ARG_CLASS, "document"),
                            arg_object(ARG_OUT_OBJECT, nullptr),
                            arg_handle(ARG_CONTEXT_HANDLE, nullptr),
                            arg_text(GV_KIND, "graph"),
                            arg_object(DOC_BODY_STREAM, stream.as_ptr()),
                            tagset,
                            arg_text(DOC_ENCODING, ""),
                            arg_int(DOC_CREATE_1879, 1),
                            arg_object(OA_STYLE, style)};
    // The key is set again on the copied record, so the create call does not depend on what the
    // attribute read left there.
    create[6].key = OA_GRAPH_TAGSET;
    if ((s = new_object(create, 10, &g.graph_document)) < 0) return s;
    if ((s = read_attribute(d, &kind)) < 0) return s;
    g.output_kind = kind.as_int();
    char word[8] = {};
    ArgRecord destination = arg_empty(DOC_DESTINATION, AT_TEXT);
    if ((s = read_attribute(d, &destination)) < 0) return s;
    // Up to 8 characters are copied and upper-cased, while the full length is kept for the test
    // below. A destination "ms" becomes "MS", agrees on 2 characters and gives mode 1; "MS2K0"
    // agrees on 4 but has length 5 and gives 0.
    const uint32_t n = std::min<uint32_t>(destination.text_length(), sizeof word);
    if (destination.text() != nullptr) std::memcpy(word, destination.text(), n);
    if (n > 0) host_text_upper(word, static_cast<int32_t>(n));
    // A leading part of "MS2K" (the empty text too) agrees; a longer text does not.
    g.ms2k_mode = destination.text_length() <= 4 && std::memcmp(word, "MS2K", n) == 0 ? 1 : 0;
    return ST_OK;
  }
  g.graph_document = d;
  if ((s = read_attribute(d, &kind)) < 0) return s;
  g.output_kind = kind.as_int();
  // The border flag comes from the template, so set_up_steps has to read the template before it
  // calls this step. The event goes out only when the output document is of the markup kind.
  if (g.graph_border_flag != 0 && g.output_kind == kOutputKindMarkup) {
    ArgRecord event[4] = {arg_text(ARG_MAIN, "live_graph_border"), arg_int(ARG_ONE_CALL, 1),
                          arg_text(ARG_STYLE_ELEMENT, "graph"), arg_yesno(ARG_STYLE_INHERIT, true)};
    if ((s = invoke_method(g.graph_document, nullptr, MID_EVENT, 4, event)) < 0) return s;
  }
  return ST_OK;
}

// Compares without regard to case over the shorter of the two lengths: "UTF-8-BOM" agrees with
// "utf-8" on 5 characters, and a shortened "utf" agrees on 3.
bool encoding_is_utf8(std::string_view e) {
  const auto starts = [&](std::string_view word) {
    const size_t n = std::min(e.size(), word.size());
    return host_text_equal_nocase(e.data(), static_cast<int32_t>(n), word.data(),
                                  static_cast<int32_t>(n)) != 0;
  };
  return starts("utf-8") || starts("utf8");
}

// Step 8: a file of its own.
Status set_up_on_file(GraphViewInstance* v, void* d, void* style, ArgRecord& tagset) {
  GendocGraphViewPart& g = v->gendoc;
  GraphViewHostFields* h = graph_view_host(v);
  const std::string_view file = owned_text(g.graph_file);
  const std::string_view destination = owned_text(g.destination_name);
  const ArgRecord file_record =
      arg_text(GV_GRAPH_FILE, file.data(), static_cast<uint32_t>(file.size()));
  Status s = ST_OK;
  // This destination gets its document without a tagset or an encoding and returns before a device
  // is looked up.
  if (destination == "PRINTER") {
    ArgRecord create[8] = {
        arg_text(ARG_FAMILY, "markup"),      arg_text(ARG_CLASS, "document"),
        arg_object(ARG_OUT_OBJECT, nullptr), arg_handle(ARG_CONTEXT_HANDLE, nullptr),
        arg_text(GV_KIND, "graph"),          file_record,
        arg_int(DOC_CREATE_1879, 1),         arg_object(OA_STYLE, style)};
    return new_object(create, 8, &g.graph_document);
  }
  ArgRecord device = arg_empty(OA_DEVICE, AT_TEXT);
  int32_t k = 0;
  // A failed read of the device is not an error here. The search goes from the output object to
  // the template and ends at kDeviceServerApplication.
  if (read_attribute(h->output_object, &device) >= 0 && device.text() != nullptr) {
    k = device_of({device.text(), device.text_length()});
  }
  if (k == 0) k = template_device(h);
  if (k == 0) k = kDeviceServerApplication;
  const bool rich = destination == "RTF" || destination == "MEA";
  ArgRecord encoding = arg_text(DOC_ENCODING, "");
  ArgRecord document_encoding = arg_empty(DOC_ENCODING, AT_TEXT);
  // The two server devices take over the output document's encoding for any destination, the
  // client applet and the client control only for "RTF" and "MEA". In the other cases the encoding
  // stays the empty text.
  const bool want = k == kDeviceServerHelper || k == kDeviceServerApplication ||
                    (rich && (k == kDeviceClientApplet || k == kDeviceClientControl));
  if (k == kDeviceServerHelper || k == kDeviceServerApplication) g.image_mode = 1;
  // An encoding that cannot be read does not stop the set-up; the empty text is sent instead.
  if (want && read_attribute(d, &document_encoding) >= 0 && document_encoding.text() != nullptr) {
    const std::string_view e(document_encoding.text(), document_encoding.text_length());
    // The client control accepts only an encoding that reads as UTF-8, while the other devices
    // pass on whatever the document names.
    if (k != kDeviceClientControl || encoding_is_utf8(e)) {
      encoding = arg_text(DOC_ENCODING, e.data(), static_cast<uint32_t>(e.size()));
    }
  }
  ArgRecord stream = arg_empty(DOC_BODY_STREAM, AT_OBJECT);
  if ((s = read_attribute(d, &stream)) < 0) return s;
  ArgRecord create[10] = {arg_text(ARG_FAMILY, "markup"),
                          arg_text(ARG_CLASS, "document"),
                          arg_object(ARG_OUT_OBJECT, nullptr),
                          arg_handle(ARG_CONTEXT_HANDLE, nullptr),
                          arg_text(GV_KIND, "graph"),
                          file_record,
                          tagset,
                          encoding,
                          arg_int(DOC_CREATE_1879, 1),
                          arg_object(OA_STYLE, style)};
  create[6].key = OA_GRAPH_TAGSET;
  if ((s = new_object(create, 10, &g.graph_document)) < 0) return s;
  // The kind is derived from the destination name here, not read from a document as in the case
  // without a file: exactly "HTML" gives the client kind, any other name the markup kind.
  g.output_kind = destination == "HTML" ? kOutputKindClient : kOutputKindMarkup;
  return ST_OK;
}

// Step 12: a performance gauge is written whole at set-up.
Status write_gauge_now(void* view, GraphViewInstance* v, int32_t count, ArgRecord* args) {
  GendocGraphViewPart& g = v->gendoc;
  // The caller's own arguments travel behind the scope as an ARG_MORE continuation, a reference to
  // their array with its count, so the array has to stay valid during the call.
  ArgRecord push[2] = {arg_int(ARG_STYLE_SCOPE, MID_VIEW_WRITE), arg_ref(ARG_MORE, args, count)};
  Status s = invoke_method(g.graph_document, nullptr, MID_STYLE_PUSH, 2, push);
  if (s < 0) return s;
  // This element encloses the body and the format handover, so its finish comes after both. The
  // scope pushed above is popped only once it has been closed.
  if ((s = fire_element_start(v, "GraphRADIdedud")) < 0) return s;
  if ((s = invoke_method(view, nullptr, MID_GV_WRITE_BODY, 0, nullptr)) < 0) return s;
  // These four are finished here in a fixed order, before the formats are handed over; their
  // starts are not fired in this method.
  for (const char* name : {"Graph", "GraphBody", "GraphSection", "GraphView"}) {
    if ((s = fire_element_finish(v, name)) < 0) return s;
  }
  // The charts' formats the host keeps in its catalogue go to the document.
  for (int32_t i = 0; i < v->base.chart_count; ++i) {
    ArgRecord format = arg_empty(GA_CHART_FORMAT, AT_STRING);
    // An empty chart slot is skipped: the short circuit leaves s at its earlier non-negative
    // value, so the test below continues with the next chart. Only a read that really failed ends
    // the method.
    if (v->base.charts[i].chart == nullptr ||
        (s = graph_read(v->base.charts[i].chart, &format, 1)) < 0) {
      if (s < 0) return s;
      continue;
    }
    if (arg_not_held(format) != 0 || format.as_ptr() == nullptr) continue;
    // The name is cut to 256 characters and loses one closing period, so "DOLLAR8." is collected
    // as "DOLLAR8". An empty name is still handed to catalogue_format.
    std::string_view text =
        graph_string_text(static_cast<HostString*>(format.as_ptr())).substr(0, 256);
    if (!text.empty() && text.back() == '.') text.remove_suffix(1);
    if ((s = catalogue_format(v, text)) < 0) return s;
  }
  if ((s = hand_catalogued_formats(v)) < 0) return s;
  if ((s = fire_element_finish(v, "GraphRADIdedud")) < 0) return s;
  if (g.graph_document != nullptr) {
    ArgRecord pop = arg_int(ARG_STYLE_SCOPE, MID_VIEW_WRITE);
    if ((s = invoke_method(g.graph_document, nullptr, MID_STYLE_POP, 1, &pop)) < 0) return s;
    if ((s = invoke_method(g.graph_document, nullptr, MID_DOC_FLUSH, 0, nullptr)) < 0) return s;
    // A document on the view's own file is finished at once. The pointer is cleared before the
    // destroy status is tested, so even a failure leaves no stale document behind. Without such a
    // file the document stays open after the flush.
    if (g.graph_file.length > 0) {
      if ((s = invoke_method(g.graph_document, nullptr, MID_DOC_CLOSE, 0, nullptr)) < 0) return s;
      s = destroy_object(g.graph_document);
      g.graph_document = nullptr;
      if (s < 0) return s;
    }
  }
  // The image is made last, when the description has been written and flushed.
  return invoke_method(view, nullptr, MID_MAKE_IMAGE, 0, nullptr);
}

Status set_up_steps(void* view, const BindingData* data, int32_t number, int32_t count,
                    ArgRecord* args) {
  GraphViewInstance* v = graph_view_instance(view);
  GraphViewHostFields* h = graph_view_host(v);
  GendocGraphViewPart& g = v->gendoc;
  // The parent's set-up comes first, and its failure ends the set-up before a field of this part
  // is changed.
  Status s = invoke_method(view, data->parent, number, count, args);
  if (s < 0) return s;
  // State of an earlier graph is cleared, so that no failure mark, collected format or serial
  // carries over into this one.
  g.failed = 0;
  g.style_scheme_written = 0;
  release_catalogued_formats(v);
  g.graph_id_serial = 0;
  g.separate_document = 0;
  g.ms2k_mode = 0;
  g.xml_param_counter = 1;
  g.statgraph = template_is_statgraph(h) ? 1 : 0;
  // The callback is made for this view and kept in attribute_lookup until gendoc_destroy frees it.
  s = host_callback_make(reinterpret_cast<void*>(&attribute_lookup_callback), &g.attribute_lookup,
                         view, g_module_data);
  if (s < 0) return s;
  int32_t kind = 0;
  if (h->graph_template != nullptr) {
    // The attributes are collected into one request and read together, so one failed read ends the
    // set-up. Without a template, kind stays 0 and the gauge step at the end is not taken.
    GraphAttrs t;
    t.add(GA_OPT_UNIT, AT_INT)
        .add(GA_SYMBOL_COUNT, AT_INT)
        .add(GA_SYMBOL_TALLY, AT_INT)
        .add(GA_SYMBOL_LIST, AT_OBJECT)
        .add(GA_PATTERN_COUNT, AT_INT)
        .add(GA_PATTERN_LIST, AT_OBJECT)
        .add(GA_PATTERN2_COUNT, AT_INT)
        .add(GA_PATTERN2_LIST, AT_OBJECT)
        .add(GV_KIND, AT_INT)
        .add(GA_LEGEND_BORDER, AT_INT)
        .add(GA_OSM_STYLE, AT_STRING)
        .add(GA_AUTO_PROJECT, AT_INT);
    if ((s = t.read(h->graph_template)) < 0) return s;
    g.default_text_unit = t.i(GA_OPT_UNIT);
    g.symbol_count = t.i(GA_SYMBOL_COUNT);
    g.added_symbol_count = t.i(GA_SYMBOL_TALLY);
    g.symbol_list = t.find(GA_SYMBOL_LIST).as_ptr();
    g.pattern_count = t.i(GA_PATTERN_COUNT);
    g.pattern_list = t.find(GA_PATTERN_LIST).as_ptr();
    g.map_pattern_count = t.i(GA_PATTERN2_COUNT);
    g.map_pattern_list = t.find(GA_PATTERN2_LIST).as_ptr();
    kind = t.i(GV_KIND);
    g.graph_border_flag = t.i(GA_LEGEND_BORDER);
    g.osm_style = static_cast<HostString*>(t.find(GA_OSM_STYLE).as_ptr());
    g.auto_project = t.i(GA_AUTO_PROJECT);
  }
  g.graph_kind = kind;
  ArgRecord document = arg_empty(OA_DOCUMENT, AT_OBJECT);
  ArgRecord style = arg_empty(OA_STYLE, AT_OBJECT);
  ArgRecord tagset = arg_empty(OA_GRAPH_TAGSET, AT_TEXT);
  if ((s = read_attribute(h->output_object, &document)) < 0) return s;
  if ((s = read_attribute(h->output_object, &style)) < 0) return s;
  if ((s = read_attribute(h->output_object, &tagset)) < 0) return s;
  // The record goes into the create calls as it is, so an attribute that is not held, or not a
  // text, is replaced by an empty text first.
  if (tagset.type != AT_TEXT || arg_not_held(tagset) != 0) tagset = arg_text(OA_GRAPH_TAGSET, "");
  // The length of graph_file selects the road. In image mode gendoc_prepare_files stores its
  // temporary fileref in that attribute, so a view prepared that way before set-up is described on
  // a file of its own.
  s = g.graph_file.length == 0
          ? set_up_on_output_document(v, document.as_ptr(), style.as_ptr(), tagset)
          : set_up_on_file(v, document.as_ptr(), style.as_ptr(), tagset);
  if (s < 0) return s;
  // The out object stands at index 2, where new_object expects it. gendoc_graph_id stores its text
  // in this list, and gendoc_destroy destroys it.
  ArgRecord list[4] = {arg_text(ARG_FAMILY, "collection"), arg_text(ARG_CLASS, "associativeArray"),
                       arg_object(ARG_OUT_OBJECT, nullptr),
                       arg_handle(ARG_CONTEXT_HANDLE, nullptr)};
  if ((s = new_object(list, 4, &g.attribute_list)) < 0) return s;
  int32_t roles = 0;
  for (int32_t k = 0; k < v->base.chart_data_count; ++k) {
    // A negative role count adds nothing, so it cannot make the list below too short for the other
    // charts.
    roles += std::max(v->base.chart_data[k].role_count, 0);
  }
  // One entry for each role and one more. All start at -1, the value at which gendoc_graph_id
  // stops reading, so a completely filled list still has an end mark. Charts with 2 and 3 roles
  // give 6 entries.
  g.name_length_list =
      static_cast<int16_t*>(graph_view_alloc(v, sizeof(int16_t) * static_cast<size_t>(roles + 1)));
  if (g.name_length_list == nullptr) return ST_NO_MEMORY;
  std::fill_n(g.name_length_list, roles + 1, static_cast<int16_t>(-1));
  g.graph_id_serial = 0;
  g.description_head_pending = 1;
  // Other kinds end here and are written by later method calls; a gauge is written before set-up
  // returns.
  if (kind != kKindPerformanceGauge) return ST_OK;
  return write_gauge_now(view, v, count, args);
}

// Runs the set-up between two trace lines. The failure is returned and also kept in the view's
// failed field; it is marked after set_up_steps because that function clears the field near its
// start.
Status gendoc_view_init(void* view, const BindingData* data, int32_t number, int32_t count,
                        ArgRecord* args) {
  graph_view_trace(view, number, "Entered.");
  const Status s = set_up_steps(view, data, number, count, args);
  if (s < 0) graph_view_instance(view)->gendoc.failed = 1;
  graph_view_trace(view, number, "Exited.");
  return s;
}

// Settles the view's device class and keeps the output document. The class comes from the output
// object, may be changed by the device hook, is replaced when the caller asks for a fallback, and
// is taken from the template or the default when it lies outside the accepted range. An unreadable
// device counts as class 0 and is not an error; a failed document read or hook is.
Status gendoc_choose_device(void* view, const BindingData*, int32_t, int32_t count,
                            ArgRecord* args) {
  GraphViewInstance* v = graph_view_instance(view);
  GraphViewHostFields* h = graph_view_host(v);
  GendocGraphViewPart& g = v->gendoc;
  const ArgRecord* fallback = arg_find(count, args, GV_FALLBACK);
  const int32_t f = fallback != nullptr ? fallback->as_int() : 0;
  ArgRecord document = arg_empty(OA_DOCUMENT, AT_OBJECT);
  Status s = read_attribute(h->output_object, &document);
  if (s < 0) return s;
  // Kept for gendoc_prepare_files, which reads the encoding of the accessible document from it.
  g.output_document = document.as_ptr();
  // A statistical graph needs no more than the output document: it leaves before a device class, a
  // message or the image mode is set.
  if (template_is_statgraph(h)) return ST_OK;
  ArgRecord device = arg_empty(OA_DEVICE, AT_TEXT);
  int32_t k = 0;
  if (read_attribute(h->output_object, &device) >= 0 && device.text() != nullptr) {
    k = device_of({device.text(), device.text_length()});
  }
  v->base.device_class = k;
  if ((s = invoke_method(view, nullptr, MID_GV_DEVICE_HOOK, 0, nullptr)) < 0) return s;
  // A reference to the field, not a copy: a class that the hook stored is the one tested below,
  // and each replacement goes straight into the view.
  int32_t& c = v->base.device_class;
  // A fallback moves the client devices to server ones. The applet becomes the server application;
  // the control becomes the server helper if the host knows the device "ACTXIMG", otherwise the
  // server application. Each of the three outcomes has its own message.
  if (f != 0) {
    if (c == kDeviceClientApplet) {
      c = kDeviceServerApplication;
      message_issue(kMessageGroup, 1127);
    } else if (c == kDeviceClientControl) {
      if (device_of("ACTXIMG") != 0) {
        c = kDeviceServerHelper;
        message_issue(kMessageGroup, 1126);
      } else {
        c = kDeviceServerApplication;
        message_issue(kMessageGroup, 1128);
      }
    }
  }
  // The test relies on the order of the device constants, with both ends of the range accepted.
  // Renumbering them would change which classes are replaced by the template's device.
  if (c < kDeviceClientControl || c > kDeviceServerApplication) {
    message_issue(kMessageGroup, 777);
    c = template_device(h);
    if (c == 0) {
      message_issue(kMessageGroup, 533);
      c = kDeviceServerApplication;
    }
  }
  // The same two devices set the image mode in set_up_on_file, so the two tests have to change
  // together.
  if (c == kDeviceServerHelper || c == kDeviceServerApplication) g.image_mode = 1;
  return ST_OK;
}

// Releases what this part of the view holds and then hands over to the parent's destroy. Each
// pointer is tested first, so a view whose set-up stopped half way can be destroyed too.
Status gendoc_destroy(void* view, const BindingData* data, int32_t number, int32_t count,
                      ArgRecord* args) {
  graph_view_trace(view, number, "Entered.");
  GendocGraphViewPart& g = graph_view_instance(view)->gendoc;
  Status result = ST_OK;
  if (g.geometry_buffer != nullptr) {
    // The pool is given the capacity of the buffer, so geometry_capacity must still match the
    // block when the view is destroyed.
    pool_free(host_pool_current(), g.geometry_buffer, static_cast<uint64_t>(g.geometry_capacity),
              0);
    g.geometry_buffer = nullptr;
  }
  // The temporary file, the image file and the map file, when assigned.
  for (char* reference : {g.temp_fileref, g.aux_fileref, g.image_fileref}) {
    // The 8 characters of a reference are copied into 9 zeroed bytes, so the host gets a
    // terminated name. A field that starts with a zero byte was not assigned, and a name the host
    // does not know is skipped as well.
    char name[9] = {};
    std::memcpy(name, reference, 8);
    if (name[0] == '\0' || host_fileref_check(name) != ST_OK) continue;
    const Status released = host_fileref_free(name);
    // Only the temporary file's release counts for the status; the image and map files are
    // released without reporting.
    if (reference == g.temp_fileref) result = released;
  }
  // Formats collected by a description that was never finished.
  release_catalogued_formats(graph_view_instance(view));
  if (g.attribute_list != nullptr) {
    result = destroy_object(g.attribute_list);
    g.attribute_list = nullptr;
  }
  if (g.attribute_lookup != nullptr) {
    host_callback_free(g.attribute_lookup);
    g.attribute_lookup = nullptr;
  }
  // Comes last because the steps above still read the instance. Its status is not taken up: the
  // caller gets that of the view's own releases.
  invoke_method(view, data->parent, number, count, args);
  return result;
}

// 2106: unprintable bytes become blanks in place; backslashes and double
// quotes that begin a character are escaped with a backslash.
Status gendoc_escape_text(void* view, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  if (count < 2) return ST_ARG_REJECTED;
  char* text = static_cast<char*>(args[0].address);
  const int32_t length = text != nullptr ? static_cast<int32_t>(args[0].text_length()) : 0;
  // The first pass blanks and counts, the second copies. Both must use the same escape test, since
  // the block has room for exactly the counted escapes: 4 characters with one escape take 5 bytes.
  int32_t escapes = 0;
  for (int32_t i = 0; i < length; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x20 || b == 0x7F) text[i] = ' ';
    if ((text[i] == '\\' || text[i] == '"') && host_mbcs_is_trail_byte(text, i) == 1) ++escapes;
  }
  // Without escapes the result is the caller's own buffer, so args[1] then points at the text of
  // args[0]. Otherwise it points at a block from the view's memory.
  char* out = text;
  int32_t out_length = length;
  if (escapes > 0) {
    out = static_cast<char*>(
        graph_view_alloc(graph_view_instance(view), static_cast<uint64_t>(length + escapes)));
    if (out == nullptr) return ST_NO_MEMORY;
    int32_t n = 0;
    for (int32_t i = 0; i < length; ++i) {
      if ((text[i] == '\\' || text[i] == '"') && host_mbcs_is_trail_byte(text, i) == 1) {
        out[n++] = '\\';
      }
      out[n++] = text[i];
    }
    out_length = n;
  }
  args[1] = arg_text(args[1].key, out, static_cast<uint32_t>(trimmed_length(out, out_length)));
  return ST_OK;
}

// 1409: a colour as "CX" and its red, green and blue in hex.
Status gendoc_colour_to_cx(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  if (count < 2) return ST_ARG_REJECTED;
  // The colour name is passed as a blank-padded field of 16 characters without a terminator;
  // longer names are cut.
  char field[16];
  std::memset(field, ' ', sizeof field);
  const uint32_t n = std::min<uint32_t>(args[0].text_length(), sizeof field);
  if (args[0].text() != nullptr) std::memcpy(field, args[0].text(), n);
  ResolvedColour rgb{};
  graph_colour_resolve(field, &rgb, 16);
  char* out = static_cast<char*>(args[1].address);
  // The length of args[1] is the room in its buffer on the way in and the number of characters
  // written on the way out. Without a buffer the result is length 0 and ST_OK.
  const auto capacity = static_cast<int32_t>(args[1].text_length());
  if (out == nullptr || capacity <= 0) {
    args[1].length = 0;
    return ST_OK;
  }
  // Red 255, green 128 and blue 16 give "CXFF8010", 8 characters.
  const int32_t written =
      host_format_text(out, capacity, "CX%2X%2X%2X", rgb.rgba[0], rgb.rgba[1], rgb.rgba[2]);
  // The formatter's count is clamped to the buffer, so a negative or larger count never becomes
  // the text's length.
  args[1].length = static_cast<uint64_t>(std::clamp(written, 0, capacity));
  return ST_OK;
}

// 2605: "Graph_" with today's date, the time and a block woven from the
// serial's digits and the variables' name lengths.
Status gendoc_graph_id(void* view, const BindingData*, int32_t, int32_t, ArgRecord*) {
  GraphViewInstance* v = graph_view_instance(view);
  GendocGraphViewPart& g = v->gendoc;
  const auto t = static_cast<int32_t>(host_time_of_day());
  const auto d = static_cast<int32_t>(host_date_today());
  static constexpr const char* kSuffix[] = {"06", "11", "12", "22", "05", "10", "16", "03", "29"};
  char serial[16];
  const int32_t sl = host_format_text(serial, sizeof serial, "%d", g.graph_id_serial);
  char lengths[64][3] = {};
  int32_t entries = 0;
  int32_t l1 = 0;
  // Reading stops at the -1 mark or after 64 entries, whichever comes first; a view without the
  // list gives a block of the serial and its suffix alone.
  for (int32_t i = 0; g.name_length_list != nullptr && g.name_length_list[i] != -1 &&
                      entries < static_cast<int32_t>(std::size(lengths));
       ++i, ++entries) {
    l1 += host_format_text(lengths[entries], 3, "%d", g.name_length_list[i]);
  }
  // The 2 is for the suffix characters at the end of the block.
  const int32_t size = l1 + sl + 2;
  char block[64 * 2 + 20];
  // The block is filled from its end towards its start, so at is both the last position written
  // and the start of the finished text.
  int32_t at = std::min<int32_t>(size, sizeof block);
  // The cast keeps the index between 0 and 8 for a negative serial too. Serial 12 gives index 3
  // and the suffix "22".
  const char* suffix = kSuffix[static_cast<uint32_t>(g.graph_id_serial) % 9];
  block[--at] = suffix[1];
  block[--at] = suffix[0];
  int32_t digit = sl - 1;
  int32_t entry = 0;
  // Serial digits and name lengths alternate, from the last digit and the first length on; when
  // one runs out, the other goes on alone. Serial 12 with lengths 3 and 14 has size 3 + 2 + 2 = 7.
  // Behind "22" come 2, 3, 1 and 14 from right to left, which gives "1413222".
  while ((digit >= 0 || entry < entries) && at > 0) {
    if (digit >= 0) block[--at] = serial[digit--];
    if (entry < entries) {
      const std::string_view e(lengths[entry++]);
      for (auto it = e.rbegin(); it != e.rend() && at > 0; ++it) block[--at] = *it;
    }
  }
  char id[50];
  const int32_t n = host_format_text(id, sizeof id, "Graph_%d%d%.*s", d, t, size - at, block + at);
  // The text goes into the list that set-up creates, so this method belongs after set_up_steps.
  put_text_attribute(g.attribute_list, "graphid", {id, static_cast<size_t>(std::max(n, 0))});
  return ST_OK;
}

// --- the client road and the files of image mode

// Keys of the client road's methods.
constexpr int16_t GV_EMBED_WORK_AREA = 105;
constexpr int16_t GV_ACCESSIBLE_FLAG = 4846;
constexpr uint8_t kTypeWorkArea = 6;
// Device texts longer than this are cut in the work area.
constexpr int32_t kDeviceTextMax = 15;

// 6167: in image mode a temporary file becomes the view's own file; a
// document of kind 28 with accessible graphs asked for gets the second
// document that the accessible description fills.
Status gendoc_prepare_files(void* view, const BindingData*, int32_t, int32_t count,
                            ArgRecord* args) {
  GraphViewInstance* v = graph_view_instance(view);
  GraphViewHostFields* h = graph_view_host(v);
  GendocGraphViewPart& g = v->gendoc;
  if (count < 1 || args == nullptr) return ST_ARG_REJECTED;
  // The first record is taken by its position and holds the output kind; the records behind it are
  // matched by key, in any order.
  const int32_t kind = args[0].as_int();
  ArgRecord body = arg_object(DOC_BODY_STREAM, nullptr);
  ArgRecord file = arg_text(GV_GRAPH_FILE, "", 0);
  ArgRecord flag = arg_yesno(GV_ACCESSIBLE_FLAG, false);
  // The records behind the first, an ARG_MORE continuation replacing the rest.
  ArgRecord* list = args + 1;
  int32_t n = count - 1;
  // For a key given more than once the last record counts, and an absent key keeps the default
  // made above.
  for (int32_t i = 0; i < n; ++i) {
    const ArgRecord& r = list[i];
    if (r.key == ARG_MORE && r.as_ptr() != nullptr) {
      list = static_cast<ArgRecord*>(r.as_ptr());
      n = static_cast<int32_t>(r.length);
      // The loop's increment turns -1 into 0, so the search starts again at the first record of
      // the continuation, whose count is in the record's length. Values found before the switch
      // are kept.
      i = -1;
    } else if (r.key == DOC_BODY_STREAM) {
      body = r;
    } else if (r.key == GV_GRAPH_FILE) {
      file = r;
    } else if (r.key == GV_ACCESSIBLE_FLAG) {
      flag = r;
    }
  }
  Status result = ST_OK;
  if (g.image_mode != 0) {
    char type[8];
    // The file's type is the view's class name in a blank-padded field of 8, so "GRAPH_VIEW"
    // becomes "GRAPH_VI". If the name cannot be had, the field stays blank.
    std::memset(type, ' ', sizeof type);
    const char* family = nullptr;
    const char* name = nullptr;
    int32_t fl = 0, nl = 0;
    if (host_object_class_name(view, &family, &fl, &name, &nl) >= 0 && name != nullptr) {
      std::memcpy(type, name, static_cast<size_t>(std::clamp(nl, 0, 8)));
    }
    TempFileInfo info{};
    make_temp_fileref(nullptr, type, g.temp_fileref, &info);
    g.temp_file_path = nullptr;
    g.temp_file_path_length = 0;
    if (info.path != nullptr && info.path_length > 0) {
      // The view keeps its own copy: the record lives only for this call.
      auto* path =
          static_cast<char*>(graph_view_alloc(v, static_cast<uint64_t>(info.path_length) + 1));
      // Without memory for the copy the path stays null with length 0, and the method goes on with
      // the fileref alone.
      if (path != nullptr) {
        std::memcpy(path, info.path, static_cast<size_t>(info.path_length));
        path[info.path_length] = '\0';
        g.temp_file_path = path;
        // Counted anew on the copy, so the stored length ends at the first zero byte even if the
        // given length reached further.
        g.temp_file_path_length = static_cast<int32_t>(std::strlen(path));
      }
    }
    ArgRecord own = arg_text(GV_GRAPH_FILE, g.temp_fileref, sizeof g.temp_fileref);
    if ((result = object_set_attributes(view, 1, &own)) < 0) return result;
  }
  const GraphOptionsBlock* options = graph_options_block_open(0);
  // The accessible document needs the option block, its switch and the client kind. If one of them
  // is missing the pointer is cleared, so that a document from an earlier graph is not taken for
  // this one's.
  if (options == nullptr || options->accessible_switch == 0 || kind != kOutputKindClient) {
    g.accessible_document = nullptr;
    return result;
  }
  ArgRecord style = arg_empty(OA_STYLE, AT_OBJECT);
  ArgRecord tagset = arg_empty(OA_GRAPH_TAGSET, AT_TEXT);
  ArgRecord encoding = arg_empty(DOC_ENCODING, AT_TEXT);
  Status s = read_attribute(h->output_object, &style);
  if (s >= 0) s = read_attribute(h->output_object, &tagset);
  // output_document is the pointer gendoc_choose_device stored. If it is null, read_attribute
  // refuses it and no accessible document is created.
  if (s >= 0) s = read_attribute(g.output_document, &encoding);
  if (s < 0) return s;
  ArgRecord create[12] = {arg_text(ARG_FAMILY, "markup"),
                          arg_text(ARG_CLASS, "document"),
                          arg_object(ARG_OUT_OBJECT, nullptr),
                          arg_handle(ARG_CONTEXT_HANDLE, nullptr),
                          arg_text(GV_KIND, "accessible"),
                          arg_object(DOC_BODY_STREAM, body.as_ptr()),
                          arg_text(OA_GRAPH_TAGSET, tagset.text(), tagset.text_length()),
                          arg_text(DOC_ENCODING, encoding.text(), encoding.text_length()),
                          arg_int(DOC_CREATE_1879, 1),
                          arg_text(GV_GRAPH_FILE, file.text(), file.text_length()),
                          flag,
                          arg_object(OA_STYLE, style.as_ptr())};
  void* document = nullptr;
  if ((s = new_object(create, 12, &document)) < 0) return s;
  g.accessible_document = document;
  ArgRecord keep = arg_object(GV_ACCESSIBLE_DOCUMENT, document);
  return object_set_attributes(view, 1, &keep);
}

// 6168: a performance gauge is an output of its own.
Status gendoc_register_output(void* view, const BindingData*, int32_t, int32_t, ArgRecord*) {
  GraphViewHostFields* h = graph_view_host(graph_view_instance(view));
  ArgRecord kind = arg_empty(GV_KIND, AT_INT);
  Status s = graph_read(h->graph_template, &kind, 1);
  if (s < 0) return s;
  // An attribute that is not held is treated like any other kind, so its value is not looked at
  // and the view registers nothing.
  if (arg_not_held(kind) != 0 || kind.as_int() != kKindPerformanceGauge) return ST_OK;
  // The record carries the address of a field inside the view, not a copy of its contents.
  ArgRecord item = arg_pointer(ARG_MAIN, &h->item_lead);
  return invoke_method(h->output_object, nullptr, MID_OUTPUT_START, 1, &item);
}

// What applet_for picks for a graph; the two texts are only pointed at, so the structure owns
// nothing.
struct AppletChoice {
  const char* applet;
  const char* archive;
  bool xml;      // the XML archive and, with annotations, the annotation archive follow
  bool support;  // the support archive ends the list
};

// The statistical test comes before the chart kind, so such a graph gets its own applet whatever
// it draws. Kinds without a case, CHART_UNKNOWN among them, take the general graph applet.
AppletChoice applet_for(bool statgraph, int32_t chart_kind) {
  if (statgraph) return {kStatgraphAppletClass, kStatgraphArchive, false, false};
  switch (chart_kind) {
    case CHART_CONTOUR:
    case CHART_SURFACE:
      return {kContourAppletClass, kContourArchive, true, false};
    case CHART_MAP:
      return {kMapAppletClass, kMapArchive, true, true};
    case CHART_TILE:
      return {kTileAppletClass, kTileArchive, false, false};
    default:
      return {kGraphAppletClass, kGraphArchive, true, true};
  }
}

// 2243: the applet class and archive list that suit the graph's first chart.
Status applet_classes(void* view, int32_t count, ArgRecord* args) {
  GraphViewInstance* v = graph_view_instance(view);
  if (count < 3 || args == nullptr) return ST_ARG_REJECTED;
  bool annotated = false;
  int32_t chart_kind = CHART_UNKNOWN;
  // Only the first chart decides. A graph without charts keeps CHART_UNKNOWN and has no
  // annotations.
  void* chart = graph_view_first_chart(v);
  if (chart != nullptr) {
    GraphAttrs c;
    c.add(GA_PROPERTY_SETS, AT_OBJECT).add(GA_CHART_KIND, AT_INT);
    const Status s = c.read(chart);
    if (s < 0) return s;
    annotated = c.find(GA_PROPERTY_SETS).as_ptr() != nullptr;
    chart_kind = c.i(GA_CHART_KIND);
  }
  const AppletChoice choice = applet_for(v->gendoc.statgraph != 0, chart_kind);
  const char* list = choice.archive;
  int32_t list_length = static_cast<int32_t>(std::strlen(list));
  if (choice.xml) {
    const std::string_view parts[4] = {choice.archive, kXmlArchive,
                                       annotated ? kAnnotationArchive : "",
                                       choice.support ? kSupportArchive : ""};
    // One byte is added to each part for a comma, to empty parts too, so the size is an upper
    // bound. Parts of 10, 7, 0 and 9 characters reserve 30 bytes and fill 28. No terminator is
    // written, because the length goes with the text.
    int32_t size = 0;
    for (std::string_view p : parts) size += static_cast<int32_t>(p.size()) + 1;
    auto* block = static_cast<char*>(graph_view_alloc(v, static_cast<uint64_t>(size)));
    if (block == nullptr) return ST_NO_MEMORY;
    list_length = 0;
    for (std::string_view p : parts) {
      if (p.empty()) continue;
      // The comma goes in front of each part but the first one written, so an empty part leaves no
      // doubled comma.
      if (list_length > 0) block[list_length++] = ',';
      std::memcpy(block + list_length, p.data(), p.size());
      list_length += static_cast<int32_t>(p.size());
    }
    list = block;
  }
  const auto applet_length = static_cast<int32_t>(std::strlen(choice.applet));
  auto* applet = static_cast<char*>(graph_view_alloc(v, static_cast<uint64_t>(applet_length)));
  if (applet == nullptr) return ST_NO_MEMORY;
  std::memcpy(applet, choice.applet, static_cast<size_t>(applet_length));
  // The records are overwritten in place under their own keys. embed_control relies on this order:
  // the archive list, then the applet class, then the statistical flag.
  args[0] = arg_text(args[0].key, list, static_cast<uint32_t>(trimmed_length(list, list_length)));
  args[1] =
      arg_text(args[1].key, applet, static_cast<uint32_t>(trimmed_length(applet, applet_length)));
  args[2] = arg_int(args[2].key, v->gendoc.statgraph != 0 ? 1 : 0);
  return ST_OK;
}

// The exit is traced after failures as well, and the status is returned unchanged.
Status gendoc_applet_classes(void* view, const BindingData*, int32_t number, int32_t count,
                             ArgRecord* args) {
  const Status s = applet_classes(view, count, args);
  graph_view_trace(view, number, "Exited.");
  return s;
}

// 2913: the element that embeds the graph's client control or applet.
Status embed_control(void* view) {
  GraphViewInstance* v = graph_view_instance(view);
  GraphViewHostFields* h = graph_view_host(v);
  GendocGraphViewPart& g = v->gendoc;
  ArgRecord device = arg_empty(ARG_DEVICE, AT_STRING);
  Status s = graph_read(h->graph_template, &device, 1);
  if (s < 0) return s;
  ArgRecord choice[3] = {arg_text(ARG_MAIN, "", 0), arg_text(ARG_MAIN, "", 0),
                         arg_int(ARG_MAIN, 0)};
  // Called by number and not directly, so that the class's method table decides which method
  // answers.
  if ((s = invoke_method(view, nullptr, MID_GV_APPLET_CLASSES, 3, choice)) < 0) return s;
  ArgRecord size[2] = {arg_double(GA_OPT_WIDTH, 0), arg_double(GA_OPT_HEIGHT, 0)};
  if ((s = invoke_method(h->output_object, nullptr, MID_IMAGE_PIXEL_SIZE, 2, size)) < 0) return s;
  void* target = g.graph_document;
  // In this mode the element goes to the output document instead of the separate graph document
  // that set-up created on the same stream.
  if (g.ms2k_mode != 0) {
    ArgRecord document = arg_empty(OA_DOCUMENT, AT_OBJECT);
    if ((s = read_attribute(h->output_object, &document)) < 0) return s;
    target = document.as_ptr();
  }
  // One byte more than the cut length and zeroed, so the device text ends with a terminator. The
  // buffer lives on the stack and is passed by address, so it can be used only while the event
  // call runs.
  char work[kDeviceTextMax + 1] = {};
  if (arg_not_held(device) == 0 && device.as_ptr() != nullptr) {
    const std::string_view text = graph_string_text(static_cast<HostString*>(device.as_ptr()));
    std::memcpy(work, text.data(), std::min<size_t>(text.size(), kDeviceTextMax));
  }
  // Turns a pixel size into an integer by dropping the fraction: 640.7 gives 640. NaN and
  // infinities give 0, and the limits of 2e9 keep the value within 32 bits, outside which the
  // conversion would be undefined.
  const auto cut = [](double d) {
    return std::isfinite(d) ? static_cast<int32_t>(std::clamp(d, -2e9, 2e9)) : 0;
  };
  ArgRecord applet[9] = {
      arg_text(ARG_CLASS_ID, kGraphControlClassId),
      arg_text(ARG_APPLET_ARCHIVE, choice[0].text(), choice[0].text_length()),
      arg_text(ARG_APPLET_CODE, choice[1].text(), choice[1].text_length()),
      arg_int(ARG_BORDER_FLAG, g.graph_border_flag),
      arg_int(EVK_COLWIDTH, cut(size[0].as_double())),
      arg_int(ARG_APPLET_HEIGHT, cut(size[1].as_double())),
      arg_text(ARG_DEVICE, work),
      arg_object(ARG_OPTIONS_OBJECT, h->output_object),
      arg_make(GV_EMBED_WORK_AREA, kTypeWorkArea, arg_bits(static_cast<void*>(work)))};
  if ((s = invoke_method(target, nullptr, MID_GRAPH_APPLET, 9, applet)) < 0) return s;
  // The output document shares its stream with the graph document, so the element is flushed
  // before the graph document writes on.
  if (g.ms2k_mode != 0) s = invoke_method(target, nullptr, MID_DOC_FLUSH, 0, nullptr);
  return s;
}

// Keeps a failure in the view's failed field, as the set-up does, and also returns it.
Status gendoc_embed_control(void* view, const BindingData*, int32_t number, int32_t, ArgRecord*) {
  const Status s = embed_control(view);
  if (s < 0) graph_view_instance(view)->gendoc.failed = 1;
  graph_view_trace(view, number, "Exited.");
  return s;
}

// Fills the slots that have nothing to do in this class but must still answer a call, such as the
// device hook that gendoc_choose_device invokes.
constexpr MethodFn kZero = &method_return_zero;

// The 44 rows in their order.
constexpr MethodSpec kMethods[] = {
    {MID_VIEW_INIT, &gendoc_view_init},
    {MID_GV_WRITE_BODY, &gendoc_write_body},
    {MID_GV_ACCESSIBLE, &gendoc_write_accessible_description},
    {MID_GV_GRAPH_DATA, &gendoc_write_graph_data},
    {MID_GV_CHART_DATA_LIST, &gendoc_write_chart_data_list},
    {MID_VIEW_WRITE, &gendoc_view_write},
    {MID_GV_ESCAPE_TEXT, &gendoc_escape_text},
    {MID_GV_EMBED_CONTROL, &gendoc_embed_control},
    {MID_GV_APPLET_CLASSES, &gendoc_applet_classes},
    {MID_GV_AXES, &gendoc_write_axes},
    {MID_GV_TICK_VALUES, &gendoc_write_tick_values},
    {MID_GV_TEXT_ATTRIBUTES, &gendoc_write_text_attributes},
    {MID_GV_FONT_ATTRIBUTES, &gendoc_write_font_attributes},
    {MID_GV_DECODE_TEXT_RUN, &gendoc_decode_text_run},
    {MID_GV_LABEL_TEXT, &gendoc_write_label_text},
    {MID_GV_LEGENDS, &gendoc_write_legends},
    {MID_GV_ENTRY_LABELS, &gendoc_write_entry_labels},
    {MID_GV_STYLE_SCHEME, &gendoc_write_style_scheme},
    {MID_GV_PARSE_INTERPOLATION, &gendoc_parse_interpolation_code},
    {MID_GV_WRITE_INTERPOLATION, &gendoc_write_interpolation},
    {MID_GV_BAR_PIE_CHART, &gendoc_write_bar_pie_chart},
    {MID_GV_RADAR, &gendoc_write_radar},
    {MID_GV_TILE, &gendoc_write_tile_chart},
    {MID_GV_KPI, &gendoc_write_kpi},
    {MID_GV_AREA_BAR, &gendoc_write_area_bar},
    {MID_GV_PLOT, &gendoc_write_plot},
    {MID_GV_BOX_HIGHLOW, &gendoc_write_box_highlow},
    {MID_GV_SURFACE, &gendoc_write_surface},
    {MID_GV_CONTOUR, &gendoc_write_contour},
    {MID_GV_MAP_CHART, &gendoc_write_map_chart},
    {MID_GRAPH_MODEL_VALUES, &gendoc_write_data_model_values},
    {MID_DESTROY, &gendoc_destroy},
    {MID_GV_COLOUR_TO_CX, &gendoc_colour_to_cx},
    {MID_GV_GRAPH_ID, &gendoc_graph_id},
    {MID_GV_ANNOTATIONS, &gendoc_write_annotations},
    {MID_GV_CHOOSE_DEVICE, &gendoc_choose_device},
    {MID_GV_PREPARE_FILES, &gendoc_prepare_files},
    {MID_MAKE_IMAGE, &gendoc_make_image},
    {MID_GV_REGISTER_OUTPUT, &gendoc_register_output},
    {MID_GV_MAP_NAME_LENGTH, kZero},
    {MID_GV_MAP_FLAG, kZero},
    {MID_GV_MAP_PATH, kZero},
    {MID_GV_DEVICE_HOOK, kZero},
    {MID_GV_IMAGE_STREAM, kZero},
};
// Stops the build when a row is added or dropped without the count being changed with it.
static_assert(row_count(kMethods) == 44, "the generic-document graph view has 44 slots");

// Offsets are measured from the start of the whole instance, so the place of the gendoc part is
// added to the field's place within it.
#define GV(field) \
  static_cast<int32_t>(offsetof(GraphViewInstance, gendoc) + offsetof(GendocGraphViewPart, field))
// No method here assigns graph_file or destination_name directly; they get their values through
// these rows when an attribute is set on the view.
constexpr AttrSpec kAttributes[] = {
    {GV_GRAPH_FILE, GV(graph_file), ATTR_OWNED, AT_TEXT},
    {GV_DESTINATION, GV(destination_name), ATTR_OWNED, AT_TEXT},
    {GV_ACCESSIBLE_DOCUMENT, GV(accessible_document), ATTR_PLAIN, AT_OBJECT},
};
#undef GV

}  // namespace

// Hands the class's tables to class_define. The specification is static, so its address stays
// valid after the return. Set-up and destroy continue in the parent class named here, which they
// reach through the binding's parent.
Status gendoc_graph_view_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "GENDOC",
                                      .class_name = "GRAPH_VIEW",
                                      .parent = "RPX.GRAPH_VIEW",
                                      .module_text = kModuleText,
                                      .methods = kMethods,
                                      .method_count = row_count(kMethods),
                                      .attributes = kAttributes,
                                      .attribute_count = row_count(kAttributes),
                                      .instance_size = kGendocGraphViewSize};
  return class_define(request, kSpec);
}

}  // namespace qor::graph
