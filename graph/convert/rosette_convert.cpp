// Entry 9: a radar (star) chart, a wind rose or a calendar chart from the
// ROSETTE control block: one chart variable per call, an axis per spoke, up
// to two legends, and a data object whose rows are the spokes of every
// class cell.
#include <algorithm>
#include <cstring>
#include <string_view>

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

// Turns one control block into a radar-type chart by declaring columns against fixed value cells
// and later refilling those cells for each row. The entry point makes the frame and chart,
// declares the category, class, response and URL columns with their roles, then sets chart and
// root attributes, legends, spoke axes and star arrays. Only after the frame is handed over does
// the row step walk the statistics, write the cells and send a row message without arguments. The
// cells and the control block's slot arrays therefore have to stay in place from column
// declaration to the last row, and both steps must choose numeric or character cells by the same
// tests.
constexpr int32_t kRoleCategory = 1, kRoleGroup = 3, kRoleResponse = 9, kRoleUrl = 13,
                  kRoleAcross = 24, kRoleDown = 25;
constexpr int32_t kChartRadar = 10;
// Given as the cell size of every character column, the category and class columns included, not
// only the URL column.
constexpr int32_t kColumnUrlWidth = 56;
// Marks a spoke to leave out: in a chart with class levels, a numeric category equal to this value
// sends no row.
constexpr double kLargestDouble = 1.7976931348623157e+308;

// The converter's own value cells, read by the data object at every row.
struct Cells {
  double category_number = 0;
  CharValueDescriptor category_text{};
  // category_text points at this buffer once a character category column is set up, so the object
  // must not be copied or moved after that.
  char category_buffer[32];
  // Only one of frequency and sum is declared as the response cell, chosen by sum_flag; the row
  // step fills the one chosen by the same flag.
  int32_t frequency = 0;
  double sum = 0;
  CharValueDescriptor url{};
};

// The control block's own pool comes first, the host allocator only when there is none. slot_put
// also resizes through this choice, so a text it allocated grows in the pool it came from.
HostAllocator* pool_of(const RosetteControl* c) {
  return c->text_pool != nullptr ? c->text_pool : g_host->allocator;
}

// A block from the procedure's pool; a failure is reported and ends the step.
void* block_of(const RosetteControl* c, uint64_t size, uint32_t flags) {
  void* p = pool_alloc(pool_of(c), size, flags);
  if (p == nullptr) {
    host_memory_report_failure(0);
    host_abort(1016, 0);
  }
  // Callers still test the result for null, which covers host_abort returning.
  return p;
}

std::string_view counted_view(const CountedName<32>& n) {
  // A length of -1 gives an empty view and 40 gives 32, so the view stays inside the name's 32
  // characters.
  return {n.text, static_cast<size_t>(std::clamp<int16_t>(n.length, 0, 32))};
}

HostString* string_of(std::string_view t) {
  return host_string_new(nullptr, t.data(), static_cast<uint32_t>(t.size()));
}

void* new_object(void* creator, const char* family, const char* class_name, int32_t n,
                 const ArgRecord* extra) {
  // Three of the six entries are taken by family, class and the returned object, so a caller may
  // pass at most three extras.
  ArgRecord r[6] = {arg_text(ARG_FAMILY, family), arg_text(ARG_CLASS, class_name),
                    arg_empty(ARG_OUT_OBJECT, AT_OBJECT)};
  for (int32_t i = 0; i < n; ++i) r[3 + i] = extra[i];
  if (creator == nullptr || invoke_method(creator, nullptr, MID_NEW_OBJECT, 3 + n, r) < 0)
    return nullptr;
  return r[2].as_ptr();
}

// A value list on `role` (2001) of `count` items (2000) of kind `kind` (3378).
void* value_list_on(void* creator, void* role, int32_t count, int32_t kind) {
  // Without a role no list is made and the caller gets null, which list_put quietly ignores;
  // callers can fill the list without testing it.
  if (role == nullptr) return nullptr;
  void* list = new_object(creator, "Collection", "List", 0, nullptr);
  set_object(role, GA_ROLE_MIDPOINTS, list);
  set_int(role, GA_ROLE_MIDPOINT_COUNT, count);
  set_int(role, GA_ROLE_MIDPOINT_KIND, kind);
  return list;
}

void list_put(void* list, ArgRecord item) {
  if (list != nullptr) invoke_method(list, nullptr, MID_PUT, 1, &item);
}

void column_of(ConvertFrame* f, int32_t type, std::string_view label, HostString* name, void* cell,
               int32_t values, bool character, int32_t width) {
  // Seven entries are exactly enough for the fullest case: three fixed ones, the value count, the
  // two character sizes and the cell. Another optional argument needs a larger array.
  ArgRecord r[7] = {arg_int(ARG_COLUMN_TYPE, type),
                    arg_text(ARG_DESCRIPTION, label.data(), static_cast<uint32_t>(label.size())),
                    arg_string(ARG_NAME, name)};
  int32_t n = 3;
  // A negative count means the column states none; 0 is still sent.
  if (values >= 0) r[n++] = arg_int(ARG_COLUMN_VALUES, values);
  if (character) {
    r[n++] = arg_int(ARG_CELL_SIZE, kColumnUrlWidth);
    r[n++] = arg_int(ARG_DISPLAY_WIDTH, width);
  }
  r[n++] = arg_handle(ARG_VALUE_CELL, cell);
  invoke_method(f->data, nullptr, MID_DATA_COLUMN, n, r);
}

void* role_of(void* chart_data, std::string_view label, int32_t role, HostString* column) {
  return add_role(chart_data, string_of(label), role, column);
}

void format_if(ConvertFrame* f, const RosetteControl* c, int32_t i, HostString* column) {
  // The format arrays are indexed by purpose: 0 is the group or down column, 1 across, 2 the
  // category and 3 the response.
  if (c->format_given[i] != 0)
    column_format(f->data, column, c->format_ids[i], c->format_widths[i], c->format_decimals[i]);
}

// Step 3: the category column and role.
void category_column(ConvertFrame* f, const RosetteControl* c, void* chart_data, Cells* cells,
                     void* creator) {
  const int32_t k = c->chart_index;
  const std::string_view name =
      c->category_names != nullptr ? counted_view(c->category_names[k]) : std::string_view();
  HostString* column = frame_unique(f, name.data(), static_cast<int32_t>(name.size()));
  const RadarVariableInfo* info = c->category_info;
  const std::string_view label =
      info != nullptr && info->label != nullptr
          ? std::string_view(info->label,
                             static_cast<size_t>(std::max<int16_t>(info->label_length, 0)))
          : name;
  // Without a kinds array the category counts as character. statistics_rows repeats this test, and
  // the two must agree, or the rows would fill a cell that no column reads.
  const bool numeric = c->category_kinds != nullptr && c->category_kinds[k] == 1;
  if (numeric) {
    column_of(f, kColumnNumeric, label, column, &cells->category_number, c->category_value_count,
              false, 0);
  } else {
    // The descriptor gets its width and buffer before the column is declared with its address; the
    // length is set later, for each row.
    cells->category_text.width = 32;
    cells->category_text.text = cells->category_buffer;
    column_of(f, kColumnCharacter, label, column, &cells->category_text, c->category_value_count,
              true, 32);
  }
  format_if(f, c, 2, column);
  void* role = add_role(chart_data, frame_unique(f, name.data(), static_cast<int32_t>(name.size())),
                        kRoleCategory, column);
  if (role == nullptr) return;
  if (c->wind_rose != 0 || c->calendar != 0) {
    // For a wind rose or calendar the spokes are fixed in advance, so their texts, three
    // characters each, are listed on the role. The count is set even when there are no texts, and
    // the list then stays empty.
    const int32_t n = static_cast<int32_t>(c->predefined_count);
    void* list = value_list_on(creator, role, n, 1);
    for (int32_t i = 0; i < n && c->predefined_texts != nullptr; ++i)
      list_put(list, arg_string(ARG_ITEM, string_of({c->predefined_texts[i], 3})));
  }
  set_int(role, GA_ROLE_REPEATED, 0);
  if (c->missing_flag != 0) set_int(role, GA_ROLE_MISSING, 1);
}

// Steps 4 and 5: the column of class slot `slot` and its role.
void* slot_column(ConvertFrame* f, RosetteControl* c, void* chart_data, int32_t slot,
                  const char* label_text, int32_t label_length, int32_t role_code,
                  int32_t format_index) {
  const std::string_view name = counted_view(c->slot_names[slot]);
  HostString* column = frame_unique(f, name.data(), static_cast<int32_t>(name.size()));
  const std::string_view label =
      label_text != nullptr
          ? std::string_view(label_text, static_cast<size_t>(std::max(label_length, 0)))
          : name;
  // The column points straight into the control block's slot array, where slot_put writes the
  // class value before the rows are sent. Kind 1 means numeric in both places.
  if (c->slot_kinds[slot] == 1) {
    column_of(f, kColumnNumeric, label, column, &c->slot_values[slot], -1, false, 0);
  } else {
    column_of(f, kColumnCharacter, label, column, &c->slot_texts[slot], -1, true, 32);
  }
  format_if(f, c, format_index, column);
  void* role = role_of(chart_data, label, role_code, column);
  if (role != nullptr) set_int(role, GA_ROLE_REPEATED, 0);
  return role;
}

// Step 6: the response column and role.
void response_column(ConvertFrame* f, const RosetteControl* c, void* chart_data, Cells* cells,
                     void* category_role_holder) {
  // Names are settled in layers: these defaults, then the frequency variable, then the response
  // variable. With both variables present the response supplies name and label.
  std::string_view name = "__FREQ__", label = "Sum";
  if (c->frequency_present != 0 && c->frequency_name.text != nullptr) {
    name = {c->frequency_name.text,
            static_cast<size_t>(std::max<int16_t>(c->frequency_name.length, 0))};
    label =
        c->frequency_label.length != 0 && c->frequency_label.text != nullptr
            ? std::string_view(c->frequency_label.text,
                               static_cast<size_t>(std::max<int16_t>(c->frequency_label.length, 0)))
            : name;
  }
  const RadarVariableInfo* info = c->response_info;
  if (c->response_present != 0 && c->response_names != nullptr) {
    name = counted_view(c->response_names[c->chart_index]);
    label = info != nullptr && info->label != nullptr
                ? std::string_view(info->label,
                                   static_cast<size_t>(std::max<int16_t>(info->label_length, 0)))
                : name;
  }
  HostString* column = frame_unique(f, name.data(), static_cast<int32_t>(name.size()));
  // The cell types differ: the sum is a double in a numeric column, the frequency a 32-bit integer
  // in a count column. The flag has to pick the same cell here as in statistics_rows.
  if (c->sum_flag != 0) {
    column_of(f, kColumnNumeric, label, column, &cells->sum, -1, false, 0);
  } else {
    column_of(f, kColumnCount, label, column, &cells->frequency, -1, false, 0);
  }
  void* role = role_of(chart_data, label, kRoleResponse, column);
  format_if(f, c, 3, column);
  // Runs after format_if, so when both formats are present the response variable's own is applied
  // last.
  if (info != nullptr && info->format_id != 0)
    column_format(f->data, column, info->format_id, info->format_width, info->format_decimals);
  // The statistic goes on the response role when there is a frequency variable, otherwise on the
  // category role. This comes before the null test on role, so the category role is still marked
  // when the response role could not be made.
  void* statistic_role = c->frequency_present != 0 ? role : category_role_holder;
  if (statistic_role != nullptr) set_int(statistic_role, GA_ROLE_STATISTIC, 2);
  if (role == nullptr) return;
  if (c->missing_flag != 0 || c->calendar != 0) set_int(role, GA_ROLE_MISSING, 1);
  if (c->calendar != 0) {
    set_int(role, c->calendar_levels_kind == 0 ? GA_RADAR_CALENDAR_LEVELS : GA_ROLE_MIDPOINT_COUNT,
            c->calendar_level_count);
  }
}

// The category role made last by step 3 (statistic Sum without a frequency variable).
void* category_role(void* chart_data) {
  // Fetches the chart data's role list, then the item at index 1. A failure at either step gives
  // null, and the response step then has no category role to mark.
  ArgRecord l = arg_empty(GA_ROLE_LIST, AT_OBJECT);
  if (chart_data == nullptr || object_get_attributes(chart_data, 1, &l) < 0 || arg_not_held(l))
    return nullptr;
  ArgRecord g[2] = {arg_int(ARG_INDEX, 1), arg_empty(ARG_ITEM, AT_OBJECT)};
  if (l.as_ptr() == nullptr || invoke_method(l.as_ptr(), nullptr, MID_GET, 2, g) < 0)
    return nullptr;
  return g[1].as_ptr();
}

// Codes 0, 1, 2 and 4 become 4, 3, 1 and 2. Code 3 has no case of its own and gives 5, as does
// anything above 4.
int32_t star_type_of(uint8_t code) {
  switch (code) {
    case 0:
      return 4;
    case 1:
      return 3;
    case 2:
      return 1;
    case 4:
      return 2;
    default:
      return 5;
  }
}

// Step 11: a legend on the creator attached to the root.
void* legend_of(const RosetteControl* c, bool hidden) {
  const ArgRecord extra[2] = {arg_int(ARG_CREATE_FLAG, -1), arg_text(ARG_NAME, "ChartData0")};
  void* legend = new_object(c->creator, "template", "Legend", 2, extra);
  if (legend == nullptr) return nullptr;
  ArgRecord r[8] = {arg_int(GA_LEGEND_SHOWN, hidden ? 0 : 1),
                    arg_int(GA_LEGEND_ACROSS, 127),
                    arg_int(GA_LEGEND_DOWN, 127),
                    arg_int(GA_LEGEND_X, 11),
                    arg_int(GA_LEGEND_Y, 11),
                    arg_int(GA_LEGEND_4656, 11),
                    arg_int(GA_LEGEND_BORDER, 8),
                    arg_int(GA_SYMBOL_486, 2)};
  object_set_attributes(legend, 8, r);
  return legend;
}

void legend_attach(ConvertFrame* f, void* legend) {
  if (legend == nullptr) return;
  // The legend is handed over here: with no root to attach it to, it is destroyed, since the
  // caller keeps no use for it.
  if (f->root == nullptr) {
    destroy_object(legend);
    return;
  }
  ArgRecord r[2] = {arg_text(ARG_NAME, "ChartData0"), arg_object(GA_LEGEND_ARG, legend)};
  invoke_method(f->root, nullptr, MID_ATTACH_LEGEND, 2, r);
}

void legends(ConvertFrame* f, const RosetteControl* c) {
  // Neither legend is made unless the library entry has colours with a nonzero default_legend.
  if (f->entry == nullptr || f->entry->colours == nullptr || f->entry->colours->default_legend == 0)
    return;
  // no_legend alone also leads here: the legend is then created and attached, but with its shown
  // attribute at 0.
  if (c->legend_flag != 0 || c->first_legend != 0 || c->no_legend != 0) {
    void* legend = legend_of(c, c->no_legend != 0);
    const RadarLegendLabel* l = c->legend_label;
    // The label is bounded by its 32 characters.
    const int32_t length = l != nullptr ? std::min(l->length, 32) : 0;
    // A negative length passes the upper bound above and is stopped here. A label is written only
    // when first_legend and wind_rose are both 0; the legend itself is attached either way.
    if (legend != nullptr && length > 0 && c->first_legend == 0 && c->wind_rose == 0) {
      auto* codes = static_cast<uint8_t*>(block_of(c, static_cast<uint64_t>(length) + 4, 0x2002));
      if (codes != nullptr) {
        // The block is three letters, one length byte and the text. A label of 5 characters makes
        // 9 bytes with codes[3] = 5. The bound of 32 keeps the length within one byte.
        codes[0] = 'J';
        codes[1] = 'L';
        codes[2] = 'Q';
        codes[3] = static_cast<uint8_t>(length);
        std::memcpy(codes + 4, l->text, static_cast<size_t>(length));
        set_pointer(legend, GA_BYTES1, codes);
        set_int(legend, GA_BYTES1_LENGTH, length + 4);
      }
    }
    legend_attach(f, legend);
  }
  if (c->second_legend != 0) legend_attach(f, legend_of(c, c->no_legend != 0));
}

// Step 12.2: the label height appended to spoke axis record `a`'s blocks.
void label_height_rewrite(const RosetteControl* c, AxisStatement* a) {
  const char* h = c->style->label_height;
  // Writes ten bytes: 'H', a blank and the eight characters of the height. The block sizes below
  // count on that ten, and c->style must not be null, which the caller checks.
  auto tail = [&](uint8_t* out) {
    out[0] = 'H';
    out[1] = ' ';
    std::memcpy(out + 2, h, 8);
  };
  auto* second = static_cast<uint8_t*>(block_of(c, 10, 0x2002));
  if (second == nullptr) return;
  tail(second);
  if (a->first_block_mark > 0) {
    // The height goes behind the existing codes: a first block of 24 bytes becomes one of 34, with
    // the new part starting at offset 24. A negative length counts as 0.
    const int32_t old = std::max(a->first_block_length, 0);
    auto* first = static_cast<uint8_t*>(block_of(c, static_cast<uint64_t>(old) + 10, 0x2002));
    if (first == nullptr) return;
    if (old > 0 && a->first_block != nullptr)
      std::memcpy(first, a->first_block, static_cast<size_t>(old));
    tail(first + old);
    a->first_block = first;
    a->first_block_length = old + 10;
  } else {
    // Both block pointers now name the same ten bytes, so neither may be released or altered as if
    // it were separate.
    a->first_block = second;
    a->first_block_length = 10;
  }
  a->second_block = second;
  a->second_block_length = 10;
}

// Step 12: an axis per spoke, named by its spoke number.
void spoke_axes(ConvertFrame* f, const RosetteControl* c, void* chart) {
  const int32_t s = c->spoke_counts != nullptr ? c->spoke_counts[c->chart_index] : 0;
  // The spoke count is put on the chart even when it is 0, in which case no axes follow.
  if (chart != nullptr) set_int(chart, GA_RADAR_SPOKES, s);
  if (s <= 0) return;
  auto* statement = static_cast<AxisStatement*>(block_of(c, sizeof(AxisStatement), 0x2006));
  if (statement == nullptr) return;
  const RadarStyle* style = c->style;
  for (int32_t i = 0; i < s; ++i) {
    // One record serves every spoke, so it is cleared each time; otherwise blocks and tick
    // settings from the previous spoke would carry over.
    std::memset(statement, 0, sizeof *statement);
    AxisQuery q{};
    // Blank names are the starting state, and the first is replaced only when the style names an
    // axis for this spoke.
    std::memset(q.names, ' ', sizeof q.names);
    if (style != nullptr && style->spoke_axis_names != nullptr &&
        field_given(style->spoke_axis_names[i]))
      std::memcpy(q.names[0], style->spoke_axis_names[i], 16);
    AxisStatement* spoke = c->spoke_axes != nullptr ? &c->spoke_axes[i] : nullptr;
    // Changes the spoke's record in the control block itself. It has to come before the block
    // pointers are copied from that record below, or the axis would miss the height.
    if (c->label_height_flag != 0 && spoke != nullptr && style != nullptr)
      label_height_rewrite(c, spoke);
    // The query receives the address of this pointer and may redirect it, so the code below works
    // on whatever it holds afterwards.
    void* cell = statement;
    // A spoke whose query fails simply has no axis; the loop goes on with the next one.
    if (host_graph_query_b(nullptr, &q, &cell) != ST_OK || cell == nullptr) continue;
    auto* a = static_cast<AxisStatement*>(cell);
    if (spoke != nullptr) {
      // Beyond spoke_tick_limit the tick count from the query stands, unless a value list replaces
      // it below.
      if (i < c->spoke_tick_limit) a->tick_count = spoke->tick_count;
      a->fourth_mark = 0;
      if (spoke->first_block_length > 0 && spoke->first_block != nullptr) {
        a->first_block = spoke->first_block;
        a->first_block_length = spoke->first_block_length;
      }
      if (spoke->second_block_length > 0 && spoke->second_block != nullptr) {
        a->second_block = spoke->second_block;
        a->second_block_length = spoke->second_block_length;
      }
      // A list of one value is ignored. A list of 5 sets the tick count to 5, overriding the count
      // taken above, and tick mode 6.
      if (spoke->value_list_count > 1) {
        a->value_list_count = spoke->value_list_count;
        a->values = spoke->values;
        a->value_type = 'F';
        a->tick_count = spoke->value_list_count;
        a->tick_mode = 6;
      }
    }
    void* axis = nullptr;
    axis_statement_to_template(c->creator, a, &axis, nullptr);
    if (axis == nullptr) continue;
    char digits[3];
    // Names count from 0, and the remainder keeps the number within three digits, so spoke 1000
    // would get the same name as spoke 0.
    int_to_digits(i % 1000, 3, digits);
    HostString* name = host_string_new(nullptr, digits, 3);
    ArgRecord r[4] = {
        arg_string(ARG_NAME, name),
        arg_int(GA_SYMBOL_LINE_TYPE,
                style != nullptr && style->spoke_styles != nullptr ? style->spoke_styles[i] : 1),
        arg_int(GA_SYMBOL_LINE_WIDTH, style != nullptr && style->spoke_thicknesses != nullptr
                                          ? style->spoke_thicknesses[i]
                                          : 1),
        arg_int(GA_CHART_KIND, 1)};
    object_set_attributes(axis, 4, r);
    if (f->root != nullptr) {
      ArgRecord attach[2] = {arg_string(ARG_NAME, name), arg_object(GA_AXIS_ARG, axis)};
      invoke_method(f->root, nullptr, MID_ATTACH_AXIS, 2, attach);
    } else {
      // Without a root nothing takes over the new axis, so it is destroyed here.
      destroy_object(axis);
    }
  }
}

// Step 13's cells: the cell colours of every class cell.
void cell_colours(const RosetteControl* c, void* chart) {
  int32_t n = 0;
  // The first pass only counts: one cell without classes, one per outer node with one level,
  // otherwise one per inner node. Three outer nodes with four inner nodes each give 12 cells and a
  // block of 192 bytes.
  if (c->class_levels == 0) {
    n = 1;
  } else {
    for (const ClassValueNode* o = c->classes; o != nullptr; o = o->next) {
      if (c->class_levels == 1) {
        ++n;
      } else {
        for (const ClassValueNode* i = o->inner; i != nullptr; i = i->next) ++n;
      }
    }
  }
  set_int(chart, GA_RADAR_CELL_COUNT, n);
  // A count of 0 is still recorded on the chart, but no colour array is set.
  if (n == 0) return;
  auto* colours = static_cast<char*>(block_of(c, static_cast<uint64_t>(n) * 16, 0x2002));
  if (colours == nullptr) return;
  if (c->class_levels == 0) {
    std::memcpy(colours, c->wall_colour, 16);
  } else {
    int32_t at = 0;
    // This walk must visit the same nodes as the counting pass above; an extra one would write
    // past the end of the block.
    for (const ClassValueNode* o = c->classes; o != nullptr; o = o->next) {
      if (c->class_levels == 1) {
        std::memcpy(colours + 16 * at++, o->cell_colour, 16);
      } else {
        for (const ClassValueNode* i = o->inner; i != nullptr; i = i->next)
          std::memcpy(colours + 16 * at++, i->cell_colour, 16);
      }
    }
  }
  set_pointer(chart, GA_RADAR_CELLS, colours);
}

void stars_and_circles(const RosetteControl* c, void* chart) {
  set_int(chart, GA_RADAR_SPIDER, c->spider_flag != 0 ? 1 : 0);
  set_int(chart, GA_RADAR_NO_ZERO, c->no_zero_flag != 0 ? 1 : 0);
  set_int(chart, GA_RADAR_CIRCLE_COUNT, c->circle_count);
  const RadarColourOptions* o = c->colour_options;
  // The circle arrays are passed only when there are circles; the count itself is set in either
  // case.
  if (c->circle_count > 0) {
    set_pointer(chart, GA_RADAR_CIRCLE_COLOURS, const_cast<char(*)[16]>(c->circle_colours));
    const int32_t colours = o != nullptr ? o->circle_colour_count : 0;
    // A single colour is reported as if there were one per circle: 4 circles and 1 colour give 4.
    // Other counts pass unchanged.
    set_int(chart, GA_RADAR_CIRCLE_COLOUR_COUNT, colours == 1 ? c->circle_count : colours);
    set_pointer(chart, GA_RADAR_CIRCLE_STYLES, const_cast<int32_t*>(c->circle_styles));
    set_pointer(chart, GA_RADAR_CIRCLE_THICKNESS, const_cast<int32_t*>(c->circle_thicknesses));
    set_pointer(chart, GA_RADAR_CIRCLE_RADII, const_cast<double*>(c->circle_radii));
  }
  // Without a group variable the chart has one star.
  const int32_t stars = c->group_present != 0 ? c->group_count : 1;
  set_int(chart, GA_RADAR_STAR_COUNT, stars);
  cell_colours(c, chart);
  RadarStyle* style = c->style;
  // The cell colours need no style and are already set; the star settings below all come from the
  // style.
  if (style == nullptr) return;
  if ((c->wind_rose != 0 || c->calendar != 0) && style->star_fill_kinds != nullptr) {
    // Written into the style's own array, which must hold at least one entry per star. The chart
    // receives that same array a few lines down.
    for (int32_t i = 0; i < stars; ++i) style->star_fill_kinds[i] = 'S';
  }
  set_pointer(chart, GA_RADAR_STAR_LINE_COLOURS, const_cast<char(*)[16]>(style->star_line_colours));
  set_pointer(chart, GA_RADAR_STAR_FILL_COLOURS, const_cast<char(*)[16]>(style->star_fill_colours));
  set_int(chart, GA_RADAR_LINE_COLOUR_COUNT, o != nullptr ? o->line_colour_count : 0);
  set_int(chart, GA_RADAR_FILL_COLOUR_COUNT, o != nullptr ? o->fill_colour_count : 0);
  set_pointer(chart, GA_RADAR_STAR_STYLES, style->star_styles);
  set_pointer(chart, GA_RADAR_STAR_THICKNESS, style->star_thicknesses);
  set_pointer(chart, GA_RADAR_STAR_FILL_KINDS, style->star_fill_kinds);
}

// A class value into its slot: a numeric slot takes the node's value, a
// character slot its slot text, in a buffer grown to fit (at most 32).
void slot_put(RosetteControl* c, int32_t slot, const ClassValueNode* node) {
  if (c->slot_kinds[slot] == 1) {
    c->slot_values[slot] = node->value;
    return;
  }
  CharValueDescriptor& d = c->slot_texts[slot];
  const int32_t n = trimmed_length(node->slot_text, 32);
  // The first buffer fits the first value exactly, or takes all 32 characters when that value is
  // blank.
  const int32_t want = n > 0 ? n : 32;
  if (d.text == nullptr) {
    d.text = static_cast<char*>(pool_alloc(pool_of(c), static_cast<uint64_t>(want), 0x2000));
    if (d.text == nullptr) return;
    std::memset(d.text, ' ', static_cast<size_t>(want));
    d.width = want;
  }
  // The buffer only grows: after "East" (4) a value "Northwest" (9) widens it to 9, and a later
  // "West" keeps width 9 with length 4.
  if (d.width < n) {
    auto* grown = static_cast<char*>(host_memory_resize(
        pool_of(c), d.text, static_cast<uint64_t>(d.width), static_cast<uint64_t>(n), 0));
    if (grown == nullptr) return;
    d.text = grown;
    d.width = n;
  }
  d.length = n;
  if (n == 0 || node->slot_text[0] == '\0') {
    d.text[0] = ' ';
    return;
  }
  // The full width is passed, not just the new length, so that the end of a longer earlier value
  // is padded over.
  blank_pad_copy(node->slot_text, n, d.text, static_cast<int32_t>(d.width));
}

// The rows of one spoke statistics record.
void statistics_rows(ConvertFrame* f, const RosetteControl* c, const SpokeStatistics* s,
                     const CharValueDescriptor* urls, Cells* cells, bool classed) {
  if (s == nullptr || s->order == nullptr) return;
  const int32_t k = c->chart_index;
  const bool numeric = c->category_kinds != nullptr && c->category_kinds[k] == 1;
  const bool keep_blank = c->colour_options != nullptr && (c->colour_options->flags & 0x02) != 0;
  for (int32_t i = 0; i < s->count; ++i) {
    // order holds the output sequence, and j is the position in the record's arrays: with order
    // {2, 0, 1} the first row reads values[2].
    const int32_t j = s->order[i];
    // An order entry outside the record's positions names nothing.
    if (j < 0 || j >= s->count) continue;
    if (numeric) {
      const double v = s->values != nullptr ? s->values[j] : missing_value_nan();
      // Only charts with classes drop marked or blank categories; without classes they are sent.
      // Bit 0x02 of the colour options keeps blank character categories in both cases.
      if (classed && v == kLargestDouble) continue;
      cells->category_number = v;
    } else {
      const char* t = s->texts != nullptr ? s->texts[j] : "";
      const int32_t n = s->texts != nullptr ? trimmed_length(t, 32) : 0;
      if (classed && n == 0 && !keep_blank) continue;
      // At most 32 characters are copied, which is the size of the buffer; no terminator is
      // written.
      std::memcpy(cells->category_buffer, t, static_cast<size_t>(n));
      cells->category_text.length = n;
    }
    const double* values = c->sum_flag != 0 ? s->sums : s->frequencies;
    const double v = values != nullptr ? values[j] : missing_value_nan();
    // A spoke whose statistic is missing or infinite gets no row at all, not a zero. This also
    // keeps NaN away from the integer conversion below.
    if (is_nan_or_inf(v) != 0) continue;
    if (c->sum_flag != 0) {
      cells->sum = v;
    } else {
      // Clamped first because converting an out-of-range double to an integer is undefined.
      // Fractions are cut off, so 2.9 becomes 2.
      cells->frequency = static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
    }
    // URLs are taken by output position i, while the other arrays are read at j.
    if (c->url_count > 0 && urls != nullptr) cells->url = urls[i];
    // The message carries no values; the data object reads them from the cells, so every cell must
    // be written before this call.
    invoke_method(f->data, nullptr, MID_DATA_ROW, 0, nullptr);
  }
}

void rows(ConvertFrame* f, RosetteControl* c, Cells* cells) {
  const int32_t k = c->chart_index;
  if (c->class_levels == 0) {
    // Without classes the control block has one statistics record per chart variable; with classes
    // each node carries its own set, indexed the same way.
    statistics_rows(f, c, c->statistics != nullptr ? &c->statistics[k] : nullptr, c->urls, cells,
                    false);
    return;
  }
  auto cell_rows = [&](const ClassValueNode* n) {
    statistics_rows(f, c, n->statistics != nullptr ? &n->statistics[k] : nullptr, n->urls, cells,
                    true);
  };
  for (const ClassValueNode* o = c->classes; o != nullptr; o = o->next) {
    // The outer value goes into slot 0 once and holds for all rows beneath it. With two levels,
    // the inner loop changes only slot 1, the slot declared for the across column.
    slot_put(c, 0, o);
    if (c->class_levels == 1) cell_rows(o);
    for (const ClassValueNode* i = c->class_levels == 2 ? o->inner : nullptr; i != nullptr;
         i = i->next) {
      slot_put(c, 1, i);
      cell_rows(i);
    }
  }
}

}  // namespace

// A null control block is the only input refused with a status. Objects that cannot be created are
// passed over by the null tests below, and the result is still ST_OK.
Status rosette_to_template(void* control, void*, void*, void*) {
  auto* c = static_cast<RosetteControl*>(control);
  if (c == nullptr) return ST_ARG_REJECTED;
  // The description rule: a blank description given explicitly leaves the
  // root's empty and names the data "Rosette".
  char description[256];
  std::memcpy(description, c->description, sizeof description);
  const bool given_blank = c->description_given == 1 && trimmed_length(description, 256) == 0;
  // Only seven characters are replaced, which is enough because the field has just been found
  // blank.
  if (given_blank) std::memcpy(description, "Rosette", 7);
  GraphLibraryEntry* entry = graph_library_entry_find(nullptr);
  const int32_t rewrite = entry != nullptr && entry->graph_record != nullptr &&
                                  (entry->graph_record[kSessionFlags] & 0x40) != 0
                              ? 1
                              : 0;
  ConvertFrame f;
  frame_begin(&f, c->creator, c->output_object, c->rewrite, rewrite, c->chart_name, c->default_name,
              description, "Rosette", "ROSETTE", false);
  if (f.root != nullptr)
    set_string(f.root, ARG_DESCRIPTION, given_blank ? string_of("") : f.description);
  void* chart_data = nullptr;
  void* chart = frame_chart_named(&f, kChartRadar, "Chart0", "ChartData0", true, &chart_data);
  if (chart != nullptr && c->annotate != nullptr) frame_annotate(chart, c->annotate);
  Cells cells;
  // The buffer has no initial value of its own, so it is blanked before its address is given to a
  // column.
  std::memset(cells.category_buffer, ' ', sizeof cells.category_buffer);
  category_column(&f, c, chart_data, &cells, c->creator);
  // Fetched straight after the category step, before any other role is added, and kept for the
  // response step.
  void* category = category_role(chart_data);
  if (c->across_present != 0) {
    void* role =
        slot_column(&f, c, chart_data, 1, c->across_label, c->across_label_length, kRoleAcross, 1);
    if (role != nullptr) {
      set_int(role, GA_ROLE_SORT, 2);
      if (c->missing_flag != 0) set_int(role, GA_ROLE_MISSING, 1);
    }
  }
  if (c->down_present != 0 || c->group_present != 0) {
    // Down and group share slot 0. If both are present the column gets the down role, and the wind
    // rose list below is not made.
    const bool down = c->down_present != 0;
    void* role = slot_column(&f, c, chart_data, 0, c->group_label, c->group_label_length,
                             down ? kRoleDown : kRoleGroup, 0);
    if (role != nullptr && !down && c->wind_rose != 0) {
      const bool numeric = c->slot_kinds[0] == 1;
      void* list = value_list_on(c->creator, role, c->group_count, numeric ? 2 : 1);
      // Lists the outer class values in chain order: as doubles for a numeric slot, otherwise as
      // texts of 32 characters.
      for (const ClassValueNode* n = c->classes; n != nullptr; n = n->next) {
        list_put(list, numeric ? arg_double(ARG_ITEM, n->value)
                               : arg_string(ARG_ITEM, string_of({n->list_text, 32})));
      }
    }
    if (role != nullptr && c->missing_flag != 0) set_int(role, GA_ROLE_MISSING, 1);
  }
  response_column(&f, c, chart_data, &cells, category);
  // The row step fills the URL cell under the same url_count test, so the column exists whenever
  // the cell is written.
  if (c->url_count > 0) {
    HostString* name = frame_unique(&f, "HTML_URL", 8);
    add_role(chart_data, string_of("HTML_URL"), kRoleUrl, name);
    column_of(&f, kColumnCharacter, "HTML_URL", name, &cells.url, -1, true, c->url_width);
    if (f.root != nullptr) set_int(f.root, GA_LINKS, 1);
  }
  if (chart != nullptr) {
    set_int(chart, GA_RADAR_STAR_TYPE, star_type_of(c->star_type));
    set_text(chart, GA_STAT_FONT, c->font_name, 8);
    if (c->style != nullptr) set_double(chart, GA_POINT_LABEL_HEIGHT, c->style->text_height);
    set_double(chart, GA_RADAR_SPACING, c->cell_spacing);
    // With the gate at 0 even a code of 0 counts: it is sent and the text mode becomes 3. With the
    // gate set and code 0, text mode 1 or 2 is kept and any other becomes 0.
    const bool legend_code = (c->star_legend_gate == 0 || c->star_legend_code != 0) &&
                             c->no_legend == 0 && c->star_legend_veto == 0;
    if (legend_code) set_int(chart, GA_RADAR_LEGEND_CODE, c->star_legend_code);
    set_int(chart, GA_RADAR_TEXT_MODE,
            legend_code ? 3 : (c->text_mode == 1 || c->text_mode == 2 ? c->text_mode : 0));
    set_int(chart, GA_RADAR_SCALE, c->spoke_scale_code == 2 ? 2 : 1);
    if (c->wind_rose != 0 || c->calendar != 0) {
      // If both flags are set the wind rose wins and the kind is 2.
      set_int(chart, GA_RADAR_KIND, c->wind_rose != 0 ? 2 : 4);
      set_int(chart, GA_RADAR_3913, 2);
      set_int(chart, GA_RADAR_SECTOR, c->sector_width_code == 2 ? 100 : 50);
    }
    set_int(chart, GA_RADAR_COLUMNS, c->column_count);
    set_int(chart, GA_RADAR_ROWS, c->row_count);
    set_double(chart, GA_PIE_START, c->start_angle);
  }
  if (f.root != nullptr) {
    const RadarStyle* style = c->style;
    if (style != nullptr && field_given(style->style_name))
      set_text(f.root, GA_OPT_1469, style->style_name, trimmed_length(style->style_name, 16));
    if (style != nullptr && c->text_height_given != 0.0)
      set_double(f.root, GA_OPT_TEXT_HEIGHT, style->text_height);
    set_int(f.root, GA_STAT_DRAW_FLAG, c->no_frame != 0 ? 0 : 1);
    if (c->wall_colour[0] != '\0' && trimmed_length(c->wall_colour, 16) > 0)
      set_text(f.root, GA_WALL_COLOUR, c->wall_colour, trimmed_length(c->wall_colour, 16));
    if (c->background_length > 0 && c->background_path != nullptr) {
      // Stays 0 when there is no style context or library entry, so the background image is then
      // set; only a resolved result of 2 leaves it out.
      int32_t result = 0;
      if (f.options != nullptr && f.options->style_context != nullptr && f.entry != nullptr) {
        OwnedText location{};
        int32_t mode = 0, position = 0;
        result =
            texture_location_resolve(f.entry, "GraphBackground", 15, &location, &mode, &position);
        // Only the result code is needed, so the location text is released at once.
        if (location.address != nullptr) pool_free_unsized(host_pool_current(), location.address);
      }
      if (result != 2) {
        // The 64-bit length is capped at 1048576 before it is narrowed to 32 bits.
        set_text(f.root, GA_BACKGROUND_IMAGE, c->background_path,
                 static_cast<int32_t>(std::min<int64_t>(c->background_length, 1 << 20)));
        set_int(f.root, GA_RADAR_BACKGROUND_PLACEMENT, c->background_placement);
      }
    }
  }
  if (chart != nullptr) {
    if (field_given(c->top_colour)) set_pointer(chart, GA_RADAR_TOP, c->top_colour);
    if (field_given(c->side_colour)) set_pointer(chart, GA_RADAR_SIDE, c->side_colour);
  }
  legends(&f, c);
  spoke_axes(&f, c, chart);
  if (chart != nullptr) stars_and_circles(c, chart);
  frame_data_references(&f, chart_data);
  frame_hand_over(&f);
  // The columns hold addresses inside the local cells, so the rows must be sent before this
  // function returns.
  rows(&f, c, &cells);
  // Closes the row sequence, so it comes after the last row and before the frame is ended.
  invoke_method(f.data, nullptr, MID_PROC_END, 0, nullptr);
  frame_end(&f, true);
  return ST_OK;
}

}  // namespace qor::graph
