// The accessible description of a graph (3814): "definition" with the
// graph's label and a new identifier, the byline, a phrase naming each
// chart's kind (one per interpolation for a plot of several), and each
// role's variable with its kind and statistic; and the "write_data" rows
// the write method adds per observation. The wording of the finished text
// is the accessible document's tagset's.
#include "graph/describe/describe_accessible.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string_view>

#include "common/abi/graph_describe.h"
#include "common/abi/graph_image.h"
#include "common/abi/graph_procs.h"
#include "common/abi/graph_template.h"
#include "common/abi/output.h"
#include "common/abi/vocabulary.h"
#include "common/graph_options.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "graph/describe/describe_events.h"
#include "graph/describe/describe_write.h"
#include "graph/templates/template_frame.h"
#include "graph/views/graph_view.h"

namespace qor::graph {

namespace {

// Describes a graph as a sequence of accessible-document events, in two stages joined by
// v->gendoc.accessible_started. Description::run sets that flag, then fires the definition, the
// byline, and a phrase and role events for each chart; a phrase marked no_rows sets it back to 0.
// The row functions test the flag before adding data: accessible_row_start resets the row's state,
// accessible_row_value handles one role, and accessible_row_end tidies up. Throughout, put adds to
// the shared attribute list, fire_accessible sends an event, and clear empties the list so that
// nothing reaches a later event.
constexpr int32_t kNameCapacity = 100;
// Also the size of the buffer the rendered label goes into, so raising it grows a stack array in
// role().
constexpr int32_t kLabelCapacity = 300;

// Orientation 2 selects the horizontal phrases; any other value gets the vertical ones.
constexpr int32_t kHorizontal = 2;

// A frequency role is described, and has rows, only under these statistics.
bool counts_frequencies(int32_t statistic) {
  // Shared by role() and accessible_row_value, so that a frequency variable is described and given
  // rows under the same statistics.
  return statistic == STAT_FREQUENCY || statistic == STAT_CUMULATIVE_FREQUENCY;
}
constexpr int32_t kBoxStandardDeviation = 2;

// The "type" word of each chart role; empty: none.
constexpr std::string_view kRoleWords[] = {"",
                                           "category",
                                           "series",
                                           "group",
                                           "subgroup",
                                           "width",
                                           "color",
                                           "size",
                                           "shape",
                                           "response",
                                           "",
                                           "prism",
                                           "block",
                                           "",
                                           "frequency value",
                                           "standard error value",
                                           "choropleth",
                                           "",
                                           "map label",
                                           "",
                                           "",
                                           "",
                                           "",
                                           "detail",
                                           "row chart",
                                           "column chart",
                                           "",
                                           "percentage value"};
// The tables is indexed directly by role_kind, so a word added or dropped in the middle would
// shift the meaning of every role after it. The assertion catches a change in length, not a swap.
static_assert(std::size(kRoleWords) == 28, "one word per chart role 0 to 27");

// A phrase, with what it does to the description: "no rows" stops the rows
// of the data; "by off" ends the by-group reading of responses.
struct Phrase {
  // Points at a string literal, which is why Description can keep the bare view in last_phrase
  // from one chart to the next.
  std::string_view text;
  // The effect lasts for the whole graph: one chart with such a phrase stops the rows, and no
  // later phrase turns them on again.
  bool no_rows = false;
  bool by_off = false;
  bool three_d = false;  // "dimension" "3-D" unless the graph is drawn flat
};

// The interpolation codes: the phrase of a plot's own chart and of a
// plot's symbol (one subplot each), where the code has one.
struct CodePhrase {
  int32_t code;
  Phrase phrase;
  bool of_chart;
  bool of_symbol;
};
// The two flags matter because some codes have a phrase in one use only: 'B' works for a chart but
// not a symbol, 'H' for a symbol but not a chart. The first entry is a blank character, so a code
// of 0 matches nothing.
constexpr CodePhrase kCodePhrases[] = {
    {' ', {"scatter plot"}, true, true},
    {'B', {"bubble plot"}, true, false},
    {'C', {"candlestick plot", true}, false, true},
    {'H', {"high-low plot", true}, false, true},
    {'J', {"line plot"}, true, true},
    {'K', {"stock plot", true}, false, true},
    {'L', {"LaGrange interpolation plot", true}, true, true},
    {'M', {"map interpolation plot"}, true, true},
    {'N', {"needle plot"}, true, true},
    {'O', {"smooth interpolation plot", true}, true, true},
    {'P', {"spline interpolation plot", true}, true, true},
    {'R', {"regression plot", true}, true, true},
    {'S', {"standard deviation plot", true}, false, true},
    {'T', {"step plot"}, true, true},
    {'X', {"box plot", true}, false, true},
};

// Null means either an unknown code or one without a phrase for this use: by_code('H', false) is
// null although by_code('H', true) finds "high-low plot". graph_type accepts null and falls back
// on the last phrase.
const Phrase* by_code(int32_t code, bool symbol) {
  for (const CodePhrase& c : kCodePhrases) {
    if (c.code == code && (symbol ? c.of_symbol : c.of_chart)) return &c.phrase;
  }
  return nullptr;
}

// What a chart reads of itself.
struct ChartAttrs {
  // run() turns NaN into 0 before storing it, so a test for greater than 0 is enough to tell a
  // donut from a pie.
  double hole_size;
  int32_t percent_by_group;
  int32_t kind;
  int32_t box_kind;
  int32_t symbol_count;
  // The interpolation code, a character held as a number; it selects the phrase for plots and for
  // high-low charts.
  int32_t code;
};

// The phrase of a chart by its kind; none for a kind without one.
const Phrase* chart_phrase(const ChartAttrs& c, int32_t orientation) {
  // The phrases are static because the function returns pointers to them, which must stay valid
  // after it returns.
  static constexpr Phrase kHorizontalBar{"horizontal bar chart", false, true, true};
  static constexpr Phrase kVerticalBar{"vertical bar chart", false, true, true};
  static constexpr Phrase kContourPlot{"contour plot", true, true};
  static constexpr Phrase kSurfacePlot{"3-D surface plot", true, true};
  static constexpr Phrase kMapChart{"map chart", false, true};
  static constexpr Phrase kDonut{"donut chart", false, true, true};
  static constexpr Phrase kPieChart{"pie chart", false, true, true};
  static constexpr Phrase kDeviationPlot{"standard deviation plot", true};
  static constexpr Phrase kBoxPlot{"box plot", true};
  static constexpr Phrase kCandle{"candle plot", true};
  static constexpr Phrase kStock{"stock plot", true};
  static constexpr Phrase kHighLowChart{"high-low chart", true};
  static constexpr Phrase kScatterPlot3d{"3-D scatter plot", false, true};
  static constexpr Phrase kRadarChart{"radar chart", false, true};
  static constexpr Phrase kHorizontalAreaBar{"horizontal area bar chart", true, true};
  static constexpr Phrase kVerticalAreaBar{"vertical area bar chart", true, true};
  static constexpr Phrase kTileChart{"tile chart", false, true};
  switch (c.kind) {
    case CHART_PLOT:
      return by_code(c.code, false);
    case CHART_BAR:
    case CHART_BARLINE:
      return orientation == kHorizontal ? &kHorizontalBar : &kVerticalBar;
    case CHART_CONTOUR:
      return &kContourPlot;
    case CHART_SURFACE:
      return &kSurfacePlot;
    case CHART_MAP:
      return &kMapChart;
    case CHART_PIE:
      return c.hole_size > 0 ? &kDonut : &kPieChart;
    case CHART_BOX:
      return c.box_kind == kBoxStandardDeviation ? &kDeviationPlot : &kBoxPlot;
    case CHART_HIGHLOW:
      // High-low charts reuse the interpolation code: 'C' gives a candle plot, 'K' a stock plot,
      // and any other code the plain high-low chart.
      return c.code == 'C' ? &kCandle : c.code == 'K' ? &kStock : &kHighLowChart;
    case CHART_PLOT3D:
      return &kScatterPlot3d;
    case CHART_RADAR:
      return &kRadarChart;
    case CHART_AREABAR:
      return orientation == kHorizontal ? &kHorizontalAreaBar : &kVerticalAreaBar;
    case CHART_TILE:
      return &kTileChart;
    default:
      // A kind without a phrase still gets its graph_type event, because graph_type repeats the
      // previous chart's phrase when there is one.
      return nullptr;
  }
}

Status clear(GraphViewInstance* v) {
  return invoke_method(v->gendoc.attribute_list, nullptr, MID_CLEAR, 0, nullptr);
}

Status put(GraphViewInstance* v, std::string_view name, std::string_view value) {
  return put_text_attribute(v->gendoc.attribute_list, name, value);
}

// Carries what one chart or role leaves for the next, so a Description serves one run and its
// charts must be visited in order. definition() has to come first, since it fills in flat and
// orientation, which the phrases depend on.
struct Description {
  GraphViewInstance* v;
  // Starts true and is only ever switched off, so after one by_off phrase the response roles of
  // that chart and of later ones lose their "by" mark.
  bool by = true;
  bool first = true;
  // Set by roles 1, 5 and 9 and read by role 14, so it reflects the latest such role handled
  // before the frequency role.
  int32_t last_statistic = 0;
  std::string_view last_phrase;
  // Number of entries of the view's symbol list already used by earlier plots.
  int32_t symbol_total = 0;
  int32_t flat = 0;
  int32_t orientation = 0;

  // "graphtype": the phrase, or the last one when there is none.
  Status graph_type(const Phrase* p) {
    if (p != nullptr) {
      if (p->no_rows) v->gendoc.accessible_started = 0;
      if (p->by_off) by = false;
      last_phrase = p->text;
    }
    // Nothing is put until some chart has supplied a phrase; after that, each call puts one.
    return last_phrase.empty() ? ST_OK : put(v, "graphtype", last_phrase);
  }

  // The start event carries the label, when the template has one, and the new index.
  Status definition() {
    GraphAttrs t;
    t.add(DA_DESCRIPTION, AT_STRING).add(GR_FLAT, AT_INT).add(GR_ORIENTATION, AT_INT);
    Status s = t.read(graph_view_host(v)->graph_template);
    if (s < 0) return s;
    flat = t.i(GR_FLAT);
    orientation = t.i(GR_ORIENTATION);
    if (HostString* label = t.s(DA_DESCRIPTION)) {
      if ((s = put(v, "label", graph_string_text(label))) < 0) return s;
    }
    char index[8];
    graph_entry_name_make(index);
    // The length is passed explicitly, so all eight characters count and no terminator is looked
    // for.
    if ((s = put(v, "index", {index, sizeof index})) < 0) return s;
    if ((s = fire_accessible(v, "definition", AccessibleForm::Start, true)) < 0) return s;
    return clear(v);
  }

  // Every link may be missing: the output object, its by group, or the group's text. Each case
  // returns without an event and without an error, while a failed read returns its status.
  Status byline() {
    ArgRecord group = arg_empty(OA_BY_GROUP, AT_OBJECT);
    void* output = graph_view_host(v)->output_object;
    Status s = output != nullptr ? object_get_attributes(output, 1, &group) : ST_OK;
    if (s < 0 || output == nullptr || arg_not_held(group) != 0 || group.as_ptr() == nullptr) {
      return s;
    }
    ArgRecord text = arg_empty(ARG_BYLINE_TEXT, AT_TEXT);
    if ((s = object_get_attributes(group.as_ptr(), 1, &text)) < 0) return s;
    if (text.text() == nullptr || text.text_length() == 0) return ST_OK;
    if ((s = put(v, "bygroup", {text.text(), text.text_length()})) < 0) return s;
    if ((s = fire_accessible(v, "by_information", AccessibleForm::Empty, true)) < 0) return s;
    return clear(v);
  }

  // A plot of several interpolations: a subplot per symbol, counted on
  // from the symbols of the plots before it.
  Status subplots(int32_t n) {
    Status s = fire_accessible(v, "subplot_type", AccessibleForm::Start, true);
    for (int32_t k = 1; s >= 0 && k <= n; ++k) {
      ArgRecord item = arg_empty(ARG_ITEM, AT_OBJECT);
      // The list is read from 1 and offset by the symbols already used: after a plot with 2
      // symbols, one with 3 reads entries 3, 4 and 5.
      if ((s = graph_list_get(v->gendoc.symbol_list, symbol_total + k, &item)) < 0) return s;
      GraphAttrs a;
      a.add(GA_SYMBOL_INTERPOLATION, AT_INT).add(GA_SYMBOL_TEXT, AT_STRING);
      if ((s = a.read(item.as_ptr())) < 0) return s;
      const int32_t code = a.i(GA_SYMBOL_INTERPOLATION);
      // A symbol whose code has no symbol phrase repeats the phrase before it, which may come from
      // an earlier symbol or chart.
      if ((s = graph_type(by_code(code, true))) < 0) return s;
      if ((s = put(v, "value", graph_string_text(a.s(GA_SYMBOL_TEXT)))) < 0) return s;
      s = fire_accessible(v, "subplot_table", AccessibleForm::Start, true);
    }
    if (s < 0) return s;
    // A negative count runs no loop and must not move the offset back either.
    symbol_total += std::max(n, 0);
    return fire_accessible(v, "subplot_type", AccessibleForm::Finish, false);
  }

  Status chart_phrase_event(int32_t i, const ChartAttrs& c) {
    Status s = ST_OK;
    // Any chart after position 0 is marked as drawn over the earlier ones.
    if (i > 0 && (s = put(v, "overlay", "TRUE")) < 0) return s;
    // Bubble plots are kept out of the subplot form because 'B' has only a chart phrase in
    // kCodePhrases; they go through chart_phrase like a chart without symbols.
    if (c.symbol_count != 0 && c.code != 'B') {
      s = subplots(c.symbol_count);
    } else {
      const Phrase* p = chart_phrase(c, orientation);
      // "3-D" needs both a phrase that allows it and a template that is not flat, so a bar chart
      // with flat set to 1 gets no dimension.
      if (p != nullptr && p->three_d && flat == 0 && (s = put(v, "dimension", "3-D")) < 0) {
        return s;
      }
      if ((s = graph_type(p)) < 0) return s;
      s = fire_accessible(v, "graph_type", AccessibleForm::Start, true);
    }
    if (s < 0) return s;
    return clear(v);
  }

  // Fires at most one event for a role's variable. Attributes gather on the list on the way down,
  // and the event name is settled last, from the role and the by state.
  Status role(const ChartAttrs& c, RoleEntry& r) {
    const int32_t role = r.role_kind;
    // The kinds listed here have no word in kRoleWords; they and roles without a column are passed
    // over without an event.
    if (r.column == nullptr || role == 10 || role == 13 || role == 17 || role == 22 || role == 26) {
      return ST_OK;
    }
    Status s = ST_OK;
    // Remembered beyond this call, because a later role 14 is judged by the statistic of the role
    // before it.
    if (role == 1 || role == 5 || role == 9) {
      GraphAttrs a;
      a.add(GA_ROLE_STATISTIC, AT_INT);
      if ((s = a.read(r.role)) < 0) return s;
      last_statistic = a.i(GA_ROLE_STATISTIC);
    }
    if (role == 14 && !counts_frequencies(last_statistic)) {
      return ST_OK;
    }
    const std::string_view name = graph_string_text(r.column->name).substr(0, kNameCapacity);
    std::string_view label = graph_string_text(r.column->label).substr(0, kLabelCapacity);
    // A label that begins with a zero byte counts as blank, as does an empty one, and the
    // variable's name stands in for it.
    if (label.empty() || label[0] == '\0') label = name;
    // The rendered label is cut to its buffer, as the name and label were.
    char rendered[kLabelCapacity];
    const std::string_view text = render_text(v, label, rendered, kLabelCapacity, false, &s);
    if (s < 0) return s;
    // Roles 14, 15 and 27 carry computed values, so they are identified by their type word alone
    // and get no variable name.
    if (!text.empty() && role != 14 && role != 15 && role != 27 &&
        (s = put(v, "variable", text)) < 0) {
      return s;
    }
    if (r.duplicate != 0 && (s = put(v, "dup", "true")) < 0) return s;
    // A role kind outside the table gives an empty word, which puts no type instead of reading
    // past the end.
    const std::string_view word =
        role >= 0 && role < static_cast<int32_t>(std::size(kRoleWords)) ? kRoleWords[role] : "";
    if (!word.empty() && (s = put(v, "type", word)) < 0) return s;
    if (role == 27 && c.percent_by_group != 0 && (s = put(v, "g100", "true")) < 0) return s;
    std::string_view event = "other_variables";
    if (role == 1) {
      event = "primary_variables";
    } else if (role == 5 || role == 9) {
      // Other statistics give an empty word and put no attribute.
      const std::string_view statistic = last_statistic == STAT_SUM          ? "sum"
                                         : last_statistic == STAT_MEAN       ? "mean"
                                         : last_statistic == STAT_PERCENTAGE ? "percentage"
                                                                             : "";
      if (!statistic.empty() && (s = put(v, "statistic", statistic)) < 0) return s;
      // A response counts as a primary variable only while by is still true; after a by_off phrase
      // it is reported with the other variables.
      if (role == 9 && by) {
        if ((s = put(v, "by", "TRUE")) < 0) return s;
        event = "primary_variables";
      }
    }
    if (event == "other_variables") {
      // Marks the first other_variables event of the whole graph, not of each chart.
      if (first && (s = put(v, "first", "TRUE")) < 0) return s;
      first = false;
    }
    if ((s = fire_accessible(v, event, AccessibleForm::Start, true)) < 0) return s;
    return clear(v);
  }

  Status run() {
    // Has to be set before the charts are visited, since a no_rows phrase clears it during the
    // loop.
    v->gendoc.accessible_started = 1;
    Status s = definition();
    if (s >= 0) s = byline();
    for (int32_t i = 0; s >= 0 && i < v->base.chart_data_count; ++i) {
      // A chart data without a chart at its position draws nothing: it is
      // not described.
      void* chart = i < v->base.chart_count ? v->base.charts[i].chart : nullptr;
      if (chart == nullptr) continue;
      GraphAttrs a;
      a.add(GA_PIE_HOLE, AT_DOUBLE)
          .add(GA_BAR_WITHIN_GROUPS, AT_INT)
          .add(GA_CHART_KIND, AT_INT)
          .add(GA_BOX_KIND, AT_INT)
          .add(GA_PLOT_GROUP_COUNT, AT_INT)
          .add(GA_SYMBOL_INTERPOLATION, AT_INT);
      if ((s = a.read(chart)) < 0) break;
      // NaN is replaced by 0 in the next statement, so a pie without a usable hole size is
      // described as a plain pie.
      const double hole = a.find(GA_PIE_HOLE).as_double();
      const ChartAttrs c{std::isnan(hole) ? 0 : hole, a.i(GA_BAR_WITHIN_GROUPS),
                         a.i(GA_CHART_KIND),          a.i(GA_BOX_KIND),
                         a.i(GA_PLOT_GROUP_COUNT),    a.i(GA_SYMBOL_INTERPOLATION)};
      if ((s = chart_phrase_event(i, c)) < 0) break;
      ChartDataEntry& e = v->base.chart_data[i];
      for (int32_t j = 0; s >= 0 && j < e.role_count; ++j) s = role(c, e.roles[j]);
    }
    // The closing event is fired only when all before it succeeded; after a failure the status
    // goes back as it is.
    if (s >= 0) s = fire_accessible(v, "end_description", AccessibleForm::Empty, false);
    return s;
  }
};

// The text of a role's value for its row: formatted through the column's
// format when it names one the host knows, else "%-32g" for a number or
// the characters; a value that is none puts nothing.
Status row_value(GraphViewInstance* v, const RoleEntry& r) {
  // Chooses the text in order of preference: the column's format first, and the plain number or
  // characters when there is no format, it is not found, or applying it fails.
  const ColumnDescription* c = r.column;
  // Types 17 and 66 are handled as text along with the character columns. Only 17 needs unpacking;
  // 66 is read in place.
  const bool number = !(column_is_character(c) || c->type == 17 || c->type == 66);
  if (r.value_length < 0 || r.value == nullptr) return ST_OK;  // no value
  std::string_view chars;
  double value = 0;
  if (number) {
    // A number must be exactly eight bytes; anything else counts as no value. It is copied out
    // because the bytes are not assumed to be aligned for a double.
    if (r.value_length != 8) return ST_OK;
    std::memcpy(&value, r.value, sizeof value);
  } else if (c->type == 17) {
    uint32_t length = 0;
    const char* text = nullptr;
    // A type 17 value is a 16-byte descriptor: a 4-byte length at offset 0 and a pointer to the
    // characters at offset 8. A different size leaves the text empty. The length is capped at
    // 1048576 characters.
    if (r.value_length == 16) {
      std::memcpy(&length, r.value, sizeof length);
      std::memcpy(&text, r.value + 8, sizeof text);
    }
    if (text != nullptr) chars = {text, std::min<uint32_t>(length, 1u << 20)};
  } else {
    chars = {r.value, static_cast<size_t>(r.value_length)};
  }
  void* list = v->gendoc.attribute_list;
  const std::string_view format = graph_string_text(c->format_name);
  if (!format.empty()) {
    // Keeps the width within the field buffer below: 12 stays 12, while 0 or 2000 becomes 1024.
    const int32_t width =
        c->display_width >= 1 && c->display_width <= 1024 ? c->display_width : 1024;
    void* handle = nullptr;
    if (host_format_find(format.data(), static_cast<int32_t>(format.size()), width, &handle) >= 0 &&
        handle != nullptr) {
      char field[1024];
      const Status applied =
          number ? host_format_apply_number(handle, value, c->decimals, field, width)
                 : host_format_apply_text(handle, chars.data(), static_cast<int32_t>(chars.size()),
                                          field, width);
      // Released before the result is looked at, so the handle is freed whether or not the format
      // could be applied.
      host_handle_release(handle);
      if (applied >= 0)
        return put_text_attribute(list, "value", {field, static_cast<size_t>(width)});
    }
  }
  if (number) return put_number_attribute(list, "value", 5, value);
  return put_text_attribute(list, "value", chars);
}

}  // namespace

// Without an accessible document this only traces. A failure is both recorded in gendoc.failed and
// returned.
Status gendoc_write_accessible_description(void* view, const BindingData*, int32_t number, int32_t,
                                           ArgRecord*) {
  GraphViewInstance* v = graph_view_instance(view);
  Status s = ST_OK;
  if (v->gendoc.accessible_document != nullptr) {
    Description d{v};
    s = d.run();
  }
  if (s < 0) v->gendoc.failed = 1;
  graph_view_trace(view, number, "Exited.");
  return s;
}

// The state is reset before any test, so when descriptions are off row_pending is false and
// accessible_row_end does nothing. Otherwise "startrow" is left waiting on the list for the row's
// first write_data event to pick up.
Status accessible_row_start(GraphViewInstance* v, AccessibleRowState* state) {
  *state = AccessibleRowState{};
  if (v->gendoc.accessible_document == nullptr || v->gendoc.accessible_started == 0) {
    return ST_OK;
  }
  state->row_pending = true;
  return put(v, "startrow", "true");
}

// Called for the roles of a row in turn. Some roles only set marks or the statistic in the state,
// and these decide whether later roles of the same row are written.
Status accessible_row_value(GraphViewInstance* v, RoleEntry& r, AccessibleRowState* state) {
  if (v->gendoc.accessible_document == nullptr || v->gendoc.accessible_started == 0) {
    return ST_OK;
  }
  const int32_t role = r.role_kind;
  Status s = ST_OK;
  if (role == 1 || role == 9) {
    GraphAttrs a;
    a.add(GA_ROLE_STATISTIC, AT_INT);
    if ((s = a.read(r.role)) < 0) return s;
    state->statistic = a.i(GA_ROLE_STATISTIC);
  }
  if (role == 22) {
    double d = 0;
    // A missing or odd-sized value leaves d at 0, so the mark stays off; a NaN does too, as it is
    // not greater than 0.
    if (r.value != nullptr && r.value_length == 8) std::memcpy(&d, r.value, sizeof d);
    state->positive_mark = d > 0;
  }
  if (role == 10 || role == 17) {
    // Starting from 1 means a missing or short value does not count as a zero mark.
    uint32_t word = 1;
    if (r.value != nullptr && r.value_length >= 4) std::memcpy(&word, r.value, sizeof word);
    state->zero_mark = word == 0;
  }
  // A mark holds for the rest of the row: once role 22 has been positive, the roles after it are
  // skipped until accessible_row_start resets the state or another role 22 is not positive. Roles
  // already written are unaffected, so the order of roles matters. Mean responses and frequencies
  // under other statistics are skipped as well.
  if (role == 10 || role == 17 || role == 22 || role == 13 || state->positive_mark ||
      state->zero_mark || (role == 9 && state->statistic == STAT_MEAN) ||
      (role == 14 && !counts_frequencies(state->statistic))) {
    return ST_OK;
  }
  if ((s = row_value(v, r)) < 0) return s;
  // The event takes "startrow" with it and the clear that follows removes it, so only the first
  // value written in a row carries it.
  state->row_pending = false;
  if ((s = fire_accessible(v, "write_data", AccessibleForm::Empty, true)) < 0) return s;
  return clear(v);
}

Status accessible_row_end(GraphViewInstance* v, AccessibleRowState* state) {
  // Still pending means every role of the row was skipped. The unused "startrow" is then cleared,
  // or it would stay on the list for a later event.
  if (!state->row_pending) return ST_OK;
  state->row_pending = false;
  return clear(v);
}

}  // namespace qor::graph
