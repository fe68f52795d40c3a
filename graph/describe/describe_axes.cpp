// The axes of the graph description (1665): one "GraphAxis" per axis with
// its settings, tick list, grid, reference lines, line, tick marks, label
// and tick value texts; the tick value texts of a run (1759).
#include "graph/describe/describe_axes.h"

#include <cmath>
#include <cstring>

#include "common/abi/graph_describe.h"
#include "common/abi/graph_template.h"
#include "common/abi/graph_view.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "graph/describe/describe_events.h"
#include "graph/describe/describe_names.h"
#include "graph/describe/describe_text.h"
#include "graph/templates/template_frame.h"
#include "graph/views/graph_view.h"

namespace qor::graph {

namespace {

// A group axis is written with its own element names and settings; the scale, range, tick count
// and grid position settings are skipped for it.
constexpr int32_t kKindGroup = 3;
constexpr int32_t kKindResponse = 9;
// write_axis_line() names a style only up to this value.
constexpr int32_t kLastLineStyle = 46;

HostString* string_of(const GraphAttrs& a, int16_t id) {
  return a.s(id);
}

// A colour resolved as the axis writer resolves one: the text of a present
// string value, not beginning with a blank, through 1409; empty when it
// does not resolve.
Status resolve_colour(void* view, const HostString* colour, char* out, int32_t capacity,
                      std::string_view* result) {
  *result = {};
  if (colour == nullptr) return ST_OK;
  // Only the first 20 characters are considered. A null, empty or blank-led colour is not an
  // error: it returns ST_OK with an empty result, and callers then leave the colour pair out.
  const std::string_view text = graph_string_text(colour).substr(0, 20);
  if (text.empty() || text[0] == ' ') return ST_OK;
  // The result may lie in `out`, so callers keep their buffer alive until the colour has been put.
  return colour_to_cx(view, text, out, capacity, result);
}

// The axis's settings, read in three requests.
struct AxisRead {
  // The accessors i(), d(), count() and s() search all three requests, so an identifier may move
  // between them. The exceptions are AX_VALUE_TYPE, which is looked up in `a` alone, and the runs
  // and GA_AXIS_VALUES, which are looked up in `c` alone.
  GraphAttrs a, b, c;
  Status read(void* axis) {
    a.add(AX_VALUE_TYPE, AT_FLAG)
        .add(AX_KIND, AT_INT)
        .add(AX_SCALE, AT_INT)
        .add(AX_LINE_COLOUR, AT_STRING)
        .add(AX_LINE_STYLE, AT_INT)
        .add(AX_LINE_THICKNESS, AT_INT)
        .add(AX_BRACKET_GROUPS, AT_INT)
        .add(AX_MAJOR_COLOUR, AT_STRING)
        .add(AX_MINOR_COLOUR, AT_STRING)
        .add(AX_LOG_BASE, AT_DOUBLE)
        .add(AX_LOG_POWERS, AT_INT)
        .add(AX_GRID_COLOUR, AT_STRING)
        .add(AX_GRID_STYLE, AT_INT)
        .add(AX_REFLINE_STYLE, AT_INT)
        .add(AX_REFLINE_COLOUR, AT_STRING)
        .add(AX_GRID_POSITION, AT_INT);
    b.add(AX_HIDDEN, AT_INT)
        .add(AX_LABEL_HIDDEN, AT_INT)
        .add(AX_MAJOR_HIDDEN, AT_INT)
        .add(AX_MINOR_HIDDEN, AT_INT)
        .add(AX_VALUES_HIDDEN, AT_INT)
        .add(AX_RANGE_GIVEN, AT_INT)
        .add(AX_MINIMUM, AT_DOUBLE)
        .add(AX_MAXIMUM, AT_DOUBLE)
        .add(AX_GROUP_SPACING, AT_DOUBLE)
        .add(AX_REVERSED, AT_INT)
        .add(AX_FROM_ZERO, AT_INT)
        .add(AX_GRID_ON, AT_INT)
        .add(AX_POSITION, AT_INT)
        .add(AX_VALUE_COLOUR, AT_STRING)
        .add(AX_MAJOR_COUNT, AT_INT)
        .add(AX_MINOR_COUNT, AT_INT);
    c.add(AX_MAJOR_THICKNESS, AT_INT)
        .add(AX_MINOR_THICKNESS, AT_INT)
        .add(AX_START_OFFSET, AT_DOUBLE)
        .add(AX_END_OFFSET, AT_DOUBLE)
        .add(AX_LABEL_COLOUR, AT_STRING)
        .add(RUN_VALUES, AT_POINTER)
        .add(RUN_VALUES_LENGTH, AT_INT)
        .add(RUN_LABEL, AT_POINTER)
        .add(RUN_LABEL_LENGTH, AT_INT)
        .add(AX_LENGTH, AT_DOUBLE)
        .add(GA_AXIS_VALUES, AT_OBJECT);
    // The requests stop at the first failure, so the accessors may be used only after read() has
    // succeeded.
    Status s = a.read(axis);
    if (s >= 0) s = b.read(axis);
    if (s >= 0) s = c.read(axis);
    return s;
  }
  // Does not tell an absent setting from the value `c` gives for it. Where that difference
  // matters, d() or count() is used instead.
  int32_t i(int16_t id) const {
    if (a.held(id)) return a.i(id);
    if (b.held(id)) return b.i(id);
    return c.i(id);
  }
  // A number; `absent` when the axis does not hold it.
  double d(int16_t id, double absent) const {
    // The caller chooses the value for an absent number, so that a held 0 can keep its own
    // meaning.
    for (const GraphAttrs* g : {&a, &b, &c}) {
      if (g->held(id)) return g->find(id).as_double();
    }
    return absent;
  }
  // A count; below 0 (not given) when the axis does not hold it.
  int32_t count(int16_t id) const {
    // Keeps "zero ticks" apart from "not given": a held 0 is written as a count of 0, while -1
    // leaves the pair out.
    for (const GraphAttrs* g : {&a, &b, &c}) {
      if (g->held(id)) return g->find(id).as_int();
    }
    return -1;
  }
  // Null means that no request holds the colour, which callers use to fall back or to leave the
  // pair out.
  HostString* s(int16_t id) const {
    for (const GraphAttrs* g : {&a, &b, &c}) {
      if (g->held(id)) return string_of(*g, id);
    }
    return nullptr;
  }
  const uint8_t* run(int16_t id) const { return static_cast<const uint8_t*>(c.find(id).as_ptr()); }
  char value_type() const { return static_cast<char>(a.find(AX_VALUE_TYPE).value.flag); }
};

// Infinities count as missing as well as NaN, so neither reaches a number in the description.
bool missing(double value) {
  return is_nan_or_inf(value) != 0;
}

// The settings of "GraphAxis" (steps 2 to 7).
Status put_axis_settings(GraphViewInstance* v, const AxisRead& x, const AxisEntry& e,
                         int32_t kind) {
  // Only gathers pairs; write_axis() fires "GraphAxis" afterwards, so no element may be fired in
  // between.
  void* list = v->gendoc.attribute_list;
  // The group kind is 3 but takes the role name at 1; other kinds are used directly as the index
  // of their role name.
  Status s = put_enum_attribute(list, "Role", kChartRoleNames, kind == kKindGroup ? 1 : kind);
  if (s < 0) return s;
  const double length = x.d(AX_LENGTH, 0);
  if (length != 0 && !missing(length) &&
      (s = put_length_attribute(list, "AxisLength", length, kUnitPercent)) < 0) {
    return s;
  }
  const bool hidden = x.i(AX_HIDDEN) != 0;
  if (hidden && (s = put_text_attribute(list, "Visible", "false")) < 0) return s;
  if (kind == kKindGroup) {
    // Bracketing concerns the group values, which a hidden axis does not write, so it is not
    // mentioned there.
    if (!hidden && x.i(AX_BRACKET_GROUPS) != 0 &&
        (s = put_text_attribute(list, "BracketGroupValues", "true")) < 0) {
      return s;
    }
    // The default of -1 marks spacing that was not given. A spacing of 0 is a real setting and is
    // written.
    const double spacing = x.d(AX_GROUP_SPACING, -1);
    if (spacing >= 0 && !missing(spacing) &&
        (s = put_length_attribute(list, "GroupSpacing", spacing, kUnitPercent)) < 0) {
      return s;
    }
  } else {
    // The position is written only for an entry whose occurrence is above 0; the first one goes
    // without it.
    if (e.occurrence > 0 &&
        (s = put_enum_attribute(list, "AxisPosition", kAxisPositionNames, x.i(AX_POSITION))) < 0) {
      return s;
    }
    const int32_t scale = x.i(AX_SCALE);
    // Scale 0 writes nothing, and the logarithm's base and power setting are then not looked at
    // either.
    if (scale != 0) {
      if ((s = put_enum_attribute(list, "AxisScale", kAxisScaleNames, scale)) < 0) return s;
      const double base = x.d(AX_LOG_BASE, 0);
      // The number after each literal name is its length, so it has to be changed together with
      // the name.
      if (base > 0 && !missing(base)) put_number_attribute(list, "LogarithmicBase", 15, base);
      if (x.i(AX_LOG_POWERS) != 0 &&
          (s = put_text_attribute(list, "LogarithmicPowerVisible", "true")) < 0) {
        return s;
      }
    }
    if (x.i(AX_FROM_ZERO) != 0 && (s = put_text_attribute(list, "TicksBeginAtZero", "true")) < 0) {
      return s;
    }
    if (x.value_type() != 'C' && x.i(AX_RANGE_GIVEN) != 0) {
      // A bound that is missing, or not finite, is left out.
      const double low = x.d(AX_MINIMUM, NAN);
      const double high = x.d(AX_MAXIMUM, NAN);
      // Two present bounds in the wrong order are both dropped: 10 to 5 writes neither. With only
      // one bound present that one is written, so 10 with no upper bound gives "Minimum" alone.
      // Equal bounds are kept.
      if (missing(low) || missing(high) || !(low > high)) {
        if (!missing(low)) put_number_attribute(list, "Minimum", 7, low);
        if (!missing(high)) put_number_attribute(list, "Maximum", 7, high);
      }
    }
    const int32_t major = x.count(AX_MAJOR_COUNT);
    const int32_t minor = x.count(AX_MINOR_COUNT);
    // At this point 0 is a count to be written; only a count that was not given is below 0.
    if (major >= 0) put_integer_attribute(list, "MajorTickCount", 14, major);
    if (minor >= 0) put_integer_attribute(list, "MinorTickCount", 14, minor);
    if (x.i(AX_REVERSED) != 0 && (s = put_text_attribute(list, "ReverseAxis", "true")) < 0) {
      return s;
    }
    if (x.i(AX_GRID_ON) != 0) {
      const int32_t position = x.i(AX_GRID_POSITION);
      // Position 0 means that none was chosen and is written as the name at 1;
      // write_reference_lines() applies the same rule.
      s = put_enum_attribute(list, "GridPosition", kGridPositionNames,
                             position == 0 ? 1 : position);
      if (s < 0) return s;
    }
    // Concerns the response axis only. The first occurrence looks at the needle mark of the
    // primary axis, a later one at that of the secondary axis.
    if (kind == kKindResponse && ((e.occurrence == 0 && v->gendoc.needle_primary_axis != 0) ||
                                  (e.occurrence > 0 && v->gendoc.needle_secondary_axis != 0))) {
      if ((s = put_text_attribute(list, "BaseLineValue", "0")) < 0) return s;
    }
  }
  // The offsets apply to group axes as well, so they stand after the branches. Zero, negative and
  // missing offsets are left out.
  const double start = x.d(AX_START_OFFSET, 0);
  const double end = x.d(AX_END_OFFSET, 0);
  if (start > 0 && !missing(start) &&
      (s = put_length_attribute(list, "StartOffset", start, kUnitPercent)) < 0) {
    return s;
  }
  if (end > 0 && !missing(end) &&
      (s = put_length_attribute(list, "EndOffset", end, kUnitPercent)) < 0) {
    return s;
  }
  return ST_OK;
}

// "GraphTickList": one "GraphTickValue" per number of the list; a number
// that is missing or not finite gives the element without "value".
Status write_tick_list(GraphViewInstance* v, void* values) {
  int32_t count = 0;
  // A null list leaves the count at 0, and then not even an empty "GraphTickList" is started.
  if (values != nullptr) graph_list_count(values, &count);
  if (count <= 0) return ST_OK;
  void* list = v->gendoc.attribute_list;
  Status s = fire_element_start(v, "GraphTickList");
  if (s < 0) return s;
  for (int32_t k = 1; k <= count; ++k) {
    // The list is read from position 1 up to and including the count.
    ArgRecord get[2] = {arg_int(ARG_MAIN, k), arg_empty(ARG_MAIN, AT_DOUBLE)};
    if ((s = invoke_method(values, nullptr, MID_GET, 2, get)) < 0) return s;
    const double value = get[1].as_double();
    // Each tick carries its own value alone, and the list is empty after it.
    if (!missing(value)) put_number_attribute(list, "value", 5, value);
    if ((s = fire_empty_element_object(v, "GraphTickValue")) < 0) return s;
  }
  return fire_element_finish(v, "GraphTickList");
}

Status write_grid(void* view, GraphViewInstance* v, const AxisRead& x, int32_t flat,
                  std::string_view id) {
  void* list = v->gendoc.attribute_list;
  const bool grid = x.i(AX_GRID_ON) != 0;
  // When `flat` is set, an absent grid is simply not mentioned; otherwise it is stated with
  // "LineVisible" false.
  if (flat != 0 && !grid) return ST_OK;
  Status s = ST_OK;
  if (!grid) {
    s = put_text_attribute(list, "LineVisible", "false");
  } else {
    if ((s = put_text_attribute(list, "LineVisible", "true")) < 0) return s;
    const int32_t style = x.i(AX_GRID_STYLE);
    if (style != 0 && (s = put_enum_attribute(list, "LineStyle", kLineStyleNames, style)) < 0) {
      return s;
    }
    char cx[20];
    std::string_view colour;
    HostString* c = x.s(AX_GRID_COLOUR);
    // The axis's line colour is used only when no grid colour is held. A grid colour that is held
    // but does not resolve leaves "LineColor" out and does not fall back.
    if ((s = resolve_colour(view, c != nullptr ? c : x.s(AX_LINE_COLOUR), cx, sizeof cx, &colour)) <
        0) {
      return s;
    }
    if (!colour.empty()) s = put_text_attribute(list, "LineColor", colour);
  }
  if (s < 0) return s;
  // The element carries the same identifier as its "GraphAxis", which ties the two together.
  return fire_empty_element(v, "Grid", id);
}

Status write_reference_lines(void* view, GraphViewInstance* v, const AxisRead& x,
                             const AxisEntry& e) {
  // Tested before the start event, so an axis without reference lines gives no empty
  // "AxisReferenceLines".
  if (e.refline_count <= 0 || e.reflines == nullptr) return ST_OK;
  void* list = v->gendoc.attribute_list;
  Status s = fire_element_start(v, "AxisReferenceLines");
  if (s < 0) return s;
  // Positions start at 1. On failure the line is null, so the caller never holds a stale pointer.
  const auto line_at = [&](int32_t j, void** out) {
    ArgRecord get[2] = {arg_int(ARG_INDEX, j), arg_empty(ARG_ITEM, AT_OBJECT)};
    const Status r = invoke_method(e.reflines, nullptr, MID_GET, 2, get);
    *out = r < 0 ? nullptr : get[1].as_ptr();
    return r;
  };
  void* first = nullptr;
  if ((s = line_at(1, &first)) < 0) return s;
  char type = 0;
  // The value type is read once, from the first line, and applied to the whole list: 'F' asks for
  // numbers and 'C' for texts.
  if (first != nullptr) {
    GraphAttrs t;
    t.add(RL_VALUE_TYPE, AT_FLAG);
    if ((s = t.read(first)) < 0) return s;
    type = static_cast<char>(t.find(RL_VALUE_TYPE).value.flag);
  }
  // The axis's own style and colour apply when the value type is neither 'F' nor 'C', since no
  // line is then read for its own.
  int32_t style = x.i(AX_REFLINE_STYLE);
  HostString* colour = x.s(AX_REFLINE_COLOUR);
  const int32_t grid_position = x.i(AX_GRID_POSITION);
  for (int32_t j = 1; j <= e.refline_count; ++j) {
    void* line = nullptr;
    if ((s = line_at(j, &line)) < 0) return s;
    if (line != nullptr && (type == 'F' || type == 'C')) {
      GraphAttrs r;
      // The value has to be requested with the type it is held in, so the request depends on the
      // value type found above.
      r.add(RL_COLOUR, AT_STRING)
          .add(RL_STYLE, AT_INT)
          .add(RL_VALUE, type == 'F' ? AT_DOUBLE : AT_TEXT);
      if ((s = r.read(line)) < 0) return s;
      if (type == 'F') {
        const double value = r.find(RL_VALUE).as_double();
        // A line without a usable number is still written, only without "DataValue".
        if (r.held(RL_VALUE) && !missing(value)) put_number_attribute(list, "DataValue", 9, value);
      } else {
        // The text may arrive either as characters with a length or as a host string; both are
        // brought to one view. Anything else gives an empty text.
        const ArgRecord t = r.find(RL_VALUE);
        std::string_view text;
        if (t.type == AT_TEXT && t.text() != nullptr) text = {t.text(), t.text_length()};
        if (t.type == AT_STRING) text = graph_string_text(static_cast<HostString*>(t.as_ptr()));
        // Converted by the document as every text of the template is.
        const std::string_view rendered = render_view_text(v, text, &s);
        if (s < 0 || (s = put_text_attribute(list, "DataValue", rendered)) < 0) return s;
      }
      style = r.i(RL_STYLE);
      colour = r.s(RL_COLOUR);
    }
    s = put_enum_attribute(list, "Position", kGridPositionNames,
                           grid_position == 0 ? 1 : grid_position);
    if (s < 0) return s;
    // Fired before the style and colour are put: "Position" and "DataValue" belong to this
    // element, the pairs that follow to its child "LineAppearance".
    if ((s = fire_element_with_attributes(v, "AxisReference")) < 0) return s;
    if (style != 0 && (s = put_enum_attribute(list, "LineStyle", kLineStyleNames, style)) < 0) {
      return s;
    }
    if (colour != nullptr) {
      char cx[20];
      std::string_view c;
      if ((s = resolve_colour(view, colour, cx, sizeof cx, &c)) < 0) return s;
      if (!c.empty() && (s = put_text_attribute(list, "LineColor", c)) < 0) return s;
    }
    // Without a style or a colour there is nothing to say about the appearance, so the child
    // element is left out.
    if ((style != 0 || colour != nullptr) && (s = fire_empty_element(v, "LineAppearance")) < 0) {
      return s;
    }
    if ((s = fire_element_finish(v, "AxisReference")) < 0) return s;
  }
  return fire_element_finish(v, "AxisReferenceLines");
}

Status write_axis_line(void* view, GraphViewInstance* v, const AxisRead& x, bool framed) {
  void* list = v->gendoc.attribute_list;
  const int32_t style = x.i(AX_LINE_STYLE);
  Status s = ST_OK;
  // When the chart's frame covers the axis, colour, style and thickness are not written here at
  // all.
  if (framed) {
    // The chart border draws the line; only a switched-off line is said.
    if (style != 0) return ST_OK;
    if ((s = put_text_attribute(list, "LineVisible", "false")) < 0) return s;
    return fire_empty_element(v, "LineAppearance");
  }
  char cx[20];
  std::string_view colour;
  if ((s = resolve_colour(view, x.s(AX_LINE_COLOUR), cx, sizeof cx, &colour)) < 0) return s;
  if (!colour.empty() && (s = put_text_attribute(list, "LineColor", colour)) < 0) return s;
  // Style 0 means switched off and 1 needs no name. So 0 gives "LineVisible" false, 1 gives true
  // alone, and 2 gives true together with a "LineStyle".
  if (style >= 2 && style <= kLastLineStyle) {
    if ((s = put_enum_attribute(list, "LineStyle", kLineStyleNames, style)) < 0) return s;
  }
  s = put_text_attribute(list, "LineVisible", style == 0 ? "false" : "true");
  if (s < 0) return s;
  const int32_t thickness = x.i(AX_LINE_THICKNESS);
  // A thickness of 1 or less is not mentioned.
  if (thickness > 1 && (s = put_pixel_attribute(list, "LineThickness", thickness)) < 0) return s;
  return fire_empty_element(v, "LineAppearance");
}

// The label (step 15).
Status write_axis_label(void* view, GraphViewInstance* v, const AxisRead& x, bool group) {
  void* list = v->gendoc.attribute_list;
  const uint8_t* run = x.run(RUN_LABEL);
  Status s = ST_OK;
  // A hidden label still gives its element, marked "TextVisible" false, but no colour is resolved
  // for it.
  if (x.i(AX_LABEL_HIDDEN) != 0) {
    s = put_text_attribute(list, "TextVisible", "false");
  } else {
    if ((s = put_text_attribute(list, "TextVisible", "true")) < 0) return s;
    char cx[20];
    std::string_view colour;
    if ((s = resolve_colour(view, x.s(AX_LABEL_COLOUR), cx, sizeof cx, &colour)) < 0) return s;
    // With a run the colour is left in the view's text state for the texts of the run; without one
    // it is an ordinary pair of the label element.
    if (!colour.empty() && run != nullptr) {
      text_state_set(v, colour);
    } else if (!colour.empty()) {
      s = put_text_attribute(list, "TextColor", colour);
    }
  }
  if (s < 0) return s;
  if (run != nullptr) {
    // The cast only fits the record's pointer type; the run is passed on as it was read, together
    // with its length.
    ArgRecord args[2] = {arg_pointer(ARG_MAIN, const_cast<uint8_t*>(run)),
                         arg_int(ARG_MAIN, x.i(RUN_LABEL_LENGTH))};
    if ((s = invoke_method(view, nullptr, MID_GV_LABEL_TEXT, 2, args)) < 0) return s;
  }
  // The start and the finish must use the same name, so it is chosen once.
  const std::string_view name = group ? "GraphGroupLabel" : "GraphLabel";
  if ((s = fire_element_with_attributes(v, name)) < 0) return s;
  return fire_element_finish(v, name);
}

// The tick value texts (step 16).
Status write_axis_values(void* view, GraphViewInstance* v, const AxisRead& x, int32_t kind) {
  void* list = v->gendoc.attribute_list;
  const uint8_t* run = x.run(RUN_VALUES);
  Status s = ST_OK;
  if (x.i(AX_VALUES_HIDDEN) != 0) {
    s = put_text_attribute(list, "TextVisible", "false");
  } else {
    char cx[20];
    std::string_view colour;
    if ((s = resolve_colour(view, x.s(AX_VALUE_COLOUR), cx, sizeof cx, &colour)) < 0) return s;
    // The colour is split as for the label: into the text state when there is a run, else into a
    // pair of the values element.
    if (!colour.empty() && run != nullptr) {
      text_state_set(v, colour);
    } else if (!colour.empty()) {
      if ((s = put_text_attribute(list, "TextColor", colour)) < 0) return s;
    }
    s = put_text_attribute(list, "TextVisible", "true");
  }
  if (s < 0) return s;
  if (run != nullptr) {
    // The run, its length and the kind stand in the order in which gendoc_write_tick_values()
    // takes them.
    ArgRecord args[3] = {arg_pointer(ARG_MAIN, const_cast<uint8_t*>(run)),
                         arg_int(ARG_MAIN, x.i(RUN_VALUES_LENGTH)), arg_int(ARG_MAIN, kind)};
    s = invoke_method(view, nullptr, MID_GV_TICK_VALUES, 3, args);
    // The colour was this axis's own: a later writer does not inherit it.
    v->gendoc.text_attribute_state.length = 0;
    // Tested only after the state is emptied, so that a failure leaves no colour behind either.
    if (s < 0) return s;
  } else {
    // Without a run there are no texts, and the values element is written here with its pairs
    // alone.
    const std::string_view name = kind == kKindGroup ? "GroupAxisValues" : "AxisValues";
    if ((s = fire_element_with_attributes(v, name)) < 0) return s;
    if ((s = fire_element_finish(v, name)) < 0) return s;
  }
  // Pairs that no event has taken must not turn up on the next element, so the list is left empty.
  return invoke_method(list, nullptr, MID_CLEAR, 0, nullptr);
}

Status write_axis(void* view, GraphViewInstance* v, int32_t i, int32_t flat, int32_t frame) {
  const AxisEntry& e = v->base.axes[i];
  AxisRead x;
  Status s = x.read(e.axis);
  if (s < 0) return s;
  const int32_t kind = x.i(AX_KIND);
  char id[16];
  // An entry with an occurrence above 0 has the fixed identifier "Axis10"; the others are numbered
  // by their index, starting at "Axis0". Four letters, ten digits and the terminator make 15,
  // which fits the 16 bytes.
  const int32_t n = e.occurrence > 0 ? host_format_text(id, sizeof id, "Axis10")
                                     : host_format_text(id, sizeof id, "Axis%d", i);
  const std::string_view axis_id(id, static_cast<size_t>(n));
  // The settings must be in the attribute list before "GraphAxis" is fired, because the event
  // takes them from there. The calls after it write the children, in the order of the description.
  if ((s = put_axis_settings(v, x, e, kind)) < 0) return s;
  if ((s = fire_element_with_attributes(v, "GraphAxis", axis_id)) < 0) return s;
  if ((s = write_tick_list(v, x.c.find(GA_AXIS_VALUES).as_ptr())) < 0) return s;
  if ((s = write_grid(view, v, x, flat, axis_id)) < 0) return s;
  if ((s = write_reference_lines(view, v, x, e)) < 0) return s;
  // A hidden axis still has its ticks, grid and reference lines described; only its line, tick
  // marks, label and value texts are left out.
  if (x.i(AX_HIDDEN) == 0) {
    // The line counts as drawn by the frame only when both settings are on.
    if ((s = write_axis_line(view, v, x, flat != 0 && frame != 0)) < 0) return s;
    write_line_element(view, v, x.i(AX_MAJOR_HIDDEN), x.s(AX_MAJOR_COLOUR), x.i(AX_MAJOR_THICKNESS),
                       "MajorTick");
    write_line_element(view, v, x.i(AX_MINOR_HIDDEN), x.s(AX_MINOR_COLOUR), x.i(AX_MINOR_THICKNESS),
                       "MinorTick");
    if ((s = write_axis_label(view, v, x, kind == kKindGroup)) < 0) return s;
    if ((s = write_axis_values(view, v, x, kind)) < 0) return s;
  }
  return fire_element_finish(v, "GraphAxis");
}

Status write_axes(void* view, GraphViewInstance* v) {
  void* templ = graph_view_host(v)->graph_template;
  int32_t count = 0, flat = 0, frame = 0;
  // Without a template the three values stay 0, and "GraphAxes" is written with nothing in it.
  if (templ != nullptr) {
    GraphAttrs g;
    g.add(GR_AXIS_COUNT, AT_INT).add(GR_FLAT, AT_INT).add(GR_FRAME, AT_INT);
    const Status s = g.read(templ);
    if (s < 0) return s;
    count = g.i(GR_AXIS_COUNT);
    flat = g.i(GR_FLAT);
    // Only the low 16 bits are kept, so a value such as 65536 counts as no frame.
    frame = static_cast<int16_t>(g.i(GR_FRAME));
  }
  Status s = fire_element_start(v, "GraphAxes");
  if (s < 0) return s;
  // The axes the set-up found; the graph's count may not exceed them.
  const int32_t n = std::min<int32_t>(count, v->base.axis_count);
  // The axis entries are counted from 0, unlike the lists read through MID_GET in this code, which
  // start at 1.
  for (int32_t i = 0; i < n; ++i) {
    if ((s = write_axis(view, v, i, flat, frame)) < 0) return s;
  }
  return fire_element_finish(v, "GraphAxes");
}

Status write_tick_values(void* view, GraphViewInstance* v, const uint8_t* run, int32_t length,
                         int32_t kind) {
  const bool group = kind == kKindGroup;
  // The kind decides the names of the list, of its entries and of the closing element together, so
  // a group axis never mixes with the others.
  const Status s =
      write_indexed_texts(view, v, run, length, 0, group ? "GroupTickValues" : "TickValues",
                          group ? "GroupValue" : "Value");
  if (s < 0) return s;
  // Comes after the texts and uses the same name that write_axis_values() gives an axis without a
  // run.
  return fire_empty_element(v, group ? "GroupAxisValues" : "AxisValues");
}

}  // namespace

void text_state_set(GraphViewInstance* v, std::string_view colour) {
  TextAttributeState& state = v->gendoc.text_attribute_state;
  // A colour longer than the state's buffer is cut to fit. No terminator is stored, so readers
  // have to go by `length`; a length of 0 means no colour is set.
  const size_t n = std::min(colour.size(), sizeof state.text);
  std::memcpy(state.text, colour.data(), n);
  state.length = static_cast<int32_t>(n);
}

Status write_line_element(void* view, GraphViewInstance* v, int32_t hidden,
                          const HostString* colour, int32_t thickness, std::string_view name) {
  // A visible line without a colour of its own and with a thickness of at most 1 has nothing to
  // state, so no element is written.
  if (hidden == 0 && colour == nullptr && thickness <= 1) return ST_OK;
  void* list = v->gendoc.attribute_list;
  Status s = ST_OK;
  if (hidden != 0 && (s = put_text_attribute(list, "LineVisible", "false")) < 0) return s;
  // Being hidden does not suppress the rest: colour and thickness are written beside "LineVisible"
  // false.
  if (colour != nullptr) {
    char cx[20];
    std::string_view c;
    if ((s = resolve_colour(view, colour, cx, sizeof cx, &c)) < 0) return s;
    if (!c.empty() && (s = put_text_attribute(list, "LineColor", c)) < 0) return s;
  }
  if (thickness > 1 && (s = put_pixel_attribute(list, "LineThickness", thickness)) < 0) return s;
  return fire_empty_element(v, name);
}

// 1665: the axes; no arguments.
Status gendoc_write_axes(void* view, const BindingData*, int32_t number, int32_t, ArgRecord*) {
  // The status is kept so that the writer's exit is reported before it is returned, after a
  // failure too.
  const Status s = write_axes(view, graph_view_instance(view));
  writer_exited(view, number);
  return s;
}

// 1759: [0] the run, [1] its length, [2] the axis kind.
Status gendoc_write_tick_values(void* view, const BindingData*, int32_t number, int32_t count,
                                ArgRecord* args) {
  Status s = ST_OK;
  // With fewer than three arguments nothing is written and the result is ST_OK; the exit is
  // reported all the same.
  if (count >= 3) {
    s = write_tick_values(view, graph_view_instance(view),
                          static_cast<const uint8_t*>(args[0].as_ptr()), args[1].as_int(),
                          args[2].as_int());
  }
  writer_exited(view, number);
  return s;
}

}  // namespace qor::graph
