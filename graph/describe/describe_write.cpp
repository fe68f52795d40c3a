/*
 * Writes the description of a graph view into its graph document while observations arrive in
 * batches. gendoc_view_write drives the work: a head while one is pending, then the rows of the
 * batch unless server_data is set, then the tail on the batch flagged as last. Client output is
 * cut into numbered GraphXMLParam pieces, whose running counter lives in the view's gendoc part
 * with the rest of the shared state. Format identifiers collected by catalogue_format stay on the
 * view until the tail hands them to the document. A negative status stops the current step and
 * marks the view as failed.
 */
#include "graph/describe/describe_write.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "common/abi/document.h"
#include "common/abi/graph_procs.h"
#include "common/abi/graph_template.h"
#include "common/abi/measured.h"
#include "common/abi/media.h"
#include "common/abi/vocabulary.h"
#include "common/graph_options.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "graph/describe/describe_accessible.h"
#include "graph/describe/describe_events.h"
#include "graph/describe/describe_names.h"
#include "graph/describe/describe_text.h"
#include "graph/templates/template_frame.h"
#include "graph/views/graph_view.h"

namespace qor::graph {

namespace {

constexpr int32_t kKindPerformanceGauge = 13;

Status call0(void* object, int32_t method) {
  return invoke_method(object, nullptr, method, 0, nullptr);
}

// Opens client piece n and counts it.
Status piece_start(GraphViewInstance* v) {
  // Sixteen bytes hold any int32_t in decimal: at most 11 characters with the sign, plus the
  // terminator.
  char number[16];
  const int32_t n = host_format_text(number, sizeof number, "%d", v->gendoc.xml_param_counter++);
  ArgRecord args[2] = {arg_text(ARG_MAIN, "GraphXMLParam"),
                       arg_text(ARG_REF_ID, number, static_cast<uint32_t>(n))};
  return invoke_method(v->gendoc.graph_document, nullptr, MID_EVENT, 2, args);
}

// Finishes the open piece before starting another, so pieces follow one another and never nest; a
// piece must already be open.
Status piece_next(GraphViewInstance* v) {
  const Status s = fire_element_finish(v, "GraphXMLParam");
  return s < 0 ? s : piece_start(v);
}

Status graph_parameter(GraphViewInstance* v, std::string_view name, std::string_view value) {
  ArgRecord args[4] = {arg_int(ARG_MAIN, ARG_EVENT_GRAPH_PARAMETER), arg_int(ARG_ONE_CALL, 1),
                       arg_text(ARG_NAME, name.data(), static_cast<uint32_t>(name.size())),
                       arg_text(ARG_VALUE, value.data(), static_cast<uint32_t>(value.size()))};
  return invoke_method(v->gendoc.graph_document, nullptr, MID_EVENT, 4, args);
}

// Runs while description_head_pending is 1. It pushes the style scope that close_document later
// pops, and leaves GraphRADIdedud open for write_tail to finish.
Status write_head(void* view, GraphViewInstance* v, int32_t count, ArgRecord* args) {
  GendocGraphViewPart& g = v->gendoc;
  GraphViewHostFields* h = graph_view_host(v);
  Status s = ST_OK;
  if (g.separate_document != 0) {
    ArgRecord d = arg_empty(OA_DOCUMENT, AT_OBJECT);
    // A failed attribute read or a missing document is passed over here; only a failing flush ends
    // the head.
    if (h->output_object != nullptr && object_get_attributes(h->output_object, 1, &d) >= 0 &&
        d.as_ptr() != nullptr && (s = call0(d.as_ptr(), MID_DOC_FLUSH)) < 0) {
      return s;
    }
  }
  // The caller's own arguments travel along by reference under ARG_MORE, so they must stay valid
  // during this call.
  ArgRecord push[2] = {arg_int(ARG_STYLE_SCOPE, MID_VIEW_WRITE), arg_ref(ARG_MORE, args, count)};
  if ((s = invoke_method(g.graph_document, nullptr, MID_STYLE_PUSH, 2, push)) < 0) return s;
  if (g.accessible_document != nullptr && (s = call0(view, MID_GV_ACCESSIBLE)) < 0) return s;
  if (g.output_kind == kOutputKindClient) {
    if ((s = call0(view, MID_GV_EMBED_CONTROL)) < 0) return s;
    const std::string_view osm = graph_string_text(g.osm_style);
    // AUTOPROJECT is sent only together with OSMSTYLE. Both go out before the first piece is
    // opened, so they stand outside the GraphXMLParam elements.
    if (g.osm_style != nullptr) {
      if ((s = graph_parameter(v, "OSMSTYLE", osm)) < 0) return s;
      if (g.auto_project != 0 && (s = graph_parameter(v, "AUTOPROJECT", "TRUE")) < 0) return s;
    }
    if ((s = piece_start(v)) < 0) return s;
  }
  if ((s = fire_element_start(v, "GraphRADIdedud")) < 0) return s;
  if ((s = call0(view, MID_GV_GRAPH_DATA)) < 0) return s;
  // On the client road, what MID_GV_GRAPH_DATA wrote ends its piece here, and the observations go
  // into the next one.
  if (g.output_kind == kOutputKindClient && (s = piece_next(v)) < 0) return s;
  // Cleared only after every step has succeeded; an earlier return leaves the head pending.
  g.description_head_pending = 0;
  return ST_OK;
}

// The value of a role in one observation, in a block of the view's own.
Status load_value(GraphViewInstance* v, RoleEntry& r, const uint8_t* row) {
  const ColumnDescription* c = r.column;
  const uint8_t* at = row + c->offset;
  // Eight bytes suit the numeric types, which are all widened to double. Character values take
  // their trimmed length instead, which may be 0, and type 17 takes 16 bytes.
  int32_t length = 8;
  if (column_is_character(c)) {
    length = trimmed_length(reinterpret_cast<const char*>(at), std::max(c->storage_width, 0));
  } else if (c->type == 17) {
    length = 16;
  }
  // At least one byte is requested, so a blank character value still gets a block of its own.
  // write_observations frees the block once the row is done.
  r.value = static_cast<char*>(graph_view_alloc(v, static_cast<uint64_t>(std::max(length, 1))));
  if (r.value == nullptr) return ST_NO_MEMORY;
  r.value_length = length;
  double number = 0;
  switch (c->type) {
    case 1:
    case 20:
    case 17:
      std::memcpy(r.value, at, static_cast<size_t>(length));
      return ST_OK;
    case 5:
      // Values are copied out with memcpy because a column's offset in the row need not be aligned
      // for its type.
      std::memcpy(&number, at, sizeof number);
      break;
    case 3:
    case 4: {
      int32_t i = 0;
      std::memcpy(&i, at, sizeof i);
      number = i;
      break;
    }
    case 2: {
      // Types 2, 3 and 4 are integers of 2 or 4 bytes. A stored 7 leaves here as the double 7.0,
      // with a value_length of 8.
      int16_t i = 0;
      std::memcpy(&i, at, sizeof i);
      number = i;
      break;
    }
    case 66:
      // The length of -1 tells a missing value from an empty text, whose length is 0; the block is
      // still allocated and freed as usual.
      r.value_length = -1;  // no value
      return ST_OK;
    default:
      return ST_OK;
  }
  std::memcpy(r.value, &number, sizeof number);
  return ST_OK;
}

// For each row, loads the values of the roles, lets the accessible output and the graph model use
// them, then frees them. A null rows pointer or an n of 0 writes nothing and succeeds, so a last
// batch may come without data.
Status write_observations(void* view, GraphViewInstance* v, const uint8_t* rows, int32_t n) {
  GraphViewHostFields* h = graph_view_host(v);
  ArgRecord length = arg_empty(DA_RECORD_LENGTH, AT_INT);
  Status s = h->view_data != nullptr ? object_get_attributes(h->view_data, 1, &length) : ST_OK;
  if (s < 0) return s;
  for (int32_t o = 0; o < n && rows != nullptr; ++o) {
    // The record length is the stride: with records of 40 bytes, row 2 starts at byte 80. The
    // product is taken in 64 bits so that large batches don't overflow.
    const uint8_t* row = rows + static_cast<int64_t>(o) * std::max(length.as_int(), 0);
    AccessibleRowState accessible;
    if ((s = accessible_row_start(v, &accessible)) < 0) return s;
    for (int32_t k = 0; k < v->base.chart_data_count; ++k) {
      ChartDataEntry& e = v->base.chart_data[k];
      for (int32_t j = 0; j < e.role_count; ++j) {
        RoleEntry& r = e.roles[j];
        // Reset before the skip below, so that a role without a value in this row holds null and
        // the freeing loop passes over it.
        r.value = nullptr;
        r.value_length = 0;
        // Roles without a column carry no value. Duplicates are skipped too, except those of kind
        // 19, which are loaded like any other.
        if (r.column == nullptr || (r.duplicate != 0 && r.role_kind != 19)) continue;
        if ((s = load_value(v, r, row)) < 0) return s;
        if ((s = accessible_row_value(v, r, &accessible)) < 0) return s;
      }
    }
    if ((s = accessible_row_end(v, &accessible)) < 0) return s;
    // Takes no arguments and has to run here, while the values loaded for this row are still
    // attached to their roles.
    if ((s = call0(view, MID_GRAPH_MODEL_VALUES)) < 0) return s;
    ++v->gendoc.graph_id_serial;
    for (int32_t k = 0; k < v->base.chart_data_count; ++k) {
      ChartDataEntry& e = v->base.chart_data[k];
      for (int32_t j = 0; j < e.role_count; ++j) {
        if (e.roles[j].value != nullptr) graph_view_free(v, e.roles[j].value);
        e.roles[j].value = nullptr;
      }
    }
  }
  return ST_OK;
}

// Ends the style scope pushed by write_head and lets go of the graph document. With a graph file
// the document is popped, flushed, closed and destroyed; otherwise it is flushed and popped, and
// destroyed only if the output object's document reports DOC_SEPARATE. In the remaining case it
// stays alive and g.graph_document keeps pointing to it.
Status close_document(GraphViewInstance* v) {
  GendocGraphViewPart& g = v->gendoc;
  GraphViewHostFields* h = graph_view_host(v);
  ArgRecord pop = arg_int(ARG_STYLE_SCOPE, MID_VIEW_WRITE);
  Status s = ST_OK;
  if (g.graph_file.length > 0) {
    if ((s = invoke_method(g.graph_document, nullptr, MID_STYLE_POP, 1, &pop)) < 0) return s;
    if ((s = call0(g.graph_document, MID_DOC_FLUSH)) < 0) return s;
    if ((s = call0(g.graph_document, MID_DOC_CLOSE)) < 0) return s;
    s = destroy_object(g.graph_document);
    // Cleared whether or not the destruction succeeded, so the failure path in gendoc_view_write
    // finds null and sends no pop to a destroyed document.
    g.graph_document = nullptr;
    return s;
  }
  if (g.graph_document == nullptr) return ST_OK;
  ArgRecord d = arg_empty(OA_DOCUMENT, AT_OBJECT);
  ArgRecord separate = arg_empty(DOC_SEPARATE, AT_INT);
  if ((s = object_get_attributes(h->output_object, 1, &d)) < 0) return s;
  if (d.as_ptr() != nullptr && (s = object_get_attributes(d.as_ptr(), 1, &separate)) < 0) return s;
  if ((s = call0(g.graph_document, MID_DOC_FLUSH)) < 0) return s;
  if ((s = invoke_method(g.graph_document, nullptr, MID_STYLE_POP, 1, &pop)) < 0) return s;
  if (separate.as_int() != 0) {
    s = destroy_object(g.graph_document);
    g.graph_document = nullptr;
  }
  return s;
}

// Closes what the head and the observations left open, innermost element first, then closes the
// document. The order matters: everything sent to graph_document must precede close_document,
// which may destroy it.
Status write_tail(void* view, GraphViewInstance* v) {
  GendocGraphViewPart& g = v->gendoc;
  GraphViewHostFields* h = graph_view_host(v);
  Status s = ST_OK;
  if (g.accessible_document != nullptr &&
      (s = fire_accessible(v, "end_data", AccessibleForm::Empty, false)) < 0) {
    return s;
  }
  // The same condition decides in gendoc_view_write whether observations are written, so these
  // elements are finished only when the data was embedded.
  if (g.server_data == 0) {
    for (const char* name : {"ValuesList", "EmbeddedData", "IQGraphData"}) {
      if ((s = fire_element_finish(v, name)) < 0) return s;
    }
  }
  if ((s = fire_element_finish(v, "GraphData")) < 0) return s;
  if (g.output_kind == kOutputKindClient && (s = piece_next(v)) < 0) return s;
  if ((s = call0(view, MID_GV_WRITE_BODY)) < 0) return s;
  for (const char* name : {"Graph", "GraphBody", "GraphSection", "GraphView"}) {
    if ((s = fire_element_finish(v, name)) < 0) return s;
  }
  if ((s = hand_catalogued_formats(v)) < 0) return s;
  if ((s = fire_element_finish(v, "GraphRADIdedud")) < 0) return s;
  if (g.output_kind == kOutputKindClient) {
    if ((s = fire_element_finish(v, "GraphXMLParam")) < 0) return s;
    char pieces[16];
    // The counter already stands at the number of the next piece. If it began at 1 and only the
    // three pieces of this road were opened, it is 4 now and the count sent is 3.
    const int32_t n = host_format_text(pieces, sizeof pieces, "%d", g.xml_param_counter - 1);
    if ((s = graph_parameter(v, "XMLPARMCOUNT", {pieces, static_cast<size_t>(n)})) < 0) return s;
    ArgRecord label = arg_empty(DA_DESCRIPTION, AT_STRING);
    if (h->graph_template != nullptr) graph_read(h->graph_template, &label, 1);
    // The description is cut to its first 256 bytes; without a template the label keeps the empty
    // value it was made with.
    const std::string_view text =
        graph_string_text(static_cast<HostString*>(label.as_ptr())).substr(0, 256);
    void* target = g.graph_document;
    // In this mode the description goes to the output object's document instead. The graph
    // document is flushed first so that its output comes before, and the target is flushed after.
    if (g.ms2k_mode != 0) {
      if ((s = call0(g.graph_document, MID_DOC_FLUSH)) < 0) return s;
      ArgRecord d = arg_empty(OA_DOCUMENT, AT_OBJECT);
      if ((s = object_get_attributes(h->output_object, 1, &d)) < 0) return s;
      target = d.as_ptr();
    }
    ArgRecord describe[4] = {arg_object(5669, h->output_object), arg_int(1026, g.graph_border_flag),
                             arg_int(3812, g.accessible_document != nullptr ? 1 : 0),
                             arg_text(1646, text.data(), static_cast<uint32_t>(text.size()))};
    if ((s = invoke_method(target, nullptr, MID_GRAPH_DESCRIPTION, 4, describe)) < 0) return s;
    if (g.ms2k_mode != 0 && (s = call0(target, MID_DOC_FLUSH)) < 0) return s;
  }
  if ((s = close_document(v)) < 0) return s;
  if (g.accessible_document != nullptr) {
    // If no accessible table was started, no_table is fired before the definition is finished.
    if (g.accessible_started == 0 &&
        (s = fire_accessible(v, "no_table", AccessibleForm::Empty, false)) < 0) {
      return s;
    }
    if ((s = fire_accessible(v, "definition", AccessibleForm::Finish, true)) < 0) return s;
  }
  return ST_OK;
}

}  // namespace

// Notes the format named at the start of text, if it is a catalogued one not yet on the view's
// list. An unknown or uncatalogued format is no error and returns ST_OK.
Status catalogue_format(GraphViewInstance* v, std::string_view text) {
  size_t n = 0;
  if (n < text.size() && text[n] == '$') ++n;
  // The name ends at the first character that is neither a letter nor an underscore, which drops
  // width and decimals: "DOLLAR12.2" gives "DOLLAR", and "$CHAR20." gives "$CHAR".
  while (n < text.size() &&
         (std::isalpha(static_cast<unsigned char>(text[n])) != 0 || text[n] == '_')) {
    ++n;
  }
  void* handle = nullptr;
  if (host_format_find(text.data(), static_cast<int32_t>(n), 1, &handle) < 0 || handle == nullptr) {
    return ST_OK;
  }
  // The identifier is copied out before the handle is released, as the handle must not be read
  // afterwards.
  const int32_t id = static_cast<const FormatHandle*>(handle)->identifier;
  host_handle_release(handle);
  GendocGraphViewPart& g = v->gendoc;
  if (format_class(id) != kFormatClassCatalogued) return ST_OK;
  const int32_t count = std::max<int32_t>(g.format_id_count, 0);
  if (std::find(g.format_ids, g.format_ids + count, id) != g.format_ids + count) return ST_OK;
  // The array grows by one element at a time, so its size is exactly format_id_count elements;
  // release_catalogued_formats relies on this when it passes the size back.
  auto* grown = static_cast<int32_t*>(
      host_memory_resize(g_host->allocator, g.format_ids, sizeof(int32_t) * count,
                         sizeof(int32_t) * (count + 1), ALLOC_BYTES));
  if (grown == nullptr) {
    host_abort(1016, 0);
    return ST_NO_MEMORY;
  }
  // The view's fields change only once the resize has succeeded, so pointer and count always
  // agree.
  grown[count] = id;
  g.format_ids = grown;
  g.format_id_count = static_cast<int16_t>(count + 1);
  return ST_OK;
}

// Frees the list and resets it to empty. A repeated call does nothing more, and catalogue_format
// can start afresh.
void release_catalogued_formats(GraphViewInstance* v) {
  GendocGraphViewPart& g = v->gendoc;
  if (g.format_ids != nullptr) {
    pool_free(g_host->allocator, g.format_ids,
              sizeof(int32_t) * static_cast<uint64_t>(std::max<int16_t>(g.format_id_count, 0)),
              ALLOC_BYTES);
  }
  g.format_ids = nullptr;
  g.format_id_count = 0;
}

// Passes the collected identifiers to the graph document as one list, then empties the collection
// even on failure. With nothing collected no list is begun.
Status hand_catalogued_formats(GraphViewInstance* v) {
  GendocGraphViewPart& g = v->gendoc;
  if (g.format_id_count <= 0) return ST_OK;
  const bool client = g.output_kind == kOutputKindClient;
  void* list = nullptr;
  Status s = host_idlist_begin(&list, g.graph_document);
  for (int32_t i = 0; s >= 0 && i < g.format_id_count; ++i) {
    void* item = nullptr;
    s = host_idlist_item_make(g.format_ids[i], &item, client ? 6 : 5, g.format_ids,
                              g.format_id_count);
    if (s < 0) break;
    s = host_idlist_add(list, item, client ? 2 : 1);
    // The item is released whether or not it could be added; an error from adding takes precedence
    // over one from releasing.
    const Status released = host_idlist_item_release(item);
    if (s >= 0) s = released;
  }
  // A list that was begun is ended even after a failed item, and the first error is the one
  // returned.
  if (list != nullptr) {
    const Status ended = host_idlist_end(list, g.format_id_count);
    if (s >= 0) s = ended;
  }
  release_catalogued_formats(v);
  return s;
}

// Renders text and copies the result into the caller's buffer, because the rendered view lasts
// only until the document renders again. Output beyond capacity is cut off and no terminator is
// added, so use the returned length.
std::string_view render_text(GraphViewInstance* v, std::string_view text, char* buffer,
                             int32_t capacity, bool twice, Status* status) {
  const std::string_view rendered = render_view_text(v, text, twice, status);
  if (*status < 0) return {};
  const size_t n = std::min<size_t>(rendered.size(), static_cast<size_t>(capacity));
  // memmove allows the source to overlap the buffer, which image_file_text passes as both input
  // and output.
  if (n > 0) std::memmove(buffer, rendered.data(), n);
  return {buffer, n};
}

// Prepares a text for the destination: escaped by the view for RTF and MEA, rendered by the
// document for markup and client output, plain otherwise. The input is first cut to capacity.
// Except for the escaped form, *out points into buffer, so the buffer must outlive it; on failure
// *out is empty.
Status image_file_text(void* view, GraphViewInstance* v, std::string_view text, char* buffer,
                       int32_t capacity, std::string_view* out) {
  *out = {};
  const std::string_view destination(
      v->gendoc.destination_name.address != nullptr ? v->gendoc.destination_name.address : "",
      v->gendoc.destination_name.length);
  const size_t n = std::min<size_t>(text.size(), static_cast<size_t>(std::max(capacity, 0)));
  if (n > 0) std::memmove(buffer, text.data(), n);
  Status s = ST_OK;
  if (destination == "RTF" || destination == "MEA") {
    ArgRecord esc[2] = {arg_text(ARG_MAIN, buffer, static_cast<uint32_t>(n)),
                        arg_text(ARG_MAIN, "", 0)};
    // The view returns the escaped text in the second argument, so its length is not bound by
    // capacity.
    if ((s = invoke_method(view, nullptr, MID_GV_ESCAPE_TEXT, 2, esc)) < 0) return s;
    *out = {esc[1].text(), esc[1].text_length()};
  } else if (v->gendoc.output_kind == kOutputKindMarkup ||
             v->gendoc.output_kind == kOutputKindClient) {
    *out = render_text(v, {buffer, n}, buffer, capacity, v->gendoc.output_kind == kOutputKindClient,
                       &s);
  } else {
    *out = {buffer, n};
  }
  return s;
}

// Takes the rows, their number and the last-batch flag as its arguments; missing ones count as no
// rows, 0 and not last.
Status gendoc_view_write(void* view, const BindingData* data, int32_t number, int32_t count,
                         ArgRecord* args) {
  GraphViewInstance* v = graph_view_instance(view);
  GendocGraphViewPart& g = v->gendoc;
  graph_view_trace(view, number, "Entered.");
  // A performance gauge leaves before even the parent method is called, so nothing is written for
  // it.
  if (g.graph_kind == kKindPerformanceGauge) return ST_OK;
  invoke_method(view, data->parent, number, count, args);
  const auto* rows = count >= 1 ? static_cast<const uint8_t*>(args[0].as_ptr()) : nullptr;
  const int32_t n = count >= 2 ? args[1].as_int() : 0;
  const bool last = count >= 3 && args[2].as_int() != 0;
  Status s = ST_OK;
  if (g.description_head_pending == 1) s = write_head(view, v, count, args);
  if (s >= 0 && g.server_data == 0) s = write_observations(view, v, rows, n);
  // Once a batch has failed, the tail is skipped for as long as the failed flag stays set.
  if (s >= 0 && last && g.failed == 0) s = write_tail(view, v);
  if (s < 0) {
    g.failed = 1;
    // Undoes the style scope of write_head on a best-effort basis: the result of the pop is
    // ignored so that the original error reaches the caller.
    if (g.graph_document != nullptr) {
      ArgRecord pop = arg_int(ARG_STYLE_SCOPE, MID_VIEW_WRITE);
      invoke_method(g.graph_document, nullptr, MID_STYLE_POP, 1, &pop);
    }
    return s;
  }
  graph_view_trace(view, number, "Exited.");
  return s;
}

}  // namespace qor::graph
