// Entries 12 and 13: a KPI chart from the METER control block and a tile
// chart from the MOSAIC control block.
#include <cfloat>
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

// Letters without a case of their own, a blank included, fall to 4, so meter_to_template has a
// unit to store beside every value it sends.
int32_t unit_code(char letter) {
  switch (letter) {
    case 'A':
    case 'T':
      return 6;
    case 'C':
      return 3;
    case 'I':
      return 2;
    default:
      return 4;
  }
}

// All six records are built, but a numeric column sends just the first four, so the cell size and
// display width must stay last in the array. Numeric callers pass a width of 0, which goes
// nowhere.
void data_column(void* data, int32_t type, const std::string_view label, HostString* name,
                 void* cell, int32_t width) {
  ArgRecord r[6] = {arg_int(ARG_COLUMN_TYPE, type),
                    arg_text(ARG_DESCRIPTION, label.data(), static_cast<uint32_t>(label.size())),
                    arg_string(ARG_NAME, name),
                    arg_handle(ARG_VALUE_CELL, cell),
                    arg_int(ARG_CELL_SIZE, 56),
                    arg_int(ARG_DISPLAY_WIDTH, width)};
  invoke_method(data, nullptr, MID_DATA_COLUMN, type == kColumnCharacter ? 6 : 4, r);
}

// The label wins and the name is the fallback; an empty view comes back when neither has both a
// pointer and a positive length. The view borrows the record's characters, so the record must
// outlive it.
std::string_view label_of(const VariableRecord& v) {
  if (v.label_length > 0 && v.label != nullptr)
    return {v.label, static_cast<size_t>(v.label_length)};
  if (v.name != nullptr && v.name_length > 0) return {v.name, static_cast<size_t>(v.name_length)};
  return {};
}

}  // namespace

// The root, chart and role are tested for null before their attributes are set, so an object that
// could not be made drops its own settings and the call still returns ST_OK.
Status meter_to_template(void* control, void*, void*, void*) {
  auto* m = static_cast<MeterControl*>(control);
  if (m == nullptr) return ST_ARG_REJECTED;
  graph_options_block_open(0);
  ConvertFrame f;
  frame_begin(&f, m->output_object, m->output_object, nullptr, 0, m->chart_name, m->default_name,
              m->description, "METER", "METER", true);
  void* chart_data = nullptr;
  void* chart = frame_chart(&f, 13, &chart_data);
  // Clamped to 0..32 before it is used as a length: -1 gives 0, 40 gives 32.
  const int32_t vn = m->variable_name.length < 0    ? 0
                     : m->variable_name.length > 32 ? 32
                                                    : m->variable_name.length;
  // Role and column names start from the same text but are requested separately. The role asks
  // first here, while mosaic_to_template asks for the column first.
  HostString* role_name = frame_unique(&f, m->variable_name.text, vn);
  HostString* column = frame_unique(&f, m->variable_name.text, vn);
  // The column receives this cell's address, so the cell has static storage to stay valid after
  // the return, and one cell per thread keeps concurrent conversions apart.
  static thread_local double cell = 0;
  data_column(f.data, kColumnNumeric, "TEXT", column, &cell, 0);
  void* role = add_role(chart_data, role_name, 1, column);
  if (role != nullptr) set_int(role, GA_ROLE_REPEATED, 0);
  if (f.root != nullptr) set_int(f.root, GA_CHART_KIND, 13);
  if (chart != nullptr) {
    set_int(chart, GA_KPI_4812, m->number_for_4812);
    set_double(chart, GA_SYMBOL_TEXT, m->value_for_287);
    set_int(chart, GA_KPI_788, m->number_for_788);
    set_int(chart, GA_KPI_1320, m->number_for_1320);
    // The text and option 3320 are set together or not at all. The field carries no length, so its
    // 256 characters are measured without trailing blanks.
    if (m->switch_for_5591 != 0) {
      set_text(chart, GA_KPI_5591, m->text_for_5591, trimmed_length(m->text_for_5591, 256));
      set_int(chart, GA_OPT_3320, 1);
    }
    if (m->text_for_269.length > 0) {
      set_text(chart, GA_KPI_269, m->text_for_269.text,
               m->text_for_269.length > 32 ? 32 : m->text_for_269.length);
    }
    set_int(chart, GA_KPI_4837, m->number_for_4837);
    // Attribute 789 stays unset when 4837 is 0; 4837 itself is sent either way.
    if (m->number_for_4837 != 0) set_double(chart, GA_KPI_789, m->value_for_789);
    set_int(chart, GA_KPI_3432, m->switch_for_3432 != 0 ? 1 : 0);
    // The test is for nonzero, not positive as for the text arrays below: a length of -1 still
    // sets the attribute, to an empty text, and 300 is cut to 256.
    if (m->length_for_4856 != 0) {
      const int32_t n = m->length_for_4856 < 0     ? 0
                        : m->length_for_4856 > 256 ? 256
                                                   : m->length_for_4856;
      set_text(chart, GA_KPI_4856, m->text_for_4856, n);
    }
    set_int(chart, GA_KPI_4818, m->switch_for_4818 != 0 ? 1 : 0);
    set_int(chart, GA_KPI_4817, m->switch_for_4817 != 0 ? 1 : 0);
    set_int(chart, GA_KPI_6296, m->switch_for_6296 != 0 ? 1 : 0);
    // Text k goes to the attribute at index k of the id table, so both must keep the same order.
    for (int k = 0; k < 4; ++k) {
      const auto& t = m->long_texts[k];
      if (t.length > 0) set_text(chart, kKpiLongTexts[k], t.text, t.length > 256 ? 256 : t.length);
    }
    for (int k = 0; k < 4; ++k) {
      const auto& t = m->short_texts[k];
      if (t.length > 0) set_text(chart, kKpiShortTexts[k], t.text, t.length > 32 ? 32 : t.length);
    }
    const char a = m->alignment_letter;
    // A blank leaves the attribute unset; any letter other than R or L sends 0.
    if (a != ' ') set_int(chart, GA_KPI_ALIGN, a == 'R' ? 1 : a == 'L' ? 2 : 0);
    for (int k = 0; k < 4; ++k) {
      // A plain 0 counts as not given and sends neither value nor unit. A missing value held as
      // NaN passes the test and is sent with its unit.
      if (m->values[k] != 0 || is_nan_or_inf(m->values[k]) != 0) {
        set_double(chart, kKpiValues[k], m->values[k]);
        set_int(chart, kKpiUnits[k], unit_code(m->unit_letters[k]));
      }
    }
    // The lists stay the procedure's; the chart keeps their addresses.
    if (m->count_for_2764 > 0) {
      set_pointer(chart, GA_KPI_RANGES, const_cast<void*>(m->list_for_5010));
      set_int(chart, GA_KPI_RANGE_COUNT, m->count_for_2764);
    }
    if (m->count_for_4816 > 0) {
      set_int(chart, GA_KPI_RANGE_COLOUR_COUNT, m->count_for_4816);
      set_pointer(chart, GA_KPI_RANGE_COLOURS, const_cast<void*>(m->list_for_4815));
    }
    if (m->count_for_4814 > 0) {
      set_int(chart, GA_KPI_ACTIVE_COUNT, m->count_for_4814);
      set_pointer(chart, GA_KPI_ACTIVE, const_cast<void*>(m->list_for_4813));
    }
  }
  frame_hand_over(&f);
  frame_end(&f, false);
  host_graphics_term(current_task_handle(), 15);
  return ST_OK;
}

namespace {

// Before each row a character value is left-aligned in its field and its
// length is the text's without trailing blanks.
void mosaic_refresh(void* context) {
  auto* m = static_cast<MosaicControl*>(context);
  for (int32_t i = 0; i < m->identification_count; ++i) {
    // Numeric entries (type 1) have no text descriptor to refresh.
    if (m->identification_types[i] == 1 || m->character_cells == nullptr) continue;
    CharValueDescriptor& d = m->character_cells[i];
    if (d.text == nullptr) continue;
    const auto width = static_cast<int32_t>(d.width);
    // The work is done in place because the data column holds this descriptor's address. Alignment
    // must come first, since trimming drops trailing blanks only: with width 8, "  AB    " becomes
    // "AB      " and then gets length 2.
    aligned_length(d.text, width, 'l');
    d.length = trimmed_length(d.text, width);
  }
}

}  // namespace

Status mosaic_to_template(void* control, void*, void*, void*) {
  auto* m = static_cast<MosaicControl*>(control);
  if (m == nullptr) return ST_ARG_REJECTED;
  HostContext* context = host_context_get(nullptr);
  ConvertFrame f;
  frame_begin(&f, m->output_object, m->output_object, m->procedure, m->rewrite_flag, m->chart_name,
              m->default_name, m->description, "Mosaic", "Mosaic", true);
  if (f.root != nullptr && field_given(m->text_for_1469)) {
    set_string(f.root, GA_OPT_1469, trimmed_string(m->text_for_1469, 16));
  }
  void* chart_data = nullptr;
  void* chart = frame_chart(&f, 14, &chart_data);
  if (chart != nullptr) {
    set_int(chart, GA_TILE_4822, m->number_for_4822);
    set_int(chart, GA_TILE_4894, m->number_for_4894);
    set_double(chart, GA_TILE_4895, m->value_for_4895);
    set_int(chart, GA_TILE_4896, m->number_for_4896);
    set_double(chart, GA_TILE_LOWER, m->lower_limit);
    set_double(chart, GA_TILE_UPPER, m->upper_limit);
    // DBL_MIN, the smallest positive normal double, marks an unset lower limit, so 0 and negative
    // limits count as given. Both limits are sent regardless; these flags tell whether they were
    // set.
    set_int(chart, GA_TILE_LOWER_GIVEN, m->lower_limit == DBL_MIN ? 0 : 1);
    set_int(chart, GA_TILE_UPPER_GIVEN, m->upper_limit == DBL_MAX ? 0 : 1);
    // Codes outside 1 to 3 are sent as 0.
    set_int(chart, GA_TILE_LAYOUT, m->layout_code >= 1 && m->layout_code <= 3 ? m->layout_code : 0);
    if (field_given(m->text_for_4925)) {
      set_string(chart, GA_TILE_4925, trimmed_string(m->text_for_4925, 16));
    }
    const int32_t n = m->tile_count;
    if (n > 0) {
      // The arrays belong to the chart and go with it.
      auto* slots = static_cast<char(*)[16]>(host_object_block_alloc(chart, 16ull * n));
      double* values = m->tile_values != nullptr
                           ? static_cast<double*>(host_object_block_alloc(chart, 8ull * n))
                           : nullptr;
      // A null position array is a failure only when the procedure supplied positions; otherwise
      // none was requested.
      if (slots == nullptr || (m->tile_values != nullptr && values == nullptr)) {
        host_memory_report_failure(0);
        host_abort(1016, 0);
        return ST_NO_MEMORY;
      }
      // The count is set as the integer the tile class reads.
      set_int(chart, GA_TILE_COUNT, n);
      for (int32_t i = 0; i < n; ++i) {
        if (m->tile_texts != nullptr && field_given(m->tile_texts[i])) {
          std::memcpy(slots[i], m->tile_texts[i], 16);
          if (values != nullptr) values[i] = m->tile_values[i];
        }
      }
      set_pointer(chart, GA_TILE_COLOURS, slots);
      if (values != nullptr) set_pointer(chart, GA_TILE_POSITIONS, values);
    }
  }
  // The names, types, variables, cells and formats are parallel arrays, all read at index i.
  for (int32_t i = 0; i < m->identification_count; ++i) {
    const CountedName<32>& id = m->identification_names[i];
    const int32_t nl = id.length < 0 ? 0 : id.length > 32 ? 32 : id.length;
    HostString* column = frame_unique(&f, id.text, nl);
    const std::string_view label =
        m->variables != nullptr ? label_of(m->variables[i]) : std::string_view();
    if (m->identification_types[i] == 1) {
      // The column is bound to the address of the cell in the control block, so the block must
      // stay in place until the rows are written.
      data_column(f.data, kColumnNumeric, label, column, &m->numeric_cells[i], 0);
      if (m->format_flags != nullptr && m->format_flags[i] != 0) {
        column_format(f.data, column, m->identification_format_ids[i], m->format_widths[i],
                      m->format_decimals[i]);
      }
    } else {
      CharValueDescriptor& d = m->character_cells[i];
      // The descriptor itself serves as the cell; mosaic_refresh rewrites its text and length
      // before each row.
      data_column(f.data, kColumnCharacter, label, column, &d, static_cast<int32_t>(d.width));
    }
    void* role = add_role(chart_data, frame_unique(&f, id.text, nl), 1, column);
    if (role != nullptr) {
      set_int(role, GA_ROLE_REPEATED, 0);
      set_int(role, GA_ROLE_SORT, 4);
      set_int(role, GA_ROLE_MISSING, 1);
    }
  }
  // The colour variable is optional, whereas the size column below is made unconditionally.
  if (m->colour_name.length > 0) {
    const int32_t nl = m->colour_name.length > 32 ? 32 : m->colour_name.length;
    HostString* column = frame_unique(&f, m->colour_name.text, nl);
    const std::string_view label = label_of(m->colour_variable);
    const bool numeric = m->colour_type == 1;
    if (numeric) {
      data_column(f.data, kColumnNumeric, label, column, &m->colour_cell, 0);
    } else {
      data_column(f.data, kColumnCharacter, label, column, &m->colour_descriptor,
                  m->colour_variable.display_width);
    }
    HostString* role_name = frame_unique(&f, m->colour_name.text, nl);
    // Element 0 says whether a format was given; elements 1 and 2 are its width and decimals.
    if (m->colour_format[0] != 0) {
      column_format(f.data, column, m->colour_format_id, m->colour_format[1], m->colour_format[2]);
    }
    void* role = add_role(chart_data, role_name, 6, column);
    if (role != nullptr) {
      // One call picks both key and value: a numeric colour gets statistic 2, a character colour
      // gets sort 4.
      set_int(role, numeric ? GA_ROLE_STATISTIC : GA_ROLE_SORT, numeric ? 2 : 4);
      if (m->colour_value_mode == 2) set_int(role, GA_ROLE_CATEGORIZATION, 1);
      set_int(role, GA_ROLE_REPEATED, 0);
      set_int(role, GA_ROLE_MISSING, 1);
    }
  }
  {
    const int32_t nl = m->size_name.length < 0    ? 0
                       : m->size_name.length > 32 ? 32
                                                  : m->size_name.length;
    HostString* column = frame_unique(&f, m->size_name.text, nl);
    data_column(f.data, kColumnNumeric, label_of(m->size_variable), column, &m->size_cell, 0);
    HostString* role_name = frame_unique(&f, m->size_name.text, nl);
    if (m->size_format[0] != 0) {
      column_format(f.data, column, m->size_format_id, m->size_format[1], m->size_format[2]);
    }
    void* role = add_role(chart_data, role_name, 7, column);
    if (role != nullptr) {
      set_int(role, GA_ROLE_STATISTIC, 2);
      set_int(role, GA_ROLE_REPEATED, 0);
      set_int(role, GA_ROLE_MISSING, 1);
    }
  }
  // The default legend, made from a zeroed statement.
  if (m->legend_list != nullptr) {
    *m->legend_list = nullptr;
    // The list cell and the count are cleared around this call, so a leftover legend from an
    // earlier run cannot be mistaken for the new one.
    LegendStatement zero{};
    m->legend_count = 0;
    legend_statement_to_template(m->creator, &zero, &m->legend_count, m->legend_list);
    void* legend = m->legend_count > 0 && *m->legend_list != nullptr
                       ? static_cast<void**>(*m->legend_list)[0]
                       : nullptr;
    if (legend != nullptr) {
      // A nonzero switch hides the legend, yet it is still named and attached below.
      set_int(legend, GA_LEGEND_SHOWN, m->legend_switch == 0 ? 1 : 0);
      set_text(legend, ARG_NAME, "Legend", 6);
      set_int(legend, GA_LEGEND_CHARTS, 0);
      set_int(legend, GA_LEGEND_2120, 0);
      set_int(legend, GA_AXIS_2121, 0);
      set_int(legend, GA_LEGEND_ACROSS, 1);
      set_int(legend, GA_LEGEND_DOWN, 2);
      set_int(legend, GA_LEGEND_X, 11);
    }
    // This number matches the 0 in the legend's GA_LEGEND_CHARTS, which ties the two together.
    if (chart != nullptr) set_int(chart, GA_STAT_CHART_NUMBER, 0);
    if (f.root != nullptr && legend != nullptr) {
      ArgRecord attach[2] = {arg_text(ARG_NAME, "Legend"), arg_object(GA_LEGEND_ARG, legend)};
      invoke_method(f.root, nullptr, MID_ATTACH_LEGEND, 2, attach);
    }
    // The arrays went with the creator's blocks; the cell and count are cleared.
    m->legend_count = 0;
    *m->legend_list = nullptr;
  }
  frame_data_references(&f, chart_data);
  if (context == nullptr || context->object == nullptr) {
    host_message_issue(139, 4, 0, nullptr);
    host_abort(1012, 0);
    return ST_NOT_FOUND;
  }
  frame_hand_over(&f);
  // Rows are sent only for inline data, after the hand-over and before the frame ends. The last
  // argument reaches mosaic_refresh as its context.
  if (frame_inline_data(&f)) {
    frame_rows(&f, static_cast<RowsHandle*>(m->procedure), m->row_companion, &mosaic_refresh, m);
  }
  frame_end(&f, true);
  return ST_OK;
}

}  // namespace qor::graph
