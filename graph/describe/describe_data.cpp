// The graph data of the description: "GraphData" with its variables, and
// one "DataModelValues" group per observation with map geometry as hex.
#include "graph/describe/describe_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/abi/document.h"
#include "common/abi/event_record.h"
#include "common/abi/graph_template.h"
#include "common/abi/graph_view.h"
#include "common/abi/measured.h"
#include "common/abi/media.h"
#include "common/abi/output.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "graph/describe/describe_events.h"
#include "graph/describe/describe_geometry.h"
#include "graph/describe/describe_names.h"
#include "graph/describe/describe_write.h"
#include "graph/templates/template_frame.h"
#include "graph/views/graph_view.h"

namespace qor::graph {

namespace {

// Describes a graph's data in two steps: gendoc_write_graph_data writes the source and the
// variables, and gendoc_write_data_model_values writes one group with the values the roles
// currently hold. The first step must precede the second, because write_variables sets the text
// marks by which value_text decides whether to apply a format. For embedded data the first step
// leaves ValuesList open to receive the groups. For the client output a running position in the
// view estimates how much was written, and piece_check starts a new parameter once it is large
// enough.
constexpr int32_t kChartDataLeftOut = 2;
// Compared with the running position, not with a measured size, so a piece can run somewhat over
// this limit before it is split.
constexpr int32_t kPieceSize = 25000;
constexpr int32_t kHexPiece = 40;  // bytes of geometry per "MapWKB"

std::string_view cut(std::string_view text, size_t capacity) {
  return text.substr(0, std::min(text.size(), capacity));
}

ArgRecord text_arg(int16_t key, std::string_view text) {
  return arg_text(key, text.data(), static_cast<uint32_t>(text.size()));
}

// The format text of a variable: "NAME.", "NAMEw.d" or "NAMEw.".
std::string format_text(const ColumnDescription* c, int32_t type) {
  const std::string name(cut(graph_string_text(c->format_name), 40));
  char out[80];
  int32_t n = 0;
  // COMMA with width 0 gives "COMMA."; with width 8 and decimals 2 it gives "COMMA8.2" for type 2
  // but "COMMA8." for type 1. A negative width matches no branch and yields empty text, for which
  // the caller writes no Format.
  if (c->display_width == 0) {
    n = host_format_text(out, sizeof out, "%s.", name.c_str());
  } else if (c->display_width >= 1 && c->decimals >= 0 && type == 2) {
    n = host_format_text(out, sizeof out, "%s%d.%d", name.c_str(), c->display_width, c->decimals);
  } else if (c->display_width >= 1) {
    n = host_format_text(out, sizeof out, "%s%d.", name.c_str(), c->display_width);
  }
  return std::string(out, static_cast<size_t>(std::clamp(n, 0, 30)));
}

// Writes one Variable per role that is not a repeat, and prepares the role entries for the values:
// the text mark set here stays in the entry and steers value_text for each later observation.
Status write_variables(GraphViewInstance* v) {
  GendocGraphViewPart& g = v->gendoc;
  void* list = g.attribute_list;
  // Once set it stays set, across chart data too: roles after the one that triggers it are also
  // described as text, those before it are not.
  bool text_rule = false;
  std::string_view encoding;
  int32_t slot = 0;
  Status s = ST_OK;
  for (int32_t k = 0; k < v->base.chart_data_count; ++k) {
    ChartDataEntry& e = v->base.chart_data[k];
    if (graph_read_int(e.chart_data, GV_KIND) == kChartDataLeftOut) continue;
    for (int32_t j = 0; j < e.role_count; ++j) {
      RoleEntry& r = e.roles[j];
      const int32_t role = r.role_kind;
      // Repeated roles share a variable already described, so a second Variable with the same
      // content is avoided.
      if (r.duplicate != 0 || r.column == nullptr || role == 19 || role == 22 || role == 26 ||
          role == 27) {
        continue;
      }
      int32_t type = r.data_type;
      g.subgroup_numeric = type != 1 && role == 4 ? 1 : 0;
      if (g.statgraph != 0 && role == 4 && r.column->format_name != nullptr) text_rule = true;
      // The value -1 asks for formatted text with the format still to be looked up; value_text
      // does the lookup at the first value.
      r.text_mark = text_rule ? -1 : 0;
      if (text_rule) type = 1;
      char name_buffer[100];
      char label_buffer[300];
      std::string_view name = cut(graph_string_text(r.column->name), sizeof name_buffer);
      std::string_view label = cut(graph_string_text(r.column->label), sizeof label_buffer);
      // The fallback comes before the rendering, so a name used as label is rendered like a real
      // label. A label that starts with a zero byte counts as empty.
      if (label.empty() || label[0] == '\0') label = name;
      const bool rendered = role != 14 && role != 15 && g.name_length_list != nullptr;
      if (rendered) {
        const bool twice = g.output_kind == kOutputKindClient;
        name = render_text(v, name, name_buffer, sizeof name_buffer, twice, &s);
        if (s < 0) return s;
        label = render_text(v, label, label_buffer, sizeof label_buffer, twice, &s);
        if (s < 0) return s;
      }
      char id[120];
      const int32_t idn = host_format_text(id, sizeof id, "%.*s%d", static_cast<int>(name.size()),
                                           name.data(), role);
      // Stores the length after rendering, since that is the name as it appears in the
      // description.
      if (rendered) g.name_length_list[slot++] = static_cast<int16_t>(name.size());
      std::string format;
      // A variable under the text rule has type 1 by now but gets no Format, because its values
      // are sent already formatted.
      const bool formatted =
          r.column->format_name != nullptr && ((type == 1 && !text_rule) || type == 2);
      if (formatted) {
        s = catalogue_format(v, cut(graph_string_text(r.column->format_name), 40));
        if (s < 0) return s;
        format = format_text(r.column, type);
      }
      if (type == 2) encoding = "Text";
      if (!format.empty() && (s = put_text_attribute(list, "Format", format)) < 0) return s;
      if ((s = put_text_attribute(list, "Encoding", encoding)) < 0) return s;
      // The type indexes the table directly and must be one the table covers.
      const std::string_view kind = kDataTypeNames[type];
      ArgRecord event[8] = {
          arg_text(ARG_MAIN, "Variable"),
          arg_int(ARG_ONE_CALL, 1),
          arg_text(ARG_REF_ID, id, static_cast<uint32_t>(std::max(idn, 0))),
          text_arg(ARG_NAME, name),
          text_arg(DA_DESCRIPTION, label),
          text_arg(GV_KIND, kind),
          arg_make(ARG_ATTRIBUTE_LOOKUP, AT_CALLBACK, arg_bits(g.attribute_lookup)),
          arg_handle(ARG_ATTRIBUTE_LIST, list)};
      // The event is complete in one call, so no finish follows.
      if ((s = invoke_method(g.graph_document, nullptr, MID_EVENT, 8, event)) < 0) return s;
      // Without this the Format of one variable would still be in the list for the next, which may
      // have none.
      if ((s = invoke_method(list, nullptr, MID_CLEAR, 0, nullptr)) < 0) return s;
    }
  }
  return ST_OK;
}

// Decides between a reference to data on a server and embedded data, then writes the variables
// inside whichever element was opened.
Status graph_data(GraphViewInstance* v) {
  GendocGraphViewPart& g = v->gendoc;
  bool server = false;
  Status s = ST_OK;
  std::string_view texts[3];
  if (v->base.chart_data_count > 0) {
    GraphAttrs d;
    d.add(GA_DATA_SERVER, AT_STRING).add(GA_DATA_FILE, AT_STRING).add(GA_DATA_ENGINE, AT_STRING);
    // The first chart data speaks for the whole graph; the sources of the others are not read.
    if ((s = d.read(v->base.chart_data[0].chart_data)) < 0) return s;
    const int16_t ids[3] = {GA_DATA_SERVER, GA_DATA_FILE, GA_DATA_ENGINE};
    server = true;
    for (int i = 0; i < 3; ++i) {
      texts[i] = cut(graph_string_text(static_cast<HostString*>(d.find(ids[i]).as_ptr())), 256);
      // All three texts are needed: a server and a file without an engine still lead to embedded
      // data.
      server = server && !texts[i].empty();
    }
  }
  if (server) {
    const char* names[3] = {"GraphDataServer", "GraphDataFile", "GraphDataEngine"};
    for (int i = 0; i < 3; ++i) {
      // These pairs wait in the list until EnterpriseData is fired with its attributes below.
      if ((s = put_text_attribute(g.attribute_list, names[i], texts[i])) < 0) return s;
    }
    g.server_data = 1;
  }
  if ((s = fire_element_start(v, "GraphData")) < 0) return s;
  if (server) {
    if ((s = fire_element_with_attributes(v, "EnterpriseData", "Data0")) < 0) return s;
  } else {
    ArgRecord iq[2] = {arg_text(ARG_MAIN, "IQGraphData"), arg_text(ARG_REF_ID, "Data0")};
    if ((s = invoke_method(g.graph_document, nullptr, MID_EVENT, 2, iq)) < 0) return s;
    if ((s = fire_element_start(v, "EmbeddedData")) < 0) return s;
  }
  if ((s = fire_element_start(v, "Variables")) < 0) return s;
  if ((s = write_variables(v)) < 0) return s;
  if ((s = fire_element_finish(v, "Variables")) < 0) return s;
  // Server data needs no values, so its element is closed. For embedded data IQGraphData,
  // EmbeddedData and ValuesList stay open around the groups of values to come; GraphData stays
  // open in both cases.
  return server ? fire_element_finish(v, "EnterpriseData") : fire_element_start(v, "ValuesList");
}

// --- data model values

struct Values {
  GraphViewInstance* v;
  bool client;
  // Closes the current GraphXMLParam and opens the next one, numbered from a counter in the view,
  // once the position reaches the limit. Call it between complete events, as the split falls
  // exactly where it is called.
  Status piece_check() {
    GendocGraphViewPart& g = v->gendoc;
    if (!client || g.data_model_position < kPieceSize) return ST_OK;
    Status s = fire_element_finish(v, "GraphXMLParam");
    if (s < 0) return s;
    char number[16];
    const int32_t n = host_format_text(number, sizeof number, "%d", g.xml_param_counter++);
    ArgRecord args[2] = {arg_text(ARG_MAIN, "GraphXMLParam"),
                         arg_text(ARG_REF_ID, number, static_cast<uint32_t>(n))};
    s = invoke_method(g.graph_document, nullptr, MID_EVENT, 2, args);
    // The new parameter starts empty; without the reset each further check would split again.
    g.data_model_position = 0;
    return s;
  }
  Status value_event(std::string_view text) {
    ArgRecord args[2] = {arg_text(ARG_MAIN, "DataModelValue"), text_arg(ARG_VALUE, text)};
    return invoke_method(v->gendoc.graph_document, nullptr, MID_EVENT, 2, args);
  }
  Status missing_event() {
    ArgRecord args[2] = {arg_text(ARG_MAIN, "DataModelValue"), arg_text(ARG_FLAG_MISSING, ".")};
    // A missing value advances the position by a fixed 27, and the finish in data_model_values by
    // another 7, so it counts 34 in all.
    v->gendoc.data_model_position += 27;
    return invoke_method(v->gendoc.graph_document, nullptr, MID_EVENT, 2, args);
  }
};

// The geometry of a map role's value; empty when it has none.
void role_geometry(GraphViewInstance* v, const RoleEntry& r, int32_t id_length,
                   const MapArrays* arrays, std::vector<uint8_t>* out) {
  // The caller reuses one vector for all map values, so an early return must not leave the
  // previous geometry in it.
  out->clear();
  if (r.role_kind == 17) return;  // areas through access methods are not served here
  // The length alone tells a reference into the shared arrays from plain geometry bytes. Without
  // arrays, a value of that length is taken as bytes as well.
  if (r.value_length == static_cast<int32_t>(sizeof(MapAreaReference)) && arrays != nullptr) {
    MapAreaReference ref;
    // Copied out because the value is a byte buffer with no promise of alignment for the struct.
    std::memcpy(&ref, r.value, sizeof ref);
    // The point offset is in bytes and must start on a pair of 8-byte coordinates: 48 passes and
    // becomes element 6, the start of the fourth pair, while 40 is rejected. A rejected reference
    // gives empty geometry, not an error.
    if (ref.point_offset < 0 || ref.id_offset < 0 || ref.point_count < 0 || id_length < 0 ||
        ref.point_offset % 16 != 0 || arrays->points == nullptr) {
      return;
    }
    map_geometry_build(arrays->points + ref.point_offset / 8, ref.point_count,
                       arrays->ids != nullptr ? arrays->ids + ref.id_offset : nullptr, id_length,
                       out);
    return;
  }
  if (r.value != nullptr && r.value_length > 0) out->assign(r.value, r.value + r.value_length);
  (void)v;
}

// Opens a DataModelValue and fills it with hex pieces; the caller fires the finish. Empty geometry
// leaves the element without a piece.
Status write_geometry(Values& w, const std::vector<uint8_t>& bytes) {
  GraphViewInstance* v = w.v;
  ArgRecord start[1] = {arg_text(ARG_MAIN, "DataModelValue")};
  Status s = invoke_method(v->gendoc.graph_document, nullptr, MID_EVENT, 1, start);
  if (s < 0) return s;
  v->gendoc.data_model_position += 6;
  char digits[2 * kHexPiece];
  // 100 bytes go out as pieces of 40, 40 and 20, that is 80, 80 and 40 digits. The digits need no
  // terminator, since the length is passed along.
  for (size_t at = 0; at < bytes.size(); at += kHexPiece) {
    const size_t n = std::min<size_t>(kHexPiece, bytes.size() - at);
    hex_digits(bytes.data() + at, n, digits);
    ArgRecord piece[3] = {arg_text(ARG_MAIN, "MapWKB"),
                          arg_text(ARG_VALUE, digits, static_cast<uint32_t>(2 * n)),
                          arg_int(ARG_ONE_CALL, 1)};
    if ((s = invoke_method(v->gendoc.graph_document, nullptr, MID_EVENT, 3, piece)) < 0) return s;
    v->gendoc.data_model_position += static_cast<int32_t>(2 * n) + 16;
    // Checked after each piece because one large area can pass the limit alone: a full piece
    // counts 96, so from position 0 the 261st piece reaches 25062 and splits inside the value.
    if ((s = w.piece_check()) < 0) return s;
  }
  return ST_OK;
}

// The text of one value: formatted, "%-32g", the characters, or empty.
std::string value_text(RoleEntry& r, bool* skip) {
  const ColumnDescription* c = r.column;
  const bool character = column_is_character(c) || c->type == 66 || c->type == 17;
  std::string_view chars;
  // Such a value is not the text but a descriptor: a 4-byte length at offset 0 and a pointer at
  // offset 8. The text it points to must still be alive, and at most 1048576 bytes of it are used.
  if (c->type == 17 && r.value_length == 16) {
    uint32_t length = 0;
    const char* text = nullptr;
    std::memcpy(&length, r.value, sizeof length);
    std::memcpy(&text, r.value + 8, sizeof text);
    if (text != nullptr) chars = {text, std::min<uint32_t>(length, 1u << 20)};
  } else if (character && r.value != nullptr && r.value_length > 0) {
    chars = {r.value, static_cast<size_t>(r.value_length)};
  }
  double number = 0;
  if (!character && r.value != nullptr && r.value_length == 8) std::memcpy(&number, r.value, 8);
  // Role 9 is never formatted, even when its entry carries a text mark.
  if (r.role_kind != 9 && r.text_mark != 0) {
    // The lookup happens once per role: a found format is kept in the entry, and an unknown one
    // clears the mark, so later observations do not search again.
    if (r.format == nullptr && r.text_mark == -1) {
      const std::string_view name = graph_string_text(c->format_name);
      void* format = nullptr;
      const int32_t width = std::clamp(c->display_width, 1, 200);
      if (c->format_name != nullptr &&
          host_format_find(name.data(), static_cast<int32_t>(name.size()), width, &format) >= 0 &&
          format != nullptr) {
        r.format = format;
      } else {
        // A format the host does not know leaves the value unformatted.
        r.text_mark = 0;
      }
    }
    if (r.format != nullptr) {
      const int32_t width = std::clamp(c->display_width, 1, 200);
      std::string field(static_cast<size_t>(width), ' ');
      // A number that is not finite is rejected without calling the host. Like a format that fails
      // to apply, it falls through to the plain text below, where it ends up empty and so missing.
      const Status applied =
          character
              ? host_format_apply_text(r.format, chars.data(), static_cast<int32_t>(chars.size()),
                                       field.data(), width)
          : std::isfinite(number)
              ? host_format_apply_number(r.format, number, c->decimals, field.data(), width)
              : ST_ARG_REJECTED;
      // The field goes back at its full width, padding included.
      if (applied >= 0) return field;
    }
  }
  *skip = false;
  if (!character) {
    // Empty text is how a missing number is reported; the caller turns it into a missing event.
    if (r.value_length != 8 || !std::isfinite(number)) return {};
    char out[100];
    const int32_t n = host_format_text(out, sizeof out, "%-32g", number);
    return std::string(out, static_cast<size_t>(std::max(n, 0)));
  }
  // Blank characters count as missing, but text with content keeps its trailing blanks.
  if (trimmed_length(chars.data(), static_cast<int32_t>(chars.size())) == 0) return {};
  return std::string(chars);
}

Status data_model_values(GraphViewInstance* v) {
  GendocGraphViewPart& g = v->gendoc;
  Values w{v, g.output_kind == kOutputKindClient};
  Status s = fire_element_start(v, "DataModelValues");
  if (s < 0) return s;
  // Set by a role of kind 22 and used up by the next role of kind 11, 12 or 16, so the order of
  // the roles in the entry matters.
  int32_t empty = 0;
  std::vector<uint8_t> geometry;
  for (int32_t k = 0; k < v->base.chart_data_count; ++k) {
    ChartDataEntry& e = v->base.chart_data[k];
    for (int32_t j = 0; j < e.role_count; ++j) {
      RoleEntry& r = e.roles[j];
      if (r.column == nullptr || r.duplicate != 0) continue;
      const int32_t role = r.role_kind;
      if (role == 26 || role == 27) continue;
      if (role == 22) {
        double d = 0;
        if (r.value != nullptr && r.value_length == 8) std::memcpy(&d, r.value, 8);
        // A missing value means not empty, and the fraction is dropped, so 0.5 gives 0 as well.
        empty = std::isfinite(d) ? static_cast<int32_t>(d) : 0;
        continue;
      }
      // The marked role gets an element with Empty="true" in place of its value. Resetting the
      // mark lets the next such role write its value normally.
      if (empty != 0 && (role == 11 || role == 12 || role == 16)) {
        if ((s = put_text_attribute(g.attribute_list, "Empty", "true")) < 0) return s;
        if ((s = fire_element_with_attributes(v, "DataModelValue")) < 0) return s;
        if ((s = fire_element_finish(v, "DataModelValue")) < 0) return s;
        g.data_model_position += 27;
        empty = 0;
        if ((s = w.piece_check()) < 0) return s;
        continue;
      }
      // Geometry travels in character columns; a numeric column in these roles is written as an
      // ordinary value.
      if ((role == 10 || role == 17) && column_is_character(r.column)) {
        GraphAttrs a;
        a.add(GA_MAP_ID_LENGTH, AT_INT).add(GA_MAP_ARRAYS, AT_POINTER);
        if ((s = a.read(r.role)) < 0) return s;
        role_geometry(v, r, a.i(GA_MAP_ID_LENGTH),
                      static_cast<const MapArrays*>(a.find(GA_MAP_ARRAYS).as_ptr()), &geometry);
        if ((s = write_geometry(w, geometry)) < 0) return s;
      } else {
        bool skip = true;
        const std::string text = value_text(r, &skip);
        char buffer[1024];
        std::string_view out;
        if (!text.empty()) {
          // All four arguments are prepared, but just role 13 sends the last two; other roles pass
          // the text and the conversion switch.
          ArgRecord render[4] = {text_arg(ARG_MAIN, cut(text, 4096)), arg_int(ARG_CONVERT_917, 1),
                                 arg_int(EVK_SPLIT, 13), arg_text(ARG_LINE_BREAK_MARK, "^[n]^")};
          const bool url = role == 13;
          s = invoke_method(g.graph_document, nullptr, url ? MID_PREPARE_TEXT : MID_RENDER_TEXT,
                            url ? 4 : 2, render);
          // The call returns no text itself; the result is fetched from the document as an
          // attribute, then copied so that it no longer depends on the document. At most 1024
          // bytes are kept.
          ArgRecord back = arg_empty(ATTR_RENDERED_TEXT, AT_TEXT);
          if (s >= 0) s = object_get_attributes(g.graph_document, 1, &back);
          if (s < 0) return s;
          const size_t n = std::min<size_t>(back.text_length(), sizeof buffer);
          if (back.text() != nullptr) std::memmove(buffer, back.text(), n);
          out = {buffer, n};
          // The client output gets a second rendering. The position is advanced just here, as the
          // other destinations are never split: 10 bytes count 23, and 30 with the finish.
          if (!out.empty() && w.client) {
            out = render_text(v, out, buffer, sizeof buffer, false, &s);
            if (s < 0) return s;
            g.data_model_position += static_cast<int32_t>(out.size()) + 13;
          }
        }
        // Covers both a value without text and one whose rendering came out empty.
        if (out.empty()) {
          if ((s = w.missing_event()) < 0) return s;
        } else if ((s = w.value_event(out)) < 0) {
          return s;
        }
      }
      // Closes the element for geometry, text and missing values alike, as none of their events
      // uses ARG_ONE_CALL.
      if ((s = fire_element_finish(v, "DataModelValue")) < 0) return s;
      g.data_model_position += 7;
      // With the value closed, a new parameter begins between two values.
      if ((s = w.piece_check()) < 0) return s;
    }
  }
  return fire_element_finish(v, "DataModelValues");
}

}  // namespace

Status gendoc_write_graph_data(void* view, const BindingData*, int32_t number, int32_t,
                               ArgRecord*) {
  GraphViewInstance* v = graph_view_instance(view);
  const Status s = graph_data(v);
  // A failure is recorded in the view as well as returned.
  if (s < 0) v->gendoc.failed = 1;
  graph_view_trace(view, number, "Exited.");
  return s;
}

Status gendoc_write_data_model_values(void* view, const BindingData*, int32_t number, int32_t,
                                      ArgRecord*) {
  graph_view_trace(view, number, "Entered.");
  // Called once per observation, with the role entries already holding that observation's values.
  // A failure is passed on through the status alone.
  const Status s = data_model_values(graph_view_instance(view));
  graph_view_trace(view, number, "Exited.");
  return s;
}

}  // namespace qor::graph
