// Entry 6: a contour of a variable over two others from the ISOLINE control
// block: one Contour chart, the horizontal and vertical axes, the first
// legend and three numeric columns.
#include <cstring>

#include "common/abi/graph_procs.h"
#include "common/abi/graph_template.h"
#include "common/abi/vocabulary.h"
#include "common/graph_options.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "graph/convert/convert_frame.h"
#include "graph/convert/converter_table.h"

namespace qor::graph {
namespace {

// Builds a contour template in one pass over the control block. The frame supplies the root, the
// data object and a chart with its chart data; style settings go on the chart and root, and the
// axes and legend already held by the control block are attached to the root by name. Three
// columns are then declared with the addresses of value fields in the control block, and only
// after that is the frame handed over, given its rows and ended. Objects that could not be made
// come back null, so the chart and root steps test for that and are skipped.
int32_t contour_style(const IsolineStatement& s) {
  // The first set bit wins: a statement with 0x10 in flag_byte_a and 0x80 in flag_byte_c gets 2,
  // not 3. With none of the four bits set the style is 1.
  if ((s.flag_byte_a & 0x10) != 0) return 2;
  if ((s.flag_byte_c & 0x80) != 0) return 3;
  if ((s.flag_byte_b & 0x01) != 0) return 4;
  if ((s.flag_byte_a & 0x20) != 0) return 5;
  return 1;
}

}  // namespace

Status isoline_to_template(void* control, void*, void*, void*) {
  auto* c = static_cast<IsolineControl*>(control);
  if (c == nullptr || c->statement == nullptr) return ST_ARG_REJECTED;
  IsolineStatement& s = *c->statement;
  const int32_t rewrite = c->rewrite_record != nullptr && (*c->rewrite_record & 0x40) != 0 ? 1 : 0;
  // Judged on the statement's own text, before the copy below is filled in, because the result is
  // needed again once the frame exists.
  const bool blank = trimmed_length(s.description, 256) == 0;
  char description[256];
  std::memcpy(description, s.description, sizeof description);
  if (blank) {
    // The whole field is blanked first, so the seven characters of the substitute are followed by
    // blanks and not by leftovers; no terminator is copied.
    std::memset(description, ' ', sizeof description);
    std::memcpy(description, "Isoline", 7);
  }
  ConvertFrame f;
  frame_begin(&f, c->owner, c->output_object, c->rows, rewrite, s.chart_name, s.default_name,
              description, "Isoline", "Isoline", false);
  // A given but blank description describes nothing.
  if (blank && s.description_given_flag == 1) f.description = host_string_new(nullptr, "", 0);
  void* chart_data = nullptr;
  void* chart = frame_chart_named(&f, 3, "Chart0", "ChartData0", false, &chart_data);
  if (chart != nullptr && c->annotate != nullptr) frame_annotate(chart, c->annotate);
  if (f.root != nullptr) {
    set_int(f.root, GA_STAT_DRAW_KIND, 1);
    set_string(f.root, ARG_DESCRIPTION, f.description);
  }
  if (chart != nullptr) {
    set_int(chart, GA_CONTOUR_STYLE, contour_style(s));
    if (s.colour[0] != '\0' && trimmed_length(s.colour, 16) > 0)
      set_text(chart, GA_SYMBOL_COLOUR3, s.colour, trimmed_length(s.colour, 16));
    // The count goes on the chart even when no list is given, but a list is never set without a
    // count.
    if (s.level_count != 0) {
      set_int(chart, GA_CONTOUR_LEVEL_COUNT, s.level_count);
      if (s.levels != nullptr) set_pointer(chart, GA_CONTOUR_LEVELS, const_cast<double*>(s.levels));
    }
    // Both the count and the array must be present here; half a pair leaves the chart untouched.
    // The style numbers below follow the same rule.
    if (s.style_colour_count > 0 && s.style_colours != nullptr) {
      set_int(chart, GA_CONTOUR_COLOUR_COUNT, s.style_colour_count);
      set_pointer(chart, static_cast<int16_t>(-GA_CONTOUR_COLOURS),
                  const_cast<char(*)[16]>(s.style_colours));
    }
    if (s.style_number_count > 0 && s.style_numbers != nullptr) {
      set_int(chart, GA_CONTOUR_STYLE_COUNT, s.style_number_count);
      set_pointer(chart, static_cast<int16_t>(-GA_CONTOUR_STYLES),
                  const_cast<int32_t*>(s.style_numbers));
    }
  }
  if (f.root != nullptr && s.wall_colour_name[0] != '\0' &&
      trimmed_length(s.wall_colour_name, 16) > 0)
    set_text(f.root, GA_WALL_COLOUR, s.wall_colour_name, trimmed_length(s.wall_colour_name, 16));
  // Axis sharing.
  if (f.root != nullptr) {
    // Bit 0x04 sets the flag to 0 and leaves the axes alone. Otherwise the flag is 1 and the two
    // axes share their lines.
    if ((s.flag_byte_a & 0x04) != 0) {
      set_int(f.root, GA_STAT_DRAW_FLAG, 0);
    } else {
      set_int(f.root, GA_STAT_DRAW_FLAG, 1);
      axis_lines_share(c->vertical_axis, c->horizontal_axis, true);
    }
  }
  const struct {
    void* axis;
    const char* name;
    int32_t kind;
  } axes[2] = {{c->horizontal_axis, "Haxis", 1}, {c->vertical_axis, "Vaxis", 2}};
  for (const auto& a : axes) {
    // Either axis may be absent, and the other is still set up. An axis gets its attributes even
    // without a root; only the attachment needs one.
    if (a.axis == nullptr) continue;
    ArgRecord r[3] = {arg_text(ARG_NAME, a.name), arg_int(GA_CHART_KIND, a.kind),
                      arg_int(GA_AXIS_SCALE, 2)};
    object_set_attributes(a.axis, 3, r);
    if (f.root != nullptr) {
      ArgRecord at[2] = {arg_text(ARG_NAME, a.name), arg_object(GA_AXIS_ARG, a.axis)};
      invoke_method(f.root, nullptr, MID_ATTACH_AXIS, 2, at);
    }
  }
  // The first legend; the others are destroyed rather than left behind.
  if (c->legend_count > 0 && c->legends != nullptr) {
    void* first = c->legends[0];
    if (first != nullptr) {
      set_text(first, ARG_NAME, "Legend", 6);
      set_int(first, GA_LEGEND_CHARTS, 0);
      if (chart != nullptr) set_int(chart, GA_STAT_CHART_NUMBER, 0);
      if (f.root != nullptr) {
        ArgRecord r[2] = {arg_text(ARG_NAME, "Legend"), arg_object(GA_LEGEND_ARG, first)};
        invoke_method(f.root, nullptr, MID_ATTACH_LEGEND, 2, r);
      }
    }
    // Starts at 1 because slot 0 holds the legend that is kept.
    for (int32_t i = 1; i < c->legend_count; ++i) {
      if (c->legends[i] != nullptr) destroy_object(c->legends[i]);
    }
    // Clearing the list and the count stops later users of the control block from reaching legends
    // that were just destroyed.
    c->legends = nullptr;
    c->legend_count = 0;
  }
  frame_data_references(&f, chart_data);
  // Columns and roles: horizontal (Category), vertical (Series), contoured (Response).
  double* cells[3] = {&c->horizontal_value, &c->vertical_value, &c->contoured_value};
  static constexpr int32_t kRoles[3] = {1, 2, 9};
  // One index ties variable, role and cell together: variable 2 gets role 9 and contoured_value,
  // so the three arrays must keep the same order.
  for (int i = 0; i < 3; ++i) {
    const VariableDescriptor* v = nullptr;
    // A variable the catalogue cannot supply loses its column and role, while the remaining ones
    // are still declared.
    if (host_catalog_member_get(c->rows, s.variables[i], &v) < 0 || v == nullptr) continue;
    const int32_t nl = v->name_length < 0 ? 0 : v->name_length;
    // The same column string goes to the role and to the column definition, which is what links
    // them; the role's own text is the plain variable name.
    HostString* column = frame_unique(&f, v->name, nl);
    add_role(chart_data, host_string_new(nullptr, v->name, static_cast<uint32_t>(nl)), kRoles[i],
             column);
    const bool labelled = v->label != nullptr && v->label_length > 0;
    ArgRecord r[4] = {
        arg_int(ARG_COLUMN_TYPE, kColumnNumeric),
        labelled ? arg_text(ARG_DESCRIPTION, v->label, static_cast<uint32_t>(v->label_length))
                 : arg_text(ARG_DESCRIPTION, v->name, static_cast<uint32_t>(nl)),
        arg_string(ARG_NAME, column), arg_handle(ARG_VALUE_CELL, cells[i])};
    invoke_method(f.data, nullptr, MID_DATA_COLUMN, 4, r);
    // A second_format alone is enough to pass the format on, even with width 0.
    if (v->format_width != 0 || v->second_format != 0)
      column_format(f.data, column, v->format_id, v->format_width, v->format_decimals);
  }
  frame_hand_over(&f);
  frame_rows(&f, c->rows, c->companion, nullptr, nullptr);
  frame_end(&f, true);
  return ST_OK;
}

}  // namespace qor::graph
