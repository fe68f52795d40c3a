// Entry 3: a surface or a three-dimensional scatter from the TERRAIN control
// block and the host's name table: one chart, the X, Y and Z axes the host
// defines, and the columns of the plotted variables (with a scatter's
// shape, colour and size variables).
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

// Turns a terrain control block into a graph template holding one chart, a surface for plot kind 1
// and a scatter otherwise. The entry point settles the description, opens a ConvertFrame, sets
// root and chart attributes, attaches the axes, then defines the data columns and binds them to
// the chart through roles. The helpers work on the shared frame and control block. Columns are
// given the addresses of cells inside the control block, so it has to stay in place until the rows
// are passed on. Hand-over, rows and end come last, in that order.
constexpr int32_t kRoleCategory = 1, kRoleSeries = 2, kRoleColour = 6, kRoleShape = 8,
                  kRoleSize = 7, kRoleResponse = 9;

// A null descriptor, a null name or a length of zero or less gives an empty view, so a negative
// length never reaches the cast. The view points into the descriptor's text and is valid no longer
// than that text.
std::string_view name_of(const VariableDescriptor* v) {
  if (v == nullptr || v->name == nullptr || v->name_length <= 0) return {};
  return {v->name, static_cast<size_t>(v->name_length)};
}

// The descriptor must not be null here, unlike in name_of, because its label is read at once.
std::string_view label_of(const VariableDescriptor* v) {
  if (v->label != nullptr && v->label_length > 0)
    return {v->label, static_cast<size_t>(v->label_length)};
  return name_of(v);
}

// A negative status gives null, which the callers take as a sign to leave the variable out and
// carry on.
const VariableDescriptor* descriptor(const TerrainControl* c, int32_t number) {
  const VariableDescriptor* v = nullptr;
  if (host_catalog_member_get(c->rows, number, &v) < 0) return nullptr;
  return v;
}

// A format counts as given when its width or second_format is non-zero; with both at zero nothing
// is set, whatever format_id holds. The callers define the column first, since the format is
// attached to it by name.
void format_of(ConvertFrame* f, HostString* column, const VariableDescriptor* v) {
  if (v->format_width != 0 || v->second_format != 0)
    column_format(f->data, column, v->format_id, v->format_width, v->format_decimals);
}

void numeric_column(ConvertFrame* f, const VariableDescriptor* v, HostString* name, double* cell) {
  const std::string_view label = label_of(v);
  ArgRecord r[4] = {arg_int(ARG_COLUMN_TYPE, kColumnNumeric),
                    arg_text(ARG_DESCRIPTION, label.data(), static_cast<uint32_t>(label.size())),
                    arg_string(ARG_NAME, name), arg_handle(ARG_VALUE_CELL, cell)};
  invoke_method(f->data, nullptr, MID_DATA_COLUMN, 4, r);
  format_of(f, name, v);
}

// The role gets a name of its own from frame_unique, while column says where its values come from;
// this lets one column serve several roles.
void role_of(ConvertFrame* f, void* chart_data, const VariableDescriptor* v, int32_t role,
             HostString* column, int32_t repeated) {
  const std::string_view name = name_of(v);
  void* ro = add_role(chart_data, frame_unique(f, name.data(), static_cast<int32_t>(name.size())),
                      role, column);
  if (ro != nullptr) set_int(ro, GA_ROLE_REPEATED, repeated);
}

// A scatter's shape or colour variable: a character column of its own
// unless a column made so far carries the same variable.
void extra_character(ConvertFrame* f, void* chart_data, const VariableDescriptor* v,
                     const std::string_view* made, int32_t made_count, int32_t width,
                     CharValueDescriptor* cell, int32_t role) {
  const std::string_view name = name_of(v);
  bool reused = false;
  // Whole names are compared, case included. With x, y and z named A, B and C, a shape variable B
  // sets reused, so no column is made and its role is marked as repeated; a variable D finds no
  // match and gets a character column.
  for (int32_t i = 0; i < made_count; ++i) reused = reused || made[i] == name;
  HostString* variable = host_string_new(nullptr, name.data(), static_cast<uint32_t>(name.size()));
  if (!reused) {
    const std::string_view label = label_of(v);
    HostString* column = frame_unique(f, name.data(), static_cast<int32_t>(name.size()));
    cell->width = width;
    cell->length = width;
    ArgRecord r[6] = {arg_int(ARG_COLUMN_TYPE, kColumnCharacter),
                      arg_text(ARG_DESCRIPTION, label.data(), static_cast<uint32_t>(label.size())),
                      arg_string(ARG_NAME, column),
                      arg_int(ARG_CELL_SIZE, 56),
                      arg_int(ARG_DISPLAY_WIDTH, width),
                      arg_handle(ARG_VALUE_CELL, cell)};
    invoke_method(f->data, nullptr, MID_DATA_COLUMN, 6, r);
    format_of(f, column, v);
  }
  role_of(f, chart_data, v, role, variable, reused ? 1 : 0);
}

}  // namespace

// The name table may be null: the description then has empty inserts, and tilt and rotation are
// left out. A control block without a statement or variables is rejected before the frame is
// opened, so there is nothing to undo.
Status terrain_to_template(void* control, void* names_arg, void*, void*) {
  auto* c = static_cast<TerrainControl*>(control);
  const auto* names = static_cast<const TerrainNames*>(names_arg);
  if (c == nullptr || c->statement == nullptr || c->statement->variables == nullptr)
    return ST_ARG_REJECTED;
  TerrainStatement& s = *c->statement;
  // The low byte alone picks the plot, so 0x0102 gives kind 2.
  const int32_t kind = s.plot_kind & 0xFF;
  // Description: the given one ("Terrain" when its first 40 characters are
  // blank), or the message naming the variables.
  char description[256];
  // Filling with blanks first keeps this a blank-padded field, so a shorter text needs no
  // terminator.
  std::memset(description, ' ', sizeof description);
  bool given_blank = false;
  if (s.description_given_flag == 1) {
    if (trimmed_length(s.description, 40) == 0) {
      std::memcpy(description, "Terrain", 7);
      // Remembered because the frame still gets Terrain as its description, while the root is
      // given an empty text further down.
      given_blank = true;
    } else {
      std::memcpy(description, s.description, sizeof description);
    }
  } else {
    TextInsert inserts[3] = {};
    // The inserts run against the order of the table: insert 0 takes names[2] and insert 2 takes
    // names[0]. A missing text becomes an empty one of length 0.
    for (int i = 0; i < 3 && names != nullptr; ++i) {
      const ValueRecord& n = names->names[2 - i];
      inserts[i] = {n.text != nullptr ? n.text : "",
                    static_cast<uint32_t>(n.text != nullptr && n.length > 0 ? n.length : 0), 0};
    }
    char buffer[257];
    const int32_t len =
        host_message_text(buffer, sizeof buffer, 240, kind == 1 ? 15 : 16, 3, inserts);
    // The length is clamped to 0..256 before the copy: a negative result copies nothing and leaves
    // the blanks, and a long one stops at the end of description.
    std::memcpy(description, buffer, static_cast<size_t>(std::min(std::max(len, 0), 256)));
  }
  const int32_t rewrite = c->rewrite_record != nullptr && (*c->rewrite_record & 0x02) != 0 ? 1 : 0;
  ConvertFrame f;
  frame_begin(&f, c->output_object, c->output_object, c->rows, rewrite, s.chart_name,
              s.default_name, description, "Terrain", "Terrain", false);
  if (f.root != nullptr) {
    set_string(f.root, ARG_DESCRIPTION,
               given_blank ? host_string_new(nullptr, "", 0) : f.description);
  }
  const int32_t chart_kind = kind == 1 ? 4 : 9;
  void* chart_data = nullptr;
  void* chart = frame_chart_named(&f, chart_kind, "Chart0", "ChartData0", false, &chart_data);
  if (chart != nullptr && c->annotate != nullptr) frame_annotate(chart, c->annotate);
  if (f.root != nullptr) {
    if (s.tilt_flag > 0 && names != nullptr) {
      set_int(f.root, GA_TILT_GIVEN, 1);
      set_double(f.root, GA_TILT, names->tilt);
    }
    if (s.rotation_flag > 0 && names != nullptr) {
      set_int(f.root, GA_ROTATION_GIVEN, 1);
      set_double(f.root, GA_ROTATION, names->rotation);
    }
    if (field_given(s.text_for_1469) && trimmed_length(s.text_for_1469, 16) > 0)
      set_text(f.root, GA_OPT_1469, s.text_for_1469, trimmed_length(s.text_for_1469, 16));
    set_int(f.root, GA_STAT_DRAW_FLAG, (s.flag_byte_a & 0x40) != 0 ? 0 : 1);
  }
  // Axes X, Y and Z as the host defines them.
  static constexpr const char* kAxisNames[3] = {"Xaxis", "Yaxis", "Zaxis"};
  static constexpr int32_t kAxisCodes[3] = {8, 12, 5};
  static constexpr int32_t kAxisKinds[3] = {1, 2, 9};
  for (int i = 0; i < 3; ++i) {
    // A fresh query for each axis keeps the flags of one axis from carrying over to the next.
    AxisQuery q{};
    q.minus_one = -1;
    if (s.axis_statements[i] != 0) q.statement = s.axis_statements[i];
    std::memset(q.names, ' ', sizeof q.names);
    if (field_given(s.query_text)) std::memcpy(q.names[0], s.query_text, 16);
    if ((s.flag_byte_a & 0x40) != 0) {
      q.flags[0] |= 0x80;
      if (i != 1) q.flags[4] |= 0x80;
    }
    if ((s.flag_byte_a & 0x08) != 0) q.flags[3] |= 0x20;
    q.letter = 'F';
    void* definition = nullptr;
    // An axis the host cannot define is dropped and the loop goes on, so the chart can end up with
    // fewer than three.
    if (host_graph_query_b(nullptr, &q, &definition) != ST_OK || definition == nullptr) continue;
    void* axis = nullptr;
    // The last argument is an integer code carried in a pointer parameter; it is not an address.
    axis_statement_to_template(c->axis_context, definition, &axis,
                               reinterpret_cast<void*>(static_cast<intptr_t>(kAxisCodes[i])));
    if (axis == nullptr) continue;
    set_text(axis, ARG_NAME, kAxisNames[i], 5);
    set_int(axis, GA_CHART_KIND, kAxisKinds[i]);
    if (s.axis_1522[i] >= 0) set_int(axis, GA_AXIS_1522, s.axis_1522[i]);
    if (i == 2 && (is_nan_or_inf(s.z_first) == 0 || is_nan_or_inf(s.z_second) == 0)) {
      set_int(axis, GA_AXIS_1686, 1);
      set_double(axis, GA_AXIS_LOWER, s.z_second);
      set_double(axis, GA_AXIS_UPPER, s.z_first);
    }
    if ((s.flag_byte_b & 0x04) != 0) {
      set_int(axis, GA_AXIS_2122, 1);
      set_int(axis, GA_AXIS_2121, 1);
    }
    if (f.root != nullptr) {
      ArgRecord r[2] = {arg_text(ARG_NAME, kAxisNames[i]), arg_object(GA_AXIS_ARG, axis)};
      invoke_method(f.root, nullptr, MID_ATTACH_AXIS, 2, r);
    } else {
      // Without a root there is nothing to attach the axis to, so it is destroyed here rather than
      // left without an owner.
      destroy_object(axis);
    }
  }
  if (chart != nullptr) {
    if (chart_kind == 9) {
      if ((s.flag_byte_b & 0x08) == 0) set_int(chart, GA_SCATTER_1696, 1);
      if (field_given(s.scatter_colour)) set_text(chart, GA_SYMBOL_COLOUR1, s.scatter_colour, 16);
      set_int(chart, GA_SYMBOL_VALUE_NAME, (s.flag_byte_a & 0x01) != 0 ? s.shape_code : -1);
      if ((s.flag_byte_b & 0x10) != 0 && s.size_value > 0)
        set_double(chart, GA_SYMBOL_HEIGHT, host_unit_convert(f.entry, 0, 2, s.size_value));
    } else {
      set_int(chart, GA_SURFACE_GRID, s.value_for_2383);
      set_int(chart, GA_SURFACE_STYLE, s.value_for_2061);
      set_int(chart, GA_OPT_CONTOUR, s.value_for_2382);
      if ((s.flag_byte_a & 0x04) != 0) set_int(chart, GA_SURFACE_2060, 1);
      if (s.text_for_2062[0] != ' ') set_text(chart, GA_OPT_TOPCOLOR, s.text_for_2062, 16);
      if (s.text_for_2059[0] != ' ') set_text(chart, GA_OPT_BOTTOMCOLOR, s.text_for_2059, 16);
    }
  }
  frame_data_references(&f, chart_data);
  // The x, y and z columns keep the variables' names; their roles are unique.
  const VariableDescriptor* xyz[3] = {descriptor(c, s.variables[1]), descriptor(c, s.variables[0]),
                                      descriptor(c, s.variables[2])};
  double* cells[3] = {&c->x_value, &c->y_value, &c->z_value};
  static constexpr int32_t kRoles[3] = {kRoleCategory, kRoleSeries, kRoleResponse};
  // Views into the descriptors' names, not copies. Four places suffice for x, y, z and a shape;
  // the colour is not added, and a further entry would need a larger array.
  std::string_view made[4];
  int32_t made_count = 0;
  for (int i = 0; i < 3; ++i) {
    // A variable that is not found leaves no gap, because made_count moves on just for columns
    // that were made.
    if (xyz[i] == nullptr) continue;
    const std::string_view name = name_of(xyz[i]);
    HostString* column = host_string_new(nullptr, name.data(), static_cast<uint32_t>(name.size()));
    numeric_column(&f, xyz[i], column, cells[i]);
    role_of(&f, chart_data, xyz[i], kRoles[i], column, 0);
    made[made_count++] = name;
  }
  if (kind == 2) {
    if ((s.flag_byte_a & 0x02) != 0) {
      if (const VariableDescriptor* v = descriptor(c, s.shape_variable)) {
        extra_character(&f, chart_data, v, made, made_count, 8, &c->shape_value, kRoleShape);
        made[made_count++] = name_of(v);
      }
    }
    if ((s.flag_byte_b & 0x80) != 0) {
      if (const VariableDescriptor* v = descriptor(c, s.colour_variable)) {
        extra_character(&f, chart_data, v, made, made_count, v->width, &c->colour_value,
                        kRoleColour);
      }
    }
    if ((s.flag_byte_b & 0x20) != 0) {
      if (const VariableDescriptor* v = descriptor(c, s.size_variable)) {
        // A size variable that is also x, y or z gets a column name of its
        // own: two columns of one name would leave its roles ambiguous.
        const std::string_view name = name_of(v);
        bool clash = false;
        // Unlike shape and colour, a size variable never shares a column; a match changes only its
        // name. With z and the size both named W, the size column takes a name from frame_unique.
        for (int32_t i = 0; i < made_count; ++i) clash = clash || made[i] == name;
        HostString* column =
            clash ? frame_unique(&f, name.data(), static_cast<int32_t>(name.size()))
                  : host_string_new(nullptr, name.data(), static_cast<uint32_t>(name.size()));
        numeric_column(&f, v, column, &c->size_value);
        role_of(&f, chart_data, v, kRoleSize, column, 0);
      }
    }
  }
  frame_hand_over(&f);
  frame_rows(&f, c->rows, c->companion, nullptr, nullptr);
  frame_end(&f, true);
  return ST_OK;
}

}  // namespace qor::graph
