// The legends of the graph description (1725): one "Legend" per legend
// with its background, title, entry labels and, for statistical graphs,
// its chart associations and entries; one invisible "Legend" per chart of
// a graph without legends. The entry labels of a run (1762).
#include "graph/describe/describe_legends.h"

#include <cstring>

#include "common/abi/graph_describe.h"
#include "common/abi/graph_template.h"
#include "common/abi/graph_view.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "graph/describe/describe_axes.h"
#include "graph/describe/describe_events.h"
#include "graph/describe/describe_names.h"
#include "graph/describe/describe_text.h"
#include "graph/templates/template_frame.h"
#include "graph/views/graph_view.h"

namespace qor::graph {

namespace {

// Rows of the legend position names by placement: [horizontal][vertical
// 0, 2, other] for the legend, [title horizontal 0, 1, 2, other][title
// vertical 0, 1, 2, other] for its title.
constexpr int32_t kPosition[3][3] = {{6, 9, 5}, {2, 3, 10}, {7, 8, 4}};
// Titles have a fourth row and column for values outside 0 to 2: horizontal 2 with vertical 0
// gives name row 7, horizontal 5 with vertical 2 gives row 3.
constexpr int32_t kTitlePosition[4][4] = {{6, 5, 9, 6}, {2, 2, 3, 2}, {7, 4, 8, 7}, {2, 2, 3, 6}};
// Marks a title without a position. A legend that does not hold the horizontal attribute and one
// that holds this very value are treated alike.
constexpr int32_t kTitleNone = 11;

// A colour of the legend: any set string value through 1409, without the
// blank test.
Status legend_colour(void* view, const HostString* colour, char* out, int32_t capacity,
                     std::string_view* result) {
  *result = {};
  // A colour that is not set is no error: the result stays empty and the callers put no attribute.
  if (colour == nullptr) return ST_OK;
  const std::string_view text = graph_string_text(colour).substr(0, 20);
  return colour_to_cx(view, text, out, capacity, result);
}

// Puts nothing when the colour is missing or converts to no text. The converted text lies in the
// local buffer, so it is put before this function returns.
Status put_legend_colour(void* view, void* list, std::string_view name, const HostString* c) {
  char cx[20];
  std::string_view text;
  Status s = legend_colour(view, c, cx, sizeof cx, &text);
  if (s < 0 || c == nullptr || text.empty()) return s;
  return put_text_attribute(list, name, text);
}

// Charts are named by their number as given, so number 0 becomes "Chart0".
Status put_chart_id(void* list, int32_t chart) {
  char id[24];
  const int32_t n = host_format_text(id, sizeof id, "Chart%d", chart);
  return put_text_attribute(list, "ChartID", {id, static_cast<size_t>(n)});
}

// Reads a legend's attributes in two sets. i() looks in `a` first and falls back to `b`, but
// strings and pointers are fetched by callers from x.a or x.b by name, so moving such an attribute
// to the other set means changing those callers too.
struct LegendRead {
  GraphAttrs a, b;
  Status read(void* legend) {
    a.add(LG_HORIZONTAL, AT_INT)
        .add(LG_VERTICAL, AT_INT)
        .add(LG_TITLE_HORIZONTAL, AT_INT)
        .add(LG_TITLE_VERTICAL, AT_INT)
        .add(LG_LAYOUT_ORDER, AT_INT)
        .add(LG_TEXT_COLOUR, AT_STRING)
        .add(LG_FILL_COLOUR, AT_STRING)
        .add(LG_BORDER_COLOUR, AT_STRING)
        .add(LG_SHADOW_COLOUR, AT_STRING)
        .add(LG_BORDER_STYLE, AT_INT)
        .add(LG_TITLE_HIDDEN, AT_INT)
        .add(LG_LABELS_HIDDEN, AT_INT)
        .add(LG_ACROSS, AT_INT)
        .add(LG_DOWN, AT_INT)
        .add(LG_INSIDE, AT_INT)
        .add(LG_FILL_MODE, AT_INT);
    b.add(RUN_VALUES, AT_POINTER)
        .add(RUN_VALUES_LENGTH, AT_INT)
        .add(RUN_LABEL, AT_POINTER)
        .add(RUN_LABEL_LENGTH, AT_INT)
        .add(LG_ASSOCIATIONS, AT_OBJECT)
        .add(LG_CHART, AT_INT)
        .add(LG_NO_TEXT, AT_INT)
        .add(LG_VISIBLE, AT_INT);
    const Status s = a.read(legend);
    return s < 0 ? s : b.read(legend);
  }
  int32_t i(int16_t id) const { return a.held(id) ? a.i(id) : b.i(id); }
  // A placement the legend does not hold is none of the named ones.
  int32_t placement(int16_t id) const { return a.held(id) ? a.i(id) : -1; }
};

// Each start event clears the list, so the ChartID and Visible pairs of one chart do not reach the
// next.
Status write_invisible_legends(GraphViewInstance* v) {
  void* list = v->gendoc.attribute_list;
  for (int32_t i = 0; i < v->base.chart_count; ++i) {
    Status s = put_chart_id(list, i);
    if (s >= 0) s = put_text_attribute(list, "Visible", "false");
    if (s >= 0) s = fire_element_with_attributes(v, "Legend");
    if (s >= 0) s = fire_element_finish(v, "Legend");
    if (s < 0) return s;
  }
  return ST_OK;
}

Status write_associations(GraphViewInstance* v, void* associations) {
  if (associations == nullptr) return ST_OK;
  ArgRecord count = arg_empty(ATTR_ITEM_COUNT, AT_INT);
  Status s = object_get_attributes(associations, 1, &count);
  if (s < 0) return s;
  if ((s = fire_element_with_attributes(v, "ChartAssociations")) < 0) return s;
  // Items are numbered from 1. The get record is built anew for each item because the call fills
  // in its second record.
  for (int32_t i = 1; i <= count.as_int(); ++i) {
    ArgRecord get[2] = {arg_int(ARG_MAIN, i), arg_empty(ARG_MAIN, AT_TEXT)};
    if ((s = invoke_method(associations, nullptr, MID_GET, 2, get)) < 0) return s;
    std::string_view text;
    // The item may come back as a counted text or as a string object. Any other type leaves the
    // text empty, and a DataValue is still fired for it, so the number of values matches the item
    // count.
    if (get[1].type == AT_TEXT && get[1].text() != nullptr)
      text = {get[1].text(), get[1].text_length()};
    if (get[1].type == AT_STRING)
      text = graph_string_text(static_cast<HostString*>(get[1].as_ptr()));
    const std::string_view rendered = render_view_text(v, text, &s);
    if (s < 0) return s;
    if ((s = fire_value_element(v, "DataValue", rendered)) < 0) return s;
  }
  return fire_element_finish(v, "ChartAssociations");
}

// A row without entries writes no "Entrys" element at all, whereas an associations object with no
// items still gets its empty element.
Status write_entries(GraphViewInstance* v, const LegendRow& row) {
  if (row.entry_count <= 0 || row.entries == nullptr) return ST_OK;
  void* list = v->gendoc.attribute_list;
  Status s = fire_element_with_attributes(v, "Entrys");
  if (s < 0) return s;
  for (int32_t j = 0; j < row.entry_count; ++j) {
    GraphAttrs e;
    e.add(LE_NAME, AT_STRING)
        .add(LE_UNUSED, AT_INT)
        .add(LE_HAS_LABEL, AT_INT)
        .add(LE_LABEL, AT_STRING);
    if ((s = e.read(row.entries[j])) < 0) return s;
    // Only an entry without a name is identified by its index, counted from 0; the 10 is the
    // length of "entryindex".
    if (e.s(LE_NAME) == nullptr && (s = put_integer_attribute(list, "entryindex", 10, j)) < 0) {
      return s;
    }
    const HostString* label = e.s(LE_LABEL);
    // With a label, the start event keeps the pairs and GraphText clears them, so the index
    // appears on both elements. Without one, the start event must clear the list itself, or the
    // index would leak into the next entry.
    if (e.i(LE_HAS_LABEL) != 0 && label != nullptr) {
      // "GraphText" carries the entry's index with its text.
      if ((s = fire_element_keeping_attributes(v, "LegendEntry")) < 0) return s;
      const std::string_view rendered = render_view_text(v, graph_string_text(label), &s);
      if (s < 0) return s;
      if ((s = put_text_attribute(list, "TextValue", rendered)) < 0) return s;
      if ((s = fire_empty_element(v, "GraphText")) < 0) return s;
    } else if ((s = fire_element_with_attributes(v, "LegendEntry")) < 0) {
      return s;
    }
    if ((s = fire_element_finish(v, "LegendEntry")) < 0) return s;
  }
  return fire_element_finish(v, "Entrys");
}

// Writes one legend in a fixed order: the Legend start with its attributes, then Background,
// LegendTitle and GraphLabels, then the associations and entries of a statistical graph, then the
// finish. All of these share the view's attribute list, so each element's pairs must be put after
// the previous event and before its own. A failure returns at once and leaves the element
// unfinished.
Status write_legend(void* view, GraphViewInstance* v, const LegendRow& row) {
  void* list = v->gendoc.attribute_list;
  LegendRead x;
  Status s = x.read(row.legend);
  if (s < 0) return s;
  if ((s = put_text_attribute(list, "Visible", x.i(LG_VISIBLE) != 0 ? "true" : "false")) < 0) {
    return s;
  }
  const int32_t h = x.placement(LG_HORIZONTAL);
  const int32_t vertical = x.i(LG_VERTICAL);
  // A horizontal placement that is not held arrives as -1 and writes no Position. Otherwise
  // vertical 0, 2 and anything else choose columns 0, 1 and 2: horizontal 1 with vertical 2 gives
  // kPosition[1][1], which is name row 3.
  if (h >= 0 && h <= 2) {
    const int32_t row_of_v = vertical == 0 ? 0 : vertical == 2 ? 1 : 2;
    s = put_enum_attribute(list, "Position", kLegendPositionNames, kPosition[h][row_of_v]);
    if (s < 0) return s;
  }
  const int32_t th = x.a.held(LG_TITLE_HORIZONTAL) ? x.i(LG_TITLE_HORIZONTAL) : kTitleNone;
  if (x.i(LG_TITLE_HIDDEN) == 0 && th != kTitleNone) {
    const int32_t tv = x.i(LG_TITLE_VERTICAL);
    // Out-of-range values fall into the fourth row or column instead of reading past the table.
    const int32_t r = th >= 0 && th <= 2 ? th : 3;
    const int32_t c = tv >= 0 && tv <= 2 ? tv : 3;
    s = put_enum_attribute(list, "TitlePosition", kLegendPositionNames, kTitlePosition[r][c]);
    if (s < 0) return s;
  }
  const int32_t order = x.i(LG_LAYOUT_ORDER);
  // The numbers do not follow the table's order: 0 takes row 2 of the orientation names and 1
  // takes row 1.
  s = put_text_attribute(list, "LayoutOrder",
                         order == 0   ? kOrientationNames[2]
                         : order == 1 ? kOrientationNames[1]
                                      : std::string_view("Default"));
  if (s < 0) return s;
  // Written only for a legend placed inside; otherwise the attribute is left out rather than set
  // to true.
  if (x.i(LG_INSIDE) != 0 && (s = put_text_attribute(list, "Outside", "false")) < 0) return s;
  const int32_t border = x.i(LG_BORDER_STYLE);
  // Style 0 is written with the name of row 1. Other values are used as they are, and one outside
  // the table writes no Border.
  if ((s = put_enum_attribute(list, "Border", kBorderStyleNames, border == 0 ? 1 : border)) < 0) {
    return s;
  }
  if ((s = put_legend_colour(view, list, "BorderColor", x.a.s(LG_BORDER_COLOUR))) < 0) return s;
  if ((s = put_legend_colour(view, list, "BorderShadowColor", x.a.s(LG_SHADOW_COLOUR))) < 0) {
    return s;
  }
  const int32_t across = x.i(LG_ACROSS);
  const int32_t down = x.i(LG_DOWN);
  // Zero or negative counts write no attribute. The 6 and the 4 below are the lengths of the
  // names.
  if (across > 0 && (s = put_integer_attribute(list, "Across", 6, across)) < 0) return s;
  if (down > 0 && (s = put_integer_attribute(list, "Down", 4, down)) < 0) return s;
  if ((s = put_chart_id(list, x.i(LG_CHART))) < 0) return s;
  // This event clears the list, so every pair put from here on belongs to a child element.
  if ((s = fire_element_with_attributes(v, "Legend")) < 0) return s;

  // The background.
  const HostString* fill = x.a.s(LG_FILL_COLOUR);
  // The legend's own colour wins. Without it, fill mode 2 takes the template's background colour,
  // or just marks the fill visible when there is none; every other mode marks the fill invisible.
  if (fill != nullptr) {
    s = put_legend_colour(view, list, "FillColor", fill);
  } else if (x.i(LG_FILL_MODE) == 2) {
    void* templ = graph_view_host(v)->graph_template;
    GraphAttrs g;
    g.add(GR_BACKGROUND, AT_STRING);
    if (templ != nullptr && (s = g.read(templ)) < 0) return s;
    const HostString* background = g.s(GR_BACKGROUND);
    s = background != nullptr ? put_legend_colour(view, list, "FillColor", background)
                              : put_text_attribute(list, "FillVisible", "true");
  } else {
    s = put_text_attribute(list, "FillVisible", "false");
  }
  // One test covers all the branches above: a failed put skips the Background event.
  if (s < 0 || (s = fire_empty_element(v, "Background")) < 0) return s;

  // Converted once for both the title and the entry labels. legend_text points into this buffer,
  // so the buffer has to stay in scope for both.
  char text_colour[20];
  std::string_view legend_text;
  const HostString* text_colour_value = x.a.s(LG_TEXT_COLOUR);
  if ((s = legend_colour(view, text_colour_value, text_colour, sizeof text_colour, &legend_text)) <
      0) {
    return s;
  }
  const int32_t no_text = x.i(LG_NO_TEXT);
  // The title.
  const auto* title = static_cast<const uint8_t*>(x.b.find(RUN_LABEL).as_ptr());
  // A hidden title still gets its LegendTitle element, with TextVisible false. A title run is
  // rendered by the view after the legend's colour is set as text state; with no run, only the
  // colour is written, if it converted to a text.
  if (x.i(LG_TITLE_HIDDEN) != 0) {
    s = put_text_attribute(list, "TextVisible", "false");
  } else if (title != nullptr) {
    text_state_set(v, legend_text);
    ArgRecord args[3] = {arg_pointer(ARG_MAIN, const_cast<uint8_t*>(title)),
                         arg_int(ARG_MAIN, x.i(RUN_LABEL_LENGTH)),
                         arg_int(ARG_NO_TEXT_VALUE, no_text)};
    s = invoke_method(view, nullptr, MID_GV_LABEL_TEXT, 3, args);
  } else if (text_colour_value != nullptr && !legend_text.empty()) {
    s = put_text_attribute(list, "TextColor", legend_text);
  }
  if (s < 0 || (s = fire_empty_element(v, "LegendTitle")) < 0) return s;
  // The entry labels.
  const auto* labels = static_cast<const uint8_t*>(x.b.find(RUN_VALUES).as_ptr());
  // Same choice as for the title, but the run goes to the entry label method. Its arguments have
  // the layout gendoc_write_entry_labels reads: the run, its length and the no-text flag.
  if (x.i(LG_LABELS_HIDDEN) != 0) {
    s = put_text_attribute(list, "TextVisible", "false");
  } else if (labels != nullptr) {
    text_state_set(v, legend_text);
    ArgRecord args[3] = {arg_pointer(ARG_MAIN, const_cast<uint8_t*>(labels)),
                         arg_int(ARG_MAIN, x.i(RUN_VALUES_LENGTH)),
                         arg_int(ARG_NO_TEXT_VALUE, no_text)};
    s = invoke_method(view, nullptr, MID_GV_ENTRY_LABELS, 3, args);
  } else if (text_colour_value != nullptr && !legend_text.empty()) {
    s = put_text_attribute(list, "TextColor", legend_text);
  }
  // The legend's colour is its own: a later writer does not inherit it.
  v->gendoc.text_attribute_state.length = 0;
  // The text state is reset before this test, so it is cleared even when writing the labels
  // failed.
  if (s < 0 || (s = fire_empty_element(v, "GraphLabels")) < 0) return s;
  // The GraphLabels event has just cleared the list, so ChartAssociations and Entrys start without
  // leftover pairs.
  if (v->gendoc.statgraph != 0) {
    if ((s = write_associations(v, x.b.find(LG_ASSOCIATIONS).as_ptr())) < 0) return s;
    if ((s = write_entries(v, row)) < 0) return s;
  }
  return fire_element_finish(v, "Legend");
}

// The number of legends comes from the graph template; without a template it stays 0, and each
// chart then gets an invisible legend. The surrounding "Legends" element is started in either
// case.
Status write_legends(void* view, GraphViewInstance* v) {
  void* templ = graph_view_host(v)->graph_template;
  int32_t count = 0;
  if (templ != nullptr) {
    GraphAttrs g;
    g.add(GR_LEGEND_COUNT, AT_INT).add(GR_BACKGROUND, AT_STRING);
    const Status s = g.read(templ);
    if (s < 0) return s;
    count = g.i(GR_LEGEND_COUNT);
  }
  Status s = fire_element_start(v, "Legends");
  if (s < 0) return s;
  if (count == 0) {
    s = write_invisible_legends(v);
  } else {
    // The template's count may exceed the rows the view holds, so the smaller number is used: a
    // count of 3 with 2 rows writes two legends. The loop stops at the first failure.
    const int32_t n = std::min<int32_t>(count, v->base.legend_count);
    for (int32_t k = 0; k < n && s >= 0; ++k) s = write_legend(view, v, v->base.legends[k]);
  }
  if (s < 0) return s;
  return fire_element_finish(v, "Legends");
}

Status write_entry_labels(void* view, GraphViewInstance* v, const uint8_t* run, int32_t length,
                          int32_t no_text) {
  // The labels' common attributes stay for the caller's next element.
  return write_indexed_texts(view, v, run, length, no_text, "EntryLabels", "GraphLabel");
}

}  // namespace

// 1725: the legends; arguments are not read.
Status gendoc_write_legends(void* view, const BindingData*, int32_t number, int32_t, ArgRecord*) {
  // The status is kept so that the exit trace is written on failure as well as on success.
  const Status s = write_legends(view, graph_view_instance(view));
  writer_exited(view, number);
  return s;
}

// 1762: [0] the run, [1] its length; ARG_NO_TEXT_VALUE anywhere.
Status gendoc_write_entry_labels(void* view, const BindingData*, int32_t number, int32_t count,
                                 ArgRecord* args) {
  Status s = ST_OK;
  // With fewer than two arguments nothing is written and the call still returns ST_OK. A missing
  // flag counts as 0.
  if (count >= 2) {
    const ArgRecord* flag = arg_find(count, args, ARG_NO_TEXT_VALUE);
    s = write_entry_labels(view, graph_view_instance(view),
                           static_cast<const uint8_t*>(args[0].as_ptr()), args[1].as_int(),
                           flag != nullptr ? flag->as_int() : 0);
  }
  writer_exited(view, number);
  return s;
}

}  // namespace qor::graph
