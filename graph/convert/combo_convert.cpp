// Entry 11: bar-line charts from the COMBO control block. One bar chart
// over the midpoints of the bar variable, with one line plot per plot
// statement on the same midpoints; the procedure has counted every cell,
// the converter builds the template, the columns and roles, the percent and
// mean texts and one row per (midpoint, subgroup) cell whose count is
// positive.
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/abi/graph_procs.h"
#include "common/abi/graph_template.h"
#include "common/abi/vocabulary.h"
#include "common/graph_options.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "graph/convert/convert_frame.h"
#include "graph/convert/converter_table.h"
#include "graph/convert/curve_symbols.h"

namespace qor::graph {
namespace {

// Bar and plot statistic 1..6 -> StatisticKind; other codes map to nothing.
constexpr int32_t kStatisticMap[7] = {0, 7, 10, 11, 12, 2, 5};

// The result 0 means no statistic, and callers test for it before setting an attribute. Code 3
// gives 11; codes 0 and 7 give 0.
int32_t statistic_of(int32_t code) {
  return code >= 1 && code <= 6 ? kStatisticMap[code] : 0;
}

// A line plot's statistic column: its name, label and StatisticKind.
struct PlotStatistic {
  // The name is used for the data column, the label for its description, and the code is the same
  // number kStatisticMap gives for that statistic.
  const char* name;
  const char* label;
  int32_t code;
};
// Entry 0 is a filler so that statistics 1 to 4 index the table directly. Statistics 5 and 6 have
// no entry, because line_plots names their columns after the variable.
constexpr PlotStatistic kPlotStatistics[5] = {{nullptr, nullptr, 0},
                                              {"Frequency", "Frequency", 7},
                                              {"CumFreq", "Cumulative Frequency", 10},
                                              {"Percent", "Percentage", 11},
                                              {"CumPct", "Cumulative Percentage", 12}};

// Flag bytes are counted from 1 and bits from 0, the lowest bit first: bit(d, 5, 3) tests 0x08 in
// flags[4].
bool bit(const ComboDescription& d, int flags, int b) {
  return (d.flags[flags - 1] >> b & 1) != 0;
}

// The view borrows the variable's characters and is cut to 32; a null name gives an empty view.
std::string_view name_of(const ComboVariable& v) {
  return v.name != nullptr ? std::string_view(v.name, length_clamp(v.name_length, 32))
                           : std::string_view();
}

// A label needs a positive length and a pointer, and is cut to 256; otherwise the name stands in.
std::string_view label_of(const ComboVariable& v) {
  if (v.label_length > 0 && v.label != nullptr)
    return {v.label, static_cast<size_t>(length_clamp(v.label_length, 256))};
  return name_of(v);
}

std::string_view view_of(HostString* s) {
  return s != nullptr ? std::string_view(s->text, s->length) : std::string_view();
}

// One entry per plot statement, in statement order. Its index also selects the plot's slot in
// plot_values and plot_links, so entries must not be reordered or skipped.
struct Plot {
  ComboVariable* v = nullptr;
  void* chart = nullptr;
  void* chart_data = nullptr;
  // Set when the plot has URLs; rows() then copies the link of the current midpoint into the
  // plot's cell.
  bool links = false;
  int32_t percent = -1;  // its percent or mean text column, or -1
};

// One conversion's working state.
struct Combo {
  // The data columns hold the addresses of cells in this struct, so it must not be copied or moved
  // once bar_columns has run, and it must live until the last row is written.
  ComboControl* c;
  ComboDescription* d;
  ConvertFrame f;
  void* chart = nullptr;
  void* chart_data = nullptr;
  ComboVariable* mid = nullptr;
  ComboVariable* sub = nullptr;
  // Midpoints and subgroups. With m left at 1 a chart without subgroups uses the same cell index,
  // q = i * m + j, as one with them.
  int32_t n = 0, m = 1;
  // Read from the midpoint axis by axes(), or -1 for an explicit midpoint list without an axis
  // order. Any nonzero value makes combo_role_values look at the axis's own value list.
  int32_t midpoint_order = 0;
  int32_t scale = 2;
  // Found out by bar_columns and reused by line_plots, so that bars and lines treat a missing
  // midpoint alike.
  bool missing = false;
  int32_t bar_code = 0;
  // True once the bar has a response role; rows() then fills the response cell from the sums.
  bool sums = false;
  HostString* frequency_column = nullptr;
  // value cells
  double mid_number = 0, sub_number = 0;
  CharValueDescriptor mid_text{}, sub_text{};
  int32_t frequency = 0;
  double response = 0, standard_error = 0;
  CharValueDescriptor link{}, percent_text{};
  // One text per (midpoint, subgroup) cell, or null when the bar has no percent or mean column.
  CharValueDescriptor* percent_texts = nullptr;
  // Allocated on the data object and big enough for the longest escaped URL; link.text points at
  // it.
  char* link_buffer = nullptr;
  int32_t link_width = 0;
  bool href = false;
  bool errors = false;
  // line plots
  std::vector<Plot> plots;
  // One value per line plot. The buffer belongs to the first plot's chart data.
  double* plot_values = nullptr;
  CharValueDescriptor* plot_links = nullptr;
  // Indexed by Plot::percent, not by plot number, since plots without such a text column take no
  // entry.
  std::vector<CharValueDescriptor*> plot_percent_texts;
  CharValueDescriptor* plot_percent_cells = nullptr;
  double* cell_values = nullptr;  // n x m values for the text columns
};

// A missing root or axis is passed over, so callers need not test both.
void attach_axis(void* root, const char* name, void* axis) {
  if (root == nullptr || axis == nullptr) return;
  ArgRecord r[2] = {arg_text(ARG_NAME, name), arg_object(GA_AXIS_ARG, axis)};
  invoke_method(root, nullptr, MID_ATTACH_AXIS, 2, r);
}

void attach_legend(void* root, void* legend) {
  if (root == nullptr || legend == nullptr) return;
  ArgRecord r[2] = {arg_text(ARG_NAME, "Legend"), arg_object(GA_LEGEND_ARG, legend)};
  invoke_method(root, nullptr, MID_ATTACH_LEGEND, 2, r);
}

// The first and last order value of a response axis statement; an empty
// record gives none.
void order_bounds(void* axis, const ComboAxisOrder* order) {
  // The first and last entries are taken as they stand, without sorting: values 10, 20, 50 give
  // the bounds 10 and 50.
  if (order == nullptr || order->count < 1 || order->values == nullptr) return;
  ArgRecord r[3] = {arg_double(GA_AXIS_LOWER, order->values[0]),
                    arg_double(GA_AXIS_UPPER, order->values[order->count - 1]),
                    arg_int(GA_AXIS_1686, 1)};
  object_set_attributes(axis, 3, r);
}

// The block belongs to the owner. A size of 0 is raised to 1, and a null owner gives null, which
// the callers treat as out of memory.
void* work_buffer(void* owner, uint64_t size) {
  return owner != nullptr ? host_object_block_alloc(owner, size == 0 ? 1 : size) : nullptr;
}

}  // namespace

// Two axes share one axis line style: a colour, or a style or thickness
// other than 1, of the first goes to the second, else the second's to the
// first.
void axis_line_style_share(void* a, void* b) {
  // Colour, style and thickness are settled one by one, so the axes may each end up giving
  // something to the other.
  if (a == nullptr || b == nullptr) return;
  ArgRecord ra[3] = {arg_empty(GA_SYMBOL_COLOUR2, AT_STRING),
                     arg_empty(GA_SYMBOL_LINE_TYPE, AT_INT),
                     arg_empty(GA_SYMBOL_LINE_WIDTH, AT_INT)};
  // Copied while the records are still empty; after the next loop they would already carry the
  // first axis's answers.
  ArgRecord rb[3] = {ra[0], ra[1], ra[2]};
  for (ArgRecord& x : ra) invoke_method(a, nullptr, MID_GET_ATTRIBUTE, 1, &x);
  for (ArgRecord& x : rb) invoke_method(b, nullptr, MID_GET_ATTRIBUTE, 1, &x);
  auto held = [](const ArgRecord& r) { return arg_not_held(r) == 0; };
  const bool ca = held(ra[0]) && ra[0].as_ptr() != nullptr;
  const bool cb = held(rb[0]) && rb[0].as_ptr() != nullptr;
  // A colour on the first axis replaces the second's even when the second has its own.
  if (ca) {
    ArgRecord s = arg_string(GA_SYMBOL_COLOUR2, ra[0].as_ptr());
    object_set_attributes(b, 1, &s);
  } else if (cb) {
    ArgRecord s = arg_string(GA_SYMBOL_COLOUR2, rb[0].as_ptr());
    object_set_attributes(a, 1, &s);
  }
  for (int i = 1; i < 3; ++i) {
    // An attribute that is not held counts as 1, the value treated as unset. With 2 and 3 the
    // second axis becomes 2; with 1 and 3 the first becomes 3; with 1 and 1 nothing is written.
    const int32_t va = held(ra[i]) ? ra[i].as_int() : 1;
    const int32_t vb = held(rb[i]) ? rb[i].as_int() : 1;
    if (va != 1) {
      set_int(b, ra[i].key, va);
    } else if (vb != 1) {
      set_int(a, ra[i].key, vb);
    }
  }
}

// The second response axis: bit 0 puts the chart on it (3677 = 10), bit 1
// names and attaches the axis, bit 2 sets its 2122.
void combo_second_response_axis(ComboControl* c, void* root, void* chart, int32_t scale,
                                int32_t flags) {
  // This comes before the null test of the axis, so the chart is marked even when no second axis
  // statement exists.
  if ((flags & 1) != 0 && chart != nullptr) set_int(chart, GA_PLOT_RIGHT, 10);
  void* axis = c->second_response_axis;
  if (axis == nullptr) return;
  if ((flags & 2) != 0) {
    ArgRecord r[3] = {arg_text(ARG_NAME, "R2axis"), arg_int(GA_CHART_KIND, 9),
                      arg_int(GA_AXIS_SCALE, scale)};
    object_set_attributes(axis, 3, r);
    // The order values are applied only when the description's flag says so, under the same bit
    // that axes() tests for the first response axis.
    if (c->description != nullptr && bit(*c->description, 2, 4))
      order_bounds(axis, c->second_response_order);
    attach_axis(root, "R2axis", axis);
  }
  if ((flags & 4) != 0) set_int(axis, GA_AXIS_2122, 1);
}

namespace {

// A value list of the first `count` values, or an empty one (no values).
void put_list(Combo* t, void* role, const void* values, int32_t count, bool numeric, int32_t kind) {
  void* list = value_list(t->c->creator, values, count, numeric);
  ArgRecord r[3] = {arg_object(GA_ROLE_MIDPOINTS, list), arg_int(GA_ROLE_MIDPOINT_COUNT, t->n),
                    arg_int(GA_ROLE_MIDPOINT_KIND, kind)};
  // Without a list the first record is skipped by starting at r + 1, so the count and kind are
  // still set but no null object is passed.
  object_set_attributes(role, list != nullptr ? 3 : 2, list != nullptr ? r : r + 1);
}

// The sort order, categorization and value list of a Category role; `v`
// is the variable whose sort flags count, the values are the bar
// variable's.
void combo_role_values(Combo* t, const ComboVariable* v, void* role, char kind) {
  // Called for the bar's Category role and again for each line plot's. For a plot the sort flags
  // come from the plot variable, while the values still come from the bar variable.
  if (role == nullptr) return;
  const ComboDescription& d = *t->d;
  const ComboVariable& mid = *t->mid;
  int32_t order = t->midpoint_order;
  const bool sort4 = (v->sort_flags & 4) != 0, sort2 = (v->sort_flags & 2) != 0;
  // Bit 4 is tested before bit 2 and wins when both are set. Either one clears the local order,
  // which also keeps the axis's value list at the end from replacing the sort.
  if ((kind == 'B' || kind == 'P') && sort4) {
    set_int(role, GA_ROLE_SORT, 5);
    order = 0;
  } else if ((kind == 'B' || kind == 'P') && sort2) {
    set_int(role, GA_ROLE_SORT, 6);
    order = 0;
  } else if (order == 0 && (v->type != 2 || v->has_format == 0)) {
    set_int(role, GA_ROLE_SORT, 2);
  }
  const bool numeric = mid.type != 2;
  // With no values the count becomes 0 here, so value_list is not asked to read through a null
  // pointer.
  const int32_t n = mid.values != nullptr ? t->n : 0;
  if (d.midpoint_kind == 0 || d.midpoint_kind == 99) {
    // This case sets no value list. Leaving early loses nothing, because order is 0 and the axis
    // list below would be passed over as well.
    if (bit(d, 1, 5) && order == 0) {
      set_int(role, GA_ROLE_CATEGORIZATION, 1);
      if (v->has_format == 0 && !sort4 && !sort2) set_int(role, GA_ROLE_SORT, 2);
      return;
    }
    if (d.value_list_switch > 0 && order == 0 && numeric) {
      put_list(t, role, mid.values, n, true, 2);
      return;
    }
    // With inline data a character midpoint gets no list; only numeric values are listed.
    if (frame_inline_data(&t->f)) {
      if (numeric) put_list(t, role, mid.values, n, true, 2);
    } else {
      // Without inline data the list carries the values by the variable's
      // own type, so that the destination knows the midpoints.
      put_list(t, role, mid.values, n, numeric, numeric ? 2 : 1);
    }
  } else if (d.midpoint_kind == 1) {
    // Kind 1 lists numbers, so a character variable passes a count of 0 and its descriptors are
    // not read as doubles.
    put_list(t, role, mid.values, numeric ? n : 0, true, 2);
  } else {
    // The reverse guard: the values are read as text descriptors only when the kind is 2 and the
    // variable is a character one.
    const bool texts = d.midpoint_kind == 2 && !numeric;
    put_list(t, role, mid.values, texts ? n : 0, false, 1);
  }
  // An explicit order from the midpoint axis's own value list.
  if (order != 0 && t->c->midpoint_axis != nullptr) {
    // This replaces the list set above. When the axis holds no value list, the function returns
    // and the earlier list stands.
    ArgRecord r[3] = {arg_empty(GA_AXIS_VALUE_LIST, AT_OBJECT),
                      arg_empty(GA_AXIS_VALUE_COUNT, AT_INT),
                      arg_empty(GA_AXIS_VALUE_TYPE, AT_FLAG)};
    for (ArgRecord& a : r) object_get_attributes(t->c->midpoint_axis, 1, &a);
    void* from = arg_not_held(r[0]) == 0 ? r[0].as_ptr() : nullptr;
    if (from == nullptr) return;
    // The type 'F' marks a list of doubles; any other type is read as strings.
    const bool doubles = r[2].as_int() == 'F';
    const int32_t count = std::max(r[1].as_int(), 0);
    void* list = value_list(t->c->creator, nullptr, 0, doubles);
    // The list counts its items from 1. Values are copied one at a time into a new list, so the
    // role does not share the axis's list object.
    for (int32_t i = 1; list != nullptr && i <= count; ++i) {
      ArgRecord g[2] = {arg_int(ARG_INDEX, i),
                        arg_empty(ARG_ITEM, doubles ? AT_DOUBLE : AT_STRING)};
      if (invoke_method(from, nullptr, MID_GET, 2, g) < 0) continue;
      ArgRecord p = g[1];
      p.key = ARG_ITEM;
      invoke_method(list, nullptr, MID_PUT, 1, &p);
    }
    ArgRecord s[3] = {arg_object(GA_ROLE_MIDPOINTS, list), arg_int(GA_ROLE_MIDPOINT_COUNT, count),
                      arg_int(GA_ROLE_MIDPOINT_KIND, doubles ? 2 : 1)};
    object_set_attributes(role, 3, s);
  }
}

void bar_labels(Combo* t) {
  ComboDescription& d = *t->d;
  // An outside label wins over an inside one, and the flag bits are consulted only when neither
  // statistic was given.
  if (d.outside_label_statistic >= 1) {
    const int32_t code = statistic_of(d.outside_label_statistic);
    if (code != 0) set_int(t->chart, GA_LABEL_OUTSIDE, code);
  } else if (d.inside_label_statistic >= 1 || d.inside_label_override >= 1) {
    // The override is written back to the description in the control block, not just to a local
    // value.
    if (d.inside_label_override >= 1) d.inside_label_statistic = d.inside_label_override;
    const int32_t code = statistic_of(d.inside_label_statistic);
    if (code != 0) set_int(t->chart, GA_LABEL_INSIDE, code);
  } else if (!bit(d, 4, 1)) {
    // The first bit set in this order decides, so bits for both 7 and 11 give 7. The whole chain
    // is switched off by bit 1 of flag byte 4.
    const int32_t code = bit(d, 4, 4)   ? 7
                         : bit(d, 4, 0) ? 10
                         : bit(d, 5, 7) ? 11
                         : bit(d, 5, 6) ? 12
                         : bit(d, 5, 5) ? 2
                         : bit(d, 5, 4) ? 5
                                        : 0;
    if (code != 0) set_int(t->chart, GA_LABEL_OUTSIDE, code);
  }
}

void styling(Combo* t) {
  const ComboDescription& d = *t->d;
  void* root = t->f.root;
  const TallyStyle* st = d.style;
  if (root == nullptr) return;
  // A colour field that is empty or all blanks leaves the wall colour unset.
  if (st != nullptr && st->wall_colour[0] != '\0' && trimmed_length(st->wall_colour, 16) > 0)
    set_string(root, GA_WALL_COLOUR, trimmed_string(st->wall_colour, 16));
  if (st != nullptr && st->image_length >= 1 && st->image != nullptr) {
    // A style that gives the graph background its own image wins.
    int32_t result = 0;
    if (t->f.options != nullptr && t->f.options->style_context != nullptr &&
        t->f.entry != nullptr) {
      // Only the result code matters here; the location text is released straight away if one was
      // returned.
      OwnedText location{};
      int32_t mode = 0, position = 0;
      result =
          texture_location_resolve(t->f.entry, "GraphBackground", 15, &location, &mode, &position);
      if (location.address != nullptr) pool_free_unsized(host_pool_current(), location.address);
    }
    if (result != 2) {
      set_text(root, GA_BACKGROUND_IMAGE, st->image, length_clamp(st->image_length, 1 << 20));
      // The placement is set only along with an image, so a style image that wins also keeps its
      // own placement.
      set_int(root, GA_BACKGROUND_PLACEMENT, st->image_placement);
    }
  }
  if (!bit(d, 7, 7)) {
    set_int(root, GA_STAT_DRAW_FLAG, 1);
    // styling() runs before axes(), so the shared line style is in place when the axes are
    // attached.
    if (t->c->response_axis != nullptr && t->c->midpoint_axis != nullptr)
      axis_line_style_share(t->c->response_axis, t->c->midpoint_axis);
  }
}

void axes(Combo* t) {
  ComboControl& c = *t->c;
  const ComboDescription& d = *t->d;
  // One scale serves the midpoint and first response axes; the second response axis also takes it
  // when there are no line plots.
  t->scale = bit(d, 5, 3) ? 1 : 2;
  if (void* a = c.midpoint_axis) {
    // The order must be read here because combo_role_values depends on it, which is why axes() has
    // to run before bar_columns and line_plots.
    ArgRecord o = arg_empty(GA_AXIS_1686, AT_INT);
    object_get_attributes(a, 1, &o);
    t->midpoint_order = o.as_int();
    ArgRecord r[6] = {arg_int(GA_AXIS_REVERSED, 0),   arg_text(ARG_NAME, "Maxis"),
                      arg_int(GA_CHART_KIND, 1),      arg_double(GA_AXIS_LOWER, 0.0),
                      arg_double(GA_AXIS_UPPER, 0.0), arg_int(GA_AXIS_SCALE, t->scale)};
    object_set_attributes(a, 6, r);
    attach_axis(t->f.root, "Maxis", a);
  }
  if (void* a = c.response_axis) {
    ArgRecord r[3] = {arg_text(ARG_NAME, "R1axis"), arg_int(GA_CHART_KIND, 9),
                      arg_int(GA_AXIS_SCALE, t->scale)};
    object_set_attributes(a, 3, r);
    if (bit(d, 2, 4)) order_bounds(a, c.response_order);
    attach_axis(t->f.root, "R1axis", a);
  }
  // Explicit midpoints (any kind but 0 and 99) without an axis order are marked -1. Being nonzero,
  // this suppresses the default sort in combo_role_values and sends it to the axis's value list.
  if (t->midpoint_order == 0 && d.midpoint_kind != 0 && d.midpoint_kind != 99)
    t->midpoint_order = -1;
  if (void* a = c.group_axis) {
    ArgRecord r[4] = {arg_text(ARG_NAME, "Gaxis"), arg_int(GA_CHART_KIND, 3),
                      arg_double(GA_AXIS_LOWER, 0.0), arg_double(GA_AXIS_UPPER, 0.0)};
    object_set_attributes(a, 4, r);
    // A negative space is passed through unchanged as a code; zero and positive spaces go through
    // unit conversion.
    set_double(a, GA_GROUP_SPACE,
               d.group_space < 0 ? d.group_space : host_unit_convert(nullptr, 4, 1, d.group_space));
    attach_axis(t->f.root, "Gaxis", a);
  }
}

void bar_legend(Combo* t) {
  ComboControl& c = *t->c;
  // The first legend is the bars'. The rest are dealt with in line_plots or, when there are no
  // plots, in combo_to_template.
  if (c.legend_count < 1 || c.legends == nullptr || c.legends[0] == nullptr) return;
  void* legend = c.legends[0];
  set_text(legend, ARG_NAME, "Legend", 6);
  // The legend and the chart both carry number 0, which ties them together; the first line plot
  // and the second legend use 1.
  set_int(legend, GA_LEGEND_CHARTS, 0);
  if (t->chart != nullptr) set_int(t->chart, GA_STAT_CHART_NUMBER, 0);
  attach_legend(t->f.root, legend);
  // A mode of -1 hides the legend but leaves it attached.
  if (c.bar_legend_mode == -1) set_int(legend, GA_LEGEND_SHOWN, 0);
}

// A class column (midpoint or subgroup) bound to its number or text cell.
HostString* class_column(Combo* t, const ComboVariable& v, void* number_cell,
                         CharValueDescriptor* text_cell, int32_t values, int32_t run) {
  HostString* name = frame_unique(&t->f, v.name, length_clamp(v.name_length, 32));
  if (v.type == 1) {
    data_column(t->f.data, kColumnNumeric, label_of(v), name, number_cell, values, run, 0);
  } else {
    // The column's width is stored in the cell too, because class_value uses it as the lower bound
    // when it copies each value. A negative width becomes 0.
    text_cell->width = std::max(v.character_width, 0);
    data_column(t->f.data, kColumnCharacter, label_of(v), name, text_cell, values, run,
                v.character_width);
  }
  // A format is applied to numeric variables only.
  if (v.has_format != 0 && v.type != 2)
    column_format(t->f.data, name, static_cast<int32_t>(v.format_id), v.format_width,
                  v.format_decimals);
  return name;
}

bool value_missing(const ComboVariable& v, int32_t kind, int32_t n) {
  // The values are held by the variable's own type: a kind that does not
  // match it lists no values (as the midpoint list does), so none is missing.
  if (v.values == nullptr || (kind == 1 && v.type == 2) || (kind == 2 && v.type != 2)) return false;
  for (int32_t i = 0; i < n; ++i) {
    if (kind == 1) {
      const double x = static_cast<const double*>(v.values)[i];
      uint64_t b;
      std::memcpy(&b, &x, sizeof b);
      // An exponent of all ones means NaN or infinity, and either counts as missing. One such
      // value settles the answer for the whole variable.
      if ((b >> 52 & 0x7FF) == 0x7FF) return true;
    } else if (kind == 2) {
      const auto& c = static_cast<const CharValueDescriptor*>(v.values)[i];
      // A text counts as missing when its pointer is null or it consists of blanks.
      if (c.text == nullptr || trimmed_length(c.text, length_clamp(c.length, 1 << 20)) == 0)
        return true;
    }
  }
  return false;
}

// The n x m percent or mean values of a count array; a cell without a
// count, or a total of 0, gives the missing value.
void cell_values(Combo* t, const ComboVariable& counted, bool per_midpoint, bool mean) {
  for (int32_t i = 0; i < t->n; ++i) {
    for (int32_t j = 0; j < t->m; ++j) {
      // A bar has a count per cell, a plot one per midpoint that is repeated for every subgroup.
      // With m = 3, the cell i = 1, j = 2 reads index 5 for the bar and index 1 for a plot.
      const int32_t q = per_midpoint ? i : i * t->m + j;
      const int32_t count = counted.counts != nullptr ? counted.counts[q] : 0;
      double v = missing_value_nan();
      // The value starts as missing and is replaced only for a positive count, so the mean cannot
      // divide by 0.
      if (count >= 1) {
        if (mean) {
          if (counted.sums != nullptr) v = counted.sums[q] / count;
        } else if (t->mid->total_count > 0) {
          // The share is taken of the bar variable's total, also for a plot: a count of 25 out of
          // 200 gives 12.5.
          v = count / static_cast<double>(t->mid->total_count) * 100;
        }
      }
      // The output is laid out by cell in both cases, so rows() can use one index for bar and plot
      // texts.
      t->cell_values[i * t->m + j] = v;
    }
  }
}

// The bar's columns and roles; false when the conversion is abandoned.
bool bar_columns(Combo* t) {
  // Works in a fixed order: midpoint, subgroup, bar statistic, frequency, URLs, texts, error bars.
  // line_plots relies on the frequency column and the missing flag set here.
  ComboDescription& d = *t->d;
  ComboVariable& v = *t->mid;
  // Midpoint column and Category role.
  HostString* column = class_column(t, v, &t->mid_number, &t->mid_text, t->n, 1);
  // The midpoint column asked for the plain name first, in class_column, so the role takes the
  // later request. line_plots refers to the column by that plain name.
  HostString* role_name = frame_unique(&t->f, v.name, length_clamp(v.name_length, 32));
  void* category = add_role(t->chart_data, role_name, 1, column);
  if (category != nullptr) {
    set_int(category, GA_ROLE_REPEATED, 0);
    combo_role_values(t, &v, category, 'B');
    if (bit(d, 1, 6) || value_missing(v, d.midpoint_kind, t->n)) {
      set_int(category, GA_ROLE_MISSING, 1);
      t->missing = true;
    }
  }
  // Subgroup.
  if (t->sub != nullptr) {
    HostString* sc = class_column(t, *t->sub, &t->sub_number, &t->sub_text, t->m, -1);
    HostString* sn = frame_unique(&t->f, t->sub->name, length_clamp(t->sub->name_length, 32));
    if (void* role = add_role(t->chart_data, sn, 4, sc)) {
      ArgRecord r[3] = {arg_int(GA_ROLE_REPEATED, 0), arg_int(GA_ROLE_SORT, 2),
                        arg_int(GA_ROLE_MISSING, 1)};
      object_set_attributes(role, 3, r);
    }
  }
  // Bar statistic.
  const int32_t statistic = d.bar_statistic;
  bool response_role = false;
  // Statistics 5 and 6 need an analysis variable. Without one there is no response role, and the
  // statistic code stays 0.
  if ((statistic == 5 || statistic == 6) && t->c->analysis != nullptr && v.analysis_index >= 0) {
    const AnalysisVariable& a = t->c->analysis[v.analysis_index];
    const int32_t nl = length_clamp(a.name_length, 32);
    const std::string_view label =
        a.label_length > 0 && a.label != nullptr
            ? std::string_view(a.label, static_cast<size_t>(length_clamp(a.label_length, 256)))
            : std::string_view(a.name, static_cast<size_t>(nl));
    HostString* rc = frame_unique(&t->f, a.name, nl);
    data_column(t->f.data, kColumnNumeric, label, rc, &t->response, -1, -1, 0);
    if (a.has_format != 0)
      column_format(t->f.data, rc, static_cast<int32_t>(a.format_id), a.format_width,
                    a.format_decimals);
    HostString* rn = frame_unique(&t->f, a.name, nl);
    if (void* role = add_role(t->chart_data, rn, 9, rc)) {
      set_int(role, GA_ROLE_REPEATED, 0);
      // These are the codes kStatisticMap gives for 5 and 6.
      set_int(role, GA_ROLE_STATISTIC, statistic == 6 ? 5 : 2);
    }
    response_role = true;
    t->sums = true;
  } else if (statistic >= 1 && statistic <= 4) {
    // Kept until the frequency column exists; it is then set on the category role, because these
    // statistics have no response role to carry it.
    t->bar_code = kStatisticMap[statistic];
  }
  // Frequency.
  t->frequency_column = frame_unique(&t->f, "__FREQ__", 8);
  {
    ArgRecord r[4] = {arg_int(ARG_COLUMN_TYPE, kColumnCount),
                      arg_string(ARG_DESCRIPTION, host_message_text_value(580, 770, 0, nullptr)),
                      arg_string(ARG_NAME, t->frequency_column),
                      arg_handle(ARG_VALUE_CELL, &t->frequency)};
    invoke_method(t->f.data, nullptr, MID_DATA_COLUMN, 4, r);
    add_role(t->chart_data, string_of("Frequency"), 14, t->frequency_column);
  }
  if (!response_role && category != nullptr && t->bar_code != 0)
    set_int(category, GA_ROLE_STATISTIC, t->bar_code);
  // URLs, read per cell.
  const int32_t cells = t->n * t->m;
  if (d.url_index >= 0 && v.links != nullptr) {
    int64_t w = 0;
    // The column has one fixed width, so it must fit the widest URL of all cells.
    for (int32_t q = 0; q < cells; ++q) w = std::max(w, v.links[q].width);
    if (bit(d, 8, 3)) {
      // href="..." with quotes, ampersands and angle brackets escaped: room
      // for the longest escaped value and the 8 characters around it.
      int64_t escaped = 0;
      for (int32_t q = 0; q < cells; ++q)
        escaped = std::max(escaped, link_escaped_length(v.links[q]));
      // The larger of raw and escaped width is taken: 40 raw and 46 escaped characters give a
      // buffer of 54.
      w = std::max(w, escaped) + 8;
      t->link_buffer = static_cast<char*>(work_buffer(t->f.data, static_cast<uint64_t>(w)));
      if (t->link_buffer == nullptr) return false;
      t->href = true;
      // The cell points at the buffer for good; rows() rewrites the contents and the length for
      // each row.
      t->link.text = t->link_buffer;
      t->link.width = w;
    }
    t->link_width = length_clamp(w, 1 << 20);
    HostString* lc = frame_unique(&t->f, "HTML_URL", 8);
    add_role(t->chart_data, string_of("HTML_URL"), 13, lc);
    data_column(t->f.data, kColumnCharacter, "HTML_URL", lc, &t->link, t->n, -1, t->link_width);
    if (t->f.root != nullptr) set_int(t->f.root, GA_LINKS, 1);
  }
  // Percent and mean bars.
  const GraphOptionsBlock* o = t->f.options;
  // The texts are wanted only when the statistic_columns option is on and the bar shows a percent,
  // a cumulative percent or a mean.
  if (o != nullptr && o->statistic_columns != 0 &&
      (statistic == 3 || statistic == 4 || statistic == 6)) {
    t->cell_values = static_cast<double*>(
        work_buffer(t->chart_data, static_cast<uint64_t>(std::max(cells, 1)) * sizeof(double)));
    if (t->cell_values == nullptr) return false;
    // The number buffer is scratch space that line_plots refills for its own texts; the columns
    // use the texts written from it.
    cell_values(t, v, false, statistic == 6);
    host_graph_output_write(t->cell_values, cells, t->chart_data, &t->percent_texts, 256, -1, -1,
                            1);
    const char* fixed = statistic == 6 ? "_MEANBAR_" : "_PERCENTBAR_";
    HostString* pc = frame_unique(&t->f, fixed, static_cast<int32_t>(std::strlen(fixed)));
    // Role 26 carries mean texts and 27 percent texts; line_plots uses the same pair.
    add_role(t->chart_data, pc, statistic == 6 ? 26 : 27, pc);
    data_column(t->f.data, kColumnCharacter, view_of(pc), pc, &t->percent_text, cells, -1, 32);
  }
  // Error bars.
  if (d.error_bar_shape != 0 && t->chart != nullptr) {
    set_int(t->chart, GA_ERROR_SHAPE, d.error_bar_shape);
    // A limit of 0 or less is left out, and a blank colour likewise.
    if (d.error_bar_limit > 0) set_double(t->chart, GA_ERROR_LIMIT, d.error_bar_limit);
    if (d.error_bar_colour[0] != ' ')
      set_string(t->chart, GA_ERROR_COLOUR, trimmed_string(d.error_bar_colour, 16));
  }
  // Tested apart from the chart, so that the column and role are made and rows() is told to fill
  // the error cell.
  if (d.error_bar_shape != 0) {
    HostString* ec = frame_unique(&t->f, "_STDERR_", 8);
    add_role(t->chart_data, ec, 15, ec);
    data_column(t->f.data, kColumnNumeric, "_STDERR_", ec, &t->standard_error, -1, -1, 0);
    t->errors = true;
  }
  return true;
}

// A blank field leaves the attribute unset instead of setting an empty text.
void field16(void* chart, int16_t id, const char* field) {
  const int32_t n = trimmed_length(field, 16);
  if (n > 0) set_text(chart, id, field, n);
}

// The interpolation attributes of a plot chart by its symbol's letter.
void interpolation(void* chart, const SymbolDefinition& s, int32_t p) {
  const char* text8 = s.interpolation_text;
  const char letter = static_cast<char>(s.interpolation);
  // The letter J also carries the plot's symbol flag, which line_plots sends with the symbol list
  // too.
  if (letter == 'J') set_int(chart, GA_SYMBOL_EXTRA, p);
  // Every other letter, C and K included, travels in 2095/2094; the chart
  // stays a line plot.
  if (!symbol_interpolation_hsx(s, letter, chart)) {
    // The cast to an unsigned byte keeps a character above 127 from arriving as a negative number.
    set_int(chart, GA_SYMBOL_INTERPOLATION, static_cast<uint8_t>(s.interpolation));
    set_text(chart, GA_SYMBOL_INTERPOLATION_TEXT, text8, 8);
  }
}

void symbol(void* chart, const SymbolDefinition& s) {
  if ((s.given_more & 0x80) != 0 && s.value_symbol[0] != ' ' && s.value_symbol[0] != '\0') {
    set_text(chart, GA_SYMBOL_VALUE_NAME, s.value_symbol, 8);
  } else {
    set_text(chart, GA_SYMBOL_VALUE_NAME, s.marker == -1 ? "NONE    " : "DEFAULT ", 8);
  }
  // A height that was not given, or is not positive, is replaced by 1.0 converted between units.
  set_double(chart, GA_SYMBOL_HEIGHT,
             (s.given & 0x40) != 0 && s.height > 0
                 ? static_cast<double>(s.height)
                 : host_unit_convert(graph_library_entry_find(nullptr), 0, 2, 1.0));
  // From here on a setting is sent only when its bit in the mask is on and its value is usable, so
  // unset fields leave the chart's defaults in force.
  if ((s.given & 0x01) != 0 && s.marker_colour[0] != ' ')
    field16(chart, GA_SYMBOL_COLOUR1, s.marker_colour);
  if ((s.given & 0x04) != 0 && s.colour[0] != ' ') field16(chart, GA_SYMBOL_COLOUR3, s.colour);
  if ((s.given & 0x02) != 0 && s.line_colour[0] != ' ')
    field16(chart, GA_SYMBOL_COLOUR2, s.line_colour);
  if ((s.given & 0x10) != 0 && s.line_type >= 1 && s.line_type <= 46)
    set_int(chart, GA_SYMBOL_LINE_TYPE, s.line_type);
  if ((s.given & 0x08) != 0 && s.line_width > 0) set_int(chart, GA_SYMBOL_LINE_WIDTH, s.line_width);
  if ((s.given & 0x20) != 0 && s.bar_width > 0) set_double(chart, GA_SYMBOL_WIDTH, s.bar_width);
  set_double(chart, GA_SYMBOL_486, s.value_486);
}

// The line plots; false when the conversion is abandoned.
bool line_plots(Combo* t, int32_t count) {
  ComboControl& c = *t->c;
  const ComboDescription& d = *t->d;
  const ComboPlotNode* first = d.plots;
  const ComboPlotNode* node = first;
  // 0 means that no plot has settled the scale of the second response axis yet.
  int32_t scale = 0;
  int32_t percent_columns = 0;
  const GraphOptionsBlock* o = t->f.options;
  const bool statistic_columns = o != nullptr && o->statistic_columns != 0;
  const int32_t cells = t->n * t->m;
  void* last = nullptr;
  for (int32_t k = 0; k < count; ++k) {
    Plot p;
    // The plot variables follow the bar variable directly: with bar_index 2, plot 0 is variable 3.
    p.v = &c.variables[c.bar_index + 1 + k];
    const ComboVariable& v = *p.v;
    p.chart = frame_chart_named(&t->f, 1, "LinePlot", "LinePlotData", true, &p.chart_data);
    // The mask 6 covers both sort bits that combo_role_values tests; either one turns the flag to
    // 0.
    const int32_t symbol_flag = (v.sort_flags & 6) != 0 ? 0 : 1;
    // Everything the plots share is set up once, on the first pass, before any column is bound to
    // a slot in these buffers.
    if (k == 0) {
      t->plot_values = static_cast<double*>(
          work_buffer(p.chart_data, static_cast<uint64_t>(count) * sizeof(double)));
      t->plot_links = static_cast<CharValueDescriptor*>(
          work_buffer(p.chart_data, static_cast<uint64_t>(count) * sizeof(CharValueDescriptor)));
      t->plot_percent_cells = static_cast<CharValueDescriptor*>(
          work_buffer(p.chart_data, static_cast<uint64_t>(count) * sizeof(CharValueDescriptor)));
      if (t->plot_values == nullptr || t->plot_links == nullptr || t->plot_percent_cells == nullptr)
        return false;
      // Cleared because rows() fills the link slots only of plots with URLs, and the text slots
      // only of plots with a percent or mean column.
      std::memset(t->plot_links, 0, static_cast<size_t>(count) * sizeof(CharValueDescriptor));
      std::memset(t->plot_percent_cells, 0,
                  static_cast<size_t>(count) * sizeof(CharValueDescriptor));
      // The whole symbol list goes to the root in one call, taken from the first plot statement.
      if (t->f.root != nullptr && first != nullptr) {
        ArgRecord r[4] = {arg_int(GA_SYMBOL_COUNT, first->symbol_count),
                          arg_int(GA_FIRST_INDEX_ARG, 0), arg_int(GA_SYMBOL_EXTRA, symbol_flag),
                          arg_handle(GA_SYMBOL_LIST, first->symbols)};
        invoke_method(t->f.root, nullptr, MID_ADD_SYMBOL, 4, r);
      }
      // The line plots' legend; legends past the second are not used.
      if (c.legend_count >= 1 && c.legends != nullptr) {
        void* legend = c.legend_count >= 2 ? c.legends[1] : nullptr;
        if (legend != nullptr) {
          set_text(legend, ARG_NAME, "Legend", 6);
          set_int(legend, GA_LEGEND_CHARTS, 1);
          if (p.chart != nullptr) set_int(p.chart, GA_STAT_CHART_NUMBER, 1);
          attach_legend(t->f.root, legend);
          if (c.plot_legend_mode == -1) set_int(legend, GA_LEGEND_SHOWN, 0);
        }
        // The unused legends are destroyed here, and the count and array are then cleared so that
        // the control block no longer refers to destroyed objects.
        for (int32_t i = 2; i < c.legend_count; ++i) {
          if (c.legends[i] != nullptr) destroy_object(c.legends[i]);
        }
        c.legend_count = 0;
        c.legends = nullptr;
      }
    }
    // Plots beyond the end of the symbol list get no symbol attributes.
    if (p.chart != nullptr && first != nullptr && first->symbols != nullptr &&
        k < first->symbol_count) {
      const SymbolDefinition& s = first->symbols[k];
      interpolation(p.chart, s, symbol_flag);
      symbol(p.chart, s);
    }
    // The plot's statistic column.
    const int32_t st = v.statistic;
    HostString* column = nullptr;
    std::string_view label;
    int32_t code = 0;
    if (st >= 1 && st <= 4) {
      const PlotStatistic& ps = kPlotStatistics[st];
      // Named by the statistic; a second plot of one statistic gets a name
      // of its own.
      column = frame_unique(&t->f, ps.name, static_cast<int32_t>(std::strlen(ps.name)));
      label = ps.label;
      code = ps.code;
    } else {
      column = frame_unique(&t->f, v.name, length_clamp(v.name_length, 32));
      label = label_of(v);
      // Statistics 5 and 6 map to 2 and 5, as in kStatisticMap; other codes give 0.
      code = st == 5 ? 2 : st == 6 ? 5 : 0;
    }
    // Plot labels.
    const uint8_t l1 = v.label_flags_1, l2 = v.label_flags_2;
    // The first bit found decides: flags 0x11 in the first byte give 7, not 10.
    const int32_t label_code = (l1 & 0x10) != 0   ? 7
                               : (l1 & 0x01) != 0 ? 10
                               : (l2 & 0x80) != 0 ? 11
                               : (l2 & 0x40) != 0 ? 12
                               : (l2 & 0x20) != 0 ? 2
                               : (l2 & 0x10) != 0 ? 5
                                                  : 0;
    if (label_code != 0 && p.chart != nullptr) {
      set_int(p.chart, GA_PLOT_LABEL_STATISTIC, label_code);
      set_int(p.chart, GA_STAT_LABELS, 1);
    }
    // Category role on the midpoint column.
    const std::string_view mid_name = name_of(*t->mid);
    // The name is built directly, not made unique, because the plot must refer to the midpoint
    // column that the bar already defined.
    HostString* mid_text =
        host_string_new(nullptr, mid_name.data(), static_cast<uint32_t>(mid_name.size()));
    if (void* role = add_role(p.chart_data, mid_text, 1, mid_text)) {
      // Codes 2 and 5 belong to the response role below, so they are not put on the category.
      if (code != 2 && code != 5) set_int(role, GA_ROLE_STATISTIC, code);
      if (t->missing) set_int(role, GA_ROLE_MISSING, 1);
      set_int(role, GA_ROLE_REPEATED, 1);
      combo_role_values(t, &v, role, 'P');
    }
    data_column(t->f.data, kColumnNumeric, label, column, &t->plot_values[k], -1, -1, 0);
    // Response role.
    if (st == 2 || st == 5 || st == 6) {
      if (v.has_format != 0)
        column_format(t->f.data, column, static_cast<int32_t>(v.format_id), v.format_width,
                      v.format_decimals);
      HostString* rn = frame_unique(&t->f, v.name, length_clamp(v.name_length, 32));
      if (void* role = add_role(p.chart_data, rn, 9, column))
        set_int(role, GA_ROLE_STATISTIC, code);
    } else if (st == 1) {
      // Plain counts need no response column of their own and share the bar's frequency column.
      add_role(p.chart_data, string_of("Frequency"), 9, t->frequency_column);
    }
    // Plot URLs, read per midpoint.
    if (v.url_index >= 0 && v.links != nullptr) {
      int64_t w = 0;
      // Plot links are held per midpoint, so n entries are scanned and not n * m as for the bar.
      for (int32_t i = 0; i < t->n; ++i) w = std::max(w, v.links[i].width);
      HostString* lc = frame_unique(&t->f, "HTML_URL", 8);
      add_role(p.chart_data, string_of("HTML_URL"), 13, lc);
      t->plot_links[k].width = w;
      data_column(t->f.data, kColumnCharacter, "HTML_URL", lc, &t->plot_links[k], t->n, -1,
                  length_clamp(w, 1 << 20));
      if (t->f.root != nullptr) set_int(t->f.root, GA_LINKS, 1);
      p.links = true;
    }
    // Percent and mean plots.
    if (statistic_columns && (st == 3 || st == 4 || st == 6)) {
      // The buffer exists already when the bar had a percent or mean column; otherwise the first
      // plot that needs it makes it.
      if (t->cell_values == nullptr) {
        t->cell_values = static_cast<double*>(
            work_buffer(t->chart_data, static_cast<uint64_t>(std::max(cells, 1)) * sizeof(double)));
        if (t->cell_values == nullptr) return false;
      }
      cell_values(t, v, true, st == 6);
      CharValueDescriptor* texts = nullptr;
      host_graph_output_write(t->cell_values, cells, t->chart_data, &texts, 256, -1, -1, 1);
      // Pushed for every text column, even when null, so that entry percent_columns here and in
      // plot_percent_cells belong to the same plot.
      t->plot_percent_texts.push_back(texts);
      char name[40];
      // The variable's index makes the name differ from plot to plot: with bar_index 0 the second
      // plot gets _PERCENTPLOT2_.
      const int32_t index = c.bar_index + 1 + k;
      const int32_t nl =
          host_format_text(name, sizeof name, st == 6 ? "_MEANPLOT%i_" : "_PERCENTPLOT%i_", index);
      HostString* pc = host_string_new(nullptr, name, static_cast<uint32_t>(std::max(nl, 0)));
      add_role(p.chart_data, pc, st == 6 ? 26 : 27, pc);
      data_column(t->f.data, kColumnCharacter, view_of(pc), pc,
                  &t->plot_percent_cells[percent_columns], cells, -1, 32);
      p.percent = percent_columns++;
    }
    // With flags of 1 only the chart is marked; the axis itself is named and attached once, after
    // the loop, when the scale is final.
    combo_second_response_axis(&c, t->f.root, p.chart, scale, 1);
    // Once a flagged statement sets 1 it stays, since 2 replaces only 0: flags off, on, off give
    // 2, 1, 1.
    if (node != nullptr && (node->flags & 0x08) != 0) {
      scale = 1;
    } else if (scale == 0) {
      scale = 2;
    }
    if (node != nullptr) node = node->next;
    last = p.chart;
    t->plots.push_back(p);
  }
  const bool both =
      count > 1 && c.second_response_order != nullptr && c.second_response_order->mark == -1;
  combo_second_response_axis(&c, t->f.root, last, scale, both ? 6 : 2);
  return true;
}

void class_value(const ComboVariable* v, int32_t i, double* number, CharValueDescriptor* cell) {
  if (v->values == nullptr) return;
  if (v->type == 1) {
    *number = static_cast<const double*>(v->values)[i];
  } else {
    // Copying the descriptor would also take over the value's own width. The wider one is kept, so
    // a column of width 12 stays at 12 for a value of width 5.
    const int64_t width = cell->width;
    std::memcpy(cell, &static_cast<const CharValueDescriptor*>(v->values)[i], sizeof *cell);
    if (width > cell->width) cell->width = width;
  }
}

void rows(Combo* t) {
  const ComboVariable& v = *t->mid;
  const int32_t cells = t->n * t->m;
  for (int32_t i = 0; i < t->n; ++i) {
    // The cells for a midpoint are set before its subgroups are walked, because each row is taken
    // from whatever the bound cells hold at that moment.
    class_value(&v, i, &t->mid_number, &t->mid_text);
    // The line plots' cells for this midpoint.
    for (size_t k = 0; k < t->plots.size(); ++k) {
      const ComboVariable& pv = *t->plots[k].v;
      const bool by_sum = (pv.value_source & 0x08) != 0 && pv.sums != nullptr;
      // Sums are used only when the plot asks for them and has them; otherwise its counts, or 0
      // when there are none.
      t->plot_values[k] = by_sum                 ? pv.sums[i]
                          : pv.counts != nullptr ? static_cast<double>(pv.counts[i])
                                                 : 0.0;
      if (t->plots[k].links)
        std::memcpy(&t->plot_links[k], &pv.links[i], sizeof(CharValueDescriptor));
    }
    bool written = false;
    for (int32_t j = 0; j < t->m; ++j) {
      const int32_t q = i * t->m + j;
      if (t->sub != nullptr) class_value(t->sub, j, &t->sub_number, &t->sub_text);
      // A midpoint without any positive count writes no row, so the line plot values prepared for
      // it are not sent either.
      if (v.counts == nullptr || v.counts[q] < 1) continue;
      t->frequency = v.counts[q];
      if (t->sums && v.sums != nullptr) t->response = v.sums[q];
      // Either condition implies that bar_columns found the links array, so it is not tested
      // again.
      if (t->link_width > 0 || t->href) {
        const CharValueDescriptor& l = v.links[q];
        if (t->href) {
          t->link.length = link_href_write(t->link_buffer, t->link.width, l.text,
                                           l.text != nullptr ? std::max<int64_t>(l.length, 0) : 0);
        } else {
          std::memcpy(&t->link, &l, sizeof t->link);
        }
      }
      if (t->errors && v.standard_errors != nullptr) t->standard_error = v.standard_errors[q];
      if (t->percent_texts != nullptr && q < cells) t->percent_text = t->percent_texts[q];
      for (size_t p = 0; p < t->plot_percent_texts.size(); ++p) {
        if (t->plot_percent_texts[p] != nullptr)
          t->plot_percent_cells[p] = t->plot_percent_texts[p][q];
      }
      // The call passes no values; the cells bound by data_column supply them, so all of them must
      // be up to date here.
      invoke_method(t->f.data, nullptr, MID_DATA_ROW, 0, nullptr);
      if (!written) {
        written = true;
        // The following subgroups of this midpoint repeat only counts.
        for (size_t k = 0; k < t->plots.size(); ++k) {
          const int32_t st = t->plots[k].v->statistic;
          // Statistics 1 and 2 keep their value. For a plot of statistic 5 with the sum 40 and
          // three counted subgroups, the rows hold 40, missing, missing.
          if (st == 3 || st == 5) t->plot_values[k] = missing_value_nan();
          if (st == 4 || st == 6) t->plot_values[k] = 0.0;
        }
      }
    }
  }
}

// Used when a work buffer could not be allocated. The buffers belong to chart and data objects and
// need no release of their own here, and the pointers are cleared so that nothing destroyed is
// used again.
void abandon(Combo* t) {
  if (t->f.root != nullptr) destroy_object(t->f.root);
  if (t->f.data != nullptr) destroy_object(t->f.data);
  host_unique_names_free(t->f.names);
  t->f.root = t->f.data = nullptr;
  t->f.names = nullptr;
}

}  // namespace

Status combo_to_template(void* control, void*, void*, void*) {
  auto* c = static_cast<ComboControl*>(control);
  if (c == nullptr || c->description == nullptr || c->variables == nullptr || c->bar_index < 0)
    return ST_ARG_REJECTED;
  Combo t;
  t.c = c;
  t.d = c->description;
  ComboDescription& d = *t.d;
  t.mid = &c->variables[c->bar_index];
  graph_options_block_open(0);
  const int32_t rewrite = session_rewrite_flag();
  char data_description[256];
  // A copy is changed, because the original description is tested again near the end.
  std::memcpy(data_description, d.description, sizeof data_description);
  if (trimmed_length(d.description, 256) == 0 && d.description_switch == 1) {
    // The substitute is padded with blanks to the full 256 characters, the form the original field
    // has.
    std::memset(data_description, ' ', sizeof data_description);
    std::memcpy(data_description, "Combo", 5);
  }
  frame_begin(&t.f, c->creator, c->output_object, c->rewrite, rewrite, d.chart_name, d.default_name,
              data_description, "Combo", "Combo", false);
  bar_patterns(t.f.root, d.pattern_letter, c->pattern_index, c->pattern_count, c->patterns);
  if (t.f.root != nullptr) set_int(t.f.root, GA_STAT_DRAW_KIND, 1);
  t.chart = frame_chart_named(&t.f, 2, "BarChart", "BarChartData", true, &t.chart_data);
  if (t.chart != nullptr && c->annotate != nullptr) frame_annotate(t.chart, c->annotate);
  if (t.chart != nullptr) {
    const char pl = d.pattern_letter;
    // The letter S depends on the data: 5 with a subgroup variable, 1 without. Letters not listed
    // are treated as M.
    set_int(t.chart, GA_STAT_CLASS_KIND,
            pl == 'B'   ? 1
            : pl == 'G' ? 4
            : pl == 'M' ? 3
            : pl == 'S' ? (d.subgroup_index >= 0 ? 5 : 1)
                        : 3);
    // A leading '-' asks for no outline; a blank field sets nothing.
    if (d.outline_colour[0] == '-') {
      set_int(t.chart, GA_OUTLINE_NONE, 1);
    } else if (d.outline_colour[0] != ' ' && trimmed_length(d.outline_colour, 16) > 0) {
      set_string(t.chart, GA_SYMBOL_COLOUR3, trimmed_string(d.outline_colour, 16));
    }
    if (d.outline_width > 1) set_int(t.chart, GA_OUTLINE_WIDTH, d.outline_width);
    set_int(t.chart, GA_BAR_SHAPE, 1);
    set_double(t.chart, GA_BAR_SPACE, d.bar_space);
    if (bit(d, 4, 5)) set_int(t.chart, GA_BAR_2274, 1);
    bar_labels(&t);
  }
  styling(&t);
  if (t.chart != nullptr) {
    if (d.bar_width > 0) set_double(t.chart, GA_BAR_WIDTH, d.bar_width);
    if (bit(d, 1, 3)) set_int(t.chart, GA_BAR_WITHIN_GROUPS, 1);
    if (bit(d, 3, 3) && !bit(d, 5, 1)) set_int(t.chart, GA_BAR_2202, 1);
  }
  if (t.f.root != nullptr) {
    if (d.style != nullptr && trimmed_length(d.style->style_name, 16) > 0)
      set_string(t.f.root, GA_OPT_1469, trimmed_string(d.style->style_name, 16));
    if (d.rotation_x >= 1) set_int(t.f.root, GA_ROTATE_X, d.rotation_x);
    if (d.rotation_y >= 1) set_int(t.f.root, GA_ROTATE_Y, d.rotation_y);
  }
  // The references are made before bar_columns and line_plots add their columns, whereas
  // mosaic_to_template makes them afterwards.
  frame_data_references(&t.f, t.chart_data);
  axes(&t);
  bar_legend(&t);
  // The class variables and their cell counts.
  t.n = std::max(t.mid->value_count, 0);
  // A subgroup variable without values makes m 0, which leaves no cells and so no rows.
  if (d.subgroup_index >= 0 && d.subgroup_level_switch <= 0 && t.mid->subgroup_index >= 0) {
    t.sub = &c->variables[t.mid->subgroup_index];
    t.m = std::max(t.sub->value_count, 0);
  }
  // end_index is one past the last plot variable: bar_index 0 and end_index 3 give two plots.
  const int32_t plot_count =
      d.plots != nullptr ? std::max(c->end_index - (c->bar_index + 1), 0) : 0;
  // The bar's columns must come first, because the plots use its frequency column, missing flag
  // and number buffer.
  if (!bar_columns(&t) || (plot_count > 0 && !line_plots(&t, plot_count))) {
    abandon(&t);
    return ST_NO_MEMORY;
  }
  if (plot_count == 0) {
    // Without line plots the bar chart is put on the second response axis, and the axis is named,
    // scaled and attached in the same call.
    combo_second_response_axis(c, t.f.root, t.chart, t.scale, 3);
    // Without line plots the legends past the bar chart's are not used.
    for (int32_t i = 1; c->legends != nullptr && i < c->legend_count; ++i) {
      if (c->legends[i] != nullptr) destroy_object(c->legends[i]);
    }
    if (c->legend_count >= 1) {
      c->legend_count = 0;
      c->legends = nullptr;
    }
  }
  // Graph description.
  HostString* description = nullptr;
  const int32_t dl = trimmed_length(d.description, 256);
  // A blank description with the switch at 1 becomes an empty text; without the switch a message
  // built around the bar variable's name is used.
  if (d.description_switch == 1 && dl == 0) {
    description = host_string_new(nullptr, "", 0);
  } else {
    // The length is bounded by a terminator if there is one, then by trailing blanks, so
    // characters after a terminator are ignored.
    const int32_t tl =
        trimmed_length(d.description, static_cast<int32_t>(strnlen(d.description, 256)));
    if (tl > 0) {
      description = host_string_new(nullptr, d.description, static_cast<uint32_t>(tl));
    } else {
      char buffer[256];
      const std::string_view name = name_of(*t.mid);
      TextInsert insert{name.data(), static_cast<uint32_t>(name.size()), 0};
      // The message number depends on whether plot statements exist.
      const int32_t len =
          host_message_text(buffer, sizeof buffer, 747, d.plots != nullptr ? 170 : 169, 1, &insert);
      description = host_string_new(
          nullptr, buffer, static_cast<uint32_t>(trimmed_length(buffer, std::max(len, 0))));
    }
  }
  if (t.f.root != nullptr) set_string(t.f.root, ARG_DESCRIPTION, description);
  t.f.description = description;
  frame_hand_over(&t.f);
  // The rows follow the hand-over and must be written while t is alive, since the columns point
  // into it; the end call then closes the data.
  if (frame_inline_data(&t.f)) {
    rows(&t);
    invoke_method(t.f.data, nullptr, MID_PROC_END, 0, nullptr);
  }
  frame_end(&t.f, true);
  // The axes now belong to the template they were attached to, so the control block gives them up.
  // The early error returns leave these pointers as they were.
  c->midpoint_axis = c->response_axis = c->second_response_axis = c->group_axis = nullptr;
  return ST_OK;
}

}  // namespace qor::graph
