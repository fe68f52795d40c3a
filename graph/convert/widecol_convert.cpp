// Entry 10: area bar charts from the WIDECOL control block. One bar per
// category, its width from one variable and its height from another,
// optionally divided by a subgroup; the rows come through the procedure's
// rows handle.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "common/abi/graph_procs.h"
#include "common/abi/graph_template.h"
#include "common/abi/graphics.h"
#include "common/abi/vocabulary.h"
#include "common/graph_options.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "graph/convert/convert_frame.h"
#include "graph/convert/converter_table.h"

namespace qor::graph {
namespace {

// The width statistic 1..4 -> StatisticKind; any other is a percentage.
constexpr int32_t kWidthStatistics[5] = {11, 2, 11, 8, 9};
// Length of the category and subgroup texts. refresh_cell trims to it and their columns are
// defined with it, so both uses have to agree.
constexpr int32_t kRowText = 32;

// State of one conversion, handed to the helpers. The control block is borrowed and the frame is
// held by value; chart and chart_data are null until frame_chart_named has run, and legend tests
// chart before using it.
struct Widecol {
  WidecolControl* c;
  ConvertFrame f;
  void* chart = nullptr;
  void* chart_data = nullptr;
};

// A column's label: the label when given, else the name; a one-byte NUL
// label reads as a blank.
std::string_view label_of(const WidecolVariable* v, const CountedName<32>& name) {
  // A negative label length passes this test and is cut to an empty text below; it does not fall
  // back to the name.
  if (v != nullptr && v->label_length != 0 && v->label != nullptr) {
    if (v->label_length == 1 && v->label[0] == '\0') return " ";
    return {v->label, static_cast<size_t>(std::max<int16_t>(v->label_length, 0))};
  }
  // Name lengths are held to 0..32, the size of a CountedName: a length of 40 reads 32 characters
  // and a negative one reads none.
  if (v != nullptr && v->name != nullptr)
    return {v->name, static_cast<size_t>(std::clamp<int16_t>(v->name_length, 0, 32))};
  return {name.text, static_cast<size_t>(std::clamp<int16_t>(name.length, 0, 32))};
}

HostString* unique(Widecol* t, const CountedName<32>& name) {
  return frame_unique(&t->f, name.text, std::clamp<int16_t>(name.length, 0, 32));
}

HostString* text(const char* s) {
  return host_string_new(nullptr, s, static_cast<uint32_t>(std::strlen(s)));
}

void format(Widecol* t, HostString* column, int32_t has, uint32_t id, int32_t width,
            int32_t decimals) {
  if (has != 0) column_format(t->f.data, column, static_cast<int32_t>(id), width, decimals);
}

// The cell of a character column refreshed from the row's 32-character
// text: at most 32 characters, blank filled behind them. The buffer is
// made on the first row and grown when a longer text comes.
void refresh_cell(CharValueDescriptor* cell, const char* row) {
  // Length 0 makes the cell empty for this row, while the buffer and its width stay for the next
  // one.
  if (row == nullptr) {
    cell->length = 0;
    return;
  }
  const int32_t l = trimmed_length(row, kRowText);
  // An all-blank text asks for the full 32, so a buffer made on such a row need not grow later.
  const int32_t want = l > 0 ? std::min(l, kRowText) : kRowText;
  // For rows Oslo, Stockholm and Rome the buffer starts with 4 characters, grows to 9, and then
  // holds Rome with five blanks behind it and a length of 4.
  if (cell->text == nullptr) {
    cell->text =
        static_cast<char*>(pool_alloc(g_host->allocator, static_cast<uint64_t>(want), 0x2000));
    // The text pointer is still null, so the next row tries the allocation again.
    if (cell->text == nullptr) {
      cell->width = 0;
      cell->length = 0;
      return;
    }
    std::memset(cell->text, ' ', static_cast<size_t>(want));
    cell->width = want;
  } else if (cell->width < l) {
    auto* grown = static_cast<char*>(host_memory_resize(g_host->allocator, cell->text,
                                                        static_cast<uint64_t>(cell->width),
                                                        static_cast<uint64_t>(want), 0x2000));
    // Pointer and width are left as they were, so they still agree with each other; the row itself
    // shows as empty.
    if (grown == nullptr) {
      cell->length = 0;
      return;
    }
    cell->text = grown;
    cell->width = want;
  }
  if (l == 0) {
    cell->length = 0;
    return;
  }
  if (row[0] == '\0') {
    // A text that begins with NUL holds nothing to show: the whole field is
    // blank, so nothing of an earlier row stays behind.
    std::memset(cell->text, ' ', static_cast<size_t>(cell->width));
  } else {
    blank_pad_copy(row, want, cell->text, static_cast<int32_t>(cell->width));
  }
  cell->length = want;
}

// Callback for frame_rows, which gets the control block as its context. It carries the row's raw
// texts into the cells that the character columns refer to; numeric columns need no such step.
void refresh(void* context) {
  auto* c = static_cast<WidecolControl*>(context);
  if (c->category_type == 2) refresh_cell(&c->category_cell, c->category_text);
  if (c->subgroup_present != 0 && c->subgroup_type == 2)
    refresh_cell(&c->subgroup_cell, c->subgroup_text);
}

// Settles which legend the chart gets. no_legend ends it at once, a given statement is translated
// as it stands, and otherwise a blank statement builds a default legend if the entry's colour
// record asks for one.
void legend(Widecol* t) {
  WidecolControl& c = *t->c;
  if (c.no_legend != 0) return;
  if (c.legend_given != 0 && c.legend_statement != nullptr) {
    legend_statement_to_template(c.context, const_cast<LegendStatement*>(c.legend_statement),
                                 &c.legend_count, &c.legends);
  } else {
    // Cleared so that the tests further down cannot pass on an earlier pointer when no default
    // legend is made.
    c.legends = nullptr;
    const ColourRecord* colours = t->f.entry != nullptr ? t->f.entry->colours : nullptr;
    if (colours != nullptr && colours->default_legend != 0 && c.legend_count == 0) {
      LegendStatement blank{};
      legend_statement_to_template(c.context, &blank, &c.legend_count, &c.legends);
      if (c.legend_count >= 1 && c.legends != nullptr && c.legends[0] != nullptr) {
        void* l = c.legends[0];
        set_text(l, ARG_NAME, "Legend", 6);
        ArgRecord r[4] = {arg_int(GA_LEGEND_CHARTS, 0), arg_int(GA_LEGEND_2120, 0),
                          arg_int(GA_LEGEND_2121, 0), arg_int(GA_LEGEND_SHOWN, 1)};
        object_set_attributes(l, 4, r);
        if (t->chart != nullptr) set_int(t->chart, GA_STAT_CHART_NUMBER, 0);
      }
    }
  }
  if (c.legend_count >= 1 && c.legends != nullptr) {
    if (c.legends[0] != nullptr && t->f.root != nullptr) {
      ArgRecord r[2] = {arg_text(ARG_NAME, "Legend"), arg_object(GA_LEGEND_ARG, c.legends[0])};
      invoke_method(t->f.root, nullptr, MID_ATTACH_LEGEND, 2, r);
    }
    // Only the first legend is used; the others are destroyed, not leaked.
    for (int32_t i = 1; i < c.legend_count; ++i) {
      if (c.legends[i] != nullptr) destroy_object(c.legends[i]);
    }
    // Reset so that a later pass over the same control block does not attach or destroy these
    // legends again.
    c.legend_count = 0;
    c.legends = nullptr;
  }
}

}  // namespace

// Root attributes and the chart come first, then the variables. Category, width, height and
// subgroup each define the column before the format and role that refer to it. The cells belong to
// the control block, which therefore has to outlive the call to frame_rows.
Status widecol_to_template(void* control, void*, void*, void*) {
  auto* c = static_cast<WidecolControl*>(control);
  if (c == nullptr) return ST_ARG_REJECTED;
  Widecol t;
  t.c = c;
  graph_options_block_open(0);
  frame_begin(&t.f, c->output_object, c->output_object, c->rows, c->rewrite_flag != 0 ? 1 : 0,
              c->chart_name, c->default_name, c->description, "Widecol", "Widecol", true);
  void* root = t.f.root;
  if (root != nullptr) {
    set_int(root, GA_STAT_DRAW_KIND, c->two_dimensional != 0 ? 1 : 0);
    set_int(root, GA_STAT_DRAW_FLAG, c->frame != 0 ? 1 : 0);
    if (c->wall_colour[0] != '\0' && trimmed_length(c->wall_colour, 16) > 0)
      set_string(root, GA_WALL_COLOUR, trimmed_string(c->wall_colour, 16));
    if (c->style_name[0] != ' ' && c->style_name[0] != '\0')
      set_string(root, GA_OPT_1469, trimmed_string(c->style_name, 16));
    if (c->pattern_count >= 1 && c->patterns != nullptr) {
      ArgRecord r[2] = {arg_int(GA_PATTERN_COUNT, c->pattern_count),
                        arg_handle(GA_PATTERN_LIST, c->patterns)};
      invoke_method(root, nullptr, MID_ADD_PATTERN, 2, r);
    }
  }
  t.chart = frame_chart_named(&t.f, 12, "Chart0", "ChartData0", true, &t.chart_data);
  if (t.chart != nullptr) {
    // A leading minus sign means no outline, and no colour is then looked at. A field that starts
    // with a blank leaves both attributes unset.
    if (c->outline_colour[0] == '-') {
      set_int(t.chart, GA_OUTLINE_NONE, 1);
    } else if (c->outline_colour[0] != ' ' && trimmed_length(c->outline_colour, 16) > 0) {
      set_string(t.chart, GA_SYMBOL_COLOUR3, trimmed_string(c->outline_colour, 16));
    }
  }
  if (c->orientation == 2 && root != nullptr) set_int(root, GA_KPI_1320, 2);
  void* data = t.f.data;
  // Category.
  HostString* cc = unique(&t, c->category_name);
  const std::string_view cl = label_of(c->category_info, c->category_name);
  // Type 1 is numeric and anything else is a character column; the subgroup below tests the other
  // way round, with type 2 as character and the rest numeric.
  if (c->category_type == 1) {
    data_column(data, kColumnNumeric, cl, cc, &c->category_value, -1, -1, 0);
  } else {
    data_column(data, kColumnCharacter, cl, cc, &c->category_cell, -1, -1, kRowText);
  }
  format(&t, cc, c->category_has_format, c->category_format_id, c->category_format_width,
         c->category_format_decimals);
  if (void* role = add_role(t.chart_data, unique(&t, c->category_name), 1, cc))
    set_int(role, GA_ROLE_REPEATED, 0);
  // Width.
  HostString* wc = unique(&t, c->width_name);
  data_column(data, kColumnNumeric, label_of(c->width_info, c->width_name), wc, c->width_value, -1,
              -1, 0);
  format(&t, wc, c->width_has_format, c->width_format_id, c->width_format_width,
         c->width_format_decimals);
  if (void* role = add_role(t.chart_data, unique(&t, c->width_name), 5, wc)) {
    if (c->width_discrete != 0) set_int(role, GA_ROLE_CATEGORIZATION, 1);
    const int32_t ws = c->width_statistic;
    // The range is tested before the table is read: 1 gives 2, 3 gives 8, and 0 or 7 give 11.
    set_int(role, GA_ROLE_STATISTIC, ws >= 1 && ws <= 4 ? kWidthStatistics[ws] : 11);
    set_int(role, GA_ROLE_REPEATED, 0);
  }
  // Height.
  HostString* hc =
      c->response_named != 0 ? unique(&t, c->response_name) : frame_unique(&t.f, "__SUM__", 7);
  // With no response variable the column is still made, under a name based on __SUM__, because the
  // height role needs a column to refer to.
  data_column(data, kColumnNumeric, label_of(c->response_info, c->response_name), hc,
              &c->response_value, -1, -1, 0);
  format(&t, hc, c->response_has_format, c->response_format_id, c->response_format_width,
         c->response_format_decimals);
  // The role takes the column's own name here. Statistic 1 gives 2 and any other value 11, as the
  // width table does for 1 and 2.
  if (void* role = add_role(t.chart_data, hc, 9, hc))
    set_int(role, GA_ROLE_STATISTIC, c->response_statistic == 1 ? 2 : 11);
  // Subgroup and its legend.
  if (c->subgroup_present != 0) {
    HostString* sc = unique(&t, c->subgroup_name);
    const std::string_view sl = label_of(c->subgroup_info, c->subgroup_name);
    if (c->subgroup_type == 2) {
      data_column(data, kColumnCharacter, sl, sc, &c->subgroup_cell, -1, -1, kRowText);
    } else {
      data_column(data, kColumnNumeric, sl, sc, c->subgroup_value, -1, -1, 0);
    }
    format(&t, sc, c->subgroup_has_format, c->subgroup_format_id, c->subgroup_format_width,
           c->subgroup_format_decimals);
    if (void* role = add_role(t.chart_data, unique(&t, c->subgroup_name), 4, sc)) {
      set_int(role, GA_ROLE_REPEATED, 0);
      if (c->subgroup_type == 1) set_int(role, GA_ROLE_CATEGORIZATION, 1);
    }
    // Called inside the subgroup branch, so a chart without a subgroup gets no legend even when a
    // legend statement was given.
    legend(&t);
  }
  // URLs.
  if (c->url_present >= 1) {
    // The column name goes through frame_unique, so it can give way to a variable of the same
    // name, while the role keeps the fixed name.
    HostString* uc = frame_unique(&t.f, "HTML_URL", 8);
    add_role(t.chart_data, text("HTML_URL"), 13, uc);
    ArgRecord r[6] = {arg_int(ARG_COLUMN_TYPE, kColumnCharacter),
                      arg_text(ARG_DESCRIPTION, "HTML_URL"),
                      arg_string(ARG_NAME, uc),
                      arg_int(ARG_CELL_SIZE, 1024),
                      arg_int(ARG_DISPLAY_WIDTH, 1024),
                      arg_handle(ARG_VALUE_CELL, c->url_value)};
    invoke_method(data, nullptr, MID_DATA_COLUMN, 6, r);
    if (root != nullptr) set_int(root, GA_LINKS, 1);
  }
  frame_data_references(&t.f, t.chart_data);
  frame_hand_over(&t.f);
  // Rows are passed on just when the frame takes its data inline, and after the hand-over. The
  // context must be the control block itself, because refresh casts it back to that type.
  if (frame_inline_data(&t.f)) frame_rows(&t.f, c->rows, c->row_companion, &refresh, c);
  frame_end(&t.f, true);
  return ST_OK;
}

}  // namespace qor::graph
